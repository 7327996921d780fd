/*
 * dump.cc --
 *
 *	The `dump` subcommand of the text widget: walks a range segment by
 *	segment and reports character runs, marks, tag toggles, embedded
 *	images and windows with their indices, either as the result or item
 *	by item to a script that may change the text while the walk goes on.
 */

#include "text.h"
#include "index_util.h"
#include "seg_map.h"

#include "../core/obj_ref.h"
#include "../core/script_guard.h"

#include <algorithm>
#include <cstring>

namespace {

struct DumpContext {
    ZqText *textPtr;
    Tcl_Interp *interp;
    int what;	      /* ZQ_DUMP_* bits */
    Tcl_Obj *command; /* script, or null to collect */
    ZqObjRef items{Tcl_NewListObj(0, nullptr)};
    /* Items come in order: a line's characters are counted once. */
    ZqTextIndexPrinter printer{textPtr};
};

bool Destroyed(const ZqText *textPtr)
{
    return (textPtr->flags & ZQ_TEXT_DESTROYED) || !textPtr->win;
}

/*
 * TextDumpItem: reports one item. Returns whether the text changed or the
 * widget was destroyed while its script ran.
 */
bool TextDumpItem(DumpContext &ctx, const char *key, Tcl_Obj *value,
	const ZqTextIndex *indexPtr)
{
    char buf[64];
    int n = ctx.printer.Print(indexPtr, buf);
    Tcl_Obj *words[] = {Tcl_NewStringObj(key, -1), value, Tcl_NewStringObj(buf, n)};
    if (!ctx.command) {
	for (Tcl_Obj *w : words) {
	    Tcl_ListObjAppendElement(nullptr, ctx.items.get(), w);
	}
	return false;
    }
    ZqObjRef item(Tcl_NewListObj(3, words));
    ZqObjRef script(Tcl_DuplicateObj(ctx.command));
    Tcl_AppendToObj(script.get(), " ", 1);
    Tcl_AppendObjToObj(script.get(), item.get());
    ZqTextBTree *tree = ctx.textPtr->sharedTextPtr->tree;
    Tcl_Size epoch = ZqBTreeEpoch(tree);
    ZqScriptGuard guard(ctx.interp);
    guard.ReportError(guard.Eval(script.get()),
	    "\n    (segment dumping command executed by text)");
    if (!guard.InterpAlive() || Destroyed(ctx.textPtr)
	    || ZqBTreeEpoch(ctx.textPtr->sharedTextPtr->tree) != epoch) {
	ctx.printer.Forget();
	return true;
    }
    return false;
}

/* The name a mark is reported under; null for another peer's own marks. */
const char *MarkName(const ZqText *textPtr, const ZqTextSegment *seg)
{
    if (seg == textPtr->insertMarkPtr) {
	return "insert";
    }
    if (seg == textPtr->currentMarkPtr) {
	return "current";
    }
    if (!seg->body.mark.hPtr) {
	return nullptr;
    }
    return static_cast<const char *>(
	    Tcl_GetHashKey(&textPtr->sharedTextPtr->markTable, seg->body.mark.hPtr));
}

/* The path of this widget's window in an embedded-window segment, or "". */
const char *WindowName(const ZqText *textPtr, const ZqTextSegment *seg)
{
    for (ZqTextEmbWinClient *c = seg->body.ew.clients; c; c = c->next) {
	if (c->textPtr == textPtr) {
	    return c->win ? Zq_PathName(c->win) : "";
	}
    }
    return "";
}

/*
 * Reports a segment that is not text, when its kind is selected. Returns
 * whether the text changed during a script.
 */
bool DumpOtherSegment(DumpContext &ctx, const ZqTextSegment *seg, const ZqTextIndex &index)
{
    const ZqSegType *type = seg->typePtr;
    const char *key = nullptr;
    const char *value = nullptr;
    if (type == &zqTextRightMarkType || type == &zqTextLeftMarkType) {
	if (ctx.what & ZQ_DUMP_MARK) {
	    key = "mark";
	    value = MarkName(ctx.textPtr, seg);
	}
    } else if (type == &zqTextToggleOnType || type == &zqTextToggleOffType) {
	if (ctx.what & ZQ_DUMP_TAG) {
	    key = type == &zqTextToggleOnType ? "tagon" : "tagoff";
	    value = seg->body.toggle.tagPtr->name;
	}
    } else if (type == &zqTextEmbImageType) {
	if (ctx.what & ZQ_DUMP_IMG) {
	    key = "image";
	    value = seg->body.ei.name ? seg->body.ei.name : "";
	}
    } else if (type == &zqTextEmbWindowType) {
	if (ctx.what & ZQ_DUMP_WIN) {
	    key = "window";
	    value = WindowName(ctx.textPtr, seg);
	}
    }
    if (!key || !value) {
	return false;
    }
    return TextDumpItem(ctx, key, Tcl_NewStringObj(value, -1), &index);
}

/*
 * After a script changed the text: finds, in the line of the same number,
 * the segment the walk had reached and sets seg and offset to the one after
 * it. Returns false when it is gone (the line's walk then ends).
 */
bool Resume(DumpContext &ctx, ZqTextLine *&linePtr, Tcl_Size lineno, ZqTextSegment *&seg,
	Tcl_Size &offset, Tcl_Size endByte)
{
    ZqTextSegment *reached = seg;
    linePtr = ZqBTreeFindLine(ctx.textPtr->sharedTextPtr->tree, ctx.textPtr, lineno);
    if (!linePtr) {
	return false;
    }
    /* Most scripts change the text near the item: look there first. */
    Tcl_Size at = ZqTextSegFindNear(linePtr, reached, offset, endByte, [](ZqTextSegment *, Tcl_Size) {});
    if (at < 0) {
	return false;
    }
    seg = reached->nextPtr;
    offset = at + reached->size;
    return true;
}

/*
 * The index of a byte of the line where a segment (or, in the first one,
 * the range) starts: a character boundary inside the line, so it needs no
 * checking against the line's segments.
 */
void SegmentIndex(ZqTextBTree *tree, ZqTextLine *linePtr, Tcl_Size byteIndex,
	ZqTextIndex *indexPtr)
{
    indexPtr->tree = tree;
    indexPtr->linePtr = linePtr;
    indexPtr->byteIndex = byteIndex;
}

/*
 * The characters from byte start up to endByte of the run of character
 * segments that begins with seg (at byte offset), as one piece: the
 * segments of a long run are pieces of it, never seen apart. Leaves seg
 * and offset at the run's last segment taken.
 */
Tcl_Obj *TextOfRun(ZqTextSegment *&seg, Tcl_Size &offset, Tcl_Size start, Tcl_Size endByte)
{
    Tcl_Obj *text = Tcl_NewObj();
    for (;;) {
	Tcl_Size first = std::max(start, offset) - offset;
	Tcl_Size last = std::min(seg->size, endByte - offset);
	Tcl_AppendToObj(text, ZqSegChars(seg) + first, last - first);
	ZqTextSegment *next = seg->nextPtr;
	if (!next || next->typePtr != &zqTextCharType || offset + seg->size >= endByte) {
	    return text;
	}
	offset += seg->size;
	seg = next;
    }
}

/*
 * TextDumpLine: reports the items of line lineno from firstByte up to
 * endByte. Returns whether a script changed the text or destroyed the
 * widget.
 */
bool TextDumpLine(DumpContext &ctx, ZqTextLine *linePtr, Tcl_Size firstByte,
	Tcl_Size endByte, Tcl_Size lineno)
{
    ZqText *textPtr = ctx.textPtr;
    ZqTextBTree *tree = textPtr->sharedTextPtr->tree;
    bool changed = false;
    /* The segments before the place end before firstByte: none is reported. */
    ZqTextSegPlace place = ZqTextSegWalkStart(linePtr, firstByte);
    Tcl_Size offset = place.offset;
    ZqTextSegment *seg = place.segPtr;
    while (seg && offset < endByte) {
	bool itemChanged = false;
	ZqTextIndex index;
	index.textPtr = nullptr;
	if (seg->typePtr == &zqTextCharType) {
	    if ((ctx.what & ZQ_DUMP_TEXT) && offset + seg->size > firstByte) {
		Tcl_Size start = std::max(firstByte, offset);
		SegmentIndex(tree, linePtr, start, &index);
		Tcl_Obj *text = TextOfRun(seg, offset, start, endByte);
		itemChanged = TextDumpItem(ctx, "text", text, &index);
	    }
	} else if (offset >= firstByte) {
	    SegmentIndex(tree, linePtr, offset, &index);
	    itemChanged = DumpOtherSegment(ctx, seg, index);
	}
	if (!itemChanged) {
	    offset += seg->size;
	    seg = seg->nextPtr;
	    continue;
	}
	changed = true;
	if (Destroyed(textPtr) || !Resume(ctx, linePtr, lineno, seg, offset, endByte)) {
	    break;
	}
	tree = textPtr->sharedTextPtr->tree;
    }
    return changed;
}

/* The usage message; it carries {TCL WRONGARGS}. */
int DumpUsage(Tcl_Interp *interp, Tcl_Obj *const objv[])
{
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("Usage: %s dump ?-all -image -text -mark "
					   "-tag -window? ?-command script? index ?index2?",
				     Tcl_GetString(objv[0])));
    Tcl_SetErrorCode(interp, "TCL", "WRONGARGS", nullptr);
    return TCL_ERROR;
}

/* A switch and the kinds of segments it asks for (none: -command, which takes a script). */
struct DumpSwitch {
    const char *name;
    int kinds;
};
const DumpSwitch dumpSwitches[] = {
	{"-all", ZQ_DUMP_ALL}, {"-command", 0}, {"-image", ZQ_DUMP_IMG}, {"-mark", ZQ_DUMP_MARK},
	{"-tag", ZQ_DUMP_TAG}, {"-text", ZQ_DUMP_TEXT}, {"-window", ZQ_DUMP_WIN}, {nullptr, 0}};

/* Reads the switches into ctx; returns the index of the first index word, or -1. */
Tcl_Size ParseDumpSwitches(DumpContext &ctx, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Tcl_Size i = 2;
    for (; i < objc && Tcl_GetString(objv[i])[0] == '-'; i++) {
	int which = 0;
	if (Tcl_GetIndexFromObjStruct(ctx.interp, objv[i], dumpSwitches, sizeof(DumpSwitch),
		    "option", 0, &which)
		!= TCL_OK) {
	    return -1;
	}
	int kinds = dumpSwitches[which].kinds;
	if (kinds == ZQ_DUMP_ALL) {
	    ctx.what = ZQ_DUMP_ALL;
	} else if (kinds == 0) {
	    if (i + 1 >= objc) {
		DumpUsage(ctx.interp, objv);
		return -1;
	    }
	    ctx.command = objv[++i];
	} else {
	    ctx.what |= kinds;
	}
    }
    if (objc - i < 1 || objc - i > 2) {
	DumpUsage(ctx.interp, objv);
	return -1;
    }
    if (ctx.what == 0) {
	ctx.what = ZQ_DUMP_ALL;
    }
    return i;
}

/*
 * Dumps the lines from index1 up to index2, line by line by number, so
 * that a script that changes the text never leaves the walk on a freed
 * line. Returns false when the widget was destroyed.
 */
bool DumpRange(DumpContext &ctx, const ZqTextIndex &index1, const ZqTextIndex &index2)
{
    ZqText *textPtr = ctx.textPtr;
    Tcl_Size lineno = ZqBTreeLinesTo(textPtr, index1.linePtr);
    Tcl_Size endLine = ZqBTreeLinesTo(textPtr, index2.linePtr);
    if (lineno == endLine) {
	return !TextDumpLine(ctx, index1.linePtr, index1.byteIndex, index2.byteIndex, lineno)
		|| !Destroyed(textPtr);
    }
    ZqTextLine *linePtr = index1.linePtr;
    Tcl_Size first = index1.byteIndex;
    for (;;) {
	Tcl_Size endByte = lineno == endLine ? index2.byteIndex : ZQ_TEXT_LINE_END;
	if (TextDumpLine(ctx, linePtr, first, endByte, lineno)) {
	    if (Destroyed(textPtr)) {
		return false;
	    }
	    linePtr = ZqBTreeFindLine(textPtr->sharedTextPtr->tree, textPtr, lineno);
	    if (!linePtr) {
		return true;
	    }
	}
	if (lineno >= endLine) {
	    return true;
	}
	linePtr = ZqBTreeNextLine(textPtr, linePtr);
	if (!linePtr) {
	    return true;
	}
	lineno++;
	first = 0;
    }
}

/* Whether the word is "end" or a prefix of it. */
bool IsEndWord(Tcl_Obj *obj)
{
    Tcl_Size n = 0;
    const char *s = Tcl_GetStringFromObj(obj, &n);
    return n > 0 && n <= 3 && std::strncmp(s, "end", n) == 0;
}

} // namespace

/*
 * pathName dump ?-all -image -text -mark -tag -window? ?-command script?
 *	index ?index2?
 */
int ZqTextDumpCmd(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    DumpContext ctx{textPtr, interp, 0, nullptr};
    Tcl_Size i = ParseDumpSwitches(ctx, objc, objv);
    if (i < 0) {
	return TCL_ERROR;
    }
    ZqTextIndex index1, index2;
    if (ZqTextIndexFromObjNoCache(interp, textPtr, objv[i], &index1) != TCL_OK) {
	return TCL_ERROR;
    }
    bool endWord = false;
    if (objc - i == 1) {
	ZqTextIndexForwChars(textPtr, &index1, 1, &index2, ZQ_COUNT_INDICES);
    } else {
	if (ZqTextIndexFromObjNoCache(interp, textPtr, objv[i + 1], &index2) != TCL_OK) {
	    return TCL_ERROR;
	}
	endWord = IsEndWord(objv[i + 1]);
    }
    if (ZqTextIndexCompare(&index1, &index2) >= 0) {
	return TCL_OK;
    }
    ZqObjRef command(ctx.command);
    if (!DumpRange(ctx, index1, index2)) {
	return TCL_OK;
    }
    if (endWord && !Destroyed(textPtr)) {
	/* Marks and toggles at the very end of the text. */
	if (ZqTextIndexFromObjNoCache(interp, textPtr, objv[i + 1], &index2) != TCL_OK) {
	    return TCL_ERROR;
	}
	int saved = ctx.what;
	ctx.what &= ~ZQ_DUMP_TEXT;
	TextDumpLine(ctx, index2.linePtr, 0, 1, ZqBTreeLinesTo(textPtr, index2.linePtr));
	ctx.what = saved;
    }
    if (!ctx.command) {
	Tcl_SetObjResult(interp, ctx.items.get());
    }
    return TCL_OK;
}
