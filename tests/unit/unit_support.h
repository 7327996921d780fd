/* Shared by the unit tests: the interpreter the library's objects use. */

#ifndef ZQ_UNIT_SUPPORT_H
#define ZQ_UNIT_SUPPORT_H

#include <tcl.h>

Tcl_Interp *ZqUnitInterp();

#endif
