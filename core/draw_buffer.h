/*
 * draw_buffer.h --
 *
 *	The off-screen buffer a widget draws into before copying to its window.
 *	A window far larger than any screen draws straight onto the window
 *	instead: the server clips that to what can be seen, where a pixmap of
 *	the whole window would cost it gigabytes and seconds.
 */

#ifndef ZQ_CORE_DRAW_BUFFER_H
#define ZQ_CORE_DRAW_BUFFER_H

#include "zqIntDecls.h"

/* Buffers of more pixels than this (64 MB at 32 bits) are not made. */
constexpr long long kZqMaxDrawBufferPixels = 4096LL * 4096LL;

/* A rectangle of window coordinates, x2 and y2 exclusive. */
struct ZqArea {
    int x1, y1, x2, y2;
};

/*
 * The part of the window that lies on its screen, in window coordinates.
 * Nothing outside it can be seen: the server exposes that part when it
 * comes into view, so a window larger than the screen is never drawn
 * larger than the screen.
 */
ZqArea ZqOnScreenArea(Zq_Window *win);

class ZqDrawBuffer {
public:
    /* A pixmap of width x height for the window (each at least 1), or the window. */
    ZqDrawBuffer(Zq_Window *win, int width, int height);
    ~ZqDrawBuffer();
    ZqDrawBuffer(const ZqDrawBuffer &) = delete;
    ZqDrawBuffer &operator=(const ZqDrawBuffer &) = delete;

    /* Where to draw: the pixmap, or the window itself. */
    Drawable drawable() const { return pixmap_ != None ? pixmap_ : window_; }

    /* Whether drawing goes straight to the window (in window coordinates). */
    bool onWindow() const { return pixmap_ == None; }

    /*
     * Copies the buffer's area (x, y, width, height) to the window at
     * (destX, destY); nothing when the drawing went to the window.
     */
    void CopyToWindow(GC gc, int x, int y, int width, int height, int destX, int destY) const;

private:
    Display *display_;
    Window window_;
    Pixmap pixmap_ = None;
};

#endif
