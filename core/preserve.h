/*
 * preserve.h --
 *
 *	Keeps a record that scripts can reach alive for the rest of a scope:
 *	Tcl_Preserve now, Tcl_Release when the scope ends, on every path.
 */

#ifndef ZQ_CORE_PRESERVE_H
#define ZQ_CORE_PRESERVE_H

#include <tcl.h>

/*
 * A record freed with Tcl_EventuallyFree while the guard lives goes only
 * when the guard ends, so code after a callback may still read it (and
 * should check whether it was deleted meanwhile).
 */
class ZqPreserved {
public:
    /* A null record is allowed: the guard then does nothing. */
    explicit ZqPreserved(void *record)
	: record_(record)
    {
	if (record_) Tcl_Preserve(record_);
    }
    ~ZqPreserved()
    {
	if (record_) Tcl_Release(record_);
    }
    ZqPreserved(const ZqPreserved &) = delete;
    ZqPreserved &operator=(const ZqPreserved &) = delete;

private:
    void *record_;
};

/* Tag of the ZqInterpHold made by a command running in the interpreter it marks. */
struct ZqCallerHolds {};

/*
 * Keeps an interpreter alive for a scope, as ZqPreserved does. A hold nested
 * in another hold of the same interpreter on this thread (an event's
 * dispatch, then its bindings) leans on the outer one instead of taking Tcl's
 * process-wide preserve lock again: scopes end in reverse order, so the
 * outer hold outlives the inner one.
 */
class ZqInterpHold {
public:
    explicit ZqInterpHold(Tcl_Interp *interp)
	: interp_(interp), outer_(innermost_)
    {
	if (interp_ == nullptr || interp_ == outer_) {
	    interp_ = nullptr;
	    return;
	}
	Tcl_Preserve(interp_);
	preserved_ = true;
	innermost_ = interp_;
    }
    /*
     * For a command running in the interpreter: whoever evaluates in an
     * interpreter keeps it alive (as Tcl's own callers do), so the command
     * only marks it held for the holds nested in its scope.
     */
    ZqInterpHold(Tcl_Interp *interp, ZqCallerHolds)
	: interp_(interp), outer_(innermost_)
    {
	innermost_ = interp_;
    }
    ~ZqInterpHold()
    {
	if (interp_) {
	    innermost_ = outer_;
	}
	if (preserved_) {
	    Tcl_Release(interp_);
	}
    }
    ZqInterpHold(const ZqInterpHold &) = delete;
    ZqInterpHold &operator=(const ZqInterpHold &) = delete;

private:
    Tcl_Interp *interp_;     /* null when this hold left the innermost alone */
    Tcl_Interp *outer_;	     /* the innermost held interpreter before this one */
    bool preserved_ = false; /* this hold took Tcl_Preserve */
    static inline thread_local Tcl_Interp *innermost_ = nullptr;
};

#endif
