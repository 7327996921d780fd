/*
 * config_legacy.cc --
 *
 *	zqtest::cfgrec: a record configured through table-driven rows of
 *	every value type, attached to the main window.
 */

#include "zqIntDecls.h"
#include "registry.h"

#include <cstddef>
#include <cstring>
#include <string>

namespace {

// Creates records whose fields Zq_ConfigureWidget fills from one table, cfgSpecs, and gives each
// record a Tcl command to change and read them. CfgRecCreateCmd zeroes a record, applies the
// table, and only after success registers CfgRecordCmd with the record as its client data.
// DeleteCfgRecord is the delete procedure of that command and also the cleanup after a failed
// creation. The table finds fields by byte offset, so a field and its row must agree in type.
// CfgNullCmd runs the same table with a null window.
struct CfgRecord {
    // Set by hand at creation, not by a table row; DeleteCfgRecord takes the display from it.
    Zq_Window *win;
    int boolean;
    int integer;
    double dbl;
    char *string;
    Tcl_Obj *stringObj;
    Zq_Uid uid;
    ZqColor *background;
    ZqColor *foreground;
    Zq_Font font;
    Pixmap bitmap;
    Zq_3DBorder border;
    int relief;
    Zq_Cursor cursor;
    Zq_Cursor activeCursor;
    int justify;
    int anchor;
    int cap;
    int join;
    int pixels;
    Tcl_Obj *padObj;
    double mm;
    Zq_Window *window;
    int custom;
    int width;
    // Filled through the row without an option name that comes right after -width.
    int width2;
    char *fillColor;
    char *fillRule;
    char *fill;
    int extra;
    int scratch;
    // A Tcl_Obj pointer although its row has type INT, because that row carries ZQ_CONFIG_OBJS.
    Tcl_Obj *scratchObj;
    int noDefault;
};

// Stores the number only after both checks pass, so a refused value such as "5" leaves the field
// as it was. The field is found as record plus offset, so this works for any int field whose row
// names evenOption.
int EvenParse(void *, Tcl_Interp *interp, Zq_Window *, const char *value, char *record,
	Tcl_Size offset)
{
    int n;
    if (Tcl_GetInt(interp, value, &n) != TCL_OK) {
	return TCL_ERROR;
    }
    // Comparing with 0 and not with 1 also catches negative odd numbers: -3 % 2 is -1 in C++.
    if (n % 2 != 0) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("expected an even number but got \"%d\"", n));
	return TCL_ERROR;
    }
    *reinterpret_cast<int *>(record + offset) = n;
    return TCL_OK;
}

/* Prints into memory the caller must free, to exercise the free procedure. */
const char *EvenPrint(void *, Zq_Window *, char *record, Tcl_Size offset, Tcl_FreeProc **freeProc)
{
    // The prefix makes the printed text differ from the parsed one: a field set from "4" prints as
    // "even:4", which EvenParse would not accept back.
    std::string text = "even:" + std::to_string(*reinterpret_cast<int *>(record + offset));
    // The std::string dies at return, so the text must be copied. Tcl_Alloc matches the
    // TCL_DYNAMIC set below, and the extra byte holds the final null: "even:4" takes 7 bytes.
    char *copy = static_cast<char *>(Tcl_Alloc(text.size() + 1));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    *freeProc = TCL_DYNAMIC;
    return copy;
}

// Both procedures treat the field at the row's offset as an int, so a row that names this option
// must point at one.
const Zq_CustomOption evenOption = {EvenParse, EvenPrint, nullptr};

// Used by the table only and undefined again after it. offsetof needs a standard-layout type,
// which CfgRecord is as long as it holds plain public members.
#define F(f) offsetof(CfgRecord, f)

// The ZQ_CONFIG_END row must stay last, since no count goes with the table. Rows flagged
// ZQ_CONFIG_OBJS (-stringobj, -padobj, -objsint) point at Tcl_Obj * fields whatever their value
// type. The two -foreground rows share one field and differ in their colour and mono flags; -bd
// has no field and leads to -borderwidth through the name borderWidth.
const Zq_ConfigSpec cfgSpecs[] = {
	{ZQ_CONFIG_BOOLEAN, "-boolean", "boolean", "Boolean", "1", F(boolean), 0, nullptr},
	{ZQ_CONFIG_INT, "-int", "int", "Int", "7", F(integer), 0, nullptr},
	{ZQ_CONFIG_DOUBLE, "-double", "double", "Double", "2.5", F(dbl), 0, nullptr},
	{ZQ_CONFIG_STRING, "-string", "string", "String", "hello", F(string), ZQ_CONFIG_NULL_OK, nullptr},
	{ZQ_CONFIG_STRING, "-stringobj", "stringObj", "StringObj", "obj", F(stringObj), ZQ_CONFIG_OBJS, nullptr},
	{ZQ_CONFIG_UID, "-uid", "uid", "Uid", "uid", F(uid), ZQ_CONFIG_NULL_OK, nullptr},
	{ZQ_CONFIG_COLOR, "-background", "background", "Background", "#112233", F(background), 0, nullptr},
	{ZQ_CONFIG_COLOR, "-foreground", "foreground", "Foreground", "black", F(foreground), ZQ_CONFIG_COLOR_ONLY, nullptr},
	{ZQ_CONFIG_COLOR, "-foreground", "foreground", "Foreground", "white", F(foreground), ZQ_CONFIG_MONO_ONLY, nullptr},
	{ZQ_CONFIG_FONT, "-font", "font", "Font", "fixed", F(font), 0, nullptr},
	{ZQ_CONFIG_BITMAP, "-bitmap", "bitmap", "Bitmap", "", F(bitmap), ZQ_CONFIG_NULL_OK, nullptr},
	{ZQ_CONFIG_BORDER, "-border", "border", "Border", "gray", F(border), 0, nullptr},
	{ZQ_CONFIG_RELIEF, "-relief", "relief", "Relief", "raised", F(relief), 0, nullptr},
	{ZQ_CONFIG_CURSOR, "-cursor", "cursor", "Cursor", "", F(cursor), ZQ_CONFIG_NULL_OK, nullptr},
	{ZQ_CONFIG_ACTIVE_CURSOR, "-activecursor", "activeCursor", "Cursor", "arrow", F(activeCursor), 0, nullptr},
	{ZQ_CONFIG_JUSTIFY, "-justify", "justify", "Justify", "left", F(justify), 0, nullptr},
	{ZQ_CONFIG_ANCHOR, "-anchor", "anchor", "Anchor", "center", F(anchor), 0, nullptr},
	{ZQ_CONFIG_SYNONYM, "-bd", "borderWidth", nullptr, nullptr, 0, 0, nullptr},
	{ZQ_CONFIG_CAP_STYLE, "-capstyle", "capStyle", "CapStyle", "butt", F(cap), 0, nullptr},
	{ZQ_CONFIG_JOIN_STYLE, "-joinstyle", "joinStyle", "JoinStyle", "miter", F(join), 0, nullptr},
	{ZQ_CONFIG_PIXELS, "-borderwidth", "borderWidth", "BorderWidth", "2", F(pixels), 0, nullptr},
	{ZQ_CONFIG_PIXELS, "-padobj", "padObj", "PadObj", "", F(padObj), ZQ_CONFIG_OBJS | ZQ_CONFIG_NULL_OK, nullptr},
	{ZQ_CONFIG_MM, "-mm", "mm", "Mm", "1c", F(mm), 0, nullptr},
	{ZQ_CONFIG_WINDOW, "-window", "window", "Window", "", F(window), ZQ_CONFIG_NULL_OK, nullptr},
	{ZQ_CONFIG_CUSTOM, "-custom", "custom", "Custom", "4", F(custom), 0, &evenOption},
	{ZQ_CONFIG_INT, "-width", "width", "Width", "10", F(width), 0, nullptr},
	{ZQ_CONFIG_INT, nullptr, nullptr, nullptr, nullptr, F(width2), 0, nullptr},
	{ZQ_CONFIG_STRING, "-fillcolor", "fillColor", "FillColor", "", F(fillColor), ZQ_CONFIG_NULL_OK, nullptr},
	{ZQ_CONFIG_STRING, "-fillrule", "fillRule", "FillRule", "evenodd", F(fillRule), 0, nullptr},
	{ZQ_CONFIG_STRING, "-fill", "fill", "Fill", "", F(fill), ZQ_CONFIG_NULL_OK, nullptr},
	{ZQ_CONFIG_INT, "-extra", "extra", "Extra", "5", F(extra), 0x100, nullptr},
	{ZQ_CONFIG_INT, "-objsint", nullptr, nullptr, nullptr, F(scratchObj), ZQ_CONFIG_OBJS, nullptr},
	{99, "-badtype", nullptr, nullptr, nullptr, F(scratch), 0, nullptr},
	{ZQ_CONFIG_INT, "-nodefault", "noDefault", "NoDefault", "9", F(noDefault), ZQ_CONFIG_DONT_SET_DEFAULT, nullptr},
	{ZQ_CONFIG_END, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};

#undef F

// The order matters: Zq_FreeOptions reads the fields, so the record itself goes last. win must be
// set before this can run, which is why creation fills it right after zeroing.
void DeleteCfgRecord(void *clientData)
{
    auto *r = static_cast<CfgRecord *>(clientData);
    Zq_FreeOptions(cfgSpecs, r, r->win->display, 0);
    Tcl_Free(r);
}

/* Takes a leading "-flags n" pair; returns false on a bad number. */
bool TakeFlags(Tcl_Interp *interp, Tcl_Size &objc, Tcl_Obj *const *&objv, int &flags)
{
    // Works on the caller's objc and objv through references: "-flags 4 -int 3" becomes "-int 3"
    // with flags 4. A lone "-flags" without a number is not taken and stays among the arguments.
    // Without the pair, flags keeps the caller's value.
    if (objc >= 2 && std::strcmp(Tcl_GetString(objv[0]), "-flags") == 0) {
	if (Tcl_GetIntFromObj(interp, objv[1], &flags) != TCL_OK) {
	    return false;
	}
	objc -= 2;
	objv += 2;
    }
    return true;
}

// Reads the raw fields instead of asking Zq_ConfigureValue, so it shows what configuring really
// stored. Objects held in stringObj and padObj go into the dictionary itself, not as copies.
Tcl_Obj *Fields(CfgRecord *r)
{
    Tcl_Obj *dict = Tcl_NewDictObj();
    auto put = [&](const char *key, Tcl_Obj *value) {
	Tcl_DictObjPut(nullptr, dict, Tcl_NewStringObj(key, -1), value);
    };
    // A null pointer becomes "<null>", so it can be told from an empty string.
    auto str = [](const char *s) { return Tcl_NewStringObj(s ? s : "<null>", -1); };
    put("string", str(r->string));
    put("stringobj", r->stringObj ? r->stringObj : str(nullptr));
    put("uid", str(r->uid));
    put("foreground", str(r->foreground ? Zq_NameOfColor(r->foreground) : nullptr));
    put("bitmap", Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(r->bitmap)));
    // Looks at the window, not just the record: true when the cursor in the window's attributes is
    // the one stored here, also when both are None.
    put("activeDefined", Tcl_NewBooleanObj(r->win->atts.cursor == r->activeCursor));
    put("borderwidth", Tcl_NewIntObj(r->pixels));
    put("padobj", r->padObj ? r->padObj : str(nullptr));
    put("width", Tcl_NewIntObj(r->width));
    put("width2", Tcl_NewIntObj(r->width2));
    put("extra", Tcl_NewIntObj(r->extra));
    put("noDefault", Tcl_NewIntObj(r->noDefault));
    put("window", str(r->window ? Zq_PathName(r->window) : nullptr));
    return dict;
}

/* $rec configure ?-flags n? ?args? | cget ?-flags n? name | fields */
int CfgRecordCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    auto *r = static_cast<CfgRecord *>(clientData);
    static const char *const subs[] = {"configure", "cget", "fields", nullptr};
    int sub;
    // Too few words skip the lookup, so the usage message is written here; for an unknown word
    // Tcl_GetIndexFromObj has left its own. Unique abbreviations such as "conf" are accepted.
    if (objc < 2 || Tcl_GetIndexFromObj(interp, objv[1], subs, "subcommand", 0, &sub) != TCL_OK) {
	if (objc < 2) Tcl_WrongNumArgs(interp, 1, objv, "subcommand ?arg ...?");
	return TCL_ERROR;
    }
    // The numbers tested here and below are positions in subs, so array and tests must change
    // together.
    if (sub == 2) {
	Tcl_SetObjResult(interp, Fields(r));
	return TCL_OK;
    }
    objc -= 2;
    objv += 2;
    int flags = 0;
    if (!TakeFlags(interp, objc, objv, flags)) {
	return TCL_ERROR;
    }
    if (sub == 1) {
	if (objc != 1) {
	    Tcl_SetObjResult(interp, Tcl_NewStringObj("wrong # args", -1));
	    return TCL_ERROR;
	}
	return Zq_ConfigureValue(interp, r->win, cfgSpecs, r, Tcl_GetString(objv[0]), flags);
    }
    // With at most one word left this is a query: none asks about all options, one about that
    // option. "-int 3" is two words and goes on to set the value.
    if (objc <= 1) {
	return Zq_ConfigureInfo(interp, r->win, cfgSpecs, r,
		objc == 1 ? Tcl_GetString(objv[0]) : nullptr, flags);
    }
    // ZQ_CONFIG_ARGV_ONLY limits the call to the options given; without it, defaults would be
    // applied again over values set earlier.
    return Zq_ConfigureWidget(interp, r->win, cfgSpecs, objc, objv, r,
	    flags | ZQ_CONFIG_ARGV_ONLY);
}

/* zqtest::cfgrec name ?-flags n? ?option value ...?: creation applies defaults. */
int CfgRecCreateCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "name ?-flags n? ?option value ...?");
	return TCL_ERROR;
    }
    Zq_Window *main = Zq_MainWindow(interp);
    if (main == nullptr) {
	return TCL_ERROR;
    }
    Tcl_Obj *name = objv[1];
    objc -= 2;
    objv += 2;
    int flags = 0;
    if (!TakeFlags(interp, objc, objv, flags)) {
	return TCL_ERROR;
    }
    // Must come from Tcl_Alloc, as DeleteCfgRecord passes it to Tcl_Free. Zeroing lets cleanup
    // tell fields that were filled from those that were not.
    auto *r = static_cast<CfgRecord *>(Tcl_Alloc(sizeof(CfgRecord)));
    std::memset(r, 0, sizeof(CfgRecord));
    r->win = main;
    // A failure can come after some fields were filled, so the record is released through the
    // table and no command is made.
    if (Zq_ConfigureWidget(interp, main, cfgSpecs, objc, objv, r, flags) != TCL_OK) {
	DeleteCfgRecord(r);
	return TCL_ERROR;
    }
    // From here the command owns the record: deleting or redefining the command runs
    // DeleteCfgRecord.
    Tcl_CreateObjCommand2(interp, Tcl_GetString(name), CfgRecordCmd, r, DeleteCfgRecord);
    Tcl_SetObjResult(interp, name);
    return TCL_OK;
}

/* zqtest::cfgnull: Zq_ConfigureWidget without a window. */
int CfgNullCmd(void *, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    // Zero-initialised, so r.win is null just like the window argument.
    CfgRecord r{};
    return Zq_ConfigureWidget(interp, nullptr, cfgSpecs, 0, nullptr, &r, 0);
}

ZqTestCommand cfgrec("::zqtest::cfgrec", CfgRecCreateCmd);
ZqTestCommand cfgnull("::zqtest::cfgnull", CfgNullCmd);

} // namespace
