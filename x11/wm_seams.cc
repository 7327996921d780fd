/*
 * wm_seams.cc --
 *
 *	Stand-ins for the calls of wm_seams.h until their modules land.
 */

#include "wm_seams.h"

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

/* No bitmaps exist yet. */
Pixmap GetBitmap(Tcl_Interp *interp, Zq_Window *, const char *name)
{
    ZqSetError(interp, {"ZQ", "LOOKUP", "BITMAP", name},
	    "bitmap \"%s\" not defined", name);
    return None;
}

void FreeBitmap(Display *, Pixmap) {}

const char *NameOfBitmap(Display *, Pixmap)
{
    return "";
}

void RetypeFrame(Zq_Window *, int) {}

void FocusAddToplevel(Zq_Window *) {}

void FocusRemoveToplevel(Zq_Window *) {}

} // namespace zqwmseam
