/*
 * color.h --
 *
 *	The shared colour record and the functions the colour cache and its
 *	X11 half use between them. Widgets read the pixel from the head.
 */

#ifndef ZQ_RESOURCES_COLOR_H
#define ZQ_RESOURCES_COLOR_H

#include "zqIntDecls.h"
#include "../core/display.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZQ_COLOR_MAGIC 0x46140277u

enum {
    ZQ_COLOR_BY_NAME = 1,
    ZQ_COLOR_BY_VALUE = 2
};

struct ZqColor {
    XColor color; /* pixel and components, as X sees them */
    unsigned int magic;
    GC gc; /* foreground = this colour, made on demand */
    Screen *screen;
    Colormap colormap;
    Visual *visual;
    Tcl_WideInt resourceRefCount;
    Tcl_WideInt objRefCount;
    int type; /* ZQ_COLOR_BY_NAME or ZQ_COLOR_BY_VALUE */
    Tcl_HashEntry *hashPtr;
    ZqColor *nextPtr; /* same name, other screen or colormap */
};

/* A colormap in which an allocation failed, with its cells as last seen. */
struct ZqStressedCmap {
    Colormap colormap;
    int numColors;
    XColor *colorPtr;
    struct ZqStressedCmap *nextPtr;
};

/* X11 half: new records with the X colour filled in (NULL: unknown name). */
ZqColor *ZqpGetColor(Zq_Window *win, const char *name);
ZqColor *ZqpGetColorByValue(Zq_Window *win, const XColor *colorPtr);
void ZqpFreeColor(ZqColor *colorPtr);

/* Drops every stressed-colormap record of a display. */
void ZqFreeStressedColormaps(ZqDisplay *dispPtr);

/* Releases a display's colour tables when the display closes. */
void ZqColorDisplayCleanup(ZqDisplay *dispPtr);

#ifdef __cplusplus
}
#endif

#endif
