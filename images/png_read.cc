/*
 * png_read.cc --
 *
 *	The PNG reader: every colour type and bit depth, Adam7 interlacing,
 *	the five filters, palette and tRNS transparency, pHYs as metadata,
 *	CRC checks on every chunk. Input comes from a channel, from a value
 *	holding raw bytes or from a value holding base64 text; the image data
 *	is inflated with zlib straight into the line being assembled.
 *
 *	Sections: input and chunks; header and colour layout; ancillary
 *	chunks; line decoding; the read sequence; the format procedures.
 */

#include "png.h"
#include "photo_formats.h"
#include "format_utils.h"

#include "../core/errors.h"

#include <algorithm>
#include <iterator>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <zlib.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#ifdef ZQ_FUZZ_BUILD
/* Set by a fuzzing target so that mutated data gets past the CRC checks. */
bool zqPngFuzzSkipCrc = false;
#endif

namespace {

constexpr int kPiece = 32768; /* input is taken and checked in pieces of this size */

constexpr unsigned char kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

constexpr uint32_t ChunkType(const char (&name)[5])
{
    return (uint32_t(uint8_t(name[0])) << 24) | (uint32_t(uint8_t(name[1])) << 16)
	    | (uint32_t(uint8_t(name[2])) << 8) | uint32_t(uint8_t(name[3]));
}

constexpr uint32_t kIHDR = ChunkType("IHDR"), kPLTE = ChunkType("PLTE"),
		   kTRNS = ChunkType("tRNS"), kPHYS = ChunkType("pHYs"), kIDAT = ChunkType("IDAT"),
		   kIEND = ChunkType("IEND");

/* Ancillary chunks the reader knows and passes over. */
constexpr uint32_t kSkipped[] = {
	ChunkType("bKGD"),
	ChunkType("cHRM"),
	ChunkType("gAMA"),
	ChunkType("hIST"),
	ChunkType("iCCP"),
	ChunkType("iTXt"),
	ChunkType("oFFs"),
	ChunkType("pCAL"),
	ChunkType("sBIT"),
	ChunkType("sCAL"),
	ChunkType("sPLT"),
	ChunkType("sRGB"),
	ChunkType("tEXt"),
	ChunkType("tIME"),
	ChunkType("zTXt"),
};

uint32_t BigEndian32(const unsigned char *p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

int Fail(Tcl_Interp *interp, const char *word, const char *message)
{
    ZqSetError(interp, {"ZQ", "IMAGE", "PNG", word}, "%s", message);
    return TCL_ERROR;
}

int EarlyEnd(Tcl_Interp *interp)
{
    return Fail(interp, "EARLY_END", "unexpected end of image data");
}

/* --- input and chunks ------------------------------------------------------ */

enum {
    kBase64Skip = -1,
    kBase64End = -2
};

int Base64Value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r') return kBase64Skip;
    return kBase64End;
}

/*
 * Takes base64 characters until count bytes are delivered. The character
 * that ends the text ("=", NUL or any other) delivers the pending bits as
 * one last byte; running out of text or bytes fails.
 */
int ReadBase64(Tcl_Interp *interp, PngImage *png, unsigned char *dest, int count)
{
    int done = 0;
    while (done < count) {
	if (png->dataRemaining <= 0) {
	    return EarlyEnd(interp);
	}
	int v = Base64Value(*png->dataBytes);
	if (v == kBase64End) {
	    png->dataRemaining = 0;
	    dest[done++] = png->base64Bits;
	    png->base64Bits = png->base64State = 0;
	    return done == count ? TCL_OK : EarlyEnd(interp);
	}
	png->dataBytes++;
	png->dataRemaining--;
	if (v == kBase64Skip) {
	    continue;
	}
	switch (png->base64State) {
	case 0:
	    png->base64Bits = static_cast<unsigned char>(v << 2);
	    break;
	case 1:
	    dest[done++] = png->base64Bits | static_cast<unsigned char>(v >> 4);
	    png->base64Bits = static_cast<unsigned char>((v & 0xF) << 4);
	    break;
	case 2:
	    dest[done++] = png->base64Bits | static_cast<unsigned char>(v >> 2);
	    png->base64Bits = static_cast<unsigned char>((v & 0x3) << 6);
	    break;
	default:
	    dest[done++] = png->base64Bits | static_cast<unsigned char>(v);
	    png->base64Bits = 0;
	    break;
	}
	png->base64State = (png->base64State + 1) & 3;
    }
    return TCL_OK;
}

/* Reads count bytes (at most one piece) from the channel. */
int ReadChannel(Tcl_Interp *interp, PngImage *png, unsigned char *dest, int count)
{
    int done = 0;
    while (done < count) {
	Tcl_Size got = Tcl_Read(png->channel, reinterpret_cast<char *>(dest + done), count - done);
	if (got < 0) {
	    if (interp != nullptr) {
		const char *why = Tcl_PosixError(interp);
		Tcl_SetObjResult(interp, Tcl_ObjPrintf("channel read failed: %s", why));
	    }
	    return TCL_ERROR;
	}
	if (got == 0 && Tcl_Eof(png->channel)) {
	    return Fail(interp, "EOF", "unexpected end of file");
	}
	done += static_cast<int>(got);
    }
    return TCL_OK;
}

int ReadPiece(Tcl_Interp *interp, PngImage *png, unsigned char *dest, int count)
{
    if (png->channel != nullptr) {
	return ReadChannel(interp, png, dest, count);
    }
    if (png->base64Mode) {
	return ReadBase64(interp, png, dest, count);
    }
    if (png->dataRemaining < count) {
	return EarlyEnd(interp);
    }
    std::memcpy(dest, png->dataBytes, count);
    png->dataBytes += count;
    png->dataRemaining -= count;
    return TCL_OK;
}

/*
 * Reads count bytes into dest (or discards them when dest is null), adding
 * them to the CRC accumulator when one is given.
 */
int PngReadBytes(Tcl_Interp *interp, PngImage *png, unsigned char *dest, int64_t count,
	unsigned *crc)
{
    unsigned char scratch[kPiece];
    while (count > 0) {
	int n = static_cast<int>(std::min<int64_t>(count, kPiece));
	unsigned char *to = dest ? dest : scratch;
	if (ReadPiece(interp, png, to, n) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (crc != nullptr) {
	    *crc = Tcl_ZlibCRC32(*crc, to, n);
	}
	if (dest != nullptr) {
	    dest += n;
	}
	count -= n;
    }
    return TCL_OK;
}

/* Reads a chunk's CRC and compares it with the accumulated one. */
int PngCheckCrc(Tcl_Interp *interp, PngImage *png, unsigned crc)
{
    unsigned char bytes[4];
    if (PngReadBytes(interp, png, bytes, 4, nullptr) != TCL_OK) {
	return TCL_ERROR;
    }
#ifdef ZQ_FUZZ_BUILD
    if (zqPngFuzzSkipCrc) {
	return TCL_OK;
    }
#endif
    if (BigEndian32(bytes) != crc) {
	return Fail(interp, "CRC", "CRC check failed");
    }
    return TCL_OK;
}

int PngSkipChunk(Tcl_Interp *interp, PngImage *png, uint32_t length, unsigned crc)
{
    if (PngReadBytes(interp, png, nullptr, length, &crc) != TCL_OK) {
	return TCL_ERROR;
    }
    return PngCheckCrc(interp, png, crc);
}

bool IsLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

/* What the header reader does with a chunk type. */
enum class ChunkKind {
    kHandled,
    kSkipped,
    kInvalid,
    kCritical
};

ChunkKind ClassifyChunk(uint32_t type, const unsigned char name[4])
{
    if (type == kIHDR || type == kPLTE || type == kTRNS || type == kPHYS || type == kIDAT
	    || type == kIEND) {
	return ChunkKind::kHandled;
    }
    if (std::find(std::begin(kSkipped), std::end(kSkipped), type) != std::end(kSkipped)) {
	return ChunkKind::kSkipped;
    }
    if (!(name[0] & 0x20)) {
	return ChunkKind::kCritical;
    }
    bool letters = IsLetter(name[0]) && IsLetter(name[1]) && IsLetter(name[2])
	    && IsLetter(name[3]);
    return letters ? ChunkKind::kSkipped : ChunkKind::kInvalid;
}

int RefuseCritical(Tcl_Interp *interp, const unsigned char name[4])
{
    for (int i = 0; i < 4; i++) {
	if (name[i] >= 0x80) {
	    return Fail(interp, "UNSUPPORTED_CRITICAL",
		    "encountered an unsupported critical chunk type");
	}
    }
    char text[5] = {char(name[0]), char(name[1]), char(name[2]), char(name[3]), '\0'};
    ZqSetError(interp, {"ZQ", "IMAGE", "PNG", "UNSUPPORTED_CRITICAL"},
	    "encountered an unsupported critical chunk type \"%s\"", text);
    return TCL_ERROR;
}

/*
 * Reads chunk headers until one of a handled type, passing over (and
 * checking) the ancillary chunks the reader ignores. Gives the length, the
 * type and the CRC accumulated over the type.
 */
int PngReadChunkHeader(Tcl_Interp *interp, PngImage *png, uint32_t *lengthPtr,
	uint32_t *typePtr, unsigned *crcPtr)
{
    for (;;) {
	unsigned char bytes[4];
	if (PngReadBytes(interp, png, bytes, 4, nullptr) != TCL_OK) {
	    return TCL_ERROR;
	}
	uint32_t length = BigEndian32(bytes);
	if (length & 0x80000000u) {
	    return Fail(interp, "OUTSIZE",
		    "chunk size is out of supported range on this architecture");
	}
	unsigned crc = Tcl_ZlibCRC32(0, nullptr, 0);
	if (PngReadBytes(interp, png, bytes, 4, &crc) != TCL_OK) {
	    return TCL_ERROR;
	}
	uint32_t type = BigEndian32(bytes);
	switch (ClassifyChunk(type, bytes)) {
	case ChunkKind::kHandled:
	    *lengthPtr = length;
	    *typePtr = type;
	    *crcPtr = crc;
	    return TCL_OK;
	case ChunkKind::kSkipped:
	    if (PngSkipChunk(interp, png, length, crc) != TCL_OK) {
		return TCL_ERROR;
	    }
	    break;
	case ChunkKind::kInvalid:
	    return Fail(interp, "INVALID_CHUNK", "invalid chunk type");
	case ChunkKind::kCritical:
	    return RefuseCritical(interp, bytes);
	}
    }
}

/* --- header and colour layout ---------------------------------------------- */

/* Block layouts by colour type: pixel size and offsets at 8 and at 16 bits. */
struct ColorLayout {
    int colorType, numChannels, bytesPerPixel8, pixelSize8, offsets8[4], offsets16[4];
};

constexpr ColorLayout kLayouts[] = {
	{0, 1, 1, 2, {0, 0, 0, 1}, {0, 0, 0, 2}},
	{2, 3, 3, 4, {0, 1, 2, 3}, {0, 2, 4, 6}},
	{3, 1, 1, 4, {0, 1, 2, 3}, {0, 1, 2, 3}},
	{4, 2, 2, 2, {0, 0, 0, 1}, {0, 0, 0, 2}},
	{6, 4, 4, 4, {0, 1, 2, 3}, {0, 2, 4, 6}},
};

bool DepthAllowed(int colorType, int depth)
{
    switch (colorType) {
    case 0:
	return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
	return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    default:
	return depth == 8 || depth == 16;
    }
}

/* Checks the depth for the colour type and lays the block out. */
int PngCheckColor(Tcl_Interp *interp, PngImage *png)
{
    const ColorLayout *layout = nullptr;
    for (const ColorLayout &l : kLayouts) {
	if (l.colorType == png->colorType) {
	    layout = &l;
	}
    }
    if (layout == nullptr) {
	ZqSetError(interp, {"ZQ", "IMAGE", "PNG", "UNKNOWN_COLOR"},
		"unknown color type field %d", png->colorType);
	return TCL_ERROR;
    }
    if (!DepthAllowed(png->colorType, png->bitDepth)) {
	return Fail(interp, "BAD_DEPTH", "bit depth is not allowed for given color type");
    }
    bool wide = png->bitDepth == 16;
    png->numChannels = layout->numChannels;
    png->bytesPerPixel = layout->bytesPerPixel8 * (wide ? 2 : 1);
    png->block.pixelSize = layout->pixelSize8 * (wide ? 2 : 1);
    std::memcpy(png->block.offset, wide ? layout->offsets16 : layout->offsets8,
	    sizeof(png->block.offset));
    if (png->block.width > INT_MAX / png->block.pixelSize) {
	return Fail(interp, "PITCH", "image pitch is out of supported range on this architecture");
    }
    png->block.pitch = png->block.width * png->block.pixelSize;
    if (png->block.height > INT_MAX / png->block.pitch) {
	return Fail(interp, "SIZE", "image total size is out of supported range on this architecture");
    }
    png->blockLength = png->block.pitch * png->block.height;
    png->bitScale = png->bitDepth < 8 ? 255 / ((1 << png->bitDepth) - 1) : 1;
    return TCL_OK;
}

/* Takes the signature, from raw bytes or, for values, from base64 text. */
int ReadSignature(Tcl_Interp *interp, PngImage *png)
{
    unsigned char bytes[8];
    if (png->channel == nullptr) {
	if (png->dataLength >= 8 && std::memcmp(png->dataStart, kSignature, 8) == 0) {
	    png->dataBytes += 8;
	    png->dataRemaining -= 8;
	    return TCL_OK;
	}
	png->base64Mode = true;
    }
    if (PngReadBytes(interp, png, bytes, 8, nullptr) != TCL_OK) {
	return TCL_ERROR;
    }
    if (std::memcmp(bytes, kSignature, 8) != 0) {
	return Fail(interp, "NO_SIG", "data stream does not have a PNG signature");
    }
    return TCL_OK;
}

/* Reads the signature and IHDR; the whole of both match procedures. */
int PngReadIHDR(Tcl_Interp *interp, PngImage *png)
{
    uint32_t length, type;
    unsigned crc;
    if (ReadSignature(interp, png) != TCL_OK
	    || PngReadChunkHeader(interp, png, &length, &type, &crc) != TCL_OK) {
	return TCL_ERROR;
    }
    if (type != kIHDR) {
	return Fail(interp, "NO_IHDR", "expected IHDR chunk type");
    }
    if (length != 13) {
	return Fail(interp, "BAD_IHDR", "invalid IHDR chunk size");
    }
    unsigned char b[13];
    if (PngReadBytes(interp, png, b, 8, &crc) != TCL_OK) {
	return TCL_ERROR;
    }
    uint32_t width = BigEndian32(b), height = BigEndian32(b + 4);
    if (width < 1 || width > INT_MAX || height < 1 || height > INT_MAX) {
	return Fail(interp, "DIMENSIONS",
		"image dimensions are invalid or beyond architecture limits");
    }
    png->block.width = static_cast<int>(width);
    png->block.height = static_cast<int>(height);
    if (PngReadBytes(interp, png, b + 8, 2, &crc) != TCL_OK) {
	return TCL_ERROR;
    }
    png->bitDepth = b[8];
    png->colorType = b[9];
    if (PngCheckColor(interp, png) != TCL_OK
	    || PngReadBytes(interp, png, b + 10, 3, &crc) != TCL_OK) {
	return TCL_ERROR;
    }
    png->compression = b[10];
    png->filter = b[11];
    png->interlace = b[12];
    if (png->compression != 0) {
	ZqSetError(interp, {"ZQ", "IMAGE", "PNG", "BAD_COMPRESS"},
		"unknown compression method %d", png->compression);
	return TCL_ERROR;
    }
    if (png->filter != 0) {
	ZqSetError(interp, {"ZQ", "IMAGE", "PNG", "BAD_FILTER"},
		"unknown filter method %d", png->filter);
	return TCL_ERROR;
    }
    if (png->interlace > 1) {
	ZqSetError(interp, {"ZQ", "IMAGE", "PNG", "BAD_INTERLACE"},
		"unknown interlace method %d", png->interlace);
	return TCL_ERROR;
    }
    return PngCheckCrc(interp, png, crc);
}

/* --- ancillary chunks ------------------------------------------------------- */

int PngReadPHYS(Tcl_Interp *interp, PngImage *png, uint32_t length, unsigned crc)
{
    if (length != 9) {
	return Fail(interp, "BAD_PHYS", "invalid physical chunk size");
    }
    unsigned char b[9];
    if (PngReadBytes(interp, png, b, 9, &crc) != TCL_OK
	    || PngCheckCrc(interp, png, crc) != TCL_OK) {
	return TCL_ERROR;
    }
    uint32_t x = BigEndian32(b), y = BigEndian32(b + 4);
    if (b[8] > 1 || (x & 0x80000000u) || (y & 0x80000000u)) {
	return Fail(interp, "BAD_PHYS", "invalid physical size value");
    }
    if (x != 0) {
	png->aspect = static_cast<double>(y) / x;
    }
    if (b[8] == 1) {
	png->dpi = x * 0.0254;
    }
    return TCL_OK;
}

int PngReadTRNS(Tcl_Interp *interp, PngImage *png, uint32_t length, unsigned crc)
{
    if (png->colorType == 4 || png->colorType == 6) {
	return Fail(interp, "INVALID_TRNS",
		"tRNS chunk not allowed color types with a full alpha channel");
    }
    if (length > 256) {
	return Fail(interp, "BAD_TRNS", "invalid tRNS chunk size");
    }
    unsigned char b[256];
    if (PngReadBytes(interp, png, b, length, &crc) != TCL_OK
	    || PngCheckCrc(interp, png, crc) != TCL_OK) {
	return TCL_ERROR;
    }
    bool wide = png->bitDepth == 16;
    switch (png->colorType) {
    case 0:
	if (length != 2) {
	    return Fail(interp, "BAD_TRNS", "invalid tRNS chunk size - must 2 bytes for grayscale");
	}
	std::memcpy(png->transparentValue, wide ? b : b + 1, wide ? 2 : 1);
	png->useTransparency = true;
	break;
    case 2:
	if (length != 6) {
	    return Fail(interp, "BAD_TRNS", "invalid tRNS chunk size - must 6 bytes for RGB");
	}
	if (wide) {
	    std::memcpy(png->transparentValue, b, 6);
	} else {
	    png->transparentValue[0] = b[1];
	    png->transparentValue[1] = b[3];
	    png->transparentValue[2] = b[5];
	}
	png->useTransparency = true;
	break;
    default:
	if (static_cast<int>(length) > png->paletteLength) {
	    return Fail(interp, "TRNS_SIZE", "size of tRNS chunk is too large for the palette");
	}
	for (uint32_t i = 0; i < length; i++) {
	    png->palette[i][3] = b[i];
	}
	break;
    }
    return TCL_OK;
}

int PngReadPLTE(Tcl_Interp *interp, PngImage *png, uint32_t length, unsigned crc)
{
    if (png->colorType == 0 || png->colorType == 4) {
	return Fail(interp, "PLTE_UNEXPECTED", "PLTE chunk type forbidden for grayscale");
    }
    if (length < 3 || length > 768 || length % 3 != 0) {
	return Fail(interp, "BAD_PLTE", "invalid palette chunk size");
    }
    unsigned char b[768];
    if (PngReadBytes(interp, png, b, length, &crc) != TCL_OK
	    || PngCheckCrc(interp, png, crc) != TCL_OK) {
	return TCL_ERROR;
    }
    png->paletteLength = static_cast<int>(length / 3);
    for (int i = 0; i < png->paletteLength; i++) {
	std::memcpy(png->palette[i], b + 3 * i, 3);
    }
    return TCL_OK;
}

/* --- line decoding ---------------------------------------------------------- */

/* Bytes of a filtered line (filter byte included) with the given columns. */
int FilteredLineSize(const PngImage *png, int columns)
{
    int64_t samples = int64_t(columns) * png->numChannels;
    int64_t bytes = png->bitDepth == 16 ? samples * 2 : (samples * png->bitDepth + 7) / 8;
    return static_cast<int>(bytes + 1);
}

/* Sample index of a line of packed samples of fewer than 16 bits. */
int Sample(const unsigned char *data, int64_t index, int depth)
{
    if (depth == 8) {
	return data[index];
    }
    int64_t bit = index * depth;
    return (data[bit >> 3] >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
}

/*
 * The buffer row of image row currentLine, or null when that row is not
 * kept. The buffer grows with the rows decoded (doubling, up to the rows
 * kept), so a header that declares a large image costs memory only as its
 * data arrives. Rows are not cleared: the pixels are put only once every
 * line has been decoded, and by then every kept pixel has been written.
 */
unsigned char *KeptRow(Tcl_Interp *interp, PngImage *png, bool *failed)
{
    int row = png->currentLine - png->keepTop;
    if (row < 0 || row >= png->keepRows) {
	return nullptr;
    }
    if (row >= png->rowsAllocated) {
	int64_t rows = std::max<int64_t>(row + 1,
		std::min<int64_t>(png->keepRows, 2 * int64_t(png->rowsAllocated)));
	void *grown = ZqGrowPixelRows(png->block.pixelPtr, static_cast<size_t>(rows) * png->block.pitch);
	if (grown == nullptr) {
	    ZqSetError(interp, {"ZQ", "MALLOC"}, "memory allocation failed");
	    *failed = true;
	    return nullptr;
	}
	png->block.pixelPtr = static_cast<unsigned char *>(grown);
	png->rowsAllocated = static_cast<int>(rows);
    }
    return png->block.pixelPtr + int64_t(row) * png->block.pitch;
}

/* Fast conversions of 8-bit lines; false when the layout has none. */
bool StoreLine8(PngImage *png, const unsigned char *data, unsigned char *row, int columns,
	int column, int step)
{
    if (png->bitDepth != 8) {
	return false;
    }
    const int size = png->block.pixelSize;
    unsigned char *out = row + int64_t(column) * size;
    const int64_t outStep = int64_t(step) * size;
    switch (png->colorType) {
    case 6:
	if (step == 1) {
	    std::memcpy(out, data, static_cast<size_t>(columns) * 4);
	    return true;
	}
	for (int i = 0; i < columns; i++, out += outStep, data += 4) {
	    std::memcpy(out, data, 4);
	}
	return true;
    case 3:
	for (int i = 0; i < columns; i++, out += outStep) {
	    std::memcpy(out, png->palette[data[i]], 4);
	}
	return true;
    case 2:
	if (png->useTransparency) {
	    return false;
	}
	for (int i = 0; i < columns; i++, out += outStep, data += 3) {
	    out[0] = data[0];
	    out[1] = data[1];
	    out[2] = data[2];
	    out[3] = 255;
	}
	return true;
    case 4:
	for (int i = 0; i < columns; i++, out += outStep, data += 2) {
	    out[0] = data[0];
	    out[1] = data[1];
	}
	return true;
    default:
	return false;
    }
}

/* Converts one unfiltered line into the pixels of its row (any depth and type). */
void StoreLine(PngImage *png, const unsigned char *data, unsigned char *row)
{
    const ZqPngPass &pass = ZqPngPassGeometry(png->phase);
    int columns = ZqPngPassColumns(png->phase, png->block.width);
    int column = pass.firstColumn, step = pass.columnStep;
    if (StoreLine8(png, data, row, columns, column, step)) {
	return;
    }
    bool wide = png->bitDepth == 16;
    int64_t sample = 0;
    for (int i = 0; i < columns; i++, column += step) {
	unsigned char *out = row + int64_t(column) * png->block.pixelSize;
	if (png->colorType == 3) {
	    std::memcpy(out, png->palette[Sample(data, sample++, png->bitDepth)], 4);
	    continue;
	}
	unsigned char raw[8];
	int rawLength = 0;
	for (int k = 0; k < png->numChannels; k++, sample++) {
	    if (wide) {
		raw[rawLength++] = *out++ = data[2 * sample];
		raw[rawLength++] = *out++ = data[2 * sample + 1];
	    } else {
		int v = Sample(data, sample, png->bitDepth);
		raw[rawLength++] = static_cast<unsigned char>(v);
		*out++ = static_cast<unsigned char>(v * png->bitScale);
	    }
	}
	if (png->colorType == 0 || png->colorType == 2) {
	    bool clear = png->useTransparency
		    && std::memcmp(raw, png->transparentValue, png->bytesPerPixel) == 0;
	    unsigned char a = clear ? 0 : 255;
	    *out++ = a;
	    if (wide) {
		*out = a;
	    }
	}
    }
}

/* Moves to the row of the next line: the next row of the pass, or the next pass. */
void AdvanceLine(PngImage *png)
{
    if (png->phase == 0) {
	png->currentLine++;
	png->complete = png->currentLine >= png->block.height;
	return;
    }
    png->currentLine += ZqPngPassGeometry(png->phase).rowStep;
    if (png->currentLine < png->block.height) {
	return;
    }
    if (png->phase == 7) {
	png->phaseSize = 1;
	png->complete = true;
	return;
    }
    png->phase = ZqPngNextPass(png->phase, png->block.width, png->block.height);
    png->currentLine = ZqPngPassGeometry(png->phase).firstRow;
    png->phaseSize = FilteredLineSize(png, ZqPngPassColumns(png->phase, png->block.width));
    /* The last pass may have no rows at all in a very short image. */
    png->complete = png->currentLine >= png->block.height;
}

/*
 * Whether lines go straight into their kept rows: 8-bit RGBA, not
 * interlaced, has a filtered line that is exactly a row of photo pixels.
 */
bool DirectLayout(const PngImage *png)
{
    return png->colorType == 6 && png->bitDepth == 8 && png->interlace == 0;
}

/*
 * Chooses where the line that starts now is inflated to: its kept row when
 * the layout allows, else the line buffer. TCL_ERROR when the row's
 * storage cannot be had.
 */
int BeginLine(Tcl_Interp *interp, PngImage *png)
{
    png->lineDirect = false;
    png->lineData = png->line.data() + 1;
    if (!DirectLayout(png) || png->complete) {
	return TCL_OK;
    }
    bool failed = false;
    unsigned char *row = KeptRow(interp, png, &failed);
    if (failed) {
	return TCL_ERROR;
    }
    if (row != nullptr) {
	png->lineDirect = true;
	png->lineData = row;
    }
    return TCL_OK;
}

/* The unfiltered line before the current one in the same pass, or null. */
const unsigned char *PriorLine(const PngImage *png)
{
    int firstRow = png->phase != 0 ? ZqPngPassGeometry(png->phase).firstRow : 0;
    if (png->currentLine <= firstRow) {
	return nullptr;
    }
    if (png->priorDirect) {
	/* Direct lines are never interlaced: the row before is in the buffer. */
	return png->block.pixelPtr + int64_t(png->currentLine - 1 - png->keepTop) * png->block.pitch;
    }
    return png->priorLine.data() + 1;
}

/* Unfilters the complete line and stores its pixels. */
int PngDecodeLine(Tcl_Interp *interp, PngImage *png)
{
    unsigned char filterType = png->line[0];
    if (!ZqPngUnfilter(filterType, png->lineData, PriorLine(png), png->phaseSize - 1,
		png->bytesPerPixel)) {
	ZqSetError(interp, {"ZQ", "IMAGE", "PNG", "BAD_FILTER"}, "invalid filter type %d",
		filterType);
	return TCL_ERROR;
    }
    if (png->complete || png->currentLine >= png->block.height) {
	return Fail(interp, "DATA_OVERFLOW", "PNG image data overflow");
    }
    png->priorDirect = png->lineDirect;
    if (!png->lineDirect) {
	bool failed = false;
	unsigned char *row = KeptRow(interp, png, &failed);
	if (failed) {
	    return TCL_ERROR;
	}
	if (row != nullptr) {
	    StoreLine(png, png->line.data() + 1, row);
	}
	std::swap(png->line, png->priorLine);
    }
    AdvanceLine(png);
    return TCL_OK;
}

/*
 * Inflates what input the inflater holds, decoding each line once
 * complete. Output is drained until the stream ends even after the last
 * row, so that a line too many is an overflow. The filter byte always
 * goes to the line buffer; the rest to lineData.
 */
int InflateLines(Tcl_Interp *interp, PngImage *png)
{
    z_stream *z = png->inflater;
    while (!png->streamEnded) {
	if (png->lineData == nullptr && BeginLine(interp, png) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (png->lineFill == 0) {
	    z->next_out = png->line.data();
	    z->avail_out = static_cast<uInt>(png->lineDirect ? 1 : png->phaseSize);
	} else {
	    z->next_out = png->lineData + png->lineFill - 1;
	    z->avail_out = static_cast<uInt>(png->phaseSize - png->lineFill);
	}
	uInt room = z->avail_out;
	int code = inflate(z, Z_NO_FLUSH);
	if (code == Z_STREAM_END) {
	    png->streamEnded = true;
	} else if (code != Z_OK && code != Z_BUF_ERROR) {
	    return Fail(interp, "INFLATE", "invalid compressed data in PNG data");
	}
	png->lineFill += static_cast<int>(room - z->avail_out);
	if (png->lineFill == png->phaseSize) {
	    if (PngDecodeLine(interp, png) != TCL_OK) {
		return TCL_ERROR;
	    }
	    png->lineFill = 0;
	    png->lineData = nullptr;
	} else if (z->avail_out != 0 && (z->avail_in == 0 || code == Z_BUF_ERROR)) {
	    break; /* the input is used up */
	}
    }
    return TCL_OK;
}

/* Inflates one IDAT chunk piece by piece. */
int PngReadIDAT(Tcl_Interp *interp, PngImage *png, uint32_t length, unsigned crc)
{
    unsigned char piece[kPiece];
    while (length > 0) {
	if (png->streamEnded) {
	    return Fail(interp, "EXTRA_DATA", "compressed data after stream finalize in PNG data");
	}
	int n = static_cast<int>(std::min<uint32_t>(length, kPiece));
	if (PngReadBytes(interp, png, piece, n, &crc) != TCL_OK) {
	    return TCL_ERROR;
	}
	length -= n;
	png->inflater->next_in = piece;
	png->inflater->avail_in = static_cast<uInt>(n);
	if (InflateLines(interp, png) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    return PngCheckCrc(interp, png, crc);
}

/* Multiplies every alpha sample by the -alpha factor, truncating. */
void PngApplyAlpha(PngImage *png)
{
    if (png->alpha == 1.0) {
	return;
    }
    const Zq_PhotoImageBlock &b = png->block;
    for (int y = 0; y < png->keepRows; y++) {
	unsigned char *p = b.pixelPtr + int64_t(y) * b.pitch + b.offset[3];
	for (int x = 0; x < b.width; x++, p += b.pixelSize) {
	    if (png->bitDepth == 16) {
		auto v = static_cast<unsigned>(((p[0] << 8) | p[1]) * png->alpha);
		p[0] = static_cast<unsigned char>(v >> 8);
		p[1] = static_cast<unsigned char>(v);
	    } else {
		p[0] = static_cast<unsigned char>(p[0] * png->alpha);
	    }
	}
    }
}

/* --- the read sequence ------------------------------------------------------- */

struct AlphaOption {
    const char *name;
};
constexpr AlphaOption kFormatOptions[] = {{"-alpha"}, {nullptr}};

/* Parses the words of the -format value: "png" and -alpha with its value. */
int ParseFormatOptions(Tcl_Interp *interp, PngImage *png, Tcl_Obj *format)
{
    Tcl_Size count;
    Tcl_Obj **words;
    if (format == nullptr) {
	return TCL_OK;
    }
    if (Tcl_ListObjGetElements(interp, format, &count, &words) != TCL_OK) {
	return TCL_ERROR;
    }
    for (Tcl_Size i = 0; i < count; i++) {
	if (strcasecmp(Tcl_GetString(words[i]), "png") == 0) {
	    continue;
	}
	int index;
	if (Tcl_GetIndexFromObjStruct(interp, words[i], kFormatOptions, sizeof(AlphaOption),
		    "option", 0, &index)
		!= TCL_OK) {
	    return TCL_ERROR;
	}
	if (i + 1 >= count) {
	    Tcl_WrongNumArgs(interp, 1, words + i, "value");
	    return TCL_ERROR;
	}
	if (Tcl_GetDoubleFromObj(interp, words[++i], &png->alpha) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (png->alpha < 0.0 || png->alpha > 1.0) {
	    return Fail(interp, "BAD_ALPHA", "-alpha value must be between 0.0 and 1.0");
	}
    }
    return TCL_OK;
}

/* The chunks between IHDR and the first IDAT: pHYs, PLTE, tRNS. */
int ReadChunksBeforeData(Tcl_Interp *interp, PngImage *png, uint32_t *length, uint32_t *type,
	unsigned *crc)
{
    if (PngReadChunkHeader(interp, png, length, type, crc) != TCL_OK) {
	return TCL_ERROR;
    }
    if (*type == kPHYS && (PngReadPHYS(interp, png, *length, *crc) != TCL_OK || PngReadChunkHeader(interp, png, length, type, crc) != TCL_OK)) {
	return TCL_ERROR;
    }
    if (*type == kPLTE) {
	if (PngReadPLTE(interp, png, *length, *crc) != TCL_OK
		|| PngReadChunkHeader(interp, png, length, type, crc) != TCL_OK) {
	    return TCL_ERROR;
	}
    } else if (png->colorType == 3) {
	return Fail(interp, "NEED_PLTE", "PLTE chunk required for indexed color");
    }
    /* tRNS and pHYs may come in either order; tRNS at most once. */
    bool seenTRNS = false;
    while ((*type == kTRNS && !seenTRNS) || *type == kPHYS) {
	int code = *type == kTRNS ? PngReadTRNS(interp, png, *length, *crc)
				  : PngReadPHYS(interp, png, *length, *crc);
	seenTRNS = seenTRNS || *type == kTRNS;
	if (code != TCL_OK || PngReadChunkHeader(interp, png, length, type, crc) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    if (*type != kIDAT) {
	return Fail(interp, "NEED_IDAT", "at least one IDAT chunk is required");
    }
    return TCL_OK;
}

/*
 * Obtains at once room for every kept row the rest of the input can hold
 * (deflate gives at most 1032 bytes a byte; a line is at least lineSize
 * bytes, an interlaced pass line an eighth of that and 8 rows apart), so
 * that the rows need not move as they arrive: for a file of some size that
 * is every row, for a few bytes a few rows. Growing as rows arrive covers
 * the rest (and input whose size cannot be told).
 */
void ReserveRows(PngImage *png)
{
    int64_t left = png->channel ? ZqChannelBytesLeft(png->channel) : png->dataRemaining;
    if (left < 0 || left >= (int64_t(1) << 40) || png->keepRows <= 0) {
	return;
    }
    int64_t inflated = left * 1032;
    int64_t rows = png->interlace
	    ? inflated / std::max(1, png->lineSize / 8) * 8 + 8
	    : inflated / png->lineSize + 1;
    rows = std::min<int64_t>(rows + png->keepTop, png->block.height) - png->keepTop;
    if (rows > 0) {
	int saved = png->currentLine;
	bool failed = false;
	png->currentLine = png->keepTop + static_cast<int>(rows) - 1;
	/* Room that cannot be had now is asked for again as rows arrive. */
	KeptRow(nullptr, png, &failed);
	png->currentLine = saved;
    }
}

/*
 * Sizes the lines and chooses the rows to keep: those of the region asked
 * for. The pixel buffer itself is obtained as rows arrive.
 */
int PrepareDecoding(Tcl_Interp *interp, PngImage *png, int srcX, int srcY, int height)
{
    int width = png->block.width, c = png->numChannels;
    if (width > (INT_MAX - 1) / (2 * c)) {
	return Fail(interp, "LINE_SIZE", "line size is out of supported range on this architecture");
    }
    png->lineSize = FilteredLineSize(png, width);
    png->line.assign(static_cast<size_t>(png->lineSize), 0);
    png->priorLine.assign(static_cast<size_t>(png->lineSize), 0);
    bool wanted = srcX >= 0 && srcY >= 0 && srcX < png->block.width && srcY < png->block.height;
    png->keepTop = wanted ? srcY : 0;
    png->keepRows = wanted ? std::max(0, std::min(height, png->block.height - srcY)) : 0;
    ReserveRows(png);
    if (png->interlace) {
	png->phase = 1;
	png->phaseSize = FilteredLineSize(png, ZqPngPassColumns(1, width));
    } else {
	png->phaseSize = png->lineSize;
    }
    return TCL_OK;
}

/* Passes over every chunk up to IEND and checks IEND. */
int ReadToEnd(Tcl_Interp *interp, PngImage *png, uint32_t length, uint32_t type, unsigned crc)
{
    while (type != kIEND) {
	if (PngSkipChunk(interp, png, length, crc) != TCL_OK
		|| PngReadChunkHeader(interp, png, &length, &type, &crc) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    if (length != 0) {
	return Fail(interp, "BAD_IEND", "IEND chunk contents must be empty");
    }
    return PngCheckCrc(interp, png, crc);
}

/* Stores the region asked for; a source point beyond the image puts nothing. */
int PutPixels(Tcl_Interp *interp, PngImage *png, Zq_PhotoHandle photo, int destX, int destY,
	int width, int height, int srcX, int)
{
    Zq_PhotoImageBlock block = png->block;
    if (png->keepRows <= 0) {
	return TCL_OK;
    }
    /* The buffer starts at the first kept row, srcY. */
    block.pixelPtr += int64_t(srcX) * block.pixelSize;
    block.width -= srcX;
    block.height = png->keepRows;
    if (srcX != 0 || png->rowsAllocated != png->keepRows) {
	return Zq_PhotoPutBlock(interp, photo, &block, destX, destY, width, height,
		ZQ_PHOTO_COMPOSITE_SET);
    }
    /* An empty photo takes the decoded pixels over when they are the whole of it. */
    bool taken;
    int code = ZqPhotoPutOwnedBlock(interp, photo, &block, destX, destY, width, height,
	    ZQ_PHOTO_COMPOSITE_SET, &taken);
    if (taken) {
	png->block.pixelPtr = nullptr;
    }
    return code;
}

/* The whole read: header, options, chunks, image data, end, pixels. */
int PngDecode(Tcl_Interp *interp, PngImage *png, Tcl_Obj *format, Zq_PhotoHandle photo,
	int destX, int destY, int width, int height, int srcX, int srcY)
{
    uint32_t length, type;
    unsigned crc;
    if (PngReadIHDR(interp, png) != TCL_OK || ParseFormatOptions(interp, png, format) != TCL_OK
	    || ReadChunksBeforeData(interp, png, &length, &type, &crc) != TCL_OK
	    || PrepareDecoding(interp, png, srcX, srcY, height) != TCL_OK) {
	return TCL_ERROR;
    }
    while (type == kIDAT) {
	if (PngReadIDAT(interp, png, length, crc) != TCL_OK
		|| PngReadChunkHeader(interp, png, &length, &type, &crc) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    if (!png->streamEnded) {
	return Fail(interp, "EXTRA_DATA", "unfinalized data stream in PNG data");
    }
    /* A stream that ends before the last line is image data that ends early. */
    if (!png->complete) {
	return EarlyEnd(interp);
    }
    if (ReadToEnd(interp, png, length, type, crc) != TCL_OK) {
	return TCL_ERROR;
    }
    PngApplyAlpha(png);
    /* The photo grows once the data is all there. */
    if (!ZqPhotoFitsAt(interp, destX, destY, width, height)
	    || Zq_PhotoExpand(interp, photo, destX + width, destY + height) != TCL_OK) {
	return TCL_ERROR;
    }
    return PutPixels(interp, png, photo, destX, destY, width, height, srcX, srcY);
}

/* Puts "DPI" and "aspect" from pHYs into the metadata-out dictionary. */
int ReportMetadata(Tcl_Interp *interp, const PngImage *png, Tcl_Obj *metadataOut)
{
    if (metadataOut == nullptr) {
	return TCL_OK;
    }
    if (png->dpi >= 0.0 && Tcl_DictObjPut(nullptr, metadataOut, Tcl_NewStringObj("DPI", -1), Tcl_NewDoubleObj(png->dpi)) != TCL_OK) {
	return TCL_ERROR;
    }
    if (png->aspect >= 0.0 && Tcl_DictObjPut(nullptr, metadataOut, Tcl_NewStringObj("aspect", -1), Tcl_NewDoubleObj(png->aspect)) != TCL_OK) {
	return TCL_ERROR;
    }
    (void)interp;
    return TCL_OK;
}

int Match(Tcl_Interp *interp, Tcl_Channel chan, Tcl_Obj *dataObj, int *widthPtr,
	int *heightPtr)
{
    PngImage png;
    if (PngInit(interp, &png, chan, dataObj, TCL_ZLIB_STREAM_INFLATE) != TCL_OK
	    || PngReadIHDR(interp, &png) != TCL_OK) {
	return 0;
    }
    *widthPtr = png.block.width;
    *heightPtr = png.block.height;
    return 1;
}

int Read(Tcl_Interp *interp, Tcl_Channel chan, Tcl_Obj *dataObj, Tcl_Obj *format,
	Zq_PhotoHandle photo, int destX, int destY, int width, int height, int srcX, int srcY,
	Tcl_Obj *metadataOut)
{
    PngImage png;
    if (PngInit(interp, &png, chan, dataObj, TCL_ZLIB_STREAM_INFLATE) != TCL_OK
	    || PngDecode(interp, &png, format, photo, destX, destY, width, height, srcX, srcY)
		    != TCL_OK) {
	return TCL_ERROR;
    }
    return ReportMetadata(interp, &png, metadataOut);
}

} // namespace

/* --- pure line helpers -------------------------------------------------------- */

namespace {

inline unsigned char Paeth(int a, int b, int c)
{
    int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc) {
	return static_cast<unsigned char>(a);
    }
    return static_cast<unsigned char>(pb <= pc ? b : c);
}

/*
 * Byte by byte: each filter runs over the first pixel (no left neighbour)
 * and then over the rest without per-byte tests; a missing prior line
 * counts as zeros.
 */
void UnfilterBytes(int filterType, unsigned char *line, const unsigned char *prior,
	int length, int bpp)
{
    int head = std::min(bpp, length);
    switch (filterType) {
    case 1:
	for (int i = bpp; i < length; i++) {
	    line[i] = static_cast<unsigned char>(line[i] + line[i - bpp]);
	}
	return;
    case 3:
	if (prior == nullptr) {
	    for (int i = bpp; i < length; i++) {
		line[i] = static_cast<unsigned char>(line[i] + (line[i - bpp] >> 1));
	    }
	    return;
	}
	for (int i = 0; i < head; i++) {
	    line[i] = static_cast<unsigned char>(line[i] + (prior[i] >> 1));
	}
	for (int i = bpp; i < length; i++) {
	    line[i] = static_cast<unsigned char>(line[i] + ((line[i - bpp] + prior[i]) >> 1));
	}
	return;
    case 4:
	for (int i = 0; i < head; i++) {
	    line[i] = static_cast<unsigned char>(line[i] + prior[i]);
	}
	for (int i = bpp; i < length; i++) {
	    line[i] = static_cast<unsigned char>(line[i]
		    + Paeth(line[i - bpp], prior[i], prior[i - bpp]));
	}
	return;
    default:
	return;
    }
}

#ifdef __SSE2__

/*
 * Pixel by pixel for 3- and 4-byte pixels: the samples of a pixel are
 * predicted together in one register, as the left neighbour of each pixel
 * is the pixel just decoded. Starting from a zero left pixel handles the
 * first pixel like the others.
 */
template <int Bpp>
__m128i LoadPixel(const unsigned char *p)
{
    uint32_t v = 0;
    std::memcpy(&v, p, Bpp);
    return _mm_cvtsi32_si128(static_cast<int>(v));
}

template <int Bpp>
void StorePixel(unsigned char *p, __m128i v)
{
    auto x = static_cast<uint32_t>(_mm_cvtsi128_si32(v));
    std::memcpy(p, &x, Bpp);
}

template <int Bpp>
void UnfilterSub(unsigned char *line, int length)
{
    __m128i a = _mm_setzero_si128();
    for (int i = 0; i + Bpp <= length; i += Bpp) {
	a = _mm_add_epi8(a, LoadPixel<Bpp>(line + i));
	StorePixel<Bpp>(line + i, a);
    }
}

template <int Bpp>
void UnfilterAverage(unsigned char *line, const unsigned char *prior, int length)
{
    const __m128i one = _mm_set1_epi8(1);
    __m128i a = _mm_setzero_si128();
    for (int i = 0; i + Bpp <= length; i += Bpp) {
	__m128i b = LoadPixel<Bpp>(prior + i);
	/* The rounded-up average less the rounding bit is the floor of (a + b) / 2. */
	__m128i average = _mm_sub_epi8(_mm_avg_epu8(a, b),
		_mm_and_si128(_mm_xor_si128(a, b), one));
	a = _mm_add_epi8(LoadPixel<Bpp>(line + i), average);
	StorePixel<Bpp>(line + i, a);
    }
}

inline __m128i Select(__m128i mask, __m128i ifSet, __m128i ifClear)
{
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

inline __m128i Absolute16(__m128i v)
{
    return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
}

template <int Bpp>
void UnfilterPaeth(unsigned char *line, const unsigned char *prior, int length)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i a = zero, c = zero; /* left and upper-left, 16 bits a sample */
    for (int i = 0; i + Bpp <= length; i += Bpp) {
	__m128i b = _mm_unpacklo_epi8(LoadPixel<Bpp>(prior + i), zero);
	__m128i bc = _mm_sub_epi16(b, c), ac = _mm_sub_epi16(a, c);
	__m128i pa = Absolute16(bc), pb = Absolute16(ac),
		pc = Absolute16(_mm_add_epi16(bc, ac));
	__m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
	__m128i predictor = Select(notA, Select(_mm_cmpgt_epi16(pb, pc), c, b), a);
	__m128i x = _mm_add_epi8(LoadPixel<Bpp>(line + i), _mm_packus_epi16(predictor, zero));
	StorePixel<Bpp>(line + i, x);
	a = _mm_unpacklo_epi8(x, zero);
	c = b;
    }
}

template <int Bpp>
bool UnfilterPixels(int filterType, unsigned char *line, const unsigned char *prior,
	int length)
{
    if (filterType == 1 || (filterType == 4 && prior == nullptr)) {
	UnfilterSub<Bpp>(line, length);
    } else if (filterType == 3 && prior != nullptr) {
	UnfilterAverage<Bpp>(line, prior, length);
    } else if (filterType == 4) {
	UnfilterPaeth<Bpp>(line, prior, length);
    } else {
	return false;
    }
    return true;
}

#endif

} // namespace

/*
 * Up adds the line before byte by byte (the compiler makes that word-wide);
 * the filters with a left neighbour work a pixel at a time on 3- and
 * 4-byte pixels, a byte at a time otherwise. Paeth without a line before
 * predicts from the left byte alone: it is Sub.
 */
bool ZqPngUnfilter(int filterType, unsigned char *line, const unsigned char *prior,
	int length, int bpp)
{
    if (filterType < 0 || filterType > 4) {
	return false;
    }
    if (filterType == 0 || (filterType == 2 && prior == nullptr)) {
	return true;
    }
    if (filterType == 2) {
	for (int i = 0; i < length; i++) {
	    line[i] = static_cast<unsigned char>(line[i] + prior[i]);
	}
	return true;
    }
    if (filterType == 4 && prior == nullptr) {
	filterType = 1;
    }
#ifdef __SSE2__
    if ((bpp == 4 && UnfilterPixels<4>(filterType, line, prior, length))
	    || (bpp == 3 && UnfilterPixels<3>(filterType, line, prior, length))) {
	return true;
    }
#endif
    UnfilterBytes(filterType, line, prior, length, bpp);
    return true;
}

const ZqPngPass &ZqPngPassGeometry(int pass)
{
    static const ZqPngPass passes[8] = {
	    {0, 1, 0, 1}, /* not interlaced */
	    {0, 8, 0, 8},
	    {0, 8, 4, 8},
	    {4, 8, 0, 4},
	    {0, 4, 2, 4},
	    {2, 4, 0, 2},
	    {0, 2, 1, 2},
	    {1, 2, 0, 1},
    };
    return passes[pass >= 0 && pass <= 7 ? pass : 0];
}

int ZqPngPassColumns(int pass, int width)
{
    const ZqPngPass &p = ZqPngPassGeometry(pass);
    int64_t w = width;
    return static_cast<int>((w - p.firstColumn + p.columnStep - 1) / p.columnStep);
}

int ZqPngNextPass(int pass, int width, int height)
{
    for (int next = pass + 1; next <= 6; next++) {
	if (ZqPngPassGeometry(next).firstRow < height && ZqPngPassColumns(next, width) > 0) {
	    return next;
	}
    }
    return 7;
}

/* --- the format procedures ---------------------------------------------------- */

int PngMatchChannel(Tcl_Interp *interp, Tcl_Channel chan, const char *, Tcl_Obj *, Tcl_Obj *,
	int *widthPtr, int *heightPtr, Tcl_Obj *)
{
    return Match(interp, chan, nullptr, widthPtr, heightPtr);
}

int PngMatchString(Tcl_Interp *interp, Tcl_Obj *dataObj, Tcl_Obj *, Tcl_Obj *,
	int *widthPtr, int *heightPtr, Tcl_Obj *)
{
    return Match(interp, nullptr, dataObj, widthPtr, heightPtr);
}

int PngReadChannel(Tcl_Interp *interp, Tcl_Channel chan, const char *, Tcl_Obj *format,
	Tcl_Obj *, Zq_PhotoHandle photo, int destX, int destY, int width, int height,
	int srcX, int srcY, Tcl_Obj *metadataOut)
{
    return Read(interp, chan, nullptr, format, photo, destX, destY, width, height, srcX, srcY,
	    metadataOut);
}

int PngReadString(Tcl_Interp *interp, Tcl_Obj *dataObj, Tcl_Obj *format, Tcl_Obj *,
	Zq_PhotoHandle photo, int destX, int destY, int width, int height, int srcX, int srcY,
	Tcl_Obj *metadataOut)
{
    return Read(interp, nullptr, dataObj, format, photo, destX, destY, width, height, srcX,
	    srcY, metadataOut);
}
