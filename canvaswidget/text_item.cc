/*
 * text_item.cc --
 *
 *	The canvas item type "text": a string in one font at an anchor point,
 *	wrapped, justified, rotated, stippled and underlined; the one built-in
 *	type whose characters can be indexed, edited, selected and given the
 *	keyboard focus (through the canvas's shared text information).
 *
 *	Sections: record and options; layout and box; create, coords,
 *	configure; display; point and area; indices and editing; PostScript;
 *	transforms and delete.
 */

#include "canvas.h"
#include "item_look.h"
#include "../core/errors.h"
#include "../core/value_objs.h"
#include "../resources/color.h"
#include "../core/widget_utils.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

constexpr double kPi = 3.141592653589793;

/* The item record: the header, then the text item's own fields. */
struct ZqTextItem {
    // Must stay the first member: AsText casts between the two pointer types, and TextCreate
    // clears the bytes after sizeof(Zq_Item).
    Zq_Item header;
    // One record serves the whole canvas, so code here compares selectionItem, anchorItem or
    // focusItem with this item's header before taking the matching index or cursor state as its
    // own.
    Zq_CanvasTextInfo *textInfo; /* the canvas's shared record */
    double x, y;		 /* the anchor point */
    // Ranges from 0 to the character count inclusive; the count itself is the position after the
    // last character. Editing, cursor setting and configuring each bring it back into that range.
    Tcl_WideInt insertPos;	 /* character index of the cursor */
    int anchor;
    Zq_TSOffset offset; /* -offset */
    // A null fill means the item shows nothing: the box loses the text's size and hit tests miss
    // it.
    ZqColor *fill, *activeFill, *disabledFill;
    Zq_Font font;
    int justify;
    Pixmap stipple, activeStipple, disabledStipple;
    Tcl_Obj *text;     /* -text, may be null */
    Tcl_Obj *widthObj; /* -width: wrap length */
    int underline;     /* INT_MIN none, INT_MAX one past the end */
    double angle;      /* degrees, 0 <= angle < 360 */
    // Owned by the item and rebuilt by ComputeTextBbox; null while there is no font, so users test
    // it before drawing or measuring.
    Zq_TextLayout *layout;
    // Width of the laid-out text, kept even when the box is collapsed; DrawSelection uses it as
    // the right edge of lines whose selection runs on to the next line.
    int actualWidth;
    double drawOrigin[2]; /* layout's top-left after rotation */
    // Null means nothing to draw with: gc and selTextGC need a font and a colour, cursorOffGC
    // needs matching cursor and selection colours.
    GC gc, selTextGC, cursorOffGC;
    // Cached from angle by TextConfigure; any code that changes angle must refresh both before it
    // computes a position.
    double sine, cosine;
};

// Valid only for items created through zqTextType, whose record size is that of ZqTextItem.
ZqTextItem *AsText(Zq_Item *item)
{
    return reinterpret_cast<ZqTextItem *>(item);
}

// A missing -text reads as the empty string. The pointer belongs to the text object, so it is
// stale as soon as that object is replaced and released.
const char *TextString(const ZqTextItem *text)
{
    return text->text != nullptr ? Tcl_GetString(text->text) : "";
}

// Counts characters, not bytes; every index in this item is in these units, and ByteOffset
// converts one when the string itself has to be cut.
Tcl_Size NumChars(const ZqTextItem *text)
{
    return text->text != nullptr ? Tcl_GetCharLength(text->text) : 0;
}

// Stores -underline as one int: zero and up count from the start of the text, negative values from
// its end, with INT_MIN and INT_MAX as the two special cases. For example "end-2" is stored as -3,
// which UnderlinePrint turns back into "end-2".
int UnderlineParse(void *, Tcl_Interp *interp, Zq_Window *, const char *value, char *record,
	Tcl_Size offset)
{
    int *underlinePtr = reinterpret_cast<int *>(record + offset);
    if (value == nullptr || *value == '\0') {
	*underlinePtr = INT_MIN;
	return TCL_OK;
    }
    Tcl_Obj *valueObj = Tcl_NewStringObj(value, -1);
    Tcl_IncrRefCount(valueObj);
    Tcl_WideInt index = 0;
    // The text's length is not known here and may change later, so "end" is given as -1 and the
    // result stays relative. TextDisplay adds the current character count when it draws.
    int code = ZqGetIntForIndex(valueObj, -1, 0, &index);
    Tcl_DecrRefCount(valueObj);
    if (code != TCL_OK) {
	Tcl_AppendResult(interp, "bad index \"", value,
		"\": must be integer?[+-]integer?, end?[+-]integer?, or \"\"", nullptr);
	return TCL_ERROR;
    }
    // Narrows the wide result to int without wrapping. The lower limit is -INT_MAX, so an ordinary
    // negative index can't collide with INT_MIN, the mark for no underline.
    if (index < -static_cast<Tcl_WideInt>(INT_MAX)) {
	*underlinePtr = INT_MIN;
    } else if (index > INT_MAX) {
	*underlinePtr = INT_MAX;
    } else {
	*underlinePtr = static_cast<int>(index);
    }
    return TCL_OK;
}

// Inverse of UnderlineParse. The fixed strings are returned as they are; a formatted number is
// allocated, and freeProcPtr is set to TCL_DYNAMIC so that the caller frees it.
const char *UnderlinePrint(void *, Zq_Window *, char *record, Tcl_Size offset,
	Tcl_FreeProc **freeProcPtr)
{
    int underline = *reinterpret_cast<int *>(record + offset);
    if (underline == INT_MIN) {
	return "";
    }
    if (underline == INT_MAX) {
	return "end+1";
    }
    if (underline == -1) {
	return "end";
    }
    char *text = static_cast<char *>(Tcl_Alloc(32));
    if (underline < 0) {
	// Adding 1 undoes the shift made by storing "end" as -1: a stored -3 prints as "end-2". The
	// case -1 was handled above, since it would print as "end0".
	snprintf(text, 32, "end%d", underline + 1);
    } else {
	snprintf(text, 32, "%d", underline);
    }
    *freeProcPtr = TCL_DYNAMIC;
    return text;
}

const Zq_CustomOption stateOption = {ZqStateParseProc, ZqStatePrintProc,
	reinterpret_cast<void *>(2)};
const Zq_CustomOption tagsOption = {Zq_CanvasTagsParseProc, Zq_CanvasTagsPrintProc, nullptr};
const Zq_CustomOption offsetOption = {ZqOffsetParseProc, ZqOffsetPrintProc,
	reinterpret_cast<void *>(2)};
const Zq_CustomOption underlineOption = {UnderlineParse, UnderlinePrint, nullptr};

#define TEXT_OFF(field) offsetof(ZqTextItem, field)

constexpr int NULL_OK = ZQ_CONFIG_NULL_OK;
constexpr int NO_DEFAULT = ZQ_CONFIG_DONT_SET_DEFAULT;

// Used to parse, to report and, in TextDelete, to free the option values, so a new option that
// owns a resource needs an entry here. Entries flagged NO_DEFAULT rely on the starting values
// TextCreate puts in the record; keep the two in step.
const Zq_ConfigSpec textConfigSpecs[] = {
	{ZQ_CONFIG_COLOR, "-activefill", "", "", nullptr, TEXT_OFF(activeFill), NULL_OK, nullptr},
	{ZQ_CONFIG_BITMAP, "-activestipple", "", "", nullptr, TEXT_OFF(activeStipple), NULL_OK, nullptr},
	{ZQ_CONFIG_ANCHOR, "-anchor", "", "", "center", TEXT_OFF(anchor), NO_DEFAULT, nullptr},
	{ZQ_CONFIG_DOUBLE, "-angle", "", "", "0.0", TEXT_OFF(angle), NO_DEFAULT, nullptr},
	{ZQ_CONFIG_COLOR, "-disabledfill", "", "", nullptr, TEXT_OFF(disabledFill), NULL_OK, nullptr},
	{ZQ_CONFIG_BITMAP, "-disabledstipple", "", "", nullptr, TEXT_OFF(disabledStipple), NULL_OK,
		nullptr},
	{ZQ_CONFIG_COLOR, "-fill", "", "", "#000000", TEXT_OFF(fill), NULL_OK, nullptr},
	{ZQ_CONFIG_FONT, "-font", "", "", "ZqDefaultFont", TEXT_OFF(font), 0, nullptr},
	{ZQ_CONFIG_JUSTIFY, "-justify", "", "", "left", TEXT_OFF(justify), NO_DEFAULT, nullptr},
	{ZQ_CONFIG_CUSTOM, "-offset", "", "", "0,0", TEXT_OFF(offset), NO_DEFAULT, &offsetOption},
	{ZQ_CONFIG_CUSTOM, "-state", "", "", nullptr, offsetof(Zq_Item, state), NULL_OK, &stateOption},
	{ZQ_CONFIG_BITMAP, "-stipple", "", "", nullptr, TEXT_OFF(stipple), NULL_OK, nullptr},
	{ZQ_CONFIG_CUSTOM, "-tags", "", "", nullptr, 0, NULL_OK, &tagsOption},
	{ZQ_CONFIG_STRING, "-text", "", "", "", TEXT_OFF(text), ZQ_CONFIG_OBJS | NULL_OK, nullptr},
	{ZQ_CONFIG_CUSTOM, "-underline", "", "", nullptr, TEXT_OFF(underline), NULL_OK,
		&underlineOption},
	{ZQ_CONFIG_PIXELS, "-width", "", "", "0", TEXT_OFF(widthObj), ZQ_CONFIG_OBJS, nullptr},
	{ZQ_CONFIG_END, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};

/* ---- Layout and box ---------------------------------------------------------- */

/* Pixels of a canvas option value, 0 when it is unset or bad. */
int OptionPixels(Zq_Canvas *canvas, Tcl_Obj *value)
{
    int pixels = 0;
    // The null interpreter means a bad value leaves no error message behind; the caller just gets
    // 0.
    if (value == nullptr
	    || Zq_GetPixelsFromObj(nullptr, canvas->window, value, &pixels) != TCL_OK) {
	return 0;
    }
    return ZqBoundWidgetPixels(pixels);
}

/* Refreshes the insertion and selection widths from the canvas options. */
void RefreshTextInfoWidths(Zq_Canvas *canvas, Zq_CanvasTextInfo *info)
{
    // Converted again from the option objects at every layout, so the margin in ComputeTextBbox
    // follows the canvas's current settings.
    info->insertionWidth = OptionPixels(canvas, canvas->insertWidthObj);
    info->selectionBorderWidth = OptionPixels(canvas, canvas->selectBorderWidthObj);
    info->insertionBorderWidth = OptionPixels(canvas, canvas->insertBorderWidthObj);
}

/* A point of the layout's frame (relative to the anchor) in canvas coordinates. */
void LayoutToCanvas(const ZqTextItem *text, double lx, double ly, double *cx, double *cy)
{
    *cx = text->x + lx * text->cosine + ly * text->sine;
    *cy = text->y - lx * text->sine + ly * text->cosine;
}

/* A point relative to the draw origin in the layout's frame, in canvas coordinates. */
void OriginToCanvas(const ZqTextItem *text, double lx, double ly, double *cx, double *cy)
{
    *cx = text->drawOrigin[0] + lx * text->cosine + ly * text->sine;
    *cy = text->drawOrigin[1] - lx * text->sine + ly * text->cosine;
}

/* Offsets of the layout's top-left corner from the anchor point. */
void AnchorOffsets(int anchor, int width, int height, int *dx, int *dy)
{
    // The two switches are independent, so an anchor such as N falls to the default case in the
    // first and is named in the second. With width 101 and height 20, N gives dx = -50 (the
    // division truncates toward zero) and dy = 0.
    switch (anchor) {
    case ZQ_ANCHOR_NW:
    case ZQ_ANCHOR_W:
    case ZQ_ANCHOR_SW: *dx = 0; break;
    case ZQ_ANCHOR_NE:
    case ZQ_ANCHOR_E:
    case ZQ_ANCHOR_SE: *dx = -width; break;
    default: *dx = -width / 2; break;
    }
    switch (anchor) {
    case ZQ_ANCHOR_NW:
    case ZQ_ANCHOR_N:
    case ZQ_ANCHOR_NE: *dy = 0; break;
    case ZQ_ANCHOR_SW:
    case ZQ_ANCHOR_S:
    case ZQ_ANCHOR_SE: *dy = -height; break;
    default: *dy = -height / 2; break;
    }
}

// Rebuilds the layout, the draw origin and the item's box from the options, the anchor point and
// the cached sine and cosine. It has to run after any change to one of these; the editing,
// coordinate and transform methods each end with it.
void ComputeTextBbox(Zq_Canvas *canvas, ZqTextItem *text)
{
    Zq_Item *item = &text->header;
    Zq_FreeTextLayout(text->layout);
    // Cleared at once, because without a font no new layout is made and the old pointer would
    // dangle.
    text->layout = nullptr;
    int wrap = OptionPixels(canvas, text->widthObj);
    int width = 0, height = 0;
    if (text->font != nullptr) {
	text->layout = Zq_ComputeTextLayout(text->font, TextString(text), NumChars(text), wrap,
		text->justify, 0, &width, &height);
    }
    // Taken before the width may be zeroed below, so it keeps the real layout width.
    text->actualWidth = width;
    // An item that shows nothing gets zero width and height, which puts the draw origin on the
    // anchor point and leaves a box only as wide as the margins.
    if (ZqCanvasItemState(canvas, item) == ZQ_STATE_HIDDEN || text->fill == nullptr) {
	width = height = 0;
    }
    int dx = 0, dy = 0;
    AnchorOffsets(text->anchor, width, height, &dx, &dy);
    LayoutToCanvas(text, dx, dy, &text->drawOrigin[0], &text->drawOrigin[1]);
    RefreshTextInfoWidths(canvas, text->textInfo);
    // Room at each end of a line for what sticks out of the text: the selection's border or half
    // of a cursor standing at the edge. The half is rounded up, so a cursor 5 wide and a border of
    // 2 give a margin of 3.
    int margin = std::max(text->textInfo->selectionBorderWidth,
	    (text->textInfo->insertionWidth + 1) / 2);
    // The margin is added along the line direction before rotating, so it turns with the text.
    double corners[4][2] = {{static_cast<double>(dx - margin), static_cast<double>(dy)},
	    {static_cast<double>(dx + width + margin), static_cast<double>(dy)},
	    {static_cast<double>(dx + width + margin), static_cast<double>(dy + height)},
	    {static_cast<double>(dx - margin), static_cast<double>(dy + height)}};
    // The box is the upright rectangle around the four rotated corners. With angle 90, anchor NW
    // at 50,50, width 100, height 20 and no margin, the corners map to (50,50), (50,-50), (70,-50)
    // and (70,50), giving the box 50,-50 to 70,50.
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (auto &corner : corners) {
	double cx, cy;
	LayoutToCanvas(text, corner[0], corner[1], &cx, &cy);
	minX = std::min(minX, cx);
	minY = std::min(minY, cy);
	maxX = std::max(maxX, cx);
	maxY = std::max(maxY, cy);
    }
    // floor(v + 0.5) rounds to the nearest integer on both sides of zero: -2.6 becomes -3, where
    // plain truncation of -2.1 would give -2.
    item->x1 = ZqTrunc(floor(minX + 0.5));
    item->y1 = ZqTrunc(floor(minY + 0.5));
    item->x2 = ZqTrunc(floor(maxX + 0.5));
    item->y2 = ZqTrunc(floor(maxY + 0.5));
}

/* ---- Create, coords, configure ------------------------------------------------ */

void TextDelete(Zq_Canvas *, Zq_Item *item, Display *display);
int TextConfigure(Tcl_Interp *interp, Zq_Canvas *canvas, Zq_Item *item, Tcl_Size objc,
	Tcl_Obj *const objv[], int flags);

// With no words it reports the anchor point; otherwise it takes one list of two numbers or two
// separate words, moves the anchor and lays the item out again.
int TextCoords(Tcl_Interp *interp, Zq_Canvas *canvas, Zq_Item *item, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    ZqTextItem *text = AsText(item);
    if (objc == 0) {
	Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
	Tcl_ListObjAppendElement(nullptr, list, Tcl_NewDoubleObj(text->x));
	Tcl_ListObjAppendElement(nullptr, list, Tcl_NewDoubleObj(text->y));
	Tcl_SetObjResult(interp, list);
	return TCL_OK;
    }
    if (objc == 1) {
	// objc and objv are redirected to the list's elements, so both input forms share the parsing
	// below. The element array belongs to the list in objv[0] and must not be freed here.
	if (Tcl_ListObjGetElements(interp, objv[0], &objc, const_cast<Tcl_Obj ***>(&objv))
		!= TCL_OK) {
	    return TCL_ERROR;
	}
	if (objc != 2) {
	    ZqSetError(interp, {"ZQ", "CANVAS", "COORDS", "TEXT"},
		    "wrong # coordinates: expected 2, got %td", static_cast<ptrdiff_t>(objc));
	    return TCL_ERROR;
	}
    } else if (objc != 2) {
	ZqSetError(interp, {"ZQ", "CANVAS", "COORDS", "TEXT"},
		"wrong # coordinates: expected 0 or 2, got %td", static_cast<ptrdiff_t>(objc));
	return TCL_ERROR;
    }
    // Both numbers are parsed before either is stored: a failure keeps the old point.
    double x, y;
    if (Zq_CanvasGetCoordFromObj(interp, canvas, objv[0], &x) != TCL_OK
	    || Zq_CanvasGetCoordFromObj(interp, canvas, objv[1], &y) != TCL_OK) {
	return TCL_ERROR;
    }
    text->x = x;
    text->y = y;
    ComputeTextBbox(canvas, text);
    return TCL_OK;
}

// Sets starting values, then reads the leading coordinate words and hands the remaining ones to
// TextConfigure. The record must be usable before TextCoords runs, because that already computes a
// layout and box.
int TextCreate(Tcl_Interp *interp, Zq_Canvas *canvas, Zq_Item *item, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc == 0) {
	Tcl_Panic("canvas did not pass any coords");
    }
    ZqTextItem *text = AsText(item);
    // Only the text item's own part is cleared; the header is left as it was passed in. The null
    // pointers also let TextDelete run on a half-built item.
    memset(reinterpret_cast<char *>(text) + sizeof(Zq_Item), 0,
	    sizeof(ZqTextItem) - sizeof(Zq_Item));
    text->textInfo = Zq_CanvasGetTextInfo(canvas);
    text->anchor = ZQ_ANCHOR_CENTER;
    // Zero would underline the first character, so the cleared value can't serve as the default.
    text->underline = INT_MIN;
    // TextCoords computes the box before TextConfigure derives the sine and cosine. With sine 0
    // and cosine 1 the transform is the identity; a cosine of 0 would collapse positions.
    text->cosine = 1.0;
    text->stipple = text->activeStipple = text->disabledStipple = None;
    Tcl_Size coordWords = 2;
    if (objc == 1) {
	coordWords = 1;
    } else {
	const char *second = Tcl_GetString(objv[1]);
	// A dash followed by a lowercase letter starts an option, while a dash before a digit is a
	// negative coordinate. "{10 20} -text hi" has one coordinate word, "10 -20" has two.
	if (second[0] == '-' && second[1] >= 'a' && second[1] <= 'z') {
	    coordWords = 1;
	}
    }
    // Either step may have left options, a layout or contexts behind when it fails, so TextDelete
    // releases them before the error is returned.
    if (TextCoords(interp, canvas, item, coordWords, objv) != TCL_OK
	    || TextConfigure(interp, canvas, item, objc - coordWords, objv + coordWords, 0)
		    != TCL_OK) {
	TextDelete(canvas, item, canvas->display);
	return TCL_ERROR;
    }
    return TCL_OK;
}

/* Rebuilds the text and selected-text contexts from the look's colour and stipple. */
void MakeTextContexts(Zq_Canvas *canvas, ZqTextItem *text)
{
    Zq_Item *item = &text->header;
    ZqColor *color = ZqItemPickLook(canvas, item, text->fill, text->activeFill,
	    text->disabledFill);
    Pixmap stipple = ZqItemPickLook(canvas, item, text->stipple, text->activeStipple,
	    text->disabledStipple);
    // Both stay null without a font or colour, which makes TextDisplay return before drawing.
    GC gc = nullptr, selGC = nullptr;
    if (text->font != nullptr && color != nullptr) {
	XGCValues values;
	unsigned long mask = GCForeground | GCFont;
	values.foreground = color->color.pixel;
	values.font = Zq_FontId(text->font);
	if (stipple != None) {
	    values.stipple = stipple;
	    values.fill_style = FillStippled;
	    mask |= GCStipple | GCFillStyle;
	}
	gc = Zq_GetGC(canvas->window, mask, &values);
	// Without a selection foreground the second request is identical to the first. TextDisplay
	// tests for equal contexts and then draws the text in one pass.
	if (text->textInfo->selectionForeground != nullptr) {
	    values.foreground = text->textInfo->selectionForeground->color.pixel;
	}
	selGC = Zq_GetGC(canvas->window, mask, &values);
    }
    // The previous contexts are released only once the new ones have been obtained. Each field
    // stands for its own Zq_GetGC call, so each is freed separately, even if both hold the same
    // context.
    if (text->gc != nullptr) {
	Zq_FreeGC(canvas->display, text->gc);
    }
    if (text->selTextGC != nullptr) {
	Zq_FreeGC(canvas->display, text->selTextGC);
    }
    text->gc = gc;
    text->selTextGC = selGC;
}

/* The cursor-off context exists when the cursor colour equals the selection's. */
void MakeCursorOffContext(Zq_Canvas *canvas, ZqTextItem *text)
{
    Zq_CanvasTextInfo *info = text->textInfo;
    GC gc = nullptr;
    if (info->insertionBorder != nullptr && info->selectionBorder != nullptr) {
	unsigned long cursor = Zq_3DBorderColor(info->insertionBorder)->color.pixel;
	// A cursor of the selection's colour would vanish inside selected text. This context gives its
	// off phase a contrasting colour, so the blinking still shows; DrawInsertionCursor uses it
	// while the cursor is not visible.
	if (cursor == Zq_3DBorderColor(info->selectionBorder)->color.pixel) {
	    XGCValues values;
	    Screen *screen = Zq_Screen(canvas->window);
	    values.foreground = BlackPixelOfScreen(screen);
	    // Black is the first choice, white the replacement when the cursor itself is black.
	    if (values.foreground == cursor) {
		values.foreground = WhitePixelOfScreen(screen);
	    }
	    gc = Zq_GetGC(canvas->window, GCForeground, &values);
	}
    }
    if (text->cursorOffGC != nullptr) {
	Zq_FreeGC(canvas->display, text->cursorOffGC);
    }
    text->cursorOffGC = gc;
}

/* Keeps the shared selection and the insert position inside the text. */
void ClampSelection(ZqTextItem *text)
{
    Zq_CanvasTextInfo *info = text->textInfo;
    Tcl_Size count = NumChars(text);
    if (info->selectionItem == &text->header) {
	// A selection that starts beyond the new text is dropped; one that only ends beyond it is cut.
	// If the text shrinks to 5 characters, selection 3 to 8 becomes 3 to 4, while 6 to 8
	// disappears. Empty text takes the first branch too, so count - 1 is not negative below.
	if (info->selectionFirst >= count) {
	    info->selectionItem = nullptr;
	} else {
	    info->selectionLast = std::min(info->selectionLast, count - 1);
	    if (info->anchorItem == &text->header) {
		info->anchorIndex = std::min(info->anchorIndex, count - 1);
	    }
	}
    }
    // The limit is count rather than count - 1, since the cursor may stand after the last
    // character.
    text->insertPos = std::min<Tcl_WideInt>(text->insertPos, count);
}

// Applies the options, then refreshes what depends on them: contexts, selection, angle with its
// sine and cosine, and the box last. A rejected option returns before any of that derived state is
// rebuilt.
int TextConfigure(Tcl_Interp *interp, Zq_Canvas *canvas, Zq_Item *item, Tcl_Size objc,
	Tcl_Obj *const objv[], int flags)
{
    ZqTextItem *text = AsText(item);
    if (Zq_ConfigureWidget(interp, canvas->window, textConfigSpecs, objc, objv, text, flags)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    // Tells the canvas that the item's look differs while it is active; the flag is cleared again
    // when both active options are unset.
    if (text->activeFill != nullptr || text->activeStipple != None) {
	item->redrawFlags |= ZQ_ITEM_STATE_DEPENDANT;
    } else {
	item->redrawFlags &= ~ZQ_ITEM_STATE_DEPENDANT;
    }
    MakeTextContexts(canvas, text);
    MakeCursorOffContext(canvas, text);
    // Needs the new -text value already stored, because it measures the selection and cursor
    // against the current length.
    ClampSelection(text);
    // Brings the angle into 0 to just under 360: 450 becomes 90, and -450 becomes -90 and then
    // 270.
    text->angle = fmod(text->angle, 360.0);
    if (text->angle < 0) {
	text->angle += 360;
    }
    // The upper test catches rounding: a tiny negative angle such as -1e-20 plus 360 gives exactly
    // 360.
    if (text->angle == 0 || text->angle >= 360) {
	text->angle = 0; /* also turns -0.0 into 0 */
    }
    // Must come before ComputeTextBbox, which rotates the corners with these values.
    text->sine = sin(text->angle * kPi / 180);
    text->cosine = cos(text->angle * kPi / 180);
    ComputeTextBbox(canvas, text);
    return TCL_OK;
}

/* ---- Display ---------------------------------------------------------------- */

/*
 * Fills the rotated rectangle (layout frame, relative to the draw origin).
 * The corners run counter-clockwise on the screen, so a 3-D outline lies
 * inside the rectangle (its left side) and looks raised; outside, it would
 * reach past the item's box and stay behind when the selection moves.
 */
void FillRotatedRect(Zq_Canvas *canvas, ZqTextItem *text, Drawable drawable, double x1,
	double y1, double x2, double y2, Zq_3DBorder border, int borderWidth, GC gc)
{
    const double corners[4][2] = {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}};
    XPoint points[4];
    for (int i = 0; i < 4; i++) {
	double cx, cy;
	OriginToCanvas(text, corners[i][0], corners[i][1], &cx, &cy);
	Zq_CanvasDrawableCoords(canvas, cx, cy, &points[i].x, &points[i].y);
    }
    // A border takes precedence over the context; with neither, nothing is drawn.
    if (border != nullptr) {
	Zq_Fill3DPolygon(canvas->window, drawable, border, points, 4, borderWidth,
		ZQ_RELIEF_RAISED);
    } else if (gc != nullptr) {
	// A rotated rectangle is still convex, so the Convex hint holds for every angle.
	XFillPolygon(canvas->display, drawable, gc, points, 4, Convex, CoordModeOrigin);
    }
}

/* The selection's first and last characters in this item, or false. */
bool SelectedRange(const ZqTextItem *text, Tcl_Size *first, Tcl_Size *last)
{
    // The stored last index may be the position after the text, so it is cut to the last
    // character: for 5 characters, 5 becomes 4. With empty text the last index is -1 and the
    // result is false.
    const Zq_CanvasTextInfo *info = text->textInfo;
    if (info->selectionItem != &text->header) {
	return false;
    }
    *first = info->selectionFirst;
    *last = std::min(info->selectionLast, NumChars(text) - 1);
    return *first >= 0 && *first <= *last;
}

// Paints the selection's background one text line at a time, in bands of the first character's
// height. With a line height of 15, a first character at y 0 and a last one at y 30, it draws
// three bands: from the first character to actualWidth, the full width, and from 0 to the end of
// the last character.
void DrawSelection(Zq_Canvas *canvas, ZqTextItem *text, Drawable drawable, Tcl_Size first,
	Tcl_Size last)
{
    int x1, y1, w1, h1, x2, y2, w2, h2;
    if (!Zq_CharBbox(text->layout, first, &x1, &y1, &w1, &h1)
	    || !Zq_CharBbox(text->layout, last, &x2, &y2, &w2, &h2)) {
	return;
    }
    Zq_CanvasTextInfo *info = text->textInfo;
    info->selectionBorderWidth = OptionPixels(canvas, canvas->selectBorderWidthObj);
    int bw = info->selectionBorderWidth;
    for (int top = y1; top <= y2; top += h1) {
	// When the selection starts and ends on one line, both tests hold and the band covers just the
	// selected characters.
	int start = top == y1 ? x1 : 0;
	int end = top == y2 ? x2 + w2 : text->actualWidth;
	// The border extends the band sideways by bw, the overhang that the margin in ComputeTextBbox
	// makes room for.
	FillRotatedRect(canvas, text, drawable, start - bw, top, end + bw, top + h1,
		info->selectionBorder, bw, nullptr);
	// A zero line height would leave top unchanged and the loop would not end.
	if (h1 <= 0) {
	    break;
	}
    }
}

void DrawInsertionCursor(Zq_Canvas *canvas, ZqTextItem *text, Drawable drawable)
{
    Zq_CanvasTextInfo *info = text->textInfo;
    int cx, cy, cw, ch;
    // Drawn only when this item has the canvas's focus and the canvas has the keyboard focus, and
    // when the layout can place the insert position.
    if (info->focusItem != &text->header || !info->hasFocus
	    || !Zq_CharBbox(text->layout, text->insertPos, &cx, &cy, &cw, &ch)) {
	return;
    }
    info->insertionWidth = OptionPixels(canvas, canvas->insertWidthObj);
    // The cursor is centred on the left edge of the character box, half its width to each side;
    // the division is in floating point, so a width of 3 gives 1.5.
    double half = info->insertionWidth / 2.0;
    double wx, wy;
    OriginToCanvas(text, cx - half, cy, &wx, &wy);
    short sx, sy;
    // The caret position is relative to the window, unlike the drawing, which uses the drawable's
    // coordinates. It is reported before the visibility test, so it stays current through the off
    // phase of the blink.
    Zq_CanvasWindowCoords(canvas, wx, wy, &sx, &sy);
    Zq_SetCaretPos(canvas->window, sx, sy, ch);
    if (info->cursorVisible) {
	info->insertionBorderWidth = OptionPixels(canvas, canvas->insertBorderWidthObj);
	FillRotatedRect(canvas, text, drawable, cx - half, cy, cx + half, cy + ch,
		info->insertionBorder, info->insertionBorderWidth, nullptr);
    } else if (text->cursorOffGC != nullptr) {
	FillRotatedRect(canvas, text, drawable, cx - half, cy, cx + half, cy + ch, nullptr, 0,
		text->cursorOffGC);
    }
}

// Paints from back to front: selection background, cursor, text, then underline, so the characters
// stay readable on top of both fills. The redraw area passed in is not used; the whole item is
// drawn.
void TextDisplay(Zq_Canvas *canvas, Zq_Item *item, Display *display, Drawable drawable, int, int,
	int, int)
{
    ZqTextItem *text = AsText(item);
    if (text->gc == nullptr || text->layout == nullptr) {
	return;
    }
    Pixmap stipple = ZqItemPickLook(canvas, item, text->stipple, text->activeStipple,
	    text->disabledStipple);
    if (stipple != None) {
	// Aligns the stipple pattern for this item. The context's origin is put back to 0,0 at the
	// end, because the change would otherwise carry over into later drawing with the same context.
	Zq_CanvasSetOffset(canvas, text->gc, &text->offset);
    }
    short ox, oy;
    Zq_CanvasDrawableCoords(canvas, text->drawOrigin[0], text->drawOrigin[1], &ox, &oy);
    Tcl_Size first = 0, last = 0;
    bool selected = SelectedRange(text, &first, &last);
    if (selected) {
	DrawSelection(canvas, text, drawable, first, last);
    }
    DrawInsertionCursor(canvas, text, drawable);
    Tcl_Size count = NumChars(text);
    // Unselected text, or selected text with the same look, needs one pass. Otherwise three runs
    // are drawn, each excluding its end index: with 2 to 4 selected out of 10 characters they are
    // 0 to 2, 2 to 5 and 5 to 10.
    if (!selected || text->gc == text->selTextGC) {
	ZqDrawAngledTextLayout(display, drawable, text->gc, text->layout, ox, oy, text->angle, 0,
		count);
    } else {
	ZqDrawAngledTextLayout(display, drawable, text->gc, text->layout, ox, oy, text->angle, 0,
		first);
	ZqDrawAngledTextLayout(display, drawable, text->selTextGC, text->layout, ox, oy,
		text->angle, first, last + 1);
	ZqDrawAngledTextLayout(display, drawable, text->gc, text->layout, ox, oy, text->angle,
		last + 1, count);
    }
    if (text->underline != INT_MIN) {
	int underline = text->underline;
	// Negative values count from the end, so -1 in a text of 5 characters becomes index 4.
	if (underline < 0 && underline != INT_MIN) {
	    underline = static_cast<int>(count) + underline;
	}
	ZqUnderlineAngledTextLayout(display, drawable, text->gc, text->layout, ox, oy,
		text->angle, underline);
    }
    if (stipple != None) {
	XSetTSOrigin(display, text->gc, 0, 0);
    }
}

/* ---- Point and area -------------------------------------------------------------- */

/* The point relative to the draw origin, turned into the layout's frame. */
void CanvasToLayout(const ZqTextItem *text, double px, double py, double *lx, double *ly)
{
    // Inverse of OriginToCanvas. At 90 degrees the layout point (10,0) lies 10 above the draw
    // origin; here dx = 0 and dy = -10 lead back to (10,0).
    double dx = px - text->drawOrigin[0], dy = py - text->drawOrigin[1];
    *lx = dx * text->cosine - dy * text->sine;
    *ly = dy * text->cosine + dx * text->sine;
}

// Rotation keeps distances, so the point is turned back into the layout's frame and measured
// against the unrotated text.
double TextPoint(Zq_Canvas *canvas, Zq_Item *item, double *point)
{
    ZqTextItem *text = AsText(item);
    if (ZqCanvasItemState(canvas, item) == ZQ_STATE_HIDDEN || text->fill == nullptr
	    || text->text == nullptr || text->layout == nullptr) {
	// A huge distance keeps an item that shows nothing from being chosen as the one nearest the
	// point.
	return 1.0e36;
    }
    double lx, ly;
    CanvasToLayout(text, point[0], point[1], &lx, &ly);
    return Zq_DistanceToTextLayout(text->layout, ZqTrunc(lx), ZqTrunc(ly));
}

int TextArea(Zq_Canvas *, Zq_Item *item, double *rect)
{
    ZqTextItem *text = AsText(item);
    if (text->layout == nullptr) {
	return -1;
    }
    // The rectangle is passed as corner, width and height, relative to the draw origin, which is
    // the point the angled layout turns around.
    return ZqIntersectAngledTextLayout(text->layout,
	    ZqTrunc(rect[0] + 0.5 - text->drawOrigin[0]), ZqTrunc(rect[1] + 0.5 - text->drawOrigin[1]),
	    ZqTrunc(rect[2] - rect[0] + 0.5), ZqTrunc(rect[3] - rect[1] + 0.5),
	    text->angle);
}

/* ---- Indices and editing ------------------------------------------------------- */

/* Whether word is a prefix of name at least minLength characters long. */
bool IsPrefix(const char *word, const char *name, size_t minLength)
{
    size_t length = strlen(word);
    return length >= minLength && length <= strlen(name) && strncmp(word, name, length) == 0;
}

/* Parses "@x,y" into a canvas point. */
bool ParseAtPoint(const char *word, double *x, double *y)
{
    if (word[0] != '@') {
	return false;
    }
    char *end = nullptr;
    *x = strtod(word + 1, &end);
    // No digits after the "@", or no comma after the first number, means this is not a point. Text
    // after the second number is refused too, so "@10,20" passes and "@10" or "@10,20z" does not.
    // x may have been written even when the result is false.
    if (end == word + 1 || *end != ',') {
	return false;
    }
    const char *ys = end + 1;
    *y = strtod(ys, &end);
    return end != ys && *end == '\0';
}

// Tries the forms in turn: empty, numeric or end-based, "insert", the selection's ends, then a
// canvas point. Only a word that fits none of them is reported as a bad index.
int TextIndex(Tcl_Interp *interp, Zq_Canvas *, Zq_Item *item, Tcl_Obj *value, Tcl_Size *indexPtr)
{
    ZqTextItem *text = AsText(item);
    Zq_CanvasTextInfo *info = text->textInfo;
    Tcl_Size count = NumChars(text);
    const char *word = Tcl_GetString(value);
    Tcl_WideInt index = 0;
    if (*word == '\0') {
	*indexPtr = 0;
	return TCL_OK;
    }
    if (ZqGetIntForIndex(value, count - 1, 1, &index) == TCL_OK) {
	*indexPtr = std::clamp<Tcl_WideInt>(index, 0, count);
	return TCL_OK;
    }
    if (IsPrefix(word, "insert", 1)) {
	*indexPtr = text->insertPos;
	return TCL_OK;
    }
    // Five characters are needed because "sel." is common to both names; "sel.f" and "sel.l" are
    // the shortest forms that tell them apart.
    bool first = IsPrefix(word, "sel.first", 5), last = IsPrefix(word, "sel.last", 5);
    if (first || last) {
	// The shared indices describe another item, or nothing, unless this item owns the selection.
	if (info->selectionItem != item) {
	    ZqSetError(interp, {"ZQ", "CANVAS", "UNSELECTED"}, "selection isn't in item");
	    return TCL_ERROR;
	}
	*indexPtr = first ? info->selectionFirst : info->selectionLast;
	return TCL_OK;
    }
    double x, y;
    if (ParseAtPoint(word, &x, &y)) {
	double lx, ly;
	CanvasToLayout(text, x, y, &lx, &ly);
	*indexPtr = text->layout != nullptr
		? Zq_PointToChar(text->layout, ZqTrunc(lx), ZqTrunc(ly))
		: 0;
	return TCL_OK;
    }
    ZqSetError(interp, {"ZQ", "CANVAS", "ITEM_INDEX", "TEXT"}, "bad index \"%s\"", word);
    return TCL_ERROR;
}

void TextSetCursor(Zq_Canvas *, Zq_Item *item, Tcl_Size index)
{
    ZqTextItem *text = AsText(item);
    // The position after the last character is allowed. The layout does not depend on the cursor's
    // place, so no new box is computed.
    text->insertPos = index < 0 ? 0 : std::min<Tcl_WideInt>(index, NumChars(text));
}

/* Byte offset of a character index in the text. */
Tcl_Size ByteOffset(const char *string, Tcl_Size charIndex)
{
    // Characters may take several UTF-8 bytes: in "aéb" character index 2 is at byte 3.
    return Tcl_UtfAtIndex(string, charIndex) - string;
}

// Replaces the text with a new string, then shifts the shared selection and the cursor by the
// number of characters added, and lays the item out again. Inserting nothing changes nothing.
void TextInsert(Zq_Canvas *canvas, Zq_Item *item, Tcl_Size index, Tcl_Obj *value)
{
    ZqTextItem *text = AsText(item);
    Zq_CanvasTextInfo *info = text->textInfo;
    Tcl_Size count = NumChars(text);
    index = std::clamp<Tcl_Size>(index, 0, count);
    Tcl_Size added = value != nullptr ? Tcl_GetCharLength(value) : 0;
    if (added == 0) {
	return;
    }
    const char *old = TextString(text);
    Tcl_Size split = ByteOffset(old, index);
    // A new object is built because the current one may be shared with other holders. The old
    // object is released only after both of its parts have been copied, since old points into it.
    Tcl_Obj *fresh = Tcl_NewStringObj(old, split);
    Tcl_AppendObjToObj(fresh, value);
    Tcl_AppendToObj(fresh, old + split, -1);
    Tcl_IncrRefCount(fresh);
    if (text->text != nullptr) {
	Tcl_DecrRefCount(text->text);
    }
    text->text = fresh;
    // Indices at or after the insertion point move. With 2 to 4 selected, adding 3 characters at 2
    // moves the selection to 5 to 7, while adding them at 3 widens it to 2 to 7.
    if (info->selectionItem == item) {
	if (info->selectionFirst >= index) {
	    info->selectionFirst += added;
	}
	if (info->selectionLast >= index) {
	    info->selectionLast += added;
	}
	if (info->anchorItem == item && info->anchorIndex >= index) {
	    info->anchorIndex += added;
	}
    }
    // A cursor exactly at the insertion point ends up after the new text, so repeated inserts at
    // the cursor come out in typing order.
    if (text->insertPos >= index) {
	text->insertPos += added;
    }
    ComputeTextBbox(canvas, text);
}

// Removes the characters from first to last, both included, after cutting the range to the text;
// the selection, its anchor and the cursor are then moved to fit.
void TextDeleteChars(Zq_Canvas *canvas, Zq_Item *item, Tcl_Size first, Tcl_Size last)
{
    ZqTextItem *text = AsText(item);
    Zq_CanvasTextInfo *info = text->textInfo;
    Tcl_Size count = NumChars(text);
    first = std::max<Tcl_Size>(first, 0);
    last = std::min(last, count - 1);
    // Also covers empty text, where last is at most -1; past this point text->text is not null and
    // may be released below.
    if (last < first) {
	return;
    }
    const char *old = TextString(text);
    Tcl_Size from = ByteOffset(old, first), to = ByteOffset(old, last + 1);
    Tcl_Obj *fresh = Tcl_NewStringObj(old, from);
    Tcl_AppendToObj(fresh, old + to, -1);
    Tcl_IncrRefCount(fresh);
    Tcl_DecrRefCount(text->text);
    text->text = fresh;
    Tcl_Size removed = last - first + 1;
    // Deleting 1 to 4 from selection 3 to 8 gives 1 to 4, the surviving characters at their new
    // places. Deleting 2 to 9 gives first 2 and last 1, an empty range, so the selection is
    // dropped.
    if (info->selectionItem == item) {
	if (info->selectionFirst > first) {
	    info->selectionFirst = std::max(first, info->selectionFirst - removed);
	}
	if (info->selectionLast >= first) {
	    info->selectionLast = std::max(first - 1, info->selectionLast - removed);
	}
	if (info->selectionLast < info->selectionFirst) {
	    info->selectionItem = nullptr;
	}
	if (info->anchorItem == item && info->anchorIndex > first) {
	    info->anchorIndex = std::max(first, info->anchorIndex - removed);
	}
    }
    if (text->insertPos > first) {
	// A cursor inside the deleted range lands on its start: at 6, deleting 4 to 7 leaves it at 4.
	text->insertPos = std::max<Tcl_WideInt>(first, text->insertPos - removed);
    }
    ComputeTextBbox(canvas, text);
}

// Copies one piece of the selected text, starting offset bytes into it, and returns the number of
// bytes copied. The buffer needs maxBytes + 1 bytes for the terminating zero. The caller must make
// sure the selection is in this item, as that is not checked here.
Tcl_Size TextGetSelection(Zq_Canvas *, Zq_Item *item, Tcl_Size offset, char *buffer,
	Tcl_Size maxBytes)
{
    ZqTextItem *text = AsText(item);
    Zq_CanvasTextInfo *info = text->textInfo;
    // A selection reaching "end" names the position after the last character.
    Tcl_Size last = std::min(info->selectionLast, NumChars(text) - 1);
    // With no selected characters the function returns 0 and leaves the buffer untouched.
    if (info->selectionFirst < 0 || info->selectionFirst > last) {
	return 0;
    }
    const char *string = TextString(text);
    Tcl_Size from = ByteOffset(string, info->selectionFirst);
    Tcl_Size to = ByteOffset(string, last + 1);
    // Goes negative when offset is past the selection's end; the next line turns that into a count
    // of 0, which ends a reading loop.
    Tcl_Size available = to - from - offset;
    Tcl_Size count = std::max<Tcl_Size>(0, std::min(available, maxBytes));
    if (count > 0) {
	memcpy(buffer, string + from + offset, count);
    }
    buffer[count] = '\0';
    return count;
}

/* ---- PostScript ---------------------------------------------------------------- */

/* Appends the output of a PostScript function called with a clean result. */
template <typename F>
int AppendPs(Tcl_Interp *interp, Tcl_Obj *buffer, F &&call)
{
    // The helpers deliver their output in the interpreter's result, so it is emptied first to
    // append only what this call produced. After a failure the result holds the error message,
    // which stays there for the caller.
    Tcl_ResetResult(interp);
    int code = call();
    Tcl_AppendObjToObj(buffer, Tcl_GetObjResult(interp));
    return code;
}

/* Anchor fractions of DrawText: x for the horizontal, y for the vertical position. */
void AnchorFractions(int anchor, double *xFrac, double *yFrac)
{
    // Horizontal fractions are negative like the offsets in AnchorOffsets, but vertical ones are
    // positive, because y grows upward in PostScript: anchor SE is -1 and 1, where the screen
    // offsets are -width and -height.
    switch (anchor) {
    case ZQ_ANCHOR_NW:
    case ZQ_ANCHOR_W:
    case ZQ_ANCHOR_SW: *xFrac = 0; break;
    case ZQ_ANCHOR_NE:
    case ZQ_ANCHOR_E:
    case ZQ_ANCHOR_SE: *xFrac = -1; break;
    default: *xFrac = -0.5; break;
    }
    switch (anchor) {
    case ZQ_ANCHOR_NW:
    case ZQ_ANCHOR_N:
    case ZQ_ANCHOR_NE: *yFrac = 0; break;
    case ZQ_ANCHOR_SW:
    case ZQ_ANCHOR_S:
    case ZQ_ANCHOR_SE: *yFrac = 1; break;
    default: *yFrac = 0.5; break;
    }
}

/*
 * The colour map and the glyph table are variables whose traces may delete
 * the item: after each, a changed canvas ends the body (the run reports it).
 */
void TextPsBody(Tcl_Interp *interp, Zq_Canvas *canvas, ZqTextItem *text, ZqColor *color,
	Pixmap stipple, Tcl_Obj *buffer)
{
    unsigned long mark = ZqCanvasMark(canvas);
    AppendPs(interp, buffer, [&] { return Zq_CanvasPsColor(interp, canvas, color); });
    if (ZqCanvasChangedSince(canvas, mark)) {
	return;
    }
    // Defines the StippleText procedure ahead of the DrawText call, whose last operand is true in
    // this case.
    if (stipple != None) {
	Tcl_Obj *data = Tcl_NewObj();
	Tcl_IncrRefCount(data);
	AppendPs(interp, data, [&] { return Zq_CanvasPsStipple(interp, canvas, stipple); });
	Tcl_AppendPrintfToObj(buffer, "/StippleText {\n    %s} bind def\n", Tcl_GetString(data));
	Tcl_DecrRefCount(data);
    }
    // Pushes the first operands of DrawText: angle, x and the y converted for the page, then opens
    // the array that the layout's lines fill. The bracket is closed by the final line of output.
    Tcl_AppendPrintfToObj(buffer, "%.15g %.15g %.15g [\n", text->angle, text->x,
	    Zq_CanvasPsY(canvas, text->y));
    AppendPs(interp, buffer, [&] {
	Zq_TextLayoutToPostscript(interp, text->layout);
	return TCL_OK;
    });
    if (ZqCanvasChangedSince(canvas, mark)) {
	return;
    }
    Zq_FontMetrics metrics;
    Zq_GetFontMetrics(text->font, &metrics);
    double xFrac = 0, yFrac = 0;
    AnchorFractions(text->anchor, &xFrac, &yFrac);
    // The share of a line's spare width that goes to its left: all of it for right, half for
    // centre, none for left.
    const char *justify = text->justify == ZQ_JUSTIFY_RIGHT ? "1"
	    : text->justify == ZQ_JUSTIFY_CENTER	    ? "0.5"
							    : "0";
    Tcl_AppendPrintfToObj(buffer, "] %d %g %g %s %s DrawText\n", metrics.linespace, xFrac, yFrac,
	    justify, stipple != None ? "true" : "false");
}

// Collects this item's PostScript in a private buffer, because each helper overwrites the
// interpreter's result. At the end the saved state is restored and the buffer is appended to the
// output already there. In the prepass only the font step runs.
int TextPostscript(Tcl_Interp *interp, Zq_Canvas *canvas, Zq_Item *item, int prepass)
{
    ZqTextItem *text = AsText(item);
    if (ZqCanvasItemState(canvas, item) == ZQ_STATE_HIDDEN || text->fill == nullptr
	    || text->text == nullptr || text->layout == nullptr) {
	return TCL_OK;
    }
    ZqColor *color = ZqItemPickLook(canvas, item, text->fill, text->activeFill,
	    text->disabledFill);
    Pixmap stipple = ZqItemPickLook(canvas, item, text->stipple, text->activeStipple,
	    text->disabledStipple);
    Tcl_Obj *buffer = Tcl_NewObj();
    Tcl_IncrRefCount(buffer);
    Tcl_InterpState saved = Tcl_SaveInterpState(interp, TCL_OK);
    unsigned long mark = ZqCanvasMark(canvas);
    if (AppendPs(interp, buffer, [&] { return Zq_CanvasPsFont(interp, canvas, text->font); })
	    != TCL_OK) {
	// Dropping the saved state leaves the font step's error message in the interpreter, which
	// restoring it would overwrite.
	Tcl_DiscardInterpState(saved);
	Tcl_DecrRefCount(buffer);
	return TCL_ERROR;
    }
    // The font step may also have changed the canvas; in that case text and color are no longer
    // used.
    if (!prepass && !ZqCanvasChangedSince(canvas, mark)) {
	TextPsBody(interp, canvas, text, color, stipple, buffer);
    }
    Tcl_RestoreInterpState(interp, saved);
    Tcl_AppendObjToObj(Tcl_GetObjResult(interp), buffer);
    Tcl_DecrRefCount(buffer);
    return TCL_OK;
}

/* ---- Transforms and delete ------------------------------------------------------ */

void TextScale(Zq_Canvas *canvas, Zq_Item *item, double originX, double originY, double scaleX,
	double scaleY)
{
    // Only the anchor point is scaled; the font and the wrap width keep their size, so the text
    // moves but does not grow.
    ZqTextItem *text = AsText(item);
    text->x = ZqScaleCoord(originX, scaleX, text->x);
    text->y = ZqScaleCoord(originY, scaleY, text->y);
    ComputeTextBbox(canvas, text);
}

void TextTranslate(Zq_Canvas *canvas, Zq_Item *item, double deltaX, double deltaY)
{
    ZqTextItem *text = AsText(item);
    text->x += deltaX;
    text->y += deltaY;
    ComputeTextBbox(canvas, text);
}

void TextRotate(Zq_Canvas *canvas, Zq_Item *item, double originX, double originY, double angle)
{
    ZqTextItem *text = AsText(item);
    // Moves the anchor around the given origin and leaves -angle alone, so the text keeps its own
    // slant. This angle is in radians, unlike the option's degrees.
    ZqRotatePoint(originX, originY, sin(angle), cos(angle), &text->x, &text->y);
    ComputeTextBbox(canvas, text);
}

// Releases the option values through the option table, then the layout and the contexts. Fields
// still null from TextCreate are skipped or passed on as null, which lets a failed creation use it
// as well.
void TextDelete(Zq_Canvas *, Zq_Item *item, Display *display)
{
    ZqTextItem *text = AsText(item);
    Zq_FreeOptions(textConfigSpecs, text, display, 0);
    Zq_FreeTextLayout(text->layout);
    text->layout = nullptr;
    for (GC *gc : {&text->gc, &text->selTextGC, &text->cursorOffGC}) {
	if (*gc != nullptr) {
	    Zq_FreeGC(display, *gc);
	    *gc = nullptr;
	}
    }
}

} // namespace

// The entries are matched to Zq_ItemType by position, so their order must not change. The size
// entry makes room for the whole ZqTextItem, which the cast in AsText and the clearing in
// TextCreate depend on.
Zq_ItemType zqTextType = {
	"text",
	sizeof(ZqTextItem),
	TextCreate,
	textConfigSpecs,
	TextConfigure,
	TextCoords,
	TextDelete,
	TextDisplay,
	0,
	TextPoint,
	TextArea,
	TextPostscript,
	TextScale,
	TextTranslate,
	TextIndex,
	TextSetCursor,
	TextGetSelection,
	TextInsert,
	TextDeleteChars,
	nullptr,
	TextRotate,
	{nullptr, nullptr, nullptr},
};
