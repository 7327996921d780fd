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
 * Opens the connection to the display screenName names (null or empty:
 * DISPLAY as it is now); null when it cannot be opened. The first call
 * takes the connection opened early when it was made to the same display,
 * waiting for its opening to end; its failure is then the answer: the
 * server is not asked again, nor its refusal printed twice. Else the early
 * connection is given up without waiting for it.
 */
Display *ZqpConnectDisplay(const char *screenName);

#endif
