/*
 * image.h --
 *
 *	The image registry's entry points that have no exported slot.
 */

#ifndef ZQ_RESOURCES_IMAGE_H
#define ZQ_RESOURCES_IMAGE_H

#include "zqIntDecls.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The `image` command; client data is the application's main window. */
int ZqImageCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);

/*
 * Lets go of a use as Zq_FreeImage does, at once (no change reaches the
 * widget any more), but runs no script: the type frees the use's data at
 * idle time, or when the image goes if that comes first. For code that
 * cannot have scripts run under it (a text's B-tree being changed, a
 * record being freed).
 */
void ZqFreeImageLater(Zq_Image image);

/* The type of the image a use shows, null when it shows none. */
const Zq_ImageType *ZqImageUseType(Zq_Image image);

/* The type's data of a use (its instance), null when it shows none. */
void *ZqImageUseData(Zq_Image image);

/*
 * Keeps a use for a display put off until later: the record stays, and a
 * use its widget lets go meanwhile keeps its data until idle time (a
 * display of it then draws nothing). Each hold is let go once.
 */
void ZqHoldImageUse(Zq_Image image);
void ZqReleaseImageUse(Zq_Image image);

#ifdef __cplusplus
}
#endif

#endif
