/*
 * separator.h --
 *
 *	Registration of the themed separator and sizegrip, and of the square,
 *	a demonstration widget that nothing in the library registers.
 */

#ifndef ZQS_SEPARATOR_H
#define ZQS_SEPARATOR_H

#include "zqs.h"

/* Registers the layouts TSeparator and TSizegrip and their class commands. */
ZQ_EXTERN int ZqsSeparatorInit(Tcl_Interp *interp);

/* Registers the element "square", the layout TSquare and "zqs::square". */
ZQ_EXTERN int ZqsSquareInit(Tcl_Interp *interp);

#endif
