/*
 * wm_seams.h --
 *
 *	Calls of the window-manager and embedding code into other modules:
 *	photo images (answered by photo_standins.cc until the photo image
 *	type exists), bitmaps, the frame widget and the focus bookkeeping.
 */

#ifndef ZQ_X11_WM_SEAMS_H
#define ZQ_X11_WM_SEAMS_H

#include "zqIntDecls.h"

namespace zqwmseam {

/* Photo images: the pixel block of Zq_PhotoGetImage. */
struct PhotoBlock {
    unsigned char *pixelPtr;
    int width;
    int height;
    int pitch;
    int pixelSize;
    int offset[4];
};
/* Zq_FindPhoto: the photo of that name, or null. */
void *FindPhoto(Tcl_Interp *interp, const char *name);
/* Zq_PhotoGetSize and Zq_PhotoGetImage. */
void PhotoGetSize(void *photo, int *width, int *height);
void PhotoGetImage(void *photo, PhotoBlock *block);

/* Bitmaps: Zq_GetBitmap, Zq_FreeBitmap, Zq_NameOfBitmap. */
Pixmap GetBitmap(Tcl_Interp *interp, Zq_Window *win, const char *name);
void FreeBitmap(Display *display, Pixmap bitmap);
const char *NameOfBitmap(Display *display, Pixmap bitmap);

/* The frame widget: ZqRetypeFrame (0 frame, 1 toplevel). */
void RetypeFrame(Zq_Window *win, int type);

/* Focus bookkeeping: ZqFocusAddToplevel and ZqFocusRemoveToplevel. */
void FocusAddToplevel(Zq_Window *win);
void FocusRemoveToplevel(Zq_Window *win);

} // namespace zqwmseam

#endif
