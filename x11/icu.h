/*
 * icu.h --
 *
 *	Text boundaries through ICU, loaded at run time when the system has it.
 */

#ifndef ZQ_X11_ICU_H
#define ZQ_X11_ICU_H

#include <tcl.h>

/*
 * Loads ICU once per process (when present) and creates the five
 * boundary commands in the interpreter. Returns TCL_OK either way.
 */
int ZqpIcuInit(Tcl_Interp *interp);

#endif
