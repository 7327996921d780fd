/*
 * draw.h --
 *
 *	Drawing helpers of the X11 layer that have no exported slot.
 */

#ifndef ZQ_RESOURCES_DRAW_H
#define ZQ_RESOURCES_DRAW_H

#include "zqIntDecls.h"

/*
 * These are exported without a table slot; the test extension reaches the
 * first two.
 */

/* Fills a frame's background inside its highlight ring. */
ZQ_EXTERN void ZqpDrawFrameBackground(Zq_Window *win, Drawable drawable, Zq_3DBorder border,
	int highlightWidth, int borderWidth, int relief);

/*
 * Composites a rectangle of a 32-bit RGBA XImage onto a drawable through
 * the X Render extension. Returns 0 when done, 9 when this path does not
 * apply (small area, no Render, unknown format) and the caller must draw.
 */
ZQ_EXTERN int ZqpCompositeRGBAImage(Display *display, Drawable drawable, GC gc, XImage *image,
	int srcX, int srcY, int destX, int destY, int width, int height);

/*
 * Composites a rectangle of a 32-bit RGBA XImage repeated over a
 * destination rectangle (the first copy at its top left) through the X
 * Render extension, whatever the destination's size. Returns 0 when done,
 * 9 when this path does not apply and the caller must draw.
 */
ZQ_EXTERN int ZqpCompositeRGBAImageTiled(Display *display, Drawable drawable, XImage *image,
	int srcX, int srcY, int srcWidth, int srcHeight, int destX, int destY, int width,
	int height);

#endif
