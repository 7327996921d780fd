/*
 * color.cc --
 *
 *	The colour cache of each display: colours shared by name (per screen
 *	and colormap) and by value, their reference counts, the "color"
 *	value type and the text form of a colour.
 */

#include "color.h"
#include "resource_value.h"
#include "objtypes.h"

#include "../core/errors.h"

#include <cstdio>
#include <cstring>

namespace {

/* Key of the by-value table: components, colormap and display. */
struct ValueKey {
    // Tcl hashes and compares the key as raw int words, so no byte may be undefined. The zero
    // field fills the fourth word, which puts the colormap on an 8-byte boundary without hidden
    // padding; the assertion below checks the total of 32 bytes.
    unsigned int red, green, blue, zero;
    Colormap colormap;
    Display *display;
};
static_assert(sizeof(ValueKey) == 8 * sizeof(int), "eight-word key");

// One name buffer per thread. The longest text, "#" with twelve hex digits and the terminator,
// takes 14 bytes.
struct ColorThreadData {
    char nameBuffer[20];
};
Tcl_ThreadDataKey colorDataKey;

// Makes both tables on first use. Code that only searches tests colorsReady instead, so a display
// without colours never gets tables.
void InitColorTables(ZqDisplay *dispPtr)
{
    if (!dispPtr->colorsReady) {
	Tcl_InitHashTable(&dispPtr->colorByName, TCL_STRING_KEYS);
	Tcl_InitHashTable(&dispPtr->colorByValue, sizeof(ValueKey) / sizeof(int));
	dispPtr->colorsReady = 1;
    }
}

// A pixel value has a meaning only within its colormap, so records under one name are told apart
// by screen and colormap.
bool Matches(const ZqColor *c, Zq_Window *win)
{
    return c->screen == Zq_Screen(win) && c->colormap == Zq_Colormap(win);
}

/* Fills the generic part of a record that the X11 half allocated. */
void FillRecord(ZqColor *c, Zq_Window *win, int type, Tcl_HashEntry *entry)
{
    c->magic = ZQ_COLOR_MAGIC;
    c->gc = None;
    c->screen = Zq_Screen(win);
    c->colormap = Zq_Colormap(win);
    c->visual = Zq_Visual(win);
    // The first reference belongs to the caller that asked for the colour.
    c->resourceRefCount = 1;
    c->objRefCount = 0;
    c->type = type;
    // The back pointer lets Zq_FreeColor find the table entry without knowing the name or key.
    c->hashPtr = entry;
    c->nextPtr = nullptr;
}

/* Turns a value into a "color" value with no cached colour, if needed. */
void InitColorObj(Tcl_Obj *objPtr)
{
    if (objPtr->typePtr == &zqColorObjType) {
	return;
    }
    // The string is made before the old representation is dropped, because a colour value cannot
    // rebuild its text from the record.
    Tcl_GetString(objPtr);
    if (objPtr->typePtr != nullptr && objPtr->typePtr->freeIntRepProc != nullptr) {
	objPtr->typePtr->freeIntRepProc(objPtr);
    }
    objPtr->typePtr = &zqColorObjType;
    objPtr->internalRep.twoPtrValue.ptr1 = nullptr;
}

// The slot for the cached colour, returned by reference so that callers can replace it.
// InitColorObj must have run on the value first.
ZqColor *&CachedColor(Tcl_Obj *objPtr)
{
    return reinterpret_cast<ZqColor *&>(objPtr->internalRep.twoPtrValue.ptr1);
}

/* Drops the value's hold on a record, freeing it when nobody is left. */
void DropValueRef(ZqColor *c)
{
    // The record is freed only when no value and no resource user is left; after Zq_FreeColor the
    // last value to let go does it here.
    c->objRefCount--;
    if (c->objRefCount == 0 && c->resourceRefCount == 0) {
	Tcl_Free(c);
    }
}

ZqColor *FindInChain(ZqColor *first, Zq_Window *win)
{
    for (ZqColor *c = first; c; c = c->nextPtr) {
	if (Matches(c, win)) {
	    return c;
	}
    }
    return nullptr;
}

/* Unlinks a record from the chain of its table entry. */
void UnlinkColor(ZqColor *colorPtr)
{
    auto *first = static_cast<ZqColor *>(Tcl_GetHashValue(colorPtr->hashPtr));
    if (first == colorPtr) {
	// The entry goes with its last record, so a name in the table has at least one colour.
	// By-value entries hold a single record and always take this path.
	if (colorPtr->nextPtr == nullptr) {
	    Tcl_DeleteHashEntry(colorPtr->hashPtr);
	} else {
	    Tcl_SetHashValue(colorPtr->hashPtr, colorPtr->nextPtr);
	}
    } else {
	while (first->nextPtr != colorPtr) {
	    first = first->nextPtr;
	}
	first->nextPtr = colorPtr->nextPtr;
    }
    colorPtr->hashPtr = nullptr;
    colorPtr->nextPtr = nullptr;
}

} // namespace

extern "C" {

const Tcl_ObjType zqColorObjType = {
	"color", ZqFreeRecordRep<ZqColor>, ZqDupRecordRep<ZqColor>, nullptr, nullptr,
	TCL_OBJTYPE_V1(ZqOneElementLength)};

// Looks for the name under the window's screen and colormap and adds a reference, or else
// allocates the colour and puts it at the head of the name's chain. On failure it returns null
// with an error set. Each success needs one Zq_FreeColor.
ZqColor *Zq_GetColor(Tcl_Interp *interp, Zq_Window *win, const char *name)
{
    ZqDisplay *dispPtr = win->dispPtr;
    InitColorTables(dispPtr);
    int isNew = 0;
    Tcl_HashEntry *entry = Tcl_CreateHashEntry(&dispPtr->colorByName, name, &isNew);
    ZqColor *first = isNew ? nullptr : static_cast<ZqColor *>(Tcl_GetHashValue(entry));
    if (ZqColor *existing = FindInChain(first, win)) {
	existing->resourceRefCount++;
	return existing;
    }
    ZqColor *c = ZqpGetColor(win, name);
    if (c == nullptr) {
	// A name starting with # is numeric and can only be malformed, while another one is a lookup
	// that failed; the error codes let scripts tell the two apart.
	if (name[0] == '#') {
	    ZqSetError(interp, {"ZQ", "VALUE", "COLOR"}, "invalid color name \"%s\"", name);
	} else {
	    ZqSetError(interp, {"ZQ", "LOOKUP", "COLOR", name},
		    "unknown color name \"%s\"", name);
	}
	// Only an entry made by this call is removed; an older one still has colours for other screens
	// or colormaps.
	if (isNew) {
	    Tcl_DeleteHashEntry(entry);
	}
	return nullptr;
    }
    FillRecord(c, win, ZQ_COLOR_BY_NAME, entry);
    c->nextPtr = first;
    Tcl_SetHashValue(entry, c);
    return c;
}

// Shares colours by their red, green and blue components. The pixel in colorPtr is not part of the
// key, and these colours are kept apart from those obtained by name.
ZqColor *Zq_GetColorByValue(Zq_Window *win, const XColor *colorPtr)
{
    ZqDisplay *dispPtr = win->dispPtr;
    InitColorTables(dispPtr);
    // Zeroing the whole key matters, as the zero field is hashed along with the rest.
    ValueKey key{};
    key.red = colorPtr->red;
    key.green = colorPtr->green;
    key.blue = colorPtr->blue;
    key.colormap = Zq_Colormap(win);
    key.display = Zq_Display(win);
    int isNew = 0;
    Tcl_HashEntry *entry = Tcl_CreateHashEntry(&dispPtr->colorByValue,
	    reinterpret_cast<const char *>(&key), &isNew);
    if (!isNew) {
	auto *c = static_cast<ZqColor *>(Tcl_GetHashValue(entry));
	c->resourceRefCount++;
	return c;
    }
    ZqColor *c = ZqpGetColorByValue(win, colorPtr);
    FillRecord(c, win, ZQ_COLOR_BY_VALUE, entry);
    Tcl_SetHashValue(entry, c);
    return c;
}

// A live colour obtained by name returns the table's own key, which lasts as long as the entry.
// Other colours, dead records included, are formatted into the thread's buffer, which the next
// such call overwrites.
const char *Zq_NameOfColor(ZqColor *colorPtr)
{
    if (colorPtr->magic == ZQ_COLOR_MAGIC && colorPtr->type == ZQ_COLOR_BY_NAME
	    && colorPtr->hashPtr != nullptr) {
	ZqDisplay *dispPtr = ZqGetDisplay(DisplayOfScreen(colorPtr->screen));
	return static_cast<const char *>(Tcl_GetHashKey(&dispPtr->colorByName,
		colorPtr->hashPtr));
    }
    auto *tsd = static_cast<ColorThreadData *>(
	    Tcl_GetThreadData(&colorDataKey, sizeof(ColorThreadData)));
    unsigned r = colorPtr->color.red, g = colorPtr->color.green, b = colorPtr->color.blue;
    // The short form is used only if in each component the high and low bytes agree, so no
    // precision is lost: ffff, 8080, 0000 becomes #ff8000, but a component of 1234 forces the
    // twelve-digit form.
    if ((r >> 8) == (r & 0xff) && (g >> 8) == (g & 0xff) && (b >> 8) == (b & 0xff)) {
	std::snprintf(tsd->nameBuffer, sizeof(tsd->nameBuffer), "#%02x%02x%02x",
		r & 0xff, g & 0xff, b & 0xff);
    } else {
	std::snprintf(tsd->nameBuffer, sizeof(tsd->nameBuffer), "#%04x%04x%04x", r, g, b);
    }
    return tsd->nameBuffer;
}

GC Zq_GCForColor(ZqColor *colorPtr, Drawable drawable)
{
    if (colorPtr->magic != ZQ_COLOR_MAGIC) {
	Tcl_Panic("Zq_GCForColor called with bogus color");
    }
    // The GC is made once and then shared by later callers. X ties it to the root and depth of the
    // drawable given on that first call.
    if (colorPtr->gc == None) {
	XGCValues values;
	values.foreground = colorPtr->color.pixel;
	colorPtr->gc = XCreateGC(DisplayOfScreen(colorPtr->screen), drawable,
		GCForeground, &values);
    }
    return colorPtr->gc;
}

void Zq_FreeColor(ZqColor *colorPtr)
{
    if (colorPtr->magic != ZQ_COLOR_MAGIC) {
	Tcl_Panic("Zq_FreeColor called with bogus color");
    }
    // The GC and the X colour go with the last resource reference, even if values still point at
    // the record.
    if (--colorPtr->resourceRefCount > 0) {
	return;
    }
    if (colorPtr->gc != None) {
	XFreeGC(DisplayOfScreen(colorPtr->screen), colorPtr->gc);
	colorPtr->gc = None;
    }
    ZqpFreeColor(colorPtr);
    // Once unlinked, the record can no longer be found by name, so a new request allocates the
    // colour again instead of reviving a dead one.
    UnlinkColor(colorPtr);
    if (colorPtr->objRefCount == 0) {
	Tcl_Free(colorPtr);
    }
}

ZqColor *Zq_AllocColorFromObj(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *objPtr)
{
    InitColorObj(objPtr);
    // Binds this cache's functions to one window and value for the shared template. The ::
    // prefixes reach the file's functions, which the members of the same name would otherwise
    // hide.
    struct {
	Tcl_Interp *interp;
	Zq_Window *win;
	Tcl_Obj *objPtr;
	void DropValueRef(ZqColor *c) { ::DropValueRef(c); }
	bool Matches(const ZqColor *c) { return ::Matches(c, win); }
	ZqColor *FindInChain(ZqColor *first) { return ::FindInChain(first, win); }
	ZqColor *Get() { return Zq_GetColor(interp, win, Tcl_GetString(objPtr)); }
    } ops{interp, win, objPtr};
    return ZqAllocRecordFromValue(CachedColor(objPtr), ops);
}

// Expects a colour already allocated for the window's screen and colormap and panics without one.
// The result carries no new resource reference; only the value's cache and its count are updated.
ZqColor *Zq_GetColorFromObj(Zq_Window *win, Tcl_Obj *objPtr)
{
    InitColorObj(objPtr);
    ZqColor *&cached = CachedColor(objPtr);
    // A zero resource count marks a dead record, whose pixel may no longer be used, so the name is
    // looked up again.
    if (cached != nullptr && cached->resourceRefCount > 0 && Matches(cached, win)) {
	return cached;
    }
    ZqDisplay *dispPtr = win->dispPtr;
    Tcl_HashEntry *entry = dispPtr->colorsReady
	    ? Tcl_FindHashEntry(&dispPtr->colorByName, Tcl_GetString(objPtr))
	    : nullptr;
    ZqColor *c = entry ? FindInChain(static_cast<ZqColor *>(Tcl_GetHashValue(entry)), win)
		       : nullptr;
    if (c == nullptr) {
	Tcl_Panic("Zq_GetColorFromObj called with non-existent color!");
    }
    if (cached != nullptr) {
	DropValueRef(cached);
    }
    cached = c;
    c->objRefCount++;
    return c;
}

void Zq_FreeColorFromObj(Zq_Window *win, Tcl_Obj *objPtr)
{
    // The lookup makes sure the value holds the record, which keeps it in memory through
    // Zq_FreeColor until the value's own hold is dropped on the next line.
    Zq_FreeColor(Zq_GetColorFromObj(win, objPtr));
    ZqFreeRecordRep<ZqColor>(objPtr);
}

// Lists a pair of resource count and value count for each record under the name; an unknown name
// gives an empty result.
Tcl_Obj *ZqDebugColor(Zq_Window *win, const char *name)
{
    Tcl_Obj *result = Tcl_NewObj();
    ZqDisplay *dispPtr = win->dispPtr;
    Tcl_HashEntry *entry = dispPtr->colorsReady
	    ? Tcl_FindHashEntry(&dispPtr->colorByName, name)
	    : nullptr;
    if (entry == nullptr) {
	return result;
    }
    auto *c = static_cast<ZqColor *>(Tcl_GetHashValue(entry));
    if (c == nullptr) {
	Tcl_Panic("ZqDebugColor found empty hash table entry");
    }
    for (; c; c = c->nextPtr) {
	Tcl_Obj *counts[2] = {Tcl_NewWideIntObj(c->resourceRefCount),
		Tcl_NewWideIntObj(c->objRefCount)};
	Tcl_ListObjAppendElement(nullptr, result, Tcl_NewListObj(2, counts));
    }
    return result;
}

Tcl_Obj *Zq_GetSystemDefault(Zq_Window *, const char *, const char *)
{
    return nullptr;
}

/*
 * At display close the server frees every cell; records that values still
 * point at live on as dead records until the values let go. A record's GC
 * is freed here, as its client-side half would otherwise be lost with it
 * (a widget still held when the process exits keeps its colours).
 */
void ZqColorDisplayCleanup(ZqDisplay *dispPtr)
{
    // Runs before the test below, as the stressed-colormap records do not depend on the colour
    // tables.
    ZqFreeStressedColormaps(dispPtr);
    if (!dispPtr->colorsReady) {
	return;
    }
    for (Tcl_HashTable *table : {&dispPtr->colorByName, &dispPtr->colorByValue}) {
	Tcl_HashSearch search;
	for (Tcl_HashEntry *e = Tcl_FirstHashEntry(table, &search); e;
		e = Tcl_NextHashEntry(&search)) {
	    auto *c = static_cast<ZqColor *>(Tcl_GetHashValue(e));
	    while (c) {
		ZqColor *next = c->nextPtr;
		// A zero count tells values that the record is dead and lets DropValueRef free it with the
		// last of them.
		c->resourceRefCount = 0;
		c->hashPtr = nullptr;
		c->nextPtr = nullptr;
		// XFreeGC needs an open connection, so the cleanup has to run before the display is
		// closed.
		if (c->gc != None) {
		    XFreeGC(DisplayOfScreen(c->screen), c->gc);
		    c->gc = None;
		}
		if (c->objRefCount == 0) {
		    Tcl_Free(c);
		}
		c = next;
	    }
	}
	Tcl_DeleteHashTable(table);
    }
    dispPtr->colorsReady = 0;
}

} // extern "C"
