/*
 * options.cc --
 *
 *	Test commands for the option database, argument-table parsing and the
 *	focus rings: stand-in child windows that take part in option lookups,
 *	a driver for Zq_ParseArgv, and focus rings drawn into a pixmap.
 */

#include "zqIntDecls.h"
#include "core/window.h"
#include "internal.h"
#include "registry.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

/* ---------------------------------------------------------------------- */
/* Stand-in windows: records with a name, class and parent, no X window.   */

std::map<std::string, Zq_Window *> fakeWindows;

Zq_Window *FindWindow(Tcl_Interp *interp, const std::string &path)
{
    auto it = fakeWindows.find(path);
    if (it != fakeWindows.end()) {
	return it->second;
    }
    Zq_Window *main = Zq_MainWindow(interp);
    if (main != nullptr && path == ".") {
	return main;
    }
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("no stand-in window \"%s\"", path.c_str()));
    return nullptr;
}

int CreateFake(Tcl_Interp *interp, const std::string &path, const char *className)
{
    size_t dot = path.rfind('.');
    // The last dot splits the parent from the name: ".a.b" has dot 2, parent ".a" and name "b",
    // while ".a" has dot 0 and parent ".". A path ending in a dot has no name and is refused, as
    // is one already in use. Since path[0] must be a dot, rfind has found one whenever the other
    // tests pass.
    if (path.size() < 2 || path[0] != '.' || dot == path.size() - 1
	    || fakeWindows.count(path)) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("bad stand-in path", -1));
	return TCL_ERROR;
    }
    Zq_Window *parent = FindWindow(interp, dot == 0 ? "." : path.substr(0, dot));
    if (parent == nullptr) {
	return TCL_ERROR;
    }
    // Only the record is made. The links, names and class that an option lookup needs are filled
    // in by hand below.
    Zq_Window *win = ZqAllocWindow(parent->dispPtr, parent->screenNum, parent);
    win->parentPtr = parent;
    win->mainPtr = parent->mainPtr;
    win->nameUid = Zq_GetUid(path.substr(dot + 1).c_str());
    win->classUid = Zq_GetUid(className);
    // The record gets its own copy of the path, with one more byte for the closing null;
    // DestroyFake frees it.
    win->pathName = static_cast<char *>(Tcl_Alloc(path.size() + 1));
    std::memcpy(win->pathName, path.c_str(), path.size() + 1);
    fakeWindows[path] = win;
    return TCL_OK;
}

void DestroyFake(Zq_Window *win)
{
    // The option database must drop the window while its record is still whole. The map entry goes
    // next, because its key is read from pathName, and only then can the path and the record be
    // freed.
    ZqOptionDeadWindow(win);
    fakeWindows.erase(win->pathName);
    Tcl_Free(win->pathName);
    ZQ_INTERNAL(ZqFreeWindowRecord)
    (win);
}

/*
 * zqtest::optwin create path class | get path name ?class? |
 *	setclass path class | destroy path | level path |
 *	add path pattern value priority (Zq_AddOption with any number)
 */
int OptwinCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "subcommand path ?arg ...?");
	return TCL_ERROR;
    }
    std::string sub = Tcl_GetString(objv[1]);
    std::string path = Tcl_GetString(objv[2]);
    if (sub == "create" && objc == 4) {
	return CreateFake(interp, path, Tcl_GetString(objv[3]));
    }
    Zq_Window *win = FindWindow(interp, path);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    if (sub == "get" && (objc == 4 || objc == 5)) {
	Zq_Uid value = Zq_GetOption(win, Tcl_GetString(objv[3]),
		objc == 5 ? Tcl_GetString(objv[4]) : nullptr);
	// A lookup that finds nothing gives an empty string, which a script cannot tell from an option
	// whose value is empty.
	Tcl_SetObjResult(interp, Tcl_NewStringObj(value ? value : "", -1));
	return TCL_OK;
    }
    if (sub == "setclass" && objc == 4) {
	Zq_SetClass(win, Tcl_GetString(objv[3]));
	return TCL_OK;
    }
    int priority = 0;
    // A priority that is no integer makes the condition false, so the call ends in the general
    // message at the bottom.
    if (sub == "add" && objc == 6
	    && Tcl_GetIntFromObj(interp, objv[5], &priority) == TCL_OK) {
	Zq_AddOption(win, Tcl_GetString(objv[3]), Tcl_GetString(objv[4]), priority);
	return TCL_OK;
    }
    if (sub == "level" && objc == 3) {
	Tcl_SetObjResult(interp, Tcl_NewWideIntObj(win->optionLevel));
	return TCL_OK;
    }
    // FindWindow also accepts ".", so the count test keeps the real main window from being
    // destroyed here.
    if (sub == "destroy" && objc == 3 && fakeWindows.count(path)) {
	DestroyFake(win);
	return TCL_OK;
    }
    Tcl_SetObjResult(interp, Tcl_NewStringObj("bad optwin use", -1));
    return TCL_ERROR;
}

/* ---------------------------------------------------------------------- */
/* Zq_ParseArgv                                                            */

/* Where one table row stores what it finds. */
struct RowSlot {
    // The table row points at this string's characters, so the slot must stay in place, unchanged,
    // while the table is in use.
    std::string key;
    std::string type;
    // Holds the starting value for int and rest rows, and afterwards whatever the parser left
    // there.
    int intValue = 0;
    double doubleValue = 0.0;
    // Not owned by the slot; BuildRow sets it to a Uid or to null.
    const char *stringValue = nullptr;
    std::string calls; /* what the procedures were given */
    std::string src;   /* pattern or value words of option rows */
    std::string dst;
};

/* A FUNC row: uses the next argument when it begins with "+". */
int FuncRow(void *dst, const char *key, const char *next)
{
    auto *slot = static_cast<RowSlot *>(dst);
    // Each call adds to the log. With key "-f" and next "+x" it gains "-f(+x)" and the result is
    // 1; with next "y" it gains "-f(y)" and the result is 0; with no argument left it gains
    // "-f(NULL)".
    slot->calls += std::string(key) + "(" + (next ? next : "NULL") + ")";
    return next != nullptr && next[0] == '+';
}

/* A GENFUNC row: uses one argument; the argument "fail" is an error. */
Tcl_Size GenFuncRow(void *dst, Tcl_Interp *interp, const char *key,
	Tcl_Size argc, const char **argv)
{
    auto *slot = static_cast<RowSlot *>(dst);
    // The log shows how many arguments were left and which was taken: key "-g" with the arguments
    // a and b adds "-g/2=a". With none left it adds "-g/0" and nothing is consumed.
    slot->calls += std::string(key) + "/" + std::to_string(argc);
    if (argc == 0) {
	return 0;
    }
    if (std::strcmp(argv[0], "fail") == 0) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("genfunc refused", -1));
	return -1;
    }
    slot->calls += std::string("=") + argv[0];
    // Closes the gap left by the argument taken: {a, b} becomes {b}, and the returned count falls
    // from 2 to 1.
    for (Tcl_Size i = 1; i < argc; i++) {
	argv[i - 1] = argv[i];
    }
    return argc - 1;
}

struct TypeName {
    const char *name;
    int type;
};

// Maps the type words of a row to the parser's constants. "help" and "heading" share one constant;
// BuildRow tells them apart by the word kept in the slot and gives a heading a null key.
const TypeName typeNames[] = {
	{"constant", ZQ_ARGV_CONSTANT},
	{"int", ZQ_ARGV_INT},
	{"string", ZQ_ARGV_STRING},
	{"uid", ZQ_ARGV_UID},
	{"rest", ZQ_ARGV_REST},
	{"float", ZQ_ARGV_FLOAT},
	{"func", ZQ_ARGV_FUNC},
	{"genfunc", ZQ_ARGV_GENFUNC},
	{"help", ZQ_ARGV_HELP},
	{"heading", ZQ_ARGV_HELP},
	{"constopt", ZQ_ARGV_CONST_OPTION},
	{"optvalue", ZQ_ARGV_OPTION_VALUE},
	{"optnamevalue", ZQ_ARGV_OPTION_NAME_VALUE},
	{"bogus", 99},
};

/* Fills one table row from {key type ?arg ...?}. */
int BuildRow(Tcl_Interp *interp, Tcl_Obj *spec, RowSlot &slot, Zq_ArgvInfo &row)
{
    Tcl_Size n = 0;
    Tcl_Obj **words = nullptr;
    if (Tcl_ListObjGetElements(interp, spec, &n, &words) != TCL_OK || n < 2) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("row: key type ?arg?", -1));
	return TCL_ERROR;
    }
    slot.key = Tcl_GetString(words[0]);
    slot.type = Tcl_GetString(words[1]);
    const char *arg = n > 2 ? Tcl_GetString(words[2]) : nullptr;
    // The type -1 means "not found yet" and is tested after the search. The slot itself is the
    // default destination, which func and genfunc rows keep, because their procedures cast dst
    // back to a RowSlot.
    row = Zq_ArgvInfo{nullptr, -1, nullptr, &slot, n > 3 ? Tcl_GetString(words[3]) : "help text"};
    for (const TypeName &t : typeNames) {
	if (slot.type == t.name) {
	    row.type = t.type;
	}
    }
    if (row.type < 0) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("unknown row type %s", slot.type.c_str()));
	return TCL_ERROR;
    }
    // The row borrows the characters of the slot's key, so the slot must outlive the table.
    row.key = slot.type == "heading" ? nullptr : slot.key.c_str();
    if (slot.type == "constant" || slot.type == "int" || slot.type == "rest") {
	row.dst = &slot.intValue;
	// For int and rest rows the argument is a preset, which shows in the report if the parser does
	// not store anything.
	if (arg && Tcl_GetInt(interp, arg, &slot.intValue) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (slot.type == "constant") {
	    // A constant row carries its number in the src pointer itself. The slot is then set back
	    // to 0, so for {-c constant 5} a reported 5 can only have been stored by the parser, not
	    // left over from reading the row.
	    row.src = reinterpret_cast<void *>(static_cast<intptr_t>(slot.intValue));
	    slot.intValue = 0;
	}
    } else if (slot.type == "float") {
	row.dst = &slot.doubleValue;
	if (arg && Tcl_GetDouble(interp, arg, &slot.doubleValue) != TCL_OK) {
	    return TCL_ERROR;
	}
    } else if (slot.type == "string" || slot.type == "uid") {
	row.dst = &slot.stringValue;
	// Without an argument the pointer starts as null, which SlotValue reports as "NULL".
	slot.stringValue = arg ? Zq_GetUid(arg) : nullptr;
    } else if (slot.type == "func") {
	row.src = reinterpret_cast<void *>(FuncRow);
    } else if (slot.type == "genfunc") {
	row.src = reinterpret_cast<void *>(GenFuncRow);
    } else if (slot.type == "heading") {
	row.help = arg ? arg : "";
    } else if (slot.type == "constopt" || slot.type == "optvalue") {
	// The third word becomes dst and the fourth src. Both are copied into the slot, so the row's
	// pointers depend on the slot and not on the Tcl list. The fourth word was also taken as help
	// text above, so help is set again below.
	slot.dst = arg ? arg : "";
	slot.src = n > 3 ? Tcl_GetString(words[3]) : "";
	row.dst = const_cast<char *>(slot.dst.c_str());
	row.src = const_cast<char *>(slot.src.c_str());
	row.help = "option row";
    }
    return TCL_OK;
}

// Picks the field that BuildRow made the row's destination. Types not named here report the log of
// procedure calls, which is empty when no procedure ran.
Tcl_Obj *SlotValue(const RowSlot &slot)
{
    if (slot.type == "constant" || slot.type == "int" || slot.type == "rest") {
	return Tcl_NewIntObj(slot.intValue);
    }
    if (slot.type == "float") {
	return Tcl_NewDoubleObj(slot.doubleValue);
    }
    if (slot.type == "string" || slot.type == "uid") {
	return Tcl_NewStringObj(slot.stringValue ? slot.stringValue : "NULL", -1);
    }
    return Tcl_NewStringObj(slot.calls.c_str(), -1);
}

int ParseFlags(Tcl_Interp *interp, Tcl_Obj *list, int &flags)
{
    static const TypeName flagNames[] = {
	    {"noDefaults", ZQ_ARGV_NO_DEFAULTS},
	    {"noLeftovers", ZQ_ARGV_NO_LEFTOVERS},
	    {"noAbbrev", ZQ_ARGV_NO_ABBREV},
	    {"dontSkip", ZQ_ARGV_DONT_SKIP_FIRST_ARG},
    };
    Tcl_Size n = 0;
    Tcl_Obj **words = nullptr;
    if (Tcl_ListObjGetElements(interp, list, &n, &words) != TCL_OK) {
	return TCL_ERROR;
    }
    for (Tcl_Size i = 0; i < n; i++) {
	int index = 0;
	if (Tcl_GetIndexFromObjStruct(interp, words[i], flagNames, sizeof(TypeName),
		    "flag", 0, &index)
		!= TCL_OK) {
	    return TCL_ERROR;
	}
	// Bits are only added, so the caller must set flags beforehand; ParseArgvCmd starts from 0,
	// and an empty list leaves it at that.
	flags |= flagNames[index].type;
    }
    return TCL_OK;
}

/*
 * zqtest::parseArgv ?-flags list? ?-window? table words
 *	Runs Zq_ParseArgv (on the main window with -window) and returns a
 *	dict: code, result, errorcode, argc, argv, and each row's value.
 */
int ParseArgvCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    int flags = 0;
    bool useWindow = false;
    Tcl_Size i = 1;
    // The bound keeps the last two words for the table and the words to parse. "-flags" needs one
    // more word for its list: in "cmd -flags {} t w" objc is 5, i goes from 1 to 3 and the loop
    // stops with two words left. An unknown option ends the loop early, and the count test below
    // then reports the usage.
    for (; i + 2 < objc; i++) {
	std::string opt = Tcl_GetString(objv[i]);
	if (opt == "-flags" && i + 3 < objc) {
	    if (ParseFlags(interp, objv[++i], flags) != TCL_OK) {
		return TCL_ERROR;
	    }
	} else if (opt == "-window") {
	    useWindow = true;
	} else {
	    break;
	}
    }
    if (objc - i != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "?-flags list? ?-window? table words");
	return TCL_ERROR;
    }
    Tcl_Size numRows = 0, numWords = 0;
    Tcl_Obj **rows = nullptr, **words = nullptr;
    if (Tcl_ListObjGetElements(interp, objv[i], &numRows, &rows) != TCL_OK
	    || Tcl_ListObjGetElements(interp, objv[i + 1], &numWords, &words) != TCL_OK) {
	return TCL_ERROR;
    }
    // Slots are allocated one by one because table rows hold pointers into them; the vector may
    // move its elements as it grows, but the slots themselves stay put.
    std::vector<std::unique_ptr<RowSlot>> slots;
    std::vector<Zq_ArgvInfo> table;
    for (Tcl_Size r = 0; r < numRows; r++) {
	slots.push_back(std::make_unique<RowSlot>());
	table.emplace_back();
	if (BuildRow(interp, rows[r], *slots.back(), table.back()) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    // The parser is given no row count, so this row marks the end of the table.
    table.push_back(Zq_ArgvInfo{nullptr, ZQ_ARGV_END, nullptr, nullptr, nullptr});
    std::vector<const char *> argv;
    for (Tcl_Size w = 0; w < numWords; w++) {
	argv.push_back(Tcl_GetString(words[w]));
    }
    // Keeps the usual C form of an argument vector, with a null after the last word. The
    // "terminated" entry below checks that the parser still leaves one after the words it returns.
    argv.push_back(nullptr);
    Tcl_Size argc = numWords;
    Zq_Window *win = useWindow ? Zq_MainWindow(interp) : nullptr;

    // Clears anything left by the steps above, so that the reported result comes from the parser
    // alone.
    Tcl_ResetResult(interp);
    // Both argc and the argv array are changed in place: afterwards they describe the words that
    // were not consumed.
    int code = Zq_ParseArgv(interp, win, &argc, argv.data(), table.data(), flags);
    Tcl_Obj *dict = Tcl_NewDictObj();
    auto put = [dict](const char *key, Tcl_Obj *value) {
	Tcl_DictObjPut(nullptr, dict, Tcl_NewStringObj(key, -1), value);
    };
    put("code", Tcl_NewIntObj(code));
    // The dict takes its own reference to the result object, so resetting the interpreter further
    // down does not empty this entry.
    put("result", Tcl_GetObjResult(interp));
    if (code != TCL_OK) {
	Tcl_Obj *options = Tcl_GetReturnOptions(interp, code);
	Tcl_Obj *errorCode = nullptr;
	Tcl_Obj *key = Tcl_NewStringObj("-errorcode", -1);
	Tcl_DictObjGet(nullptr, options, key, &errorCode);
	// The value belongs to the options dict, so it must be stored, and thereby referenced, before
	// that dict is released below.
	put("errorcode", errorCode ? errorCode : Tcl_NewObj());
	Tcl_DecrRefCount(key);
	Tcl_DecrRefCount(options);
    } else {
	Tcl_Obj *rest = Tcl_NewListObj(0, nullptr);
	for (Tcl_Size w = 0; w < argc; w++) {
	    Tcl_ListObjAppendElement(nullptr, rest, Tcl_NewStringObj(argv[w], -1));
	}
	put("argc", Tcl_NewWideIntObj(argc));
	put("argv", rest);
	put("terminated", Tcl_NewBooleanObj(argv[argc] == nullptr));
    }
    for (const auto &slot : slots) {
	static const std::string storing[] = {"constant", "int", "string", "uid",
		"rest", "float", "func", "genfunc"};
	// Help, heading, option and bogus rows have no value to report. The others are stored under
	// their own key in the same dict as "code" and "argv", so a table needs distinct keys that do
	// not clash with those names.
	if (std::find(std::begin(storing), std::end(storing), slot->type)
		!= std::end(storing)) {
	    put(slot->key.c_str(), SlotValue(*slot));
	}
    }
    Tcl_ResetResult(interp);
    Tcl_SetObjResult(interp, dict);
    // A parse error is data here: the command itself succeeds and the script reads the outcome
    // from "code".
    return TCL_OK;
}

/* ---------------------------------------------------------------------- */
/* Focus rings                                                             */

/*
 * zqtest::focusRing winW winH pixW pixH width pad
 *	Gives "." the size winW x winH for the call, draws its focus ring
 *	(Zq_DrawFocusHighlight when pad is -1, else the inset form) into a
 *	cleared pixmap of pixW x pixH and returns the rows as strings of "#"
 *	(drawn) and "." (not drawn).
 */
int FocusRingCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    int v[6];
    if (objc != 7) {
	Tcl_WrongNumArgs(interp, 1, objv, "winW winH pixW pixH width pad");
	return TCL_ERROR;
    }
    for (int i = 0; i < 6; i++) {
	if (Tcl_GetIntFromObj(interp, objv[i + 1], &v[i]) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    Zq_Window *main = Zq_MainWindow(interp);
    if (main == nullptr) {
	return TCL_ERROR;
    }
    // The pixmap is created from the window's X id, so the window must exist on the server first.
    Zq_MakeWindowExist(main);
    Display *display = main->display;
    Pixmap pixmap = XCreatePixmap(display, main->window, static_cast<unsigned>(v[2]),
	    static_cast<unsigned>(v[3]), static_cast<unsigned>(main->depth));
    XGCValues values;
    values.foreground = 0;
    GC gc = XCreateGC(display, pixmap, GCForeground, &values);
    // A new pixmap has undefined contents. Filling it with 0 and then drawing with 1 makes every
    // nonzero pixel one that the ring has touched.
    XFillRectangle(display, pixmap, gc, 0, 0, static_cast<unsigned>(v[2]),
	    static_cast<unsigned>(v[3]));
    XSetForeground(display, gc, 1);
    // Only the size in the record is changed, with no request to resize the window. There must be
    // no return between here and the restore below, or "." would keep a false size.
    XWindowChanges saved = main->changes;
    main->changes.width = v[0];
    main->changes.height = v[1];
    // Any negative pad chooses the plain form; 0 already selects the inset one.
    if (v[5] < 0) {
	Zq_DrawFocusHighlight(main, gc, v[4], pixmap);
    } else {
	ZqDrawInsetFocusHighlight(main, gc, v[4], pixmap, v[5]);
    }
    main->changes = saved;
    // XGetImage waits for the server's reply, and requests on one connection are handled in order,
    // so the drawing is finished by the time it is read.
    XImage *image = XGetImage(display, pixmap, 0, 0, static_cast<unsigned>(v[2]),
	    static_cast<unsigned>(v[3]), AllPlanes, ZPixmap);
    Tcl_Obj *rows = Tcl_NewListObj(0, nullptr);
    for (int y = 0; y < v[3]; y++) {
	// Each row of v[2] pixels becomes one string: a ring of width 1 that fills a 4 x 3 pixmap
	// reads "####", "#..#", "####".
	std::string row;
	for (int x = 0; x < v[2]; x++) {
	    row += XGetPixel(image, x, y) ? '#' : '.';
	}
	Tcl_ListObjAppendElement(nullptr, rows, Tcl_NewStringObj(row.c_str(), -1));
    }
    XDestroyImage(image);
    XFreeGC(display, gc);
    XFreePixmap(display, pixmap);
    Tcl_SetObjResult(interp, rows);
    return TCL_OK;
}

// These objects are the only places that refer to the three command procedures, so a new command
// in this file needs one as well.
ZqTestCommand focusRing("::zqtest::focusRing", FocusRingCmd);
ZqTestCommand optwin("::zqtest::optwin", OptwinCmd);
ZqTestCommand parseArgv("::zqtest::parseArgv", ParseArgvCmd);

} // namespace
