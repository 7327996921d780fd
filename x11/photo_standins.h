/*
 * photo_standins.h --
 *
 *	The photo handle and pixel block, and the three photo calls the tray
 *	icon makes. No photo image type exists yet, so photo_standins.cc
 *	answers that no image is a photo; the images work replaces both.
 */

#ifndef ZQ_X11_PHOTO_STANDINS_H
#define ZQ_X11_PHOTO_STANDINS_H

#include "zqIntDecls.h"

#ifdef __cplusplus
extern "C" {
#endif


Zq_PhotoHandle Zq_FindPhoto(Tcl_Interp *interp, const char *imageName);
int Zq_PhotoGetImage(Zq_PhotoHandle handle, Zq_PhotoImageBlock *blockPtr);
void Zq_PhotoGetSize(Zq_PhotoHandle handle, int *widthPtr, int *heightPtr);

#ifdef __cplusplus
}
#endif

#endif
