/*
 * make_window.cc --
 *
 *	The default creation of a window's X window, used when the window's
 *	class has no create procedure of its own.
 */

#include "zqIntDecls.h"

extern "C" {

/*
 * Creates the X window at the recorded position and size with the
 * attributes not yet sent. An embedded top-level's parent will be its
 * container's window once embedding exists; until then the given parent
 * is used for every window.
 */
Window Zq_MakeWindow(Zq_Window *win, Window parent)
{
    return XCreateWindow(win->display, parent,
	    win->changes.x, win->changes.y,
	    static_cast<unsigned>(win->changes.width),
	    static_cast<unsigned>(win->changes.height),
	    static_cast<unsigned>(win->changes.border_width), win->depth,
	    InputOutput, win->visual, win->dirtyAtts, &win->atts);
}

} // extern "C"
