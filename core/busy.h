/*
 * busy.h --
 *
 *	Busy windows: the procedure of the busy subcommand of the zq
 *	ensemble (client data: the main window; objv[0] is the subcommand
 *	word itself). Exported so the test extension can reach it too.
 */

#ifndef ZQ_CORE_BUSY_H
#define ZQ_CORE_BUSY_H

#include "zq.h"

ZQ_EXTERN int ZqBusyCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);

#endif
