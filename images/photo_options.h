/*
 * photo_options.h --
 *
 *	The options of the photo image command's subcommands (-from, -to,
 *	-zoom, -format, ...), their parser and the preparation of the pixel
 *	block handed to format writers.
 */

#ifndef ZQ_IMAGES_PHOTO_OPTIONS_H
#define ZQ_IMAGES_PHOTO_OPTIONS_H

#include "photo.h"

/* Option bits, in the order of the option words. */
enum {
    ZQ_POPT_ALPHA = 0x1,
    ZQ_POPT_BACKGROUND = 0x2,
    ZQ_POPT_COMPOSITE = 0x4,
    ZQ_POPT_FORMAT = 0x8,
    ZQ_POPT_FROM = 0x10,
    ZQ_POPT_GRAYSCALE = 0x20,
    ZQ_POPT_METADATA = 0x40,
    ZQ_POPT_SHRINK = 0x80,
    ZQ_POPT_SUBSAMPLE = 0x100,
    ZQ_POPT_TO = 0x200,
    ZQ_POPT_WITHALPHA = 0x400,
    ZQ_POPT_ZOOM = 0x800
};

struct ZqPhotoSubOptions {
    int given;
    Tcl_Obj *name;		      /* the first word that is not an option */
    int fromX, fromY, fromX2, fromY2; /* x2, y2 -1 when only a point was given */
    int toX, toY, toX2, toY2;
    int zoomX, zoomY;
    int subsampleX, subsampleY;
    Tcl_Obj *format;
    ZqColor *background; /* freed by the subcommand */
    int compositingRule;
    Tcl_Obj *metadata;
};

/* Parses options from *indexPtr on; TCL_OK or TCL_ERROR with a message. */
int ZqPhotoParseOptions(ZqPhotoSubOptions *opts, Tcl_Interp *interp, int allowed,
	Tcl_Size *indexPtr, Tcl_Size objc, Tcl_Obj *const objv[]);

/*
 * Describes the pixels to write in *block. Returns a converted copy the
 * caller frees with Tcl_Free after the write, or null when the block
 * points into the photo; *failed is set when a needed copy could not be
 * made (the block must then not be written).
 */
unsigned char *ZqPhotoPrepareWriteBlock(ZqPhotoModel *model, Zq_PhotoImageBlock *block,
	const ZqPhotoSubOptions *opts, bool *failed);

#endif
