/*
 * own_types.h --
 *
 *	Which images are of the library's own types, whose procedures run no
 *	script (an extension's image type may run scripts from any of its).
 */

#ifndef ZQ_IMAGES_OWN_TYPES_H
#define ZQ_IMAGES_OWN_TYPES_H

#include "zqIntDecls.h"

/*
 * Whether the named image of the interpreter's application exists and is a
 * photo or a bitmap: getting, drawing and freeing a use of it then runs no
 * script.
 */
bool ZqImageOfOwnType(Tcl_Interp *interp, const char *name);

/* Whether a use shows an image of a photo or a bitmap: drawing it runs no script. */
bool ZqImageUseOfOwnType(Zq_Image image);

#endif
