/*
 * frame.cc --
 *
 *	The themed frame and labelframe: containers that only set their
 *	window's internal border (the labelframe also its minimum size), so
 *	that the geometry managers inside keep clear of the border and label.
 *	The labelframe manages its -labelwidget window as content.
 *
 *	Sections: option templates and records; frame procedures; labelframe
 *	style values and geometry; labelframe procedures; registration.
 */

#include "frame.h"
#include "layout.h"
#include "manager.h"
#include "package.h"
#include "theme.h"
#include "widget_core.h"
#include "errors.h"
#include "record_command.h"
#include "preserve.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace {

/* ---- Option templates and records ------------------------------------------ */

struct ZqsFrame {
    Zqs_WidgetCore core;
    Tcl_Obj *borderWidthObj;
    Tcl_Obj *paddingObj;
    Tcl_Obj *reliefObj;
    Tcl_Obj *widthObj;
    Tcl_Obj *heightObj;
};

struct ZqsLabelframe {
    ZqsFrame frame;
    Tcl_Obj *labelAnchorObj;
    Tcl_Obj *textObj;
    Tcl_Obj *underlineObj;
    Zq_Window *labelWidget; /* null when there is none */
    Zqs_Manager *mgr;
    Zqs_Layout *labelLayout; /* null until a get-layout made one */
    Zqs_Box labelParcel;     /* where the label goes, set by the layout procedure */
    Tcl_Obj *lostLabel;	     /* a label window the configure lost, till it reports it */
    Tcl_Obj *takenLabel;     /* a label window the configure took, till it is laid out */
};

constexpr int kLabelWidgetChanged = 0x100;

const Zq_OptionSpec frameOptionSpecs[] = {
	{ZQ_OPTION_PIXELS, "-borderwidth", "borderWidth", "BorderWidth", nullptr,
		offsetof(ZqsFrame, borderWidthObj), -1, ZQ_OPTION_NULL_OK, nullptr,
		ZQS_GEOMETRY_CHANGED},
	{ZQ_OPTION_STRING, "-padding", "padding", "Pad", nullptr, offsetof(ZqsFrame, paddingObj),
		-1, ZQ_OPTION_NULL_OK, nullptr, ZQS_GEOMETRY_CHANGED},
	{ZQ_OPTION_RELIEF, "-relief", "relief", "Relief", nullptr, offsetof(ZqsFrame, reliefObj),
		-1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-width", "width", "Width", "0", offsetof(ZqsFrame, widthObj), -1, 0,
		nullptr, ZQS_GEOMETRY_CHANGED},
	{ZQ_OPTION_PIXELS, "-height", "height", "Height", "0", offsetof(ZqsFrame, heightObj), -1,
		0, nullptr, ZQS_GEOMETRY_CHANGED},
	{ZQ_OPTION_STRING, "-takefocus", "takeFocus", "TakeFocus", "",
		offsetof(Zqs_WidgetCore, takeFocusPtr), -1, 0, nullptr, 0},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, -1, 0, zqsCoreOptionSpecs, 0},
};

const Zq_OptionSpec labelframeOptionSpecs[] = {
	{ZQ_OPTION_STRING, "-labelanchor", "labelAnchor", "LabelAnchor", "nw",
		offsetof(ZqsLabelframe, labelAnchorObj), -1, 0, nullptr, ZQS_GEOMETRY_CHANGED},
	{ZQ_OPTION_STRING, "-text", "text", "Text", "", offsetof(ZqsLabelframe, textObj), -1, 0,
		nullptr, ZQS_GEOMETRY_CHANGED},
	{ZQ_OPTION_INDEX, "-underline", "underline", "Underline", nullptr,
		offsetof(ZqsLabelframe, underlineObj), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_WINDOW, "-labelwidget", "labelWidget", "LabelWidget", nullptr, -1,
		offsetof(ZqsLabelframe, labelWidget), ZQ_OPTION_NULL_OK, nullptr,
		kLabelWidgetChanged | ZQS_GEOMETRY_CHANGED},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, -1, 0, frameOptionSpecs, 0},
};

const Zqs_Ensemble frameCommands[] = {
	{"cget", Zqs_WidgetCgetCommand, nullptr},
	{"configure", Zqs_WidgetConfigureCommand, nullptr},
	{"identify", Zqs_WidgetIdentifyCommand, nullptr},
	{"instate", Zqs_WidgetInstateCommand, nullptr},
	{"state", Zqs_WidgetStateCommand, nullptr},
	{"style", Zqs_WidgetStyleCommand, nullptr},
	{nullptr, nullptr, nullptr},
};

bool Destroyed(void *record)
{
    return static_cast<Zqs_WidgetCore *>(record)->flags & ZQS_WIDGET_DESTROYED;
}

/* ---- Frame procedures -------------------------------------------------------- */

/* The padding plus the border width on every side; unconvertible values count 0. */
Zqs_Padding FrameMargins(ZqsFrame *frame)
{
    Zqs_Padding margins = Zqs_UniformPadding(0);
    Zq_Window *win = frame->core.win;
    if (frame->paddingObj) {
	Zqs_GetPaddingFromObj(nullptr, win, frame->paddingObj, &margins);
    }
    if (frame->borderWidthObj) {
	int bw = 0;
	if (Zq_GetPixelsFromObj(nullptr, win, frame->borderWidthObj, &bw) != TCL_OK) {
	    bw = 0;
	}
	margins = Zqs_AddPadding(margins, Zqs_UniformPadding(bw));
    }
    return margins;
}

int FrameConfigure(Tcl_Interp *interp, void *record, int mask)
{
    auto *frame = static_cast<ZqsFrame *>(record);
    Zq_Window *win = frame->core.win;
    Zqs_Padding unused;
    if (frame->paddingObj
	    && Zqs_GetPaddingFromObj(interp, win, frame->paddingObj, &unused) != TCL_OK) {
	return TCL_ERROR;
    }
    int width, height;
    if (Zq_GetPixelsFromObj(interp, win, frame->widthObj, &width) != TCL_OK
	    || Zq_GetPixelsFromObj(interp, win, frame->heightObj, &height) != TCL_OK) {
	return TCL_ERROR;
    }
    if (Zqs_CoreConfigure(interp, record, mask) != TCL_OK) {
	return TCL_ERROR;
    }
    /* Last: the request may run <Configure> bindings that destroy the frame. */
    if ((mask & ZQS_GEOMETRY_CHANGED) && (width > 0 || height > 0)) {
	Zq_GeometryRequest(win, width, height);
    }
    return TCL_OK;
}

/* Sets the internal border; the frame's size comes from -width/-height or its content. */
int FrameSize(void *record, int *, int *)
{
    auto *frame = static_cast<ZqsFrame *>(record);
    Zqs_Padding m = FrameMargins(frame);
    Zq_SetInternalBorderEx(frame->core.win, m.left, m.right, m.top, m.bottom);
    return 0;
}

/* ---- Labelframe style values and geometry ---------------------------------- */

/* Label anchor flags: the side of the label, then sticky bits from further letters. */
constexpr int kLabelLeft = ZQS_SIDE_LEFT;
constexpr int kLabelRight = ZQS_SIDE_RIGHT;
constexpr int kLabelTop = ZQS_SIDE_TOP;
constexpr int kLabelBottom = ZQS_SIDE_BOTTOM;
constexpr int kLabelSides = kLabelLeft | kLabelRight | kLabelTop | kLabelBottom;
constexpr int kDefaultAnchor = kLabelTop | ZQS_STICKY_W;

/*
 * Border widths and label sizes are kept within the X protocol's sizes, so
 * that the sums made of them stay far from overflowing an int.
 */
constexpr int kMaxExtent = 32767;

int Extent(long long value)
{
    return static_cast<int>(std::clamp<long long>(value, 0, kMaxExtent));
}

/* The values read from the layout at each size and layout computation. */
struct LabelframeStyle {
    int borderWidth;
    Zqs_Padding padding;
    int labelAnchor;
    Zqs_Padding labelMargins;
    int labelOutside;
};

bool SideSet(int anchor, int side)
{
    return (anchor & kLabelSides) == side;
}

LabelframeStyle ReadStyle(ZqsLabelframe *lf)
{
    Zqs_Layout *layout = lf->frame.core.layout;
    Zq_Window *win = lf->frame.core.win;
    LabelframeStyle s = {2, Zqs_UniformPadding(0), kDefaultAnchor, Zqs_UniformPadding(0), 0};
    if (layout == nullptr) {
	s.labelMargins = Zqs_MakePadding(8, 0, 8, 0);
	return s;
    }
    if (Tcl_Obj *v = Zqs_QueryOption(layout, "-borderwidth", 0)) {
	int bw;
	if (Zq_GetPixelsFromObj(nullptr, win, v, &bw) == TCL_OK) {
	    s.borderWidth = std::clamp(bw, 0, kMaxExtent);
	}
    }
    if (Tcl_Obj *v = Zqs_QueryOption(layout, "-padding", 0)) {
	Zqs_GetPaddingFromObj(nullptr, win, v, &s.padding);
    }
    if (Tcl_Obj *v = Zqs_QueryOption(layout, "-labelanchor", 0)) {
	int anchor;
	if (ZqsGetLabelAnchorFromObj(nullptr, v, &anchor) == TCL_OK) {
	    s.labelAnchor = anchor;
	}
    }
    Tcl_Obj *margins = Zqs_QueryOption(layout, "-labelmargins", 0);
    if (margins == nullptr
	    || Zqs_GetPaddingFromObj(nullptr, win, margins, &s.labelMargins) != TCL_OK) {
	bool sideways = SideSet(s.labelAnchor, kLabelLeft) || SideSet(s.labelAnchor, kLabelRight);
	s.labelMargins = sideways ? Zqs_MakePadding(0, 8, 0, 8) : Zqs_MakePadding(8, 0, 8, 0);
    }
    if (Tcl_Obj *v = Zqs_QueryOption(layout, "-labeloutside", 0)) {
	int outside;
	if (Tcl_GetBooleanFromObj(nullptr, v, &outside) == TCL_OK) {
	    s.labelOutside = outside;
	}
    }
    return s;
}

/* The label's size with its margins: the label window's request, else the sublayout's. */
void LabelSize(ZqsLabelframe *lf, const LabelframeStyle &s, int *widthPtr, int *heightPtr)
{
    int width = 0, height = 0;
    if (lf->labelWidget) {
	width = Zq_ReqWidth(lf->labelWidget);
	height = Zq_ReqHeight(lf->labelWidget);
    } else if (lf->labelLayout) {
	Zqs_LayoutSize(lf->labelLayout, 0, &width, &height);
    }
    *widthPtr = Extent(0LL + width + s.labelMargins.left + s.labelMargins.right);
    *heightPtr = Extent(0LL + height + s.labelMargins.top + s.labelMargins.bottom);
}

/* The side of the label for the box arithmetic. */
Zqs_Side LabelSide(int anchor)
{
    if (SideSet(anchor, kLabelLeft)) {
	return ZQS_PACK_LEFT;
    }
    if (SideSet(anchor, kLabelRight)) {
	return ZQS_PACK_RIGHT;
    }
    if (SideSet(anchor, kLabelBottom)) {
	return ZQS_PACK_BOTTOM;
    }
    return ZQS_PACK_TOP;
}

/* Sets the internal border and minimum size; the labelframe requests no size itself. */
int LabelframeSize(void *record, int *, int *)
{
    auto *lf = static_cast<ZqsLabelframe *>(record);
    LabelframeStyle s = ReadStyle(lf);
    int labelWidth, labelHeight;
    LabelSize(lf, s, &labelWidth, &labelHeight);
    int bw = s.borderWidth;
    int left = s.padding.left + bw, right = s.padding.right + bw;
    int top = s.padding.top + bw, bottom = s.padding.bottom + bw;
    switch (LabelSide(s.labelAnchor)) {
    case ZQS_PACK_LEFT: left += labelWidth; break;
    case ZQS_PACK_RIGHT: right += labelWidth; break;
    case ZQS_PACK_BOTTOM: bottom += labelHeight; break;
    default: top += labelHeight; break;
    }
    /* Each call sends a <Configure> at once, whose bindings may destroy the widget. */
    Tcl_Preserve(lf);
    Zq_SetInternalBorderEx(lf->frame.core.win, left, right, top, bottom);
    if (!Destroyed(lf)) {
	Zq_SetMinimumRequestSize(lf->frame.core.win, 2 * bw + labelWidth, 2 * bw + labelHeight);
    }
    Tcl_Release(lf);
    return 0;
}

void LabelframeDoLayout(void *record)
{
    auto *lf = static_cast<ZqsLabelframe *>(record);
    Zq_Window *win = lf->frame.core.win;
    Zqs_Box border = Zqs_MakeBox(0, 0, Zq_Width(win), Zq_Height(win));
    LabelframeStyle s = ReadStyle(lf);
    int labelWidth, labelHeight;
    LabelSize(lf, s, &labelWidth, &labelHeight);
    Zqs_Side side = LabelSide(s.labelAnchor);
    Zqs_Box placed = Zqs_PlaceBox(&border, labelWidth, labelHeight, side,
	    s.labelAnchor & ZQS_STICKY_NESW);
    Zqs_Box label = Zqs_PadBox(placed, s.labelMargins);
    if (!s.labelOutside) {
	switch (side) {
	case ZQS_PACK_LEFT:
	    border.x -= labelWidth / 2;
	    border.width += labelWidth / 2;
	    break;
	case ZQS_PACK_RIGHT:
	    border.width += labelWidth / 2;
	    break;
	case ZQS_PACK_BOTTOM:
	    border.height += labelHeight / 2;
	    break;
	default:
	    border.y -= labelHeight / 2;
	    border.height += labelHeight / 2;
	    break;
	}
    }
    Zqs_State state = lf->frame.core.state;
    if (lf->frame.core.layout) {
	Zqs_PlaceLayout(lf->frame.core.layout, state, border);
    }
    if (lf->labelLayout) {
	Zqs_PlaceLayout(lf->labelLayout, state, label);
    }
    lf->labelParcel = label;
}

/* ---- Labelframe procedures --------------------------------------------------- */

void LabelframePlaceContent(void *record)
{
    auto *lf = static_cast<ZqsLabelframe *>(record);
    if (Zqs_NumberContent(lf->mgr) > 0) {
	LabelframeDoLayout(lf);
	Zqs_Box b = lf->labelParcel;
	Zqs_PlaceContent(lf->mgr, 0, b.x, b.y, b.width, b.height);
    }
}

int LabelRequest(void *, Tcl_Size, int, int)
{
    return 1;
}

void LabelRemoved(void *record, Tcl_Size)
{
    static_cast<ZqsLabelframe *>(record)->labelWidget = nullptr;
}

const Zqs_ManagerSpec labelframeManagerSpec = {
	{"labelframe", ZqsManagerRequestProc, ZqsManagerLostContentProc},
	LabelframeSize,
	LabelframePlaceContent,
	LabelRequest,
	LabelRemoved,
	nullptr,
};

void LabelframeInitialize(Tcl_Interp *, void *record)
{
    auto *lf = static_cast<ZqsLabelframe *>(record);
    lf->mgr = Zqs_CreateManager(&labelframeManagerSpec, lf, lf->frame.core.win);
    lf->labelWidget = nullptr;
    lf->labelLayout = nullptr;
    lf->labelParcel = Zqs_MakeBox(-1, -1, -1, -1);
}

/* Gives the caller the name the field held (its reference), or null; the field is cleared. */
Tcl_Obj *TakeName(Tcl_Obj **field)
{
    Tcl_Obj *name = *field;
    *field = nullptr;
    return name;
}

void LabelframeCleanup(void *record)
{
    auto *lf = static_cast<ZqsLabelframe *>(record);
    for (Tcl_Obj **field : {&lf->lostLabel, &lf->takenLabel}) {
	if (Tcl_Obj *name = TakeName(field)) {
	    Tcl_DecrRefCount(name);
	}
    }
    Zqs_DeleteManager(lf->mgr);
    lf->mgr = nullptr;
    if (lf->labelLayout) {
	Zqs_FreeLayout(lf->labelLayout);
	lf->labelLayout = nullptr;
    }
}

Zqs_Layout *LabelframeGetLayout(Tcl_Interp *interp, Zqs_Theme *theme, void *record)
{
    auto *lf = static_cast<ZqsLabelframe *>(record);
    Zqs_Layout *layout = Zqs_WidgetGetLayout(interp, theme, record);
    if (layout == nullptr) {
	return nullptr;
    }
    Zqs_Layout *label = Zqs_CreateSublayout(interp, theme, layout, ".Label",
	    lf->frame.core.optionTable);
    if (label) {
	if (lf->labelLayout) {
	    Zqs_FreeLayout(lf->labelLayout);
	}
	Zqs_RebindSublayout(label, record);
	lf->labelLayout = label;
    } else {
	Tcl_ResetResult(interp); /* the frame still works without its text label */
    }
    return layout;
}

/* Puts the label window above the labelframe (or the ancestor beside it). */
void RaiseLabel(ZqsLabelframe *lf, Zq_Window *label)
{
    Zq_Window *w = lf->frame.core.win;
    if (Zq_Parent(label) == w) {
	Zq_RestackWindow(label, Above, nullptr);
	return;
    }
    while (w && Zq_Parent(w) != Zq_Parent(label)) {
	w = Zq_Parent(w);
    }
    if (w) {
	Zq_RestackWindow(label, Above, w);
    }
}

/*
 * Hands the label window to the manager: the old one is forgotten, the new
 * one inserted and raised. Unmapping the old one and taking the new one
 * from its manager run bindings, which may destroy either window or the
 * labelframe: the new window is kept alive and checked, and nothing more
 * is done once the labelframe is gone. A binding of the old one that
 * chooses a label window of its own chose last: that one stays, alone.
 * Says whether the window asked for (if any) is the label afterwards.
 */
[[nodiscard]] bool ChangeLabelWidget(ZqsLabelframe *lf)
{
    Zq_Window *label = lf->labelWidget;
    if (label) {
	Tcl_Preserve(label);
    }
    bool replaced = false;
    if (Zqs_NumberContent(lf->mgr) > 0) {
	/* Removing the old label window cleared the field; a binding may set it again. */
	Zqs_ForgetContent(lf->mgr, 0);
	replaced = !Destroyed(lf) && lf->labelWidget != nullptr;
	if (!Destroyed(lf) && !replaced) {
	    lf->labelWidget = label;
	}
    }
    bool held = label == nullptr;
    if (label && !replaced && !Destroyed(lf)) {
	if (label->flags & ZQ_ALREADY_DEAD) {
	    lf->labelWidget = nullptr;
	} else if (Zqs_InsertContent(lf->mgr, 0, label, nullptr) && !Destroyed(lf)
		&& lf->labelWidget == label) {
	    RaiseLabel(lf, label);
	    held = true;
	}
    }
    if (label) {
	Tcl_Release(label);
    }
    return held;
}

int LabelframeConfigure(Tcl_Interp *interp, void *record, int mask)
{
    auto *lf = static_cast<ZqsLabelframe *>(record);
    Zq_Window *win = lf->frame.core.win;
    if (Destroyed(lf)) {
	return TCL_OK; /* a binding run by the teardown; the core reports it */
    }
    if ((mask & kLabelWidgetChanged) && lf->labelWidget
	    && !Zqs_Maintainable(interp, lf->labelWidget, win)) {
	return TCL_ERROR;
    }
    int anchor;
    if (ZqsGetLabelAnchorFromObj(interp, lf->labelAnchorObj, &anchor) != TCL_OK
	    || FrameConfigure(interp, record, mask) != TCL_OK) {
	return TCL_ERROR;
    }
    if (Destroyed(lf)) {
	return TCL_OK; /* the size request ran bindings; the core reports the destruction */
    }
    if (mask & kLabelWidgetChanged) {
	/*
	 * A label window lost on the way is reported by the post-configure
	 * step: failing here would put the old label's value back, which
	 * the labelframe no longer holds.
	 */
	Tcl_Obj *name = lf->labelWidget ? Tcl_NewStringObj(Zq_PathName(lf->labelWidget), -1)
					: nullptr;
	Tcl_Preserve(lf);
	bool held = ChangeLabelWidget(lf);
	bool gone = Destroyed(lf);
	Tcl_Release(lf);
	if (!gone && name) {
	    /* Either one is read, and so cleared, by the post-configure step. */
	    (held ? lf->takenLabel : lf->lostLabel) = name;
	    Tcl_IncrRefCount(name);
	} else if (name) {
	    Tcl_BounceRefCount(name);
	}
	if (gone) {
	    return TCL_OK; /* the core reports the destruction */
	}
    }
    if (mask & ZQS_GEOMETRY_CHANGED) {
	Zqs_ManagerSizeChanged(lf->mgr);
	Zqs_ManagerLayoutChanged(lf->mgr);
    }
    return TCL_OK;
}

/*
 * Lays the labelframe out now, as the configure that took the label window
 * named would be answered: a new internal border places the label at once
 * (in a labelframe being made, once its window exists), and the bindings
 * that mapping and moving it run may destroy it, take it elsewhere or
 * choose another label. Says whether the window of that name is still the
 * label, or the labelframe is gone (the core reports that).
 */
bool LabelStaysAfterLayout(ZqsLabelframe *lf, Tcl_Obj *taken)
{
    ZqPreserved keep(lf);
    ZqsRequestWidgetSize(&lf->frame.core);
    if (!Destroyed(lf)) {
	Zq_MakeWindowExist(lf->frame.core.win);
    }
    if (Destroyed(lf)) {
	return true;
    }
    return lf->labelWidget != nullptr
	    && std::string_view(Zq_PathName(lf->labelWidget)) == Tcl_GetString(taken);
}

/*
 * Reports the label window the configure lost, or that the bindings run by
 * laying out the one it took then lost: {ZQS GEOMETRY LOST}.
 */
int LabelframePostConfigure(Tcl_Interp *interp, void *record, int)
{
    auto *lf = static_cast<ZqsLabelframe *>(record);
    Tcl_Obj *name = TakeName(&lf->lostLabel);
    if (Tcl_Obj *taken = TakeName(&lf->takenLabel)) {
	if (name == nullptr && !LabelStaysAfterLayout(lf, taken)) {
	    name = taken;
	} else {
	    Tcl_DecrRefCount(taken);
	}
    }
    if (name == nullptr || Destroyed(lf)) {
	if (name) {
	    Tcl_DecrRefCount(name);
	}
	return TCL_OK;
    }
    Zqs_RedisplayWidget(&lf->frame.core);
    int code = ZqsContentLostError(interp, Tcl_GetString(name), "use");
    Tcl_DecrRefCount(name);
    return code;
}

void LabelframeDisplay(void *record, Drawable d)
{
    auto *lf = static_cast<ZqsLabelframe *>(record);
    Zqs_State state = lf->frame.core.state;
    Zqs_DrawLayout(lf->frame.core.layout, state, d);
    if (lf->labelLayout) {
	Zqs_DrawLayout(lf->labelLayout, state, d);
    }
}

/* ---- Registration ------------------------------------------------------------ */

const Zqs_WidgetSpec frameWidgetSpec = {
	"TFrame",
	sizeof(ZqsFrame),
	frameOptionSpecs,
	frameCommands,
	Zqs_NullInitialize,
	Zqs_NullCleanup,
	FrameConfigure,
	Zqs_NullPostConfigure,
	Zqs_WidgetGetLayout,
	FrameSize,
	Zqs_WidgetDoLayout,
	Zqs_WidgetDisplay,
};

const Zqs_WidgetSpec labelframeWidgetSpec = {
	"TLabelframe",
	sizeof(ZqsLabelframe),
	labelframeOptionSpecs,
	frameCommands,
	LabelframeInitialize,
	LabelframeCleanup,
	LabelframeConfigure,
	LabelframePostConfigure,
	LabelframeGetLayout,
	LabelframeSize,
	LabelframeDoLayout,
	LabelframeDisplay,
};

const Zqs_LayoutTemplate frameLayout[] = {
	{"Frame.border", ZQS_STICKY_NESW},
	{nullptr, ZQS_GROUP_END},
};

const Zqs_LayoutTemplate labelframeLayout[] = {
	{"Labelframe.border", ZQS_STICKY_NESW},
	{nullptr, ZQS_GROUP_END},
};

const Zqs_LayoutTemplate labelLayout[] = {
	{"Label.fill", ZQS_STICKY_NESW | ZQS_NODE_CHILDREN},
	{"Label.text", ZQS_STICKY_NESW},
	{nullptr, ZQS_GROUP_END},
	{nullptr, ZQS_GROUP_END},
};

/* The side from the first letter, sticky bits from the others; -1 when bad. */
int ParseLabelAnchor(const char *s)
{
    int flags = 0;
    switch (*s) {
    case 'e': flags = kLabelRight; break;
    case 'n': flags = kLabelTop; break;
    case 's': flags = kLabelBottom; break;
    case 'w': flags = kLabelLeft; break;
    default: return -1;
    }
    for (++s; *s; ++s) {
	switch (*s) {
	case 'e': flags |= ZQS_STICKY_E; break;
	case 'n': flags |= ZQS_STICKY_N; break;
	case 's': flags |= ZQS_STICKY_S; break;
	case 'w': flags |= ZQS_STICKY_W; break;
	default: return -1;
	}
    }
    return flags;
}

} // namespace

extern "C" {

int ZqsGetLabelAnchorFromObj(Tcl_Interp *interp, Tcl_Obj *objPtr, int *flagsPtr)
{
    const char *text = Tcl_GetString(objPtr);
    int flags = ParseLabelAnchor(text);
    if (flags < 0) {
	ZqSetError(interp, {"ZQS", "LABEL", "ANCHOR"}, "Bad label anchor specification %s", text);
	return TCL_ERROR;
    }
    *flagsPtr = flags;
    return TCL_OK;
}

int ZqsFrameInit(Tcl_Interp *interp)
{
    Zqs_Theme *theme = Zqs_GetDefaultTheme(interp);
    Zqs_RegisterLayout(theme, "TFrame", frameLayout);
    Zqs_RegisterLayout(theme, "TLabelframe", labelframeLayout);
    Zqs_RegisterLayout(theme, "Label", labelLayout);
    ZqCreatePlainCommand(interp, "::zqs::frame", Zqs_CreateWidget,
	    const_cast<Zqs_WidgetSpec *>(&frameWidgetSpec));
    ZqCreatePlainCommand(interp, "::zqs::labelframe", Zqs_CreateWidget,
	    const_cast<Zqs_WidgetSpec *>(&labelframeWidgetSpec));
    return TCL_OK;
}

} // extern "C"
