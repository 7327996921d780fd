/*
 * selection_cmd.cc --
 *
 *	The `selection` command: clear, get, handle and own, with their
 *	options read in pairs before the positional arguments.
 */

#include "selection.h"
#include "../core/subcommand.h"

#include "errors.h"

#include <cstring>
#include <iterator>

namespace {

/* The option values of one call; null when not given. */
struct SelOptions {
    // These point at the caller's argument words and take no reference of their own, so they are
    // valid only while the command's objv is.
    Tcl_Obj *command = nullptr;
    Tcl_Obj *displayof = nullptr;
    Tcl_Obj *format = nullptr;
    Tcl_Obj *selection = nullptr;
    Tcl_Obj *type = nullptr;
};

// Tcl_GetIndexFromObjStruct reads a string pointer at the start of each row and steps by the row
// size, so name must stay the first field and a table must end with a null name.
struct OptionRow {
    const char *name;
    Tcl_Obj *SelOptions::*field;
};

/*
 * Reads option pairs from index i while the word begins with a dash; the
 * permitted options are the rows of the table. Returns the index of the
 * first positional argument, or -1 after an error.
 */
template <size_t N>
Tcl_Size ParseOptions(Tcl_Interp *interp, Tcl_Size i, Tcl_Size objc,
	Tcl_Obj *const objv[], const OptionRow (&rows)[N], SelOptions &opts)
{
    // An empty word has a NUL first and so ends the options. A positional word that begins with a
    // dash is taken for an option.
    while (i < objc && Tcl_GetString(objv[i])[0] == '-') {
	int index = 0;
	// With flags 0 a unique abbreviation such as -sel is accepted; for an unknown or ambiguous
	// option Tcl leaves its own message in the interpreter.
	if (Tcl_GetIndexFromObjStruct(interp, objv[i], rows, sizeof(OptionRow),
		    "option", 0, &index)
		!= TCL_OK) {
	    return -1;
	}
	if (i + 1 >= objc) {
	    ZqSetError(interp, {"ZQ", "SELECTION", "VALUE"}, "value for \"%s\" missing",
		    Tcl_GetString(objv[i]));
	    return -1;
	}
	// The value is stored unexamined, so it may itself begin with a dash; when an option is
	// repeated, the last value wins.
	opts.*(rows[index].field) = objv[i + 1];
	i += 2;
    }
    // For "selection get -type T -selection S", objc is 6 and i goes 2, 4, 6, so objc - i tells
    // the caller that 0 positional arguments remain.
    return i;
}

/* The window named by -displayof, or the main window. */
Zq_Window *DisplayWindow(Tcl_Interp *interp, Zq_Window *mainWin, Tcl_Obj *path)
{
    if (path == nullptr) {
	return mainWin;
    }
    return Zq_NameToWindow(interp, Tcl_GetString(path), mainWin);
}

// Only a missing name selects the fallback; a name given as an empty string is still passed on to
// be interned.
Atom AtomOr(Zq_Window *win, Tcl_Obj *name, Atom fallback)
{
    return name ? Zq_InternAtom(win, Tcl_GetString(name)) : fallback;
}

typedef int(SubCmd)(Zq_Window *mainWin, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);

int ClearCmd(Zq_Window *mainWin, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    static const OptionRow rows[] = {
	    {"-displayof", &SelOptions::displayof}, {"-selection", &SelOptions::selection},
	    {nullptr, nullptr}};
    SelOptions opts;
    Tcl_Size i = ParseOptions(interp, 2, objc, objv, rows, opts);
    if (i < 0) {
	return TCL_ERROR;
    }
    if (objc - i > 1) {
	Tcl_WrongNumArgs(interp, 2, objv, "?-option value ...?");
	return TCL_ERROR;
    }
    // A positional window takes precedence over -displayof.
    Tcl_Obj *path = i < objc ? objv[i] : opts.displayof;
    Zq_Window *win = DisplayWindow(interp, mainWin, path);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    Zq_ClearSelection(win, AtomOr(win, opts.selection, XA_PRIMARY));
    return TCL_OK;
}

/* Receive procedure of `selection get`: gathers the portions. */
int AppendPortion(void *clientData, Tcl_Interp *, const char *portion)
{
    // The length -1 makes Tcl append up to the terminating NUL, so each portion must be a
    // terminated string.
    Tcl_DStringAppend(static_cast<Tcl_DString *>(clientData), portion, -1);
    return TCL_OK;
}

int GetCmd(Zq_Window *mainWin, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    static const OptionRow rows[] = {
	    {"-displayof", &SelOptions::displayof}, {"-selection", &SelOptions::selection},
	    {"-type", &SelOptions::type}, {nullptr, nullptr}};
    SelOptions opts;
    Tcl_Size i = ParseOptions(interp, 2, objc, objv, rows, opts);
    if (i < 0) {
	return TCL_ERROR;
    }
    if (objc - i > 1) {
	Tcl_WrongNumArgs(interp, 2, objv, "?-option value ...?");
	return TCL_ERROR;
    }
    Zq_Window *win = DisplayWindow(interp, mainWin, opts.displayof);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    Tcl_Obj *typeName = i < objc ? objv[i] : opts.type;
    Atom selection = AtomOr(win, opts.selection, XA_PRIMARY);
    Atom target = AtomOr(win, typeName, XA_STRING);
    Tcl_DString text;
    Tcl_DStringInit(&text);
    // The buffer lives on this stack frame and is filled through AppendPortion, so it must stay
    // initialized until the call returns.
    int code = Zq_GetSelection(interp, win, selection, target, AppendPortion, &text);
    if (code == TCL_OK) {
	// This hands the text to the interpreter and leaves the buffer empty, so only the failure
	// branch has to free it. There the portions gathered so far are dropped and the interpreter's
	// result is left alone.
	Tcl_DStringResult(interp, &text);
    } else {
	Tcl_DStringFree(&text);
    }
    return code;
}

int HandleCmd(Zq_Window *mainWin, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    static const OptionRow rows[] = {
	    {"-format", &SelOptions::format}, {"-selection", &SelOptions::selection},
	    {"-type", &SelOptions::type}, {nullptr, nullptr}};
    SelOptions opts;
    Tcl_Size i = ParseOptions(interp, 2, objc, objv, rows, opts);
    if (i < 0) {
	return TCL_ERROR;
    }
    Tcl_Size positional = objc - i;
    // Two words are required, window and command; a third gives the type and a fourth the format.
    if (positional < 2 || positional > 4) {
	Tcl_WrongNumArgs(interp, 2, objv, "?-option value ...? window command");
	return TCL_ERROR;
    }
    Zq_Window *win = Zq_NameToWindow(interp, Tcl_GetString(objv[i]), mainWin);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    // Positional words override the options: in "selection handle -type A .w cmd B" the target is
    // B.
    Tcl_Obj *typeName = positional > 2 ? objv[i + 2] : opts.type;
    Tcl_Obj *formatName = positional > 3 ? objv[i + 3] : opts.format;
    Atom selection = AtomOr(win, opts.selection, XA_PRIMARY);
    Atom target = AtomOr(win, typeName, XA_STRING);
    Atom format = AtomOr(win, formatName, XA_STRING);
    Tcl_Size length = 0;
    const char *command = Tcl_GetStringFromObj(objv[i + 1], &length);
    // An empty command removes the handler for this selection and target instead of installing
    // one; the format plays no part in that.
    if (length == 0) {
	Zq_DeleteSelHandler(win, selection, target);
	return TCL_OK;
    }
    Zq_CreateSelHandler(win, selection, target, ZqSelScriptHandlerProc(),
	    ZqSelNewScriptHandler(interp, command, length), format);
    return TCL_OK;
}

int OwnCmd(Zq_Window *mainWin, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    static const OptionRow rows[] = {
	    {"-command", &SelOptions::command}, {"-displayof", &SelOptions::displayof},
	    {"-selection", &SelOptions::selection}, {nullptr, nullptr}};
    SelOptions opts;
    Tcl_Size i = ParseOptions(interp, 2, objc, objv, rows, opts);
    if (i < 0) {
	return TCL_ERROR;
    }
    // No positional word asks for the present owner; one or two make the named window the owner.
    Tcl_Size positional = objc - i;
    if (positional > 2) {
	Tcl_WrongNumArgs(interp, 2, objv, "?-option value ...? ?window?");
	return TCL_ERROR;
    }
    if (positional == 0) {
	Zq_Window *win = DisplayWindow(interp, mainWin, opts.displayof);
	if (win == nullptr) {
	    return TCL_ERROR;
	}
	ZqSelOwnership *o = ZqSelFindOwnership(win->dispPtr,
		AtomOr(win, opts.selection, XA_PRIMARY));
	// The result stays empty when this process has no ownership record, when the clipboard's
	// internal window is the owner, or when the owner has no path name. Scripts thus never see the
	// clipboard window as an owner.
	if (o && o->owner != ZqSelState(win->dispPtr)->clipboardWindow && o->owner->pathName) {
	    Tcl_SetObjResult(interp, Tcl_NewStringObj(o->owner->pathName, -1));
	}
	return TCL_OK;
    }
    Zq_Window *win = Zq_NameToWindow(interp, Tcl_GetString(objv[i]), mainWin);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    // This is null when neither a second word nor -command was given, and is passed on as such.
    Tcl_Obj *command = positional > 1 ? objv[i + 1] : opts.command;
    ZqSelOwnWithScript(win, AtomOr(win, opts.selection, XA_PRIMARY), interp, command);
    return TCL_OK;
}

struct SubRow {
    const char *name;
    SubCmd *proc;
};

// The null row marks the end of the table and must remain last.
const SubRow subcommands[] = {
	{"clear", ClearCmd}, {"get", GetCmd}, {"handle", HandleCmd}, {"own", OwnCmd},
	{nullptr, nullptr}};
// Four subcommands plus the end mark make 5, so adding a row fails to compile until this count is
// changed too.
static_assert(std::size(subcommands) == 5, "four subcommands and the end mark");

} // namespace

// The client data must be the application's main window; the subcommands resolve path names
// against it and fall back to it when no window is given.
int ZqSelectionCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    return ZqDispatchSubcommand(static_cast<Zq_Window *>(clientData), interp, objc, objv,
	    subcommands);
}
