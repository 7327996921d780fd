/*
 * line_starts.cc --
 *
 *	Remembers where the display lines of one long logical line start, so
 *	that finding the display line of an index lays out from a nearby start
 *	instead of from the start of the logical line. Edits keep the starts
 *	well before the changed byte.
 */

#include "display_internal.h"

#include <algorithm>
#include <vector>

/*
 * Offsets of consecutive display-line starts of one logical line, from
 * byte 0 on; valid while the shared text's state epoch is the one stored.
 */
struct ZqTextLineStarts {
    ZqTextLine *linePtr = nullptr;
    Tcl_Size epoch = -1;
    ZqTextLine *heldLine = nullptr;	/* set between the two halves of an edit */
    std::vector<Tcl_Size> starts;
};

namespace {

bool Valid(const ZqText *textPtr, const ZqTextLineStarts *cache, const ZqTextLine *linePtr)
{
    return cache != nullptr && cache->linePtr == linePtr && !cache->starts.empty()
	    && cache->epoch == textPtr->sharedTextPtr->stateEpoch;
}

/*
 * How far before an edit a start must lie to stay valid: the layout of a
 * display line looks past its end at most about one further line (for the
 * word it could not fit), so two of the longest lines seen and a little
 * slack are kept clear.
 */
Tcl_Size EditMargin(const std::vector<Tcl_Size> &starts)
{
    Tcl_Size longest = 0;
    for (size_t i = 1; i < starts.size(); i++) {
	longest = std::max(longest, starts[i] - starts[i - 1]);
    }
    return 2 * longest + 64;
}

} // namespace

Tcl_Size ZqTextNearestLineStart(ZqText *textPtr, const ZqTextIndex *indexPtr)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    if (dInfoPtr == nullptr) {
	return 0;
    }
    ZqTextLineStarts *&cache = dInfoPtr->lineStarts;
    if (!Valid(textPtr, cache, indexPtr->linePtr)) {
	if (cache == nullptr) {
	    cache = new ZqTextLineStarts;
	}
	cache->linePtr = indexPtr->linePtr;
	cache->epoch = textPtr->sharedTextPtr->stateEpoch;
	cache->starts.assign(1, 0);
    }
    const std::vector<Tcl_Size> &starts = cache->starts;
    auto after = std::upper_bound(starts.begin(), starts.end(), indexPtr->byteIndex);
    return *(after - 1);
}

void ZqTextNoteLineStart(ZqText *textPtr, const ZqTextIndex *startPtr, Tcl_Size nextStart)
{
    ZqTextLineStarts *cache = textPtr->dInfoPtr ? textPtr->dInfoPtr->lineStarts : nullptr;
    if (Valid(textPtr, cache, startPtr->linePtr) && cache->starts.back() == startPtr->byteIndex
	    && nextStart > startPtr->byteIndex) {
	cache->starts.push_back(nextStart);
    }
}

void ZqTextForgetLineStarts(ZqText *textPtr)
{
    ZqTextLineStarts *cache = textPtr->dInfoPtr ? textPtr->dInfoPtr->lineStarts : nullptr;
    if (cache != nullptr) {
	cache->linePtr = cache->heldLine = nullptr;
	cache->starts.clear();
    }
}

void ZqTextFreeLineStarts(ZqTextDInfo *dInfoPtr)
{
    delete dInfoPtr->lineStarts;
    dInfoPtr->lineStarts = nullptr;
}

void ZqTextLineStartsBeforeEdit(ZqSharedText *shared, const ZqTextIndex *indexPtr,
	bool withinLine)
{
    for (ZqText *peer = shared->peers; peer; peer = peer->next) {
	ZqTextLineStarts *cache = peer->dInfoPtr ? peer->dInfoPtr->lineStarts : nullptr;
	if (!withinLine || !Valid(peer, cache, indexPtr->linePtr)) {
	    ZqTextForgetLineStarts(peer);
	    continue;
	}
	std::vector<Tcl_Size> &starts = cache->starts;
	Tcl_Size keepBelow = indexPtr->byteIndex - EditMargin(starts);
	auto firstDropped = std::upper_bound(starts.begin(), starts.end(), keepBelow);
	starts.erase(std::max(firstDropped, starts.begin() + 1), starts.end());
	/* Unusable until the edit is done; its own invalidations forget it. */
	ZqTextHoldCache(cache);
    }
}

void ZqTextLineStartsAfterEdit(ZqSharedText *shared)
{
    for (ZqText *peer = shared->peers; peer; peer = peer->next) {
	ZqTextReleaseCache(peer->dInfoPtr ? peer->dInfoPtr->lineStarts : nullptr, shared->stateEpoch);
    }
}
