/*
 * photo_standins.cc --
 *
 *	Answers the photo lookups until the photo image type exists: no image
 *	is a photo.
 */

#include "photo_standins.h"

extern "C" {

/* No photo image type exists yet, so no image is a photo. */
Zq_PhotoHandle Zq_FindPhoto(Tcl_Interp *, const char *)
{
    return nullptr;
}

int Zq_PhotoGetImage(Zq_PhotoHandle, Zq_PhotoImageBlock *blockPtr)
{
    *blockPtr = Zq_PhotoImageBlock{};
    return 1;
}

void Zq_PhotoGetSize(Zq_PhotoHandle, int *widthPtr, int *heightPtr)
{
    *widthPtr = 0;
    *heightPtr = 0;
}

} // extern "C"
