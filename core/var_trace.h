/*
 * var_trace.h --
 *
 *	A widget's trace on a global variable, reached through a small link
 *	record that lives on while Tcl may still call the trace.
 */

#ifndef ZQ_CORE_VAR_TRACE_H
#define ZQ_CORE_VAR_TRACE_H

#include <tcl.h>

/*
 * While Tcl unsets a variable it sets the variable's traces aside and calls
 * each one once more, with TCL_TRACE_DESTROYED. When an earlier trace
 * destroys the widget meanwhile, the widget can no longer remove its own
 * trace; and a namespace being deleted drops, without a call, the traces
 * that unset handlers put back on its variables. So the trace's client data
 * names this link instead of pointing at the widget's record: ending the
 * trace frees the link, and a trace Tcl still holds calls nobody.
 */
struct ZqVarTrace;

/*
 * Traces the global variable `name` for `flags` (TCL_GLOBAL_ONLY and the
 * operations, which must include TCL_TRACE_UNSETS): `proc` is called with
 * `record` as its client data. Returns the link, which the caller owns
 * until ZqUntraceVar, or null with Tcl's message in the interpreter when
 * Tcl refuses the trace.
 */
ZqVarTrace *ZqTraceVar(Tcl_Interp *interp, Tcl_Obj *name, int flags, Tcl_VarTraceProc *proc,
	void *record);

/*
 * Ends the trace of `*tracePtr` (which may be null) and sets it to null.
 * The record is never called again; the procedure may call this from
 * inside its own call.
 */
void ZqUntraceVar(ZqVarTrace **tracePtr);

#endif
