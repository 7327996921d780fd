/*
 * wm_seams.cc --
 *
 *	Stand-ins for the calls of wm_seams.h until their modules land.
 */

#include "wm_seams.h"
#include "../core/focus.h"
#include "../widgets/frame.h"

#include "../core/errors.h"

namespace zqwmseam {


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

void RetypeFrame(Zq_Window *win, int)
{
    ZqRetypeFrame(win);
}

void FocusAddToplevel(Zq_Window *win)
{
    ZqFocusAddToplevel(win);
}

void FocusRemoveToplevel(Zq_Window *win)
{
    ZqFocusRemoveToplevel(win);
}

} // namespace zqwmseam
