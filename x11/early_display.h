/*
 * early_display.h --
 *
 *	The connection to the display named by DISPLAY, opened while the
 *	process starts up (early_display.cc).
 */

#ifndef ZQ_X11_EARLY_DISPLAY_H
#define ZQ_X11_EARLY_DISPLAY_H

#include <X11/Xlib.h>

/*
 * The connection opened early, when screenName names the same display
 * (null or empty: DISPLAY as it is now) and no one took it before;
 * else null, and a connection opened early under another name is
 * closed. Waits for the opening to end.
 */
Display *ZqpTakeEarlyDisplay(const char *screenName);

#endif
