/*
 * image_element.h --
 *
 *	Image specifications (a default image and state-dependent replacements)
 *	and the element factory "image", whose elements scale an image to any
 *	size by tiling the nine regions its border divides it into.
 */

#ifndef ZQS_IMAGE_ELEMENT_H
#define ZQS_IMAGE_ELEMENT_H

#include "zqs.h"

#include <cstdint>
#include <vector>

struct Zqs_ImageSpec {
    Zq_Image baseImage;
    Tcl_Obj *baseName;		       /* one reference held */
    std::vector<Zqs_StateSpec> states; /* one per state-image pair */
    std::vector<Zq_Image> images;
    std::vector<Tcl_Obj *> names; /* one reference each */
    Zq_ImageChangedProc *imageChanged;
    void *imageChangedData;
    Zq_Window *win;  /* whose uses these are */
    Tcl_Obj *source; /* the value it was made from (a copy), one reference held */
};

/* A new specification, or null with the error in the interpreter (when given). */
ZQ_EXTERN Zqs_ImageSpec *Zqs_GetImageSpecEx(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *objPtr,
	Zq_ImageChangedProc *imageChangedProc, void *clientData);
ZQ_EXTERN Zqs_ImageSpec *Zqs_GetImageSpec(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *objPtr);
ZQ_EXTERN void Zqs_FreeImageSpec(Zqs_ImageSpec *spec);
/* The image of the first pair whose state specification matches, else the default. */
ZQ_EXTERN Zq_Image Zqs_SelectImage(Zqs_ImageSpec *spec, Zq_Window *win, Zqs_State state);

/*
 * A specification of the window's for the value got without running a
 * script (for element sizes and draws, under which no script may run): one
 * in use for the window made from a value of the same text is borrowed
 * (*borrowedPtr set: it is not freed), else one is got when all its images
 * are of the library's own types. Null otherwise: a widget's draw notes
 * the value (ZqsNoteStyleImage) and the widget gets its images after it.
 */
Zqs_ImageSpec *ZqsImageSpecWithoutScripts(Zq_Window *win, Tcl_Obj *value, bool *borrowedPtr);

/*
 * Whether the value is an image specification whose images are all of the
 * library's own types (getting them runs no script).
 */
bool ZqsImagesOfOwnTypes(Zq_Window *win, Tcl_Obj *value);

/*
 * Tells the themed widget whose draw is under way that its elements use
 * the image specification value (nothing outside a draw): the widget
 * watches its images and is placed and drawn anew when one changes.
 */
void ZqsNoteStyleImage(Tcl_Obj *value);

/* Registers the element factory "image". */
int ZqsImageInit(Tcl_Interp *interp);

/*
 * The bytes of a width x height buffer of 4-byte pixels, computed in 64
 * bits; false when the size overflows or is beyond what an X image holds.
 */
ZQ_EXTERN bool ZqsCompositeBufferSize(int width, int height, size_t *bytesPtr);

#endif
