/*
 * icu.h --
 *
 *	Text boundaries through ICU, loaded at run time when the system has it.
 */

#ifndef ZQ_X11_ICU_H
#define ZQ_X11_ICU_H

#include <tcl.h>

/*
 * Creates the five boundary commands in the interpreter when the system
 * has ICU (decided once per process; the library loads on the first call).
 * Returns TCL_OK either way.
 */
int ZqpIcuInit(Tcl_Interp *interp);

#endif
