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
 * Builds (or completes) the ensemble name in the namespace from the table:
 * each row maps to namespace::name::row, created with the client data
 * when the row has a procedure.
 */
void ZqMakeEnsemble(Tcl_Interp *interp, const char *nsName, const char *name,
	void *clientData, const ZqEnsembleEntry *table);

/* The initializer of the core table's "zq" row; client data: the main window. */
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
#endif

#endif
