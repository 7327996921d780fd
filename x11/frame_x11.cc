/*
 * frame_x11.cc --
 *
 *	The X11 half of the frame widgets: filling a frame's own X window
 *	inside its highlight ring.
 */

#include "zqIntDecls.h"

#include "../resources/draw.h"

extern "C" void ZqpDrawFrame(Zq_Window *win, Zq_3DBorder border, int highlightWidth,
	int borderWidth, int relief)
{
    ZqpDrawFrameBackground(win, Zq_WindowId(win), border, highlightWidth, borderWidth,
	    relief);
}
