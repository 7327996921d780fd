/*
 * var_trace.cc --
 *
 *	Widget traces on global variables through links that Tcl may call
 *	after the widget is gone (see var_trace.h).
 */

#include "var_trace.h"

struct ZqVarTrace {
    Tcl_Interp *interp;
    Tcl_Obj *name;
    int flags;
    Tcl_VarTraceProc *proc;
    void *record;	/* null once the owner let go while Tcl still held the trace */
    bool held;		/* Tcl holds the trace: on the variable or set aside by an unset */
};

namespace {

void FreeLink(ZqVarTrace *link)
{
    Tcl_DecrRefCount(link->name);
    Tcl_Free(link);
}

/* Forwards a call to the owner, or frees a link whose owner is gone at its last call. */
char *LinkTraceProc(void *clientData, Tcl_Interp *interp, const char *name1, const char *name2,
	int flags)
{
    auto *link = static_cast<ZqVarTrace *>(clientData);
    if (flags & TCL_TRACE_DESTROYED) {
	link->held = false;	/* Tcl drops the trace after this call */
    }
    if (link->record == nullptr) {
	if (!link->held) {
	    FreeLink(link);
	}
	return nullptr;
    }
    /* The owner may end the trace inside the call: the link is not touched after it. */
    return link->proc(link->record, interp, name1, name2, flags);
}

/*
 * Whether the variable carries the link's trace, rather than an unset
 * having set it aside. The first two probes answer most cases at once; a
 * link that is the oldest of its kind on the variable needs the full walk.
 */
bool OnVariable(const ZqVarTrace *link)
{
    const char *name = Tcl_GetString(link->name);
    int scope = link->flags & (TCL_GLOBAL_ONLY | TCL_NAMESPACE_ONLY);
    void *first = Tcl_VarTraceInfo2(link->interp, name, nullptr, scope, LinkTraceProc, nullptr);
    if (first == nullptr || first == link) {
	return first == link;
    }
    if (Tcl_VarTraceInfo2(link->interp, name, nullptr, scope, LinkTraceProc,
	    const_cast<ZqVarTrace *>(link)) != nullptr) {
	return true;
    }
    for (void *cd = first; cd != nullptr;
	    cd = Tcl_VarTraceInfo2(link->interp, name, nullptr, scope, LinkTraceProc, cd)) {
	if (cd == link) {
	    return true;
	}
    }
    return false;
}

} // namespace

ZqVarTrace *ZqTraceVar(Tcl_Interp *interp, Tcl_Obj *name, int flags, Tcl_VarTraceProc *proc,
	void *record)
{
    auto *link = static_cast<ZqVarTrace *>(Tcl_Alloc(sizeof(ZqVarTrace)));
    *link = {interp, name, flags, proc, record, false};
    Tcl_IncrRefCount(link->name);
    if (Tcl_TraceVar2(interp, Tcl_GetString(link->name), nullptr, flags, LinkTraceProc,
	    link) != TCL_OK) {
	FreeLink(link);
	return nullptr;
    }
    link->held = true;
    return link;
}

void ZqUntraceVar(ZqVarTrace **tracePtr)
{
    ZqVarTrace *link = *tracePtr;
    if (link == nullptr) {
	return;
    }
    *tracePtr = nullptr;
    if (link->held && !OnVariable(link)) {
	link->record = nullptr;	/* set aside by an unset: its last call frees the link */
	return;
    }
    if (link->held) {
	Tcl_UntraceVar2(link->interp, Tcl_GetString(link->name), nullptr, link->flags,
		LinkTraceProc, link);
    }
    FreeLink(link);
}
