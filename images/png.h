/*
 * png.h --
 *
 *	The PNG photo format "png": the state record shared by the reader
 *	(png_read.cc) and the writer (png_write.cc), their set-up and
 *	release, and the pure line helpers (unfiltering, Adam7 geometry)
 *	that the unit tests reach.
 */

#ifndef ZQ_IMAGES_PNG_H
#define ZQ_IMAGES_PNG_H

#include "zqIntDecls.h"
#include "../core/obj_ref.h"

#include <cstdint>
#include <vector>

/*
 * One match, read or write. Set up by PngInit, released by PngCleanup
 * (also run by the destructor, so every path releases it).
 */
struct PngImage {
    Tcl_Channel channel = nullptr;	      /* read from or written to; null for values */
    ZqObjRef dataValue;			      /* value read from, or the result being filled */
    const unsigned char *dataStart = nullptr; /* the value's first byte */
    int64_t dataLength = 0;		      /* the value's byte count */
    const unsigned char *dataBytes = nullptr; /* next byte not yet taken */
    int64_t dataRemaining = 0;		      /* bytes not yet taken */
    bool base64Mode = false;		      /* the value is read as base64 text */
    unsigned char base64Bits = 0;	      /* bits of the byte being assembled */
    unsigned char base64State = 0;	      /* which character of a group comes next */
    double alpha = 1.0;			      /* the -alpha factor */

    unsigned char bitDepth = 0, colorType = 0, compression = 0, filter = 0, interlace = 0;
    int numChannels = 0;   /* samples of a pixel in the file */
    int bytesPerPixel = 0; /* bytes of a whole pixel in a line (>= 1) */
    int bitScale = 0;	   /* widens a grey sample of < 8 bits */
    int currentLine = 0;   /* the image row of the next decoded line */
    int phase = 0;	   /* 0: not interlaced; else the Adam7 pass */

    Zq_PhotoImageBlock block = {};   /* the image; pixelPtr holds the kept rows */
    int blockLength = 0;	     /* pitch x height */
    int keepTop = 0, keepRows = 0;   /* image rows kept: only the region asked for */
    int rowsAllocated = 0;	     /* kept rows the buffer has room for so far */
    bool complete = false;	     /* every line of the image has been decoded */
    int lineSize = 0;		     /* one filtered line of the image */
    int phaseSize = 0;		     /* one filtered line of the current pass */
    ZqObjRef thisLine, lastLine;     /* writer: byte arrays, the line made, the one before */
    Tcl_ZlibStream stream = nullptr; /* writer: the deflate stream */

    /* Reader: zlib inflates straight into the line being assembled. */
    struct z_stream_s *inflater = nullptr;
    bool streamEnded = false;			/* the compressed stream has ended */
    std::vector<unsigned char> line, priorLine; /* the line assembled, the one before */
    int lineFill = 0;				/* bytes of line assembled so far */
    /*
     * Where the bytes after the filter byte of the current line go (null
     * before the line starts): the kept row itself when its pixels are the
     * line's bytes (direct), else line after its filter byte.
     */
    unsigned char *lineData = nullptr;
    bool lineDirect = false;  /* the current line goes straight into its row */
    bool priorDirect = false; /* the line before went straight into its row */

    int paletteLength = 0;		    /* entries given by PLTE */
    unsigned char palette[256][4];	    /* red, green, blue, alpha */
    bool useTransparency = false;	    /* a grey or RGB tRNS was given */
    unsigned char transparentValue[6] = {}; /* tRNS samples laid out as in a file pixel */
    double dpi = -1.0, aspect = -1.0;	    /* from pHYs; -1 when not given */

    PngImage() = default;
    PngImage(const PngImage &) = delete;
    PngImage &operator=(const PngImage &) = delete;
    ~PngImage();
};

/*
 * Sets the record up for one match, read (TCL_ZLIB_STREAM_INFLATE) or write
 * (TCL_ZLIB_STREAM_DEFLATE) with a channel or a value, and opens the zlib
 * stream (zlib's own inflater for reading, the interpreter's deflate stream
 * for writing). TCL_ERROR with "zlib initialization failed" when it cannot.
 */
int PngInit(Tcl_Interp *interp, PngImage *png, Tcl_Channel chan, Tcl_Obj *value, int zlibMode);

/* Drops the value references, closes the stream and frees the pixels. */
void PngCleanup(PngImage *png);

/* The four reading and two writing procedures of the format record. */
int PngMatchChannel(Tcl_Interp *interp, Tcl_Channel chan, const char *fileName,
	Tcl_Obj *format, Tcl_Obj *metadataIn, int *widthPtr, int *heightPtr,
	Tcl_Obj *metadataOut);
int PngMatchString(Tcl_Interp *interp, Tcl_Obj *dataObj, Tcl_Obj *format,
	Tcl_Obj *metadataIn, int *widthPtr, int *heightPtr, Tcl_Obj *metadataOut);
int PngReadChannel(Tcl_Interp *interp, Tcl_Channel chan, const char *fileName,
	Tcl_Obj *format, Tcl_Obj *metadataIn, Zq_PhotoHandle photo, int destX, int destY,
	int width, int height, int srcX, int srcY, Tcl_Obj *metadataOut);
int PngReadString(Tcl_Interp *interp, Tcl_Obj *dataObj, Tcl_Obj *format,
	Tcl_Obj *metadataIn, Zq_PhotoHandle photo, int destX, int destY, int width,
	int height, int srcX, int srcY, Tcl_Obj *metadataOut);
int PngWriteFile(Tcl_Interp *interp, const char *fileName, Tcl_Obj *format,
	Tcl_Obj *metadataIn, Zq_PhotoImageBlock *blockPtr);
int PngWriteString(Tcl_Interp *interp, Tcl_Obj *format, Tcl_Obj *metadataIn,
	Zq_PhotoImageBlock *blockPtr);

/*
 * Pure line helpers of the reader.
 *
 * ZqPngUnfilter undoes filter type 0 to 4 in place over the length bytes
 * of a line (filter byte excluded), with bpp the distance to the left
 * byte and prior the previous line of the same pass (null: all zeros).
 * It returns false for a filter type above 4.
 */
bool ZqPngUnfilter(int filterType, unsigned char *line, const unsigned char *prior,
	int length, int bpp);

/* Adam7 pass geometry for passes 1 to 7; pass 0 is a line of a plain image. */
struct ZqPngPass {
    int firstRow, rowStep, firstColumn, columnStep;
};
const ZqPngPass &ZqPngPassGeometry(int pass);

/* Columns a pass has in an image of the given width. */
int ZqPngPassColumns(int pass, int width);

/*
 * The pass that follows the given one in an image of the given size: the
 * first later pass up to 6 with a row and a column inside the image, else 7.
 */
int ZqPngNextPass(int pass, int width, int height);

#endif
