/*
 * exit_handlers.cc --
 *
 *	Exit lists of the library. The per-thread list hangs off the thread's
 *	data; the process list is guarded by one mutex that is released while
 *	each handler runs, so a handler may register or remove others.
 */

#include "exit_handlers.h"

namespace {

// Keeps linked lists of exit callbacks and has Tcl drain them. Registering pushes a node at the
// head, and the first registration also installs one Tcl handler for that list. When Tcl calls
// that handler, it pops nodes until none remain, then clears the installed flag so that a later
// registration installs it again.
struct ZqExitHandler {
    Tcl_ExitProc *proc;
    void *clientData;
    ZqExitHandler *next;
};

struct ThreadExitData {
    ZqExitHandler *first;
    bool hostHandlerInstalled;
};

Tcl_ThreadDataKey threadExitKey;
ZqExitHandler *processExitList = nullptr;
bool processHostHandlerInstalled = false;
Tcl_Mutex exitMutex;

ThreadExitData *GetThreadExitData()
{
    // Tcl zeroes the block on a thread's first request, so each thread starts with an empty list
    // and a false flag.
    return static_cast<ThreadExitData *>(
	    Tcl_GetThreadData(&threadExitKey, sizeof(ThreadExitData)));
}

void Push(ZqExitHandler **list, Tcl_ExitProc *proc, void *clientData)
{
    auto *h = static_cast<ZqExitHandler *>(Tcl_Alloc(sizeof(ZqExitHandler)));
    h->proc = proc;
    h->clientData = clientData;
    h->next = *list;
    *list = h;
}

void Remove(ZqExitHandler **list, Tcl_ExitProc *proc, void *clientData)
{
    // Only the newest match goes: a pair registered twice needs two deletions, and an unknown pair
    // changes nothing.
    for (ZqExitHandler **link = list; *link; link = &(*link)->next) {
	if ((*link)->proc == proc && (*link)->clientData == clientData) {
	    ZqExitHandler *h = *link;
	    *link = h->next;
	    Tcl_Free(h);
	    return;
	}
    }
}

void RunThreadExitList(void *)
{
    ThreadExitData *data = GetThreadExitData();
    while (ZqExitHandler *h = data->first) {
	// Unlinked before the call, so a handler deleting itself finds no node to free twice, and one
	// it registers runs next in this loop.
	data->first = h->next;
	h->proc(h->clientData);
	Tcl_Free(h);
    }
    data->hostHandlerInstalled = false;
}

void RunProcessExitList(void *)
{
    Tcl_MutexLock(&exitMutex);
    while (ZqExitHandler *h = processExitList) {
	processExitList = h->next;
	Tcl_MutexUnlock(&exitMutex);
	h->proc(h->clientData);
	Tcl_Free(h);
	// The loop condition rereads the shared head, so the lock must be held again by then.
	Tcl_MutexLock(&exitMutex);
    }
    processHostHandlerInstalled = false;
    Tcl_MutexUnlock(&exitMutex);
}

} // namespace

extern "C" {

void ZqCreateThreadExitHandler(Tcl_ExitProc *proc, void *clientData)
{
    ThreadExitData *data = GetThreadExitData();
    if (!data->hostHandlerInstalled) {
	data->hostHandlerInstalled = true;
	Tcl_CreateThreadExitHandler(RunThreadExitList, nullptr);
    }
    Push(&data->first, proc, clientData);
}

void ZqDeleteThreadExitHandler(Tcl_ExitProc *proc, void *clientData)
{
    Remove(&GetThreadExitData()->first, proc, clientData);
}

void ZqCreateExitHandler(Tcl_ExitProc *proc, void *clientData)
{
    Tcl_MutexLock(&exitMutex);
    // Tested and set under the mutex, so threads registering at once install a single Tcl handler.
    if (!processHostHandlerInstalled) {
	processHostHandlerInstalled = true;
	Tcl_CreateExitHandler(RunProcessExitList, nullptr);
    }
    Push(&processExitList, proc, clientData);
    Tcl_MutexUnlock(&exitMutex);
}

void ZqDeleteExitHandler(Tcl_ExitProc *proc, void *clientData)
{
    Tcl_MutexLock(&exitMutex);
    Remove(&processExitList, proc, clientData);
    Tcl_MutexUnlock(&exitMutex);
}

} // extern "C"
