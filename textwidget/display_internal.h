/*
 * display_internal.h --
 *
 *	What the files of the text display engine (display lines and styles,
 *	redisplay, line metrics, scrolling, character chunks) share among
 *	themselves and nobody else needs.
 */

#ifndef ZQ_TEXTWIDGET_DISPLAY_INTERNAL_H
#define ZQ_TEXTWIDGET_DISPLAY_INTERNAL_H

#include "text.h"
#include "zqIntDecls.h"
#include "../resources/color.h"
#include "../resources/font.h"

#include <climits>
#include <string_view>
#include <vector>

/* ---- display.cc ---- */

/* The most bytes of one character segment a chunk is offered at a time. */
constexpr Tcl_Size kZqTextOfferWindow = 4096;
/*
 * A chunk of a wrapped line is measured character by character when the
 * bytes that fit so and this many after them need no shaping (chunks.cc).
 */
constexpr Tcl_Size kZqTextDecideReach = 32;

/* The style for the character at the index, with a new reference. */
ZqTextStyle *ZqTextGetStyle(ZqText *textPtr, const ZqTextIndex *indexPtr);

/* Converts a screen-distance option of the widget to pixels (0 if unset). */
int ZqTextPixelsOf(ZqText *textPtr, Tcl_Obj *objPtr);

/*
 * Queues an element to append to a debug variable of the display engine at
 * global level, only while the display debug flag is set; ZqTextDebugFlush
 * makes the write, where no display line or index is held.
 */
void ZqTextDebugAppend(ZqText *textPtr, const char *varName,
	const char *element);
void ZqTextDebugAppendIndex(ZqText *textPtr, const char *varName,
	const ZqTextIndex *indexPtr);

/*
 * Whether the index starts a display line by itself: byte 0 of a logical
 * line whose preceding newline is not elided.
 */
bool ZqTextIsLineStart(ZqText *textPtr, const ZqTextIndex *indexPtr);

/*
 * The same, knowing whether byte 0 of the logical line knownPtr starts a
 * display line: a walk down over many lines elided whole asks each once.
 */
bool ZqTextIsLineStartAfter(ZqText *textPtr, const ZqTextIndex *indexPtr,
	const ZqTextLine *knownPtr, bool knownStarts);

/* The first index of the group of logical lines joined by elided newlines. */
ZqTextIndex ZqTextGroupStart(ZqText *textPtr, ZqTextIndex index);
/*
 * The start of the group holding the line before lineStart, which starts a
 * display line; a null line when it is the text's first. A line elided
 * whole, newline and all, just before such a start starts a display line
 * too, so a walk up over many of them costs one step each.
 */
ZqTextIndex ZqTextGroupStartBefore(ZqText *textPtr, const ZqTextIndex &lineStart);

/* Whether the index lies on the line after the widget's last line. */
bool ZqTextIsPastLastLine(ZqText *textPtr, const ZqTextIndex *indexPtr);

/* Whether the line is an elided chunk (no display procedure). */
inline bool ZqTextChunkElided(const ZqTextDispChunk *chunkPtr)
{
    return chunkPtr->displayProc == nullptr;
}

/*
 * Rebuilds the display lines laid out only in part whose laid-out x range
 * does not hold the view from layout x left on; returns whether any was.
 */
bool ZqTextWidenLines(ZqText *textPtr, int left);

/*
 * A per-line cache (line_starts.cc, wide_line.cc) is held across an edit
 * it follows: unusable from the edit's start, valid again at its end.
 */
template <typename Cache>
void ZqTextHoldCache(Cache *cache)
{
    cache->heldLine = cache->linePtr;
    cache->linePtr = nullptr;
}

template <typename Cache>
void ZqTextReleaseCache(Cache *cache, Tcl_Size epoch)
{
    if (cache != nullptr && cache->heldLine != nullptr) {
	cache->linePtr = cache->heldLine;
	cache->heldLine = nullptr;
	cache->epoch = epoch;
    }
}

/* ---- line_starts.cc ---- */

/*
 * Display lines of one logical line known without laying them out: the
 * byte where the first of the rest starts, their summed height (saturated)
 * and how many of them have a height.
 */
struct ZqTextMeasured {
    Tcl_Size byte;
    int pixels;
    int displayLines;
};

/*
 * Notes the display line laid out from the start, height tall and followed
 * by next, unless it joins logical lines (merged): the last display line of
 * its logical line ends the record. Returns whether it was noted and its
 * logical line goes on after it.
 */
bool ZqTextNoteDisplayLine(ZqText *textPtr, const ZqTextIndex *startPtr,
	const ZqTextIndex *nextPtr, int merged, int height);

/*
 * The display lines of the line before the last remembered start whose
 * heights are all known; measuring the line may begin at that start.
 */
ZqTextMeasured ZqTextMeasuredBefore(ZqText *textPtr, ZqTextLine *linePtr);

/*
 * From the remembered display lines of the index's logical line: the start
 * of the one whose top lies distance pixels above the bottom of the index's
 * display line, and the pixels of it above that point; false when the
 * record does not hold the index's display line or lines enough above it.
 */
bool ZqTextRememberedTopAbove(ZqText *textPtr, const ZqTextIndex *indexPtr, int distance,
	Tcl_Size *startPtr, int *hiddenPtr);

/*
 * A remembered display-line start of the index's logical line at or before
 * the index such that the remembered display lines from it up to the last
 * remembered start at or before the index are at least pixels tall
 * together; 0 when the record holds none such.
 */
Tcl_Size ZqTextStartAbove(ZqText *textPtr, const ZqTextIndex *indexPtr, Tcl_WideInt pixels);

/*
 * The number of display lines of the start's logical line before the start
 * when the record holds the start as one of its display-line starts, -1
 * otherwise.
 */
Tcl_Size ZqTextRememberedLinesBefore(ZqText *textPtr, const ZqTextIndex *startPtr);

/* The height of the remembered display line that starts at the start; false when unknown. */
bool ZqTextRememberedHeight(ZqText *textPtr, const ZqTextIndex *startPtr, int *heightPtr);

/*
 * The summed heights of the display lines of the start's logical line
 * before the start (a display-line start), or from it to the end of the
 * line, when all are remembered; false otherwise.
 */
bool ZqTextHeightAbove(ZqText *textPtr, const ZqTextIndex *startPtr, Tcl_WideInt *pixelsPtr);
/* The last display-line start remembered of the line; false when the widget remembers another line's. */
bool ZqTextLastRememberedStart(ZqText *textPtr, ZqTextLine *linePtr, Tcl_Size *startPtr);
/*
 * The last display-line start remembered at or before the index in a later
 * line of the group that firstLine begins; false when none is.
 */
bool ZqTextLaterStartAtOrBefore(ZqText *textPtr, ZqTextLine *firstLine,
	const ZqTextIndex *indexPtr, Tcl_Size *startPtr);
/* Notes that a display line of the group that firstLine begins starts at the index of a later line. */
void ZqTextNoteLaterStart(ZqText *textPtr, ZqTextLine *firstLine, const ZqTextIndex *startPtr);
bool ZqTextHeightBelow(ZqText *textPtr, const ZqTextIndex *startPtr, Tcl_WideInt *pixelsPtr);

/*
 * When a display line of the line being measured afresh starts at
 * nextStart (just noted) where one kept from before an edit started, the
 * line lays out as before from there on: sets *restPtr to the display
 * lines from there to the end of the line, records them, and returns true.
 */
bool ZqTextJoinTail(ZqText *textPtr, ZqTextLine *linePtr, Tcl_Size nextStart,
	ZqTextMeasured *restPtr);
/*
 * When a display line of the line being measured afresh starts at
 * nextStart (just noted) where one laid out after an earlier edit started,
 * takes at most room of those lines as they were: records them, sets
 * *takenPtr to them (byte: the start of the line after them, which is
 * known but not its height) and returns how many were taken, 0 if none.
 */
Tcl_Size ZqTextTakeLaidOut(ZqText *textPtr, ZqTextLine *linePtr, Tcl_Size nextStart,
	Tcl_Size room, ZqTextMeasured *takenPtr);

/* ---- uniform_lines.cc ---- */

/* Bytes of a logical line (from, to) known to hold no display line to step over. */
struct ZqTextUniformRefusal {
    Tcl_Size from = 0, to = 0;
};

/*
 * After the display line from the start (bytes long, height tall) of a
 * line measured without joined lines was laid out: when it lies in a
 * stretch of printable ASCII text in one char-wrapped style, steps over
 * at most maxLines of the display lines that follow in that stretch,
 * noting each start and height (ZqTextNoteLineStart). Sets *steppedPtr
 * to where the next display line starts and the lines stepped over with
 * their summed height, sets *refusedPtr to a stretch whose style allows
 * no steps when it finds one (and asks nothing inside it again), and
 * returns the lines stepped over.
 */
Tcl_Size ZqTextStepUniformLines(ZqText *textPtr, const ZqTextIndex *startPtr, Tcl_Size bytes,
	int height, Tcl_Size maxLines, ZqTextUniformRefusal *refusedPtr,
	ZqTextMeasured *steppedPtr);

/* ---- wide_line.cc ---- */

constexpr int kZqTextNoSlack = INT_MAX;

/*
 * A place in a long unwrapped line: its byte, its x (the widths of the
 * characters and tabs before it added to the left margin), the largest
 * font metrics and relief of the chunks from it to the next place, and the
 * tab state there. The byte after each tab is a place: tabFromX is where
 * the text before the tab ended, x where the tab put the text after it.
 */
struct ZqTextWidePoint {
    Tcl_Size byte;
    Tcl_Size runStart; /* where the run of the chunk at byte starts, or a byte after
			  that start from which on the run holds the line's text
			  up to byte (none of it elided) */
    int x;
    int ascent, descent, minHeight;
    bool relief;
    Tcl_Size tabIndex = -1; /* of the last tab before the place, as ZqTextTabState */
    bool afterTab = false;
    int tabFromX = 0;
    /*
     * The least slack (ZqTextTabSlack) of the tabs from the place to the
     * next that have no place after them, kZqTextNoSlack when none: each
     * of those adds one to the tab state's index.
     */
    int minSlack = kZqTextNoSlack;
    bool runOpens = false; /* the run starts at byte, so that a walk may start there */
    bool window = false;   /* byte holds an embedded window */
};

/*
 * One long logical line laid out as a single display line whose chunks are
 * all characters drawn in logical order, tabs settled at their stop's left,
 * elided text (not at its start), images or embedded windows with a width
 * (left justified): the x of
 * a byte is the sum of the widths of the chunks before it, each measured
 * against the text around it, and of the tabs before it, each of which
 * depends only on where its text ended and the tab before it; so places
 * before an edit keep their x and places after it move by one amount up to
 * the next tab, which may take up the change. shiftFrom is the first place
 * (or the end when it equals the number of places) whose x, like the
 * length, is off by the unmeasured change of an edit, -1 when none is.
 * Valid while the shared text's state epoch is the one stored.
 */
struct ZqTextWideLine {
    ZqTextLine *linePtr = nullptr;
    Tcl_Size epoch = -1;
    ZqTextLine *heldLine = nullptr;	 /* set between the two halves of an edit */
    std::vector<ZqTextWidePoint> points; /* from byte 0 on */
    Tcl_Size bytes = 0;
    int length = 0;
    Tcl_Size shiftFrom = -1;
    bool reachedEnd = false;
    /* The line's tab settings (of its first character). */
    const ZqTextTabArray *tabArrayPtr = nullptr;
    int tabStyle = 0;
    bool hasWindows = false; /* some place holds an embedded window */
    int direction = 0;	     /* ZqTextLineDirection when it was laid out */
    bool inCells = false;    /* ZqTextLineInCells then */
    /* No cell of the line is longer (ZqTextLongestCellNoted), in cells. */
    Tcl_Size longestCell = 0;
};

/*
 * The bytes of a run before a walk that starts inside it: a walk from a
 * place this far into its run opens the run with these bytes of the line,
 * more than a run measured whole holds, so that its chunks are measured and
 * drawn in the windows of text a walk from the run's start gives them.
 */
constexpr Tcl_Size kZqTextPrimeBytes = 4352;

/* The widget's valid record of the line, or null. */
ZqTextWideLine *ZqTextWideLineFor(ZqText *textPtr, const ZqTextLine *linePtr);
/* An empty record of the line, valid now. */
ZqTextWideLine *ZqTextWideLineReset(ZqText *textPtr, ZqTextLine *linePtr);
/*
 * Where the run of the character at byte of the remembered line starts:
 * its byte and layout x, from the place that opens it; false when the
 * widget does not remember the line or no place tells.
 */
bool ZqTextWideRunStart(ZqText *textPtr, const ZqTextLine *linePtr, Tcl_Size byte,
	Tcl_Size *startPtr, int *xPtr);

/* ---- redisplay.cc ---- */

/* Queues the idle redisplay unless queued; sets DINFO_REDRAW_QUEUED. */
void ZqTextQueueRedisplay(ZqText *textPtr);
/* The idle redisplay itself. */
void RedisplayText(void *clientData);

/* ---- metrics.cc ---- */

/* Starts a new line metric epoch after a change of line geometry. */
void ZqTextNewMetricEpoch(ZqText *textPtr);
/* Runs the `sync -command` script now that all heights are current. */
[[nodiscard]] ZqTextLeft ZqTextRunAfterSync(ZqText *textPtr);

/* ---- scroll.cc ---- */

/* The fractions of the vertical and horizontal views become the result. */
void SetYViewResult(Tcl_Interp *interp, ZqText *textPtr);
void SetXViewResult(Tcl_Interp *interp, ZqText *textPtr);
/*
 * Report the views to -yscrollcommand and -xscrollcommand when they moved
 * since the last report; the script may destroy the widget or change its
 * text.
 */
[[nodiscard]] ZqTextLeft ReportYView(ZqText *textPtr);
[[nodiscard]] ZqTextLeft ReportXView(ZqText *textPtr);
/* Starts the 200 ms scrollbar timer unless it is pending. */
void ZqTextStartScrollbarTimer(ZqText *textPtr);

/* ---- chunks.cc ---- */

/* Closes the current run of character chunks. */
void CompleteBaseChunk(void);
/* Whether a character chunk at x with the style continues the current run. */
bool ZqTextContinuesRun(int x, const ZqTextStyle *stylePtr);
/* Whether the chunk is a character chunk. */
bool ZqTextIsCharChunk(const ZqTextDispChunk *chunkPtr);
/*
 * Whether character chunks a and b (of the display lines whose first
 * chunks are firstA and firstB) are drawn alike: the same bytes of runs
 * that hold the same text, laid out alike, at the same place of their line.
 */
bool ZqTextCharChunksAlike(const ZqTextDispChunk *firstA, const ZqTextDispChunk *a,
	const ZqTextDispChunk *firstB, const ZqTextDispChunk *b);
/*
 * Whether the character chunk has no tab but for its last character: laid
 * out again from its first byte with the same text around it, it takes the
 * same width. Only once its run is complete.
 */
bool ZqTextChunkIsWideable(const ZqTextDispChunk *chunkPtr);
/*
 * In a line measured in cells, the letters of a character chunk are drawn
 * within this many bytes of the line from their own characters: in the
 * cell that holds them (chunks.cc).
 */
constexpr Tcl_Size kZqTextDrawReach = 512;
/*
 * In an unwrapped line measured in cells, an edit changes the widths of
 * characters at most this many bytes from it.
 */
constexpr Tcl_Size kZqTextEditReach = 640;
/*
 * As kZqTextEditReach, in a line none of whose cells is longer than
 * longest bytes: a cell changes only where its text or its context does.
 */
Tcl_Size ZqTextEditReachFor(Tcl_Size longest);
/*
 * Starts noting the cells that runs in cells on this thread find, and
 * gives the length of the longest found since (longer than any cell may
 * be when one could not be resolved).
 */
void ZqTextStartNotingCells();
Tcl_Size ZqTextLongestCellNoted();
/*
 * Unwrapped lines of at least this many bytes that hold right-to-left
 * text are measured and drawn in cells of their text (chunks.cc),
 * whatever chunks hold it, so that a
 * part of the line laid out alone gives its characters the widths and
 * places a layout of the whole line gives them; such lines are laid out
 * only around the view.
 */
constexpr Tcl_Size kZqTextCellLineBytes = 4096;
/* The direction of the logical line's first strong letter: 1 right to left, else 0. */
int ZqTextLineDirection(ZqText *textPtr, const ZqTextLine *linePtr);
/* Whether the logical line, laid out unwrapped, is measured and drawn in cells of its text. */
bool ZqTextLineInCells(ZqText *textPtr, const ZqTextLine *linePtr);
/* Whether the character chunk's last character is a tab (only once its run is complete). */
bool ZqTextChunkEndsInTab(const ZqTextDispChunk *chunkPtr);
/* Whether the chunk shows an embedded image (emb_image.cc). */
bool ZqTextIsImageChunk(const ZqTextDispChunk *chunkPtr);
/* Whether the chunk places an embedded window (emb_window.cc). */
bool ZqTextIsWindowChunk(const ZqTextDispChunk *chunkPtr);
/* The bytes of the chunk's run string before the chunk (0 for other chunks). */
Tcl_Size ZqTextChunkRunBytesBefore(const ZqTextDispChunk *chunkPtr);
/*
 * The next run opened on this thread starts with these bytes, which no
 * chunk holds: the text before a walk that starts inside a long run, so
 * that its chunks are measured and drawn against the same text as when
 * the run is laid out from its start. The run copies them when it opens.
 * The walk starts at byte of the line: where the run starts in the line
 * is found from there (ZqTextWideRunStart) when asked.
 */
void ZqTextPrimeRun(std::string_view prefix, const ZqTextLine *linePtr = nullptr,
	Tcl_Size byte = 0);

/*
 * The next character chunk laid out on this thread measures its last
 * characters with this text after its own bytes as context (the text that
 * follows them in the line, up to kZqTextLookahead bytes), which it does not
 * take: so that a mark or a tag that leaves the font alone, where a chunk
 * ends, does not change how the characters before it are measured.
 */
constexpr Tcl_Size kZqTextLookahead = 256;
/* The lookahead in a line measured in cells: the reach of a cell and its context. */
constexpr Tcl_Size kZqTextCellLookahead = 768;
void ZqTextPrimeLookahead(std::string_view after);

/*
 * The next character chunk laid out on this thread is the chunk laid out
 * again, cut back to where its display line breaks: it is measured as the
 * chunk was (shaped or letter by letter), as its text after the break, from
 * which that was decided, is not offered to it.
 */
void ZqTextPrimeRelayout(const ZqTextDispChunk *chunkPtr);

/*
 * The byte of the logical line up to which the character chunks laid out
 * on this thread since the last call read its text (as what they hold, as
 * context, or to decide how to measure it), -1 when none was laid out; the
 * count starts again. The chunks' indices are taken to lie in one line.
 */
Tcl_Size ZqTextTakeLayoutReach(void);

/*
 * Where a cluster, which no line may part, crosses the ends of the
 * character chunk just laid out: when it took nothing because its first
 * character continues a cluster begun in the chunk before it, how many
 * bytes before the chunk's start that cluster begins (else 0); whether its
 * last cluster, reaching past the line's end, goes on after the bytes it
 * was offered. Both start again.
 */
struct ZqTextClusterCut {
    Tcl_Size back;
    bool goesOn;
};
ZqTextClusterCut ZqTextTakeClusterCut(void);

/*
 * Where drawing put the characters of a run that holds right-to-left
 * text (the run is shaped as one string in visual order):
 * ZqTextCaretX gives the layout x of the leading edge of the chunk's
 * character at byte (false when the run is in logical order or the byte
 * is not drawn); ZqTextVisualChunkAt the chunk of the same run whose
 * characters cover layout x (the chunk itself when none does or the run
 * is in logical order); ZqTextChunkSpans appends the layout x ranges the
 * chunk covers (its box for a chunk in logical order, or for one that
 * cannot show between visibleLeft and visibleRight).
 */
struct ZqTextSpan {
    int left, right;
};
bool ZqTextCaretX(const ZqTextDispChunk *chunkPtr, Tcl_Size byte, int *xPtr);
ZqTextDispChunk *ZqTextVisualChunkAt(ZqTextDispChunk *chunkPtr, int x);
void ZqTextChunkSpans(const ZqTextDispChunk *chunkPtr, int visibleLeft, int visibleRight,
	std::vector<ZqTextSpan> &spans);

/*
 * For the last character chunk of a complete run drawn in visual order as
 * one string: the layout x where the drawing of the run ends on the right.
 * The layout measured the run's last letters with the text after them,
 * which a line's break leaves out of the string drawn (an Arabic letter
 * there is drawn in its final form), so the run may be drawn wider than
 * laid out. False for other chunks, whose widths are those drawn.
 */
bool ZqTextRunDrawnRight(const ZqTextDispChunk *chunkPtr, int *rightPtr);
/*
 * Where the cluster of the character chunk's last drawn character starts,
 * in bytes from the chunk's first: below 0 when it begins in a chunk of
 * the run before it.
 */
Tcl_Size ZqTextLastClusterStart(const ZqTextDispChunk *chunkPtr);
/*
 * Whether the box [x, x + width) of the last byte of a display line, in its
 * last chunk, lies where the line's text ends on the right, so that the
 * room up to the text area's edge is its own. Drawn in visual order, the
 * trailing space or the newline of text read right to left lies at its
 * left end instead, and keeps its own width. Text of lines without
 * right-to-left letters always ends on the right.
 */
bool ZqTextBoxEndsLineText(const ZqTextDispChunk *chunkPtr, int x, int width);

/*
 * Tab stops of one display line: the line's tab array and tab style, the
 * index of the last tab chosen (-1 before the first).
 */
struct ZqTextTabState {
    const ZqTextTabArray *tabArrayPtr;
    int tabStyle;
    Tcl_Size tabIndex;
};

/*
 * What choosing and settling tabs reads of the widget: the default tab
 * distance, a space's width and the widget's tab style.
 */
struct ZqTextTabMetrics {
    int tabWidth, spaceWidth;
    int widgetTabStyle;
};
ZqTextTabMetrics ZqTextTabMetricsOf(ZqText *textPtr);

/*
 * Chooses the next tab stop for a tab that ends at x and returns the
 * tab's provisional size (withheld from the room of the chunks after it
 * until the tab is settled); maxX is -1 when the line does not wrap.
 */
int ZqTextChooseTab(const ZqTextTabMetrics &m, ZqTextTabState *tabPtr, int x, int maxX);

/*
 * For a tab whose text ends at x in a line that does not wrap: chooses its
 * stop as ZqTextChooseTab does and sets *endPtr to where the text after it
 * starts once SetTabStopShift settled it. False (the state advanced all
 * the same) when the stop is not left-aligned: where the text after such
 * a tab goes depends on that text.
 */
bool ZqTextSettleLeftTab(const ZqTextTabMetrics &m, ZqTextTabState *tabPtr, int x, int *endPtr);

/* Where the text after the tab chosen last, whose text ends at x, starts once settled at its stop's left. */
int ZqTextLeftTabEnd(const ZqTextTabMetrics &m, const ZqTextTabState *tabPtr, int x);

/*
 * The slack of the tab chosen last, whose text ends at x: how far its text
 * may move left (or any distance right) with the tab still settled one
 * space after it, whatever the tabs before it, as long as the tab state's
 * index stays; -1 when the tab is not settled there or its stop depends
 * on where its text ends (word-processor tabs).
 */
int ZqTextTabSlack(const ZqTextTabMetrics &m, const ZqTextTabState *tabPtr, int x);

/* Whether the tab chosen last is settled at its stop's left (the text after it starts there). */
bool ZqTextTabIsLeft(const ZqTextTabState *tabPtr);

/*
 * Settles the tab chunk: moves the chunks after it to its stop. Returns
 * how far they moved (0 when no chunk follows).
 */
int SetTabStopShift(ZqText *textPtr, const ZqTextTabState *tabPtr,
	ZqTextDispChunk *tabChunkPtr);

#endif
