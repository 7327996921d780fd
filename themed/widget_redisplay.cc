/*
 * widget_redisplay.cc --
 *
 *	Idle redisplay of a themed widget: the widget is laid out and drawn
 *	into a fresh pixmap of the window's size, which is then copied to the
 *	window at once, so the window never shows a partly drawn widget (a
 *	window past the buffer budget is drawn onto the window itself).
 */

#include "widget_core.h"
#include "package.h"
#include "errors.h"
#include "idle_queue.h"
#include "draw_buffer.h"
#include "preserve.h"

namespace {

void DrawWidget(void *clientData)
{
    auto *core = static_cast<Zqs_WidgetCore *>(clientData);
    core->flags &= ~ZQS_REDISPLAY_PENDING;
    Zq_Window *win = core->win;
    if (win == nullptr || !Zq_IsMapped(win) || Zq_Width(win) <= 0 || Zq_Height(win) <= 0) {
	return;
    }
    Display *display = Zq_Display(win);
    ZqXErrorScope errors(display);
    /* A window past the buffer budget is drawn straight onto the window. */
    ZqDrawBuffer buffer(win, Zq_Width(win), Zq_Height(win));
    const Zqs_WidgetSpec *spec = core->widgetSpec;
    /* Placing content runs its bindings, which may destroy the widget. */
    ZqPreserved keepCore(core);
    ZqPreserved keepWin(win);
    if (spec->layoutProc) {
	spec->layoutProc(core);
	if ((core->flags & ZQS_WIDGET_DESTROYED) || (win->flags & ZQ_ALREADY_DEAD)) {
	    return;
	}
    }
    if (spec->displayProc) {
	spec->displayProc(core, buffer.drawable());
    }
    XGCValues values;
    values.function = GXcopy;
    values.graphics_exposures = False;
    GC gc = Zq_GetGC(win, GCFunction | GCGraphicsExposures, &values);
    buffer.CopyToWindow(gc, 0, 0, Zq_Width(win), Zq_Height(win), 0, 0);
    Zq_FreeGC(display, gc);
}

} // namespace

extern "C" {

void Zqs_RedisplayWidget(Zqs_WidgetCore *core)
{
    if (core->flags & (ZQS_REDISPLAY_PENDING | ZQS_WIDGET_DESTROYED)) {
	return;
    }
    ZqQueueIdleCall(DrawWidget, core);
    core->flags |= ZQS_REDISPLAY_PENDING;
}

void Zqs_ChangeWidgetState(Zqs_WidgetCore *core, unsigned int set, unsigned int clear)
{
    Zqs_State old = core->state;
    core->state = (core->state & ~clear) | set;
    if (core->state != old) {
	Zqs_RedisplayWidget(core);
    }
}

void Zqs_CheckStateOption(Zqs_WidgetCore *core, Tcl_Obj *value)
{
    ZqsStateChange change = ZqsStateOptionChange(value);
    Zqs_ChangeWidgetState(core, change.set, change.clear);
}

void ZqsCancelRedisplay(Zqs_WidgetCore *core)
{
    if (core->flags & ZQS_REDISPLAY_PENDING) {
	ZqCancelIdleCall(DrawWidget, core);
	core->flags &= ~ZQS_REDISPLAY_PENDING;
    }
}

} // extern "C"
