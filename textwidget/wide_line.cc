/*
 * wide_line.cc --
 *
 *	Remembers where the characters of one long unwrapped line lie, so that
 *	its display line lays out only the part in view. Edits inside the line
 *	keep what lies before them and shift what lies after them.
 */

#include "display_internal.h"

#include <algorithm>

namespace {

bool Valid(const ZqText *textPtr, const ZqTextWideLine *cache, const ZqTextLine *linePtr)
{
    return cache != nullptr && cache->linePtr == linePtr && !cache->points.empty()
	    && cache->epoch == textPtr->sharedTextPtr->stateEpoch;
}

/* The first point after byte: the first whose x the edit at byte moves. */
std::size_t FirstPointAfter(const ZqTextWideLine *cache, Tcl_Size byte)
{
    auto after = std::upper_bound(cache->points.begin(), cache->points.end(), byte,
	    [](Tcl_Size b, const ZqTextWidePoint &p) { return b < p.byte; });
    return static_cast<std::size_t>(after - cache->points.begin());
}

/*
 * Applies an edit of the bytes [from, to) replaced by inserted bytes to the
 * points; false when the cache cannot follow it (an edit that reaches the
 * line's end, or a second edit elsewhere before the first was measured).
 * The place at the line's start stays; the walk that measures the edit
 * starts there and checks the settings its first character gives.
 */
bool FollowEdit(ZqTextWideLine *cache, Tcl_Size from, Tcl_Size to, Tcl_Size inserted)
{
    if (from < 0 || to < from || to >= cache->bytes) {
	return false;
    }
    std::vector<ZqTextWidePoint> &points = cache->points;
    std::size_t first = FirstPointAfter(cache, from);
    std::size_t gone = FirstPointAfter(cache, to);
    if (cache->shiftFrom >= 0 && static_cast<std::size_t>(cache->shiftFrom) != first) {
	return false;
    }
    points.erase(points.begin() + static_cast<std::ptrdiff_t>(first),
	    points.begin() + static_cast<std::ptrdiff_t>(gone));
    Tcl_Size delta = inserted - (to - from);
    for (std::size_t i = first; i < points.size(); i++) {
	points[i].byte += delta;
	if (points[i].runStart >= to) {
	    points[i].runStart += delta;
	} else if (points[i].runStart > from) {
	    /* The run began inside the bytes replaced: it now begins at the edit. */
	    points[i].runStart = from;
	}
    }
    cache->bytes += delta;
    cache->shiftFrom = static_cast<Tcl_Size>(first);
    return true;
}

} // namespace

ZqTextWideLine *ZqTextWideLineFor(ZqText *textPtr, const ZqTextLine *linePtr)
{
    ZqTextWideLine *cache = textPtr->dInfoPtr ? textPtr->dInfoPtr->wideLine : nullptr;
    return Valid(textPtr, cache, linePtr) ? cache : nullptr;
}

bool ZqTextWideRunStart(ZqText *textPtr, const ZqTextLine *linePtr, Tcl_Size byte,
	Tcl_Size *startPtr, int *xPtr)
{
    const ZqTextWideLine *cache = ZqTextWideLineFor(textPtr, linePtr);
    if (cache == nullptr) {
	return false;
    }
    /*
     * A place opens every run but one that starts right after a tab, and the
     * tab state tells the tabs apart: the last place at or before byte that
     * opens a run, with no tab between them, opens the run of byte.
     */
    std::size_t i = FirstPointAfter(cache, byte);
    if (i == 0) {
	return false;
    }
    Tcl_Size tabIndex = cache->points[i - 1].tabIndex;
    while (i > 0 && cache->points[i - 1].tabIndex == tabIndex) {
	const ZqTextWidePoint &point = cache->points[--i];
	if (point.runOpens) {
	    bool moved = cache->shiftFrom >= 0 && static_cast<Tcl_Size>(i) >= cache->shiftFrom;
	    *startPtr = point.byte;
	    *xPtr = point.x;
	    return !moved;
	}
    }
    return false;
}

ZqTextWideLine *ZqTextWideLineReset(ZqText *textPtr, ZqTextLine *linePtr)
{
    ZqTextWideLine *&cache = textPtr->dInfoPtr->wideLine;
    if (cache == nullptr) {
	cache = new ZqTextWideLine;
    }
    *cache = ZqTextWideLine{};
    cache->linePtr = linePtr;
    cache->epoch = textPtr->sharedTextPtr->stateEpoch;
    return cache;
}

void ZqTextForgetWideLine(ZqText *textPtr)
{
    ZqTextWideLine *cache = textPtr->dInfoPtr ? textPtr->dInfoPtr->wideLine : nullptr;
    if (cache != nullptr) {
	*cache = ZqTextWideLine{};
    }
}

void ZqTextFreeWideLine(ZqTextDInfo *dInfoPtr)
{
    delete dInfoPtr->wideLine;
    dInfoPtr->wideLine = nullptr;
}

void ZqTextWideLineBeforeEdit(ZqSharedText *shared, const ZqTextIndex *fromPtr,
	const ZqTextIndex *toPtr, Tcl_Size inserted)
{
    bool withinLine = toPtr != nullptr && toPtr->linePtr == fromPtr->linePtr;
    for (ZqText *peer = shared->peers; peer; peer = peer->next) {
	ZqTextWideLine *cache = peer->dInfoPtr ? peer->dInfoPtr->wideLine : nullptr;
	if (cache == nullptr) {
	    continue;
	}
	bool kept = withinLine && Valid(peer, cache, fromPtr->linePtr)
		? FollowEdit(cache, fromPtr->byteIndex, toPtr->byteIndex, inserted)
		: withinLine && Valid(peer, cache, cache->linePtr);
	if (!kept) {
	    ZqTextForgetWideLine(peer);
	    continue;
	}
	/* Unusable until the edit is done; its own invalidations forget it. */
	ZqTextHoldCache(cache);
    }
}

void ZqTextWideLineAfterEdit(ZqSharedText *shared)
{
    for (ZqText *peer = shared->peers; peer; peer = peer->next) {
	ZqTextReleaseCache(peer->dInfoPtr ? peer->dInfoPtr->wideLine : nullptr, shared->stateEpoch);
    }
}
