/*
 * views_seams.h --
 *
 *	Functions of other subsystems that the zq ensemble, winfo and the
 *	console call: send's application registry, the window manager's
 *	coordinates and small platform services, the keyboard layer's caret
 *	and busy windows. Declared here by their exported names until their
 *	units and headers land; views_standins.cc holds the stand-ins.
 */

#ifndef ZQ_CORE_VIEWS_SEAMS_H
#define ZQ_CORE_VIEWS_SEAMS_H

#include "window.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Busy windows: the busy subcommand of the zq ensemble. */
int ZqBusyCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);

#ifdef __cplusplus
}
#endif

#endif
