/*
 * make_window.cc --
 *
 *	The default creation of a window's X window, used when the window's
 *	class has no create procedure of its own.
 */

#include "../core/x_limits.h"
#include "wm.h"

extern "C" {

/*
 * Creates the X window at the recorded position and size with the
 * attributes not yet sent. An embedded window is created inside its
 * container's window instead of the given parent, unless it is being
 * destroyed: a window made only so that its destruction can be announced
 * (a refused creation, a top-level never shown) goes under the root of
 * the container's screen, whose visual it took. Inside the container it
 * would be taken for the end of the embedded application, and the
 * container would destroy itself.
 */
Window Zq_MakeWindow(Zq_Window *win, Window parent)
{
    if (win->flags & ZQ_EMBEDDED) {
	Window container = None, containerRoot = None;
	if (!ZqEmbedContainerWindow(win, &container, &containerRoot)) {
	    Tcl_Panic("ZqMakeWindow couldn't find container for window");
	}
	parent = (win->flags & ZQ_ALREADY_DEAD) ? containerRoot : container;
    }
    return XCreateWindow(win->display, parent,
	    ZqXCoord(win->changes.x), ZqXCoord(win->changes.y),
	    ZqXSize(win->changes.width), ZqXSize(win->changes.height),
	    ZqXBorderWidth(win->changes.border_width), win->depth,
	    InputOutput, win->visual, win->dirtyAtts, &win->atts);
}

} // extern "C"
