/*
 * focus_change.h --
 *
 *	Where the X input focus lies for an application, asked before the X
 *	focus moves without force and before a container passes it on.
 */

#ifndef ZQ_X11_FOCUS_CHANGE_H
#define ZQ_X11_FOCUS_CHANGE_H

#include "../core/focus.h"

/*
 * Whether the X focus already lies with the window's application: on one
 * of its windows, or inside one (on a window of an application or client it
 * holds as a container). A safe interpreter's application counts only its
 * own windows: a focus inside another application embedded in it is that
 * application's, unless the user's click in the safe one asks for it. The
 * caller grabs the server around the question and what it does with it.
 */
bool ZqXFocusWithApplication(Zq_Window *win);

#endif
