/*
 * entry.cc --
 *
 *	The themed entry: its options, lifecycle (initialize, configure,
 *	cleanup), focus validation, the PRIMARY selection it exports, the
 *	linked text variable, and the registration of the entry family with
 *	the editing command its class bindings use.
 */

#include "entry.h"
#include "package.h"
#include "theme.h"
#include "blink.h"

#include "../core/commands.h"
#include "../core/errors.h"
#include "../core/preserve.h"
#include "../core/record_command.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

namespace {

// Gives the byte offset of a ZqsEntry field for the option table below, which stores values
// straight into the record. Nested fields such as core.takeFocusPtr work as well.
#define ENTRY_OFFSET(field) static_cast<Tcl_Size>(offsetof(ZqsEntry, field))

// Bits for the last column of the option table. The bits of the changed options reach the
// configure procedures joined in one mask, so each must stay distinct. ZqsEntryConfigure tests the
// last three itself and passes the whole mask on to Zqs_CoreConfigure.
constexpr int maskGeometry = 0x4;
constexpr int maskState = 0x100;
constexpr int maskTextVariable = 0x200;
constexpr int maskScrollCommand = 0x400;

// The option table stores the index of the chosen name in entry->validate, and FocusValidate
// compares that index with the ZQS_VALIDATE constants. The order here must therefore match theirs,
// and the null ends the list.
const char *const validateModeNames[] = {
	"all", "key", "focus", "focusin", "focusout", "none", nullptr};

/* The fall-back values of the style options, in ZqsEntryFallback order. */
const char *const fallbackValues[ZQS_FALLBACK_COUNT] = {
	"#b3b3b3", "black", "#000000", "#ffffff", "black", "0", "1"};

/* ---- Focus validation ----------------------------------------------------------- */

/* Validates the current text when the focus comes or goes, as -validate asks. */
void FocusValidate(ZqsEntry *entry, int reason)
{
    // The modes all and focus accept both reasons, while focusin and focusout accept only their
    // own. With mode focusin and reason FOCUSOUT, the last test compares against
    // ZQS_VALIDATE_FOCUSOUT and fails. The modes key and none match nothing here, so focus changes
    // run no script for them.
    int mode = entry->validate;
    bool wanted = mode == ZQS_VALIDATE_ALL || mode == ZQS_VALIDATE_FOCUS
	    || mode == (reason == ZQS_REASON_FOCUSIN ? ZQS_VALIDATE_FOCUSIN : ZQS_VALIDATE_FOCUSOUT);
    if (!wanted) {
	return;
    }
    Tcl_Interp *interp = entry->core.interp;
    // Validation runs user scripts that may destroy the widget. This keeps the record's memory
    // until return, so the flags can still be read afterwards.
    ZqPreserved keep(entry);
    // A copy is validated because a script may change the entry and so free or replace entry->text
    // during the call.
    std::string text(entry->text);
    int code = ZqsEntryValidate(entry, text.c_str(), -1, 0, reason);
    // A widget destroyed by its own script must not have its state changed.
    if (entry->core.flags & ZQS_WIDGET_DESTROYED) {
	return;
    }
    // TCL_OK means the text was accepted and clears the invalid state, and TCL_BREAK means it was
    // refused and sets it. The text itself stays either way. Anything else is a script error,
    // reported in the background because an event handler has no caller to return it to.
    if (code == TCL_OK) {
	Zqs_ChangeWidgetState(&entry->core, 0, ZQS_STATE_INVALID);
    } else if (code == TCL_BREAK) {
	Zqs_ChangeWidgetState(&entry->core, ZQS_STATE_INVALID, 0);
    } else {
	ZqBackgroundError(interp, TCL_ERROR);
    }
}

// Registered by ZqsEntryInitialize for FocusChangeMask and removed by ZqsEntryCleanup with the
// same arguments. Events that arrive once destruction has begun are dropped.
void FocusEventProc(void *clientData, XEvent *eventPtr)
{
    auto *entry = static_cast<ZqsEntry *>(clientData);
    if (entry->core.flags & ZQS_WIDGET_DESTROYED) {
	return;
    }
    if (eventPtr->type == FocusIn) {
	FocusValidate(entry, ZQS_REASON_FOCUSIN);
    } else if (eventPtr->type == FocusOut) {
	FocusValidate(entry, ZQS_REASON_FOCUSOUT);
    }
}

/* ---- The PRIMARY selection ------------------------------------------------------- */

void LostSelection(void *clientData)
{
    auto *entry = static_cast<ZqsEntry *>(clientData);
    // The flag must be cleared here, or ZqsEntryClaimSelection would take PRIMARY as still owned
    // and not claim it for the next selection. An index of -1 in selectFirst means nothing is
    // selected.
    entry->core.flags &= ~ZQS_ENTRY_OWNS_PRIMARY;
    entry->selectFirst = entry->selectLast = -1;
    Zqs_RedisplayWidget(&entry->core);
}

/*
 * Hands the selected characters of the display string to a requestor, so
 * a masked entry gives its mask characters. -1 refuses: no selection, no
 * export, or a safe interpreter.
 */
Tcl_Size FetchSelection(void *clientData, Tcl_Size offset, char *buffer, Tcl_Size maxBytes)
{
    auto *entry = static_cast<ZqsEntry *>(clientData);
    // Export permission is checked at each request, so turning -exportselection off takes effect
    // even while the entry still owns PRIMARY.
    if (entry->selectFirst < 0 || !ZqsEntryMayExport(entry) || entry->displayString == nullptr) {
	return -1;
    }
    // The selection is counted in characters, but the transfer in bytes. For the display string
    // "aébc" with selectFirst 1 and selectLast 3, first is at byte 1 and last at byte 4, so length
    // is 3.
    const char *first = Tcl_UtfAtIndex(entry->displayString, entry->selectFirst);
    const char *last = Tcl_UtfAtIndex(first, entry->selectLast - entry->selectFirst);
    Tcl_Size length = last - first;
    // A large selection is fetched in pieces with a growing offset, and 0 tells the requestor that
    // nothing is left.
    if (offset < 0 || offset >= length) {
	return 0;
    }
    // With length 3, offset 2 and maxBytes 10, one byte is copied. The terminating null comes on
    // top of count, so the buffer needs room for maxBytes + 1 bytes.
    Tcl_Size count = std::min(length - offset, maxBytes);
    std::memcpy(buffer, first + offset, static_cast<size_t>(count));
    buffer[count] = '\0';
    return count;
}

/* ---- The text variable ------------------------------------------------------------ */

/* The linked variable changed (value null when it was unset). */
void TextVariableChanged(void *clientData, const char *value)
{
    auto *entry = static_cast<ZqsEntry *>(clientData);
    // A change made while the entry itself writes the variable is ignored, as it would otherwise
    // come back as a new text. An unset variable empties the entry.
    if (entry->core.flags & (ZQS_ENTRY_WRITING_VARIABLE | ZQS_WIDGET_DESTROYED)) {
	return;
    }
    ZqsEntrySetText(entry, value ? value : "");
}

/* A new trace for a changed -textvariable, then the generic configure. */
int ConfigureTextVariable(Tcl_Interp *interp, ZqsEntry *entry, int mask)
{
    // The new trace is made before anything else is touched, so a variable that cannot be traced
    // fails the configure with the old link intact. An empty or absent name leaves trace null,
    // which ends the link.
    Zqs_TraceHandle *trace = nullptr;
    if (entry->textVariableObj && Tcl_GetString(entry->textVariableObj)[0] != '\0') {
	trace = Zqs_TraceVariable(interp, entry->textVariableObj, TextVariableChanged, entry);
	if (trace == nullptr) {
	    return TCL_ERROR;
	}
    }
    // If the generic step fails, only the new trace is removed and textVariableTrace still holds
    // the old one. The old trace goes only once nothing can fail any more.
    if (Zqs_CoreConfigure(interp, entry, mask) != TCL_OK) {
	Zqs_UntraceVariable(trace);
	return TCL_ERROR;
    }
    Zqs_UntraceVariable(entry->textVariableTrace);
    entry->textVariableTrace = trace;
    return TCL_OK;
}

} // namespace

/* ---- Options ----------------------------------------------------------------------- */

const Zq_OptionSpec zqsEntryOptionSpecs[] = {
	{ZQ_OPTION_BOOLEAN, "-exportselection", "exportSelection", "ExportSelection", "1",
		-1, ENTRY_OFFSET(exportSelection), 0x40, nullptr, 0},
	{ZQ_OPTION_FONT, "-font", "font", "Font", "ZqTextFont",
		ENTRY_OFFSET(fontObj), ENTRY_OFFSET(font), 0, nullptr, maskGeometry},
	{ZQ_OPTION_STRING, "-invalidcommand", "invalidCommand", "InvalidCommand", nullptr,
		ENTRY_OFFSET(invalidCmdObj), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_JUSTIFY, "-justify", "justify", "Justify", nullptr,
		-1, ENTRY_OFFSET(justify), ZQ_OPTION_NULL_OK, nullptr, maskGeometry},
	{ZQ_OPTION_CUSTOM, "-locale", "locale", "Locale", "C",
		ENTRY_OFFSET(localeObj), ENTRY_OFFSET(locale), 0, &zqLocaleOption, 0},
	{ZQ_OPTION_STRING, "-placeholder", "placeHolder", "PlaceHolder", nullptr,
		ENTRY_OFFSET(placeholderObj), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_STRING, "-show", "show", "Show", nullptr,
		ENTRY_OFFSET(showObj), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_STRING, "-state", "state", "State", "normal",
		ENTRY_OFFSET(stateObj), -1, 0, nullptr, maskState},
	{ZQ_OPTION_STRING, "-textvariable", "textVariable", "Variable", nullptr,
		ENTRY_OFFSET(textVariableObj), -1, ZQ_OPTION_NULL_OK, nullptr, maskTextVariable},
	{ZQ_OPTION_STRING_TABLE, "-validate", "validate", "Validate", "none",
		-1, ENTRY_OFFSET(validate), 0, validateModeNames, 0},
	{ZQ_OPTION_STRING, "-validatecommand", "validateCommand", "ValidateCommand", nullptr,
		ENTRY_OFFSET(validateCmdObj), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_INT, "-width", "width", "Width", "20",
		ENTRY_OFFSET(widthObj), -1, 0, nullptr, maskGeometry},
	{ZQ_OPTION_STRING, "-xscrollcommand", "xScrollCommand", "ScrollCommand", nullptr,
		ENTRY_OFFSET(xscroll.scrollCmd), -1, ZQ_OPTION_NULL_OK, nullptr, maskScrollCommand},
	{ZQ_OPTION_COLOR, "-background", "windowColor", "WindowColor", nullptr,
		ENTRY_OFFSET(backgroundObj), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_COLOR, "-foreground", "textColor", "TextColor", nullptr,
		ENTRY_OFFSET(foregroundObj), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_COLOR, "-placeholderforeground", "placeholderForeground",
		"PlaceholderForeground", nullptr,
		ENTRY_OFFSET(placeholderFgObj), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_STRING, "-takefocus", "takeFocus", "TakeFocus", "zqs::takefocus",
		ENTRY_OFFSET(core.takeFocusPtr), -1, 0, nullptr, 0},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, -1, 0, zqsCoreOptionSpecs, 0},
};

/* ---- Lifecycle ---------------------------------------------------------------------- */

bool ZqsEntryMayExport(const ZqsEntry *entry)
{
    // Asked both before claiming PRIMARY and when answering a request. A safe interpreter is
    // refused whatever -exportselection says.
    return entry->exportSelection && !Tcl_IsSafe(entry->core.interp);
}

// Does nothing when the entry already owns PRIMARY, so it can be called after each configure. That
// is how a selection made while -exportselection was off is claimed once the option is turned on.
void ZqsEntryClaimSelection(ZqsEntry *entry)
{
    if (ZqsEntryMayExport(entry) && entry->selectFirst >= 0
	    && !(entry->core.flags & ZQS_ENTRY_OWNS_PRIMARY)) {
	Zq_OwnSelection(entry->core.win, XA_PRIMARY, LostSelection, entry);
	entry->core.flags |= ZQS_ENTRY_OWNS_PRIMARY;
    }
}

// Sets up what the other procedures rely on: a text that is never null, indices in range and no
// selection. Each handler, reference and block acquired here is given back in ZqsEntryCleanup.
void ZqsEntryInitialize(Tcl_Interp *, void *record)
{
    auto *entry = static_cast<ZqsEntry *>(record);
    Zq_Window *win = entry->core.win;
    Zq_CreateEventHandler(win, FocusChangeMask, FocusEventProc, entry);
    Zq_CreateSelHandler(win, XA_PRIMARY, XA_STRING, FetchSelection, entry, XA_STRING);
    ZqsBlinkCursor(&entry->core);
    entry->text = static_cast<char *>(Tcl_Alloc(1));
    entry->text[0] = '\0';
    // The display string may be the same block as the text, as it is here, or a block of its own.
    // Code that frees it must compare the two pointers first.
    entry->displayString = entry->text;
    entry->numBytes = entry->numChars = entry->insertPos = 0;
    entry->selectFirst = entry->selectLast = -1;
    // The -justify option has no default and stores only this int, so -1 marks it as not given.
    entry->justify = -1;
    for (int i = 0; i < ZQS_FALLBACK_COUNT; i++) {
	// The entry holds one reference to each fall-back value until cleanup. The index is the
	// ZqsEntryFallback constant, so fallbackValues must keep that order.
	entry->fallback[i] = Tcl_NewStringObj(fallbackValues[i], -1);
	Tcl_IncrRefCount(entry->fallback[i]);
    }
    entry->xscrollHandle = Zqs_CreateScrollHandle(&entry->core, &entry->xscroll);
}

// Releases what the record holds, but not the record itself. Pointers are set to null as they are
// freed, so nothing stale is left in the record.
void ZqsEntryCleanup(void *record)
{
    auto *entry = static_cast<ZqsEntry *>(record);
    // The trace goes first, so that a change of the variable can no longer reach the text freed
    // below.
    Zqs_UntraceVariable(entry->textVariableTrace);
    entry->textVariableTrace = nullptr;
    Zqs_FreeScrollHandle(entry->xscrollHandle);
    entry->xscrollHandle = nullptr;
    for (Tcl_Obj *&value : entry->fallback) {
	Tcl_DecrRefCount(value);
	value = nullptr;
    }
    Zq_DeleteEventHandler(entry->core.win, FocusChangeMask, FocusEventProc, entry);
    Zq_DeleteSelHandler(entry->core.win, XA_PRIMARY, XA_STRING);
    Zq_FreeTextLayout(entry->textLayout);
    entry->textLayout = nullptr;
    // Only a separate display string is freed here. When it is the text block itself, the Tcl_Free
    // of entry->text below releases it, and freeing both would free one block twice.
    if (entry->displayString && entry->displayString != entry->text) {
	Tcl_Free(entry->displayString);
    }
    entry->displayString = nullptr;
    if (entry->placeholderText) {
	Tcl_Free(entry->placeholderText);
	entry->placeholderText = nullptr;
    }
    Tcl_Free(entry->text);
    entry->text = nullptr;
}

// A changed -textvariable takes the path that swaps the trace, and that path calls
// Zqs_CoreConfigure itself, so the generic step runs once either way. On an error the steps below
// are skipped.
int ZqsEntryConfigure(Tcl_Interp *interp, void *record, int mask)
{
    auto *entry = static_cast<ZqsEntry *>(record);
    int code = (mask & maskTextVariable) ? ConfigureTextVariable(interp, entry, mask)
					 : Zqs_CoreConfigure(interp, entry, mask);
    if (code != TCL_OK) {
	return code;
    }
    ZqsEntryClaimSelection(entry);
    if (mask & maskState) {
	Zqs_CheckStateOption(&entry->core, entry->stateObj);
    }
    if (mask & maskScrollCommand) {
	Zqs_ScrollbarUpdateRequired(entry->xscrollHandle);
    }
    // Done after every successful configure, whatever the mask, because options such as -show and
    // -placeholder carry no mask bit of their own.
    ZqsEntryRelayoutText(entry);
    return TCL_OK;
}

// Fires the trace that ConfigureTextVariable has just installed, and its result becomes the result
// of this step. With -textvariable emptied there is no trace and nothing to fire.
int ZqsEntryPostConfigure(Tcl_Interp *, void *record, int mask)
{
    auto *entry = static_cast<ZqsEntry *>(record);
    if ((mask & maskTextVariable) && entry->textVariableTrace) {
	return Zqs_FireTrace(entry->textVariableTrace);
    }
    return TCL_OK;
}

/* ---- Registration -------------------------------------------------------------------- */

namespace {

// Each row has either a procedure or, as for "selection", a nested table of subcommands. The row
// of nulls ends the table.
const Zqs_Ensemble entryCommands[] = {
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
	{"state", Zqs_WidgetStateCommand, nullptr},
	{"style", Zqs_WidgetStyleCommand, nullptr},
	{"validate", ZqsEntryValidateCommand, nullptr},
	{"xview", ZqsEntryXviewCommand, nullptr},
	{nullptr, nullptr, nullptr},
};

// The fields are positional. The address of this structure also serves as the widget's type:
// EntryOfPath compares it to recognise an entry.
const Zqs_WidgetSpec entryWidgetSpec = {
	"TEntry",
	sizeof(ZqsEntry),
	zqsEntryOptionSpecs,
	entryCommands,
	ZqsEntryInitialize,
	ZqsEntryCleanup,
	ZqsEntryConfigure,
	ZqsEntryPostConfigure,
	Zqs_WidgetGetLayout,
	Zqs_WidgetSize,
	ZqsEntryDoLayout,
	ZqsEntryDisplay,
};

/* The text area: as wide as -width zeros of -font and one line high; draws nothing. */
struct TextareaElement {
    // The two fields are filled through the offsets in textareaOptions before each size or draw
    // call.
    Tcl_Obj *fontObj;
    Tcl_Obj *widthObj;
};

// The names and types equal those of the widget's -font and -width rows, which keep value objects,
// so RowFeedsOption accepts both and the element measures with the entry's own settings. The
// defaults here count only when neither the widget nor the style gives a value. The null name
// stops CountOptions.
const Zqs_ElementOptionSpec textareaOptions[] = {
	{"-font", ZQ_OPTION_FONT, offsetof(TextareaElement, fontObj), "ZqTextFont"},
	{"-width", ZQ_OPTION_INT, offsetof(TextareaElement, widthObj), "20"},
	{nullptr, ZQ_OPTION_END, 0, nullptr},
};

void TextareaSize(void *, void *elementRecord, Zq_Window *win, Zqs_State, int *widthPtr,
	int *heightPtr, Zqs_Padding *)
{
    auto *element = static_cast<TextareaElement *>(elementRecord);
    Zq_Font font = element->fontObj ? Zq_GetFontFromObj(win, element->fontObj) : nullptr;
    // The caller has already set width and height to 0, so without a font the element takes no
    // room.
    if (font == nullptr) {
	return;
    }
    int count = 1;
    // A missing or non-integer width counts as 1, and the std::max below raises zero and negative
    // widths to 1 too.
    if (element->widthObj == nullptr
	    || Tcl_GetIntFromObj(nullptr, element->widthObj, &count) != TCL_OK) {
	count = 1;
    }
    count = std::max(count, 1);
    Zq_FontMetrics metrics;
    Zq_GetFontMetrics(font, &metrics);
    // With a zero 7 pixels wide and -width 20 the result is 140 pixels. A count of 5000 would give
    // 35000 and is cut to 32767.
    long width = static_cast<long>(Zq_TextWidth(font, "0", 1)) * count;
    *widthPtr = static_cast<int>(std::min<long>(width, 32767));
    *heightPtr = metrics.linespace;
}

// ZqsNodeDrawElement calls the draw procedure without a null test, so an element that draws
// nothing still needs one.
void TextareaDraw(void *, void *, Zq_Window *, Drawable, Zqs_Box, Zqs_State)
{
}

// Zqs_RegisterElement keeps a pointer to this structure, so it must live as long as the element
// class. The size given here sets how large a record the class allocates.
const Zqs_ElementSpec textareaElementSpec = {
	ZQS_ELEMENTSPEC_VERSION,
	sizeof(TextareaElement),
	textareaOptions,
	TextareaSize,
	TextareaDraw,
};

// Short names for the templates below. A node with the children flag opens a group that a later
// groupEnd closes, and one more groupEnd ends the template.
constexpr unsigned int nesw = ZQS_STICKY_NESW;
constexpr unsigned int children = ZQS_NODE_CHILDREN;
constexpr Zqs_LayoutTemplate groupEnd = {nullptr, ZQS_GROUP_END};

// Field and padding each open a group, so two groupEnd rows close them and the third ends the
// template. Zqs_GetElement drops dotted prefixes, so "Entry.textarea" finds the element registered
// as "textarea" unless a theme has one under the full name.
const Zqs_LayoutTemplate entryLayout[] = {
	{"Entry.field", nesw | ZQS_NODE_BORDER | children},
	{"Entry.padding", nesw | children},
	{"Entry.textarea", nesw},
	groupEnd,
	groupEnd,
	groupEnd,
};

// The arrow is a sibling of the padding inside the field, not a parent of the text, so it opens no
// group.
const Zqs_LayoutTemplate comboboxLayout[] = {
	{"Combobox.field", nesw | children},
	{"Combobox.downarrow", ZQS_SIDE_RIGHT | ZQS_STICKY_N | ZQS_STICKY_S},
	{"Combobox.padding", nesw | children},
	{"Combobox.textarea", nesw},
	groupEnd,
	groupEnd,
	groupEnd,
};

// The "null" node only groups the two arrows, one at the top and one at the bottom of its
// right-hand area. The first groupEnd closes that group, so the padding is again a direct child of
// the field.
const Zqs_LayoutTemplate spinboxLayout[] = {
	{"Spinbox.field", ZQS_SIDE_TOP | ZQS_STICKY_W | ZQS_STICKY_E | children},
	{"null", ZQS_SIDE_RIGHT | children},
	{"Spinbox.uparrow", ZQS_SIDE_TOP | ZQS_STICKY_E},
	{"Spinbox.downarrow", ZQS_SIDE_BOTTOM | ZQS_STICKY_E},
	groupEnd,
	{"Spinbox.padding", nesw | children},
	{"Spinbox.textarea", nesw},
	groupEnd,
	groupEnd,
	groupEnd,
};

// The spec travels as the command's client data, which is an untyped pointer to non-const, hence
// the cast. It must outlive the command.
void CreateClassCommand(Tcl_Interp *interp, const char *name, const Zqs_WidgetSpec *spec)
{
    ZqCreatePlainCommand(interp, name, Zqs_CreateWidget,
	    const_cast<Zqs_WidgetSpec *>(spec));
}

/* The entry, combobox or spinbox named by objv[1]; null with an error for any other. */
ZqsEntry *EntryOfPath(Tcl_Interp *interp, Tcl_Obj *const objv[])
{
    Zq_Window *mainWin = Zq_MainWindow(interp);
    if (mainWin == nullptr) {
	ZqApplicationGoneError(interp, objv[0]);
	return nullptr;
    }
    Zq_Window *win = Zq_NameToWindow(interp, Tcl_GetString(objv[1]), mainWin);
    if (win == nullptr) {
	return nullptr;
    }
    Zqs_WidgetCore *core = ZqsWidgetOfWindow(win);
    // A window that is no themed widget has no core, so spec is null, matches none of the three
    // addresses and gets the same error as a themed widget of another class.
    const Zqs_WidgetSpec *spec = core ? core->widgetSpec : nullptr;
    if (spec != &entryWidgetSpec && spec != &zqsComboboxWidgetSpec
	    && spec != &zqsSpinboxWidgetSpec) {
	ZqSetError(interp, {"ZQS", "ENTRY", "NOT_ENTRY"},
		"\"%s\" is not an entry, a combobox or a spinbox", Zq_PathName(win));
	return nullptr;
    }
    // This cast requires that ZqsEntry starts with its core and that the combobox and spinbox
    // records start with a ZqsEntry.
    return reinterpret_cast<ZqsEntry *>(core);
}

/*
 * "::zqs::EntryReplace pathName first last text", for the class bindings:
 * replaces the characters from first up to last by text as one edit, which
 * validation accepts or refuses whole (typing over a selection must not
 * lose the selected text to a refused key). Like insert, it does nothing
 * when the widget is disabled or read-only.
 */
int EntryReplaceObjCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 5) {
	Tcl_WrongNumArgs(interp, 1, objv, "pathName first last text");
	return TCL_ERROR;
    }
    ZqsEntry *entry = EntryOfPath(interp, objv);
    if (entry == nullptr) {
	return TCL_ERROR;
    }
    // The replacement can run validation scripts that destroy the widget, so the record is held
    // until the command returns.
    ZqPreserved keep(entry);
    Tcl_WideInt first, last;
    // Indices are parsed before the state is tested, so a malformed index is an error even in a
    // disabled or read-only widget.
    if (ZqsEntryParseIndex(interp, entry, objv[2], &first) != TCL_OK
	    || ZqsEntryParseIndex(interp, entry, objv[3], &last) != TCL_OK) {
	return TCL_ERROR;
    }
    if (entry->core.state & (ZQS_STATE_DISABLED | ZQS_STATE_READONLY)) {
	return TCL_OK;
    }
    return ZqsEntryReplace(entry, first, last, Tcl_GetString(objv[4]));
}

} // namespace

// Registers the shared text area element and the three layouts in the default theme, then creates
// the widget commands, so the layouts exist before a script can create a widget. All three classes
// use the one "textarea" element.
void ZqsEntryInit(Tcl_Interp *interp)
{
    Zqs_Theme *theme = Zqs_GetDefaultTheme(interp);
    Zqs_RegisterElement(interp, theme, "textarea", &textareaElementSpec, nullptr);
    Zqs_RegisterLayout(theme, "TEntry", entryLayout);
    Zqs_RegisterLayout(theme, "TCombobox", comboboxLayout);
    Zqs_RegisterLayout(theme, "TSpinbox", spinboxLayout);
    CreateClassCommand(interp, "::zqs::entry", &entryWidgetSpec);
    CreateClassCommand(interp, "::zqs::combobox", &zqsComboboxWidgetSpec);
    CreateClassCommand(interp, "::zqs::spinbox", &zqsSpinboxWidgetSpec);
    ZqCreatePlainCommand(interp, "::zqs::EntryReplace", EntryReplaceObjCmd);
}
