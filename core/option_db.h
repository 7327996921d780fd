/*
 * option_db.h --
 *
 *	The option database: the `option` command and the pieces of it that
 *	other parts of the core use.
 */

#ifndef ZQ_CORE_OPTION_DB_H
#define ZQ_CORE_OPTION_DB_H

#include "window.h"

/* The `option` command; client data is the application's main window. */
int ZqOptionCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);

/*
 * Parses a priority word: a prefix of widgetDefault, startupFile,
 * userDefault or interactive, or a number from 0 to 100. Returns the
 * priority, or -1 with an error message in interp (which may be null).
 */
int ZqParsePriority(Tcl_Interp *interp, const char *word);

#endif
