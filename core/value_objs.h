/*
 * value_objs.h --
 *
 *	The toolkit's cached value types ("pixel", "mm", "window"), padding
 *	and index parsing.
 */

#ifndef ZQ_CORE_VALUE_OBJS_H
#define ZQ_CORE_VALUE_OBJS_H

#include "zqIntDecls.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const Tcl_ObjType zqPixelObjType;
extern const Tcl_ObjType zqMMObjType;
extern const Tcl_ObjType zqWindowObjType;

/*
 * One or two non-negative screen distances: halfPtr (may be null) gets the
 * first, allPtr the sum (twice a single one).
 */
int ZqGetPadAmount(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *objPtr,
	int *halfPtr, int *allPtr);

/*
 * An index: empty gives -1 (the smallest 64-bit value when end is -1);
 * otherwise the host's index forms against end + extra, without message.
 */
int ZqGetIntForIndex(Tcl_Obj *objPtr, Tcl_WideInt end, int extra,
	Tcl_WideInt *indexPtr);

/*
 * A serial that no other application of the thread has had or will have:
 * the window-value cache keys on it, since an application record's memory
 * may be reused by a later application.
 */
Tcl_WideUInt ZqNextApplicationSerial(void);

#ifdef __cplusplus
}
#endif

#endif
