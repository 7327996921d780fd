/*
 * main.cc --
 *
 *	The unit-test program: binds the library's objects to a Tcl
 *	interpreter (they call Tcl through its stub table), then runs the tests.
 */

#include <gtest/gtest.h>
#include <tcl.h>

#include "unit_support.h"

namespace {
Tcl_Interp *sharedInterp = nullptr;
}

Tcl_Interp *ZqUnitInterp()
{
    return sharedInterp;
}

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    Tcl_FindExecutable(argv[0]);
    sharedInterp = Tcl_CreateInterp();
    if (Tcl_InitStubs(sharedInterp, "9.0", 0) == nullptr) {
	return 2;
    }
    return RUN_ALL_TESTS();
}
