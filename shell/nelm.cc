/*
 * nelm.cc --
 *
 *	The windowing shell: a Tcl interpreter with the toolkit loaded that
 *	runs a script named on the command line or reads commands
 *	interactively. Everything else is Zq_MainEx's work.
 */

#include "zq.h"

namespace {

int NelmAppInit(Tcl_Interp *interp)
{
    if (Tcl_Init(interp) == TCL_ERROR) {
	return TCL_ERROR;
    }
    if (Zq_Init(interp) == TCL_ERROR) {
	return TCL_ERROR;
    }
    Tcl_StaticLibrary(interp, "Zq", Zq_Init, Zq_SafeInit);
    Tcl_EvalEx(interp, "set tcl_rcFileName [file tildeexpand ~/.nelmrc]", -1,
	    TCL_EVAL_GLOBAL);
    return TCL_OK;
}

} // namespace

int main(int argc, char **argv)
{
    TclZipfs_AppHook(&argc, &argv);
    Tcl_FindExecutable(argv[0]);
    Tcl_Interp *interp = Tcl_CreateInterp();
    Zq_MainEx(argc, argv, NelmAppInit, interp);
    return 0;
}
