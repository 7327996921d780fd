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

#include <cstdio>
#include <string>

namespace {

/* The cache's copy of a value, and where its resource was allocated. */
struct CacheEntry {
    Tcl_Obj *objPtr;
    Display *display;
    int screenNum;
    Visual *visual;
    Colormap colormap;
};

typedef void *(Allocator)(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *objPtr);
typedef void (Releaser)(Zq_Window *win, Tcl_Obj *objPtr);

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
    Zq_Window *mainWindow;	/* null until the first lookup */
    Tcl_HashTable fontTable;
    Tcl_HashTable colorTable;
    Tcl_HashTable borderTable;
    Tcl_HashTable imageTable;
    Tcl_HashTable namedColors;	/* name -> "#RRRRGGGGBBBB" value */
};

namespace {

void CacheMainWindowEvent(void *clientData, XEvent *eventPtr);

/* The value text with the window's connection number, visual id and colormap id. */
std::string CacheKey(Zq_Window *win, Tcl_Obj *objPtr)
{
    char suffix[80];
    std::snprintf(suffix, sizeof suffix, ",%d,%lu,%lu", ConnectionNumber(Zq_Display(win)),
	    static_cast<unsigned long>(XVisualIDFromVisual(Zq_Visual(win))),
	    static_cast<unsigned long>(Zq_Colormap(win)));
    return std::string(Tcl_GetString(objPtr)) + suffix;
}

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
    Tcl_BackgroundException(interp, TCL_ERROR);
    Tcl_RestoreInterpState(interp, saved);
}

Tcl_Obj *CacheAllocate(Zqs_ResourceCache *cache, Tcl_HashTable *table, Allocator *allocate,
	Zq_Window *win, Tcl_Obj *objPtr)
{
    int isNew = 0;
    Tcl_HashEntry *entry = Tcl_CreateHashEntry(table, CacheKey(win, objPtr).c_str(), &isNew);
    if (!isNew) {
	auto *cached = static_cast<CacheEntry *>(Tcl_GetHashValue(entry));
	return cached ? cached->objPtr : nullptr;
    }
    Tcl_Obj *copy = Tcl_DuplicateObj(objPtr);
    Tcl_IncrRefCount(copy);
    Tcl_InterpState saved = Tcl_SaveInterpState(cache->interp, TCL_OK);
    if (allocate(cache->interp, win, copy) == nullptr) {
	Tcl_DecrRefCount(copy);
	Tcl_SetHashValue(entry, nullptr);
	ReportInBackground(cache->interp, saved);
	return nullptr;
    }
    Tcl_DiscardInterpState(saved);
    auto *cached = new CacheEntry{copy, Zq_Display(win), Zq_ScreenNumber(win), Zq_Visual(win),
	Zq_Colormap(win)};
    Tcl_SetHashValue(entry, cached);
    return copy;
}

/* Releases the resources of one table through a window record of their display. */
void ClearTable(Zqs_ResourceCache *cache, Tcl_HashTable *table, Releaser *release)
{
    Tcl_HashSearch search;
    for (Tcl_HashEntry *entry = Tcl_FirstHashEntry(table, &search); entry;
	    entry = Tcl_NextHashEntry(&search)) {
	auto *cached = static_cast<CacheEntry *>(Tcl_GetHashValue(entry));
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
    Tcl_DeleteHashTable(table);
    Tcl_InitHashTable(table, TCL_STRING_KEYS);
}

void ClearImages(Tcl_HashTable *table)
{
    Tcl_HashSearch search;
    for (Tcl_HashEntry *entry = Tcl_FirstHashEntry(table, &search); entry;
	    entry = Tcl_NextHashEntry(&search)) {
	if (auto image = static_cast<Zq_Image>(Tcl_GetHashValue(entry))) {
	    Zq_FreeImage(image);
	}
    }
    Tcl_DeleteHashTable(table);
    Tcl_InitHashTable(table, TCL_STRING_KEYS);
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
    for (Tcl_HashTable *table : {&cache->fontTable, &cache->colorTable, &cache->borderTable,
	    &cache->imageTable, &cache->namedColors}) {
	Tcl_InitHashTable(table, TCL_STRING_KEYS);
    }
    return cache;
}

void Zqs_ClearCache(Zqs_ResourceCache *cache)
{
    ClearTable(cache, &cache->fontTable, Zq_FreeFontFromObj);
    ClearTable(cache, &cache->colorTable, Zq_FreeColorFromObj);
    ClearTable(cache, &cache->borderTable, Zq_Free3DBorderFromObj);
    ClearImages(&cache->imageTable);
}

void Zqs_FreeResourceCache(Zqs_ResourceCache *cache)
{
    if (cache->mainWindow) {
	Zq_DeleteEventHandler(cache->mainWindow, StructureNotifyMask, CacheMainWindowEvent, cache);
    }
    Zqs_ClearCache(cache);
    for (Tcl_HashTable *table : {&cache->fontTable, &cache->colorTable, &cache->borderTable,
	    &cache->imageTable}) {
	Tcl_DeleteHashTable(table);
    }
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
    return CacheAllocate(cache, &cache->fontTable, AllocFont, win, objPtr);
}

Tcl_Obj *Zqs_UseColor(Zqs_ResourceCache *cache, Zq_Window *win, Tcl_Obj *objPtr)
{
    objPtr = TranslateColor(cache, objPtr);
    InitCacheWindow(cache);
    return CacheAllocate(cache, &cache->colorTable, AllocColor, win, objPtr);
}

Tcl_Obj *Zqs_UseBorder(Zqs_ResourceCache *cache, Zq_Window *win, Tcl_Obj *objPtr)
{
    objPtr = TranslateColor(cache, objPtr);
    InitCacheWindow(cache);
    return CacheAllocate(cache, &cache->borderTable, AllocBorder, win, objPtr);
}

Zq_Image Zqs_UseImage(Zqs_ResourceCache *cache, Zq_Window *win, Tcl_Obj *objPtr)
{
    InitCacheWindow(cache);
    int isNew = 0;
    Tcl_HashEntry *entry = Tcl_CreateHashEntry(&cache->imageTable,
	    CacheKey(win, objPtr).c_str(), &isNew);
    if (!isNew) {
	return static_cast<Zq_Image>(Tcl_GetHashValue(entry));
    }
    Tcl_InterpState saved = Tcl_SaveInterpState(cache->interp, TCL_OK);
    Zq_Image image = Zq_GetImage(cache->interp, win, Tcl_GetString(objPtr), NullImageChanged,
	    nullptr);
    Tcl_SetHashValue(entry, image);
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
