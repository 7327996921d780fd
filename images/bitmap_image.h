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

#endif
