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
    void *record; /* null once the owner let go while Tcl still held the trace */
    bool held;	  /* Tcl holds the trace: on the variable or set aside by an unset */
};

namespace {

/*
 * Every link's trace is installed right after a marker trace of the same
 * procedure, so the variable's list (newest first) always holds a marker
 * somewhere after each link. Asking Tcl for the trace after the link then
 * answers whether the link is on the variable in one walk: null only when
 * an unset set it aside. All markers share this client data; removing any
 * one of them with a link keeps that property.
 */
constexpr char kMarker = 0;

/* The client data of every marker trace. */
void *MarkerData()
{
    return const_cast<char *>(&kMarker);
}

constexpr int kScopeFlags = TCL_GLOBAL_ONLY | TCL_NAMESPACE_ONLY;

int MarkerFlags(const ZqVarTrace *link)
{
    return (link->flags & kScopeFlags) | TCL_TRACE_UNSETS;
}

void FreeLink(ZqVarTrace *link)
{
    Tcl_DecrRefCount(link->name);
    Tcl_Free(link);
}

/* Forwards a call to the owner, or frees a link whose owner is gone at its last call. */
char *LinkTraceProc(void *clientData, Tcl_Interp *interp, const char *name1, const char *name2,
	int flags)
{
    if (clientData == MarkerData()) {
	return nullptr;
    }
    auto *link = static_cast<ZqVarTrace *>(clientData);
    if (flags & TCL_TRACE_DESTROYED) {
	link->held = false; /* Tcl drops the trace after this call */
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

/* Whether the variable carries the link's trace, rather than an unset having set it aside. */
bool OnVariable(ZqVarTrace *link)
{
    return Tcl_VarTraceInfo2(link->interp, Tcl_GetString(link->name), nullptr,
		   link->flags & kScopeFlags, LinkTraceProc, link)
	    != nullptr;
}

} // namespace

ZqVarTrace *ZqTraceVar(Tcl_Interp *interp, Tcl_Obj *name, int flags, Tcl_VarTraceProc *proc,
	void *record)
{
    auto *link = static_cast<ZqVarTrace *>(Tcl_Alloc(sizeof(ZqVarTrace)));
    *link = {interp, name, flags, proc, record, false};
    Tcl_IncrRefCount(link->name);
    const char *varName = Tcl_GetString(link->name);
    if (Tcl_TraceVar2(interp, varName, nullptr, MarkerFlags(link), LinkTraceProc,
		MarkerData())
	    != TCL_OK) {
	FreeLink(link);
	return nullptr;
    }
    if (Tcl_TraceVar2(interp, varName, nullptr, flags, LinkTraceProc, link) != TCL_OK) {
	Tcl_UntraceVar2(interp, varName, nullptr, MarkerFlags(link), LinkTraceProc, MarkerData());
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
	link->record = nullptr; /* set aside by an unset: its last call frees the link */
	return;
    }
    if (link->held) {
	const char *varName = Tcl_GetString(link->name);
	Tcl_UntraceVar2(link->interp, varName, nullptr, link->flags, LinkTraceProc, link);
	Tcl_UntraceVar2(link->interp, varName, nullptr, MarkerFlags(link), LinkTraceProc,
		MarkerData());
    }
    FreeLink(link);
}
