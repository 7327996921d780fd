/*
 * frame.h --
 *
 *	Registration of the themed frame and labelframe, and the parser of
 *	the labelframe's -labelanchor values.
 */

#ifndef ZQS_FRAME_H
#define ZQS_FRAME_H

#include "zqs.h"

/* Registers the layouts TFrame, TLabelframe and Label and the two class commands. */
ZQ_EXTERN int ZqsFrameInit(Tcl_Interp *interp);

/*
 * A label anchor: the side from the first letter (e, n, s, w), sticky bits
 * from the others. TCL_ERROR with a message (when interp is given) on a
 * bad or empty value; the flags are written only on success.
 */
ZQ_EXTERN int ZqsGetLabelAnchorFromObj(Tcl_Interp *interp, Tcl_Obj *objPtr, int *flagsPtr);

#endif
