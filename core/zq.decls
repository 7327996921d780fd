# The exported function tables, one slot per line, in their fixed order, and
# the other names the library exports. 'table NAME SIZE' starts a table; then
# 'INDEX NAME PROTOTYPE' for a function and 'INDEX NAME xlib' for Xlib's own
# function. Indexes missing from a table are empty on this platform. Never
# renumber. 'export NAME' exports an entry point that is in no table.
# Regenerate with: cmake --build <dir> --target genstubs

table zq 295
0 Zq_MainLoop void Zq_MainLoop(void)
1 Zq_3DBorderColor ZqColor *Zq_3DBorderColor(Zq_3DBorder border)
2 Zq_3DBorderGC GC Zq_3DBorderGC(Zq_Window *win, Zq_3DBorder border, int which)
3 Zq_3DHorizontalBevel void Zq_3DHorizontalBevel(Zq_Window *win, Drawable drawable, Zq_3DBorder border, int x, int y, int width, int height, int leftIn, int rightIn, int topBevel, int relief)
4 Zq_3DVerticalBevel void Zq_3DVerticalBevel(Zq_Window *win, Drawable drawable, Zq_3DBorder border, int x, int y, int width, int height, int leftBevel, int relief)
5 Zq_AddOption void Zq_AddOption(Zq_Window *win, const char *name, const char *value, int priority)
6 Zq_BindEvent void Zq_BindEvent(Zq_BindingTable bindingTable, XEvent *eventPtr, Zq_Window *win, Tcl_Size numObjects, void **objectPtr)
7 Zq_CanvasDrawableCoords void Zq_CanvasDrawableCoords(Zq_Canvas *canvas, double x, double y, short *drawableXPtr, short *drawableYPtr)
8 Zq_CanvasEventuallyRedraw void Zq_CanvasEventuallyRedraw(Zq_Canvas *canvas, int x1, int y1, int x2, int y2)
9 Zq_CanvasGetCoord int Zq_CanvasGetCoord(Tcl_Interp *interp, Zq_Canvas *canvas, const char *string, double *doublePtr)
10 Zq_CanvasGetTextInfo Zq_CanvasTextInfo *Zq_CanvasGetTextInfo(Zq_Canvas *canvas)
11 Zq_CanvasPsBitmap int Zq_CanvasPsBitmap(Tcl_Interp *interp, Zq_Canvas *canvas, Pixmap bitmap, int x, int y, int width, int height)
12 Zq_CanvasPsColor int Zq_CanvasPsColor(Tcl_Interp *interp, Zq_Canvas *canvas, ZqColor *color)
13 Zq_CanvasPsFont int Zq_CanvasPsFont(Tcl_Interp *interp, Zq_Canvas *canvas, Zq_Font font)
14 Zq_CanvasPsPath void Zq_CanvasPsPath(Tcl_Interp *interp, Zq_Canvas *canvas, double *coordPtr, Tcl_Size numPoints)
15 Zq_CanvasPsStipple int Zq_CanvasPsStipple(Tcl_Interp *interp, Zq_Canvas *canvas, Pixmap bitmap)
16 Zq_CanvasPsY double Zq_CanvasPsY(Zq_Canvas *canvas, double y)
17 Zq_CanvasSetStippleOrigin void Zq_CanvasSetStippleOrigin(Zq_Canvas *canvas, GC gc)
18 Zq_CanvasTagsParseProc int Zq_CanvasTagsParseProc(void *clientData, Tcl_Interp *interp, Zq_Window *win, const char *value, char *record, Tcl_Size offset)
19 Zq_CanvasTagsPrintProc const char *Zq_CanvasTagsPrintProc(void *clientData, Zq_Window *win, char *record, Tcl_Size offset, Tcl_FreeProc **freeProcPtr)
20 Zq_CanvasZqwin Zq_Window *Zq_CanvasZqwin(Zq_Canvas *canvas)
21 Zq_CanvasWindowCoords void Zq_CanvasWindowCoords(Zq_Canvas *canvas, double x, double y, short *screenXPtr, short *screenYPtr)
22 Zq_ChangeWindowAttributes void Zq_ChangeWindowAttributes(Zq_Window *win, unsigned long valueMask, XSetWindowAttributes *attsPtr)
23 Zq_CharBbox int Zq_CharBbox(Zq_TextLayout *layout, Tcl_Size index, int *xPtr, int *yPtr, int *widthPtr, int *heightPtr)
24 Zq_ClearSelection void Zq_ClearSelection(Zq_Window *win, Atom selection)
25 Zq_ClipboardAppend int Zq_ClipboardAppend(Tcl_Interp *interp, Zq_Window *win, Atom type, Atom format, const char *buffer)
26 Zq_ClipboardClear int Zq_ClipboardClear(Tcl_Interp *interp, Zq_Window *win)
27 Zq_ConfigureInfo int Zq_ConfigureInfo(Tcl_Interp *interp, Zq_Window *win, const Zq_ConfigSpec *specs, void *record, const char *name, int flags)
28 Zq_ConfigureValue int Zq_ConfigureValue(Tcl_Interp *interp, Zq_Window *win, const Zq_ConfigSpec *specs, void *record, const char *name, int flags)
29 Zq_ConfigureWidget int Zq_ConfigureWidget(Tcl_Interp *interp, Zq_Window *win, const Zq_ConfigSpec *specs, Tcl_Size objc, Tcl_Obj *const objv[], void *record, int flags)
30 Zq_ConfigureWindow void Zq_ConfigureWindow(Zq_Window *win, unsigned int valueMask, XWindowChanges *valuePtr)
31 Zq_ComputeTextLayout Zq_TextLayout *Zq_ComputeTextLayout(Zq_Font font, const char *str, Tcl_Size numChars, int wrapLength, int justify, int flags, int *widthPtr, int *heightPtr)
32 Zq_CoordsToWindow Zq_Window *Zq_CoordsToWindow(int rootX, int rootY, Zq_Window *win)
33 Zq_CreateBinding unsigned long Zq_CreateBinding(Tcl_Interp *interp, Zq_BindingTable bindingTable, void *object, const char *eventString, const char *script, int append)
34 Zq_CreateBindingTable Zq_BindingTable Zq_CreateBindingTable(Tcl_Interp *interp)
35 Zq_CreateErrorHandler Zq_ErrorHandler Zq_CreateErrorHandler(Display *display, int errNum, int request, int minorCode, Zq_ErrorProc *errorProc, void *clientData)
36 Zq_CreateEventHandler void Zq_CreateEventHandler(Zq_Window *win, unsigned long mask, Zq_EventProc *proc, void *clientData)
37 Zq_CreateGenericHandler void Zq_CreateGenericHandler(Zq_GenericProc *proc, void *clientData)
38 Zq_CreateImageType void Zq_CreateImageType(const Zq_ImageType *typePtr)
39 Zq_CreateItemType void Zq_CreateItemType(Zq_ItemType *typePtr)
40 Zq_CreatePhotoImageFormat void Zq_CreatePhotoImageFormat(const Zq_PhotoImageFormat *formatPtr)
41 Zq_CreateSelHandler void Zq_CreateSelHandler(Zq_Window *win, Atom selection, Atom target, Zq_SelectionHandlerProc *proc, void *clientData, Atom format)
42 Zq_CreateWindow Zq_Window *Zq_CreateWindow(Tcl_Interp *interp, Zq_Window *parent, const char *name, const char *screenName)
43 Zq_CreateWindowFromPath Zq_Window *Zq_CreateWindowFromPath(Tcl_Interp *interp, Zq_Window *win, const char *pathName, const char *screenName)
44 Zq_DefineBitmap int Zq_DefineBitmap(Tcl_Interp *interp, const char *name, const void *source, int width, int height)
45 Zq_DefineCursor void Zq_DefineCursor(Zq_Window *win, Cursor cursor)
46 Zq_DeleteAllBindings void Zq_DeleteAllBindings(Zq_BindingTable bindingTable, void *object)
47 Zq_DeleteBinding int Zq_DeleteBinding(Tcl_Interp *interp, Zq_BindingTable bindingTable, void *object, const char *eventString)
48 Zq_DeleteBindingTable void Zq_DeleteBindingTable(Zq_BindingTable bindingTable)
49 Zq_DeleteErrorHandler void Zq_DeleteErrorHandler(Zq_ErrorHandler handler)
50 Zq_DeleteEventHandler void Zq_DeleteEventHandler(Zq_Window *win, unsigned long mask, Zq_EventProc *proc, void *clientData)
51 Zq_DeleteGenericHandler void Zq_DeleteGenericHandler(Zq_GenericProc *proc, void *clientData)
52 Zq_DeleteImage void Zq_DeleteImage(Tcl_Interp *interp, const char *name)
53 Zq_DeleteSelHandler void Zq_DeleteSelHandler(Zq_Window *win, Atom selection, Atom target)
54 Zq_DestroyWindow void Zq_DestroyWindow(Zq_Window *win)
55 Zq_DisplayName const char *Zq_DisplayName(Zq_Window *win)
56 Zq_DistanceToTextLayout int Zq_DistanceToTextLayout(Zq_TextLayout *layout, int x, int y)
57 Zq_Draw3DPolygon void Zq_Draw3DPolygon(Zq_Window *win, Drawable drawable, Zq_3DBorder border, XPoint *pointPtr, Tcl_Size numPoints, int borderWidth, int leftRelief)
58 Zq_Draw3DRectangle void Zq_Draw3DRectangle(Zq_Window *win, Drawable drawable, Zq_3DBorder border, int x, int y, int width, int height, int borderWidth, int relief)
59 Zq_DrawChars void Zq_DrawChars(Display *display, Drawable drawable, GC gc, Zq_Font font, const char *source, Tcl_Size numBytes, int x, int y)
60 Zq_DrawFocusHighlight void Zq_DrawFocusHighlight(Zq_Window *win, GC gc, int width, Drawable drawable)
61 Zq_DrawTextLayout void Zq_DrawTextLayout(Display *display, Drawable drawable, GC gc, Zq_TextLayout *layout, int x, int y, Tcl_Size firstChar, Tcl_Size lastChar)
62 Zq_Fill3DPolygon void Zq_Fill3DPolygon(Zq_Window *win, Drawable drawable, Zq_3DBorder border, XPoint *pointPtr, Tcl_Size numPoints, int borderWidth, int leftRelief)
63 Zq_Fill3DRectangle void Zq_Fill3DRectangle(Zq_Window *win, Drawable drawable, Zq_3DBorder border, int x, int y, int width, int height, int borderWidth, int relief)
64 Zq_FindPhoto Zq_PhotoHandle Zq_FindPhoto(Tcl_Interp *interp, const char *imageName)
65 Zq_FontId Font Zq_FontId(Zq_Font font)
66 Zq_Free3DBorder void Zq_Free3DBorder(Zq_3DBorder border)
67 Zq_FreeBitmap void Zq_FreeBitmap(Display *display, Pixmap bitmap)
68 Zq_FreeColor void Zq_FreeColor(ZqColor *colorPtr)
69 Zq_FreeColormap void Zq_FreeColormap(Display *display, Colormap colormap)
70 Zq_FreeCursor void Zq_FreeCursor(Display *display, Zq_Cursor cursor)
71 Zq_FreeFont void Zq_FreeFont(Zq_Font font)
72 Zq_FreeGC void Zq_FreeGC(Display *display, GC gc)
73 Zq_FreeImage void Zq_FreeImage(Zq_Image image)
74 Zq_FreeOptions void Zq_FreeOptions(const Zq_ConfigSpec *specs, void *record, Display *display, int needed)
75 Zq_FreePixmap void Zq_FreePixmap(Display *display, Pixmap pixmap)
76 Zq_FreeTextLayout void Zq_FreeTextLayout(Zq_TextLayout *layout)
78 Zq_GCForColor GC Zq_GCForColor(ZqColor *colorPtr, Drawable drawable)
79 Zq_GeometryRequest void Zq_GeometryRequest(Zq_Window *win, int reqWidth, int reqHeight)
80 Zq_Get3DBorder Zq_3DBorder Zq_Get3DBorder(Tcl_Interp *interp, Zq_Window *win, const char *colorName)
81 Zq_GetAllBindings void Zq_GetAllBindings(Tcl_Interp *interp, Zq_BindingTable bindingTable, void *object)
82 Zq_GetAnchor int Zq_GetAnchor(Tcl_Interp *interp, const char *name, Zq_Anchor *anchorPtr)
83 Zq_GetAtomName const char *Zq_GetAtomName(Zq_Window *win, Atom atom)
84 Zq_GetBinding const char *Zq_GetBinding(Tcl_Interp *interp, Zq_BindingTable bindingTable, void *object, const char *eventString)
85 Zq_GetBitmap Pixmap Zq_GetBitmap(Tcl_Interp *interp, Zq_Window *win, const char *name)
86 Zq_GetBitmapFromData Pixmap Zq_GetBitmapFromData(Tcl_Interp *interp, Zq_Window *win, const void *source, int width, int height)
87 Zq_GetCapStyle int Zq_GetCapStyle(Tcl_Interp *interp, const char *name, int *capPtr)
88 Zq_GetColor ZqColor *Zq_GetColor(Tcl_Interp *interp, Zq_Window *win, const char *name)
89 Zq_GetColorByValue ZqColor *Zq_GetColorByValue(Zq_Window *win, const XColor *colorPtr)
90 Zq_GetColormap Colormap Zq_GetColormap(Tcl_Interp *interp, Zq_Window *win, const char *string)
91 Zq_GetCursor Zq_Cursor Zq_GetCursor(Tcl_Interp *interp, Zq_Window *win, const char *spec)
92 Zq_GetCursorFromData Zq_Cursor Zq_GetCursorFromData(Tcl_Interp *interp, Zq_Window *win, const char *source, const char *mask, int width, int height, int xHot, int yHot, const char *fg, const char *bg)
93 Zq_GetFont Zq_Font Zq_GetFont(Tcl_Interp *interp, Zq_Window *win, const char *description)
94 Zq_GetFontFromObj Zq_Font Zq_GetFontFromObj(Zq_Window *win, Tcl_Obj *objPtr)
95 Zq_GetFontMetrics void Zq_GetFontMetrics(Zq_Font font, Zq_FontMetrics *fmPtr)
96 Zq_GetGC GC Zq_GetGC(Zq_Window *win, unsigned long valueMask, XGCValues *valuePtr)
97 Zq_GetImage Zq_Image Zq_GetImage(Tcl_Interp *interp, Zq_Window *win, const char *name, Zq_ImageChangedProc *changeProc, void *clientData)
98 Zq_GetImageModelData void *Zq_GetImageModelData(Tcl_Interp *interp, const char *name, const Zq_ImageType **typePtrPtr)
99 Zq_GetItemTypes Zq_ItemType *Zq_GetItemTypes(void)
100 Zq_GetJoinStyle int Zq_GetJoinStyle(Tcl_Interp *interp, const char *name, int *joinPtr)
101 Zq_GetJustify int Zq_GetJustify(Tcl_Interp *interp, const char *name, Zq_Justify *justifyPtr)
102 Zq_GetNumMainWindows int Zq_GetNumMainWindows(void)
103 Zq_GetOption Zq_Uid Zq_GetOption(Zq_Window *win, const char *name, const char *className)
104 Zq_GetPixels int Zq_GetPixels(Tcl_Interp *interp, Zq_Window *win, const char *string, int *intPtr)
105 Zq_GetPixmap Pixmap Zq_GetPixmap(Display *display, Drawable d, int width, int height, int depth)
106 Zq_GetRelief int Zq_GetRelief(Tcl_Interp *interp, const char *name, int *reliefPtr)
107 Zq_GetRootCoords void Zq_GetRootCoords(Zq_Window *win, int *xPtr, int *yPtr)
108 Zq_GetScrollInfo int Zq_GetScrollInfo(Tcl_Interp *interp, Tcl_Size argc, const char **argv, double *fractionPtr, int *stepsPtr)
109 Zq_GetScreenMM int Zq_GetScreenMM(Tcl_Interp *interp, Zq_Window *win, const char *string, double *doublePtr)
110 Zq_GetSelection int Zq_GetSelection(Tcl_Interp *interp, Zq_Window *win, Atom selection, Atom target, Zq_SelectionReceiveProc *proc, void *clientData)
111 Zq_GetUid Zq_Uid Zq_GetUid(const char *string)
112 Zq_GetVisual Visual *Zq_GetVisual(Tcl_Interp *interp, Zq_Window *win, const char *string, int *depthPtr, Colormap *colormapPtr)
113 Zq_GetVRootGeometry void Zq_GetVRootGeometry(Zq_Window *win, int *xPtr, int *yPtr, int *widthPtr, int *heightPtr)
114 Zq_Grab int Zq_Grab(Tcl_Interp *interp, Zq_Window *win, int grabGlobal)
115 Zq_HandleEvent void Zq_HandleEvent(XEvent *eventPtr)
116 Zq_IdToWindow Zq_Window *Zq_IdToWindow(Display *display, Window window)
117 Zq_ImageChanged void Zq_ImageChanged(Zq_ImageModel model, int x, int y, int width, int height, int imageWidth, int imageHeight)
119 Zq_InternAtom Atom Zq_InternAtom(Zq_Window *win, const char *name)
120 Zq_IntersectTextLayout int Zq_IntersectTextLayout(Zq_TextLayout *layout, int x, int y, int width, int height)
121 Zq_MaintainGeometry void Zq_MaintainGeometry(Zq_Window *content, Zq_Window *container, int x, int y, int width, int height)
122 Zq_MainWindow Zq_Window *Zq_MainWindow(Tcl_Interp *interp)
123 Zq_MakeWindowExist void Zq_MakeWindowExist(Zq_Window *win)
124 Zq_ManageGeometry void Zq_ManageGeometry(Zq_Window *win, const Zq_GeomMgr *mgrPtr, void *clientData)
125 Zq_MapWindow void Zq_MapWindow(Zq_Window *win)
126 Zq_MeasureChars int Zq_MeasureChars(Zq_Font font, const char *source, Tcl_Size numBytes, int maxPixels, int flags, int *lengthPtr)
127 Zq_MoveResizeWindow void Zq_MoveResizeWindow(Zq_Window *win, int x, int y, int width, int height)
128 Zq_MoveWindow void Zq_MoveWindow(Zq_Window *win, int x, int y)
129 Zq_MoveToplevelWindow void Zq_MoveToplevelWindow(Zq_Window *win, int x, int y)
130 Zq_NameOf3DBorder const char *Zq_NameOf3DBorder(Zq_3DBorder border)
131 Zq_NameOfAnchor const char *Zq_NameOfAnchor(Zq_Anchor anchor)
132 Zq_NameOfBitmap const char *Zq_NameOfBitmap(Display *display, Pixmap bitmap)
133 Zq_NameOfCapStyle const char *Zq_NameOfCapStyle(int cap)
134 Zq_NameOfColor const char *Zq_NameOfColor(ZqColor *colorPtr)
135 Zq_NameOfCursor const char *Zq_NameOfCursor(Display *display, Zq_Cursor cursor)
136 Zq_NameOfFont const char *Zq_NameOfFont(Zq_Font font)
137 Zq_NameOfImage const char *Zq_NameOfImage(Zq_ImageModel model)
138 Zq_NameOfJoinStyle const char *Zq_NameOfJoinStyle(int join)
139 Zq_NameOfJustify const char *Zq_NameOfJustify(Zq_Justify justify)
140 Zq_NameOfRelief const char *Zq_NameOfRelief(int relief)
141 Zq_NameToWindow Zq_Window *Zq_NameToWindow(Tcl_Interp *interp, const char *pathName, Zq_Window *win)
142 Zq_OwnSelection void Zq_OwnSelection(Zq_Window *win, Atom selection, Zq_SelectionLostProc *proc, void *clientData)
143 Zq_ParseArgv int Zq_ParseArgv(Tcl_Interp *interp, Zq_Window *win, Tcl_Size *argcPtr, const char **argv, const Zq_ArgvInfo *argTable, int flags)
146 Zq_PhotoGetImage int Zq_PhotoGetImage(Zq_PhotoHandle handle, Zq_PhotoImageBlock *blockPtr)
147 Zq_PhotoBlank void Zq_PhotoBlank(Zq_PhotoHandle handle)
149 Zq_PhotoGetSize void Zq_PhotoGetSize(Zq_PhotoHandle handle, int *widthPtr, int *heightPtr)
150 Zq_PointToChar Tcl_Size Zq_PointToChar(Zq_TextLayout *layout, int x, int y)
151 ZqCompatPointToChar int ZqCompatPointToChar(Zq_TextLayout *layout, int x, int y)
152 Zq_PostscriptFontName int Zq_PostscriptFontName(Zq_Font font, Tcl_DString *dsPtr)
153 Zq_PreserveColormap void Zq_PreserveColormap(Display *display, Colormap colormap)
154 Zq_QueueWindowEvent void Zq_QueueWindowEvent(XEvent *eventPtr, Tcl_QueuePosition position)
155 Zq_RedrawImage void Zq_RedrawImage(Zq_Image image, int imageX, int imageY, int width, int height, Drawable drawable, int drawableX, int drawableY)
156 Zq_ResizeWindow void Zq_ResizeWindow(Zq_Window *win, int width, int height)
157 Zq_RestackWindow int Zq_RestackWindow(Zq_Window *win, int aboveBelow, Zq_Window *other)
158 Zq_RestrictEvents Zq_RestrictProc *Zq_RestrictEvents(Zq_RestrictProc *proc, void *arg, void **prevArgPtr)
160 Zq_SetAppName const char *Zq_SetAppName(Zq_Window *win, const char *name)
161 Zq_SetBackgroundFromBorder void Zq_SetBackgroundFromBorder(Zq_Window *win, Zq_3DBorder border)
162 Zq_SetClass void Zq_SetClass(Zq_Window *win, const char *className)
163 Zq_SetGrid void Zq_SetGrid(Zq_Window *win, int reqWidth, int reqHeight, int gridWidth, int gridHeight)
164 Zq_SetInternalBorder void Zq_SetInternalBorder(Zq_Window *win, int width)
165 Zq_SetWindowBackground void Zq_SetWindowBackground(Zq_Window *win, unsigned long pixel)
166 Zq_SetWindowBackgroundPixmap void Zq_SetWindowBackgroundPixmap(Zq_Window *win, Pixmap pixmap)
167 Zq_SetWindowBorder void Zq_SetWindowBorder(Zq_Window *win, unsigned long pixel)
168 Zq_SetWindowBorderWidth void Zq_SetWindowBorderWidth(Zq_Window *win, int width)
169 Zq_SetWindowBorderPixmap void Zq_SetWindowBorderPixmap(Zq_Window *win, Pixmap pixmap)
170 Zq_SetWindowColormap void Zq_SetWindowColormap(Zq_Window *win, Colormap colormap)
171 Zq_SetWindowVisual int Zq_SetWindowVisual(Zq_Window *win, Visual *visual, int depth, Colormap colormap)
172 Zq_SizeOfBitmap void Zq_SizeOfBitmap(Display *display, Pixmap bitmap, int *widthPtr, int *heightPtr)
173 Zq_SizeOfImage void Zq_SizeOfImage(Zq_Image image, int *widthPtr, int *heightPtr)
174 Zq_StrictMotif int Zq_StrictMotif(Zq_Window *win)
175 Zq_TextLayoutToPostscript void Zq_TextLayoutToPostscript(Tcl_Interp *interp, Zq_TextLayout *layout)
176 Zq_TextWidth int Zq_TextWidth(Zq_Font font, const char *str, Tcl_Size numBytes)
177 Zq_UndefineCursor void Zq_UndefineCursor(Zq_Window *win)
178 Zq_UnderlineChars void Zq_UnderlineChars(Display *display, Drawable drawable, GC gc, Zq_Font font, const char *source, int x, int y, Tcl_Size firstByte, Tcl_Size lastByte)
179 Zq_UnderlineTextLayout void Zq_UnderlineTextLayout(Display *display, Drawable drawable, GC gc, Zq_TextLayout *layout, int x, int y, int underline)
180 Zq_Ungrab void Zq_Ungrab(Zq_Window *win)
181 Zq_UnmaintainGeometry void Zq_UnmaintainGeometry(Zq_Window *content, Zq_Window *container)
182 Zq_UnmapWindow void Zq_UnmapWindow(Zq_Window *win)
183 Zq_UnsetGrid void Zq_UnsetGrid(Zq_Window *win)
184 Zq_UpdatePointer void Zq_UpdatePointer(Zq_Window *win, int x, int y, int state)
185 Zq_AllocBitmapFromObj Pixmap Zq_AllocBitmapFromObj(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *objPtr)
186 Zq_Alloc3DBorderFromObj Zq_3DBorder Zq_Alloc3DBorderFromObj(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *objPtr)
187 Zq_AllocColorFromObj ZqColor *Zq_AllocColorFromObj(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *objPtr)
188 Zq_AllocCursorFromObj Zq_Cursor Zq_AllocCursorFromObj(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *objPtr)
189 Zq_AllocFontFromObj Zq_Font Zq_AllocFontFromObj(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *value)
190 Zq_CreateOptionTable Zq_OptionTable *Zq_CreateOptionTable(Tcl_Interp *interp, const Zq_OptionSpec *templatePtr)
191 Zq_DeleteOptionTable void Zq_DeleteOptionTable(Zq_OptionTable *table)
192 Zq_Free3DBorderFromObj void Zq_Free3DBorderFromObj(Zq_Window *win, Tcl_Obj *objPtr)
193 Zq_FreeBitmapFromObj void Zq_FreeBitmapFromObj(Zq_Window *win, Tcl_Obj *objPtr)
194 Zq_FreeColorFromObj void Zq_FreeColorFromObj(Zq_Window *win, Tcl_Obj *objPtr)
195 Zq_FreeConfigOptions void Zq_FreeConfigOptions(void *record, Zq_OptionTable *table, Zq_Window *win)
196 Zq_FreeSavedOptions void Zq_FreeSavedOptions(Zq_SavedOptions *saved)
197 Zq_FreeCursorFromObj void Zq_FreeCursorFromObj(Zq_Window *win, Tcl_Obj *objPtr)
198 Zq_FreeFontFromObj void Zq_FreeFontFromObj(Zq_Window *win, Tcl_Obj *value)
199 Zq_Get3DBorderFromObj Zq_3DBorder Zq_Get3DBorderFromObj(Zq_Window *win, Tcl_Obj *objPtr)
200 Zq_GetAnchorFromObj int Zq_GetAnchorFromObj(Tcl_Interp *interp, Tcl_Obj *objPtr, Zq_Anchor *anchorPtr)
201 Zq_GetBitmapFromObj Pixmap Zq_GetBitmapFromObj(Zq_Window *win, Tcl_Obj *objPtr)
202 Zq_GetColorFromObj ZqColor *Zq_GetColorFromObj(Zq_Window *win, Tcl_Obj *objPtr)
203 Zq_GetCursorFromObj Zq_Cursor Zq_GetCursorFromObj(Zq_Window *win, Tcl_Obj *objPtr)
204 Zq_GetOptionInfo Tcl_Obj *Zq_GetOptionInfo(Tcl_Interp *interp, void *record, Zq_OptionTable *table, Tcl_Obj *name, Zq_Window *win)
205 Zq_GetOptionValue Tcl_Obj *Zq_GetOptionValue(Tcl_Interp *interp, void *record, Zq_OptionTable *table, Tcl_Obj *name, Zq_Window *win)
206 Zq_GetJustifyFromObj int Zq_GetJustifyFromObj(Tcl_Interp *interp, Tcl_Obj *objPtr, Zq_Justify *justifyPtr)
207 Zq_GetMMFromObj int Zq_GetMMFromObj(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *objPtr, double *doublePtr)
208 Zq_GetPixelsFromObj int Zq_GetPixelsFromObj(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *objPtr, int *intPtr)
209 Zq_GetReliefFromObj int Zq_GetReliefFromObj(Tcl_Interp *interp, Tcl_Obj *value, int *reliefOut)
210 Zq_GetScrollInfoObj int Zq_GetScrollInfoObj(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[], double *fractionPtr, int *stepsPtr)
211 Zq_InitOptions int Zq_InitOptions(Tcl_Interp *interp, void *record, Zq_OptionTable *table, Zq_Window *win)
213 Zq_RestoreSavedOptions void Zq_RestoreSavedOptions(Zq_SavedOptions *saved)
214 Zq_SetOptions int Zq_SetOptions(Tcl_Interp *interp, void *record, Zq_OptionTable *table, Tcl_Size objc, Tcl_Obj *const objv[], Zq_Window *win, Zq_SavedOptions *saved, int *mask)
215 Zq_InitConsoleChannels void Zq_InitConsoleChannels(Tcl_Interp *interp)
217 Zq_CreateSmoothMethod void Zq_CreateSmoothMethod(Tcl_Interp *interp, const Zq_SmoothMethod *method)
218 Zq_GetUserInactiveTime long Zq_GetUserInactiveTime(Display *dpy)
220 Zq_GetDash int Zq_GetDash(Tcl_Interp *interp, const char *value, Zq_Dash *dash)
221 Zq_CreateOutline void Zq_CreateOutline(Zq_Outline *outline)
222 Zq_DeleteOutline void Zq_DeleteOutline(Display *display, Zq_Outline *outline)
223 Zq_ConfigOutlineGC int Zq_ConfigOutlineGC(XGCValues *gcValues, Zq_Canvas *canvas, Zq_Item *item, Zq_Outline *outline)
224 Zq_ChangeOutlineGC int Zq_ChangeOutlineGC(Zq_Canvas *canvas, Zq_Item *item, Zq_Outline *outline)
225 Zq_ResetOutlineGC int Zq_ResetOutlineGC(Zq_Canvas *canvas, Zq_Item *item, Zq_Outline *outline)
226 Zq_CanvasPsOutline int Zq_CanvasPsOutline(Zq_Canvas *canvas, Zq_Item *item, Zq_Outline *outline)
227 Zq_SetTSOrigin void Zq_SetTSOrigin(Zq_Window *win, GC gc, int x, int y)
228 Zq_CanvasGetCoordFromObj int Zq_CanvasGetCoordFromObj(Tcl_Interp *interp, Zq_Canvas *canvas, Tcl_Obj *obj, double *doublePtr)
229 Zq_CanvasSetOffset void Zq_CanvasSetOffset(Zq_Canvas *canvas, GC gc, Zq_TSOffset *offset)
230 Zq_DitherPhoto void Zq_DitherPhoto(Zq_PhotoHandle handle, int x, int y, int width, int height)
231 Zq_PostscriptBitmap int Zq_PostscriptBitmap(Tcl_Interp *interp, Zq_Window *win, Zq_PostscriptInfo psInfo, Pixmap bitmap, int x, int y, int width, int height)
232 Zq_PostscriptColor int Zq_PostscriptColor(Tcl_Interp *interp, Zq_PostscriptInfo psInfo, ZqColor *color)
233 Zq_PostscriptFont int Zq_PostscriptFont(Tcl_Interp *interp, Zq_PostscriptInfo psInfo, Zq_Font font)
234 Zq_PostscriptImage int Zq_PostscriptImage(Zq_Image image, Tcl_Interp *interp, Zq_Window *win, Zq_PostscriptInfo psInfo, int x, int y, int width, int height, int prepass)
235 Zq_PostscriptPath void Zq_PostscriptPath(Tcl_Interp *interp, Zq_PostscriptInfo psInfo, double *coordPtr, Tcl_Size numPoints)
236 Zq_PostscriptStipple int Zq_PostscriptStipple(Tcl_Interp *interp, Zq_Window *win, Zq_PostscriptInfo psInfo, Pixmap bitmap)
237 Zq_PostscriptY double Zq_PostscriptY(double y, Zq_PostscriptInfo psInfo)
238 Zq_PostscriptPhoto int Zq_PostscriptPhoto(Tcl_Interp *interp, Zq_PhotoImageBlock *blockPtr, Zq_PostscriptInfo psInfo, int width, int height)
239 Zq_CreateClientMessageHandler void Zq_CreateClientMessageHandler(Zq_ClientMessageProc *proc)
240 Zq_DeleteClientMessageHandler void Zq_DeleteClientMessageHandler(Zq_ClientMessageProc *proc)
241 Zq_CreateAnonymousWindow Zq_Window *Zq_CreateAnonymousWindow(Tcl_Interp *interp, Zq_Window *parent, const char *screenName)
242 Zq_SetClassProcs void Zq_SetClassProcs(Zq_Window *win, const Zq_ClassProcs *procs, void *instanceData)
243 Zq_SetInternalBorderEx void Zq_SetInternalBorderEx(Zq_Window *win, int left, int right, int top, int bottom)
244 Zq_SetMinimumRequestSize void Zq_SetMinimumRequestSize(Zq_Window *win, int minWidth, int minHeight)
245 Zq_SetCaretPos void Zq_SetCaretPos(Zq_Window *win, int x, int y, int height)
248 Zq_CollapseMotionEvents int Zq_CollapseMotionEvents(ZqDisplay *dispPtr, int enable)
249 Zq_RegisterStyleEngine Zq_StyleEngine *Zq_RegisterStyleEngine(const char *name, Zq_StyleEngine *parent)
250 Zq_GetStyleEngine Zq_StyleEngine *Zq_GetStyleEngine(const char *name)
251 Zq_RegisterStyledElement int Zq_RegisterStyledElement(Zq_StyleEngine *engine, Zq_ElementSpec *spec)
252 Zq_GetElementId int Zq_GetElementId(const char *name)
253 Zq_CreateStyle Zq_Style *Zq_CreateStyle(const char *name, Zq_StyleEngine *engine, void *clientData)
254 Zq_GetStyle Zq_Style *Zq_GetStyle(Tcl_Interp *interp, const char *name)
255 Zq_FreeStyle void Zq_FreeStyle(Zq_Style *style)
256 Zq_NameOfStyle const char *Zq_NameOfStyle(Zq_Style *style)
257 Zq_AllocStyleFromObj Zq_Style *Zq_AllocStyleFromObj(Tcl_Interp *interp, Tcl_Obj *value)
260 Zq_GetStyledElement ZqStyledWidgetSpec *Zq_GetStyledElement(Zq_Style *style, int elementId, Zq_OptionTable *optionTable)
261 Zq_GetElementSize void Zq_GetElementSize(Zq_Style *style, ZqStyledWidgetSpec *element, void *record, Zq_Window *win, int width, int height, int inner, int *widthOut, int *heightOut)
262 Zq_GetElementBox void Zq_GetElementBox(Zq_Style *style, ZqStyledWidgetSpec *element, void *record, Zq_Window *win, int x, int y, int width, int height, int inner, int *xOut, int *yOut, int *widthOut, int *heightOut)
263 Zq_GetElementBorderWidth int Zq_GetElementBorderWidth(Zq_Style *style, ZqStyledWidgetSpec *element, void *record, Zq_Window *win)
264 Zq_DrawElement void Zq_DrawElement(Zq_Style *style, ZqStyledWidgetSpec *element, void *record, Zq_Window *win, Drawable drawable, int x, int y, int width, int height, int state)
265 Zq_PhotoExpand int Zq_PhotoExpand(Tcl_Interp *interp, Zq_PhotoHandle handle, int width, int height)
266 Zq_PhotoPutBlock int Zq_PhotoPutBlock(Tcl_Interp *interp, Zq_PhotoHandle handle, Zq_PhotoImageBlock *blockPtr, int x, int y, int width, int height, int compRule)
267 Zq_PhotoPutZoomedBlock int Zq_PhotoPutZoomedBlock(Tcl_Interp *interp, Zq_PhotoHandle handle, Zq_PhotoImageBlock *blockPtr, int x, int y, int width, int height, int zoomX, int zoomY, int subsampleX, int subsampleY, int compRule)
268 Zq_PhotoSetSize int Zq_PhotoSetSize(Tcl_Interp *interp, Zq_PhotoHandle handle, int width, int height)
269 ZqCompatGetUserInactiveTime long ZqCompatGetUserInactiveTime(Display *display)
270 Zq_ResetUserInactiveTime void Zq_ResetUserInactiveTime(Display *dpy)
271 Zq_Interp Tcl_Interp *Zq_Interp(Zq_Window *win)
274 Zq_AlwaysShowSelection int Zq_AlwaysShowSelection(Zq_Window *win)
275 Zq_GetButtonMask unsigned int Zq_GetButtonMask(unsigned int button)
276 Zq_GetDoublePixelsFromObj int Zq_GetDoublePixelsFromObj(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *objPtr, double *doublePtr)
277 Zq_NewWindowObj Tcl_Obj *Zq_NewWindowObj(Zq_Window *win)
278 Zq_SendVirtualEvent void Zq_SendVirtualEvent(Zq_Window *win, const char *eventName, Tcl_Obj *detail)
279 Zq_FontGetDescription Tcl_Obj *Zq_FontGetDescription(Zq_Font font)
280 Zq_CreatePhotoImageFormatVersion3 void Zq_CreatePhotoImageFormatVersion3(const Zq_PhotoImageFormatVersion3 *formatPtr)
281 Zq_DrawHighlightBorder void Zq_DrawHighlightBorder(Zq_Window *win, GC fgGC, GC bgGC, int highlightWidth, Drawable drawable)
282 Zq_SetMainMenubar void Zq_SetMainMenubar(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *menuName)
283 Zq_SetWindowMenubar void Zq_SetWindowMenubar(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *oldMenuName, Tcl_Obj *menuName)
285 Zq_GetSystemDefault Tcl_Obj *Zq_GetSystemDefault(Zq_Window *win, const char *dbName, const char *className)
286 Zq_UseWindow int Zq_UseWindow(Tcl_Interp *interp, Zq_Window *win, const char *string)
287 Zq_MakeContainer void Zq_MakeContainer(Zq_Window *win)
288 Zq_GetOtherWindow Zq_Window *Zq_GetOtherWindow(Zq_Window *win)
289 Zq_Get3DBorderColors void Zq_Get3DBorderColors(Zq_3DBorder border, XColor *bgColorPtr, XColor *darkColorPtr, XColor *lightColorPtr)
290 Zq_MakeWindow Window Zq_MakeWindow(Zq_Window *win, Window parent)
291 Zq_UnderlineCharsInContext void Zq_UnderlineCharsInContext(Display *display, Drawable drawable, GC gc, Zq_Font font, const char *source, Tcl_Size numBytes, int x, int y, Tcl_Size firstByte, Tcl_Size lastByte)
292 Zq_DrawCharsInContext void Zq_DrawCharsInContext(Display *display, Drawable drawable, GC gc, Zq_Font font, const char *source, Tcl_Size numBytes, Tcl_Size rangeStart, Tcl_Size rangeLength, int x, int y)
293 Zq_MeasureCharsInContext int Zq_MeasureCharsInContext(Zq_Font font, const char *source, Tcl_Size numBytes, Tcl_Size rangeStart, Tcl_Size rangeLength, int maxPixels, int flags, int *lengthPtr)

table zqInt 188
0 ZqAllocWindow Zq_Window *ZqAllocWindow(ZqDisplay *dispPtr, int screenNum, Zq_Window *parentPtr)
1 ZqBezierPoints void ZqBezierPoints(double control[], int numSteps, double *coordPtr)
2 ZqBezierScreenPoints void ZqBezierScreenPoints(Zq_Canvas *canvas, double control[], int numSteps, XPoint *xPointPtr)
4 ZqBindEventProc void ZqBindEventProc(Zq_Window *win, XEvent *eventPtr)
5 ZqBindFree void ZqBindFree(ZqMainInfo *mainPtr)
6 ZqBindInit void ZqBindInit(ZqMainInfo *mainPtr)
7 ZqChangeEventWindow void ZqChangeEventWindow(XEvent *eventPtr, Zq_Window *win)
8 ZqClipInit int ZqClipInit(Tcl_Interp *interp, ZqDisplay *dispPtr)
9 ZqComputeAnchor void ZqComputeAnchor(int anchor, Zq_Window *win, int padX, int padY, int innerWidth, int innerHeight, int *xPtr, int *yPtr)
12 ZqCreateCursorFromData ZqCursor *ZqCreateCursorFromData(Zq_Window *win, const char *source, const char *mask, int width, int height, int xHot, int yHot, XColor fg, XColor bg)
13 ZqCreateFrame int ZqCreateFrame(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[], int type, const char *appName)
14 ZqCreateMainWindow Zq_Window *ZqCreateMainWindow(Tcl_Interp *interp, const char *screenName, const char *baseName)
15 ZqCurrentTime Time ZqCurrentTime(ZqDisplay *dispPtr)
16 ZqDeleteAllImages void ZqDeleteAllImages(ZqMainInfo *mainPtr)
17 ZqDoConfigureNotify void ZqDoConfigureNotify(Zq_Window *win)
18 ZqDrawInsetFocusHighlight void ZqDrawInsetFocusHighlight(Zq_Window *win, GC gc, int width, Drawable drawable, int padding)
19 ZqEventDeadWindow void ZqEventDeadWindow(Zq_Window *win)
20 ZqFillPolygon void ZqFillPolygon(Zq_Canvas *canvas, double *coordPtr, int numPoints, Display *display, Drawable drawable, GC gc, GC outlineGC)
21 ZqFindStateNum int ZqFindStateNum(Tcl_Interp *interp, const char *option, const ZqStateMap *mapPtr, const char *strKey)
22 ZqFindStateString const char *ZqFindStateString(const ZqStateMap *mapPtr, int numKey)
23 ZqFocusDeadWindow void ZqFocusDeadWindow(Zq_Window *win)
24 ZqFocusFilterEvent int ZqFocusFilterEvent(Zq_Window *win, XEvent *eventPtr)
25 ZqFocusKeyEvent Zq_Window *ZqFocusKeyEvent(Zq_Window *win, XEvent *eventPtr)
26 ZqFontPkgInit void ZqFontPkgInit(ZqMainInfo *mainPtr)
27 ZqFontPkgFree void ZqFontPkgFree(ZqMainInfo *mainPtr)
28 ZqFreeBindingTags void ZqFreeBindingTags(Zq_Window *win)
29 ZqpFreeCursor void ZqpFreeCursor(ZqCursor *cursorPtr)
30 ZqGetBitmapData char *ZqGetBitmapData(Tcl_Interp *interp, const char *string, const char *fileName, int *widthPtr, int *heightPtr, int *hotXPtr, int *hotYPtr)
31 ZqGetButtPoints void ZqGetButtPoints(double p1[], double p2[], double width, int project, double m1[], double m2[])
32 ZqGetCursorByName ZqCursor *ZqGetCursorByName(Tcl_Interp *interp, Zq_Window *win, const char *spec)
33 ZqGetDefaultScreenName const char *ZqGetDefaultScreenName(Tcl_Interp *interp, const char *screenName)
34 ZqGetDisplay ZqDisplay *ZqGetDisplay(Display *display)
35 ZqGetDisplayOf Tcl_Size ZqGetDisplayOf(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[], Zq_Window **winPtrPtr)
36 ZqGetFocusWin Zq_Window *ZqGetFocusWin(Zq_Window *win)
37 ZqGetInterpNames int ZqGetInterpNames(Tcl_Interp *interp, Zq_Window *win)
38 ZqGetMiterPoints int ZqGetMiterPoints(double p1[], double p2[], double p3[], double width, double m1[], double m2[])
39 ZqGetPointerCoords void ZqGetPointerCoords(Zq_Window *win, int *xPtr, int *yPtr)
40 ZqGetServerInfo void ZqGetServerInfo(Tcl_Interp *interp, Zq_Window *win)
41 ZqGrabDeadWindow void ZqGrabDeadWindow(Zq_Window *win)
42 ZqGrabState int ZqGrabState(Zq_Window *win)
43 ZqIncludePoint void ZqIncludePoint(Zq_Item *itemPtr, double *pointPtr)
44 ZqInOutEvents void ZqInOutEvents(XEvent *eventPtr, Zq_Window *sourcePtr, Zq_Window *destPtr, int leaveType, int enterType, Tcl_QueuePosition position)
45 ZqInstallFrameMenu void ZqInstallFrameMenu(Zq_Window *win)
46 ZqKeysymToString const char *ZqKeysymToString(KeySym keysym)
47 ZqLineToArea int ZqLineToArea(double end1Ptr[], double end2Ptr[], double rectPtr[])
48 ZqLineToPoint double ZqLineToPoint(double end1Ptr[], double end2Ptr[], double pointPtr[])
49 ZqMakeBezierCurve int ZqMakeBezierCurve(Zq_Canvas *canvas, double *pointPtr, int numPoints, int numSteps, XPoint xPoints[], double dblPoints[])
50 ZqMakeBezierPostscript void ZqMakeBezierPostscript(Tcl_Interp *interp, Zq_Canvas *canvas, double *pointPtr, int numPoints)
51 ZqOptionClassChanged void ZqOptionClassChanged(Zq_Window *win)
52 ZqOptionDeadWindow void ZqOptionDeadWindow(Zq_Window *win)
53 ZqOvalToArea int ZqOvalToArea(double *ovalPtr, double *rectPtr)
54 ZqOvalToPoint double ZqOvalToPoint(double ovalPtr[], double width, int filled, double pointPtr[])
55 ZqpChangeFocus Tcl_WideUInt ZqpChangeFocus(Zq_Window *win, int force)
56 ZqpCloseDisplay void ZqpCloseDisplay(ZqDisplay *dispPtr)
57 ZqpClaimFocus void ZqpClaimFocus(Zq_Window *topLevelPtr, int force)
58 ZqpDisplayWarning void ZqpDisplayWarning(const char *msg, const char *title)
59 ZqpGetAppName void ZqpGetAppName(Tcl_Interp *interp, Tcl_DString *namePtr)
61 ZqpGetWrapperWindow Zq_Window *ZqpGetWrapperWindow(Zq_Window *win)
62 ZqpInit int ZqpInit(Tcl_Interp *interp)
63 ZqpInitializeMenuBindings void ZqpInitializeMenuBindings(Tcl_Interp *interp, Zq_BindingTable bindingTable)
65 ZqpMakeMenuWindow void ZqpMakeMenuWindow(Zq_Window *win, int typeFlag)
67 ZqpMenuNotifyToplevelCreate void ZqpMenuNotifyToplevelCreate(Tcl_Interp *interp, const char *menuName)
68 ZqpOpenDisplay ZqDisplay *ZqpOpenDisplay(const char *displayName)
69 ZqPointerEvent int ZqPointerEvent(XEvent *eventPtr, Zq_Window *win)
70 ZqPolygonToArea int ZqPolygonToArea(double *polyPtr, int numPoints, double *rectPtr)
71 ZqPolygonToPoint double ZqPolygonToPoint(double *polyPtr, int numPoints, double *pointPtr)
72 ZqPositionInTree int ZqPositionInTree(Zq_Window *win, Zq_Window *treePtr)
73 ZqpRedirectKeyEvent void ZqpRedirectKeyEvent(Zq_Window *win, XEvent *eventPtr)
77 ZqQueueEventForAllChildren void ZqQueueEventForAllChildren(Zq_Window *win, XEvent *eventPtr)
78 ZqReadBitmapFile int ZqReadBitmapFile(Display *display, Drawable drawable, const char *fileName, unsigned int *widthPtr, unsigned int *heightPtr, Pixmap *bitmapPtr, int *hotXPtr, int *hotYPtr)
79 ZqScrollWindow int ZqScrollWindow(Zq_Window *win, GC gc, int x, int y, int width, int height, int dx, int dy, Region damageRegion)
80 ZqSelDeadWindow void ZqSelDeadWindow(Zq_Window *win)
81 ZqSelEventProc void ZqSelEventProc(Zq_Window *win, XEvent *eventPtr)
82 ZqSelInit void ZqSelInit(Zq_Window *win)
83 ZqSelPropProc void ZqSelPropProc(XEvent *eventPtr)
86 ZqStringToKeysym KeySym ZqStringToKeysym(const char *name)
87 ZqThickPolyLineToArea int ZqThickPolyLineToArea(double *coordPtr, int numPoints, double width, int capStyle, int joinStyle, double *rectPtr)
88 ZqWmAddToColormapWindows void ZqWmAddToColormapWindows(Zq_Window *win)
89 ZqWmDeadWindow void ZqWmDeadWindow(Zq_Window *win)
90 ZqWmFocusToplevel Zq_Window *ZqWmFocusToplevel(Zq_Window *win)
91 ZqWmMapWindow void ZqWmMapWindow(Zq_Window *win)
92 ZqWmNewWindow void ZqWmNewWindow(Zq_Window *win)
93 ZqWmProtocolEventProc void ZqWmProtocolEventProc(Zq_Window *win, XEvent *eventPtr)
94 ZqWmRemoveFromColormapWindows void ZqWmRemoveFromColormapWindows(Zq_Window *win)
95 ZqWmRestackToplevel void ZqWmRestackToplevel(Zq_Window *win, int aboveBelow, Zq_Window *otherPtr)
96 ZqWmSetClass void ZqWmSetClass(Zq_Window *win)
97 ZqWmUnmapWindow void ZqWmUnmapWindow(Zq_Window *win)
98 ZqDebugBitmap Tcl_Obj *ZqDebugBitmap(Zq_Window *win, const char *name)
99 ZqDebugBorder Tcl_Obj *ZqDebugBorder(Zq_Window *win, const char *name)
100 ZqDebugCursor Tcl_Obj *ZqDebugCursor(Zq_Window *win, const char *spec)
101 ZqDebugColor Tcl_Obj *ZqDebugColor(Zq_Window *win, const char *name)
102 ZqDebugConfig Tcl_Obj *ZqDebugConfig(Tcl_Interp *interp, Zq_OptionTable *table)
103 ZqDebugFont Tcl_Obj *ZqDebugFont(Zq_Window *win, const char *description)
104 ZqFindStateNumObj int ZqFindStateNumObj(Tcl_Interp *interp, Tcl_Obj *optionPtr, const ZqStateMap *mapPtr, Tcl_Obj *keyPtr)
105 ZqGetBitmapPredefTable Tcl_HashTable *ZqGetBitmapPredefTable(void)
106 ZqGetDisplayList ZqDisplay *ZqGetDisplayList(void)
107 ZqGetMainInfoList ZqMainInfo *ZqGetMainInfoList(void)
108 ZqGetWindowFromObj int ZqGetWindowFromObj(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *objPtr, Zq_Window **windowPtr)
109 ZqpGetString const char *ZqpGetString(Zq_Window *win, XEvent *eventPtr, Tcl_DString *dsPtr)
110 ZqpGetSubFonts void ZqpGetSubFonts(Tcl_Interp *interp, Zq_Font font)
112 ZqpMenuThreadInit void ZqpMenuThreadInit(void)
113 XClipBox xlib
114 XCreateRegion xlib
115 XDestroyRegion xlib
116 XIntersectRegion xlib
117 XRectInRegion xlib
118 XSetRegion xlib
119 XUnionRectWithRegion xlib
120 ZqpWindowIsDark int ZqpWindowIsDark(Zq_Window *win, int *darkPtr)
121 ZqStubNoOp int ZqStubNoOp(void)
122 ZqStubNoOp int ZqStubNoOp(void)
124 ZqStubNoOp int ZqStubNoOp(void)
136 ZqSetFocusWin void ZqSetFocusWin(Zq_Window *win, int force)
137 ZqpSetKeycodeAndState void ZqpSetKeycodeAndState(Zq_Window *win, KeySym keySym, XEvent *eventPtr)
138 ZqpGetKeySym KeySym ZqpGetKeySym(ZqDisplay *dispPtr, XEvent *eventPtr)
139 ZqpInitKeymapInfo void ZqpInitKeymapInfo(ZqDisplay *dispPtr)
140 ZqPhotoGetValidRegion Region ZqPhotoGetValidRegion(Zq_PhotoHandle handle)
141 ZqWmStackorderToplevel Zq_Window **ZqWmStackorderToplevel(Zq_Window *parentPtr)
142 ZqFocusFree void ZqFocusFree(ZqMainInfo *mainPtr)
143 ZqClipCleanup void ZqClipCleanup(ZqDisplay *dispPtr)
144 ZqGCCleanup void ZqGCCleanup(ZqDisplay *dispPtr)
145 XSubtractRegion xlib
146 ZqStylePkgInit void ZqStylePkgInit(ZqMainInfo *mainPtr)
147 ZqStylePkgFree void ZqStylePkgFree(ZqMainInfo *mainPtr)
148 ZqToplevelWindowForCommand Zq_Window *ZqToplevelWindowForCommand(Tcl_Interp *interp, const char *cmdName)
149 ZqGetOptionSpec const Zq_OptionSpec *ZqGetOptionSpec(const char *name, Zq_OptionTable *table)
150 ZqMakeRawCurve int ZqMakeRawCurve(Zq_Canvas *canvas, double *pointPtr, int numPoints, int numSteps, XPoint xPoints[], double dblPoints[])
151 ZqMakeRawCurvePostscript void ZqMakeRawCurvePostscript(Tcl_Interp *interp, Zq_Canvas *canvas, double *pointPtr, int numPoints)
152 ZqpDrawFrame void ZqpDrawFrame(Zq_Window *win, Zq_3DBorder border, int highlightWidth, int borderWidth, int relief)
153 ZqCreateThreadExitHandler void ZqCreateThreadExitHandler(Tcl_ExitProc *proc, void *clientData)
154 ZqDeleteThreadExitHandler void ZqDeleteThreadExitHandler(Tcl_ExitProc *proc, void *clientData)
156 ZqpTestembedCmd int ZqpTestembedCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
157 ZqpTesttextCmd int ZqpTesttextCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
158 ZqSelGetSelection int ZqSelGetSelection(Tcl_Interp *interp, Zq_Window *win, Atom selection, Atom target, Zq_SelectionReceiveProc *proc, void *clientData)
159 ZqTextGetIndex int ZqTextGetIndex(Tcl_Interp *interp, ZqText *textPtr, const char *string, ZqTextIndex *indexPtr)
160 ZqTextIndexBackBytes int ZqTextIndexBackBytes(const ZqText *textPtr, const ZqTextIndex *srcPtr, Tcl_Size count, ZqTextIndex *dstPtr)
161 ZqTextIndexForwBytes int ZqTextIndexForwBytes(const ZqText *textPtr, const ZqTextIndex *srcPtr, Tcl_Size count, ZqTextIndex *dstPtr)
162 ZqTextMakeByteIndex ZqTextIndex *ZqTextMakeByteIndex(ZqTextBTree *tree, const ZqText *textPtr, Tcl_Size lineIndex, Tcl_Size byteIndex, ZqTextIndex *indexPtr)
163 ZqTextPrintIndex int ZqTextPrintIndex(const ZqText *textPtr, const ZqTextIndex *indexPtr, char *string)
164 ZqTextSetMark ZqTextSegment *ZqTextSetMark(ZqText *textPtr, const char *name, ZqTextIndex *indexPtr)
165 ZqTextXviewCmd int ZqTextXviewCmd(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
166 ZqTextChanged void ZqTextChanged(ZqSharedText *sharedTextPtr, ZqText *textPtr, const ZqTextIndex *index1Ptr, const ZqTextIndex *index2Ptr)
167 ZqBTreeNumLines Tcl_Size ZqBTreeNumLines(ZqTextBTree *tree, const ZqText *textPtr)
168 ZqTextInsertDisplayProc void ZqTextInsertDisplayProc(ZqText *textPtr, ZqTextDispChunk *chunkPtr, int x, int y, int height, int baseline, Display *display, Drawable dst, int screenY)
169 ZqStateParseProc int ZqStateParseProc(void *clientData, Tcl_Interp *interp, Zq_Window *win, const char *value, char *widgRec, Tcl_Size offset)
170 ZqStatePrintProc const char *ZqStatePrintProc(void *clientData, Zq_Window *win, char *widgRec, Tcl_Size offset, Tcl_FreeProc **freeProcPtr)
171 ZqCanvasDashParseProc int ZqCanvasDashParseProc(void *clientData, Tcl_Interp *interp, Zq_Window *win, const char *value, char *record, Tcl_Size offset)
172 ZqCanvasDashPrintProc const char *ZqCanvasDashPrintProc(void *clientData, Zq_Window *win, char *record, Tcl_Size offset, Tcl_FreeProc **freeProcPtr)
173 ZqOffsetParseProc int ZqOffsetParseProc(void *clientData, Tcl_Interp *interp, Zq_Window *win, const char *value, char *widgRec, Tcl_Size offset)
174 ZqOffsetPrintProc const char *ZqOffsetPrintProc(void *clientData, Zq_Window *win, char *widgRec, Tcl_Size offset, Tcl_FreeProc **freeProcPtr)
175 ZqPixelParseProc int ZqPixelParseProc(void *clientData, Tcl_Interp *interp, Zq_Window *win, const char *value, char *widgRec, Tcl_Size offset)
176 ZqPixelPrintProc const char *ZqPixelPrintProc(void *clientData, Zq_Window *win, char *widgRec, Tcl_Size offset, Tcl_FreeProc **freeProcPtr)
177 ZqOrientParseProc int ZqOrientParseProc(void *clientData, Tcl_Interp *interp, Zq_Window *win, const char *value, char *widgRec, Tcl_Size offset)
178 ZqOrientPrintProc const char *ZqOrientPrintProc(void *clientData, Zq_Window *win, char *widgRec, Tcl_Size offset, Tcl_FreeProc **freeProcPtr)
179 ZqSmoothParseProc int ZqSmoothParseProc(void *clientData, Tcl_Interp *interp, Zq_Window *win, const char *value, char *record, Tcl_Size offset)
180 ZqSmoothPrintProc const char *ZqSmoothPrintProc(void *clientData, Zq_Window *win, char *record, Tcl_Size offset, Tcl_FreeProc **freeProcPtr)
181 ZqDrawAngledTextLayout void ZqDrawAngledTextLayout(Display *display, Drawable drawable, GC gc, Zq_TextLayout *layout, int x, int y, double angle, Tcl_Size firstChar, Tcl_Size lastChar)
182 ZqUnderlineAngledTextLayout void ZqUnderlineAngledTextLayout(Display *display, Drawable drawable, GC gc, Zq_TextLayout *layout, int x, int y, double angle, int underline)
183 ZqIntersectAngledTextLayout int ZqIntersectAngledTextLayout(Zq_TextLayout *layout, int x, int y, int width, int height, double angle)
184 ZqDrawAngledChars void ZqDrawAngledChars(Display *display, Drawable drawable, GC gc, Zq_Font font, const char *source, Tcl_Size numBytes, double x, double y, double angle)
187 ZqDebugPhotoStringMatchDef int ZqDebugPhotoStringMatchDef(Tcl_Interp *interp, Tcl_Obj *data, Tcl_Obj *formatString, int *widthPtr, int *heightPtr)

table zqIntPlat 46
0 ZqCreateXEventSource void ZqCreateXEventSource(void)
1 ZqStubNoOp int ZqStubNoOp(void)
2 ZqGenerateActivateEvents void ZqGenerateActivateEvents(Zq_Window *win, int active)
6 ZqpScanWindowId int ZqpScanWindowId(Tcl_Interp *interp, const char *string, Window *idPtr)
9 ZqpWmSetState int ZqpWmSetState(Zq_Window *win, int state)
38 ZqpCmapStressed int ZqpCmapStressed(Zq_Window *win, Colormap colormap)
39 ZqpSync void ZqpSync(Display *display)
40 ZqUnixContainerId Window ZqUnixContainerId(Zq_Window *win)
41 ZqUnixDoOneXEvent int ZqUnixDoOneXEvent(Tcl_Time *timePtr)
42 ZqUnixSetMenubar void ZqUnixSetMenubar(Zq_Window *win, Zq_Window *menubar)
43 ZqWmCleanup void ZqWmCleanup(ZqDisplay *dispPtr)
44 ZqSendCleanup void ZqSendCleanup(ZqDisplay *dispPtr)
45 ZqpTestsendCmd int ZqpTestsendCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])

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
82 ZqParseColor Status ZqParseColor(Display *display, Colormap colormap, const char *name, XColor *colorPtr)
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

# Entry points outside the tables: the package initializers and the calls
# that embedding programs and the stub library make directly (include/zq.h).
export Zq_Init
export Zq_SafeInit
export Zq_MainEx
export Zq_PkgInitStubsCheck
export Zqs_Init
export ZqsCancelThemeChanged
export zqsStubs
# The console window for applications without a terminal.
export Zq_CreateConsoleWindow
# Event-mask bits on a foreign window, for extensions that embed one.
export ZQU_AddInput
# The accessibility attribute store and its commands, shared with extensions.
export ZqAccessibilityObject
export ZqAccessibility_Init
export ZqAccessibility_Cleanup
export Zq_GetAccessibleAction
export Zq_GetAccessibleDescription
export Zq_GetAccessibleHelp
export Zq_GetAccessibleName
export Zq_GetAccessibleRole
export Zq_GetAccessibleState
export Zq_GetAccessibleValue
export Zq_SetAccessibleAction
export Zq_SetAccessibleDescription
export Zq_SetAccessibleHelp
export Zq_SetAccessibleName
export Zq_SetAccessibleRole
export Zq_SetAccessibleState
export Zq_SetAccessibleValue
# The SVG colour keyword table.
export nsvg__colors
