/*
 * zqs_square.cc --
 *
 *	zqtest::squareinit: runs the square's registration step, which the
 *	library itself never calls, so that the tests can make squares.
 */

#include "zqs.h"
#include "themed/separator.h"
#include "internal.h"
#include "registry.h"

namespace {

int SquareInitCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 1) {
	Tcl_WrongNumArgs(interp, 1, objv, "");
	return TCL_ERROR;
    }
    return ZQ_INTERNAL(ZqsSquareInit)(interp);
}

ZqTestCommand squareInitCmd("::zqtest::squareinit", SquareInitCmd);

} // namespace
