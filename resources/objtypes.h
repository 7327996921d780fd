/*
 * objtypes.h --
 *
 *	The interpreter value types of the resource caches. Each caches one
 *	record pointer in a value; the code that registers the toolkit's
 *	value types registers these four.
 */

#ifndef ZQ_RESOURCES_OBJTYPES_H
#define ZQ_RESOURCES_OBJTYPES_H

#include <tcl.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const Tcl_ObjType zqBorderObjType; /* "border" */
extern const Tcl_ObjType zqBitmapObjType; /* "bitmap" */
extern const Tcl_ObjType zqColorObjType;  /* "color" */
extern const Tcl_ObjType zqCursorObjType; /* "cursor" */

#ifdef __cplusplus
}
#endif

#endif
