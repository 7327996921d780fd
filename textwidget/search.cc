/*
 * search.cc --
 *
 *	The `search` subcommand of the text widget: finds an exact string or
 *	a regular expression, forwards or backwards, once or everywhere, one
 *	logical line at a time (adding following lines when a match may run
 *	across a newline), with wrap-around unless a stop index limits it.
 *
 *	Sections: the search record and line strings; index conversion and
 *	recording matches; the search core (exact and regular-expression
 *	matching on one line, moving between lines); the command.
 */

#include "text.h"
#include "index_util.h"

#include "../core/errors.h"
#include "../core/obj_ref.h"
#include "../core/script_guard.h"
#include "../core/subcommand.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

/* ---- The search record and line strings ----------------------------------- */

struct SearchRecord {
    ZqText *textPtr = nullptr;
    bool exact = true;
    bool noCase = false;
    bool noLineStop = false;
    bool overlap = false;
    bool strictLimits = false;
    bool all = false;
    bool backwards = false;
    bool searchElide = false;
    Tcl_Size startLine = 0, startOffset = 0;
    ZqTextIndex startIndex{}; /* the start index, when it lies in startLine */
    bool startInLine = false;
    Tcl_Size stopLine = -1, stopOffset = 0; /* stopLine -1: no stop index */
    Tcl_Size numLines = 0;
    Tcl_Obj *varName = nullptr;
    ZqObjRef countValue;  /* a count, or with -all a list of counts */
    ZqObjRef resultValue; /* an index, or with -all a list of them */
};

/*
 * The text of the line being searched as the search sees it, with the
 * lines joined to it or appended for a multi-line match. Offsets are bytes
 * for exact searches and characters for regular expressions; lens holds
 * the length each tree line contributed, in order.
 */
/*
 * One visible character segment in the line string: where its units start
 * in the string, and where it lies in its tree line (in search units
 * counting every segment, in bytes and in characters as indices count).
 */
struct Piece {
    Tcl_Size unitStart, units;
    std::size_t lineK; /* which of the string's tree lines */
    ZqTextLine *linePtr;
    Tcl_Size posStart; /* search units before it in its tree line */
    Tcl_Size byteStart, charStart;
    const char *chars; /* the segment's bytes */
    Tcl_Size size;
    bool ascii;	     /* one byte per character */
    bool lastInLine; /* holds the line's newline */
};

/*
 * A place inside one piece, kept so that the matches of a line, met in
 * order forward or backward, are converted in time linear in the line.
 */
struct PieceCursor {
    std::size_t piece = SIZE_MAX;
    Tcl_Size units = 0, bytes = 0, chars = 0;
};

struct LineText {
    ZqObjRef obj{Tcl_NewObj()};
    Tcl_Size capacity = 0; /* bytes the string has room for */
    std::vector<Tcl_Size> lens;
    std::vector<Tcl_Size> lineChars; /* positions of each tree line, as indices count */
    Tcl_Size total = 0;
    std::vector<Piece> pieces;
    PieceCursor cursor;
    Tcl_Size firstLine = -1; /* the widget line the string starts with */

    void Reset()
    {
	obj.reset(Tcl_NewObj());
	capacity = 0;
	lens.clear();
	lineChars.clear();
	total = 0;
	firstLine = -1;
	pieces.clear();
	cursor = PieceCursor();
    }
    /*
     * Appends the bytes of the pieces from the first given on, sized once
     * (room doubles when lines are added), copied once.
     */
    char *AppendPieces(std::size_t first, Tcl_Size bytes)
    {
	Tcl_Size old = 0;
	Tcl_GetStringFromObj(obj.get(), &old);
	Tcl_Size need = old + bytes;
	if (need > capacity) {
	    capacity = std::max(need, capacity * 2);
	    Tcl_SetObjLength(obj.get(), capacity);
	}
	Tcl_SetObjLength(obj.get(), need);
	char *start = Tcl_GetString(obj.get()) + old;
	char *dst = start;
	for (std::size_t k = first; k < pieces.size(); k++) {
	    std::memcpy(dst, pieces[k].chars, pieces[k].size);
	    dst += pieces[k].size;
	}
	return start;
    }
    std::string_view Bytes() const
    {
	Tcl_Size n = 0;
	const char *s = Tcl_GetStringFromObj(obj.get(), &n);
	return {s, static_cast<std::size_t>(n)};
    }
    /* Offset of the start of the k-th line of the string. */
    Tcl_Size LineStart(std::size_t k) const
    {
	Tcl_Size off = 0;
	for (std::size_t i = 0; i < k && i < lens.size(); i++) {
	    off += lens[i];
	}
	return off;
    }
};

bool IsChars(const ZqTextSegment *segPtr)
{
    return segPtr->typePtr == &zqTextCharType;
}

/* Whether the segment at this byte offset of the line is hidden by a tag. */
bool SegElided(ZqText *textPtr, ZqTextLine *linePtr, Tcl_Size byteOffset)
{
    ZqTextIndex index;
    index.tree = textPtr->sharedTextPtr->tree;
    index.linePtr = linePtr;
    index.byteIndex = byteOffset;
    index.textPtr = textPtr;
    return ZqTextIndexElided(textPtr, &index, nullptr) != 0;
}

/*
 * Lower-cases UTF-8 text in place for exact -nocase searches. A character
 * whose lower case is encoded in another number of bytes (the Kelvin sign,
 * for one) stays as it is, so that byte offsets in the string keep
 * matching the text.
 */
void LowerKeepingOffsets(char *p, const char *end)
{
    while (p < end) {
	unsigned char b = static_cast<unsigned char>(*p);
	if (b < 0x80) {
	    if (b >= 'A' && b <= 'Z') {
		*p = static_cast<char>(b - 'A' + 'a');
	    }
	    p++;
	    continue;
	}
	int ch = 0;
	Tcl_Size n = Tcl_UtfToUniChar(p, &ch);
	char buf[8];
	Tcl_Size m = Tcl_UniCharToUtf(Tcl_UniCharToLower(ch), buf);
	if (m == n) {
	    std::memcpy(p, buf, m);
	}
	p += n;
    }
}

/* Size of a segment in the units of the search (bytes or characters). */
Tcl_Size SegUnits(const SearchRecord &search, const ZqTextSegment *segPtr)
{
    if (search.exact || !IsChars(segPtr)) {
	return segPtr->size;
    }
    return ZqTextCountUtfChars(ZqSegChars(segPtr), segPtr->size);
}

/*
 * Walks the segments of a tree line with the elided state of each: one
 * walk of the toggles, so a line with many toggles costs time linear in
 * its segments. fn(segment, byte offset, elided) is called for each.
 */
template <typename Fn>
void WalkLineSegments(const SearchRecord &search, ZqTextLine *linePtr, Fn fn)
{
    if (search.searchElide) {
	Tcl_Size offset = 0;
	for (ZqTextSegment *seg = linePtr->segPtr; seg; seg = seg->nextPtr) {
	    fn(seg, offset, false);
	    offset += seg->size;
	}
	return;
    }
    ZqTextIndex index;
    index.tree = search.textPtr->sharedTextPtr->tree;
    index.linePtr = linePtr;
    index.byteIndex = 0;
    index.textPtr = search.textPtr;
    ZqTextElideState state;
    ZqTextIndexElided(search.textPtr, &index, &state);
    /* The state already counts the toggles before the first byte. */
    bool counted = true;
    Tcl_Size offset = 0;
    for (ZqTextSegment *seg = linePtr->segPtr; seg; seg = seg->nextPtr) {
	if (seg == state.segPtr) {
	    counted = false;
	}
	if (!counted && ZqSegIsToggle(seg)) {
	    ZqTextElideCrossToggle(&state, seg, false);
	}
	fn(seg, offset, state.elide != 0);
	offset += seg->size;
    }
    ZqTextFreeElideState(&state);
}

/*
 * Appends the visible text of one tree line to the string and returns
 * whether the line's final newline is elided. Exact searches with -nocase see the
 * text lower-cased. The pieces record where each visible segment came
 * from.
 */
bool AppendOneLine(const SearchRecord &search, ZqTextLine *linePtr, LineText &lt)
{
    bool lastElided = false;
    Tcl_Size pos = 0, chars = 0, visibleUnits = 0, visibleBytes = 0;
    std::size_t lineK = lt.lens.size();
    std::size_t firstPiece = lt.pieces.size();
    WalkLineSegments(search, linePtr, [&](ZqTextSegment *seg, Tcl_Size offset, bool elided) {
	Tcl_Size segChars = IsChars(seg)
		? ZqTextCountUtfChars(ZqSegChars(seg), seg->size)
		: seg->size;
	Tcl_Size units = search.exact ? seg->size : segChars;
	if (IsChars(seg)) {
	    if (!seg->nextPtr) {
		lastElided = elided;
	    }
	    if (!elided) {
		lt.pieces.push_back({lt.total + visibleUnits, units, lineK, linePtr, pos, offset,
			chars, ZqSegChars(seg), seg->size, segChars == seg->size,
			seg->nextPtr == nullptr});
		visibleUnits += units;
		visibleBytes += seg->size;
	    }
	}
	pos += units;
	chars += segChars;
    });
    char *text = lt.AppendPieces(firstPiece, visibleBytes);
    if (search.exact && search.noCase) {
	LowerKeepingOffsets(text, text + visibleBytes);
    }
    lt.lens.push_back(visibleUnits);
    lt.lineChars.push_back(chars);
    lt.total += visibleUnits;
    return lastElided;
}

/*
 * TextSearchAddLine: appends line lineNum to the string, joining the
 * following lines while a line's newline is elided (each joined line adds
 * one to *joinedPtr when given). Returns the line, or none past the end.
 */
ZqTextLine *TextSearchAddLine(const SearchRecord &search, Tcl_Size lineNum, LineText &lt,
	Tcl_Size *joinedPtr)
{
    ZqText *textPtr = search.textPtr;
    ZqTextLine *linePtr = ZqBTreeFindLine(textPtr->sharedTextPtr->tree, textPtr, lineNum);
    if (!linePtr) {
	return nullptr;
    }
    Tcl_Size before = lt.total;
    if (lt.lens.empty()) {
	lt.firstLine = lineNum;
    }
    ZqTextLine *cur = linePtr;
    while (AppendOneLine(search, cur, lt) && lt.total > before && !search.searchElide) {
	ZqTextLine *next = ZqBTreeNextLine(textPtr, cur);
	if (!next || ++lineNum >= search.numLines) {
	    break;
	}
	cur = next;
	if (joinedPtr) {
	    (*joinedPtr)++;
	}
    }
    return linePtr;
}

/* ---- Index conversion and recording matches ------------------------------- */

/*
 * TextSearchLineIndex: the line (within the widget) and line-string offset
 * of an index. An index on the empty line after the end becomes the end of
 * the last line.
 */
int TextSearchLineIndex(Tcl_Interp *interp, Tcl_Obj *obj, const SearchRecord &search,
	Tcl_Size *linePtr, Tcl_Size *offsetPtr, ZqTextIndex *indexOut)
{
    ZqText *textPtr = search.textPtr;
    const ZqTextIndex *parsed = ZqTextIndexFromObj(interp, textPtr, obj);
    if (!parsed) {
	return TCL_ERROR;
    }
    ZqTextIndex index = *parsed;
    *indexOut = index;
    Tcl_Size line = ZqBTreeLinesTo(textPtr, index.linePtr);
    if (line >= search.numLines) {
	/* The visible units of the last line (no line follows to join). */
	*linePtr = search.numLines - 1;
	*offsetPtr = 0;
	WalkLineSegments(search, ZqBTreeFindLine(textPtr->sharedTextPtr->tree, textPtr, *linePtr), [&](ZqTextSegment *seg, Tcl_Size, bool elided) {
	    if (IsChars(seg) && !elided) {
		*offsetPtr += SegUnits(search, seg);
	    }
	});
	return TCL_OK;
    }
    Tcl_Size offset = 0;
    WalkLineSegments(search, index.linePtr, [&](ZqTextSegment *seg, Tcl_Size segStart, bool elided) {
	if (segStart < index.byteIndex && IsChars(seg) && !elided) {
	    Tcl_Size n = std::min(seg->size, index.byteIndex - segStart);
	    offset += search.exact ? n : ZqTextCountUtfChars(ZqSegChars(seg), n);
	}
    });
    *linePtr = line;
    *offsetPtr = offset;
    return TCL_OK;
}

/*
 * Turns a line-string offset into a text position: non-character segments
 * and (without -elide) elided characters are passed over, continuing into
 * following lines when the line's text runs out. With atEnd the position
 * is the one right after the last unit counted, not the next visible one.
 */
ZqTextIndex OffsetToIndex(const SearchRecord &search, Tcl_Size lineNum, Tcl_Size offset,
	bool atEnd)
{
    ZqText *textPtr = search.textPtr;
    ZqTextBTree *tree = textPtr->sharedTextPtr->tree;
    ZqTextLine *linePtr = ZqBTreeFindLine(tree, textPtr, lineNum);
    Tcl_Size remaining = offset;
    Tcl_Size pos = 0;
    for (;;) {
	if (!linePtr) {
	    Tcl_Panic("Reached end of text in a match");
	}
	Tcl_Size segStart = 0;
	bool found = false;
	for (ZqTextSegment *seg = linePtr->segPtr; seg; seg = seg->nextPtr) {
	    Tcl_Size units = SegUnits(search, seg);
	    bool visible = IsChars(seg) && (search.searchElide || !SegElided(textPtr, linePtr, segStart));
	    if (visible && (remaining < units || (atEnd && remaining > 0 && remaining == units))) {
		pos += remaining;
		found = true;
		if (!seg->nextPtr && remaining == units) {
		    /* The match ends with the line's newline. */
		    ZqTextLine *next = ZqBTreeNextLine(textPtr, linePtr);
		    if (next) {
			lineNum++;
			pos = 0;
		    }
		}
		break;
	    }
	    if (visible) {
		remaining -= units;
	    }
	    pos += units;
	    segStart += seg->size;
	}
	if (found) {
	    break;
	}
	linePtr = ZqBTreeNextLine(textPtr, linePtr);
	lineNum++;
	pos = 0;
    }
    ZqTextIndex index;
    index.textPtr = nullptr;
    if (search.exact) {
	ZqTextMakeByteIndex(tree, textPtr, lineNum, pos, &index);
    } else {
	ZqTextMakeCharIndex(tree, textPtr, lineNum, pos, &index);
    }
    return index;
}

/* Moves the cursor inside its piece until it has passed `units` search units. */
void MoveCursor(const SearchRecord &search, const Piece &pc, PieceCursor &cur, Tcl_Size units)
{
    auto at = [&]() { return search.exact ? cur.bytes : cur.chars; };
    while (at() < units && cur.bytes < pc.size) {
	const char *p = pc.chars + cur.bytes;
	cur.bytes = std::min<Tcl_Size>(pc.size, Tcl_UtfNext(p) - pc.chars);
	cur.chars++;
    }
    while (at() > units && cur.bytes > 0) {
	const char *p = pc.chars + cur.bytes;
	cur.bytes = Tcl_UtfPrev(p, pc.chars) - pc.chars;
	cur.chars--;
    }
    cur.units = units;
}

/*
 * The text position of a line-string offset through the pieces of the
 * string, as OffsetToIndex finds it, and the position's line (within the
 * widget) and character offset. Returns false when the pieces cannot
 * tell (the caller then walks the line).
 */
bool PieceToIndex(const SearchRecord &search, LineText &lt, Tcl_Size lineNum, Tcl_Size offset,
	bool atEnd, ZqTextIndex *indexPtr, Tcl_Size *lineOut, Tcl_Size *charOut)
{
    if (lt.firstLine != lineNum) {
	return false; /* a pending match of a line searched before */
    }
    auto found = std::lower_bound(lt.pieces.begin(), lt.pieces.end(), offset,
	    [atEnd](const Piece &pc, Tcl_Size off) {
		Tcl_Size end = pc.unitStart + pc.units;
		return atEnd ? end < off : end <= off;
	    });
    if (found == lt.pieces.end()) {
	return false;
    }
    const Piece &pc = *found;
    Tcl_Size r = offset - pc.unitStart;
    if (r < 0 || r > pc.units) {
	return false;
    }
    indexPtr->tree = search.textPtr->sharedTextPtr->tree;
    indexPtr->textPtr = nullptr;
    if (pc.lastInLine && r == pc.units) {
	/* The match ends with the line's newline: the next line's start. */
	ZqTextLine *next = ZqBTreeNextLine(search.textPtr, pc.linePtr);
	if (next == nullptr) {
	    return false;
	}
	indexPtr->linePtr = next;
	indexPtr->byteIndex = 0;
	*lineOut = lineNum + static_cast<Tcl_Size>(pc.lineK) + 1;
	*charOut = 0;
	return true;
    }
    Tcl_Size bytes = r, chars = r;
    if (!pc.ascii) {
	std::size_t k = static_cast<std::size_t>(found - lt.pieces.begin());
	if (lt.cursor.piece != k) {
	    lt.cursor = PieceCursor();
	    lt.cursor.piece = k;
	}
	MoveCursor(search, pc, lt.cursor, r);
	bytes = lt.cursor.bytes;
	chars = lt.cursor.chars;
    }
    indexPtr->linePtr = pc.linePtr;
    indexPtr->byteIndex = pc.byteStart + bytes;
    *lineOut = lineNum + static_cast<Tcl_Size>(pc.lineK);
    *charOut = pc.charStart + chars;
    return true;
}

/*
 * Positions, as indices count them (elided characters, images and
 * windows included), from line1.char1 to the later line2.char2, both in
 * the string's lines or at the start of the line after them. Returns -1
 * when a line between lies outside the string.
 */
Tcl_Size CountInString(const LineText &lt, Tcl_Size line1, Tcl_Size char1, Tcl_Size line2,
	Tcl_Size char2)
{
    Tcl_Size count = char2 - char1;
    for (Tcl_Size l = line1; l < line2; l++) {
	std::size_t k = static_cast<std::size_t>(l - lt.firstLine);
	if (l < lt.firstLine || k >= lt.lineChars.size()) {
	    return -1;
	}
	count += lt.lineChars[k];
    }
    return count;
}

/* Whether a match at this line-string offset lies past the stop index. */
bool BeyondStop(const SearchRecord &search, Tcl_Size lineNum, Tcl_Size matchOffset,
	Tcl_Size matchLength)
{
    if (lineNum != search.stopLine) {
	return false;
    }
    if (search.backwards ? matchOffset < search.stopOffset
			 : matchOffset >= search.stopOffset) {
	return true;
    }
    /* Offsets and the length are in the same unit, so a match of
     * multi-byte characters is judged by where it really ends. */
    Tcl_Size end = matchOffset + matchLength;
    return search.strictLimits && (search.backwards ? end <= search.stopOffset : end > search.stopOffset);
}

/* Stores the index of a match (and its count) as the search's result. */
void StoreResult(SearchRecord &search, Tcl_Obj *indexObj, Tcl_Size count)
{
    /* With -all each value joins a list, otherwise it is the value. */
    auto store = [&search](ZqObjRef &slot, Tcl_Obj *value) {
	if (!search.all) {
	    slot.reset(value);
	    return;
	}
	if (!slot) {
	    slot.reset(Tcl_NewListObj(0, nullptr));
	}
	Tcl_ListObjAppendElement(nullptr, slot.get(), value);
    };
    store(search.resultValue, indexObj);
    if (search.varName) {
	store(search.countValue, Tcl_NewWideIntObj(count));
    }
}

/*
 * TextSearchFoundMatch: records a match at this line-string offset of line
 * lineNum, length in search units. Returns false when the match lies past
 * the stop index (the search then ends).
 */
bool TextSearchFoundMatch(SearchRecord &search, LineText &lt, Tcl_Size lineNum,
	Tcl_Size matchOffset, Tcl_Size matchLength)
{
    if (BeyondStop(search, lineNum, matchOffset, matchLength)) {
	return false;
    }
    ZqTextIndex start;
    Tcl_Size line, charIndex;
    Tcl_Obj *indexObj;
    bool startInPieces = PieceToIndex(search, lt, lineNum, matchOffset, false, &start, &line,
	    &charIndex);
    if (startInPieces) {
	char buffer[48];
	char *p = std::to_chars(buffer, buffer + 24, line + 1).ptr;
	*p++ = '.';
	p = std::to_chars(p, buffer + sizeof(buffer), charIndex).ptr;
	indexObj = ZqTextNewIndexObjWithText(search.textPtr, &start, buffer, p - buffer);
    } else {
	start = OffsetToIndex(search, lineNum, matchOffset, false);
	indexObj = ZqTextNewIndexObj(search.textPtr, &start);
    }
    Tcl_Size count = 0;
    if (search.varName) {
	if (matchLength > 0) {
	    ZqTextIndex end;
	    Tcl_Size endLine, endChar;
	    count = -1;
	    if (!PieceToIndex(search, lt, lineNum, matchOffset + matchLength, true, &end,
			&endLine, &endChar)) {
		end = OffsetToIndex(search, lineNum, matchOffset + matchLength, true);
	    } else if (startInPieces) {
		/* Both ends are known by line and character: no walk from
		 * the start of the line. */
		count = CountInString(lt, line, charIndex, endLine, endChar);
	    }
	    if (count < 0) {
		count = ZqTextIndexCountChars(search.textPtr, &start, &end, ZQ_COUNT_INDICES);
	    }
	}
    }
    StoreResult(search, indexObj, count);
    return true;
}

/* ---- One exact step from the start index --------------------------------- */

/*
 * A single exact search (without -all) looks first at the start line from
 * the start index on (forward) or back from it: the visible text there is
 * read in chunks growing from the start index, so that a find-next loop of
 * a script along a long line pays for the distance to each match, not for
 * the whole line every step.
 */
enum class StepResult {
    Unhandled,
    Found,
    NotFound
};

/* A visible run of a character segment: its bytes [from, to) in the line. */
struct VisibleRun {
    Tcl_Size visStart; /* line-string offset of byte from */
    Tcl_Size from, to;
    const char *lineBytes; /* the segment's bytes, less its byte offset */
};

class StartLineStep {
public:
    StartLineStep(SearchRecord &search, const std::string &pattern)
	: search_(search), pattern_(pattern) {}
    StepResult Run();

private:
    bool CollectRuns();
    std::size_t RunAt(Tcl_Size vis) const;
    char ByteAt(Tcl_Size vis) const;
    Tcl_Size Align(Tcl_Size vis, bool down) const;
    void Copy(Tcl_Size lo, Tcl_Size hi, std::string &out) const;
    Tcl_Size FindForward();
    Tcl_Size FindBackward();
    ZqTextIndex IndexAt(Tcl_Size vis, bool atEnd) const;
    void Store(Tcl_Size at);

    SearchRecord &search_;
    const std::string &pattern_;
    std::vector<VisibleRun> runs_;
    Tcl_Size total_ = 0; /* visible bytes of the line */
};

bool StartLineStep::CollectRuns()
{
    const ZqTextIndex &start = search_.startIndex;
    bool lastElided = false;
    WalkLineSegments(search_, start.linePtr, [&](ZqTextSegment *seg, Tcl_Size offset, bool elided) {
	if (!seg->nextPtr) {
	    lastElided = elided;
	}
	if (IsChars(seg) && !elided && seg->size > 0) {
	    runs_.push_back({total_, offset, offset + seg->size, ZqSegChars(seg) - offset});
	    total_ += seg->size;
	}
    });
    /* A hidden newline joins the next line to this one: left to the full search. */
    return !lastElided || search_.searchElide;
}

/* The run holding line-string offset vis (the last run for the end). */
std::size_t StartLineStep::RunAt(Tcl_Size vis) const
{
    auto it = std::upper_bound(runs_.begin(), runs_.end(), vis,
	    [](Tcl_Size v, const VisibleRun &r) { return v < r.visStart; });
    return static_cast<std::size_t>(it - runs_.begin()) - 1;
}

char StartLineStep::ByteAt(Tcl_Size vis) const
{
    const VisibleRun &r = runs_[RunAt(vis)];
    return r.lineBytes[r.from + vis - r.visStart];
}

/* Moves an offset inside a multi-byte character to that character's start
 * (down) or past its end. */
Tcl_Size StartLineStep::Align(Tcl_Size vis, bool down) const
{
    auto inside = [&](Tcl_Size v) {
	return v > 0 && v < total_ && (static_cast<unsigned char>(ByteAt(v)) & 0xC0) == 0x80;
    };
    while (inside(vis)) {
	vis += down ? -1 : 1;
    }
    return vis;
}

/* Copies the visible text [lo, hi), lower-cased as the search sees it. */
void StartLineStep::Copy(Tcl_Size lo, Tcl_Size hi, std::string &out) const
{
    out.clear();
    for (std::size_t k = lo < hi ? RunAt(lo) : runs_.size(); k < runs_.size(); k++) {
	const VisibleRun &r = runs_[k];
	Tcl_Size a = std::max(lo, r.visStart), b = std::min(hi, r.visStart + r.to - r.from);
	if (a >= hi) {
	    break;
	}
	out.append(r.lineBytes + r.from + (a - r.visStart), b - a);
    }
    if (search_.noCase) {
	LowerKeepingOffsets(out.data(), out.data() + out.size());
    }
}

/* The first match at or after the start offset, or -1. */
Tcl_Size StartLineStep::FindForward()
{
    const Tcl_Size plen = static_cast<Tcl_Size>(pattern_.size());
    std::string text;
    Tcl_Size lo = search_.startOffset;
    for (Tcl_Size chunk = std::max<Tcl_Size>(4096, 2 * plen);; chunk *= 2) {
	Tcl_Size hi = Align(std::min(total_, lo + chunk), false);
	Copy(lo, hi, text);
	std::size_t f = text.find(pattern_);
	if (f != std::string::npos) {
	    return lo + static_cast<Tcl_Size>(f);
	}
	if (hi >= total_) {
	    return -1;
	}
	/* A match may start in the last plen-1 bytes read. */
	lo = Align(std::max(lo, hi - plen + 1), true);
    }
}

/* The last match starting before the start offset (and at or after the
 * stop offset on the stop line), or -1. */
Tcl_Size StartLineStep::FindBackward()
{
    const Tcl_Size plen = static_cast<Tcl_Size>(pattern_.size());
    const Tcl_Size first = search_.stopLine == search_.startLine ? search_.stopOffset : 0;
    const Tcl_Size last = std::min(total_, search_.startOffset);
    if (last <= first || (search_.strictLimits && last - first < plen)) {
	return -1;
    }
    std::string text;
    Tcl_Size hi = Align(std::min(total_, last - 1 + plen), false);
    for (Tcl_Size chunk = std::max<Tcl_Size>(4096, 2 * plen);; chunk *= 2) {
	Tcl_Size lo = Align(std::max(first, last - chunk), true);
	Copy(lo, hi, text);
	std::size_t f = text.rfind(pattern_, static_cast<std::size_t>(last - 1 - lo));
	if (f != std::string::npos && lo + static_cast<Tcl_Size>(f) >= first) {
	    return lo + static_cast<Tcl_Size>(f);
	}
	if (lo <= first) {
	    return -1;
	}
	/* Matches starting at lo or later were all seen. */
	hi = Align(std::min(total_, lo - 1 + plen), false);
	if (hi <= lo) {
	    hi = lo;
	}
    }
}

/*
 * The text position of a line-string offset: the visible byte there, or
 * with atEnd the position right after the byte before it.
 */
ZqTextIndex StartLineStep::IndexAt(Tcl_Size vis, bool atEnd) const
{
    const VisibleRun &r = runs_[RunAt(atEnd ? vis - 1 : vis)];
    ZqTextIndex index = search_.startIndex;
    index.textPtr = nullptr;
    index.byteIndex = r.from + (vis - r.visStart);
    return index;
}

void StartLineStep::Store(Tcl_Size at)
{
    const Tcl_Size plen = static_cast<Tcl_Size>(pattern_.size());
    ZqTextIndex start = IndexAt(at, false);
    Tcl_Obj *indexObj = ZqTextNewIndexObj(search_.textPtr, &start);
    Tcl_Size count = 0;
    if (search_.varName && plen > 0) {
	/* Characters as indices count them, elided ones included; a match
	 * ending with the newline ends at the next line's start, one
	 * position after the newline. */
	ZqTextIndex end = IndexAt(at + plen, true);
	count = ZqTextCharsBefore(&end) - ZqTextCharsBefore(&start);
    }
    StoreResult(search_, indexObj, count);
}

StepResult StartLineStep::Run()
{
    if (!search_.startInLine || !CollectRuns()) {
	return StepResult::Unhandled;
    }
    const Tcl_Size plen = static_cast<Tcl_Size>(pattern_.size());
    Tcl_Size at;
    if (search_.backwards) {
	at = FindBackward();
    } else {
	if (search_.startOffset >= total_
		|| (search_.strictLimits && total_ - search_.startOffset < plen)) {
	    return StepResult::NotFound;
	}
	at = FindForward();
    }
    if (at < 0) {
	return StepResult::NotFound;
    }
    if (!BeyondStop(search_, search_.startLine, at, plen)) {
	Store(at);
    }
    return StepResult::Found;
}

/* ---- The search core --------------------------------------------------------- */

struct Match {
    Tcl_Size start, len;
};

class Searcher {
public:
    Searcher(Tcl_Interp *interp, SearchRecord &search)
	: interp_(interp), search_(search) {}
    int Run(Tcl_Obj *patObj);

private:
    /* What one line's search leaves for moving on. */
    struct LineResult {
	Tcl_Size advance = 1; /* lines to move on */
	Tcl_Size carry = -1;  /* first offset for the line reached, or -1 */
    };

    bool PreparePattern(Tcl_Obj *patObj);
    void SearchLine(Tcl_Size lineNum, Tcl_Size first, Tcl_Size last, Tcl_Size ownCount,
	    LineResult &res);
    void ExactLine(Tcl_Size lineNum, Tcl_Size first, Tcl_Size last, Tcl_Size &nextPos);
    bool ExtendExact(Tcl_Size lineNum, Tcl_Size start);
    Tcl_Size FindExact(Tcl_Size lineNum, Tcl_Size pos, Tcl_Size rangeFirst,
	    Tcl_Size rangeLast, Tcl_Size last);
    void RegexpLine(Tcl_Size lineNum, Tcl_Size first, Tcl_Size last, Tcl_Size &nextPos);
    bool Exec(Tcl_Size pos, Match &m, Tcl_Size &extend, bool &matched);
    bool ExtendRegexp(Tcl_Size lineNum, Tcl_Size &pos, Tcl_Size last, Match &m,
	    Tcl_Size &extend, bool &matched);
    void StoreBackward(Tcl_Size lineNum, Match m, std::vector<Match> &stored);
    void WalkBackward(Tcl_Size lineNum, std::vector<Match> &stored);
    void Record(Tcl_Size lineNum, Tcl_Size start, Tcl_Size len);
    void RecordPending();
    bool MoveOn(Tcl_Size &lineNum, const LineResult &res, Tcl_Size &carry);

    Tcl_Interp *interp_;
    SearchRecord &search_;
    LineText lt_;
    std::string pattern_;
    Tcl_Size firstNewline_ = -1; /* exact: an inner newline makes it multi-line */
    Tcl_RegExp regexp_ = nullptr;
    bool done_ = false;
    int code_ = TCL_OK;
    /* Backward regular expressions: the match of a later line waiting for
     * the lines above to show whether a multi-line match covers it. */
    bool havePending_ = false;
    Tcl_Size pendLine_ = 0;
    Match pend_{0, 0};
};

bool Searcher::PreparePattern(Tcl_Obj *patObj)
{
    if (search_.exact) {
	Tcl_Size n = 0;
	const char *s = Tcl_GetStringFromObj(patObj, &n);
	pattern_.assign(s, n);
	if (search_.noCase) {
	    LowerKeepingOffsets(pattern_.data(), pattern_.data() + pattern_.size());
	}
	std::size_t nl = pattern_.find('\n');
	if (nl != std::string::npos && nl + 1 < pattern_.size()) {
	    firstNewline_ = static_cast<Tcl_Size>(nl);
	}
	return true;
    }
    int flags = TCL_REG_ADVANCED | TCL_REG_CANMATCH | TCL_REG_NLANCH;
    if (!search_.noLineStop) {
	flags |= TCL_REG_NLSTOP;
    }
    if (search_.noCase) {
	flags |= TCL_REG_NOCASE;
    }
    regexp_ = Tcl_GetRegExpFromObj(interp_, patObj, flags);
    return regexp_ != nullptr;
}

void Searcher::Record(Tcl_Size lineNum, Tcl_Size start, Tcl_Size len)
{
    if (!TextSearchFoundMatch(search_, lt_, lineNum, start, len) || !search_.all) {
	done_ = true;
    }
}

void Searcher::RecordPending()
{
    havePending_ = false;
    Record(pendLine_, pend_.start, pend_.len);
}

/*
 * Appends following lines while the text from start still agrees with the
 * pattern and is shorter than it. Returns whether the whole pattern matched.
 */
bool Searcher::ExtendExact(Tcl_Size lineNum, Tcl_Size start)
{
    for (;;) {
	std::string_view text = lt_.Bytes().substr(start);
	std::size_t n = std::min(text.size(), pattern_.size());
	if (text.compare(0, n, pattern_, 0, n) != 0) {
	    return false;
	}
	if (n == pattern_.size()) {
	    return true;
	}
	Tcl_Size next = lineNum + static_cast<Tcl_Size>(lt_.lens.size());
	if (next >= search_.numLines || !TextSearchAddLine(search_, next, lt_, nullptr)) {
	    return false;
	}
    }
}

/*
 * The next exact match from pos (forward) or at pos and below (backward)
 * within [rangeFirst, rangeLast); a pattern with an inner newline can only
 * start where the line ends with its first part. Returns -1 when none.
 */
Tcl_Size Searcher::FindExact(Tcl_Size lineNum, Tcl_Size pos, Tcl_Size rangeFirst,
	Tcl_Size rangeLast, Tcl_Size last)
{
    if (firstNewline_ >= 0) {
	Tcl_Size s0 = last - (firstNewline_ + 1);
	if (firstNewline_ < rangeLast - rangeFirst && s0 >= rangeFirst
		&& ExtendExact(lineNum, s0)) {
	    return s0;
	}
	return -1;
    }
    std::string_view text = lt_.Bytes();
    if (!search_.backwards) {
	std::size_t f = text.find(pattern_, pos);
	return f == std::string_view::npos ? -1 : static_cast<Tcl_Size>(f);
    }
    for (Tcl_Size p = pos; p >= rangeFirst; p--) {
	if (text.compare(p, pattern_.size(), pattern_) == 0) {
	    return p;
	}
    }
    return -1;
}

/*
 * Exact matching on one line: match starts lie in [first, last). nextPos
 * receives where a forward -all search would go on (for the carry).
 */
void Searcher::ExactLine(Tcl_Size lineNum, Tcl_Size first, Tcl_Size last, Tcl_Size &nextPos)
{
    const Tcl_Size plen = static_cast<Tcl_Size>(pattern_.size());
    Tcl_Size pos = search_.backwards ? last - 1 : first;
    bool found = false;
    Match m{0, plen};
    for (;;) {
	Tcl_Size rangeFirst = search_.backwards ? first : pos;
	Tcl_Size rangeLast = search_.backwards ? pos + 1 : last;
	if (search_.strictLimits && rangeLast - rangeFirst < plen) {
	    break;
	}
	Tcl_Size at = FindExact(lineNum, pos, rangeFirst, rangeLast, last);
	if (at < 0 || at >= last) {
	    break;
	}
	found = true;
	m.start = at;
	if (!search_.all) {
	    break;
	}
	Record(lineNum, m.start, m.len);
	if (done_) {
	    return;
	}
	if (search_.backwards) {
	    if (firstNewline_ >= 0) {
		break;
	    }
	    pos = search_.overlap ? at - 1 : at - plen - (plen == 0 ? 1 : 0);
	    if (pos < first) {
		break;
	    }
	} else {
	    if (search_.overlap) {
		const char *s = lt_.Bytes().data() + at;
		pos = at + std::max<Tcl_Size>(1, Tcl_UtfNext(s) - s);
	    } else {
		pos = at + (plen == 0 ? 1 : plen);
		nextPos = pos;
	    }
	    if (pos >= last) {
		break;
	    }
	}
    }
    if (found && !search_.all) {
	Record(lineNum, m.start, m.len);
	done_ = true;
    }
}

/*
 * One regular-expression match from pos. Returns false on a matching
 * error (the search then fails); m, extend (absolute offsets, extend -1
 * when none) and matched describe the result.
 */
bool Searcher::Exec(Tcl_Size pos, Match &m, Tcl_Size &extend, bool &matched)
{
    int r = Tcl_RegExpExecObj(interp_, regexp_, lt_.obj.get(), pos, 1,
	    pos > 0 ? TCL_REG_NOTBOL : 0);
    if (r < 0) {
	code_ = TCL_ERROR;
	done_ = true;
	return false;
    }
    Tcl_RegExpInfo info;
    Tcl_RegExpGetInfo(regexp_, &info);
    matched = r > 0;
    if (matched) {
	m.start = pos + info.matches[0].start;
	m.len = info.matches[0].end - info.matches[0].start;
    }
    extend = info.extendStart < 0 ? -1 : pos + info.extendStart;
    return true;
}

/*
 * Adds following lines while a longer text could still change the match:
 * no match yet with a possible start, or a match running to the end of the
 * gathered text from the extend start. Returns false on a matching error.
 */
bool Searcher::ExtendRegexp(Tcl_Size lineNum, Tcl_Size &pos, Tcl_Size last, Match &m,
	Tcl_Size &extend, bool &matched)
{
    auto wantsMore = [&]() {
	return !matched || (m.start + m.len == lt_.total && m.start == extend);
    };
    if (!wantsMore() || extend < 0) {
	return true;
    }
    if (!matched) {
	pos = extend;
	if (pos >= last) {
	    return true;
	}
    }
    for (;;) {
	Tcl_Size next = lineNum + static_cast<Tcl_Size>(lt_.lens.size());
	if (next >= search_.numLines || !TextSearchAddLine(search_, next, lt_, nullptr)) {
	    return true;
	}
	if (!Exec(pos, m, extend, matched)) {
	    return false;
	}
	if (matched && m.start >= last) {
	    matched = false; /* that match belongs to a later line */
	    return true;
	}
	if (extend < 0 || !wantsMore()) {
	    return true;
	}
    }
}

/*
 * Stores a match of a backward search, first settling the pending match
 * of a later line that this one may cover.
 */
void Searcher::StoreBackward(Tcl_Size lineNum, Match m, std::vector<Match> &stored)
{
    if (havePending_ && lineNum < pendLine_) {
	std::size_t k = static_cast<std::size_t>(pendLine_ - lineNum);
	Tcl_Size rel = m.start + m.len - lt_.LineStart(k);
	if (k >= lt_.lens.size() || rel <= pend_.start) {
	    RecordPending();
	} else if (rel < pend_.start + pend_.len) {
	    if (!search_.overlap) {
		return;
	    }
	    RecordPending();
	} else {
	    havePending_ = false;
	}
	if (done_) {
	    return;
	}
    }
    stored.push_back(m);
}

/*
 * Walks a line's matches from the last to the first, recording the ones a
 * backward search reports; the first one left becomes the pending match.
 */
void Searcher::WalkBackward(Tcl_Size lineNum, std::vector<Match> &stored)
{
    if (stored.empty()) {
	return;
    }
    Match cur = stored.back();
    for (std::size_t j = stored.size() - 1; j-- > 0;) {
	const Match &prev = stored[j];
	if (cur.start + cur.len <= prev.start + prev.len) {
	    cur = prev;
	} else if (cur.start < prev.start + prev.len && !search_.overlap) {
	    continue;
	} else {
	    Record(lineNum, cur.start, cur.len);
	    if (done_) {
		return;
	    }
	    cur = prev;
	}
    }
    havePending_ = true;
    pendLine_ = lineNum;
    pend_ = cur;
}

void Searcher::RegexpLine(Tcl_Size lineNum, Tcl_Size first, Tcl_Size last, Tcl_Size &nextPos)
{
    std::vector<Match> stored;
    stored.reserve(20);
    bool any = false, haveFirst = false;
    Match prev{-1, 0}, firstTaken{0, 0};
    Tcl_Size pos = first;
    while (!done_) {
	Match m{0, 0};
	Tcl_Size extend = -1;
	bool matched = false;
	if (!Exec(pos, m, extend, matched)
		|| !ExtendRegexp(lineNum, pos, last, m, extend, matched)) {
	    return;
	}
	if (!matched || m.start >= last) {
	    break;
	}
	Tcl_Size end = m.start + m.len;
	bool taken = !any || ((search_.all || search_.backwards) && (m.start < prev.start || end > prev.start + prev.len));
	if (taken) {
	    any = true;
	    prev = m;
	    if (search_.backwards) {
		StoreBackward(lineNum, m, stored);
	    } else if (search_.all) {
		Record(lineNum, m.start, m.len);
	    } else {
		firstTaken = m;
		haveFirst = true;
		break;
	    }
	}
	if (search_.backwards || search_.overlap || m.len == 0 || !taken) {
	    pos = m.start + 1;
	} else {
	    pos = end;
	    nextPos = end;
	}
	if (pos >= last || pos > lt_.total) {
	    break;
	}
    }
    if (done_) {
	return;
    }
    if (search_.backwards) {
	WalkBackward(lineNum, stored);
    } else if (haveFirst) {
	Record(lineNum, firstTaken.start, firstTaken.len);
	done_ = true;
    }
}

/*
 * Searches one line string. ownCount is the number of tree lines the
 * string holds before any appended for multi-line matches; res says how
 * to move on.
 */
void Searcher::SearchLine(Tcl_Size lineNum, Tcl_Size first, Tcl_Size last, Tcl_Size ownCount,
	LineResult &res)
{
    Tcl_Size ownLen = lt_.LineStart(static_cast<std::size_t>(ownCount));
    Tcl_Size nextPos = -1;
    if (search_.exact) {
	ExactLine(lineNum, first, last, nextPos);
    } else {
	RegexpLine(lineNum, first, last, nextPos);
    }
    res.advance = search_.backwards ? 1 : ownCount;
    if (search_.backwards || nextPos <= ownLen) {
	return;
    }
    /* A match ran past the lines of this string: go on where it ended. */
    std::size_t k = 0;
    Tcl_Size p = nextPos;
    while (k < lt_.lens.size() && p >= lt_.lens[k]) {
	p -= lt_.lens[k];
	k++;
    }
    res.advance = static_cast<Tcl_Size>(k);
    res.carry = p;
}

/*
 * Moves to the next line to search. Returns false when the search is over
 * (the stop line was left). The start line is never passed over.
 */
bool Searcher::MoveOn(Tcl_Size &lineNum, const LineResult &res, Tcl_Size &carry)
{
    Tcl_Size steps = std::max<Tcl_Size>(1, res.advance);
    for (Tcl_Size i = 0; i < steps; i++) {
	if (lineNum == search_.stopLine) {
	    return false;
	}
	if (search_.backwards) {
	    lineNum--;
	    if (havePending_ && (lineNum < 0 || lineNum + 2 < pendLine_)) {
		RecordPending();
		if (done_) {
		    return false;
		}
	    }
	    if (lineNum < 0) {
		lineNum = search_.numLines - 1;
	    }
	} else if (++lineNum >= search_.numLines) {
	    lineNum = 0;
	}
	if (lineNum == search_.startLine) {
	    return true;
	}
    }
    carry = res.carry;
    return true;
}

int Searcher::Run(Tcl_Obj *patObj)
{
    if (!PreparePattern(patObj)) {
	return TCL_ERROR;
    }
    Tcl_Size lineNum = search_.startLine;
    Tcl_Size carry = -1;
    int passes = 0;
    if (search_.exact && !search_.all && firstNewline_ < 0 && !pattern_.empty()) {
	switch (StartLineStep(search_, pattern_).Run()) {
	case StepResult::Found:
	    return code_;
	case StepResult::NotFound:
	    /* The start line's first part is searched: go on from the next line. */
	    passes = 1;
	    if (!MoveOn(lineNum, LineResult(), carry)) {
		return code_;
	    }
	    break;
	case StepResult::Unhandled:
	    break;
	}
    }
    while (!done_) {
	lt_.Reset();
	LineResult res;
	Tcl_Size joined = 0;
	ZqTextLine *linePtr = lineNum < search_.numLines
		? TextSearchAddLine(search_, lineNum, lt_, &joined)
		: nullptr;
	bool onStart = lineNum == search_.startLine;
	if (linePtr) {
	    Tcl_Size first = 0;
	    /* Backwards, text of the lines joined after this one was searched
	     * with those lines already. */
	    Tcl_Size last = search_.backwards ? lt_.lens[0] : lt_.total;
	    if (lineNum == search_.stopLine && search_.backwards) {
		first = search_.stopOffset;
	    }
	    if (carry >= 0) {
		if (search_.backwards) {
		    last = std::min(last, carry);
		} else {
		    first = std::max(first, carry);
		}
	    }
	    bool skip = false;
	    if (onStart) {
		passes++;
		if ((passes == 1) != search_.backwards) {
		    skip = search_.startOffset >= last && (search_.exact || lt_.total != 0);
		    first = std::max(first, search_.startOffset);
		} else {
		    last = std::min(last, search_.startOffset);
		}
	    }
	    res.advance = 1 + joined;
	    if (!skip) {
		SearchLine(lineNum, first, last, 1 + joined, res);
	    }
	}
	carry = -1;
	if (done_ || (onStart && passes >= 2)) {
	    break;
	}
	if (!MoveOn(lineNum, res, carry)) {
	    break;
	}
    }
    if (havePending_ && code_ == TCL_OK) {
	RecordPending();
    }
    return code_;
}

/* ---- The command ------------------------------------------------------------- */

enum SearchSwitch {
    SW_END,
    SW_ALL,
    SW_BACK,
    SW_COUNT,
    SW_ELIDE,
    SW_EXACT,
    SW_FWD,
    SW_HIDDEN,
    SW_NOCASE,
    SW_NOLINESTOP,
    SW_OVERLAP,
    SW_REGEXP,
    SW_STRICT
};

struct SwitchRow {
    const char *name;
    SearchSwitch which;
};
const SwitchRow switchesWithHidden[] = {
	{"--", SW_END}, {"-all", SW_ALL}, {"-backwards", SW_BACK}, {"-count", SW_COUNT},
	{"-elide", SW_ELIDE}, {"-exact", SW_EXACT}, {"-forwards", SW_FWD},
	{"-hidden", SW_HIDDEN}, {"-nocase", SW_NOCASE}, {"-nolinestop", SW_NOLINESTOP},
	{"-overlap", SW_OVERLAP}, {"-regexp", SW_REGEXP}, {"-strictlimits", SW_STRICT},
	{nullptr, SW_END}};

/* The same words as scripts are told of them ("-hidden" is kept quiet). */
const char *const switchesShown[] = {
	"--", "-all", "-backwards", "-count", "-elide", "-exact", "-forwards",
	"-nocase", "-nolinestop", "-overlap", "-regexp", "-strictlimits", nullptr};

/* Reads the switches; returns the index of the pattern word, or -1. */
Tcl_Size ParseSwitches(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[],
	SearchRecord &search)
{
    Tcl_Size i = 2;
    for (; i < objc; i++) {
	if (Tcl_GetString(objv[i])[0] != '-') {
	    break;
	}
	int row = 0;
	if (ZqLookupSubcommand(interp, objv[i], switchesWithHidden, switchesShown, &row,
		    "switch")
		!= TCL_OK) {
	    return -1;
	}
	switch (switchesWithHidden[row].which) {
	case SW_END: return i + 1;
	case SW_ALL: search.all = true; break;
	case SW_BACK: search.backwards = true; break;
	case SW_COUNT:
	    if (i + 1 >= objc) {
		ZqSetError(interp, {"ZQ", "TEXT", "VALUE"},
			"no value given for \"-count\" option");
		return -1;
	    }
	    search.varName = objv[++i];
	    break;
	case SW_ELIDE:
	case SW_HIDDEN: search.searchElide = true; break;
	case SW_EXACT: search.exact = true; break;
	case SW_FWD: search.backwards = false; break;
	case SW_NOCASE: search.noCase = true; break;
	case SW_NOLINESTOP: search.noLineStop = true; break;
	case SW_OVERLAP: search.overlap = true; break;
	case SW_REGEXP: search.exact = false; break;
	case SW_STRICT: search.strictLimits = true; break;
	}
    }
    return i;
}

/* Checks the switch combinations that only make sense together. */
bool CheckUsage(Tcl_Interp *interp, const SearchRecord &search)
{
    if (search.noLineStop && search.exact) {
	ZqSetError(interp, {"ZQ", "TEXT", "SEARCH_USAGE"},
		"the \"-nolinestop\" option requires the \"-regexp\" option to be present");
	return false;
    }
    if (search.overlap && !search.all) {
	ZqSetError(interp, {"ZQ", "TEXT", "SEARCH_USAGE"},
		"the \"-overlap\" option requires the \"-all\" option to be present");
	return false;
    }
    return true;
}

} // namespace

/*
 * pathName search ?switches? pattern index ?stopIndex?
 * Leaves the start index of the match (with -all a list of them) or an
 * empty result; with -count the lengths go into the variable.
 */
int ZqTextSearchCmd(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    SearchRecord search;
    search.textPtr = textPtr;
    Tcl_Size i = ParseSwitches(interp, objc, objv, search);
    if (i < 0) {
	return TCL_ERROR;
    }
    if (objc - i != 2 && objc - i != 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "?switches? pattern index ?stopIndex?");
	return TCL_ERROR;
    }
    if (!CheckUsage(interp, search)) {
	return TCL_ERROR;
    }
    search.numLines = ZqBTreeNumLines(textPtr->sharedTextPtr->tree, textPtr);
    ZqTextIndex start, stop;
    if (search.numLines <= 0) {
	/* A widget that shows no line has nothing to search; the indices
	 * are still checked. */
	if (!ZqTextIndexFromObj(interp, textPtr, objv[i + 1])
		|| (objc - i == 3 && !ZqTextIndexFromObj(interp, textPtr, objv[i + 2]))) {
	    return TCL_ERROR;
	}
	return TCL_OK;
    }
    if (TextSearchLineIndex(interp, objv[i + 1], search, &search.startLine,
		&search.startOffset, &start)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    search.startIndex = start;
    search.startInLine = ZqBTreeLinesTo(textPtr, start.linePtr) == search.startLine;
    if (objc - i == 3) {
	const ZqTextIndex *stopPtr = ZqTextIndexFromObj(interp, textPtr, objv[i + 2]);
	if (!stopPtr) {
	    return TCL_ERROR;
	}
	stop = *stopPtr;
	int cmp = ZqTextIndexCompare(&start, &stop);
	if (search.backwards ? cmp < 0 : cmp > 0) {
	    return TCL_OK;
	}
	if (TextSearchLineIndex(interp, objv[i + 2], search, &search.stopLine,
		    &search.stopOffset, &stop)
		!= TCL_OK) {
	    return TCL_ERROR;
	}
    }
    Searcher searcher(interp, search);
    if (searcher.Run(objv[i]) != TCL_OK) {
	return TCL_ERROR;
    }
    if (!search.resultValue) {
	return TCL_OK;
    }
    /* The variable's traces may run anything, even delete the interpreter. */
    ZqScriptGuard guard(interp);
    if (search.varName && search.countValue
	    && !guard.SetVar(search.varName, nullptr, search.countValue.get(),
		    TCL_LEAVE_ERR_MSG)) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, search.resultValue.get());
    return TCL_OK;
}
