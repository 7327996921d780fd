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

/* Releases a display's bitmap tables when the display closes. */
void ZqBitmapDisplayCleanup(ZqDisplay *dispPtr);

#ifdef __cplusplus
}
#endif

#endif
