/*
 * frame_standins.cc --
 *
 *	Private stand-ins for calls of the frame widgets into modules being
 *	built elsewhere at the same time (declared in frame_seams.h): the
 *	geometry services, pixmaps, text layout, embedding and menubars. Each
 *	does the least the frames need; the whole file goes when those
 *	modules land.
 */

#include "frame_seams.h"

#include "../core/errors.h"

#include <algorithm>
#include <string>
#include <vector>

/* ---- Geometry services ------------------------------------------------------- */

void Zq_GeometryRequest(Zq_Window *win, int reqWidth, int reqHeight)
{
    reqWidth = std::max(reqWidth, 1);
    reqHeight = std::max(reqHeight, 1);
    if (reqWidth == win->reqWidth && reqHeight == win->reqHeight) {
	return;
    }
    win->reqWidth = reqWidth;
    win->reqHeight = reqHeight;
    if (win->geomMgrPtr && win->geomMgrPtr->requestProc) {
	win->geomMgrPtr->requestProc(win->geomData, win);
    } else if (Zq_IsTopLevel(win)) {
	/* What the window manager layer will do: size the top-level to its request. */
	Zq_ResizeWindow(win, reqWidth, reqHeight);
    }
}

void Zq_SetInternalBorderEx(Zq_Window *win, int left, int right, int top, int bottom)
{
    left = std::max(left, 0);
    right = std::max(right, 0);
    top = std::max(top, 0);
    bottom = std::max(bottom, 0);
    bool changed = left != win->internalBorderLeft || right != win->internalBorderRight
	    || top != win->internalBorderTop || bottom != win->internalBorderBottom;
    win->internalBorderLeft = left;
    win->internalBorderRight = right;
    win->internalBorderTop = top;
    win->internalBorderBottom = bottom;
    if (changed) {
	ZqDoConfigureNotify(win);
    }
}

void Zq_SetMinimumRequestSize(Zq_Window *win, int minWidth, int minHeight)
{
    if (minWidth == win->minReqWidth && minHeight == win->minReqHeight) {
	return;
    }
    win->minReqWidth = minWidth;
    win->minReqHeight = minHeight;
    Zq_ResizeWindow(win, Zq_Width(win), Zq_Height(win));
}

void Zq_ManageGeometry(Zq_Window *win, const Zq_GeomMgr *mgrPtr, void *clientData)
{
    const Zq_GeomMgr *old = win->geomMgrPtr;
    if (mgrPtr && old && old->lostContentProc
	    && (old != mgrPtr || win->geomData != clientData)) {
	old->lostContentProc(win->geomData, win);
    }
    win->geomMgrPtr = mgrPtr;
    win->geomData = clientData;
}

void Zq_MaintainGeometry(Zq_Window *win, Zq_Window *container, int x, int y, int width,
	int height)
{
    /* Places the window once, relative to the container; it is not watched. */
    for (Zq_Window *a = container; a && a != Zq_Parent(win); a = Zq_Parent(a)) {
	x += Zq_X(a) + a->changes.border_width;
	y += Zq_Y(a) + a->changes.border_width;
    }
    Zq_MoveResizeWindow(win, x, y, width, height);
    if (Zq_IsMapped(container)) {
	Zq_MapWindow(win);
    }
}

void Zq_UnmaintainGeometry(Zq_Window *win, Zq_Window *container)
{
    if (container != Zq_Parent(win)) {
	Zq_UnmapWindow(win);
    }
}

/* ---- Pixmaps ---------------------------------------------------------------------- */

Pixmap Zq_GetPixmap(Display *display, Drawable drawable, int width, int height, int depth)
{
    return XCreatePixmap(display, drawable, static_cast<unsigned>(width),
	    static_cast<unsigned>(height), static_cast<unsigned>(depth));
}

void Zq_FreePixmap(Display *display, Pixmap pixmap)
{
    XFreePixmap(display, pixmap);
}

/* ---- Fonts and text layout ------------------------------------------------------ */

/* Metrics of the server's default cell font, which the stand-in layouts draw with. */
constexpr int kCharWidth = 6;
constexpr int kAscent = 10;
constexpr int kDescent = 3;

struct ZqTextLayoutRec {
    std::vector<std::string> lines;
};

void Zq_GetFontMetrics(Zq_Font, Zq_FontMetrics *fmPtr)
{
    fmPtr->ascent = kAscent;
    fmPtr->descent = kDescent;
    fmPtr->linespace = kAscent + kDescent;
}

Font Zq_FontId(Zq_Font)
{
    return None;
}

Zq_TextLayout Zq_ComputeTextLayout(Zq_Font, const char *string, Tcl_Size numChars,
	int, Zq_Justify, int, int *widthPtr, int *heightPtr)
{
    auto *layout = new ZqTextLayoutRec;
    std::string text = numChars < 0 ? string
	    : std::string(string, Tcl_UtfAtIndex(string, numChars) - string);
    size_t start = 0;
    int widest = 0;
    while (true) {
	size_t end = text.find('\n', start);
	std::string line = text.substr(start, end == std::string::npos ? end : end - start);
	widest = std::max(widest, static_cast<int>(Tcl_NumUtfChars(line.c_str(), -1)));
	layout->lines.push_back(line);
	if (end == std::string::npos) {
	    break;
	}
	start = end + 1;
    }
    *widthPtr = widest * kCharWidth;
    *heightPtr = static_cast<int>(layout->lines.size()) * (kAscent + kDescent);
    return layout;
}

void Zq_DrawTextLayout(Display *display, Drawable drawable, GC gc, Zq_TextLayout layout,
	int x, int y, Tcl_Size, Tcl_Size)
{
    int baseline = y + kAscent;
    for (const std::string &line : layout->lines) {
	XDrawString(display, drawable, gc, x, baseline, line.c_str(),
		static_cast<int>(line.size()));
	baseline += kAscent + kDescent;
    }
}

void Zq_FreeTextLayout(Zq_TextLayout layout)
{
    delete layout;
}

/* ---- Embedding ------------------------------------------------------------------- */

/*
 * Checks the embedding target as the embedding code will; the window is
 * not reparented into it yet.
 */
int Zq_UseWindow(Tcl_Interp *interp, Zq_Window *win, const char *string)
{
    if (Zq_WindowId(win) != None) {
	ZqSetError(interp, {"ZQ", "EMBED", "POST_CREATE"},
		"can't modify container after widget is created");
	return TCL_ERROR;
    }
    int id = 0;
    if (Tcl_GetInt(interp, string, &id) != TCL_OK) {
	return TCL_ERROR;
    }
    Zq_ErrorHandler handler = Zq_CreateErrorHandler(Zq_Display(win), -1, -1, -1, nullptr,
	    nullptr);
    XWindowAttributes attributes;
    Status found = XGetWindowAttributes(Zq_Display(win), static_cast<Window>(id),
	    &attributes);
    Zq_DeleteErrorHandler(handler);
    if (!found) {
	ZqSetError(interp, {"ZQ", "EMBED", "NO_TARGET"},
		"couldn't create child of window \"%s\"", string);
	return TCL_ERROR;
    }
    Zq_Window *target = Zq_IdToWindow(Zq_Display(win), static_cast<Window>(id));
    if (target && !Zq_IsContainer(target)) {
	ZqSetError(interp, {"ZQ", "EMBED", "CONTAINER"},
		"window \"%s\" doesn't have -container option set", Zq_PathName(target));
	return TCL_ERROR;
    }
    return TCL_OK;
}

void Zq_MakeContainer(Zq_Window *win)
{
    Zq_MakeWindowExist(win);
    win->flags |= ZQ_CONTAINER;
}

/* ---- Menubars ---------------------------------------------------------------------- */

void Zq_SetWindowMenubar(Tcl_Interp *, Zq_Window *, Tcl_Obj *, Tcl_Obj *) {}

void Zq_SetMainMenubar(Tcl_Interp *, Zq_Window *, Tcl_Obj *) {}

void ZqpMenuNotifyToplevelCreate(Tcl_Interp *, const char *) {}
