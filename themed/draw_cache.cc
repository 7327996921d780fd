/*
 * draw_cache.cc --
 *
 *	Cached element drawing. A pixmap-mode element whose box, state and
 *	redraw key are unchanged is copied from its pixmap, unless it depends
 *	on the pixels below (first key int zero) and something below it was
 *	rendered earlier in the same pass; a box larger than a drawing buffer
 *	is drawn straight into the drawable. Track-mode elements report their
 *	box as rendered only when they changed.
 */

#include "draw_cache.h"
#include "box.h"
#include "errors.h"
#include "glyphs.h"
#include "../core/draw_buffer.h"

#include <climits>
#include <cstdint>

namespace {

/* Pixmaps beyond the protocol's 16-bit sizes are not attempted. */
constexpr int maxPixmapSide = SHRT_MAX;

/*
 * Whether a box is kept in a pixmap of its size: not beyond X's sizes, nor
 * larger than a drawing buffer is made (a box far larger than any screen
 * would cost the server gigabytes and seconds to render whole, where drawn
 * straight into the drawable it is clipped to what can be seen).
 */
bool CacheableSize(Zqs_Box box)
{
    return box.width <= maxPixmapSide && box.height <= maxPixmapSide
	    && int64_t{box.width} * box.height <= kZqMaxDrawBufferPixels;
}

bool RenderedEarlier(const Zqs_DrawContext *context, Zqs_Box box)
{
    for (const Zqs_Box &other : context->rendered) {
	if (ZqsBoxesOverlap(box, other)) {
	    return true;
	}
    }
    return false;
}

GC CopyGC(Zqs_DrawContext *context)
{
    if (context->copyGC == nullptr) {
	XGCValues values;
	values.function = GXcopy;
	values.graphics_exposures = False;
	context->copyGC = Zq_GetGC(context->win, GCFunction | GCGraphicsExposures, &values);
    }
    return context->copyGC;
}

void DrawDirectly(Zqs_DrawContext *context, Zqs_ElementClass *eclass,
	ZqsNodeCache **elementCache, Zqs_Box box, Zqs_State state)
{
    ZqsNodeDrawElement(eclass, context->style, context->record, context->optionTable,
	    context->win, context->drawable, box, state, elementCache);
}

void Record(Zqs_DrawCache *cache, Zqs_Box box, Zqs_State state, const int key[2])
{
    cache->box = box;
    cache->state = state;
    cache->key[0] = key[0];
    cache->key[1] = key[1];
    cache->valid = 1;
}

bool SameLook(const Zqs_DrawCache *cache, Zqs_Box box, Zqs_State state, const int key[2])
{
    return cache->valid && Zqs_BoxEqual(cache->box, box) && cache->state == state
	    && cache->key[0] == key[0] && cache->key[1] == key[1];
}

void RedrawKey(Zqs_DrawContext *context, Zqs_ElementClass *eclass, Zqs_State state,
	Zqs_Box box, int key[2])
{
    Zqs_ElementRedrawKey(eclass, context->style, context->record, context->optionTable,
	    context->win, state, box, key);
}

/* A pixmap of the box's size in the record, re-made when the size changed. */
Pixmap EnsurePixmap(Zqs_DrawContext *context, Zqs_DrawCache *cache, Zqs_Box box)
{
    if (cache->pixmap && (cache->box.width != box.width || cache->box.height != box.height)) {
	Zq_FreePixmap(cache->display, cache->pixmap);
	cache->pixmap = None;
    }
    if (cache->pixmap == None && CacheableSize(box)) {
	cache->pixmap = Zq_GetPixmap(context->display, Zq_WindowId(context->win), box.width,
		box.height, Zq_Depth(context->win));
	cache->display = context->display;
    }
    return cache->pixmap;
}

/*
 * The pixmap path. True when the element was copied or rendered through
 * its pixmap; false (record marked invalid) when no pixmap or GC could be
 * had and the caller must draw another way.
 */
bool DrawThroughPixmap(Zqs_DrawContext *context, Zqs_ElementClass *eclass, Zqs_DrawCache **slot,
	ZqsNodeCache **elementCache, Zqs_Box box, Zqs_State state)
{
    int key[2];
    RedrawKey(context, eclass, state, box, key);
    Zqs_DrawCache *cache = *slot;
    ZqXErrorScope errors(context->display);
    if (cache && SameLook(cache, box, state, key)
	    && (key[0] != 0 || !RenderedEarlier(context, box)) && CopyGC(context)) {
	XCopyArea(context->display, cache->pixmap, context->drawable, context->copyGC, 0, 0,
		static_cast<unsigned>(box.width), static_cast<unsigned>(box.height), box.x, box.y);
	return true;
    }
    if (cache == nullptr) {
	cache = *slot = new Zqs_DrawCache{};
    }
    Pixmap pixmap = EnsurePixmap(context, cache, box);
    GC gc = CopyGC(context);
    if (pixmap == None || gc == nullptr) {
	cache->valid = 0;
	return false;
    }
    auto w = static_cast<unsigned>(box.width), h = static_cast<unsigned>(box.height);
    if (key[0] == 0) {
	XCopyArea(context->display, context->drawable, pixmap, gc, box.x, box.y, w, h, 0, 0);
    }
    size_t glyphsLacking = ZqsGlyphDeferral::NotedNow();
    ZqsNodeDrawElement(eclass, context->style, context->record, context->optionTable,
	    context->win, pixmap, Zqs_MakeBox(0, 0, box.width, box.height), state, elementCache);
    XCopyArea(context->display, pixmap, context->drawable, gc, 0, 0, w, h, box.x, box.y);
    /* An element drawn without a glyph it lacked is not kept for the next draw. */
    if (ZqsGlyphDeferral::NotedNow() == glyphsLacking) {
	Record(cache, box, state, key);
    } else {
	cache->valid = 0;
    }
    context->rendered.push_back(box);
    return true;
}

void DrawTracked(Zqs_DrawContext *context, Zqs_ElementClass *eclass, Zqs_DrawCache **slot,
	ZqsNodeCache **elementCache, Zqs_Box box, Zqs_State state)
{
    int key[2];
    RedrawKey(context, eclass, state, box, key);
    Zqs_DrawCache *cache = *slot;
    if (cache && SameLook(cache, box, state, key)) {
	if (key[0] != 0) {
	    DrawDirectly(context, eclass, elementCache, box, state);
	    return;
	}
	bool earlier = RenderedEarlier(context, box);
	DrawDirectly(context, eclass, elementCache, box, state);
	if (earlier) {
	    Record(cache, box, state, key);
	    context->rendered.push_back(box);
	}
	return;
    }
    DrawDirectly(context, eclass, elementCache, box, state);
    if (cache == nullptr) {
	cache = *slot = new Zqs_DrawCache{};
    }
    Record(cache, box, state, key);
    context->rendered.push_back(box);
}

} // namespace

extern "C" {

void Zqs_SetElementDrawCache(Zqs_ElementClass *eclass, int mode,
	Zqs_ElementRedrawKeyProc *redrawKeyProc)
{
    eclass->drawCacheMode = mode;
    eclass->redrawKeyProc = redrawKeyProc;
}

Zqs_DrawContext *Zqs_CreateDrawContext(Zqs_Style *style, void *record, Zq_OptionTable *table,
	Zq_Window *win, Drawable d)
{
    auto *context = new Zqs_DrawContext{style, record, table, win, d, Zq_Display(win), nullptr, {}};
    context->rendered.reserve(8);
    return context;
}

void Zqs_FreeDrawContext(Zqs_DrawContext *context)
{
    if (context->copyGC) {
	Zq_FreeGC(context->display, context->copyGC);
    }
    delete context;
}

void Zqs_DrawCachedElement(Zqs_DrawContext *context, Zqs_ElementClass *eclass,
	Zqs_DrawCache **slot, ZqsNodeCache **elementCache, Zqs_Box box, Zqs_State state)
{
    if (box.width <= 0 || box.height <= 0) {
	return;
    }
    if ((eclass->drawCacheMode & ZQS_DRAWCACHE_PIXMAP) && Zq_WindowId(context->win)
	    && DrawThroughPixmap(context, eclass, slot, elementCache, box, state)) {
	return;
    }
    if (eclass->drawCacheMode & ZQS_DRAWCACHE_TRACK) {
	DrawTracked(context, eclass, slot, elementCache, box, state);
	return;
    }
    DrawDirectly(context, eclass, elementCache, box, state);
    context->rendered.push_back(box);
}

void Zqs_FreeDrawCache(Zqs_DrawCache *cache)
{
    if (cache == nullptr) {
	return;
    }
    if (cache->pixmap) {
	Zq_FreePixmap(cache->display, cache->pixmap);
    }
    delete cache;
}

} // extern "C"
