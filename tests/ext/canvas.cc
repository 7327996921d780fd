/*
 * canvas.cc --
 *
 *	Test commands for the canvas: a small item type "zqbox" registered
 *	through Zq_CreateItemType (a filled box that also holds a text for
 *	the index, insertion cursor and selection procedures, and has no
 *	rotate procedure), the list of registered types, a canvas pixel
 *	reader, an item's distance from a point and the canvas's internal
 *	state.
 */

#include "zqIntDecls.h"
#include "canvaswidget/canvas.h"
#include "resources/color.h"
#include "internal.h"
#include "registry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

namespace {

/* ---- The zqbox item type ----------------------------------------------------- */

struct BoxItem {
    // Must stay the first member: the canvas hands out Zq_Item pointers, and the procedures below
    // cast them straight to BoxItem.
    Zq_Item header;
    // Two opposite corners as x, y, x, y, kept in the order the caller gave them. Code that needs
    // the left or top edge takes the minimum itself.
    double coords[4];
    ZqColor *fill;
    // Null while the option is unset; BoxConfigure then clears the state-dependent flag, and
    // BoxDisplay keeps to fill.
    ZqColor *activeFill;
    // Owned by the item and allocated with Tcl_Alloc. The option code and ReplaceText both replace
    // it, so no pointer to it may be kept across either.
    char *text;
    // Byte index last given to BoxIcursor, 0 in a new item; canvasBoxInfo reports it.
    Tcl_Size cursor;
    int configureCount; /* configProc calls, to see state refreshes */
};

const Zq_CustomOption stateOption = {ZqStateParseProc, ZqStatePrintProc,
	reinterpret_cast<void *>(static_cast<uintptr_t>(ZQ_STATE_ALLOW_HIDDEN))};

const Zq_CustomOption tagsOption = {Zq_CanvasTagsParseProc, Zq_CanvasTagsPrintProc, nullptr};

// Offsets count from the start of BoxItem. The -state row can use an offset within Zq_Item only
// because the header lies at offset 0.
const Zq_ConfigSpec boxSpecs[] = {
	{ZQ_CONFIG_COLOR, "-activefill", nullptr, nullptr, nullptr, offsetof(BoxItem, activeFill),
		ZQ_CONFIG_NULL_OK, nullptr},
	{ZQ_CONFIG_COLOR, "-fill", nullptr, nullptr, "black", offsetof(BoxItem, fill),
		ZQ_CONFIG_NULL_OK, nullptr},
	{ZQ_CONFIG_CUSTOM, "-state", nullptr, nullptr, nullptr, offsetof(Zq_Item, state),
		ZQ_CONFIG_NULL_OK, &stateOption},
	{ZQ_CONFIG_CUSTOM, "-tags", nullptr, nullptr, nullptr, 0, ZQ_CONFIG_NULL_OK,
		&tagsOption},
	{ZQ_CONFIG_STRING, "-text", nullptr, nullptr, "", offsetof(BoxItem, text), 0, nullptr},
	{ZQ_CONFIG_END, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};

// Derives the integer box in the header from the corners, rounding outwards so that it covers the
// whole shape. Corners 10.5 20.2 3.7 5 give x1 3, y1 5, x2 11, y2 21. Whatever changes coords has
// to call this afterwards, or the canvas works with an outdated box.
void ComputeBox(BoxItem *box)
{
    box->header.x1 = static_cast<int>(std::floor(std::min(box->coords[0], box->coords[2])));
    box->header.y1 = static_cast<int>(std::floor(std::min(box->coords[1], box->coords[3])));
    box->header.x2 = static_cast<int>(std::ceil(std::max(box->coords[0], box->coords[2])));
    box->header.y2 = static_cast<int>(std::ceil(std::max(box->coords[1], box->coords[3])));
}

// Takes the coordinates either as four words or as one word holding a list of four, and refreshes
// the header box once all four have been converted.
int SetCoords(Tcl_Interp *interp, Zq_Canvas *canvas, BoxItem *box, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    // The cast only matches the type Tcl_ListObjGetElements fills in; the array is read, not
    // written.
    Tcl_Obj **elems = const_cast<Tcl_Obj **>(objv);
    Tcl_Size count = objc;
    // With a single word, elems and count are redirected to the elements of that list; otherwise
    // they go on describing objv itself.
    if (objc == 1 && Tcl_ListObjGetElements(interp, objv[0], &count, &elems) != TCL_OK) {
	return TCL_ERROR;
    }
    // One check serves both forms, and it also rejects a count of 0, which BoxCreate passes when
    // an option comes first.
    if (count != 4) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("zqbox wants 4 coordinates", -1));
	return TCL_ERROR;
    }
    for (int i = 0; i < 4; i++) {
	if (Zq_CanvasGetCoordFromObj(interp, canvas, elems[i], &box->coords[i]) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    ComputeBox(box);
    return TCL_OK;
}

int BoxConfigure(Tcl_Interp *interp, Zq_Canvas *canvas, Zq_Item *item, Tcl_Size objc,
	Tcl_Obj *const objv[], int flags)
{
    auto *box = reinterpret_cast<BoxItem *>(item);
    // Counted before the options are parsed, so a call that fails on a bad value counts too.
    box->configureCount++;
    if (Zq_ConfigureWidget(interp, Zq_CanvasZqwin(canvas), boxSpecs, objc, objv, box,
		flags)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    // With an active colour the look depends on whether the item is the current one, which the
    // flag tells the canvas. The else branch is needed so that clearing -activefill later takes
    // the flag away again.
    if (box->activeFill) {
	item->redrawFlags |= ZQ_ITEM_STATE_DEPENDANT;
    } else {
	item->redrawFlags &= ~ZQ_ITEM_STATE_DEPENDANT;
    }
    ComputeBox(box);
    return TCL_OK;
}

// Frees whatever the rows of boxSpecs own: both colours, the tags and the text. BoxCreate also
// calls it for a half-built item, which works because the fields not yet set are zero.
void BoxDelete(Zq_Canvas *, Zq_Item *item, Display *display)
{
    Zq_FreeOptions(boxSpecs, item, display, 0);
}

// Splits the words into leading coordinates and trailing options, then runs SetCoords and
// BoxConfigure on the two parts.
int BoxCreate(Tcl_Interp *interp, Zq_Canvas *canvas, Zq_Item *item, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    auto *box = reinterpret_cast<BoxItem *>(item);
    // Clears only the part behind the header, whose contents belong to the canvas. Without this,
    // the option code would take stray bytes in fill, activeFill and text for old values to free.
    std::memset(reinterpret_cast<char *>(box) + sizeof(Zq_Item), 0,
	    sizeof(BoxItem) - sizeof(Zq_Item));
    Tcl_Size numCoords = 0;
    while (numCoords < objc && numCoords < 4) {
	const char *word = Tcl_GetString(objv[numCoords]);
	// A dash followed by a digit or a dot starts a negative number, so -5 and -.5 count as
	// coordinates while -fill ends them. For "{0 0 10 10} -fill red" the loop stops at 1, and
	// SetCoords splits that one list.
	if (word[0] == '-' && (word[1] < '0' || word[1] > '9') && word[1] != '.') break;
	numCoords++;
    }
    // Coordinates go first because BoxConfigure ends by computing the box from them. If they are
    // bad, the options are not looked at.
    if (SetCoords(interp, canvas, box, numCoords, objv) != TCL_OK
	    || BoxConfigure(interp, canvas, item, objc - numCoords, objv + numCoords, 0)
		    != TCL_OK) {
	BoxDelete(canvas, item, Zq_Display(Zq_CanvasZqwin(canvas)));
	return TCL_ERROR;
    }
    return TCL_OK;
}

int BoxCoords(Tcl_Interp *interp, Zq_Canvas *canvas, Zq_Item *item, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    auto *box = reinterpret_cast<BoxItem *>(item);
    // Without arguments this is a query: it returns the corners as stored, neither sorted nor
    // rounded.
    if (objc == 0) {
	Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
	for (double c : box->coords) {
	    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewDoubleObj(c));
	}
	Tcl_SetObjResult(interp, list);
	return TCL_OK;
    }
    return SetCoords(interp, canvas, box, objc, objv);
}

void BoxDisplay(Zq_Canvas *canvas, Zq_Item *item, Display *display, Drawable drawable, int,
	int, int, int)
{
    auto *box = reinterpret_cast<BoxItem *>(item);
    ZqColor *color = box->fill;
    if (Zq_CanvasGetTextInfo(canvas) && canvas->currentItem == item && box->activeFill) {
	color = box->activeFill;
    }
    // An empty fill draws nothing, yet the item still has its area: BoxPoint and BoxArea don't
    // look at the colour.
    if (color == nullptr) {
	return;
    }
    short x1, y1, x2, y2;
    // Turns canvas coordinates into those of the drawable, which may be scrolled or offset against
    // the canvas.
    Zq_CanvasDrawableCoords(canvas, box->coords[0], box->coords[1], &x1, &y1);
    Zq_CanvasDrawableCoords(canvas, box->coords[2], box->coords[3], &x2, &y2);
    GC gc = Zq_GCForColor(color, drawable);
    // The corners can come in any order, so the minimum gives the top left and the absolute
    // difference the size. X takes the size as unsigned, where a negative difference would become
    // a huge one.
    XFillRectangle(display, drawable, gc, std::min(x1, x2), std::min(y1, y2),
	    std::abs(x2 - x1), std::abs(y2 - y1));
}

// Distance to the filled rectangle, 0 inside it or on its edge. For the box 0 0 10 10 and the
// point 13 14, dx is 3 and dy is 4, which gives 5.
double BoxPoint(Zq_Canvas *, Zq_Item *item, double *p)
{
    auto *box = reinterpret_cast<BoxItem *>(item);
    double x1 = std::min(box->coords[0], box->coords[2]);
    double x2 = std::max(box->coords[0], box->coords[2]);
    double y1 = std::min(box->coords[1], box->coords[3]);
    double y2 = std::max(box->coords[1], box->coords[3]);
    double dx = p[0] < x1 ? x1 - p[0] : p[0] > x2 ? p[0] - x2
						  : 0.0;
    double dy = p[1] < y1 ? y1 - p[1] : p[1] > y2 ? p[1] - y2
						  : 0.0;
    return std::hypot(dx, dy);
}

// Returns -1 if the box lies outside the area r (left, top, right, bottom), 1 if it lies wholly
// within and 0 if they overlap. Edges that only touch count as overlap: box 0 0 10 10 against area
// 10 0 20 10 gives 0.
int BoxArea(Zq_Canvas *, Zq_Item *item, double *r)
{
    auto *box = reinterpret_cast<BoxItem *>(item);
    double x1 = std::min(box->coords[0], box->coords[2]);
    double x2 = std::max(box->coords[0], box->coords[2]);
    double y1 = std::min(box->coords[1], box->coords[3]);
    double y2 = std::max(box->coords[1], box->coords[3]);
    if (x2 < r[0] || x1 > r[2] || y2 < r[1] || y1 > r[3]) return -1;
    if (x1 >= r[0] && x2 <= r[2] && y1 >= r[1] && y2 <= r[3]) return 1;
    return 0;
}

// Adds nothing to the output but reports success, so a zqbox doesn't stop a canvas from being
// printed.
int BoxPostscript(Tcl_Interp *, Zq_Canvas *, Zq_Item *, int)
{
    return TCL_OK;
}

// Scales each corner's offset from the origin: with ox 10 and sx 2, x 15 becomes 20. A negative
// factor swaps the corners, which ComputeBox allows for.
void BoxScale(Zq_Canvas *, Zq_Item *item, double ox, double oy, double sx, double sy)
{
    auto *box = reinterpret_cast<BoxItem *>(item);
    for (int i = 0; i < 4; i += 2) {
	box->coords[i] = ox + sx * (box->coords[i] - ox);
	box->coords[i + 1] = oy + sy * (box->coords[i + 1] - oy);
    }
    ComputeBox(box);
}

void BoxTranslate(Zq_Canvas *, Zq_Item *item, double dx, double dy)
{
    auto *box = reinterpret_cast<BoxItem *>(item);
    for (int i = 0; i < 4; i += 2) {
	box->coords[i] += dx;
	box->coords[i + 1] += dy;
    }
    // Rounded anew from the doubles rather than shifted, so two moves of 0.5 add up to one whole
    // pixel.
    ComputeBox(box);
}

// Length in bytes, not characters; a null text counts as 0.
Tcl_Size TextLength(const BoxItem *box)
{
    return box->text ? static_cast<Tcl_Size>(std::strlen(box->text)) : 0;
}

int BoxIndex(Tcl_Interp *interp, Zq_Canvas *, Zq_Item *item, Tcl_Obj *obj, Tcl_Size *out)
{
    auto *box = reinterpret_cast<BoxItem *>(item);
    // "end" is the position after the last byte. Numbers are clamped to that range, so in "hello"
    // 9 becomes 5 and -3 becomes 0; any other word is an error.
    if (std::strcmp(Tcl_GetString(obj), "end") == 0) {
	*out = TextLength(box);
	return TCL_OK;
    }
    int value;
    if (Tcl_GetIntFromObj(interp, obj, &value) != TCL_OK) {
	return TCL_ERROR;
    }
    *out = std::clamp<Tcl_Size>(value, 0, TextLength(box));
    return TCL_OK;
}

void BoxIcursor(Zq_Canvas *, Zq_Item *item, Tcl_Size index)
{
    reinterpret_cast<BoxItem *>(item)->cursor = index;
}

// Copies the part of the selection that starts offset bytes in. With "hello" and selection 1 to 3,
// offset 0 gives "ell" and offset 2 gives "l"; an offset past the end gives 0 bytes.
Tcl_Size BoxSelection(Zq_Canvas *canvas, Zq_Item *item, Tcl_Size offset, char *buffer,
	Tcl_Size maxBytes)
{
    auto *box = reinterpret_cast<BoxItem *>(item);
    Zq_CanvasTextInfo *t = Zq_CanvasGetTextInfo(canvas);
    Tcl_Size first = std::max<Tcl_Size>(t->selectionFirst, 0);
    Tcl_Size last = std::min(t->selectionLast, TextLength(box) - 1);
    Tcl_Size count = std::clamp<Tcl_Size>(last + 1 - first - offset, 0, maxBytes);
    std::memcpy(buffer, box->text + first + offset, count);
    // The terminator comes on top of count, so buffer must have room for maxBytes + 1 bytes.
    buffer[count] = '\0';
    return count;
}

// Swaps in a new copy, terminator included. It must come from Tcl_Alloc like the option code's own
// strings, because either side may free what the other allocated.
void ReplaceText(BoxItem *box, const std::string &text)
{
    Tcl_Free(box->text);
    box->text = static_cast<char *>(Tcl_Alloc(text.size() + 1));
    std::memcpy(box->text, text.c_str(), text.size() + 1);
}

void BoxInsert(Zq_Canvas *, Zq_Item *item, Tcl_Size before, Tcl_Obj *value)
{
    auto *box = reinterpret_cast<BoxItem *>(item);
    std::string text = box->text ? box->text : "";
    // A position past the end appends. A negative one does too, since it turns into a huge value
    // as size_t.
    text.insert(std::min<size_t>(before, text.size()), Tcl_GetString(value));
    ReplaceText(box, text);
}

// Removes the bytes first to last, both included: 1 to 3 turns "hello" into "ho". A last beyond
// the end is cut off by erase, but first must not be negative.
void BoxDChars(Zq_Canvas *, Zq_Item *item, Tcl_Size first, Tcl_Size last)
{
    auto *box = reinterpret_cast<BoxItem *>(item);
    std::string text = box->text ? box->text : "";
    if (first < static_cast<Tcl_Size>(text.size()) && last >= first) {
	text.erase(first, last - first + 1);
    }
    ReplaceText(box, text);
}

// Filled in by position, so the order must follow the members of Zq_ItemType. It is not const and
// lives as long as the program, because registered types are linked through their own nextPtr.
// BoxInfoCmd recognizes a zqbox by this address.
Zq_ItemType boxType = {
	"zqbox",
	sizeof(BoxItem),
	BoxCreate,
	boxSpecs,
	BoxConfigure,
	BoxCoords,
	BoxDelete,
	BoxDisplay,
	0,
	BoxPoint,
	BoxArea,
	BoxPostscript,
	BoxScale,
	BoxTranslate,
	BoxIndex,
	BoxIcursor,
	BoxSelection,
	BoxInsert,
	BoxDChars,
	nullptr,
	nullptr,
	{nullptr, nullptr,
		nullptr},
};

/* ---- Commands ------------------------------------------------------------------ */

Zq_Canvas *CanvasOf(Tcl_Interp *interp, Tcl_Obj *path)
{
    Zq_Window *win = Zq_NameToWindow(interp, Tcl_GetString(path), Zq_MainWindow(interp));
    // The class is checked before the record is fetched, as a record is an untyped pointer and the
    // cast below would accept that of another widget.
    void *record = win == nullptr || std::strcmp(Zq_Class(win), "Canvas") != 0
	    ? nullptr
	    : ZqTestCommandRecord(interp, Tcl_GetString(path));
    // One message covers a missing window, a window of another class and a missing record; it
    // replaces whatever Zq_NameToWindow left.
    if (record == nullptr) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("\"%s\" is not a canvas", Tcl_GetString(path)));
	return nullptr;
    }
    return static_cast<Zq_Canvas *>(record);
}

/* zqtest::canvasRegisterBox: registers the zqbox type (idempotent). */
int RegisterBoxCmd(void *, Tcl_Interp *, Tcl_Size, Tcl_Obj *const[])
{
    Zq_CreateItemType(&boxType);
    return TCL_OK;
}

/* zqtest::canvasItemTypes: the registered type names, newest first. */
int ItemTypesCmd(void *, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (Zq_ItemType *type = Zq_GetItemTypes(); type; type = type->nextPtr) {
	Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(type->name, -1));
    }
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

/*
 * zqtest::canvasState path: a dict of the view origin, the current item,
 * the text information and a zqbox's configure count (for item "box").
 */
int StateCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "path");
	return TCL_ERROR;
    }
    Zq_Canvas *canvas = CanvasOf(interp, objv[1]);
    if (canvas == nullptr) {
	return TCL_ERROR;
    }
    // Shows an item as its id, and 0 when there is none.
    auto id = [](Zq_Item *item) { return Tcl_NewWideIntObj(item ? item->identifier : 0); };
    Tcl_Obj *dict = Tcl_NewDictObj();
    auto put = [&](const char *key, Tcl_Obj *value) {
	Tcl_DictObjPut(nullptr, dict, Tcl_NewStringObj(key, -1), value);
    };
    const Zq_CanvasTextInfo &t = canvas->textInfo;
    put("xorigin", Tcl_NewIntObj(canvas->xOrigin));
    put("yorigin", Tcl_NewIntObj(canvas->yOrigin));
    put("current", id(canvas->currentItem));
    put("focus", id(t.focusItem));
    put("hasfocus", Tcl_NewIntObj(t.hasFocus));
    put("cursorvisible", Tcl_NewIntObj(t.cursorVisible));
    // Blinking is read from the timer handler: a pending one is non-null.
    put("blinking", Tcl_NewIntObj(canvas->insertBlinkHandler != nullptr));
    put("selitem", id(t.selectionItem));
    put("selfirst", Tcl_NewWideIntObj(t.selectionFirst));
    put("sellast", Tcl_NewWideIntObj(t.selectionLast));
    put("anchor", Tcl_NewWideIntObj(t.anchorIndex));
    put("inset", Tcl_NewIntObj(canvas->inset));
    put("nextid", Tcl_NewWideIntObj(canvas->nextId));
    Tcl_SetObjResult(interp, dict);
    return TCL_OK;
}

/* zqtest::canvasBoxInfo path id: cursor and configure count of a zqbox. */
int BoxInfoCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Tcl_WideInt id;
    Zq_Canvas *canvas = objc == 3 ? CanvasOf(interp, objv[1]) : nullptr;
    if (canvas == nullptr || Tcl_GetWideIntFromObj(interp, objv[2], &id) != TCL_OK) {
	return TCL_ERROR;
    }
    Zq_Item *item = canvas->firstItem;
    while (item && item->identifier != id) {
	item = item->next;
    }
    // The type is compared before the cast, because an item of another type has no BoxItem fields
    // behind its header.
    if (item == nullptr || item->type != &boxType) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("not a zqbox", -1));
	return TCL_ERROR;
    }
    auto *box = reinterpret_cast<BoxItem *>(item);
    Tcl_Obj *values[2] = {Tcl_NewWideIntObj(box->cursor), Tcl_NewIntObj(box->configureCount)};
    Tcl_SetObjResult(interp, Tcl_NewListObj(2, values));
    return TCL_OK;
}

/*
 * zqtest::canvasDistance path id x y: the item's distance from the point,
 * as its type measures it, and its box: {distance x1 y1 x2 y2}.
 */
int DistanceCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Tcl_WideInt id;
    double point[2];
    Zq_Canvas *canvas = objc == 5 ? CanvasOf(interp, objv[1]) : nullptr;
    if (canvas == nullptr || Tcl_GetWideIntFromObj(interp, objv[2], &id) != TCL_OK
	    || Tcl_GetDoubleFromObj(interp, objv[3], &point[0]) != TCL_OK
	    || Tcl_GetDoubleFromObj(interp, objv[4], &point[1]) != TCL_OK) {
	return TCL_ERROR;
    }
    Zq_Item *item = canvas->firstItem;
    while (item && item->identifier != id) {
	item = item->next;
    }
    if (item == nullptr) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("no such item", -1));
	return TCL_ERROR;
    }
    // Calls the type's own procedure, so this works for other item types too. The zqbox 0 0 10 10
    // and the point 13 14 give {5.0 0 0 10 10}.
    Tcl_Obj *values[5] = {Tcl_NewDoubleObj(item->type->pointProc(canvas, item, point)),
	    Tcl_NewIntObj(item->x1), Tcl_NewIntObj(item->y1), Tcl_NewIntObj(item->x2),
	    Tcl_NewIntObj(item->y2)};
    Tcl_SetObjResult(interp, Tcl_NewListObj(5, values));
    return TCL_OK;
}

/* zqtest::canvasPixel path x y: the window pixel as #rrggbb. */
int PixelCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    int x, y;
    Zq_Canvas *canvas = objc == 4 ? CanvasOf(interp, objv[1]) : nullptr;
    if (canvas == nullptr || Tcl_GetIntFromObj(interp, objv[2], &x) != TCL_OK
	    || Tcl_GetIntFromObj(interp, objv[3], &y) != TCL_OK) {
	return TCL_ERROR;
    }
    Zq_Window *win = canvas->window;
    // Fetches one pixel of what is really on the window. x and y are window coordinates, so the
    // scroll origin isn't applied. X wants the window viewable and the point inside it, else the
    // request fails with BadMatch.
    XImage *image = XGetImage(Zq_Display(win), Zq_WindowId(win), x, y, 1, 1, AllPlanes,
	    ZPixmap);
    if (image == nullptr) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("cannot read the window", -1));
	return TCL_ERROR;
    }
    XColor color;
    // The value has to be taken out before XDestroyImage frees the image. It means a colour only
    // together with the window's colormap, hence the query.
    color.pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    XQueryColor(Zq_Display(win), Zq_Colormap(win), &color);
    // X gives 16 bits per channel; the shift keeps the upper eight, so 0xffff prints as ff.
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("#%02x%02x%02x", color.red >> 8, color.green >> 8, color.blue >> 8));
    return TCL_OK;
}

// Static objects, constructed when the program or library loads, that tie each script name to its
// procedure.
ZqTestCommand registerBox("::zqtest::canvasRegisterBox", RegisterBoxCmd);
ZqTestCommand itemTypes("::zqtest::canvasItemTypes", ItemTypesCmd);
ZqTestCommand state("::zqtest::canvasState", StateCmd);
ZqTestCommand boxInfo("::zqtest::canvasBoxInfo", BoxInfoCmd);
ZqTestCommand distance("::zqtest::canvasDistance", DistanceCmd);
ZqTestCommand pixel("::zqtest::canvasPixel", PixelCmd);

} // namespace
