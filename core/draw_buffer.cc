/*
 * draw_buffer.cc --
 *
 *	The off-screen buffer of a widget's redisplay, or its window when the
 *	window is too large for one.
 */

#include "draw_buffer.h"

#include <algorithm>

// Works out which part of a window its screen shows, and owns the pixmap of one redisplay. The
// constructor settles pixmap or window once; copying and destruction follow it by testing pixmap_
// for None.
ZqArea ZqOnScreenArea(Zq_Window *win)
{
    int rootX = 0, rootY = 0;
    Zq_GetRootCoords(win, &rootX, &rootY);
    Screen *screen = Zq_Screen(win);
    // Root -100, size 500, screen 1920 gives 100 to 500; root 2000 gives 0 to 0, empty rather than
    // reversed.
    auto span = [](int root, int size, int screenSize, int *from, int *to) {
	long long a = std::max(0LL, -static_cast<long long>(root));
	long long b = std::min(static_cast<long long>(size),
		static_cast<long long>(screenSize) - root);
	*from = static_cast<int>(a);
	*to = static_cast<int>(std::max(a, b));
    };
    ZqArea area;
    span(rootX, Zq_Width(win), WidthOfScreen(screen), &area.x1, &area.x2);
    span(rootY, Zq_Height(win), HeightOfScreen(screen), &area.y1, &area.y2);
    return area;
}

ZqDrawBuffer::ZqDrawBuffer(Zq_Window *win, int width, int height)
    : display_(Zq_Display(win)), window_(Zq_WindowId(win))
{
    // X rejects a pixmap with a zero side.
    width = std::max(width, 1);
    height = std::max(height, 1);
    // Widened first, since 50000 x 50000 overflows an int.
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
    // A negative size would turn huge in the unsigned casts.
    if (pixmap_ != None && width > 0 && height > 0) {
	XCopyArea(display_, pixmap_, window_, gc, x, y, static_cast<unsigned>(width),
		static_cast<unsigned>(height), destX, destY);
    }
}
