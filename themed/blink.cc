/*
 * blink.cc --
 *
 *	Insert-cursor blinking. At most one registered widget, the owner, has
 *	the cursor; one timer toggles its cursor-shown flag between the on and
 *	off times. An off time of 0 or less keeps the cursor shown without a
 *	timer; the on time is at least 1 ms. Losing the focus only stops the
 *	blinking of the widget that owns the cursor.
 */

#include "blink.h"
#include "theme.h"
#include "widget_core.h"

#include <algorithm>

namespace {

constexpr const char *managerKey = ZQS_CURSOR_MANAGER_KEY;

void CursorManagerDeleteProc(void *clientData, Tcl_Interp *)
{
    auto *manager = static_cast<ZqsCursorManager *>(clientData);
    if (manager->timer) {
	Tcl_DeleteTimerHandler(manager->timer);
    }
    delete manager;
}

/* An integer from the option database; a value that does not parse is ignored. */
void ReadOptionTime(Zq_Window *mainWindow, const char *name, const char *className, int *timePtr)
{
    const char *text = Zq_GetOption(mainWindow, name, className);
    int value = 0;
    if (text && Tcl_GetInt(nullptr, text, &value) == TCL_OK) {
	*timePtr = value;
    }
}

ZqsCursorManager *GetZqsCursorManager(Tcl_Interp *interp)
{
    if (void *data = Tcl_GetAssocData(interp, managerKey, nullptr)) {
	return static_cast<ZqsCursorManager *>(data);
    }
    auto *manager = new ZqsCursorManager{nullptr, nullptr, 600, 300};
    Tcl_InterpState saved = Tcl_SaveInterpState(interp, TCL_OK);
    if (Zq_Window *mainWindow = Zq_MainWindow(interp)) {
	ReadOptionTime(mainWindow, "insertOnTime", "OnTime", &manager->onTime);
	ReadOptionTime(mainWindow, "insertOffTime", "OffTime", &manager->offTime);
    }
    Tcl_RestoreInterpState(interp, saved);
    Tcl_SetAssocData(interp, managerKey, CursorManagerDeleteProc, manager);
    return manager;
}

void CursorBlinkProc(void *clientData);

/* Starts the timer for the next toggle, unless the cursor stays shown for good. */
void ScheduleBlink(ZqsCursorManager *manager)
{
    manager->timer = nullptr;
    Zqs_WidgetCore *owner = manager->owner;
    if (owner == nullptr || manager->offTime <= 0) {
	return;
    }
    int delay = (owner->flags & ZQS_CURSOR_ON) ? std::max(manager->onTime, 1) : manager->offTime;
    manager->timer = Tcl_CreateTimerHandler(delay, CursorBlinkProc, manager);
}

void CursorBlinkProc(void *clientData)
{
    auto *manager = static_cast<ZqsCursorManager *>(clientData);
    manager->timer = nullptr;
    Zqs_WidgetCore *owner = manager->owner;
    if (owner == nullptr) {
	return;
    }
    if (manager->offTime > 0) {
	owner->flags ^= ZQS_CURSOR_ON;
    } else {
	owner->flags |= ZQS_CURSOR_ON;
    }
    ScheduleBlink(manager);
    Zqs_RedisplayWidget(owner);
}

/* The widget loses the cursor; only its owner's loss stops the timer. */
void LoseCursor(ZqsCursorManager *manager, Zqs_WidgetCore *core)
{
    if (core->flags & ZQS_CURSOR_ON) {
	core->flags &= ~ZQS_CURSOR_ON;
	Zqs_RedisplayWidget(core);
    }
    if (manager->owner == core) {
	manager->owner = nullptr;
	if (manager->timer) {
	    Tcl_DeleteTimerHandler(manager->timer);
	    manager->timer = nullptr;
	}
    }
}

void ClaimCursor(ZqsCursorManager *manager, Zqs_WidgetCore *core)
{
    if (manager->owner == core) {
	return;
    }
    if (manager->owner) {
	LoseCursor(manager, manager->owner);
    }
    core->flags |= ZQS_CURSOR_ON;
    Zqs_RedisplayWidget(core);
    manager->owner = core;
    ScheduleBlink(manager);
}

bool RealFocusChange(const XEvent *eventPtr)
{
    int detail = eventPtr->xfocus.detail;
    return detail == NotifyAncestor || detail == NotifyInferior || detail == NotifyNonlinear;
}

/*
 * One registration: the handler's client data. Its DestroyNotify branch
 * reads only this record, never the widget's, which the widget core's own
 * handler may have freed already.
 */
struct CursorClient {
    Zqs_WidgetCore *core;
    Tcl_Interp *interp;
    Zq_Window *win;
};

constexpr unsigned long cursorEventMask = FocusChangeMask | StructureNotifyMask;

void CursorEventProc(void *clientData, XEvent *eventPtr)
{
    auto *client = static_cast<CursorClient *>(clientData);
    ZqsCursorManager *manager = GetZqsCursorManager(client->interp);
    switch (eventPtr->type) {
    case FocusIn:
	if (RealFocusChange(eventPtr)) {
	    ClaimCursor(manager, client->core);
	}
	break;
    case FocusOut:
	if (RealFocusChange(eventPtr)) {
	    LoseCursor(manager, client->core);
	}
	break;
    case DestroyNotify:
	if (manager->owner == client->core) {
	    manager->owner = nullptr;
	    if (manager->timer) {
		Tcl_DeleteTimerHandler(manager->timer);
		manager->timer = nullptr;
	    }
	}
	Zq_DeleteEventHandler(client->win, cursorEventMask, CursorEventProc, client);
	delete client;
	break;
    default:
	break;
    }
}

} // namespace

extern "C" {

void ZqsBlinkCursor(Zqs_WidgetCore *core)
{
    auto *client = new CursorClient{core, core->interp, core->win};
    Zq_CreateEventHandler(core->win, cursorEventMask, CursorEventProc, client);
}

void ZqsSetBlinkCursorOnTime(Tcl_Interp *interp, int milliseconds)
{
    if (milliseconds >= 0) {
	GetZqsCursorManager(interp)->onTime = milliseconds;
    }
}

void ZqsSetBlinkCursorOffTime(Tcl_Interp *interp, int milliseconds)
{
    if (milliseconds >= 0) {
	GetZqsCursorManager(interp)->offTime = milliseconds;
    }
}

void ZqsSetBlinkCursorTimes(Tcl_Interp *interp)
{
    Zqs_Theme *theme = Zqs_GetCurrentTheme(interp);
    if (theme == nullptr) {
	return;
    }
    Zqs_Style *root = Zqs_GetStyle(theme, ".");
    int value = 0;
    Tcl_Obj *onTime = Zqs_StyleDefault(root, "-insertontime");
    if (onTime && Tcl_GetIntFromObj(nullptr, onTime, &value) == TCL_OK) {
	ZqsSetBlinkCursorOnTime(interp, value);
    }
    Tcl_Obj *offTime = Zqs_StyleDefault(root, "-insertofftime");
    if (offTime && Tcl_GetIntFromObj(nullptr, offTime, &value) == TCL_OK) {
	ZqsSetBlinkCursorOffTime(interp, value);
    }
}

} // extern "C"
