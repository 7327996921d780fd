/*
 * premultiply.h --
 *
 *	The premultiplying copy the X Render put of RGBA images uses.
 */

#ifndef ZQ_IMAGES_PREMULTIPLY_H
#define ZQ_IMAGES_PREMULTIPLY_H

#include "zqIntDecls.h"

/*
 * Copies a rectangle of a 32-bit image of red, green, blue and alpha bytes
 * into dest as blue, green, red (each c x alpha rounded: (c x a + 127) / 255)
 * and alpha, rows destPitch bytes apart.
 */
ZQ_EXTERN void ZqPremultiplyRGBA(XImage *image, int x, int y, int width, int height,
	unsigned char *dest, int destPitch);

#endif
