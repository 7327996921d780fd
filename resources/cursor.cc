/*
 * cursor.cc --
 *
 *	The cursor cache: X cursors shared per display by specification or by
 *	bit data, reference-counted, with the "cursor" value type.
 */

#include "cursor.h"
#include "resource_value.h"
#include "bitmap.h"
#include "objtypes.h"

#include "../core/errors.h"

#include <cstdio>
#include <cstring>

namespace {

/* Key of the by-data table. */
struct DataKey {
    // Bit data is matched by address, not by content, so the same bits at another address make a
    // separate cursor. The fields fill 56 bytes without padding, as the assertion below checks,
    // because Tcl hashes the raw words.
    const char *source;
    const char *mask;
    int width, height, xHot, yHot;
    Zq_Uid foreground;
    Zq_Uid background;
    Display *display;
};
static_assert(sizeof(DataKey) == 14 * sizeof(int), "fourteen-word key");

// Makes the three tables together on first use: by specification, by bit data, and by X cursor id.
// The third holds the records of the other two.
void InitCursorTables(ZqDisplay *dispPtr)
{
    if (!dispPtr->cursorsReady) {
	Tcl_InitHashTable(&dispPtr->cursorByName, TCL_STRING_KEYS);
	Tcl_InitHashTable(&dispPtr->cursorByData, sizeof(DataKey) / sizeof(int));
	Tcl_InitHashTable(&dispPtr->cursorById, TCL_ONE_WORD_KEYS);
	dispPtr->cursorsReady = 1;
    }
}

// Enters the cursor under its X id, which is how Zq_FreeCursor and Zq_NameOfCursor get back from
// the bare id to the record. Two records under one id would mix up the counts, hence the panic.
void Register(ZqDisplay *dispPtr, ZqCursor *c, const char *who)
{
    int isNew = 0;
    c->idHashPtr = Tcl_CreateHashEntry(&dispPtr->cursorById,
	    reinterpret_cast<const char *>(c->cursor), &isNew);
    if (!isNew) {
	Tcl_Panic("cursor already registered in %s", who);
    }
    Tcl_SetHashValue(c->idHashPtr, c);
}

ZqCursor *&CachedCursor(Tcl_Obj *objPtr)
{
    if (objPtr->typePtr != &zqCursorObjType) {
	// The text is needed later to look the cursor up, and this type cannot rebuild it, so it is
	// made before the old representation goes.
	Tcl_GetString(objPtr);
	if (objPtr->typePtr && objPtr->typePtr->freeIntRepProc) {
	    objPtr->typePtr->freeIntRepProc(objPtr);
	}
	objPtr->typePtr = &zqCursorObjType;
	objPtr->internalRep.twoPtrValue.ptr1 = nullptr;
    }
    return reinterpret_cast<ZqCursor *&>(objPtr->internalRep.twoPtrValue.ptr1);
}

// Frees the record when the last value lets go, but only if the cursor itself has been released
// already.
void DropValueRef(ZqCursor *c)
{
    if (--c->objRefCount == 0 && c->resourceRefCount == 0) {
	Tcl_Free(c);
    }
}

// Only the display is compared, since an X cursor can be used on all screens of its display.
ZqCursor *FindInChain(ZqCursor *first, Display *display)
{
    for (ZqCursor *c = first; c; c = c->nextPtr) {
	if (c->display == display) {
	    return c;
	}
    }
    return nullptr;
}

/*
 * True (with the error set) when the description takes the cursor from a
 * file the caller may not reach: refused before the caches, so that a
 * cursor another application read from that file is not handed out either.
 */
bool RefuseFileCursor(Tcl_Interp *interp, Zq_Window *win, const char *spec)
{
    // The cheap search for @ comes first, so ordinary specifications need no list parsing.
    if (std::strchr(spec, '@') == nullptr || ZqBitmapFileAllowed(interp, win)) {
	return false;
    }
    Tcl_Size count = 0;
    const char **words = nullptr;
    // Text that is not a valid list is not judged here; it goes on to the normal lookup. The null
    // interpreter keeps the parse error from being reported.
    if (Tcl_SplitList(nullptr, spec, &count, &words) != TCL_OK) {
	return false;
    }
    // Only the first word counts: "@arrow.xbm red" names a file, while an @ further along does
    // not. The test comes before Tcl_Free because the words share one block with the array.
    bool fromFile = count > 0 && words[0][0] == '@';
    Tcl_Free(words);
    if (fromFile) {
	ZqSetError(interp, {"ZQ", "SAFE", "CURSOR_FILE"},
		"cannot get cursor from a file in a safe interpreter");
    }
    return fromFile;
}

/* The cursor a value names on the window's display (no new reference). */
ZqCursor *CursorOfObj(Zq_Window *win, Tcl_Obj *objPtr)
{
    ZqCursor *&cached = CachedCursor(objPtr);
    // A cached record serves only while it is live and on this display; otherwise the
    // specification is looked up again in the display's table.
    if (cached != nullptr && cached->resourceRefCount > 0 && cached->display == win->display) {
	return cached;
    }
    ZqDisplay *dispPtr = win->dispPtr;
    Tcl_HashEntry *entry = dispPtr->cursorsReady
	    ? Tcl_FindHashEntry(&dispPtr->cursorByName, Tcl_GetString(objPtr))
	    : nullptr;
    ZqCursor *c = entry ? FindInChain(static_cast<ZqCursor *>(Tcl_GetHashValue(entry)),
			  win->display)
			: nullptr;
    if (c == nullptr) {
	Tcl_Panic("GetCursorFromObj called with non-existent cursor!");
    }
    // The old record's hold is released before the slot is overwritten. It cannot be c, because a
    // live record on this display has already been returned above.
    if (cached != nullptr) {
	DropValueRef(cached);
    }
    cached = c;
    c->objRefCount++;
    return c;
}

} // namespace

extern "C" {

const Tcl_ObjType zqCursorObjType = {
	"cursor", ZqFreeRecordRep<ZqCursor>, ZqDupRecordRep<ZqCursor>, nullptr, nullptr,
	TCL_OBJTYPE_V1(ZqOneElementLength)};

// Shares one X cursor per specification and display. A hit adds a reference; a miss makes the
// cursor, links it at the head of the chain and registers its id. None means failure, and each
// success needs one Zq_FreeCursor.
Zq_Cursor Zq_GetCursor(Tcl_Interp *interp, Zq_Window *win, const char *spec)
{
    if (RefuseFileCursor(interp, win, spec)) {
	return None;
    }
    ZqDisplay *dispPtr = win->dispPtr;
    InitCursorTables(dispPtr);
    int isNew = 0;
    Tcl_HashEntry *entry = Tcl_CreateHashEntry(&dispPtr->cursorByName, spec, &isNew);
    ZqCursor *first = isNew ? nullptr : static_cast<ZqCursor *>(Tcl_GetHashValue(entry));
    if (ZqCursor *c = FindInChain(first, win->display)) {
	c->resourceRefCount++;
	return c->cursor;
    }
    ZqCursor *c = ZqGetCursorByName(interp, win, spec);
    if (c == nullptr) {
	// An entry left without a record would hold a null pointer, which ZqDebugCursor treats as a
	// broken table.
	if (isNew) {
	    Tcl_DeleteHashEntry(entry);
	}
	return None;
    }
    c->display = win->display;
    c->resourceRefCount = 1;
    c->objRefCount = 0;
    // Records which table hashPtr belongs to; Zq_NameOfCursor relies on it to tell a specification
    // from a binary key.
    c->otherTable = &dispPtr->cursorByName;
    c->hashPtr = entry;
    c->nextPtr = first;
    Tcl_SetHashValue(entry, c);
    Register(dispPtr, c, "Zq_GetCursor");
    return c->cursor;
}

// Shares cursors built from bit data in memory. The whole argument set is the key, so a change of
// size, hot spot or colour gives another cursor.
Zq_Cursor Zq_GetCursorFromData(Tcl_Interp *interp, Zq_Window *win, const char *source,
	const char *mask, int width, int height, int xHot, int yHot,
	const char *fg, const char *bg)
{
    ZqDisplay *dispPtr = win->dispPtr;
    InitCursorTables(dispPtr);
    DataKey key{};
    key.source = source;
    key.mask = mask;
    key.width = width;
    key.height = height;
    key.xHot = xHot;
    key.yHot = yHot;
    // Colour names go in as Uids because the key compares pointers, not text.
    key.foreground = Zq_GetUid(fg);
    key.background = Zq_GetUid(bg);
    key.display = win->display;
    int isNew = 0;
    Tcl_HashEntry *entry = Tcl_CreateHashEntry(&dispPtr->cursorByData,
	    reinterpret_cast<const char *>(&key), &isNew);
    if (!isNew) {
	auto *c = static_cast<ZqCursor *>(Tcl_GetHashValue(entry));
	c->resourceRefCount++;
	return c->cursor;
    }
    XColor fgColor, bgColor;
    // Holds the first colour name that fails to parse; the background is not tried once the
    // foreground has failed.
    const char *bad = nullptr;
    if (!ZqParseColor(win->display, Zq_Colormap(win), fg, &fgColor)) {
	bad = fg;
    } else if (!ZqParseColor(win->display, Zq_Colormap(win), bg, &bgColor)) {
	bad = bg;
    }
    if (bad != nullptr) {
	ZqSetError(interp, {"ZQ", "VALUE", "CURSOR", "COLOR"}, "invalid color name \"%s\"", bad);
	// The entry is certain to be new at this point, as an existing one returned above, so it can
	// be removed without a test.
	Tcl_DeleteHashEntry(entry);
	return None;
    }
    ZqCursor *c = ZqCreateCursorFromData(win, source, mask, width, height, xHot, yHot,
	    fgColor, bgColor);
    if (c == nullptr) {
	Tcl_DeleteHashEntry(entry);
	return None;
    }
    c->resourceRefCount = 1;
    c->objRefCount = 0;
    c->otherTable = &dispPtr->cursorByData;
    c->hashPtr = entry;
    c->nextPtr = nullptr;
    Tcl_SetHashValue(entry, c);
    Register(dispPtr, c, "Zq_GetCursorFromData");
    return c->cursor;
}

// Gives back the specification for a cursor made from one. Cursors from bit data and unknown ids
// get a text such as "cursor id 0x2a" in the display's buffer, which the next such call
// overwrites.
const char *Zq_NameOfCursor(Display *display, Zq_Cursor cursor)
{
    ZqDisplay *dispPtr = ZqGetDisplay(display);
    if (dispPtr == nullptr) {
	return "";
    }
    if (dispPtr->cursorsReady) {
	Tcl_HashEntry *idEntry = Tcl_FindHashEntry(&dispPtr->cursorById,
		reinterpret_cast<const char *>(cursor));
	if (idEntry != nullptr) {
	    auto *c = static_cast<ZqCursor *>(Tcl_GetHashValue(idEntry));
	    if (c->otherTable == &dispPtr->cursorByName) {
		return static_cast<const char *>(Tcl_GetHashKey(c->otherTable, c->hashPtr));
	    }
	}
    }
    std::snprintf(dispPtr->cursorNameBuffer, sizeof(dispPtr->cursorNameBuffer),
	    "cursor id 0x%zx", static_cast<size_t>(cursor));
    return dispPtr->cursorNameBuffer;
}

// Drops one reference by X id and, with the last, removes the record from both tables and frees
// the X cursor. An id that is not registered panics.
void Zq_FreeCursor(Display *display, Zq_Cursor cursor)
{
    ZqDisplay *dispPtr = ZqGetDisplay(display);
    if (dispPtr == nullptr || !dispPtr->cursorsReady) {
	Tcl_Panic("Zq_FreeCursor called before Zq_GetCursor");
    }
    Tcl_HashEntry *idEntry = Tcl_FindHashEntry(&dispPtr->cursorById,
	    reinterpret_cast<const char *>(cursor));
    if (idEntry == nullptr) {
	Tcl_Panic("Zq_FreeCursor received unknown cursor argument");
    }
    auto *c = static_cast<ZqCursor *>(Tcl_GetHashValue(idEntry));
    if (--c->resourceRefCount > 0) {
	return;
    }
    // The id entry has to go as well: if X handed out the same id again, Register would find it
    // taken and panic.
    Tcl_DeleteHashEntry(idEntry);
    auto *first = static_cast<ZqCursor *>(Tcl_GetHashValue(c->hashPtr));
    if (first == c) {
	if (c->nextPtr == nullptr) {
	    Tcl_DeleteHashEntry(c->hashPtr);
	} else {
	    Tcl_SetHashValue(c->hashPtr, c->nextPtr);
	}
    } else {
	while (first->nextPtr != c) {
	    first = first->nextPtr;
	}
	first->nextPtr = c->nextPtr;
    }
    ZqpFreeCursor(c);
    // Values that still point here keep the memory; the zero resource count tells them to look the
    // cursor up again.
    if (c->objRefCount == 0) {
	Tcl_Free(c);
    }
}

Zq_Cursor Zq_AllocCursorFromObj(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *objPtr)
{
    // Zq_GetCursor makes the same check, but the cached paths below return before they reach it.
    if (RefuseFileCursor(interp, win, Tcl_GetString(objPtr))) {
	return None;
    }
    ZqCursor *&cached = CachedCursor(objPtr);
    // A dead record is let go first, since its hashPtr may not be followed below.
    if (cached != nullptr && cached->resourceRefCount == 0) {
	DropValueRef(cached);
	cached = nullptr;
    }
    if (cached != nullptr) {
	if (cached->display == win->display) {
	    cached->resourceRefCount++;
	    return cached->cursor;
	}
	auto *first = static_cast<ZqCursor *>(Tcl_GetHashValue(cached->hashPtr));
	// A plain decrement is enough, because the record has a nonzero resource count here and so
	// cannot become free.
	cached->objRefCount--;
	cached = nullptr;
	if (ZqCursor *c = FindInChain(first, win->display)) {
	    c->resourceRefCount++;
	    c->objRefCount++;
	    cached = c;
	    return c->cursor;
	}
    }
    Zq_Cursor cursor = Zq_GetCursor(interp, win, Tcl_GetString(objPtr));
    if (cursor != None) {
	// Zq_GetCursor returns just the X id, so the record to cache is found through the id table,
	// where a successful call has registered it.
	auto *c = static_cast<ZqCursor *>(Tcl_GetHashValue(Tcl_FindHashEntry(
		&win->dispPtr->cursorById, reinterpret_cast<const char *>(cursor))));
	cached = c;
	c->objRefCount++;
    }
    return cursor;
}

Zq_Cursor Zq_GetCursorFromObj(Zq_Window *win, Tcl_Obj *objPtr)
{
    return CursorOfObj(win, objPtr)->cursor;
}

void Zq_FreeCursorFromObj(Zq_Window *win, Tcl_Obj *objPtr)
{
    // The lookup leaves the value holding the record, so it is still there when the next line
    // drops that hold.
    Zq_FreeCursor(win->display, Zq_GetCursorFromObj(win, objPtr));
    ZqFreeRecordRep<ZqCursor>(objPtr);
}

// Lists a pair of resource count and value count for each record under the specification; an
// unknown one gives an empty result.
Tcl_Obj *ZqDebugCursor(Zq_Window *win, const char *spec)
{
    ZqDisplay *dispPtr = win->dispPtr;
    InitCursorTables(dispPtr);
    Tcl_Obj *result = Tcl_NewObj();
    Tcl_HashEntry *entry = Tcl_FindHashEntry(&dispPtr->cursorByName, spec);
    if (entry == nullptr) {
	return result;
    }
    auto *c = static_cast<ZqCursor *>(Tcl_GetHashValue(entry));
    if (c == nullptr) {
	Tcl_Panic("ZqDebugCursor found empty hash table entry");
    }
    for (; c; c = c->nextPtr) {
	Tcl_Obj *counts[2] = {Tcl_NewWideIntObj(c->resourceRefCount),
		Tcl_NewWideIntObj(c->objRefCount)};
	Tcl_ListObjAppendElement(nullptr, result, Tcl_NewListObj(2, counts));
    }
    return result;
}

/* The server frees the cursors at close; records held by values live on. */
void ZqCursorDisplayCleanup(ZqDisplay *dispPtr)
{
    if (!dispPtr->cursorsReady) {
	return;
    }
    Tcl_HashSearch search;
    // The id table alone is walked, as it has each registered record once, whether it came from a
    // specification or from bit data.
    for (Tcl_HashEntry *e = Tcl_FirstHashEntry(&dispPtr->cursorById, &search); e;
	    e = Tcl_NextHashEntry(&search)) {
	auto *c = static_cast<ZqCursor *>(Tcl_GetHashValue(e));
	// Zero marks the record as dead, so a value that still caches it will not hand out the old id,
	// and DropValueRef frees it with the last value.
	c->resourceRefCount = 0;
	c->hashPtr = c->idHashPtr = nullptr;
	c->nextPtr = nullptr;
	if (c->objRefCount == 0) {
	    Tcl_Free(c);
	}
    }
    Tcl_DeleteHashTable(&dispPtr->cursorByName);
    Tcl_DeleteHashTable(&dispPtr->cursorByData);
    Tcl_DeleteHashTable(&dispPtr->cursorById);
    dispPtr->cursorsReady = 0;
}

} // extern "C"
