/*
 * text.h --
 *
 *	The records every unit of the text widget shares (the shared text and
 *	its widgets, the B-tree of lines and segments, tags, indices, marks,
 *	the display records, embedded images and windows, the undo stack) and
 *	the functions the units call across each other, grouped per unit.
 *
 * Index of sections:
 *	1. Constants and small enums
 *	2. B-tree records: tree, node, line, segment bodies (toggles, marks,
 *	   embedded images and windows), summary, segment types
 *	3. Tags, tab stops, elision, tag searches
 *	4. Undo and redo stack
 *	5. Display records: styles, chunks, display lines, display info
 *	6. The shared text and the widget
 *	7. Functions per unit
 */

#ifndef ZQ_TEXTWIDGET_TEXT_H
#define ZQ_TEXTWIDGET_TEXT_H

#include <cstddef>

#include <tcl.h>

#include "zq.h"
#include "zqConfig.h"
#include "locale_option.h"

/* --- 1. Constants and small enums ------------------------------------------ */

/*
 * A distance option of the text or of a tag (spacing, padding, margins,
 * borders, offsets) in pixels, kept within what an X window can show, so
 * that line heights and their sums stay far from int overflow.
 */
inline int ZqTextBoundPixels(int pixels)
{
    return pixels < -32767 ? -32767 : pixels > 32767 ? 32767
						     : pixels;
}

/*
 * A byte or character offset beyond every line: an index made with it
 * lands on the line's final newline ("line.end").
 */
constexpr Tcl_Size ZQ_TEXT_LINE_END = TCL_SIZE_MAX;

/* Flags of ZqText. */
enum {
    ZQ_TEXT_GOT_SELECTION = 0x1,      /* the widget owns PRIMARY */
    ZQ_TEXT_INSERT_ON = 0x2,	      /* the insert cursor is shown */
    ZQ_TEXT_GOT_FOCUS = 0x4,	      /* the widget has the focus */
    ZQ_TEXT_BUTTON_DOWN = 0x8,	      /* a mouse button is down */
    ZQ_TEXT_UPDATE_SCROLLBARS = 0x10, /* the scroll commands must run */
    ZQ_TEXT_OPTIONS_FREED = 0x40,     /* the option values are freed */
    ZQ_TEXT_DESTROYED = 0x80	      /* the widget is being destroyed */
};

/* -state of the widget. */
enum {
    ZQ_TEXT_STATE_DISABLED = 0,
    ZQ_TEXT_STATE_NORMAL = 1
};

/* -wrap of the widget and of tags (tags: -1 when not set). */
enum {
    ZQ_TEXT_WRAP_CHAR = 0,
    ZQ_TEXT_WRAP_NONE = 1,
    ZQ_TEXT_WRAP_WORD = 2
};

/* -tabstyle (tags: -1 when not set). */
enum {
    ZQ_TEXT_TABSTYLE_TABULAR = 0,
    ZQ_TEXT_TABSTYLE_WORDPROCESSOR = 1
};

/* -insertunfocussed. */
enum {
    ZQ_TEXT_INSERT_HOLLOW = 0,
    ZQ_TEXT_INSERT_NONE = 1,
    ZQ_TEXT_INSERT_SOLID = 2
};

/* Alignment of a tab stop. */
enum {
    ZQ_TEXT_TAB_LEFT = 0,
    ZQ_TEXT_TAB_RIGHT = 1,
    ZQ_TEXT_TAB_CENTER = 2,
    ZQ_TEXT_TAB_NUMERIC = 3
};

/* -align of embedded images and windows. */
enum {
    ZQ_TEXT_ALIGN_BASELINE = 0,
    ZQ_TEXT_ALIGN_BOTTOM = 1,
    ZQ_TEXT_ALIGN_CENTER = 2,
    ZQ_TEXT_ALIGN_TOP = 3
};

/* Modified mode of the shared text. */
enum {
    ZQ_TEXT_MODIFIED_NORMAL = 0,  /* edits count up */
    ZQ_TEXT_MODIFIED_UNDOING = 1, /* edits count down */
    ZQ_TEXT_MODIFIED_REDOING = 2, /* edits count up */
    ZQ_TEXT_MODIFIED_FIXED = 3	  /* the counter does not move */
};

/* Last edit kind of the shared text. */
enum {
    ZQ_TEXT_EDIT_INSERT = 0,
    ZQ_TEXT_EDIT_DELETE = 1,
    ZQ_TEXT_EDIT_REPLACE = 2,
    ZQ_TEXT_EDIT_OTHER = 3
};

/* Count types of index movement: bit 1 indices, bit 2 display. */
enum {
    ZQ_COUNT_CHARS = 0,
    ZQ_COUNT_INDICES = 1,
    ZQ_COUNT_DISPLAY_CHARS = 2,
    ZQ_COUNT_DISPLAY_INDICES = 3
};

/* Flags of ZqTextDInfo. */
enum {
    DINFO_STALE = 0x01,
    DINFO_REDRAW_QUEUED = 0x02,
    DINFO_BORDERS_DIRTY = 0x04,
    DINFO_REPICK = 0x08,
    DINFO_METRICS_BEHIND = 0x10
};

/* Flags of ZqTextDLine; a new line starts with FRESH | NEEDS_REDRAW. */
enum {
    DLINE_HAS_RELIEF = 0x01,
    DLINE_FRESH = 0x02,
    DLINE_FIRST_SHOWN = 0x04,
    DLINE_LAST_SHOWN = 0x08,
    DLINE_NEEDS_REDRAW = 0x10,
    /* Laid out before an edit after its text: kept only when laid out alike again. */
    DLINE_CHECK = 0x20
};

/* Modes of ReleaseDisplayLines. */
enum {
    ZQ_DLINE_UNLINK = 0,   /* remove from the widget's list first */
    ZQ_DLINE_PLAIN = 1,	   /* already out of the list */
    ZQ_DLINE_TEMPORARY = 2 /* built only to measure */
};

/* Actions of ZqTextMarkLinesUnmeasured. */
enum {
    ZQ_TEXT_INVALIDATE_ONLY = 0,
    ZQ_TEXT_INVALIDATE_INSERT = 1,
    ZQ_TEXT_INVALIDATE_DELETE = 2,
    /* Sizes changed by a tag over a range the remembered display lines were told of. */
    ZQ_TEXT_INVALIDATE_RESTYLE = 3
};

/* Mask bit of RelayoutText / TextRecomputeGeometry: line geometry changed. */
enum {
    ZQ_TEXT_LINE_GEOMETRY = 1
};

/* Number of tag priorities kept inside a ZqTextElideState. */
enum {
    ZQ_ELIDE_LOCAL_PRIORITIES = 1000
};

/* Number of dump kinds: text 1, mark 2, tag toggles 4, window 8, image 16. */
enum {
    ZQ_DUMP_TEXT = 1,
    ZQ_DUMP_MARK = 2,
    ZQ_DUMP_TAG = 4,
    ZQ_DUMP_WIN = 8,
    ZQ_DUMP_IMG = 16,
    ZQ_DUMP_ALL = 31
};

/* --- 2. B-tree records ------------------------------------------------------ */

typedef struct ZqTextNode ZqTextNode;
typedef struct ZqTextLine ZqTextLine;
typedef struct ZqTextSegMap ZqTextSegMap;
typedef struct ZqTextSummary ZqTextSummary;
typedef struct ZqSegType ZqSegType;
typedef struct ZqTextTag ZqTextTag;
typedef struct ZqTextTabArray ZqTextTabArray;
typedef struct ZqTextDInfo ZqTextDInfo;
typedef struct ZqTextDLine ZqTextDLine;
typedef struct ZqTextLineStarts ZqTextLineStarts;
typedef struct ZqTextWideLine ZqTextWideLine;
typedef struct ZqTextStyle ZqTextStyle;
typedef struct ZqTextEmbWinClient ZqTextEmbWinClient;
typedef struct ZqUndoRedoStack ZqUndoRedoStack;

/* A position in a text; a small value record, copied freely. */
struct ZqTextIndex {
    ZqTextBTree *tree;
    ZqTextLine *linePtr;
    Tcl_Size byteIndex; /* offset within the line */
    ZqText *textPtr;	/* widget the index was cached for, or null */
};

/* One tree per shared text. */
struct ZqTextBTree {
    ZqTextNode *rootPtr;
    int clients;	   /* widgets registered with ZqBTreeAddClient */
    int pixelReferences;   /* pixel slots in every node and line */
    Tcl_Size stateEpoch;   /* bumped by every structural change */
    Tcl_Size markRemovals; /* marks unlinked (not counted in stateEpoch) */
    ZqSharedText *sharedTextPtr;
    int startEndCount;	   /* entries of the three arrays below */
    ZqTextLine **startEnd; /* -startline and -endline lines of widgets */
    ZqText **startEndRef;  /* the widget of each entry */
};

/* Toggle count of one tag in a node's subtree. */
struct ZqTextSummary {
    ZqTextTag *tagPtr;
    Tcl_Size toggleCount;
    ZqTextSummary *nextPtr;
};

struct ZqTextNode {
    ZqTextNode *parentPtr;     /* null for the root */
    ZqTextNode *nextPtr;       /* next sibling, null for the last child */
    ZqTextSummary *summaryPtr; /* tag summaries */
    Tcl_Size level;	       /* 0: the children are lines */
    union {
	ZqTextNode *nodePtr; /* level > 0: first child node */
	ZqTextLine *linePtr; /* level 0: first line */
    } children;
    int numChildren;
    int numLines;	    /* lines below this node */
    Tcl_WideInt *numPixels; /* per pixel slot, sum of the line heights */
};

/* The height of a line in one widget and the metric epoch it was measured in. */
typedef struct ZqTextLinePixels {
    int height;
    int epoch; /* 0: the line must be measured */
} ZqTextLinePixels;

struct ZqTextLine {
    ZqTextNode *parentPtr;    /* a level-0 node */
    ZqTextLine *nextPtr;      /* next line in the same node */
    ZqTextSegment *segPtr;    /* first segment */
    ZqTextLinePixels *pixels; /* one pair per pixel slot */
    ZqTextSegMap *segMap;     /* where its segments lie, once it has many (seg_map.h); or null */
};

/* Body of a toggle segment. */
typedef struct ZqTextToggle {
    ZqTextTag *tagPtr;
    unsigned char inNodeCounts; /* counted in the summaries and tag total */
} ZqTextToggle;

/* Body of a mark segment. */
typedef struct ZqTextMarkSeg {
    ZqText *textPtr;	 /* widget that made the mark */
    ZqTextLine *linePtr; /* line holding the segment */
    Tcl_HashEntry *hPtr; /* mark table entry; null for insert/current */
    /* Marks: the text whose mark table holds hPtr (the widget that made a
     * named mark may be gone while the mark lives on). */
    ZqSharedText *sharedTextPtr;
    /* The byte offset in the line where the mark was last found, valid
     * while knownGeneration is the thread's line generation (index_util.h):
     * finding a mark in a long line then needs no walk from its start. */
    Tcl_Size knownOffset;
    unsigned long long knownGeneration;
    /* The tree's segment epoch (ZqTextSegmentsEpoch) plus one when setting
     * the mark at its known offset was last found to leave it where it is
     * (ZqBTreeSegmentStays). */
    Tcl_Size staysEpoch;
} ZqTextMarkSeg;

/* Body of an image segment (size always 1). */
typedef struct ZqTextEmbImage {
    ZqSharedText *sharedTextPtr;
    ZqTextLine *linePtr;	/* kept by the cleanup procedure */
    Tcl_Obj *imageString;	/* -image */
    Tcl_Obj *imageName;		/* -name */
    char *name;			/* the unique name; set once */
    Zq_Image image;		/* the widget's use of the image */
    Tcl_Obj *padXObj, *padYObj; /* -padx, -pady */
    int align;			/* ZQ_TEXT_ALIGN_* */
    int chunkCount;		/* chunks laid out for the segment */
    Zq_OptionTable *optionTable;
    Tcl_Size lastOffset;   /* where it was last found in its line */
    unsigned char deleted; /* deleted; the memory waits for Tcl_Release */
} ZqTextEmbImage;

/* Body of a window segment (size always 1). */
typedef struct ZqTextEmbWindow {
    ZqSharedText *sharedTextPtr;
    Zq_Window *win;		/* -window, loaded per peer before option use */
    ZqTextLine *linePtr;	/* kept by the cleanup procedure */
    Tcl_Obj *create;		/* -create */
    Tcl_Obj *padXObj, *padYObj; /* -padx, -pady */
    int align;			/* ZQ_TEXT_ALIGN_* */
    unsigned char stretch;	/* -stretch */
    Zq_OptionTable *optionTable;
    ZqTextEmbWinClient *clients; /* one per peer that dealt with the segment */
    Tcl_Size lastOffset;	 /* where it was last found in its line */
    unsigned char deleted;	 /* deleted; the memory waits for Tcl_Release */
} ZqTextEmbWindow;

/* One peer's view of an embedded window. */
struct ZqTextEmbWinClient {
    ZqText *textPtr;
    Zq_Window *win;
    int chunkCount;		 /* chunks of this peer showing the segment */
    unsigned char displayed;	 /* placed since the count last fell to 0 */
    unsigned char createPending; /* the -create script is queued for idle time */
    unsigned char createRunning; /* the -create script runs (it is not queued again) */
    unsigned char freed;	 /* let go of; the memory waits for Tcl_Release */
    ZqTextSegment *parent;	 /* the window segment */
    ZqTextEmbWinClient *next;
    /* The peer's queue of -create scripts waiting to run, oldest first. */
    ZqTextEmbWinClient *queuePrev, *queueNext;
    Tcl_Size ranRound; /* the round of ZqTextRunQueuedCreates that last ran it */
};

/*
 * A segment: a header and a body by type, allocated as one block with the
 * host allocator. Character segments hold exactly size bytes of UTF-8 and
 * a NUL; use ZqSegChars() to reach them (the block is sized to the text).
 */
struct ZqTextSegment {
    const ZqSegType *typePtr;
    ZqTextSegment *nextPtr; /* next segment of the line */
    Tcl_Size size;	    /* bytes; 0 for toggles and marks */
    union {
	char chars[8]; /* character segments; really size + 1 */
	ZqTextToggle toggle;
	ZqTextMarkSeg mark;
	ZqTextEmbImage ei;
	ZqTextEmbWindow ew;
    } body;
};

/* Bytes to allocate for a segment whose body needs bodyBytes. */
inline std::size_t ZqSegAllocSize(std::size_t bodyBytes)
{
    return offsetof(ZqTextSegment, body) + bodyBytes;
}

/* The characters of a character segment. */
inline char *ZqSegChars(ZqTextSegment *segPtr)
{
    return reinterpret_cast<char *>(segPtr) + offsetof(ZqTextSegment, body);
}

inline const char *ZqSegChars(const ZqTextSegment *segPtr)
{
    return reinterpret_cast<const char *>(segPtr)
	    + offsetof(ZqTextSegment, body);
}

/* Layout arguments: see ZqSegType::layoutProc. */
typedef ZqTextSegment *(ZqSegSplitProc)(ZqTextSegment *segPtr, Tcl_Size index);
typedef int(ZqSegDeleteProc)(ZqTextSegment *segPtr, ZqTextLine *linePtr,
	int treeGone);
typedef ZqTextSegment *(ZqSegCleanupProc)(ZqTextSegment *segPtr,
	ZqTextLine *linePtr);
typedef void(ZqSegLineChangeProc)(ZqTextSegment *segPtr, ZqTextLine *linePtr);
typedef int(ZqSegLayoutProc)(ZqText *textPtr, ZqTextIndex *indexPtr,
	ZqTextSegment *segPtr, Tcl_Size offset, int maxX, Tcl_Size maxBytes,
	int noCharsYet, int wrapMode, ZqTextDispChunk *chunkPtr);
typedef void(ZqSegCheckProc)(ZqTextSegment *segPtr, ZqTextLine *linePtr);

/*
 * The static record of a segment type; segments are told apart by the
 * address of their type record.
 *
 * deleteProc: with treeGone set the whole tree is being freed and the
 *	result is ignored; otherwise non-zero means the segment refuses
 *	deletion and stays at the deletion point.
 * cleanupProc: returns the segment that replaces this one in the line.
 * layoutProc: 1 filled the chunk, 0 nothing fits, -1 skip the segment.
 */
struct ZqSegType {
    const char *name;
    int leftGravity;
    ZqSegSplitProc *splitProc;
    ZqSegDeleteProc *deleteProc;
    ZqSegCleanupProc *cleanupProc;
    ZqSegLineChangeProc *lineChangeProc;
    ZqSegLayoutProc *layoutProc;
    ZqSegCheckProc *checkProc;
};

/* The seven segment types (the mark types differ only in gravity). */
extern const ZqSegType zqTextCharType;	    /* segments.cc */
extern const ZqSegType zqTextToggleOnType;  /* segments.cc */
extern const ZqSegType zqTextToggleOffType; /* segments.cc */
extern const ZqSegType zqTextRightMarkType; /* marks */
extern const ZqSegType zqTextLeftMarkType;  /* marks */
extern const ZqSegType zqTextEmbImageType;  /* embedded images */
extern const ZqSegType zqTextEmbWindowType; /* embedded windows */

/* --- 3. Tags, tab stops, elision, tag searches ----------------------------- */

/* One tab stop: its position in whole pixels and its alignment. */
typedef struct ZqTextTab {
    int location;
    int alignment; /* ZQ_TEXT_TAB_* */
} ZqTextTab;

/* The parsed -tabs of a widget or a tag; tabs[] holds numTabs entries. */
struct ZqTextTabArray {
    int numTabs;
    double lastTab;	 /* position of the last stop, pixels */
    double tabIncrement; /* distance between the last two stops */
    ZqTextTab tabs[1];	 /* really numTabs; allocated to size */
};

struct ZqTextTag {
    const char *name;	    /* table key, or "sel" */
    ZqText *textPtr;	    /* owner of a "sel" tag, else null */
    Tcl_Size priority;	    /* 0 is the lowest */
    ZqTextNode *tagRootPtr; /* lowest node holding all toggles; null if none */
    Tcl_Size toggleCount;   /* total toggles (even) */

    /* Options; null or -1 when not set. */
    Zq_3DBorder border;		 /* -background */
    Tcl_Obj *borderWidthObj;	 /* -borderwidth */
    int relief;			 /* -relief */
    Pixmap bgStipple;		 /* -bgstipple */
    ZqColor *fgColor;		 /* -foreground */
    Zq_Font tkfont;		 /* -font */
    Pixmap fgStipple;		 /* -fgstipple */
    int justify;		 /* -justify */
    Tcl_Obj *lMargin1Obj;	 /* -lmargin1 */
    Tcl_Obj *lMargin2Obj;	 /* -lmargin2 */
    Zq_3DBorder lMarginColor;	 /* -lmargincolor */
    Tcl_Obj *offsetObj;		 /* -offset */
    int overstrike;		 /* -overstrike */
    ZqColor *overstrikeColor;	 /* -overstrikefg */
    Tcl_Obj *rMarginObj;	 /* -rmargin */
    Zq_3DBorder rMarginColor;	 /* -rmargincolor */
    Zq_3DBorder selBorder;	 /* -selectbackground */
    ZqColor *selFgColor;	 /* -selectforeground */
    Tcl_Obj *spacing1Obj;	 /* -spacing1 */
    Tcl_Obj *spacing2Obj;	 /* -spacing2 */
    Tcl_Obj *spacing3Obj;	 /* -spacing3 */
    Tcl_Obj *tabStringPtr;	 /* -tabs */
    ZqTextTabArray *tabArrayPtr; /* parsed -tabs, owned by the tag */
    int tabStyle;		 /* -tabstyle */
    int underline;		 /* -underline */
    ZqColor *underlineColor;	 /* -underlinefg */
    int wrapMode;		 /* -wrap */
    int elide;			 /* -elide */
    unsigned char affectsDisplay;
    unsigned char affectsDisplayGeometry;
    Zq_OptionTable *optionTable;
    ZqLocaleCode locale; /* -locale */
};

/*
 * Elision state carried across a walk over segments. The per-priority
 * arrays point into the local storage for up to ZQ_ELIDE_LOCAL_PRIORITIES
 * priorities and are allocated beyond; release with ZqTextFreeElideState.
 */
typedef struct ZqTextElideState {
    Tcl_Size numTags;	    /* the shared text's tag count */
    unsigned char elide;    /* the current byte is elided */
    Tcl_Size elidePriority; /* deciding priority, -1 when none */
    ZqTextSegment *segPtr;  /* segment holding the index's byte */
    Tcl_Size segOffset;	    /* its byte offset in the line */
    int *tagCnts;	    /* per priority: toggle count */
    ZqTextTag **tagPtrs;    /* per priority: tag last seen */
    int localTagCnts[ZQ_ELIDE_LOCAL_PRIORITIES];
    ZqTextTag *localTagPtrs[ZQ_ELIDE_LOCAL_PRIORITIES];
} ZqTextElideState;

/* The state of one running search for the toggles of a tag. */
typedef struct ZqTextTagSearch {
    ZqTextIndex curIndex;   /* position of the toggle found last */
    ZqTextSegment *segPtr;  /* toggle found last; null before/after */
    ZqTextSegment *nextPtr; /* next segment to examine (forward), or
				 * the bound within the line (backward) */
    ZqTextSegment *lastPtr; /* the search stops here */
    Tcl_Size lastStart;	    /* lastPtr's byte offset in its line */
    ZqTextTag *tagPtr;
    Tcl_Size linesLeft; /* lines still to search; 0 when done */
} ZqTextTagSearch;

/* --- 4. Undo and redo stack ------------------------------------------------- */

typedef int(ZqUndoProc)(Tcl_Interp *interp, void *clientData,
	Tcl_Obj *objPtr);

typedef struct ZqUndoSubAtom {
    Tcl_Command command; /* command token, or null */
    ZqUndoProc *funcPtr; /* procedure, or null */
    void *clientData;	 /* handed to funcPtr */
    Tcl_Obj *action;	 /* one reference held; may be null */
    struct ZqUndoSubAtom *next;
} ZqUndoSubAtom;

enum {
    ZQ_UNDO_SEPARATOR = 0,
    ZQ_UNDO_ACTION = 1
};

typedef struct ZqUndoAtom {
    int type;		  /* ZQ_UNDO_SEPARATOR or ZQ_UNDO_ACTION */
    ZqUndoSubAtom *apply; /* null for a separator */
    ZqUndoSubAtom *revert;
    struct ZqUndoAtom *next; /* the atom below in its list */
} ZqUndoAtom;

struct ZqUndoRedoStack {
    ZqUndoAtom *undoStack; /* top atom, null when empty */
    ZqUndoAtom *redoStack;
    Tcl_Interp *interp;
    int maxdepth; /* 0 or less: unlimited */
    int depth;	  /* completed steps on the undo list */
    /* A step may run scripts that free the stack's owner: freeing waits
     * until the running undo or redo is over. */
    int running;     /* undos and redos in progress */
    int freePending; /* ZqUndoFreeStack came while running */
};

/* --- 5. Display records ----------------------------------------------------- */

/*
 * The values of one style, compared as a block of 40 32-bit words; cleared
 * to zero bits (padding included) before being filled.
 */
typedef struct ZqTextStyleValues {
    Zq_3DBorder border;
    int borderWidth;
    int relief;
    Pixmap bgStipple;
    ZqColor *fgColor;
    Zq_Font tkfont;
    Pixmap fgStipple;
    int justify; /* 0 left, 1 right, 2 center */
    int lMargin1;
    int lMargin2;
    Zq_3DBorder lMarginColor;
    int offset;
    int overstrike;
    ZqColor *overstrikeColor;
    int rMargin;
    Zq_3DBorder rMarginColor;
    int spacing1;
    int spacing2;
    int spacing3;
    ZqTextTabArray *tabArrayPtr;
    int tabStyle;
    int underline;
    ZqColor *underlineColor;
    int elide;
    int wrapMode;
    ZqLocaleCode locale;
} ZqTextStyleValues;

enum {
    ZQ_TEXT_STYLE_WORDS = 40
};
static_assert(sizeof(void *) != 8
		|| sizeof(ZqTextStyleValues) == ZQ_TEXT_STYLE_WORDS * 4,
	"style values are a block of 40 words");

/* A style shared by every chunk with equal values. */
struct ZqTextStyle {
    Tcl_Size refCount;
    GC bgGC; /* only with a background border */
    GC fgGC;
    GC ulGC;
    GC ovGC;
    ZqTextStyleValues *sValuePtr; /* the key kept by the table entry */
    Tcl_HashEntry *hPtr;
};

typedef void(ZqTextChunkDisplayProc)(ZqText *textPtr,
	ZqTextDispChunk *chunkPtr, int x, int y, int height, int baseline,
	Display *display, Drawable dst, int screenY);
typedef void(ZqTextChunkUndisplayProc)(ZqText *textPtr,
	ZqTextDispChunk *chunkPtr);
typedef Tcl_Size(ZqTextChunkMeasureProc)(ZqTextDispChunk *chunkPtr, int x);
typedef void(ZqTextChunkBboxProc)(ZqText *textPtr, ZqTextDispChunk *chunkPtr,
	Tcl_Size index, int y, int lineHeight, int baseline, int *xPtr,
	int *yPtr, int *widthPtr, int *heightPtr);

/* A chunk of a display line, filled by a segment's layout procedure. */
struct ZqTextDispChunk {
    int x; /* left edge, layout coordinates */
    ZqTextDispChunk *nextPtr;
    ZqTextStyle *stylePtr;
    ZqTextChunkDisplayProc *displayProc; /* null: elided chunk */
    ZqTextChunkUndisplayProc *undisplayProc;
    ZqTextChunkMeasureProc *measureProc;
    ZqTextChunkBboxProc *bboxProc;
    Tcl_Size numBytes;
    int minAscent;
    int minDescent;
    int minHeight;
    int width;
    Tcl_Size breakIndex; /* -1: no break allowed */
    void *clientData;	 /* owned by the segment type */
};

/* One display line. */
struct ZqTextDLine {
    ZqTextIndex index;	/* first byte shown */
    Tcl_Size byteCount; /* elided bytes and merged newlines included */
    int logicalLinesMerged;
    int y;
    int oldY; /* valid without DLINE_NEEDS_REDRAW */
    int height;
    int baseline;
    int spaceAbove;
    int spaceBelow;
    Zq_3DBorder lMarginColor;
    int lMarginWidth;
    Zq_3DBorder rMarginColor;
    int rMarginWidth;
    int length;		       /* x of the right end of the last chunk */
    int builtLeft, builtRight; /* the layout x range laid out in chunks of their own */
    ZqTextDispChunk *chunkPtr;
    ZqTextDLine *nextPtr;
    int flags; /* DLINE_* */
    /*
     * The byte of its logical line from which on its layout did not look
     * at the text: an edit from there on leaves it as it is. The largest
     * Tcl_Size when not known.
     */
    Tcl_Size reach;
};

/* An edit within one logical line being made: [from, to) replaced by inserted bytes. */
struct ZqTextPendingEdit {
    ZqTextLine *linePtr; /* null: none */
    Tcl_Size from;
    Tcl_Size to;
    Tcl_Size inserted;
};

/* The display state of one widget. */
/* What the layout asks of a logical line, kept until the text changes (chunks.cc). */
struct ZqTextLineFacts {
    const ZqTextLine *linePtr;
    Tcl_Size epoch;    /* the shared text's epoch then (marks and tags leave it) */
    int direction;     /* 0 left to right, 1 right to left */
    Tcl_Size strongAt; /* the byte of the first letter with a strong direction, -1 none */
    Tcl_Size bytes;
    int reorders; /* -1 not known yet, else whether it holds right-to-left text */
};

struct ZqTextDInfo {
    Tcl_HashTable styleTable; /* ZqTextStyleValues -> ZqTextStyle */
    ZqTextDLine *dLinePtr;
    int topPixelOffset;
    int newTopPixelOffset;
    GC copyGC;
    GC scrollGC;
    int x, y;
    int maxX, maxY;
    int topOfEof;
    int newXPixelOffset;
    int curXPixelOffset;
    int maxLength;
    double xScrollFirst, xScrollLast;
    double yScrollFirst, yScrollLast;
    int scanMarkXPixel, scanMarkX;
    int scanTotalYScroll, scanMarkY;
    /* Counts releases of the display lines: a draw pass stops once it changes. */
    unsigned dLinesReleased;
    int flags; /* DINFO_* */
    int lineMetricUpdateEpoch;
    Tcl_Size currentMetricUpdateLine;
    ZqTextIndex metricIndex;
    ZqTextLine *metricLinePtr; /* first line of the partly measured group */
    int metricPixelHeight;
    Tcl_Size metricEpoch;
    Tcl_Size lastMetricUpdateLine;
    Tcl_TimerToken lineUpdateTimer;
    Tcl_TimerToken scrollbarTimer;
    ZqTextLineStarts *lineStarts; /* display-line starts of one logical line, or null */
    /*
     * The most bytes past its start that the layout of a display line of
     * this widget read (ZqTextDLine's reach): a remembered start lies at
     * least this far before an edit to stay valid.
     */
    Tcl_Size layoutReach;
    ZqTextWideLine *wideLine; /* where one long unwrapped line's characters lie, or null */
    /* What the layout asked of the logical lines it laid out last (chunks.cc). */
    ZqTextLineFacts lineFacts[4];
    int nextLineFacts; /* the entry that the next line asked for replaces */
    /* The edit being made, and the display lines after it set aside meanwhile (kept_lines.cc). */
    ZqTextPendingEdit pendingEdit;
    ZqTextDLine *keptLines;
};

/* --- 6. The shared text and the widget -------------------------------------- */

struct ZqSharedText {
    Tcl_Size refCount; /* widgets using the text */
    ZqTextBTree *tree;
    Tcl_HashTable tagTable;	  /* name -> ZqTextTag, all but "sel" tags */
    Tcl_Size numTags;		  /* tags made and not deleted, "sel" included */
    Tcl_HashTable markTable;	  /* name -> mark segment */
    Tcl_HashTable windowTable;	  /* name -> window segment */
    Tcl_HashTable imageTable;	  /* name -> image segment */
    Zq_BindingTable bindingTable; /* tag bindings, or null */
    Tcl_Size stateEpoch;	  /* bumped by edits, range and elide changes */
    Tcl_Size elideTags;		  /* tags whose -elide is set */
    int imageCount;		  /* suffix counter for image names */
    ZqUndoRedoStack *undoStack;
    int maxUndo;
    unsigned char undo;
    unsigned char autoSeparators;
    int isDirty;	 /* modified counter; 0: not modified */
    int dirtyMode;	 /* ZQ_TEXT_MODIFIED_* */
    int lastEditMode;	 /* ZQ_TEXT_EDIT_* */
    ZqText *peers;	 /* head of the widget list */
    Tcl_Size undoMarkId; /* names the marks of undo scripts */
    /* The undo or redo replaying a step (text_undo.cc), or null. */
    struct ZqTextReplay *replayPtr;
};

struct ZqText {
    ZqSharedText *sharedTextPtr;
    ZqText *next;	/* next peer */
    ZqTextLine *start;	/* -startline, null: the first line */
    ZqTextLine *end;	/* -endline, null: the end of the text */
    int pixelReference; /* slot in the per-line pixel arrays */
    unsigned char abortSelections;
    Zq_Window *win; /* null once the window is destroyed */
    Display *display;
    Tcl_Interp *interp;
    Tcl_Command widgetCmd;
    int state;		/* ZQ_TEXT_STATE_* */
    Zq_3DBorder border; /* -background */
    Tcl_Obj *borderWidthObj;
    Tcl_Obj *padXObj;
    Tcl_Obj *padYObj;
    int relief;
    Tcl_Obj *highlightWidthObj;
    ZqColor *highlightBgColorPtr;
    ZqColor *highlightColorPtr;
    Zq_Cursor cursor;
    ZqColor *fgColor;
    Zq_Font tkfont;
    int charWidth;  /* pixels of "0", at least 1 */
    int lineHeight; /* line space, at least 1 */
    Tcl_Obj *spacing1Obj;
    Tcl_Obj *spacing2Obj;
    Tcl_Obj *spacing3Obj;
    Tcl_Obj *tabOptionPtr;	 /* -tabs */
    ZqTextTabArray *tabArrayPtr; /* parsed -tabs, owned by the widget */
    int tabStyle;
    int wrapMode;
    int width;		       /* -width in characters, at least 1 */
    Tcl_Obj *heightObj;	       /* -height in lines */
    int prevWidth, prevHeight; /* window size at the last layout */
    ZqTextIndex topIndex;      /* first character shown */
    /* The top was moved and waits to be put at the start of its display line
     * (ZqTextSetTopIndexLater). */
    unsigned char topUnsettled;
    ZqTextDInfo *dInfoPtr;
    ZqTextTag *selTagPtr;  /* this widget's own "sel" tag */
    Zq_3DBorder selBorder; /* also in the "sel" tag */
    Zq_3DBorder inactiveSelBorder;
    Tcl_Obj *selBorderWidthObj; /* also in the "sel" tag */
    ZqColor *selFgColorPtr;	/* also in the "sel" tag */
    ZqTextIndex selIndex;	/* where the last selection fetch stopped */
    ZqTextSegment *insertMarkPtr;
    Zq_3DBorder insertBorder;
    Tcl_Obj *insertWidthObj;
    Tcl_Obj *insertBorderWidthObj;
    int insertUnfocussed; /* ZQ_TEXT_INSERT_* */
    int insertOnTime, insertOffTime;
    Tcl_TimerToken insertBlinkHandler;
    ZqTextSegment *currentMarkPtr;
    XEvent pickEvent; /* last crossing/motion event used to pick */
    Tcl_Size numCurTags;
    ZqTextTag **curTagArrayPtr;
    Tcl_Obj *takeFocus;
    Tcl_Obj *xScrollCmd;
    Tcl_Obj *yScrollCmd;
    int flags; /* ZQ_TEXT_* flags */
    Zq_OptionTable *optionTable;
    Tcl_Size refCount;		    /* 1 at creation */
    unsigned char insertCursorType; /* -blockcursor */
    unsigned char setGrid;
    unsigned char exportSelection;
    unsigned char undo;
    unsigned char autoSeparators;
    int maxUndo;
    Tcl_Obj *afterSyncCmd; /* the script of sync -command */
    /* Embedded windows whose -create script waits to run, oldest first. */
    ZqTextEmbWinClient *createQueue, *createQueueTail;
    Tcl_Size createRound;  /* the last round given by ZqTextNewCreateRound */
    Tcl_Obj *debugPending; /* debug variable writes not made yet: name, element, ... */
    ZqLocaleCode locale;   /* -locale */
};

/* --- 7. Functions per unit -------------------------------------------------- */

/*
 * Exported through the internal function table (declared with the same
 * prototypes in zqIntDecls.h once their slots are filled).
 */
ZQ_EXTERN int ZqTextGetIndex(Tcl_Interp *interp, ZqText *textPtr,
	const char *string, ZqTextIndex *indexPtr);
ZQ_EXTERN int ZqTextIndexBackBytes(const ZqText *textPtr,
	const ZqTextIndex *srcPtr, Tcl_Size count, ZqTextIndex *dstPtr);
ZQ_EXTERN int ZqTextIndexForwBytes(const ZqText *textPtr,
	const ZqTextIndex *srcPtr, Tcl_Size count, ZqTextIndex *dstPtr);
ZQ_EXTERN ZqTextIndex *ZqTextMakeByteIndex(ZqTextBTree *tree,
	const ZqText *textPtr, Tcl_Size lineIndex, Tcl_Size byteIndex,
	ZqTextIndex *indexPtr);
ZQ_EXTERN int ZqTextPrintIndex(const ZqText *textPtr,
	const ZqTextIndex *indexPtr, char *string);
ZQ_EXTERN ZqTextSegment *ZqTextSetMark(ZqText *textPtr, const char *name,
	ZqTextIndex *indexPtr);
ZQ_EXTERN int ZqTextXviewCmd(ZqText *textPtr, Tcl_Interp *interp,
	Tcl_Size objc, Tcl_Obj *const objv[]);
ZQ_EXTERN void ZqTextChanged(ZqSharedText *sharedTextPtr, ZqText *textPtr,
	const ZqTextIndex *index1Ptr, const ZqTextIndex *index2Ptr);
ZQ_EXTERN Tcl_Size ZqBTreeNumLines(ZqTextBTree *tree, const ZqText *textPtr);
ZQ_EXTERN void ZqTextInsertDisplayProc(ZqText *textPtr,
	ZqTextDispChunk *chunkPtr, int x, int y, int height, int baseline,
	Display *display, Drawable dst, int screenY);
ZQ_EXTERN int ZqpTesttextCmd(void *clientData, Tcl_Interp *interp,
	Tcl_Size objc, Tcl_Obj *const objv[]);

/* Process-wide debug flags switched by `text debug`. */
extern int zqBTreeDebug; /* check the tree after every change (btree) */
extern int zqTextDebug;	 /* display engine debug variables (display) */

/*
 * What a call that may run a script (a scroll command, a sync script, a
 * trace on a debug variable) left of the widget given to it. The script
 * may destroy the widget, which frees its display and, with its last peer,
 * the shared text's B-tree; or it may edit the text or change the widget's
 * line range, which frees or moves the lines that the caller's indices and
 * line pointers name. The caller holds the record and reads this before it
 * uses a B-tree, an index, a line or the display again.
 */
enum class ZqTextLeft {
    kIntact,  /* the widget, its text and its line range are as they were */
    kChanged, /* the widget lives: indices and lines held must be got again */
    kGone     /* widget destroyed or interpreter deleted: only the record is left */
};

/*
 * Notes the widget's text and line range before a call that may run a
 * script, to say afterwards what the call left of them.
 */
class ZqTextWatch {
public:
    explicit ZqTextWatch(ZqText *textPtr);
    [[nodiscard]] ZqTextLeft Left() const;

private:
    ZqText *textPtr_;
    Tcl_Size treeEpoch_;
    Tcl_Size sharedEpoch_;
};

/* The error of a command whose widget its own scripts destroyed meanwhile. */
int ZqTextDestroyedError(Tcl_Interp *interp);

/*
 * Makes the debug variable writes the display engine queued for the widget
 * while it laid out, measured or drew (their traces are scripts, which may
 * change or destroy the widget: they run here, where the caller holds
 * nothing of the display). Called where a command, an idle redisplay, a
 * timer or an event handler of the widget ends; the caller holds the
 * record. Returns whether the widget is still there.
 */
[[nodiscard]] bool ZqTextDebugFlush(ZqText *textPtr);

/* ---- B-tree (btree.cc) ---- */

ZqTextBTree *ZqBTreeNew(ZqSharedText *sharedTextPtr);
void ZqBTreeFree(ZqTextBTree *tree);
void ZqBTreeAddClient(ZqTextBTree *tree, ZqText *textPtr, int defaultHeight);
void ZqBTreeDropClient(ZqTextBTree *tree, ZqText *textPtr);
void ZqBTreeResetClientRange(ZqText *textPtr, int defaultHeight);
Tcl_Size ZqBTreeEpoch(ZqTextBTree *tree);
ZqTextLine *ZqBTreeFindLine(ZqTextBTree *tree, const ZqText *textPtr,
	Tcl_Size line);
Tcl_Size ZqBTreeLinesTo(const ZqText *textPtr, ZqTextLine *linePtr);
ZqTextLine *ZqBTreeNextLine(const ZqText *textPtr, ZqTextLine *linePtr);
ZqTextLine *ZqBTreePreviousLine(const ZqText *textPtr, ZqTextLine *linePtr);
ZqTextLine *ZqBTreeFindPixelLine(ZqTextBTree *tree, const ZqText *textPtr,
	Tcl_WideInt pixels, int *pixelOffset);
Tcl_WideInt ZqBTreePixelsTo(const ZqText *textPtr, ZqTextLine *linePtr);
Tcl_WideInt ZqBTreeTotalPixels(ZqTextBTree *tree, const ZqText *textPtr);
Tcl_WideInt ZqBTreeSetLinePixels(ZqText *textPtr, ZqTextLine *linePtr, int height,
	int mergedLines);
void ZqBTreeInsertText(ZqTextBTree *tree, ZqTextIndex *indexPtr,
	const char *string);
void ZqBTreeDeleteRange(ZqTextBTree *tree, ZqTextIndex *index1Ptr,
	ZqTextIndex *index2Ptr);
ZqTextSegment *SplitSeg(ZqTextIndex *indexPtr);
void ZqBTreeAddSegment(ZqTextSegment *segPtr, ZqTextIndex *indexPtr);
void ZqBTreeRemoveSegment(ZqTextSegment *segPtr, ZqTextLine *linePtr);
bool ZqBTreeSegmentStays(const ZqTextSegment *segPtr, const ZqTextIndex *indexPtr);
/* Runs the segments' cleanup procedures on a line until nothing changes. */
void ZqBTreeCleanupLine(ZqTextLine *linePtr);
/*
 * As ZqBTreeCleanupLine after a change between the byte offsets first and
 * last of a line clean elsewhere, which added delta bytes (took them when
 * less than 0).
 */
void ZqBTreeCleanupNear(ZqTextLine *linePtr, Tcl_Size first, Tcl_Size last, Tcl_Size delta);
void ZqBTreeCheck(ZqTextBTree *tree);

/* ---- Segments and tag toggles (segments.cc) ---- */

/* A new segment of the type with the given size and body bytes (zeroed). */
ZqTextSegment *ZqTextAllocSegment(const ZqSegType *typePtr, Tcl_Size size,
	std::size_t bodyBytes);
/* A new character segment holding a copy of the bytes. */
ZqTextSegment *ZqTextMakeCharSeg(const char *bytes, Tcl_Size numBytes);
/*
 * Character segments are kept at most this many bytes long (a character
 * never straddles two): putting a mark or toggle inside one, or taking it
 * out again, then copies a bounded number of bytes whatever the length of
 * the line. Adjacent character segments stay apart only when together they
 * would pass it. Its size weighs those copies against the walks over a
 * long line's segments (bench/textlong_marks.tcl). Tests lower it to make
 * boundaries everywhere.
 */
constexpr Tcl_Size kZqTextCharSegCap = 16384;
extern Tcl_Size zqTextCharSegCap;
/* The length of the first piece of the n bytes at p kept as one segment. */
Tcl_Size ZqTextCharPieceLength(const char *p, Tcl_Size n);
/* Moves an index on the widget's end line back one character, where the insert mark goes. */
void ZqTextKeepOffEndLine(ZqText *textPtr, ZqTextIndex *indexPtr);
int ZqBTreeTagRange(ZqTextIndex *index1Ptr, ZqTextIndex *index2Ptr,
	ZqTextTag *tagPtr, int add);
int ZqBTreeIsTagged(const ZqTextIndex *indexPtr, ZqTextTag *tagPtr);
void ZqBTreeStartTagSearch(const ZqTextIndex *index1Ptr,
	const ZqTextIndex *index2Ptr, ZqTextTag *tagPtr,
	ZqTextTagSearch *searchPtr);
void ZqBTreeStartTagSearchBack(const ZqTextIndex *index1Ptr,
	const ZqTextIndex *index2Ptr, ZqTextTag *tagPtr,
	ZqTextTagSearch *searchPtr);
int ZqBTreeNextTag(ZqTextTagSearch *searchPtr);
int ZqBTreePrevTag(ZqTextTagSearch *searchPtr);
void ChangeNodeToggleCount(ZqTextNode *nodePtr, ZqTextTag *tagPtr,
	Tcl_Size delta);
ZqTextTag **ZqBTreeTagsAt(const ZqTextIndex *indexPtr, const ZqText *textPtr,
	Tcl_Size *numTagsPtr);
int ZqTextIndexElided(const ZqText *textPtr, const ZqTextIndex *indexPtr,
	ZqTextElideState *infoPtr);
void ZqTextFreeElideState(ZqTextElideState *infoPtr);

/* ---- Tags and tag bindings (tags.cc) ---- */

ZqTextTag *TextMakeTag(ZqText *textPtr, const char *name, int *newTagPtr);
ZqTextTag *TextLookupTag(Tcl_Interp *interp, ZqText *textPtr,
	Tcl_Obj *nameObj);
void TextRemoveTag(ZqText *textPtr, ZqTextTag *tagPtr);
void TextSetTagPriority(ZqText *textPtr, ZqTextTag *tagPtr, Tcl_Size prio);
void TextSortTags(Tcl_Size numTags, ZqTextTag **tagArrayPtr);
void TextFreeTag(ZqText *textPtr, ZqTextTag *tagPtr);
/*
 * Keeps of the widget's remembered display-line starts what a change of the
 * look of all the tag's text leaves as it was: the starts well before the
 * tag's first range in their line, all of them when no range reaches into
 * the line or the newline before it.
 */
void TextLineStartsBeforeTagRestyle(ZqText *textPtr, ZqTextTag *tagPtr);
/* The `tag` subcommand: objv[0] is the widget, objv[1] "tag". */
int ZqTextTagCmd(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);
/* Event handler (clientData is the widget) for tag bindings. */
void TextTagBindProc(void *clientData, XEvent *eventPtr);
/*
 * Recomputes the current character and its tags from the event, sends the
 * tags that were left a leave event and those entered an enter event, and
 * sets the "current" mark; false when the bindings destroyed the widget.
 */
[[nodiscard]] bool TextPickCurrent(ZqText *textPtr, XEvent *eventPtr);
/* Event mask TextTagBindProc is installed with. */
enum {
    ZQ_TEXT_TAG_BIND_MASK = KeyPressMask | KeyReleaseMask | ButtonPressMask
	    | ButtonReleaseMask | EnterWindowMask | LeaveWindowMask
	    | PointerMotionMask | ZqVirtualEventMask
};

/* ---- Indices ---- */

int ParseTextIndex(Tcl_Interp *interp, ZqSharedText *sharedTextPtr,
	ZqText *textPtr, const char *string, ZqTextIndex *indexPtr,
	int *canCachePtr);
const ZqTextIndex *ZqTextIndexFromObj(Tcl_Interp *interp, ZqText *textPtr,
	Tcl_Obj *objPtr);
int ZqTextIndexFromObjNoCache(Tcl_Interp *interp, ZqText *textPtr,
	Tcl_Obj *objPtr, ZqTextIndex *indexPtr);
int ZqSharedTextIndexFromObj(Tcl_Interp *interp, ZqSharedText *sharedTextPtr,
	Tcl_Obj *objPtr, ZqTextIndex *indexPtr);
Tcl_Obj *ZqTextNewIndexObj(ZqText *textPtr, const ZqTextIndex *indexPtr);
Tcl_Obj *ZqTextNewIndexObjWithText(ZqText *textPtr, const ZqTextIndex *indexPtr,
	const char *text, Tcl_Size length);
/* The "textindex" object type, registered by the core. */
extern const Tcl_ObjType zqTextIndexType;
void ZqTextMakeCharIndex(ZqTextBTree *tree, const ZqText *textPtr,
	Tcl_Size lineIndex, Tcl_Size charIndex, ZqTextIndex *indexPtr);
int ZqTextIndexAtPixel(ZqText *textPtr, Tcl_WideInt pixels,
	ZqTextIndex *indexPtr);
int ZqTextIndexCompare(const ZqTextIndex *index1Ptr,
	const ZqTextIndex *index2Ptr);
ZqTextSegment *ZqTextIndexSegment(const ZqTextIndex *indexPtr,
	Tcl_Size *offsetPtr);
Tcl_Size ZqTextSegmentOffset(const ZqTextSegment *segPtr,
	const ZqTextLine *linePtr, Tcl_Size hint);
int ZqTextIndexForwChars(const ZqText *textPtr, const ZqTextIndex *srcPtr,
	Tcl_Size count, ZqTextIndex *dstPtr, int type);
int ZqTextIndexBackChars(const ZqText *textPtr, const ZqTextIndex *srcPtr,
	Tcl_Size count, ZqTextIndex *dstPtr, int type);
Tcl_Size ZqTextIndexByteDistance(const ZqText *textPtr,
	const ZqTextIndex *index1Ptr, const ZqTextIndex *index2Ptr);
Tcl_Size TextIndexCountBytesOrdered(const ZqText *textPtr,
	const ZqTextIndex *index1Ptr, const ZqTextIndex *index2Ptr);
Tcl_Size ZqTextIndexCountChars(const ZqText *textPtr,
	const ZqTextIndex *index1Ptr, const ZqTextIndex *index2Ptr, int type);
int ZqTextIndexClamp(const ZqText *textPtr, ZqTextIndex *indexPtr,
	int checkOnly);

/* ---- Marks and the insert cursor ---- */

int ZqTextIndexOfMark(ZqText *textPtr, const char *name,
	ZqTextIndex *indexPtr);
void ZqTextMarkIndex(ZqText *textPtr, ZqTextSegment *markPtr,
	ZqTextIndex *indexPtr);
int ZqTextMarkCmd(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);
void InsertCursorUndisplay(ZqText *textPtr, ZqTextDispChunk *chunkPtr);

/* ---- Display lines, styles, redisplay ---- */

ZqTextDLine *BuildDisplayLine(ZqText *textPtr, ZqTextIndex *indexPtr);
void ReleaseDisplayLines(ZqText *textPtr, ZqTextDLine *firstPtr,
	ZqTextDLine *stopPtr, int mode);
void ReleaseStyle(ZqText *textPtr, ZqTextStyle *stylePtr);
/*
 * Display lines kept across an edit within one logical line (kept_lines.cc):
 * before the edit the widget notes it (toPtr null: an edit across lines,
 * which keeps nothing); the change of [index1, index2) releases the display
 * lines from firstPtr up to stopPtr but for those that start after the
 * change in a line whose direction the edit leaves, which are set aside;
 * after the edit they go back, moved by the bytes it added or took. Those
 * that end before the change stay, marked DLINE_CHECK: the next update
 * lays each out again and keeps it, pixels and all, when alike
 * (ZqTextCheckedLine).
 */
void ZqTextKeptLinesBeforeEdit(ZqText *textPtr, const ZqTextIndex *fromPtr,
	const ZqTextIndex *toPtr, Tcl_Size inserted);
void ZqTextReleaseChangedLines(ZqText *textPtr, ZqTextDLine *firstPtr, ZqTextDLine *stopPtr,
	const ZqTextIndex *index1Ptr, const ZqTextIndex *index2Ptr);
void ZqTextKeptLinesAfterEdit(ZqText *textPtr);
void ZqTextFreeKeptLines(ZqText *textPtr);
/*
 * Lays the marked line oldPtr (after prevPtr in the list, or first) out
 * again and returns the line the list holds in its place: oldPtr, no longer
 * marked, when the new layout is alike, else the new line (oldPtr freed).
 */
ZqTextDLine *ZqTextCheckedLine(ZqText *textPtr, ZqTextDLine *prevPtr, ZqTextDLine *oldPtr);
/*
 * Whether a letter with a strong direction lies in the logical line before
 * byte, within its first limit bytes: then an edit from byte on leaves the
 * direction of the line's display lines as it is.
 */
bool ZqTextDirectionSetBefore(const ZqTextLine *linePtr, Tcl_Size byte, Tcl_Size limit);
/* Creates and frees the widget's ZqTextDInfo. */
void ZqTextCreateDInfo(ZqText *textPtr);
void ZqTextFreeDInfo(ZqText *textPtr);
void RedrawTagRange(ZqSharedText *sharedTextPtr, ZqText *textPtr,
	const ZqTextIndex *index1Ptr, const ZqTextIndex *index2Ptr,
	ZqTextTag *tagPtr, int withTag);
void RedrawTextRect(ZqText *textPtr, int x, int y, int width, int height);
void DamageTextRegion(ZqText *textPtr, Region region);
void QueueRepick(ZqText *textPtr);
void RelayoutText(ZqText *textPtr, int mask);
void UpdateDisplayInfo(ZqText *textPtr);
ZqTextDLine *FindDisplayLine(ZqText *textPtr, ZqTextDLine *dlPtr,
	const ZqTextIndex *indexPtr);

/* ---- Line metrics ---- */

int CalculateDisplayLineHeight(ZqText *textPtr, const ZqTextIndex *indexPtr,
	Tcl_Size *byteCountPtr, int *mergedLinePtr);
int ZqTextMeasureLogicalLine(ZqText *textPtr, ZqTextLine *linePtr,
	int pixelHeight, const ZqTextIndex *indexPtr, int partial);
Tcl_Size ZqTextCountDisplayLines(ZqText *textPtr, const ZqTextIndex *index1Ptr,
	const ZqTextIndex *index2Ptr);
/*
 * Brings line heights up to date from lineNum toward endLine, spending at
 * most the budget (>= 0); returns the line number reached. Runs no script.
 */
Tcl_Size ZqTextMeasureLines(ZqText *textPtr, Tcl_Size lineNum,
	Tcl_Size endLine, Tcl_Size budget);
/*
 * Brings the heights of the lines from lineNum to endLine up to date at
 * once, then reports the vertical view to -yscrollcommand, whose script may
 * destroy the widget or change its text: the caller checks what is left.
 */
[[nodiscard]] ZqTextLeft ZqTextMeasureLinesNow(ZqText *textPtr, Tcl_Size lineNum,
	Tcl_Size endLine);
/*
 * Brings the heights of the lines from lineNum to endLine up to date with
 * the windows of the -create scripts that measuring them queued: the
 * scripts not yet run in the round run, and the lines they changed are
 * measured again, until no script is left to run. Reports no view. A
 * script may destroy the widget (kGone) or change its text (kChanged: the
 * caller gets its line numbers again and calls again with the same round).
 */
[[nodiscard]] ZqTextLeft ZqTextMeasureWithWindows(ZqText *textPtr, Tcl_Size lineNum,
	Tcl_Size endLine, Tcl_Size round);
void ZqTextMarkLinesUnmeasured(ZqSharedText *sharedTextPtr, ZqText *textPtr,
	ZqTextLine *linePtr, Tcl_Size lineCount, int action);
/*
 * Before an edit that ends at lastPtr: the lines after its line that an
 * elided newline joins to it are measured again, as the edit may part them
 * from the group (a line elided up to its newline stands alone).
 */
void ZqTextMarkJoinedAfter(ZqText *textPtr, const ZqTextIndex *lastPtr);
void ReportMetricSync(ZqText *textPtr, int inSync);
int ZqTextMetricsPending(ZqText *textPtr);
/* Starts the line-metric timer when it is not running (a waiting sync -command needs it). */
void ZqTextKeepMeasuring(ZqText *textPtr);

/* ---- Scrolling and view ---- */

int ZqTextYviewCmd(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);
int ZqTextSeeCmd(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);
int ZqTextScanCmd(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);
void ZqTextSetTopIndex(ZqText *textPtr, const ZqTextIndex *indexPtr,
	int pickPlace);
/*
 * As ZqTextSetTopIndex with pick 0, except that the top is put at the start
 * of its display line only by ZqTextSettleTop, which the display update
 * calls first: the edits of an undo step move the top many times and lay
 * its line out once.
 */
void ZqTextSetTopIndexLater(ZqText *textPtr, const ZqTextIndex *indexPtr);
void ZqTextSettleTop(ZqText *textPtr);
/*
 * After the lines from the first index to the last changed how they are laid
 * out: when that may move where the top display line starts, the top goes
 * back to the start of its display line at the next update of the display.
 */
void ZqTextUnsettleTopNear(ZqText *textPtr, const ZqTextIndex *index1Ptr,
	const ZqTextIndex *index2Ptr);
void ZqTextDisplayLineBounds(ZqText *textPtr, ZqTextIndex *indexPtr,
	int end, int *xPtr);
Tcl_WideInt ZqTextPixelsAbove(ZqText *textPtr, const ZqTextIndex *indexPtr);

/*
 * Remembered display-line starts and heights of one logical line
 * (line_starts.cc). ZqTextNoteLineStart records the display line laid out
 * from startPtr: its height and where the next one starts (-1 when it ends
 * the logical line). An edit inside one line, replacing the bytes from
 * fromPtr to toPtr (toPtr null when the edit adds or removes a newline)
 * with inserted bytes, keeps the starts well before it and the display
 * lines after it: call the first half before the B-tree changes and the
 * second once it has changed.
 */
Tcl_Size ZqTextNearestLineStart(ZqText *textPtr, const ZqTextIndex *indexPtr);
void ZqTextNoteLineStart(ZqText *textPtr, const ZqTextIndex *startPtr, Tcl_Size nextStart,
	int height);
/* The line the widget's remembered starts are of, or null when it remembers none. */
ZqTextLine *ZqTextLineStartsLine(ZqText *textPtr);
void ZqTextForgetLineStarts(ZqText *textPtr);
/* Forgets the display-line starts remembered in a later line of a group (line_starts.cc). */
void ZqTextForgetLaterStarts(ZqText *textPtr);
void ZqTextFreeLineStarts(ZqTextDInfo *dInfoPtr);
void ZqTextLineStartsBeforeEdit(ZqSharedText *shared, const ZqTextIndex *fromPtr,
	const ZqTextIndex *toPtr, Tcl_Size inserted);
void ZqTextLineStartsAfterEdit(ZqSharedText *shared);
/*
 * Keeps of one widget's record what a change of the look of [fromPtr,
 * toPtr) leaves as it was (fromPtr null: the whole text): the starts well
 * before the change when it begins in the record's line, all of it when
 * the change lies wholly before or after that line.
 */
void ZqTextLineStartsBeforeRestyle(ZqText *textPtr, const ZqTextIndex *fromPtr,
	const ZqTextIndex *toPtr);
/*
 * Keeps the records valid at oldEpoch valid at the shared text's epoch, for
 * a change that ZqTextLineStartsBeforeRestyle is told of range by range.
 */
void ZqTextLineStartsKeepAcrossEpoch(ZqSharedText *shared, Tcl_Size oldEpoch);
/*
 * The record of where one long unwrapped line's characters lie
 * (wide_line.cc): forgotten, freed, and kept around an edit that replaces
 * [from, to) by inserted bytes (to null: the edit ends in another line),
 * which it follows inside one line.
 */
void ZqTextForgetWideLine(ZqText *textPtr);
void ZqTextFreeWideLine(ZqTextDInfo *dInfoPtr);
void ZqTextWideLineBeforeEdit(ZqSharedText *shared, const ZqTextIndex *fromPtr,
	const ZqTextIndex *toPtr, Tcl_Size inserted);
void ZqTextWideLineAfterEdit(ZqSharedText *shared);
/*
 * What the layout knows of the lines (chunks.cc), carried across an edit
 * inside the line at byte at (the shared text's epoch was epochBefore):
 * bytes inserted (length of them, none for a deletion) that changed its
 * length by delta.
 */
void ZqTextLineFactsAfterEdit(ZqSharedText *shared, const ZqTextLine *linePtr, Tcl_Size at,
	Tcl_Size epochBefore, Tcl_Size delta, const char *inserted, Tcl_Size length);
int ZqTextWalkDownPixels(ZqText *textPtr, ZqTextIndex *indexPtr, int pixels);
void ZqTextPixelToIndex(ZqText *textPtr, int x, int y, ZqTextIndex *indexPtr,
	int *nearest);
void ZqTextIndexAtX(ZqText *textPtr, int x, ZqTextIndex *indexPtr);
int ZqTextCharBbox(ZqText *textPtr, const ZqTextIndex *indexPtr, int *xPtr,
	int *yPtr, int *widthPtr, int *heightPtr, int *charWidthPtr,
	int *cursorWidthPtr);
int ZqTextDisplayLineInfo(ZqText *textPtr, const ZqTextIndex *indexPtr,
	int *xPtr, int *yPtr, int *widthPtr, int *heightPtr, int *basePtr);

/* ---- Character chunks and tabs ---- */

int LayoutCharSeg(ZqText *textPtr, ZqTextIndex *indexPtr,
	ZqTextSegment *segPtr, Tcl_Size offset, int maxX, Tcl_Size maxBytes,
	int noCharsYet, int wrapMode, ZqTextDispChunk *chunkPtr);
Tcl_Obj *ZqTextLocaleAt(ZqText *textPtr, const ZqTextIndex *indexPtr);

/* ---- Widget record, creation, configuration ---- */

int TextMakeWidget(ZqSharedText *sharedTextPtr, Zq_Window *win,
	Tcl_Interp *interp, const ZqText *parent, Tcl_Size objc,
	Tcl_Obj *const objv[]);
int TextApplyOptions(Tcl_Interp *interp, ZqText *textPtr, Tcl_Size objc,
	Tcl_Obj *const objv[]);
void TextWorldChanged(void *instanceData);
void TextRecomputeGeometry(ZqText *textPtr, int mask);
ZqTextTabArray *TextParseTabStops(Tcl_Interp *interp, Zq_Window *win,
	Tcl_Obj *stringPtr);
void TextHold(ZqText *textPtr);
/* Drops one reference; frees the record at 0. Returns the new count. */
Tcl_Size TextRelease(ZqText *textPtr);
Tcl_Size TextFetchSelection(void *clientData, Tcl_Size offset, char *buffer,
	Tcl_Size maxBytes);
void TextSelectionLost(void *clientData);
/* Takes PRIMARY for the widget; false when the scripts this ran destroyed it. */
[[nodiscard]] bool TextOwnSelection(ZqText *textPtr);
void TextSendSelectionEvent(ZqText *textPtr);

/* ---- Widget command and editing primitives ---- */

int TextWidgetCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);
int TextInsertStrings(ZqSharedText *sharedTextPtr, ZqText *textPtr,
	Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[],
	const ZqTextIndex *indexPtr, int viewUpdate);
int TextDeleteRange(ZqSharedText *sharedTextPtr, ZqText *textPtr,
	const ZqTextIndex *index1Ptr, const ZqTextIndex *index2Ptr,
	int viewUpdate);
int TextReplaceRange(ZqText *textPtr, Tcl_Interp *interp,
	const ZqTextIndex *index1Ptr, const ZqTextIndex *index2Ptr,
	Tcl_Size objc, Tcl_Obj *const objv[], int viewUpdate);
Tcl_Obj *TextCollectChars(ZqText *textPtr, const ZqTextIndex *index1Ptr,
	const ZqTextIndex *index2Ptr, int visibleOnly);
Tcl_Size TextCountBetween(ZqText *textPtr, const ZqTextIndex *index1Ptr,
	const ZqTextIndex *index2Ptr, int type);

/* ---- Undo stack and undo integration ---- */

ZqUndoRedoStack *ZqUndoInitStack(Tcl_Interp *interp, int maxdepth);
void ZqUndoSetMaxDepth(ZqUndoRedoStack *stack, int maxdepth);
void ZqUndoClearStacks(ZqUndoRedoStack *stack);
void ZqUndoFreeStack(ZqUndoRedoStack *stack);
void ZqUndoInsertUndoSeparator(ZqUndoRedoStack *stack);
ZqUndoSubAtom *ZqUndoMakeCmdSubAtom(Tcl_Command command, Tcl_Obj *actionScript,
	ZqUndoSubAtom *subAtomList);
ZqUndoSubAtom *ZqUndoMakeSubAtom(ZqUndoProc *funcPtr, void *clientData,
	Tcl_Obj *actionScript, ZqUndoSubAtom *subAtomList);
void ZqUndoPushAction(ZqUndoRedoStack *stack, ZqUndoSubAtom *apply,
	ZqUndoSubAtom *revert);
int ZqUndoRevert(ZqUndoRedoStack *stack);
int ZqUndoApply(ZqUndoRedoStack *stack);
int ZqUndoCanUndo(ZqUndoRedoStack *stack);
int ZqUndoCanRedo(ZqUndoRedoStack *stack);
/* Runs a chain in order; stops at and returns the first result not TCL_OK. */
int ZqUndoRunSubAtoms(Tcl_Interp *interp, ZqUndoSubAtom *chain);
void TextRecordUndo(ZqText *textPtr, Tcl_Obj *charsObj, int insert,
	const ZqTextIndex *index1Ptr, const ZqTextIndex *index2Ptr);
int TextUndoReplay(Tcl_Interp *interp, void *clientData, Tcl_Obj *objPtr);
int TextUndoMarks(Tcl_Interp *interp, void *clientData, Tcl_Obj *objPtr);
int TextUndoEmbed(Tcl_Interp *interp, void *clientData, Tcl_Obj *objPtr);
void TextRecordEmbedUndo(ZqText *textPtr, const char *kind, const ZqTextIndex *indexPtr,
	Tcl_Size objc, Tcl_Obj *const objv[]);
/*
 * While an undo or redo replays a step, every change of the text's bytes
 * is told to it, so that the changed ranges it keeps move as marks would:
 * the bytes from *firstPtr to *lastPtr were inserted (both indices taken
 * after the insertion), or are about to be deleted. Nothing happens when
 * no step replays.
 */
void TextReplayNoteInsert(ZqSharedText *sharedTextPtr, const ZqTextIndex *firstPtr,
	const ZqTextIndex *lastPtr);
void TextReplayNoteDelete(ZqSharedText *sharedTextPtr, const ZqTextIndex *firstPtr,
	const ZqTextIndex *lastPtr);
/* The same for an embedded segment of one byte just added at the index. */
void TextReplayNoteSegment(ZqSharedText *sharedTextPtr, const ZqTextIndex *indexPtr);
int TextUndoEdit(ZqText *textPtr);
int TextRedoEdit(ZqText *textPtr);
void TextSendModifiedEvent(ZqText *textPtr);
void TextSendUndoStackEvent(ZqText *textPtr);
/*
 * Sends the widget a virtual event: at once when its X window exists, else
 * through the queue, which makes the window when it reaches the event (see
 * OwedPeerEvent). Runs no script, so an edit may send it halfway.
 */
void TextSendVirtualEvent(ZqText *textPtr, const char *eventName);
/* Drops the virtual events still queued for the widget until its window exists. */
void TextDropOwedEvents(ZqText *textPtr);
void TextNoteEdit(ZqSharedText *sharedTextPtr);
/* The `edit` subcommand. */
int ZqTextEditCmd(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);

/* ---- Search and dump ---- */

/* The `search` and `dump` subcommands. */
int ZqTextSearchCmd(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);
int ZqTextDumpCmd(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);

/* ---- Embedded images and windows ---- */

int ZqTextImageCmd(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);
int ZqTextImageIndex(ZqText *textPtr, const char *name,
	ZqTextIndex *indexPtr);
int ZqTextWindowCmd(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);
int ZqTextWindowIndex(ZqText *textPtr, const char *name,
	ZqTextIndex *indexPtr);
void ZqTextEmbWinRemoveClient(Tcl_HashEntry *hPtr,
	ZqTextEmbWinClient *client);
/*
 * Laying out an embedded window that has no window yet queues its -create
 * script for idle time (a layout never runs scripts). Code that needs the
 * created windows' sizes now (sync, count -update, see) runs the queue at
 * a point where it holds nothing of the display: each client at most once
 * in a round, so that a script whose window never stays cannot loop.
 */
Tcl_Size ZqTextNewCreateRound(ZqText *textPtr);
bool ZqTextCreatesQueued(const ZqText *textPtr);
/*
 * Runs the widget's queued -create scripts not yet run in the round and
 * sets *ranPtr when any ran. The scripts may destroy the widget or change
 * its text: the caller holds the record and reads the result.
 */
[[nodiscard]] ZqTextLeft ZqTextRunQueuedCreates(ZqText *textPtr, Tcl_Size round,
	bool *ranPtr);

/*
 * Calls fn for every tag of a shared text: the shared table, then each
 * widget's own "sel" tag. Priorities are unique across all of them.
 */
template <typename Fn>
void ZqForEachTextTag(ZqSharedText *sharedPtr, Fn fn)
{
    Tcl_HashSearch search;
    for (Tcl_HashEntry *h = Tcl_FirstHashEntry(&sharedPtr->tagTable, &search);
	    h; h = Tcl_NextHashEntry(&search)) {
	fn(static_cast<ZqTextTag *>(Tcl_GetHashValue(h)));
    }
    for (ZqText *peer = sharedPtr->peers; peer; peer = peer->next) {
	if (peer->selTagPtr) {
	    fn(peer->selTagPtr);
	}
    }
}

#endif
