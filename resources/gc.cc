/*
 * gc.cc --
 *
 *	Graphics contexts shared by value: one X GC per display, screen, depth
 *	and complete set of values, reference-counted and never modified by
 *	its users. The last GCs released are kept a while for reuse.
 */

#include "zqIntDecls.h"
#include "../core/display.h"

#include <cstring>

/* While its count is zero a record sits in the display's idle list. */
struct ZqGCRecord {
    GC gc;
    Display *display;
    ZqDisplay *dispPtr;
    Tcl_WideUInt refCount;
    Tcl_HashEntry *valueEntry;
    Tcl_HashEntry *idEntry;
    unsigned long restoreMask; /* the fields a reuse puts back; 0: never kept idle */
    XGCValues values;	       /* normalized, as in the key */
    ZqGCRecord *idleNewer;
    ZqGCRecord *idleOlder;
};

namespace {

using GCRecord = ZqGCRecord;

/* Released GCs kept per display, so that a drawing procedure that gets and
 * frees the same GC on every redraw makes no X requests for it. */
constexpr int kIdleGCLimit = 64;

/* Every field of XGCValues (padding zeroed), then display, screen, depth. */
struct GCKey {
    XGCValues values;
    Display *display;
    int screenNum;
    int depth;
};
static_assert(sizeof(GCKey) == 36 * sizeof(int), "the GC key is 36 words");

enum {
    kGCUnused = 0,
    kGCReady = 1,
    kGCClosed = -1
};

/* Copies the named fields and gives every other field its fixed default. */
void NormalizeValues(unsigned long mask, const XGCValues *in, XGCValues *out)
{
#define FIELD(bit, name, fallback) out->name = (mask & (bit)) ? in->name : (fallback)
    FIELD(GCFunction, function, GXcopy);
    FIELD(GCPlaneMask, plane_mask, 0xffffffffUL);
    FIELD(GCForeground, foreground, 0);
    FIELD(GCBackground, background, 1);
    FIELD(GCLineWidth, line_width, 0);
    FIELD(GCLineStyle, line_style, LineSolid);
    FIELD(GCCapStyle, cap_style, CapButt);
    FIELD(GCJoinStyle, join_style, JoinMiter);
    FIELD(GCFillStyle, fill_style, FillSolid);
    FIELD(GCFillRule, fill_rule, EvenOddRule);
    FIELD(GCArcMode, arc_mode, ArcPieSlice);
    FIELD(GCTile, tile, None);
    FIELD(GCStipple, stipple, None);
    FIELD(GCTileStipXOrigin, ts_x_origin, 0);
    FIELD(GCTileStipYOrigin, ts_y_origin, 0);
    FIELD(GCFont, font, None);
    FIELD(GCSubwindowMode, subwindow_mode, ClipByChildren);
    FIELD(GCGraphicsExposures, graphics_exposures, True);
    FIELD(GCClipXOrigin, clip_x_origin, 0);
    FIELD(GCClipYOrigin, clip_y_origin, 0);
    FIELD(GCClipMask, clip_mask, None);
    FIELD(GCDashOffset, dash_offset, 0);
    FIELD(GCDashList, dashes, 4);
#undef FIELD
}

void InitGCTables(ZqDisplay *dispPtr)
{
    if (dispPtr->gcState == kGCClosed) {
	Tcl_Panic("called GCInit after GCCleanup");
    }
    if (dispPtr->gcState == kGCUnused) {
	Tcl_InitHashTable(&dispPtr->gcByValue, sizeof(GCKey) / sizeof(int));
	Tcl_InitHashTable(&dispPtr->gcById, TCL_ONE_WORD_KEYS);
	dispPtr->gcState = kGCReady;
    }
}

/*
 * The fields a reused GC is reset to, in case its last users changed it
 * (a clip region, dashes, an origin); nothing changes a shared GC's
 * pixmaps or font. Xlib compares them with its copy of the GC and sends
 * only those that differ. A GC that names a pixmap is never kept: a freed
 * pixmap's id may later name another pixmap. A closed font stays on the
 * server for the GCs that name it, and every font opens the same server
 * font, so a GC naming a font is kept.
 */
unsigned long RestoreMask(const XGCValues &values)
{
    if (values.tile != None || values.stipple != None || values.clip_mask != None) {
	return 0;
    }
    unsigned long all = (1UL << (GCLastBit + 1)) - 1;
    return all & ~(GCTile | GCStipple | GCFont);
}

void IdleUnlink(ZqDisplay *dispPtr, GCRecord *rec)
{
    (rec->idleNewer ? rec->idleNewer->idleOlder : dispPtr->gcIdleNewest) = rec->idleOlder;
    (rec->idleOlder ? rec->idleOlder->idleNewer : dispPtr->gcIdleOldest) = rec->idleNewer;
    rec->idleNewer = rec->idleOlder = nullptr;
    dispPtr->gcIdleCount--;
}

/*
 * The GCs last handed out, found again by comparing keys before the value
 * table hashes its 36-word key: drawing procedures ask for the same few
 * GCs over and over. A cache of this thread's displays; a record leaves
 * it when destroyed.
 */
constexpr size_t kRecentGCs = 16;
thread_local GCRecord *recentGCs[kRecentGCs];

size_t RecentSlot(const GCKey &key)
{
    const XGCValues &v = key.values;
    size_t h = v.foreground * 31 + v.background + v.font * 7 + static_cast<size_t>(v.function)
	    + static_cast<size_t>(v.line_width) * 13 + static_cast<size_t>(v.fill_style) * 5
	    + v.tile + v.stipple + v.clip_mask + static_cast<size_t>(v.graphics_exposures) * 3
	    + static_cast<size_t>(key.depth);
    return (h ^ (h >> 7)) % kRecentGCs;
}

const GCKey &KeyOf(ZqDisplay *dispPtr, const GCRecord *rec)
{
    return *reinterpret_cast<const GCKey *>(Tcl_GetHashKey(&dispPtr->gcByValue, rec->valueEntry));
}

/*
 * The record of a GC handed out lately, found among the recent ones
 * without hashing; null when it is not among them. Records leave the
 * recent slots when destroyed, so a slot never names a freed GC.
 */
GCRecord *RecentRecord(Display *display, GC gc)
{
    for (GCRecord *rec : recentGCs) {
	if (rec && rec->gc == gc && rec->display == display) {
	    return rec;
	}
    }
    return nullptr;
}

void ForgetRecent(const GCRecord *rec)
{
    for (GCRecord *&slot : recentGCs) {
	if (slot == rec) {
	    slot = nullptr;
	}
    }
}

void DestroyRecord(GCRecord *rec)
{
    ForgetRecent(rec);
    XFreeGC(rec->display, rec->gc);
    Tcl_DeleteHashEntry(rec->valueEntry);
    Tcl_DeleteHashEntry(rec->idEntry);
    Tcl_Free(rec);
}

/* Keeps a released GC as the newest idle one; the oldest goes past the limit. */
void IdleKeep(ZqDisplay *dispPtr, GCRecord *rec)
{
    rec->idleOlder = dispPtr->gcIdleNewest;
    rec->idleNewer = nullptr;
    (rec->idleOlder ? rec->idleOlder->idleNewer : dispPtr->gcIdleOldest) = rec;
    dispPtr->gcIdleNewest = rec;
    if (++dispPtr->gcIdleCount > kIdleGCLimit) {
	GCRecord *oldest = dispPtr->gcIdleOldest;
	IdleUnlink(dispPtr, oldest);
	DestroyRecord(oldest);
    }
}

/* One more user of an existing GC; an idle one is reset and leaves the list. */
GC Reuse(ZqDisplay *dispPtr, GCRecord *rec)
{
    if (rec->refCount++ == 0) {
	IdleUnlink(dispPtr, rec);
	XChangeGC(rec->display, rec->gc, rec->restoreMask, &rec->values);
    }
    return rec->gc;
}

/* A drawable of the window's depth on its screen; *temporary when made. */
Drawable DrawableForGC(Zq_Window *win, Pixmap *temporary)
{
    *temporary = None;
    if (win->window != None) {
	return win->window;
    }
    Window root = RootWindow(win->display, win->screenNum);
    if (win->depth == DefaultDepth(win->display, win->screenNum)) {
	return root;
    }
    *temporary = XCreatePixmap(win->display, root, 1, 1,
	    static_cast<unsigned>(win->depth));
    return *temporary;
}

} // namespace

extern "C" {

GC Zq_GetGC(Zq_Window *win, unsigned long valueMask, XGCValues *valuePtr)
{
    ZqDisplay *dispPtr = win->dispPtr;
    InitGCTables(dispPtr);
    GCKey key;
    std::memset(&key, 0, sizeof(key));
    NormalizeValues(valueMask, valuePtr, &key.values);
    key.display = win->display;
    key.screenNum = win->screenNum;
    key.depth = win->depth;

    GCRecord *&recent = recentGCs[RecentSlot(key)];
    if (recent && recent->display == key.display
	    && std::memcmp(&KeyOf(dispPtr, recent), &key, sizeof(key)) == 0) {
	return Reuse(dispPtr, recent);
    }
    int isNew = 0;
    Tcl_HashEntry *valueEntry = Tcl_CreateHashEntry(&dispPtr->gcByValue,
	    reinterpret_cast<const char *>(&key), &isNew);
    if (!isNew) {
	recent = static_cast<GCRecord *>(Tcl_GetHashValue(valueEntry));
	return Reuse(dispPtr, recent);
    }
    Pixmap temporary;
    Drawable drawable = DrawableForGC(win, &temporary);
    auto *rec = static_cast<GCRecord *>(Tcl_Alloc(sizeof(GCRecord)));
    rec->gc = XCreateGC(win->display, drawable, valueMask, &key.values);
    rec->display = win->display;
    rec->dispPtr = dispPtr;
    rec->refCount = 1;
    rec->valueEntry = valueEntry;
    rec->restoreMask = RestoreMask(key.values);
    rec->values = key.values;
    rec->idleNewer = rec->idleOlder = nullptr;
    rec->idEntry = Tcl_CreateHashEntry(&dispPtr->gcById,
	    reinterpret_cast<const char *>(rec->gc), &isNew);
    if (!isNew) {
	Tcl_Panic("GC already registered in Zq_GetGC");
    }
    Tcl_SetHashValue(valueEntry, rec);
    Tcl_SetHashValue(rec->idEntry, rec);
    recent = rec;
    if (temporary != None) {
	XFreePixmap(win->display, temporary);
    }
    return rec->gc;
}

void Zq_FreeGC(Display *display, GC gc)
{
    GCRecord *rec = RecentRecord(display, gc);
    ZqDisplay *dispPtr = rec ? rec->dispPtr : ZqGetDisplay(display);
    if (dispPtr == nullptr || dispPtr->gcState == kGCUnused) {
	Tcl_Panic("Zq_FreeGC called before Zq_GetGC");
    }
    if (dispPtr->gcState == kGCClosed) {
	return;
    }
    if (rec == nullptr) {
	Tcl_HashEntry *idEntry =
		Tcl_FindHashEntry(&dispPtr->gcById, reinterpret_cast<const char *>(gc));
	if (idEntry == nullptr) {
	    Tcl_Panic("Zq_FreeGC received unknown gc argument");
	}
	rec = static_cast<GCRecord *>(Tcl_GetHashValue(idEntry));
    }
    if (rec->refCount == 0) {
	/* Kept idle, but released by every user already. */
	Tcl_Panic("Zq_FreeGC received unknown gc argument");
    }
    if (--rec->refCount > 0) {
	return;
    }
    if (rec->restoreMask != 0) {
	IdleKeep(dispPtr, rec);
    } else {
	DestroyRecord(rec);
    }
}

void ZqGCCleanup(ZqDisplay *dispPtr)
{
    if (dispPtr->gcState == kGCReady) {
	Tcl_HashSearch search;
	for (Tcl_HashEntry *e = Tcl_FirstHashEntry(&dispPtr->gcById, &search); e;
		e = Tcl_NextHashEntry(&search)) {
	    DestroyRecord(static_cast<GCRecord *>(Tcl_GetHashValue(e)));
	}
	Tcl_DeleteHashTable(&dispPtr->gcByValue);
	Tcl_DeleteHashTable(&dispPtr->gcById);
	dispPtr->gcIdleNewest = dispPtr->gcIdleOldest = nullptr;
	dispPtr->gcIdleCount = 0;
    }
    dispPtr->gcState = kGCClosed;
}

} // extern "C"
