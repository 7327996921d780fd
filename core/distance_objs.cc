/*
 * distance_objs.cc --
 *
 *	The "pixel" and "mm" value types: screen distances parsed once and
 *	kept inside the value with the result for the window last asked
 *	about. Also padding amounts and index values.
 */

#include "value_objs.h"

#include "distance.h"
#include "errors.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

/* A distance with a unit, or a fractional one, with its cached result. */
struct PixelRep {
    double number;
    ZqDistanceUnit unit;
    Zq_Window *win; /* Null: no result cached yet. */
    Screen *screen;
    int mmWidth; /* The screen's width in mm when computed. */
    int result;
};

struct MMRep {
    double number;
    ZqDistanceUnit unit;
    bool computed;
    Zq_Window *win;
    double result;
};

/* Values: int form when ptr is null (the int in size), else a PixelRep. */
PixelRep *PixelRecord(Tcl_Obj *objPtr)
{
    return static_cast<PixelRep *>(objPtr->internalRep.ptrAndSize.ptr);
}

MMRep *MMRecord(Tcl_Obj *objPtr)
{
    return static_cast<MMRep *>(objPtr->internalRep.twoPtrValue.ptr1);
}

void FreePixel(Tcl_Obj *objPtr)
{
    Tcl_Free(PixelRecord(objPtr));
    objPtr->typePtr = nullptr;
}

void DupPixel(Tcl_Obj *srcPtr, Tcl_Obj *dupPtr)
{
    dupPtr->internalRep.ptrAndSize.size = srcPtr->internalRep.ptrAndSize.size;
    dupPtr->internalRep.ptrAndSize.ptr = nullptr;
    if (PixelRep *src = PixelRecord(srcPtr)) {
	auto *copy = static_cast<PixelRep *>(Tcl_Alloc(sizeof(PixelRep)));
	*copy = *src;
	dupPtr->internalRep.ptrAndSize.ptr = copy;
    }
    dupPtr->typePtr = srcPtr->typePtr;
}

void FreeMM(Tcl_Obj *objPtr)
{
    Tcl_Free(MMRecord(objPtr));
    objPtr->typePtr = nullptr;
}

void DupMM(Tcl_Obj *srcPtr, Tcl_Obj *dupPtr)
{
    auto *copy = static_cast<MMRep *>(Tcl_Alloc(sizeof(MMRep)));
    *copy = *MMRecord(srcPtr);
    dupPtr->internalRep.twoPtrValue.ptr1 = copy;
    dupPtr->typePtr = srcPtr->typePtr;
}

/* Only a number without unit can lose its string and print it again. */
void UpdateStringOfMM(Tcl_Obj *objPtr)
{
    const MMRep *rep = MMRecord(objPtr);
    if (rep->unit != ZQ_UNIT_NONE || objPtr->bytes != nullptr) {
	Tcl_Panic("UpdateStringOfMM: false precondition");
    }
    char buffer[TCL_DOUBLE_SPACE];
    Tcl_PrintDouble(nullptr, rep->number, buffer);
    size_t length = std::strlen(buffer);
    objPtr->bytes = static_cast<char *>(Tcl_Alloc(length + 1));
    std::memcpy(objPtr->bytes, buffer, length + 1);
    objPtr->length = static_cast<Tcl_Size>(length);
}

/*
 * Length as a list: 2 for "number unit" with a blank before the unit
 * letter, else 1, so that such a value need not become a list to be told.
 */
Tcl_Size DistanceLength(Tcl_Obj *objPtr)
{
    if (objPtr->bytes == nullptr) {
	return 1;
    }
    Tcl_Size n = objPtr->length;
    const char *s = objPtr->bytes;
    while (n > 0 && std::isspace(static_cast<unsigned char>(s[n - 1]))) {
	n--;
    }
    if (n >= 2 && std::strchr("cimp", s[n - 1]) != nullptr && s[n - 1] != '\0'
	    && std::isspace(static_cast<unsigned char>(s[n - 2]))) {
	return 2;
    }
    return 1;
}

void BadDistance(Tcl_Interp *interp, Tcl_Obj *objPtr)
{
    ZqSetError(interp, {"ZQ", "VALUE", "PIXELS"},
	    "expected screen distance but got \"%.50s\"", Tcl_GetString(objPtr));
}

/* Number and unit of a value: a plain number, else number and unit letter. */
bool ParseDistance(Tcl_Obj *objPtr, double &number, ZqDistanceUnit &unit)
{
    if (Tcl_GetDoubleFromObj(nullptr, objPtr, &number) == TCL_OK) {
	unit = ZQ_UNIT_NONE;
	return std::isfinite(number);
    }
    Tcl_Size length = 0;
    const char *text = Tcl_GetStringFromObj(objPtr, &length);
    return ZqParseDistanceWithUnit(text, length, &number, &unit)
	    && std::isfinite(number);
}

/* Makes the value a "pixel" value; the previous type stays on failure. */
int SetPixelFromAny(Tcl_Interp *interp, Tcl_Obj *objPtr)
{
    double number = 0.0;
    ZqDistanceUnit unit = ZQ_UNIT_NONE;
    if (!ParseDistance(objPtr, number, unit)
	    || (unit == ZQ_UNIT_NONE && !ZqPixelsInRange(number))) {
	BadDistance(interp, objPtr);
	return TCL_ERROR;
    }
    Tcl_GetString(objPtr);
    Tcl_FreeInternalRep(objPtr);
    objPtr->internalRep.ptrAndSize.ptr = nullptr;
    objPtr->internalRep.ptrAndSize.size = 0;
    if (unit == ZQ_UNIT_NONE && number == std::floor(number)) {
	objPtr->internalRep.ptrAndSize.size = static_cast<int>(number);
    } else {
	auto *rep = static_cast<PixelRep *>(Tcl_Alloc(sizeof(PixelRep)));
	*rep = PixelRep{number, unit, nullptr, nullptr, 0, 0};
	objPtr->internalRep.ptrAndSize.ptr = rep;
    }
    objPtr->typePtr = &zqPixelObjType;
    return TCL_OK;
}

int SetMMFromAny(Tcl_Interp *interp, Tcl_Obj *objPtr)
{
    double number = 0.0;
    ZqDistanceUnit unit = ZQ_UNIT_NONE;
    if (!ParseDistance(objPtr, number, unit)) {
	BadDistance(interp, objPtr);
	return TCL_ERROR;
    }
    Tcl_GetString(objPtr);
    Tcl_FreeInternalRep(objPtr);
    auto *rep = static_cast<MMRep *>(Tcl_Alloc(sizeof(MMRep)));
    *rep = MMRep{number, unit, false, nullptr, 0.0};
    objPtr->internalRep.twoPtrValue.ptr1 = rep;
    objPtr->internalRep.twoPtrValue.ptr2 = nullptr;
    objPtr->typePtr = &zqMMObjType;
    return TCL_OK;
}

/*
 * Pixels of a record for a window, unrounded. A unit needs the window's
 * screen. Fails when the result is not finite or cannot round into an int.
 */
int ComputePixels(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *objPtr,
	const PixelRep *rep, double &pixels)
{
    pixels = rep->number;
    if (rep->unit != ZQ_UNIT_NONE) {
	if (win == nullptr) {
	    ZqSetError(interp, {"ZQ", "VALUE", "FRACTIONAL_PIXELS"}, "bad screen");
	    return TCL_ERROR;
	}
	Screen *screen = Zq_Screen(win);
	pixels = rep->number * WidthOfScreen(screen) * zqMMPerUnit[rep->unit]
		/ WidthMMOfScreen(screen);
    }
    if (!ZqPixelsInRange(pixels)) {
	BadDistance(interp, objPtr);
	return TCL_ERROR;
    }
    return TCL_OK;
}

/* Shared by the int and double calls; exactly one of the outputs is set. */
int GetPixels(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *objPtr,
	int *intPtr, double *doublePtr)
{
    if (objPtr->typePtr != &zqPixelObjType) {
	double number = 0.0;
	if (Tcl_GetDoubleFromObj(nullptr, objPtr, &number) == TCL_OK) {
	    int rounded = 0;
	    if (!ZqRoundPixels(number, &rounded)) {
		BadDistance(interp, objPtr);
		return TCL_ERROR;
	    }
	    if (doublePtr) {
		*doublePtr = number;
	    } else {
		*intPtr = rounded;
	    }
	    return TCL_OK;
	}
	if (SetPixelFromAny(interp, objPtr) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    PixelRep *rep = PixelRecord(objPtr);
    if (rep == nullptr) {
	int value = static_cast<int>(objPtr->internalRep.ptrAndSize.size);
	if (doublePtr) {
	    *doublePtr = value;
	} else {
	    *intPtr = value;
	}
	return TCL_OK;
    }
    if (intPtr && win && rep->win == win && rep->screen == Zq_Screen(win)
	    && rep->mmWidth == WidthMMOfScreen(Zq_Screen(win))) {
	*intPtr = rep->result;
	return TCL_OK;
    }
    double pixels = 0.0;
    if (ComputePixels(interp, win, objPtr, rep, pixels) != TCL_OK) {
	return TCL_ERROR;
    }
    ZqRoundPixels(pixels, &rep->result);
    rep->win = win;
    rep->screen = win ? Zq_Screen(win) : nullptr;
    rep->mmWidth = win ? WidthMMOfScreen(Zq_Screen(win)) : 0;
    if (doublePtr) {
	*doublePtr = pixels;
    } else {
	*intPtr = rep->result;
    }
    return TCL_OK;
}

void BadPad(Tcl_Interp *interp, const char *which, Tcl_Obj *objPtr)
{
    ZqSetError(interp, {"ZQ", "VALUE", "PADDING", "DIST"},
	    "bad %spad value \"%s\": must be positive screen distance",
	    which, Tcl_GetString(objPtr));
}

bool NonNegativeDistance(Zq_Window *win, Tcl_Obj *objPtr, int &value)
{
    return Zq_GetPixelsFromObj(nullptr, win, objPtr, &value) == TCL_OK && value >= 0;
}

} // namespace

extern "C" {

const Tcl_ObjType zqPixelObjType = {
	"pixel", FreePixel, DupPixel, nullptr, nullptr, TCL_OBJTYPE_V1(DistanceLength)};

const Tcl_ObjType zqMMObjType = {
	"mm", FreeMM, DupMM, UpdateStringOfMM, nullptr, TCL_OBJTYPE_V1(DistanceLength)};

int Zq_GetPixelsFromObj(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *objPtr, int *intPtr)
{
    return GetPixels(interp, win, objPtr, intPtr, nullptr);
}

int Zq_GetDoublePixelsFromObj(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *objPtr,
	double *doublePtr)
{
    return GetPixels(interp, win, objPtr, nullptr, doublePtr);
}

/*
 * Millimetres of a distance, cached per window. A plain number is pixels
 * of the window's screen, so it needs a window.
 */
int Zq_GetMMFromObj(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *objPtr, double *doublePtr)
{
    if (objPtr->typePtr != &zqMMObjType && SetMMFromAny(interp, objPtr) != TCL_OK) {
	return TCL_ERROR;
    }
    MMRep *rep = MMRecord(objPtr);
    if (rep->computed && rep->win == win) {
	*doublePtr = rep->result;
	return TCL_OK;
    }
    double mm = rep->number;
    if (rep->unit != ZQ_UNIT_NONE) {
	mm *= zqMMPerUnit[rep->unit];
    } else if (win == nullptr) {
	ZqSetError(interp, {"ZQ", "VALUE", "SCREEN_DISTANCE"}, "bad screen");
	return TCL_ERROR;
    } else {
	Screen *screen = Zq_Screen(win);
	mm = mm / WidthOfScreen(screen) * WidthMMOfScreen(screen);
    }
    if (!std::isfinite(mm)) {
	BadDistance(interp, objPtr);
	return TCL_ERROR;
    }
    rep->computed = true;
    rep->win = win;
    rep->result = mm;
    *doublePtr = mm;
    return TCL_OK;
}

int ZqGetPadAmount(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *objPtr,
	int *halfPtr, int *allPtr)
{
    int first = 0, second = 0;
    if (objPtr->typePtr == &zqPixelObjType) {
	if (!NonNegativeDistance(win, objPtr, first)) {
	    BadPad(interp, "", objPtr);
	    return TCL_ERROR;
	}
	second = first;
    } else {
	Tcl_Size objc = 0;
	Tcl_Obj **objv = nullptr;
	if (Tcl_ListObjGetElements(interp, objPtr, &objc, &objv) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (objc < 1 || objc > 2) {
	    ZqSetError(interp, {"ZQ", "VALUE", "PADDING", "PARTS"},
		    "wrong number of parts to pad specification");
	    return TCL_ERROR;
	}
	if (!NonNegativeDistance(win, objv[0], first)) {
	    BadPad(interp, "", objv[0]);
	    return TCL_ERROR;
	}
	second = first;
	if (objc == 2 && !NonNegativeDistance(win, objv[1], second)) {
	    BadPad(interp, "2nd ", objv[1]);
	    return TCL_ERROR;
	}
    }
    long long total = static_cast<long long>(first) + second;
    if (total > INT_MAX) {
	/* The sum is a distance too: it must fit in an int. */
	BadPad(interp, "", objPtr);
	return TCL_ERROR;
    }
    if (halfPtr) {
	*halfPtr = first;
    }
    *allPtr = static_cast<int>(total);
    return TCL_OK;
}

int ZqGetIntForIndex(Tcl_Obj *objPtr, Tcl_WideInt end, int extra, Tcl_WideInt *indexPtr)
{
    if (objPtr == nullptr || Tcl_GetString(objPtr)[0] == '\0') {
	*indexPtr = (end == -1) ? LLONG_MIN : -1;
	return TCL_OK;
    }
    Tcl_Size index = 0;
    if (Tcl_GetIntForIndex(nullptr, objPtr, end + extra, &index) != TCL_OK) {
	return TCL_ERROR;
    }
    *indexPtr = index;
    return TCL_OK;
}

} // extern "C"
