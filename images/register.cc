/*
 * register.cc --
 *
 *	The images' registration record: on a thread's first top-level window
 *	the bitmap image type, then the photo type and its formats.
 */

#include "../core/modules.h"
#include "bitmap_image.h"
#include "photo_formats.h"

namespace {

void RegisterImageTypes()
{
    ZqBitmapRegisterType();
    ZqPhotoRegisterTypeAndFormats();
}

} // namespace

const ZqModule zqImagesModule = {
	.name = "images",
	.threadInit = RegisterImageTypes,
};
