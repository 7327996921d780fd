/*
 * uniform_lines.cc --
 *
 *	Steps over the display lines of a char-wrapped logical line where it
 *	holds printable ASCII text in one style: each such display line takes
 *	the characters whose summed advances fit (one more for a space hanging
 *	past the edge), as the renderer measures them, and is as tall as the
 *	one before, so finding its end needs no layout.
 */

#include "display_internal.h"
#include "seg_map.h"
#include "../core/int_limits.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr uint64_t kEveryByte = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

/* Whether one of the eight bytes is not printable ASCII (0x20 to 0x7E). */
bool WordHasUnprintable(uint64_t word)
{
    uint64_t below = (word - 0x20 * kEveryByte) & ~word & kHighBits;
    uint64_t del = word ^ (0x7F * kEveryByte);
    uint64_t isDel = (del - kEveryByte) & ~del & kHighBits;
    return ((word & kHighBits) | below | isDel) != 0;
}

bool IsPrintable(unsigned char c)
{
    return c >= 0x20 && c < 0x7F;
}

/*
 * The first byte of p from `from` on (before `to`) that is not printable
 * ASCII, or any byte outside ASCII when asciiOnly is set; `to` when none.
 */
Tcl_Size FirstFailing(const char *p, Tcl_Size from, Tcl_Size to, bool asciiOnly)
{
    Tcl_Size i = from;
    for (; i + 8 <= to; i += 8) {
	uint64_t word;
	std::memcpy(&word, p + i, 8);
	if (asciiOnly ? (word & kHighBits) != 0 : WordHasUnprintable(word)) {
	    break;
	}
    }
    for (; i < to; i++) {
	auto c = static_cast<unsigned char>(p[i]);
	if (asciiOnly ? c >= 0x80 : !IsPrintable(c)) {
	    return i;
	}
    }
    return to;
}

/*
 * How far from a start the segment's bytes are known to pass a test
 * (printable, or ASCII); bytes are examined only as steps need them.
 */
struct Frontier {
    bool asciiOnly;
    Tcl_Size upTo;	/* bytes before it pass */
    bool final = false; /* upTo fails or ends the segment */

    /* Whether every byte before need passes. */
    bool Covers(const char *chars, Tcl_Size length, Tcl_Size need)
    {
	constexpr Tcl_Size kScanAhead = 16384;
	if (need > upTo && !final) {
	    Tcl_Size to = std::min(length, std::max(need, upTo + kScanAhead));
	    Tcl_Size failing = FirstFailing(chars, upTo, to, asciiOnly);
	    final = failing < to || to == length;
	    upTo = failing;
	}
	return need <= upTo;
    }
};

/* The character segment holding byte and the offset of its first byte. */
const ZqTextSegment *SegmentAt(const ZqTextLine *linePtr, Tcl_Size byte, Tcl_Size *segStartPtr)
{
    ZqTextSegPlace place = ZqTextSegWalkStart(linePtr, byte);
    Tcl_Size segStart = place.offset;
    const ZqTextSegment *segPtr = place.segPtr;
    while (segPtr != nullptr && segStart + segPtr->size <= byte) {
	segStart += segPtr->size;
	segPtr = segPtr->nextPtr;
    }
    *segStartPtr = segStart;
    return segPtr != nullptr && segPtr->typePtr == &zqTextCharType ? segPtr : nullptr;
}

/*
 * How a display line that starts inside a segment of printable ASCII and
 * ends before it does breaks: from x left on it takes characters while
 * the sum of their advances stays at or below right (at least one), and
 * a space right after them hangs past the edge too when the sum stays
 * below right. The renderer measures such text character by character
 * with these advances.
 */
struct Breaking {
    int left = 0, right = 0;
    int uniform = 0; /* the advance every character has, or 0 when they differ */
    int longest = 0; /* the most characters a line can take */
    int widest = 0;  /* the largest advance */
    int advances[kZqPrintableAscii] = {};
};

/*
 * Reads how display lines in the style break; false when the style does
 * not let them be stepped over.
 */
bool ReadBreaking(ZqText *textPtr, const ZqTextStyleValues *sv, Breaking *breakingPtr)
{
    if (sv->wrapMode != ZQ_TEXT_WRAP_CHAR || sv->elide
	    || !ZqPrintableAsciiAdvances(sv->tkfont, breakingPtr->advances)) {
	return false;
    }
    const int *advances = breakingPtr->advances;
    auto [least, most] = std::minmax_element(advances, advances + kZqPrintableAscii);
    if (*least <= 0) {
	return false;
    }
    breakingPtr->uniform = *least == *most ? *least : 0;
    breakingPtr->widest = *most;
    /* The room of a display line that does not start its logical line. */
    const ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    breakingPtr->left = sv->lMargin2;
    breakingPtr->right = std::max(sv->lMargin2, dInfoPtr->maxX - dInfoPtr->x - sv->rMargin);
    breakingPtr->longest = std::max(1, (breakingPtr->right - breakingPtr->left) / *least);
    /* Lines must end well inside what one chunk is offered. */
    return breakingPtr->longest + 2 <= kZqTextOfferWindow;
}

/*
 * The line that starts at byte pos of the segment (its bytes chars, length
 * long) ends, like the line laid out before it, inside the segment when the
 * characters it takes and the two after them are printable and what its
 * chunk is offered (up to the offer window) and the bytes that decide how
 * it is measured are ASCII, which the renderer then measures character by
 * character.
 */
struct PlainRun {
    const char *chars;
    Tcl_Size length;
    const Breaking *breaking;
    Frontier printable{false, 0};
    Frontier ascii{true, 0};

    /* Bytes of the display line from pos, or -1 when it cannot be stepped over. */
    Tcl_Size LineAt(Tcl_Size pos)
    {
	Tcl_Size window = std::min(length, pos + kZqTextOfferWindow);
	int x = 0;
	Tcl_Size fit = breaking->uniform > 0 ? UniformFit(pos, &x) : SummedFit(pos, window, &x);
	/* Both start where the steps do, and printable bytes are ASCII. */
	ascii.upTo = std::max(ascii.upTo, printable.upTo);
	if (!ascii.Covers(chars, length, window)) {
	    return -1;
	}
	if (fit <= 0) {
	    /* Not even the first character fits: the line takes it alone. */
	    return fit < 0 ? -1 : 1;
	}
	/*
	 * The layout shapes the line (ligatures) when a byte up to
	 * kZqTextDecideReach past what fits needs it, also in the next
	 * segment: those bytes must lie in this one and be ASCII.
	 */
	if (!ascii.Covers(chars, length, pos + fit + kZqTextDecideReach)) {
	    return -1;
	}
	return fit + (x < breaking->right && chars[pos + fit] == ' ' ? 1 : 0);
    }

    /*
     * The characters from pos that fit and the x they reach, or -1 when
     * they and the two after them are not all printable. With one advance
     * for all, how many fit follows from the room.
     */
    Tcl_Size UniformFit(Tcl_Size pos, int *xPtr)
    {
	int fit = (breaking->right - breaking->left) / breaking->uniform;
	*xPtr = breaking->left + fit * breaking->uniform;
	return printable.Covers(chars, length, pos + fit + 2) ? fit : -1;
    }

    /* The same when advances differ: they are summed one by one. */
    Tcl_Size SummedFit(Tcl_Size pos, Tcl_Size window, int *xPtr)
    {
	printable.Covers(chars, length, std::min(window, pos + breaking->longest + 2));
	/* The byte where the line breaks and the next one are printable. */
	Tcl_Size last = std::min(printable.upTo, window) - 2;
	const int *advances = breaking->advances;
	int x = breaking->left, right = breaking->right;
	Tcl_Size i = pos;
	/* As many characters as the widest would fit surely fit: no test each. */
	for (Tcl_Size sure; (sure = std::min<Tcl_Size>((right - x) / breaking->widest, last - i)) > 8;) {
	    for (Tcl_Size end = i + sure; i < end; i++) {
		x += advances[static_cast<unsigned char>(chars[i]) - 0x20];
	    }
	}
	for (; i <= last; i++) {
	    int advance = advances[static_cast<unsigned char>(chars[i]) - 0x20];
	    if (advance > right - x) {
		*xPtr = x;
		return i - pos;
	    }
	    x += advance;
	}
	return -1;
    }
};

} // namespace

Tcl_Size ZqTextStepUniformLines(ZqText *textPtr, const ZqTextIndex *startPtr, Tcl_Size bytes,
	int height, Tcl_Size maxLines, ZqTextUniformRefusal *refusedPtr,
	ZqTextMeasured *steppedPtr)
{
    Tcl_Size start = startPtr->byteIndex;
    *steppedPtr = {start + bytes, 0, 0};
    if (maxLines <= 0 || height <= 0 || start <= 0
	    || (start >= refusedPtr->from && start < refusedPtr->to)) {
	return 0;
    }
    Tcl_Size segStart;
    const ZqTextSegment *segPtr = SegmentAt(startPtr->linePtr, start, &segStart);
    /* A mark or toggle at the segment's start may have joined the line. */
    if (segPtr == nullptr || segStart == start) {
	return 0;
    }
    /* Before the style is asked for: the line just laid out must be plain. */
    Tcl_Size pos = start - segStart, plainTo = pos + bytes + 2;
    if (plainTo > segPtr->size || FirstFailing(ZqSegChars(segPtr), pos, plainTo, false) < plainTo) {
	return 0;
    }
    ZqTextStyle *stylePtr = ZqTextGetStyle(textPtr, startPtr);
    Breaking breaking;
    bool steps = ReadBreaking(textPtr, stylePtr->sValuePtr, &breaking);
    ReleaseStyle(textPtr, stylePtr);
    if (!steps) {
	*refusedPtr = {segStart, segStart + segPtr->size};
	return 0;
    }
    /* The line just laid out must be one the steps would have taken. */
    PlainRun run{ZqSegChars(segPtr), segPtr->size, &breaking};
    run.printable.upTo = run.ascii.upTo = pos;
    if (run.LineAt(pos) != bytes) {
	return 0;
    }
    pos += bytes;
    ZqTextIndex lineStart = *startPtr;
    Tcl_Size lines = 0;
    for (Tcl_Size taken; lines < maxLines && (taken = run.LineAt(pos)) > 0; lines++) {
	lineStart.byteIndex = segStart + pos;
	ZqTextNoteLineStart(textPtr, &lineStart, lineStart.byteIndex + taken, height);
	steppedPtr->pixels = ZqSatAdd(steppedPtr->pixels, height);
	pos += taken;
    }
    steppedPtr->byte = segStart + pos;
    steppedPtr->displayLines = ZqClampToInt(lines);
    return lines;
}
