/*
 * entry.cc --
 *
 *	Entries and spinboxes: one record and one set of procedures for both
 *	kinds. This part holds the option tables, creation, the two widget
 *	commands, the PRIMARY selection and the lifecycle; editing is in
 *	entry_edit.cc, the spinbox's values in spinbox.cc, configuration and
 *	display in entry_draw.cc.
 *
 *	Sections: option tables; creation; subcommands; the widget command;
 *	selection; events and lifecycle.
 */

#include "entry_internal.h"

#include "../core/commands.h"
#include "../core/errors.h"
#include "../core/record_command.h"
#include "../core/widget_command.h"
#include "../core/widget_utils.h"
#include "../core/window.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

namespace {

/* ---- Option tables --------------------------------------------------------- */

constexpr int kOneByte = 0x40; /* a one-byte boolean slot */

// E_OFF offsets also serve the spinbox table, which works because a ZqSpinbox record is handled
// through a ZqEntry pointer to its start. The shared part must therefore stay at the front of
// ZqSpinbox.
#define E_OFF(field) offsetof(ZqEntry, field)
#define S_OFF(field) offsetof(ZqSpinbox, field)

// The option stores the position of the word in the state field, which the code compares with the
// ZQ_ENTRY_STATE_ constants. The order here must match those constants, and the null ends the
// list.
const char *const stateNames[] = {"disabled", "normal", "readonly", nullptr};
// Positions in this list end up in the validate field and must agree with the ZQ_VALIDATE_
// constants, as with stateNames.
const char *const validateNames[] = {
	"all",
	"key",
	"focus",
	"focusin",
	"focusout",
	"none",
	nullptr,
};

// The shared rows are cut into pieces so that the spinbox table can slot its own options between
// them and stay alphabetical. Of the two offset columns, the first is the slot for the Tcl object
// and the second the slot for the converted value; -1 means that form is not kept. In a synonym
// row the next-to-last column names the real option. A piece ends without a comma because the
// table that uses it adds one.
#define ROWS_A_TO_C                                                                             \
    {ZQ_OPTION_BORDER, "-background", "background", "Background", "#ffffff",                    \
	    -1, E_OFF(normalBorder), 0, "#ffffff", 0},                                          \
	    {ZQ_OPTION_SYNONYM, "-bd", nullptr, nullptr, nullptr, 0, -1, 0, "-borderwidth", 0}, \
	    {ZQ_OPTION_SYNONYM, "-bg", nullptr, nullptr, nullptr, 0, -1, 0, "-background", 0},  \
    {                                                                                           \
	ZQ_OPTION_PIXELS, "-borderwidth", "borderWidth", "BorderWidth", "1",                    \
		E_OFF(borderWidthObj), -1, 0, nullptr, 0                                        \
    }

// Rows marked ZQ_OPTION_NULL_OK accept an empty value, which leaves the field null, so users of
// cursor, disabledBorder and dfgColorPtr must allow for null. The font, the foreground and the
// normal background have no such mark.
#define ROWS_CURSOR_TO_INSERT                                                                        \
    {ZQ_OPTION_CURSOR, "-cursor", "cursor", "Cursor", "xterm",                                       \
	    -1, E_OFF(cursor), ZQ_OPTION_NULL_OK, nullptr, 0},                                       \
	    {ZQ_OPTION_BORDER, "-disabledbackground", "disabledBackground", "DisabledBackground",    \
		    "#d9d9d9", -1, E_OFF(disabledBorder), ZQ_OPTION_NULL_OK, "#ffffff", 0},          \
	    {ZQ_OPTION_COLOR, "-disabledforeground", "disabledForeground", "DisabledForeground",     \
		    "#a3a3a3", -1, E_OFF(dfgColorPtr), ZQ_OPTION_NULL_OK, nullptr, 0},               \
	    {ZQ_OPTION_BOOLEAN, "-exportselection", "exportSelection", "ExportSelection", "1",       \
		    -1, E_OFF(exportSelection), kOneByte, nullptr, 0},                               \
	    {ZQ_OPTION_SYNONYM, "-fg", nullptr, nullptr, nullptr, 0, -1, 0, "-foreground", 0},       \
	    {ZQ_OPTION_FONT, "-font", "font", "Font", "ZqTextFont", -1, E_OFF(font), 0, nullptr, 0}, \
    {                                                                                                \
	ZQ_OPTION_COLOR, "-foreground", "foreground", "Foreground", "#000000",                       \
		-1, E_OFF(fgColorPtr), 0, nullptr, 0                                                 \
    }

#define ROWS_HIGHLIGHT_TO_INSERT                                                                \
    {ZQ_OPTION_COLOR, "-highlightbackground", "highlightBackground",                            \
	    "HighlightBackground", "#d9d9d9", -1, E_OFF(highlightBgColorPtr), 0, nullptr, 0},   \
	    {ZQ_OPTION_COLOR, "-highlightcolor", "highlightColor", "HighlightColor", "#000000", \
		    -1, E_OFF(highlightColorPtr), 0, nullptr, 0},                               \
    {                                                                                           \
	ZQ_OPTION_PIXELS, "-highlightthickness", "highlightThickness", "HighlightThickness",    \
		"1", E_OFF(highlightWidthObj), -1, 0, nullptr, 0                                \
    }

// The -locale row fills both slots: the object as given, and the form that zqLocaleOption makes
// from it. The insertion cursor's colour is looked up under the class Foreground, so an option
// database entry for that class colours the text and the cursor alike.
#define ROWS_INSERT_TO_READONLY                                                                         \
    {ZQ_OPTION_BORDER, "-insertbackground", "insertBackground", "Foreground", "#000000",                \
	    -1, E_OFF(insertBorder), 0, nullptr, 0},                                                    \
	    {ZQ_OPTION_PIXELS, "-insertborderwidth", "insertBorderWidth", "BorderWidth", "0",           \
		    E_OFF(insertBorderWidthObj), -1, 0, nullptr, 0},                                    \
	    {ZQ_OPTION_INT, "-insertofftime", "insertOffTime", "OffTime", "300",                        \
		    -1, E_OFF(insertOffTime), 0, nullptr, 0},                                           \
	    {ZQ_OPTION_INT, "-insertontime", "insertOnTime", "OnTime", "600",                           \
		    -1, E_OFF(insertOnTime), 0, nullptr, 0},                                            \
	    {ZQ_OPTION_PIXELS, "-insertwidth", "insertWidth", "InsertWidth", "2",                       \
		    E_OFF(insertWidthObj), -1, 0, nullptr, 0},                                          \
	    {ZQ_OPTION_STRING, "-invalidcommand", "invalidCommand", "InvalidCommand", "",               \
		    E_OFF(invalidCmdObj), -1, ZQ_OPTION_NULL_OK, nullptr, 0},                           \
	    {ZQ_OPTION_SYNONYM, "-invcmd", nullptr, nullptr, nullptr, 0, -1, 0, "-invalidcommand", 0},  \
	    {ZQ_OPTION_JUSTIFY, "-justify", "justify", "Justify", "left",                               \
		    -1, E_OFF(justify), 0, nullptr, 0},                                                 \
	    {ZQ_OPTION_CUSTOM, "-locale", "locale", "Locale", "C",                                      \
		    E_OFF(localeObj), E_OFF(locale), 0, &zqLocaleOption, 0},                            \
	    {ZQ_OPTION_STRING, "-placeholder", "placeHolder", "PlaceHolder", "",                        \
		    E_OFF(placeholderObj), -1, ZQ_OPTION_NULL_OK, nullptr, 0},                          \
	    {ZQ_OPTION_COLOR, "-placeholderforeground", "placeholderForeground",                        \
		    "PlaceholderForeground", "#b3b3b3", -1, E_OFF(placeholderColorPtr), 0, nullptr, 0}, \
	    {ZQ_OPTION_BORDER, "-readonlybackground", "readonlyBackground", "ReadonlyBackground",       \
		    "#d9d9d9", -1, E_OFF(readonlyBorder), ZQ_OPTION_NULL_OK, "#ffffff", 0},             \
    {                                                                                                   \
	ZQ_OPTION_RELIEF, "-relief", "relief", "Relief", "sunken",                                      \
		-1, E_OFF(relief), 0, nullptr, 0                                                        \
    }

// The database classes are crossed on purpose of lookup: -selectbackground asks for Foreground and
// -selectforeground for Background, so a general colour setting gives selected text the reverse of
// normal text.
#define ROWS_SELECT                                                                           \
    {ZQ_OPTION_BORDER, "-selectbackground", "selectBackground", "Foreground", "#c3c3c3",      \
	    -1, E_OFF(selBorder), 0, "#000000", 0},                                           \
	    {ZQ_OPTION_PIXELS, "-selectborderwidth", "selectBorderWidth", "BorderWidth", "0", \
		    E_OFF(selBorderWidthObj), -1, 0, nullptr, 0},                             \
    {                                                                                         \
	ZQ_OPTION_COLOR, "-selectforeground", "selectForeground", "Background", "#000000",    \
		-1, E_OFF(selFgColorPtr), ZQ_OPTION_NULL_OK, "#ffffff", 0                     \
    }

// The null default of -takefocus leaves takeFocusObj null until a script or the option database
// sets it, whereas -textvariable starts from an empty string.
#define ROWS_STATE_TO_TEXTVARIABLE                                              \
    {ZQ_OPTION_STRING_TABLE, "-state", "state", "State", "normal",              \
	    -1, E_OFF(state), 0, stateNames, 0},                                \
	    {ZQ_OPTION_STRING, "-takefocus", "takeFocus", "TakeFocus", nullptr, \
		    E_OFF(takeFocusObj), -1, ZQ_OPTION_NULL_OK, nullptr, 0},    \
    {                                                                           \
	ZQ_OPTION_STRING, "-textvariable", "textVariable", "Variable", "",      \
		E_OFF(textVarName), -1, ZQ_OPTION_NULL_OK, nullptr, 0           \
    }

#define ROWS_VALIDATE                                                                        \
    {ZQ_OPTION_STRING_TABLE, "-validate", "validate", "Validate", "none",                    \
	    -1, E_OFF(validate), 0, validateNames, 0},                                       \
    {                                                                                        \
	ZQ_OPTION_STRING, "-validatecommand", "validateCommand", "ValidateCommand", nullptr, \
		E_OFF(validateCmdObj), -1, ZQ_OPTION_NULL_OK, nullptr, 0                     \
    }

// The -vcmd row is kept apart from ROWS_VALIDATE because the spinbox's -values sorts between
// -validatecommand and -vcmd. In the same way -wrap falls between -width and -xscrollcommand,
// hence the separate ROW_XSCROLL.
#define ROWS_VCMD_TO_XSCROLL                                                                  \
    {ZQ_OPTION_SYNONYM, "-vcmd", nullptr, nullptr, nullptr, 0, -1, 0, "-validatecommand", 0}, \
    {                                                                                         \
	ZQ_OPTION_INT, "-width", "width", "Width", "20", -1, E_OFF(prefWidth), 0, nullptr, 0  \
    }

#define ROW_XSCROLL                                                                 \
    {                                                                               \
	ZQ_OPTION_STRING, "-xscrollcommand", "xScrollCommand", "ScrollCommand", "", \
		E_OFF(scrollCmdObj), -1, ZQ_OPTION_NULL_OK, nullptr, 0              \
    }

#define ROW_END                                                                 \
    {                                                                           \
	ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, -1, 0, nullptr, 0 \
    }

// Entries have one option that spinboxes lack, -show, placed between the selection rows and
// -state. Its null default leaves showObj null until it is set.
const Zq_OptionSpec entryOptSpec[] = {
	ROWS_A_TO_C,
	ROWS_CURSOR_TO_INSERT,
	ROWS_HIGHLIGHT_TO_INSERT,
	ROWS_INSERT_TO_READONLY,
	ROWS_SELECT,
	{ZQ_OPTION_STRING, "-show", "show", "Show", nullptr,
		E_OFF(showObj), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	ROWS_STATE_TO_TEXTVARIABLE,
	ROWS_VALIDATE,
	ROWS_VCMD_TO_XSCROLL,
	ROW_XSCROLL,
	ROW_END,
};

// Rows with S_OFF reach past the ZqEntry part, so this table may be applied only to a record
// allocated with the size of ZqSpinbox. There is no -show row here, so no option of a spinbox sets
// showObj, which NewRecord leaves null.
const Zq_OptionSpec spinboxOptSpec[] = {
	{ZQ_OPTION_BORDER, "-activebackground", "activeBackground", "Background", "#ececec",
		-1, S_OFF(activeBorder), 0, "#000000", 0},
	ROWS_A_TO_C,
	{ZQ_OPTION_BORDER, "-buttonbackground", "buttonBackground", "Background", "#d9d9d9",
		-1, S_OFF(buttonBorder), 0, "#ffffff", 0},
	{ZQ_OPTION_CURSOR, "-buttoncursor", "buttonCursor", "Cursor", "",
		-1, S_OFF(buttonCursor), ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_RELIEF, "-buttondownrelief", "buttonDownRelief", "Relief", "raised",
		-1, S_OFF(buttonDownRelief), 0, nullptr, 0},
	{ZQ_OPTION_RELIEF, "-buttonuprelief", "buttonUpRelief", "Relief", "raised",
		-1, S_OFF(buttonUpRelief), 0, nullptr, 0},
	{ZQ_OPTION_STRING, "-command", "command", "Command", "",
		S_OFF(commandObj), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	ROWS_CURSOR_TO_INSERT,
	{ZQ_OPTION_STRING, "-format", "format", "Format", "",
		S_OFF(formatObj), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_DOUBLE, "-from", "from", "From", "0.0", -1, S_OFF(fromValue), 0, nullptr, 0},
	ROWS_HIGHLIGHT_TO_INSERT,
	{ZQ_OPTION_DOUBLE, "-increment", "increment", "Increment", "1.0",
		-1, S_OFF(increment), 0, nullptr, 0},
	ROWS_INSERT_TO_READONLY,
	{ZQ_OPTION_INT, "-repeatdelay", "repeatDelay", "RepeatDelay", "400",
		-1, S_OFF(repeatDelay), 0, nullptr, 0},
	{ZQ_OPTION_INT, "-repeatinterval", "repeatInterval", "RepeatInterval", "100",
		-1, S_OFF(repeatInterval), 0, nullptr, 0},
	ROWS_SELECT,
	ROWS_STATE_TO_TEXTVARIABLE,
	{ZQ_OPTION_DOUBLE, "-to", "to", "To", "0.0", -1, S_OFF(toValue), 0, nullptr, 0},
	ROWS_VALIDATE,
	{ZQ_OPTION_STRING, "-values", "values", "Values", "",
		S_OFF(valuesObj), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	ROWS_VCMD_TO_XSCROLL,
	{ZQ_OPTION_BOOLEAN, "-wrap", "wrap", "Wrap", "0", -1, S_OFF(wrap), kOneByte, nullptr, 0},
	ROW_XSCROLL,
	ROW_END,
};

// These four arrays, and the two table slots in OptionTable, are indexed by the record's kind.
// Entry comes first and spinbox second in each; a new kind would need a place in all of them.
const Zq_OptionSpec *const optionSpecs[] = {entryOptSpec, spinboxOptSpec};
const char *const classNames[] = {"Entry", "Spinbox"};
const char *const kindNames[] = {"entry", "spinbox"};
const char *const kindCodes[] = {"ENTRY", "SPINBOX"};

// StructureNotifyMask brings both ConfigureNotify and DestroyNotify; without it the record would
// not learn that its window has gone. CreateEntry adds pointer motion for spinboxes.
constexpr long kEntryEventMask = ExposureMask | StructureNotifyMask | FocusChangeMask;

// Besides passing on font and colour changes, the address of this structure marks a window as
// belonging to an entry or a spinbox: ZqEntryReplaceCmd compares a window's classProcsPtr with it
// before using the record.
const Zq_ClassProcs entryClass = {sizeof(Zq_ClassProcs), ZqEntryWorldChanged, nullptr, nullptr};

int EntryWidgetCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);
void EntryCmdDeletedProc(void *clientData);
void EntryEventProc(void *clientData, XEvent *eventPtr);
Tcl_Size EntryFetchSelection(void *clientData, Tcl_Size offset, char *buffer,
	Tcl_Size maxBytes);

Zq_OptionTable *OptionTable(Tcl_Interp *interp, int kind)
{
    /* Compiled once per thread: later calls find the table. */
    thread_local Zq_OptionTable *tables[2] = {nullptr, nullptr};
    if (tables[kind] == nullptr) {
	tables[kind] = Zq_CreateOptionTable(interp, optionSpecs[kind]);
    }
    return tables[kind];
}

/* ---- Creation -------------------------------------------------------------- */

/* Null, with the error, when the window went while its command was made. */
ZqEntry *NewRecord(Tcl_Interp *interp, Zq_Window *win, int kind)
{
    // One block holds the whole record, and its size depends on the kind. ZqAsSpinbox may be
    // applied only when the kind is spinbox, since a plain entry has no memory behind the shared
    // part.
    size_t size = kind == ZQ_ENTRY_KIND_SPINBOX ? sizeof(ZqSpinbox) : sizeof(ZqEntry);
    auto *e = static_cast<ZqEntry *>(Tcl_Alloc(size));
    // Zeroing gives the GCs, the timer, the layouts and the option fields a known empty value.
    // FreeEntry and Zq_FreeConfigOptions can then run on a record whose configuration stopped
    // halfway.
    std::memset(static_cast<void *>(e), 0, size);
    e->win = win;
    e->display = Zq_Display(win);
    e->interp = interp;
    // The command comes before the other allocations, so the failure path has just the record
    // itself to free.
    e->widgetCmd = ZqCreateRecordCommand(interp, Zq_PathName(win), win, EntryWidgetCmd, e,
	    EntryCmdDeletedProc);
    if (e->widgetCmd == nullptr) {
	Tcl_Free(e);
	return nullptr;
    }
    e->optionTable = OptionTable(interp, kind);
    e->kind = kind;
    // Empty text is still an allocated string of one zero byte, so string is not null.
    // displayString shares that block at first; FreeEntry frees it separately only when the two
    // pointers differ.
    e->string = static_cast<char *>(Tcl_Alloc(1));
    e->string[0] = '\0';
    e->displayString = e->string;
    // A value of -1 in selectFirst means that nothing is selected. Otherwise selectFirst is the
    // first selected character and selectLast the one after the last: 2 and 5 select characters 2,
    // 3 and 4.
    e->selectFirst = e->selectLast = -1;
    e->exportSelection = 1;
    e->justify = ZQ_JUSTIFY_LEFT;
    e->state = ZQ_ENTRY_STATE_NORMAL;
    e->inset = 1;
    e->avgWidth = 1;
    e->validate = ZQ_VALIDATE_NONE;
    // These fields lie beyond the ZqEntry part and exist in a spinbox record alone. Zq_InitOptions
    // later stores the defaults of the option table over the option fields among them.
    if (kind == ZQ_ENTRY_KIND_SPINBOX) {
	ZqSpinbox *sb = ZqAsSpinbox(e);
	sb->selElement = sb->curElement = ZQ_SPIN_NONE;
	sb->fromValue = 0.0;
	sb->toValue = 100.0;
    }
    return e;
}

// Builds the window first, then the record with its command, then the handlers, and configures
// last, since configuring may run scripts that need a working widget. From the handlers on, a
// failure is undone by destroying the window, which leads through DestroyNotified to FreeEntry.
int CreateEntry(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[], int kind)
{
    Zq_Window *win = ZqCreateWidgetWindow(interp, objc, objv, classNames[kind]);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    // Compiles the table before the record exists; the call in NewRecord then finds it ready.
    OptionTable(interp, kind);
    ZqEntry *e = NewRecord(interp, win, kind);
    if (e == nullptr) {
	return TCL_ERROR;
    }
    // Balanced by the Tcl_Release in FreeEntry. The window structure must outlast the window
    // itself, because FreeEntry still passes it to Zq_FreeConfigOptions.
    Tcl_Preserve(win);
    Zq_SetClassProcs(win, &entryClass, e);
    long mask = kEntryEventMask | (kind == ZQ_ENTRY_KIND_SPINBOX ? PointerMotionMask : 0);
    Zq_CreateEventHandler(win, mask, EntryEventProc, e);
    // Other clients that ask for PRIMARY as a string are answered by EntryFetchSelection, which
    // refuses while nothing is selected or export is not allowed.
    Zq_CreateSelHandler(win, XA_PRIMARY, XA_STRING, EntryFetchSelection, e, XA_STRING);
    /* Held while scripts (validation, traces) may run and destroy the window. */
    ZqPreserved keep(e);
    // Defaults go in first so that the arguments from objv[2] on override them. objv[0] is the
    // command and objv[1] the path name, hence the 2.
    int code = Zq_InitOptions(interp, e, e->optionTable, win);
    if (code == TCL_OK) {
	code = ZqConfigureEntry(interp, e, objc - 2, objv + 2);
    }
    // Configuration can report success although a script it ran destroyed the widget. Without this
    // test the command would return the name of a window that no longer exists.
    if (code == TCL_OK && ZqEntryDead(e)) {
	ZqSetError(interp, {"ZQ", "APPLICATION_GONE"}, "unable to create widget \"%s\"",
		Tcl_GetString(objv[1]));
	code = TCL_ERROR;
    }
    if (code != TCL_OK) {
	// A dead record has already been through DestroyNotified, so its window must not be destroyed
	// a second time. The guard above keeps the record readable for this test.
	if (!ZqEntryDead(e)) {
	    Zq_DestroyWindow(win);
	}
    } else {
	Tcl_SetObjResult(interp, Zq_NewWindowObj(win));
    }
    return code;
}

/* ---- Subcommands ------------------------------------------------------------- */

int BboxCmd(ZqEntry *e, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(interp, objc, objv, 3, 3, "index") != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_WideInt index;
    if (ZqGetEntryIndex(interp, e, objv[2], &index) != TCL_OK) {
	return TCL_ERROR;
    }
    // An index may equal numChars, the place after the last character, which has no box of its
    // own. The last character's box is given instead: for "abc", index 3 becomes 2. Empty text
    // keeps index 0.
    if (index == e->numChars && index > 0) {
	index--;
    }
    int x = 0, y = 0, w = 0, h = 0;
    Zq_CharBbox(e->textLayout, index, &x, &y, &w, &h);
    // The layout measures from its own origin; adding layoutX and layoutY turns the position into
    // window coordinates. Width and height need no shift.
    Tcl_SetObjResult(interp, ZqNewIntList({x + e->layoutX, y + e->layoutY, w, h}));
    return TCL_OK;
}

int DeleteCmd(ZqEntry *e, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(interp, objc, objv, 3, 4, "firstIndex ?lastIndex?") != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_WideInt first, last;
    if (ZqGetEntryIndex(interp, e, objv[2], &first) != TCL_OK) {
	return TCL_ERROR;
    }
    if (objc == 3) {
	// A single index deletes one character: "delete 2" covers the range from 2 up to but not
	// including 3.
	last = first + 1;
    } else if (ZqGetEntryIndex(interp, e, objv[3], &last) != TCL_OK) {
	return TCL_ERROR;
    }
    // The range excludes last, so "delete 2 5" removes three characters. A reversed range, or a
    // widget that is disabled or readonly, is quietly left alone and is not an error. Bad indices
    // are still reported, as they are parsed before this point.
    if (last >= first && e->state == ZQ_ENTRY_STATE_NORMAL) {
	return ZqEntryDeleteChars(e, first, last - first);
    }
    return TCL_OK;
}

int GetCmd(ZqEntry *e, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(interp, objc, objv, 2, 2, nullptr) != TCL_OK) {
	return TCL_ERROR;
    }
    // Returns the text in string with its known byte count, and not displayString, which is what
    // EntryFetchSelection hands out.
    Tcl_SetObjResult(interp, Tcl_NewStringObj(e->string, e->numBytes));
    return TCL_OK;
}

int IcursorCmd(ZqEntry *e, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(interp, objc, objv, 3, 3, "pos") != TCL_OK) {
	return TCL_ERROR;
    }
    // The parsed index goes straight into insertPos. The state is not consulted, so the cursor can
    // be moved in a disabled or readonly widget too.
    if (ZqGetEntryIndex(interp, e, objv[2], &e->insertPos) != TCL_OK) {
	return TCL_ERROR;
    }
    ZqEntryEventuallyRedraw(e);
    return TCL_OK;
}

int IdentifyCmd(ZqEntry *e, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(interp, objc, objv, 4, 4, "x y") != TCL_OK) {
	return TCL_ERROR;
    }
    int xy[2];
    if (ZqGetInts(interp, objv + 2, 2, xy) != TCL_OK) {
	return TCL_ERROR;
    }
    int element = ZqSpinboxElementAt(e, xy[0], xy[1]);
    // A point over no element leaves the result empty, so a script can test for an empty string in
    // place of the word "none".
    if (element != ZQ_SPIN_NONE) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj(ZqSpinboxElementName(element), -1));
    }
    return TCL_OK;
}

int IndexCmd(ZqEntry *e, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(interp, objc, objv, 3, 3, "string") != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_WideInt index;
    if (ZqGetEntryIndex(interp, e, objv[2], &index) != TCL_OK) {
	return TCL_ERROR;
    }
    if (index >= 0) {
	Tcl_SetObjResult(interp, Tcl_NewWideIntObj(index));
    }
    return TCL_OK;
}

int InsertCmd(ZqEntry *e, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(interp, objc, objv, 4, 4, "index text") != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_WideInt index;
    if (ZqGetEntryIndex(interp, e, objv[2], &index) != TCL_OK) {
	return TCL_ERROR;
    }
    // Outside the normal state the text stays as it is and the command still succeeds. The index
    // was checked first, so a malformed one is an error in every state.
    if (e->state == ZQ_ENTRY_STATE_NORMAL) {
	return ZqEntryInsertChars(e, index, Tcl_GetString(objv[3]));
    }
    return TCL_OK;
}

/* The spinbox elements a script may name, in the order of ZQ_SPIN_BUTTONDOWN, UP, NONE. */
const char *const elementWords[] = {"buttondown", "buttonup", "none", nullptr};

int InvokeCmd(ZqEntry *e, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(interp, objc, objv, 3, 3, "elemName") != TCL_OK) {
	return TCL_ERROR;
    }
    int element;
    // The position found in elementWords is used directly as the element number, so a change to
    // the list needs the same change to the constants. Unique abbreviations are accepted:
    // "buttonu" gives 1, the up button.
    if (Tcl_GetIndexFromObj(interp, objv[2], elementWords, "element", 0, &element) != TCL_OK) {
	return TCL_ERROR;
    }
    // Only the disabled state blocks the buttons here; a readonly spinbox goes on to
    // ZqSpinboxInvoke. A wrong element name is reported even when the widget is disabled.
    if (e->state == ZQ_ENTRY_STATE_DISABLED) {
	return TCL_OK;
    }
    return ZqSpinboxInvoke(interp, e, element);
}

int ScanCmd(ZqEntry *e, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(interp, objc, objv, 4, 4, "mark|dragto x") != TCL_OK) {
	return TCL_ERROR;
    }
    int x;
    if (Tcl_GetIntFromObj(interp, objv[3], &x) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_Size length;
    const char *word = Tcl_GetStringFromObj(objv[2], &length);
    // Comparing just the given length accepts any abbreviation, such as "m" or "drag". The length
    // test is needed because a comparison of zero characters succeeds, and an empty word would
    // otherwise count as "mark".
    if (length > 0 && std::strncmp(word, "mark", length) == 0) {
	// Marking stores the pointer position together with the view at that moment. It changes
	// nothing on screen, so no redraw is asked for.
	e->scanMarkX = x;
	e->scanMarkIndex = e->leftIndex;
    } else if (length > 0 && std::strncmp(word, "dragto", length) == 0) {
	ZqEntryScanTo(e, x);
    } else {
	ZqSetError(interp, {"TCL", "LOOKUP", "INDEX", "scan option", word},
		"bad scan option \"%s\": must be dragto or mark", word);
	return TCL_ERROR;
    }
    return TCL_OK;
}

int SetCmd(ZqEntry *e, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(interp, objc, objv, 2, 3, "?string?") != TCL_OK) {
	return TCL_ERROR;
    }
    if (objc == 3) {
	if (ZqEntryValueChanged(e, Tcl_GetString(objv[2])) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    // The result is read back from the record and not copied from the argument, so the script sees
    // the text the widget holds after the change has run its course.
    Tcl_SetObjResult(interp, Tcl_NewStringObj(e->string, -1));
    return TCL_OK;
}

int ValidateCmd(ZqEntry *e, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(interp, objc, objv, 2, 2, nullptr) != TCL_OK) {
	return TCL_ERROR;
    }
    // A forced check must run whatever -validate says, so the mode is set to "all" for this one
    // call and put back afterwards.
    int saved = e->validate;
    e->validate = ZQ_VALIDATE_ALL;
    int code = ZqEntryValidateChange(e, nullptr, e->string, -1, ZQ_VALIDATE_REASON_FORCED);
    // If the mode has become "none" during the call, validation was switched off meanwhile, and
    // restoring the old mode would undo that. For example, "focus" becomes "all" and then "focus"
    // again, but "none" is left standing.
    if (e->validate != ZQ_VALIDATE_NONE) {
	e->validate = saved;
    }
    // A refusal is the answer 0 and not a Tcl error, so the command itself returns TCL_OK either
    // way.
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(code == TCL_OK));
    return TCL_OK;
}

int XviewCmd(ZqEntry *e, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    return ZqEntryXview(interp, e, objc, objv);
}

/* selection ... */

int SelectionElement(ZqEntry *e, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc > 4) {
	Tcl_WrongNumArgs(interp, 3, objv, "?elemName?");
	return TCL_ERROR;
    }
    // The conversion is valid because "element" appears in spinRows alone, so SelectionCmd does
    // not bring a plain entry here.
    ZqSpinbox *sb = ZqAsSpinbox(e);
    if (objc == 3) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj(ZqSpinboxElementName(sb->selElement), -1));
	return TCL_OK;
    }
    int element;
    if (Tcl_GetIndexFromObj(interp, objv[3], elementWords, "selection element", 0,
		&element)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    // Naming the element that is already selected costs no redraw.
    if (element != sb->selElement) {
	sb->selElement = element;
	ZqEntryEventuallyRedraw(e);
    }
    return TCL_OK;
}

// Moves the nearer end of the selection to index by placing the anchor at the farther end and then
// extending. For a selection from 2 to 6 both halves are 4: index 3 anchors at 6, index 5 anchors
// at 2, and index 4 keeps the old anchor. For 2 to 5 the halves are 3 and 4, so both of these
// middle positions keep it. With no selection the present anchor is used.
void SelectionAdjust(ZqEntry *e, Tcl_WideInt index)
{
    if (e->selectFirst >= 0) {
	Tcl_WideInt half1 = (e->selectFirst + e->selectLast) / 2;
	Tcl_WideInt half2 = (e->selectFirst + e->selectLast + 1) / 2;
	if (index < half1) {
	    e->selectAnchor = e->selectLast;
	} else if (index > half2) {
	    e->selectAnchor = e->selectFirst;
	}
    }
    ZqEntrySelectTo(e, index);
}

void SelectionRange(ZqEntry *e, Tcl_WideInt start, Tcl_WideInt end)
{
    // An empty or reversed range clears the selection, so "range 4 4" selects nothing. Setting
    // both fields to -1 keeps them consistent. The anchor is not touched in either case.
    if (start >= end) {
	e->selectFirst = e->selectLast = -1;
    } else {
	e->selectFirst = start;
	e->selectLast = end;
    }
    ZqEntryClaimSelection(e);
    ZqEntryEventuallyRedraw(e);
}

enum SelectionOption {
    kAdjust,
    kClear,
    kElement,
    kFrom,
    kPresent,
    kRange,
    kTo
};

/* selection clear, range start end. */
int SelectionClearOrRange(ZqEntry *e, Tcl_Interp *interp, SelectionOption option,
	Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (option == kClear) {
	if (objc != 3) {
	    Tcl_WrongNumArgs(interp, 3, objv, nullptr);
	    return TCL_ERROR;
	}
	// PRIMARY is not given up here and ZQ_ENTRY_GOT_SELECTION stays set; EntryFetchSelection
	// answers -1 while selectFirst is negative.
	if (e->selectFirst >= 0) {
	    e->selectFirst = e->selectLast = -1;
	    ZqEntryEventuallyRedraw(e);
	}
	return TCL_OK;
    }
    if (objc != 5) {
	Tcl_WrongNumArgs(interp, 3, objv, "start end");
	return TCL_ERROR;
    }
    Tcl_WideInt start, end;
    // Both indices are parsed before anything changes, so an error in the second leaves the old
    // selection intact.
    if (ZqGetEntryIndex(interp, e, objv[3], &start) != TCL_OK
	    || ZqGetEntryIndex(interp, e, objv[4], &end) != TCL_OK) {
	return TCL_ERROR;
    }
    SelectionRange(e, start, end);
    return TCL_OK;
}

/* selection adjust, from, to: one index. */
int SelectionAtIndex(ZqEntry *e, Tcl_Interp *interp, SelectionOption option,
	Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 4) {
	Tcl_WrongNumArgs(interp, 3, objv, "index");
	return TCL_ERROR;
    }
    Tcl_WideInt index;
    if (ZqGetEntryIndex(interp, e, objv[3], &index) != TCL_OK) {
	return TCL_ERROR;
    }
    if (option == kAdjust) {
	SelectionAdjust(e, index);
    } else if (option == kFrom) {
	// Setting the anchor alone changes nothing visible, hence no redraw. A later "to" or "adjust"
	// starts from it.
	e->selectAnchor = index;
    } else {
	ZqEntrySelectTo(e, index);
    }
    return TCL_OK;
}

int SelectionCmd(ZqEntry *e, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    // Pairs each word with its option because the two kinds have different lists: "from" is row 2
    // for an entry but row 3 for a spinbox. The name must stay the first member, since
    // Tcl_GetIndexFromObjStruct reads a string pointer at the start of each row and steps by the
    // row's size.
    struct Row {
	const char *name;
	SelectionOption option;
    };
    static const Row entryRows[] = {
	    {"adjust", kAdjust}, {"clear", kClear}, {"from", kFrom}, {"present", kPresent},
	    {"range", kRange}, {"to", kTo}, {nullptr, kAdjust}};
    static const Row spinRows[] = {
	    {"adjust", kAdjust}, {"clear", kClear}, {"element", kElement}, {"from", kFrom},
	    {"present", kPresent}, {"range", kRange}, {"to", kTo}, {nullptr, kAdjust}};
    // No upper limit is set here because the options take different numbers of arguments; each
    // branch checks its own count.
    if (ZqCheckArgs(interp, objc, objv, 3, TCL_SIZE_MAX, "option ?index?") != TCL_OK) {
	return TCL_ERROR;
    }
    const Row *rows = ZqEntryIsSpinbox(e) ? spinRows : entryRows;
    int row;
    if (Tcl_GetIndexFromObjStruct(interp, objv[2], rows, sizeof(Row), "selection option", 0,
		&row)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    SelectionOption option = rows[row].option;
    // Answered ahead of the disabled test so that scripts can ask about the selection in any
    // state.
    if (option == kPresent) {
	if (objc != 3) {
	    Tcl_WrongNumArgs(interp, 3, objv, nullptr);
	    return TCL_ERROR;
	}
	Tcl_SetObjResult(interp, Tcl_NewBooleanObj(e->selectFirst >= 0));
	return TCL_OK;
    }
    /* A disabled widget answers only "present". */
    if (e->state == ZQ_ENTRY_STATE_DISABLED) {
	return TCL_OK;
    }
    switch (option) {
    case kClear:
    case kRange:
	return SelectionClearOrRange(e, interp, option, objc, objv);
    case kElement:
	return SelectionElement(e, interp, objc, objv);
    default:
	return SelectionAtIndex(e, interp, option, objc, objv);
    }
}

/* ---- The widget command ---------------------------------------------------- */

using EntryRow = ZqSubcommandRow<ZqEntry>;
constexpr EntryRow kCget = {"cget", ZqCgetRow<ZqEntry>};
// The "configure" subcommand and CreateEntry both go through ZqConfigureEntry, so an option change
// follows the same rules at creation and later.
constexpr EntryRow kConfigure = {"configure", ZqConfigureRow<ZqEntry, ZqConfigureEntry>};

const EntryRow entryRows[] = {
	{"bbox", BboxCmd},
	kCget,
	kConfigure,
	{"delete", DeleteCmd},
	{"get", GetCmd},
	{"icursor", IcursorCmd},
	{"index", IndexCmd},
	{"insert", InsertCmd},
	{"scan", ScanCmd},
	{"selection", SelectionCmd},
	{"validate", ValidateCmd},
	{"xview", XviewCmd},
	{nullptr, nullptr},
};
// Twelve subcommands and the null row that ends the table. The assertion makes anyone who adds a
// row revisit the count.
static_assert(std::size(entryRows) == 13);

// The entry's subcommands plus "identify", "invoke" and "set". These three handlers work on
// spinbox elements or values and are kept out of entryRows; a plain entry has no ZqSpinbox part to
// give them.
const EntryRow spinboxRows[] = {
	{"bbox", BboxCmd},
	kCget,
	kConfigure,
	{"delete", DeleteCmd},
	{"get", GetCmd},
	{"icursor", IcursorCmd},
	{"identify", IdentifyCmd},
	{"index", IndexCmd},
	{"insert", InsertCmd},
	{"invoke", InvokeCmd},
	{"scan", ScanCmd},
	{"selection", SelectionCmd},
	{"set", SetCmd},
	{"validate", ValidateCmd},
	{"xview", XviewCmd},
	{nullptr, nullptr},
};
static_assert(std::size(spinboxRows) == 16);

int EntryWidgetCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    auto *e = static_cast<ZqEntry *>(clientData);
    return ZqWidgetCommand(e, interp, objc, objv, ZqEntryIsSpinbox(e) ? spinboxRows : entryRows);
}

/* ---- Selection ---------------------------------------------------------------- */

Tcl_Size EntryFetchSelection(void *clientData, Tcl_Size offset, char *buffer,
	Tcl_Size maxBytes)
{
    auto *e = static_cast<ZqEntry *>(clientData);
    // The answer -1 tells the requester that there is no selection to hand over, as opposed to 0,
    // which ends a transfer.
    if (e->selectFirst < 0 || !ZqEntryMayExport(e)) {
	return -1;
    }
    // The selection is kept in characters, while offset and maxBytes count bytes, so the ends are
    // first turned into byte positions. The second search starts from the first result and needs
    // only the length of the selection.
    const char *first = Tcl_UtfAtIndex(e->displayString, e->selectFirst);
    const char *last = Tcl_UtfAtIndex(first, e->selectLast - e->selectFirst);
    Tcl_Size available = (last - first) - offset;
    // Large selections are fetched in pieces. With 6 bytes selected and maxBytes 4, offset 0 gives
    // 4 bytes, offset 4 gives 2, and offset 6 gives 0. The clamp also turns an offset beyond the
    // end into 0, not a negative count.
    Tcl_Size count = std::clamp<Tcl_Size>(available, 0, maxBytes);
    if (count > 0) {
	std::memcpy(buffer, first + offset, count);
    }
    // A full piece puts this zero at buffer[maxBytes], so the caller must provide one byte more
    // than maxBytes.
    buffer[count] = '\0';
    return count;
}

void EntryLostSelection(void *clientData)
{
    auto *e = static_cast<ZqEntry *>(clientData);
    // Cleared before any other test, so that the next ZqEntryClaimSelection asks for PRIMARY
    // again.
    e->flags &= ~ZQ_ENTRY_GOT_SELECTION;
    if (ZqEntryDead(e)) {
	return;
    }
    // The marked range follows PRIMARY only when it could have been exported. A widget that does
    // not export keeps its selection when another client takes PRIMARY.
    if (Zq_AlwaysShowSelection(e->win) && e->selectFirst >= 0 && ZqEntryMayExport(e)) {
	e->selectFirst = e->selectLast = -1;
	ZqEntryEventuallyRedraw(e);
    }
}

/* ---- Events and lifecycle ----------------------------------------------------- */

void FreeEntry(void *memPtr)
{
    auto *e = static_cast<ZqEntry *>(memPtr);
    ZqEntryUntraceVariable(e);
    if (e->displayString != e->string) {
	Tcl_Free(e->displayString);
    }
    Tcl_Free(e->string);
    for (GC gc : {e->textGC, e->selTextGC, e->placeholderGC}) {
	if (gc) {
	    Zq_FreeGC(e->display, gc);
	}
    }
    // A timer left running would call back with a pointer to freed memory.
    if (e->blinkTimer) {
	Tcl_DeleteTimerHandler(e->blinkTimer);
    }
    Zq_FreeTextLayout(e->textLayout);
    Zq_FreeTextLayout(e->placeholderLayout);
    if (e->placeholderText) {
	Tcl_DecrRefCount(e->placeholderText);
    }
    if (ZqEntryIsSpinbox(e)) {
	ZqSpinbox *sb = ZqAsSpinbox(e);
	if (sb->listObj) {
	    Tcl_DecrRefCount(sb->listObj);
	}
	Tcl_Free(sb->valueFormat);
    }
    Zq_FreeConfigOptions(e, e->optionTable, e->win);
    // Must follow Zq_FreeConfigOptions, which still needs the window structure. It ends the hold
    // taken in CreateEntry.
    Tcl_Release(e->win);
    Tcl_Free(e);
}

// Reached however the widget dies. Destroying the window comes here directly and deletes the
// command; deleting or renaming away the command comes through EntryCmdDeletedProc, which destroys
// the window first. The dead test makes the teardown happen once.
void DestroyNotified(ZqEntry *e)
{
    if (ZqEntryDead(e)) {
	return;
    }
    // The flags are set before the command is deleted, because deletion calls EntryCmdDeletedProc,
    // which would otherwise try to destroy the window again.
    e->flags |= ZQ_ENTRY_DELETED | ZQ_ENTRY_VALIDATE_ABORT;
    if (Tcl_Command command = e->widgetCmd) {
	e->widgetCmd = nullptr;
	Tcl_DeleteCommandFromToken(e->interp, command);
    }
    if (e->flags & ZQ_ENTRY_REDRAW_PENDING) {
	// The idle call holds a bare pointer to the record and has to be withdrawn before the record
	// can be freed.
	Tcl_CancelIdleCall(ZqDisplayEntry, e);
    }
    // The memory may outlive this call: guards such as the one in CreateEntry still read the
    // record to learn that it is dead.
    ZqEventuallyFreeRecord(e, FreeEntry);
}

void SpinboxMotion(ZqEntry *e, XEvent *eventPtr)
{
    ZqSpinbox *sb = ZqAsSpinbox(e);
    int element = ZqSpinboxElementAt(e, eventPtr->xmotion.x, eventPtr->xmotion.y);
    // The cursor is set only when the pointer crosses from one element to another, not on each
    // motion event.
    if (element != sb->curElement) {
	sb->curElement = element;
	ZqSpinboxApplyCursor(e, false);
    }
}

void EntryEventProc(void *clientData, XEvent *eventPtr)
{
    auto *e = static_cast<ZqEntry *>(clientData);
    if (ZqEntryDead(e)) {
	return;
    }
    switch (eventPtr->type) {
    case MotionNotify:
	// SpinboxMotion uses fields beyond the ZqEntry part, so the kind is tested before the call.
	if (ZqEntryIsSpinbox(e)) {
	    SpinboxMotion(e, eventPtr);
	}
	break;
    case Expose:
	ZqEntryEventuallyRedraw(e);
	// Drawing waits for an idle call, so the flag is in time even though it is set after the
	// redraw was requested. It makes that redraw include the border.
	e->flags |= ZQ_ENTRY_BORDER_NEEDED;
	break;
    case ConfigureNotify: {
	// Keeps the record valid through the redraw request, even if the widget is destroyed while the
	// geometry is worked out.
	ZqPreserved keep(e);
	e->flags |= ZQ_ENTRY_UPDATE_SCROLLBAR;
	ZqEntryComputeGeometry(e);
	ZqEntryEventuallyRedraw(e);
	break;
    }
    case FocusIn:
    case FocusOut:
	// NotifyInferior means that the focus moved between this window and one of its children, which
	// is no real gain or loss for the widget.
	if (eventPtr->xfocus.detail != NotifyInferior) {
	    ZqPreserved keep(e);
	    ZqEntryFocusProc(e, eventPtr->type == FocusIn);
	}
	break;
    case DestroyNotify:
	DestroyNotified(e);
	break;
    default:
	break;
    }
}

void EntryCmdDeletedProc(void *clientData)
{
    auto *e = static_cast<ZqEntry *>(clientData);
    ZqRecordCommandGone gone(e);
    // The token is already being deleted. Clearing it first keeps DestroyNotified, reached through
    // Zq_DestroyWindow, from deleting the command a second time.
    e->widgetCmd = nullptr;
    if (!ZqEntryDead(e)) {
	Zq_DestroyWindow(e->win);
    }
}

} // namespace

// Consulted when PRIMARY is claimed, fetched and lost, so a change to -exportselection takes
// effect at the next of these. An interpreter that Tcl marks as safe does not share its text,
// whatever the option says.
bool ZqEntryMayExport(const ZqEntry *e)
{
    return e->exportSelection && !Tcl_IsSafe(e->interp);
}

void ZqEntryClaimSelection(ZqEntry *e)
{
    // The flag spares a new request to the server each time the selection grows while the widget
    // already owns PRIMARY. EntryLostSelection clears it.
    if (!(e->flags & ZQ_ENTRY_GOT_SELECTION) && ZqEntryMayExport(e)) {
	Zq_OwnSelection(e->win, XA_PRIMARY, EntryLostSelection, e);
	e->flags |= ZQ_ENTRY_GOT_SELECTION;
    }
}

const char *ZqEntryKindName(const ZqEntry *e)
{
    return kindNames[e->kind];
}

const char *ZqEntryKindCode(const ZqEntry *e)
{
    return kindCodes[e->kind];
}

extern "C" {

int ZqEntryCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    return CreateEntry(interp, objc, objv, ZQ_ENTRY_KIND_ENTRY);
}

int ZqSpinboxCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    return CreateEntry(interp, objc, objv, ZQ_ENTRY_KIND_SPINBOX);
}

// Replaces a range in one step through ZqEntryReplaceChars, for callers that would otherwise need
// "delete" followed by "insert". It takes the path name as an argument and so has to prove for
// itself that the window is an entry or a spinbox.
int ZqEntryReplaceCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 5) {
	Tcl_WrongNumArgs(interp, 1, objv, "pathName first last text");
	return TCL_ERROR;
    }
    Zq_Window *mainWin = Zq_MainWindow(interp);
    if (mainWin == nullptr) {
	return ZqApplicationGoneError(interp, objv[0]);
    }
    Zq_Window *win = Zq_NameToWindow(interp, Tcl_GetString(objv[1]), mainWin);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    auto *e = static_cast<ZqEntry *>(win->instanceData);
    // The class is compared first: instanceData of some other widget must not be read as a
    // ZqEntry, and the short-circuit keeps ZqEntryDead from doing so.
    if (win->classProcsPtr != &entryClass || ZqEntryDead(e)) {
	ZqSetError(interp, {"ZQ", "ENTRY", "NOT_ENTRY"}, "\"%s\" is not an entry or a spinbox",
		Zq_PathName(win));
	return TCL_ERROR;
    }
    // Editing can run scripts that destroy the widget, so both the record and its window are held
    // until the command returns.
    ZqPreserved keep(e), keepWin(win);
    Tcl_WideInt first, last;
    if (ZqGetEntryIndex(interp, e, objv[2], &first) != TCL_OK
	    || ZqGetEntryIndex(interp, e, objv[3], &last) != TCL_OK) {
	return TCL_ERROR;
    }
    if (e->state != ZQ_ENTRY_STATE_NORMAL) {
	return TCL_OK;
    }
    // A reversed range counts as empty and not as an error: first 5 and last 2 give a count of 0,
    // so the text is inserted at 5. First 2 and last 5 replace three characters.
    return ZqEntryReplaceChars(e, first, std::max(last, first) - first, Tcl_GetString(objv[4]));
}

} // extern "C"
