/*
 * combobox.cc --
 *
 *	The themed combobox and spinbox: entries with a list of values and the
 *	subcommands current and set. Their drop-down list and stepping are
 *	done by the script library; here the options are only stored and
 *	-values is checked to be a list.
 */

#include "entry.h"
#include "package.h"

#include "../core/errors.h"
#include "../core/script_guard.h"
#include "../core/preserve.h"
#include "../core/value_objs.h"

#include <cstddef>
#include <cstring>

namespace {

// Both widgets extend an entry by placing a ZqsEntry at the start of their own record, so entry
// functions and the chained entry option table work on the same pointer. Creation runs an
// Initialize hook, and option changes pass through a Configure hook that checks the list before
// handing over to the entry. Changes of text by set or current go through ZqsEntryCommitText. The
// combobox also remembers an index, which is a hint checked against the text when current is
// queried, so other ways of editing need not update it.
struct ZqsCombobox {
    ZqsEntry entry;
    Tcl_Obj *postCommandObj;
    Tcl_Obj *valuesObj;
    Tcl_Obj *heightObj;
    Tcl_WideInt currentIndex; /* -1: the text is not known to be one of the values */
};

// The entry must stay first, because SetCommand and the entry functions receive the record pointer
// and treat it as a ZqsEntry. The numeric fields hold parsed option values, while the Tcl_Obj
// fields hold the option objects themselves.
struct ZqsSpinbox {
    ZqsEntry entry;
    Tcl_Obj *valuesObj;
    double fromValue;
    double toValue;
    double increment;
    Tcl_Obj *formatObj;
    int wrap;
    Tcl_Obj *commandObj;
};

#define COMBO_OFFSET(field) static_cast<Tcl_Size>(offsetof(ZqsCombobox, field))
#define SPIN_OFFSET(field) static_cast<Tcl_Size>(offsetof(ZqsSpinbox, field))

// String options store their object, so the second offset is -1. The end row chains to the entry's
// table, whose offsets fit this record because the entry is at offset zero.
const Zq_OptionSpec comboboxOptionSpecs[] = {
	{ZQ_OPTION_STRING, "-height", "height", "Height", "10",
		COMBO_OFFSET(heightObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_STRING, "-postcommand", "postCommand", "PostCommand", "",
		COMBO_OFFSET(postCommandObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_STRING, "-values", "values", "Values", "",
		COMBO_OFFSET(valuesObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, -1, 0, zqsEntryOptionSpecs, 0},
};

// The double and boolean rows are the reverse of the string rows: the object offset is -1 and the
// parsed value goes into the field, whose C type must match the option type (double, or int for
// -wrap).
const Zq_OptionSpec spinboxOptionSpecs[] = {
	{ZQ_OPTION_STRING, "-values", "values", "Values", "",
		SPIN_OFFSET(valuesObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_DOUBLE, "-from", "from", "From", "0.0",
		-1, SPIN_OFFSET(fromValue), 0, nullptr, 0},
	{ZQ_OPTION_DOUBLE, "-to", "to", "To", "0.0",
		-1, SPIN_OFFSET(toValue), 0, nullptr, 0},
	{ZQ_OPTION_DOUBLE, "-increment", "increment", "Increment", "1.0",
		-1, SPIN_OFFSET(increment), 0, nullptr, 0},
	{ZQ_OPTION_STRING, "-format", "format", "Format", "",
		SPIN_OFFSET(formatObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_STRING, "-command", "command", "Command", "",
		SPIN_OFFSET(commandObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_BOOLEAN, "-wrap", "wrap", "Wrap", "0",
		-1, SPIN_OFFSET(wrap), 0, nullptr, 0},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, -1, 0, zqsEntryOptionSpecs, 0},
};

/* ---- Lifecycle ------------------------------------------------------------------------ */

void ComboboxInitialize(Tcl_Interp *interp, void *record)
{
    auto *cb = static_cast<ZqsCombobox *>(record);
    // Zero is a valid index, so the unknown state has to be set explicitly.
    cb->currentIndex = -1;
    Zqs_TrackElementState(&cb->entry.core);
    ZqsEntryInitialize(interp, record);
}

/*
 * Makes sure the theme in use has the spinbox's elements; a failure is
 * reported later. The hook is a script: when it destroyed the window
 * (which the widget core holds) nothing more is set up, and the core takes
 * the widget back.
 */
void SpinboxInitialize(Tcl_Interp *interp, void *record)
{
    auto *sb = static_cast<ZqsSpinbox *>(record);
    Zq_Window *win = sb->entry.core.win;
    ZqScriptGuard guard(interp, win);
    guard.ReportError(guard.Eval("zqs::wideSpinbox::CondMakeElements"));
    // Clears what the script left in the interpreter, so that it does not show up as the result of
    // creating the widget.
    Tcl_ResetResult(interp);
    if (!guard.WindowAlive()) {
	return;
    }
    Zqs_TrackElementState(&sb->entry.core);
    ZqsEntryInitialize(interp, record);
}

// Returns TCL_OK for a null object. Otherwise the length is discarded and the call serves to parse
// the value as a list, leaving Tcl's message in interp when that fails, for example on an
// unmatched open brace.
int CheckValuesList(Tcl_Interp *interp, Tcl_Obj *values)
{
    Tcl_Size length;
    return values ? Tcl_ListObjLength(interp, values, &length) : TCL_OK;
}

int ComboboxConfigure(Tcl_Interp *interp, void *record, int mask)
{
    // The list is checked first, so a malformed -values is rejected before the entry acts on the
    // new options.
    if (CheckValuesList(interp, static_cast<ZqsCombobox *>(record)->valuesObj) != TCL_OK) {
	return TCL_ERROR;
    }
    return ZqsEntryConfigure(interp, record, mask);
}

int SpinboxConfigure(Tcl_Interp *interp, void *record, int mask)
{
    if (CheckValuesList(interp, static_cast<ZqsSpinbox *>(record)->valuesObj) != TCL_OK) {
	return TCL_ERROR;
    }
    return ZqsEntryConfigure(interp, record, mask);
}

/* ---- current and set ------------------------------------------------------------------ */

/* The index of the first value equal to the text, or -1. */
Tcl_WideInt FindText(ZqsCombobox *cb, Tcl_Size count, Tcl_Obj **values)
{
    // The comparison is exact and case-sensitive, and with duplicates the lowest index wins. A
    // count of zero never touches values, which may then be null.
    for (Tcl_Size i = 0; i < count; i++) {
	if (std::strcmp(Tcl_GetString(values[i]), cb->entry.text) == 0) {
	    return i;
	}
    }
    return -1;
}

// Without an argument, reports the index of the text in the list; with one, selects that value. A
// null -values leaves count at zero, so a query gives an empty result and a selection is out of
// range.
int CurrentCommand(void *record, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc > 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "?newIndex?");
	return TCL_ERROR;
    }
    auto *cb = static_cast<ZqsCombobox *>(record);
    Tcl_Size count = 0;
    Tcl_Obj **values = nullptr;
    if (cb->valuesObj
	    && Tcl_ListObjGetElements(interp, cb->valuesObj, &count, &values) != TCL_OK) {
	return TCL_ERROR;
    }
    if (objc == 2) {
	Tcl_WideInt i = cb->currentIndex;
	// The bounds tests must come before values[i], since the list may have shrunk since the index
	// was stored. A remembered index that still matches is kept even among duplicates: with values
	// "a b a", after "current 2" a query answers 2, while a fresh search would answer 0.
	if (i < 0 || i >= count || std::strcmp(Tcl_GetString(values[i]), cb->entry.text) != 0) {
	    cb->currentIndex = i = FindText(cb, count, values);
	}
	// No match is reported as an empty string, not as -1.
	Tcl_SetObjResult(interp, i < 0 ? Tcl_NewObj() : Tcl_NewWideIntObj(i));
	return TCL_OK;
    }
    Tcl_WideInt index;
    // The second argument is what "end" stands for: 2 with three values, and -1 with an empty
    // list, which the range test below then rejects.
    if (ZqGetIntForIndex(objv[2], static_cast<Tcl_WideInt>(count) - 1, 0, &index) != TCL_OK) {
	ZqSetError(interp, {"ZQS", "COMBOBOX", "IDX_VALUE"}, "bad index \"%s\"",
		Tcl_GetString(objv[2]));
	return TCL_ERROR;
    }
    if (index < 0 || index >= count) {
	ZqSetError(interp, {"ZQS", "COMBOBOX", "IDX_RANGE"}, "index \"%s\" out of range",
		Tcl_GetString(objv[2]));
	return TCL_ERROR;
    }
    // Stored before the commit. If the text ends up different, the next query sees the mismatch
    // and searches again.
    cb->currentIndex = index;
    /* The list may go away when the linked variable's trace reconfigures the widget. */
    Tcl_Obj *value = values[index];
    Tcl_IncrRefCount(value);
    int code = ZqsEntryCommitText(&cb->entry, Tcl_GetString(value));
    Tcl_DecrRefCount(value);
    return code;
}

// Shared by both widgets. The value need not be in the list, and a combobox's remembered index is
// left alone, to be verified by the next current query.
int SetCommand(void *record, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "value");
	return TCL_ERROR;
    }
    return ZqsEntryCommitText(static_cast<ZqsEntry *>(record), Tcl_GetString(objv[2]));
}

// A row has either a function or, as for selection, a nested table of subcommands; the null row
// ends the table.
const Zqs_Ensemble comboboxCommands[] = {
	{"bbox", ZqsEntryBboxCommand, nullptr},
	{"cget", Zqs_WidgetCgetCommand, nullptr},
	{"configure", Zqs_WidgetConfigureCommand, nullptr},
	{"current", CurrentCommand, nullptr},
	{"delete", ZqsEntryDeleteCommand, nullptr},
	{"get", ZqsEntryGetCommand, nullptr},
	{"icursor", ZqsEntryICursorCommand, nullptr},
	{"identify", Zqs_WidgetIdentifyCommand, nullptr},
	{"index", ZqsEntryIndexCommand, nullptr},
	{"insert", ZqsEntryInsertCommand, nullptr},
	{"instate", Zqs_WidgetInstateCommand, nullptr},
	{"selection", nullptr, zqsEntrySelectionCommands},
	{"set", SetCommand, nullptr},
	{"state", Zqs_WidgetStateCommand, nullptr},
	{"style", Zqs_WidgetStyleCommand, nullptr},
	{"validate", ZqsEntryValidateCommand, nullptr},
	{"xview", ZqsEntryXviewCommand, nullptr},
	{nullptr, nullptr, nullptr},
};

// There is no current here, as the spinbox record keeps no index.
const Zqs_Ensemble spinboxCommands[] = {
	{"bbox", ZqsEntryBboxCommand, nullptr},
	{"cget", Zqs_WidgetCgetCommand, nullptr},
	{"configure", Zqs_WidgetConfigureCommand, nullptr},
	{"delete", ZqsEntryDeleteCommand, nullptr},
	{"get", ZqsEntryGetCommand, nullptr},
	{"icursor", ZqsEntryICursorCommand, nullptr},
	{"identify", Zqs_WidgetIdentifyCommand, nullptr},
	{"index", ZqsEntryIndexCommand, nullptr},
	{"insert", ZqsEntryInsertCommand, nullptr},
	{"instate", Zqs_WidgetInstateCommand, nullptr},
	{"selection", nullptr, zqsEntrySelectionCommands},
	{"set", SetCommand, nullptr},
	{"state", Zqs_WidgetStateCommand, nullptr},
	{"style", Zqs_WidgetStyleCommand, nullptr},
	{"validate", ZqsEntryValidateCommand, nullptr},
	{"xview", ZqsEntryXviewCommand, nullptr},
	{nullptr, nullptr, nullptr},
};

} // namespace

// The record size must be that of the whole combobox, not of the entry inside it. Cleanup, layout
// and display are the entry's own functions, which work on the leading part of the record.
const Zqs_WidgetSpec zqsComboboxWidgetSpec = {
	"TCombobox",
	sizeof(ZqsCombobox),
	comboboxOptionSpecs,
	comboboxCommands,
	ComboboxInitialize,
	ZqsEntryCleanup,
	ComboboxConfigure,
	ZqsEntryPostConfigure,
	Zqs_WidgetGetLayout,
	Zqs_WidgetSize,
	ZqsEntryDoLayout,
	ZqsEntryDisplay,
};

const Zqs_WidgetSpec zqsSpinboxWidgetSpec = {
	"TSpinbox",
	sizeof(ZqsSpinbox),
	spinboxOptionSpecs,
	spinboxCommands,
	SpinboxInitialize,
	ZqsEntryCleanup,
	SpinboxConfigure,
	ZqsEntryPostConfigure,
	Zqs_WidgetGetLayout,
	Zqs_WidgetSize,
	ZqsEntryDoLayout,
	ZqsEntryDisplay,
};
