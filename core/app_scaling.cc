/*
 * app_scaling.cc --
 *
 *	Keeps each application's copy of "::zq::scalingPct": a write trace
 *	stores the value in the application record, so that sizing and drawing
 *	code read the scaling without running any script (a read trace could
 *	destroy the widget that asked).
 */

#include "window.h"
#include "script_guard.h"

namespace {

constexpr const char *kScalingVar = "::zq::scalingPct";
constexpr int kTraceFlags = TCL_GLOBAL_ONLY | TCL_TRACE_WRITES | TCL_TRACE_UNSETS;

/* The scaling a value of the variable stands for: an integer over 100, else 1.0. */
double ScalingOf(Tcl_Obj *value)
{
    int percent = 0;
    if (value == nullptr || Tcl_GetIntFromObj(nullptr, value, &percent) != TCL_OK) {
	return 1.0;
    }
    return percent / 100.0;
}

char *ScalingVarTrace(void *clientData, Tcl_Interp *interp, const char *, const char *,
	int flags)
{
    if (Tcl_InterpDeleted(interp)) {
	return nullptr;
    }
    auto *mainPtr = static_cast<ZqMainInfo *>(clientData);
    if (flags & TCL_TRACE_UNSETS) {
	mainPtr->scaling = 1.0;
	if (flags & TCL_TRACE_DESTROYED) {
	    Tcl_TraceVar2(interp, kScalingVar, nullptr, kTraceFlags, ScalingVarTrace,
		    mainPtr);
	}
	return nullptr;
    }
    /* The variable's own traces are off while this one runs. */
    ZqScriptGuard guard(interp);
    mainPtr->scaling = ScalingOf(guard.GetVar(kScalingVar));
    return nullptr;
}

} // namespace

extern "C" {

double ZqReadScalingVar(Tcl_Interp *interp)
{
    ZqScriptGuard guard(interp);
    return ScalingOf(guard.GetVar(kScalingVar));
}

void ZqWatchScalingVar(ZqMainInfo *mainPtr, double initial)
{
    Tcl_Interp *interp = mainPtr->interp;
    mainPtr->scaling = initial;
    if (Tcl_FindNamespace(interp, "::zq", nullptr, TCL_GLOBAL_ONLY) == nullptr) {
	Tcl_CreateNamespace(interp, "::zq", nullptr, nullptr);
    }
    if (Tcl_TraceVar2(interp, kScalingVar, nullptr, kTraceFlags, ScalingVarTrace, mainPtr)
	    != TCL_OK) {
	Tcl_ResetResult(interp);
    }
}

void ZqUnwatchScalingVar(ZqMainInfo *mainPtr)
{
    Tcl_UntraceVar2(mainPtr->interp, kScalingVar, nullptr, kTraceFlags, ScalingVarTrace,
	    mainPtr);
}

} // extern "C"
