/*
 * bitmap_image.h --
 *
 *	The "bitmap" image type: two-colour images made from X bitmap data,
 *	with an optional mask.
 */

#ifndef ZQ_IMAGES_BITMAP_IMAGE_H
#define ZQ_IMAGES_BITMAP_IMAGE_H

#include "zqIntDecls.h"

extern "C" const Zq_ImageType zqBitmapImageType;

/* Registers the image type "bitmap" for the calling thread. */
void ZqBitmapRegisterType();

/* Appends one PostScript imagemask of the bits (first pixel in the low bit). */
void ZqImgBitmapPsImagemask(Tcl_Obj *out, int width, int height, const unsigned char *bits);

/*
 * Draws the part (imageX, imageY, width, height) of a use of a bitmap
 * image repeated over the drawable's area from its top-left corner, with
 * the pixels one display per tile would give, in one or two fills. False
 * when the use is not of a bitmap image or the part is not within it.
 */
bool ZqBitmapUseDrawRepeated(Zq_Image use, int imageX, int imageY, int width, int height,
	Drawable drawable, int x, int y, int areaWidth, int areaHeight);

#endif
