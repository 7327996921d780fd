/*
 * window_item.cc --
 *
 *	The canvas window item: another window placed at an anchor point,
 *	sized by its request or by -width and -height. The item is also the
 *	window's geometry manager ("canvas"); the canvas never draws the
 *	window, the item only maps, moves, resizes and unmaps it.
 */

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "point_item.h"

#include "../core/errors.h"
#include "../core/geometry.h"
#include "../core/int_limits.h"
#include "../core/preserve.h"
#include "../core/script_guard.h"

namespace {

struct ZqWindowItem {
    Zq_Item header;    /* its state holds -state */
    double x, y;       /* the anchor point */
    Zq_Window *window; /* -window, the child; null when none */
    int width, height; /* 0 or less: the child's request */
    Zq_Anchor anchor;
    Zq_Canvas *canvas;
};

#define WINDOW_OFFSET(field) static_cast<Tcl_Size>(offsetof(ZqWindowItem, field))

const Zq_ConfigSpec windowConfigSpecs[] = {
	{ZQ_CONFIG_ANCHOR, "-anchor", "", "", "center", WINDOW_OFFSET(anchor),
		ZQ_CONFIG_DONT_SET_DEFAULT, nullptr},
	{ZQ_CONFIG_PIXELS, "-height", "", "", "0", WINDOW_OFFSET(height),
		ZQ_CONFIG_DONT_SET_DEFAULT, nullptr},
	{ZQ_CONFIG_CUSTOM, "-state", "", "", "", WINDOW_OFFSET(header.state), ZQ_CONFIG_NULL_OK,
		&zqPointItemStateOption},
	{ZQ_CONFIG_CUSTOM, "-tags", "", "", "", 0, ZQ_CONFIG_NULL_OK, &zqCanvasTagsOption},
	{ZQ_CONFIG_PIXELS, "-width", "", "", "0", WINDOW_OFFSET(width),
		ZQ_CONFIG_DONT_SET_DEFAULT, nullptr},
	{ZQ_CONFIG_WINDOW, "-window", "", "", "", WINDOW_OFFSET(window), ZQ_CONFIG_NULL_OK,
		nullptr},
	{ZQ_CONFIG_END, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};

#undef WINDOW_OFFSET

void ZqCanvasGeomRequest(void *clientData, Zq_Window *child);
void ZqCanvasGeomLostContent(void *clientData, Zq_Window *child);

const Zq_GeomMgr zqCanvasGeomType = {
	"canvas",
	ZqCanvasGeomRequest,
	ZqCanvasGeomLostContent,
};

/* Forgets the child when it is destroyed; the item stays. */
void WindowItemStructureProc(void *clientData, XEvent *eventPtr)
{
    if (eventPtr->type == DestroyNotify) {
	static_cast<ZqWindowItem *>(clientData)->window = nullptr;
    }
}

/* Unmaps the child: directly when the canvas is its parent, else by
 * no longer keeping it in place (which unmaps it too). */
void HideChild(ZqWindowItem *wi)
{
    Zq_Window *canvasWin = Zq_CanvasZqwin(wi->canvas);
    if (canvasWin == nullptr || Zq_Parent(wi->window) == canvasWin) {
	Zq_UnmapWindow(wi->window);
    } else {
	Zq_UnmaintainGeometry(wi->window, canvasWin);
    }
}

/*
 * Lets go of a child: no handler, no manager, not maintained, unmapped.
 * Unmapping runs the child's bindings, which may destroy it, delete the
 * item or destroy the canvas: the item is not touched after that.
 */
void ReleaseChild(ZqWindowItem *wi, Zq_Window *child)
{
    Zq_Window *canvasWin = Zq_CanvasZqwin(wi->canvas);
    Zq_DeleteEventHandler(child, StructureNotifyMask, WindowItemStructureProc, wi);
    ZqGeomLetGo(child, &zqCanvasGeomType, wi);
    ZqPreserved keep(child);
    /* Once the canvas window is gone its maintenance has ended already. */
    if (canvasWin != nullptr && Zq_Parent(child) != canvasWin) {
	Zq_UnmaintainGeometry(child, canvasWin);
    }
    if (!(child->flags & ZQ_ALREADY_DEAD)) {
	Zq_UnmapWindow(child);
    }
}

void WindowItemComputeBox(Zq_Canvas *canvas, ZqWindowItem *wi)
{
    int x = ZqRoundCoord(wi->x), y = ZqRoundCoord(wi->y);
    Zq_Item *h = &wi->header;
    if (wi->window == nullptr || ZqCanvasItemState(canvas, h) == ZQ_STATE_HIDDEN) {
	h->x1 = x;
	h->y1 = y;
	h->x2 = x + 1;
	h->y2 = y + 1;
	return;
    }
    // Sizes within the box range: the anchor point lies within it too
    // (ZqRoundCoord), so the corners do not overflow.
    int width = std::min(wi->width > 0 ? wi->width : std::max(Zq_ReqWidth(wi->window), 1), kZqBoxLimit);
    int height = std::min(wi->height > 0 ? wi->height : std::max(Zq_ReqHeight(wi->window), 1), kZqBoxLimit);
    ZqAnchorTopLeft(wi->anchor, x, y, width, height, &x, &y);
    h->x1 = x;
    h->y1 = y;
    h->x2 = x + width;
    h->y2 = y + height;
}

/*
 * A child may be the canvas's own child or a child of one of its
 * ancestors in the same top-level window; never the canvas itself or a
 * top-level window.
 */
bool ChildAllowed(Zq_Window *canvasWin, Zq_Window *child)
{
    if (child == canvasWin || (child->flags & ZQ_TOP_HIERARCHY)) {
	return false;
    }
    for (Zq_Window *w = canvasWin; w != Zq_Parent(child); w = Zq_Parent(w)) {
	if (w == nullptr || (w->flags & ZQ_TOP_HIERARCHY)) {
	    return false;
	}
    }
    return true;
}

/*
 * The window items being configured, innermost first: deleting one of
 * them marks its entry, so that the configuration learns whether its own
 * item survived the bindings it ran, whatever else they deleted.
 */
struct ItemWatch {
    ZqWindowItem *wi;
    bool deleted = false;
    ItemWatch *outer;
    explicit ItemWatch(ZqWindowItem *item)
	: wi(item), outer(Innermost()) { Innermost() = this; }
    ~ItemWatch() { Innermost() = outer; }
    static ItemWatch *&Innermost()
    {
	thread_local ItemWatch *innermost = nullptr;
	return innermost;
    }
    static void Deleted(ZqWindowItem *item)
    {
	for (ItemWatch *w = Innermost(); w; w = w->outer) {
	    w->deleted |= w->wi == item;
	}
    }
};

/*
 * The item takes the child from its old manager, whose bindings may
 * delete the item or other items, destroy the canvas or the child, or
 * give the child to another holder. TCL_ERROR with {ZQ GEOMETRY LOST}
 * unless the item holds the child afterwards in a canvas that lives; an
 * item that survived without it holds nothing. The name is the child's, copied before.
 */
int TakeChild(Tcl_Interp *interp, ZqWindowItem *wi, Zq_Window *child, const ItemWatch &watch,
	const std::string &name)
{
    Zq_CreateEventHandler(child, StructureNotifyMask, WindowItemStructureProc, wi);
    if (ZqManageGeometry(child, &zqCanvasGeomType, wi) && wi->canvas->window != nullptr) {
	return TCL_OK;
    }
    /* An item being made is in no list: a destroyed canvas did not let it go. */
    if (!watch.deleted && wi->window == child) {
	Zq_DeleteEventHandler(child, StructureNotifyMask, WindowItemStructureProc, wi);
	ZqGeomLetGo(child, &zqCanvasGeomType, wi);
	wi->window = nullptr;
    }
    return ZqGeomLostError(interp, "embed", name.c_str());
}

/*
 * Releasing the old child, taking the new one from its manager and hiding
 * it run bindings: after each the item is left alone when they deleted
 * items or destroyed the canvas (the caller holds the canvas preserved).
 * While the old child's bindings run the item holds no window, since the
 * new one is not watched yet; a window those bindings gave the item
 * stays. A new child that the item does not hold afterwards fails the
 * configuration.
 */
int ConfigureWindowItem(Tcl_Interp *interp, Zq_Canvas *canvas, Zq_Item *item, Tcl_Size objc,
	Tcl_Obj *const objv[], int flags)
{
    auto *wi = reinterpret_cast<ZqWindowItem *>(item);
    Zq_Window *canvasWin = Zq_CanvasZqwin(canvas);
    Zq_Window *oldChild = wi->window;
    if (Zq_ConfigureWidget(interp, canvasWin, windowConfigSpecs, objc, objv, wi, flags)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    unsigned long mark = ZqCanvasMark(canvas);
    ItemWatch watch(wi);
    if (oldChild != wi->window) {
	Zq_Window *newChild = wi->window;
	ZqPreserved keepNew(newChild);
	std::string name = newChild ? Zq_PathName(newChild) : "";
	if (oldChild != nullptr) {
	    wi->window = nullptr;
	    ReleaseChild(wi, oldChild);
	    if (ZqCanvasChangedSince(canvas, mark) || wi->window != nullptr) {
		return newChild ? ZqGeomLostError(interp, "embed", name.c_str()) : TCL_OK;
	    }
	    if (newChild != nullptr && !(newChild->flags & ZQ_ALREADY_DEAD)) {
		wi->window = newChild;
	    } else if (newChild != nullptr) {
		return ZqGeomLostError(interp, "embed", name.c_str());
	    }
	}
	if (wi->window != nullptr) {
	    if (!ChildAllowed(canvasWin, wi->window)) {
		ZqSetError(interp, {"ZQ", "GEOMETRY", "HIERARCHY"},
			"can't use %s in a window item of this canvas",
			Zq_PathName(wi->window));
		wi->window = nullptr;
		WindowItemComputeBox(canvas, wi);
		return TCL_ERROR;
	    }
	    if (TakeChild(interp, wi, wi->window, watch, name) != TCL_OK) {
		if (!watch.deleted && canvas->window != nullptr) {
		    WindowItemComputeBox(canvas, wi);
		}
		return TCL_ERROR;
	    }
	    if (ZqCanvasChangedSince(canvas, mark)) {
		return TCL_OK;
	    }
	}
    }
    if (wi->window != nullptr && item->state == ZQ_STATE_HIDDEN) {
	HideChild(wi);
	if (ZqCanvasChangedSince(canvas, mark)) {
	    return TCL_OK;
	}
    }
    WindowItemComputeBox(canvas, wi);
    return TCL_OK;
}

void DeleteWindowItem(Zq_Canvas *, Zq_Item *item, Display *)
{
    auto *wi = reinterpret_cast<ZqWindowItem *>(item);
    ItemWatch::Deleted(wi);
    if (Zq_Window *child = wi->window) {
	wi->window = nullptr;
	ReleaseChild(wi, child);
    }
}

int WindowItemCoords(Tcl_Interp *interp, Zq_Canvas *canvas, Zq_Item *item, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    auto *wi = reinterpret_cast<ZqWindowItem *>(item);
    if (ZqPointItemCoords(interp, canvas, objc, objv, &wi->x, &wi->y, "WINDOW") != TCL_OK) {
	return TCL_ERROR;
    }
    if (objc > 0) {
	WindowItemComputeBox(canvas, wi);
    }
    return TCL_OK;
}

int CreateWindowItem(Tcl_Interp *interp, Zq_Canvas *canvas, Zq_Item *item, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc == 0) {
	Tcl_Panic("canvas did not pass any coords");
    }
    auto *wi = reinterpret_cast<ZqWindowItem *>(item);
    wi->x = wi->y = 0;
    wi->window = nullptr;
    wi->width = wi->height = 0;
    wi->anchor = ZQ_ANCHOR_CENTER;
    wi->canvas = canvas;
    Tcl_Size coords = ZqPointItemCoordWords(objc, objv);
    if (WindowItemCoords(interp, canvas, item, coords, objv) != TCL_OK
	    || ConfigureWindowItem(interp, canvas, item, objc - coords, objv + coords, 0)
		    != TCL_OK) {
	DeleteWindowItem(canvas, item, canvas->display);
	return TCL_ERROR;
    }
    return TCL_OK;
}

/*
 * Places the child over the item's box (called for every redraw touching
 * the box, with no drawable when the canvas is unmapped). Moving and
 * mapping the child run its bindings at once; the callers check with
 * ZqCanvasChangedSince whether those deleted items or the canvas.
 */
void DisplayWindowItem(Zq_Canvas *canvas, Zq_Item *item, Display *, Drawable drawable, int,
	int, int, int)
{
    auto *wi = reinterpret_cast<ZqWindowItem *>(item);
    if (wi->window == nullptr) {
	return;
    }
    ZqPreserved keep(canvas);
    Zq_Window *canvasWin = Zq_CanvasZqwin(canvas);
    Zq_Window *child = wi->window;
    short x, y;
    Zq_CanvasWindowCoords(canvas, item->x1, item->y1, &x, &y);
    int width = item->x2 - item->x1, height = item->y2 - item->y1;
    if (drawable == None || ZqCanvasItemState(canvas, item) == ZQ_STATE_HIDDEN
	    || x + width <= 0 || y + height <= 0 || x >= Zq_Width(canvasWin)
	    || y >= Zq_Height(canvasWin)) {
	HideChild(wi);
    } else if (Zq_Parent(child) != canvasWin) {
	Zq_MaintainGeometry(child, canvasWin, x, y, width, height);
    } else if (x == Zq_X(child) && y == Zq_Y(child) && width == Zq_Width(child)
	    && height == Zq_Height(child)) {
	Zq_MapWindow(child);
    } else {
	unsigned long mark = ZqCanvasMark(canvas);
	Zq_MoveResizeWindow(child, x, y, width, height);
	/* The item is gone with the deleted items; a destroyed child left it. */
	if (!ZqCanvasChangedSince(canvas, mark) && wi->window == child) {
	    Zq_MapWindow(child);
	}
    }
}

/* Distance to the box's pixels x1..x2-1, y1..y2-1. */
double WindowItemToPoint(Zq_Canvas *, Zq_Item *item, double *point)
{
    double dx = point[0] < item->x1 ? item->x1 - point[0]
	    : point[0] >= item->x2  ? point[0] + 1 - item->x2
				    : 0;
    double dy = point[1] < item->y1 ? item->y1 - point[1]
	    : point[1] >= item->y2  ? point[1] + 1 - item->y2
				    : 0;
    return std::hypot(dx, dy);
}

int WindowItemToArea(Zq_Canvas *, Zq_Item *item, double *rect)
{
    return ZqBoxToArea(item, rect);
}

/* The child's pixels as PostScript image data, appended to text. */
int CaptureChild(Tcl_Interp *interp, Zq_Canvas *canvas, Zq_Window *child, Tcl_Obj *text)
{
    Display *display = Zq_Display(child);
    if (Zq_WindowId(child) == None || Zq_Width(child) < 1 || Zq_Height(child) < 1) {
	return TCL_OK;
    }
    XImage *ximage;
    {
	ZqXErrorScope swallow(display);
	ximage = XGetImage(display, Zq_WindowId(child), 0, 0,
		static_cast<unsigned>(Zq_Width(child)), static_cast<unsigned>(Zq_Height(child)),
		AllPlanes, ZPixmap);
    }
    if (ximage == nullptr) {
	return TCL_OK;
    }
    Tcl_ResetResult(interp);
    int code = ZqPostscriptXImage(interp, child, canvas->psInfo, ximage, 0, 0,
	    Zq_Width(child), Zq_Height(child));
    if (code == TCL_OK) {
	Tcl_AppendObjToObj(text, Tcl_GetObjResult(interp));
    }
    XDestroyImage(ximage);
    return code;
}

/*
 * Asks the child to print itself with "postscript -prolog 0" (a canvas
 * can); otherwise captures its pixels. Only a failed conversion of the
 * pixels is an error.
 */
int WindowItemToPostscript(Tcl_Interp *interp, Zq_Canvas *canvas, Zq_Item *item,
	int prepass)
{
    auto *wi = reinterpret_cast<ZqWindowItem *>(item);
    Zq_Window *child = wi->window;
    if (prepass || child == nullptr) {
	return TCL_OK;
    }
    double w = Zq_Width(child), h = Zq_Height(child);
    double x = wi->x, y = Zq_CanvasPsY(canvas, wi->y);
    ZqAnchorPsCorner(wi->anchor, w, h, &x, &y);
    Tcl_InterpState saved = Tcl_SaveInterpState(interp, TCL_OK);
    Tcl_Obj *text = Tcl_ObjPrintf("\n%%%% %s item (%s, %d x %d)\n%.15g %.15g translate\n",
	    ZqPsSafeText(Zq_Class(child), false).c_str(),
	    ZqPsSafeText(Zq_PathName(child), false).c_str(), static_cast<int>(w),
	    static_cast<int>(h), x, y);
    Tcl_IncrRefCount(text);
    Tcl_ResetResult(interp);
    // A list of words: the child's path is never parsed as script text.
    Tcl_Obj *words[] = {Tcl_NewStringObj(Zq_PathName(child), -1),
	    Tcl_NewStringObj("postscript", -1), Tcl_NewStringObj("-prolog", -1),
	    Tcl_NewStringObj("0", -1)};
    /* The child's command may destroy it (or the canvas: the caller checks). */
    ZqScriptGuard guard(interp, child);
    int code = guard.Eval(Tcl_NewListObj(4, words), 0);
    if (!guard.Alive()) {
	Tcl_ResetResult(interp);
    } else if (code == TCL_OK) {
	Tcl_AppendPrintfToObj(text,
		"50 dict begin\nsave\ngsave\n0 %d moveto %d 0 rlineto 0 -%d rlineto -%d 0 "
		"rlineto closepath\n1.000 1.000 1.000 setrgbcolor AdjustColor\nfill\n"
		"grestore\n",
		static_cast<int>(h), static_cast<int>(w), static_cast<int>(h),
		static_cast<int>(w));
	Tcl_AppendObjToObj(text, Tcl_GetObjResult(interp));
	Tcl_AppendToObj(text, "\nrestore\nend\n\n\n", -1);
    } else if (CaptureChild(interp, canvas, child, text) != TCL_OK) {
	Tcl_DiscardInterpState(saved);
	Tcl_DecrRefCount(text);
	return TCL_ERROR;
    }
    Tcl_RestoreInterpState(interp, saved);
    Tcl_Obj *result = Tcl_GetObjResult(interp);
    if (Tcl_IsShared(result)) {
	result = Tcl_DuplicateObj(result);
	Tcl_SetObjResult(interp, result);
    }
    Tcl_AppendObjToObj(result, text);
    Tcl_DecrRefCount(text);
    return TCL_OK;
}

/*
 * A fixed size scaled by a factor: truncated, and kept positive, so that
 * scaling never turns it into "follow the requested size" (0 or less) nor
 * wraps past the int range; a mirroring factor keeps the size.
 */
int ScaledSize(int size, double factor)
{
    return std::max(1, ZqClampDoubleToInt(size * std::fabs(factor)));
}

void ScaleWindowItem(Zq_Canvas *canvas, Zq_Item *item, double originX, double originY,
	double scaleX, double scaleY)
{
    auto *wi = reinterpret_cast<ZqWindowItem *>(item);
    wi->x = ZqScaleCoord(originX, scaleX, wi->x);
    wi->y = ZqScaleCoord(originY, scaleY, wi->y);
    if (wi->width > 0) {
	wi->width = ScaledSize(wi->width, scaleX);
    }
    if (wi->height > 0) {
	wi->height = ScaledSize(wi->height, scaleY);
    }
    WindowItemComputeBox(canvas, wi);
}

void TranslateWindowItem(Zq_Canvas *canvas, Zq_Item *item, double deltaX, double deltaY)
{
    auto *wi = reinterpret_cast<ZqWindowItem *>(item);
    wi->x += deltaX;
    wi->y += deltaY;
    WindowItemComputeBox(canvas, wi);
}

void RotateWindowItem(Zq_Canvas *canvas, Zq_Item *item, double originX, double originY,
	double angle)
{
    auto *wi = reinterpret_cast<ZqWindowItem *>(item);
    ZqRotatePoint(originX, originY, std::sin(angle), std::cos(angle), &wi->x, &wi->y);
    WindowItemComputeBox(canvas, wi);
}

/* The child's requested size changed: re-place it at once. */
void ZqCanvasGeomRequest(void *clientData, Zq_Window *)
{
    auto *wi = static_cast<ZqWindowItem *>(clientData);
    if (Zq_CanvasZqwin(wi->canvas) == nullptr) {
	return;
    }
    WindowItemComputeBox(wi->canvas, wi);
    ZqCanvasBoxChanged(wi->canvas, &wi->header);
    DisplayWindowItem(wi->canvas, &wi->header, wi->canvas->display, static_cast<Drawable>(1),
	    0, 0, 0, 0);
}

/* Another geometry manager took the child; the item lets go before its bindings run. */
void ZqCanvasGeomLostContent(void *clientData, Zq_Window *child)
{
    auto *wi = static_cast<ZqWindowItem *>(clientData);
    Zq_Window *canvasWin = Zq_CanvasZqwin(wi->canvas);
    Zq_DeleteEventHandler(child, StructureNotifyMask, WindowItemStructureProc, wi);
    wi->window = nullptr;
    ZqPreserved keep(child);
    if (canvasWin != nullptr && Zq_Parent(child) != canvasWin) {
	Zq_UnmaintainGeometry(child, canvasWin);
    }
    if (!(child->flags & ZQ_ALREADY_DEAD)) {
	Zq_UnmapWindow(child);
    }
}

} // namespace

Zq_ItemType zqWindowType = {
	"window",
	sizeof(ZqWindowItem),
	CreateWindowItem,
	windowConfigSpecs,
	ConfigureWindowItem,
	WindowItemCoords,
	DeleteWindowItem,
	DisplayWindowItem,
	ZQ_ITEMTYPE_ALWAYS_REDRAW,
	WindowItemToPoint,
	WindowItemToArea,
	WindowItemToPostscript,
	ScaleWindowItem,
	TranslateWindowItem,
	nullptr,
	nullptr,
	nullptr,
	nullptr,
	nullptr,
	nullptr,
	RotateWindowItem,
	{nullptr, nullptr, nullptr},
};
