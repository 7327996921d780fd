/*
 * image.h --
 *
 *	The image registry's entry points that have no exported slot.
 */

#ifndef ZQ_RESOURCES_IMAGE_H
#define ZQ_RESOURCES_IMAGE_H

#include "zqIntDecls.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The `image` command; client data is the application's main window. */
int ZqImageCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);

#ifdef __cplusplus
}
#endif

#endif
