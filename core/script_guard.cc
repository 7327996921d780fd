/*
 * script_guard.cc --
 *
 *	Runs scripts, variable accesses, class loads and event loops for C
 *	code while holding what the caller uses afterwards.
 */

#include "script_guard.h"
#include "class_library.h"
#include "errors.h"

#include <string>

// Each call is forwarded to one Tcl or toolkit function while the hold members set up here last,
// so the caller can ask afterwards what survived. KeepResult, when called before the scripts,
// parks the interpreter's state in saved_ for the destructor to settle. ZqMakeWindowExistFor wraps
// a short-lived guard for commands that need only a yes or no.
ZqScriptGuard::ZqScriptGuard(Tcl_Interp *interp, Zq_Window *win, void *record)
    : interp_(interp), win_(win), holdInterp_(interp), holdWindow_(win), holdRecord_(record)
{
}

// This body runs before the hold members are destroyed, so interp_ can still be read here even if
// a script deleted the interpreter.
ZqScriptGuard::~ZqScriptGuard()
{
    if (saved_ == nullptr) {
	return;
    }
    /* A deleted interpreter gets nothing back: its state is only dropped. */
    if (InterpAlive()) {
	// Restoring also frees the saved state, so each branch consumes saved_ exactly once.
	Tcl_RestoreInterpState(interp_, saved_);
    } else {
	Tcl_DiscardInterpState(saved_);
    }
}

void ZqScriptGuard::KeepResult()
{
    // Only the first call saves: a second save would leak the first state and keep a later
    // script's result instead.
    if (saved_ == nullptr) {
	saved_ = Tcl_SaveInterpState(interp_, TCL_OK);
    }
}

int ZqScriptGuard::Eval(Tcl_Obj *script, int flags)
{
    ZqObjRef hold(script);
    return Tcl_EvalObjEx(interp_, script, flags);
}

int ZqScriptGuard::Eval(const char *script, Tcl_Size length, int flags)
{
    // No reference can hold plain bytes, so the caller keeps them in place while the script runs.
    return Tcl_EvalEx(interp_, script, length, flags);
}

int ZqScriptGuard::EvalWords(Tcl_Size objc, Tcl_Obj *const objv[], int flags)
{
    return Tcl_EvalObjv(interp_, objc, objv, flags);
}

Tcl_Obj *ZqScriptGuard::GetVar(Tcl_Obj *name, Tcl_Obj *element, int flags)
{
    ZqObjRef holdName(name), holdElement(element);
    return Tcl_ObjGetVar2(interp_, name, element, flags);
}

Tcl_Obj *ZqScriptGuard::GetVar(const char *name, const char *element, int flags)
{
    return Tcl_GetVar2Ex(interp_, name, element, flags);
}

Tcl_Obj *ZqScriptGuard::SetVar(Tcl_Obj *name, Tcl_Obj *element, Tcl_Obj *value, int flags)
{
    ZqObjRef holdName(name), holdElement(element), holdValue(value);
    return Tcl_ObjSetVar2(interp_, name, element, value, flags);
}

Tcl_Obj *ZqScriptGuard::SetVar(const char *name, const char *element, Tcl_Obj *value,
	int flags)
{
    ZqObjRef holdValue(value);
    return Tcl_SetVar2Ex(interp_, name, element, value, flags);
}

int ZqScriptGuard::UnsetVar(const char *name, const char *element, int flags)
{
    return Tcl_UnsetVar2(interp_, name, element, flags);
}

void ZqScriptGuard::LoadClass(const char *tag)
{
    ZqLoadClassLibrary(interp_, tag);
}

int ZqScriptGuard::SourceLibrary(const char *file)
{
    return ZqSourceLibraryScript(interp_, file);
}

void ZqScriptGuard::SetClass(const char *className)
{
    Zq_SetClass(win_, className);
}

int ZqScriptGuard::DoOneEvent(int flags)
{
    return Tcl_DoOneEvent(flags);
}

void ZqScriptGuard::DeleteCommand(Tcl_Command command)
{
    Tcl_DeleteCommandFromToken(interp_, command);
}

void ZqScriptGuard::MakeWindowExist()
{
    Zq_MakeWindowExist(win_);
}

Zq_Image ZqScriptGuard::GetImage(const char *name, Zq_ImageChangedProc *changeProc,
	void *clientData)
{
    return Zq_GetImage(interp_, win_, name, changeProc, clientData);
}

void ZqScriptGuard::RedrawImage(Zq_Image image, int imageX, int imageY, int width,
	int height, Drawable drawable, int drawableX, int drawableY)
{
    Zq_RedrawImage(image, imageX, imageY, width, height, drawable, drawableX, drawableY);
}

void ZqScriptGuard::ReportError(int code, const char *context)
{
    // Any code but TCL_OK goes on to the report, a stray TCL_BREAK as well as TCL_ERROR.
    if (code == TCL_OK || !InterpAlive()) {
	return;
    }
    if (context) {
	Tcl_AddErrorInfo(interp_, context);
    }
    ZqBackgroundError(interp_, code);
}

bool ZqMakeWindowExistFor(Tcl_Interp *interp, Zq_Window *win)
{
    // Copied first, since the error message needs the path after bindings may have destroyed the
    // window.
    std::string path = win->pathName ? win->pathName : "";
    ZqScriptGuard guard(interp, win);
    guard.MakeWindowExist();
    // Only the window is tested, so true can come back with the interpreter already deleted.
    if (guard.WindowAlive()) {
	return true;
    }
    ZqSetError(interp, {"ZQ", "LOOKUP", "WINDOW", path.c_str()}, "bad window path name \"%s\"",
	    path.c_str());
    return false;
}
