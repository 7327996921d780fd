/*
 * entry_cmds.cc --
 *
 *	The subcommands the themed entry, combobox and spinbox share: bbox,
 *	delete, get, icursor, index, insert, selection, validate and xview.
 *	Each gets the record and the words counted from the widget path.
 */

#include "entry.h"
#include "package.h"

#include "../core/subcommand.h"

#include <string>

namespace {

ZqsEntry *Entry(void *record)
{
    return static_cast<ZqsEntry *>(record);
}

// Insertion and deletion need both state bits clear. Selecting is looser: the range subcommand
// tests the disabled bit alone, so text in a readonly widget can still be selected.
bool Editable(const ZqsEntry *entry)
{
    return !(entry->core.state & (ZQS_STATE_DISABLED | ZQS_STATE_READONLY));
}

int SelectionClearCommand(void *record, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 3, objv, nullptr);
	return TCL_ERROR;
    }
    ZqsEntry *entry = Entry(record);
    // Both ends go to -1 together, so SelectionPresentCommand and the drawing code need to test
    // selectFirst alone. There is no state test, so clearing works in a disabled widget too.
    entry->selectFirst = entry->selectLast = -1;
    Zqs_RedisplayWidget(&entry->core);
    return TCL_OK;
}

int SelectionPresentCommand(void *record, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 3, objv, nullptr);
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(Entry(record)->selectFirst >= 0));
    return TCL_OK;
}

int SelectionRangeCommand(void *record, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc != 5) {
	Tcl_WrongNumArgs(interp, 3, objv, "start end");
	return TCL_ERROR;
    }
    ZqsEntry *entry = Entry(record);
    Tcl_WideInt start, end;
    // Both indices are parsed before the state is tested, so a bad index is an error even in a
    // disabled widget, where a good one is silently ignored.
    if (ZqsEntryParseIndex(interp, entry, objv[3], &start) != TCL_OK
	    || ZqsEntryParseIndex(interp, entry, objv[4], &end) != TCL_OK) {
	return TCL_ERROR;
    }
    if (entry->core.state & ZQS_STATE_DISABLED) {
	return TCL_OK;
    }
    // The range is half open: 2 and 5 select characters 2, 3 and 4. Equal or reversed ends are not
    // swapped but remove the selection, so 5 and 2 leave nothing selected.
    if (start < end) {
	entry->selectFirst = start;
	entry->selectLast = end;
	// The new ends must be stored first, because the claim depends on the entry having a
	// selection.
	ZqsEntryClaimSelection(entry);
    } else {
	entry->selectFirst = entry->selectLast = -1;
    }
    Zqs_RedisplayWidget(&entry->core);
    return TCL_OK;
}

} // namespace

const Zqs_Ensemble zqsEntrySelectionCommands[] = {
	{"clear", SelectionClearCommand, nullptr},
	{"present", SelectionPresentCommand, nullptr},
	{"range", SelectionRangeCommand, nullptr},
	{nullptr, nullptr, nullptr},
};

int ZqsEntryBboxCommand(void *record, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(interp, objc, objv, 3, 3, "index") != TCL_OK) {
	return TCL_ERROR;
    }
    ZqsEntry *entry = Entry(record);
    Tcl_WideInt index;
    if (ZqsEntryParseIndex(interp, entry, objv[2], &index) != TCL_OK) {
	return TCL_ERROR;
    }
    /* The origin must be current: lay out now when a redisplay is pending. */
    Zqs_UpdateScrollInfo(entry->xscrollHandle);
    // The end position has no character of its own, so the box of the last character stands in:
    // with five characters, index 5 becomes 4. In an empty entry the index stays 0.
    if (index == entry->numChars && index > 0) {
	index--;
    }
    // These zeros remain when no text layout can be made yet, and the reply is then the layout
    // origin with an empty size.
    int x = 0, y = 0, w = 0, h = 0;
    if (Zq_TextLayout *layout = ZqsEntryTextLayout(entry)) {
	Zq_CharBbox(layout, static_cast<Tcl_Size>(index), &x, &y, &w, &h);
    }
    // The box is relative to the text layout; adding the origin turns it into window coordinates,
    // scrolling included.
    Tcl_SetObjResult(interp, ZqNewIntList({x + entry->layoutX, y + entry->layoutY, w, h}));
    return TCL_OK;
}

int ZqsEntryDeleteCommand(void *record, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(interp, objc, objv, 3, 4, "firstIndex ?lastIndex?") != TCL_OK) {
	return TCL_ERROR;
    }
    ZqsEntry *entry = Entry(record);
    Tcl_WideInt first, last;
    if (ZqsEntryParseIndex(interp, entry, objv[2], &first) != TCL_OK) {
	return TCL_ERROR;
    }
    // A single index means one character. At the end position this makes last one more than
    // numChars, and it is handed on without clamping.
    if (objc == 3) {
	last = first + 1;
    } else if (ZqsEntryParseIndex(interp, entry, objv[3], &last) != TCL_OK) {
	return TCL_ERROR;
    }
    // A reversed range or a widget that can't be edited is a silent success, not an error. Equal
    // ends pass this test and reach ZqsEntryDelete as an empty range.
    if (last < first || !Editable(entry)) {
	return TCL_OK;
    }
    return ZqsEntryDelete(entry, first, last);
}

int ZqsEntryGetCommand(void *record, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 2, objv, nullptr);
	return TCL_ERROR;
    }
    ZqsEntry *entry = Entry(record);
    // The reply is built from the text and not from the display string, so a -show mask does not
    // affect it.
    Tcl_SetObjResult(interp, Tcl_NewStringObj(entry->text, static_cast<Tcl_Size>(entry->numBytes)));
    return TCL_OK;
}

int ZqsEntryICursorCommand(void *record, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(interp, objc, objv, 3, 3, "pos") != TCL_OK) {
	return TCL_ERROR;
    }
    ZqsEntry *entry = Entry(record);
    // The parser writes straight into the record. Editable is not asked, so the cursor can be
    // moved in a disabled or readonly widget, although the display draws it in neither state.
    if (ZqsEntryParseIndex(interp, entry, objv[2], &entry->insertPos) != TCL_OK) {
	return TCL_ERROR;
    }
    Zqs_RedisplayWidget(&entry->core);
    return TCL_OK;
}

int ZqsEntryIndexCommand(void *record, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(interp, objc, objv, 3, 3, "string") != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_WideInt index;
    if (ZqsEntryParseIndex(interp, Entry(record), objv[2], &index) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Tcl_NewWideIntObj(index));
    return TCL_OK;
}

int ZqsEntryInsertCommand(void *record, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(interp, objc, objv, 4, 4, "index text") != TCL_OK) {
	return TCL_ERROR;
    }
    ZqsEntry *entry = Entry(record);
    Tcl_WideInt index;
    if (ZqsEntryParseIndex(interp, entry, objv[2], &index) != TCL_OK) {
	return TCL_ERROR;
    }
    // This comes after the index is parsed, so a malformed index is reported in each state, while
    // a good one in a disabled or readonly widget does nothing.
    if (!Editable(entry)) {
	return TCL_OK;
    }
    return ZqsEntryInsert(entry, index, Tcl_GetString(objv[3]));
}

int ZqsEntryValidateCommand(void *record, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 2, objv, nullptr);
	return TCL_ERROR;
    }
    ZqsEntry *entry = Entry(record);
    /* A copy: the validation script may replace the text it is asked about. */
    std::string text(entry->text, static_cast<size_t>(entry->numBytes));
    // No edit is under way, hence index -1 and count 0; the current text is itself the proposed
    // value.
    int code = ZqsEntryValidate(entry, text.c_str(), -1, 0, ZQS_REASON_FORCED);
    // There are three outcomes. A script error goes to the caller and leaves the invalid bit as
    // this procedure found it; TCL_OK clears the bit; any other code sets it. A refusal is
    // therefore reported as a false result, not as a Tcl error.
    if (code == TCL_ERROR) {
	return TCL_ERROR;
    }
    if (code == TCL_OK) {
	Zqs_ChangeWidgetState(&entry->core, 0, ZQS_STATE_INVALID);
    } else {
	Zqs_ChangeWidgetState(&entry->core, ZQS_STATE_INVALID, 0);
    }
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(code == TCL_OK));
    return TCL_OK;
}

int ZqsEntryXviewCommand(void *record, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    ZqsEntry *entry = Entry(record);
    // Three words are the form with an index, which scrolls to that character. Other word counts
    // go to the general scroll command, which also deals with wrong arguments.
    if (objc == 3) {
	Tcl_WideInt index;
	if (ZqsEntryParseIndex(interp, entry, objv[2], &index) != TCL_OK) {
	    return TCL_ERROR;
	}
	Zqs_ScrollTo(entry->xscrollHandle, index, 1);
	return TCL_OK;
    }
    return Zqs_ScrollviewCommand(interp, objc, objv, entry->xscrollHandle);
}
