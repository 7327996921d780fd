/*
 * text_layout.cc --
 *
 *	Text layouts: a string broken into lines and chunks for one font,
 *	with wrapping, tabs, newlines and justification; drawing (also
 *	rotated), underlining, hit testing, distances, intersection with
 *	rectangles and PostScript text.
 *
 *	Sections: computing; drawing and underlining; geometry queries;
 *	PostScript and rotated bounds.
 */

#include "text_layout.h"
#include "../core/script_guard.h"
#include "../core/x_limits.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

/* ---- Computing --------------------------------------------------------- */

bool IsNewline(char c, int flags)
{
    return !(flags & ZQ_LAYOUT_IGNORE_NEWLINES) && (c == '\n' || c == '\r');
}

bool IsTab(char c, int flags)
{
    return !(flags & ZQ_LAYOUT_IGNORE_TABS) && c == '\t';
}

// Scans bytes, not characters: in UTF-8 no byte of a longer character equals a tab, newline or
// return. Returns end if there is none.
const char *NextSpecial(const char *p, const char *end, int flags)
{
    while (p < end && !IsNewline(*p, flags) && !IsTab(*p, flags))
	p++;
    return p;
}

Tcl_Size CharsIn(const char *p, Tcl_Size bytes)
{
    return Tcl_NumUtfChars(p, bytes);
}

/* Bytes of the first n characters of p. */
Tcl_Size BytesOf(const char *p, Tcl_Size n)
{
    return Tcl_UtfAtIndex(p, n) - p;
}

// Fills a layout line by line: Line measures text up to the next special byte or the wrap limit
// and adds chunks, Swallow takes the blanks that follow, and EndLine moves the pen down. Run has
// to come first, since Justify needs the final width and line lengths, and Height the final
// baseline.
class LayoutBuilder {
public:
    LayoutBuilder(Zq_TextLayout *layout, const char *end, int wrapLength, int flags)
	: layout_(layout), end_(end), wrap_(wrapLength), flags_(flags)
    {
	Zq_FontMetrics fm;
	Zq_GetFontMetrics(layout->font, &fm);
	ascent_ = fm.ascent;
	descent_ = fm.descent;
	baseline_ = ascent_;
	simple_ = ZqpIsSimpleText(layout->string, static_cast<int>(end - layout->string));
    }

    void Run();
    void Justify(int justify);
    // The baseline starts one ascent down and moves a full line height per line: with ascent 12
    // and descent 4, two lines take it from 12 to 44, so the height is 32.
    int Height() const { return baseline_ - ascent_; }

private:
    // A negative shown count marks a chunk with nothing to draw: a newline, a tab or an empty
    // line. The chunk is placed at the pen; advancing curX_ is left to the caller.
    void AddChunk(const char *start, Tcl_Size bytes, Tcl_Size chars, Tcl_Size shown,
	    int spanWidth, int drawWidth)
    {
	layout_->chunks.push_back({start, bytes, chars, shown, curX_, baseline_,
		spanWidth, drawWidth});
    }
    const char *Line(const char *start);
    /* The next special byte; lines move forwards, so one scan serves all
     * the lines before it. */
    const char *Special(const char *start)
    {
	if (special_ == nullptr || start > special_) {
	    special_ = NextSpecial(start, end_, flags_);
	}
	return special_;
    }
    const char *Swallow(const char *pos, size_t lineFirstChunk);
    void EndLine()
    {
	// curX_ leaves out the blanks swallowed at the line's end, so they count neither for the
	// layout width nor for justification.
	lineLengths_.push_back(curX_);
	layout_->width = std::max(layout_->width, curX_);
	curX_ = 0;
	baseline_ += ascent_ + descent_;
    }

    Zq_TextLayout *layout_;
    const char *end_;
    int wrap_;
    int flags_;
    bool simple_; /* every line then measures on the simple path */
    const char *special_ = nullptr;
    int ascent_ = 0, descent_ = 0, baseline_ = 0, curX_ = 0;
    std::vector<int> lineLengths_;
};

/* Lays out one line from start; returns where the next line starts. */
const char *LayoutBuilder::Line(const char *start)
{
    size_t firstChunk = layout_->chunks.size();
    // The first piece takes at least one character even if it is wider than the limit; otherwise a
    // narrow wrap length would stop all progress.
    int measureFlags = ZQ_MEASURE_WHOLE_WORDS | ZQ_MEASURE_AT_LEAST_ONE;
    Zq_Font font = layout_->font;
    for (;;) {
	const char *special = Special(start);
	const char *pos = start;
	if (start < special) {
	    int width = 0;
	    // A limit of -1 means no limit, so a pen already past the wrap length must give 0 and not
	    // a negative number.
	    int limit = wrap_ > 0 ? std::max(0, wrap_ - curX_) : -1;
	    int n = simple_
		    ? ZqMeasureSimpleText(font, start, special - start, limit, measureFlags, &width)
		    : Zq_MeasureChars(font, start, special - start, limit, measureFlags, &width);
	    // After a tab it can happen that nothing fits; no chunk is made then and the text starts
	    // the next line.
	    if (n > 0) {
		Tcl_Size chars = CharsIn(start, n);
		AddChunk(start, n, chars, chars, width, width);
		curX_ += width;
		pos = start + n;
	    }
	}
	if (special == end_ || pos < special) {
	    return Swallow(pos, firstChunk);
	}
	start = special + 1;
	if (IsNewline(*special, flags_)) {
	    // The newline gets a zero-width chunk of its own, so that character indexes count it.
	    AddChunk(special, 1, 1, -1, 0, 0);
	    EndLine();
	    return start;
	}
	int tabStep = font->tabStep > 0 ? font->tabStep : 1;
	// The next multiple strictly beyond the pen: with a step of 56, a pen at 60 goes to 112, and
	// so does a pen exactly at 56.
	int stop = (curX_ + tabStep) - ((curX_ + tabStep) % tabStep);
	AddChunk(special, 1, 1, -1, stop - curX_, stop - curX_);
	curX_ = stop;
	// A tab that passes the wrap length stays on this line and ends it.
	if (start == end_ || (wrap_ > 0 && stop > wrap_)) {
	    return Swallow(start, firstChunk);
	}
	// The line now has content, so a word that does not fit may move whole to the next line.
	measureFlags = ZQ_MEASURE_WHOLE_WORDS;
    }
}

/* White space after a wrap joins the line's last text chunk. */
const char *LayoutBuilder::Swallow(const char *pos, size_t firstChunk)
{
    const char *p = pos;
    while (p < end_ && std::isspace(static_cast<unsigned char>(*p))
	    && !IsNewline(*p, flags_) && !IsTab(*p, flags_)) {
	p++;
    }
    // The blanks are added to the byte and character counts, while shownCount and drawWidth stay
    // as they are: indexes include them, drawing does not.
    if (p > pos && layout_->chunks.size() > firstChunk
	    && layout_->chunks.back().shownCount >= 0) {
	ZqLayoutChunk &chunk = layout_->chunks.back();
	int width = 0;
	Zq_MeasureChars(layout_->font, pos, p - pos, -1, 0, &width);
	chunk.byteCount += p - pos;
	chunk.charCount += p - pos;
	chunk.spanWidth = width + curX_;
    }
    EndLine();
    return p;
}

void LayoutBuilder::Run()
{
    const char *start = layout_->string;
    while (start < end_) {
	start = Line(start);
    }
    std::vector<ZqLayoutChunk> &chunks = layout_->chunks;
    // A final newline opens one more, empty line, so "a" followed by a newline is two lines high.
    // The shown count tells a real newline chunk from text that begins with that byte.
    if (!chunks.empty() && !(flags_ & ZQ_LAYOUT_IGNORE_NEWLINES)
	    && chunks.back().start[0] == '\n' && chunks.back().shownCount < 0) {
	AddChunk(end_, 0, 0, -1, 0, 0);
	lineLengths_.push_back(0);
	baseline_ += ascent_ + descent_;
    }
    // An empty string still gets a chunk and one line of height, which gives Zq_CharBbox a place
    // for index 0. No line length is recorded, so Justify returns at once.
    if (chunks.empty()) {
	AddChunk(layout_->string, 0, 0, -1, 0, 0);
	baseline_ += ascent_ + descent_;
    }
}

// Shifts lines within the widest one: 0 leaves them, 1 moves them to the right edge, other values
// centre them. With a width of 100, a line of 60 moves by 40 or by 20.
void LayoutBuilder::Justify(int justify)
{
    if (justify == 0 || lineLengths_.empty()) return;
    size_t line = 0;
    int previous = layout_->chunks.front().baseline;
    for (ZqLayoutChunk &chunk : layout_->chunks) {
	// Chunks carry no line number; a new baseline marks the next line.
	if (chunk.baseline != previous) {
	    previous = chunk.baseline;
	    line++;
	}
	if (line >= lineLengths_.size()) break;
	int extra = layout_->width - lineLengths_[line];
	chunk.x += justify == 1 ? extra : extra / 2;
    }
}

/* Width of the first n characters of a chunk (no context). */
int WidthOfChars(Zq_Font font, const ZqLayoutChunk &chunk, Tcl_Size n)
{
    int width = 0;
    Zq_MeasureChars(font, chunk.start, BytesOf(chunk.start, n), -1, 0, &width);
    return width;
}

/* ---- Drawing and underlining ------------------------------------------- */

struct DrawPiece {
    const char *text;
    Tcl_Size bytes;
    // Offsets from the layout's origin; dy is that of the baseline, not of the top.
    int dx;
    int dy;
};

/* Calls draw for every drawn piece of characters [first, last). */
template <typename Fn>
void WalkPieces(Zq_TextLayout *layout, Tcl_Size first, Tcl_Size last, Fn draw)
{
    if (last < 0) last = 100000000;
    for (const ZqLayoutChunk &chunk : layout->chunks) {
	// first and last are relative to the current chunk. With a chunk of 6 characters, 5 of them
	// shown, the range 3 to 8 draws 3 to 5 here; it then becomes -3 to 2, and the next chunk draws
	// 0 to 2.
	if (chunk.shownCount > 0 && first < chunk.shownCount) {
	    Tcl_Size from = std::max<Tcl_Size>(first, 0);
	    Tcl_Size to = std::min(last, chunk.shownCount);
	    if (to > from) {
		/* Most pieces start at their chunk's start. */
		Tcl_Size b0 = from == 0 ? 0 : BytesOf(chunk.start, from);
		Tcl_Size b1 = BytesOf(chunk.start, to);
		int offset = from == 0 ? 0 : WidthOfChars(layout->font, chunk, from);
		draw(DrawPiece{chunk.start + b0, b1 - b0, chunk.x + offset, chunk.baseline});
	    }
	}
	if (chunk.charCount >= last) break;
	first -= chunk.charCount;
	last -= chunk.charCount;
    }
}

} // namespace

extern "C" {

// No text is copied: the chunks point into the caller's string, which must stay in place and
// unchanged while the layout is used. A null font or string gives null and zero sizes. The result
// is released with Zq_FreeTextLayout.
Zq_TextLayout *Zq_ComputeTextLayout(Zq_Font font, const char *string, Tcl_Size numChars,
	int wrapLength, int justify, int flags, int *widthPtr, int *heightPtr)
{
    if (font == nullptr || string == nullptr) {
	if (widthPtr) *widthPtr = 0;
	if (heightPtr) *heightPtr = 0;
	return nullptr;
    }
    // numChars counts characters, not bytes; a negative value takes the string up to its
    // terminator.
    const char *end = numChars < 0 ? string + std::strlen(string)
				   : Tcl_UtfAtIndex(string, numChars);
    auto *layout = new Zq_TextLayout{font, string, 0, {}};
    LayoutBuilder builder(layout, end, wrapLength, flags);
    builder.Run();
    builder.Justify(justify);
    if (widthPtr) *widthPtr = layout->width;
    if (heightPtr) *heightPtr = builder.Height();
    return layout;
}

void Zq_FreeTextLayout(Zq_TextLayout *layout)
{
    delete layout;
}

void Zq_DrawTextLayout(Display *display, Drawable drawable, GC gc, Zq_TextLayout *layout,
	int x, int y, Tcl_Size firstChar, Tcl_Size lastChar)
{
    if (layout == nullptr) return;
    WalkPieces(layout, firstChar, lastChar, [&](const DrawPiece &p) {
	Zq_DrawChars(display, drawable, gc, layout->font, p.text, p.bytes, x + p.dx, y + p.dy);
    });
}

void ZqDrawAngledTextLayout(Display *display, Drawable drawable, GC gc,
	Zq_TextLayout *layout, int x, int y, double angle, Tcl_Size firstChar,
	Tcl_Size lastChar)
{
    if (layout == nullptr) return;
    double a = angle * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    WalkPieces(layout, firstChar, lastChar, [&](const DrawPiece &p) {
	// Y grows downwards, so a positive angle turns counterclockwise: at 90 degrees a piece 10 to
	// the right on baseline 0 lands 10 above the origin.
	double X = x + p.dx * c + p.dy * s, Y = y - p.dx * s + p.dy * c;
	if (angle != 0.0) {
	    ZqDrawAngledChars(display, drawable, gc, layout->font, p.text, p.bytes, X, Y, angle);
	} else {
	    Zq_DrawChars(display, drawable, gc, layout->font, p.text, p.bytes,
		    ZqClampDoubleToInt(X), ZqClampDoubleToInt(Y));
	}
    });
}

/* ---- Geometry queries -------------------------------------------------- */

int Zq_CharBbox(Zq_TextLayout *layout, Tcl_Size index, int *xPtr, int *yPtr,
	int *widthPtr, int *heightPtr)
{
    if (layout == nullptr) return 0;
    // Negative indexes count from the end: in a layout of 10 characters, -1 becomes 9.
    if (index < 0) {
	for (const ZqLayoutChunk &chunk : layout->chunks)
	    index += chunk.charCount;
	if (index < 0) return 0;
    }
    Zq_Font font = layout->font;
    const ZqLayoutChunk *found = nullptr;
    int x = 0, w = 0;
    for (const ZqLayoutChunk &chunk : layout->chunks) {
	if (chunk.shownCount < 0) {
	    if (index == 0) {
		found = &chunk;
		x = chunk.x;
		w = chunk.spanWidth;
		break;
	    }
	} else if (index < chunk.charCount) {
	    found = &chunk;
	    x = chunk.x + WidthOfChars(font, chunk, index);
	    // Taken as the difference of two prefixes, so the boxes of neighbouring characters in a
	    // chunk meet without gaps.
	    w = WidthOfChars(font, chunk, index + 1) - (x - chunk.x);
	    break;
	}
	index -= chunk.charCount;
    }
    // The index just past the last character yields a zero-width box at the right end of the last
    // chunk; anything further fails.
    if (found == nullptr) {
	if (index != 0 || layout->chunks.empty()) return 0;
	found = &layout->chunks.back();
	x = found->x + found->spanWidth;
	w = 0;
    }
    // Blanks swallowed at a wrap can lie beyond the layout's width; their box is cut back to it,
    // possibly to nothing.
    x = std::min(x, layout->width);
    if (x + w > layout->width) w = layout->width - x;
    if (xPtr) *xPtr = x;
    if (yPtr) *yPtr = found->baseline - font->metrics.ascent;
    if (widthPtr) *widthPtr = w;
    if (heightPtr) *heightPtr = font->metrics.ascent + font->metrics.descent;
    return 1;
}

void Zq_UnderlineTextLayout(Display *display, Drawable drawable, GC gc,
	Zq_TextLayout *layout, int x, int y, int underline)
{
    int bx, by, bw, bh;
    if (!Zq_CharBbox(layout, underline, &bx, &by, &bw, &bh) || bw == 0) return;
    Zq_Font font = layout->font;
    XFillRectangle(display, drawable, gc, x + bx,
	    y + by + font->metrics.ascent + font->underlineOffset,
	    static_cast<unsigned>(bw), static_cast<unsigned>(font->underlineThickness));
}

void ZqUnderlineAngledTextLayout(Display *display, Drawable drawable, GC gc,
	Zq_TextLayout *layout, int x, int y, double angle, int underline)
{
    if (angle == 0.0) {
	Zq_UnderlineTextLayout(display, drawable, gc, layout, x, y, underline);
	return;
    }
    int bx, by, bw, bh;
    if (!Zq_CharBbox(layout, underline, &bx, &by, &bw, &bh) || bw == 0) return;
    Zq_Font font = layout->font;
    double a = angle * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    double left = bx, top = by + font->metrics.ascent + font->underlineOffset;
    double t = font->underlineThickness;
    double px[4] = {left, left + bw, left + bw, left};
    double py[4] = {top, top, top + t, top + t};
    XPoint points[5];
    for (int i = 0; i < 4; i++) {
	// Rounded to the nearest pixel and passed through ZqXCoordFromDouble before narrowing, as an
	// XPoint holds 16-bit coordinates.
	points[i].x = static_cast<short>(ZqXCoordFromDouble(std::floor(x + px[i] * c + py[i] * s + 0.5)));
	points[i].y = static_cast<short>(ZqXCoordFromDouble(std::floor(y - px[i] * s + py[i] * c + 0.5)));
    }
    points[4] = points[0];
    // At a thickness of one the top edge alone is the underline. Otherwise the outline is drawn as
    // well, because an X polygon fill leaves out pixels on some of its edges.
    if (font->underlineThickness == 1) {
	XDrawLines(display, drawable, gc, points, 2, CoordModeOrigin);
    } else {
	XFillPolygon(display, drawable, gc, points, 5, Complex, CoordModeOrigin);
	XDrawLines(display, drawable, gc, points, 5, CoordModeOrigin);
    }
}

// Finds the line from y, then the character from x, counting the characters passed in before.
// Above the text the result is 0, below it the total count, and left of a line that line's first
// character.
Tcl_Size Zq_PointToChar(Zq_TextLayout *layout, int x, int y)
{
    if (y < 0) return 0;
    const std::vector<ZqLayoutChunk> &chunks = layout->chunks;
    int descent = layout->font->metrics.descent;
    Tcl_Size before = 0;
    size_t i = 0;
    for (; i < chunks.size(); i++) {
	if (chunks[i].baseline + descent > y) break;
	before += chunks[i].charCount;
    }
    if (i == chunks.size()) return before;
    if (x < chunks[i].x) return before;
    // Puts the point beyond the chunks of its line, so the scan runs on to the next line or the
    // end.
    if (x >= layout->width) x = INT_MAX;
    int lineBaseline = chunks[i].baseline;
    for (; i < chunks.size(); i++) {
	const ZqLayoutChunk &chunk = chunks[i];
	// The point is right of its line, and before has reached the next line's first character, so
	// one less is the last of this line. With "ab", a newline and "cd", a point right of "ab"
	// gives 2, the newline.
	if (chunk.baseline != lineBaseline) return before - 1;
	if (x < chunk.x + chunk.spanWidth) {
	    if (chunk.shownCount < 0) return before;
	    int width;
	    int n = Zq_MeasureChars(layout->font, chunk.start, chunk.byteCount,
		    x - chunk.x, 0, &width);
	    return before + CharsIn(chunk.start, n);
	}
	before += chunk.charCount;
    }
    return before;
}

int ZqCompatPointToChar(Zq_TextLayout *layout, int x, int y)
{
    return static_cast<int>(Zq_PointToChar(layout, x, y));
}

} // extern "C"

namespace {

struct Box {
    int x1, y1, x2, y2;
};

// Uses drawWidth, so blanks swallowed at a wrap are not part of the box.
Box ChunkBox(const Zq_TextLayout *layout, const ZqLayoutChunk &chunk)
{
    return {chunk.x, chunk.baseline - layout->font->metrics.ascent,
	    chunk.x + chunk.drawWidth, chunk.baseline + layout->font->metrics.descent};
}

bool IsNewlineChunk(const ZqLayoutChunk &chunk)
{
    return chunk.byteCount > 0 && chunk.start[0] == '\n';
}

} // namespace

extern "C" int Zq_DistanceToTextLayout(Zq_TextLayout *layout, int x, int y)
{
    int best = INT_MAX;
    for (const ZqLayoutChunk &chunk : layout->chunks) {
	if (IsNewlineChunk(chunk)) continue;
	Box b = ChunkBox(layout, chunk);
	// The right and bottom edges are already outside, hence the added one: for a box from 10 to
	// 20, x = 7 is 3 away, x = 19 is 0 and x = 20 is 1.
	int dx = x < b.x1 ? b.x1 - x : x >= b.x2 ? x - b.x2 + 1
						 : 0;
	int dy = y < b.y1 ? b.y1 - y : y >= b.y2 ? y - b.y2 + 1
						 : 0;
	if (dx == 0 && dy == 0) return 0;
	best = std::min(best, ZqClampDoubleToInt(std::hypot(dx, dy)));
    }
    return best;
}

// Returns 1 if all tested chunks lie inside the area, -1 if none touches it, and 0 for a partial
// overlap, a mixture or a layout with no chunk to test.
extern "C" int Zq_IntersectTextLayout(Zq_TextLayout *layout, int x, int y, int width,
	int height)
{
    int result = 0;
    bool first = true;
    for (const ZqLayoutChunk &chunk : layout->chunks) {
	if (IsNewlineChunk(chunk) || chunk.byteCount == 0) continue;
	Box b = ChunkBox(layout, chunk);
	bool overlaps = x + width >= b.x1 && x < b.x2 && y + height >= b.y1 && y < b.y2;
	bool inside = b.x1 >= x && b.x2 < x + width && b.y1 >= y && b.y2 < y + height;
	if (overlaps && !inside) return 0;
	int state = inside ? 1 : -1;
	if (!first && state != result) return 0;
	result = state;
	first = false;
    }
    return result;
}

namespace {

struct Pt {
    double x, y;
};

// The sign tells on which side of the line from o to a the point b lies; zero means on the line.
double Cross(Pt o, Pt a, Pt b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

/* Inside or on the edge of a convex quadrilateral given in order. */
bool InQuad(const Pt q[4], Pt p)
{
    // For a point inside, the signs agree whichever way round the corners run; a zero, on an edge,
    // counts for neither side.
    bool pos = false, neg = false;
    for (int i = 0; i < 4; i++) {
	double c = Cross(q[i], q[(i + 1) % 4], p);
	if (c > 0) pos = true;
	if (c < 0) neg = true;
    }
    return !(pos && neg);
}

// Each segment must have the other's ends strictly on opposite sides, so segments that merely
// touch or share a line do not cross.
bool SegmentsCross(Pt a, Pt b, Pt c, Pt d)
{
    double d1 = Cross(c, d, a), d2 = Cross(c, d, b);
    double d3 = Cross(a, b, c), d4 = Cross(a, b, d);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0
	    && d3 != 0 && d4 != 0;
}

} // namespace

extern "C" int ZqIntersectAngledTextLayout(Zq_TextLayout *layout, int x, int y, int width,
	int height, double angle)
{
    if (angle == 0.0) {
	return Zq_IntersectTextLayout(layout, x, y, width, height);
    }
    double a = angle * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    Pt corners[4] = {{double(x), double(y)}, {double(x + width), double(y)},
	    {double(x + width), double(y + height)}, {double(x), double(y + height)}};
    Pt rect[4];
    for (int i = 0; i < 4; i++) {
	// The reverse of the rotation used for drawing. Turning the one area into layout coordinates
	// leaves the chunk boxes upright.
	rect[i] = {corners[i].x * c - corners[i].y * s, corners[i].x * s + corners[i].y * c};
    }
    bool allInside = true;
    for (const ZqLayoutChunk &chunk : layout->chunks) {
	if (IsNewlineChunk(chunk)) continue;
	Box b = ChunkBox(layout, chunk);
	Pt box[4] = {{double(b.x1), double(b.y1)}, {double(b.x2), double(b.y1)},
		{double(b.x2), double(b.y2)}, {double(b.x1), double(b.y2)}};
	for (const Pt &p : box) {
	    if (!InQuad(rect, p)) allInside = false;
	}
    }
    // The turned area is convex, so a box with all four corners inside lies inside entirely.
    if (allInside) return 1;
    for (const ZqLayoutChunk &chunk : layout->chunks) {
	if (IsNewlineChunk(chunk)) continue;
	Box b = ChunkBox(layout, chunk);
	Pt box[4] = {{double(b.x1), double(b.y1)}, {double(b.x2), double(b.y1)},
		{double(b.x2), double(b.y2)}, {double(b.x1), double(b.y2)}};
	// Catches an area lying wholly within one chunk, where no edges cross.
	for (const Pt &p : rect) {
	    if (p.x >= b.x1 && p.x <= b.x2 && p.y >= b.y1 && p.y <= b.y2) return 0;
	}
	for (int i = 0; i < 4; i++) {
	    for (int j = 0; j < 4; j++) {
		if (SegmentsCross(rect[i], rect[(i + 1) % 4], box[j], box[(j + 1) % 4])) return 0;
	    }
	}
    }
    return -1;
}

/* ---- PostScript and rotated bounds ------------------------------------- */

namespace {

/*
 * Whether a glyph name from ::zq::psglyphs can stand as one PostScript name:
 * the variable is a script's to change, and a name with a space, a
 * delimiter or a control character would end the name and run the rest.
 */
bool IsPsGlyphName(const char *name)
{
    if (*name == '\0') {
	return false;
    }
    for (const char *p = name; *p; p++) {
	auto c = static_cast<unsigned char>(*p);
	if (c <= 0x20 || c >= 0x7f || std::strchr("()<>[]{}/%", c) != nullptr) {
	    return false;
	}
    }
    return true;
}

// Appends one character to the string left open at the end of out, and leaves a string open again.
// Characters above 0xFFFF add nothing.
void AppendPsChar(ZqScriptGuard &guard, std::string &out, int ch)
{
    // Written as three octal digits, so that a parenthesis or backslash cannot end or alter the
    // string: an opening parenthesis becomes 050 after the backslash.
    if (ch < 32 || ch == 127 || ch == '(' || ch == ')' || ch == '\\') {
	char buf[8];
	std::snprintf(buf, sizeof buf, "\\%03o", ch);
	out += buf;
    } else if (ch <= 127) {
	out += static_cast<char>(ch);
    } else if (ch <= 0xFFFF) {
	char key[8];
	// Keys are four uppercase hex digits: 0xE9 is looked up as 00E9.
	std::snprintf(key, sizeof key, "%04X", ch);
	Tcl_Obj *glyphObj = guard.GetVar("::zq::psglyphs", key);
	const char *glyph = glyphObj ? Tcl_GetString(glyphObj) : nullptr;
	if (glyph == nullptr || !IsPsGlyphName(glyph)) return;
	// A glyph name stands between strings. If the current string is still empty, its parenthesis
	// turns into the slash: a glyph named eacute gives [/eacute( at the start of a line and
	// [(a)/eacute( after an a. Parentheses from the text are escaped, so one at the end of out is
	// an opening one.
	if (!out.empty() && out.back() == '(') {
	    out.back() = '/';
	} else {
	    out += ")/";
	}
	out += glyph;
	out += '(';
    }
}

/*
 * The layout's characters in order, with kNewLine where the baseline
 * changes and kTab for a tab chunk.
 */
constexpr int kNewLine = -1, kTab = -2;

std::vector<int> PsCharacters(const Zq_TextLayout *layout)
{
    std::vector<int> chars;
    int baseline = layout->chunks.empty() ? 0 : layout->chunks.front().baseline;
    for (const ZqLayoutChunk &chunk : layout->chunks) {
	// Wraps and explicit newlines look the same here, as both change the baseline. An empty line
	// between two others gives two marks in a row.
	if (chunk.baseline != baseline) {
	    chars.push_back(kNewLine);
	    baseline = chunk.baseline;
	}
	if (chunk.shownCount > 0) {
	    const char *p = chunk.start;
	    for (Tcl_Size i = 0; i < chunk.shownCount; i++) {
		int ch;
		p += Tcl_UtfToUniChar(p, &ch);
		chars.push_back(ch);
	    }
	} else if (chunk.byteCount == 1 && chunk.start[0] == '\t') {
	    chars.push_back(kTab);
	}
    }
    return chars;
}

} // namespace

extern "C" void Zq_TextLayoutToPostscript(Tcl_Interp *interp, Zq_TextLayout *layout)
{
    /* The characters are taken first: the glyph table's traces may free the layout. */
    std::vector<int> chars = PsCharacters(layout);
    ZqScriptGuard guard(interp);
    // Each line becomes one array of strings and glyph names: "ab" and "cd" on two lines give
    // [(ab)] and [(cd)], each followed by a newline.
    std::string out = "[(";
    for (int ch : chars) {
	if (ch == kNewLine) {
	    out += ")]\n[(";
	} else if (ch == kTab) {
	    out += "\\t";
	} else {
	    AppendPsChar(guard, out, ch);
	}
    }
    out += ")]\n";
    Tcl_AppendToObj(Tcl_GetObjResult(interp), out.c_str(), static_cast<Tcl_Size>(out.size()));
}

// Width and height are read as the unrotated size and overwritten with that of the enclosing
// upright box; the offsets tell where the original top-left corner falls in it. At 90 degrees, 100
// by 20 becomes 20 by 100 with offsets 0 and 100.
extern "C" void ZqComputeRotatedBounds(int *widthPtr, int *heightPtr, int *xOffset,
	int *yOffset, double angle)
{
    double a = angle * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    double w = *widthPtr, h = *heightPtr;
    double xs[4] = {0, w, w, 0}, ys[4] = {0, 0, h, h};
    // The first corner is the origin and does not move, so the extremes start at 0 and the loop at
    // 1.
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int i = 1; i < 4; i++) {
	double rx = xs[i] * c + ys[i] * s, ry = -xs[i] * s + ys[i] * c;
	minX = std::min(minX, rx);
	maxX = std::max(maxX, rx);
	minY = std::min(minY, ry);
	maxY = std::max(maxY, ry);
    }
    *widthPtr = ZqClampDoubleToInt(std::floor(maxX - minX + 0.5));
    *heightPtr = ZqClampDoubleToInt(std::floor(maxY - minY + 0.5));
    if (xOffset) *xOffset = ZqClampDoubleToInt(std::floor(0.5 - minX));
    if (yOffset) *yOffset = ZqClampDoubleToInt(std::floor(0.5 - minY));
}

extern "C" void Zq_UnderlineCharsInContext(Display *display, Drawable drawable, GC gc,
	Zq_Font font, const char *string, Tcl_Size numBytes, int x, int y,
	Tcl_Size firstByte, Tcl_Size lastByte)
{
    int start = 0, end = 0;
    // Both ends are measured from the start of the string in its full context, so the line matches
    // text that was shaped as a whole.
    Zq_MeasureCharsInContext(font, string, numBytes, 0, firstByte, -1, 0, &start);
    Zq_MeasureCharsInContext(font, string, numBytes, 0, lastByte, -1, 0, &end);
    if (end - start <= 0) return;
    XFillRectangle(display, drawable, gc, x + start, y + font->underlineOffset,
	    static_cast<unsigned>(end - start), static_cast<unsigned>(font->underlineThickness));
}

// Passes lastByte as the string's length, so text after the range has no part in the measuring.
extern "C" void Zq_UnderlineChars(Display *display, Drawable drawable, GC gc, Zq_Font font,
	const char *string, int x, int y, Tcl_Size firstByte, Tcl_Size lastByte)
{
    Zq_UnderlineCharsInContext(display, drawable, gc, font, string, lastByte, x, y,
	    firstByte, lastByte);
}
