/*
 * bitmap.h --
 *
 *	Records of the bitmap cache: bit data defined under a name (per
 *	thread) and the depth-1 pixmaps made from it (per display).
 */

#ifndef ZQ_RESOURCES_BITMAP_H
#define ZQ_RESOURCES_BITMAP_H

#include "zqIntDecls.h"
#include "../core/display.h"

/* Bit data defined under a name in the calling thread's table. */
#ifdef __cplusplus
extern "C" {
#endif

struct ZqPredefBitmap {
    const void *source; /* not copied: stays valid while defined */
    int width, height;
    int native; /* platform-native; never set on X11 */
};

/* One depth-1 pixmap made from a name on one display and screen. */
struct ZqBitmap {
    Pixmap bitmap;
    int width, height;
    Display *display;
    int screenNum;
    int resourceRefCount;
    int objRefCount;
    Tcl_HashEntry *nameHashPtr;
    Tcl_HashEntry *idHashPtr;
    ZqBitmap *nextPtr; /* same name, other display or screen */
};

/*
 * Nonzero when an X bitmap file may be opened on behalf of the window for
 * the caller's interpreter (null when the caller has none). Never for a
 * safe interpreter, and never for a window of a safe application, whoever
 * asks: widgets ask without an interpreter while they draw. A window of no
 * application needs an interpreter that is not safe.
 */
int ZqBitmapFileAllowed(Tcl_Interp *interp, Zq_Window *win);

/* Releases a display's bitmap tables when the display closes. */
void ZqBitmapDisplayCleanup(ZqDisplay *dispPtr);

#ifdef __cplusplus
}
#endif

#endif
