/*
 * tags.cc --
 *
 *	Text tags: the tag record and its options, priorities, the `tag`
 *	subcommand, and the dispatch of events to tag bindings with the
 *	picking of the current character under the pointer.
 *
 * Index of sections:
 *	Tag options
 *	Making, looking up, prioritising and freeing tags
 *	Index helpers
 *	The tag subcommand: add/remove, bind, cget/configure, delete,
 *	    lower/raise, names, nextrange, prevrange, ranges
 *	Tag bindings: the event handler and picking the current character
 */

#include "text.h"
#include "index_util.h"
#include "seg_map.h"

#include "errors.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

/* --- Tag options ----------------------------------------------------------- */

const char *const kTabStyleNames[] = {"tabular", "wordprocessor", nullptr};
const char *const kWrapNames[] = {"char", "none", "word", nullptr};

#define TAG_OBJ(field) offsetof(ZqTextTag, field)
#define TAG_ROW(type, name, obj, internal, flags, data)       \
    {                                                         \
	type, name, nullptr, nullptr, nullptr, obj, internal, \
		ZQ_OPTION_NULL_OK | (flags), data, 0          \
    }

const Zq_OptionSpec kTagOptionSpecs[] = {
	TAG_ROW(ZQ_OPTION_BORDER, "-background", -1, TAG_OBJ(border), 0, nullptr),
	TAG_ROW(ZQ_OPTION_BITMAP, "-bgstipple", -1, TAG_OBJ(bgStipple), 0, nullptr),
	TAG_ROW(ZQ_OPTION_PIXELS, "-borderwidth", TAG_OBJ(borderWidthObj), -1, 0,
		nullptr),
	TAG_ROW(ZQ_OPTION_BOOLEAN, "-elide", -1, TAG_OBJ(elide), 0, nullptr),
	TAG_ROW(ZQ_OPTION_BITMAP, "-fgstipple", -1, TAG_OBJ(fgStipple), 0, nullptr),
	TAG_ROW(ZQ_OPTION_FONT, "-font", -1, TAG_OBJ(tkfont), 0, nullptr),
	TAG_ROW(ZQ_OPTION_COLOR, "-foreground", -1, TAG_OBJ(fgColor), 0, nullptr),
	TAG_ROW(ZQ_OPTION_JUSTIFY, "-justify", -1, TAG_OBJ(justify), 0, nullptr),
	TAG_ROW(ZQ_OPTION_PIXELS, "-lmargin1", TAG_OBJ(lMargin1Obj), -1, 0, nullptr),
	TAG_ROW(ZQ_OPTION_PIXELS, "-lmargin2", TAG_OBJ(lMargin2Obj), -1, 0, nullptr),
	TAG_ROW(ZQ_OPTION_BORDER, "-lmargincolor", -1, TAG_OBJ(lMarginColor), 0,
		nullptr),
	TAG_ROW(ZQ_OPTION_CUSTOM, "-locale", -1, TAG_OBJ(locale), 0,
		&zqLocaleOption),
	TAG_ROW(ZQ_OPTION_PIXELS, "-offset", TAG_OBJ(offsetObj), -1,
		ZQ_OPTION_NEG_OK, nullptr),
	TAG_ROW(ZQ_OPTION_BOOLEAN, "-overstrike", -1, TAG_OBJ(overstrike), 0,
		nullptr),
	TAG_ROW(ZQ_OPTION_COLOR, "-overstrikefg", -1, TAG_OBJ(overstrikeColor), 0,
		nullptr),
	TAG_ROW(ZQ_OPTION_RELIEF, "-relief", -1, TAG_OBJ(relief), 0, nullptr),
	TAG_ROW(ZQ_OPTION_PIXELS, "-rmargin", TAG_OBJ(rMarginObj), -1, 0, nullptr),
	TAG_ROW(ZQ_OPTION_BORDER, "-rmargincolor", -1, TAG_OBJ(rMarginColor), 0,
		nullptr),
	TAG_ROW(ZQ_OPTION_BORDER, "-selectbackground", -1, TAG_OBJ(selBorder), 0,
		nullptr),
	TAG_ROW(ZQ_OPTION_COLOR, "-selectforeground", -1, TAG_OBJ(selFgColor), 0,
		nullptr),
	TAG_ROW(ZQ_OPTION_PIXELS, "-spacing1", TAG_OBJ(spacing1Obj), -1, 0, nullptr),
	TAG_ROW(ZQ_OPTION_PIXELS, "-spacing2", TAG_OBJ(spacing2Obj), -1, 0, nullptr),
	TAG_ROW(ZQ_OPTION_PIXELS, "-spacing3", TAG_OBJ(spacing3Obj), -1, 0, nullptr),
	TAG_ROW(ZQ_OPTION_STRING, "-tabs", TAG_OBJ(tabStringPtr), -1, 0, nullptr),
	TAG_ROW(ZQ_OPTION_STRING_TABLE, "-tabstyle", -1, TAG_OBJ(tabStyle), 0,
		kTabStyleNames),
	TAG_ROW(ZQ_OPTION_BOOLEAN, "-underline", -1, TAG_OBJ(underline), 0, nullptr),
	TAG_ROW(ZQ_OPTION_COLOR, "-underlinefg", -1, TAG_OBJ(underlineColor), 0,
		nullptr),
	TAG_ROW(ZQ_OPTION_STRING_TABLE, "-wrap", -1, TAG_OBJ(wrapMode), 0,
		kWrapNames),
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, -1, 0, nullptr, 0},
};

/* Recomputes whether the tag's options change drawing and line layout. */
void UpdateDisplayFlags(ZqTextTag *tagPtr)
{
    tagPtr->affectsDisplay = 0;
    tagPtr->affectsDisplayGeometry = 0;
    if (tagPtr->elide >= 0 || tagPtr->tkfont || tagPtr->justify >= 0
	    || tagPtr->lMargin1Obj || tagPtr->lMargin2Obj || tagPtr->offsetObj
	    || tagPtr->rMarginObj || tagPtr->spacing1Obj || tagPtr->spacing2Obj
	    || tagPtr->spacing3Obj || tagPtr->tabStringPtr
	    || tagPtr->tabStyle >= 0 || tagPtr->wrapMode >= 0) {
	tagPtr->affectsDisplay = 1;
	tagPtr->affectsDisplayGeometry = 1;
    }
    if (tagPtr->border || tagPtr->selBorder || tagPtr->relief >= 0
	    || tagPtr->bgStipple != None || tagPtr->fgColor || tagPtr->selFgColor
	    || tagPtr->fgStipple != None || tagPtr->overstrike >= 0
	    || tagPtr->overstrikeColor || tagPtr->underline >= 0
	    || tagPtr->underlineColor || tagPtr->lMarginColor
	    || tagPtr->rMarginColor) {
	tagPtr->affectsDisplay = 1;
    }
}

/* The binding object of a tag: its name as an interned string. */
void *BindingObject(const ZqTextTag *tagPtr)
{
    return const_cast<char *>(Zq_GetUid(tagPtr->name));
}

bool IsSelName(const char *name, Tcl_Size length)
{
    return length == 3 && std::strcmp(name, "sel") == 0;
}

/* Every tag of the table and the widget's own "sel" tag. */
template <typename Fn>
void ForEachWidgetTag(ZqText *textPtr, Fn fn)
{
    Tcl_HashSearch search;
    for (Tcl_HashEntry *h = Tcl_FirstHashEntry(
		 &textPtr->sharedTextPtr->tagTable, &search);
	    h; h = Tcl_NextHashEntry(&search)) {
	fn(static_cast<ZqTextTag *>(Tcl_GetHashValue(h)));
    }
    if (textPtr->selTagPtr) {
	fn(textPtr->selTagPtr);
    }
}

} // namespace

/* --- Making, looking up, prioritising and freeing tags -------------------- */

/*
 * The tag of that name, made when it does not exist: every option unset,
 * the next priority, no toggles. "sel" is the widget's own selection tag.
 */
ZqTextTag *TextMakeTag(ZqText *textPtr, const char *name, int *newTagPtr)
{
    ZqSharedText *sharedPtr = textPtr->sharedTextPtr;
    bool isSel = std::strcmp(name, "sel") == 0;
    Tcl_HashEntry *hPtr = nullptr;
    if (newTagPtr) {
	*newTagPtr = 0;
    }
    if (isSel) {
	if (textPtr->selTagPtr) {
	    return textPtr->selTagPtr;
	}
    } else {
	int isNew;
	hPtr = Tcl_CreateHashEntry(&sharedPtr->tagTable, name, &isNew);
	if (!isNew) {
	    return static_cast<ZqTextTag *>(Tcl_GetHashValue(hPtr));
	}
    }
    if (newTagPtr) {
	*newTagPtr = 1;
    }
    auto *tagPtr = static_cast<ZqTextTag *>(Tcl_Alloc(sizeof(ZqTextTag)));
    std::memset(static_cast<void *>(tagPtr), 0, sizeof(ZqTextTag));
    tagPtr->priority = sharedPtr->numTags++;
    tagPtr->relief = -1;
    tagPtr->justify = -1;
    tagPtr->overstrike = -1;
    tagPtr->tabStyle = -1;
    tagPtr->underline = -1;
    tagPtr->wrapMode = -1;
    tagPtr->elide = -1;
    tagPtr->optionTable = Zq_CreateOptionTable(textPtr->interp, kTagOptionSpecs);
    if (isSel) {
	tagPtr->name = "sel";
	tagPtr->textPtr = textPtr;
	TextHold(textPtr);
	textPtr->selTagPtr = tagPtr;
    } else {
	tagPtr->name = static_cast<const char *>(
		Tcl_GetHashKey(&sharedPtr->tagTable, hPtr));
	Tcl_SetHashValue(hPtr, tagPtr);
    }
    return tagPtr;
}

/* The tag of that name, or null (with an error when interp is given). */
ZqTextTag *TextLookupTag(Tcl_Interp *interp, ZqText *textPtr, Tcl_Obj *nameObj)
{
    Tcl_Size length;
    const char *name = Tcl_GetStringFromObj(nameObj, &length);
    if (IsSelName(name, length)) {
	return textPtr->selTagPtr;
    }
    Tcl_HashEntry *hPtr = Tcl_FindHashEntry(&textPtr->sharedTextPtr->tagTable,
	    name);
    if (hPtr) {
	return static_cast<ZqTextTag *>(Tcl_GetHashValue(hPtr));
    }
    ZqSetError(interp, {"ZQ", "LOOKUP", "TEXT_TAG", name},
	    "tag \"%s\" isn't defined in text widget", name);
    return nullptr;
}

/*
 * Moves the tag to the priority (clamped to the tags there are); the tags
 * between the old and the new place move one step towards the old place.
 */
void TextSetTagPriority(ZqText *textPtr, ZqTextTag *tagPtr, Tcl_Size prio)
{
    Tcl_Size numTags = textPtr->sharedTextPtr->numTags;
    prio = std::max<Tcl_Size>(0, std::min(prio, numTags - 1));
    if (prio == tagPtr->priority) {
	return;
    }
    Tcl_Size low, high, delta;
    if (prio < tagPtr->priority) {
	low = prio;
	high = tagPtr->priority - 1;
	delta = 1;
    } else {
	low = tagPtr->priority + 1;
	high = prio;
	delta = -1;
    }
    ZqForEachTextTag(textPtr->sharedTextPtr, [&](ZqTextTag *t) {
	if (t != tagPtr && t->priority >= low && t->priority <= high) {
	    t->priority += delta;
	}
    });
    tagPtr->priority = prio;
}

/* Sorts tags by ascending priority in place. */
void TextSortTags(Tcl_Size numTags, ZqTextTag **tagArrayPtr)
{
    if (numTags < 2) {
	return;
    }
    if (numTags < 20) {
	for (Tcl_Size i = 0; i < numTags - 1; i++) {
	    Tcl_Size lowest = i;
	    for (Tcl_Size j = i + 1; j < numTags; j++) {
		if (tagArrayPtr[j]->priority < tagArrayPtr[lowest]->priority) {
		    lowest = j;
		}
	    }
	    std::swap(tagArrayPtr[i], tagArrayPtr[lowest]);
	}
	return;
    }
    std::qsort(tagArrayPtr, numTags, sizeof(ZqTextTag *),
	    [](const void *a, const void *b) {
		Tcl_Size pa = (*static_cast<ZqTextTag *const *>(a))->priority;
		Tcl_Size pb = (*static_cast<ZqTextTag *const *>(b))->priority;
		return pa < pb ? -1 : (pa > pb ? 1 : 0);
	    });
}

/*
 * Frees the tag's options and tab stops, takes it out of every peer's
 * current tags, releases the owner of a "sel" tag and frees the record.
 */
void TextFreeTag(ZqText *textPtr, ZqTextTag *tagPtr)
{
    /* Bitmaps are freed on the display, which outlives the window. */
    for (Pixmap *bitmap : {&tagPtr->bgStipple, &tagPtr->fgStipple}) {
	if (*bitmap != None) {
	    Zq_FreeBitmap(textPtr->display, *bitmap);
	    *bitmap = None;
	}
    }
    if (tagPtr->elide >= 0) {
	textPtr->sharedTextPtr->elideTags--;
    }
    Zq_FreeConfigOptions(tagPtr, tagPtr->optionTable, textPtr->win);
    Zq_DeleteOptionTable(tagPtr->optionTable);
    Tcl_Free(tagPtr->tabArrayPtr);
    tagPtr->tabArrayPtr = nullptr;
    for (ZqText *peer = textPtr->sharedTextPtr->peers; peer; peer = peer->next) {
	Tcl_Size kept = 0;
	for (Tcl_Size i = 0; i < peer->numCurTags; i++) {
	    if (peer->curTagArrayPtr[i] != tagPtr) {
		peer->curTagArrayPtr[kept++] = peer->curTagArrayPtr[i];
	    }
	}
	peer->numCurTags = kept;
    }
    if (tagPtr->textPtr) {
	if (tagPtr->textPtr != textPtr) {
	    Tcl_Panic("Tag being deleted from wrong widget");
	}
	if (textPtr->selTagPtr == tagPtr) {
	    textPtr->selTagPtr = nullptr;
	}
	Tcl_Free(tagPtr);
	TextRelease(textPtr);
	return;
    }
    Tcl_Free(tagPtr);
}

/*
 * Removes the tag from the text, drops its bindings (or announces the end
 * of the selection for "sel"), gives up its priority and frees it. The
 * table entry of a shared tag is the caller's.
 */
void TextRemoveTag(ZqText *textPtr, ZqTextTag *tagPtr)
{
    /*
     * The whole text, not only the widget's lines: toggles left in lines
     * outside the widget's range would point at the freed tag.
     */
    ZqTextBTree *tree = textPtr->sharedTextPtr->tree;
    ZqTextIndex first = {tree, ZqBTreeFindLine(tree, nullptr, 0), 0, nullptr};
    ZqTextIndex last = {tree,
	    ZqBTreeFindLine(tree, nullptr, ZqBTreeNumLines(tree, nullptr)), 0,
	    nullptr};
    ZqBTreeTagRange(&first, &last, tagPtr, 0);
    ZqSharedText *sharedPtr = textPtr->sharedTextPtr;
    if (tagPtr == textPtr->selTagPtr) {
	TextSendSelectionEvent(textPtr);
    } else if (sharedPtr->bindingTable) {
	Zq_DeleteAllBindings(sharedPtr->bindingTable, BindingObject(tagPtr));
    }
    TextSetTagPriority(textPtr, tagPtr, sharedPtr->numTags - 1);
    sharedPtr->numTags--;
    TextFreeTag(textPtr, tagPtr);
}

/* --- Index helpers --------------------------------------------------------- */

namespace {

ZqTextIndex WidgetStart(ZqText *textPtr)
{
    ZqTextIndex index;
    ZqTextMakeByteIndex(textPtr->sharedTextPtr->tree, textPtr, 0, 0, &index);
    return index;
}

ZqTextIndex WidgetEnd(ZqText *textPtr)
{
    ZqTextBTree *tree = textPtr->sharedTextPtr->tree;
    ZqTextIndex index;
    ZqTextMakeByteIndex(tree, textPtr, ZqBTreeNumLines(tree, textPtr), 0, &index);
    return index;
}

bool ParseIndex(Tcl_Interp *interp, ZqText *textPtr, Tcl_Obj *objPtr,
	ZqTextIndex *indexPtr)
{
    const ZqTextIndex *parsed = ZqTextIndexFromObj(interp, textPtr, objPtr);
    if (!parsed) {
	return false;
    }
    *indexPtr = *parsed;
    return true;
}

bool SameIndex(const ZqTextIndex &a, const ZqTextIndex &b)
{
    return a.linePtr == b.linePtr && a.byteIndex == b.byteIndex;
}

Tcl_Obj *RangeResult(ZqText *textPtr, const ZqTextIndex &a,
	const ZqTextIndex &b)
{
    Tcl_Obj *pair[2] = {ZqTextNewIndexObj(textPtr, &a),
	    ZqTextNewIndexObj(textPtr, &b)};
    return Tcl_NewListObj(2, pair);
}

/* The tag names in priority order, as a list. */
Tcl_Obj *SortedNames(Tcl_Size numTags, ZqTextTag **tags)
{
    TextSortTags(numTags, tags);
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (Tcl_Size i = 0; i < numTags; i++) {
	Tcl_ListObjAppendElement(nullptr, list,
		Tcl_NewStringObj(tags[i]->name, -1));
    }
    return list;
}

/*
 * The first range of the tag that reaches into the line or the newline
 * before it: its first byte in *fromPtr and, in *toPtr, the start of the
 * next line (where the part of it that matters ends at the latest); false
 * when no range does.
 */
bool FirstRangeNearLine(ZqText *textPtr, ZqTextTag *tagPtr, ZqTextLine *linePtr,
	ZqTextIndex *fromPtr, ZqTextIndex *toPtr)
{
    ZqTextBTree *tree = textPtr->sharedTextPtr->tree;
    Tcl_Size line = ZqBTreeLinesTo(textPtr, linePtr);
    ZqTextIndex lineStart, before;
    ZqTextMakeByteIndex(tree, textPtr, line, 0, &lineStart);
    ZqTextMakeByteIndex(tree, textPtr, line + 1, 0, toPtr);
    ZqTextIndexBackBytes(textPtr, &lineStart, 1, &before);
    if (ZqBTreeIsTagged(&before, tagPtr)) {
	*fromPtr = before;
	return true;
    }
    ZqTextTagSearch search;
    ZqBTreeStartTagSearch(&before, toPtr, tagPtr, &search);
    while (ZqBTreeNextTag(&search)) {
	if (search.segPtr->typePtr == &zqTextToggleOnType) {
	    *fromPtr = search.curIndex;
	    return true;
	}
    }
    return false;
}

void RedrawTagEverywhere(ZqText *textPtr, ZqTextTag *tagPtr)
{
    /* The tag's options, priority or existence changed: widths may have too. */
    for (ZqText *peer = textPtr->sharedTextPtr->peers; peer; peer = peer->next) {
	ZqTextForgetWideLine(peer);
    }
    RedrawTagRange(textPtr->sharedTextPtr, textPtr, nullptr, nullptr, tagPtr, 1);
}

/* --- The tag subcommand ---------------------------------------------------- */

using TagProc = int(ZqText *, Tcl_Interp *, Tcl_Size, Tcl_Obj *const[]);

bool CheckArgs(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[],
	Tcl_Size min, Tcl_Size max, const char *usage)
{
    if (objc < min || (max >= 0 && objc > max)) {
	Tcl_WrongNumArgs(interp, 3, objv, usage);
	return false;
    }
    return true;
}

/*
 * Takes PRIMARY for the widget after its "sel" tag was added somewhere.
 * The window's owed <Configure> bindings and the previous owner's lost
 * command run meanwhile; false when they destroyed the widget.
 */
[[nodiscard]] bool ClaimSelection(ZqText *textPtr, Tcl_Interp *interp)
{
    if (!textPtr->exportSelection || Tcl_IsSafe(interp) || textPtr->win == nullptr
	    || (textPtr->flags & ZQ_TEXT_GOT_SELECTION)) {
	return true;
    }
    return TextOwnSelection(textPtr);
}

int TagAddRemove(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (!CheckArgs(interp, objc, objv, 5, -1,
		"tagName index1 ?index2 index1 index2 ...?")) {
	return TCL_ERROR;
    }
    bool add = std::strcmp(Tcl_GetString(objv[2]), "add") == 0;
    ZqTextTag *tagPtr = TextMakeTag(textPtr, Tcl_GetString(objv[3]), nullptr);
    ZqSharedText *sharedPtr = textPtr->sharedTextPtr;
    if (tagPtr->elide > 0) {
	/* Each range below tells the remembered display lines what it hides or shows. */
	ZqTextLineStartsKeepAcrossEpoch(sharedPtr, sharedPtr->stateEpoch++);
    }
    for (Tcl_Size i = 4; i < objc; i += 2) {
	ZqTextIndex index1, index2;
	if (!ParseIndex(interp, textPtr, objv[i], &index1)) {
	    return TCL_ERROR;
	}
	if (i + 1 < objc) {
	    if (!ParseIndex(interp, textPtr, objv[i + 1], &index2)) {
		return TCL_ERROR;
	    }
	} else {
	    ZqTextIndexForwChars(textPtr, &index1, 1, &index2, ZQ_COUNT_INDICES);
	}
	if (ZqTextIndexCompare(&index1, &index2) >= 0) {
	    return TCL_OK;
	}
	if (tagPtr->affectsDisplay) {
	    RedrawTagRange(sharedPtr, textPtr, &index1, &index2, tagPtr, !add);
	} else {
	    QueueRepick(textPtr);
	}
	if (!ZqBTreeTagRange(&index1, &index2, tagPtr, add)
		|| tagPtr != textPtr->selTagPtr) {
	    continue;
	}
	TextSendSelectionEvent(textPtr);
	textPtr->abortSelections = 1;
	/* The next pair's indices are parsed afresh, from what the scripts left. */
	if (add && !ClaimSelection(textPtr, interp)) {
	    return ZqTextDestroyedError(interp);
	}
    }
    return TCL_OK;
}

int TagBind(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (!CheckArgs(interp, objc, objv, 4, 6, "tagName ?sequence? ?command?")) {
	return TCL_ERROR;
    }
    ZqTextTag *tagPtr = TextMakeTag(textPtr, Tcl_GetString(objv[3]), nullptr);
    ZqSharedText *sharedPtr = textPtr->sharedTextPtr;
    if (!sharedPtr->bindingTable) {
	sharedPtr->bindingTable = Zq_CreateBindingTable(interp);
    }
    Zq_BindingTable table = sharedPtr->bindingTable;
    void *object = BindingObject(tagPtr);
    if (objc == 6) {
	const char *sequence = Tcl_GetString(objv[4]);
	const char *script = Tcl_GetString(objv[5]);
	if (script[0] == '\0') {
	    return Zq_DeleteBinding(interp, table, object, sequence);
	}
	int append = script[0] == '+';
	unsigned long mask = Zq_CreateBinding(interp, table, object, sequence,
		script + append, append);
	if (mask == 0) {
	    return TCL_ERROR;
	}
	const unsigned long allowed = KeyPressMask | KeyReleaseMask
		| ButtonPressMask | ButtonReleaseMask | PointerMotionMask
		| Button1MotionMask | Button2MotionMask | Button3MotionMask
		| Button4MotionMask | Button5MotionMask | ButtonMotionMask
		| EnterWindowMask | LeaveWindowMask | ZqVirtualEventMask;
	if (mask & ~allowed) {
	    Zq_DeleteBinding(interp, table, object, sequence);
	    Tcl_ResetResult(interp);
	    ZqSetError(interp, {"ZQ", "TEXT", "TAG_BIND_EVENT"},
		    "requested illegal events; only key, button, motion, "
		    "enter, leave, and virtual events may be used");
	    return TCL_ERROR;
	}
	return TCL_OK;
    }
    if (objc == 5) {
	Tcl_ResetResult(interp);
	const char *command = Zq_GetBinding(interp, table, object,
		Tcl_GetString(objv[4]));
	if (!command) {
	    Tcl_Size length;
	    Tcl_GetStringFromObj(Tcl_GetObjResult(interp), &length);
	    return length == 0 ? TCL_OK : TCL_ERROR;
	}
	Tcl_SetObjResult(interp, Tcl_NewStringObj(command, -1));
	return TCL_OK;
    }
    Zq_GetAllBindings(interp, table, object);
    return TCL_OK;
}

int TagCget(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc != 5) {
	Tcl_WrongNumArgs(interp, 1, objv, "tag cget tagName option");
	return TCL_ERROR;
    }
    ZqTextTag *tagPtr = TextLookupTag(interp, textPtr, objv[3]);
    if (!tagPtr) {
	return TCL_ERROR;
    }
    Tcl_Obj *value = Zq_GetOptionValue(interp, tagPtr, tagPtr->optionTable,
	    objv[4], textPtr->win);
    if (!value) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, value);
    return TCL_OK;
}

/* Copies the "sel" tag's values the widget draws its selection with. */
void CopySelectionLook(ZqText *textPtr, const ZqTextTag *tagPtr)
{
    textPtr->selBorder = tagPtr->selBorder ? tagPtr->selBorder : tagPtr->border;
    textPtr->selBorderWidthObj = tagPtr->borderWidthObj;
    textPtr->selFgColorPtr = tagPtr->selFgColor ? tagPtr->selFgColor
						: tagPtr->fgColor;
}

/*
 * Parses the tag's tabs value again (no stops when it is unset or wrong);
 * false when it is wrong. After a failed option setting (status) its error
 * stays the result.
 */
static bool ParseTagTabs(Tcl_Interp *interp, ZqText *textPtr, ZqTextTag *tagPtr, int status)
{
    Tcl_Free(tagPtr->tabArrayPtr);
    tagPtr->tabArrayPtr = nullptr;
    if (tagPtr->tabStringPtr == nullptr) {
	return true;
    }
    Tcl_InterpState saved = status == TCL_OK ? nullptr : Tcl_SaveInterpState(interp, status);
    tagPtr->tabArrayPtr = TextParseTabStops(interp, textPtr->win, tagPtr->tabStringPtr);
    if (saved != nullptr) {
	Tcl_RestoreInterpState(interp, saved);
    }
    return tagPtr->tabArrayPtr != nullptr;
}

int TagConfigure(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (!CheckArgs(interp, objc, objv, 4, -1, "tagName ?-option value ...?")) {
	return TCL_ERROR;
    }
    int isNew;
    ZqTextTag *tagPtr = TextMakeTag(textPtr, Tcl_GetString(objv[3]), &isNew);
    if (objc <= 5) {
	Tcl_Obj *info = Zq_GetOptionInfo(interp, tagPtr, tagPtr->optionTable,
		objc == 5 ? objv[4] : nullptr, textPtr->win);
	if (!info) {
	    return TCL_ERROR;
	}
	Tcl_SetObjResult(interp, info);
	return TCL_OK;
    }
    int oldElide = tagPtr->elide;
    int oldGeometry = tagPtr->affectsDisplayGeometry;
    /*
     * A failure keeps the pairs set before it, so the tag's state is brought
     * up to date and its lines redrawn whatever the outcome.
     */
    int status = Zq_SetOptions(interp, tagPtr, tagPtr->optionTable, objc - 4, objv + 4,
	    textPtr->win, nullptr, nullptr);
    if (!ParseTagTabs(interp, textPtr, tagPtr, status)) {
	status = TCL_ERROR;
    }
    ZqSharedText *sharedPtr = textPtr->sharedTextPtr;
    sharedPtr->elideTags += (tagPtr->elide >= 0) - (oldElide >= 0);
    if (tagPtr->elide >= 0 || oldElide >= 0) {
	/* What hides text changed; the redraw below tells the remembered display lines. */
	ZqTextLineStartsKeepAcrossEpoch(sharedPtr, sharedPtr->stateEpoch++);
    }
    if (tagPtr == textPtr->selTagPtr) {
	CopySelectionLook(textPtr, tagPtr);
    }
    UpdateDisplayFlags(tagPtr);
    if (!isNew) {
	/* Lines laid out with an option just unset are laid out again too. */
	int geometry = tagPtr->affectsDisplayGeometry;
	tagPtr->affectsDisplayGeometry |= oldGeometry;
	RedrawTagEverywhere(textPtr, tagPtr);
	tagPtr->affectsDisplayGeometry = geometry;
    }
    return status;
}

int TagDelete(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (!CheckArgs(interp, objc, objv, 4, -1, "tagName ?tagName ...?")) {
	return TCL_ERROR;
    }
    Tcl_HashTable *table = &textPtr->sharedTextPtr->tagTable;
    for (Tcl_Size i = 3; i < objc; i++) {
	Tcl_HashEntry *hPtr = Tcl_FindHashEntry(table, Tcl_GetString(objv[i]));
	if (!hPtr) {
	    continue;
	}
	auto *tagPtr = static_cast<ZqTextTag *>(Tcl_GetHashValue(hPtr));
	if (tagPtr->affectsDisplay) {
	    RedrawTagEverywhere(textPtr, tagPtr);
	}
	TextRemoveTag(textPtr, tagPtr);
	Tcl_DeleteHashEntry(hPtr);
    }
    return TCL_OK;
}

int TagLowerRaise(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    bool raise = std::strcmp(Tcl_GetString(objv[2]), "raise") == 0;
    if (!CheckArgs(interp, objc, objv, 4, 5,
		raise ? "tagName ?aboveThis?" : "tagName ?belowThis?")) {
	return TCL_ERROR;
    }
    ZqTextTag *tagPtr = TextLookupTag(interp, textPtr, objv[3]);
    if (!tagPtr) {
	return TCL_ERROR;
    }
    Tcl_Size prio;
    if (objc == 5) {
	ZqTextTag *other = TextLookupTag(interp, textPtr, objv[4]);
	if (!other) {
	    return TCL_ERROR;
	}
	prio = other->priority;
	if (raise && prio < tagPtr->priority) {
	    prio++;
	} else if (!raise && tagPtr->priority < prio) {
	    prio--;
	}
    } else {
	prio = raise ? textPtr->sharedTextPtr->numTags - 1 : 0;
    }
    TextSetTagPriority(textPtr, tagPtr, prio);
    RedrawTagEverywhere(textPtr, tagPtr);
    return TCL_OK;
}

int TagNames(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (!CheckArgs(interp, objc, objv, 3, 4, "?index?")) {
	return TCL_ERROR;
    }
    std::vector<ZqTextTag *> tags;
    if (objc == 3) {
	ForEachWidgetTag(textPtr, [&](ZqTextTag *t) { tags.push_back(t); });
    } else {
	ZqTextIndex index;
	if (!ParseIndex(interp, textPtr, objv[3], &index)) {
	    return TCL_ERROR;
	}
	Tcl_Size n;
	if (ZqTextTag **at = ZqBTreeTagsAt(&index, textPtr, &n)) {
	    tags.assign(at, at + n);
	    Tcl_Free(at);
	}
    }
    Tcl_SetObjResult(interp, SortedNames(tags.size(), tags.data()));
    return TCL_OK;
}

int TagNextRange(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (!CheckArgs(interp, objc, objv, 5, 6, "tagName index1 ?index2?")) {
	return TCL_ERROR;
    }
    ZqTextTag *tagPtr = TextLookupTag(nullptr, textPtr, objv[3]);
    if (!tagPtr) {
	return TCL_OK;
    }
    ZqTextIndex index1, index2;
    if (!ParseIndex(interp, textPtr, objv[4], &index1)) {
	return TCL_ERROR;
    }
    ZqTextIndex last = WidgetEnd(textPtr);
    if (objc == 6) {
	if (!ParseIndex(interp, textPtr, objv[5], &index2)) {
	    return TCL_ERROR;
	}
    } else {
	index2 = last;
    }
    ZqTextTagSearch search;
    ZqBTreeStartTagSearch(&index1, &last, tagPtr, &search);
    ZqTextIndex start;
    if (ZqBTreeIsTagged(&index1, tagPtr)) {
	bool onHere = false;
	ZqTextSegPlace place = ZqTextSegWalkStart(index1.linePtr, index1.byteIndex);
	Tcl_Size offset = place.offset;
	for (ZqTextSegment *s = place.segPtr; s && offset <= index1.byteIndex; s = s->nextPtr) {
	    if (offset == index1.byteIndex && s->typePtr == &zqTextToggleOnType
		    && s->body.toggle.tagPtr == tagPtr) {
		onHere = true;
	    }
	    offset += s->size;
	}
	if (onHere) {
	    start = index1;
	} else if (!ZqBTreeNextTag(&search) || !ZqBTreeNextTag(&search)) {
	    return TCL_OK;
	} else {
	    start = search.curIndex;
	}
    } else if (!ZqBTreeNextTag(&search)) {
	return TCL_OK;
    } else {
	start = search.curIndex;
    }
    if (ZqTextIndexCompare(&start, &index2) >= 0) {
	return TCL_OK;
    }
    ZqTextIndex end = last;
    if (ZqBTreeNextTag(&search)) {
	end = search.curIndex;
    }
    Tcl_SetObjResult(interp, RangeResult(textPtr, start, end));
    return TCL_OK;
}

int TagPrevRange(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (!CheckArgs(interp, objc, objv, 5, 6, "tagName index1 ?index2?")) {
	return TCL_ERROR;
    }
    ZqTextTag *tagPtr = TextLookupTag(nullptr, textPtr, objv[3]);
    if (!tagPtr) {
	return TCL_OK;
    }
    ZqTextIndex index1, index2;
    if (!ParseIndex(interp, textPtr, objv[4], &index1)) {
	return TCL_ERROR;
    }
    ZqTextIndex first = WidgetStart(textPtr);
    if (objc == 6) {
	if (!ParseIndex(interp, textPtr, objv[5], &index2)) {
	    return TCL_ERROR;
	}
    } else {
	index2 = first;
    }
    bool atWidgetStart = textPtr->start && SameIndex(index2, first);
    ZqTextTagSearch search;
    ZqBTreeStartTagSearchBack(&index1, &index2, tagPtr, &search);
    if (!ZqBTreePrevTag(&search)) {
	if (atWidgetStart && ZqBTreeIsTagged(&index2, tagPtr)
		&& ZqTextIndexCompare(&index2, &index1) < 0) {
	    Tcl_SetObjResult(interp, RangeResult(textPtr, index2, index1));
	}
	return TCL_OK;
    }
    ZqTextIndex start = index2, end;
    if (search.segPtr->typePtr == &zqTextToggleOnType) {
	start = search.curIndex;
	if (textPtr->start && ZqTextIndexCompare(&start, &first) < 0) {
	    if (ZqTextIndexCompare(&first, &index1) >= 0) {
		return TCL_OK;
	    }
	    start = first;
	}
	ZqTextIndex last = WidgetEnd(textPtr);
	ZqBTreeStartTagSearch(&start, &last, tagPtr, &search);
	end = ZqBTreeNextTag(&search) ? search.curIndex : last;
    } else {
	end = search.curIndex;
	if (ZqBTreePrevTag(&search)) {
	    start = search.curIndex;
	}
	if (!search.segPtr || ZqTextIndexCompare(&start, &index2) < 0) {
	    if (!atWidgetStart) {
		return TCL_OK;
	    }
	    start = index2;
	}
    }
    Tcl_SetObjResult(interp, RangeResult(textPtr, start, end));
    return TCL_OK;
}

int TagRanges(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (!CheckArgs(interp, objc, objv, 4, 4, "tagName")) {
	return TCL_ERROR;
    }
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    ZqTextTag *tagPtr = TextLookupTag(nullptr, textPtr, objv[3]);
    if (tagPtr) {
	ZqTextIndex first = WidgetStart(textPtr);
	ZqTextIndex last = WidgetEnd(textPtr);
	/* The toggles come in order: each line's characters are counted once. */
	ZqTextIndexPrinter printer(textPtr);
	Tcl_Size count = 0;
	if (ZqBTreeIsTagged(&first, tagPtr)) {
	    Tcl_ListObjAppendElement(nullptr, list, printer.NewObj(textPtr, &first));
	    count++;
	}
	ZqTextTagSearch search;
	ZqBTreeStartTagSearch(&first, &last, tagPtr, &search);
	while (ZqBTreeNextTag(&search)) {
	    Tcl_ListObjAppendElement(nullptr, list,
		    printer.NewObj(textPtr, &search.curIndex));
	    count++;
	}
	if (count & 1) {
	    Tcl_ListObjAppendElement(nullptr, list, printer.NewObj(textPtr, &last));
	}
    }
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

struct TagSubcommand {
    const char *name;
    TagProc *proc;
};

const TagSubcommand kTagSubcommands[] = {
	{"add", TagAddRemove},
	{"bind", TagBind},
	{"cget", TagCget},
	{"configure", TagConfigure},
	{"delete", TagDelete},
	{"lower", TagLowerRaise},
	{"names", TagNames},
	{"nextrange", TagNextRange},
	{"prevrange", TagPrevRange},
	{"raise", TagLowerRaise},
	{"ranges", TagRanges},
	{"remove", TagAddRemove},
	{nullptr, nullptr},
};

} // namespace

void TextLineStartsBeforeTagRestyle(ZqText *textPtr, ZqTextTag *tagPtr)
{
    ZqTextForgetLaterStarts(textPtr);
    ZqTextLine *linePtr = ZqTextLineStartsLine(textPtr);
    ZqTextIndex from, to;
    if (linePtr != nullptr && FirstRangeNearLine(textPtr, tagPtr, linePtr, &from, &to)) {
	ZqTextLineStartsBeforeRestyle(textPtr, &from, &to);
    }
}

/* The `tag` subcommand of the widget command: objv[1] is "tag". */
int ZqTextTagCmd(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "option ?arg ...?");
	return TCL_ERROR;
    }
    int index;
    if (Tcl_GetIndexFromObjStruct(interp, objv[2], kTagSubcommands,
		sizeof(TagSubcommand), "tag option", 0, &index)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    return kTagSubcommands[index].proc(textPtr, interp, objc, objv);
}

/* --- Tag bindings ---------------------------------------------------------- */

namespace {

constexpr unsigned int kAllButtons = Button1Mask | Button2Mask | Button3Mask
	| Button4Mask | Button5Mask;

/*
 * Whether tag bindings can run: a binding that destroyed the widget may
 * have freed the shared text too, so the destroyed flag is read first.
 */
bool CanDispatch(const ZqText *textPtr)
{
    return !(textPtr->flags & ZQ_TEXT_DESTROYED) && textPtr->win
	    && textPtr->sharedTextPtr->bindingTable;
}

/*
 * The binding objects of the tags an event goes to: up to 10 kept inside
 * the record, more on the heap.
 */
class TagObjects {
public:
    void Add(void *object)
    {
	if (count_ < kLocal) {
	    local_[count_++] = object;
	    return;
	}
	if (heap_.empty()) {
	    heap_.assign(local_, local_ + kLocal);
	}
	heap_.push_back(object);
	count_++;
    }
    Tcl_Size Count() const { return count_; }
    void **Data() { return heap_.empty() ? local_ : heap_.data(); }

private:
    static constexpr Tcl_Size kLocal = 10;
    void *local_[kLocal];
    std::vector<void *> heap_;
    Tcl_Size count_ = 0;
};

/*
 * Dispatches the event to the bindings of the tags, in the order given;
 * false when they destroyed the widget (the caller holds the record).
 */
[[nodiscard]] bool DispatchToTags(ZqText *textPtr, XEvent *eventPtr, TagObjects &objects)
{
    if (objects.Count() > 0) {
	Zq_BindEvent(textPtr->sharedTextPtr->bindingTable, eventPtr,
		textPtr->win, objects.Count(), objects.Data());
    }
    return !(textPtr->flags & ZQ_TEXT_DESTROYED);
}

/* Fills a crossing event from a motion or button event. */
template <typename E>
void CrossingFrom(XCrossingEvent &c, const E &e)
{
    c.type = EnterNotify;
    c.serial = e.serial;
    c.send_event = e.send_event;
    c.display = e.display;
    c.window = e.window;
    c.root = e.root;
    c.subwindow = None;
    c.time = e.time;
    c.x = e.x;
    c.y = e.y;
    c.x_root = e.x_root;
    c.y_root = e.y_root;
    c.mode = NotifyNormal;
    c.detail = NotifyNonlinear;
    c.same_screen = e.same_screen;
    c.focus = False;
    c.state = e.state;
}

/* Stores the event as the widget's pick event (motion and release as enter). */
void StorePickEvent(ZqText *textPtr, const XEvent *eventPtr)
{
    if (eventPtr == &textPtr->pickEvent) {
	return;
    }
    if (eventPtr->type == MotionNotify) {
	CrossingFrom(textPtr->pickEvent.xcrossing, eventPtr->xmotion);
    } else if (eventPtr->type == ButtonRelease) {
	CrossingFrom(textPtr->pickEvent.xcrossing, eventPtr->xbutton);
    } else {
	textPtr->pickEvent = *eventPtr;
    }
}

/* The tags on the character under the stored pick event, sorted. */
std::vector<ZqTextTag *> TagsUnderPointer(ZqText *textPtr, ZqTextIndex *indexPtr,
	bool *overChar)
{
    std::vector<ZqTextTag *> tags;
    *overChar = false;
    if (textPtr->pickEvent.type == LeaveNotify) {
	return tags;
    }
    int nearest = 0;
    ZqTextPixelToIndex(textPtr, textPtr->pickEvent.xcrossing.x,
	    textPtr->pickEvent.xcrossing.y, indexPtr, &nearest);
    if (nearest) {
	return tags;
    }
    *overChar = true;
    Tcl_Size n;
    if (ZqTextTag **at = ZqBTreeTagsAt(indexPtr, textPtr, &n)) {
	tags.assign(at, at + n);
	Tcl_Free(at);
    }
    TextSortTags(tags.size(), tags.data());
    return tags;
}

} // namespace

bool TextPickCurrent(ZqText *textPtr, XEvent *eventPtr)
{
    if (textPtr->flags & ZQ_TEXT_BUTTON_DOWN) {
	bool crossing = eventPtr->type == EnterNotify
		|| eventPtr->type == LeaveNotify;
	if (!crossing || (eventPtr->xcrossing.mode != NotifyGrab && eventPtr->xcrossing.mode != NotifyUngrab)) {
	    return true;
	}
	textPtr->flags &= ~ZQ_TEXT_BUTTON_DOWN;
    }
    TextHold(textPtr);
    StorePickEvent(textPtr, eventPtr);

    ZqTextIndex index;
    bool overChar;
    std::vector<ZqTextTag *> newTags = TagsUnderPointer(textPtr, &index, &overChar);
    std::vector<ZqTextTag *> oldTags(textPtr->curTagArrayPtr,
	    textPtr->curTagArrayPtr + textPtr->numCurTags);
    TextSortTags(oldTags.size(), oldTags.data());

    /* The old tags that are not current any more get a leave event. */
    TagObjects leaving;
    for (ZqTextTag *t : oldTags) {
	if (std::find(newTags.begin(), newTags.end(), t) == newTags.end()) {
	    leaving.Add(BindingObject(t));
	}
    }
    Tcl_Free(textPtr->curTagArrayPtr);
    textPtr->curTagArrayPtr = nullptr;
    textPtr->numCurTags = newTags.size();
    if (!newTags.empty()) {
	textPtr->curTagArrayPtr = static_cast<ZqTextTag **>(
		Tcl_Alloc(sizeof(ZqTextTag *) * newTags.size()));
	std::copy(newTags.begin(), newTags.end(), textPtr->curTagArrayPtr);
    }

    if (!oldTags.empty() && CanDispatch(textPtr)) {
	XEvent event = textPtr->pickEvent;
	event.type = LeaveNotify;
	event.xcrossing.detail = NotifyAncestor;
	if (!DispatchToTags(textPtr, &event, leaving)) {
	    TextRelease(textPtr);
	    return false;
	}
    }
    /* A leave binding may have changed the text: find the character again. */
    int nearest = 0;
    ZqTextPixelToIndex(textPtr, textPtr->pickEvent.xcrossing.x,
	    textPtr->pickEvent.xcrossing.y, &index, &nearest);
    ZqTextSetMark(textPtr, "current", &index);
    overChar = !nearest && textPtr->pickEvent.type != LeaveNotify;

    if (textPtr->numCurTags > 0 && overChar && CanDispatch(textPtr)) {
	TagObjects entering;
	for (Tcl_Size i = 0; i < textPtr->numCurTags; i++) {
	    ZqTextTag *t = textPtr->curTagArrayPtr[i];
	    if (std::find(oldTags.begin(), oldTags.end(), t) == oldTags.end()) {
		entering.Add(BindingObject(t));
	    }
	}
	XEvent event = textPtr->pickEvent;
	event.type = EnterNotify;
	event.xcrossing.detail = NotifyAncestor;
	if (!DispatchToTags(textPtr, &event, entering)) {
	    TextRelease(textPtr);
	    return false;
	}
    }
    TextRelease(textPtr);
    return true;
}

/*
 * The event handler that passes events on to tag bindings: to the tags of
 * the current character, or for keys with no current tags to the tags at
 * the insert cursor. Crossing and motion events repick the current character.
 */
namespace {

/* Notes whether a mouse button is down from an event's state. */
void NoteButtonDown(ZqText *textPtr, unsigned int state)
{
    if (state & kAllButtons) {
	textPtr->flags |= ZQ_TEXT_BUTTON_DOWN;
    } else {
	textPtr->flags &= ~ZQ_TEXT_BUTTON_DOWN;
    }
}

/*
 * The tags an event goes to: those of the current character, or for keys
 * with no current tags those at the insert cursor.
 */
void CollectEventTags(ZqText *textPtr, const XEvent *eventPtr, TagObjects &objects)
{
    if (textPtr->numCurTags > 0) {
	for (Tcl_Size i = 0; i < textPtr->numCurTags; i++) {
	    objects.Add(BindingObject(textPtr->curTagArrayPtr[i]));
	}
	return;
    }
    if (eventPtr->type != KeyPress && eventPtr->type != KeyRelease) {
	return;
    }
    ZqTextIndex index;
    if (ZqTextIndexOfMark(textPtr, "insert", &index) != TCL_OK) {
	return;
    }
    Tcl_Size n;
    if (ZqTextTag **at = ZqBTreeTagsAt(&index, textPtr, &n)) {
	TextSortTags(n, at);
	for (Tcl_Size i = 0; i < n; i++) {
	    objects.Add(BindingObject(at[i]));
	}
	Tcl_Free(at);
    }
}

/* Handles the event for the held widget; false when its bindings destroyed it. */
[[nodiscard]] bool TagBindEvent(ZqText *textPtr, XEvent *eventPtr)
{
    bool repick = false;
    switch (eventPtr->type) {
    case ButtonPress:
	textPtr->flags |= ZQ_TEXT_BUTTON_DOWN;
	break;
    case ButtonRelease:
	if (Zq_GetButtonMask(eventPtr->xbutton.button)
		== (eventPtr->xbutton.state & kAllButtons)) {
	    textPtr->flags &= ~ZQ_TEXT_BUTTON_DOWN;
	    repick = true;
	}
	break;
    case MotionNotify:
	NoteButtonDown(textPtr, eventPtr->xmotion.state);
	if (!TextPickCurrent(textPtr, eventPtr)) {
	    return false;
	}
	break;
    case EnterNotify:
    case LeaveNotify:
	NoteButtonDown(textPtr, eventPtr->xcrossing.state);
	return TextPickCurrent(textPtr, eventPtr);
    default:
	break;
    }
    if (CanDispatch(textPtr)) {
	TagObjects objects;
	CollectEventTags(textPtr, eventPtr, objects);
	if (!DispatchToTags(textPtr, eventPtr, objects)) {
	    return false;
	}
    }
    if (!repick) {
	return true;
    }
    unsigned int oldState = eventPtr->xbutton.state;
    eventPtr->xbutton.state &= ~kAllButtons;
    bool left = TextPickCurrent(textPtr, eventPtr);
    eventPtr->xbutton.state = oldState;
    return left;
}

} // namespace

void TextTagBindProc(void *clientData, XEvent *eventPtr)
{
    auto *textPtr = static_cast<ZqText *>(clientData);
    TextHold(textPtr);
    if (TagBindEvent(textPtr, eventPtr)) {
	/* Nothing of the widget but the reference is used after its debug writes. */
	static_cast<void>(ZqTextDebugFlush(textPtr));
    }
    TextRelease(textPtr);
}
