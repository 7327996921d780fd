/*
 * script_guard.h --
 *
 *	The one way C code runs something that may run a script, and learns
 *	afterwards what the script left standing.
 */

#ifndef ZQ_CORE_SCRIPT_GUARD_H
#define ZQ_CORE_SCRIPT_GUARD_H

#include "obj_ref.h"
#include "preserve.h"
#include "zq.h"

/*
 * The rule. A script run from C can free anything: the window, its widget
 * record, the application, the interpreter itself. Scripts run not only
 * from an evaluation but from every variable access a trace may watch,
 * from a class file of the script library loaded on first use, from an
 * image made on demand and from an event loop. So every such call goes
 * through a guard:
 *
 *	ZqScriptGuard g(interp, win, record);
 *	int code = g.Eval(script);
 *	if (!g.WindowAlive()) return ...;
 *
 * The guard holds the interpreter, the window and the record until it
 * ends, so they can still be read after the call; it answers whether the
 * interpreter and the window survived, and the record's owner checks the
 * record's own mark (its window field, a deleted flag). Anything else read
 * before the call (a value, a child, an entry, a pointer into a list) is
 * looked up again after it. tools/check-script-calls.sh fails on such a
 * call made anywhere but here unless tools/script-calls.allow says why it
 * is harmless.
 */
class ZqScriptGuard {
public:
    /* The window and the record may be null: nothing is held for them then. */
    explicit ZqScriptGuard(Tcl_Interp *interp, Zq_Window *win = nullptr,
	    void *record = nullptr);
    ~ZqScriptGuard();
    ZqScriptGuard(const ZqScriptGuard &) = delete;
    ZqScriptGuard &operator=(const ZqScriptGuard &) = delete;

    /*
     * From now until the guard ends, the interpreter's result and error
     * state are those it had now (for code that runs scripts on its own
     * account, such as drawing or an event handler).
     */
    void KeepResult();

    /* Evaluations; they return the script's code, its result in the interpreter. */
    int Eval(Tcl_Obj *script, int flags = TCL_EVAL_GLOBAL);
    int Eval(const char *script, Tcl_Size length = -1, int flags = TCL_EVAL_GLOBAL);
    int EvalWords(Tcl_Size objc, Tcl_Obj *const objv[], int flags = TCL_EVAL_GLOBAL);

    /*
     * Variable access, as Tcl_ObjGetVar2/Tcl_ObjSetVar2/Tcl_UnsetVar2 (a
     * null element names a scalar). The name and the value are held across
     * the traces, so a name read from a record that a trace reconfigures
     * may be passed as it is. A value returned belongs to the variable:
     * hold it before running anything else.
     */
    Tcl_Obj *GetVar(Tcl_Obj *name, Tcl_Obj *element = nullptr, int flags = TCL_GLOBAL_ONLY);
    Tcl_Obj *GetVar(const char *name, const char *element = nullptr,
	    int flags = TCL_GLOBAL_ONLY);
    Tcl_Obj *SetVar(Tcl_Obj *name, Tcl_Obj *element, Tcl_Obj *value,
	    int flags = TCL_GLOBAL_ONLY);
    Tcl_Obj *SetVar(const char *name, const char *element, Tcl_Obj *value,
	    int flags = TCL_GLOBAL_ONLY);
    int UnsetVar(const char *name, const char *element = nullptr, int flags = TCL_GLOBAL_ONLY);

    /* Loads the script library's file for the binding tag, if one waits (a uid). */
    void LoadClass(const char *tag);
    /* Sources a file of the script library folder at global level (its code). */
    int SourceLibrary(const char *file);
    /* Sets the held window's class, which may load the class's file. */
    void SetClass(const char *className);
    /* Tcl_DoOneEvent: any handler, timer or idle callback may run. */
    int DoOneEvent(int flags);
    /* Deletes a command: its delete traces and its delete procedure may run scripts. */
    void DeleteCommand(Tcl_Command command);
    /*
     * Makes the held window's X window exist, its parents' first: the
     * <Configure> each was owed since before it existed reaches its
     * bindings at once.
     */
    void MakeWindowExist();
    /*
     * A use of the named image for the held window (Zq_GetImage): the
     * image's type may run scripts while it makes the use's data.
     */
    Zq_Image GetImage(const char *name, Zq_ImageChangedProc *changeProc, void *clientData);
    /*
     * Draws an area of a use of an image (Zq_RedrawImage): an extension's
     * image type may run scripts from its display procedure. A drawing
     * that goes on after it checks Alive() and its record's own mark.
     */
    void RedrawImage(Zq_Image image, int imageX, int imageY, int width, int height,
	    Drawable drawable, int drawableX, int drawableY);

    /* Background report of a failed script, with a line of context (may be null). */
    void ReportError(int code, const char *context = nullptr);

    /* Whether the interpreter has not been deleted. */
    bool InterpAlive() const { return !Tcl_InterpDeleted(interp_); }
    /* Whether the window given (if any) has not been destroyed. */
    bool WindowAlive() const { return win_ != nullptr && !(win_->flags & ZQ_ALREADY_DEAD); }
    /*
     * Both, for a guard of a window: all that most callers need. A window
     * whose interpreter was deleted is not destroyed yet, but it goes when
     * the guard lets the interpreter go.
     */
    bool Alive() const { return InterpAlive() && (win_ == nullptr || WindowAlive()); }
    Tcl_Interp *Interp() const { return interp_; }

private:
    Tcl_Interp *interp_;
    Zq_Window *win_;
    ZqInterpHold holdInterp_;
    ZqPreserved holdWindow_;
    ZqPreserved holdRecord_;
    Tcl_InterpState saved_ = nullptr; /* the state KeepResult saved */
};

/*
 * Makes the window's X window exist for a command (see
 * ZqScriptGuard::MakeWindowExist), holding the window meanwhile. False,
 * with "bad window path name" as the error, when the bindings this ran
 * destroyed it; the caller checks what else it uses.
 */
[[nodiscard]] bool ZqMakeWindowExistFor(Tcl_Interp *interp, Zq_Window *win);

#endif
