/*
 * frame_standins.cc --
 *
 *	Private stand-ins for calls of the frame widgets into modules being
 *	built elsewhere at the same time (declared in frame_seams.h): the
 *	geometry services and menubars. Each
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

/* ---- Menubars ---- */

/* Menus and menubars come with the menu widgets. */
void Zq_SetWindowMenubar(Tcl_Interp *, Zq_Window *, Tcl_Obj *, Tcl_Obj *) {}

void Zq_SetMainMenubar(Tcl_Interp *, Zq_Window *, Tcl_Obj *) {}

void ZqpMenuNotifyToplevelCreate(Tcl_Interp *, const char *) {}
