/*
 * draw_cache.h --
 *
 *	Cached element drawing: one drawing pass per layout draw, and per layout
 *	node a record of its last drawing. Elements in pixmap mode keep their
 *	image and copy it while box, state and redraw key stay the same;
 *	elements in track mode are drawn every time but tell the pass whether
 *	they changed, so cached elements above them know when to render again.
 */

#ifndef ZQS_DRAW_CACHE_H
#define ZQS_DRAW_CACHE_H

#include "zqs.h"
#include "element.h"

#include <vector>

#define ZQS_DRAWCACHE_PIXMAP 0x1
#define ZQS_DRAWCACHE_TRACK 0x2

/* One drawing pass. */
struct Zqs_DrawContext {
    Zqs_Style *style;
    void *record;
    Zq_OptionTable *optionTable;
    Zq_Window *win;
    Drawable drawable;
    Display *display;
    GC copyGC;			   /* made on first need */
    std::vector<Zqs_Box> rendered; /* boxes rendered in this pass */
};

/* A node's last drawing. */
struct Zqs_DrawCache {
    Pixmap pixmap;
    Display *display;
    Zqs_Box box;
    Zqs_State state;
    int key[2];
    int valid;
};

/* Sets the class's cache mode and redraw-key procedure, right after registration. */
ZQ_EXTERN void Zqs_SetElementDrawCache(Zqs_ElementClass *eclass, int mode,
	Zqs_ElementRedrawKeyProc *redrawKeyProc);

ZQ_EXTERN Zqs_DrawContext *Zqs_CreateDrawContext(Zqs_Style *style, void *record,
	Zq_OptionTable *table, Zq_Window *win, Drawable d);
ZQ_EXTERN void Zqs_FreeDrawContext(Zqs_DrawContext *context);
/* Draws one node's element at the box; *slot is the node's cache record, *elementCache
 * what its element keeps for it. */
ZQ_EXTERN void Zqs_DrawCachedElement(Zqs_DrawContext *context, Zqs_ElementClass *eclass,
	Zqs_DrawCache **slot, ZqsNodeCache **elementCache, Zqs_Box box, Zqs_State state);
ZQ_EXTERN void Zqs_FreeDrawCache(Zqs_DrawCache *cache);

#endif
