/*
 * truecolor.h --
 *
 *	Pixels of TrueColor visuals computed from the visual's masks, exactly
 *	as the server makes them, so that allocating a colour or reading one
 *	back needs no round trip.
 */

#ifndef ZQ_RESOURCES_TRUECOLOR_H
#define ZQ_RESOURCES_TRUECOLOR_H

#include <X11/Xlib.h>

#include <algorithm>

inline bool ZqComputesPixels(const Visual *visual)
{
    return visual != nullptr && visual->c_class == TrueColor;
}

/* One channel cut to the mask's width; *value is rounded to what it shows. */
inline unsigned long ZqChannelToPixel(unsigned short *value, unsigned long mask)
{
    if (mask == 0) {
	*value = 0;
	return 0;
    }
    int shift = __builtin_ctzl(mask);
    int bits = std::min(16, __builtin_popcountl(mask));
    unsigned long limit = (1UL << bits) - 1;
    unsigned long level = *value >> (16 - bits);
    *value = static_cast<unsigned short>(level * 65535 / limit);
    return (level << shift) & mask;
}

inline unsigned short ZqPixelToChannel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0) {
	return 0;
    }
    int shift = __builtin_ctzl(mask);
    int bits = std::min(16, __builtin_popcountl(mask));
    unsigned long limit = (1UL << bits) - 1;
    return static_cast<unsigned short>(((pixel & mask) >> shift) * 65535 / limit);
}

/* Sets color->pixel from its red, green and blue, rounding them. */
inline void ZqComputePixel(const Visual *visual, XColor *color)
{
    color->pixel = ZqChannelToPixel(&color->red, visual->red_mask)
	    | ZqChannelToPixel(&color->green, visual->green_mask)
	    | ZqChannelToPixel(&color->blue, visual->blue_mask);
}

/* XQueryColor, answered without a round trip on TrueColor visuals. */
inline void ZqQueryColor(Display *display, const Visual *visual, Colormap colormap,
	XColor *color)
{
    if (ZqComputesPixels(visual)) {
	color->red = ZqPixelToChannel(color->pixel, visual->red_mask);
	color->green = ZqPixelToChannel(color->pixel, visual->green_mask);
	color->blue = ZqPixelToChannel(color->pixel, visual->blue_mask);
	color->flags = DoRed | DoGreen | DoBlue;
	return;
    }
    XQueryColor(display, colormap, color);
}

#endif
