/*
 * config.cc --
 *
 *	Test commands for widget configuration: a record configured through
 *	an option template of every value type (zqtest::optrec), one
 *	configured through the table-driven rows (zqtest::cfgrec), and the
 *	styled-element registry (zqtest::style).
 */

#include "zqIntDecls.h"
#include "core/window.h"
#include "registry.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

namespace {

/* ---- A record configured through an option template ----------------------- */

struct OptRecord {
    Tcl_Interp *interp;
    Zq_Window *win;
    // Needed to free the options, so DeleteOptRecord releases it after them.
    Zq_OptionTable *table;
    // Object forms of the values, indexed by the number given to OBJ in the templates. Slots 0 to
    // 22 and 30 are in use; the others stay null.
    Tcl_Obj *objs[40];
    // From here on come the internal forms, which the option code writes at the offsets given by
    // INT. A field's type has to fit the type and flags of its row.
    int boolean;
    int integer;
    Tcl_WideInt wide;
    double dbl;
    char *string;
    signed char tableIndex;
    ZqColor *color;
    Zq_Font font;
    Pixmap bitmap;
    Zq_3DBorder border;
    short relief;
    Zq_Cursor cursor;
    int justify;
    int anchor;
    int pixels;
    Zq_Window *window;
    int custom;
    Zq_Style *style;
    int index;
    ZqColor *fillColor;
    int fillRule;
    char *fill;
    // The fields starting with i belong to rows without an object slot, so the value exists only
    // here and cget has to rebuild it from this form.
    signed char iBoolean;
    int iInt;
    double iDouble;
    ZqColor *iColor;
    int iIndex;
    int iRelief;
    int iPixels;
    char *iString;
    Zq_Window *iWindow;
    Tcl_WideInt iWide;
    int iAnchor;
    int iJustify;
};

// Byte offsets into OptRecord for the rows below: OBJ(3) is the start of objs plus three pointers.
// Both macros are undefined again after the template.
#define OBJ(n) offsetof(OptRecord, objs) + (n) * sizeof(Tcl_Obj *)
#define INT(f) offsetof(OptRecord, f)

// The internal value is the position in the list, so "beta" is stored as 1. The closing null ends
// the lookup.
const char *const tableWords[] = {"alpha", "beta", "gamma", nullptr};
const char *const fillRules[] = {"evenodd", "nonzero", nullptr};

/* A custom type that accepts even integers only. */
int EvenSet(void *, Tcl_Interp *interp, Zq_Window *, Tcl_Obj **value, char *record,
	Tcl_Size offset, char *save, int)
{
    int n;
    if (Tcl_GetIntFromObj(interp, *value, &n) != TCL_OK) {
	return TCL_ERROR;
    }
    // Compared with 0 rather than 1, because the remainder of a negative odd number is -1 in C++.
    if (n % 2 != 0) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("expected an even number but got \"%d\"", n));
	return TCL_ERROR;
    }
    // A negative offset means the row has no internal field; the value is then only checked.
    if (offset >= 0) {
	// The old bytes must reach save before the field is overwritten, as EvenRestore has nothing
	// else to put back.
	std::memcpy(save, record + offset, sizeof(int));
	std::memcpy(record + offset, &n, sizeof(int));
    }
    return TCL_OK;
}

// Builds a new object from the internal int, so it needs a row with an internal offset.
Tcl_Obj *EvenGet(void *, Zq_Window *, char *record, Tcl_Size offset)
{
    return Tcl_NewIntObj(*reinterpret_cast<int *>(record + offset));
}

// internal points at the field itself, not at the start of the record, so no offset is added here.
void EvenRestore(void *, Zq_Window *, char *internal, char *save)
{
    std::memcpy(internal, save, sizeof(int));
}

// The last two members are null because a plain int owns nothing to free and the three procedures
// ignore their first argument.
const Zq_ObjCustomOption evenOption = {"even", EvenSet, EvenGet, EvenRestore, nullptr, nullptr};

// Appended to optTemplate through its end row. It describes the same record, so its offset is one
// into OptRecord too, and its slot number must not clash with those of the main template.
const Zq_OptionSpec chainedTemplate[] = {
	{ZQ_OPTION_STRING, "-chained", "chained", "Chained", "tail", OBJ(30), -1, 0, nullptr, 0x100},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, -1, -1, 0, nullptr, 0},
};

// Each row gives type, name, database name and class, default, object offset, internal offset,
// flags, type-specific data and a mask bit. An offset of -1 means that form isn't stored. The
// masks of the options set are combined, so applying -boolean and -borderwidth together reports
// 0x1 | 0x2, that is 3. The rows cover an object slot with an internal field, either one alone,
// and for -alias neither.
const Zq_OptionSpec optTemplate[] = {
	{ZQ_OPTION_BOOLEAN, "-boolean", "boolean", "Boolean", "1", OBJ(0), INT(boolean), 0, nullptr, 0x1},
	{ZQ_OPTION_INT, "-int", "int", "Int", "7", OBJ(1), INT(integer), 0, nullptr, 0},
	{ZQ_OPTION_INT, "-wide", "wide", "Wide", "", OBJ(2), INT(wide), ZQ_OPTION_NULL_OK | 0xC0, nullptr, 0},
	{ZQ_OPTION_DOUBLE, "-double", "double", "Double", "2.5", OBJ(3), INT(dbl), 0, nullptr, 0},
	{ZQ_OPTION_STRING, "-string", "string", "String", "hello", OBJ(4), INT(string), 0, nullptr, 0},
	{ZQ_OPTION_STRING_TABLE, "-table", "table", "Table", "beta", OBJ(5), INT(tableIndex), 0x40, tableWords, 0},
	{ZQ_OPTION_COLOR, "-background", "background", "Background", "#112233", OBJ(6), INT(color), 0, "white", 0x4},
	{ZQ_OPTION_FONT, "-font", "font", "Font", "fixed", OBJ(7), INT(font), 0, nullptr, 0},
	{ZQ_OPTION_BITMAP, "-bitmap", "bitmap", "Bitmap", "", OBJ(8), INT(bitmap), ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_BORDER, "-border", "border", "Border", "gray", OBJ(9), INT(border), 0, "black", 0},
	{ZQ_OPTION_RELIEF, "-relief", "relief", "Relief", "raised", OBJ(10), INT(relief), 0x80, nullptr, 0},
	{ZQ_OPTION_CURSOR, "-cursor", "cursor", "Cursor", "", OBJ(11), INT(cursor), ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_JUSTIFY, "-justify", "justify", "Justify", "left", OBJ(12), INT(justify), 0, nullptr, 0},
	{ZQ_OPTION_ANCHOR, "-anchor", "anchor", "Anchor", "center", OBJ(13), INT(anchor), 0, nullptr, 0},
	{ZQ_OPTION_SYNONYM, "-bd", nullptr, nullptr, nullptr, -1, -1, 0, "-borderwidth", 0},
	{ZQ_OPTION_PIXELS, "-borderwidth", "borderWidth", "BorderWidth", "2", OBJ(14), INT(pixels), 0, nullptr, 0x2},
	{ZQ_OPTION_WINDOW, "-window", "window", "Window", "", OBJ(15), INT(window), ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_CUSTOM, "-custom", "custom", "Custom", "4", OBJ(16), INT(custom), 0, &evenOption, 0x8},
	{ZQ_OPTION_STYLE, "-style", "style", "Style", "", OBJ(17), INT(style), ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_INDEX, "-index", "index", "Index", "end", OBJ(18), INT(index), 0, nullptr, 0},
	{ZQ_OPTION_COLOR, "-fillcolor", "fillColor", "FillColor", "", OBJ(19), INT(fillColor), ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_STRING_TABLE, "-fillrule", "fillRule", "FillRule", "evenodd", OBJ(20), INT(fillRule), 0, fillRules, 0},
	{ZQ_OPTION_STRING, "-fill", "fill", "Fill", "", OBJ(21), INT(fill), 0, nullptr, 0x10},
	{ZQ_OPTION_STRING, "-nodefault", "noDefault", "NoDefault", "never", OBJ(22), -1, ZQ_OPTION_DONT_SET_DEFAULT, nullptr, 0},
	{ZQ_OPTION_BOOLEAN, "-iboolean", nullptr, nullptr, "", -1, INT(iBoolean), ZQ_OPTION_NULL_OK | 0x40, nullptr, 0},
	{ZQ_OPTION_INT, "-iint", nullptr, nullptr, "", -1, INT(iInt), ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_DOUBLE, "-idouble", nullptr, nullptr, "", -1, INT(iDouble), ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_COLOR, "-icolor", nullptr, nullptr, "red", -1, INT(iColor), ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_INDEX, "-iindex", nullptr, nullptr, "end-2", -1, INT(iIndex), 0, nullptr, 0},
	{ZQ_OPTION_RELIEF, "-irelief", nullptr, nullptr, "sunken", -1, INT(iRelief), ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-ipixels", nullptr, nullptr, "-3", -1, INT(iPixels), ZQ_OPTION_NULL_OK | ZQ_OPTION_NEG_OK, nullptr, 0},
	{ZQ_OPTION_STRING, "-istring", nullptr, nullptr, "x", -1, INT(iString), 0, nullptr, 0},
	{ZQ_OPTION_WINDOW, "-iwindow", nullptr, nullptr, ".", -1, INT(iWindow), ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_INT, "-iwide", nullptr, nullptr, "", -1, INT(iWide), ZQ_OPTION_NULL_OK | 0xC0, nullptr, 0},
	{ZQ_OPTION_ANCHOR, "-ianchor", nullptr, nullptr, "nw", -1, INT(iAnchor), 0, nullptr, 0},
	{ZQ_OPTION_JUSTIFY, "-ijustify", nullptr, nullptr, "", -1, INT(iJustify), ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_STRING, "-alias", nullptr, nullptr, nullptr, -1, -1, 0, nullptr, 0},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, -1, -1, 0, chainedTemplate, 0},
};

#undef OBJ
#undef INT

// Writes a null pointer as a visible word, so that it can't be mistaken for an empty string.
Tcl_Obj *Str(const char *s)
{
    return Tcl_NewStringObj(s ? s : "<null>", -1);
}

// The dict must be unshared, as Tcl_DictObjPut changes it in place; the callers pass one they have
// just created.
void Put(Tcl_Obj *dict, const char *key, Tcl_Obj *value)
{
    Tcl_DictObjPut(nullptr, dict, Tcl_NewStringObj(key, -1), value);
}

/* The internal slots as a dict, null pointers shown as <null>. */
Tcl_Obj *InternalSlots(OptRecord *r)
{
    // Bitmaps and cursors are X ids that mean something only on one display, so finding their
    // names needs it.
    Display *d = r->win->display;
    Tcl_Obj *dict = Tcl_NewDictObj();
    Put(dict, "boolean", Tcl_NewIntObj(r->boolean));
    Put(dict, "int", Tcl_NewIntObj(r->integer));
    Put(dict, "wide", Tcl_NewWideIntObj(r->wide));
    // Tcl refuses NaN as an operand in expressions, so it goes out as a plain word.
    Put(dict, "double", std::isnan(r->dbl) ? Str("NaN") : Tcl_NewDoubleObj(r->dbl));
    Put(dict, "string", Str(r->string));
    Put(dict, "table", Tcl_NewIntObj(r->tableIndex));
    Put(dict, "background", Str(r->color ? Zq_NameOfColor(r->color) : nullptr));
    Put(dict, "font", Str(r->font ? Zq_NameOfFont(r->font) : nullptr));
    Put(dict, "bitmap", Str(r->bitmap ? Zq_NameOfBitmap(d, r->bitmap) : nullptr));
    Put(dict, "border", Str(r->border ? Zq_NameOf3DBorder(r->border) : nullptr));
    Put(dict, "relief", Tcl_NewIntObj(r->relief));
    Put(dict, "cursor", Str(r->cursor ? Zq_NameOfCursor(d, r->cursor) : nullptr));
    // Compares the window's attribute with the record, which shows whether the cursor set through
    // the option was also defined on the window. It is true as well when neither has one.
    Put(dict, "cursorDefined", Tcl_NewBooleanObj(r->win->atts.cursor == r->cursor));
    Put(dict, "justify", Tcl_NewIntObj(r->justify));
    Put(dict, "anchor", Tcl_NewIntObj(r->anchor));
    Put(dict, "borderwidth", Tcl_NewIntObj(r->pixels));
    Put(dict, "window", Str(r->window ? Zq_PathName(r->window) : nullptr));
    Put(dict, "custom", Tcl_NewIntObj(r->custom));
    Put(dict, "style", Str(r->style ? Zq_NameOfStyle(r->style) : nullptr));
    Put(dict, "index", Tcl_NewIntObj(r->index));
    Put(dict, "fillcolor", Str(r->fillColor ? Zq_NameOfColor(r->fillColor) : nullptr));
    Put(dict, "fillrule", Tcl_NewIntObj(r->fillRule));
    Put(dict, "fill", Str(r->fill));
    Put(dict, "iboolean", Tcl_NewIntObj(r->iBoolean));
    Put(dict, "iint", Tcl_NewIntObj(r->iInt));
    Put(dict, "iwide", Tcl_NewWideIntObj(r->iWide));
    Put(dict, "iindex", Tcl_NewIntObj(r->iIndex));
    Put(dict, "ipixels", Tcl_NewIntObj(r->iPixels));
    return dict;
}

/* The object slots in use, as a dict of slot number and value. */
Tcl_Obj *ObjectSlots(OptRecord *r)
{
    Tcl_Obj *dict = Tcl_NewDictObj();
    // The bound repeats the size of objs and must change along with it.
    for (int i = 0; i < 40; i++) {
	if (r->objs[i]) {
	    // The dict takes its own reference to the stored object, so the result stays valid after
	    // the option changes.
	    Put(dict, std::to_string(i).c_str(), r->objs[i]);
	}
    }
    return dict;
}

// Frees from the inside out: the values need the table to be found, and the table pointer lives in
// the record. It runs when the command is deleted, and directly when creation fails.
void DeleteOptRecord(void *clientData)
{
    auto *r = static_cast<OptRecord *>(clientData);
    Zq_FreeConfigOptions(r, r->table, r->win);
    Zq_DeleteOptionTable(r->table);
    Tcl_Free(r);
}

/* Applies pairs with saving; keeps them, or undoes them when undo is set. */
int ApplyOptions(Tcl_Interp *interp, OptRecord *r, Tcl_Size objc, Tcl_Obj *const objv[],
	bool undo)
{
    Zq_SavedOptions saved;
    int mask = 0;
    if (Zq_SetOptions(interp, r, r->table, objc, objv, r->win, &saved, &mask) != TCL_OK) {
	return TCL_ERROR;
    }
    // After a successful call saved holds the old values and must be ended by exactly one of these
    // two: restoring puts them back into the record, freeing drops them and keeps the new ones.
    if (undo) {
	Zq_RestoreSavedOptions(&saved);
    } else {
	Zq_FreeSavedOptions(&saved);
    }
    // The mask is reported after an undo too, so a script can see which options the undone call
    // touched.
    Tcl_SetObjResult(interp, Tcl_NewIntObj(mask));
    return TCL_OK;
}

/*
 * $rec configure ?option? ?value option value ...?
 * $rec cget option | apply ?-undo? pairs | internal | objects | debug
 */
int OptRecordCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    auto *r = static_cast<OptRecord *>(clientData);
    // The case numbers of the switch below are positions in this list, so a new word must be added
    // to both.
    static const char *const subs[] = {"configure", "cget", "apply", "internal",
	    "objects", "debug", nullptr};
    int sub;
    if (objc < 2 || Tcl_GetIndexFromObj(interp, objv[1], subs, "subcommand", 0, &sub) != TCL_OK) {
	// Only the missing subcommand needs a message here; for an unknown one Tcl_GetIndexFromObj has
	// already left its own.
	if (objc < 2) Tcl_WrongNumArgs(interp, 1, objv, "subcommand ?arg ...?");
	return TCL_ERROR;
    }
    Tcl_Obj *result = nullptr;
    switch (sub) {
    case 0:
	// Without an option all of them are described, with one just that one; from four words on, the
	// call sets values.
	if (objc <= 3) {
	    result = Zq_GetOptionInfo(interp, r, r->table, objc == 3 ? objv[2] : nullptr, r->win);
	    break;
	}
	if (ApplyOptions(interp, r, objc - 2, objv + 2, false) != TCL_OK) {
	    return TCL_ERROR;
	}
	// ApplyOptions leaves the mask as the result, which configure doesn't return.
	Tcl_ResetResult(interp);
	return TCL_OK;
    case 1:
	if (objc != 3) {
	    Tcl_WrongNumArgs(interp, 2, objv, "option");
	    return TCL_ERROR;
	}
	result = Zq_GetOptionValue(interp, r, r->table, objv[2], r->win);
	break;
    case 2: {
	// undo also serves as a number, 1 when the word is present. For "$rec apply -undo -int 9" objc
	// is 5, so 2 words remain, starting at objv[3].
	bool undo = objc > 2 && std::strcmp(Tcl_GetString(objv[2]), "-undo") == 0;
	return ApplyOptions(interp, r, objc - 2 - undo, objv + 2 + undo, undo);
    }
    case 3: result = InternalSlots(r); break;
    case 4: result = ObjectSlots(r); break;
    default: result = ZqDebugConfig(interp, r->table); break;
    }
    // A null result means that the option lookup failed and left its message in the interpreter.
    if (result == nullptr) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

/* zqtest::optrec name ?option value ...?: a record configured on ".". */
int OptRecCreateCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "name ?option value ...?");
	return TCL_ERROR;
    }
    Zq_Window *main = Zq_MainWindow(interp);
    if (main == nullptr) {
	return TCL_ERROR;
    }
    auto *r = static_cast<OptRecord *>(Tcl_Alloc(sizeof(OptRecord)));
    // Zeroed so that nothing looks set yet. The -nodefault row gets no default, so its slot stays
    // null until a script sets it.
    std::memset(r, 0, sizeof(OptRecord));
    r->interp = interp;
    r->win = main;
    r->table = Zq_CreateOptionTable(interp, optTemplate);
    // Defaults go in first and the caller's pairs over them. No saved options are asked for,
    // because a record that fails is thrown away whole.
    if (Zq_InitOptions(interp, r, r->table, main) != TCL_OK
	    || Zq_SetOptions(interp, r, r->table, objc - 2, objv + 2, main, nullptr,
		       nullptr)
		    != TCL_OK) {
	// The command doesn't exist yet, so nothing else would free the record.
	DeleteOptRecord(r);
	return TCL_ERROR;
    }
    // From here on the command owns the record: deleting or replacing it runs DeleteOptRecord.
    Tcl_CreateObjCommand2(interp, Tcl_GetString(objv[1]), OptRecordCmd, r, DeleteOptRecord);
    Tcl_SetObjResult(interp, objv[1]);
    return TCL_OK;
}

/* zqtest::optspec name: the template row a name selects, or "". */
int OptSpecCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "name");
	return TCL_ERROR;
    }
    Zq_OptionTable *table = Zq_CreateOptionTable(interp, optTemplate);
    const Zq_OptionSpec *spec = ZqGetOptionSpec(Tcl_GetString(objv[1]), table);
    // The row was reached through the table, so its name is copied before the table is released.
    Tcl_SetObjResult(interp, Tcl_NewStringObj(spec ? spec->name : "", -1));
    Zq_DeleteOptionTable(table);
    return TCL_OK;
}

/* zqtest::colorcount name: resource counts of the colours of that name. */
int ColorCountCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *main = Zq_MainWindow(interp);
    if (objc != 2 || main == nullptr) {
	Tcl_WrongNumArgs(interp, 1, objv, "name");
	return TCL_ERROR;
    }
    Tcl_Obj *counts = ZqDebugColor(main, Tcl_GetString(objv[1]));
    Tcl_Size n;
    Tcl_Obj **elements;
    // elements points into counts and is valid only as long as that list is.
    Tcl_ListObjGetElements(nullptr, counts, &n, &elements);
    Tcl_Obj *result = Tcl_NewListObj(0, nullptr);
    for (Tcl_Size i = 0; i < n; i++) {
	Tcl_Obj *first;
	// Each entry is itself a list; only its first element is kept.
	Tcl_ListObjIndex(nullptr, elements[i], 0, &first);
	Tcl_ListObjAppendElement(nullptr, result, first);
    }
    // The list was never given a reference, so this frees it. The numbers picked out survive
    // because result holds references to them.
    Tcl_BounceRefCount(counts);
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

/* zqtest::setdepth path depth: changes the depth the record code sees. */
int SetDepthCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    int depth;
    Zq_Window *main = Zq_MainWindow(interp);
    if (objc != 3 || main == nullptr || Tcl_GetIntFromObj(interp, objv[2], &depth) != TCL_OK) {
	Tcl_WrongNumArgs(interp, 1, objv, "path depth");
	return TCL_ERROR;
    }
    Zq_Window *win = Zq_NameToWindow(interp, Tcl_GetString(objv[1]), main);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    // Returns the depth from before the change, so that a script can put it back.
    Tcl_SetObjResult(interp, Tcl_NewIntObj(win->depth));
    // Changes only the toolkit's own field; the X window keeps its real depth. Rows such as
    // -background with "white" as their type-specific data name a second default for monochrome
    // windows, which a depth of 1 selects.
    win->depth = depth;
    return TCL_OK;
}

/* A template whose second default does not convert. */
struct BadRecord {
    // Object slots only: the rows below have no internal fields. A slot that is still null shows
    // that its option was not set.
    Tcl_Obj *first;
    Tcl_Obj *count;
    Tcl_Obj *last;
};

const Zq_OptionSpec badTemplate[] = {
	{ZQ_OPTION_STRING, "-first", "first", "First", "one", offsetof(BadRecord, first), -1, 0, nullptr, 0},
	{ZQ_OPTION_INT, "-count", "count", "Count", "many", offsetof(BadRecord, count), -1, 0, nullptr, 0},
	{ZQ_OPTION_STRING, "-last", "last", "Last", "three", offsetof(BadRecord, last), -1, 0, nullptr, 0},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, -1, -1, 0, nullptr, 0},
};

/*
 * zqtest::optbad: initializes a record from badTemplate; on failure the
 * message stays and the result is the values set before the failure.
 */
int OptBadCmd(void *, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    Zq_Window *main = Zq_MainWindow(interp);
    if (main == nullptr) {
	return TCL_ERROR;
    }
    // The braces zero the slots, so those that initialization doesn't reach are null both for the
    // loop and for the freeing below.
    BadRecord record{};
    Zq_OptionTable *table = Zq_CreateOptionTable(interp, badTemplate);
    int code = Zq_InitOptions(interp, &record, table, main);
    Tcl_Obj *message = Tcl_GetObjResult(interp);
    Tcl_Obj *result = Tcl_NewListObj(0, nullptr);
    Tcl_ListObjAppendElement(nullptr, result, Tcl_NewIntObj(code));
    // The list takes a reference to the message, which keeps it alive when Tcl_SetObjResult below
    // replaces the interpreter's result.
    Tcl_ListObjAppendElement(nullptr, result, message);
    for (Tcl_Obj *slot : {record.first, record.count, record.last}) {
	Tcl_ListObjAppendElement(nullptr, result, slot ? slot : Str(nullptr));
    }
    // Only after the loop, since this clears the slots; the list holds its own references to the
    // values.
    Zq_FreeConfigOptions(&record, table, main);
    Zq_DeleteOptionTable(table);
    Tcl_SetObjResult(interp, result);
    // The command itself succeeds although the initialization failed, and the script gets that
    // code as the first element.
    return TCL_OK;
}

// The script names under which the procedures above can be called; optrec in turn creates one
// further command per record.
ZqTestCommand optbad("::zqtest::optbad", OptBadCmd);
ZqTestCommand optrec("::zqtest::optrec", OptRecCreateCmd);
ZqTestCommand optspec("::zqtest::optspec", OptSpecCmd);
ZqTestCommand colorcount("::zqtest::colorcount", ColorCountCmd);
ZqTestCommand setdepth("::zqtest::setdepth", SetDepthCmd);

} // namespace
