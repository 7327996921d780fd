/*
 * photo.h --
 *
 *	The record behind a photo image and the calls between the photo
 *	units: storage and compositing (photo.cc), the image command and its
 *	configuration (photo_cmd.cc), instances and dithering (photo_display.cc).
 */

#ifndef ZQ_IMAGES_PHOTO_H
#define ZQ_IMAGES_PHOTO_H

#include "zqIntDecls.h"

struct ZqPhotoInstance;

/* Bits of ZqPhotoModel::flags. */
enum {
    ZQ_PHOTO_COLOR_IMAGE = 1,	/* a block with distinct colour channels was stored */
    ZQ_PHOTO_IMAGE_CHANGED = 2, /* pixels, gamma or palette changed in this configuration */
    ZQ_PHOTO_COMPLEX_ALPHA = 4	/* some pixel has alpha from 1 to 254 */
};

struct ZqPhotoModel {
    Zq_ImageModel tkModel; /* null from the moment deletion begins */
    Tcl_Interp *interp;
    Tcl_Command imageCmd; /* null once the command is deleted */
    int flags;
    int width, height;	       /* size of the storage */
    int userWidth, userHeight; /* -width and -height; 0: not fixed */
    Zq_Uid palette;	       /* -palette */
    double gamma;	       /* -gamma */
    Tcl_Obj *fileObj;	       /* -file */
    Tcl_Obj *dataObj;	       /* -data, null when empty */
    Tcl_Obj *formatObj;	       /* -format, null when empty */
    Tcl_Obj *metadata;	       /* dictionary or null */
    unsigned char *pix32;      /* width x height RGBA pixels, or null */
    int ditherX, ditherY;      /* everything before this is dithered */
    Region validRegion;	       /* pixels that have been set */
    ZqPhotoInstance *instancePtr;
};

/* The "photo" image type. */
extern const Zq_ImageType zqPhotoImageType;

/* --- photo.cc --- */

/*
 * Resizes the storage to (width, height), fixed sizes taking precedence;
 * TCL_ERROR (without a message) when storage cannot be had.
 */
int ZqPhotoResize(ZqPhotoModel *model, int width, int height);
/* Frees the pixel storage (obtained zero-filled from the system allocator). */
void ZqPhotoFreeStorage(ZqPhotoModel *model);
/* Leaves the storage message and {ZQ MALLOC} in interp (which may be null). */
void ZqPhotoMemoryError(Tcl_Interp *interp);
/* Recomputes the complex-alpha bit over the whole storage. */
void ZqPhotoRescanAlpha(ZqPhotoModel *model);

/* --- photo_cmd.cc --- */

int ZqImgPhotoCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[]);
void ZqImgPhotoCmdDeleted(void *clientData);
int ZqImgPhotoConfigure(Tcl_Interp *interp, ZqPhotoModel *model, Tcl_Size objc,
	Tcl_Obj *const objv[], int flags);
/* The option table, for freeing the model's fields. */
extern const Zq_ConfigSpec zqPhotoConfigSpecs[];

/* --- photo_display.cc --- */

void *ZqImgPhotoGet(Zq_Window *win, void *modelData);
void ZqImgPhotoDisplay(void *instanceData, Display *display, Drawable drawable, int imageX,
	int imageY, int width, int height, int drawableX, int drawableY);
void ZqImgPhotoFree(void *instanceData, Display *display);
void ZqPhotoInstanceConfigure(ZqPhotoInstance *instance);
void ZqImgPhotoInstanceSetSize(ZqPhotoInstance *instance);
void ZqPhotoDitherInstance(ZqPhotoInstance *instance, int x, int y, int width, int height);
void ZqPhotoInstanceClearErrors(ZqPhotoInstance *instance);
/* The next instance of the same model. */
ZqPhotoInstance *ZqPhotoInstanceNext(ZqPhotoInstance *instance);
/* Releases every instance of a model that is being deleted. */
void ZqPhotoReleaseAllInstances(ZqPhotoModel *model);

#endif
