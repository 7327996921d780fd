/*
 * text_cmd.cc --
 *
 *	The widget command of text widgets: the subcommand table and the
 *	subcommands this unit carries out itself (bbox, compare, count, debug,
 *	delete, dlineinfo, get, index, insert, locale, peer, pendingsync,
 *	replace, sync), plus the exported test command ZqpTesttextCmd. cget and
 *	configure are the shared option-table rows; the other subcommands live
 *	with their units.
 *
 *	Sections: helpers; reading subcommands; editing subcommands; count;
 *	peers, sync and debug; the dispatch table; the test command.
 */

#include "text.h"
#include "text_widget.h"

#include "../core/errors.h"
#include "../core/preserve.h"
#include "../core/script_guard.h"
#include "../core/record_command.h"
#include "../core/widget_command.h"

#include <algorithm>
#include <cstring>
#include <vector>

/* The idle callback of `sync -command`. */
static void TextRunSyncCommand(void *clientData);

namespace {

/* ---- Helpers ---------------------------------------------------------------- */

/* Parses an index word into a copy (the cached index lives in the value). */
int GetIndex(Tcl_Interp *interp, ZqText *textPtr, Tcl_Obj *word, ZqTextIndex *out)
{
    const ZqTextIndex *index = ZqTextIndexFromObj(interp, textPtr, word);
    if (index == nullptr) {
	return TCL_ERROR;
    }
    *out = *index;
    return TCL_OK;
}

/* The position one index after the given one. */
ZqTextIndex NextIndex(ZqText *textPtr, const ZqTextIndex &index)
{
    ZqTextIndex next;
    ZqTextIndexForwChars(textPtr, &index, 1, &next, ZQ_COUNT_INDICES);
    return next;
}

bool Disabled(const ZqText *textPtr)
{
    return textPtr->state == ZQ_TEXT_STATE_DISABLED;
}

/* Whether word (of at least minLength characters) abbreviates name. */
bool Abbreviates(const char *word, const char *name, size_t minLength)
{
    size_t length = std::strlen(word);
    return length >= minLength && std::strncmp(word, name, length) == 0;
}

/* ---- Reading subcommands ------------------------------------------------------ */

int BboxCmd(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "index");
	return TCL_ERROR;
    }
    ZqTextIndex index;
    if (GetIndex(interp, textPtr, objv[2], &index) != TCL_OK) {
	return TCL_ERROR;
    }
    int x, y, w, h;
    if (ZqTextCharBbox(textPtr, &index, &x, &y, &w, &h, nullptr, nullptr) == 0) {
	Tcl_SetObjResult(interp, ZqNewIntList({x, y, w, h}));
    }
    return TCL_OK;
}

int DlineinfoCmd(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "index");
	return TCL_ERROR;
    }
    ZqTextIndex index;
    if (GetIndex(interp, textPtr, objv[2], &index) != TCL_OK) {
	return TCL_ERROR;
    }
    int x, y, w, h, base;
    if (ZqTextDisplayLineInfo(textPtr, &index, &x, &y, &w, &h, &base)) {
	Tcl_SetObjResult(interp, ZqNewIntList({x, y, w, h, base}));
    }
    return TCL_OK;
}

int CompareCmd(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 5) {
	Tcl_WrongNumArgs(interp, 2, objv, "index1 op index2");
	return TCL_ERROR;
    }
    ZqTextIndex i1, i2;
    if (GetIndex(interp, textPtr, objv[2], &i1) != TCL_OK
	    || GetIndex(interp, textPtr, objv[4], &i2) != TCL_OK) {
	return TCL_ERROR;
    }
    int order = ZqTextIndexCompare(&i1, &i2);
    const char *op = Tcl_GetString(objv[3]);
    int result;
    if (std::strcmp(op, "<") == 0) {
	result = order < 0;
    } else if (std::strcmp(op, "<=") == 0) {
	result = order <= 0;
    } else if (std::strcmp(op, "==") == 0) {
	result = order == 0;
    } else if (std::strcmp(op, ">=") == 0) {
	result = order >= 0;
    } else if (std::strcmp(op, ">") == 0) {
	result = order > 0;
    } else if (std::strcmp(op, "!=") == 0) {
	result = order != 0;
    } else {
	ZqSetError(interp, {"ZQ", "VALUE", "COMPARISON"},
		"bad comparison operator \"%s\": must be <, <=, ==, >=, >, or !=", op);
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(result));
    return TCL_OK;
}

int IndexCmd(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "index");
	return TCL_ERROR;
    }
    ZqTextIndex index;
    if (GetIndex(interp, textPtr, objv[2], &index) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, ZqTextNewIndexObj(textPtr, &index));
    return TCL_OK;
}

int LocaleCmd(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "index");
	return TCL_ERROR;
    }
    ZqTextIndex index;
    if (GetIndex(interp, textPtr, objv[2], &index) != TCL_OK) {
	return TCL_ERROR;
    }
    if (Tcl_Obj *locale = ZqTextLocaleAt(textPtr, &index)) {
	Tcl_SetObjResult(interp, locale);
    }
    return TCL_OK;
}

/* Collects the text of every non-empty pair; one text, or a list of several. */
int GetCmd(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Tcl_Size i = 2;
    int visibleOnly = 0;
    if (objc - 2 >= 2) {
	Tcl_Size length;
	const char *word = Tcl_GetStringFromObj(objv[i], &length);
	if (length >= 2 && word[0] == '-' && Abbreviates(word, "-displaychars", 2)) {
	    visibleOnly = 1;
	    i++;
	}
	if (i < objc - 1 && std::strcmp(Tcl_GetString(objv[i]), "--") == 0) {
	    i++;
	}
    }
    if (i >= objc) {
	Tcl_WrongNumArgs(interp, 2, objv, "?-displaychars? ?--? index1 ?index2 ...?");
	return TCL_ERROR;
    }
    Tcl_Obj *first = nullptr, *list = nullptr;
    for (; i < objc; i += 2) {
	ZqTextIndex i1, i2;
	int code = GetIndex(interp, textPtr, objv[i], &i1);
	if (code == TCL_OK) {
	    if (i + 1 < objc) {
		code = GetIndex(interp, textPtr, objv[i + 1], &i2);
	    } else {
		i2 = NextIndex(textPtr, i1);
	    }
	}
	if (code != TCL_OK) {
	    if (list) {
		Tcl_DecrRefCount(list);
	    } else if (first) {
		Tcl_DecrRefCount(first);
	    }
	    return TCL_ERROR;
	}
	if (ZqTextIndexCompare(&i1, &i2) >= 0) {
	    continue;
	}
	Tcl_Obj *text = TextCollectChars(textPtr, &i1, &i2, visibleOnly);
	if (first == nullptr) {
	    first = text;
	    Tcl_IncrRefCount(first);
	} else {
	    if (list == nullptr) {
		list = Tcl_NewListObj(1, &first);
		Tcl_IncrRefCount(list);
		Tcl_DecrRefCount(first);
	    }
	    Tcl_ListObjAppendElement(nullptr, list, text);
	}
    }
    if (list) {
	Tcl_SetObjResult(interp, list);
	Tcl_DecrRefCount(list);
    } else if (first) {
	Tcl_SetObjResult(interp, first);
	Tcl_DecrRefCount(first);
    }
    return TCL_OK;
}

/* ---- Editing subcommands ---------------------------------------------------------- */

int InsertCmd(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 4) {
	Tcl_WrongNumArgs(interp, 2, objv, "index chars ?tagList chars tagList ...?");
	return TCL_ERROR;
    }
    ZqTextIndex index;
    if (GetIndex(interp, textPtr, objv[2], &index) != TCL_OK) {
	return TCL_ERROR;
    }
    if (Disabled(textPtr)) {
	return TCL_OK;
    }
    return TextInsertStrings(nullptr, textPtr, interp, objc - 3, objv + 3, &index, 1);
}

struct Range {
    ZqTextIndex first, last;
    bool keep;
};

/*
 * Merges overlapping ranges: sorted by descending end (then start), a range
 * reaching past the start of the range last kept is cut back to it.
 */
void SelectRanges(std::vector<Range> &ranges)
{
    std::sort(ranges.begin(), ranges.end(), [](const Range &a, const Range &b) {
	int order = ZqTextIndexCompare(&a.last, &b.last);
	if (order != 0) {
	    return order > 0;
	}
	return ZqTextIndexCompare(&a.first, &b.first) > 0;
    });
    const ZqTextIndex *keptStart = nullptr;
    for (Range &r : ranges) {
	r.keep = false;
	if (ZqTextIndexCompare(&r.last, &r.first) <= 0) {
	    continue;
	}
	if (keptStart && ZqTextIndexCompare(&r.first, keptStart) == 0) {
	    continue;
	}
	if (keptStart && ZqTextIndexCompare(&r.last, keptStart) > 0) {
	    r.last = *keptStart;
	    if (ZqTextIndexCompare(&r.last, &r.first) <= 0) {
		continue;
	    }
	}
	r.keep = true;
	keptStart = &r.first;
    }
}

/* A range end as a line of the whole text and a byte in it: it survives edits elsewhere. */
struct Place {
    Tcl_Size line, byteIndex;
};

Place PlaceOf(const ZqTextIndex &index)
{
    return {ZqBTreeLinesTo(nullptr, index.linePtr), index.byteIndex};
}

ZqTextIndex IndexOf(ZqText *textPtr, Place place)
{
    ZqTextIndex index;
    ZqTextMakeByteIndex(textPtr->sharedTextPtr->tree, nullptr, place.line, place.byteIndex,
	    &index);
    ZqTextIndexClamp(textPtr, &index, 0);
    return index;
}

/*
 * Deletes the kept ranges from the end of the text toward its start. A
 * deletion that ends at the end of the text takes the newline before its
 * start instead of the final one, which may merge the line an earlier range
 * ends on, so every range is found again by line number after each
 * deletion instead of through its old line records.
 */
void DeleteRanges(ZqText *textPtr, const std::vector<Range> &ranges)
{
    std::vector<std::pair<Place, Place>> places;
    for (const Range &r : ranges) {
	if (r.keep) {
	    places.emplace_back(PlaceOf(r.first), PlaceOf(r.last));
	}
    }
    for (const auto &[first, last] : places) {
	ZqTextIndex i1 = IndexOf(textPtr, first), i2 = IndexOf(textPtr, last);
	TextDeleteRange(nullptr, textPtr, &i1, &i2, 1);
    }
}

int DeleteCmd(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "index1 ?index2 ...?");
	return TCL_ERROR;
    }
    if (Disabled(textPtr)) {
	return TCL_OK;
    }
    if (objc <= 4) {
	ZqTextIndex i1, i2;
	if (GetIndex(interp, textPtr, objv[2], &i1) != TCL_OK
		|| (objc == 4 && GetIndex(interp, textPtr, objv[3], &i2) != TCL_OK)) {
	    return TCL_ERROR;
	}
	return TextDeleteRange(nullptr, textPtr, &i1, objc == 4 ? &i2 : nullptr, 1);
    }
    std::vector<Range> ranges;
    for (Tcl_Size i = 2; i < objc; i += 2) {
	Range r;
	if (GetIndex(interp, textPtr, objv[i], &r.first) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (i + 1 < objc) {
	    if (GetIndex(interp, textPtr, objv[i + 1], &r.last) != TCL_OK) {
		return TCL_ERROR;
	    }
	} else {
	    r.last = NextIndex(textPtr, r.first);
	}
	ranges.push_back(r);
    }
    SelectRanges(ranges);
    DeleteRanges(textPtr, ranges);
    return TCL_OK;
}

int ReplaceCmd(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 5) {
	Tcl_WrongNumArgs(interp, 2, objv, "index1 index2 chars ?tagList chars tagList ...?");
	return TCL_ERROR;
    }
    ZqTextIndex i1, i2;
    if (GetIndex(interp, textPtr, objv[2], &i1) != TCL_OK
	    || GetIndex(interp, textPtr, objv[3], &i2) != TCL_OK) {
	return TCL_ERROR;
    }
    if (ZqTextIndexCompare(&i1, &i2) > 0) {
	ZqSetError(interp, {"ZQ", "TEXT", "INDEX_ORDER"}, "index \"%s\" before \"%s\" in the text",
		Tcl_GetString(objv[3]), Tcl_GetString(objv[2]));
	return TCL_ERROR;
    }
    if (Disabled(textPtr)) {
	return TCL_OK;
    }
    ZqTextBTree *tree = textPtr->sharedTextPtr->tree;
    Tcl_Size topLine = ZqBTreeLinesTo(textPtr, textPtr->topIndex.linePtr);
    Tcl_Size topByte = textPtr->topIndex.byteIndex;
    ZqTextIndex insert;
    ZqTextMarkIndex(textPtr, textPtr->insertMarkPtr, &insert);
    int code;
    if (ZqTextIndexCompare(&i1, &insert) < 0 && ZqTextIndexCompare(&insert, &i2) < 0) {
	Tcl_Size newChars = 0;
	for (Tcl_Size i = 4; i < objc; i += 2) {
	    newChars += Tcl_GetCharLength(objv[i]);
	}
	Tcl_Size before = TextCountBetween(textPtr, &i1, &insert, ZQ_COUNT_CHARS);
	Tcl_Size line = ZqBTreeLinesTo(textPtr, i1.linePtr);
	Tcl_Size byteIndex = i1.byteIndex;
	code = TextReplaceRange(textPtr, interp, &i1, &i2, objc, objv, 0);
	if (code == TCL_OK) {
	    ZqTextIndex start, target;
	    ZqTextMakeByteIndex(tree, textPtr, line, byteIndex, &start);
	    ZqTextIndexForwChars(textPtr, &start, std::min(before, newChars), &target,
		    ZQ_COUNT_INDICES);
	    ZqTextSegment *mark = textPtr->insertMarkPtr;
	    ZqBTreeRemoveSegment(mark, mark->body.mark.linePtr);
	    ZqBTreeAddSegment(mark, &target);
	}
    } else {
	code = TextReplaceRange(textPtr, interp, &i1, &i2, objc, objv, 1);
    }
    if (code != TCL_OK) {
	return code;
    }
    ZqTextIndex top;
    ZqTextMakeByteIndex(tree, textPtr, topLine, topByte, &top);
    ZqTextSetTopIndex(textPtr, &top, 0);
    return TCL_OK;
}

/* ---- count ----------------------------------------------------------------------- */

enum CountOption {
    kChars,
    kDisplayChars,
    kDisplayIndices,
    kDisplayLines,
    kIndices,
    kLines,
    kUpdate,
    kXPixels,
    kYPixels,
    kNoOption
};

CountOption LookupCountOption(const char *word)
{
    size_t length = std::strlen(word);
    if (length < 2 || word[0] != '-') {
	return kNoOption;
    }
    auto is = [&](const char *name) { return std::strncmp(word, name, length) == 0; };
    switch (word[1]) {
    case 'c': return is("-chars") ? kChars : kNoOption;
    case 'i': return is("-indices") ? kIndices : kNoOption;
    case 'l': return is("-lines") ? kLines : kNoOption;
    case 'u': return is("-update") ? kUpdate : kNoOption;
    case 'x': return is("-xpixels") ? kXPixels : kNoOption;
    case 'y': return is("-ypixels") ? kYPixels : kNoOption;
    case 'd':
	if (length <= 8) {
	    return kNoOption;
	}
	return is("-displaychars") ? kDisplayChars : is("-displayindices") ? kDisplayIndices
		: is("-displaylines")					   ? kDisplayLines
									   : kNoOption;
    default:
	return kNoOption;
    }
}

int XOffset(ZqText *textPtr, const ZqTextIndex &index)
{
    ZqTextIndex copy = index;
    int x = 0;
    ZqTextDisplayLineBounds(textPtr, &copy, 0, &x);
    return x;
}

Tcl_Size CountValue(ZqText *textPtr, CountOption option, const ZqTextIndex &i1,
	const ZqTextIndex &i2)
{
    switch (option) {
    case kChars: return TextCountBetween(textPtr, &i1, &i2, ZQ_COUNT_CHARS);
    case kIndices: return TextCountBetween(textPtr, &i1, &i2, ZQ_COUNT_INDICES);
    case kDisplayChars: return TextCountBetween(textPtr, &i1, &i2, ZQ_COUNT_DISPLAY_CHARS);
    case kDisplayIndices: return TextCountBetween(textPtr, &i1, &i2, ZQ_COUNT_DISPLAY_INDICES);
    case kLines:
	return ZqBTreeLinesTo(textPtr, i2.linePtr) - ZqBTreeLinesTo(textPtr, i1.linePtr);
    case kXPixels: return XOffset(textPtr, i2) - XOffset(textPtr, i1);
    case kYPixels: return ZqTextPixelsAbove(textPtr, &i2) - ZqTextPixelsAbove(textPtr, &i1);
    case kDisplayLines: return ZqTextCountDisplayLines(textPtr, &i1, &i2);
    default: return 0;
    }
}

/* The two index words of count (its last two) as indices. */
int GetCountIndices(Tcl_Interp *interp, ZqText *textPtr, Tcl_Size objc, Tcl_Obj *const objv[],
	ZqTextIndex *i1, ZqTextIndex *i2)
{
    if (GetIndex(interp, textPtr, objv[objc - 2], i1) != TCL_OK
	    || GetIndex(interp, textPtr, objv[objc - 1], i2) != TCL_OK) {
	return TCL_ERROR;
    }
    return TCL_OK;
}

/*
 * Brings the heights of the lines from i1's line to i2's up to date for
 * -update -ypixels, with the windows of the -create scripts measuring
 * them queued. Those scripts and the scroll command that the view is
 * reported to may destroy the widget (an error) or change its text, which
 * may have freed the indices' lines: they are got again from their words
 * then.
 */
int UpdateCountedHeights(Tcl_Interp *interp, ZqText *textPtr, Tcl_Size objc,
	Tcl_Obj *const objv[], ZqTextIndex *i1, ZqTextIndex *i2)
{
    Tcl_Size round = ZqTextNewCreateRound(textPtr);
    for (;;) {
	Tcl_Size l1 = ZqBTreeLinesTo(textPtr, i1->linePtr);
	Tcl_Size l2 = ZqBTreeLinesTo(textPtr, i2->linePtr);
	ZqTextLeft left = ZqTextMeasureWithWindows(textPtr, std::min(l1, l2),
		std::max(l1, l2) + 1, round);
	if (left == ZqTextLeft::kGone) {
	    return ZqTextDestroyedError(interp);
	}
	if (left == ZqTextLeft::kIntact) {
	    break;
	}
	if (GetCountIndices(interp, textPtr, objc, objv, i1, i2) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    Tcl_Size l1 = ZqBTreeLinesTo(textPtr, i1->linePtr);
    Tcl_Size l2 = ZqBTreeLinesTo(textPtr, i2->linePtr);
    switch (ZqTextMeasureLinesNow(textPtr, std::min(l1, l2), std::max(l1, l2) + 1)) {
    case ZqTextLeft::kIntact:
	return TCL_OK;
    case ZqTextLeft::kChanged:
	return GetCountIndices(interp, textPtr, objc, objv, i1, i2);
    case ZqTextLeft::kGone:
	break;
    }
    return ZqTextDestroyedError(interp);
}

/* Sets the result: the one value, or the list of them. */
void SetCountResult(Tcl_Interp *interp, Tcl_Obj *values)
{
    Tcl_Size n;
    Tcl_ListObjLength(nullptr, values, &n);
    Tcl_Obj *single = nullptr;
    if (n == 1) {
	Tcl_ListObjIndex(nullptr, values, 0, &single);
    }
    Tcl_SetObjResult(interp, single ? single : values);
}

int CountCmd(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 4) {
	Tcl_WrongNumArgs(interp, 2, objv, "?-option value ...? index1 index2");
	return TCL_ERROR;
    }
    ZqTextIndex i1, i2;
    if (GetCountIndices(interp, textPtr, objc, objv, &i1, &i2) != TCL_OK) {
	return TCL_ERROR;
    }
    bool update = false, counted = false;
    ZqObjRef values(Tcl_NewObj());
    for (Tcl_Size i = 2; i < objc - 2; i++) {
	CountOption option = LookupCountOption(Tcl_GetString(objv[i]));
	if (option == kNoOption) {
	    ZqSetError(interp, {"ZQ", "TEXT", "INDEX_OPTION"}, "bad option \"%s\": must be "
							       "-chars, -displaychars, -displayindices, -displaylines, -indices, -lines, "
							       "-update, -xpixels, or -ypixels",
		    Tcl_GetString(objv[i]));
	    return TCL_ERROR;
	}
	if (option == kUpdate) {
	    update = true;
	    continue;
	}
	if (option == kYPixels && update
		&& UpdateCountedHeights(interp, textPtr, objc, objv, &i1, &i2) != TCL_OK) {
	    return TCL_ERROR;
	}
	Tcl_ListObjAppendElement(nullptr, values.get(),
		Tcl_NewWideIntObj(CountValue(textPtr, option, i1, i2)));
	counted = true;
    }
    if (!counted) {
	Tcl_SetObjResult(interp, Tcl_NewWideIntObj(TextCountBetween(textPtr, &i1, &i2, ZQ_COUNT_INDICES)));
	return TCL_OK;
    }
    SetCountResult(interp, values.get());
    return TCL_OK;
}

/* ---- Peers, sync and debug ---------------------------------------------------------- */

int PeerCmd(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    struct Row {
	const char *name;
	bool create;
    };
    static const Row options[] = {{"create", true}, {"names", false}, {nullptr, false}};
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "option ?arg ...?");
	return TCL_ERROR;
    }
    int which;
    if (Tcl_GetIndexFromObjStruct(interp, objv[2], options, sizeof(Row), "peer option", 0,
		&which)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    if (options[which].create) {
	if (objc < 4) {
	    Tcl_WrongNumArgs(interp, 3, objv, "pathName ?-option value ...?");
	    return TCL_ERROR;
	}
	return TextMakeWidget(textPtr->sharedTextPtr, textPtr->win, interp, textPtr, objc - 2,
		objv + 2);
    }
    if (objc > 3) {
	Tcl_WrongNumArgs(interp, 3, objv, nullptr);
	return TCL_ERROR;
    }
    Tcl_Obj *names = Tcl_NewObj();
    for (ZqText *p = textPtr->sharedTextPtr->peers; p; p = p->next) {
	if (p != textPtr && p->win) {
	    Tcl_ListObjAppendElement(nullptr, names, Zq_NewWindowObj(p->win));
	}
    }
    Tcl_SetObjResult(interp, names);
    return TCL_OK;
}

int PendingsyncCmd(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 2, objv, nullptr);
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(ZqTextMetricsPending(textPtr)));
    return TCL_OK;
}

int SyncCmd(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 2 && objc != 4) {
	Tcl_WrongNumArgs(interp, 2, objv, "?-command command?");
	return TCL_ERROR;
    }
    if (objc == 2) {
	ZqTextCancelSync(textPtr);
	if (textPtr->afterSyncCmd) {
	    Tcl_DecrRefCount(textPtr->afterSyncCmd);
	    textPtr->afterSyncCmd = nullptr;
	}
	/*
	 * The -create scripts of embedded windows and the scroll command the
	 * view is reported to may destroy the widget or change its text.
	 */
	Tcl_Size round = ZqTextNewCreateRound(textPtr);
	ZqTextLeft left;
	do {
	    left = ZqTextMeasureWithWindows(textPtr, 0,
		    ZqBTreeNumLines(textPtr->sharedTextPtr->tree, textPtr), round);
	} while (left == ZqTextLeft::kChanged);
	if (left == ZqTextLeft::kGone || ZqTextMeasureLinesNow(textPtr, 0, ZqBTreeNumLines(textPtr->sharedTextPtr->tree, textPtr)) == ZqTextLeft::kGone) {
	    return ZqTextDestroyedError(interp);
	}
	return TCL_OK;
    }
    Tcl_Size length;
    const char *word = Tcl_GetStringFromObj(objv[2], &length);
    if (length < 2 || std::strncmp(word, "-command", length) != 0) {
	Tcl_AppendResult(interp, "wrong option \"", word, "\": should be \"-command\"",
		(char *)nullptr);
	return TCL_ERROR;
    }
    if (textPtr->afterSyncCmd) {
	Tcl_DecrRefCount(textPtr->afterSyncCmd);
    }
    textPtr->afterSyncCmd = objv[3];
    Tcl_IncrRefCount(textPtr->afterSyncCmd);
    if (!ZqTextMetricsPending(textPtr) && !ZqTextCreatesQueued(textPtr)) {
	ZqTextCancelSync(textPtr);
	Tcl_DoWhenIdle(TextRunSyncCommand, textPtr);
    } else {
	/* An unmapped widget let its metric timer stop; the command needs it. */
	ZqTextKeepMeasuring(textPtr);
    }
    return TCL_OK;
}

int DebugCmd(ZqText *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc > 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "boolean");
	return TCL_ERROR;
    }
    if (objc == 3) {
	int flag;
	if (Tcl_GetBooleanFromObj(interp, objv[2], &flag) != TCL_OK) {
	    return TCL_ERROR;
	}
	/*
	 * The flags hold for every interpreter of the process (and a failed
	 * check ends it), so a safe interpreter may read them but not set them.
	 */
	if (Tcl_IsSafe(interp)) {
	    ZqSetError(interp, {"ZQ", "SAFE", "TEXT_DEBUG"},
		    "the debug flag cannot be set from a safe interpreter");
	    return TCL_ERROR;
	}
	zqBTreeDebug = flag;
	zqTextDebug = flag;
    }
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(zqBTreeDebug));
    return TCL_OK;
}

/* ---- The dispatch table ---------------------------------------------------------------- */

const ZqSubcommandRow<ZqText> subcommands[] = {
	{"bbox", BboxCmd},
	{"cget", ZqCgetRow<ZqText>},
	{"compare", CompareCmd},
	{"configure", ZqConfigureRow<ZqText, TextApplyOptions>},
	{"count", CountCmd},
	{"debug", DebugCmd},
	{"delete", DeleteCmd},
	{"dlineinfo", DlineinfoCmd},
	{"dump", ZqTextDumpCmd},
	{"edit", ZqTextEditCmd},
	{"get", GetCmd},
	{"image", ZqTextImageCmd},
	{"index", IndexCmd},
	{"insert", InsertCmd},
	{"locale", LocaleCmd},
	{"mark", ZqTextMarkCmd},
	{"peer", PeerCmd},
	{"pendingsync", PendingsyncCmd},
	{"replace", ReplaceCmd},
	{"scan", ZqTextScanCmd},
	{"search", ZqTextSearchCmd},
	{"see", ZqTextSeeCmd},
	{"sync", SyncCmd},
	{"tag", ZqTextTagCmd},
	{"window", ZqTextWindowCmd},
	{"xview", ZqTextXviewCmd},
	{"yview", ZqTextYviewCmd},
	{nullptr, nullptr},
};

} // namespace

/* The idle callback of `sync -command`: evaluates the stored script once. */
static void TextRunSyncCommand(void *clientData)
{
    auto *textPtr = static_cast<ZqText *>(clientData);
    if (textPtr->win == nullptr || (textPtr->flags & ZQ_TEXT_DESTROYED)
	    || textPtr->afterSyncCmd == nullptr) {
	return;
    }
    if (ZqTextMetricsPending(textPtr) || ZqTextCreatesQueued(textPtr)) {
	/* Heights went stale since, or wait for windows: the pass runs the script. */
	ZqTextKeepMeasuring(textPtr);
	return;
    }
    Tcl_Interp *interp = textPtr->interp;
    Tcl_Obj *script = textPtr->afterSyncCmd;
    textPtr->afterSyncCmd = nullptr;
    {
	ZqScriptGuard guard(interp);
	int code = guard.Eval(script);
	if (code == TCL_ERROR) {
	    guard.ReportError(code, "\n    (text sync)");
	}
    }
    Tcl_DecrRefCount(script);
}

void ZqTextCancelSync(ZqText *textPtr)
{
    Tcl_CancelIdleCall(TextRunSyncCommand, textPtr);
}

int TextWidgetCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    auto *textPtr = static_cast<ZqText *>(clientData);
    /*
     * Deleting the command destroys the window, whose <Destroy> bindings may
     * call the command before the deletion ends: the text is torn down then.
     */
    if (textPtr->flags & ZQ_TEXT_DESTROYED) {
	return ZqTextDestroyedError(interp);
    }
    /* Text records count their own references (peers share the rest). */
    TextHold(textPtr);
    int code = ZqDispatchSubcommand(textPtr, interp, objc, objv, subcommands);
    /* Nothing of the widget but the reference is used after its debug writes. */
    static_cast<void>(ZqTextDebugFlush(textPtr));
    TextRelease(textPtr);
    return ZqTextDestroyLeftWindows(interp, code);
}

/* ---- The test command ---------------------------------------------------------------- */

/*
 * testtext segcap N: sets the most bytes a character segment keeps (1 or
 * more; a benchmark compares the usual cap with none) for the changes made
 * from then on and returns the old value. A text changed under one cap is
 * changed under it again, or not at all, while the B-tree check is on.
 */
static int TestSegmentCap(Tcl_Interp *interp, Tcl_Obj *valueObj)
{
    Tcl_WideInt cap;
    if (Tcl_GetWideIntFromObj(interp, valueObj, &cap) != TCL_OK || cap < 1) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Tcl_NewWideIntObj(zqTextCharSegCap));
    zqTextCharSegCap = static_cast<Tcl_Size>(cap);
    return TCL_OK;
}

int ZqpTesttextCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc == 3 && std::strcmp(Tcl_GetString(objv[1]), "segcap") == 0) {
	return TestSegmentCap(interp, objv[2]);
    }
    auto *textPtr = objc < 3 ? nullptr
			     : static_cast<ZqText *>(ZqRecordOfCommand(interp,
				     Tcl_GetString(objv[1]), TextWidgetCmd));
    if (textPtr == nullptr) {
	return TCL_ERROR;
    }
    Tcl_Size length;
    const char *word = Tcl_GetStringFromObj(objv[2], &length);
    auto is = [&](const char *name) { return std::strncmp(word, name, length) == 0; };
    ZqTextIndex index;
    Tcl_WideInt a, b;
    if (objc != 5) {
	return TCL_ERROR;
    }
    if (is("byteindex")) {
	if (Tcl_GetWideIntFromObj(nullptr, objv[3], &a) != TCL_OK
		|| Tcl_GetWideIntFromObj(nullptr, objv[4], &b) != TCL_OK) {
	    return TCL_ERROR;
	}
	ZqTextMakeByteIndex(textPtr->sharedTextPtr->tree, textPtr, a - 1, b, &index);
    } else if (is("forwbytes") || is("backbytes")) {
	bool forward = is("forwbytes");
	if (ZqTextGetIndex(interp, textPtr, Tcl_GetString(objv[3]), &index) != TCL_OK
		|| Tcl_GetWideIntFromObj(nullptr, objv[4], &a) != TCL_OK) {
	    return TCL_ERROR;
	}
	ZqTextIndex moved;
	if (forward) {
	    ZqTextIndexForwBytes(textPtr, &index, a, &moved);
	} else {
	    ZqTextIndexBackBytes(textPtr, &index, a, &moved);
	}
	index = moved;
    } else {
	return TCL_ERROR;
    }
    ZqTextSetMark(textPtr, "insert", &index);
    char buffer[64];
    ZqTextPrintIndex(textPtr, &index, buffer);
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("%s %td", buffer, static_cast<ptrdiff_t>(index.byteIndex)));
    return TCL_OK;
}
