/*
 * widget_utils.cc --
 *
 *	Services shared by many widgets: state tables that map words to
 *	numbers, the arguments of the xview and yview scroll subcommands,
 *	placing a box by an anchor, focus rings and dotted rectangles, the
 *	scaling hooks and formatting a double independently of the locale.
 */

#include "widget_utils.h"

#include "commands.h"
#include "errors.h"
#include "script_guard.h"
#include "window.h"
#include "event_records.h"

#include <algorithm>
#include <clocale>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

// Turns the words and values that scripts pass to widgets into checked numbers, and does drawing,
// formatting and window creation for them. State lookups on a value store the table's address and
// the number found in the value itself, under this type. Neither is owned, so the type needs no
// free or copy procedure, but a table must keep its address and contents while values refer to it.
// Window creation loads the class script, creates the window and then sets the class, checking
// after each step what survived, since scripts may run in between.
const Tcl_ObjType zqStateKeyObjType = {
	"statekey", nullptr, nullptr, nullptr, nullptr, TCL_OBJTYPE_V0};

namespace {

/* Anchors as numbered for ZqComputeAnchor. */
enum AnchorNumber {
    // The numbers follow from the order, 0 for kN clockwise to 7 for kNW, and callers pass them as
    // plain ints, so the order must not change.
    kN,
    kNE,
    kE,
    kSE,
    kS,
    kSW,
    kW,
    kNW,
    // Has no case in ZqComputeAnchor: it reaches the default branch on both axes, as does any
    // number outside this list.
    kCenter
};

// The number beside the table's null terminator is the answer for unknown words, so each table
// must set it deliberately.
int DefaultState(const ZqStateMap *mapPtr)
{
    while (mapPtr->strKey != nullptr) {
	mapPtr++;
    }
    return mapPtr->numKey;
}

// Matches whole words and case exactly; unlike the scroll words, abbreviations are not accepted
// here.
const ZqStateMap *FindExact(const ZqStateMap *mapPtr, const char *word)
{
    for (; mapPtr->strKey != nullptr; mapPtr++) {
	if (std::strcmp(word, mapPtr->strKey) == 0) {
	    return mapPtr;
	}
    }
    return nullptr;
}

/* "bad OPTION value "WORD": must be a, b, or c" with {ZQ LOOKUP option word}. */
void StateError(Tcl_Interp *interp, const char *option, const ZqStateMap *mapPtr,
	const char *word)
{
    // A null interpreter asks for a silent lookup; the caller still gets the default number.
    if (interp == nullptr) {
	return;
    }
    std::string list;
    for (const ZqStateMap *m = mapPtr; m->strKey != nullptr; m++) {
	if (m != mapPtr) {
	    // Looks one entry ahead to find the last word. A table of two words therefore reads "a, or
	    // b", with the comma.
	    list += (m + 1)->strKey ? ", " : ", or ";
	}
	list += m->strKey;
    }
    ZqSetError(interp, {"ZQ", "LOOKUP", option, word},
	    "bad %s value \"%s\": must be %s", option, word, list.c_str());
}

/* Whether word is a non-empty prefix of full starting with its letter. */
bool IsAbbrevOf(const char *word, const char *full)
{
    size_t length = std::strlen(word);
    // A word longer than full fails too, because strncmp then compares one of its letters with
    // full's terminating null: "units" and "u" match "units", "unitsx" does not.
    return length > 0 && word[0] == full[0] && std::strncmp(word, full, length) == 0;
}

// Answers with the scroll code itself, so both parsers can return it directly. The two words
// differ in their first letter, so even "p" or "u" is unambiguous.
int ScrollUnitsResult(Tcl_Interp *interp, const char *word)
{
    if (IsAbbrevOf(word, "pages")) {
	return ZQ_SCROLL_PAGES;
    }
    if (IsAbbrevOf(word, "units")) {
	return ZQ_SCROLL_UNITS;
    }
    ZqSetError(interp, {"ZQ", "VALUE", "SCROLL_UNITS"},
	    "bad argument \"%s\": must be pages or units", word);
    return ZQ_SCROLL_ERROR;
}

int UnknownScrollWord(Tcl_Interp *interp, const char *word)
{
    ZqSetError(interp, {"TCL", "LOOKUP", "INDEX", "option", word},
	    "unknown option \"%s\": must be moveto or scroll", word);
    return ZQ_SCROLL_ERROR;
}

// String counterpart of Tcl_WrongNumArgs, which needs value objects: the first two words are
// repeated as the command prefix.
void StringWrongArgs(Tcl_Interp *interp, const char **argv, const char *rest)
{
    ZqSetError(interp, {"TCL", "WRONGARGS"}, "wrong # args: should be \"%s %s %s\"",
	    argv[0], argv[1], rest);
}

} // namespace

/*
 * Rounds a scroll count away from zero into count. A count that is not
 * finite or does not fit an int is refused: returns false with a message.
 */
bool ZqScrollCount(Tcl_Interp *interp, const char *text, double value, int *countPtr)
{
    // 0.2 becomes 1 and -0.2 becomes -1, so a small nonzero count still scrolls, while 0 stays 0.
    // NaN takes the floor branch, stays NaN and is refused below.
    double rounded = value > 0 ? std::ceil(value) : std::floor(value);
    // Must come before the cast, since converting a double outside the int range is undefined
    // behaviour.
    if (!std::isfinite(rounded) || rounded < static_cast<double>(INT_MIN)
	    || rounded > static_cast<double>(INT_MAX)) {
	ZqSetError(interp, {"ZQ", "VALUE", "SCROLL_COUNT"},
		"scroll count \"%s\" is out of range", text);
	return false;
    }
    *countPtr = static_cast<int>(rounded);
    return true;
}

extern "C" {

// Reverse lookup: the first entry wins when several words share a number. The terminator's default
// number is not searched, so it gives null unless a word has it too.
const char *ZqFindStateString(const ZqStateMap *mapPtr, int numKey)
{
    for (; mapPtr->strKey != nullptr; mapPtr++) {
	if (mapPtr->numKey == numKey) {
	    return mapPtr->strKey;
	}
    }
    return nullptr;
}

int ZqFindStateNum(Tcl_Interp *interp, const char *option,
	const ZqStateMap *mapPtr, const char *strKey)
{
    if (const ZqStateMap *m = FindExact(mapPtr, strKey)) {
	return m->numKey;
    }
    StateError(interp, option, mapPtr, strKey);
    // The result is a state number, not a status: an unknown word shows only in the interpreter's
    // error, and the default may equal a valid entry's number.
    return DefaultState(mapPtr);
}

int ZqFindStateNumObj(Tcl_Interp *interp, Tcl_Obj *optionPtr,
	const ZqStateMap *mapPtr, Tcl_Obj *keyPtr)
{
    const Tcl_ObjInternalRep *rep = Tcl_FetchInternalRep(keyPtr, &zqStateKeyObjType);
    // The cached number counts only for the table it came from. A value last used with another
    // table is looked up again and its cache replaced.
    if (rep != nullptr && rep->twoPtrValue.ptr1 == mapPtr) {
	return static_cast<int>(reinterpret_cast<intptr_t>(rep->twoPtrValue.ptr2));
    }
    // Also makes sure the string exists before the internal representation is replaced below; this
    // type has no procedure that could rebuild it.
    const char *word = Tcl_GetString(keyPtr);
    const ZqStateMap *m = FindExact(mapPtr, word);
    // A failed lookup is not cached, so repeating it reports the error again.
    if (m == nullptr) {
	StateError(interp, Tcl_GetString(optionPtr), mapPtr, word);
	return DefaultState(mapPtr);
    }
    Tcl_ObjInternalRep fresh;
    fresh.twoPtrValue.ptr1 = const_cast<ZqStateMap *>(mapPtr);
    fresh.twoPtrValue.ptr2 = reinterpret_cast<void *>(static_cast<intptr_t>(m->numKey));
    Tcl_StoreInternalRep(keyPtr, &zqStateKeyObjType, &fresh);
    return m->numKey;
}

// The caller must supply at least three words, since argv[2] is read before argc is checked.
// "moveto" writes only the fraction and "scroll" only the steps. The fraction is not limited to 0
// through 1 here.
int Zq_GetScrollInfo(Tcl_Interp *interp, Tcl_Size argc, const char **argv,
	double *fractionPtr, int *stepsPtr)
{
    const char *word = argv[2];
    if (IsAbbrevOf(word, "moveto")) {
	if (argc != 4) {
	    StringWrongArgs(interp, argv, "moveto fraction");
	    return ZQ_SCROLL_ERROR;
	}
	if (Tcl_GetDouble(interp, argv[3], fractionPtr) != TCL_OK) {
	    return ZQ_SCROLL_ERROR;
	}
	return ZQ_SCROLL_MOVETO;
    }
    if (IsAbbrevOf(word, "scroll")) {
	if (argc != 5) {
	    StringWrongArgs(interp, argv, "scroll number pages|units");
	    return ZQ_SCROLL_ERROR;
	}
	double number = 0.0;
	if (Tcl_GetDouble(interp, argv[3], &number) != TCL_OK) {
	    return ZQ_SCROLL_ERROR;
	}
	if (!ZqScrollCount(interp, argv[3], number, stepsPtr)) {
	    return ZQ_SCROLL_ERROR;
	}
	// The unit word is checked last, so the steps may already be written when the result is
	// ZQ_SCROLL_ERROR; callers must test the code first.
	return ScrollUnitsResult(interp, argv[4]);
    }
    return UnknownScrollWord(interp, word);
}

// Follows the same steps as Zq_GetScrollInfo on value objects, but checks the word count before
// reading any word, and "scroll" may write the fraction as well.
int Zq_GetScrollInfoObj(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[],
	double *fractionPtr, int *stepsPtr)
{
    if (objc < 4) {
	Tcl_WrongNumArgs(interp, 2, objv, "moveto|scroll args");
	return ZQ_SCROLL_ERROR;
    }
    const char *word = Tcl_GetString(objv[2]);
    if (IsAbbrevOf(word, "moveto")) {
	if (objc != 4) {
	    Tcl_WrongNumArgs(interp, 2, objv, "moveto fraction");
	    return ZQ_SCROLL_ERROR;
	}
	if (Tcl_GetDoubleFromObj(interp, objv[3], fractionPtr) != TCL_OK) {
	    return ZQ_SCROLL_ERROR;
	}
	return ZQ_SCROLL_MOVETO;
    }
    if (IsAbbrevOf(word, "scroll")) {
	if (objc != 5) {
	    Tcl_WrongNumArgs(interp, 2, objv, "scroll number pages|units");
	    return ZQ_SCROLL_ERROR;
	}
	double number = 0.0;
	if (Tcl_GetDoubleFromObj(interp, objv[3], &number) != TCL_OK) {
	    return ZQ_SCROLL_ERROR;
	}
	// Hands out the count before rounding: "scroll 0.4 units" stores 0.4 here and 1 in the steps.
	// The pointer may be null only for "scroll"; "moveto" passes it straight to Tcl.
	if (fractionPtr != nullptr) {
	    *fractionPtr = number;
	}
	if (!ZqScrollCount(interp, Tcl_GetString(objv[3]), number, stepsPtr)) {
	    return ZQ_SCROLL_ERROR;
	}
	return ScrollUnitsResult(interp, Tcl_GetString(objv[4]));
    }
    return UnknownScrollWord(interp, word);
}

// Places a box of the inner size inside the window's internal borders, working out each axis in
// its own switch. With width 100, inner width 40, padX 5 and borders of 2, the east anchors give x
// = 100 - 5 - 40 - 2 = 53 and the centred ones 2 + (100 - 40 - 4) / 2 = 30.
void ZqComputeAnchor(int anchor, Zq_Window *win, int padX, int padY,
	int innerWidth, int innerHeight, int *xPtr, int *yPtr)
{
    int width = Zq_Width(win), height = Zq_Height(win);
    int left = win->internalBorderLeft, right = win->internalBorderRight;
    int top = win->internalBorderTop, bottom = win->internalBorderBottom;
    switch (anchor) {
    case kNE:
    case kE:
    case kSE:
	*xPtr = width - padX - innerWidth - right;
	break;
    case kSW:
    case kW:
    case kNW:
	*xPtr = padX + left;
	break;
    // Centred on this axis: the padding is ignored, and a box wider than the window gets a
    // position left of the border, possibly negative.
    default:
	*xPtr = left + (width - innerWidth - left - right) / 2;
	break;
    }
    switch (anchor) {
    case kSE:
    case kS:
    case kSW:
	*yPtr = height - padY - innerHeight - bottom;
	break;
    case kN:
    case kNE:
    case kNW:
	*yPtr = padY + top;
	break;
    default:
	*yPtr = top + (height - innerHeight - top - bottom) / 2;
	break;
    }
}

int ZqGetFiniteDoubleFromObj(Tcl_Interp *interp, const char *name, Tcl_Obj *value,
	double *doublePtr)
{
    // Read into a local first, so the caller's variable keeps its old value on any failure.
    double d;
    if (Tcl_GetDoubleFromObj(interp, value, &d) != TCL_OK) {
	return TCL_ERROR;
    }
    // Testing for infinity is enough, because Tcl_GetDoubleFromObj already refuses NaN.
    if (std::isinf(d)) {
	ZqSetError(interp, {"ZQ", "VALUE", "FINITE"},
		"bad %s value \"%.50s\": must be a finite number", name, Tcl_GetString(value));
	return TCL_ERROR;
    }
    *doublePtr = d;
    return TCL_OK;
}

int ZqFormatDouble(char *buffer, size_t size, const char *format, double value)
{
    int length = std::snprintf(buffer, size, format, value);
    // Covers a formatting error, empty output and a buffer of size 0, which holds no text to
    // patch.
    if (length <= 0 || size == 0) {
	return length;
    }
    const char *point = std::localeconv()->decimal_point;
    // Only a one-byte separator is replaced, which keeps the length unchanged; a longer one stays
    // as it is.
    if (point != nullptr && point[0] != '\0' && point[0] != '.' && point[1] == '\0') {
	// The returned length may exceed the buffer. For size 8 and length 12, only the 7 characters
	// actually stored are searched.
	size_t written = std::min(static_cast<size_t>(length), size - 1);
	if (char *p = static_cast<char *>(std::memchr(buffer, point[0], written))) {
	    *p = '.';
	}
    }
    return length;
}

void Zq_DrawFocusHighlight(Zq_Window *win, GC gc, int width, Drawable drawable)
{
    ZqDrawInsetFocusHighlight(win, gc, width, drawable, 0);
}

// Paints the ring as four filled bars, the side bars fitting between top and bottom so that no
// corner is filled twice. For a 100 by 50 window, width 2 and padding 0, top and bottom are 100 by
// 2 at y 0 and 48, and the sides are 2 by 46 at x 0 and 98.
void ZqDrawInsetFocusHighlight(Zq_Window *win, GC gc, int width,
	Drawable drawable, int padding)
{
    int w = Zq_Width(win), h = Zq_Height(win);
    /* A window smaller than its ring gets empty sides, not wrapped sizes. */
    auto extent = [](int value) {
	return static_cast<unsigned short>(std::clamp(value, 0, 0xFFFF));
    };
    auto pos = [](int value) { return static_cast<short>(value); };
    XRectangle rects[4] = {
	    {pos(padding), pos(padding), extent(w - 2 * padding), extent(width)},
	    {pos(padding), pos(h - width - padding), extent(w - 2 * padding), extent(width)},
	    {pos(padding), pos(padding + width), extent(width), extent(h - 2 * (width + padding))},
	    {pos(w - width - padding), pos(padding + width), extent(width),
		    extent(h - 2 * (width + padding))},
    };
    XFillRectangles(Zq_Display(win), drawable, gc, rects, 4);
}

void ZqDrawDottedRect(Display *display, Drawable drawable, GC gc, int x, int y,
	int width, int height)
{
    XGCValues values;
    values.line_width = 1;
    values.line_style = LineOnOffDash;
    values.dash_offset = 0;
    values.dashes = 1;
    XChangeGC(display, gc, GCLineWidth | GCLineStyle | GCDashOffset | GCDashList,
	    &values);
    // The last column and row inside the rectangle, as XDrawLine includes its end points.
    int x2 = x + width - 1, y2 = y + height - 1;
    // With both sizes even, the sides start at shifted offsets so the four corners look alike. A 4
    // by 4 box at 0,0 lights (1,0), (3,1), (2,3) and (0,2), with a gap of two pixels at each
    // corner.
    if (width % 2 == 0 && height % 2 == 0) {
	XDrawLine(display, drawable, gc, x + 1, y, x2 - 1, y);
	XDrawLine(display, drawable, gc, x + 2, y2, x2, y2);
	XDrawLine(display, drawable, gc, x, y + 2, x, y2);
	XDrawLine(display, drawable, gc, x2, y + 1, x2, y2 - 1);
    } else {
	// An odd size lengthens its sides by one pixel, which falls on a blank dash. In a 5 by 5 box
	// each side runs from 1 to 4 and lights 1 and 3, leaving the corners blank and the dots
	// alternating all round.
	int wm = width % 2, hm = height % 2;
	XDrawLine(display, drawable, gc, x + 1, y, x2 - 1 + wm, y);
	XDrawLine(display, drawable, gc, x + 1, y2, x2 - 1 + wm, y2);
	XDrawLine(display, drawable, gc, x, y + 1, x, y2 - 1 + hm);
	XDrawLine(display, drawable, gc, x2, y + 1, x2, y2 - 1 + hm);
    }
}

double ZqGetScreenScaling(Zq_Window *win)
{
    Screen *screen = Zq_Screen(win);
    // The factors 25.4 / 72 * 0.75 equal 25.4 / 96, so this is dots per inch over 96: 1920 pixels
    // across 508 mm give 96 dpi and a result of 1.0.
    return WidthOfScreen(screen) * 25.4 / 72.0 / WidthMMOfScreen(screen) * 0.75;
}

double ZqGetScalingPct(Zq_Window *win)
{
    return win->mainPtr ? win->mainPtr->scaling : 1.0;
}

} // extern "C"

int ZqGetScaledPixelsFromObj(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *value,
	int *pixelsPtr)
{
    double pixels = 0.0;
    // No interpreter is passed, so a value such as "2c" leaves no number error behind before it is
    // tried as a screen distance.
    if (Tcl_GetDoubleFromObj(nullptr, value, &pixels) == TCL_OK) {
	pixels *= ZqGetScreenScaling(win);
    } else if (Zq_GetDoublePixelsFromObj(interp, win, value, &pixels) != TCL_OK) {
	return TCL_ERROR;
    }
    // At a scaling of 1.25, the plain number 10 becomes 12.5 and then 13. The range test that
    // follows keeps the cast to int defined.
    double rounded = std::round(pixels);
    if (!std::isfinite(rounded) || rounded < static_cast<double>(INT_MIN)
	    || rounded > static_cast<double>(INT_MAX)) {
	ZqSetError(interp, {"ZQ", "VALUE", "PIXELS"},
		"expected screen distance but got \"%.50s\"", Tcl_GetString(value));
	return TCL_ERROR;
    }
    *pixelsPtr = static_cast<int>(rounded);
    return TCL_OK;
}

void ZqQueueVirtualEvent(Zq_Window *win, const char *eventName, Tcl_Obj *detail,
	Tcl_QueuePosition position)
{
    // The queue call takes an XEvent, so the virtual event is built in storage of that full size.
    union {
	XEvent general;
	ZqVirtualXEvent virt;
    } event;
    std::memset(&event, 0, sizeof(event));
    event.virt.type = ZqVirtualEvent;
    event.virt.serial = NextRequest(Zq_Display(win));
    event.virt.send_event = False;
    event.virt.display = Zq_Display(win);
    event.virt.event = Zq_WindowId(win);
    event.virt.name = Zq_GetUid(eventName);
    event.virt.user_data = detail;
    if (detail != nullptr) {
	// The event is handled after this call returns, so it needs its own reference; the caller's is
	// not used up.
	Tcl_IncrRefCount(detail);
    }
    Zq_QueueWindowEvent(&event.general, position);
}

void Zq_SendVirtualEvent(Zq_Window *win, const char *eventName, Tcl_Obj *detail)
{
    ZqQueueVirtualEvent(win, eventName, detail, TCL_QUEUE_TAIL);
}

void ZqDropStringIndex(Tcl_Obj *objPtr)
{
    static const Tcl_ObjType *const stringType = Tcl_GetObjType("string");
    // If no "string" type is registered, the lookup gives null and the value is left alone.
    if (objPtr && stringType && objPtr->typePtr == stringType && objPtr->refCount <= 2) {
	// Forces the text to exist before the internal representation goes, as that may be the only
	// form the value has.
	Tcl_GetString(objPtr);
	Tcl_FreeInternalRep(objPtr);
    }
}

int ZqSetNewWindowClass(Tcl_Interp *interp, Zq_Window *win, const char *className)
{
    // Copied now because setting the class may run scripts that destroy the window, and the error
    // below still needs its path.
    std::string path = Zq_PathName(win);
    ZqScriptGuard guard(interp, win);
    guard.SetClass(className);
    if (guard.Alive()) {
	return TCL_OK;
    }
    // The window survived but something else the guard watches did not, so it is destroyed here
    // and callers can treat every failure as a window already gone.
    if (guard.WindowAlive()) {
	Zq_DestroyWindow(win);
    }
    return ZqWidgetGoneError(interp, path.c_str());
}

Zq_Window *ZqCreateWidgetWindow(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[],
	const char *className, const char *screenName)
{
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "pathName ?-option value ...?");
	return nullptr;
    }
    {
	// The guard lives only in this block; it covers the class script, which may delete the
	// interpreter.
	ZqScriptGuard guard(interp);
	guard.LoadClass(Zq_GetUid(className));
	if (!guard.InterpAlive()) {
	    ZqWidgetGoneError(interp, Tcl_GetString(objv[1]));
	    return nullptr;
	}
    }
    /* The main window may have gone with the loading. */
    Zq_Window *mainWin = Zq_MainWindow(interp);
    if (mainWin == nullptr) {
	return nullptr;
    }
    Zq_Window *win = Zq_CreateWindowFromPath(interp, mainWin, Tcl_GetString(objv[1]), screenName);
    // No cleanup is needed when setting the class fails, since ZqSetNewWindowClass has already
    // disposed of the window.
    if (win == nullptr || ZqSetNewWindowClass(interp, win, className) != TCL_OK) {
	return nullptr;
    }
    return win;
}

std::string ZqFormatDoubleString(const char *format, double value)
{
    char small[64];
    int length = ZqFormatDouble(small, sizeof small, format, value);
    if (length < 0) {
	return std::string();
    }
    // Strictly less, because the terminating null needs a byte: 63 characters fit, 64 take the
    // second pass.
    if (static_cast<size_t>(length) < sizeof small) {
	return std::string(small, static_cast<size_t>(length));
    }
    // The first pass gave the full length, so the second formats again into exactly enough room,
    // including the null that the resize then drops.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    ZqFormatDouble(text.data(), text.size(), format, value);
    text.resize(static_cast<size_t>(length));
    return text;
}
