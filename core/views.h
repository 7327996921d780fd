/*
 * views.h --
 *
 *	The zq ensemble, winfo and the console: the entry points the core
 *	command table and package users call.
 */

#ifndef ZQ_CORE_VIEWS_H
#define ZQ_CORE_VIEWS_H

#include "window.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One row of an ensemble table; a null name ends the table. */
typedef struct ZqEnsembleEntry {
    const char *name;
    Tcl_ObjCmdProc2 *proc; /* null: the name is only mapped */
} ZqEnsembleEntry;

/*
 * Builds (or completes) the ensemble name in the namespace (fully
 * qualified) from the table: each row maps to namespace::name::row, created
 * with the client data when the row has a procedure. The commands of those
 * names are deleted first, the subcommands' before the ensemble's, and no
 * script runs once the ensemble is there. TCL_ERROR, with the message, when
 * the interpreter went meanwhile or a name keeps coming back.
 */
int ZqMakeEnsemble(Tcl_Interp *interp, const char *nsName, const char *name,
	void *clientData, const ZqEnsembleEntry *table);

/*
 * The initializer of the core table's "zq" row (given the main window, which
 * its commands do not keep: they find it through the interpreter).
 */
int ZqInitZqEnsemble(Tcl_Interp *interp, void *mainWindow);

/* zq attribtable: makes an attribute table command. */
int ZqAttribtableCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);

/* winfo: client data the main window. */
int ZqWinfoObjCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);

/*
 * Creates a console interpreter that runs the script library's console.tcl
 * and takes the output of the console channels; returns a completion code.
 */
ZQ_EXTERN int Zq_CreateConsoleWindow(Tcl_Interp *interp);

#ifdef __cplusplus
}

#include <string>
#include <vector>

/* Adds the commands the "zq" row makes in this interpreter to the names. */
void ZqAddZqEnsembleNames(Tcl_Interp *interp, std::vector<std::string> &names);
#endif

#endif
