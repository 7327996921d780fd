/*
 * line_starts.cc --
 *
 *	Remembers where the display lines of one long logical line start and
 *	how tall each is, so that finding the display line of an index lays
 *	out from a nearby start instead of from the start of the logical line,
 *	and measuring the line again after an edit lays out only the display
 *	lines the edit changed. Edits keep the starts well before the changed
 *	byte and, moved along, the display lines after it (the tail). When
 *	measuring after an edit reaches a start of the tail, the record goes
 *	on with the tail as it is, not a copy of it: an edit, and the
 *	measuring after it, move or copy only the display lines laid out
 *	since the edit before, whatever the length of the line; the first
 *	edit after the whole line was measured leaves the display lines
 *	after it where they are, as the tail's back lines. The display
 *	lines laid out after one edit are kept through the next as well, so
 *	that measuring the line while it is typed into takes them instead of
 *	laying them out again. Beside them it remembers where display lines
 *	start in one later line of the group the line begins (joined to it by
 *	elided newlines), as finding the display line of an index there finds
 *	them.
 */

#include "display_internal.h"
#include "../core/int_limits.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

/* Consecutive display lines: where each starts and how tall it is. */
struct Lines {
    std::vector<Tcl_Size> starts;
    std::vector<int> heights;
};

/*
 * Display lines laid out after an earlier edit: lines first to end - 1 of
 * a shared run, each starting shift bytes after the start the run gives.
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

/*
 * The record's own display lines and, after them in the same entries, the
 * lines an edit left in place at the back of the tail. Entries 0 to
 * Starts() - 1 are own lines, each start from byte 0, the first Heights()
 * of them with a height; entries backFirst_ to backEnd_ - 1 are the back
 * lines, each starting backShift_ bytes after its stored start; those
 * between are free. Own lines that would run into the back lines are held
 * after the last entry instead (see jumpAt_). An edit after a complete
 * measuring thus makes the own lines after it the tail's, and the lines
 * laid out again go on, without moving any of them. The sums are running
 * sums of the heights up to and including each entry: the own lines'
 * count from entry 0, the back lines' are read as differences, so that
 * entries written for own lines leave the back lines' sums as they are.
 */
class LineStore {
public:
    size_t Starts() const { return starts_; }
    size_t Heights() const { return heights_; }
    Tcl_Size Start(size_t i) const { return Own(i).start; }
    Tcl_Size LastStart() const { return Own(starts_ - 1).start; }
    int Height(size_t i) const { return Own(i).height; }
    /* The pixels, the pixels shown and the lines shown above own line i (i <= Heights()). */
    Tcl_WideInt PixelsAbove(size_t i) const { return i > 0 ? Own(i - 1).pixels : 0; }
    Tcl_WideInt ShownAbove(size_t i) const { return i > 0 ? Own(i - 1).shown : 0; }
    Tcl_Size ShownLinesAbove(size_t i) const { return i > 0 ? Own(i - 1).shownLines : 0; }
    /* The number of own starts at or before the byte. */
    size_t CountUpTo(Tcl_Size byte) const
    {
	return OwnPrefix(starts_, [byte](const Entry &e) { return e.start <= byte; });
    }
    /* The number of the first `count` own starts that lie before the byte. */
    size_t CountBefore(Tcl_Size byte, size_t count) const
    {
	return OwnPrefix(count, [byte](const Entry &e) { return e.start < byte; });
    }
    /*
     * Adds an own start after the last one. When the back lines follow at
     * once, those the own lines passed are dropped, and if any remain the
     * own lines go on after the last entry (see jumpAt_).
     */
    void PushStart(Tcl_Size start)
    {
	if (jumpAt_ == kNoJump && BackSize() > 0 && starts_ == backFirst_) {
	    BackDrop(BackCountBefore(start));
	    if (BackSize() == 0) {
		ClearBack();
	    } else {
		jumpAt_ = starts_;
		jumpTo_ = entries_.size();
	    }
	}
	size_t at = Phys(starts_);
	if (at >= entries_.size()) {
	    entries_.resize(at + 1);
	}
	entries_[at].start = start;
	starts_++;
    }
    void PopStart()
    {
	starts_--;
	DropUnusedJump();
    }
    /* Gives own line Heights() (one with a start) its height. */
    void PushHeight(int height)
    {
	Entry &e = entries_[Phys(heights_)];
	const Entry *before = heights_ > 0 ? &Own(heights_ - 1) : nullptr;
	e.height = height;
	e.pixels = (before ? before->pixels : 0) + height;
	e.shown = (before ? before->shown : 0) + std::max(height, 0);
	e.shownLines = (before ? before->shownLines : 0) + (height > 0);
	heights_++;
    }
    /* Keeps the first count own heights, padding with zero heights up to the starts. */
    void SetHeights(size_t count)
    {
	while (heights_ < count) {
	    PushHeight(0);
	}
	heights_ = count;
    }
    /* Keeps the first count own starts (and no more heights). */
    void SetStarts(size_t count)
    {
	starts_ = count;
	heights_ = std::min(heights_, count);
	DropUnusedJump();
    }
    /* Empties the own lines (and the back lines), keeping one start at byte 0 when asked. */
    void Reset(bool keepFirst)
    {
	entries_.resize(keepFirst ? 1 : 0);
	if (keepFirst) {
	    entries_[0].start = 0;
	}
	starts_ = keepFirst ? 1 : 0;
	heights_ = 0;
	jumpAt_ = kNoJump;
	ClearBack();
    }

    /* --- The back lines -------------------------------------------------- */

    size_t BackSize() const { return backEnd_ - backFirst_; }
    Tcl_Size BackStart(size_t i) const { return Back(i).start + backShift_; }
    int BackHeight(size_t i) const { return Back(i).height; }
    /* The pixels, the pixels shown and the lines shown from back line i on (none from BackSize()). */
    Tcl_WideInt BackPixelsFrom(size_t i) const
    {
	return i < BackSize() ? Last().pixels - Back(i).pixels + Back(i).height : 0;
    }
    Tcl_WideInt BackShownFrom(size_t i) const
    {
	return i < BackSize() ? Last().shown - Back(i).shown + std::max(Back(i).height, 0) : 0;
    }
    Tcl_Size BackShownLinesFrom(size_t i) const
    {
	return i < BackSize() ? Last().shownLines - Back(i).shownLines + (Back(i).height > 0) : 0;
    }
    /* The number of the back line that starts at the byte, or -1. */
    Tcl_Size BackFind(Tcl_Size start) const
    {
	size_t at = BackCountBefore(start);
	return at < BackSize() && BackStart(at) == start ? static_cast<Tcl_Size>(at) : -1;
    }
    /* The number of back lines that start before the byte, and at or before it. */
    size_t BackCountBefore(Tcl_Size byte) const
    {
	auto from = entries_.begin() + static_cast<Tcl_Size>(backFirst_);
	auto to = entries_.begin() + static_cast<Tcl_Size>(backEnd_);
	return std::lower_bound(from, to, byte - backShift_, BelowStart) - from;
    }
    size_t BackCountUpTo(Tcl_Size byte) const
    {
	auto from = entries_.begin() + static_cast<Tcl_Size>(backFirst_);
	auto to = entries_.begin() + static_cast<Tcl_Size>(backEnd_);
	return std::upper_bound(from, to, byte - backShift_, StartBelow) - from;
    }
    /* Drops the first count back lines. */
    void BackDrop(size_t count) { backFirst_ += std::min(count, BackSize()); }
    void ShiftBack(Tcl_Size more) { backShift_ += more; }
    void ClearBack()
    {
	backFirst_ = backEnd_ = 0;
	backShift_ = 0;
    }
    /*
     * Makes own lines first to end - 1 (each with a height, first > 0)
     * the back lines, unmoved, and the own lines those before them. There
     * must be no back lines yet.
     */
    void MakeBack(size_t first, size_t end)
    {
	Unjump();
	backFirst_ = first;
	backEnd_ = end;
	backShift_ = 0;
	SetStarts(first);
    }

private:
    /* Plain data, so that room is made by moving bytes. */
    struct Entry {
	Tcl_Size start;
	int height;
	Tcl_WideInt pixels;
	Tcl_WideInt shown;
	Tcl_Size shownLines;
    };
    const Entry &Back(size_t i) const { return entries_[backFirst_ + i]; }
    const Entry &Last() const { return entries_[backEnd_ - 1]; }
    static bool StartBelow(Tcl_Size byte, const Entry &e) { return byte < e.start; }
    static bool BelowStart(const Entry &e, Tcl_Size byte) { return e.start < byte; }
    static constexpr size_t kNoJump = static_cast<size_t>(-1);

    /* Where own line i is held. */
    size_t Phys(size_t i) const { return i < jumpAt_ ? i : jumpTo_ + (i - jumpAt_); }
    const Entry &Own(size_t i) const { return entries_[Phys(i)]; }
    /* How many of the first count own lines pass the test, true for a first part of them. */
    template <typename Test>
    size_t OwnPrefix(size_t count, Test test) const
    {
	size_t near = std::min(count, jumpAt_);
	auto begin = entries_.begin();
	size_t n = std::partition_point(begin, begin + static_cast<Tcl_Size>(near), test) - begin;
	if (n < near || count <= near) {
	    return n;
	}
	auto from = begin + static_cast<Tcl_Size>(jumpTo_);
	auto to = from + static_cast<Tcl_Size>(count - near);
	return near + (std::partition_point(from, to, test) - from);
    }
    /* Ends the jump once no own line lies past it, dropping the entries past the back lines. */
    void DropUnusedJump()
    {
	if (jumpAt_ != kNoJump && starts_ <= jumpAt_) {
	    entries_.resize(jumpTo_);
	    jumpAt_ = kNoJump;
	}
    }
    /* Moves the own lines past the jump to follow those before it (no back lines there). */
    void Unjump()
    {
	if (jumpAt_ == kNoJump) {
	    return;
	}
	size_t past = starts_ - jumpAt_;
	auto from = entries_.begin() + static_cast<Tcl_Size>(jumpTo_);
	std::copy(from, from + static_cast<Tcl_Size>(past),
		entries_.begin() + static_cast<Tcl_Size>(jumpAt_));
	entries_.resize(jumpAt_ + past);
	jumpAt_ = kNoJump;
    }

    std::vector<Entry> entries_;
    size_t starts_ = 0;
    size_t heights_ = 0;
    size_t backFirst_ = 0;
    size_t backEnd_ = 0;
    Tcl_Size backShift_ = 0;
    /*
     * Own lines from jumpAt_ on, when the back lines stood in their way,
     * are held from entry jumpTo_ on, after the back lines (kNoJump: none).
     */
    size_t jumpAt_ = kNoJump;
    size_t jumpTo_ = 0;
};

/*
 * The display lines that end a logical line after those laid out since an
 * edit: line 0 is the first of them. The front ones are held last line
 * first, so that a line is added before line 0 or dropped from there at
 * the end of the vectors, each start less `shift`, so that an edit before
 * all of them moves them by changing shift alone; their sums run from the
 * last of them: pixels_[j] adds the heights of the j-th line held and
 * those held before it. The back lines of the store follow them.
 */
class Tail {
public:
    explicit Tail(LineStore &store)
	: store_(store) {}
    bool Empty() const { return Size() == 0; }
    size_t Size() const { return Front() + store_.BackSize(); }
    Tcl_Size Start(size_t i) const
    {
	return i < Front() ? starts_[Held(i)] + shift_ : store_.BackStart(i - Front());
    }
    int Height(size_t i) const
    {
	return i < Front() ? heights_[Held(i)] : store_.BackHeight(i - Front());
    }
    /* The pixels, the pixels shown and the lines shown from line i on (none from Size()). */
    Tcl_WideInt PixelsFrom(size_t i) const
    {
	return i < Front() ? pixels_[Held(i)] + store_.BackPixelsFrom(0)
			   : store_.BackPixelsFrom(i - Front());
    }
    Tcl_WideInt ShownFrom(size_t i) const
    {
	return i < Front() ? shown_[Held(i)] + store_.BackShownFrom(0)
			   : store_.BackShownFrom(i - Front());
    }
    Tcl_Size ShownLinesFrom(size_t i) const
    {
	return i < Front() ? shownLines_[Held(i)] + store_.BackShownLinesFrom(0)
			   : store_.BackShownLinesFrom(i - Front());
    }
    /* Adds a line before line 0. */
    void PushFront(Tcl_Size start, int height)
    {
	bool first = Front() == 0;
	starts_.push_back(start - shift_);
	heights_.push_back(height);
	pixels_.push_back((first ? 0 : pixels_.back()) + height);
	shown_.push_back((first ? 0 : shown_.back()) + std::max(height, 0));
	shownLines_.push_back((first ? 0 : shownLines_.back()) + (height > 0));
    }
    void PopFront()
    {
	if (Front() == 0) {
	    store_.BackDrop(1);
	    return;
	}
	starts_.pop_back();
	heights_.pop_back();
	pixels_.pop_back();
	shown_.pop_back();
	shownLines_.pop_back();
    }
    void Clear()
    {
	starts_.clear();
	heights_.clear();
	pixels_.clear();
	shown_.clear();
	shownLines_.clear();
	shift_ = 0;
	store_.ClearBack();
    }
    /* The number of the line that starts at the byte, or -1. */
    Tcl_Size Find(Tcl_Size start) const
    {
	auto at = std::lower_bound(starts_.rbegin(), starts_.rend(), start - shift_);
	if (at != starts_.rend()) {
	    return *at != start - shift_ ? -1 : at - starts_.rbegin();
	}
	Tcl_Size back = store_.BackFind(start);
	return back < 0 ? -1 : static_cast<Tcl_Size>(Front()) + back;
    }
    /* The number of lines that start at or before the byte. */
    size_t CountUpTo(Tcl_Size byte) const
    {
	size_t count = std::upper_bound(starts_.rbegin(), starts_.rend(), byte - shift_)
		- starts_.rbegin();
	return count < Front() ? count : count + store_.BackCountUpTo(byte);
    }
    /*
     * Keeps, moved by more, the lines that start at or after byte keepFrom
     * and after byte 0 once moved: the first display line lays out with
     * its own margin and spacing.
     */
    void KeepFrom(Tcl_Size keepFrom, Tcl_Size more)
    {
	Tcl_Size lowest = std::max(keepFrom, 1 - more);
	while (Front() > 0 && Start(0) < lowest) {
	    PopFront();
	}
	if (Front() == 0) {
	    store_.BackDrop(store_.BackCountBefore(lowest));
	}
	shift_ += more;
	store_.ShiftBack(more);
    }

private:
    size_t Front() const { return starts_.size(); }
    size_t Held(size_t i) const { return starts_.size() - 1 - i; }
    LineStore &store_;
    std::vector<Tcl_Size> starts_;
    std::vector<int> heights_;
    std::vector<Tcl_WideInt> pixels_;
    std::vector<Tcl_WideInt> shown_;
    std::vector<Tcl_Size> shownLines_;
    Tcl_Size shift_ = 0;
};

} // namespace

/*
 * Offsets of consecutive display-line starts of one logical line, from
 * byte 0 on, and the heights of the display lines known so far (the own
 * lines of `own`): own line i's height is that of the line from its start
 * to the next one's, or, when reachesEnd is set, of the last line (from
 * the last start to the end of the logical line). The tail is what an edit left of a record that
 * reached the end: display lines that start after the changed bytes, at
 * their new offsets, each as tall as before, the last ending the logical
 * line. Once measuring reached one of its starts, reachesEnd is set and
 * the record's lines are its own ones (each with its height) followed by
 * the tail's: the record is joined. Valid while the shared text's state
 * epoch is the one stored.
 */
struct ZqTextLineStarts {
    ZqTextLine *linePtr = nullptr;
    Tcl_Size epoch = -1;
    ZqTextLine *heldLine = nullptr; /* set between the two halves of an edit */
    LineStore own;
    Tcl_Size longest = 0; /* the most bytes between two starts since the record began */
    bool reachesEnd = false;
    Tail tail{own};
    TailView laidOut; /* display lines laid out after an earlier edit, not reaching the end */
    /*
     * Display-line starts found in one later line of the group, in order:
     * not necessarily consecutive ones, each where a display line starts.
     * Whatever changes where the record's lines start drops them.
     */
    ZqTextLine *laterLine = nullptr;
    std::vector<Tcl_Size> laterStarts;
};

namespace {

bool Valid(const ZqText *textPtr, const ZqTextLineStarts *cache, const ZqTextLine *linePtr)
{
    return cache != nullptr && cache->linePtr == linePtr && cache->own.Starts() > 0
	    && cache->epoch == textPtr->sharedTextPtr->stateEpoch;
}

void ForgetLater(ZqTextLineStarts *cache)
{
    cache->laterLine = nullptr;
    cache->laterStarts.clear();
}

/* Empties the record, byte 0 being the one start known. */
void Restart(ZqTextLineStarts *cache)
{
    cache->own.Reset(true);
    cache->longest = 0;
    cache->reachesEnd = false;
    cache->tail.Clear();
    cache->laidOut = TailView();
    ForgetLater(cache);
}

/* --- The record's lines, its own ones and a joined tail's ------------------ */

/* Whether the record's lines go on with the tail's. */
bool Joined(const ZqTextLineStarts *cache)
{
    return cache->reachesEnd && !cache->tail.Empty();
}

size_t JoinedLines(const ZqTextLineStarts *cache)
{
    return Joined(cache) ? cache->tail.Size() : 0;
}

/* The number of starts known, and of heights known (a joined record's own lines all have one). */
size_t StartCount(const ZqTextLineStarts *cache)
{
    return cache->own.Starts() + JoinedLines(cache);
}

size_t HeightCount(const ZqTextLineStarts *cache)
{
    return cache->own.Heights() + JoinedLines(cache);
}

Tcl_Size StartAt(const ZqTextLineStarts *cache, size_t i)
{
    size_t own = cache->own.Starts();
    return i < own ? cache->own.Start(i) : cache->tail.Start(i - own);
}

int HeightAt(const ZqTextLineStarts *cache, size_t i)
{
    size_t own = cache->own.Heights();
    return i < own ? cache->own.Height(i) : cache->tail.Height(i - own);
}

/*
 * A running sum over the lines before line i: the record's own lines answer
 * from their sums, lines in the tail from the tail's sums from its start.
 */
template <typename T>
static T SumAbove(const ZqTextLineStarts *cache, size_t i, T (LineStore::*above)(size_t) const,
	T (Tail::*from)(size_t) const)
{
    size_t own = cache->own.Heights();
    if (i <= own) {
	return (cache->own.*above)(i);
    }
    return (cache->own.*above)(own) + (cache->tail.*from)(0) - (cache->tail.*from)(i - own);
}

/* The pixels of the lines before line i, all of them or those shown, and the number shown. */
Tcl_WideInt PixelsAbove(const ZqTextLineStarts *cache, size_t i)
{
    return SumAbove(cache, i, &LineStore::PixelsAbove, &Tail::PixelsFrom);
}

Tcl_WideInt ShownAbove(const ZqTextLineStarts *cache, size_t i)
{
    return SumAbove(cache, i, &LineStore::ShownAbove, &Tail::ShownFrom);
}

Tcl_Size ShownLinesAbove(const ZqTextLineStarts *cache, size_t i)
{
    return SumAbove(cache, i, &LineStore::ShownLinesAbove, &Tail::ShownLinesFrom);
}

/* The number of known starts at or before the byte. */
size_t CountUpTo(const ZqTextLineStarts *cache, Tcl_Size byte)
{
    size_t count = cache->own.CountUpTo(byte);
    if (count == cache->own.Starts() && Joined(cache)) {
	count += cache->tail.CountUpTo(byte);
    }
    return count;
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
 * slack are kept clear, and at least as much as the layout of a display
 * line of the widget read past its start (reach).
 */
Tcl_Size EditMargin(const ZqTextLineStarts *cache, Tcl_Size reach)
{
    return std::max(2 * cache->longest + 64, reach);
}

/* Adds a display line's start after the last one known. */
void PushStart(ZqTextLineStarts *cache, Tcl_Size start)
{
    cache->longest = std::max(cache->longest, start - cache->own.LastStart());
    cache->own.PushStart(start);
}

/*
 * Makes the lines of a joined record that start before the byte its own,
 * taking them from the tail: as many as lie between the tail's first
 * line and the byte.
 */
void OwnTailBefore(ZqTextLineStarts *cache, Tcl_Size byte)
{
    while (Joined(cache) && cache->tail.Start(0) < byte) {
	/* Dropped first: a back line held in the entry the start goes to moves into it. */
	Tcl_Size start = cache->tail.Start(0);
	int height = cache->tail.Height(0);
	cache->tail.PopFront();
	PushStart(cache, start);
	cache->own.PushHeight(height);
    }
}

/*
 * Makes the display lines of a complete record that start at or after
 * byte keepFrom its tail, moved by shift. When the record was joined to
 * the tail an edit before left, only its own lines from there on are
 * copied: those laid out since. Otherwise they become the tail where
 * they are, whatever their number (but for the line at byte 0, the own
 * lines' first entry): nothing is copied.
 */
void SplitAtEdit(ZqTextLineStarts *cache, Tcl_Size keepFrom, Tcl_Size shift)
{
    OwnTailBefore(cache, keepFrom);
    LineStore &own = cache->own;
    size_t end = std::min(own.Starts(), own.Heights());
    size_t first = own.CountBefore(keepFrom, end);
    if (cache->tail.Empty() && std::max<size_t>(first, 1) < end) {
	own.MakeBack(std::max<size_t>(first, 1), end);
    } else {
	for (size_t i = end; i-- > first;) {
	    cache->tail.PushFront(own.Start(i), own.Height(i));
	}
    }
    cache->tail.KeepFrom(keepFrom, shift);
}

/* Keeps the starts well before byte `from` and the heights of the lines between them. */
void KeepStartsBefore(ZqTextLineStarts *cache, Tcl_Size from, Tcl_Size reach)
{
    LineStore &own = cache->own;
    size_t kept = std::max<size_t>(own.CountUpTo(from - EditMargin(cache, reach)), 1);
    own.SetStarts(std::min(kept, own.Starts()));
    own.SetHeights(std::min(own.Heights(), own.Starts() - 1));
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
    const LineStore &own = cache->own;
    Tcl_Size lowest = std::max<Tcl_Size>(keepFrom, 1 - shift);
    size_t first = own.CountBefore(lowest, own.Starts());
    if (first + 1 >= own.Starts() || first >= own.Heights()) {
	cache->laidOut.KeepFrom(keepFrom, shift);
	return;
    }
    auto base = std::make_shared<Lines>();
    for (size_t i = first; i < own.Starts(); i++) {
	base->starts.push_back(own.Start(i));
    }
    for (size_t i = first; i < own.Heights(); i++) {
	base->heights.push_back(own.Height(i));
    }
    cache->laidOut = TailView{base, 0, base->starts.size(), shift};
}

/*
 * Carries the record over an edit that replaces the bytes from `from` to
 * `to` of its line with `inserted` bytes; reach is the widget's
 * ZqTextDInfo layoutReach.
 */
void CarryOverEdit(ZqTextLineStarts *cache, Tcl_Size from, Tcl_Size to, Tcl_Size inserted,
	Tcl_Size reach)
{
    Tcl_Size shift = inserted - (to - from);
    ForgetLater(cache);
    if (cache->reachesEnd) {
	SplitAtEdit(cache, to, shift);
	cache->laidOut = TailView();
    } else {
	KeepLaidOut(cache, to, shift);
	cache->tail.KeepFrom(to, shift);
    }
    KeepStartsBefore(cache, from, reach);
}

} // namespace

Tcl_Size ZqTextNearestLineStart(ZqText *textPtr, const ZqTextIndex *indexPtr)
{
    if (textPtr->dInfoPtr == nullptr) {
	return 0;
    }
    const ZqTextLineStarts *cache = RecordFor(textPtr, indexPtr->linePtr);
    return StartAt(cache, CountUpTo(cache, indexPtr->byteIndex) - 1);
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
	    || cache->own.LastStart() != startPtr->byteIndex) {
	return;
    }
    if (nextStart < 0) {
	cache->own.SetHeights(cache->own.Starts() - 1);
	cache->own.PushHeight(height);
	cache->reachesEnd = true;
	cache->tail.Clear();
    } else if (nextStart > startPtr->byteIndex) {
	cache->own.SetHeights(cache->own.Starts() - 1);
	cache->own.PushHeight(height);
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
    size_t lines = std::min(HeightCount(cache), StartCount(cache) - 1);
    known.pixels = ZqClampToInt(ShownAbove(cache, lines));
    known.displayLines = ZqClampToInt(ShownLinesAbove(cache, lines));
    known.byte = StartAt(cache, lines);
    return known;
}

Tcl_Size ZqTextRememberedLinesBefore(ZqText *textPtr, const ZqTextIndex *startPtr)
{
    const ZqTextLineStarts *cache = textPtr->dInfoPtr ? textPtr->dInfoPtr->lineStarts : nullptr;
    if (!Valid(textPtr, cache, startPtr->linePtr)) {
	return -1;
    }
    size_t at = CountUpTo(cache, startPtr->byteIndex - 1);
    return at == StartCount(cache) || StartAt(cache, at) != startPtr->byteIndex
	    ? -1
	    : static_cast<Tcl_Size>(at);
}

/* The number of the remembered display line that holds the byte (0 before the first start). */
static size_t LineHolding(const ZqTextLineStarts *cache, Tcl_Size byte)
{
    size_t after = CountUpTo(cache, byte);
    return after > 0 ? after - 1 : 0;
}

/* Whether the height of the remembered display line is known (the last one's once it ends the line). */
static bool HeightKnown(const ZqTextLineStarts *cache, size_t line)
{
    return line < HeightCount(cache) && (line + 1 != StartCount(cache) || cache->reachesEnd);
}

bool ZqTextRememberedTopAbove(ZqText *textPtr, const ZqTextIndex *indexPtr, int distance,
	Tcl_Size *startPtr, int *hiddenPtr)
{
    const ZqTextLineStarts *cache = textPtr->dInfoPtr ? textPtr->dInfoPtr->lineStarts : nullptr;
    if (!Valid(textPtr, cache, indexPtr->linePtr)) {
	return false;
    }
    size_t line = LineHolding(cache, indexPtr->byteIndex);
    /* The index's display line and its height must be known. */
    if (!HeightKnown(cache, line)) {
	return false;
    }
    for (size_t i = line + 1; i-- > 0;) {
	int height = HeightAt(cache, i);
	if (height >= distance) {
	    *startPtr = StartAt(cache, i);
	    *hiddenPtr = height - distance;
	    return true;
	}
	distance -= height;
    }
    return false;
}

Tcl_Size ZqTextStartAbove(ZqText *textPtr, const ZqTextIndex *indexPtr, Tcl_WideInt pixels)
{
    const ZqTextLineStarts *cache = textPtr->dInfoPtr ? textPtr->dInfoPtr->lineStarts : nullptr;
    if (!Valid(textPtr, cache, indexPtr->linePtr)) {
	return 0;
    }
    size_t line = std::min(LineHolding(cache, indexPtr->byteIndex), HeightCount(cache));
    Tcl_WideInt above = 0;
    while (line > 0 && above < pixels) {
	above += HeightAt(cache, --line);
    }
    return above < pixels ? 0 : StartAt(cache, line);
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
    *heightPtr = HeightAt(cache, static_cast<size_t>(line));
    return true;
}

bool ZqTextHeightAbove(ZqText *textPtr, const ZqTextIndex *startPtr, Tcl_WideInt *pixelsPtr)
{
    Tcl_Size line = ZqTextRememberedLinesBefore(textPtr, startPtr);
    if (line < 0) {
	return false;
    }
    const ZqTextLineStarts *cache = textPtr->dInfoPtr->lineStarts;
    *pixelsPtr = PixelsAbove(cache, std::min(static_cast<size_t>(line), HeightCount(cache)));
    return true;
}

bool ZqTextLastRememberedStart(ZqText *textPtr, ZqTextLine *linePtr, Tcl_Size *startPtr)
{
    const ZqTextLineStarts *cache = textPtr->dInfoPtr ? textPtr->dInfoPtr->lineStarts : nullptr;
    if (!Valid(textPtr, cache, linePtr)) {
	return false;
    }
    *startPtr = StartAt(cache, StartCount(cache) - 1);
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
    const ZqTextLineStarts *cache = textPtr->dInfoPtr->lineStarts;
    size_t lines = HeightCount(cache);
    size_t first = std::min(static_cast<size_t>(line), lines);
    *pixelsPtr = PixelsAbove(cache, lines) - PixelsAbove(cache, first);
    return true;
}

bool ZqTextJoinTail(ZqText *textPtr, ZqTextLine *linePtr, Tcl_Size nextStart,
	ZqTextMeasured *restPtr)
{
    ZqTextLineStarts *cache = textPtr->dInfoPtr ? textPtr->dInfoPtr->lineStarts : nullptr;
    if (!Valid(textPtr, cache, linePtr) || cache->reachesEnd
	    || cache->own.LastStart() != nextStart) {
	return false;
    }
    Tail &tail = cache->tail;
    Tcl_Size at = tail.Find(nextStart);
    if (at < 0) {
	return false;
    }
    /*
     * From here on the line lays out as before the edit: the record goes
     * on with the tail's lines from this one, whose start it drops as its
     * own. The tail's lines before it were laid out again and differ.
     */
    for (Tcl_Size i = 0; i < at; i++) {
	tail.PopFront();
    }
    cache->own.SetHeights(cache->own.Starts() - 1);
    cache->own.PopStart();
    *restPtr = {nextStart, ZqClampToInt(tail.ShownFrom(0)), ZqClampToInt(tail.ShownLinesFrom(0))};
    cache->reachesEnd = true;
    cache->laidOut = TailView();
    return true;
}

Tcl_Size ZqTextTakeLaidOut(ZqText *textPtr, ZqTextLine *linePtr, Tcl_Size nextStart,
	Tcl_Size room, ZqTextMeasured *takenPtr)
{
    ZqTextLineStarts *cache = textPtr->dInfoPtr ? textPtr->dInfoPtr->lineStarts : nullptr;
    if (!Valid(textPtr, cache, linePtr) || cache->reachesEnd || cache->own.LastStart() != nextStart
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
    cache->own.SetHeights(cache->own.Starts() - 1);
    for (size_t i = from; i < stop; i++) {
	int height = kept.Height(i);
	cache->own.PushHeight(height);
	PushStart(cache, kept.Start(i + 1));
	if (height > 0) {
	    takenPtr->pixels = ZqSatAdd(takenPtr->pixels, height);
	    takenPtr->displayLines++;
	}
    }
    takenPtr->byte = kept.Start(stop);
    return static_cast<Tcl_Size>(stop - from);
}

bool ZqTextLaterStartAtOrBefore(ZqText *textPtr, ZqTextLine *firstLine,
	const ZqTextIndex *indexPtr, Tcl_Size *startPtr)
{
    const ZqTextLineStarts *cache = textPtr->dInfoPtr ? textPtr->dInfoPtr->lineStarts : nullptr;
    if (!Valid(textPtr, cache, firstLine) || cache->laterLine != indexPtr->linePtr) {
	return false;
    }
    const std::vector<Tcl_Size> &starts = cache->laterStarts;
    auto after = std::upper_bound(starts.begin(), starts.end(), indexPtr->byteIndex);
    if (after == starts.begin()) {
	return false;
    }
    *startPtr = *(after - 1);
    return true;
}

void ZqTextForgetLaterStarts(ZqText *textPtr)
{
    if (textPtr->dInfoPtr != nullptr && textPtr->dInfoPtr->lineStarts != nullptr) {
	ForgetLater(textPtr->dInfoPtr->lineStarts);
    }
}

void ZqTextNoteLaterStart(ZqText *textPtr, ZqTextLine *firstLine, const ZqTextIndex *startPtr)
{
    if (textPtr->dInfoPtr == nullptr || startPtr->linePtr == firstLine) {
	return;
    }
    ZqTextLineStarts *cache = textPtr->dInfoPtr->lineStarts;
    if (cache != nullptr && cache->heldLine != nullptr) {
	return; /* in the middle of an edit */
    }
    cache = RecordFor(textPtr, firstLine);
    if (cache->laterLine != startPtr->linePtr) {
	ForgetLater(cache);
	cache->laterLine = startPtr->linePtr;
    }
    std::vector<Tcl_Size> &starts = cache->laterStarts;
    auto at = std::lower_bound(starts.begin(), starts.end(), startPtr->byteIndex);
    if (at == starts.end() || *at != startPtr->byteIndex) {
	starts.insert(at, startPtr->byteIndex);
    }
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
	cache->own.Reset(false);
	cache->longest = 0;
	cache->reachesEnd = false;
	cache->tail.Clear();
	cache->laidOut = TailView();
	ForgetLater(cache);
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
	ZqTextKeptLinesBeforeEdit(peer, fromPtr, toPtr, inserted);
	if (toPtr == nullptr || !Valid(peer, cache, fromPtr->linePtr)) {
	    ZqTextForgetLineStarts(peer);
	    continue;
	}
	CarryOverEdit(cache, fromPtr->byteIndex, toPtr->byteIndex, inserted,
		peer->dInfoPtr->layoutReach);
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
    if (cache->laterLine != nullptr
	    && ZqBTreeLinesTo(textPtr, fromPtr->linePtr) <= ZqBTreeLinesTo(textPtr, cache->laterLine)) {
	/* The later line's display lines after the change may start elsewhere. */
	ForgetLater(cache);
    }
    if (cache->linePtr == fromPtr->linePtr) {
	/* The display lines after the change may start elsewhere. */
	OwnTailBefore(cache, fromPtr->byteIndex);
	cache->tail.Clear();
	cache->laidOut = TailView();
	KeepStartsBefore(cache, fromPtr->byteIndex, textPtr->dInfoPtr->layoutReach);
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
	ZqTextKeptLinesAfterEdit(peer);
	ZqTextReleaseCache(peer->dInfoPtr ? peer->dInfoPtr->lineStarts : nullptr, shared->stateEpoch);
    }
}
