/*
 * register.cc --
 *
 *	The images' registration record: on a thread's first top-level window
 *	the bitmap image type, then the photo type and its formats; at a
 *	display's end, the photo colour tables kept for it.
 */

#include "../core/display.h"
#include "../core/modules.h"
#include "bitmap_image.h"
#include "photo_colors.h"
#include "photo_formats.h"

namespace {

void RegisterImageTypes()
{
    ZqBitmapRegisterType();
    ZqPhotoRegisterTypeAndFormats();
}

void ForgetPhotoColors(ZqDisplay *dispPtr)
{
    ZqPhotoForgetColorTables(dispPtr->connection);
}

} // namespace

const ZqModule zqImagesModule = {
	.name = "images",
	.threadInit = RegisterImageTypes,
	.displayClose = ForgetPhotoColors,
};
