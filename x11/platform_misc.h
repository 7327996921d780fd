/*
 * platform_misc.h --
 *
 *	Small X11 services without a slot in the exported tables: the
 *	platform half of busy windows and the region of an image's opaque
 *	pixels.
 */

#ifndef ZQ_X11_PLATFORM_MISC_H
#define ZQ_X11_PLATFORM_MISC_H

#include "zqIntDecls.h"

/*
 * Busy windows: each takes the busy record's input-only window (null when
 * the record has none yet).
 */
void ZqpShowBusyWindow(Zq_Window *busyWindow);
void ZqpHideBusyWindow(Zq_Window *busyWindow);
void ZqpMakeTransparentWindowExist(Zq_Window *win, Window parent);
/* The X window under which the busy window of a held window is created. */
void ZqpGetBusyParent(Zq_Window *held, Zq_Window *reference, Window *parentIdPtr,
	Zq_Window *parent);

/*
 * Adds to the region the pixels of the rectangle whose alpha byte is not
 * zero. data points at the alpha byte of the first pixel; the strides are
 * in bytes.
 */
void ZqpBuildRegionFromAlphaData(Region region, unsigned int x, unsigned int y,
	unsigned int width, unsigned int height, const unsigned char *data,
	unsigned int pixelStride, unsigned int lineStride);

#endif
