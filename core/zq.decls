# The exported function tables, one slot per line, in their fixed order.
# 'table NAME SIZE' starts a table; then 'INDEX NAME PROTOTYPE' for a built
# function, 'INDEX NAME pending' for a slot whose function is not built yet
# (an empty slot until then), and 'INDEX NAME xlib' for Xlib's own function.
# Indexes missing from a table are empty on this platform. Never renumber.
# Regenerate with: cmake --build <dir> --target genstubs

table zq 295
0 Zq_MainLoop void Zq_MainLoop(void)
1 Zq_3DBorderColor pending
2 Zq_3DBorderGC pending
3 Zq_3DHorizontalBevel pending
4 Zq_3DVerticalBevel pending
5 Zq_AddOption pending
6 Zq_BindEvent pending
7 Zq_CanvasDrawableCoords pending
8 Zq_CanvasEventuallyRedraw pending
9 Zq_CanvasGetCoord pending
10 Zq_CanvasGetTextInfo pending
11 Zq_CanvasPsBitmap pending
12 Zq_CanvasPsColor pending
13 Zq_CanvasPsFont pending
14 Zq_CanvasPsPath pending
15 Zq_CanvasPsStipple pending
16 Zq_CanvasPsY pending
17 Zq_CanvasSetStippleOrigin pending
18 Zq_CanvasTagsParseProc pending
19 Zq_CanvasTagsPrintProc pending
20 Zq_CanvasZqwin pending
21 Zq_CanvasWindowCoords pending
22 Zq_ChangeWindowAttributes void Zq_ChangeWindowAttributes(Zq_Window *win, unsigned long valueMask, XSetWindowAttributes *attsPtr)
23 Zq_CharBbox pending
24 Zq_ClearSelection pending
25 Zq_ClipboardAppend pending
26 Zq_ClipboardClear pending
27 Zq_ConfigureInfo pending
28 Zq_ConfigureValue pending
29 Zq_ConfigureWidget pending
30 Zq_ConfigureWindow void Zq_ConfigureWindow(Zq_Window *win, unsigned int valueMask, XWindowChanges *valuePtr)
31 Zq_ComputeTextLayout pending
32 Zq_CoordsToWindow pending
33 Zq_CreateBinding pending
34 Zq_CreateBindingTable pending
35 Zq_CreateErrorHandler Zq_ErrorHandler Zq_CreateErrorHandler(Display *display, int errNum, int request, int minorCode, Zq_ErrorProc *errorProc, void *clientData)
36 Zq_CreateEventHandler void Zq_CreateEventHandler(Zq_Window *win, unsigned long mask, Zq_EventProc *proc, void *clientData)
37 Zq_CreateGenericHandler void Zq_CreateGenericHandler(Zq_GenericProc *proc, void *clientData)
38 Zq_CreateImageType pending
39 Zq_CreateItemType pending
40 Zq_CreatePhotoImageFormat pending
41 Zq_CreateSelHandler pending
42 Zq_CreateWindow Zq_Window *Zq_CreateWindow(Tcl_Interp *interp, Zq_Window *parent, const char *name, const char *screenName)
43 Zq_CreateWindowFromPath Zq_Window *Zq_CreateWindowFromPath(Tcl_Interp *interp, Zq_Window *win, const char *pathName, const char *screenName)
44 Zq_DefineBitmap pending
45 Zq_DefineCursor void Zq_DefineCursor(Zq_Window *win, Cursor cursor)
46 Zq_DeleteAllBindings pending
47 Zq_DeleteBinding pending
48 Zq_DeleteBindingTable pending
49 Zq_DeleteErrorHandler void Zq_DeleteErrorHandler(Zq_ErrorHandler handler)
50 Zq_DeleteEventHandler void Zq_DeleteEventHandler(Zq_Window *win, unsigned long mask, Zq_EventProc *proc, void *clientData)
51 Zq_DeleteGenericHandler void Zq_DeleteGenericHandler(Zq_GenericProc *proc, void *clientData)
52 Zq_DeleteImage pending
53 Zq_DeleteSelHandler pending
54 Zq_DestroyWindow void Zq_DestroyWindow(Zq_Window *win)
55 Zq_DisplayName const char *Zq_DisplayName(Zq_Window *win)
56 Zq_DistanceToTextLayout pending
57 Zq_Draw3DPolygon pending
58 Zq_Draw3DRectangle pending
59 Zq_DrawChars pending
60 Zq_DrawFocusHighlight pending
61 Zq_DrawTextLayout pending
62 Zq_Fill3DPolygon pending
63 Zq_Fill3DRectangle pending
64 Zq_FindPhoto pending
65 Zq_FontId pending
66 Zq_Free3DBorder pending
67 Zq_FreeBitmap pending
68 Zq_FreeColor pending
69 Zq_FreeColormap void Zq_FreeColormap(Display *display, Colormap colormap)
70 Zq_FreeCursor pending
71 Zq_FreeFont pending
72 Zq_FreeGC pending
73 Zq_FreeImage pending
74 Zq_FreeOptions pending
75 Zq_FreePixmap pending
76 Zq_FreeTextLayout pending
78 Zq_GCForColor pending
79 Zq_GeometryRequest void Zq_GeometryRequest(Zq_Window *win, int reqWidth, int reqHeight)
80 Zq_Get3DBorder pending
81 Zq_GetAllBindings pending
82 Zq_GetAnchor int Zq_GetAnchor(Tcl_Interp *interp, const char *name, Zq_Anchor *anchorPtr)
83 Zq_GetAtomName const char *Zq_GetAtomName(Zq_Window *win, Atom atom)
84 Zq_GetBinding pending
85 Zq_GetBitmap pending
86 Zq_GetBitmapFromData pending
87 Zq_GetCapStyle int Zq_GetCapStyle(Tcl_Interp *interp, const char *name, int *capPtr)
88 Zq_GetColor pending
89 Zq_GetColorByValue pending
90 Zq_GetColormap Colormap Zq_GetColormap(Tcl_Interp *interp, Zq_Window *win, const char *string)
91 Zq_GetCursor pending
92 Zq_GetCursorFromData pending
93 Zq_GetFont pending
94 Zq_GetFontFromObj pending
95 Zq_GetFontMetrics pending
96 Zq_GetGC pending
97 Zq_GetImage pending
98 Zq_GetImageModelData pending
99 Zq_GetItemTypes pending
100 Zq_GetJoinStyle int Zq_GetJoinStyle(Tcl_Interp *interp, const char *name, int *joinPtr)
101 Zq_GetJustify int Zq_GetJustify(Tcl_Interp *interp, const char *name, Zq_Justify *justifyPtr)
102 Zq_GetNumMainWindows int Zq_GetNumMainWindows(void)
103 Zq_GetOption pending
104 Zq_GetPixels int Zq_GetPixels(Tcl_Interp *interp, Zq_Window *win, const char *string, int *intPtr)
105 Zq_GetPixmap pending
106 Zq_GetRelief pending
107 Zq_GetRootCoords pending
108 Zq_GetScrollInfo pending
109 Zq_GetScreenMM int Zq_GetScreenMM(Tcl_Interp *interp, Zq_Window *win, const char *string, double *doublePtr)
110 Zq_GetSelection pending
111 Zq_GetUid Zq_Uid Zq_GetUid(const char *string)
112 Zq_GetVisual Visual *Zq_GetVisual(Tcl_Interp *interp, Zq_Window *win, const char *string, int *depthPtr, Colormap *colormapPtr)
113 Zq_GetVRootGeometry pending
114 Zq_Grab pending
115 Zq_HandleEvent void Zq_HandleEvent(XEvent *eventPtr)
116 Zq_IdToWindow Zq_Window *Zq_IdToWindow(Display *display, Window window)
117 Zq_ImageChanged pending
119 Zq_InternAtom Atom Zq_InternAtom(Zq_Window *win, const char *name)
120 Zq_IntersectTextLayout pending
121 Zq_MaintainGeometry void Zq_MaintainGeometry(Zq_Window *content, Zq_Window *container, int x, int y, int width, int height)
122 Zq_MainWindow Zq_Window *Zq_MainWindow(Tcl_Interp *interp)
123 Zq_MakeWindowExist void Zq_MakeWindowExist(Zq_Window *win)
124 Zq_ManageGeometry void Zq_ManageGeometry(Zq_Window *win, const Zq_GeomMgr *mgrPtr, void *clientData)
125 Zq_MapWindow void Zq_MapWindow(Zq_Window *win)
126 Zq_MeasureChars pending
127 Zq_MoveResizeWindow void Zq_MoveResizeWindow(Zq_Window *win, int x, int y, int width, int height)
128 Zq_MoveWindow void Zq_MoveWindow(Zq_Window *win, int x, int y)
129 Zq_MoveToplevelWindow pending
130 Zq_NameOf3DBorder pending
131 Zq_NameOfAnchor const char *Zq_NameOfAnchor(Zq_Anchor anchor)
132 Zq_NameOfBitmap pending
133 Zq_NameOfCapStyle const char *Zq_NameOfCapStyle(int cap)
134 Zq_NameOfColor pending
135 Zq_NameOfCursor pending
136 Zq_NameOfFont pending
137 Zq_NameOfImage pending
138 Zq_NameOfJoinStyle const char *Zq_NameOfJoinStyle(int join)
139 Zq_NameOfJustify const char *Zq_NameOfJustify(Zq_Justify justify)
140 Zq_NameOfRelief pending
141 Zq_NameToWindow Zq_Window *Zq_NameToWindow(Tcl_Interp *interp, const char *pathName, Zq_Window *win)
142 Zq_OwnSelection pending
143 Zq_ParseArgv pending
146 Zq_PhotoGetImage pending
147 Zq_PhotoBlank pending
149 Zq_PhotoGetSize pending
150 Zq_PointToChar pending
151 ZqCompatPointToChar pending
152 Zq_PostscriptFontName pending
153 Zq_PreserveColormap void Zq_PreserveColormap(Display *display, Colormap colormap)
154 Zq_QueueWindowEvent void Zq_QueueWindowEvent(XEvent *eventPtr, Tcl_QueuePosition position)
155 Zq_RedrawImage pending
156 Zq_ResizeWindow void Zq_ResizeWindow(Zq_Window *win, int width, int height)
157 Zq_RestackWindow int Zq_RestackWindow(Zq_Window *win, int aboveBelow, Zq_Window *other)
158 Zq_RestrictEvents Zq_RestrictProc *Zq_RestrictEvents(Zq_RestrictProc *proc, void *arg, void **prevArgPtr)
160 Zq_SetAppName pending
161 Zq_SetBackgroundFromBorder pending
162 Zq_SetClass void Zq_SetClass(Zq_Window *win, const char *className)
163 Zq_SetGrid pending
164 Zq_SetInternalBorder void Zq_SetInternalBorder(Zq_Window *win, int width)
165 Zq_SetWindowBackground void Zq_SetWindowBackground(Zq_Window *win, unsigned long pixel)
166 Zq_SetWindowBackgroundPixmap void Zq_SetWindowBackgroundPixmap(Zq_Window *win, Pixmap pixmap)
167 Zq_SetWindowBorder void Zq_SetWindowBorder(Zq_Window *win, unsigned long pixel)
168 Zq_SetWindowBorderWidth void Zq_SetWindowBorderWidth(Zq_Window *win, int width)
169 Zq_SetWindowBorderPixmap void Zq_SetWindowBorderPixmap(Zq_Window *win, Pixmap pixmap)
170 Zq_SetWindowColormap void Zq_SetWindowColormap(Zq_Window *win, Colormap colormap)
171 Zq_SetWindowVisual int Zq_SetWindowVisual(Zq_Window *win, Visual *visual, int depth, Colormap colormap)
172 Zq_SizeOfBitmap pending
173 Zq_SizeOfImage pending
174 Zq_StrictMotif int Zq_StrictMotif(Zq_Window *win)
175 Zq_TextLayoutToPostscript pending
176 Zq_TextWidth pending
177 Zq_UndefineCursor void Zq_UndefineCursor(Zq_Window *win)
178 Zq_UnderlineChars pending
179 Zq_UnderlineTextLayout pending
180 Zq_Ungrab pending
181 Zq_UnmaintainGeometry void Zq_UnmaintainGeometry(Zq_Window *content, Zq_Window *container)
182 Zq_UnmapWindow void Zq_UnmapWindow(Zq_Window *win)
183 Zq_UnsetGrid pending
184 Zq_UpdatePointer pending
185 Zq_AllocBitmapFromObj pending
186 Zq_Alloc3DBorderFromObj pending
187 Zq_AllocColorFromObj pending
188 Zq_AllocCursorFromObj pending
189 Zq_AllocFontFromObj pending
190 Zq_CreateOptionTable pending
191 Zq_DeleteOptionTable pending
192 Zq_Free3DBorderFromObj pending
193 Zq_FreeBitmapFromObj pending
194 Zq_FreeColorFromObj pending
195 Zq_FreeConfigOptions pending
196 Zq_FreeSavedOptions pending
197 Zq_FreeCursorFromObj pending
198 Zq_FreeFontFromObj pending
199 Zq_Get3DBorderFromObj pending
200 Zq_GetAnchorFromObj int Zq_GetAnchorFromObj(Tcl_Interp *interp, Tcl_Obj *objPtr, Zq_Anchor *anchorPtr)
201 Zq_GetBitmapFromObj pending
202 Zq_GetColorFromObj pending
203 Zq_GetCursorFromObj pending
204 Zq_GetOptionInfo pending
205 Zq_GetOptionValue pending
206 Zq_GetJustifyFromObj int Zq_GetJustifyFromObj(Tcl_Interp *interp, Tcl_Obj *objPtr, Zq_Justify *justifyPtr)
207 Zq_GetMMFromObj int Zq_GetMMFromObj(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *objPtr, double *doublePtr)
208 Zq_GetPixelsFromObj int Zq_GetPixelsFromObj(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *objPtr, int *intPtr)
209 Zq_GetReliefFromObj pending
210 Zq_GetScrollInfoObj pending
211 Zq_InitOptions pending
213 Zq_RestoreSavedOptions pending
214 Zq_SetOptions pending
215 Zq_InitConsoleChannels pending
217 Zq_CreateSmoothMethod pending
218 Zq_GetUserInactiveTime pending
220 Zq_GetDash pending
221 Zq_CreateOutline pending
222 Zq_DeleteOutline pending
223 Zq_ConfigOutlineGC pending
224 Zq_ChangeOutlineGC pending
225 Zq_ResetOutlineGC pending
226 Zq_CanvasPsOutline pending
227 Zq_SetTSOrigin pending
228 Zq_CanvasGetCoordFromObj pending
229 Zq_CanvasSetOffset pending
230 Zq_DitherPhoto pending
231 Zq_PostscriptBitmap pending
232 Zq_PostscriptColor pending
233 Zq_PostscriptFont pending
234 Zq_PostscriptImage pending
235 Zq_PostscriptPath pending
236 Zq_PostscriptStipple pending
237 Zq_PostscriptY pending
238 Zq_PostscriptPhoto pending
239 Zq_CreateClientMessageHandler void Zq_CreateClientMessageHandler(Zq_ClientMessageProc *proc)
240 Zq_DeleteClientMessageHandler void Zq_DeleteClientMessageHandler(Zq_ClientMessageProc *proc)
241 Zq_CreateAnonymousWindow Zq_Window *Zq_CreateAnonymousWindow(Tcl_Interp *interp, Zq_Window *parent, const char *screenName)
242 Zq_SetClassProcs void Zq_SetClassProcs(Zq_Window *win, const Zq_ClassProcs *procs, void *instanceData)
243 Zq_SetInternalBorderEx void Zq_SetInternalBorderEx(Zq_Window *win, int left, int right, int top, int bottom)
244 Zq_SetMinimumRequestSize void Zq_SetMinimumRequestSize(Zq_Window *win, int minWidth, int minHeight)
245 Zq_SetCaretPos pending
248 Zq_CollapseMotionEvents int Zq_CollapseMotionEvents(ZqDisplay *dispPtr, int enable)
249 Zq_RegisterStyleEngine pending
250 Zq_GetStyleEngine pending
251 Zq_RegisterStyledElement pending
252 Zq_GetElementId pending
253 Zq_CreateStyle pending
254 Zq_GetStyle pending
255 Zq_FreeStyle pending
256 Zq_NameOfStyle pending
257 Zq_AllocStyleFromObj pending
260 Zq_GetStyledElement pending
261 Zq_GetElementSize pending
262 Zq_GetElementBox pending
263 Zq_GetElementBorderWidth pending
264 Zq_DrawElement pending
265 Zq_PhotoExpand pending
266 Zq_PhotoPutBlock pending
267 Zq_PhotoPutZoomedBlock pending
268 Zq_PhotoSetSize pending
269 ZqCompatGetUserInactiveTime pending
270 Zq_ResetUserInactiveTime pending
271 Zq_Interp Tcl_Interp *Zq_Interp(Zq_Window *win)
274 Zq_AlwaysShowSelection int Zq_AlwaysShowSelection(Zq_Window *win)
275 Zq_GetButtonMask unsigned int Zq_GetButtonMask(unsigned int button)
276 Zq_GetDoublePixelsFromObj int Zq_GetDoublePixelsFromObj(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *objPtr, double *doublePtr)
277 Zq_NewWindowObj Tcl_Obj *Zq_NewWindowObj(Zq_Window *win)
278 Zq_SendVirtualEvent pending
279 Zq_FontGetDescription pending
280 Zq_CreatePhotoImageFormatVersion3 pending
281 Zq_DrawHighlightBorder pending
282 Zq_SetMainMenubar pending
283 Zq_SetWindowMenubar pending
285 Zq_GetSystemDefault pending
286 Zq_UseWindow pending
287 Zq_MakeContainer pending
288 Zq_GetOtherWindow pending
289 Zq_Get3DBorderColors pending
290 Zq_MakeWindow Window Zq_MakeWindow(Zq_Window *win, Window parent)
291 Zq_UnderlineCharsInContext pending
292 Zq_DrawCharsInContext pending
293 Zq_MeasureCharsInContext pending

table zqInt 188
0 ZqAllocWindow Zq_Window *ZqAllocWindow(ZqDisplay *dispPtr, int screenNum, Zq_Window *parentPtr)
1 ZqBezierPoints pending
2 ZqBezierScreenPoints pending
4 ZqBindEventProc pending
5 ZqBindFree pending
6 ZqBindInit pending
7 ZqChangeEventWindow pending
8 ZqClipInit pending
9 ZqComputeAnchor pending
12 ZqCreateCursorFromData pending
13 ZqCreateFrame int ZqCreateFrame(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[], int type, const char *appName)
14 ZqCreateMainWindow Zq_Window *ZqCreateMainWindow(Tcl_Interp *interp, const char *screenName, const char *baseName)
15 ZqCurrentTime Time ZqCurrentTime(ZqDisplay *dispPtr)
16 ZqDeleteAllImages pending
17 ZqDoConfigureNotify void ZqDoConfigureNotify(Zq_Window *win)
18 ZqDrawInsetFocusHighlight pending
19 ZqEventDeadWindow void ZqEventDeadWindow(Zq_Window *win)
20 ZqFillPolygon pending
21 ZqFindStateNum pending
22 ZqFindStateString pending
23 ZqFocusDeadWindow pending
24 ZqFocusFilterEvent pending
25 ZqFocusKeyEvent pending
26 ZqFontPkgInit pending
27 ZqFontPkgFree pending
28 ZqFreeBindingTags pending
29 ZqpFreeCursor pending
30 ZqGetBitmapData pending
31 ZqGetButtPoints pending
32 ZqGetCursorByName pending
33 ZqGetDefaultScreenName const char *ZqGetDefaultScreenName(Tcl_Interp *interp, const char *screenName)
34 ZqGetDisplay ZqDisplay *ZqGetDisplay(Display *display)
35 ZqGetDisplayOf pending
36 ZqGetFocusWin pending
37 ZqGetInterpNames pending
38 ZqGetMiterPoints pending
39 ZqGetPointerCoords pending
40 ZqGetServerInfo pending
41 ZqGrabDeadWindow pending
42 ZqGrabState pending
43 ZqIncludePoint pending
44 ZqInOutEvents pending
45 ZqInstallFrameMenu pending
46 ZqKeysymToString pending
47 ZqLineToArea pending
48 ZqLineToPoint pending
49 ZqMakeBezierCurve pending
50 ZqMakeBezierPostscript pending
51 ZqOptionClassChanged pending
52 ZqOptionDeadWindow pending
53 ZqOvalToArea pending
54 ZqOvalToPoint pending
55 ZqpChangeFocus pending
56 ZqpCloseDisplay void ZqpCloseDisplay(ZqDisplay *dispPtr)
57 ZqpClaimFocus pending
58 ZqpDisplayWarning void ZqpDisplayWarning(const char *msg, const char *title)
59 ZqpGetAppName void ZqpGetAppName(Tcl_Interp *interp, Tcl_DString *namePtr)
61 ZqpGetWrapperWindow pending
62 ZqpInit int ZqpInit(Tcl_Interp *interp)
63 ZqpInitializeMenuBindings pending
65 ZqpMakeMenuWindow pending
67 ZqpMenuNotifyToplevelCreate pending
68 ZqpOpenDisplay ZqDisplay *ZqpOpenDisplay(const char *displayName)
69 ZqPointerEvent pending
70 ZqPolygonToArea pending
71 ZqPolygonToPoint pending
72 ZqPositionInTree pending
73 ZqpRedirectKeyEvent pending
77 ZqQueueEventForAllChildren void ZqQueueEventForAllChildren(Zq_Window *win, XEvent *eventPtr)
78 ZqReadBitmapFile pending
79 ZqScrollWindow pending
80 ZqSelDeadWindow pending
81 ZqSelEventProc pending
82 ZqSelInit pending
83 ZqSelPropProc pending
86 ZqStringToKeysym pending
87 ZqThickPolyLineToArea pending
88 ZqWmAddToColormapWindows pending
89 ZqWmDeadWindow pending
90 ZqWmFocusToplevel pending
91 ZqWmMapWindow pending
92 ZqWmNewWindow pending
93 ZqWmProtocolEventProc pending
94 ZqWmRemoveFromColormapWindows pending
95 ZqWmRestackToplevel pending
96 ZqWmSetClass pending
97 ZqWmUnmapWindow pending
98 ZqDebugBitmap pending
99 ZqDebugBorder pending
100 ZqDebugCursor pending
101 ZqDebugColor pending
102 ZqDebugConfig pending
103 ZqDebugFont pending
104 ZqFindStateNumObj pending
105 ZqGetBitmapPredefTable pending
106 ZqGetDisplayList ZqDisplay *ZqGetDisplayList(void)
107 ZqGetMainInfoList ZqMainInfo *ZqGetMainInfoList(void)
108 ZqGetWindowFromObj int ZqGetWindowFromObj(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *objPtr, Zq_Window **windowPtr)
109 ZqpGetString pending
110 ZqpGetSubFonts pending
112 ZqpMenuThreadInit pending
113 XClipBox xlib
114 XCreateRegion xlib
115 XDestroyRegion xlib
116 XIntersectRegion xlib
117 XRectInRegion xlib
118 XSetRegion xlib
119 XUnionRectWithRegion xlib
120 ZqpWindowIsDark pending
121 ZqStubNoOp int ZqStubNoOp(void)
122 ZqStubNoOp int ZqStubNoOp(void)
124 ZqStubNoOp int ZqStubNoOp(void)
136 ZqSetFocusWin pending
137 ZqpSetKeycodeAndState pending
138 ZqpGetKeySym pending
139 ZqpInitKeymapInfo pending
140 ZqPhotoGetValidRegion pending
141 ZqWmStackorderToplevel pending
142 ZqFocusFree pending
143 ZqClipCleanup void ZqClipCleanup(ZqDisplay *dispPtr)
144 ZqGCCleanup pending
145 XSubtractRegion xlib
146 ZqStylePkgInit pending
147 ZqStylePkgFree pending
148 ZqToplevelWindowForCommand pending
149 ZqGetOptionSpec pending
150 ZqMakeRawCurve pending
151 ZqMakeRawCurvePostscript pending
152 ZqpDrawFrame pending
153 ZqCreateThreadExitHandler void ZqCreateThreadExitHandler(Tcl_ExitProc *proc, void *clientData)
154 ZqDeleteThreadExitHandler void ZqDeleteThreadExitHandler(Tcl_ExitProc *proc, void *clientData)
156 ZqpTestembedCmd pending
157 ZqpTesttextCmd pending
158 ZqSelGetSelection pending
159 ZqTextGetIndex pending
160 ZqTextIndexBackBytes pending
161 ZqTextIndexForwBytes pending
162 ZqTextMakeByteIndex pending
163 ZqTextPrintIndex pending
164 ZqTextSetMark pending
165 ZqTextXviewCmd pending
166 ZqTextChanged pending
167 ZqBTreeNumLines pending
168 ZqTextInsertDisplayProc pending
169 ZqStateParseProc pending
170 ZqStatePrintProc pending
171 ZqCanvasDashParseProc pending
172 ZqCanvasDashPrintProc pending
173 ZqOffsetParseProc pending
174 ZqOffsetPrintProc pending
175 ZqPixelParseProc pending
176 ZqPixelPrintProc pending
177 ZqOrientParseProc pending
178 ZqOrientPrintProc pending
179 ZqSmoothParseProc pending
180 ZqSmoothPrintProc pending
181 ZqDrawAngledTextLayout pending
182 ZqUnderlineAngledTextLayout pending
183 ZqIntersectAngledTextLayout pending
184 ZqDrawAngledChars pending
187 ZqDebugPhotoStringMatchDef pending

table zqIntPlat 46
0 ZqCreateXEventSource void ZqCreateXEventSource(void)
1 ZqStubNoOp int ZqStubNoOp(void)
2 ZqGenerateActivateEvents void ZqGenerateActivateEvents(Zq_Window *win, int active)
6 ZqpScanWindowId pending
9 ZqpWmSetState pending
38 ZqpCmapStressed pending
39 ZqpSync void ZqpSync(Display *display)
40 ZqUnixContainerId pending
41 ZqUnixDoOneXEvent int ZqUnixDoOneXEvent(Tcl_Time *timePtr)
42 ZqUnixSetMenubar pending
43 ZqWmCleanup pending
44 ZqSendCleanup pending
45 ZqpTestsendCmd pending

table zqIntXlib 159
0 XSetDashes xlib
1 XGetModifierMapping xlib
2 XCreateImage xlib
3 XGetImage xlib
4 XGetAtomName xlib
5 XKeysymToString xlib
6 XCreateColormap xlib
7 XCreatePixmapCursor xlib
8 XCreateGlyphCursor xlib
9 XGContextFromGC xlib
10 XListHosts xlib
12 XStringToKeysym xlib
13 XRootWindow xlib
14 XSetErrorHandler xlib
15 XIconifyWindow xlib
16 XWithdrawWindow xlib
17 XGetWMColormapWindows xlib
18 XAllocColor xlib
19 XBell xlib
20 XChangeProperty xlib
21 XChangeWindowAttributes xlib
22 XClearWindow xlib
23 XConfigureWindow xlib
24 XCopyArea xlib
25 XCopyPlane xlib
26 XCreateBitmapFromData xlib
27 XDefineCursor xlib
28 XDeleteProperty xlib
29 XDestroyWindow xlib
30 XDrawArc xlib
31 XDrawLines xlib
32 XDrawRectangle xlib
33 XFillArc xlib
34 XFillPolygon xlib
35 XFillRectangles xlib
36 XForceScreenSaver xlib
37 XFreeColormap xlib
38 XFreeColors xlib
39 XFreeCursor xlib
40 XFreeModifiermap xlib
41 XGetGeometry xlib
42 XGetInputFocus xlib
43 XGetWindowProperty xlib
44 XGetWindowAttributes xlib
45 XGrabKeyboard xlib
46 XGrabPointer xlib
47 XKeysymToKeycode xlib
48 XLookupColor xlib
49 XMapWindow xlib
50 XMoveResizeWindow xlib
51 XMoveWindow xlib
52 XNextEvent xlib
53 XPutBackEvent xlib
54 XQueryColors xlib
55 XQueryPointer xlib
56 XQueryTree xlib
57 XRaiseWindow xlib
58 XRefreshKeyboardMapping xlib
59 XResizeWindow xlib
60 XSelectInput xlib
61 XSendEvent xlib
62 XSetCommand xlib
63 XSetIconName xlib
64 XSetInputFocus xlib
65 XSetSelectionOwner xlib
66 XSetWindowBackground xlib
67 XSetWindowBackgroundPixmap xlib
68 XSetWindowBorder xlib
69 XSetWindowBorderPixmap xlib
70 XSetWindowBorderWidth xlib
71 XSetWindowColormap xlib
72 XTranslateCoordinates xlib
73 XUngrabKeyboard xlib
74 XUngrabPointer xlib
75 XUnmapWindow xlib
76 XWindowEvent xlib
77 XDestroyIC xlib
78 XFilterEvent xlib
79 XmbLookupString xlib
80 ZqPutImage int ZqPutImage(unsigned long *colors, int ncolors, Display *display, Drawable d, GC gc, XImage *image, int srcX, int srcY, int destX, int destY, unsigned int width, unsigned int height)
81 XSetClipRectangles xlib
82 ZqParseColor pending
83 XCreateGC xlib
84 XFreeGC xlib
85 XInternAtom xlib
86 XSetBackground xlib
87 XSetForeground xlib
88 XSetClipMask xlib
89 XSetClipOrigin xlib
90 XSetTSOrigin xlib
91 XChangeGC xlib
92 XSetFont xlib
93 XSetArcMode xlib
94 XSetStipple xlib
95 XSetFillRule xlib
96 XSetFillStyle xlib
97 XSetFunction xlib
98 XSetLineAttributes xlib
99 _XInitImageFuncPtrs xlib
100 XCreateIC xlib
101 XGetVisualInfo xlib
102 XSetWMClientMachine xlib
103 XStringListToTextProperty xlib
104 XDrawLine xlib
105 XWarpPointer xlib
106 XFillRectangle xlib
107 XFlush xlib
108 XGrabServer xlib
109 XUngrabServer xlib
110 XFree xlib
111 XNoOp xlib
112 XSynchronize xlib
113 XSync xlib
114 XVisualIDFromVisual xlib
120 XOffsetRegion xlib
121 XUnionRegion xlib
122 XCreateWindow xlib
129 XLowerWindow xlib
130 XFillArcs xlib
131 XDrawArcs xlib
132 XDrawRectangles xlib
133 XDrawSegments xlib
134 XDrawPoint xlib
135 XDrawPoints xlib
136 XReparentWindow xlib
137 XPutImage xlib
138 XPolygonRegion xlib
139 XPointInRegion xlib
140 XVaCreateNestedList xlib
141 XSetICValues xlib
142 XGetICValues xlib
143 XSetICFocus xlib
144 XXorRegion xlib
145 XEqualRegion xlib
147 XFreeFontSet xlib
148 XCloseIM xlib
149 XRegisterIMInstantiateCallback xlib
150 XUnregisterIMInstantiateCallback xlib
151 XSetLocaleModifiers xlib
152 XOpenIM xlib
153 XGetIMValues xlib
154 XSetIMValues xlib
155 XCreateFontSet xlib
156 XFreeStringList xlib
157 XkbKeycodeToKeysym xlib
158 XkbOpenDisplay xlib
