/*
 * registry.h --
 *
 *	Each source file of the test extension registers its commands with a
 *	static ZqTestCommand; Zqtest_Init creates them all.
 */

#ifndef ZQ_TEST_REGISTRY_H
#define ZQ_TEST_REGISTRY_H

#include <tcl.h>

struct ZqTestCommand {
    ZqTestCommand(const char *name, Tcl_ObjCmdProc2 *proc);
    const char *name;
    Tcl_ObjCmdProc2 *proc;
    ZqTestCommand *next;
};

#endif
