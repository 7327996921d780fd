/*
 * line_starts.cc --
 *
 *	Remembers where the display lines of one long logical line start and
 *	how tall each is, so that finding the display line of an index lays
 *	out from a nearby start instead of from the start of the logical line,
 *	and measuring the line again after an edit lays out only the display
 *	lines the edit changed. Edits keep the starts well before the changed
 *	byte and, moved along, the display lines after it: those are kept as a
 *	shifted view of what the record held, so that an edit copies no more
 *	than the shorter side of the line, and further edits before the line
 *	is laid out again copy nothing. The display lines laid out after one
 *	edit are kept through the next as well, so that measuring the line
 *	while it is typed into takes them instead of laying them out again.
 */

#include "display_internal.h"
#include "../core/int_limits.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

/*
 * Heights of consecutive display lines with their running sums, so that the
 * pixels and shown lines above any of them are read without adding up the
 * lines before it: above[i] sums heights 0 to i - 1, shown[i] and
 * shownLines[i] the positive ones among them and their count.
 */
class HeightList {
public:
    size_t size() const { return heights_.size(); }
    int operator[](size_t i) const { return heights_[i]; }
    Tcl_WideInt PixelsAbove(size_t i) const { return above_[i]; }
    Tcl_WideInt ShownAbove(size_t i) const { return shown_[i]; }
    Tcl_Size ShownLinesAbove(size_t i) const { return shownLines_[i]; }
    void Push(int height)
    {
	heights_.push_back(height);
	above_.push_back(above_.back() + height);
	shown_.push_back(shown_.back() + std::max(height, 0));
	shownLines_.push_back(shownLines_.back() + (height > 0));
    }
    /* Keeps the first count heights, padding with zero heights when there are fewer. */
    void Resize(size_t count)
    {
	if (count > heights_.size()) {
	    while (heights_.size() < count) {
		Push(0);
	    }
	    return;
	}
	heights_.resize(count);
	above_.resize(count + 1);
	shown_.resize(count + 1);
	shownLines_.resize(count + 1);
    }
    void Clear() { Resize(0); }
    /* Becomes the first count heights of another list. */
    void AssignPrefix(const HeightList &from, size_t count)
    {
	heights_.assign(from.heights_.begin(), from.heights_.begin() + count);
	above_.assign(from.above_.begin(), from.above_.begin() + count + 1);
	shown_.assign(from.shown_.begin(), from.shown_.begin() + count + 1);
	shownLines_.assign(from.shownLines_.begin(), from.shownLines_.begin() + count + 1);
    }

private:
    std::vector<int> heights_;
    std::vector<Tcl_WideInt> above_{0};
    std::vector<Tcl_WideInt> shown_{0};
    std::vector<Tcl_Size> shownLines_{0};
};

/* Consecutive display lines: where each starts and how tall it is. */
struct Lines {
    std::vector<Tcl_Size> starts;
    HeightList heights;
};

/*
 * The display lines an edit left after it: lines first to end - 1 of a
 * shared run, each starting shift bytes after the start the run gives.
 */
struct TailView {
    std::shared_ptr<const Lines> base;
    size_t first = 0;
    size_t end = 0;
    Tcl_Size shift = 0;

    bool Empty() const { return first >= end; }
    size_t Size() const { return end - first; }
    Tcl_Size Start(size_t i) const { return base->starts[first + i] + shift; }
    int Height(size_t i) const { return base->heights[first + i]; }
    /* The pixels of the lines from the i-th on. */
    Tcl_WideInt PixelsFrom(size_t i) const
    {
	return base->heights.PixelsAbove(end) - base->heights.PixelsAbove(first + i);
    }
    /* The number of the line that starts at the byte, or -1. */
    Tcl_Size Find(Tcl_Size start) const
    {
	if (Empty()) {
	    return -1;
	}
	auto from = base->starts.begin() + static_cast<Tcl_Size>(first);
	auto to = base->starts.begin() + static_cast<Tcl_Size>(end);
	auto at = std::lower_bound(from, to, start - shift);
	return at == to || *at != start - shift ? -1 : at - from;
    }
    /*
     * Keeps, moved by more, the lines that start at or after byte keepFrom
     * and after byte 0 once moved: the first display line lays out with
     * its own margin and spacing.
     */
    void KeepFrom(Tcl_Size keepFrom, Tcl_Size more)
    {
	if (Empty()) {
	    return;
	}
	Tcl_Size lowest = std::max(keepFrom - shift, 1 - shift - more);
	auto from = base->starts.begin() + static_cast<Tcl_Size>(first);
	auto to = base->starts.begin() + static_cast<Tcl_Size>(end);
	first += std::lower_bound(from, to, lowest) - from;
	shift += more;
    }
};

} // namespace

/*
 * Offsets of consecutive display-line starts of one logical line, from
 * byte 0 on, and the heights of the display lines known so far: heights[i]
 * is the height of the line from starts[i] to starts[i + 1], or, when
 * reachesEnd is set, of the last line (from starts.back() to the end of
 * the logical line). The tail is what an edit left of a record that
 * reached the end: display lines that start after the changed bytes, at
 * their new offsets, each as tall as before, the last ending the logical
 * line. Valid while the shared text's state epoch is the one stored.
 */
struct ZqTextLineStarts {
    ZqTextLine *linePtr = nullptr;
    Tcl_Size epoch = -1;
    ZqTextLine *heldLine = nullptr; /* set between the two halves of an edit */
    std::vector<Tcl_Size> starts;
    HeightList heights;
    Tcl_Size longest = 0; /* the most bytes between two starts since the record began */
    bool reachesEnd = false;
    TailView tail;
    TailView laidOut; /* display lines laid out after an earlier edit, not reaching the end */
};

namespace {

bool Valid(const ZqText *textPtr, const ZqTextLineStarts *cache, const ZqTextLine *linePtr)
{
    return cache != nullptr && cache->linePtr == linePtr && !cache->starts.empty()
	    && cache->epoch == textPtr->sharedTextPtr->stateEpoch;
}

/* Empties the record, byte 0 being the one start known. */
void Restart(ZqTextLineStarts *cache)
{
    cache->starts.assign(1, 0);
    cache->heights.Clear();
    cache->longest = 0;
    cache->reachesEnd = false;
    cache->tail = TailView();
    cache->laidOut = TailView();
}

/* The widget's valid record of the line, begun afresh if it held another. */
ZqTextLineStarts *RecordFor(ZqText *textPtr, ZqTextLine *linePtr)
{
    ZqTextLineStarts *&cache = textPtr->dInfoPtr->lineStarts;
    if (!Valid(textPtr, cache, linePtr)) {
	if (cache == nullptr) {
	    cache = new ZqTextLineStarts;
	}
	cache->linePtr = linePtr;
	cache->epoch = textPtr->sharedTextPtr->stateEpoch;
	Restart(cache);
    }
    return cache;
}

/*
 * How far before an edit a start must lie to stay valid: the layout of a
 * display line looks past its end at most about one further line (for the
 * word it could not fit), so two of the longest lines seen and a little
 * slack are kept clear.
 */
Tcl_Size EditMargin(const ZqTextLineStarts *cache)
{
    return 2 * cache->longest + 64;
}

/* Adds a display line's start after the last one known. */
void PushStart(ZqTextLineStarts *cache, Tcl_Size start)
{
    cache->longest = std::max(cache->longest, start - cache->starts.back());
    cache->starts.push_back(start);
}

/*
 * Makes the display lines of a complete record that start at or after
 * byte keepFrom its tail, moved by shift, and keeps the first keepCount
 * starts. The shorter side is copied: the tail, or the starts kept while
 * the whole run becomes the tail's.
 */
void SplitAtEdit(ZqTextLineStarts *cache, Tcl_Size keepFrom, Tcl_Size shift, size_t keepCount)
{
    size_t end = std::min(cache->starts.size(), cache->heights.size());
    auto base = std::make_shared<Lines>();
    cache->tail = TailView{base, 0, 0, 0};
    size_t first = std::lower_bound(cache->starts.begin(), cache->starts.begin() + end, keepFrom)
	    - cache->starts.begin();
    if (end - std::min(first, end) <= keepCount) {
	base->starts.assign(cache->starts.begin() + first, cache->starts.begin() + end);
	for (size_t i = first; i < end; i++) {
	    base->heights.Push(cache->heights[i]);
	}
	cache->tail.end = base->starts.size();
    } else {
	base->starts = std::move(cache->starts);
	base->heights = std::move(cache->heights);
	cache->starts.assign(base->starts.begin(), base->starts.begin() + keepCount);
	cache->heights.AssignPrefix(base->heights,
		std::min(base->heights.size(), keepCount - 1));
	cache->tail.end = end;
    }
    /* Lines are dropped at the start, not copied, when they come to start the logical line. */
    cache->tail.KeepFrom(keepFrom, shift);
}

/* Keeps the starts well before byte `from` and the heights of the lines between them. */
void KeepStartsBefore(ZqTextLineStarts *cache, Tcl_Size from)
{
    std::vector<Tcl_Size> &starts = cache->starts;
    Tcl_Size keepBelow = from - EditMargin(cache);
    auto firstDropped = std::upper_bound(starts.begin(), starts.end(), keepBelow);
    starts.erase(std::max(firstDropped, starts.begin() + 1), starts.end());
    cache->heights.Resize(std::min(cache->heights.size(), starts.size() - 1));
    cache->reachesEnd = false;
}

/*
 * Keeps, moved by shift, the display lines of an incomplete record that
 * start at or after byte keepFrom (and after byte 0 once moved) as the
 * lines laid out after an edit, in place of those kept from an earlier
 * edit: a layout after this edit is likelier to continue as the latest
 * one. Without such lines the earlier ones stay, moved along.
 */
void KeepLaidOut(ZqTextLineStarts *cache, Tcl_Size keepFrom, Tcl_Size shift)
{
    const std::vector<Tcl_Size> &starts = cache->starts;
    Tcl_Size lowest = std::max<Tcl_Size>(keepFrom, 1 - shift);
    size_t first = std::lower_bound(starts.begin(), starts.end(), lowest) - starts.begin();
    if (first + 1 >= starts.size() || first >= cache->heights.size()) {
	cache->laidOut.KeepFrom(keepFrom, shift);
	return;
    }
    auto base = std::make_shared<Lines>();
    base->starts.assign(starts.begin() + first, starts.end());
    for (size_t i = first; i < cache->heights.size(); i++) {
	base->heights.Push(cache->heights[i]);
    }
    cache->laidOut = TailView{base, 0, base->starts.size(), shift};
}

/*
 * Carries the record over an edit that replaces the bytes from `from` to
 * `to` of its line with `inserted` bytes.
 */
void CarryOverEdit(ZqTextLineStarts *cache, Tcl_Size from, Tcl_Size to, Tcl_Size inserted)
{
    std::vector<Tcl_Size> &starts = cache->starts;
    Tcl_Size shift = inserted - (to - from);
    if (cache->reachesEnd) {
	Tcl_Size keepBelow = from - EditMargin(cache);
	size_t keepCount = std::upper_bound(starts.begin(), starts.end(), keepBelow) - starts.begin();
	SplitAtEdit(cache, to, shift, std::max<size_t>(keepCount, 1));
	cache->laidOut = TailView();
    } else {
	KeepLaidOut(cache, to, shift);
	cache->tail.KeepFrom(to, shift);
    }
    KeepStartsBefore(cache, from);
}

} // namespace

Tcl_Size ZqTextNearestLineStart(ZqText *textPtr, const ZqTextIndex *indexPtr)
{
    if (textPtr->dInfoPtr == nullptr) {
	return 0;
    }
    const std::vector<Tcl_Size> &starts = RecordFor(textPtr, indexPtr->linePtr)->starts;
    auto after = std::upper_bound(starts.begin(), starts.end(), indexPtr->byteIndex);
    return *(after - 1);
}

void ZqTextNoteLineStart(ZqText *textPtr, const ZqTextIndex *startPtr, Tcl_Size nextStart,
	int height)
{
    if (textPtr->dInfoPtr == nullptr) {
	return;
    }
    ZqTextLineStarts *cache = textPtr->dInfoPtr->lineStarts;
    /* The first line of a logical line that wraps begins its record. */
    if (!Valid(textPtr, cache, startPtr->linePtr) && startPtr->byteIndex == 0 && nextStart > 0) {
	cache = RecordFor(textPtr, startPtr->linePtr);
    }
    if (!Valid(textPtr, cache, startPtr->linePtr) || cache->reachesEnd
	    || cache->starts.back() != startPtr->byteIndex) {
	return;
    }
    if (nextStart < 0) {
	cache->heights.Resize(cache->starts.size() - 1);
	cache->heights.Push(height);
	cache->reachesEnd = true;
    } else if (nextStart > startPtr->byteIndex) {
	cache->heights.Resize(cache->starts.size() - 1);
	cache->heights.Push(height);
	PushStart(cache, nextStart);
    }
}

bool ZqTextNoteDisplayLine(ZqText *textPtr, const ZqTextIndex *startPtr,
	const ZqTextIndex *nextPtr, int merged, int height)
{
    if (merged != 0) {
	return false;
    }
    bool last = nextPtr->linePtr != startPtr->linePtr;
    ZqTextNoteLineStart(textPtr, startPtr, last ? -1 : nextPtr->byteIndex, height);
    return !last;
}

ZqTextMeasured ZqTextMeasuredBefore(ZqText *textPtr, ZqTextLine *linePtr)
{
    ZqTextMeasured known = {0, 0, 0};
    const ZqTextLineStarts *cache = textPtr->dInfoPtr ? textPtr->dInfoPtr->lineStarts : nullptr;
    if (!Valid(textPtr, cache, linePtr)) {
	return known;
    }
    /* The last line of a complete record is measured again: it ends the loop. */
    size_t lines = std::min(cache->heights.size(), cache->starts.size() - 1);
    known.pixels = ZqClampToInt(cache->heights.ShownAbove(lines));
    known.displayLines = ZqClampToInt(cache->heights.ShownLinesAbove(lines));
    known.byte = cache->starts[lines];
    return known;
}

Tcl_Size ZqTextRememberedLinesBefore(ZqText *textPtr, const ZqTextIndex *startPtr)
{
    const ZqTextLineStarts *cache = textPtr->dInfoPtr ? textPtr->dInfoPtr->lineStarts : nullptr;
    if (!Valid(textPtr, cache, startPtr->linePtr)) {
	return -1;
    }
    const std::vector<Tcl_Size> &starts = cache->starts;
    auto at = std::lower_bound(starts.begin(), starts.end(), startPtr->byteIndex);
    return at == starts.end() || *at != startPtr->byteIndex ? -1 : at - starts.begin();
}

/* The number of the remembered display line that holds the byte (0 before the first start). */
static size_t LineHolding(const ZqTextLineStarts *cache, Tcl_Size byte)
{
    const std::vector<Tcl_Size> &starts = cache->starts;
    size_t after = std::upper_bound(starts.begin(), starts.end(), byte) - starts.begin();
    return after > 0 ? after - 1 : 0;
}

/* Whether the height of the remembered display line is known (the last one's once it ends the line). */
static bool HeightKnown(const ZqTextLineStarts *cache, size_t line)
{
    return line < cache->heights.size()
	    && (line + 1 != cache->starts.size() || cache->reachesEnd);
}

bool ZqTextRememberedTopAbove(ZqText *textPtr, const ZqTextIndex *indexPtr, int distance,
	Tcl_Size *startPtr, int *hiddenPtr)
{
    const ZqTextLineStarts *cache = textPtr->dInfoPtr ? textPtr->dInfoPtr->lineStarts : nullptr;
    if (!Valid(textPtr, cache, indexPtr->linePtr)) {
	return false;
    }
    const std::vector<Tcl_Size> &starts = cache->starts;
    size_t line = LineHolding(cache, indexPtr->byteIndex);
    /* The index's display line and its height must be known. */
    if (!HeightKnown(cache, line)) {
	return false;
    }
    for (size_t i = line + 1; i-- > 0;) {
	if (cache->heights[i] >= distance) {
	    *startPtr = starts[i];
	    *hiddenPtr = cache->heights[i] - distance;
	    return true;
	}
	distance -= cache->heights[i];
    }
    return false;
}

Tcl_Size ZqTextStartAbove(ZqText *textPtr, const ZqTextIndex *indexPtr, Tcl_WideInt pixels)
{
    const ZqTextLineStarts *cache = textPtr->dInfoPtr ? textPtr->dInfoPtr->lineStarts : nullptr;
    if (!Valid(textPtr, cache, indexPtr->linePtr)) {
	return 0;
    }
    size_t line = std::min(LineHolding(cache, indexPtr->byteIndex), cache->heights.size());
    Tcl_WideInt above = 0;
    while (line > 0 && above < pixels) {
	above += cache->heights[--line];
    }
    return above < pixels ? 0 : cache->starts[line];
}

bool ZqTextRememberedHeight(ZqText *textPtr, const ZqTextIndex *startPtr, int *heightPtr)
{
    Tcl_Size line = ZqTextRememberedLinesBefore(textPtr, startPtr);
    if (line < 0) {
	return false;
    }
    const ZqTextLineStarts *cache = textPtr->dInfoPtr->lineStarts;
    if (!HeightKnown(cache, static_cast<size_t>(line))) {
	return false;
    }
    *heightPtr = cache->heights[static_cast<size_t>(line)];
    return true;
}

bool ZqTextHeightAbove(ZqText *textPtr, const ZqTextIndex *startPtr, Tcl_WideInt *pixelsPtr)
{
    Tcl_Size line = ZqTextRememberedLinesBefore(textPtr, startPtr);
    if (line < 0) {
	return false;
    }
    const HeightList &heights = textPtr->dInfoPtr->lineStarts->heights;
    *pixelsPtr = heights.PixelsAbove(std::min(static_cast<size_t>(line), heights.size()));
    return true;
}

bool ZqTextLastRememberedStart(ZqText *textPtr, ZqTextLine *linePtr, Tcl_Size *startPtr)
{
    const ZqTextLineStarts *cache = textPtr->dInfoPtr ? textPtr->dInfoPtr->lineStarts : nullptr;
    if (!Valid(textPtr, cache, linePtr)) {
	return false;
    }
    *startPtr = cache->starts.back();
    return true;
}

/*
 * The pixels of the display lines from one that starts where a display
 * line of what an edit left after it started: from there on the line lays
 * out as before the edit. False when no such line starts there.
 */
static bool TailHeightBelow(ZqText *textPtr, const ZqTextIndex *startPtr, Tcl_WideInt *pixelsPtr)
{
    const ZqTextLineStarts *cache = textPtr->dInfoPtr ? textPtr->dInfoPtr->lineStarts : nullptr;
    if (!Valid(textPtr, cache, startPtr->linePtr) || cache->reachesEnd) {
	return false;
    }
    Tcl_Size at = cache->tail.Find(startPtr->byteIndex);
    if (at < 0) {
	return false;
    }
    *pixelsPtr = cache->tail.PixelsFrom(static_cast<size_t>(at));
    return true;
}

bool ZqTextHeightBelow(ZqText *textPtr, const ZqTextIndex *startPtr, Tcl_WideInt *pixelsPtr)
{
    Tcl_Size line = ZqTextRememberedLinesBefore(textPtr, startPtr);
    if (line < 0 || !textPtr->dInfoPtr->lineStarts->reachesEnd) {
	return TailHeightBelow(textPtr, startPtr, pixelsPtr);
    }
    const HeightList &heights = textPtr->dInfoPtr->lineStarts->heights;
    size_t first = std::min(static_cast<size_t>(line), heights.size());
    *pixelsPtr = heights.PixelsAbove(heights.size()) - heights.PixelsAbove(first);
    return true;
}

bool ZqTextJoinTail(ZqText *textPtr, ZqTextLine *linePtr, Tcl_Size nextStart,
	ZqTextMeasured *restPtr)
{
    ZqTextLineStarts *cache = textPtr->dInfoPtr ? textPtr->dInfoPtr->lineStarts : nullptr;
    if (!Valid(textPtr, cache, linePtr) || cache->reachesEnd
	    || cache->starts.back() != nextStart) {
	return false;
    }
    const TailView &tail = cache->tail;
    Tcl_Size at = tail.Find(nextStart);
    if (at < 0) {
	return false;
    }
    /* From here on the line lays out as before the edit. */
    size_t first = static_cast<size_t>(at);
    *restPtr = {nextStart, 0, 0};
    cache->heights.Resize(cache->starts.size() - 1);
    for (size_t i = first; i < tail.Size(); i++) {
	if (i > first) {
	    PushStart(cache, tail.Start(i));
	}
	int height = tail.Height(i);
	cache->heights.Push(height);
	if (height > 0) {
	    restPtr->pixels = ZqSatAdd(restPtr->pixels, height);
	    restPtr->displayLines++;
	}
    }
    cache->reachesEnd = true;
    cache->tail = TailView();
    cache->laidOut = TailView();
    return true;
}

Tcl_Size ZqTextTakeLaidOut(ZqText *textPtr, ZqTextLine *linePtr, Tcl_Size nextStart,
	Tcl_Size room, ZqTextMeasured *takenPtr)
{
    ZqTextLineStarts *cache = textPtr->dInfoPtr ? textPtr->dInfoPtr->lineStarts : nullptr;
    if (!Valid(textPtr, cache, linePtr) || cache->reachesEnd || cache->starts.back() != nextStart
	    || room <= 0) {
	return 0;
    }
    const TailView &kept = cache->laidOut;
    Tcl_Size at = kept.Find(nextStart);
    if (at < 0) {
	return 0;
    }
    /* Lines whose height is known, leaving the last start to be laid out from. */
    size_t from = static_cast<size_t>(at);
    size_t heights = kept.base->heights.size();
    size_t known = heights > kept.first ? heights - kept.first : 0;
    size_t stop = std::min({kept.Size() - 1, known, from + static_cast<size_t>(room)});
    if (stop <= from) {
	return 0;
    }
    *takenPtr = {0, 0, 0};
    cache->heights.Resize(cache->starts.size() - 1);
    for (size_t i = from; i < stop; i++) {
	int height = kept.Height(i);
	cache->heights.Push(height);
	PushStart(cache, kept.Start(i + 1));
	if (height > 0) {
	    takenPtr->pixels = ZqSatAdd(takenPtr->pixels, height);
	    takenPtr->displayLines++;
	}
    }
    takenPtr->byte = kept.Start(stop);
    return static_cast<Tcl_Size>(stop - from);
}

ZqTextLine *ZqTextLineStartsLine(ZqText *textPtr)
{
    ZqTextLineStarts *cache = textPtr->dInfoPtr ? textPtr->dInfoPtr->lineStarts : nullptr;
    return cache != nullptr && Valid(textPtr, cache, cache->linePtr) ? cache->linePtr : nullptr;
}

void ZqTextForgetLineStarts(ZqText *textPtr)
{
    ZqTextLineStarts *cache = textPtr->dInfoPtr ? textPtr->dInfoPtr->lineStarts : nullptr;
    if (cache != nullptr) {
	cache->linePtr = cache->heldLine = nullptr;
	cache->starts.clear();
	cache->heights.Clear();
	cache->longest = 0;
	cache->reachesEnd = false;
	cache->tail = TailView();
	cache->laidOut = TailView();
    }
}

void ZqTextFreeLineStarts(ZqTextDInfo *dInfoPtr)
{
    delete dInfoPtr->lineStarts;
    dInfoPtr->lineStarts = nullptr;
}

void ZqTextLineStartsBeforeEdit(ZqSharedText *shared, const ZqTextIndex *fromPtr,
	const ZqTextIndex *toPtr, Tcl_Size inserted)
{
    for (ZqText *peer = shared->peers; peer; peer = peer->next) {
	ZqTextLineStarts *cache = peer->dInfoPtr ? peer->dInfoPtr->lineStarts : nullptr;
	if (toPtr == nullptr || !Valid(peer, cache, fromPtr->linePtr)) {
	    ZqTextForgetLineStarts(peer);
	    continue;
	}
	CarryOverEdit(cache, fromPtr->byteIndex, toPtr->byteIndex, inserted);
	/* Unusable until the edit is done; its own invalidations forget it. */
	ZqTextHoldCache(cache);
    }
}

void ZqTextLineStartsBeforeRestyle(ZqText *textPtr, const ZqTextIndex *fromPtr,
	const ZqTextIndex *toPtr)
{
    ZqTextLineStarts *cache = textPtr->dInfoPtr ? textPtr->dInfoPtr->lineStarts : nullptr;
    if (cache == nullptr || cache->linePtr == nullptr || !Valid(textPtr, cache, cache->linePtr)) {
	return;
    }
    if (fromPtr == nullptr) {
	ZqTextForgetLineStarts(textPtr);
	return;
    }
    if (cache->linePtr == fromPtr->linePtr) {
	/* The display lines after the change may start elsewhere. */
	cache->tail = TailView();
	cache->laidOut = TailView();
	KeepStartsBefore(cache, fromPtr->byteIndex);
	return;
    }
    /*
     * A change that ends at the start of the line reaches its newline
     * before, which may join the line to the one before.
     */
    Tcl_Size line = ZqBTreeLinesTo(textPtr, cache->linePtr);
    if (line > ZqBTreeLinesTo(textPtr, fromPtr->linePtr)
	    && line <= ZqBTreeLinesTo(textPtr, toPtr->linePtr)) {
	ZqTextForgetLineStarts(textPtr);
    }
}

void ZqTextLineStartsKeepAcrossEpoch(ZqSharedText *shared, Tcl_Size oldEpoch)
{
    for (ZqText *peer = shared->peers; peer; peer = peer->next) {
	ZqTextLineStarts *cache = peer->dInfoPtr ? peer->dInfoPtr->lineStarts : nullptr;
	if (cache != nullptr && cache->linePtr != nullptr && cache->epoch == oldEpoch) {
	    cache->epoch = shared->stateEpoch;
	}
    }
}

void ZqTextLineStartsAfterEdit(ZqSharedText *shared)
{
    for (ZqText *peer = shared->peers; peer; peer = peer->next) {
	ZqTextReleaseCache(peer->dInfoPtr ? peer->dInfoPtr->lineStarts : nullptr, shared->stateEpoch);
    }
}
