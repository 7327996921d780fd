/*
 * event_records.h --
 *
 *	The toolkit's own event types, numbered after the last core X type,
 *	and the records that carry them inside the storage of an XEvent.
 */

#ifndef ZQ_CORE_EVENT_RECORDS_H
#define ZQ_CORE_EVENT_RECORDS_H

#include "zq.h"
#include "display.h"

#ifdef __cplusplus
extern "C" {
#endif

/*
 * The toolkit's event types 35 to 39, their masks and ZqLastEvent are
 * public (zq.h); the key event with its cached text is the X11 layer's
 * (x11/display.h).
 */

/*
 * A virtual event: the key-event layout up to the state, then the interned
 * name, the same-screen flag and optional user data (a counted reference).
 */
typedef struct ZqVirtualXEvent {
    int type;
    unsigned long serial;
    Bool send_event;
    Display *display;
    Window event;
    Window root;
    Window subwindow;
    Time time;
    int x, y;
    int x_root, y_root;
    unsigned int state;
    Zq_Uid name;
    Bool same_screen;
    Tcl_Obj *user_data;
} ZqVirtualXEvent;

#ifdef __cplusplus
}
#endif

#endif
