/*
 * wm_seams.cc --
 *
 *	The calls of wm_seams.h, forwarded to the modules that own them.
 */

#include "wm_seams.h"
#include "photo_standins.h"
#include "../core/focus.h"
#include "../widgets/frame.h"

#include "../core/errors.h"

namespace zqwmseam {


void *FindPhoto(Tcl_Interp *interp, const char *name)
{
    return Zq_FindPhoto(interp, name);
}

void PhotoGetSize(void *photo, int *width, int *height)
{
    // The handle travels as void *, so the cast holds only for a pointer that came from FindPhoto.
    Zq_PhotoGetSize(static_cast<Zq_PhotoHandle>(photo), width, height);
}

void PhotoGetImage(void *photo, PhotoBlock *block)
{
    // This compares sizes only. The members are matched by the copy below, so a member added to
    // either struct has to be carried over there too.
    static_assert(sizeof(PhotoBlock) == sizeof(Zq_PhotoImageBlock),
	    "the window manager reads the photo's own pixel block");
    // Zero-initialised, so the copy has defined values even for members the call leaves alone.
    // Only the pixel pointer is copied: the caller's block refers to the same pixels.
    Zq_PhotoImageBlock photoBlock{};
    Zq_PhotoGetImage(static_cast<Zq_PhotoHandle>(photo), &photoBlock);
    *block = PhotoBlock{photoBlock.pixelPtr, photoBlock.width, photoBlock.height,
	    photoBlock.pitch, photoBlock.pixelSize,
	    {photoBlock.offset[0], photoBlock.offset[1], photoBlock.offset[2],
		photoBlock.offset[3]}};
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

// The type argument is not passed on: ZqRetypeFrame gets the window alone.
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
