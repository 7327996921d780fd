/*
 * commands.h --
 *
 *	The core command table: the script commands every new application gets.
 */

#ifndef ZQ_CORE_COMMANDS_H
#define ZQ_CORE_COMMANDS_H

#include "window.h"

/*
 * Deletes the commands of every name a new application makes a command of
 * (the table's, send, the zq ensemble's subcommands, ::zq::build-info)
 * before its main window exists, until a pass over them finds none: their
 * delete traces run while no window of it is there to destroy, and making
 * the commands later runs no script. The interpreter's own procedure of
 * update is saved in the record first. False, with the error, when the
 * interpreter went or names keep coming back.
 */
bool ZqClearCoreCommandNames(Tcl_Interp *interp, ZqMainInfo *mainPtr);

/*
 * Registers the table's commands in the interpreter of a new application,
 * over the names ZqClearCoreCommandNames cleared: no script runs.
 */
void ZqCreateCoreCommands(Tcl_Interp *interp, ZqMainInfo *mainPtr);

/* Whether the command of that name is the toolkit's command with that procedure. */
bool ZqIsCoreCommand(Tcl_Interp *interp, const char *name, Tcl_ObjCmdProc2 *objProc);

/*
 * Tells the commands that take the application's main window, under
 * whatever name they now have, that the application is gone: they then
 * only report so. Called when the application goes, whether or not its
 * interpreter is being deleted.
 */
void ZqForgetCoreCommands(ZqMainInfo *mainPtr);

/*
 * Replaces every command of the table and send (all but update, which gets
 * the interpreter's own procedure back) by one that reports that the
 * application has been destroyed. The delete traces of the commands
 * replaced run first; the interpreter is held meanwhile, and the
 * replacing stops once it is deleted.
 */
void ZqDeleteCoreCommands(Tcl_Interp *interp, ZqMainInfo *mainPtr);

/*
 * The error of a command (named by the word that called it) whose
 * application was destroyed before or while it ran, {ZQ APPLICATION_GONE}.
 * Returns TCL_ERROR.
 */
int ZqApplicationGoneError(Tcl_Interp *interp, Tcl_Obj *command);

/*
 * The error of a widget creation whose window or interpreter went while it
 * ran a script: "unable to create widget \"PATH\"", {ZQ APPLICATION_GONE}.
 * Returns TCL_ERROR.
 */
int ZqWidgetGoneError(Tcl_Interp *interp, const char *pathName);

#endif
