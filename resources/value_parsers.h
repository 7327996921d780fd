/*
 * value_parsers.h --
 *
 *	The screen-distance parser without a slot in the exported tables;
 *	the other value parsers are declared in zqDecls.h.
 */

#ifndef ZQ_RESOURCES_VALUE_PARSERS_H
#define ZQ_RESOURCES_VALUE_PARSERS_H

#include "zq.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A screen distance in pixels as a double (not rounded). */
int ZqGetDoublePixels(Tcl_Interp *interp, Zq_Window *win, const char *string,
	double *doublePtr);

#ifdef __cplusplus
}
#endif

#endif
