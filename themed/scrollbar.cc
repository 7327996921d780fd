/*
 * scrollbar.cc --
 *
 *	The themed scrollbar: it shows the two view fractions last given to
 *	`set` as a thumb in a trough and converts pointer positions and
 *	movements into fractions; the class bindings call its -command.
 */

#include "layout.h"
#include "package.h"
#include "value_widgets.h"
#include "../core/int_limits.h"
#include "widget_core.h"
#include "../core/record_command.h"

#include <algorithm>
#include <cstddef>

namespace {

struct ZqsScrollbar {
    Zqs_WidgetCore core;
    Tcl_Obj *commandObj;
    int orient; /* Zqs_Orient */
    Tcl_Obj *orientObj;
    double first; /* the visible part of the view, 0 <= first <= last <= 1 */
    double last;
    Zqs_Box troughBox; /* the thumb's parcel at the last layout */
    int minSize;       /* the thumb's requested length at the last layout */
};

#define SB(field) offsetof(ZqsScrollbar, field)

const char *const orientNames[] = {"horizontal", "vertical", nullptr};

const Zq_OptionSpec scrollbarOptionSpecs[] = {
	{ZQ_OPTION_STRING, "-command", "command", "Command", "", SB(commandObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_STRING_TABLE, "-orient", "orient", "Orient", "vertical",
		SB(orientObj), SB(orient), 0, orientNames, ZQS_STYLE_CHANGED},
	{ZQ_OPTION_STRING, "-takefocus", "takeFocus", "TakeFocus", "",
		SB(core.takeFocusPtr), -1, 0, nullptr, 0},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, zqsCoreOptionSpecs, 0},
};

void ScrollbarInitialize(Tcl_Interp *, void *record)
{
    auto *sb = static_cast<ZqsScrollbar *>(record);
    sb->first = 0.0;
    sb->last = 1.0;
    Zqs_TrackElementState(&sb->core);
}

Zqs_Layout *ScrollbarGetLayout(Tcl_Interp *interp, Zqs_Theme *theme, void *record)
{
    return Zqs_WidgetGetOrientedLayout(interp, theme, record,
	    static_cast<ZqsScrollbar *>(record)->orientObj);
}

/*
 * Places the thumb in its parcel by the fractions: its start at first and
 * its end at last of the length the thumb's minimum size leaves free. The
 * box never leaves the parcel (a trough shorter than the thumb's minimum
 * gives a negative free length).
 */
void ScrollbarDoLayout(void *record)
{
    auto *sb = static_cast<ZqsScrollbar *>(record);
    Zqs_Layout *layout = sb->core.layout;
    Zq_Window *win = sb->core.win;
    Zqs_PlaceLayout(layout, sb->core.state, Zqs_MakeBox(0, 0, Zq_Width(win), Zq_Height(win)));
    Zqs_LayoutNode *thumb = Zqs_FindNode(layout, "thumb");
    if (!thumb) {
	return;
    }
    Zqs_Box parcel = Zqs_LayoutNodeParcel(thumb);
    sb->troughBox = parcel;
    int reqWidth = 0, reqHeight = 0;
    Zqs_LayoutNodeReqSize(layout, thumb, &reqWidth, &reqHeight);
    bool vertical = sb->orient == ZQS_ORIENT_VERTICAL;
    int length = vertical ? parcel.height : parcel.width;
    int minSize = vertical ? reqHeight : reqWidth;
    int span = length - minSize;
    int start = ZqClampDoubleToInt(sb->first * span);
    int end = std::clamp(ZqSatAdd(minSize, ZqClampDoubleToInt(sb->last * span)), 0, length);
    start = std::clamp(start, 0, end);
    Zqs_Box box = parcel;
    if (vertical) {
	box.y += start;
	box.height = end - start;
    } else {
	box.x += start;
	box.width = end - start;
    }
    sb->minSize = minSize;
    Zqs_PlaceLayoutNode(layout, thumb, box);
}

/* The length the thumb can move along the trough at the last layout. */
double FreeLength(ZqsScrollbar *sb)
{
    int length = sb->orient == ZQS_ORIENT_VERTICAL ? sb->troughBox.height : sb->troughBox.width;
    return static_cast<double>(length) - sb->minSize;
}

/* Parses the two doubles of delta, fraction and set. */
int GetTwoDoubles(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[], const char *usage,
	double *aPtr, double *bPtr)
{
    if (objc != 4) {
	Tcl_WrongNumArgs(interp, 2, objv, usage);
	return TCL_ERROR;
    }
    if (Tcl_GetDoubleFromObj(interp, objv[2], aPtr) != TCL_OK
	    || Tcl_GetDoubleFromObj(interp, objv[3], bPtr) != TCL_OK) {
	return TCL_ERROR;
    }
    return TCL_OK;
}

/* delta dx dy: the change of the first fraction for moving the thumb so far. */
int ScrollbarDeltaCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    auto *sb = static_cast<ZqsScrollbar *>(clientData);
    double dx, dy;
    if (GetTwoDoubles(interp, objc, objv, "dx dy", &dx, &dy) != TCL_OK) {
	return TCL_ERROR;
    }
    double size = FreeLength(sb);
    double delta = 0.0;
    if (size > 0) {
	delta = (sb->orient == ZQS_ORIENT_VERTICAL ? dy : dx) / size;
    }
    Tcl_SetObjResult(interp, Tcl_NewDoubleObj(delta));
    return TCL_OK;
}

/* fraction x y: the first fraction for a thumb that starts at the point (not clamped). */
int ScrollbarFractionCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    auto *sb = static_cast<ZqsScrollbar *>(clientData);
    double x, y;
    if (GetTwoDoubles(interp, objc, objv, "x y", &x, &y) != TCL_OK) {
	return TCL_ERROR;
    }
    double size = FreeLength(sb);
    double fraction = 0.0;
    if (size > 0) {
	fraction = sb->orient == ZQS_ORIENT_VERTICAL ? (y - sb->troughBox.y) / size
						     : (x - sb->troughBox.x) / size;
    }
    Tcl_SetObjResult(interp, Tcl_NewDoubleObj(fraction));
    return TCL_OK;
}

int ScrollbarGetCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    auto *sb = static_cast<ZqsScrollbar *>(clientData);
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 2, objv, nullptr);
	return TCL_ERROR;
    }
    Tcl_Obj *fractions[2] = {Tcl_NewDoubleObj(sb->first), Tcl_NewDoubleObj(sb->last)};
    Tcl_SetObjResult(interp, Tcl_NewListObj(2, fractions));
    return TCL_OK;
}

/*
 * set first last: stores the fractions within 0..1 with first <= last;
 * everything visible disables the scrollbar (the bit goes straight into
 * the state word; the redisplay shows it).
 */
int ScrollbarSetCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    auto *sb = static_cast<ZqsScrollbar *>(clientData);
    double first, last;
    if (GetTwoDoubles(interp, objc, objv, "first last", &first, &last) != TCL_OK) {
	return TCL_ERROR;
    }
    if (first < 0.0) {
	first = 0.0;
    } else if (first > 1.0) {
	first = 1.0;
    }
    if (first > last) {
	last = first;
    } else if (last > 1.0) {
	last = 1.0;
    }
    sb->first = first;
    sb->last = last;
    if (first <= 0.0 && last >= 1.0) {
	sb->core.state |= ZQS_STATE_DISABLED;
    } else {
	sb->core.state &= ~ZQS_STATE_DISABLED;
    }
    Zqs_RedisplayWidget(&sb->core);
    return TCL_OK;
}

const Zqs_Ensemble scrollbarCommands[] = {
	{"cget", Zqs_WidgetCgetCommand, nullptr},
	{"configure", Zqs_WidgetConfigureCommand, nullptr},
	{"delta", ScrollbarDeltaCommand, nullptr},
	{"fraction", ScrollbarFractionCommand, nullptr},
	{"get", ScrollbarGetCommand, nullptr},
	{"identify", Zqs_WidgetIdentifyCommand, nullptr},
	{"instate", Zqs_WidgetInstateCommand, nullptr},
	{"set", ScrollbarSetCommand, nullptr},
	{"state", Zqs_WidgetStateCommand, nullptr},
	{"style", Zqs_WidgetStyleCommand, nullptr},
	{nullptr, nullptr, nullptr},
};

const Zqs_WidgetSpec scrollbarWidgetSpec = {
	"TScrollbar",
	sizeof(ZqsScrollbar),
	scrollbarOptionSpecs,
	scrollbarCommands,
	ScrollbarInitialize,
	Zqs_NullCleanup,
	Zqs_CoreConfigure,
	Zqs_NullPostConfigure,
	ScrollbarGetLayout,
	Zqs_WidgetSize,
	ScrollbarDoLayout,
	Zqs_WidgetDisplay,
};

constexpr unsigned kNswe = ZQS_STICKY_NESW;
constexpr unsigned kWe = ZQS_STICKY_W | ZQS_STICKY_E;
constexpr unsigned kNs = ZQS_STICKY_N | ZQS_STICKY_S;

const Zqs_LayoutTemplate verticalLayout[] = {
	{"Vertical.Scrollbar.trough", kNs | ZQS_NODE_CHILDREN},
	{"Vertical.Scrollbar.uparrow", ZQS_SIDE_TOP | kWe},
	{"Vertical.Scrollbar.downarrow", ZQS_SIDE_BOTTOM | kWe},
	{"Vertical.Scrollbar.thumb", kNswe},
	{nullptr, ZQS_GROUP_END},
	{nullptr, ZQS_GROUP_END},
};

const Zqs_LayoutTemplate horizontalLayout[] = {
	{"Horizontal.Scrollbar.trough", kWe | ZQS_NODE_CHILDREN},
	{"Horizontal.Scrollbar.leftarrow", ZQS_SIDE_LEFT | kNs},
	{"Horizontal.Scrollbar.rightarrow", ZQS_SIDE_RIGHT | kNs},
	{"Horizontal.Scrollbar.thumb", kNswe},
	{nullptr, ZQS_GROUP_END},
	{nullptr, ZQS_GROUP_END},
};

} // namespace

int ZqsScrollbarInit(Tcl_Interp *interp)
{
    Zqs_Theme *theme = Zqs_GetDefaultTheme(interp);
    Zqs_RegisterLayout(theme, "Vertical.TScrollbar", verticalLayout);
    Zqs_RegisterLayout(theme, "Horizontal.TScrollbar", horizontalLayout);
    ZqCreatePlainCommand(interp, "::zqs::scrollbar", Zqs_CreateWidget,
	    const_cast<Zqs_WidgetSpec *>(&scrollbarWidgetSpec));
    return TCL_OK;
}
