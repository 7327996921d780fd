/*
 * resource_cache.h --
 *
 *	The themed set's resource cache: fonts, colours, 3-D borders and image
 *	instances named by element options, allocated once per value text,
 *	display connection, visual and colormap and kept for the application's
 *	life.
 */

#ifndef ZQS_RESOURCE_CACHE_H
#define ZQS_RESOURCE_CACHE_H

#include "zqs.h"

/* Where the cache allocates a value: the display connection, visual id and colormap id. */
struct ZqsResourceContext {
    int connection;
    unsigned long visualId;
    unsigned long colormap;
    bool operator==(const ZqsResourceContext &) const = default;
};
ZqsResourceContext ZqsResourceContextOf(Zq_Window *win);
/* Changes whenever an answer of the cache may change (cleared, colour names registered). */
unsigned long ZqsResourceGeneration(Zqs_ResourceCache *cache);

ZQ_EXTERN Zqs_ResourceCache *Zqs_CreateResourceCache(Tcl_Interp *interp);
ZQ_EXTERN void Zqs_FreeResourceCache(Zqs_ResourceCache *cache);
/* Releases every font, colour, border and image; named colours stay. */
ZQ_EXTERN void Zqs_ClearCache(Zqs_ResourceCache *cache);

/* The cache's copy of the value with the resource allocated, or null (reported once). */
ZQ_EXTERN Tcl_Obj *Zqs_UseFont(Zqs_ResourceCache *cache, Zq_Window *win, Tcl_Obj *objPtr);
ZQ_EXTERN Tcl_Obj *Zqs_UseColor(Zqs_ResourceCache *cache, Zq_Window *win, Tcl_Obj *objPtr);
ZQ_EXTERN Tcl_Obj *Zqs_UseBorder(Zqs_ResourceCache *cache, Zq_Window *win, Tcl_Obj *objPtr);
/*
 * The cache's instance of the named image for the window, or null (reported
 * once). Only images of the library's own types are got (getting one of an
 * extension's type may run scripts): null for others, unreported.
 */
ZQ_EXTERN Zq_Image Zqs_UseImage(Zqs_ResourceCache *cache, Zq_Window *win, Tcl_Obj *objPtr);

/* Makes colour and border values equal to the name use the colour's hexadecimal text. */
ZQ_EXTERN void Zqs_RegisterNamedColor(Zqs_ResourceCache *cache, const char *colorName,
	const XColor *colorPtr);

#endif
