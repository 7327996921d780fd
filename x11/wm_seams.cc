/*
 * wm_seams.cc --
 *
 *	Stand-ins for the calls of wm_seams.h until their modules land.
 */

#include "wm_seams.h"
#include "../core/focus.h"

#include "../core/errors.h"

namespace zqwmseam {

/* Stores the manager in the window as Zq_ManageGeometry will. */
void ManageGeometry(Zq_Window *win, const GeomMgr *mgr, void *clientData)
{
    auto *old = reinterpret_cast<const GeomMgr *>(win->geomMgrPtr);
    if (old && mgr && (old != mgr || win->geomData != clientData)
	    && old->lostContentProc) {
	old->lostContentProc(win->geomData, win);
    }
    win->geomMgrPtr = reinterpret_cast<const Zq_GeomMgr *>(mgr);
    win->geomData = clientData;
}

void GeometryRequest(Zq_Window *win, int width, int height)
{
    width = width < 1 ? 1 : width;
    height = height < 1 ? 1 : height;
    if (width == win->reqWidth && height == win->reqHeight) {
	return;
    }
    win->reqWidth = width;
    win->reqHeight = height;
    auto *mgr = reinterpret_cast<const GeomMgr *>(win->geomMgrPtr);
    if (mgr && mgr->requestProc) {
	mgr->requestProc(win->geomData, win);
    }
}

/* No photo images exist yet: every name is "not a photo image". */
void *FindPhoto(Tcl_Interp *, const char *)
{
    return nullptr;
}

void PhotoGetSize(void *, int *width, int *height)
{
    *width = 0;
    *height = 0;
}

void PhotoGetImage(void *, PhotoBlock *block)
{
    *block = PhotoBlock{};
}

Pixmap GetBitmap(Tcl_Interp *interp, Zq_Window *win, const char *name)
{
    return Zq_GetBitmap(interp, win, name);
}

void FreeBitmap(Display *display, Pixmap bitmap)
{
    Zq_FreeBitmap(display, bitmap);
}

const char *NameOfBitmap(Display *display, Pixmap bitmap)
{
    return Zq_NameOfBitmap(display, bitmap);
}

void RetypeFrame(Zq_Window *, int) {}

void FocusAddToplevel(Zq_Window *win)
{
    ZqFocusAddToplevel(win);
}

void FocusRemoveToplevel(Zq_Window *win)
{
    ZqFocusRemoveToplevel(win);
}

} // namespace zqwmseam
