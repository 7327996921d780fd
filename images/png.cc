/*
 * png.cc --
 *
 *	The photo format record "png" and the set-up and release of the
 *	state record that its reader and writer share.
 */

#include "png.h"
#include "photo_formats.h"

#include "../core/errors.h"

#include <cstdlib>
#include <zlib.h>
#include <cstring>

// Sets up and releases the state of one PNG match, read or write, and lists the format's
// procedures in its record. PngInit opens zlib's inflater for reading or Tcl's deflate stream for
// writing. PngCleanup clears each pointer it releases, so it can run again from the destructor.
PngImage::~PngImage()
{
    PngCleanup(this);
}

int PngInit(Tcl_Interp *interp, PngImage *png, Tcl_Channel chan, Tcl_Obj *value, int zlibMode)
{
    png->channel = chan;
    // Palette entries start opaque, so those a tRNS chunk leaves out keep alpha 255.
    std::memset(png->palette, 255, sizeof(png->palette));
    if (value != nullptr) {
	png->dataValue.reset(value);
	Tcl_Size length = 0;
	png->dataStart = Tcl_GetBytesFromObj(nullptr, value, &length);
	png->dataLength = png->dataStart ? length : 0;
	png->dataBytes = png->dataStart;
	png->dataRemaining = png->dataLength;
    }
    if (zlibMode == TCL_ZLIB_STREAM_INFLATE) {
	// Zeroed memory gives inflateInit the null allocator fields that select zlib's defaults.
	png->inflater = static_cast<z_stream *>(std::calloc(1, sizeof(z_stream)));
	if (png->inflater == nullptr || inflateInit(png->inflater) != Z_OK) {
	    std::free(png->inflater);
	    // Keeps PngCleanup from ending an inflater that was not initialised.
	    png->inflater = nullptr;
	    ZqSetError(interp, {"ZQ", "IMAGE", "PNG", "ZLIB_INIT"}, "zlib initialization failed");
	    return TCL_ERROR;
	}
	return TCL_OK;
    }
    if (Tcl_ZlibStreamInit(nullptr, zlibMode, TCL_ZLIB_FORMAT_ZLIB, TCL_ZLIB_COMPRESS_DEFAULT,
		nullptr, &png->stream)
	    != TCL_OK) {
	png->stream = nullptr;
	ZqSetError(interp, {"ZQ", "IMAGE", "PNG", "ZLIB_INIT"}, "zlib initialization failed");
	return TCL_ERROR;
    }
    return TCL_OK;
}

void PngCleanup(PngImage *png)
{
    png->dataValue.reset();
    png->thisLine.reset();
    png->lastLine.reset();
    if (png->stream != nullptr) {
	Tcl_ZlibStreamClose(png->stream);
	png->stream = nullptr;
    }
    if (png->inflater != nullptr) {
	inflateEnd(png->inflater);
	std::free(png->inflater);
	png->inflater = nullptr;
    }
    // The pixels must come from the malloc family; a reader that hands them to a photo must null
    // this pointer first.
    std::free(png->block.pixelPtr);
    png->block.pixelPtr = nullptr;
}

extern "C" const Zq_PhotoImageFormatVersion3 zqImgFmtPNG = {
	"png",
	PngMatchChannel,
	PngMatchString,
	PngReadChannel,
	PngReadString,
	PngWriteFile,
	PngWriteString,
	nullptr,
};
