/*
 * embed.cc --
 *
 *	Embedding: a container window holds the top-level of another
 *	application (or of this one). The halves talk through plain X events;
 *	when both live in this thread they find each other through the
 *	thread's list of container records and skip the X requests.
 */

#include "focus_change.h"
#include "wm.h"

#include "../core/display.h"
#include "../core/errors.h"
#include "../core/script_guard.h"
#include "../core/event.h"
#include "../core/geometry.h"
#include "../core/window.h"

#include <string_view>

namespace {

struct Container {
    Window parent; /* the container's X window */
    Window parentRoot;
    Zq_Window *parentPtr;   /* the container, when it lives in this thread */
    Window wrapper;	    /* the embedded application's wrapper */
    Zq_Window *embeddedPtr; /* the embedded top-level, when it lives here */
    Container *nextPtr;
};

struct ThreadData {
    Container *firstContainer;
};

Tcl_ThreadDataKey dataKey;

ThreadData *Tsd()
{
    return static_cast<ThreadData *>(Tcl_GetThreadData(&dataKey, sizeof(ThreadData)));
}

Container *ByEmbedded(Zq_Window *win)
{
    for (Container *c = Tsd()->firstContainer; c; c = c->nextPtr) {
	if (c->embeddedPtr == win) return c;
    }
    return nullptr;
}

Container *ByContainerRecord(Zq_Window *win)
{
    for (Container *c = Tsd()->firstContainer; c; c = c->nextPtr) {
	if (c->parentPtr == win) return c;
    }
    return nullptr;
}

Container *ByContainerWindow(Window w)
{
    for (Container *c = Tsd()->firstContainer; c; c = c->nextPtr) {
	if (c->parent == w) return c;
    }
    return nullptr;
}

/* Unlinks and frees a record that has lost both halves. */
void FreeIfEmpty(Container *record)
{
    if (record->parentPtr || record->embeddedPtr) {
	return;
    }
    for (Container **link = &Tsd()->firstContainer; *link; link = &(*link)->nextPtr) {
	if (*link == record) {
	    *link = record->nextPtr;
	    break;
	}
    }
    Tcl_Free(record);
}

/* The removal rule: one half of an embedding is destroyed. */
void EmbedWindowDeleted(Zq_Window *win)
{
    Container *record = ByEmbedded(win);
    if (record) {
	record->wrapper = None;
	record->embeddedPtr = nullptr;
    } else if ((record = ByContainerRecord(win))) {
	record->parentPtr = nullptr;
    } else {
	return;
    }
    FreeIfEmpty(record);
}

/* Tells the embedded application the container's real size. */
void SendSyntheticConfigure(Zq_Window *container, Container *record)
{
    XEvent event{};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.serial = LastKnownRequestProcessed(container->display);
    event.xconfigure.send_event = True;
    event.xconfigure.display = container->display;
    event.xconfigure.event = record->wrapper;
    event.xconfigure.window = record->wrapper;
    event.xconfigure.width = container->changes.width;
    event.xconfigure.height = container->changes.height;
    event.xconfigure.above = None;
    event.xconfigure.override_redirect = False;
    XSendEvent(container->display, record->wrapper, False, 0, &event);
    if (record->embeddedPtr == nullptr) {
	XMoveResizeWindow(container->display, record->wrapper, 0, 0,
		static_cast<unsigned>(container->changes.width),
		static_cast<unsigned>(container->changes.height));
    }
}

/*
 * Runs the pending idle callbacks, whose scripts may destroy the container:
 * returns its record found again by its window, or null when it went.
 */
Container *RunIdleCallbacks(Zq_Window *container, Window parentId)
{
    ZqScriptGuard guard(Zq_Interp(container), container);
    while (guard.DoOneEvent(TCL_IDLE_EVENTS | TCL_DONT_WAIT)) {
    }
    return guard.Alive() ? ByContainerWindow(parentId) : nullptr;
}

/*
 * The container's handlers act on the embedded application (its windows, its
 * focus, its configure events). A safe interpreter's generated event cannot
 * speak for that application: they ignore it.
 */
bool SpeaksForEmbedded(const XEvent *eventPtr)
{
    return !ZqEventFromSafeInterp(eventPtr);
}

void ContainerEventProc(void *clientData, XEvent *eventPtr)
{
    auto *container = static_cast<Zq_Window *>(clientData);
    if (!SpeaksForEmbedded(eventPtr)) {
	return;
    }
    ZqXErrorScope guard(container->display);
    /* The parent member sits at the same place in these substructure events. */
    Window parentId = eventPtr->type == DestroyNotify ? eventPtr->xdestroywindow.event
						      : eventPtr->xcreatewindow.parent;
    Container *record = ByContainerWindow(parentId);
    if (record == nullptr) {
	return;
    }
    switch (eventPtr->type) {
    case CreateNotify:
	record->wrapper = eventPtr->xcreatewindow.window;
	XMoveResizeWindow(container->display, record->wrapper, 0, 0,
		static_cast<unsigned>(container->changes.width),
		static_cast<unsigned>(container->changes.height));
	break;
    case ConfigureRequest: {
	const XConfigureRequestEvent &req = eventPtr->xconfigurerequest;
	if ((req.x != 0 || req.y != 0) && req.width == container->changes.width
		&& req.height == container->changes.height) {
	    SendSyntheticConfigure(container, record);
	}
	/* The container's manager may place it at once: its bindings may destroy it. */
	if (!ZqRequestGeometry(container, req.width, req.height)) {
	    break;
	}
	record = RunIdleCallbacks(container, parentId);
	if (record != nullptr
		&& (container->changes.width != req.width
			|| container->changes.height != req.height)) {
	    SendSyntheticConfigure(container, record);
	}
	break;
    }
    case MapRequest:
	XMapWindow(container->display, eventPtr->xmaprequest.window);
	break;
    case DestroyNotify:
	Zq_DestroyWindow(container);
	break;
    default:
	break;
    }
}

void ContainerStructureProc(void *clientData, XEvent *eventPtr)
{
    auto *record = static_cast<Container *>(clientData);
    if (!SpeaksForEmbedded(eventPtr)) {
	return;
    }
    if (eventPtr->type == ConfigureNotify) {
	Zq_Window *container = record->parentPtr;
	if (container == nullptr) {
	    return;
	}
	if (record->wrapper != None) {
	    ZqXErrorScope guard(container->display);
	    XMoveResizeWindow(container->display, record->wrapper, 0, 0,
		    static_cast<unsigned>(container->changes.width),
		    static_cast<unsigned>(container->changes.height));
	}
	/* Last: the embedded window's bindings run and may free the record. */
	if (record->embeddedPtr) {
	    record->embeddedPtr->changes.width = container->changes.width;
	    record->embeddedPtr->changes.height = container->changes.height;
	    ZqDoConfigureNotify(record->embeddedPtr);
	}
    } else if (eventPtr->type == DestroyNotify) {
	if (record->parentPtr) {
	    EmbedWindowDeleted(record->parentPtr);
	}
    }
}

/*
 * The container got the focus of its application: the X focus goes on to
 * the embedded wrapper. A safe application's container passes on only an
 * X focus that its application holds: its own focus record may be behind
 * the server's (a FocusOut not handled yet), and what it would pass on then
 * is another application's keyboard.
 */
void ContainerFocusProc(void *clientData, XEvent *eventPtr)
{
    auto *record = static_cast<Container *>(clientData);
    if (eventPtr->type != FocusIn || record->wrapper == None || record->parentPtr == nullptr
	    || !SpeaksForEmbedded(eventPtr)) {
	return;
    }
    Zq_Window *container = record->parentPtr;
    Display *display = container->display;
    ZqXErrorScope guard(display);
    bool safe = ZqFocusSafeApp(container);
    if (safe) {
	XGrabServer(display);
    }
    if (!safe || ZqXFocusWithApplication(container)) {
	XSetInputFocus(display, record->wrapper, RevertToParent, CurrentTime);
    }
    if (safe) {
	XUngrabServer(display);
	XFlush(display);
    }
}

void EmbeddedEventProc(void *clientData, XEvent *eventPtr)
{
    if (eventPtr->type == DestroyNotify) {
	EmbedWindowDeleted(static_cast<Zq_Window *>(clientData));
    }
}

Tcl_Obj *IdElement(Window id, bool all)
{
    if (id == None) {
	return Tcl_NewObj();
    }
    return all ? Tcl_ObjPrintf("0x%zx", static_cast<size_t>(id)) : Tcl_NewStringObj("XXX", -1);
}

bool OfInterp(Zq_Window *win, Tcl_Interp *interp)
{
    return win && win->mainPtr && win->mainPtr->interp == interp;
}

} // namespace

extern "C" int Zq_UseWindow(Tcl_Interp *interp, Zq_Window *win, const char *string)
{
    if (win->window != None) {
	ZqSetError(interp, {"ZQ", "EMBED", "POST_CREATE"},
		"can't modify container after widget is created");
	return TCL_ERROR;
    }
    Window parent = None;
    if (ZqpScanWindowId(interp, string, &parent) != TCL_OK) {
	return TCL_ERROR;
    }
    Zq_Window *usePtr = Zq_IdToWindow(win->display, parent);
    if (usePtr && !(usePtr->flags & ZQ_CONTAINER)) {
	ZqSetError(interp, {"ZQ", "EMBED", "CONTAINER"},
		"window \"%s\" doesn't have -container option set",
		usePtr->pathName ? usePtr->pathName : "");
	return TCL_ERROR;
    }
    bool failed = false;
    XWindowAttributes parentAtts;
    {
	/* Notes whether the target exists: any X error counts as a failure. */
	auto note = [](void *clientData, XErrorEvent *) -> int {
	    *static_cast<bool *>(clientData) = true;
	    return 0;
	};
	ZqXErrorScope watch(Zq_CreateErrorHandler(win->display, -1, -1, -1, note, &failed));
	if (!XGetWindowAttributes(win->display, parent, &parentAtts)) {
	    failed = true;
	}
	XSync(win->display, False);
    }
    if (failed) {
	ZqSetError(interp, {"ZQ", "EMBED", "NO_TARGET"},
		"couldn't create child of window \"%s\"", string);
	return TCL_ERROR;
    }
    Zq_SetWindowVisual(win, parentAtts.visual, parentAtts.depth, parentAtts.colormap);
    Zq_CreateEventHandler(win, StructureNotifyMask, EmbeddedEventProc, win);
    /*
     * Only a container of this thread whose embedded half is free takes
     * the window as its other half. A later window using the same
     * container gets a record of its own, as if the container lived in
     * another process, so that it never takes over (and, when it dies,
     * clears) the half of an embedded window that still lives.
     */
    Container *record = ByContainerWindow(parent);
    if (record && record->parentPtr && record->embeddedPtr == nullptr) {
	win->flags |= ZQ_BOTH_HALVES;
	record->parentPtr->flags |= ZQ_BOTH_HALVES;
	record->embeddedPtr = win;
    } else {
	record = static_cast<Container *>(Tcl_Alloc(sizeof(Container)));
	*record = {parent, parentAtts.root, nullptr, None, win, Tsd()->firstContainer};
	Tsd()->firstContainer = record;
    }
    win->flags |= ZQ_EMBEDDED;
    return TCL_OK;
}

extern "C" void Zq_MakeContainer(Zq_Window *win)
{
    Zq_MakeWindowExist(win);
    auto *record = static_cast<Container *>(Tcl_Alloc(sizeof(Container)));
    *record = {win->window, RootWindow(win->display, win->screenNum), win, None, nullptr,
	    Tsd()->firstContainer};
    Tsd()->firstContainer = record;
    win->flags |= ZQ_CONTAINER;
    win->atts.event_mask |= SubstructureRedirectMask | SubstructureNotifyMask;
    XSelectInput(win->display, win->window, win->atts.event_mask);
    Zq_CreateEventHandler(win, SubstructureNotifyMask | SubstructureRedirectMask,
	    ContainerEventProc, win);
    Zq_CreateEventHandler(win, StructureNotifyMask, ContainerStructureProc, record);
    Zq_CreateEventHandler(win, FocusChangeMask, ContainerFocusProc, record);
}

bool ZqEmbedContainerWindow(Zq_Window *win, Window *parentPtr, Window *rootPtr)
{
    Container *record = ByEmbedded(win);
    if (record == nullptr) {
	return false;
    }
    *parentPtr = record->parent;
    *rootPtr = record->parentRoot;
    return true;
}

extern "C" Window ZqUnixContainerId(Zq_Window *win)
{
    Container *record = ByEmbedded(win);
    if (record == nullptr) {
	Tcl_Panic("ZqUnixContainerId couldn't find window");
    }
    return record->parent;
}

extern "C" Zq_Window *Zq_GetOtherWindow(Zq_Window *win)
{
    if (Container *record = ByEmbedded(win)) {
	return record->parentPtr;
    }
    if (Container *record = ByContainerRecord(win)) {
	return record->embeddedPtr;
    }
    return nullptr;
}

bool ZqEmbedHasRecord(Zq_Window *win)
{
    return ByEmbedded(win) != nullptr;
}

/*
 * Sends a key event of an embedded application without the focus to its
 * container, whose application gives it to its focus window. A key a safe
 * interpreter generated goes only to a container of its own application:
 * anywhere else it would type into another application.
 */
extern "C" void ZqpRedirectKeyEvent(Zq_Window *win, XEvent *eventPtr)
{
    Zq_Window *top = ZqWmTopOf(win);
    if (top == nullptr || !(top->flags & ZQ_EMBEDDED)) {
	return;
    }
    Container *record = ByEmbedded(top);
    if (record == nullptr) {
	return;
    }
    if (ZqEventFromSafeInterp(eventPtr)
	    && (record->parentPtr == nullptr || record->parentPtr->mainPtr != top->mainPtr)) {
	return;
    }
    Window saved = eventPtr->xkey.window;
    eventPtr->xkey.window = record->parent;
    XSendEvent(top->display, eventPtr->xkey.window, False,
	    KeyPressMask | KeyReleaseMask, eventPtr);
    eventPtr->xkey.window = saved;
}

/*
 * Asks the container's application to give the focus to the embedded
 * top-level. A safe application asks, unforced, only when the user's click
 * in it asks for the keyboard: its own focus calls would otherwise pull
 * another application's keyboard into it.
 */
extern "C" void ZqpClaimFocus(Zq_Window *top, int force)
{
    if (!(top->flags & ZQ_EMBEDDED)) {
	return;
    }
    Container *record = ByEmbedded(top);
    if (record == nullptr) {
	return;
    }
    if (ZqFocusSafeApp(top)) {
	if (!ZqFocusTakeUserClick(top)) {
	    return;
	}
	force = 0;
    }
    XEvent event{};
    event.xfocus.type = FocusIn;
    event.xfocus.serial = LastKnownRequestProcessed(top->display);
    event.xfocus.send_event = True;
    event.xfocus.display = top->display;
    event.xfocus.window = record->parent;
    event.xfocus.mode = 20; /* an embedded application wants the focus */
    event.xfocus.detail = force;
    XSendEvent(top->display, record->parent, False, 0, &event);
}

extern "C" int ZqpTestembedCmd(void *, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    bool all = objc > 1 && std::string_view(Tcl_GetString(objv[1])) == "all";
    Tcl_Obj *result = Tcl_NewListObj(0, nullptr);
    for (Container *c = Tsd()->firstContainer; c; c = c->nextPtr) {
	if (!OfInterp(c->embeddedPtr, interp) && !OfInterp(c->parentPtr, interp)) {
	    continue;
	}
	Tcl_Obj *row = Tcl_NewListObj(0, nullptr);
	Tcl_ListObjAppendElement(nullptr, row, IdElement(c->parent, all));
	Tcl_ListObjAppendElement(nullptr, row, OfInterp(c->parentPtr, interp) ? Tcl_NewStringObj(c->parentPtr->pathName, -1) : Tcl_NewObj());
	Tcl_ListObjAppendElement(nullptr, row, IdElement(c->wrapper, all));
	Tcl_ListObjAppendElement(nullptr, row, OfInterp(c->embeddedPtr, interp) ? Tcl_NewStringObj(c->embeddedPtr->pathName, -1) : Tcl_NewObj());
	Tcl_ListObjAppendElement(nullptr, result, row);
    }
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}
