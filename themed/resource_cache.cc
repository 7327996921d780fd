/*
 * resource_cache.cc --
 *
 *	The themed set's resource cache. Element options name fonts, colours
 *	and borders by text; the cache allocates each once per value text,
 *	display connection, visual and colormap, keeps it until the main window
 *	goes, and reports a failing allocation once per key as a background
 *	error without touching the caller's interpreter result.
 */

#include "resource_cache.h"

#include "../core/errors.h"
#include "../images/own_types.h"
#include "../resources/image.h"

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

using CacheContext = ZqsResourceContext;

/* A table key: the value text in a context. Lookups probe with a view of the text. */
struct CacheKey {
    std::string text;
    CacheContext context;
};

struct CacheProbe {
    std::string_view text;
    CacheContext context;
};

struct CacheKeyHash {
    using is_transparent = void;
    size_t operator()(const CacheProbe &probe) const
    {
	size_t h = std::hash<std::string_view>{}(probe.text);
	for (unsigned long part : {static_cast<unsigned long>(probe.context.connection),
		     probe.context.visualId, probe.context.colormap}) {
	    h = (h ^ std::hash<unsigned long>{}(part)) * 1099511628211ULL;
	}
	return h;
    }
    size_t operator()(const CacheKey &key) const
    {
	return (*this)(CacheProbe{key.text, key.context});
    }
};

struct CacheKeyEqual {
    using is_transparent = void;
    static CacheProbe Probe(const CacheKey &key) { return {key.text, key.context}; }
    static CacheProbe Probe(const CacheProbe &probe) { return probe; }
    template <typename A, typename B>
    bool operator()(const A &a, const B &b) const
    {
	CacheProbe pa = Probe(a), pb = Probe(b);
	return pa.text == pb.text && pa.context == pb.context;
    }
};

template <typename Value>
using CacheTable = std::unordered_map<CacheKey, Value, CacheKeyHash, CacheKeyEqual>;

/* The table's slot for the value in the window's context, created empty (null) if new. */
template <typename Value>
Value &CacheSlot(CacheTable<Value> &table, Zq_Window *win, Tcl_Obj *objPtr, bool *isNew)
{
    Tcl_Size length = 0;
    const char *text = Tcl_GetStringFromObj(objPtr, &length);
    CacheProbe probe{std::string_view(text, static_cast<size_t>(length)),
	    ZqsResourceContextOf(win)};
    auto found = table.find(probe);
    *isNew = found == table.end();
    if (*isNew) {
	found = table.emplace(CacheKey{std::string(probe.text), probe.context}, nullptr).first;
    }
    return found->second;
}

/* The cache's copy of a value, and where its resource was allocated. */
struct CacheEntry {
    Tcl_Obj *objPtr;
    Display *display;
    int screenNum;
    Visual *visual;
    Colormap colormap;
};

typedef void *(Allocator)(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *objPtr);
typedef void(Releaser)(Zq_Window *win, Tcl_Obj *objPtr);

void *AllocFont(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *objPtr)
{
    return Zq_AllocFontFromObj(interp, win, objPtr);
}

void *AllocColor(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *objPtr)
{
    return Zq_AllocColorFromObj(interp, win, objPtr);
}

void *AllocBorder(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *objPtr)
{
    return Zq_Alloc3DBorderFromObj(interp, win, objPtr);
}

} // namespace

struct Zqs_ResourceCache {
    Tcl_Interp *interp;
    Zq_Window *mainWindow; /* null until the first lookup */
    CacheTable<CacheEntry *> fontTable;
    CacheTable<CacheEntry *> colorTable;
    CacheTable<CacheEntry *> borderTable;
    CacheTable<Zq_Image> imageTable;
    Tcl_HashTable namedColors; /* name -> "#RRRRGGGGBBBB" value */
    unsigned long generation;  /* see ZqsResourceGeneration */
};

ZqsResourceContext ZqsResourceContextOf(Zq_Window *win)
{
    return {ConnectionNumber(Zq_Display(win)),
	    static_cast<unsigned long>(XVisualIDFromVisual(Zq_Visual(win))),
	    static_cast<unsigned long>(Zq_Colormap(win))};
}

unsigned long ZqsResourceGeneration(Zqs_ResourceCache *cache)
{
    return cache->generation;
}

namespace {

void CacheMainWindowEvent(void *clientData, XEvent *eventPtr);

/* Takes the main window and watches it for destruction, on first use. */
void InitCacheWindow(Zqs_ResourceCache *cache)
{
    if (cache->mainWindow == nullptr) {
	cache->mainWindow = Zq_MainWindow(cache->interp);
	if (cache->mainWindow) {
	    Zq_CreateEventHandler(cache->mainWindow, StructureNotifyMask, CacheMainWindowEvent,
		    cache);
	}
    }
}

/* A registered colour name becomes its hexadecimal text. */
Tcl_Obj *TranslateColor(Zqs_ResourceCache *cache, Tcl_Obj *objPtr)
{
    Tcl_HashEntry *entry = Tcl_FindHashEntry(&cache->namedColors, Tcl_GetString(objPtr));
    return entry ? static_cast<Tcl_Obj *>(Tcl_GetHashValue(entry)) : objPtr;
}

/* Reports the interpreter's error in the background and restores its state. */
void ReportInBackground(Tcl_Interp *interp, Tcl_InterpState saved)
{
    ZqBackgroundError(interp, TCL_ERROR);
    Tcl_RestoreInterpState(interp, saved);
}

Tcl_Obj *CacheAllocate(Zqs_ResourceCache *cache, CacheTable<CacheEntry *> &table,
	Allocator *allocate, Zq_Window *win, Tcl_Obj *objPtr)
{
    bool isNew = false;
    CacheEntry *&slot = CacheSlot(table, win, objPtr, &isNew);
    if (!isNew) {
	return slot ? slot->objPtr : nullptr;
    }
    Tcl_Obj *copy = Tcl_DuplicateObj(objPtr);
    Tcl_IncrRefCount(copy);
    Tcl_InterpState saved = Tcl_SaveInterpState(cache->interp, TCL_OK);
    if (allocate(cache->interp, win, copy) == nullptr) {
	Tcl_DecrRefCount(copy);
	ReportInBackground(cache->interp, saved);
	return nullptr;
    }
    Tcl_DiscardInterpState(saved);
    slot = new CacheEntry{copy, Zq_Display(win), Zq_ScreenNumber(win), Zq_Visual(win),
	    Zq_Colormap(win)};
    return copy;
}

/* Releases the resources of one table through a window record of their display. */
void ClearTable(Zqs_ResourceCache *cache, CacheTable<CacheEntry *> &table, Releaser *release)
{
    for (auto &[key, cached] : table) {
	if (cached == nullptr) {
	    continue;
	}
	if (cache->mainWindow) {
	    Zq_Window scratch = *cache->mainWindow;
	    scratch.display = cached->display;
	    scratch.screenNum = cached->screenNum;
	    scratch.visual = cached->visual;
	    scratch.atts.colormap = cached->colormap;
	    release(&scratch, cached->objPtr);
	}
	Tcl_DecrRefCount(cached->objPtr);
	delete cached;
    }
    table.clear();
}

/* Runs no script: the image types free the uses at idle time. */
void ClearImages(CacheTable<Zq_Image> &table)
{
    for (auto &[key, image] : table) {
	if (image) {
	    ZqFreeImageLater(image);
	}
    }
    table.clear();
}

/* The main window is going: release everything before its display's resources go. */
void CacheMainWindowEvent(void *clientData, XEvent *eventPtr)
{
    if (eventPtr->type != DestroyNotify) {
	return;
    }
    auto *cache = static_cast<Zqs_ResourceCache *>(clientData);
    Zq_DeleteEventHandler(cache->mainWindow, StructureNotifyMask, CacheMainWindowEvent, cache);
    Zqs_ClearCache(cache);
    cache->mainWindow = nullptr;
}

void NullImageChanged(void *, int, int, int, int, int, int)
{
}

} // namespace

extern "C" {

Zqs_ResourceCache *Zqs_CreateResourceCache(Tcl_Interp *interp)
{
    auto *cache = new Zqs_ResourceCache{};
    cache->interp = interp;
    Tcl_InitHashTable(&cache->namedColors, TCL_STRING_KEYS);
    return cache;
}

void Zqs_ClearCache(Zqs_ResourceCache *cache)
{
    cache->generation++;
    ClearTable(cache, cache->fontTable, Zq_FreeFontFromObj);
    ClearTable(cache, cache->colorTable, Zq_FreeColorFromObj);
    ClearTable(cache, cache->borderTable, Zq_Free3DBorderFromObj);
    ClearImages(cache->imageTable);
}

void Zqs_FreeResourceCache(Zqs_ResourceCache *cache)
{
    if (cache->mainWindow) {
	Zq_DeleteEventHandler(cache->mainWindow, StructureNotifyMask, CacheMainWindowEvent, cache);
    }
    Zqs_ClearCache(cache);
    Tcl_HashSearch search;
    for (Tcl_HashEntry *entry = Tcl_FirstHashEntry(&cache->namedColors, &search); entry;
	    entry = Tcl_NextHashEntry(&search)) {
	Tcl_DecrRefCount(static_cast<Tcl_Obj *>(Tcl_GetHashValue(entry)));
    }
    Tcl_DeleteHashTable(&cache->namedColors);
    delete cache;
}

Tcl_Obj *Zqs_UseFont(Zqs_ResourceCache *cache, Zq_Window *win, Tcl_Obj *objPtr)
{
    InitCacheWindow(cache);
    return CacheAllocate(cache, cache->fontTable, AllocFont, win, objPtr);
}

Tcl_Obj *Zqs_UseColor(Zqs_ResourceCache *cache, Zq_Window *win, Tcl_Obj *objPtr)
{
    objPtr = TranslateColor(cache, objPtr);
    InitCacheWindow(cache);
    return CacheAllocate(cache, cache->colorTable, AllocColor, win, objPtr);
}

Tcl_Obj *Zqs_UseBorder(Zqs_ResourceCache *cache, Zq_Window *win, Tcl_Obj *objPtr)
{
    objPtr = TranslateColor(cache, objPtr);
    InitCacheWindow(cache);
    return CacheAllocate(cache, cache->borderTable, AllocBorder, win, objPtr);
}

Zq_Image Zqs_UseImage(Zqs_ResourceCache *cache, Zq_Window *win, Tcl_Obj *objPtr)
{
    if (!ZqImageOfOwnType(cache->interp, Tcl_GetString(objPtr))) {
	return nullptr;
    }
    InitCacheWindow(cache);
    bool isNew = false;
    Zq_Image &slot = CacheSlot(cache->imageTable, win, objPtr, &isNew);
    if (!isNew) {
	return slot;
    }
    Tcl_InterpState saved = Tcl_SaveInterpState(cache->interp, TCL_OK);
    Zq_Image image = Zq_GetImage(cache->interp, win, Tcl_GetString(objPtr), NullImageChanged,
	    nullptr);
    /* A script the image type ran may have cleared the cache or filled the slot: found again. */
    Zq_Image &now = CacheSlot(cache->imageTable, win, objPtr, &isNew);
    if (!isNew && now != nullptr) {
	if (image) {
	    ZqFreeImageLater(image);
	}
	Tcl_DiscardInterpState(saved);
	return now;
    }
    now = image;
    if (image == nullptr) {
	ReportInBackground(cache->interp, saved);
    } else {
	Tcl_DiscardInterpState(saved);
    }
    return image;
}

void Zqs_RegisterNamedColor(Zqs_ResourceCache *cache, const char *colorName,
	const XColor *colorPtr)
{
    cache->generation++;
    char text[16];
    std::snprintf(text, sizeof text, "#%04X%04X%04X", colorPtr->red, colorPtr->green,
	    colorPtr->blue);
    Tcl_Obj *value = Tcl_NewStringObj(text, -1);
    Tcl_IncrRefCount(value);
    int isNew = 0;
    Tcl_HashEntry *entry = Tcl_CreateHashEntry(&cache->namedColors, colorName, &isNew);
    if (!isNew) {
	Tcl_DecrRefCount(static_cast<Tcl_Obj *>(Tcl_GetHashValue(entry)));
    }
    Tcl_SetHashValue(entry, value);
}

} // extern "C"
