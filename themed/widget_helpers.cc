/*
 * widget_helpers.cc --
 *
 *	Scroll handles (the visible range of a scrollable widget, its scroll
 *	command run at idle, xview/yview), traces of linked global variables,
 *	and the element-state tracker that marks the layout node under the
 *	pointer active and the node a button went down on pressed.
 */

#include "widget_core.h"
#include "layout.h"
#include "../core/errors.h"
#include "../core/idle_queue.h"
#include "../core/script_guard.h"
#include "../core/var_trace.h"

#include <algorithm>
#include <string>

namespace {

/* ---- Scroll handles --------------------------------------------------------- */

void AppendFraction(std::string &script, double value)
{
    // The leading space makes each fraction one more word of the command, so a prefix ".sb set"
    // with 0.2 and 0.3 becomes ".sb set 0.2 0.3".
    char buffer[TCL_DOUBLE_SPACE];
    Tcl_PrintDouble(nullptr, value, buffer);
    script += ' ';
    script += buffer;
}

/*
 * Runs the scroll command with the current fractions. The command may
 * destroy the widget, whose cleanup frees this handle: after the command
 * only the preserved core is read until it is known to be alive.
 */
void UpdateScrollbarProc(void *clientData)
{
    auto *h = static_cast<Zqs_ScrollHandle *>(clientData);
    Zqs_WidgetCore *core = h->corePtr;
    Tcl_Interp *interp = core->interp;
    Zqs_ScrollInfo *info = h->scrollPtr;
    // Both bits go before the command runs: the idle call is used up, and an update made from
    // inside the command must be able to queue a new one or mark itself required.
    h->flags &= ~(ZQS_SCROLL_UPDATE_PENDING | ZQS_SCROLL_UPDATE_REQUIRED);
    if (info->scrollCmd == nullptr || Tcl_GetString(info->scrollCmd)[0] == '\0') {
	return;
    }
    // The text is copied because the command may reconfigure the widget and so replace the object
    // it came from.
    std::string script = Tcl_GetString(info->scrollCmd);
    double total = static_cast<double>(info->total);
    AppendFraction(script, static_cast<double>(info->first) / total);
    AppendFraction(script, static_cast<double>(info->last) / total);

    ZqScriptGuard guard(interp, nullptr, core);
    int code = guard.Eval(script.c_str(), static_cast<Tcl_Size>(script.size()));
    // Read from the core, not from the handle, which the widget's cleanup may have freed.
    bool destroyed = core->flags & ZQS_WIDGET_DESTROYED;
    bool deleted = Tcl_InterpDeleted(interp);
    if (destroyed) {
	if (!deleted) {
	    ZqBackgroundError(interp, TCL_ERROR);
	}
    } else if (code != TCL_OK && !deleted) {
	std::string where = "\n    (scrolling command executed by ";
	where += Zq_PathName(core->win);
	where += ')';
	Tcl_AddErrorInfo(interp, where.c_str());
	// The scrollbar may not show this range, so the next update runs the command again even if the
	// range is the same.
	h->flags |= ZQS_SCROLL_UPDATE_REQUIRED;
	if (code == TCL_ERROR) {
	    ZqBackgroundError(interp, TCL_ERROR);
	}
    }
}

// With a redisplay pending, the stored range may lag behind the widget, so the layout procedure
// runs early. The pending bit stays set here, and the queued draw still comes.
void RunLayoutIfPending(Zqs_ScrollHandle *h)
{
    Zqs_WidgetCore *core = h->corePtr;
    if ((core->flags & ZQS_REDISPLAY_PENDING) && core->widgetSpec->layoutProc) {
	core->widgetSpec->layoutProc(core);
    }
}

/* ---- Variable traces ---------------------------------------------------------- */

constexpr int traceFlags = TCL_GLOBAL_ONLY | TCL_TRACE_WRITES | TCL_TRACE_UNSETS;

char *VarTraceProc(void *clientData, Tcl_Interp *interp, const char *, const char *, int flags);

void FreeTraceMemory(void *clientData)
{
    auto *h = static_cast<Zqs_TraceHandle *>(clientData);
    Tcl_DecrRefCount(h->varnameObj);
    Tcl_Free(h);
}

/* Frees the handle once nobody reports through it any more; it calls back no more. */
void FreeTraceHandle(Zqs_TraceHandle *h)
{
    // A ReportValue under way sees the null after its read and skips the callback. The memory
    // itself stays until the last hold on the handle is released.
    h->callback = nullptr;
    Tcl_EventuallyFree(h, FreeTraceMemory);
}

/*
 * Calls the callback with the variable's value. Reading the variable runs
 * its read traces, which may destroy the widget and untrace this handle:
 * the callback is then not called.
 */
void ReportValue(Zqs_TraceHandle *h, Tcl_Interp *interp)
{
    ZqScriptGuard guard(interp, nullptr, h);
    // The reference keeps the string valid during the callback, even if the callback writes the
    // variable.
    ZqObjRef value(guard.GetVar(h->varnameObj));
    if (h->callback) {
	h->callback(h->clientData, value ? Tcl_GetString(value.get()) : nullptr);
    }
}

/*
 * A write reports the value; an unset (the trace then gone with the
 * variable) traces the name again and reports that the variable is gone.
 */
char *VarTraceProc(void *clientData, Tcl_Interp *interp, const char *, const char *, int flags)
{
    auto *h = static_cast<Zqs_TraceHandle *>(clientData);
    if (flags & TCL_TRACE_DESTROYED) {
	if (Tcl_InterpDeleted(interp)) {
	    h->callback = nullptr; /* untracing frees the handle */
	    return nullptr;
	}
	ZqUntraceVar(&h->link);
	// The trace is set again before the callback, so a callback that recreates the variable is
	// noticed. The handle is not touched after the callback, which may untrace it.
	h->link = ZqTraceVar(interp, h->varnameObj, traceFlags, VarTraceProc, h);
	h->callback(h->clientData, nullptr);
	return nullptr;
    }
    if (!Tcl_InterpDeleted(interp)) {
	ReportValue(h, interp);
    }
    // Tcl takes a non-null return from a write trace as an error message that fails the write.
    return nullptr;
}

/* ---- Element-state tracking ----------------------------------------------------- */

struct ElementStateTracker {
    Zqs_WidgetCore *corePtr;
    Zqs_Layout *tracking; /* the layout the nodes below belong to */
    // The node under the pointer. While another node is pressed it is only remembered, and does
    // not carry the active bit on that account.
    Zqs_LayoutNode *activeNode;
    Zqs_LayoutNode *pressedNode;
    Zq_Window *win; /* the handler's window, read without the record */
};

// The structure events are there for DestroyNotify, which ends the tracker.
constexpr unsigned long trackerEventMask = ButtonPressMask | ButtonReleaseMask
	| EnterWindowMask | LeaveWindowMask | PointerMotionMask | StructureNotifyMask;

void ElementStateEventProc(void *clientData, XEvent *eventPtr);

// Clears the pressed node first and then marks the node under the pointer, which may be the same
// one: in the other order it would lose its active bit. Pressed on A and released over B, A ends
// plain and B active.
void ReleasePressedNode(ElementStateTracker *es)
{
    Zqs_ChangeElementState(es->pressedNode, 0, ZQS_STATE_PRESSED | ZQS_STATE_ACTIVE);
    es->pressedNode = nullptr;
    if (es->activeNode) {
	Zqs_ChangeElementState(es->activeNode, ZQS_STATE_ACTIVE, 0);
    }
    Zqs_RedisplayWidget(es->corePtr);
}

void PressNode(ElementStateTracker *es, int x, int y)
{
    Zqs_LayoutNode *node = Zqs_IdentifyNode(es->tracking, x, y);
    if (node == nullptr) {
	return;
    }
    // A second button pressed while the first is held moves the press to the new node, so at most
    // one node is pressed.
    if (es->pressedNode) {
	ReleasePressedNode(es);
    }
    Zqs_ChangeElementState(node, ZQS_STATE_PRESSED | ZQS_STATE_ACTIVE, 0);
    es->pressedNode = node;
    Zqs_RedisplayWidget(es->corePtr);
}

void MoveOver(ElementStateTracker *es, int x, int y)
{
    Zqs_LayoutNode *node = Zqs_IdentifyNode(es->tracking, x, y);
    if (node == es->activeNode) {
	return;
    }
    // During a press the states stay frozen, and only the remembered node changes.
    // ReleasePressedNode uses it to pick the node that becomes active.
    if (es->pressedNode == nullptr) {
	if (es->activeNode) {
	    Zqs_ChangeElementState(es->activeNode, 0, ZQS_STATE_ACTIVE);
	}
	if (node) {
	    Zqs_ChangeElementState(node, ZQS_STATE_ACTIVE, 0);
	}
	Zqs_RedisplayWidget(es->corePtr);
    }
    es->activeNode = node;
}

void LeaveWidget(ElementStateTracker *es, int mode)
{
    if (es->activeNode) {
	if (es->pressedNode == nullptr) {
	    Zqs_ChangeElementState(es->activeNode, 0, ZQS_STATE_ACTIVE);
	    Zqs_RedisplayWidget(es->corePtr);
	}
	es->activeNode = nullptr;
    }
    // A grab may send the button release elsewhere, so the press ends here. The active node is
    // forgotten above, so the release makes no node active.
    if (mode == NotifyGrab && es->pressedNode) {
	ReleasePressedNode(es);
    }
}

void ElementStateEventProc(void *clientData, XEvent *eventPtr)
{
    auto *es = static_cast<ElementStateTracker *>(clientData);
    if (eventPtr->type == DestroyNotify) {
	/* The core's teardown may have freed the widget record already. */
	Zq_DeleteEventHandler(es->win, trackerEventMask, ElementStateEventProc, es);
	delete es;
	return;
    }
    Zqs_WidgetCore *core = es->corePtr;
    // The remembered nodes belong to the old layout and may be gone with it, so they are dropped
    // without changing their states.
    if (core->layout != es->tracking) {
	es->activeNode = es->pressedNode = nullptr;
	es->tracking = core->layout;
    }
    if (es->tracking == nullptr) {
	return;
    }
    switch (eventPtr->type) {
    case ButtonPress:
	PressNode(es, eventPtr->xbutton.x, eventPtr->xbutton.y);
	break;
    case ButtonRelease:
	if (es->pressedNode) {
	    ReleasePressedNode(es);
	}
	break;
    case MotionNotify:
	MoveOver(es, eventPtr->xmotion.x, eventPtr->xmotion.y);
	break;
    case EnterNotify:
	MoveOver(es, eventPtr->xcrossing.x, eventPtr->xcrossing.y);
	break;
    case LeaveNotify:
	LeaveWidget(es, eventPtr->xcrossing.mode);
	break;
    default:
	break;
    }
}

} // namespace

extern "C" {

Zqs_ScrollHandle *Zqs_CreateScrollHandle(Zqs_WidgetCore *core, Zqs_ScrollInfo *info)
{
    auto *h = static_cast<Zqs_ScrollHandle *>(Tcl_Alloc(sizeof(Zqs_ScrollHandle)));
    h->flags = 0;
    h->corePtr = core;
    h->scrollPtr = info;
    // The range 0 to 1 of 1 reads as fractions 0 and 1: everything is visible. The total is never
    // 0, as it divides in the fractions.
    info->first = 0;
    info->last = 1;
    info->total = 1;
    return h;
}

void Zqs_ScrollbarUpdate(Zqs_ScrollHandle *h, Tcl_WideInt first, Tcl_WideInt last,
	Tcl_WideInt total)
{
    Zqs_ScrollInfo *info = h->scrollPtr;
    Tcl_WideInt newTotal = std::max<Tcl_WideInt>(total, 1);
    if (total <= 0) {
	first = 0;
	last = 1;
    }
    // A range past the end slides back whole: 95 to 105 of 100 becomes 90 to 100. If the view
    // holds more than there is, 0 to 10 of 5 becomes 0 to 5.
    if (last > newTotal) {
	first = std::max<Tcl_WideInt>(0, first - (last - newTotal));
	last = newTotal;
    }
    // Stopping at an unchanged range also ends the cycle in which the scroll command leads to a
    // new layout that reports the same range again.
    if (info->first == first && info->last == last && info->total == newTotal
	    && !(h->flags & ZQS_SCROLL_UPDATE_REQUIRED)) {
	return;
    }
    info->first = first;
    info->last = last;
    info->total = newTotal;
    // A call already queued reads the range when it runs, so several updates in a row give one
    // command with the latest numbers.
    if (!(h->flags & ZQS_SCROLL_UPDATE_PENDING)) {
	ZqQueueIdleCall(UpdateScrollbarProc, h);
	h->flags |= ZQS_SCROLL_UPDATE_PENDING;
    }
}

void Zqs_ScrollbarUpdateRequired(Zqs_ScrollHandle *h)
{
    h->flags |= ZQS_SCROLL_UPDATE_REQUIRED;
}

void Zqs_UpdateScrollInfo(Zqs_ScrollHandle *h)
{
    RunLayoutIfPending(h);
}

int Zqs_ScrollviewCommand(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[],
	Zqs_ScrollHandle *h)
{
    // Brings the range up to date first, since both the answer and the relative moves below start
    // from it.
    Zqs_UpdateScrollInfo(h);
    Zqs_ScrollInfo *info = h->scrollPtr;
    if (objc == 2) {
	double total = static_cast<double>(info->total);
	Tcl_Obj *result[2] = {Tcl_NewDoubleObj(static_cast<double>(info->first) / total),
		Tcl_NewDoubleObj(static_cast<double>(info->last) / total)};
	Tcl_SetObjResult(interp, Tcl_NewListObj(2, result));
	return TCL_OK;
    }
    Tcl_WideInt newFirst;
    if (objc == 3) {
	if (Tcl_GetWideIntFromObj(interp, objv[2], &newFirst) != TCL_OK) {
	    return TCL_ERROR;
	}
    } else {
	double fraction;
	int count;
	switch (Zq_GetScrollInfoObj(interp, objc, objv, &fraction, &count)) {
	case ZQ_SCROLL_MOVETO: {
	    // Adding 0.5 before the cast rounds to the nearest unit: 0.26 of 10 gives 3.1 and so unit
	    // 3.
	    double target = static_cast<double>(info->total) * fraction + 0.5;
	    /* Outside the range of the units the clamp below brings it back anyway. */
	    target = std::clamp(target, -1.0, static_cast<double>(info->total));
	    newFirst = static_cast<Tcl_WideInt>(target);
	    break;
	}
	case ZQ_SCROLL_UNITS:
	    newFirst = info->first + count;
	    break;
	case ZQ_SCROLL_PAGES:
	    // A page is the number of visible units: from 20 to 30, two pages forward ask for unit 40.
	    newFirst = info->first + static_cast<Tcl_WideInt>(count) * (info->last - info->first);
	    break;
	default:
	    return TCL_ERROR;
	}
    }
    Zqs_ScrollTo(h, newFirst, 0);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

void Zqs_ScrollTo(Zqs_ScrollHandle *h, Tcl_WideInt newFirst, int updateFirst)
{
    if (updateFirst) {
	RunLayoutIfPending(h);
    }
    Zqs_ScrollInfo *info = h->scrollPtr;
    Tcl_WideInt v = std::min(newFirst, info->total - 1);
    // With the last unit already in view there is no scrolling further on: showing 90 to 100 of
    // 100, a request for 95 stays at 90. Moving back is still allowed.
    if (v > info->first && info->last >= info->total) {
	v = info->first;
    }
    v = std::max<Tcl_WideInt>(v, 0);
    if (v != info->first) {
	// Only the first unit moves here. The end of the range and the scroll command wait for the
	// next Zqs_ScrollbarUpdate.
	info->first = v;
	Zqs_RedisplayWidget(h->corePtr);
    }
}

void Zqs_FreeScrollHandle(Zqs_ScrollHandle *h)
{
    // A queued call holds this handle as its client data and would run on freed memory.
    if (h->flags & ZQS_SCROLL_UPDATE_PENDING) {
	ZqCancelIdleCall(UpdateScrollbarProc, h);
    }
    Tcl_Free(h);
}

Zqs_TraceHandle *Zqs_TraceVariable(Tcl_Interp *interp, Tcl_Obj *varnameObj,
	Zqs_TraceProc *callback, void *clientData)
{
    auto *h = static_cast<Zqs_TraceHandle *>(Tcl_Alloc(sizeof(Zqs_TraceHandle)));
    h->interp = interp;
    // The copy starts with no references, so one is taken here; FreeTraceMemory gives it back.
    h->varnameObj = Tcl_DuplicateObj(varnameObj);
    Tcl_IncrRefCount(h->varnameObj);
    h->callback = callback;
    h->clientData = clientData;
    h->link = ZqTraceVar(interp, h->varnameObj, traceFlags, VarTraceProc, h);
    if (h->link == nullptr) {
	FreeTraceHandle(h);
	return nullptr;
    }
    return h;
}

void Zqs_UntraceVariable(Zqs_TraceHandle *h)
{
    if (h == nullptr) {
	return;
    }
    ZqUntraceVar(&h->link);
    FreeTraceHandle(h);
}

int Zqs_FireTrace(Zqs_TraceHandle *h)
{
    // The callback is null once the interpreter is being deleted, though the handle lives until
    // Zqs_UntraceVariable.
    if (h->callback) {
	ReportValue(h, h->interp);
    }
    return TCL_OK;
}

void Zqs_TrackElementState(Zqs_WidgetCore *core)
{
    // The event handler owns the tracker and deletes it at DestroyNotify. The layout starts null,
    // so the first event takes over whichever layout the widget has by then.
    auto *es = new ElementStateTracker{core, nullptr, nullptr, nullptr, core->win};
    Zq_CreateEventHandler(core->win, trackerEventMask, ElementStateEventProc, es);
}

} // extern "C"
