/*
 * photo_formats.h --
 *
 *	The per-thread registry of photo formats and the choice of a format
 *	for reading a file or a value and for writing a file or a value.
 */

#ifndef ZQ_IMAGES_PHOTO_FORMATS_H
#define ZQ_IMAGES_PHOTO_FORMATS_H

#include "zqIntDecls.h"

/* The format a lookup chose: exactly one of the two is set. */
struct ZqPhotoFormatChoice {
    const Zq_PhotoImageFormat *oldFormat = nullptr;
    const Zq_PhotoImageFormatVersion3 *v3Format = nullptr;
};

/*
 * Chooses the format of an open file: TCL_OK with the choice and the
 * image's size (each at least 1), the channel rewound; TCL_ERROR with a
 * message otherwise.
 */
int ZqPhotoFindFileFormat(Tcl_Interp *interp, Tcl_Channel chan, const char *fileName,
	Tcl_Obj *formatObj, Tcl_Obj *metadataIn, Tcl_Obj *metadataOut,
	ZqPhotoFormatChoice *choice, int *widthPtr, int *heightPtr);

/* Chooses the format of a value: TCL_OK with the choice and size. */
int ZqPhotoFindDataFormat(Tcl_Interp *interp, Tcl_Obj *dataObj, Tcl_Obj *formatObj,
	Tcl_Obj *metadataIn, Tcl_Obj *metadataOut, ZqPhotoFormatChoice *choice,
	int *widthPtr, int *heightPtr);

/* Chooses a file writer by -format or else by the file name's extension. */
int ZqPhotoFindFileWriter(Tcl_Interp *interp, const char *fileName, Tcl_Obj *formatObj,
	ZqPhotoFormatChoice *choice);

/* Chooses a value writer by a format string (never null). */
int ZqPhotoFindDataWriter(Tcl_Interp *interp, Tcl_Obj *formatObj, ZqPhotoFormatChoice *choice);

/* Whether a format string selects a format of that name. */
bool ZqPhotoFormatNameMatches(const char *formatString, const char *name);

/*
 * Registers the built-in formats in their order: default, gif, png, ppm,
 * svg.
 */
void ZqPhotoRegisterBuiltinFormats();

/*
 * Zq_PhotoPutBlock for a block whose pixels were obtained with malloc by a
 * format reader and are no longer needed by it. When the photo is empty
 * and unfixed and the block is the whole of it in photo layout (pitch 4 x
 * width) under "set", the photo takes the pixels over as its storage
 * instead of copying them, and *taken is set: the caller must then not
 * free them. Otherwise the block is put as usual.
 */
int ZqPhotoPutOwnedBlock(Tcl_Interp *interp, Zq_PhotoHandle photo, Zq_PhotoImageBlock *block,
	int x, int y, int width, int height, int rule, bool *taken);

/* Registers the image type "photo" and the built-in formats. */
void ZqPhotoRegisterTypeAndFormats();

/*
 * The built-in format records, each defined by its format's unit.
 */
extern "C" {
extern const Zq_PhotoImageFormat zqImgFmtDefault;
extern const Zq_PhotoImageFormatVersion3 zqImgFmtGIF;
extern const Zq_PhotoImageFormatVersion3 zqImgFmtPNG;
extern const Zq_PhotoImageFormat zqImgFmtPPM;
extern const Zq_PhotoImageFormat zqImgFmtSVG;
}

#endif
