/*
 * svg_format.h --
 *
 *	The parts of the "svg" photo format that its tests reach: the size
 *	request of a format value, parsing with it, the output size, and the
 *	per-interpreter cache that carries a match's parse to the read.
 */

#ifndef ZQ_IMAGES_SVG_FORMAT_H
#define ZQ_IMAGES_SVG_FORMAT_H

#include "svg.h"

/* The size request taken from the format value. */
struct SvgRasterOptions {
    double scale = 1.0;
    int scaleToHeight = 0; /* in force when positive */
    int scaleToWidth = 0;  /* in force when positive */
};

extern "C" const Zq_PhotoImageFormat zqImgFmtSVG;

SvgImage *SvgParseWithOptions(Tcl_Interp *interp, const char *text,
	Tcl_Size length, Tcl_Obj *formatObj, SvgRasterOptions *options);
void SvgOutputSize(const SvgImage *picture, const SvgRasterOptions &options,
	int *width, int *height, float *scale);
void SvgCacheReset(Tcl_Interp *interp);
SvgImage *SvgCacheTake(Tcl_Interp *interp, const void *source,
	Tcl_Obj *formatObj, SvgRasterOptions *options);

#endif
