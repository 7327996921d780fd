/*
 * ppm.cc --
 *
 *	The "ppm" photo format: reads raw portable pixmaps (P6) and greymaps
 *	(P5) with any maximum sample value, in strips of rows, and writes raw
 *	portable pixmaps.
 */

#include "photo_formats.h"
#include "format_utils.h"

#include "../core/errors.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

enum PpmHeaderKind {
    PPM_NONE = 0,
    PPM_GREY = 1,
    PPM_COLOR = 2
};

constexpr int HEADER_BUFFER = 1000;
constexpr int STRIP_BYTES = 10000;

struct PpmHeader {
    int kind = PPM_NONE;
    int width = 0;
    int height = 0;
    int maxval = 0;
};

/* A byte source for the header reader: a channel or a byte range. */
struct HeaderInput {
    Tcl_Channel chan = nullptr;
    const unsigned char *bytes = nullptr;
    Tcl_Size left = 0;

    bool Next(unsigned char *c)
    {
	if (chan) {
	    return Tcl_Read(chan, reinterpret_cast<char *>(c), 1) == 1;
	}
	if (left <= 0) {
	    return false;
	}
	*c = *bytes++;
	left--;
	return true;
    }
};

/*
 * Scans one decimal integer after white space; values beyond 32 bits are
 * clamped (they are refused later as sizes or maximum values).
 */
bool ScanInt(const char **pp, int *out)
{
    char *end;
    errno = 0;
    long long v = strtoll(*pp, &end, 10);
    if (end == *pp) {
	return false;
    }
    *out = static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
    *pp = end;
    return true;
}

/*
 * Reads the four header words (magic, width, height, maxval) with comments
 * before any word; exactly one white-space byte follows the last word.
 */
PpmHeader ReadHeader(HeaderInput &in)
{
    PpmHeader header;
    char buffer[HEADER_BUFFER];
    int used = 0;
    unsigned char c;
    if (!in.Next(&c)) {
	return header;
    }
    for (int word = 0; word < 4; word++) {
	for (;;) {
	    while (isspace(c)) {
		if (!in.Next(&c)) {
		    return header;
		}
	    }
	    if (c != '#') {
		break;
	    }
	    do {
		if (!in.Next(&c)) {
		    return header;
		}
	    } while (c != '\n');
	}
	bool more = true;
	while (more && !isspace(c)) {
	    if (used < HEADER_BUFFER - 2) {
		buffer[used++] = static_cast<char>(c);
	    }
	    more = in.Next(&c);
	}
	if (used < HEADER_BUFFER - 1) {
	    buffer[used++] = ' ';
	}
	if (!more) {
	    break;
	}
	if (word < 3 && !in.Next(&c)) {
	    break;
	}
    }
    buffer[used] = '\0';
    if (strncmp(buffer, "P6 ", 3) == 0) {
	header.kind = PPM_COLOR;
    } else if (strncmp(buffer, "P5 ", 3) == 0) {
	header.kind = PPM_GREY;
    } else {
	return header;
    }
    int *numbers[] = {&header.width, &header.height, &header.maxval};
    const char *p = buffer + 3;
    for (int *number : numbers) {
	if (!ScanInt(&p, number)) {
	    header.kind = PPM_NONE;
	    break;
	}
    }
    return header;
}

PpmHeader ReadHeaderChannel(Tcl_Channel chan)
{
    HeaderInput in;
    in.chan = chan;
    return ReadHeader(in);
}

PpmHeader ReadHeaderString(Tcl_Obj *dataObj, const unsigned char **startPtr, Tcl_Size *leftPtr)
{
    Tcl_Size length = 0;
    const unsigned char *bytes = Tcl_GetBytesFromObj(nullptr, dataObj, &length);
    if (bytes == nullptr || length == 0) {
	return {};
    }
    HeaderInput in;
    in.bytes = bytes;
    in.left = length;
    PpmHeader header = ReadHeader(in);
    if (startPtr) {
	*startPtr = in.bytes;
    }
    if (leftPtr) {
	*leftPtr = in.left;
    }
    return header;
}

/* The block layout of a file row: 1 or 2 bytes a sample, 1 or 3 samples. */
Zq_PhotoImageBlock BlockFor(const PpmHeader &header)
{
    Zq_PhotoImageBlock block{};
    int sampleSize = header.maxval < 256 ? 1 : 2;
    if (header.kind == PPM_COLOR) {
	block.pixelSize = 3 * sampleSize;
	block.offset[1] = sampleSize;
	block.offset[2] = 2 * sampleSize;
    } else {
	block.pixelSize = sampleSize;
    }
    block.pitch = header.width * block.pixelSize;
    return block;
}

/* Scales a strip's samples to 8 bits (a 2-byte sample gets it in both bytes). */
void ScaleStrip(unsigned char *p, size_t count, int maxval)
{
    if (maxval == 255) {
	return;
    }
    if (maxval < 256) {
	for (size_t i = 0; i < count; i++) {
	    p[i] = static_cast<unsigned char>(p[i] * 255u / maxval);
	}
	return;
    }
    for (size_t i = 0; i + 1 < count; i += 2) {
	unsigned v = (unsigned(p[i]) << 8) | p[i + 1];
	p[i] = p[i + 1] = static_cast<unsigned char>(v * 255u / unsigned(maxval));
    }
}

/* Checks the header's numbers; the name is a file name or null for data. */
bool CheckHeader(Tcl_Interp *interp, const PpmHeader &header, const char *fileName)
{
    if (header.kind == PPM_NONE) {
	if (fileName) {
	    ZqSetError(interp, {"ZQ", "IMAGE", "PPM", "NO_HEADER"},
		    "couldn't read raw PPM header from file \"%s\"", fileName);
	} else {
	    ZqSetError(interp, {"ZQ", "IMAGE", "PPM", "NO_HEADER"},
		    "couldn't read raw PPM header from string");
	}
	return false;
    }
    if (header.width <= 0 || header.height <= 0) {
	if (fileName) {
	    ZqSetError(interp, {"ZQ", "IMAGE", "PPM", "DIMENSIONS"},
		    "PPM image file \"%s\" has dimension(s) <= 0", fileName);
	} else {
	    ZqSetError(interp, {"ZQ", "IMAGE", "PPM", "DIMENSIONS"},
		    "PPM image data has dimension(s) <= 0");
	}
	return false;
    }
    if (header.maxval < 1 || header.maxval > 65535) {
	if (fileName) {
	    ZqSetError(interp, {"ZQ", "IMAGE", "PPM", "INTENSITY"},
		    "PPM image file \"%s\" has bad maximum intensity value %d",
		    fileName, header.maxval);
	} else {
	    ZqSetError(interp, {"ZQ", "IMAGE", "PPM", "INTENSITY"},
		    "PPM image data has bad maximum intensity value %d", header.maxval);
	}
	return false;
    }
    return true;
}

/* Whether a file row fits the block's 32-bit pitch. */
bool RowFits(Tcl_Interp *interp, const PpmHeader &header)
{
    long long pitch = static_cast<long long>(header.width) * (header.kind == PPM_COLOR ? 3 : 1)
	    * (header.maxval < 256 ? 1 : 2);
    if (pitch > INT_MAX) {
	ZqSetError(interp, {"ZQ", "MALLOC"}, "not enough free memory for image buffer");
	return false;
    }
    return true;
}

/* Clips the request to the image; false when nothing is left to read. */
bool ClipRequest(const PpmHeader &header, int srcX, int srcY, int *width, int *height)
{
    if (srcX < 0 || srcY < 0 || srcX >= header.width || srcY >= header.height) {
	return false;
    }
    *width = std::min(*width, header.width - srcX);
    *height = std::min(*height, header.height - srcY);
    return *width > 0 && *height > 0;
}

/* Rows of a strip: about STRIP_BYTES of kept pixels, at least 1, at most height. */
int StripRows(int pitch, int height)
{
    int64_t rows = (STRIP_BYTES + int64_t(pitch) - 1) / pitch;
    return static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(rows, height)));
}

/* Reads and drops count bytes; false when the channel has fewer. */
bool Discard(Tcl_Channel chan, int64_t count)
{
    char scratch[4096];
    while (count > 0) {
	Tcl_Size n = static_cast<Tcl_Size>(std::min<int64_t>(count, sizeof scratch));
	if (Tcl_Read(chan, scratch, n) != n) {
	    return false;
	}
	count -= n;
    }
    return true;
}

/*
 * Reads count bytes onto the end of buf, which grows with the bytes that
 * arrive (in pieces of at most 1 MB): a length promised by a header costs
 * memory only as the data is there. False when the channel has fewer.
 */
bool ReadAppend(Tcl_Channel chan, std::vector<unsigned char> &buf, int64_t count)
{
    constexpr int64_t kPiece = int64_t(1) << 20;
    while (count > 0) {
	Tcl_Size n = static_cast<Tcl_Size>(std::min(count, kPiece));
	size_t at = buf.size();
	buf.resize(at + static_cast<size_t>(n));
	if (Tcl_Read(chan, reinterpret_cast<char *>(buf.data() + at), n) != n) {
	    return false;
	}
	count -= n;
    }
    return true;
}

/*
 * Reads rows whole file rows of filePitch bytes into strip (emptied
 * first), keeping keep bytes of each from byte skip on. Only the kept
 * columns are ever held.
 */
bool ReadRows(Tcl_Channel chan, std::vector<unsigned char> &strip, int rows, int64_t filePitch,
	int64_t skip, int64_t keep)
{
    strip.clear();
    if (skip == 0 && keep == filePitch) {
	return ReadAppend(chan, strip, rows * filePitch);
    }
    for (int row = 0; row < rows; row++) {
	if (!Discard(chan, skip) || !ReadAppend(chan, strip, keep)
		|| !Discard(chan, filePitch - skip - keep)) {
	    return false;
	}
    }
    return true;
}

/*
 * Grows the photo before a strip is put at rows up to bottom: to at least
 * bottom, doubling the height so far, but never beyond the region's last
 * row. The storage grows with the rows read, never ahead of the data by
 * more than the rows already there.
 */
int GrowForStrip(Tcl_Interp *interp, Zq_PhotoHandle photo, int right, int bottom,
	int lastRow)
{
    int width, height;
    Zq_PhotoGetSize(photo, &width, &height);
    if (right <= width && bottom <= height) {
	return TCL_OK;
    }
    int64_t want = std::max<int64_t>(bottom, std::min<int64_t>(lastRow, 2 * int64_t(height)));
    return Zq_PhotoExpand(interp, photo, std::max(right, width), static_cast<int>(want));
}

/* The block of one strip of kept pixels: the file's layout, the clipped pitch. */
Zq_PhotoImageBlock StripBlock(const PpmHeader &header, unsigned char *pixels, int width)
{
    Zq_PhotoImageBlock block = BlockFor(header);
    block.pixelPtr = pixels;
    block.width = width;
    block.pitch = width * block.pixelSize;
    return block;
}

int PpmMatchChannel(Tcl_Channel chan, const char *, Tcl_Obj *, int *widthPtr,
	int *heightPtr, Tcl_Interp *)
{
    PpmHeader header = ReadHeaderChannel(chan);
    if (header.kind == PPM_NONE) {
	return 0;
    }
    *widthPtr = header.width;
    *heightPtr = header.height;
    return 1;
}

int PpmMatchString(Tcl_Obj *dataObj, Tcl_Obj *, int *widthPtr, int *heightPtr, Tcl_Interp *)
{
    PpmHeader header = ReadHeaderString(dataObj, nullptr, nullptr);
    if (header.kind == PPM_NONE) {
	return 0;
    }
    *widthPtr = header.width;
    *heightPtr = header.height;
    return 1;
}

int PpmReadChannel(Tcl_Interp *interp, Tcl_Channel chan, const char *fileName, Tcl_Obj *,
	Zq_PhotoHandle photo, int destX, int destY, int width, int height, int srcX, int srcY)
{
    PpmHeader header = ReadHeaderChannel(chan);
    if (!CheckHeader(interp, header, fileName) || !RowFits(interp, header)) {
	return TCL_ERROR;
    }
    if (!ClipRequest(header, srcX, srcY, &width, &height)) {
	return TCL_OK;
    }
    if (!ZqPhotoFitsAt(interp, destX, destY, width, height)) {
	return TCL_ERROR;
    }
    int64_t filePitch = BlockFor(header).pitch;
    if (srcY > 0) {
	Tcl_Seek(chan, static_cast<Tcl_WideInt>(srcY) * filePitch, SEEK_CUR);
    }
    std::vector<unsigned char> strip;
    Zq_PhotoImageBlock block = StripBlock(header, nullptr, width);
    int stripRows = StripRows(block.pitch, height);
    int lastRow = destY + height;
    for (int left = height; left > 0;) {
	int rows = std::min(stripRows, left);
	if (!ReadRows(chan, strip, rows, filePitch, int64_t(srcX) * block.pixelSize,
		    block.pitch)) {
	    if (Tcl_Eof(chan)) {
		ZqSetError(interp, {"ZQ", "IMAGE", "PPM", "EOF"},
			"error reading PPM image file \"%s\": %s", fileName, "not enough data");
	    } else {
		Tcl_SetObjResult(interp, Tcl_ObjPrintf("error reading PPM image file \"%s\": %s", fileName, Tcl_PosixError(interp)));
	    }
	    return TCL_ERROR;
	}
	ScaleStrip(strip.data(), strip.size(), header.maxval);
	block.pixelPtr = strip.data();
	block.height = rows;
	if (GrowForStrip(interp, photo, destX + width, destY + rows, lastRow) != TCL_OK
		|| Zq_PhotoPutBlock(interp, photo, &block, destX, destY, width, rows,
			   ZQ_PHOTO_COMPOSITE_SET)
			!= TCL_OK) {
	    return TCL_ERROR;
	}
	left -= rows;
	destY += rows;
    }
    return TCL_OK;
}

int PpmReadString(Tcl_Interp *interp, Tcl_Obj *dataObj, Tcl_Obj *, Zq_PhotoHandle photo,
	int destX, int destY, int width, int height, int srcX, int srcY)
{
    const unsigned char *data = nullptr;
    Tcl_Size left = 0;
    PpmHeader header = ReadHeaderString(dataObj, &data, &left);
    if (!CheckHeader(interp, header, nullptr) || !RowFits(interp, header)) {
	return TCL_ERROR;
    }
    if (!ClipRequest(header, srcX, srcY, &width, &height)) {
	return TCL_OK;
    }
    if (!ZqPhotoFitsAt(interp, destX, destY, width, height)) {
	return TCL_ERROR;
    }
    Zq_PhotoImageBlock block = BlockFor(header);
    int64_t filePitch = block.pitch;
    int64_t skipX = int64_t(srcX) * block.pixelSize;
    int64_t skip = int64_t(srcY) * filePitch;
    if (skip > left) {
	ZqSetError(interp, {"ZQ", "IMAGE", "PPM", "TRUNCATED"}, "truncated PPM data");
	return TCL_ERROR;
    }
    data += skip;
    left -= skip;
    block.width = width;
    if (header.maxval == 255) {
	if (left < height * filePitch) {
	    ZqSetError(interp, {"ZQ", "IMAGE", "PPM", "TRUNCATED"}, "truncated PPM data");
	    return TCL_ERROR;
	}
	block.height = height;
	block.pixelPtr = const_cast<unsigned char *>(data) + skipX;
	return Zq_PhotoPutBlock(interp, photo, &block, destX, destY, width, height,
		ZQ_PHOTO_COMPOSITE_SET);
    }
    std::vector<unsigned char> strip;
    block = StripBlock(header, nullptr, width);
    int stripRows = StripRows(block.pitch, height);
    int lastRow = destY + height;
    for (int rowsLeft = height; rowsLeft > 0;) {
	int rows = std::min(stripRows, rowsLeft);
	if (left < rows * filePitch) {
	    ZqSetError(interp, {"ZQ", "IMAGE", "PPM", "TRUNCATED"}, "truncated PPM data");
	    return TCL_ERROR;
	}
	strip.resize(static_cast<size_t>(rows) * block.pitch);
	for (int row = 0; row < rows; row++) {
	    memcpy(strip.data() + static_cast<size_t>(row) * block.pitch,
		    data + row * filePitch + skipX, static_cast<size_t>(block.pitch));
	}
	data += rows * filePitch;
	left -= rows * filePitch;
	ScaleStrip(strip.data(), strip.size(), header.maxval);
	block.pixelPtr = strip.data();
	block.height = rows;
	if (GrowForStrip(interp, photo, destX + width, destY + rows, lastRow) != TCL_OK
		|| Zq_PhotoPutBlock(interp, photo, &block, destX, destY, width, rows,
			   ZQ_PHOTO_COMPOSITE_SET)
			!= TCL_OK) {
	    return TCL_ERROR;
	}
	rowsLeft -= rows;
	destY += rows;
    }
    return TCL_OK;
}

bool IsPackedRgb(const Zq_PhotoImageBlock *b)
{
    return b->offset[1] == b->offset[0] + 1 && b->offset[2] == b->offset[0] + 2
	    && b->pixelSize == 3 && b->pitch == b->width * 3;
}

/* Copies the block's red, green and blue bytes row by row into out. */
void CopyRgb(const Zq_PhotoImageBlock *b, unsigned char *out)
{
    if (IsPackedRgb(b)) {
	memcpy(out, b->pixelPtr + b->offset[0], static_cast<size_t>(b->pitch) * b->height);
	return;
    }
    for (int y = 0; y < b->height; y++) {
	const unsigned char *p = b->pixelPtr + static_cast<size_t>(y) * b->pitch;
	for (int x = 0; x < b->width; x++, p += b->pixelSize) {
	    *out++ = p[b->offset[0]];
	    *out++ = p[b->offset[1]];
	    *out++ = p[b->offset[2]];
	}
    }
}

int PpmWriteFile(Tcl_Interp *interp, const char *fileName, Tcl_Obj *, Zq_PhotoImageBlock *blockPtr)
{
    Tcl_Channel chan = Tcl_OpenFileChannel(interp, fileName, "w", 0666);
    if (chan == nullptr) {
	return TCL_ERROR;
    }
    if (Tcl_SetChannelOption(interp, chan, "-translation", "binary") != TCL_OK) {
	Tcl_CloseEx(nullptr, chan, 0);
	return TCL_ERROR;
    }
    char header[64];
    snprintf(header, sizeof header, "P6\n%d %d\n255\n", blockPtr->width, blockPtr->height);
    std::vector<unsigned char> pixels(static_cast<size_t>(blockPtr->width) * blockPtr->height * 3);
    CopyRgb(blockPtr, pixels.data());
    bool ok = Tcl_Write(chan, header, -1) >= 0
	    && Tcl_Write(chan, reinterpret_cast<const char *>(pixels.data()),
		       static_cast<Tcl_Size>(pixels.size()))
		    >= 0;
    if (!ok) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("error writing \"%s\": %s", fileName, Tcl_PosixError(interp)));
	Tcl_CloseEx(nullptr, chan, 0);
	return TCL_ERROR;
    }
    if (Tcl_CloseEx(nullptr, chan, 0) != TCL_OK) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("error writing \"%s\": %s", fileName, Tcl_PosixError(interp)));
	return TCL_ERROR;
    }
    return TCL_OK;
}

int PpmWriteString(Tcl_Interp *interp, Tcl_Obj *, Zq_PhotoImageBlock *blockPtr)
{
    char header[64];
    int headerLength = snprintf(header, sizeof header, "P6\n%d %d\n255\n",
	    blockPtr->width, blockPtr->height);
    size_t pixelBytes = static_cast<size_t>(blockPtr->width) * blockPtr->height * 3;
    Tcl_Obj *result = Tcl_NewByteArrayObj(reinterpret_cast<unsigned char *>(header), headerLength);
    unsigned char *bytes = Tcl_SetByteArrayLength(result,
	    headerLength + static_cast<Tcl_Size>(pixelBytes));
    CopyRgb(blockPtr, bytes + headerLength);
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

} // namespace

extern "C" const Zq_PhotoImageFormat zqImgFmtPPM = {
	"ppm",
	PpmMatchChannel,
	PpmMatchString,
	PpmReadChannel,
	PpmReadString,
	PpmWriteFile,
	PpmWriteString,
	nullptr,
};
