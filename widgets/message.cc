/*
 * message.cc --
 *
 *	The message widget: options, creation, the widget command, the
 *	configuration step with rollback and the -textvariable link, the
 *	layout search for the -aspect ratio, the idle display (straight into
 *	the window) and the lifecycle.
 *
 *	Sections: options; the text variable; configuration; layout and
 *	display; the widget command; events and lifecycle; creation.
 */

#include "message.h"

#include "../core/geometry.h"
#include "../core/script_guard.h"
#include "../core/obj_ref.h"
#include "../core/option_table.h"
#include "../core/record_command.h"
#include "../core/var_trace.h"
#include "../core/widget_command.h"
#include "../core/widget_utils.h"
#include "../resources/color.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

/* ---- Options ---------------------------------------------------------------- */

#define OBJ(field) static_cast<Tcl_Size>(offsetof(ZqMessage, field))

const Zq_OptionSpec messageOptSpec[] = {
	{ZQ_OPTION_ANCHOR, "-anchor", "anchor", "Anchor", "center", -1, OBJ(anchor), 0, nullptr, 0},
	{ZQ_OPTION_INT, "-aspect", "aspect", "Aspect", "150", -1, OBJ(aspect), 0, nullptr, 0},
	{ZQ_OPTION_BORDER, "-background", "background", "Background", "#d9d9d9",
		-1, OBJ(border), 0, "#ffffff", 0},
	{ZQ_OPTION_SYNONYM, "-bd", nullptr, nullptr, nullptr, 0, -1, 0, "-borderwidth", 0},
	{ZQ_OPTION_SYNONYM, "-bg", nullptr, nullptr, nullptr, 0, -1, 0, "-background", 0},
	{ZQ_OPTION_PIXELS, "-borderwidth", "borderWidth", "BorderWidth", "1",
		OBJ(borderWidthObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_CURSOR, "-cursor", "cursor", "Cursor", "",
		-1, OBJ(cursor), ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_SYNONYM, "-fg", nullptr, nullptr, nullptr, 0, -1, 0, "-foreground", 0},
	{ZQ_OPTION_FONT, "-font", "font", "Font", "ZqDefaultFont", -1, OBJ(font), 0, nullptr, 0},
	{ZQ_OPTION_COLOR, "-foreground", "foreground", "Foreground", "#000000",
		-1, OBJ(fgColorPtr), 0, nullptr, 0},
	{ZQ_OPTION_COLOR, "-highlightbackground", "highlightBackground", "HighlightBackground",
		"#d9d9d9", -1, OBJ(highlightBgColorPtr), 0, nullptr, 0},
	{ZQ_OPTION_COLOR, "-highlightcolor", "highlightColor", "HighlightColor", "#000000",
		-1, OBJ(highlightColorPtr), 0, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-highlightthickness", "highlightThickness", "HighlightThickness", "0",
		OBJ(highlightWidthObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_JUSTIFY, "-justify", "justify", "Justify", "left",
		-1, OBJ(justify), 0, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-padx", "padX", "Pad", nullptr,
		OBJ(padXObj), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-pady", "padY", "Pad", nullptr,
		OBJ(padYObj), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_RELIEF, "-relief", "relief", "Relief", "flat", -1, OBJ(relief), 0, nullptr, 0},
	{ZQ_OPTION_STRING, "-takefocus", "takeFocus", "TakeFocus", "0",
		OBJ(takeFocusObj), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_STRING, "-text", "text", "Text", "", OBJ(textObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_STRING, "-textvariable", "textVariable", "Variable", "",
		OBJ(textVarName), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-width", "width", "Width", "0", OBJ(widthObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, -1, 0, nullptr, 0},
};

constexpr long kMessageEventMask = ExposureMask | StructureNotifyMask | FocusChangeMask;
constexpr int kTraceFlags = TCL_GLOBAL_ONLY | TCL_TRACE_WRITES | TCL_TRACE_UNSETS;

const Zq_ClassProcs messageClass = {sizeof(Zq_ClassProcs), ZqMessageWorldChanged, nullptr,
	nullptr};

void DisplayMessage(void *clientData);

/* Whole pixels of a distance option kept as a value (0 when empty or bad). */
int Pixels(const ZqMessage *msgPtr, Tcl_Obj *value)
{
    int pixels = 0;
    if (value == nullptr || msgPtr->win == nullptr
	    || Zq_GetPixelsFromObj(nullptr, msgPtr->win, value, &pixels) != TCL_OK) {
	return 0;
    }
    return ZqBoundWidgetPixels(pixels);
}

void EventuallyRedraw(ZqMessage *msgPtr)
{
    if (msgPtr->win && Zq_IsMapped(msgPtr->win)
	    && !(msgPtr->flags & ZQ_MESSAGE_REDRAW_PENDING)) {
	msgPtr->flags |= ZQ_MESSAGE_REDRAW_PENDING;
	Tcl_DoWhenIdle(DisplayMessage, msgPtr);
    }
}

const char *TextOf(const ZqMessage *msgPtr)
{
    return msgPtr->textObj ? Tcl_GetString(msgPtr->textObj) : "";
}

/* Replaces the text (the -text option's value) with another value. */
void SetText(ZqMessage *msgPtr, Tcl_Obj *value)
{
    Tcl_IncrRefCount(value);
    if (msgPtr->textObj) {
	Tcl_DecrRefCount(msgPtr->textObj);
    }
    msgPtr->textObj = value;
}

/* ---- The text variable -------------------------------------------------------- */

[[nodiscard]] bool ComputeMessageGeometry(ZqMessage *msgPtr);

char *TextVarProc(void *clientData, Tcl_Interp *interp, const char *, const char *,
	int flags);

/* Traces the text variable, in place of any earlier trace. */
void TraceTextVar(ZqMessage *msgPtr)
{
    ZqUntraceVar(&msgPtr->textVarTrace);
    if (msgPtr->textVarName) {
	msgPtr->textVarTrace = ZqTraceVar(msgPtr->interp, msgPtr->textVarName, kTraceFlags,
		TextVarProc, msgPtr);
    }
}

void UntraceTextVar(ZqMessage *msgPtr)
{
    ZqUntraceVar(&msgPtr->textVarTrace);
}

/*
 * The -textvariable trace. A write makes the variable's value (empty when
 * it has none) the text; an unset that took the trace with it puts the
 * text back into the variable and traces it again.
 */
char *TextVarProc(void *clientData, Tcl_Interp *interp, const char *, const char *,
	int flags)
{
    auto *msgPtr = static_cast<ZqMessage *>(clientData);
    if ((msgPtr->flags & ZQ_MESSAGE_DELETING) || msgPtr->textVarName == nullptr) {
	return nullptr;
    }
    ZqObjRef name(msgPtr->textVarName);
    if (flags & TCL_TRACE_UNSETS) {
	if ((flags & TCL_TRACE_DESTROYED) && !Tcl_InterpDeleted(interp)) {
	    /* Other traces of the variable may destroy the widget meanwhile. */
	    ZqScriptGuard guard(interp, nullptr, msgPtr);
	    guard.SetVar(name.get(), nullptr, Tcl_NewStringObj(TextOf(msgPtr), -1));
	    if (!(msgPtr->flags & ZQ_MESSAGE_DELETING)) {
		TraceTextVar(msgPtr);
	    }
	}
	return nullptr;
    }
    ZqScriptGuard guard(interp, nullptr, msgPtr);
    Tcl_Obj *value = guard.GetVar(name.get());
    if (msgPtr->flags & ZQ_MESSAGE_DELETING) {
	return nullptr;
    }
    SetText(msgPtr, value ? value : Tcl_NewObj());
    if (ComputeMessageGeometry(msgPtr)) {
	EventuallyRedraw(msgPtr);
    }
    return nullptr;
}

/* The variable's value becomes the text, or the text goes into a new variable. */
void SyncTextVariable(ZqMessage *msgPtr)
{
    Tcl_Interp *interp = msgPtr->interp;
    Tcl_Obj *name = msgPtr->textVarName;
    if (name == nullptr) {
	return;
    }
    ZqScriptGuard guard(interp, nullptr, msgPtr);
    Tcl_Obj *value = guard.GetVar(name);
    if (msgPtr->flags & ZQ_MESSAGE_DELETING) {
	return;
    }
    if (value) {
	SetText(msgPtr, value);
    } else {
	guard.SetVar(name, nullptr, msgPtr->textObj ? msgPtr->textObj : Tcl_NewObj());
    }
}

/* ---- Configuration ------------------------------------------------------------- */

/*
 * Applies option words. On an error the old values come back and the old
 * text variable is traced again; the values stay as they were. The caller
 * preserves the record.
 */
int ConfigureMessage(Tcl_Interp *interp, ZqMessage *msgPtr, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    UntraceTextVar(msgPtr);
    Zq_SavedOptions saved;
    if (Zq_SetOptions(interp, msgPtr, msgPtr->optionTable, objc, objv, msgPtr->win, &saved,
		nullptr)
	    != TCL_OK) {
	Zq_RestoreSavedOptions(&saved);
	TraceTextVar(msgPtr);
	return TCL_ERROR;
    }
    if (msgPtr->textVarName) {
	SyncTextVariable(msgPtr);
	if (msgPtr->flags & ZQ_MESSAGE_DELETING) {
	    /* A trace on the variable destroyed the widget. */
	    Zq_FreeSavedOptions(&saved);
	    return TCL_OK;
	}
	TraceTextVar(msgPtr);
    }
    Zq_FreeSavedOptions(&saved);
    ZqMessageWorldChanged(msgPtr);
    return TCL_OK;
}

/* ---- Layout and display --------------------------------------------------------- */

/* The padding: the option's pixels, or a share of the font's ascent when empty. */
int Pad(const ZqMessage *msgPtr, Tcl_Obj *padObj, int ascentDivisor)
{
    if (padObj == nullptr) {
	Zq_FontMetrics fm;
	Zq_GetFontMetrics(msgPtr->font, &fm);
	return fm.ascent / ascentDivisor;
    }
    return Pixels(msgPtr, padObj);
}

/*
 * Lays the text out and requests the widget's size. With -width the text
 * wraps there; without, the wrap width is searched by halving steps (from
 * half the screen's width) until the width-to-height ratio falls within
 * -aspect plus or minus a tenth (at least 5) or the step is below 3.
 * The request may run scripts at once: false when the message was destroyed
 * (then it may be freed: the caller touches it no more).
 */
[[nodiscard]] bool ComputeMessageGeometry(ZqMessage *msgPtr)
{
    Zq_Window *win = msgPtr->win;
    if (win == nullptr) {
	return false;
    }
    int bw = Pixels(msgPtr, msgPtr->borderWidthObj);
    int hl = Pixels(msgPtr, msgPtr->highlightWidthObj);
    int padX = Pad(msgPtr, msgPtr->padXObj, 2);
    int padY = Pad(msgPtr, msgPtr->padYObj, 4);
    int width = Pixels(msgPtr, msgPtr->widthObj);
    int wrap = width, step = 0;
    if (width <= 0) {
	wrap = WidthOfScreen(Zq_Screen(win)) / 2;
	step = WidthOfScreen(Zq_Screen(win)) / 4;
    }
    int64_t band = std::max(msgPtr->aspect / 10, 5);
    int64_t low = msgPtr->aspect - band, high = msgPtr->aspect + band;
    Zq_FreeTextLayout(msgPtr->textLayout);
    int W, H;
    for (;;) {
	msgPtr->textLayout = Zq_ComputeTextLayout(msgPtr->font, TextOf(msgPtr), -1, wrap,
		msgPtr->justify, 0, &msgPtr->msgWidth, &msgPtr->msgHeight);
	W = 2 * (hl + bw + padX) + msgPtr->msgWidth;
	H = 2 * (hl + bw + padY) + msgPtr->msgHeight;
	if (step < 3 || H <= 0) {
	    break;
	}
	int64_t ratio = int64_t{100} * W / H;
	if (ratio < low) {
	    wrap += step;
	} else if (ratio > high) {
	    wrap -= step;
	} else {
	    break;
	}
	Zq_FreeTextLayout(msgPtr->textLayout);
	step /= 2;
    }
    /* The manager may run scripts at once, which may destroy the message. */
    ZqPreserved keep(msgPtr);
    if (ZqRequestGeometry(win, W, H)) {
	Zq_SetInternalBorder(win, bw + hl);
    }
    return msgPtr->win != nullptr;
}

/* The idle display, straight into the window. */
void DisplayMessage(void *clientData)
{
    auto *msgPtr = static_cast<ZqMessage *>(clientData);
    msgPtr->flags &= ~ZQ_MESSAGE_REDRAW_PENDING;
    Zq_Window *win = msgPtr->win;
    if (win == nullptr || !Zq_IsMapped(win) || msgPtr->textGC == nullptr) {
	return;
    }
    Drawable d = Zq_WindowId(win);
    int W = Zq_Width(win), H = Zq_Height(win);
    int bw = Pixels(msgPtr, msgPtr->borderWidthObj);
    int hl = Pixels(msgPtr, msgPtr->highlightWidthObj);
    int inset = hl + (msgPtr->relief != ZQ_RELIEF_FLAT ? bw : 0);
    Zq_Fill3DRectangle(win, d, msgPtr->border, inset, inset, W - 2 * inset, H - 2 * inset, 0,
	    ZQ_RELIEF_FLAT);
    int x, y;
    ZqComputeAnchor(msgPtr->anchor, win, Pad(msgPtr, msgPtr->padXObj, 2),
	    Pad(msgPtr, msgPtr->padYObj, 4), msgPtr->msgWidth, msgPtr->msgHeight, &x, &y);
    Zq_DrawTextLayout(msgPtr->display, d, msgPtr->textGC, msgPtr->textLayout, x, y, 0, -1);
    if (msgPtr->relief != ZQ_RELIEF_FLAT) {
	Zq_Draw3DRectangle(win, d, msgPtr->border, hl, hl, W - 2 * hl, H - 2 * hl, bw,
		msgPtr->relief);
    }
    if (hl > 0) {
	ZqColor *color = (msgPtr->flags & ZQ_MESSAGE_GOT_FOCUS) ? msgPtr->highlightColorPtr
								: msgPtr->highlightBgColorPtr;
	Zq_DrawFocusHighlight(win, Zq_GCForColor(color, d), hl, d);
    }
}

/* ---- The widget command ----------------------------------------------------------- */

const ZqSubcommandRow<ZqMessage> subcommands[] = {
	{"cget", ZqCgetRow<ZqMessage>},
	{"configure", ZqConfigureRow<ZqMessage, ConfigureMessage>},
	{nullptr, nullptr},
};

int MessageWidgetCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    return ZqWidgetCommand(static_cast<ZqMessage *>(clientData), interp, objc, objv,
	    subcommands);
}

/* ---- Events and lifecycle ------------------------------------------------------------ */

/* Releases everything the record holds; the record goes once no caller holds it. */
void DestroyNotified(ZqMessage *msgPtr)
{
    msgPtr->flags |= ZQ_MESSAGE_DELETING;
    if (msgPtr->widgetCmd) {
	Tcl_Command command = msgPtr->widgetCmd;
	msgPtr->widgetCmd = nullptr;
	Tcl_DeleteCommandFromToken(msgPtr->interp, command);
    }
    if (msgPtr->flags & ZQ_MESSAGE_REDRAW_PENDING) {
	Tcl_CancelIdleCall(DisplayMessage, msgPtr);
	msgPtr->flags &= ~ZQ_MESSAGE_REDRAW_PENDING;
    }
    if (msgPtr->textGC) {
	Zq_FreeGC(msgPtr->display, msgPtr->textGC);
	msgPtr->textGC = nullptr;
    }
    Zq_FreeTextLayout(msgPtr->textLayout);
    msgPtr->textLayout = nullptr;
    UntraceTextVar(msgPtr);
    Zq_FreeConfigOptions(msgPtr, msgPtr->optionTable, msgPtr->win);
    msgPtr->win = nullptr;
    ZqEventuallyFreeRecord(msgPtr, TCL_DYNAMIC);
}

void FocusChanged(ZqMessage *msgPtr, XEvent *eventPtr)
{
    if (ZqNoteFocusEvent(eventPtr, msgPtr->flags, ZQ_MESSAGE_GOT_FOCUS)
	    && Pixels(msgPtr, msgPtr->highlightWidthObj) > 0) {
	EventuallyRedraw(msgPtr);
    }
}

void MessageEventProc(void *clientData, XEvent *eventPtr)
{
    auto *msgPtr = static_cast<ZqMessage *>(clientData);
    switch (eventPtr->type) {
    case Expose:
	if (eventPtr->xexpose.count == 0) {
	    EventuallyRedraw(msgPtr);
	}
	break;
    case ConfigureNotify:
	EventuallyRedraw(msgPtr);
	break;
    case FocusIn:
    case FocusOut:
	FocusChanged(msgPtr, eventPtr);
	break;
    case DestroyNotify:
	if (msgPtr->win) {
	    DestroyNotified(msgPtr);
	}
	break;
    default:
	break;
    }
}

/* The widget command went away (renamed to nothing): the window goes too. */
void MessageCmdDeletedProc(void *clientData)
{
    auto *msgPtr = static_cast<ZqMessage *>(clientData);
    ZqRecordCommandGone gone(msgPtr);
    msgPtr->widgetCmd = nullptr;
    if (!(msgPtr->flags & ZQ_MESSAGE_DELETING) && msgPtr->win) {
	Zq_DestroyWindow(msgPtr->win);
    }
}

/* ---- Creation ------------------------------------------------------------------------ */

/* Null, with the error, when the window went while its command was made. */
ZqMessage *NewRecord(Tcl_Interp *interp, Zq_Window *win)
{
    auto *msgPtr = static_cast<ZqMessage *>(Tcl_Alloc(sizeof(ZqMessage)));
    std::memset(msgPtr, 0, sizeof(ZqMessage));
    msgPtr->win = win;
    msgPtr->display = Zq_Display(win);
    msgPtr->interp = interp;
    msgPtr->optionTable = ZqThreadOptionTable<messageOptSpec>(interp);
    msgPtr->widgetCmd = ZqCreateRecordCommand(interp, Zq_PathName(win), win, MessageWidgetCmd,
	    msgPtr, MessageCmdDeletedProc);
    if (msgPtr->widgetCmd == nullptr) {
	Tcl_Free(msgPtr);
	return nullptr;
    }
    msgPtr->relief = ZQ_RELIEF_FLAT;
    msgPtr->anchor = ZQ_ANCHOR_CENTER;
    msgPtr->justify = ZQ_JUSTIFY_LEFT;
    msgPtr->aspect = 150;
    return msgPtr;
}

} // namespace

/* ---- Entry points ----------------------------------------------------------------------- */

void ZqMessageWorldChanged(void *instanceData)
{
    auto *msgPtr = static_cast<ZqMessage *>(instanceData);
    Zq_Window *win = msgPtr->win;
    if (win == nullptr) {
	return;
    }
    Zq_SetBackgroundFromBorder(win, msgPtr->border);
    XGCValues values;
    values.foreground = msgPtr->fgColorPtr->color.pixel;
    values.graphics_exposures = False;
    unsigned long mask = GCForeground | GCGraphicsExposures;
    if (Font fid = Zq_FontId(msgPtr->font)) {
	values.font = fid;
	mask |= GCFont;
    }
    GC gc = Zq_GetGC(win, mask, &values);
    if (msgPtr->textGC) {
	Zq_FreeGC(msgPtr->display, msgPtr->textGC);
    }
    msgPtr->textGC = gc;
    if (ComputeMessageGeometry(msgPtr)) {
	EventuallyRedraw(msgPtr);
    }
}

extern "C" {

int ZqMessageCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *win = ZqCreateWidgetWindow(interp, objc, objv, "Message");
    if (win == nullptr) {
	return TCL_ERROR;
    }
    ZqMessage *msgPtr = NewRecord(interp, win);
    if (msgPtr == nullptr) {
	return TCL_ERROR;
    }
    Zq_SetClassProcs(win, &messageClass, msgPtr);
    Zq_CreateEventHandler(win, kMessageEventMask, MessageEventProc, msgPtr);
    return ZqConfigureNewWidget<ZqMessage, ConfigureMessage>(interp, msgPtr, objc, objv);
}

} // extern "C"
