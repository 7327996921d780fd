/*
 * draw.h --
 *
 *	Drawing helpers of the X11 layer that have no exported slot.
 */

#ifndef ZQ_RESOURCES_DRAW_H
#define ZQ_RESOURCES_DRAW_H

#include "zqIntDecls.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Fills a frame's background inside its highlight ring. */
void ZqpDrawFrameBackground(Zq_Window *win, Drawable drawable, Zq_3DBorder border,
	int highlightWidth, int borderWidth, int relief);

/*
 * Composites a rectangle of a 32-bit RGBA XImage onto a drawable through
 * the X Render extension. Returns 0 when done, 9 when this path does not
 * apply (small area, no Render, unknown format) and the caller must draw.
 */
int ZqpCompositeRGBAImage(Display *display, Drawable drawable, GC gc, XImage *image,
	int srcX, int srcY, int destX, int destY, int width, int height);

#ifdef __cplusplus
}
#endif

#endif
