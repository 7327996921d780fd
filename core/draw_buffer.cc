/*
 * draw_buffer.cc --
 *
 *	The off-screen buffer of a widget's redisplay, or its window when the
 *	window is too large for one.
 */

#include "draw_buffer.h"

#include <algorithm>

ZqDrawBuffer::ZqDrawBuffer(Zq_Window *win, int width, int height)
    : display_(Zq_Display(win)), window_(Zq_WindowId(win))
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (static_cast<long long>(width) * height <= kZqMaxDrawBufferPixels) {
	pixmap_ = Zq_GetPixmap(display_, window_, width, height, Zq_Depth(win));
    }
}

ZqDrawBuffer::~ZqDrawBuffer()
{
    if (pixmap_ != None) {
	Zq_FreePixmap(display_, pixmap_);
    }
}

void ZqDrawBuffer::CopyToWindow(GC gc, int x, int y, int width, int height, int destX,
	int destY) const
{
    if (pixmap_ != None && width > 0 && height > 0) {
	XCopyArea(display_, pixmap_, window_, gc, x, y, static_cast<unsigned>(width),
		static_cast<unsigned>(height), destX, destY);
    }
}
