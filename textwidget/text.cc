/*
 * text.cc --
 *
 *	The text widget's records and their lifecycle: the `text` command and
 *	`TextMakeWidget` (shared with `peer create`), the option table and
 *	configuration with rollback, the "line" option type of -startline and
 *	-endline, tab stops, the requested size, the window event handler,
 *	destruction and reference counting, insert-cursor blinking and the
 *	widget's part in the PRIMARY selection.
 *
 *	Sections: option table; the "line" option type; creation;
 *	configuration; geometry and tab stops; blinking; events and
 *	destruction; selection; entry points.
 */

#include "text.h"
#include "text_widget.h"

#include "../core/class_library.h"
#include "../core/commands.h"
#include "../core/errors.h"
#include "../core/geometry.h"
#include "../core/int_limits.h"
#include "../core/obj_ref.h"
#include "../core/option_table.h"
#include "../core/record_command.h"
#include "../core/script_guard.h"
#include "../core/widget_command.h"
#include "../core/widget_utils.h"

#include <X11/Xatom.h>

#include <cctype>
#include <cstddef>
#include <cstring>
#include <string>

namespace {

/* ---- Option table ---------------------------------------------------------- */

/* Change-mask bit of the options that change the widget's line range. */
constexpr int kLineRange = 2;
// Zq_SetOptions gathers the bits of the options that were set into one mask. TextApplyOptions
// hands that mask to TextRecomputeGeometry, which passes it on to RelayoutText.
constexpr int kGeometry = ZQ_TEXT_LINE_GEOMETRY;
constexpr int kOneByte = 0x40; /* a one-byte boolean slot */

// Besides filling the table, the offset identifies an option at run time: LineSetProc compares it
// with TEXT_OBJ(start) to tell -startline from -endline.
#define TEXT_OBJ(field) offsetof(ZqText, field)

// A string-table option stores the position of the chosen word, and the code compares it with
// constants such as ZQ_TEXT_STATE_NORMAL. The order of the words in these lists must therefore
// follow those constants.
const char *const stateNames[] = {"disabled", "normal", nullptr};
const char *const insertUnfocussedNames[] = {"hollow", "none", "solid", nullptr};
const char *const tabStyleNames[] = {"tabular", "wordprocessor", nullptr};
const char *const wrapNames[] = {"char", "none", "word", nullptr};

// Declared ahead because lineOption and the option table need the procedures before their bodies
// appear.
int LineSetProc(void *, Tcl_Interp *interp, Zq_Window *, Tcl_Obj **value, char *record,
	Tcl_Size internalOffset, char *saveInternalPtr, int flags);
Tcl_Obj *LineGetProc(void *, Zq_Window *, char *record, Tcl_Size internalOffset);
void LineRestoreProc(void *, Zq_Window *, char *internalPtr, char *saveInternalPtr);

// There is no free procedure: the slot just points at a line that belongs to the tree, so dropping
// the value releases nothing.
const Zq_ObjCustomOption lineOption = {"line", LineSetProc, LineGetProc, LineRestoreProc,
	nullptr, nullptr};

// The two offsets are the slot for the option's object and the slot for its converted value; -1
// means the option has no such slot. Distances such as -padx are kept as objects and converted by
// Pixels when needed. -undo, -maxundo and -autoseparators must not take defaults, because
// NewWidgetRecord has already copied them from the shared text. -height and -pady carry no
// geometry bit: they change the requested size, which TextRecomputeGeometry works out whatever the
// mask says, but not the layout of lines.
const Zq_OptionSpec textOptionSpecs[] = {
	{ZQ_OPTION_BOOLEAN, "-autoseparators", "autoSeparators", "AutoSeparators", "1",
		-1, TEXT_OBJ(autoSeparators), kOneByte | ZQ_OPTION_DONT_SET_DEFAULT, nullptr, 0},
	{ZQ_OPTION_BORDER, "-background", "background", "Background", "#ffffff",
		-1, TEXT_OBJ(border), 0, "#ffffff", 0},
	{ZQ_OPTION_SYNONYM, "-bd", nullptr, nullptr, nullptr, 0, -1, 0, "-borderwidth", 0},
	{ZQ_OPTION_SYNONYM, "-bg", nullptr, nullptr, nullptr, 0, -1, 0, "-background", 0},
	{ZQ_OPTION_BOOLEAN, "-blockcursor", "blockCursor", "BlockCursor", "0",
		-1, TEXT_OBJ(insertCursorType), kOneByte, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-borderwidth", "borderWidth", "BorderWidth", "1",
		TEXT_OBJ(borderWidthObj), -1, 0, nullptr, kGeometry},
	{ZQ_OPTION_CURSOR, "-cursor", "cursor", "Cursor", "xterm",
		-1, TEXT_OBJ(cursor), ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_CUSTOM, "-endline", nullptr, nullptr, nullptr,
		-1, TEXT_OBJ(end), ZQ_OPTION_NULL_OK, &lineOption, kLineRange},
	{ZQ_OPTION_BOOLEAN, "-exportselection", "exportSelection", "ExportSelection", "1",
		-1, TEXT_OBJ(exportSelection), kOneByte, nullptr, 0},
	{ZQ_OPTION_SYNONYM, "-fg", nullptr, nullptr, nullptr, 0, -1, 0, "-foreground", 0},
	{ZQ_OPTION_FONT, "-font", "font", "Font", "ZqFixedFont",
		-1, TEXT_OBJ(tkfont), 0, nullptr, kGeometry},
	{ZQ_OPTION_COLOR, "-foreground", "foreground", "Foreground", "#000000",
		-1, TEXT_OBJ(fgColor), 0, nullptr, 0},
	/* A height of 0 or less counts as one line, so negative values pass. */
	{ZQ_OPTION_PIXELS, "-height", "height", "Height", "24",
		TEXT_OBJ(heightObj), -1, ZQ_OPTION_NEG_OK, nullptr, 0},
	{ZQ_OPTION_COLOR, "-highlightbackground", "highlightBackground", "HighlightBackground",
		"#d9d9d9", -1, TEXT_OBJ(highlightBgColorPtr), 0, nullptr, 0},
	{ZQ_OPTION_COLOR, "-highlightcolor", "highlightColor", "HighlightColor", "#000000",
		-1, TEXT_OBJ(highlightColorPtr), 0, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-highlightthickness", "highlightThickness", "HighlightThickness",
		"1", TEXT_OBJ(highlightWidthObj), -1, 0, nullptr, kGeometry},
	{ZQ_OPTION_BORDER, "-inactiveselectbackground", "inactiveSelectBackground", "Foreground",
		"#c3c3c3", -1, TEXT_OBJ(inactiveSelBorder), ZQ_OPTION_NULL_OK, "#000000", 0},
	{ZQ_OPTION_BORDER, "-insertbackground", "insertBackground", "Foreground", "#000000",
		-1, TEXT_OBJ(insertBorder), 0, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-insertborderwidth", "insertBorderWidth", "BorderWidth", "0",
		TEXT_OBJ(insertBorderWidthObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_INT, "-insertofftime", "insertOffTime", "OffTime", "300",
		-1, TEXT_OBJ(insertOffTime), 0, nullptr, 0},
	{ZQ_OPTION_INT, "-insertontime", "insertOnTime", "OnTime", "600",
		-1, TEXT_OBJ(insertOnTime), 0, nullptr, 0},
	{ZQ_OPTION_STRING_TABLE, "-insertunfocussed", "insertUnfocussed", "InsertUnfocussed",
		"none", -1, TEXT_OBJ(insertUnfocussed), 0, insertUnfocussedNames, 0},
	{ZQ_OPTION_PIXELS, "-insertwidth", "insertWidth", "InsertWidth", "2",
		TEXT_OBJ(insertWidthObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_CUSTOM, "-locale", "locale", "Locale", "C",
		-1, TEXT_OBJ(locale), 0, &zqLocaleOption, 0},
	{ZQ_OPTION_INT, "-maxundo", "maxUndo", "MaxUndo", "0",
		-1, TEXT_OBJ(maxUndo), ZQ_OPTION_DONT_SET_DEFAULT, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-padx", "padX", "Pad", "1",
		TEXT_OBJ(padXObj), -1, 0, nullptr, kGeometry},
	{ZQ_OPTION_PIXELS, "-pady", "padY", "Pad", "1", TEXT_OBJ(padYObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_RELIEF, "-relief", "relief", "Relief", "sunken",
		-1, TEXT_OBJ(relief), 0, nullptr, 0},
	{ZQ_OPTION_BORDER, "-selectbackground", "selectBackground", "Foreground", "#c3c3c3",
		-1, TEXT_OBJ(selBorder), 0, "#000000", 0},
	{ZQ_OPTION_PIXELS, "-selectborderwidth", "selectBorderWidth", "BorderWidth", "0",
		TEXT_OBJ(selBorderWidthObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_COLOR, "-selectforeground", "selectForeground", "Background", "#000000",
		-1, TEXT_OBJ(selFgColorPtr), ZQ_OPTION_NULL_OK, "#ffffff", 0},
	{ZQ_OPTION_BOOLEAN, "-setgrid", "setGrid", "SetGrid", "0",
		-1, TEXT_OBJ(setGrid), kOneByte, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-spacing1", "spacing1", "Spacing", "0",
		TEXT_OBJ(spacing1Obj), -1, 0, nullptr, kGeometry},
	{ZQ_OPTION_PIXELS, "-spacing2", "spacing2", "Spacing", "0",
		TEXT_OBJ(spacing2Obj), -1, 0, nullptr, kGeometry},
	{ZQ_OPTION_PIXELS, "-spacing3", "spacing3", "Spacing", "0",
		TEXT_OBJ(spacing3Obj), -1, 0, nullptr, kGeometry},
	{ZQ_OPTION_CUSTOM, "-startline", nullptr, nullptr, nullptr,
		-1, TEXT_OBJ(start), ZQ_OPTION_NULL_OK, &lineOption, kLineRange},
	{ZQ_OPTION_STRING_TABLE, "-state", "state", "State", "normal",
		-1, TEXT_OBJ(state), 0, stateNames, 0},
	{ZQ_OPTION_STRING, "-tabs", "tabs", "Tabs", "",
		TEXT_OBJ(tabOptionPtr), -1, ZQ_OPTION_NULL_OK, nullptr, kGeometry},
	{ZQ_OPTION_STRING_TABLE, "-tabstyle", "tabStyle", "TabStyle", "tabular",
		-1, TEXT_OBJ(tabStyle), 0, tabStyleNames, kGeometry},
	{ZQ_OPTION_STRING, "-takefocus", "takeFocus", "TakeFocus", nullptr,
		TEXT_OBJ(takeFocus), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_BOOLEAN, "-undo", "undo", "Undo", "0",
		-1, TEXT_OBJ(undo), kOneByte | ZQ_OPTION_DONT_SET_DEFAULT, nullptr, 0},
	{ZQ_OPTION_INT, "-width", "width", "Width", "80", -1, TEXT_OBJ(width), 0, nullptr, kGeometry},
	{ZQ_OPTION_STRING_TABLE, "-wrap", "wrap", "Wrap", "char",
		-1, TEXT_OBJ(wrapMode), 0, wrapNames, kGeometry},
	{ZQ_OPTION_STRING, "-xscrollcommand", "xScrollCommand", "ScrollCommand", "",
		TEXT_OBJ(xScrollCmd), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_STRING, "-yscrollcommand", "yScrollCommand", "ScrollCommand", "",
		TEXT_OBJ(yScrollCmd), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, -1, 0, nullptr, 0},
};

// CompleteWidgetRecord registers this with the record as instance data, which is why
// TextWorldChanged can cast its argument to ZqText.
const Zq_ClassProcs textClass = {sizeof(Zq_ClassProcs), TextWorldChanged, nullptr, nullptr};

// StructureNotifyMask brings both ConfigureNotify and DestroyNotify, so the cleanup in
// DestroyNotified depends on it.
constexpr long kTextEventMask = ExposureMask | StructureNotifyMask | FocusChangeMask;

/* ---- The "line" option type ------------------------------------------------ */

ZqTextLine **LineSlot(char *record, Tcl_Size offset)
{
    // The offset counts bytes from the start of the record, so it is added to a char pointer
    // before the cast.
    return reinterpret_cast<ZqTextLine **>(record + offset);
}

/*
 * Sets -startline or -endline: an empty value (allowed) clears the line;
 * otherwise the value is a line number of the whole text counted from 1,
 * and a number naming no line clears it too (for -startline, so does the
 * empty line after the final newline: text inserted there would be lost).
 * The old line goes to the save area.
 */
int LineSetProc(void *, Tcl_Interp *interp, Zq_Window *, Tcl_Obj **value, char *record,
	Tcl_Size internalOffset, char *saveInternalPtr, int flags)
{
    auto *textPtr = reinterpret_cast<ZqText *>(record);
    ZqTextLine *linePtr = nullptr;
    if ((flags & ZQ_OPTION_NULL_OK) && ZqObjIsEmpty(*value)) {
	*value = nullptr;
    } else {
	Tcl_WideInt number;
	// A value that is no integer fails before the slot is touched, so the old line stays in place.
	if (Tcl_GetWideIntFromObj(interp, *value, &number) != TCL_OK) {
	    return TCL_ERROR;
	}
	ZqTextBTree *tree = textPtr->sharedTextPtr->tree;
	// Line numbers in the tree count from 0. If this call gives 5, -endline accepts 1 to 6 (number
	// - 1 up to 5), while -startline, after the decrement below, accepts 1 to 5.
	Tcl_Size lastLine = ZqBTreeNumLines(tree, nullptr);
	if (internalOffset == TEXT_OBJ(start)) {
	    /* The empty line after the final newline holds no text: no start there. */
	    lastLine--;
	}
	// The test for at least 1 comes first, so the subtraction cannot overflow on the smallest wide
	// integer.
	if (number >= 1 && number - 1 <= lastLine) {
	    linePtr = ZqBTreeFindLine(tree, nullptr, number - 1);
	}
    }
    ZqTextLine **slot = LineSlot(record, internalOffset);
    // The old pointer must be saved before the slot is overwritten. The save area is a plain char
    // pointer, so the bytes are copied instead of assigning through a cast.
    std::memcpy(saveInternalPtr, slot, sizeof(ZqTextLine *));
    *slot = linePtr;
    return TCL_OK;
}

/* The line's present number in the whole text plus 1, or an empty value. */
Tcl_Obj *LineGetProc(void *, Zq_Window *, char *record, Tcl_Size internalOffset)
{
    ZqTextLine *linePtr = *LineSlot(record, internalOffset);
    if (linePtr == nullptr) {
	return Tcl_NewObj();
    }
    // The number is worked out at the time of asking, so it follows edits made above the line. A
    // line with four lines before it in the whole text reads as 5.
    return Tcl_NewWideIntObj(ZqBTreeLinesTo(nullptr, linePtr) + 1);
}

void LineRestoreProc(void *, Zq_Window *, char *internalPtr, char *saveInternalPtr)
{
    // Runs when TextApplyOptions restores the saved options, for instance after CheckLineRange
    // refused the new pair. The tree's client range needs no repair then, since ApplyLineRange
    // runs after the checks that can fail.
    std::memcpy(internalPtr, saveInternalPtr, sizeof(ZqTextLine *));
}

/* ---- Creation --------------------------------------------------------------- */

void TextCommandDeleted(void *clientData);
void TextWindowEventProc(void *clientData, XEvent *eventPtr);

/* A new shared text: its tree, tables and undo stack. */
ZqSharedText *NewSharedText(Tcl_Interp *interp)
{
    auto *shared = static_cast<ZqSharedText *>(Tcl_Alloc(sizeof(ZqSharedText)));
    // Zeroing leaves refCount at 0, the peer list empty and bindingTable null. NewWidgetRecord
    // counts the first widget, and FreeSharedText tests bindingTable before deleting it.
    std::memset(shared, 0, sizeof(ZqSharedText));
    shared->tree = ZqBTreeNew(shared);
    Tcl_InitHashTable(&shared->tagTable, TCL_STRING_KEYS);
    Tcl_InitHashTable(&shared->markTable, TCL_STRING_KEYS);
    Tcl_InitHashTable(&shared->windowTable, TCL_STRING_KEYS);
    Tcl_InitHashTable(&shared->imageTable, TCL_STRING_KEYS);
    shared->undoStack = ZqUndoInitStack(interp, 0);
    // These starting values repeat the defaults in the option table, because the table does not
    // apply its defaults to the undo options.
    shared->undo = 0;
    shared->autoSeparators = 1;
    shared->dirtyMode = ZQ_TEXT_MODIFIED_NORMAL;
    shared->lastEditMode = ZQ_TEXT_EDIT_OTHER;
    return shared;
}

/*
 * Steps 2 to 7 of creation: the record, its command and its place among the
 * peers. Null, with the error, when the window went while its command was
 * made.
 */
ZqText *NewWidgetRecord(ZqSharedText *shared, Zq_Window *win, Tcl_Interp *interp,
	const ZqText *parent)
{
    auto *textPtr = static_cast<ZqText *>(Tcl_Alloc(sizeof(ZqText)));
    // Fields not set below start as null or 0. Later code relies on that, for example
    // DisownSelectionOptions, which tests selTagPtr for null.
    std::memset(textPtr, 0, sizeof(ZqText));
    textPtr->win = win;
    textPtr->display = Zq_Display(win);
    textPtr->interp = interp;
    // The command is made before the record joins a shared text, so a failure here leaves no peer
    // list, tree or reference count to put right.
    textPtr->widgetCmd = ZqCreateRecordCommand(interp, Zq_PathName(win), win, TextWidgetCmd,
	    textPtr, TextCommandDeleted);
    if (textPtr->widgetCmd == nullptr) {
	Tcl_Free(textPtr); /* nothing else knows the record yet */
	return nullptr;
    }
    // ZqTextCmd passes null to get a fresh text; a peer brings the text it is to share.
    if (shared == nullptr) {
	shared = NewSharedText(interp);
    }
    textPtr->sharedTextPtr = shared;
    // This counts widgets, not records. DestroyNotified takes it back and frees the shared text
    // when it reaches 0.
    shared->refCount++;
    textPtr->next = shared->peers;
    shared->peers = textPtr;

    // The widget's own reference, given back by TextRelease at the end of DestroyNotified.
    textPtr->refCount = 1;
    // A peer begins with its parent's line range. The two options have no default in the table, so
    // the inherited lines stand unless the caller sets others.
    textPtr->start = parent ? parent->start : nullptr;
    textPtr->end = parent ? parent->end : nullptr;
    textPtr->state = ZQ_TEXT_STATE_NORMAL;
    textPtr->relief = 0;
    // Provisional but nonzero measures, since no font is known yet. TextRecomputeGeometry puts in
    // the real ones and resets the tree's client range when the line height turns out different
    // from 10.
    textPtr->charWidth = 1;
    textPtr->lineHeight = 10;
    textPtr->wrapMode = ZQ_TEXT_WRAP_CHAR;
    // The size that ConfigureNotified compares with to tell a real resize from a mere move.
    textPtr->prevWidth = Zq_Width(win);
    textPtr->prevHeight = Zq_Height(win);

    ZqBTreeAddClient(shared->tree, textPtr, textPtr->lineHeight);
    ZqTextCreateDInfo(textPtr);
    ZqTextIndex startIndex;
    ZqTextMakeByteIndex(shared->tree, textPtr, 0, 0, &startIndex);
    ZqTextSetTopIndex(textPtr, &startIndex, 0);

    textPtr->exportSelection = 1;
    textPtr->pickEvent.type = LeaveNotify;
    // Taken from the shared text because FinishConfiguration writes the widget's three settings
    // back to it. Without the copy, creating a peer would reset the undo settings of the existing
    // widgets to zero.
    textPtr->undo = shared->undo;
    textPtr->maxUndo = shared->maxUndo;
    textPtr->autoSeparators = shared->autoSeparators;
    return textPtr;
}

/* Steps 8 to 11: the "sel" tag, the two marks, handlers, selection handler. */
void CompleteWidgetRecord(ZqText *textPtr, Tcl_Interp *interp)
{
    Zq_Window *win = textPtr->win;
    textPtr->selTagPtr = TextMakeTag(textPtr, "sel", nullptr);
    textPtr->selTagPtr->relief = 2; /* raised */

    ZqTextIndex startIndex;
    ZqTextMakeByteIndex(textPtr->sharedTextPtr->tree, textPtr, 0, 0, &startIndex);
    // Both marks begin at the widget's first position. They belong to this widget alone, and
    // DestroyNotified takes them out of the tree and frees them itself.
    textPtr->currentMarkPtr = ZqTextSetMark(textPtr, "current", &startIndex);
    textPtr->insertMarkPtr = ZqTextSetMark(textPtr, "insert", &startIndex);

    textPtr->optionTable = ZqThreadOptionTable<textOptionSpecs>(interp);
    Zq_SetClassProcs(win, &textClass, textPtr);
    // Handlers are registered after the tag and the marks exist: FocusChanged reads the insert
    // mark, and DestroyNotified removes both marks without testing them for null.
    Zq_CreateEventHandler(win, kTextEventMask, TextWindowEventProc, textPtr);
    Zq_CreateEventHandler(win, ZQ_TEXT_TAG_BIND_MASK, TextTagBindProc, textPtr);
    // Registered whatever -exportselection says; TextFetchSelection makes that test at each
    // request, so changing the option needs no new registration.
    Zq_CreateSelHandler(win, XA_PRIMARY, XA_STRING, TextFetchSelection, textPtr, XA_STRING);
}

/* ---- Configuration ----------------------------------------------------------- */

/* Whether the widget may hand out the selection: it exports and is not safe. */
bool ExportsSelection(const ZqText *textPtr)
{
    // A safe interpreter overrides the option, so code that hands out or claims the selection
    // should ask here and not read exportSelection directly.
    return textPtr->exportSelection && !Tcl_IsSafe(textPtr->interp);
}

/* The index of line 0, byte 0 of the widget, and that of its end. */
void WidgetBounds(ZqText *textPtr, ZqTextIndex *first, ZqTextIndex *last)
{
    ZqTextBTree *tree = textPtr->sharedTextPtr->tree;
    ZqTextMakeByteIndex(tree, textPtr, 0, 0, first);
    ZqTextMakeByteIndex(tree, textPtr, ZqBTreeNumLines(tree, textPtr), 0, last);
}

/* Whether any range of the widget's "sel" tag lies (partly) outside [first, end line). */
bool SelectionOutsideRange(ZqText *textPtr, Tcl_Size firstLine, Tcl_Size endLine)
{
    ZqTextBTree *tree = textPtr->sharedTextPtr->tree;
    ZqTextIndex first, last;
    // The search covers the whole text, not the widget's range, because the parts that fell out of
    // the range are what it looks for.
    ZqTextMakeByteIndex(tree, nullptr, 0, 0, &first);
    ZqTextMakeByteIndex(tree, nullptr, ZqBTreeNumLines(tree, nullptr), 0, &last);
    ZqTextTag *sel = textPtr->selTagPtr;
    ZqTextTagSearch search;
    ZqBTreeStartTagSearch(&first, &last, sel, &search);
    Tcl_Size firstToggle = -1, lastToggle = -1;
    if (ZqBTreeIsTagged(&first, sel)) {
	firstToggle = 0;
    }
    while (ZqBTreeNextTag(&search)) {
	Tcl_Size line = ZqBTreeLinesTo(nullptr, search.curIndex.linePtr);
	if (firstToggle < 0) {
	    firstToggle = line;
	}
	// Each toggle overwrites the one before, so after the loop this is the line of the last
	// toggle, where the last range ends.
	lastToggle = line;
    }
    if (firstToggle < 0) {
	return false;
    }
    // Tagged at the start but without any toggle found: the selection is taken to reach the end of
    // the text.
    if (lastToggle < 0) {
	lastToggle = ZqBTreeNumLines(tree, nullptr);
    }
    return firstToggle < firstLine || lastToggle >= endLine;
}

/* Moves one of the widget's own marks into [first, last] (positions from before). */
void ClampMark(ZqText *textPtr, const char *name, const ZqTextIndex &first,
	const ZqTextIndex &last)
{
    // Any name other than "insert" picks the current mark, so callers must pass one of the two.
    ZqTextSegment *mark = std::strcmp(name, "insert") == 0 ? textPtr->insertMarkPtr
							   : textPtr->currentMarkPtr;
    ZqTextIndex index;
    ZqTextMarkIndex(textPtr, mark, &index);
    ZqTextIndex target = index;
    if (ZqTextIndexCompare(&index, &first) < 0) {
	target = first;
    } else if (ZqTextIndexCompare(&index, &last) > 0) {
	target = last;
    } else {
	// A mark already within the bounds, the bounds included, is left alone and not set again.
	return;
    }
    ZqTextSetMark(textPtr, name, &target);
}

/* The tree line numbers of the widget's first line and end line. */
void LineRangeNumbers(ZqText *textPtr, Tcl_Size *firstLine, Tcl_Size *endLine)
{
    // Both numbers count from 0 in the whole text, so they can be compared with other results of
    // ZqBTreeLinesTo that were asked for with a null widget.
    ZqTextBTree *tree = textPtr->sharedTextPtr->tree;
    *firstLine = textPtr->start ? ZqBTreeLinesTo(nullptr, textPtr->start) : 0;
    *endLine = textPtr->end ? ZqBTreeLinesTo(nullptr, textPtr->end)
			    : ZqBTreeNumLines(tree, nullptr);
}

/* Fails with the message when -startline lies after -endline. */
int CheckLineRange(Tcl_Interp *interp, ZqText *textPtr)
{
    Tcl_Size firstLine, endLine;
    LineRangeNumbers(textPtr, &firstLine, &endLine);
    if (firstLine > endLine) {
	ZqSetError(interp, {"ZQ", "TEXT", "INDEX_ORDER"},
		"-startline must be less than or equal to -endline");
	return TCL_ERROR;
    }
    return TCL_OK;
}

/*
 * Step 5 of configuration: the line range changed (and was checked). The
 * view, the selection and the widget's marks are brought into it.
 */
void ApplyLineRange(ZqText *textPtr)
{
    ZqSharedText *shared = textPtr->sharedTextPtr;
    ZqTextBTree *tree = shared->tree;
    // The tree learns the new range first, since the indices made further down are relative to
    // this widget.
    ZqBTreeResetClientRange(textPtr, textPtr->lineHeight);
    Tcl_Size firstLine, endLine;
    LineRangeNumbers(textPtr, &firstLine, &endLine);
    Tcl_Size topLine = ZqBTreeLinesTo(nullptr, textPtr->topIndex.linePtr);
    if (topLine < firstLine || topLine > endLine) {
	ZqTextIndex first;
	ZqTextMakeByteIndex(tree, textPtr, 0, 0, &first);
	ZqTextSetTopIndex(textPtr, &first, 0);
	if (SelectionOutsideRange(textPtr, firstLine, endLine)) {
	    TextSendSelectionEvent(textPtr);
	    // Stops a transfer that is under way: TextFetchSelection answers 0 to its further requests
	    // until a new one starts at offset 0.
	    textPtr->abortSelections = 1;
	}
    }
    shared->stateEpoch++;
    ZqTextIndex first, last;
    // Taken after the range has changed, so the marks are clamped to the new bounds.
    WidgetBounds(textPtr, &first, &last);
    ClampMark(textPtr, "insert", first, last);
    ClampMark(textPtr, "current", first, last);
}

/* Recomputes the two display flags of a tag from the options it sets. */
void UpdateTagDisplayFlags(ZqTextTag *tag)
{
    // Cleared first, so that an option that was unset since the last call no longer counts.
    tag->affectsDisplay = 0;
    tag->affectsDisplayGeometry = 0;
    // Options with a negative unset value are tested with >= 0, the others for a null pointer.
    // This first group changes the size or place of text and sets both flags; the second group
    // changes looks and sets affectsDisplay alone. A new tag option has to be added to the right
    // group.
    if (tag->elide >= 0 || tag->tkfont || tag->justify >= 0 || tag->lMargin1Obj
	    || tag->lMargin2Obj || tag->offsetObj || tag->rMarginObj || tag->spacing1Obj
	    || tag->spacing2Obj || tag->spacing3Obj || tag->tabStringPtr || tag->tabStyle >= 0
	    || tag->wrapMode >= 0) {
	tag->affectsDisplay = 1;
	tag->affectsDisplayGeometry = 1;
    }
    if (tag->border || tag->selBorder || tag->relief >= 0 || tag->bgStipple
	    || tag->fgColor || tag->selFgColor || tag->fgStipple || tag->overstrike >= 0
	    || tag->overstrikeColor || tag->underline >= 0 || tag->underlineColor
	    || tag->lMarginColor || tag->rMarginColor) {
	tag->affectsDisplay = 1;
    }
}

/* Step 7: the "sel" tag takes the widget's selection options. */
void PassSelectionOptions(ZqText *textPtr)
{
    // The tag receives the widget's own pointers, not copies. DisownSelectionOptions later finds
    // the shared ones by comparing pointers, so both functions must cover the same fields.
    ZqTextTag *sel = textPtr->selTagPtr;
    // Where the tag has a selection border of its own, that field takes the widget's value,
    // otherwise the plain border does. The foreground below is handled the same way.
    if (sel->selBorder) {
	sel->selBorder = textPtr->selBorder;
    } else {
	sel->border = textPtr->selBorder;
    }
    sel->borderWidthObj = textPtr->selBorderWidthObj;
    if (sel->selFgColor) {
	sel->selFgColor = textPtr->selFgColorPtr;
    } else {
	sel->fgColor = textPtr->selFgColorPtr;
    }
    // The flags depend on the fields just written, so they are renewed before the redraw.
    UpdateTagDisplayFlags(sel);
    RedrawTagRange(nullptr, textPtr, nullptr, nullptr, sel, 1);
}

/*
 * Step 8: a widget that starts exporting with selected text takes PRIMARY.
 * The window's owed <Configure> bindings and the previous owner's lost
 * command run meanwhile; false when they destroyed the widget.
 */
[[nodiscard]] bool ClaimSelection(ZqText *textPtr, bool wasExporting)
{
    // Just the change from not exporting to exporting matters. A widget that exported before keeps
    // whatever ownership it had.
    if (wasExporting || !ExportsSelection(textPtr)) {
	return true;
    }
    ZqTextIndex first, last;
    WidgetBounds(textPtr, &first, &last);
    ZqTextTagSearch search;
    ZqBTreeStartTagSearch(&first, &last, textPtr->selTagPtr, &search);
    // No tagged start and no toggle within the bounds means nothing is selected, so the present
    // owner of PRIMARY is left in peace.
    if (!ZqBTreeIsTagged(&first, textPtr->selTagPtr) && !ZqBTreeNextTag(&search)) {
	return true;
    }
    return TextOwnSelection(textPtr);
}

void TextBlinkCursor(void *clientData);

/*
 * The steps of TextApplyOptions after the options are set; false on
 * failure. Everything that can fail is checked first, so a failed
 * configuration leaves the shared undo settings, the undo stack, the line
 * range and the tab stops as they were.
 */
bool FinishConfiguration(Tcl_Interp *interp, ZqText *textPtr, int mask)
{
    if ((mask & kLineRange) && CheckLineRange(interp, textPtr) != TCL_OK) {
	return false;
    }
    ZqTextTabArray *tabs = nullptr;
    // The stops are parsed at each configuration, whatever the mask holds. An unset option leaves
    // tabs null, which replaces the old array below.
    if (textPtr->tabOptionPtr) {
	tabs = TextParseTabStops(interp, textPtr->win, textPtr->tabOptionPtr);
	if (tabs == nullptr) {
	    Tcl_AddErrorInfo(interp, "\n    (while processing -tabs option)");
	    return false;
	}
    }
    ZqSharedText *shared = textPtr->sharedTextPtr;
    // From here on nothing fails, so writing to the shared text is allowed. The settings go there
    // because the peers share one undo stack.
    shared->undo = textPtr->undo;
    shared->maxUndo = textPtr->maxUndo;
    shared->autoSeparators = textPtr->autoSeparators;
    ZqUndoSetMaxDepth(shared->undoStack, textPtr->maxUndo);
    Zq_SetBackgroundFromBorder(textPtr->win, textPtr->border);
    if (mask & kLineRange) {
	ApplyLineRange(textPtr);
    }
    // The old array is freed only now, when its replacement has been parsed. Freeing it earlier
    // would lose the stops when a bad -tabs value is refused.
    if (textPtr->tabArrayPtr) {
	Tcl_Free(textPtr->tabArrayPtr);
    }
    textPtr->tabArrayPtr = tabs;
    return true;
}

} // namespace

int TextApplyOptions(Tcl_Interp *interp, ZqText *textPtr, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    // Has to be read before Zq_SetOptions overwrites exportSelection; ClaimSelection needs the old
    // answer to notice the change.
    bool wasExporting = ExportsSelection(textPtr);
    Zq_SavedOptions saved;
    int mask = 0;
    if (Zq_SetOptions(interp, textPtr, textPtr->optionTable, objc, objv, textPtr->win,
		&saved, &mask)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    // Restoring puts back the option slots, the line range included through LineRestoreProc.
    // FinishConfiguration changes other state after its checks, so there is nothing more to undo.
    if (!FinishConfiguration(interp, textPtr, mask)) {
	Zq_RestoreSavedOptions(&saved);
	return TCL_ERROR;
    }
    PassSelectionOptions(textPtr);
    // The widget is gone at this point, so the saved values are freed rather than restored and the
    // remaining steps are skipped.
    if (!ClaimSelection(textPtr, wasExporting)) {
	Zq_FreeSavedOptions(&saved);
	return ZqTextDestroyedError(interp);
    }
    // Restarting the blink makes new on and off times, or a new -state, take effect at once
    // instead of after the pending timer. The old timer must go first, or two would run side by
    // side.
    if (textPtr->flags & ZQ_TEXT_GOT_FOCUS) {
	Tcl_DeleteTimerHandler(textPtr->insertBlinkHandler);
	textPtr->insertBlinkHandler = nullptr;
	TextBlinkCursor(textPtr);
    }
    // -width accepts 0 and negative numbers; they are stored as one character before the requested
    // size is computed from them.
    if (textPtr->width < 1) {
	textPtr->width = 1;
    }
    // The saved values are released before the geometry step, which comes last because it can run
    // bindings that destroy the widget.
    Zq_FreeSavedOptions(&saved);
    TextRecomputeGeometry(textPtr, mask);
    return TCL_OK;
}

/* ---- Geometry and tab stops ------------------------------------------------------ */

namespace {

int Pixels(ZqText *textPtr, Tcl_Obj *value)
{
    // Stays 0 when the value is null, the window is gone or the conversion fails; the null
    // interpreter keeps such a failure from leaving a message.
    int pixels = 0;
    if (value && textPtr->win) {
	Zq_GetPixelsFromObj(nullptr, textPtr->win, value, &pixels);
    }
    return ZqTextBoundPixels(pixels);
}

} // namespace

void TextRecomputeGeometry(ZqText *textPtr, int mask)
{
    Zq_FontMetrics fm;
    Zq_GetFontMetrics(textPtr->tkfont, &fm);
    int charWidth = Zq_TextWidth(textPtr->tkfont, "0", 1);
    // Kept at 1 or more, as the line height is below, so a font that reports no width or height
    // cannot reduce the requested text area to nothing.
    textPtr->charWidth = charWidth > 0 ? charWidth : 1;
    int lineHeight = fm.linespace > 0 ? fm.linespace : 1;
    // The tree holds heights based on the old line height, so its client range is reset, but just
    // when the value really changed.
    if (lineHeight != textPtr->lineHeight) {
	textPtr->lineHeight = lineHeight;
	ZqBTreeResetClientRange(textPtr, lineHeight);
    }
    int padX = Pixels(textPtr, textPtr->padXObj);
    int padY = Pixels(textPtr, textPtr->padYObj);
    int spacing1 = Pixels(textPtr, textPtr->spacing1Obj);
    int spacing3 = Pixels(textPtr, textPtr->spacing3Obj);
    int border = Pixels(textPtr, textPtr->borderWidthObj);
    int highlight = Pixels(textPtr, textPtr->highlightWidthObj);
    // The option has the pixel type yet counts lines here: a plain 24 means 24 lines.
    int lines = Pixels(textPtr, textPtr->heightObj);
    if (lines <= 0) {
	lines = 1;
    }
    // The frame and the padding stand on both sides. With highlight 1, border 1, padding 1 and 80
    // characters of 7 pixels, the width is 2 * 2 + 2 * 1 + 560 = 566. Each line adds the font's
    // line space plus spacing1 and spacing3; spacing2 plays no part.
    int frame = highlight + border;
    /* The manager may run bindings that destroy the widget: then nothing more. */
    if (!ZqRequestGeometry(textPtr->win,
		ZqSatAdd(2 * frame + 2 * padX, ZqSatMul(textPtr->charWidth, textPtr->width)),
		ZqSatAdd(2 * frame + 2 * padY, ZqSatMul(lines, spacing1 + fm.linespace + spacing3)))) {
	return;
    }
    // The grid is given in characters and lines, with the pixel size of one unit. When -setgrid is
    // off an earlier grid is withdrawn.
    if (textPtr->setGrid) {
	Zq_SetGrid(textPtr->win, textPtr->width, lines, textPtr->charWidth,
		textPtr->lineHeight);
    } else {
	Zq_UnsetGrid(textPtr->win);
    }
    /* Its <Configure> runs bindings at once, likewise. */
    Zq_SetInternalBorderEx(textPtr->win, frame + padX, frame + padX, frame + padY,
	    frame + padY);
    // Both tests are needed: TextCommandDeleted sets the flag before it destroys the window, and
    // DestroyNotified clears win.
    if (textPtr->win == nullptr || (textPtr->flags & ZQ_TEXT_DESTROYED)) {
	return;
    }
    RelayoutText(textPtr, mask);
}

void TextWorldChanged(void *instanceData)
{
    // The font's measures may have changed, so the call carries the geometry bit, as if a geometry
    // option had been set.
    TextRecomputeGeometry(static_cast<ZqText *>(instanceData), ZQ_TEXT_LINE_GEOMETRY);
}

namespace {

/* Frees the array and returns null: the common end of a failed parse. */
ZqTextTabArray *FailTabs(ZqTextTabArray *tabs)
{
    Tcl_Free(tabs);
    return nullptr;
}

// Looks at the first letter only, which is enough to tell the four alignment words from a
// distance: "center" starts with c, while "4c" starts with a digit and counts as a distance. An
// empty element is no alignment word.
bool IsAlignmentWord(const char *word)
{
    char c = word[0];
    return c == 'c' || c == 'l' || c == 'n' || c == 'r';
}

} // namespace

// Reads a list of distances, each with an optional alignment word after it, into one allocated
// block, which the caller owns and frees with Tcl_Free. Null means failure, with the message left
// in the interpreter. The first pass counts the distances to size the block, the second converts
// and checks them.
ZqTextTabArray *TextParseTabStops(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *stringPtr)
{
    // The position of a word becomes the tab's alignment, so the order must match the alignment
    // constants, of which ZQ_TEXT_TAB_LEFT is the default below.
    static const char *const alignments[] = {"left", "right", "center", "numeric", nullptr};
    Tcl_Size objc;
    Tcl_Obj **objv;
    if (Tcl_ListObjGetElements(interp, stringPtr, &objc, &objv) != TCL_OK) {
	return nullptr;
    }
    Tcl_Size count = 0;
    for (Tcl_Size i = 0; i < objc; i++) {
	if (!IsAlignmentWord(Tcl_GetString(objv[i]))) {
	    count++;
	}
    }
    // Room for one tab is kept even for an empty list. The header part is measured by offsetof,
    // since the tabs array ends the structure and extends past it.
    size_t size = offsetof(ZqTextTabArray, tabs) + sizeof(ZqTextTab) * (count > 0 ? count : 1);
    auto *tabs = static_cast<ZqTextTabArray *>(Tcl_Alloc(size));
    std::memset(tabs, 0, size);
    double previous = 0.0, current = 0.0;
    for (Tcl_Size i = 0; i < objc; i++) {
	int pixels;
	if (Zq_GetPixelsFromObj(interp, win, objv[i], &pixels) != TCL_OK) {
	    return FailTabs(tabs);
	}
	if (pixels <= 0) {
	    ZqSetError(interp, {"ZQ", "VALUE", "TAB_STOP"},
		    "tab stop \"%s\" is not at a positive distance", Tcl_GetString(objv[i]));
	    return FailTabs(tabs);
	}
	// Order is checked on the fractional distances, not the whole pixels, so two stops that land
	// on the same pixel are accepted as long as the second is truly larger.
	previous = current;
	if (Zq_GetDoublePixelsFromObj(interp, win, objv[i], &current) != TCL_OK) {
	    return FailTabs(tabs);
	}
	// The first stop has no predecessor to compare with; that it is positive was checked above.
	if (tabs->numTabs > 0 && current <= previous) {
	    ZqSetError(interp, {"ZQ", "VALUE", "TAB_STOP"},
		    "tabs must be monotonically increasing, but \"%s\" is smaller than or "
		    "equal to the previous tab",
		    Tcl_GetString(objv[i]));
	    return FailTabs(tabs);
	}
	ZqTextTab *tab = &tabs->tabs[tabs->numTabs++];
	tab->location = pixels;
	tab->alignment = ZQ_TEXT_TAB_LEFT;
	// A following element that starts with a letter is taken as this stop's alignment. Flags of 0
	// let unique abbreviations pass, so "r" means right, while an unknown word fails the whole
	// list.
	if (i + 1 < objc && Tcl_GetString(objv[i + 1])[0] != '\0'
		&& std::isalpha(static_cast<unsigned char>(Tcl_GetString(objv[i + 1])[0]))) {
	    if (Tcl_GetIndexFromObj(interp, objv[i + 1], alignments, "tab alignment", 0,
			&tab->alignment)
		    != TCL_OK) {
		return FailTabs(tabs);
	    }
	    // Skips the alignment word, so the loop goes on with the next distance.
	    i++;
	}
    }
    // Stops at 100 and 250 give a last tab of 250 and an increment of 150. With a single stop at
    // 100, previous is still 0, so the increment is 100.
    tabs->lastTab = current;
    tabs->tabIncrement = current - previous;
    return tabs;
}

/* ---- Blinking -------------------------------------------------------------------- */

namespace {

void TextBlinkCursor(void *clientData)
{
    auto *textPtr = static_cast<ZqText *>(clientData);
    // When called as a timer the token is spent, and TextApplyOptions clears it before calling; it
    // must not be left to be deleted again later.
    textPtr->insertBlinkHandler = nullptr;
    bool focused = textPtr->flags & ZQ_TEXT_GOT_FOCUS;
    bool blinks = ZqCursorBlinks(textPtr->insertOnTime, textPtr->insertOffTime);
    if (focused && textPtr->state == ZQ_TEXT_STATE_NORMAL && blinks) {
	// Flips the cursor and waits for the time that belongs to the new state: with 600 and 300 it
	// is shown for 600 ms, then hidden for 300 ms. The timer set here calls this function again.
	textPtr->flags ^= ZQ_TEXT_INSERT_ON;
	int delay = (textPtr->flags & ZQ_TEXT_INSERT_ON) ? textPtr->insertOnTime
							 : textPtr->insertOffTime;
	textPtr->insertBlinkHandler = Tcl_CreateTimerHandler(delay, TextBlinkCursor, textPtr);
    } else {
	// A cursor that does not blink needs no timer. There is nothing to draw when the widget has
	// focus, or shows no cursor without it, and the cursor is already on or the times would have
	// it blink. Otherwise it is turned on and drawn once.
	if ((focused || textPtr->insertUnfocussed == ZQ_TEXT_INSERT_NONE)
		&& ((textPtr->flags & ZQ_TEXT_INSERT_ON) || blinks)) {
	    return;
	}
	textPtr->flags |= ZQ_TEXT_INSERT_ON;
    }
    ZqTextIndex index;
    ZqTextMarkIndex(textPtr, textPtr->insertMarkPtr, &index);
    int x, y, w, h, charWidth = 0;
    // A nonzero result means the character at the cursor has no box on the screen, so there is
    // nothing to redraw.
    if (ZqTextCharBbox(textPtr, &index, &x, &y, &w, &h, &charWidth, nullptr) != 0) {
	return;
    }
    int insertWidth = Pixels(textPtr, textPtr->insertWidthObj);
    // The cursor is centred on the left edge of its character. With a width of 2 the redrawn area
    // starts at x - 1 and is 2 wide; a block cursor over a 7 pixel character takes 1 + 7 = 8.
    int half = insertWidth / 2;
    int width = textPtr->insertCursorType ? half + charWidth : insertWidth;
    RedrawTextRect(textPtr, x - half, y, width, h);
}

/* ---- Events and destruction ------------------------------------------------------ */

void FocusChanged(ZqText *textPtr, XEvent *eventPtr)
{
    int detail = eventPtr->xfocus.detail;
    // Other details, such as NotifyVirtual or NotifyPointer, do not give the focus to this window
    // or take it away, so they are ignored.
    if (detail != NotifyAncestor && detail != NotifyInferior && detail != NotifyNonlinear) {
	return;
    }
    Tcl_DeleteTimerHandler(textPtr->insertBlinkHandler);
    textPtr->insertBlinkHandler = nullptr;
    if (eventPtr->type == FocusIn) {
	// A newly focused cursor starts in the shown state, which is why the first timer below waits
	// for insertOnTime.
	textPtr->flags |= ZQ_TEXT_GOT_FOCUS | ZQ_TEXT_INSERT_ON;
	if (ZqCursorBlinks(textPtr->insertOnTime, textPtr->insertOffTime)) {
	    textPtr->insertBlinkHandler = Tcl_CreateTimerHandler(textPtr->insertOnTime,
		    TextBlinkCursor, textPtr);
	}
    } else {
	textPtr->flags &= ~(ZQ_TEXT_GOT_FOCUS | ZQ_TEXT_INSERT_ON);
    }
    // The selection has another background without focus, so it is redrawn, unless both options
    // hold the same border.
    if (textPtr->inactiveSelBorder != textPtr->selBorder) {
	RedrawTagRange(nullptr, textPtr, nullptr, nullptr, textPtr->selTagPtr, 1);
    }
    ZqTextIndex index, next;
    ZqTextMarkIndex(textPtr, textPtr->insertMarkPtr, &index);
    ZqTextIndexForwChars(textPtr, &index, 1, &next, ZQ_COUNT_INDICES);
    // Reports the one character at the insert mark as changed, so that the cursor there is redrawn
    // for the new focus state.
    ZqTextChanged(nullptr, textPtr, &index, &next);
    int highlight = Pixels(textPtr, textPtr->highlightWidthObj);
    if (highlight > 0) {
	RedrawTextRect(textPtr, 0, 0, highlight, highlight);
    }
}

/* Frees the shared text once its last widget is gone. */
void FreeSharedText(ZqText *textPtr, ZqSharedText *shared)
{
    // The tree goes first, before the tag and mark records in the tables are freed.
    ZqBTreeFree(shared->tree);
    Tcl_HashSearch search;
    for (Tcl_HashEntry *h = Tcl_FirstHashEntry(&shared->tagTable, &search); h;
	    h = Tcl_NextHashEntry(&search)) {
	TextFreeTag(textPtr, static_cast<ZqTextTag *>(Tcl_GetHashValue(h)));
    }
    Tcl_DeleteHashTable(&shared->tagTable);
    // DestroyNotified has already freed the widget's own insert and current marks, so this table
    // must not hold them, or they would be freed twice.
    for (Tcl_HashEntry *h = Tcl_FirstHashEntry(&shared->markTable, &search); h;
	    h = Tcl_NextHashEntry(&search)) {
	Tcl_Free(Tcl_GetHashValue(h));
    }
    Tcl_DeleteHashTable(&shared->markTable);
    ZqUndoFreeStack(shared->undoStack);
    Tcl_DeleteHashTable(&shared->windowTable);
    Tcl_DeleteHashTable(&shared->imageTable);
    if (shared->bindingTable) {
	Zq_DeleteBindingTable(shared->bindingTable);
    }
    Tcl_Free(shared);
}

void UnlinkPeer(ZqText *textPtr)
{
    ZqSharedText *shared = textPtr->sharedTextPtr;
    // Walking the links themselves, not the records, lets the head of the list be removed like any
    // other entry.
    for (ZqText **p = &shared->peers; *p; p = &(*p)->next) {
	if (*p == textPtr) {
	    *p = textPtr->next;
	    break;
	}
    }
    textPtr->next = nullptr;
}

/*
 * Clears the widget's selection options that its "sel" tag holds too, so
 * that they are freed once, with the tag. A widget whose creation failed
 * before the tag took them keeps them and frees them with its options.
 */
void DisownSelectionOptions(ZqText *textPtr)
{
    ZqTextTag *sel = textPtr->selTagPtr;
    if (sel == nullptr) {
	return;
    }
    // Matches by pointer, as PassSelectionOptions stored them. If neither field of the tag holds
    // the widget's value, the pointer stays and is freed with the options.
    if (sel->selBorder == textPtr->selBorder || sel->border == textPtr->selBorder) {
	textPtr->selBorder = nullptr;
    }
    if (sel->borderWidthObj == textPtr->selBorderWidthObj) {
	textPtr->selBorderWidthObj = nullptr;
    }
    if (sel->selFgColor == textPtr->selFgColorPtr || sel->fgColor == textPtr->selFgColorPtr) {
	textPtr->selFgColorPtr = nullptr;
    }
}

void DestroyNotified(ZqText *textPtr)
{
    // Must run before Zq_FreeConfigOptions, which would otherwise free values that the tag still
    // holds and frees later.
    DisownSelectionOptions(textPtr);
    if (textPtr->setGrid) {
	Zq_UnsetGrid(textPtr->win);
    }
    // The flag keeps the options from being freed a second time if they were released earlier.
    if (!(textPtr->flags & ZQ_TEXT_OPTIONS_FREED)) {
	Zq_FreeConfigOptions(textPtr, textPtr->optionTable, textPtr->win);
    }
    textPtr->flags |= ZQ_TEXT_OPTIONS_FREED | ZQ_TEXT_DESTROYED;

    ZqTextFreeDInfo(textPtr);
    ZqSharedText *shared = textPtr->sharedTextPtr;
    UnlinkPeer(textPtr);
    // The tag and the marks are removed while sharedTextPtr and its tree still exist; the count
    // below may drop to 0 and free both.
    TextRemoveTag(textPtr, textPtr->selTagPtr);
    textPtr->selTagPtr = nullptr;
    ZqBTreeRemoveSegment(textPtr->insertMarkPtr, textPtr->insertMarkPtr->body.mark.linePtr);
    Tcl_Free(textPtr->insertMarkPtr);
    textPtr->insertMarkPtr = nullptr;
    ZqBTreeRemoveSegment(textPtr->currentMarkPtr, textPtr->currentMarkPtr->body.mark.linePtr);
    Tcl_Free(textPtr->currentMarkPtr);
    textPtr->currentMarkPtr = nullptr;

    if (--shared->refCount == 0) {
	FreeSharedText(textPtr, shared);
    } else {
	// Other peers still use the text, so this widget alone is withdrawn from the tree and from the
	// embedded windows.
	ZqBTreeDropClient(shared->tree, textPtr);
	ZqTextEmbWinDropPeer(textPtr);
    }
    /* A peer destroyed later frees the shared text: a destroyed widget
     * that is still held (an undo replaying through a peer) must not see it. */
    textPtr->sharedTextPtr = nullptr;

    if (textPtr->tabArrayPtr) {
	Tcl_Free(textPtr->tabArrayPtr);
	textPtr->tabArrayPtr = nullptr;
    }
    Tcl_DeleteTimerHandler(textPtr->insertBlinkHandler);
    textPtr->insertBlinkHandler = nullptr;
    ZqTextCancelSync(textPtr);
    TextDropOwedEvents(textPtr);
    // Marks the record as windowless for code that still holds it: Pixels then gives 0, and
    // TextRecomputeGeometry and TextSelectionLost test for it.
    textPtr->win = nullptr;
    // Deleting the command calls TextCommandDeleted, which returns early because ZQ_TEXT_DESTROYED
    // is set. When the destruction began with the command instead, widgetCmd is already null and
    // nothing is deleted twice.
    if (Tcl_Command command = textPtr->widgetCmd) {
	textPtr->widgetCmd = nullptr;
	Tcl_DeleteCommandFromToken(textPtr->interp, command);
    }
    if (textPtr->afterSyncCmd) {
	Tcl_DecrRefCount(textPtr->afterSyncCmd);
	textPtr->afterSyncCmd = nullptr;
    }
    if (textPtr->debugPending) {
	Tcl_DecrRefCount(textPtr->debugPending);
	textPtr->debugPending = nullptr;
    }
    // Copied out because TextRelease may free the record, and the interpreter is still needed
    // afterwards.
    Tcl_Interp *interp = textPtr->interp;
    TextRelease(textPtr);
    ZqTextDestroyLeftWindows(interp, TCL_OK);
}

void ConfigureNotified(ZqText *textPtr)
{
    Zq_Window *win = textPtr->win;
    // A window that only moved keeps its layout.
    if (Zq_Width(win) == textPtr->prevWidth && Zq_Height(win) == textPtr->prevHeight) {
	return;
    }
    // Line breaks depend on the width alone, so a change of height is relaid out without the
    // geometry bit.
    int mask = Zq_Width(win) != textPtr->prevWidth ? ZQ_TEXT_LINE_GEOMETRY : 0;
    RelayoutText(textPtr, mask);
    textPtr->prevWidth = Zq_Width(win);
    textPtr->prevHeight = Zq_Height(win);
}

void TextWindowEventProc(void *clientData, XEvent *eventPtr)
{
    auto *textPtr = static_cast<ZqText *>(clientData);
    switch (eventPtr->type) {
    case Expose:
	RedrawTextRect(textPtr, eventPtr->xexpose.x, eventPtr->xexpose.y,
		eventPtr->xexpose.width, eventPtr->xexpose.height);
	break;
    case ConfigureNotify:
	ConfigureNotified(textPtr);
	/* The handler's last act. */
	static_cast<void>(ZqTextDebugFlush(textPtr));
	break;
    case FocusIn:
    case FocusOut:
	FocusChanged(textPtr, eventPtr);
	break;
    case DestroyNotify:
	DestroyNotified(textPtr);
	break;
    default:
	break;
    }
}

/* The widget command went away (renamed to ""): the window goes too. */
void TextCommandDeleted(void *clientData)
{
    auto *textPtr = static_cast<ZqText *>(clientData);
    // Constructed first, so its destructor runs after the other statements have finished with the
    // record, on both ways out.
    ZqRecordCommandGone gone(textPtr);
    textPtr->widgetCmd = nullptr;
    // DestroyNotified is deleting the command itself; the window is already going, and destroying
    // it here would start over.
    if (textPtr->flags & ZQ_TEXT_DESTROYED) {
	return;
    }
    if (textPtr->setGrid) {
	Zq_UnsetGrid(textPtr->win);
    }
    // Set before the window is destroyed, so that code running meanwhile sees the widget as gone.
    // DestroyNotified does not test this flag and still does its full cleanup.
    textPtr->flags |= ZQ_TEXT_DESTROYED;
    Zq_DestroyWindow(textPtr->win);
}

} // namespace

/* ---- Reference counting ------------------------------------------------------------ */

void TextHold(ZqText *textPtr)
{
    // Keeps the record, not the widget: while it is held, DestroyNotified may still run and leave
    // win and sharedTextPtr null, so holders must test them. Each hold needs one TextRelease.
    textPtr->refCount++;
}

namespace {

void FreeTextRecord(void *memPtr)
{
    auto *textPtr = static_cast<ZqText *>(memPtr);
    // DestroyNotified has released the other parts by now; this array lasts as long as the record.
    Tcl_Free(textPtr->curTagArrayPtr);
    Tcl_Free(textPtr);
}

} // namespace

/* The last reference frees the record once its command's delete procedure has run too. */
Tcl_Size TextRelease(ZqText *textPtr)
{
    // The count is copied first, so returning it does not read a record that may have been freed.
    Tcl_Size count = --textPtr->refCount;
    if (count == 0) {
	ZqEventuallyFreeRecord(textPtr, FreeTextRecord);
    }
    return count;
}

/* ---- Selection ---------------------------------------------------------------------- */

namespace {

/* Copies the unelided characters of [pos, rangeEnd) into the buffer, moving pos. */
Tcl_Size CopySelectedRun(ZqText *textPtr, ZqTextIndex *pos, const ZqTextIndex &rangeEnd,
	char *buffer, Tcl_Size room)
{
    Tcl_Size copied = 0;
    while (copied < room && ZqTextIndexCompare(pos, &rangeEnd) < 0) {
	Tcl_Size offset;
	ZqTextSegment *seg = ZqTextIndexSegment(pos, &offset);
	// Three limits apply in turn. With a segment of 10 bytes entered at offset 3, 7 remain; if the
	// range ends 4 bytes on, 4 are taken; with room for 2, just 2 are.
	Tcl_Size take = seg->size - offset;
	// Byte indices compare within one line only, so the range end limits the piece just when both
	// are on the same line.
	if (pos->linePtr == rangeEnd.linePtr && take > rangeEnd.byteIndex - pos->byteIndex) {
	    take = rangeEnd.byteIndex - pos->byteIndex;
	}
	if (take > room - copied) {
	    take = room - copied;
	}
	// Elided text and segments without characters are stepped over: the position moves on, but the
	// buffer and the count do not.
	if (seg->typePtr == &zqTextCharType && !ZqTextIndexElided(textPtr, pos, nullptr)) {
	    std::memcpy(buffer + copied, ZqSegChars(seg) + offset, take);
	    copied += take;
	}
	ZqTextIndexForwBytes(textPtr, pos, take, pos);
    }
    return copied;
}

} // namespace

// Hands out the selected text piece by piece. The position reached is kept in selIndex between
// calls, so the offset is not used to find the place and the pieces must be asked for in order. A
// selection of 9000 plain bytes with maxBytes 4000 comes as 4000, 4000 and 1000. The result is -1
// when there is nothing to offer.
Tcl_Size TextFetchSelection(void *clientData, Tcl_Size offset, char *buffer, Tcl_Size maxBytes)
{
    auto *textPtr = static_cast<ZqText *>(clientData);
    // The shared text is null once the widget is destroyed, while a held record may still exist.
    if (!ExportsSelection(textPtr) || textPtr->sharedTextPtr == nullptr) {
	return -1;
    }
    ZqTextIndex first, last;
    WidgetBounds(textPtr, &first, &last);
    // Offset 0 begins a new transfer: it returns to the widget's first position and lifts an
    // earlier abort.
    if (offset == 0) {
	textPtr->selIndex = first;
	textPtr->abortSelections = 0;
    } else if (textPtr->abortSelections) {
	return 0;
    }
    ZqTextTag *sel = textPtr->selTagPtr;
    Tcl_Size count = 0;
    while (count < maxBytes) {
	ZqTextTagSearch search;
	ZqBTreeStartTagSearch(&textPtr->selIndex, &last, sel, &search);
	// Outside a selected range the next toggle is where one begins; if there is none, the transfer
	// is complete. Inside a range, copying goes on from where the last call stopped.
	if (!ZqBTreeIsTagged(&textPtr->selIndex, sel)) {
	    if (!ZqBTreeNextTag(&search)) {
		if (offset == 0 && count == 0) {
		    return -1;
		}
		break;
	    }
	    textPtr->selIndex = search.curIndex;
	}
	// The position is inside a selected range here, so a toggle that ends it has to follow. Its
	// absence means the tree is inconsistent.
	if (!ZqBTreeNextTag(&search)) {
	    Tcl_Panic("TextFetchSelection couldn't find end of range");
	}
	ZqTextIndex rangeEnd = search.curIndex;
	count += CopySelectedRun(textPtr, &textPtr->selIndex, rangeEnd, buffer + count,
		maxBytes - count);
	// Stopping short of the range's end means no room is left. A run that was elided throughout
	// does reach its end, and the loop goes on to the next range.
	if (ZqTextIndexCompare(&textPtr->selIndex, &rangeEnd) < 0) {
	    break; /* the buffer is full */
	}
    }
    // The count can equal maxBytes, so the buffer must have room for one byte more than that.
    buffer[count] = '\0';
    return count;
}

/*
 * Takes PRIMARY for the widget. The window's owed <Configure> bindings and
 * the previous owner's lost command run meanwhile; false when they destroyed
 * the widget.
 */
bool TextOwnSelection(ZqText *textPtr)
{
    // Set up before the call that can run scripts, so that it can tell afterwards whether the
    // widget survived.
    ZqTextWatch watch(textPtr);
    Zq_OwnSelection(textPtr->win, XA_PRIMARY, TextSelectionLost, textPtr);
    if (watch.Left() == ZqTextLeft::kGone) {
	return false;
    }
    // Set after the check, so a destroyed widget is not marked as owner. TextSelectionLost clears
    // it.
    textPtr->flags |= ZQ_TEXT_GOT_SELECTION;
    return true;
}

void TextSelectionLost(void *clientData)
{
    auto *textPtr = static_cast<ZqText *>(clientData);
    if (textPtr->win && Zq_AlwaysShowSelection(textPtr->win)) {
	// A widget that no longer exports keeps its selected text when another owner takes PRIMARY,
	// and sends no event.
	if (!ExportsSelection(textPtr)) {
	    return;
	}
	ZqTextIndex first, last;
	WidgetBounds(textPtr, &first, &last);
	// The redraw is asked for while the range is still tagged; after the tag is taken off, the
	// next call, there would be no tagged text to find.
	RedrawTagRange(nullptr, textPtr, &first, &last, textPtr->selTagPtr, 1);
	ZqBTreeTagRange(&first, &last, textPtr->selTagPtr, 0);
    }
    // Sent after the tag has been removed, so bindings on the event see the selection as it now
    // is.
    TextSendSelectionEvent(textPtr);
    textPtr->flags &= ~ZQ_TEXT_GOT_SELECTION;
}

void TextSendSelectionEvent(ZqText *textPtr)
{
    TextSendVirtualEvent(textPtr, "Selection");
}

/* ---- Entry points -------------------------------------------------------------------- */

int TextMakeWidget(ZqSharedText *sharedTextPtr, Zq_Window *win, Tcl_Interp *interp,
	const ZqText *parent, Tcl_Size objc, Tcl_Obj *const objv[])
{
    // The path is objv[1] and the options start at objv[2], so each caller has to arrange its
    // arguments that way.
    Zq_Window *newWin = Zq_CreateWindowFromPath(interp, win, Tcl_GetString(objv[1]), nullptr);
    if (newWin == nullptr || ZqSetNewWindowClass(interp, newWin, "Text") != TCL_OK) {
	return TCL_ERROR;
    }
    /* The delete traces of a command of the name run now, while nothing is made. */
    std::string path = Zq_PathName(newWin);
    if (!ZqClearCommandName(interp, path.c_str(), newWin)) {
	return TCL_ERROR;
    }
    /* A peer's text may have gone with a script the class or a trace ran
     * (the caller holds its record). */
    if (parent != nullptr && (parent->win == nullptr || (parent->flags & ZQ_TEXT_DESTROYED))) {
	Zq_DestroyWindow(newWin);
	return ZqWidgetGoneError(interp, path.c_str());
    }
    // The steps up to here can fail without leaving a record behind. From this point the cleanup
    // of the record belongs to the window's destroy handler.
    ZqText *textPtr = NewWidgetRecord(sharedTextPtr, newWin, interp, parent);
    if (textPtr == nullptr) {
	return TCL_ERROR;
    }
    CompleteWidgetRecord(textPtr, interp);
    /* Applying the options may run scripts, which may destroy the window. */
    ZqPreserved keepWin(newWin);
    // Defaults go in first, then the caller's options on top, through the same path that a later
    // configuration takes.
    int code = Zq_InitOptions(interp, textPtr, textPtr->optionTable, newWin);
    if (code == TCL_OK) {
	code = TextApplyOptions(interp, textPtr, objc - 2, objv + 2);
    }
    // The window's own flag is read, not the widget record, because scripts run by the options may
    // have destroyed the widget.
    return ZqNewWidgetResult(interp, code, newWin, !(newWin->flags & ZQ_ALREADY_DEAD), objv[1]);
}

int ZqTextCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "pathName ?-option value ...?");
	return TCL_ERROR;
    }
    /*
     * The class's bindings load now, before anything exists: loading sources
     * a file through "source", which a script may have redefined.
     */
    {
	// The inner block ends the guard before the widget is made. The class name must match the one
	// TextMakeWidget gives the window.
	ZqScriptGuard guard(interp);
	guard.LoadClass(Zq_GetUid("Text"));
	if (!guard.InterpAlive()) {
	    return ZqWidgetGoneError(interp, Tcl_GetString(objv[1]));
	}
    }
    /* The main window may have gone with the loading. */
    Zq_Window *mainWin = Zq_MainWindow(interp);
    if (mainWin == nullptr) {
	return TCL_ERROR;
    }
    // A null shared text and a null parent ask for a widget with a new text of its own.
    return TextMakeWidget(nullptr, mainWin, interp, nullptr, objc, objv);
}
