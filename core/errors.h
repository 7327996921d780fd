/*
 * errors.h --
 *
 *	One helper to report an error: it sets the message and the error code
 *	list, and does nothing when no interpreter is given.
 */

#ifndef ZQ_CORE_ERRORS_H
#define ZQ_CORE_ERRORS_H

#include <tcl.h>
#include <initializer_list>

/* Sets a printf-formatted message and the error code made of the words. */
void ZqSetError(Tcl_Interp *interp, std::initializer_list<const char *> code,
	const char *format, ...) __attribute__((format(printf, 3, 4)));

#endif
