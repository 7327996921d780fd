/*
 * window_cmds.h --
 *
 *	The core window commands bell, destroy, lower, raise, zqwait and
 *	update. Each takes the application's main window as client data.
 */

#ifndef ZQ_CORE_WINDOW_CMDS_H
#define ZQ_CORE_WINDOW_CMDS_H

#include <tcl.h>

int ZqBellObjCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);
int ZqDestroyObjCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);
int ZqLowerObjCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);
int ZqRaiseObjCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);
int ZqWaitObjCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);
int ZqUpdateObjCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);

#endif
