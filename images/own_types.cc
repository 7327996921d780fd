/*
 * own_types.cc --
 *
 *	Which images are of the library's own types.
 */

#include "own_types.h"

#include "bitmap_image.h"
#include "photo.h"
#include "../resources/image.h"

namespace {

/* The registry keeps its own copy of each type record: compared by procedure. */
bool OwnType(const Zq_ImageType *type)
{
    return type != nullptr
	    && (type->getProc == zqPhotoImageType.getProc
		    || type->getProc == zqBitmapImageType.getProc);
}

} // namespace

bool ZqImageOfOwnType(Tcl_Interp *interp, const char *name)
{
    const Zq_ImageType *type = nullptr;
    return Zq_GetImageModelData(interp, name, &type) != nullptr && OwnType(type);
}

bool ZqImageUseOfOwnType(Zq_Image image)
{
    return OwnType(ZqImageUseType(image));
}
