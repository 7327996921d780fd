# The themed set's exported function table, one slot per line, in its fixed
# order (the format of core/zq.decls). The header carries the epoch and the
# revision that compiled extensions check. Never renumber.
# Regenerate with: cmake --build <dir> --target genstubs

table zqs 41 epoch 0 revision 31
0 Zqs_GetTheme Zqs_Theme *Zqs_GetTheme(Tcl_Interp *interp, const char *name)
1 Zqs_GetDefaultTheme Zqs_Theme *Zqs_GetDefaultTheme(Tcl_Interp *interp)
2 Zqs_GetCurrentTheme Zqs_Theme *Zqs_GetCurrentTheme(Tcl_Interp *interp)
3 Zqs_CreateTheme Zqs_Theme *Zqs_CreateTheme(Tcl_Interp *interp, const char *name, Zqs_Theme *parent)
4 Zqs_RegisterCleanup void Zqs_RegisterCleanup(Tcl_Interp *interp, void *clientData, Zqs_CleanupProc *proc)
5 Zqs_RegisterElementSpec int Zqs_RegisterElementSpec(Zqs_Theme *theme, const char *name, const Zqs_ElementSpec *spec, void *clientData)
6 Zqs_RegisterElement Zqs_ElementClass *Zqs_RegisterElement(Tcl_Interp *interp, Zqs_Theme *theme, const char *name, const Zqs_ElementSpec *spec, void *clientData)
7 Zqs_RegisterElementFactory int Zqs_RegisterElementFactory(Tcl_Interp *interp, const char *name, Zqs_ElementFactoryProc *proc, void *clientData)
8 Zqs_RegisterLayout void Zqs_RegisterLayout(Zqs_Theme *theme, const char *styleName, const Zqs_LayoutTemplate *rows)
10 Zqs_GetStateSpecFromObj int Zqs_GetStateSpecFromObj(Tcl_Interp *interp, Tcl_Obj *objPtr, Zqs_StateSpec *specPtr)
11 Zqs_NewStateSpecObj Tcl_Obj *Zqs_NewStateSpecObj(unsigned int onbits, unsigned int offbits)
12 Zqs_GetStateMapFromObj Tcl_Obj *Zqs_GetStateMapFromObj(Tcl_Interp *interp, Tcl_Obj *objPtr)
13 Zqs_StateMapLookup Tcl_Obj *Zqs_StateMapLookup(Tcl_Interp *interp, Tcl_Obj *map, Zqs_State state)
14 Zqs_StateTableLookup int Zqs_StateTableLookup(const Zqs_StateTable *table, Zqs_State state)
20 Zqs_GetPaddingFromObj int Zqs_GetPaddingFromObj(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *objPtr, Zqs_Padding *padPtr)
21 Zqs_GetBorderFromObj int Zqs_GetBorderFromObj(Tcl_Interp *interp, Tcl_Obj *objPtr, Zqs_Padding *padPtr)
22 Zqs_GetStickyFromObj int Zqs_GetStickyFromObj(Tcl_Interp *interp, Tcl_Obj *objPtr, int *stickyPtr)
23 Zqs_MakePadding Zqs_Padding Zqs_MakePadding(int left, int top, int right, int bottom)
24 Zqs_UniformPadding Zqs_Padding Zqs_UniformPadding(int n)
25 Zqs_AddPadding Zqs_Padding Zqs_AddPadding(Zqs_Padding p, Zqs_Padding q)
26 Zqs_RelievePadding Zqs_Padding Zqs_RelievePadding(Zqs_Padding p, int relief, int n)
27 Zqs_MakeBox Zqs_Box Zqs_MakeBox(int x, int y, int width, int height)
28 Zqs_BoxContains int Zqs_BoxContains(Zqs_Box box, int x, int y)
29 Zqs_PackBox Zqs_Box Zqs_PackBox(Zqs_Box *cavity, int width, int height, Zqs_Side side)
30 Zqs_StickBox Zqs_Box Zqs_StickBox(Zqs_Box parcel, int width, int height, unsigned int sticky)
31 Zqs_AnchorBox Zqs_Box Zqs_AnchorBox(Zqs_Box parcel, int width, int height, Zq_Anchor anchor)
32 Zqs_PadBox Zqs_Box Zqs_PadBox(Zqs_Box box, Zqs_Padding padding)
33 Zqs_ExpandBox Zqs_Box Zqs_ExpandBox(Zqs_Box box, Zqs_Padding padding)
34 Zqs_PlaceBox Zqs_Box Zqs_PlaceBox(Zqs_Box *cavity, int width, int height, Zqs_Side side, unsigned int sticky)
35 Zqs_NewBoxObj Tcl_Obj *Zqs_NewBoxObj(Zqs_Box box)
40 Zqs_GetOrientFromObj int Zqs_GetOrientFromObj(Tcl_Interp *interp, Tcl_Obj *objPtr, int *orientPtr)

# Functions of the engine outside the table that the library exports: the
# blink times, and what themes, widgets and the test extension build on.
export ZqsSetBlinkCursorOnTime
export ZqsSetBlinkCursorOffTime
export ZqsBlinkCursor
export ZqsCancelRedisplay
export Zqs_SetElementDrawCache
export Zqs_FreeDrawCache
export Zqs_CreateLayout
export Zqs_FreeLayout
export Zqs_LayoutSize
export Zqs_PlaceLayout
export Zqs_DrawLayout
export Zqs_IdentifyNode
export Zqs_FindNode
export Zqs_ClientRegion
export Zqs_QueryOption
export Zqs_LayoutNodeName
export Zqs_LayoutNodeParcel
export ZqsArrowSize
export ZqsArrowImage
export ZqsChevronImage
export ZqsDefaultIndicatorImage
export ZqsAltIndicatorImage
export ZqsClamIndicatorImage
export ZqsDefaultSliderImage
export TreeviewCountItems
export GetPrevItem
export GetNextItem
export GetBetweenList
export TreeviewOpenRecursive
export TreeviewHideRecursive
