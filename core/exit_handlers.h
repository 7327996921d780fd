/*
 * exit_handlers.h --
 *
 *	The library's own exit lists: one per thread, run newest first when
 *	the thread ends, and one for the process, run newest first at exit.
 */

#ifndef ZQ_CORE_EXIT_HANDLERS_H
#define ZQ_CORE_EXIT_HANDLERS_H

#include "zqIntDecls.h"

#ifdef __cplusplus
extern "C" {
#endif

void ZqCreateExitHandler(Tcl_ExitProc *proc, void *clientData);
void ZqDeleteExitHandler(Tcl_ExitProc *proc, void *clientData);

#ifdef __cplusplus
}
#endif

#endif
