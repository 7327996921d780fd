/*
 * button.cc --
 *
 *	Labels, buttons, checkbuttons and radiobuttons: one record and one
 *	set of procedures for the four kinds. This half holds the option
 *	tables, creation, the widget command, the configuration step with its
 *	recovery pass, the variable traces and the lifecycle; button_draw.cc
 *	holds geometry and drawing.
 *
 *	Sections: option tables; variables; configuration; the widget
 *	command; events and lifecycle; creation and entry points.
 */

#include "button.h"

#include "../core/errors.h"
#include "../core/script_guard.h"
#include "../core/obj_ref.h"
#include "../core/option_table.h"
#include "../core/record_command.h"
#include "../core/var_trace.h"
#include "../core/widget_command.h"
#include "../core/widget_utils.h"
#include "../resources/image.h"

#include <climits>
#include <cstddef>
#include <cstring>
#include <mutex>

namespace {

/* ---- Option tables --------------------------------------------------------- */

constexpr unsigned kLab = 1u << ZQ_BUTTON_KIND_LABEL;
constexpr unsigned kBtn = 1u << ZQ_BUTTON_KIND_BUTTON;
constexpr unsigned kChk = 1u << ZQ_BUTTON_KIND_CHECK;
constexpr unsigned kRad = 1u << ZQ_BUTTON_KIND_RADIO;
constexpr unsigned kAll = kLab | kBtn | kChk | kRad;
constexpr int kOneByte = 0x40; /* a one-byte boolean slot */
constexpr int kNumKinds = 4;

#define OBJ(field) static_cast<Tcl_Size>(offsetof(ZqButton, field))

const char *const compoundNames[] = {
	"bottom", "center", "left", "none", "right", "top", nullptr};
const char *const stateNames[] = {"active", "disabled", "normal", nullptr};

/* A row of the shared list and the kinds whose templates carry it. */
struct MasterRow {
    unsigned kinds;
    Zq_OptionSpec spec;
};

/* Every row of every kind, in alphabetical order; a kind takes its own. */
const MasterRow masterRows[] = {
	{kAll, {ZQ_OPTION_BORDER, "-activebackground", "activeBackground", "Foreground", "#ececec", -1, OBJ(activeBorder), 0, "#000000", 0}},
	{kAll, {ZQ_OPTION_COLOR, "-activeforeground", "activeForeground", "Background", "#000000", -1, OBJ(activeFg), ZQ_OPTION_NULL_OK, "#ffffff", 0}},
	{kAll, {ZQ_OPTION_ANCHOR, "-anchor", "anchor", "Anchor", "center", -1, OBJ(anchor), kOneByte, nullptr, 0}},
	{kAll, {ZQ_OPTION_BORDER, "-background", "background", "Background", "#d9d9d9", -1, OBJ(normalBorder), 0, "#ffffff", 0}},
	{kAll, {ZQ_OPTION_SYNONYM, "-bd", nullptr, nullptr, nullptr, 0, -1, 0, "-borderwidth", 0}},
	{kAll, {ZQ_OPTION_SYNONYM, "-bg", nullptr, nullptr, nullptr, 0, -1, 0, "-background", 0}},
	{kAll, {ZQ_OPTION_BITMAP, "-bitmap", "bitmap", "Bitmap", "", -1, OBJ(bitmap), ZQ_OPTION_NULL_OK, nullptr, 0}},
	{kAll, {ZQ_OPTION_PIXELS, "-borderwidth", "borderWidth", "BorderWidth", "1", OBJ(borderWidthPtr), -1, 0, nullptr, 0}},
	{kBtn | kChk | kRad, {ZQ_OPTION_STRING, "-command", "command", "Command", "", OBJ(commandPtr), -1, ZQ_OPTION_NULL_OK, nullptr, 0}},
	{kAll, {ZQ_OPTION_STRING_TABLE, "-compound", "compound", "Compound", "none", -1, OBJ(compound), kOneByte, compoundNames, 0}},
	{kAll, {ZQ_OPTION_CURSOR, "-cursor", "cursor", "Cursor", "", -1, OBJ(cursor), ZQ_OPTION_NULL_OK, nullptr, 0}},
	{kBtn, {ZQ_OPTION_STRING_TABLE, "-default", "default", "Default", "disabled", -1, OBJ(defaultState), kOneByte, stateNames, 0}},
	{kAll, {ZQ_OPTION_COLOR, "-disabledforeground", "disabledForeground", "DisabledForeground", "#a3a3a3", -1, OBJ(disabledFg), ZQ_OPTION_NULL_OK, "", 0}},
	{kAll, {ZQ_OPTION_SYNONYM, "-fg", nullptr, nullptr, nullptr, 0, -1, 0, "-foreground", 0}},
	{kAll, {ZQ_OPTION_FONT, "-font", "font", "Font", "ZqDefaultFont", -1, OBJ(font), 0, nullptr, 0}},
	{kAll, {ZQ_OPTION_COLOR, "-foreground", "foreground", "Foreground", "#000000", -1, OBJ(normalFg), 0, nullptr, 0}},
	{kAll, {ZQ_OPTION_STRING, "-height", "height", "Height", "0", OBJ(heightPtr), -1, 0, nullptr, 0}},
	{kAll, {ZQ_OPTION_BORDER, "-highlightbackground", "highlightBackground", "HighlightBackground", "#d9d9d9", -1, OBJ(highlightBorder), 0, "#ffffff", 0}},
	{kAll, {ZQ_OPTION_COLOR, "-highlightcolor", "highlightColor", "HighlightColor", "#000000", -1, OBJ(highlightColorPtr), 0, nullptr, 0}},
	{kLab, {ZQ_OPTION_PIXELS, "-highlightthickness", "highlightThickness", "HighlightThickness", "0", OBJ(highlightWidthPtr), -1, 0, nullptr, 0}},
	{kBtn | kChk | kRad, {ZQ_OPTION_PIXELS, "-highlightthickness", "highlightThickness", "HighlightThickness", "1", OBJ(highlightWidthPtr), -1, 0, nullptr, 0}},
	{kAll, {ZQ_OPTION_STRING, "-image", "image", "Image", nullptr, OBJ(imagePtr), -1, ZQ_OPTION_NULL_OK, nullptr, 0}},
	{kChk | kRad, {ZQ_OPTION_BOOLEAN, "-indicatoron", "indicatorOn", "IndicatorOn", "1", -1, OBJ(toggle.indicatorOn), kOneByte, nullptr, 0}},
	{kAll, {ZQ_OPTION_JUSTIFY, "-justify", "justify", "Justify", "center", -1, OBJ(justify), kOneByte, nullptr, 0}},
	{kChk | kRad, {ZQ_OPTION_RELIEF, "-offrelief", "offRelief", "OffRelief", "raised", -1, OBJ(toggle.offRelief), kOneByte, nullptr, 0}},
	{kChk, {ZQ_OPTION_STRING, "-offvalue", "offValue", "Value", "0", OBJ(toggle.offValuePtr), -1, 0, nullptr, 0}},
	{kChk, {ZQ_OPTION_STRING, "-onvalue", "onValue", "Value", "1", OBJ(toggle.onValuePtr), -1, 0, nullptr, 0}},
	{kBtn | kChk | kRad, {ZQ_OPTION_RELIEF, "-overrelief", "overRelief", "OverRelief", "", -1, OBJ(overRelief), ZQ_OPTION_NULL_OK | kOneByte, nullptr, 0}},
	{kBtn, {ZQ_OPTION_PIXELS, "-padx", "padX", "Pad", "3m", OBJ(padXPtr), -1, 0, nullptr, 0}},
	{kLab | kChk | kRad, {ZQ_OPTION_PIXELS, "-padx", "padX", "Pad", "1", OBJ(padXPtr), -1, 0, nullptr, 0}},
	{kBtn, {ZQ_OPTION_PIXELS, "-pady", "padY", "Pad", "1m", OBJ(padYPtr), -1, 0, nullptr, 0}},
	{kLab | kChk | kRad, {ZQ_OPTION_PIXELS, "-pady", "padY", "Pad", "1", OBJ(padYPtr), -1, 0, nullptr, 0}},
	{kBtn, {ZQ_OPTION_RELIEF, "-relief", "relief", "Relief", "raised", -1, OBJ(relief), kOneByte, nullptr, 0}},
	{kLab | kChk | kRad, {ZQ_OPTION_RELIEF, "-relief", "relief", "Relief", "flat", -1, OBJ(relief), kOneByte, nullptr, 0}},
	{kBtn, {ZQ_OPTION_INT, "-repeatdelay", "repeatDelay", "RepeatDelay", "0", -1, OBJ(repeatDelay), 0, nullptr, 0}},
	{kBtn, {ZQ_OPTION_INT, "-repeatinterval", "repeatInterval", "RepeatInterval", "0", -1, OBJ(repeatInterval), 0, nullptr, 0}},
	{kChk | kRad, {ZQ_OPTION_BORDER, "-selectcolor", "selectColor", "Background", "#ffffff", -1, OBJ(toggle.selectBorder), ZQ_OPTION_NULL_OK, "#000000", 0}},
	{kChk | kRad, {ZQ_OPTION_STRING, "-selectimage", "selectImage", "SelectImage", nullptr, OBJ(toggle.selectImagePtr), -1, ZQ_OPTION_NULL_OK, nullptr, 0}},
	{kAll, {ZQ_OPTION_STRING_TABLE, "-state", "state", "State", "normal", -1, OBJ(state), kOneByte, stateNames, 0}},
	{kLab, {ZQ_OPTION_STRING, "-takefocus", "takeFocus", "TakeFocus", "0", OBJ(takeFocusPtr), -1, ZQ_OPTION_NULL_OK, nullptr, 0}},
	{kBtn | kChk | kRad, {ZQ_OPTION_STRING, "-takefocus", "takeFocus", "TakeFocus", nullptr, OBJ(takeFocusPtr), -1, ZQ_OPTION_NULL_OK, nullptr, 0}},
	{kAll, {ZQ_OPTION_STRING, "-text", "text", "Text", "", OBJ(textPtr), -1, 0, nullptr, 0}},
	{kLab, {ZQ_OPTION_DOUBLE, "-textangle", "textAngle", "Angle", "0.0", -1, OBJ(angle), 0, nullptr, 0}},
	{kAll, {ZQ_OPTION_STRING, "-textvariable", "textVariable", "Variable", "", OBJ(textVarNamePtr), -1, ZQ_OPTION_NULL_OK, nullptr, 0}},
	{kChk | kRad, {ZQ_OPTION_STRING, "-tristateimage", "tristateImage", "TristateImage", nullptr, OBJ(toggle.tristateImagePtr), -1, ZQ_OPTION_NULL_OK, nullptr, 0}},
	{kChk | kRad, {ZQ_OPTION_STRING, "-tristatevalue", "tristateValue", "TristateValue", "", OBJ(toggle.tristateValuePtr), -1, 0, nullptr, 0}},
	{kAll, {ZQ_OPTION_INDEX, "-underline", "underline", "Underline", nullptr, -1, OBJ(underline), ZQ_OPTION_NULL_OK, nullptr, 0}},
	{kRad, {ZQ_OPTION_STRING, "-value", "value", "Value", "", OBJ(toggle.onValuePtr), -1, 0, nullptr, 0}},
	{kChk, {ZQ_OPTION_STRING, "-variable", "variable", "Variable", "", OBJ(toggle.selVarNamePtr), -1, ZQ_OPTION_NULL_OK, nullptr, 0}},
	{kRad, {ZQ_OPTION_STRING, "-variable", "variable", "Variable", "selectedButton", OBJ(toggle.selVarNamePtr), -1, 0, nullptr, 0}},
	{kAll, {ZQ_OPTION_STRING, "-width", "width", "Width", "0", OBJ(widthPtr), -1, 0, nullptr, 0}},
	{kAll, {ZQ_OPTION_PIXELS, "-wraplength", "wrapLength", "WrapLength", "0", OBJ(wrapLengthPtr), -1, 0, nullptr, 0}},
};

constexpr size_t kNumMasterRows = sizeof(masterRows) / sizeof(masterRows[0]);

/* The templates of the four kinds: built once, shared by every thread. */
Zq_OptionSpec kindTemplates[kNumKinds][kNumMasterRows + 1];

const Zq_OptionSpec *KindTemplate(int kind)
{
    static std::once_flag built;
    std::call_once(built, [] {
	for (int k = 0; k < kNumKinds; k++) {
	    size_t n = 0;
	    for (const MasterRow &row : masterRows) {
		if (row.kinds & (1u << k)) {
		    kindTemplates[k][n++] = row.spec;
		}
	    }
	    kindTemplates[k][n] = {ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, -1, 0,
		    nullptr, 0};
	}
    });
    return kindTemplates[kind];
}

Zq_OptionTable *KindOptionTable(Tcl_Interp *interp, int kind)
{
    /* Compiled once per thread: later calls find the table. */
    thread_local Zq_OptionTable *tables[kNumKinds] = {nullptr, nullptr, nullptr, nullptr};
    if (tables[kind] == nullptr) {
	tables[kind] = Zq_CreateOptionTable(interp, KindTemplate(kind));
    }
    return tables[kind];
}

} // namespace

/*
 * A button record keeps no option table: it is its kind's, which the class
 * command made on this thread before the record (found by the widget
 * command skeleton through this overload).
 */
static Zq_OptionTable *ZqOptionTableOf(const ZqButton *butPtr)
{
    return KindOptionTable(nullptr, butPtr->kind);
}

namespace {

const char *const classNames[] = {"Label", "Button", "Checkbutton", "Radiobutton"};

constexpr long kButtonEventMask = ExposureMask | StructureNotifyMask | FocusChangeMask;
constexpr int kTraceFlags = TCL_GLOBAL_ONLY | TCL_TRACE_WRITES | TCL_TRACE_UNSETS;

const Zq_ClassProcs buttonClass = {sizeof(Zq_ClassProcs), ZqButtonWorldChanged, nullptr,
	nullptr};

bool IsToggle(const ZqButton *butPtr)
{
    return butPtr->kind == ZQ_BUTTON_KIND_CHECK || butPtr->kind == ZQ_BUTTON_KIND_RADIO;
}

bool SameString(Tcl_Obj *a, Tcl_Obj *b)
{
    return a && b && std::strcmp(Tcl_GetString(a), Tcl_GetString(b)) == 0;
}

/* ---- Variables --------------------------------------------------------------- */

char *TextVarProc(void *clientData, Tcl_Interp *interp, const char *, const char *, int flags);
char *SelVarProc(void *clientData, Tcl_Interp *interp, const char *, const char *, int flags);

/* Sets a variable at global level; TCL_ERROR leaves the interpreter's message. */
int SetGlobal(Tcl_Interp *interp, Tcl_Obj *nameObj, Tcl_Obj *value)
{
    ZqScriptGuard guard(interp);
    return guard.SetVar(nameObj, nullptr, value, TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG)
	    ? TCL_OK
	    : TCL_ERROR;
}

/* Traces the variable named by nameObj (when not null) in place of the trace in *tracePtr. */
void TraceVariable(ZqButton *butPtr, Tcl_Obj *nameObj, Tcl_VarTraceProc *proc,
	ZqVarTrace **tracePtr)
{
    ZqUntraceVar(tracePtr);
    if (nameObj) {
	*tracePtr = ZqTraceVar(Zq_Interp(butPtr->win), nameObj, kTraceFlags, proc, butPtr);
    }
}

void RemoveTraces(ZqButton *butPtr)
{
    ZqUntraceVar(&butPtr->textVarTrace);
    if (IsToggle(butPtr)) {
	ZqUntraceVar(&butPtr->toggle.selVarTrace);
    }
}

void AddTraces(ZqButton *butPtr)
{
    TraceVariable(butPtr, butPtr->textVarNamePtr, TextVarProc, &butPtr->textVarTrace);
    if (IsToggle(butPtr)) {
	TraceVariable(butPtr, butPtr->toggle.selVarNamePtr, SelVarProc,
		&butPtr->toggle.selVarTrace);
    }
}

/* Replaces the text (the option value) with another value. */
void SetText(ZqButton *butPtr, Tcl_Obj *value)
{
    Tcl_IncrRefCount(value);
    if (butPtr->textPtr) {
	Tcl_DecrRefCount(butPtr->textPtr);
    }
    butPtr->textPtr = value;
    ZqDropStringIndex(value);
}

const char *TextOf(const ZqButton *butPtr)
{
    return butPtr->textPtr ? Tcl_GetString(butPtr->textPtr) : "";
}

/*
 * The -textvariable trace. A write makes the variable's value the text;
 * an unset (the trace then gone) puts the current text back into the
 * variable and traces it again. Only a text that changed asks for a new
 * size: widgets sharing a variable that a script unsets again and again
 * write it back each time, and a geometry request each time would make
 * their managers arrange them without end.
 */
char *TextVarProc(void *clientData, Tcl_Interp *interp, const char *, const char *, int flags)
{
    auto *butPtr = static_cast<ZqButton *>(clientData);
    if ((butPtr->flags & ZQ_BUTTON_DELETING) || butPtr->textVarNamePtr == nullptr) {
	return nullptr;
    }
    ZqObjRef name(butPtr->textVarNamePtr);
    if (flags & TCL_TRACE_UNSETS) {
	if ((flags & TCL_TRACE_DESTROYED) && !Tcl_InterpDeleted(interp)) {
	    /* Other traces of the variable may destroy the widget meanwhile. */
	    ZqScriptGuard guard(interp, nullptr, butPtr);
	    guard.SetVar(name.get(), nullptr, Tcl_NewStringObj(TextOf(butPtr), -1));
	    if (!(butPtr->flags & ZQ_BUTTON_DELETING)) {
		TraceVariable(butPtr, butPtr->textVarNamePtr, TextVarProc,
			&butPtr->textVarTrace);
	    }
	}
	return nullptr;
    }
    /* Read traces of the variable may destroy the widget. */
    ZqScriptGuard guard(interp, nullptr, butPtr);
    Tcl_Obj *value = guard.GetVar(name.get());
    if (butPtr->flags & ZQ_BUTTON_DELETING) {
	return nullptr;
    }
    if (std::strcmp(TextOf(butPtr), value ? Tcl_GetString(value) : "") == 0) {
	return nullptr;
    }
    SetText(butPtr, value ? value : Tcl_NewObj());
    if (ZqpComputeButtonGeometry(butPtr)) {
	ZqButtonEventuallyRedraw(butPtr);
    }
    return nullptr;
}

/* The selection state a variable's value gives: ZQ_BUTTON_SELECTED, _TRISTATE or 0. */
unsigned SelectionFor(const ZqButton *butPtr, Tcl_Obj *value)
{
    if (SameString(value, butPtr->toggle.onValuePtr)) {
	return ZQ_BUTTON_SELECTED;
    }
    if (butPtr->toggle.offValuePtr && SameString(value, butPtr->toggle.offValuePtr)) {
	return 0;
    }
    return SameString(value, butPtr->toggle.tristateValuePtr) ? ZQ_BUTTON_TRISTATE : 0;
}

/*
 * The -variable trace: a write selects, deselects or marks the tristate
 * from the new value; an unset clears the selection and, when the trace
 * went with the variable, traces the name again. Nothing for a widget
 * being destroyed: its command's delete traces may unset or set the
 * variable after its redraw was cancelled.
 */
char *SelVarProc(void *clientData, Tcl_Interp *interp, const char *, const char *, int flags)
{
    auto *butPtr = static_cast<ZqButton *>(clientData);
    constexpr unsigned kSelection = ZQ_BUTTON_SELECTED | ZQ_BUTTON_TRISTATE;
    if ((butPtr->flags & ZQ_BUTTON_DELETING) || butPtr->toggle.selVarNamePtr == nullptr) {
	return nullptr;
    }
    if (flags & TCL_TRACE_UNSETS) {
	butPtr->flags &= ~kSelection;
	if ((flags & TCL_TRACE_DESTROYED) && !Tcl_InterpDeleted(interp)) {
	    TraceVariable(butPtr, butPtr->toggle.selVarNamePtr, SelVarProc,
		    &butPtr->toggle.selVarTrace);
	}
	ZqButtonEventuallyRedraw(butPtr);
	return nullptr;
    }
    ZqScriptGuard guard(interp, nullptr, butPtr);
    Tcl_Obj *value = guard.GetVar(butPtr->toggle.selVarNamePtr);
    if ((butPtr->flags & ZQ_BUTTON_DELETING) || butPtr->toggle.selVarNamePtr == nullptr) {
	return nullptr;
    }
    unsigned wanted = SelectionFor(butPtr, value ? value : butPtr->toggle.tristateValuePtr);
    if ((butPtr->flags & kSelection) != wanted) {
	butPtr->flags = (butPtr->flags & ~kSelection) | wanted;
	ZqButtonEventuallyRedraw(butPtr);
    }
    return nullptr;
}

/* ---- Configuration ----------------------------------------------------------- */

void ImageChanged(void *clientData, int, int, int, int, int, int)
{
    auto *butPtr = static_cast<ZqButton *>(clientData);
    if (butPtr->win && !(butPtr->flags & ZQ_BUTTON_DELETING)
	    && ZqpComputeButtonGeometry(butPtr)) {
	ZqButtonEventuallyRedraw(butPtr);
    }
}

void SelectImageChanged(void *clientData, int, int, int, int, int, int)
{
    auto *butPtr = static_cast<ZqButton *>(clientData);
    if (butPtr->flags & ZQ_BUTTON_SELECTED) {
	ZqButtonEventuallyRedraw(butPtr);
    }
}

void TristateImageChanged(void *clientData, int, int, int, int, int, int)
{
    auto *butPtr = static_cast<ZqButton *>(clientData);
    if (butPtr->flags & ZQ_BUTTON_TRISTATE) {
	ZqButtonEventuallyRedraw(butPtr);
    }
}

/* Window background: the active border while active (not under strict Motif). */
void SetWindowBackground(ZqButton *butPtr)
{
    bool active = butPtr->state == ZQ_BUTTON_STATE_ACTIVE && !Zq_StrictMotif(butPtr->win);
    Zq_SetBackgroundFromBorder(butPtr->win, active ? butPtr->activeBorder : butPtr->normalBorder);
}

/*
 * Reads the -variable into the selection flags, or creates the variable
 * (off value, or empty for a radiobutton) when it does not exist. A
 * checkbutton without -variable takes its window's name. TCL_ERROR with
 * the interpreter's message when the variable cannot be set.
 */
int SyncSelectionVariable(Tcl_Interp *interp, ZqButton *butPtr)
{
    if (butPtr->toggle.selVarNamePtr == nullptr) {
	butPtr->toggle.selVarNamePtr = Tcl_NewStringObj(Zq_Name(butPtr->win), -1);
	Tcl_IncrRefCount(butPtr->toggle.selVarNamePtr);
    }
    butPtr->flags &= ~(ZQ_BUTTON_SELECTED | ZQ_BUTTON_TRISTATE);
    ZqScriptGuard guard(interp, nullptr, butPtr);
    Tcl_Obj *value = guard.GetVar(butPtr->toggle.selVarNamePtr);
    if (butPtr->flags & ZQ_BUTTON_DELETING) {
	return TCL_OK; /* a trace of the variable destroyed the widget; the caller stops */
    }
    if (value) {
	butPtr->flags |= SelectionFor(butPtr, value);
	return TCL_OK;
    }
    bool radio = butPtr->kind == ZQ_BUTTON_KIND_RADIO;
    Tcl_Obj *initial = radio || butPtr->toggle.offValuePtr == nullptr ? Tcl_NewObj()
								      : butPtr->toggle.offValuePtr;
    if (SetGlobal(interp, butPtr->toggle.selVarNamePtr, initial) != TCL_OK) {
	return TCL_ERROR;
    }
    if (butPtr->flags & ZQ_BUTTON_DELETING) {
	return TCL_OK; /* a trace of the variable destroyed the widget; the caller stops */
    }
    if (radio && butPtr->toggle.onValuePtr && Tcl_GetString(butPtr->toggle.onValuePtr)[0] == '\0') {
	butPtr->flags |= ZQ_BUTTON_SELECTED;
    }
    return TCL_OK;
}

/*
 * Gets a new instance for one image option (null for an empty name) into
 * the side record's slot and frees the old one. TCL_ERROR (the lookup's
 * message) keeps the old one. The image type's procedures may run scripts:
 * TCL_ERROR too when they destroyed the widget (the caller holds the
 * record), and a use got meanwhile is let go of.
 */
int ReplaceImage(Tcl_Interp *interp, ZqButton *butPtr, Tcl_Obj *name,
	Zq_Image ZqButtonExtra::*slot, Zq_ImageChangedProc *changed)
{
    Zq_Image image = nullptr;
    if (!ZqObjIsEmpty(name)) {
	image = Zq_GetImage(interp, butPtr->win, Tcl_GetString(name), changed, butPtr);
	if (image && (butPtr->flags & ZQ_BUTTON_DELETING)) {
	    ZqFreeImageLater(image);
	    return TCL_ERROR;
	}
	if (image == nullptr) {
	    return TCL_ERROR;
	}
    }
    ZqButtonExtra *extra = ZqpButtonExtra(butPtr);
    Zq_Image old = extra->*slot;
    extra->*slot = image;
    if (old) {
	Zq_FreeImage(old);
    }
    return (butPtr->flags & ZQ_BUTTON_DELETING) ? TCL_ERROR : TCL_OK;
}

/*
 * The image instances live in the side record, made when a name is first
 * given. Each name is read at its turn: a script run by an image type may
 * configure the widget meanwhile.
 */
int UpdateImages(Tcl_Interp *interp, ZqButton *butPtr)
{
    bool toggle = IsToggle(butPtr);
    if (butPtr->extra == nullptr && ZqObjIsEmpty(butPtr->imagePtr)
	    && (!toggle
		    || (ZqObjIsEmpty(butPtr->toggle.selectImagePtr)
			    && ZqObjIsEmpty(butPtr->toggle.tristateImagePtr)))) {
	return TCL_OK;
    }
    if (ReplaceImage(interp, butPtr, butPtr->imagePtr, &ZqButtonExtra::image, ImageChanged)
		    != TCL_OK
	    || ReplaceImage(interp, butPtr, toggle ? butPtr->toggle.selectImagePtr : nullptr,
		       &ZqButtonExtra::selectImage, SelectImageChanged)
		    != TCL_OK) {
	return TCL_ERROR;
    }
    return ReplaceImage(interp, butPtr, toggle ? butPtr->toggle.tristateImagePtr : nullptr,
	    &ZqButtonExtra::tristateImage, TristateImageChanged);
}

bool ShowsImage(const ZqButton *butPtr)
{
    return (butPtr->extra && butPtr->extra->image) || butPtr->bitmap != None;
}

/* The text variable's value becomes the text, or the text goes into a new variable. */
int SyncTextVariable(Tcl_Interp *interp, ZqButton *butPtr)
{
    if (butPtr->textVarNamePtr == nullptr
	    || (ShowsImage(butPtr) && butPtr->compound == ZQ_COMPOUND_NONE)) {
	return TCL_OK;
    }
    ZqScriptGuard guard(interp, nullptr, butPtr);
    Tcl_Obj *value = guard.GetVar(butPtr->textVarNamePtr);
    if (butPtr->flags & ZQ_BUTTON_DELETING) {
	return TCL_OK; /* a trace of the variable destroyed the widget; the caller stops */
    }
    if (value) {
	SetText(butPtr, value);
	return TCL_OK;
    }
    return SetGlobal(interp, butPtr->textVarNamePtr,
	    butPtr->textPtr ? butPtr->textPtr : Tcl_NewObj());
}

/*
 * Checks -width or -height: pixels with an image or bitmap, else a whole
 * number of characters or lines; a negative value becomes 0.
 */
int CheckSize(Tcl_Interp *interp, ZqButton *butPtr, Tcl_Obj **slotPtr, const char *option)
{
    int value = 0;
    bool pixels = ShowsImage(butPtr);
    int code = pixels ? Zq_GetPixelsFromObj(interp, butPtr->win, *slotPtr, &value)
		      : Tcl_GetIntFromObj(interp, *slotPtr, &value);
    if (code != TCL_OK) {
	char line[60];
	std::snprintf(line, sizeof(line), "\n    (processing \"%s\" option)", option);
	Tcl_AddErrorInfo(interp, line);
	return TCL_ERROR;
    }
    if (value < 0) {
	Tcl_DecrRefCount(*slotPtr);
	*slotPtr = Tcl_NewIntObj(0);
	Tcl_IncrRefCount(*slotPtr);
    }
    return TCL_OK;
}

/*
 * The work that follows new option values: background, variables, images,
 * sizes. A variable's trace may destroy the widget; TCL_ERROR then too.
 */
int ApplyOptions(Tcl_Interp *interp, ZqButton *butPtr)
{
    SetWindowBackground(butPtr);
    ZqDropStringIndex(butPtr->textPtr);
    if (IsToggle(butPtr) && (SyncSelectionVariable(interp, butPtr) != TCL_OK || (butPtr->flags & ZQ_BUTTON_DELETING))) {
	return TCL_ERROR;
    }
    if (UpdateImages(interp, butPtr) != TCL_OK || SyncTextVariable(interp, butPtr) != TCL_OK
	    || (butPtr->flags & ZQ_BUTTON_DELETING)) {
	return TCL_ERROR;
    }
    if (CheckSize(interp, butPtr, &butPtr->widthPtr, "-width") != TCL_OK
	    || CheckSize(interp, butPtr, &butPtr->heightPtr, "-height") != TCL_OK) {
	return TCL_ERROR;
    }
    return TCL_OK;
}

/* The error of a configuration whose scripts destroyed the widget. */
void SetDestroyedError(Tcl_Interp *interp, const ZqButton *butPtr)
{
    static const char *const kindCodes[] = {"LABEL", "BUTTON", "CHECKBUTTON", "RADIOBUTTON"};
    ZqSetError(interp, {"ZQ", kindCodes[butPtr->kind], "DESTROYED"}, "widget has been destroyed");
}

/*
 * Applies option words. After any error the old values come back and the
 * dependent work is redone with them; the first error's message is
 * returned. The variable traces are off meanwhile. The caller preserves
 * the record: the widget may be destroyed by a variable's trace or an
 * image type's script, and the configuration then fails with that.
 */
int ConfigureButton(Tcl_Interp *interp, ZqButton *butPtr, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    RemoveTraces(butPtr);
    Zq_SavedOptions saved;
    bool failed = Zq_SetOptions(interp, butPtr, ZqOptionTableOf(butPtr), objc, objv,
			  butPtr->win, &saved, nullptr)
	    != TCL_OK;
    failed = failed || ApplyOptions(interp, butPtr) != TCL_OK;
    if (butPtr->flags & ZQ_BUTTON_DELETING) {
	/* The record's values are freed already; so go the old ones. */
	Zq_FreeSavedOptions(&saved);
	SetDestroyedError(interp, butPtr);
	return TCL_ERROR;
    }
    if (!failed) {
	Zq_FreeSavedOptions(&saved);
	AddTraces(butPtr);
	ZqButtonWorldChanged(butPtr);
	return TCL_OK;
    }
    /* The first error (message, code, error information) is what the caller sees. */
    Tcl_InterpState firstError = Tcl_SaveInterpState(interp, TCL_ERROR);
    Zq_RestoreSavedOptions(&saved);
    ApplyOptions(interp, butPtr);
    if (!(butPtr->flags & ZQ_BUTTON_DELETING)) {
	AddTraces(butPtr);
	ZqButtonWorldChanged(butPtr);
    }
    return Tcl_RestoreInterpState(interp, firstError);
}

/* ---- The widget command ------------------------------------------------------ */

/*
 * Blinks the widget: four switches between normal and active, each drawn
 * at once and shown for 50 ms. The state ends as it began. The caller
 * holds the record: drawing may make the indicator's image, whose script
 * may destroy the widget, and the blinking then stops.
 */
void Flash(ZqButton *butPtr)
{
    if (butPtr->state == ZQ_BUTTON_STATE_DISABLED) {
	return;
    }
    for (int i = 0; i < 4 && butPtr->win; i++) {
	bool toActive = butPtr->state == ZQ_BUTTON_STATE_NORMAL;
	butPtr->state = toActive ? ZQ_BUTTON_STATE_ACTIVE : ZQ_BUTTON_STATE_NORMAL;
	Zq_SetBackgroundFromBorder(butPtr->win, toActive ? butPtr->activeBorder : butPtr->normalBorder);
	ZqpDisplayButton(butPtr);
	if ((butPtr->flags & ZQ_BUTTON_DELETING) || butPtr->win == nullptr) {
	    return;
	}
	Tcl_CancelIdleCall(ZqpDisplayButton, butPtr);
	butPtr->flags &= ~ZQ_BUTTON_REDRAW_PENDING;
	XFlush(Zq_Display(butPtr->win));
	Tcl_Sleep(50);
    }
}

/* Sets the -variable to a value (the trace then updates the selection). */
int SetSelectionVariable(Tcl_Interp *interp, ZqButton *butPtr, Tcl_Obj *value)
{
    return SetGlobal(interp, butPtr->toggle.selVarNamePtr, value ? value : Tcl_NewObj());
}

int Deselect(Tcl_Interp *interp, ZqButton *butPtr)
{
    if (butPtr->kind == ZQ_BUTTON_KIND_CHECK) {
	return SetSelectionVariable(interp, butPtr, butPtr->toggle.offValuePtr);
    }
    if (butPtr->flags & ZQ_BUTTON_SELECTED) {
	return SetSelectionVariable(interp, butPtr, Tcl_NewObj());
    }
    return TCL_OK;
}

int Toggle(Tcl_Interp *interp, ZqButton *butPtr)
{
    bool selected = butPtr->flags & ZQ_BUTTON_SELECTED;
    return SetSelectionVariable(interp, butPtr,
	    selected ? butPtr->toggle.offValuePtr : butPtr->toggle.onValuePtr);
}

/*
 * The invoke step: a checkbutton toggles, a radiobutton selects itself,
 * then the -command of any kind but a label runs at global level; its
 * code and result are the step's. The caller holds the record: when a
 * trace of the variable destroyed the widget, the command does not run.
 */
int InvokeButton(ZqButton *butPtr)
{
    Tcl_Interp *interp = Zq_Interp(butPtr->win);
    int code = TCL_OK;
    if (butPtr->kind == ZQ_BUTTON_KIND_CHECK) {
	code = Toggle(interp, butPtr);
    } else if (butPtr->kind == ZQ_BUTTON_KIND_RADIO) {
	code = SetSelectionVariable(interp, butPtr, butPtr->toggle.onValuePtr);
    }
    if (code != TCL_OK || (butPtr->flags & ZQ_BUTTON_DELETING)) {
	return code;
    }
    if (butPtr->kind != ZQ_BUTTON_KIND_LABEL && butPtr->commandPtr) {
	return ZqScriptGuard(interp).Eval(butPtr->commandPtr);
    }
    return TCL_OK;
}

int FlashAction(Tcl_Interp *, ZqButton *butPtr)
{
    Flash(butPtr);
    return TCL_OK;
}

int InvokeAction(Tcl_Interp *, ZqButton *butPtr)
{
    return butPtr->state == ZQ_BUTTON_STATE_DISABLED ? TCL_OK : InvokeButton(butPtr);
}

int SelectAction(Tcl_Interp *interp, ZqButton *butPtr)
{
    return SetSelectionVariable(interp, butPtr, butPtr->toggle.onValuePtr);
}

/* A subcommand without arguments: "pathName name" runs the action. */
template <int (*Action)(Tcl_Interp *, ZqButton *)>
int NoArgsCmd(ZqButton *butPtr, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(interp, objc, objv, 2, 2, nullptr) != TCL_OK) {
	return TCL_ERROR;
    }
    return Action(interp, butPtr);
}

using ButtonRow = ZqSubcommandRow<ZqButton>;
constexpr ButtonRow kCget = {"cget", ZqCgetRow<ZqButton>};
constexpr ButtonRow kConfigure = {"configure", ZqConfigureRow<ZqButton, ConfigureButton>};
constexpr ButtonRow kDeselect = {"deselect", NoArgsCmd<Deselect>};
constexpr ButtonRow kFlash = {"flash", NoArgsCmd<FlashAction>};
constexpr ButtonRow kInvoke = {"invoke", NoArgsCmd<InvokeAction>};
constexpr ButtonRow kSelect = {"select", NoArgsCmd<SelectAction>};
constexpr ButtonRow kToggle = {"toggle", NoArgsCmd<Toggle>};
constexpr ButtonRow kEnd = {nullptr, nullptr};

const ButtonRow labelRows[] = {kCget, kConfigure, kEnd};
const ButtonRow buttonRows[] = {kCget, kConfigure, kFlash, kInvoke, kEnd};
const ButtonRow checkRows[] = {
	kCget, kConfigure, kDeselect, kFlash, kInvoke, kSelect, kToggle, kEnd};
const ButtonRow radioRows[] = {kCget, kConfigure, kDeselect, kFlash, kInvoke, kSelect, kEnd};
const ButtonRow *const kindRows[] = {labelRows, buttonRows, checkRows, radioRows};

int ButtonWidgetCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    auto *butPtr = static_cast<ZqButton *>(clientData);
    return ZqWidgetCommand(butPtr, interp, objc, objv, kindRows[butPtr->kind]);
}

/* ---- Events and lifecycle ------------------------------------------------------ */

/* Releases everything the record holds; the record itself goes when unused. */
void DestroyNotified(ZqButton *butPtr)
{
    butPtr->flags |= ZQ_BUTTON_DELETING;
    if (butPtr->flags & ZQ_BUTTON_REDRAW_PENDING) {
	Tcl_CancelIdleCall(ZqpDisplayButton, butPtr);
	butPtr->flags &= ~ZQ_BUTTON_REDRAW_PENDING;
    }
    if (butPtr->widgetCmd) {
	Tcl_Command command = butPtr->widgetCmd;
	butPtr->widgetCmd = nullptr;
	Tcl_DeleteCommandFromToken(Zq_Interp(butPtr->win), command);
    }
    RemoveTraces(butPtr);
    ZqpFreeButtonExtra(butPtr);
    Zq_FreeConfigOptions(butPtr, ZqOptionTableOf(butPtr), butPtr->win);
    butPtr->win = nullptr;
    ZqEventuallyFreeRecord(butPtr, ZqpFreeButton);
}

void FocusChanged(ZqButton *butPtr, XEvent *eventPtr)
{
    if (ZqNoteFocusEvent(eventPtr, butPtr->flags, ZQ_BUTTON_GOT_FOCUS)
	    && ZqButtonPixels(butPtr, butPtr->highlightWidthPtr) > 0) {
	ZqButtonEventuallyRedraw(butPtr);
    }
}

void ButtonEventProc(void *clientData, XEvent *eventPtr)
{
    auto *butPtr = static_cast<ZqButton *>(clientData);
    switch (eventPtr->type) {
    case Expose:
	if (eventPtr->xexpose.count == 0) {
	    ZqButtonEventuallyRedraw(butPtr);
	}
	break;
    case ConfigureNotify:
	ZqButtonEventuallyRedraw(butPtr);
	break;
    case FocusIn:
    case FocusOut:
	FocusChanged(butPtr, eventPtr);
	break;
    case DestroyNotify:
	if (butPtr->win) {
	    DestroyNotified(butPtr);
	}
	break;
    default:
	break;
    }
}

/* The widget command went away (renamed to nothing): the window goes too. */
void ButtonCmdDeletedProc(void *clientData)
{
    auto *butPtr = static_cast<ZqButton *>(clientData);
    ZqRecordCommandGone gone(butPtr);
    butPtr->widgetCmd = nullptr;
    if (!(butPtr->flags & ZQ_BUTTON_DELETING) && butPtr->win) {
	Zq_DestroyWindow(butPtr->win);
    }
}

/* ---- Creation ------------------------------------------------------------------ */

/* Null, with the error, when the window went while its command was made. */
ZqButton *NewRecord(Tcl_Interp *interp, Zq_Window *win, int kind)
{
    ZqButton *butPtr = ZqpCreateButton(kind);
    butPtr->win = win;
    butPtr->widgetCmd = ZqCreateRecordCommand(interp, Zq_PathName(win), win, ButtonWidgetCmd,
	    butPtr, ButtonCmdDeletedProc);
    if (butPtr->widgetCmd == nullptr) {
	ZqpFreeButton(butPtr);
	return nullptr;
    }
    butPtr->underline = INT_MIN;
    butPtr->state = ZQ_BUTTON_STATE_NORMAL;
    butPtr->anchor = ZQ_ANCHOR_CENTER;
    butPtr->justify = ZQ_JUSTIFY_CENTER;
    butPtr->defaultState = ZQ_BUTTON_STATE_DISABLED;
    butPtr->relief = ZQ_RELIEF_FLAT;
    butPtr->overRelief = ZQ_RELIEF_NULL;
    if (IsToggle(butPtr)) {
	butPtr->toggle.offRelief = ZQ_RELIEF_FLAT;
    }
    butPtr->compound = ZQ_COMPOUND_NONE;
    return butPtr;
}

int CreateButtonWidget(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[], int kind)
{
    Zq_Window *win = ZqCreateWidgetWindow(interp, objc, objv, classNames[kind]);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    KindOptionTable(interp, kind);
    ZqButton *butPtr = NewRecord(interp, win, kind);
    if (butPtr == nullptr) {
	return TCL_ERROR;
    }
    Zq_SetClassProcs(win, &buttonClass, butPtr);
    Zq_CreateEventHandler(win, kButtonEventMask, ButtonEventProc, butPtr);
    return ZqConfigureNewWidget<ZqButton, ConfigureButton>(interp, butPtr, objc, objv);
}

} // namespace

/* ---- Entry points ---------------------------------------------------------------- */

int ZqButtonPixels(const ZqButton *butPtr, Tcl_Obj *value)
{
    int pixels = 0;
    if (value == nullptr || butPtr->win == nullptr
	    || Zq_GetPixelsFromObj(nullptr, butPtr->win, value, &pixels) != TCL_OK) {
	return 0;
    }
    return ZqBoundWidgetPixels(pixels);
}

void ZqButtonEventuallyRedraw(ZqButton *butPtr)
{
    if (butPtr->win && !(butPtr->flags & ZQ_BUTTON_DELETING) && Zq_IsMapped(butPtr->win)
	    && !(butPtr->flags & ZQ_BUTTON_REDRAW_PENDING)) {
	butPtr->flags |= ZQ_BUTTON_REDRAW_PENDING;
	Tcl_DoWhenIdle(ZqpDisplayButton, butPtr);
    }
}

extern "C" {

int ZqLabelCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    return CreateButtonWidget(interp, objc, objv, ZQ_BUTTON_KIND_LABEL);
}

int ZqButtonCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    return CreateButtonWidget(interp, objc, objv, ZQ_BUTTON_KIND_BUTTON);
}

int ZqCheckbuttonCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    return CreateButtonWidget(interp, objc, objv, ZQ_BUTTON_KIND_CHECK);
}

int ZqRadiobuttonCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    return CreateButtonWidget(interp, objc, objv, ZQ_BUTTON_KIND_RADIO);
}

} // extern "C"
