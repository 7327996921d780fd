/*
 * var_trace.cc --
 *
 *	Widget traces on global variables through links that Tcl may call
 *	after the widget is gone (see var_trace.h).
 */

#include "var_trace.h"

#include <cstdint>
#include <unordered_map>

struct ZqVarTrace {
    Tcl_Interp *interp;
    Tcl_Obj *name;
    int flags;
    Tcl_VarTraceProc *proc;
    void *record;
    uintptr_t id; /* the trace's client data */
    bool traced;  /* not yet called for the trace's end (an unset, the interpreter's deletion) */
};

namespace {

/*
 * The links of this thread by id. A trace's client data is its link's id,
 * never its address: Tcl may call a trace it set aside during an unset
 * after the owner let go, or drop a trace without a last call (a namespace
 * being deleted drops the traces its variables' unset handlers put back).
 * The owner's ZqUntraceVar frees the link at once, and a later call finds
 * no link and does nothing.
 */
std::unordered_map<uintptr_t, ZqVarTrace *> &Links()
{
    thread_local std::unordered_map<uintptr_t, ZqVarTrace *> links;
    return links;
}

uintptr_t NextId()
{
    thread_local uintptr_t lastId = 0;
    return ++lastId;
}

void *ClientDataOf(const ZqVarTrace *link)
{
    return reinterpret_cast<void *>(link->id);
}

void FreeLink(ZqVarTrace *link)
{
    Links().erase(link->id);
    Tcl_DecrRefCount(link->name);
    Tcl_Free(link);
}

/* Forwards a call to the owner of a link still held. */
char *LinkTraceProc(void *clientData, Tcl_Interp *interp, const char *name1, const char *name2,
	int flags)
{
    auto found = Links().find(reinterpret_cast<uintptr_t>(clientData));
    if (found == Links().end()) {
	return nullptr;
    }
    ZqVarTrace *link = found->second;
    if (flags & TCL_TRACE_DESTROYED) {
	link->traced = false; /* Tcl drops the trace after this call */
    }
    /* The owner may end the trace inside the call: the link is not touched after it. */
    return link->proc(link->record, interp, name1, name2, flags);
}

} // namespace

ZqVarTrace *ZqTraceVar(Tcl_Interp *interp, Tcl_Obj *name, int flags, Tcl_VarTraceProc *proc,
	void *record)
{
    auto *link = static_cast<ZqVarTrace *>(Tcl_Alloc(sizeof(ZqVarTrace)));
    *link = {interp, name, flags, proc, record, NextId(), true};
    Tcl_IncrRefCount(link->name);
    Links()[link->id] = link;
    if (Tcl_TraceVar2(interp, Tcl_GetString(link->name), nullptr, flags, LinkTraceProc,
		ClientDataOf(link))
	    != TCL_OK) {
	FreeLink(link);
	return nullptr;
    }
    return link;
}

void ZqUntraceVar(ZqVarTrace **tracePtr)
{
    ZqVarTrace *link = *tracePtr;
    if (link == nullptr) {
	return;
    }
    *tracePtr = nullptr;
    /* Finds nothing when an unset set the trace aside or Tcl dropped it. */
    if (link->traced) {
	Tcl_UntraceVar2(link->interp, Tcl_GetString(link->name), nullptr, link->flags,
		LinkTraceProc, ClientDataOf(link));
    }
    FreeLink(link);
}
