/*
 * border.h --
 *
 *	The 3-D border record shared by the border cache (generic half) and
 *	its X11 half (shadows and bevels).
 */

#ifndef ZQ_RESOURCES_BORDER_H
#define ZQ_RESOURCES_BORDER_H

#include "color.h"

#ifdef __cplusplus
extern "C" {
#endif

struct ZqBorder {
    Screen *screen;
    Visual *visual;
    int depth;
    Colormap colormap;
    Tcl_WideInt resourceRefCount;
    Tcl_WideInt objRefCount;
    ZqColor *bgColorPtr;
    ZqColor *darkColorPtr; /* NULL until computed, and with stipples */
    ZqColor *lightColorPtr;
    Pixmap shadow; /* "gray50" when stipples stand in, else None */
    GC bgGC;
    GC darkGC; /* None until the shadows are computed */
    GC lightGC;
    Tcl_HashEntry *hashPtr;
    ZqBorder *nextPtr; /* same name, other screen or colormap */
    GC solidGC;	       /* X11 part: black, made on first use */
};

/* X11 half. */
ZqBorder *ZqpAllocBorder(void);
void ZqpFreeBorder(ZqBorder *borderPtr);
void ZqpGetShadows(ZqBorder *borderPtr, Zq_Window *win);

/* Releases a display's border table when the display closes. */
void ZqBorderDisplayCleanup(ZqDisplay *dispPtr);

#ifdef __cplusplus
}
#endif

#endif
