/*
 * bitmap.cc --
 *
 *	Bitmaps found by name: the ten predefined names, names defined with
 *	Zq_DefineBitmap, X bitmap files named after an at sign, and bitmaps
 *	made straight from bit data. Pixmaps are shared per display and
 *	screen and reference-counted; the "bitmap" value type caches them.
 */

#include "bitmap.h"
#include "resource_value.h"
#include "objtypes.h"
#include "predef_bitmaps.h"

#include "../core/errors.h"
#include "../core/exit_handlers.h"

#include <cstdio>
#include <cstring>

namespace {

// One per thread, zero-filled by Tcl on first use, so initialized starts out false. The table maps
// a name to a ZqPredefBitmap record that this module allocates and frees.
struct BitmapThreadData {
    int initialized;
    Tcl_HashTable predefTable;
};
Tcl_ThreadDataKey bitmapDataKey;

/* Key of the by-data table: source pointer, width and height. */
struct DataKey {
    // The address identifies the data, not its contents: equal bits at two addresses are two keys,
    // and so is one address with two sizes.
    const void *source;
    int width, height;
};
// Tcl hashes and compares such a key as an array of ints, so padding bytes would make equal keys
// differ. An 8-byte pointer and two 4-byte ints give exactly 16 bytes, four words.
static_assert(sizeof(DataKey) == 4 * sizeof(int), "four-word key");

// Each row of bits is padded to whole bytes, so a bitmap 17 wide and 17 high takes 3 bytes a row
// and 51 in all.
struct Predefined {
    const char *name;
    const unsigned char *bits;
    int width, height;
};
const Predefined predefined[] = {
	{"error", zqbits::errorBits, 17, 17},
	{"gray75", zqbits::gray75Bits, 16, 16},
	{"gray50", zqbits::gray50Bits, 16, 16},
	{"gray25", zqbits::gray25Bits, 16, 16},
	{"gray12", zqbits::gray12Bits, 16, 16},
	{"hourglass", zqbits::hourglassBits, 19, 21},
	{"info", zqbits::infoBits, 8, 21},
	{"questhead", zqbits::questheadBits, 20, 22},
	{"question", zqbits::questionBits, 17, 27},
	{"warning", zqbits::warningBits, 6, 19},
};

/* The defined names go with the thread (their data is the definer's). */
void FreePredefTable(void *clientData)
{
    auto *tsd = static_cast<BitmapThreadData *>(clientData);
    Tcl_HashSearch search;
    for (Tcl_HashEntry *e = Tcl_FirstHashEntry(&tsd->predefTable, &search); e;
	    e = Tcl_NextHashEntry(&search)) {
	// Frees only the record; the bits it points to stay with whoever defined the name.
	Tcl_Free(Tcl_GetHashValue(e));
    }
    Tcl_DeleteHashTable(&tsd->predefTable);
    // Lets a later ThreadData call in the same thread build the table again rather than use the
    // deleted one.
    tsd->initialized = 0;
}

// Returns the thread's table of definitions, building it and entering the predefined names on
// first use.
BitmapThreadData *ThreadData()
{
    auto *tsd = static_cast<BitmapThreadData *>(
	    Tcl_GetThreadData(&bitmapDataKey, sizeof(BitmapThreadData)));
    if (!tsd->initialized) {
	// Must be set before the loop below: Zq_DefineBitmap calls ThreadData again, which would
	// otherwise recurse without end.
	tsd->initialized = 1;
	Tcl_InitHashTable(&tsd->predefTable, TCL_STRING_KEYS);
	ZqCreateThreadExitHandler(FreePredefTable, tsd);
	for (const Predefined &p : predefined) {
	    Zq_DefineBitmap(nullptr, p.name, p.bits, p.width, p.height);
	}
    }
    return tsd;
}

// The three tables of a display are made together on first need. Code that only looks things up
// tests bitmapsReady instead of creating them.
void InitDisplayTables(ZqDisplay *dispPtr)
{
    if (!dispPtr->bitmapsReady) {
	Tcl_InitHashTable(&dispPtr->bitmapByName, TCL_STRING_KEYS);
	Tcl_InitHashTable(&dispPtr->bitmapById, TCL_ONE_WORD_KEYS);
	Tcl_InitHashTable(&dispPtr->bitmapByData, sizeof(DataKey) / sizeof(int));
	dispPtr->bitmapsReady = 1;
    }
}

// Bitmaps of one name on one display form a chain, one record per screen, because a pixmap can
// only be used on the screen it was made for. Returns null for an empty chain or when no record
// fits the window.
ZqBitmap *FindInChain(ZqBitmap *first, Zq_Window *win)
{
    for (ZqBitmap *b = first; b; b = b->nextPtr) {
	if (b->display == win->display && b->screenNum == win->screenNum) {
	    return b;
	}
    }
    return nullptr;
}

/*
 * True (with the error set) when the name is of a file the caller may not
 * reach: refused before the caches, so that a bitmap another application
 * read from that file is not handed out either.
 */
bool RefuseFileBitmap(Tcl_Interp *interp, Zq_Window *win, const char *name)
{
    if (name[0] != '@' || ZqBitmapFileAllowed(interp, win)) {
	return false;
    }
    ZqSetError(interp, {"ZQ", "SAFE", "BITMAP_FILE"},
	    "can't specify bitmap with '@' in a safe interpreter");
    return true;
}

/* Makes the pixmap of an at-sign name; None with the error set. */
Pixmap PixmapFromFile(Tcl_Interp *interp, Zq_Window *win, const char *name,
	int *width, int *height)
{
    Tcl_DString buffer;
    // Skips the at sign. On failure Tcl has left its message in the interpreter and the buffer
    // needs no freeing.
    const char *fileName = Tcl_TranslateFileName(interp, name + 1, &buffer);
    if (fileName == nullptr) {
	return None;
    }
    int hotX, hotY;
    char *bits = ZqGetBitmapData(nullptr, nullptr, fileName, width, height, &hotX, &hotY);
    Pixmap pixmap = None;
    if (bits == nullptr) {
	ZqSetError(interp, {"ZQ", "BITMAP", "FILE_ERROR"},
		"error reading bitmap file \"%s\"", fileName);
    } else {
	pixmap = XCreateBitmapFromData(win->display, RootWindow(win->display, win->screenNum),
		bits, static_cast<unsigned>(*width), static_cast<unsigned>(*height));
	Tcl_Free(bits);
    }
    // Comes last because fileName may point into this buffer, and the error message above still
    // reads it.
    Tcl_DStringFree(&buffer);
    return pixmap;
}

/* Makes the pixmap of a defined name; None with the error set. */
Pixmap PixmapFromDefinition(Tcl_Interp *interp, Zq_Window *win, const char *name,
	int *width, int *height)
{
    Tcl_HashEntry *entry = Tcl_FindHashEntry(&ThreadData()->predefTable, name);
    if (entry == nullptr) {
	ZqSetError(interp, {"ZQ", "LOOKUP", "BITMAP", name}, "bitmap \"%s\" not defined", name);
	return None;
    }
    auto *def = static_cast<ZqPredefBitmap *>(Tcl_GetHashValue(entry));
    // Zq_DefineBitmap stores 0 here, so this can only be reached by a record that other code put
    // in the table through ZqGetBitmapPredefTable.
    if (def->native) {
	Tcl_Panic("native bitmap creation failed");
    }
    *width = def->width;
    *height = def->height;
    return XCreateBitmapFromData(win->display, RootWindow(win->display, win->screenNum),
	    static_cast<const char *>(def->source), static_cast<unsigned>(def->width),
	    static_cast<unsigned>(def->height));
}

// Maps a pixmap back to its record. An unknown pixmap is a programming error and panics with the
// name of the public function in who, so callers need no null check.
ZqBitmap *LookupById(Display *display, Pixmap pixmap, const char *who)
{
    ZqDisplay *dispPtr = ZqGetDisplay(display);
    Tcl_HashEntry *entry = (dispPtr && dispPtr->bitmapsReady)
	    ? Tcl_FindHashEntry(&dispPtr->bitmapById, reinterpret_cast<const char *>(pixmap))
	    : nullptr;
    if (entry == nullptr) {
	Tcl_Panic("%s received unknown bitmap argument", who);
    }
    return static_cast<ZqBitmap *>(Tcl_GetHashValue(entry));
}

// Returns the value's own cache slot by reference, so callers can replace the record in place. A
// value of another type is converted first and gets an empty slot; no lookup is done here.
ZqBitmap *&CachedBitmap(Tcl_Obj *objPtr)
{
    if (objPtr->typePtr != &zqBitmapObjType) {
	// The string must exist before the old representation is dropped, since the name can be
	// recovered from nothing else afterwards.
	Tcl_GetString(objPtr);
	if (objPtr->typePtr && objPtr->typePtr->freeIntRepProc) {
	    objPtr->typePtr->freeIntRepProc(objPtr);
	}
	objPtr->typePtr = &zqBitmapObjType;
	objPtr->internalRep.twoPtrValue.ptr1 = nullptr;
    }
    return reinterpret_cast<ZqBitmap *&>(objPtr->internalRep.twoPtrValue.ptr1);
}

// Gives up one value's hold on a record. The memory goes only when no user of the pixmap is left
// either; while resourceRefCount is above 0 the hash tables still point to the record.
void DropValueRef(ZqBitmap *b)
{
    if (--b->objRefCount == 0 && b->resourceRefCount == 0) {
	Tcl_Free(b);
    }
}

/* The bitmap a value names on the window's display (no new reference). */
ZqBitmap *BitmapOfObj(Zq_Window *win, Tcl_Obj *objPtr)
{
    ZqBitmap *&cached = CachedBitmap(objPtr);
    // A record whose resource count has dropped to 0 is dead: its pixmap is gone and its hash
    // pointers may no longer be followed, so the name is looked up afresh.
    if (cached != nullptr && cached->resourceRefCount > 0 && cached->display == win->display) {
	return cached;
    }
    ZqDisplay *dispPtr = win->dispPtr;
    Tcl_HashEntry *entry = dispPtr->bitmapsReady
	    ? Tcl_FindHashEntry(&dispPtr->bitmapByName, Tcl_GetString(objPtr))
	    : nullptr;
    ZqBitmap *found = nullptr;
    if (entry != nullptr) {
	for (auto *b = static_cast<ZqBitmap *>(Tcl_GetHashValue(entry)); b; b = b->nextPtr) {
	    if (b->display == win->display) {
		found = b;
		break;
	    }
	}
    }
    if (found == nullptr) {
	Tcl_Panic("GetBitmapFromObj called with non-existent bitmap!");
    }
    if (cached != nullptr) {
	DropValueRef(cached);
    }
    cached = found;
    found->objRefCount++;
    return found;
}

/*
 * Finds or defines the generated name of a data bitmap. A name that the
 * thread already has (made by another display of this thread, or defined
 * by code) is reused when it holds the same data and skipped otherwise,
 * so displays of one thread never clash.
 */
const char *GeneratedName(Tcl_Interp *interp, ZqDisplay *dispPtr, const void *source,
	int width, int height, char *buffer, size_t size)
{
    Tcl_HashTable *table = &ThreadData()->predefTable;
    while (true) {
	// The serial rises on every try, so the loop moves on past taken names: if _zq1 holds other
	// data, the next pass tries _zq2. The returned pointer is the caller's buffer.
	std::snprintf(buffer, size, "_zq%d", ++dispPtr->bitmapSerial);
	Tcl_HashEntry *entry = Tcl_FindHashEntry(table, buffer);
	if (entry == nullptr) {
	    return Zq_DefineBitmap(interp, buffer, source, width, height) == TCL_OK
		    ? buffer
		    : nullptr;
	}
	auto *def = static_cast<ZqPredefBitmap *>(Tcl_GetHashValue(entry));
	if (def->source == source && def->width == width && def->height == height) {
	    return buffer;
	}
    }
}

} // namespace

extern "C" {

// No string update procedure is needed, because CachedBitmap makes the string before it sets this
// type. Conversion also happens there, so there is no procedure for that either.
const Tcl_ObjType zqBitmapObjType = {
	"bitmap", ZqFreeRecordRep<ZqBitmap>, ZqDupRecordRep<ZqBitmap>, nullptr, nullptr, TCL_OBJTYPE_V0};

// Keeps the source pointer without copying the bits, so they must stay in place as long as the
// name is defined: every new pixmap of the name reads them again. A name can be defined once per
// thread; a second attempt fails and leaves the first intact.
int Zq_DefineBitmap(Tcl_Interp *interp, const char *name, const void *source,
	int width, int height)
{
    BitmapThreadData *tsd = ThreadData();
    int isNew = 0;
    Tcl_HashEntry *entry = Tcl_CreateHashEntry(&tsd->predefTable, name, &isNew);
    if (!isNew) {
	ZqSetError(interp, {"ZQ", "BITMAP", "EXISTS"}, "bitmap \"%s\" is already defined", name);
	return TCL_ERROR;
    }
    auto *def = static_cast<ZqPredefBitmap *>(Tcl_Alloc(sizeof(ZqPredefBitmap)));
    def->source = source;
    def->width = width;
    def->height = height;
    def->native = 0;
    Tcl_SetHashValue(entry, def);
    return TCL_OK;
}

// Both sides must permit it: a safe calling interpreter is refused at once, then the window's
// application must not be safe. If the window has no application interpreter, the answer is yes
// only when the caller passed one.
int ZqBitmapFileAllowed(Tcl_Interp *interp, Zq_Window *win)
{
    if (interp != nullptr && Tcl_IsSafe(interp)) {
	return 0;
    }
    Tcl_Interp *application = Zq_Interp(win);
    return application != nullptr ? !Tcl_IsSafe(application) : interp != nullptr;
}

Tcl_HashTable *ZqGetBitmapPredefTable(void)
{
    return &ThreadData()->predefTable;
}

// Each successful call adds one use, to be matched by one Zq_FreeBitmap. A second request for the
// same name and screen returns the same pixmap without reading the file or definition again.
Pixmap Zq_GetBitmap(Tcl_Interp *interp, Zq_Window *win, const char *name)
{
    if (RefuseFileBitmap(interp, win, name)) {
	return None;
    }
    ThreadData();
    ZqDisplay *dispPtr = win->dispPtr;
    InitDisplayTables(dispPtr);
    int isNew = 0;
    Tcl_HashEntry *nameEntry = Tcl_CreateHashEntry(&dispPtr->bitmapByName, name, &isNew);
    ZqBitmap *first = isNew ? nullptr : static_cast<ZqBitmap *>(Tcl_GetHashValue(nameEntry));
    if (ZqBitmap *b = FindInChain(first, win)) {
	b->resourceRefCount++;
	return b->bitmap;
    }
    int width = 0, height = 0;
    Pixmap pixmap = (name[0] == '@')
	    ? PixmapFromFile(interp, win, name, &width, &height)
	    : PixmapFromDefinition(interp, win, name, &width, &height);
    if (pixmap == None) {
	// Only an entry made by this call is removed. An older one still heads the chain of the same
	// name on other screens.
	if (isNew) {
	    Tcl_DeleteHashEntry(nameEntry);
	}
	return None;
    }
    auto *b = static_cast<ZqBitmap *>(Tcl_Alloc(sizeof(ZqBitmap)));
    b->bitmap = pixmap;
    b->width = width;
    b->height = height;
    b->display = win->display;
    b->screenNum = win->screenNum;
    b->resourceRefCount = 1;
    b->objRefCount = 0;
    b->nameHashPtr = nameEntry;
    b->idHashPtr = Tcl_CreateHashEntry(&dispPtr->bitmapById,
	    reinterpret_cast<const char *>(pixmap), &isNew);
    // The server gives each live pixmap its own id, so an id already in the table means a pixmap
    // was freed without its record.
    if (!isNew) {
	Tcl_Panic("bitmap already registered in Zq_GetBitmap");
    }
    // The new record goes to the front; first is null when the name is new, which ends the chain.
    b->nextPtr = first;
    Tcl_SetHashValue(nameEntry, b);
    Tcl_SetHashValue(b->idHashPtr, b);
    return pixmap;
}

// Turns the data into a generated name and then goes through Zq_GetBitmap, so counting and freeing
// work as for named bitmaps. The name stays in the by-data table after the pixmap is freed, so
// asking for the same data again reuses it.
Pixmap Zq_GetBitmapFromData(Tcl_Interp *interp, Zq_Window *win, const void *source,
	int width, int height)
{
    ZqDisplay *dispPtr = win->dispPtr;
    ThreadData();
    InitDisplayTables(dispPtr);
    DataKey key{};
    key.source = source;
    key.width = width;
    key.height = height;
    int isNew = 0;
    Tcl_HashEntry *entry = Tcl_CreateHashEntry(&dispPtr->bitmapByData,
	    reinterpret_cast<const char *>(&key), &isNew);
    if (isNew) {
	char buffer[32];
	const char *name = GeneratedName(interp, dispPtr, source, width, height,
		buffer, sizeof(buffer));
	if (name == nullptr) {
	    Tcl_DeleteHashEntry(entry);
	    return None;
	}
	// The name lies in a local buffer, while the table entry lasts until the display is cleaned
	// up, so the entry needs its own copy.
	char *copy = static_cast<char *>(Tcl_Alloc(std::strlen(name) + 1));
	std::strcpy(copy, name);
	Tcl_SetHashValue(entry, copy);
    }
    return Zq_GetBitmap(interp, win, static_cast<const char *>(Tcl_GetHashValue(entry)));
}

// Drops one use. At the last one the pixmap is freed and the record leaves both tables, but its
// memory remains while a value still caches it.
void Zq_FreeBitmap(Display *display, Pixmap pixmap)
{
    ZqDisplay *dispPtr = ZqGetDisplay(display);
    if (dispPtr == nullptr || !dispPtr->bitmapsReady) {
	Tcl_Panic("Zq_FreeBitmap called before Zq_GetBitmap");
    }
    ZqBitmap *b = LookupById(display, pixmap, "Zq_FreeBitmap");
    if (--b->resourceRefCount > 0) {
	return;
    }
    XFreePixmap(display, b->bitmap);
    Tcl_DeleteHashEntry(b->idHashPtr);
    auto *first = static_cast<ZqBitmap *>(Tcl_GetHashValue(b->nameHashPtr));
    if (first == b) {
	// The name entry goes with its last record, so an entry never holds an empty chain.
	if (b->nextPtr == nullptr) {
	    Tcl_DeleteHashEntry(b->nameHashPtr);
	} else {
	    Tcl_SetHashValue(b->nameHashPtr, b->nextPtr);
	}
    } else {
	while (first->nextPtr != b) {
	    first = first->nextPtr;
	}
	first->nextPtr = b->nextPtr;
    }
    // A surviving record has resource count 0, which tells BitmapOfObj and Zq_AllocBitmapFromObj
    // to ignore it. The last value to let go frees it.
    if (b->objRefCount == 0) {
	Tcl_Free(b);
    }
}

// The string is the key inside the name table: the caller must not free it, and it lasts only
// until the last bitmap of that name on the display is freed.
const char *Zq_NameOfBitmap(Display *display, Pixmap pixmap)
{
    ZqBitmap *b = LookupById(display, pixmap, "Zq_NameOfBitmap");
    return static_cast<const char *>(
	    Tcl_GetHashKey(&ZqGetDisplay(display)->bitmapByName, b->nameHashPtr));
}

void Zq_SizeOfBitmap(Display *display, Pixmap pixmap, int *widthPtr, int *heightPtr)
{
    ZqBitmap *b = LookupById(display, pixmap, "Zq_SizeOfBitmap");
    *widthPtr = b->width;
    *heightPtr = b->height;
}

// Takes two kinds of reference: a use of the pixmap for the caller on every success, and a hold on
// the record for the value only when its cache changes.
Pixmap Zq_AllocBitmapFromObj(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *objPtr)
{
    // Comes before the cache is consulted, so a value that already caches a file bitmap gives
    // nothing to a caller who may not read files.
    if (RefuseFileBitmap(interp, win, Tcl_GetString(objPtr))) {
	return None;
    }
    ZqBitmap *&cached = CachedBitmap(objPtr);
    if (cached != nullptr && cached->resourceRefCount == 0) {
	DropValueRef(cached);
	cached = nullptr;
    }
    if (cached != nullptr) {
	if (cached->display == win->display && cached->screenNum == win->screenNum) {
	    cached->resourceRefCount++;
	    return cached->bitmap;
	}
	// The cached record is live but for another screen or display. Its chain may hold the right
	// screen already; a chain never spans displays, so for another display the search finds
	// nothing and the name is looked up below.
	auto *first = static_cast<ZqBitmap *>(Tcl_GetHashValue(cached->nameHashPtr));
	// A plain decrement is enough: the record is in use, so this cannot be the moment to free it.
	cached->objRefCount--;
	cached = nullptr;
	if (ZqBitmap *b = FindInChain(first, win)) {
	    b->resourceRefCount++;
	    b->objRefCount++;
	    cached = b;
	    return b->bitmap;
	}
    }
    Pixmap pixmap = Zq_GetBitmap(interp, win, Tcl_GetString(objPtr));
    if (pixmap != None) {
	ZqBitmap *b = LookupById(win->display, pixmap, "Zq_AllocBitmapFromObj");
	cached = b;
	// Zq_GetBitmap has already counted the caller's use, so only the value's hold is added.
	b->objRefCount++;
    }
    return pixmap;
}

Pixmap Zq_GetBitmapFromObj(Zq_Window *win, Tcl_Obj *objPtr)
{
    return BitmapOfObj(win, objPtr)->bitmap;
}

// Ends the caller's use but leaves the value's cache alone. If that was the last use, the value
// keeps a dead record until its next lookup or its own release.
void Zq_FreeBitmapFromObj(Zq_Window *win, Tcl_Obj *objPtr)
{
    Zq_FreeBitmap(win->display, BitmapOfObj(win, objPtr)->bitmap);
}

// The pixmap is not entered in the display's tables, so the caller owns it and frees it with
// XFreePixmap; Zq_FreeBitmap would panic on it. On failure the size and pixmap outputs are left
// unset.
int ZqReadBitmapFile(Display *display, Drawable drawable, const char *fileName,
	unsigned int *widthPtr, unsigned int *heightPtr, Pixmap *bitmapPtr,
	int *hotXPtr, int *hotYPtr)
{
    int width, height;
    char *bits = ZqGetBitmapData(nullptr, nullptr, fileName, &width, &height, hotXPtr, hotYPtr);
    if (bits == nullptr) {
	return BitmapFileInvalid;
    }
    *bitmapPtr = XCreateBitmapFromData(display, drawable, bits,
	    static_cast<unsigned>(width), static_cast<unsigned>(height));
    *widthPtr = static_cast<unsigned>(width);
    *heightPtr = static_cast<unsigned>(height);
    Tcl_Free(bits);
    return BitmapSuccess;
}

// Returns one pair per screen, resource count then value count, newest record first; a bitmap with
// two users and one caching value shows as {2 1}. An unknown name gives an empty list.
Tcl_Obj *ZqDebugBitmap(Zq_Window *win, const char *name)
{
    Tcl_Obj *result = Tcl_NewObj();
    ZqDisplay *dispPtr = win->dispPtr;
    Tcl_HashEntry *entry = dispPtr->bitmapsReady
	    ? Tcl_FindHashEntry(&dispPtr->bitmapByName, name)
	    : nullptr;
    if (entry == nullptr) {
	return result;
    }
    auto *b = static_cast<ZqBitmap *>(Tcl_GetHashValue(entry));
    if (b == nullptr) {
	Tcl_Panic("ZqDebugBitmap found empty hash table entry");
    }
    for (; b; b = b->nextPtr) {
	Tcl_Obj *counts[2] = {Tcl_NewIntObj(b->resourceRefCount), Tcl_NewIntObj(b->objRefCount)};
	Tcl_ListObjAppendElement(nullptr, result, Tcl_NewListObj(2, counts));
    }
    return result;
}

/* The server frees the pixmaps; records held by values live on as dead ones. */
void ZqBitmapDisplayCleanup(ZqDisplay *dispPtr)
{
    if (!dispPtr->bitmapsReady) {
	return;
    }
    Tcl_HashSearch search;
    // The by-id table reaches each record exactly once, whatever name chain it is in.
    for (Tcl_HashEntry *e = Tcl_FirstHashEntry(&dispPtr->bitmapById, &search); e;
	    e = Tcl_NextHashEntry(&search)) {
	auto *b = static_cast<ZqBitmap *>(Tcl_GetHashValue(e));
	// Marks the record dead and clears its links, since the tables they point into are deleted
	// below while a value may still hold the record.
	b->resourceRefCount = 0;
	b->nameHashPtr = b->idHashPtr = nullptr;
	b->nextPtr = nullptr;
	if (b->objRefCount == 0) {
	    Tcl_Free(b);
	}
    }
    for (Tcl_HashEntry *e = Tcl_FirstHashEntry(&dispPtr->bitmapByData, &search); e;
	    e = Tcl_NextHashEntry(&search)) {
	// These are the name copies made in Zq_GetBitmapFromData; the definitions behind them belong
	// to the thread and stay.
	Tcl_Free(Tcl_GetHashValue(e));
    }
    Tcl_DeleteHashTable(&dispPtr->bitmapByName);
    Tcl_DeleteHashTable(&dispPtr->bitmapById);
    Tcl_DeleteHashTable(&dispPtr->bitmapByData);
    dispPtr->bitmapsReady = 0;
}

} // extern "C"
