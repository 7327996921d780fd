/*
 * own_types.cc --
 *
 *	Which images are of the library's own types.
 */

#include "own_types.h"

#include "bitmap_image.h"
#include "photo.h"

bool ZqImageOfOwnType(Tcl_Interp *interp, const char *name)
{
    const Zq_ImageType *type = nullptr;
    if (Zq_GetImageModelData(interp, name, &type) == nullptr || type == nullptr) {
	return false;
    }
    /* The registry keeps its own copy of each type record: compared by procedure. */
    return type->getProc == zqPhotoImageType.getProc
	    || type->getProc == zqBitmapImageType.getProc;
}
