/*
 * square.cc --
 *
 *	The square, a demonstration of a themed widget with an element of its
 *	own: one bordered square kept at its natural size and placed in the
 *	window by -anchor. Only ZqsSquareInit registers it.
 */

#include "layout.h"
#include "package.h"
#include "separator.h"
#include "widget_core.h"
#include "record_command.h"

#include <algorithm>
#include <cstddef>

namespace {

// Record behind one square. The core must stay first, as the core callbacks and the -takefocus
// offset treat the record as a Zqs_WidgetCore. The options are kept as value objects only (their
// integer offset is -1), so code that needs a number or an anchor converts it at the time of use.
struct ZqsSquare {
    Zqs_WidgetCore core;
    Tcl_Obj *widthObj;
    Tcl_Obj *heightObj;
    Tcl_Obj *reliefObj;
    Tcl_Obj *borderWidthObj;
    Tcl_Obj *foregroundObj;
    Tcl_Obj *paddingObj;
    Tcl_Obj *anchorObj;
};

// Options that alter the requested size carry ZQS_GEOMETRY_CHANGED; colour, relief and anchor
// carry no flag. Padding, relief and anchor have no default and may be null, so readers must test
// for that, as SquareDoLayout does with the anchor.
const Zq_OptionSpec squareOptionSpecs[] = {
	{ZQ_OPTION_PIXELS, "-borderwidth", "borderWidth", "BorderWidth", "2",
		offsetof(ZqsSquare, borderWidthObj), -1, 0, nullptr, ZQS_GEOMETRY_CHANGED},
	{ZQ_OPTION_BORDER, "-foreground", "foreground", "Foreground", "#d9d9d9",
		offsetof(ZqsSquare, foregroundObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-width", "width", "Width", "50", offsetof(ZqsSquare, widthObj), -1, 0,
		nullptr, ZQS_GEOMETRY_CHANGED},
	{ZQ_OPTION_PIXELS, "-height", "height", "Height", "50", offsetof(ZqsSquare, heightObj), -1,
		0, nullptr, ZQS_GEOMETRY_CHANGED},
	{ZQ_OPTION_STRING, "-padding", "padding", "Pad", nullptr, offsetof(ZqsSquare, paddingObj),
		-1, ZQ_OPTION_NULL_OK, nullptr, ZQS_GEOMETRY_CHANGED},
	{ZQ_OPTION_RELIEF, "-relief", "relief", "Relief", nullptr, offsetof(ZqsSquare, reliefObj),
		-1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_ANCHOR, "-anchor", "anchor", "Anchor", nullptr, offsetof(ZqsSquare, anchorObj),
		-1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_STRING, "-takefocus", "takeFocus", "TakeFocus", "zqs::takefocus",
		offsetof(Zqs_WidgetCore, takeFocusPtr), -1, 0, nullptr, 0},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, -1, 0, zqsCoreOptionSpecs, 0},
};

const Zqs_Ensemble squareCommands[] = {
	{"cget", Zqs_WidgetCgetCommand, nullptr},
	{"configure", Zqs_WidgetConfigureCommand, nullptr},
	{"identify", Zqs_WidgetIdentifyCommand, nullptr},
	{"instate", Zqs_WidgetInstateCommand, nullptr},
	{"state", Zqs_WidgetStateCommand, nullptr},
	{"style", Zqs_WidgetStyleCommand, nullptr},
	{nullptr, nullptr, nullptr},
};

/* Places the layout, then moves the square to -anchor at its natural size. */
void SquareDoLayout(void *record)
{
    auto *sq = static_cast<ZqsSquare *>(record);
    Zqs_Layout *layout = sq->core.layout;
    Zq_Window *win = sq->core.win;
    Zqs_Box whole = Zqs_MakeBox(0, 0, Zq_Width(win), Zq_Height(win));
    // This first pass has to come before the node is read, since it gives the nodes their parcels.
    // It also places the background and padding, which are not moved afterwards.
    Zqs_PlaceLayout(layout, sq->core.state, whole);
    Zqs_LayoutNode *node = Zqs_FindNode(layout, "square");
    // A style can be given a layout without a "square" node; the placement from the first pass
    // then stands.
    if (node == nullptr) {
	return;
    }
    Zqs_Box parcel = Zqs_LayoutNodeParcel(node);
    Zq_Anchor anchor = ZQ_ANCHOR_CENTER;
    // An unset anchor or one that does not convert means centred. No interpreter is passed,
    // because there is no caller to report an error to during layout.
    if (sq->anchorObj && Zq_GetAnchorFromObj(nullptr, sq->anchorObj, &anchor) != TCL_OK) {
	anchor = ZQ_ANCHOR_CENTER;
    }
    // Only the position changes; the parcel's width and height are reused. A 50 by 50 parcel
    // centred in a 200 by 100 window has 150 and 50 pixels to spare, so its corner goes to 75,25.
    Zqs_PlaceLayoutNode(layout, node,
	    Zqs_AnchorBox(whole, parcel.width, parcel.height, anchor));
}

// The layout callback is the only one written for this widget; the others come from the widget
// core.
const Zqs_WidgetSpec squareWidgetSpec = {
	"TSquare",
	sizeof(ZqsSquare),
	squareOptionSpecs,
	squareCommands,
	Zqs_NullInitialize,
	Zqs_NullCleanup,
	Zqs_CoreConfigure,
	Zqs_NullPostConfigure,
	Zqs_WidgetGetLayout,
	Zqs_WidgetSize,
	SquareDoLayout,
	Zqs_WidgetDisplay,
};

/* ---- The element "square" ----------------------------------------------- */

struct SquareElement {
    Tcl_Obj *backgroundObj;
    Tcl_Obj *foregroundObj;
    Tcl_Obj *borderWidthObj;
    Tcl_Obj *reliefObj;
    Tcl_Obj *widthObj;
    Tcl_Obj *heightObj;
};

// The last column holds the element's own defaults, as strings. They are separate from the
// widget's: 20 pixels a side here, 50 in squareOptionSpecs.
const Zqs_ElementOptionSpec squareElementOptions[] = {
	{"-background", ZQ_OPTION_BORDER, offsetof(SquareElement, backgroundObj), "#d9d9d9"},
	{"-foreground", ZQ_OPTION_BORDER, offsetof(SquareElement, foregroundObj), "#d9d9d9"},
	{"-borderwidth", ZQ_OPTION_PIXELS, offsetof(SquareElement, borderWidthObj), "2"},
	{"-relief", ZQ_OPTION_RELIEF, offsetof(SquareElement, reliefObj), "raised"},
	{"-width", ZQ_OPTION_PIXELS, offsetof(SquareElement, widthObj), "20"},
	{"-height", ZQ_OPTION_PIXELS, offsetof(SquareElement, heightObj), "20"},
	{nullptr, ZQ_OPTION_STRING, 0, nullptr},
};

/* Pixels of a value, or the fallback when it is missing or does not convert. */
int PixelsOr(Zq_Window *win, Tcl_Obj *value, int fallback)
{
    int pixels;
    // The conversion gets no interpreter, so a bad value leaves no message behind and simply
    // yields the fallback.
    if (value == nullptr || Zq_GetPixelsFromObj(nullptr, win, value, &pixels) != TCL_OK) {
	return fallback;
    }
    return pixels;
}

// Reports the natural size, with negative dimensions raised to 0 (a width of -5 counts as 0), and
// the border width as equal padding on the four sides.
void SquareElementSize(void *, void *elementRecord, Zq_Window *win, Zqs_State, int *widthPtr,
	int *heightPtr, Zqs_Padding *paddingPtr)
{
    auto *e = static_cast<SquareElement *>(elementRecord);
    *widthPtr = std::max(0, PixelsOr(win, e->widthObj, 20));
    *heightPtr = std::max(0, PixelsOr(win, e->heightObj, 20));
    *paddingPtr = Zqs_UniformPadding(static_cast<short>(PixelsOr(win, e->borderWidthObj, 2)));
}

void SquareElementDraw(void *, void *elementRecord, Zq_Window *win, Drawable d, Zqs_Box b,
	Zqs_State)
{
    auto *e = static_cast<SquareElement *>(elementRecord);
    Zq_3DBorder border = Zq_Get3DBorderFromObj(win, e->foregroundObj);
    // Without a usable border there is no colour to draw with, so the element is left undrawn.
    if (border == nullptr) {
	return;
    }
    int bw = PixelsOr(win, e->borderWidthObj, 1);
    int relief = ZQ_RELIEF_FLAT;
    if (Zq_GetReliefFromObj(nullptr, e->reliefObj, &relief) != TCL_OK) {
	relief = ZQ_RELIEF_FLAT;
    }
    // The box and the border width may be negative, for instance when the window is smaller than
    // the layout needs; each is raised to 0 before drawing.
    Zq_Fill3DRectangle(win, d, border, b.x, b.y, b.width < 0 ? 0 : b.width,
	    b.height < 0 ? 0 : b.height, bw < 0 ? 0 : bw, relief);
}

const Zqs_ElementSpec squareElementSpec = {
	ZQS_ELEMENTSPEC_VERSION,
	sizeof(SquareElement),
	squareElementOptions,
	SquareElementSize,
	SquareElementDraw,
};

// ZQS_NODE_CHILDREN opens a group, so the square lies inside the padding; the first end row closes
// that group and the second ends the template. The square has no sticky flags and therefore is not
// stretched, which SquareDoLayout relies on when it reuses the parcel's size.
const Zqs_LayoutTemplate squareLayout[] = {
	{"Square.background", ZQS_STICKY_NESW},
	{"Square.padding", ZQS_STICKY_NESW | ZQS_NODE_CHILDREN},
	{"Square.square", 0},
	{nullptr, ZQS_GROUP_END},
	{nullptr, ZQS_GROUP_END},
};

} // namespace

extern "C" {

int ZqsSquareInit(Tcl_Interp *interp)
{
    Zqs_Theme *theme = Zqs_GetDefaultTheme(interp);
    // The element goes first because its registration can fail. A second call in the same
    // interpreter stops here, before the layout or the command is touched.
    if (Zqs_RegisterElement(interp, theme, "square", &squareElementSpec, nullptr) == nullptr) {
	return TCL_ERROR; /* registered already */
    }
    Zqs_RegisterLayout(theme, "TSquare", squareLayout);
    ZqCreatePlainCommand(interp, "::zqs::square", Zqs_CreateWidget,
	    const_cast<Zqs_WidgetSpec *>(&squareWidgetSpec));
    return TCL_OK;
}

} // extern "C"
