/*
 * menubutton.cc --
 *
 *	Menubuttons: a text, bitmap or image (or both under -compound) tied to
 *	a menu through -menu, which the class bindings post. This unit holds
 *	the option table, creation, the widget command, configuration with its
 *	recovery pass, the text variable, events, GCs, size and drawing.
 *
 *	Sections: option table; text variable; configuration; widget command
 *	and events; geometry; drawing; creation.
 */

#include "menubutton.h"

#include "../core/geometry.h"
#include "../core/obj_ref.h"
#include "../core/option_table.h"
#include "../core/preserve.h"
#include "../core/record_command.h"
#include "../core/script_guard.h"
#include "../core/var_trace.h"
#include "../core/widget_command.h"
#include "../core/widget_utils.h"
#include "../core/draw_buffer.h"
#include "../resources/color.h"
#include "../core/int_limits.h"
#include "../resources/image.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

/* ---- Option table ------------------------------------------------------------ */

#define OBJ(field) static_cast<Tcl_Size>(offsetof(ZqMenuButton, field))

// The position of a word here is the number kept in the record's compound field, so the order must
// match the kCompound constants below: "left" stands at index 2, which is kCompoundLeft. The
// closing nullptr ends the list.
const char *const compoundNames[] = {
	"bottom", "center", "left", "none", "right", "top", nullptr};
// Positions must match kActive, kDisabled and kNormal.
const char *const stateNames[] = {"active", "disabled", "normal", nullptr};
const char *const directionNames[] = {"above", "below", "flush", "left", "right", nullptr};
// Zero is kActive, not the normal state, so a freshly zeroed record has to be given kNormal before
// its options are set.
enum {
    kActive,
    kDisabled,
    kNormal
};
enum {
    kCompoundBottom,
    kCompoundCenter,
    kCompoundLeft,
    kCompoundNone,
    kCompoundRight,
    kCompoundTop
};

// The first offset in a row is where the option's Tcl_Obj is kept, the second where its converted
// value goes; -1 means that form is not kept. Distances such as -padx are kept as objects and
// converted at each use by ZqMenubuttonPixels. -width and -height are plain strings here because
// their unit depends on whether an image or bitmap is shown; CheckSize parses them later.
const Zq_OptionSpec menubuttonSpecs[] = {
	{ZQ_OPTION_BORDER, "-activebackground", "activeBackground", "Foreground", "#ececec",
		-1, OBJ(activeBorder), 0, "#000000", 0},
	{ZQ_OPTION_COLOR, "-activeforeground", "activeForeground", "Background", "#000000",
		-1, OBJ(activeFg), 0, "#ffffff", 0},
	{ZQ_OPTION_ANCHOR, "-anchor", "anchor", "Anchor", "center", -1, OBJ(anchor), 0, nullptr, 0},
	{ZQ_OPTION_BORDER, "-background", "background", "Background", "#d9d9d9",
		-1, OBJ(normalBorder), 0, "#ffffff", 0},
	{ZQ_OPTION_SYNONYM, "-bd", nullptr, nullptr, nullptr, 0, -1, 0, "-borderwidth", 0},
	{ZQ_OPTION_SYNONYM, "-bg", nullptr, nullptr, nullptr, 0, -1, 0, "-background", 0},
	{ZQ_OPTION_BITMAP, "-bitmap", "bitmap", "Bitmap", "", -1, OBJ(bitmap), ZQ_OPTION_NULL_OK,
		nullptr, 0},
	{ZQ_OPTION_PIXELS, "-borderwidth", "borderWidth", "BorderWidth", "1",
		OBJ(borderWidthPtr), -1, 0, nullptr, 0},
	{ZQ_OPTION_CURSOR, "-cursor", "cursor", "Cursor", "", -1, OBJ(cursor), ZQ_OPTION_NULL_OK,
		nullptr, 0},
	{ZQ_OPTION_STRING_TABLE, "-direction", "direction", "Direction", "below",
		-1, OBJ(direction), 0, directionNames, 0},
	{ZQ_OPTION_COLOR, "-disabledforeground", "disabledForeground", "DisabledForeground",
		"#a3a3a3", -1, OBJ(disabledFg), ZQ_OPTION_NULL_OK, "", 0},
	{ZQ_OPTION_SYNONYM, "-fg", nullptr, nullptr, nullptr, 0, -1, 0, "-foreground", 0},
	{ZQ_OPTION_FONT, "-font", "font", "Font", "ZqDefaultFont", -1, OBJ(font), 0, nullptr, 0},
	{ZQ_OPTION_COLOR, "-foreground", "foreground", "Foreground", "#000000",
		-1, OBJ(normalFg), 0, nullptr, 0},
	{ZQ_OPTION_STRING, "-height", "height", "Height", "0", OBJ(heightPtr), -1, 0, nullptr, 0},
	{ZQ_OPTION_COLOR, "-highlightbackground", "highlightBackground", "HighlightBackground",
		"#d9d9d9", -1, OBJ(highlightBgColorPtr), 0, nullptr, 0},
	{ZQ_OPTION_COLOR, "-highlightcolor", "highlightColor", "HighlightColor", "#000000",
		-1, OBJ(highlightColorPtr), 0, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-highlightthickness", "highlightThickness", "HighlightThickness", "0",
		OBJ(highlightWidthPtr), -1, 0, nullptr, 0},
	{ZQ_OPTION_STRING, "-image", "image", "Image", nullptr, OBJ(imagePtr), -1,
		ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_BOOLEAN, "-indicatoron", "indicatorOn", "IndicatorOn", "0",
		-1, OBJ(indicatorOn), 0x40, nullptr, 0},
	{ZQ_OPTION_JUSTIFY, "-justify", "justify", "Justify", "center", -1, OBJ(justify), 0,
		nullptr, 0},
	{ZQ_OPTION_STRING, "-menu", "menu", "Menu", "", OBJ(menuNamePtr), -1, ZQ_OPTION_NULL_OK,
		nullptr, 0},
	{ZQ_OPTION_PIXELS, "-padx", "padX", "Pad", "4p", OBJ(padXPtr), -1, 0, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-pady", "padY", "Pad", "3p", OBJ(padYPtr), -1, 0, nullptr, 0},
	{ZQ_OPTION_RELIEF, "-relief", "relief", "Relief", "flat", -1, OBJ(relief), 0, nullptr, 0},
	{ZQ_OPTION_STRING_TABLE, "-compound", "compound", "Compound", "none",
		-1, OBJ(compound), 0, compoundNames, 0},
	{ZQ_OPTION_STRING_TABLE, "-state", "state", "State", "normal", -1, OBJ(state), 0,
		stateNames, 0},
	{ZQ_OPTION_STRING, "-takefocus", "takeFocus", "TakeFocus", "0", OBJ(takeFocusPtr), -1,
		ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_STRING, "-text", "text", "Text", "", OBJ(textPtr), -1, 0, nullptr, 0},
	{ZQ_OPTION_STRING, "-textvariable", "textVariable", "Variable", "", OBJ(textVarNamePtr), -1,
		ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_INDEX, "-underline", "underline", "Underline", nullptr, -1, OBJ(underline),
		ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_STRING, "-width", "width", "Width", "0", OBJ(widthPtr), -1, 0, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-wraplength", "wrapLength", "WrapLength", "0", OBJ(wrapLengthPtr), -1, 0,
		nullptr, 0},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, -1, 0, nullptr, 0}};

// StructureNotifyMask brings both ConfigureNotify and DestroyNotify, so without it EventProc would
// never release the record.
constexpr long kEventMask = ExposureMask | StructureNotifyMask | FocusChangeMask;
constexpr int kTraceFlags = TCL_GLOBAL_ONLY | TCL_TRACE_WRITES | TCL_TRACE_UNSETS;

const Zq_ClassProcs menubuttonClass = {sizeof(Zq_ClassProcs), ZqMenubuttonWorldChanged,
	nullptr, nullptr};

/* Whether the window went or is going: the record then takes no more work. */
bool Gone(const ZqMenuButton *mbPtr)
{
    // Both tests are needed: DestroyNotified sets the flag at its start but clears win only at its
    // end, and scripts can run in between.
    return mbPtr->win == nullptr || (mbPtr->flags & ZQ_MENUBUTTON_DELETING);
}

const char *TextOf(const ZqMenuButton *mbPtr)
{
    return mbPtr->textPtr ? Tcl_GetString(mbPtr->textPtr) : "";
}

void SetText(ZqMenuButton *mbPtr, Tcl_Obj *value)
{
    // The new value gains its reference before the old one loses its own, since both may be the
    // same object. This also takes ownership of a fresh object whose count is still zero.
    Tcl_IncrRefCount(value);
    if (mbPtr->textPtr) {
	Tcl_DecrRefCount(mbPtr->textPtr);
    }
    mbPtr->textPtr = value;
}

/* ---- Text variable --------------------------------------------------------- */

char *TextVarTrace(void *clientData, Tcl_Interp *interp, const char *, const char *, int flags);

void Untrace(ZqMenuButton *mbPtr)
{
    ZqUntraceVar(&mbPtr->textVarTrace);
}

/* Traces the text variable, in place of any earlier trace. */
void Trace(ZqMenuButton *mbPtr)
{
    // The earlier trace goes first even when no variable is named now, so clearing -textvariable
    // leaves no trace behind.
    ZqUntraceVar(&mbPtr->textVarTrace);
    if (mbPtr->textVarNamePtr) {
	mbPtr->textVarTrace = ZqTraceVar(mbPtr->interp, mbPtr->textVarNamePtr, kTraceFlags,
		TextVarTrace, mbPtr);
    }
}

/*
 * Writes make the variable's value the text; an unset puts the text back.
 * Nothing for a menubutton being destroyed: its command's delete traces
 * may set the variable after its redraw was cancelled.
 */
char *TextVarTrace(void *clientData, Tcl_Interp *interp, const char *, const char *, int flags)
{
    auto *mbPtr = static_cast<ZqMenuButton *>(clientData);
    if (mbPtr->textVarNamePtr == nullptr || Gone(mbPtr)) {
	return nullptr;
    }
    // Holds the name for the whole call: a script run below may destroy the widget and free its
    // options, the name among them.
    ZqObjRef name(mbPtr->textVarNamePtr);
    if (flags & TCL_TRACE_UNSETS) {
	/* Setting the variable runs its other traces, which may destroy the widget. */
	ZqScriptGuard guard(interp, nullptr, mbPtr);
	// Tcl drops the trace together with the variable, so the variable is created again with the
	// current text and then traced anew. Tracing after the write keeps that write from calling
	// back here. In an interpreter being deleted there is nothing to put back.
	if ((flags & TCL_TRACE_DESTROYED) && !Tcl_InterpDeleted(interp)) {
	    guard.SetVar(name.get(), nullptr, Tcl_NewStringObj(TextOf(mbPtr), -1));
	    if (!Gone(mbPtr)) {
		Trace(mbPtr);
	    }
	}
	return nullptr;
    }
    ZqScriptGuard guard(interp, nullptr, mbPtr);
    // Reading may run read traces, which may destroy the widget; hence the second Gone test before
    // the record is changed.
    Tcl_Obj *value = guard.GetVar(name.get());
    if (Gone(mbPtr)) {
	return nullptr;
    }
    // A variable that can't be read gives empty text, so textPtr is not left null.
    SetText(mbPtr, value ? value : Tcl_NewObj());
    // A new text may need another size, so the layout is rebuilt before the redraw is asked for. A
    // false result means the widget went away meanwhile.
    if (ZqpComputeMenuButtonGeometry(mbPtr)) {
	ZqMenubuttonEventuallyRedraw(mbPtr);
    }
    return nullptr;
}

/* ---- Configuration --------------------------------------------------------- */

void ImageChanged(void *clientData, int, int, int, int, int, int)
{
    auto *mbPtr = static_cast<ZqMenuButton *>(clientData);
    // The image may have changed its size as well as its look, so the geometry is computed again
    // and not just the drawing.
    if (!Gone(mbPtr) && ZqpComputeMenuButtonGeometry(mbPtr)) {
	ZqMenubuttonEventuallyRedraw(mbPtr);
    }
}

/*
 * Gets a use of the -image (null for none) and lets go of the old one.
 * The image type's procedures may run scripts: TCL_ERROR too when they
 * destroyed the widget (the caller holds the record), and a use got
 * meanwhile is let go of.
 */
int UpdateImage(Tcl_Interp *interp, ZqMenuButton *mbPtr)
{
    // The new use is got before the old one is released. A failure thus leaves the current image
    // in place, and naming the same image again does not drop its last use in between.
    Zq_Image image = nullptr;
    if (!ZqObjIsEmpty(mbPtr->imagePtr)) {
	image = Zq_GetImage(interp, mbPtr->win, Tcl_GetString(mbPtr->imagePtr), ImageChanged,
		mbPtr);
	// DestroyNotified has run already and could not know of this use, which is not yet in the
	// record, so it has to be released here.
	if (image && mbPtr->win == nullptr) {
	    ZqFreeImageLater(image);
	    return TCL_ERROR;
	}
	if (image == nullptr) {
	    return TCL_ERROR;
	}
    }
    Zq_Image old = mbPtr->image;
    // The record points to the new image before the old one is freed. If freeing runs a script
    // that destroys the widget, DestroyNotified finds the new image and releases it, and the old
    // one is not freed twice.
    mbPtr->image = image;
    if (old) {
	Zq_FreeImage(old);
    }
    return mbPtr->win ? TCL_OK : TCL_ERROR;
}

// Parses -width or -height into its slot: a screen distance when an image or bitmap is shown,
// otherwise a whole number of characters or lines. For example "4p" is accepted with an image but
// is an error for plain text. Zero and negative numbers pass; the geometry code takes them to mean
// the natural size.
int CheckSize(Tcl_Interp *interp, ZqMenuButton *mbPtr, Tcl_Obj *value, int *slot,
	const char *option)
{
    bool pixels = mbPtr->image != nullptr || mbPtr->bitmap != None;
    int code = pixels ? Zq_GetPixelsFromObj(interp, mbPtr->win, value, slot)
		      : Tcl_GetIntFromObj(interp, value, slot);
    if (code != TCL_OK) {
	char line[60];
	std::snprintf(line, sizeof(line), "\n    (processing \"%s\" option)", option);
	Tcl_AddErrorInfo(interp, line);
    }
    return code;
}

/* The work after option values changed; TCL_ERROR leaves the message. */
int ApplyOptions(Tcl_Interp *interp, ZqMenuButton *mbPtr)
{
    // Under strict Motif an active menubutton keeps its normal colours; ZqpDisplayMenuButton makes
    // the same choice, and the two must agree.
    bool active = mbPtr->state == kActive && !Zq_StrictMotif(mbPtr->win);
    Zq_SetBackgroundFromBorder(mbPtr->win, active ? mbPtr->activeBorder : mbPtr->normalBorder);
    // The image has to be settled before the sizes, because CheckSize looks at mbPtr->image to
    // choose the unit.
    if (UpdateImage(interp, mbPtr) != TCL_OK) {
	return TCL_ERROR;
    }
    // A bad -height is found after the width field was already overwritten. ConfigureMenubutton
    // makes up for that by calling this function again with the restored options.
    if (CheckSize(interp, mbPtr, mbPtr->widthPtr, &mbPtr->width, "-width") != TCL_OK
	    || CheckSize(interp, mbPtr, mbPtr->heightPtr, &mbPtr->height, "-height") != TCL_OK) {
	return TCL_ERROR;
    }
    return TCL_OK;
}

// Brings the text and its variable into agreement: the value of an existing variable wins over
// -text, while a missing variable is created with the current text. The caller must have removed
// the trace first, or the write here would call TextVarTrace.
void SyncTextVariable(ZqMenuButton *mbPtr)
{
    if (mbPtr->textVarNamePtr == nullptr) {
	return;
    }
    /* The variable's traces may destroy the widget and free its options. */
    ZqScriptGuard guard(mbPtr->interp, nullptr, mbPtr);
    if (Tcl_Obj *value = guard.GetVar(mbPtr->textVarNamePtr)) {
	if (mbPtr->win) {
	    SetText(mbPtr, value);
	}
    } else if (mbPtr->win) {
	guard.SetVar(mbPtr->textVarNamePtr, nullptr,
		mbPtr->textPtr ? mbPtr->textPtr : Tcl_NewObj());
    }
    // Checked again because either access to the variable may have destroyed the widget; a trace
    // set then would point to a record about to be freed.
    if (mbPtr->win) {
	Trace(mbPtr);
    }
}

/* Applies option words; after an error every option is as before and the first message is returned. */
int ConfigureMenubutton(Tcl_Interp *interp, ZqMenuButton *mbPtr, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    // The trace goes before the options change, so none is left on the former variable when
    // -textvariable is replaced. SyncTextVariable sets it again, after success and after an error
    // alike.
    Untrace(mbPtr);
    Zq_SavedOptions saved;
    bool failed = Zq_SetOptions(interp, mbPtr, mbPtr->optionTable, objc, objv, mbPtr->win,
			  &saved, nullptr)
	    != TCL_OK;
    Tcl_InterpState firstError = nullptr;
    if (!failed && ApplyOptions(interp, mbPtr) != TCL_OK) {
	if (mbPtr->win == nullptr) {
	    /* An image type's script destroyed the widget: its values are freed, so go the old ones. */
	    Zq_FreeSavedOptions(&saved);
	    return TCL_ERROR;
	}
	// The message is set aside because the second ApplyOptions and the variable's traces below may
	// overwrite the interpreter's result.
	firstError = Tcl_SaveInterpState(interp, TCL_ERROR);
	Zq_RestoreSavedOptions(&saved);
	// Restoring brings back the option values only. This second pass derives the image, the
	// numeric width and height and the window background from them again. Its own result is
	// ignored, as the first error is the one reported.
	ApplyOptions(interp, mbPtr);
    } else if (failed) {
	firstError = Tcl_SaveInterpState(interp, TCL_ERROR);
    } else {
	Zq_FreeSavedOptions(&saved);
    }
    // This comes before ZqMenubuttonWorldChanged, which measures the text, so that the size fits
    // the text taken from the variable. Both calls do nothing harmful if the widget went away: the
    // first finds no variable name, the second no window.
    SyncTextVariable(mbPtr);
    ZqMenubuttonWorldChanged(mbPtr);
    // Restoring the saved state hands back the code saved with it, TCL_ERROR.
    return firstError ? Tcl_RestoreInterpState(interp, firstError) : TCL_OK;
}

/* ---- Widget command and events ---------------------------------------------- */

const ZqSubcommandRow<ZqMenuButton> subcommands[] = {
	{"cget", ZqCgetRow<ZqMenuButton>},
	{"configure", ZqConfigureRow<ZqMenuButton, ConfigureMenubutton>},
	{nullptr, nullptr},
};

int WidgetCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    return ZqWidgetCommand(static_cast<ZqMenuButton *>(clientData), interp, objc, objv,
	    subcommands);
}

// Clearing the slot lets this be called again for the same slot, as ZqMenubuttonWorldChanged does
// before storing a new GC.
void FreeGC(ZqMenuButton *mbPtr, GC *slot)
{
    if (*slot) {
	Zq_FreeGC(mbPtr->display, *slot);
	*slot = nullptr;
    }
}

// Releases what the record holds, in a fixed order. The flag is set first so that scripts run by
// the later steps find the widget Gone. The window pointer stays until the options are freed,
// because that call needs it, and is then cleared so that callers still holding the record can
// tell. The record's memory goes last, once those holders have let go.
void DestroyNotified(ZqMenuButton *mbPtr)
{
    mbPtr->flags |= ZQ_MENUBUTTON_DELETING;
    ZqpDestroyMenuButton(mbPtr);
    // An idle call left in the queue would later run with a pointer to a freed record.
    if (mbPtr->flags & ZQ_MENUBUTTON_REDRAW_PENDING) {
	Tcl_CancelIdleCall(ZqpDisplayMenuButton, mbPtr);
	mbPtr->flags &= ~ZQ_MENUBUTTON_REDRAW_PENDING;
    }
    // The token leaves the record before the command is deleted, because deleting calls
    // CmdDeletedProc and may run scripts that come back to this record.
    if (Tcl_Command cmd = mbPtr->widgetCmd) {
	mbPtr->widgetCmd = nullptr;
	Tcl_DeleteCommandFromToken(mbPtr->interp, cmd);
    }
    Untrace(mbPtr);
    if (mbPtr->image) {
	Zq_FreeImage(mbPtr->image);
	mbPtr->image = nullptr;
    }
    for (GC *slot : {&mbPtr->normalTextGC, &mbPtr->activeTextGC, &mbPtr->disabledGC,
		 &mbPtr->stippleGC}) {
	FreeGC(mbPtr, slot);
    }
    if (mbPtr->gray != None) {
	Zq_FreeBitmap(mbPtr->display, mbPtr->gray);
	mbPtr->gray = None;
    }
    Zq_FreeTextLayout(mbPtr->textLayout);
    mbPtr->textLayout = nullptr;
    Zq_FreeConfigOptions(mbPtr, mbPtr->optionTable, mbPtr->win);
    mbPtr->win = nullptr;
    ZqEventuallyFreeRecord(mbPtr, TCL_DYNAMIC);
}

/* The widget command went away (renamed to nothing): the window goes too. */
void CmdDeletedProc(void *clientData)
{
    auto *mbPtr = static_cast<ZqMenuButton *>(clientData);
    ZqRecordCommandGone gone(mbPtr);
    mbPtr->widgetCmd = nullptr;
    if (mbPtr->win) {
	Zq_DestroyWindow(mbPtr->win);
    }
}

void EventProc(void *clientData, XEvent *eventPtr)
{
    auto *mbPtr = static_cast<ZqMenuButton *>(clientData);
    switch (eventPtr->type) {
    case FocusIn:
    case FocusOut:
	// NotifyInferior means the focus moved between this window and one of its children, which does
	// not change whether the menubutton counts as focused.
	if (eventPtr->xfocus.detail != NotifyInferior) {
	    if (eventPtr->type == FocusIn) {
		mbPtr->flags |= ZQ_MENUBUTTON_GOT_FOCUS;
	    } else {
		mbPtr->flags &= ~ZQ_MENUBUTTON_GOT_FOCUS;
	    }
	    // The focus shows only in the highlight ring, so with a zero thickness there is nothing to
	    // redraw.
	    if (ZqMenubuttonPixels(mbPtr, mbPtr->highlightWidthPtr) > 0) {
		ZqMenubuttonEventuallyRedraw(mbPtr);
	    }
	}
	break;
    case Expose:
	// The count tells how many Expose events are still to follow; waiting for the last one gives
	// one redraw for the series.
	if (eventPtr->xexpose.count == 0) {
	    ZqMenubuttonEventuallyRedraw(mbPtr);
	}
	break;
    case ConfigureNotify:
	ZqMenubuttonEventuallyRedraw(mbPtr);
	break;
    case DestroyNotify:
	// A null window means the teardown has already been done; it must not run twice.
	if (mbPtr->win) {
	    DestroyNotified(mbPtr);
	}
	break;
    default:
	break;
    }
}

/* ---- Geometry ------------------------------------------------------------------ */

bool ContentImageSize(const ZqMenuButton *mbPtr, int *w, int *h)
{
    // An image takes precedence over a bitmap when both are set. With neither, the size is 0 by 0
    // and the result false.
    if (mbPtr->image) {
	Zq_SizeOfImage(mbPtr->image, w, h);
	return true;
    }
    if (mbPtr->bitmap != None) {
	Zq_SizeOfBitmap(mbPtr->display, mbPtr->bitmap, w, h);
	return true;
    }
    *w = *h = 0;
    return false;
}

bool TextIsEmpty(const ZqMenuButton *mbPtr)
{
    return TextOf(mbPtr)[0] == '\0';
}

/* Whether the image (or bitmap) is shown alone. */
bool ImageAlone(const ZqMenuButton *mbPtr, bool haveImage)
{
    // An empty text makes any -compound value act like "none", so no padding is left for a missing
    // text. Sizing and drawing both ask this function, which keeps them in step.
    return haveImage && (mbPtr->compound == kCompoundNone || TextIsEmpty(mbPtr));
}

/* ---- Drawing -------------------------------------------------------------------- */

unsigned long BorderPixel(Zq_3DBorder border)
{
    return Zq_3DBorderColor(border)->color.pixel;
}

GC TextGC(ZqMenuButton *mbPtr, unsigned long fg, unsigned long bg)
{
    XGCValues values;
    values.foreground = fg;
    values.background = bg;
    // ZqpDisplayMenuButton copies its buffer to the window with one of these GCs; with exposures
    // on, each copy would put GraphicsExpose or NoExpose events in the queue.
    values.graphics_exposures = False;
    unsigned long mask = GCForeground | GCBackground | GCGraphicsExposures;
    // A zero font id is left out of the mask, so the GC is made without a font.
    if (Font fid = Zq_FontId(mbPtr->font)) {
	values.font = fid;
	mask |= GCFont;
    }
    return Zq_GetGC(mbPtr->win, mask, &values);
}

struct Content {
    int x, y; /* the box's corner */
    int imageX, imageY, textX, textY;
};

/*
 * Draws the image or the bitmap; false when the image's type ran a script
 * that destroyed the widget or reconfigured it (which frees the border and
 * GC of this drawing; the change asked for a redraw).
 */
bool DrawImage(ZqMenuButton *mbPtr, Drawable d, GC gc, int x, int y, int w, int h)
{
    if (mbPtr->image) {
	// ZqMenubuttonWorldChanged adds one to this counter on each run. If it was 5 before the image
	// was drawn and is 6 afterwards, the GCs have been replaced and the drawing must stop.
	unsigned changes = mbPtr->changes;
	ZqScriptGuard guard(Zq_Interp(mbPtr->win), mbPtr->win);
	guard.KeepResult();
	guard.RedrawImage(mbPtr->image, 0, 0, w, h, d, x, y);
	return guard.Alive() && mbPtr->win != nullptr && mbPtr->changes == changes;
    }
    if (mbPtr->bitmap != None) {
	XSetClipOrigin(mbPtr->display, gc, x, y);
	// Plane 1 of the bitmap is copied: its set bits come out in the GC's foreground, the others in
	// its background. The clip origin is reset afterwards because the same GC goes on to draw the
	// text.
	XCopyPlane(mbPtr->display, mbPtr->bitmap, d, gc, 0, 0, w, h, x, y, 1);
	XSetClipOrigin(mbPtr->display, gc, 0, 0);
    }
    return true;
}

void DrawText(ZqMenuButton *mbPtr, Drawable d, GC gc, int x, int y)
{
    Zq_DrawTextLayout(mbPtr->display, d, gc, mbPtr->textLayout, x, y, 0, -1);
    // INT_MIN stands for no underline; creation puts it in the record, since zero is a valid
    // character index.
    if (mbPtr->underline != INT_MIN) {
	Zq_UnderlineTextLayout(mbPtr->display, d, gc, mbPtr->textLayout, x, y, mbPtr->underline);
    }
}

/*
 * Places and draws the content; returns the image's box for the disabled
 * look, none when the image's type ran a script that destroyed or
 * reconfigured the widget.
 */
std::optional<XRectangle> DrawContent(ZqMenuButton *mbPtr, Drawable d, GC gc)
{
    int iw, ih;
    bool haveImage = ContentImageSize(mbPtr, &iw, &ih);
    int padX = ZqMenubuttonPixels(mbPtr, mbPtr->padXPtr);
    int padY = ZqMenubuttonPixels(mbPtr, mbPtr->padYPtr);
    int tw = mbPtr->textWidth, th = mbPtr->textHeight;
    int x, y;
    XRectangle imageBox = {0, 0, 0, 0};
    if (ImageAlone(mbPtr, haveImage)) {
	// The indicator's width is counted as part of the content's box. The image sits at the left of
	// that box, so the space at its right is left for the indicator.
	ZqComputeAnchor(mbPtr->anchor, mbPtr->win, 0, 0, iw + mbPtr->indicatorWidth, ih, &x, &y);
	if (!DrawImage(mbPtr, d, gc, x, y, iw, ih)) {
	    return std::nullopt;
	}
	return XRectangle{static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(iw),
		static_cast<unsigned short>(ih)};
    }
    // Without an image the zero box is returned; the caller uses the box only when an image is
    // set.
    if (!haveImage) {
	ZqComputeAnchor(mbPtr->anchor, mbPtr->win, padX, padY, tw + mbPtr->indicatorWidth, th,
		&x, &y);
	DrawText(mbPtr, d, gc, x, y);
	return imageBox;
    }
    // W and H are the size of the box around image and text together; ix, iy, tx and ty are
    // offsets within it. The box is anchored as a whole afterwards.
    int W, H, ix = 0, iy = 0, tx = 0, ty = 0;
    switch (mbPtr->compound) {
    case kCompoundBottom:
    case kCompoundTop:
	// The narrower part is centred over the wider. With a 16 by 16 image, a 50 by 14 text and padY
	// 3, W is 50, H is 33 and ix is 17; "bottom" puts the image at iy 17, "top" puts the text at
	// ty 19.
	W = std::max(tw, iw);
	H = ih + padY + th;
	ix = (W - iw) / 2;
	tx = (W - tw) / 2;
	if (mbPtr->compound == kCompoundBottom) {
	    iy = th + padY;
	} else {
	    ty = ih + padY;
	}
	break;
    case kCompoundLeft:
    case kCompoundRight:
	// With a 16 by 16 image, a 50 by 14 text and padX 4, W is 70, H is 16 and ty is 1; "left" puts
	// the text at tx 20, "right" puts the image at ix 54.
	W = iw + padX + tw;
	H = std::max(th, ih);
	iy = (H - ih) / 2;
	ty = (H - th) / 2;
	if (mbPtr->compound == kCompoundLeft) {
	    tx = iw + padX;
	} else {
	    ix = tw + padX;
	}
	break;
    // Only "center" gets here, as "none" with an image was handled by ImageAlone. Both parts are
    // centred on each other, and the text, drawn second, lies over the image.
    default:
	W = std::max(tw, iw);
	H = std::max(th, ih);
	ix = (W - iw) / 2;
	iy = (H - ih) / 2;
	tx = (W - tw) / 2;
	ty = (H - th) / 2;
	break;
    }
    ZqComputeAnchor(mbPtr->anchor, mbPtr->win, 0, 0, W + mbPtr->indicatorWidth, H, &x, &y);
    if (!DrawImage(mbPtr, d, gc, x + ix, y + iy, iw, ih)) {
	return std::nullopt;
    }
    DrawText(mbPtr, d, gc, x + tx, y + ty);
    return XRectangle{static_cast<short>(x + ix), static_cast<short>(y + iy),
	    static_cast<unsigned short>(iw), static_cast<unsigned short>(ih)};
}

/* ---- Creation -------------------------------------------------------------------- */

} // namespace

extern "C" {

// Converts a distance option at the time of use and limits it with ZqBoundWidgetPixels. A null
// value, a destroyed window or a value that doesn't parse gives 0, and the null interpreter means
// that no message is left.
int ZqMenubuttonPixels(const ZqMenuButton *mbPtr, Tcl_Obj *value)
{
    int pixels = 0;
    if (value == nullptr || mbPtr->win == nullptr
	    || Zq_GetPixelsFromObj(nullptr, mbPtr->win, value, &pixels) != TCL_OK) {
	return 0;
    }
    return ZqBoundWidgetPixels(pixels);
}

void ZqMenubuttonEventuallyRedraw(ZqMenuButton *mbPtr)
{
    // An unmapped window is skipped, since mapping it brings an Expose event. The pending flag
    // joins several requests into one idle call; ZqpDisplayMenuButton clears it again.
    if (!Gone(mbPtr) && Zq_IsMapped(mbPtr->win)
	    && !(mbPtr->flags & ZQ_MENUBUTTON_REDRAW_PENDING)) {
	mbPtr->flags |= ZQ_MENUBUTTON_REDRAW_PENDING;
	Tcl_DoWhenIdle(ZqpDisplayMenuButton, mbPtr);
    }
}

ZqMenuButton *ZqpCreateMenuButton(Zq_Window *)
{
    auto *mbPtr = static_cast<ZqMenuButton *>(Tcl_Alloc(sizeof(ZqMenuButton)));
    // Zeroed memory matters: the teardown and the configuration code read null pointers and zero
    // flags as "not there yet". No constructor runs, and the memory comes from Tcl_Alloc to match
    // its release by Tcl_Free.
    std::memset(mbPtr, 0, sizeof(ZqMenuButton));
    return mbPtr;
}

void ZqpDestroyMenuButton(ZqMenuButton *)
{
}

void ZqMenubuttonWorldChanged(void *instanceData)
{
    auto *mbPtr = static_cast<ZqMenuButton *>(instanceData);
    if (mbPtr->win == nullptr) {
	return;
    }
    // Counted before anything is replaced, so that a drawing under way in DrawImage notices that
    // its border and GC are no longer valid.
    mbPtr->changes++;
    unsigned long bg = BorderPixel(mbPtr->normalBorder);
    GC gc = TextGC(mbPtr, mbPtr->normalFg->color.pixel, bg);
    FreeGC(mbPtr, &mbPtr->normalTextGC);
    mbPtr->normalTextGC = gc;
    gc = TextGC(mbPtr, mbPtr->activeFg->color.pixel, BorderPixel(mbPtr->activeBorder));
    FreeGC(mbPtr, &mbPtr->activeTextGC);
    mbPtr->activeTextGC = gc;
    if (mbPtr->stippleGC == nullptr) {
	if (mbPtr->gray == None) {
	    mbPtr->gray = Zq_GetBitmap(nullptr, mbPtr->win, "gray50");
	}
	XGCValues values;
	values.foreground = bg;
	unsigned long mask = GCForeground;
	// If the bitmap could not be had, gray stays None and the GC is made without a stipple.
	if (mbPtr->gray != None) {
	    values.fill_style = FillStippled;
	    values.stipple = mbPtr->gray;
	    mask |= GCFillStyle | GCStipple;
	}
	mbPtr->stippleGC = Zq_GetGC(mbPtr->win, mask, &values);
    }
    // Without a -disabledforeground the background colour merely fills the slot; drawing then uses
    // the normal GC and the stipple instead.
    gc = TextGC(mbPtr, mbPtr->disabledFg ? mbPtr->disabledFg->color.pixel : bg, bg);
    FreeGC(mbPtr, &mbPtr->disabledGC);
    mbPtr->disabledGC = gc;
    if (ZqpComputeMenuButtonGeometry(mbPtr)) {
	ZqMenubuttonEventuallyRedraw(mbPtr);
    }
}

// Rebuilds the text layout, works out the wanted size and passes it to the geometry manager.
// Drawing uses the layout and sizes stored here, so a change to text, font, image or padding must
// come through this function first. Returns false when the widget was destroyed on the way, and
// callers must then not ask for a redraw.
bool ZqpComputeMenuButtonGeometry(ZqMenuButton *mbPtr)
{
    Zq_Window *win = mbPtr->win;
    int padX = ZqMenubuttonPixels(mbPtr, mbPtr->padXPtr);
    int padY = ZqMenubuttonPixels(mbPtr, mbPtr->padYPtr);
    int bw = ZqMenubuttonPixels(mbPtr, mbPtr->borderWidthPtr);
    int hl = ZqMenubuttonPixels(mbPtr, mbPtr->highlightWidthPtr);
    int wrap = ZqMenubuttonPixels(mbPtr, mbPtr->wrapLengthPtr);
    mbPtr->inset = bw + hl;
    int iw, ih;
    bool haveImage = ContentImageSize(mbPtr, &iw, &ih);
    int width, height;
    Zq_FreeTextLayout(mbPtr->textLayout);
    mbPtr->textLayout = Zq_ComputeTextLayout(mbPtr->font, TextOf(mbPtr), -1, wrap,
	    mbPtr->justify, 0, &mbPtr->textWidth, &mbPtr->textHeight);
    // An image alone gets no padding; a positive -width or -height replaces its own size, in
    // pixels.
    if (ImageAlone(mbPtr, haveImage)) {
	width = mbPtr->width > 0 ? mbPtr->width : iw;
	height = mbPtr->height > 0 ? mbPtr->height : ih;
    } else if (haveImage) {
	int tw = mbPtr->textWidth, th = mbPtr->textHeight;
	if (mbPtr->compound == kCompoundTop || mbPtr->compound == kCompoundBottom) {
	    width = std::max(tw, iw);
	    height = ih + padY + th;
	} else if (mbPtr->compound == kCompoundLeft || mbPtr->compound == kCompoundRight) {
	    width = iw + tw + padX;
	    height = std::max(th, ih);
	} else {
	    width = std::max(tw, iw);
	    height = std::max(th, ih);
	}
	// A given size replaces the measured content, and the padding is added on top: -width 100 with
	// padX 4 asks for 108 pixels before indicator and inset.
	width = (mbPtr->width > 0 ? mbPtr->width : width) + 2 * padX;
	height = (mbPtr->height > 0 ? mbPtr->height : height) + 2 * padY;
    } else {
	Zq_FontMetrics fm;
	Zq_GetFontMetrics(mbPtr->font, &fm);
	int avg = Zq_TextWidth(mbPtr->font, "0", 1);
	// For text, -width counts widths of the digit "0" and -height counts lines. With a "0" of 7
	// pixels, -width 10 gives 70, and 78 after a padX of 4 on both sides. The product saturates
	// and is then bounded, so a huge number can't overflow.
	width = mbPtr->width > 0 ? ZqBoundWidgetPixels(ZqSatMul(mbPtr->width, avg)) : mbPtr->textWidth;
	height = mbPtr->height > 0 ? ZqBoundWidgetPixels(ZqSatMul(mbPtr->height, fm.linespace)) : mbPtr->textHeight;
	width += 2 * padX;
	height += 2 * padY;
    }
    mbPtr->indicatorWidth = mbPtr->indicatorHeight = 0;
    if (mbPtr->indicatorOn) {
	int P = WidthOfScreen(Zq_Screen(win)), mm = WidthMMOfScreen(Zq_Screen(win));
	// The indicator is 1.7 mm high and 4 mm wide, turned into pixels by integer division, plus a
	// margin of its own height on either side. On a screen of 1920 pixels and 508 mm the height is
	// 6 and the width 15 + 12 = 27.
	mbPtr->indicatorHeight = (P * 17) / (mm * 10);
	mbPtr->indicatorWidth = (P * 40) / (mm * 10) + 2 * mbPtr->indicatorHeight;
	width += mbPtr->indicatorWidth;
    }
    /* The manager may run scripts at once, which may destroy the menubutton. */
    int inset = mbPtr->inset;
    // Keeps the record's memory until this function returns, so that Gone can still read it after
    // a script destroyed the widget.
    ZqPreserved keep(mbPtr);
    if (ZqRequestGeometry(win, width + 2 * inset, height + 2 * inset)) {
	Zq_SetInternalBorder(win, inset);
    }
    return !Gone(mbPtr);
}

void ZqpDisplayMenuButton(void *clientData)
{
    auto *mbPtr = static_cast<ZqMenuButton *>(clientData);
    // Cleared before drawing, so that a change made by a script during the drawing can queue
    // another redraw.
    mbPtr->flags &= ~ZQ_MENUBUTTON_REDRAW_PENDING;
    Zq_Window *win = mbPtr->win;
    if (win == nullptr || !Zq_IsMapped(win) || mbPtr->normalTextGC == nullptr) {
	return;
    }
    bool strict = Zq_StrictMotif(win);
    Zq_3DBorder border = mbPtr->normalBorder;
    GC gc = mbPtr->normalTextGC;
    if (mbPtr->state == kActive && !strict) {
	border = mbPtr->activeBorder;
	gc = mbPtr->activeTextGC;
    } else if (mbPtr->state == kDisabled && mbPtr->disabledFg) {
	gc = mbPtr->disabledGC;
    }
    ZqPreserved keep(mbPtr);
    int W = Zq_Width(win), H = Zq_Height(win);
    // Everything is drawn into this off-screen buffer and copied at the end, so the window doesn't
    // flicker and an abandoned drawing leaves it untouched.
    ZqDrawBuffer buffer(win, W, H);
    Drawable pixmap = buffer.drawable();
    Zq_Fill3DRectangle(win, pixmap, border, 0, 0, W, H, 0, ZQ_RELIEF_FLAT);
    std::optional<XRectangle> content = DrawContent(mbPtr, pixmap, gc);
    if (!content) {
	return;
    }
    XRectangle imageBox = *content;
    int inset = mbPtr->inset;
    // Without a disabled colour the whole area inside the inset is stippled over. With one, the
    // text and any bitmap were already drawn in that colour, so only an image, which ignores the
    // GC's colours, is stippled.
    if (mbPtr->state == kDisabled) {
	if (mbPtr->disabledFg == nullptr) {
	    XFillRectangle(mbPtr->display, pixmap, mbPtr->stippleGC, inset, inset, W - 2 * inset,
		    H - 2 * inset);
	} else if (mbPtr->image) {
	    XFillRectangle(mbPtr->display, pixmap, mbPtr->stippleGC, imageBox.x, imageBox.y,
		    imageBox.width, imageBox.height);
	}
    }
    if (mbPtr->indicatorOn) {
	int ih = mbPtr->indicatorHeight;
	// The margin left at each side is ih wide. With W 100, inset 2, indicator width 27 and height
	// 6, the bar starts at 77, is 15 wide and ends 6 pixels before the inset.
	Zq_Fill3DRectangle(win, pixmap, border, W - inset - mbPtr->indicatorWidth + ih,
		(H - ih) / 2, mbPtr->indicatorWidth - 2 * ih, ih, std::max(1, (ih + 1) / 3),
		ZQ_RELIEF_RAISED);
    }
    // The highlight ring is outermost and the relief is drawn just inside it, so the relief's
    // rectangle shrinks by hl on each side.
    int hl = ZqMenubuttonPixels(mbPtr, mbPtr->highlightWidthPtr);
    if (mbPtr->relief != ZQ_RELIEF_FLAT) {
	Zq_Draw3DRectangle(win, pixmap, border, hl, hl, W - 2 * hl, H - 2 * hl,
		ZqMenubuttonPixels(mbPtr, mbPtr->borderWidthPtr), mbPtr->relief);
    }
    if (hl > 0) {
	ZqColor *color = (mbPtr->flags & ZQ_MENUBUTTON_GOT_FOCUS) ? mbPtr->highlightColorPtr
								  : mbPtr->highlightBgColorPtr;
	Zq_DrawFocusHighlight(win, Zq_GCForColor(color, pixmap), hl, pixmap);
    }
    buffer.CopyToWindow(mbPtr->normalTextGC, 0, 0, W, H, 0, 0);
}

int ZqMenubuttonCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *win = ZqCreateWidgetWindow(interp, objc, objv, "Menubutton");
    if (win == nullptr) {
	return TCL_ERROR;
    }
    Zq_OptionTable *table = ZqThreadOptionTable<menubuttonSpecs>(interp);
    ZqMenuButton *mbPtr = ZqpCreateMenuButton(win);
    mbPtr->win = win;
    mbPtr->display = Zq_Display(win);
    mbPtr->interp = interp;
    mbPtr->widgetCmd = ZqCreateRecordCommand(interp, Zq_PathName(win), win, WidgetCmd, mbPtr,
	    CmdDeletedProc);
    // Nothing but this function refers to the record yet, as the class procedures and the event
    // handler are set further down, so freeing the memory is enough.
    if (mbPtr->widgetCmd == nullptr) {
	Tcl_Free(mbPtr);
	return TCL_ERROR;
    }
    Zq_SetClassProcs(win, &menubuttonClass, mbPtr);
    mbPtr->optionTable = table;
    // These fields need a valid value before the options are read, and zero would be wrong for
    // some: it would underline the first character and make the state active.
    mbPtr->underline = INT_MIN;
    mbPtr->state = kNormal;
    mbPtr->anchor = ZQ_ANCHOR_CENTER;
    mbPtr->justify = ZQ_JUSTIFY_CENTER;
    // The handler is in place before the first configuration, because scripts run by that may
    // already destroy the window, and the record must then be torn down through DestroyNotify.
    Zq_CreateEventHandler(win, kEventMask, EventProc, mbPtr);
    return ZqConfigureNewWidget<ZqMenuButton, ConfigureMenubutton>(interp, mbPtr, objc, objv);
}

} // extern "C"
