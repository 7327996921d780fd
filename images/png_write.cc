/*
 * png_write.cc --
 *
 *	The PNG writer: 8 bits per sample, grey or RGB with or without alpha
 *	as the block's offsets say, not interlaced, filter None, the image
 *	data deflated into one IDAT chunk; sBIT, a tEXt naming the software
 *	and, from "DPI" or "aspect" metadata, pHYs.
 */

#include "png.h"

#include "../core/errors.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace {

constexpr unsigned char kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// Shifts from the top byte down, so the byte order is the same on any host: 258 (0x00000102) is
// stored as 0, 0, 1, 2.
void PutBigEndian32(unsigned char *p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// Returns TCL_ERROR so that a caller can report and leave in one statement. The word becomes the
// last element of the error code, and the message goes through "%s" so that a percent sign in it
// is not taken as a format.
int Fail(Tcl_Interp *interp, const char *word, const char *message)
{
    ZqSetError(interp, {"ZQ", "IMAGE", "PNG", word}, "%s", message);
    return TCL_ERROR;
}

/* Appends bytes to the channel or the result value, adding them to the CRC. */
int PngWriteBytes(Tcl_Interp *interp, PngImage *png, const unsigned char *bytes,
	int64_t count, unsigned *crc)
{
    // An empty write succeeds and leaves the CRC alone; IEND relies on this when it passes null
    // data with length 0.
    if (bytes == nullptr || count <= 0) {
	return TCL_OK;
    }
    // The CRC pointer is null for the signature, the length and the CRC itself. A chunk's type and
    // data share one running value across two calls.
    if (crc != nullptr) {
	*crc = Tcl_ZlibCRC32(*crc, bytes, count);
    }
    if (png->channel == nullptr) {
	Tcl_Size length;
	Tcl_GetBytesFromObj(nullptr, png->dataValue.get(), &length);
	// The count is 64 bits wide, so the sum cannot wrap before it is compared.
	if (length + count > INT_MAX) {
	    return Fail(interp, "TOO_LARGE", "image too large to store completely in byte array");
	}
	// Growing may move the bytes, so the copy below uses the pointer returned here plus the old
	// length.
	unsigned char *to = Tcl_SetByteArrayLength(png->dataValue.get(), length + count);
	if (to == nullptr) {
	    ZqSetError(interp, {"ZQ", "MALLOC"}, "memory allocation failed");
	    return TCL_ERROR;
	}
	std::memcpy(to + length, bytes, count);
	return TCL_OK;
    }
    if (Tcl_Write(png->channel, reinterpret_cast<const char *>(bytes), count) == -1) {
	if (interp != nullptr) {
	    const char *why = Tcl_PosixError(interp);
	    Tcl_SetObjResult(interp, Tcl_ObjPrintf("write to channel failed: %s", why));
	}
	return TCL_ERROR;
    }
    return TCL_OK;
}

/* Writes one chunk: length, type, data, and the CRC of type and data. */
int PngWriteChunk(Tcl_Interp *interp, PngImage *png, const char *type,
	const unsigned char *data, int64_t length)
{
    unsigned crc = Tcl_ZlibCRC32(0, nullptr, 0);
    unsigned char word[4];
    PutBigEndian32(word, static_cast<uint32_t>(length));
    if (PngWriteBytes(interp, png, word, 4, nullptr) != TCL_OK
	    || PngWriteBytes(interp, png, reinterpret_cast<const unsigned char *>(type), 4, &crc)
		    != TCL_OK
	    || PngWriteBytes(interp, png, data, length, &crc) != TCL_OK) {
	return TCL_ERROR;
    }
    // The buffer is free for reuse because the length has already been written from it.
    PutBigEndian32(word, crc);
    return PngWriteBytes(interp, png, word, 4, nullptr);
}

/* Deflates every row (filter None) and writes the stream as one IDAT. */
int PngWriteIDAT(Tcl_Interp *interp, PngImage *png, const Zq_PhotoImageBlock *block)
{
    bool grey = png->colorType == 0 || png->colorType == 4;
    bool alpha = png->colorType == 4 || png->colorType == 6;
    for (int y = 0; y < block->height; y++) {
	// Sized anew for each row because the swap below alternates two objects that both start empty.
	// The first byte is the filter type and the samples follow: a 2 pixel wide RGB row takes 1 + 2
	// * 3 = 7 bytes.
	unsigned char *out = Tcl_SetByteArrayLength(png->thisLine.get(), png->lineSize);
	*out++ = 0;
	// The product is taken in 64 bits, since row times pitch could overflow an int in a large
	// block.
	const unsigned char *pixel = block->pixelPtr + int64_t(y) * block->pitch;
	for (int x = 0; x < block->width; x++, pixel += block->pixelSize) {
	    *out++ = pixel[block->offset[0]];
	    if (!grey) {
		*out++ = pixel[block->offset[1]];
		*out++ = pixel[block->offset[2]];
	    }
	    if (alpha) {
		*out++ = pixel[block->offset[3]];
	    }
	}
	// Only the last row ends the stream: with height 3, rows 0 and 1 go in without a flush and row
	// 2 finalizes.
	int flush = y == block->height - 1 ? TCL_ZLIB_FINALIZE : TCL_ZLIB_NO_FLUSH;
	if (Tcl_ZlibStreamPut(png->stream, png->thisLine.get(), flush) != TCL_OK) {
	    return Fail(interp, "DEFLATE", "deflate() returned error");
	}
	std::swap(png->thisLine, png->lastLine);
    }
    if (block->height <= 0) {
	/* No rows: still end the stream so that IDAT holds a complete one. */
	ZqObjRef empty(Tcl_NewByteArrayObj(nullptr, 0));
	if (Tcl_ZlibStreamPut(png->stream, empty.get(), TCL_ZLIB_FINALIZE) != TCL_OK) {
	    return Fail(interp, "DEFLATE", "deflate() returned error");
	}
    }
    // The whole stream is collected before anything is written, because the chunk's length comes
    // ahead of its data.
    ZqObjRef compressed(Tcl_NewByteArrayObj(nullptr, 0));
    if (Tcl_ZlibStreamGet(png->stream, compressed.get(), -1) != TCL_OK) {
	return Fail(interp, "DEFLATE", "deflate() returned error");
    }
    Tcl_Size length;
    const unsigned char *bytes = Tcl_GetBytesFromObj(nullptr, compressed.get(), &length);
    return PngWriteChunk(interp, png, "IDAT", bytes, length);
}

/* Looks a number up in the metadata; absent keys leave *present false. */
int MetadataNumber(Tcl_Interp *interp, Tcl_Obj *metadata, const char *key, bool *present,
	double *value)
{
    Tcl_Obj *keyObj = Tcl_NewStringObj(key, -1), *valueObj = nullptr;
    Tcl_IncrRefCount(keyObj);
    int code = Tcl_DictObjGet(interp, metadata, keyObj, &valueObj);
    Tcl_DecrRefCount(keyObj);
    *present = code == TCL_OK && valueObj != nullptr;
    // An absent key is not an error: TCL_OK is returned and *value keeps what the caller put
    // there. A metadata value that is no valid dictionary does fail.
    if (code != TCL_OK || !*present) {
	return code;
    }
    return Tcl_GetDoubleFromObj(interp, valueObj, value);
}

/* Writes pHYs when the metadata has "DPI" or "aspect". */
int PngWritePHYS(Tcl_Interp *interp, PngImage *png, Tcl_Obj *metadata)
{
    bool hasAspect, hasDpi;
    double aspect = 0.0, dpi = 0.0;
    if (MetadataNumber(interp, metadata, "aspect", &hasAspect, &aspect) != TCL_OK
	    || MetadataNumber(interp, metadata, "DPI", &hasDpi, &dpi) != TCL_OK) {
	return TCL_ERROR;
    }
    if (!hasAspect && !hasDpi) {
	return TCL_OK;
    }
    double x, y;
    unsigned char unit;
    if (hasDpi) {
	// Dots per inch become dots per metre, rounded to nearest: 72 / 0.0254 is about 2834.65, which
	// gives 2835. With an aspect of 2 as well, y is 144 / 0.0254, about 5669.29, giving 5669.
	x = std::floor(dpi / 0.0254 + 0.5);
	y = hasAspect ? std::floor(dpi * aspect / 0.0254 + 0.5) : x;
	unit = 1;
    } else {
	// Without a DPI only the ratio of y to x has meaning, and unit 0 says so. An aspect of 1.5 is
	// stored as 65536 by 98304.
	x = 65536.0;
	y = std::floor(aspect * 65536.0 + 0.5);
	unit = 0;
    }
    /* Negative, too large and not-a-number values all fail here. */
    if (!(x >= 0.0 && x <= INT_MAX && y >= 0.0 && y <= INT_MAX)) {
	return Fail(interp, "PHYS", "DPI or aspect out of range");
    }
    unsigned char data[9];
    // The range check has to come before these casts, as converting a double that does not fit the
    // integer type is undefined.
    PutBigEndian32(data, static_cast<uint32_t>(x));
    PutBigEndian32(data + 4, static_cast<uint32_t>(y));
    data[8] = unit;
    return PngWriteChunk(interp, png, "pHYs", data, 9);
}

/* Picks the colour type from the block's offsets and sizes the lines. */
int ChooseLayout(Tcl_Interp *interp, PngImage *png, const Zq_PhotoImageBlock *block)
{
    const int *o = block->offset;
    // Alpha counts only if its offset lies inside the pixel and differs from the first sample's.
    // Offsets 0,1,2,3 give type 6 with pixel size 4 but type 2 with pixel size 3; offsets 0,0,0,1
    // with size 2 give type 4.
    bool alpha = o[3] >= 0 && o[3] < block->pixelSize && o[3] != o[0];
    bool grey = o[0] == o[1] && o[1] == o[2];
    png->colorType = static_cast<unsigned char>(grey ? (alpha ? 4 : 0) : (alpha ? 6 : 2));
    png->numChannels = (grey ? 1 : 3) + (alpha ? 1 : 0);
    // Tested by division before multiplying, so that the line size, filter byte included, fits an
    // int. With 4 channels the widest row allowed is 536870911 pixels.
    if (block->width > (INT_MAX - 1) / png->numChannels) {
	return Fail(interp, "TOO_LARGE", "image is too large to encode pixel data");
    }
    png->lineSize = png->numChannels * block->width + 1;
    // The height test also keeps an empty image from dividing by zero.
    if (block->height > 0 && png->lineSize > INT_MAX / block->height) {
	return Fail(interp, "TOO_LARGE", "image is too large to encode pixel data");
    }
    png->blockLength = png->lineSize * block->height;
    return TCL_OK;
}

// Needs the colour type and channel count that ChooseLayout sets. IHDR must be the first chunk
// after the signature.
int WriteHeader(Tcl_Interp *interp, PngImage *png, const Zq_PhotoImageBlock *block)
{
    unsigned char ihdr[13];
    PutBigEndian32(ihdr, static_cast<uint32_t>(block->width));
    PutBigEndian32(ihdr + 4, static_cast<uint32_t>(block->height));
    ihdr[8] = 8;
    ihdr[9] = png->colorType;
    ihdr[10] = ihdr[11] = ihdr[12] = 0;
    // sBIT has one entry per channel, so just the first numChannels bytes are written.
    const unsigned char sbit[4] = {8, 8, 8, 8};
    Tcl_DString text;
    Tcl_DStringInit(&text);
    Tcl_DStringAppend(&text, "Software", 9); /* the keyword and its zero byte */
    Tcl_DStringAppend(&text, "Zq Toolkit v", -1);
    Tcl_DStringAppend(&text, ZQ_PATCH_LEVEL, -1);
    // The outcome is kept in a variable so that the string is freed on failure too.
    int code = PngWriteBytes(interp, png, kSignature, 8, nullptr) == TCL_OK
		    && PngWriteChunk(interp, png, "IHDR", ihdr, 13) == TCL_OK
		    && PngWriteChunk(interp, png, "sBIT", sbit, png->numChannels) == TCL_OK
		    && PngWriteChunk(interp, png, "tEXt",
			       reinterpret_cast<const unsigned char *>(Tcl_DStringValue(&text)),
			       Tcl_DStringLength(&text))
			    == TCL_OK
	    ? TCL_OK
	    : TCL_ERROR;
    Tcl_DStringFree(&text);
    return code;
}

/* Writes the whole file into the record's channel or value. */
int PngEncode(Tcl_Interp *interp, const Zq_PhotoImageBlock *block, PngImage *png,
	Tcl_Obj *metadata)
{
    // Comes first because the header and the row loop both use the layout, and an image that is
    // too large is refused before any byte is written.
    if (ChooseLayout(interp, png, block) != TCL_OK) {
	return TCL_ERROR;
    }
    png->thisLine.reset(Tcl_NewByteArrayObj(nullptr, 0));
    png->lastLine.reset(Tcl_NewByteArrayObj(nullptr, 0));
    // The order matters: pHYs has to stand before IDAT in a PNG file.
    if (WriteHeader(interp, png, block) != TCL_OK
	    || (metadata != nullptr && PngWritePHYS(interp, png, metadata) != TCL_OK)
	    || PngWriteIDAT(interp, png, block) != TCL_OK) {
	return TCL_ERROR;
    }
    return PngWriteChunk(interp, png, "IEND", nullptr, 0);
}

} // namespace

int PngWriteFile(Tcl_Interp *interp, const char *fileName, Tcl_Obj *, Tcl_Obj *metadataIn,
	Zq_PhotoImageBlock *blockPtr)
{
    Tcl_Channel chan = Tcl_OpenFileChannel(interp, fileName, "w", 0644);
    if (chan == nullptr) {
	return TCL_ERROR;
    }
    PngImage png;
    int code = PngInit(interp, &png, chan, nullptr, TCL_ZLIB_STREAM_DEFLATE);
    if (code == TCL_OK) {
	// Set before the first byte goes out, as newline or encoding translation would corrupt the
	// binary data.
	code = Tcl_SetChannelOption(interp, chan, "-translation", "binary");
    }
    if (code == TCL_OK) {
	code = PngEncode(interp, blockPtr, &png, metadataIn);
    }
    /* Buffered bytes go out at the close: its failure is the write's. */
    if (Tcl_CloseEx(nullptr, chan, 0) != TCL_OK && code == TCL_OK) {
	// Reached only if nothing failed earlier, so an encoding error keeps its own message.
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("write to channel failed: %s", Tcl_PosixError(interp)));
	code = TCL_ERROR;
    }
    PngCleanup(&png);
    return code;
}

int PngWriteString(Tcl_Interp *interp, Tcl_Obj *, Tcl_Obj *metadataIn,
	Zq_PhotoImageBlock *blockPtr)
{
    PngImage png;
    // With a null channel, PngWriteBytes appends to this initially empty byte array instead.
    int code = PngInit(interp, &png, nullptr, Tcl_NewByteArrayObj(nullptr, 0),
	    TCL_ZLIB_STREAM_DEFLATE);
    if (code == TCL_OK) {
	code = PngEncode(interp, blockPtr, &png, metadataIn);
    }
    if (code == TCL_OK) {
	// Set before the cleanup; the interpreter takes its own reference, so the bytes outlive the
	// record. On failure the partial image is not made the result.
	Tcl_SetObjResult(interp, png.dataValue.get());
    }
    PngCleanup(&png);
    return code;
}
