/*
 * gif.cc --
 *
 *	The "gif" photo format: reads GIF87a and GIF89a from a channel, from
 *	raw bytes or from base64 text, picking one image by -index with its
 *	transparency and reporting comment and animation data as metadata;
 *	writes a single-image file of at most 256 colours.
 */

#include "photo_formats.h"
#include "gif_lzw.h"
#include "format_utils.h"

#include "../core/errors.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr const char *INLINE_NAME = "inline data";

bool IsSignature(const unsigned char *p)
{
    return memcmp(p, "GIF87a", 6) == 0 || memcmp(p, "GIF89a", 6) == 0;
}

/* Where the reader takes its bytes from. */
class GifSource {
public:
    enum Kind {
	CHANNEL,
	RAW,
	BASE64
    };

    explicit GifSource(Tcl_Channel chan)
	: kind_(CHANNEL), chan_(chan) {}
    GifSource(const unsigned char *bytes, Tcl_Size length)
	: kind_(length >= 6 && IsSignature(bytes) ? RAW : BASE64), next_(bytes), remaining_(length) {}

    /* Reads up to n bytes; the count delivered. Raw bytes deliver all or none. */
    Tcl_Size Read(unsigned char *out, Tcl_Size n)
    {
	switch (kind_) {
	case CHANNEL:
	    return Tcl_Read(chan_, reinterpret_cast<char *>(out), n);
	case RAW:
	    if (remaining_ < n) {
		return -1;
	    }
	    memcpy(out, next_, static_cast<size_t>(n));
	    next_ += n;
	    remaining_ -= n;
	    return n;
	case BASE64:
	    return Base64Read(out, n);
	}
	return -1;
    }

    /* Whether exactly n bytes could be read. */
    bool ReadAll(unsigned char *out, Tcl_Size n) { return Read(out, n) == n; }

    bool IsChannel() const { return kind_ == CHANNEL; }

    /* Bytes left to read (for base64 text, the characters), or -1 when unknown. */
    int64_t BytesLeft() const
    {
	return kind_ == CHANNEL ? ZqChannelBytesLeft(chan_) : int64_t(remaining_);
    }

    /* Whether the last channel read failed for a reason other than its end. */
    bool ChannelFailed() const { return kind_ == CHANNEL && !Tcl_Eof(chan_); }

private:
    static int Base64Value(unsigned char c)
    {
	if (c >= 'A' && c <= 'Z') return c - 'A';
	if (c >= 'a' && c <= 'z') return c - 'a' + 26;
	if (c >= '0' && c <= '9') return c - '0' + 52;
	if (c == '+') return 62;
	if (c == '/') return 63;
	if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r') return -2;
	return -1;
    }

    Tcl_Size Base64Read(unsigned char *out, Tcl_Size n)
    {
	Tcl_Size delivered = 0;
	while (delivered < n && !ended_ && remaining_ > 0) {
	    int v = Base64Value(*next_++);
	    remaining_--;
	    if (v == -2) {
		continue;
	    }
	    if (v == -1) {
		ended_ = true;
		out[delivered++] = static_cast<unsigned char>((partialBits_ >> 24) & 0xff);
		break;
	    }
	    switch (quartet_) {
	    case 0:
		partialBits_ = static_cast<uint32_t>(v) << 26;
		break;
	    case 1:
		out[delivered++] = static_cast<unsigned char>((partialBits_ >> 24) | (v >> 4));
		partialBits_ = static_cast<uint32_t>(v & 0x0f) << 28;
		break;
	    case 2:
		out[delivered++] = static_cast<unsigned char>((partialBits_ >> 24) | (v >> 2));
		partialBits_ = static_cast<uint32_t>(v & 0x03) << 30;
		break;
	    case 3:
		out[delivered++] = static_cast<unsigned char>((partialBits_ >> 24) | v);
		break;
	    }
	    quartet_ = (quartet_ + 1) & 3;
	}
	return delivered;
    }

    Kind kind_;
    Tcl_Channel chan_ = nullptr;
    const unsigned char *next_ = nullptr;
    Tcl_Size remaining_ = 0;
    uint32_t partialBits_ = 0;
    int quartet_ = 0;
    bool ended_ = false;
};

/* Graphic control data that applies to the next image. */
struct GifControl {
    bool present = false;
    int transparentIndex = -1;
    unsigned delayTime = 0;
    int disposalMethod = 0;
    int userInput = 0;
};

/* A rectangle of an image in pixels. */
struct XRectangleInt {
    int x, y, width, height;
};

struct ColorEntry {
    unsigned char r = 0, g = 0, b = 0, a = 0;
};

/*
 * The decoded rows of the wanted window. Storage grows with the rows the
 * data reaches (doubling, up to the window's height), so a header that
 * declares a large image costs memory only as its data arrives. New rows
 * are zero: pixels the data never reaches stay 0.
 */
class GifRows {
public:
    /*
     * Rows are blanked as they are added when zeroed is set (rows that
     * come out of order); otherwise the caller writes every pixel of a
     * row it reaches or blanks what it did not (ClearRest).
     */
    GifRows(int pitch, int height, bool zeroed, bool opaque)
	: pitch_(pitch), height_(height), zeroed_(zeroed), blank_{0, 0, 0,
								   static_cast<unsigned char>(opaque ? 255 : 0)} {}
    ~GifRows() { std::free(bytes_); }
    GifRows(const GifRows &) = delete;
    GifRows &operator=(const GifRows &) = delete;

    /* The row's bytes; null when storage for it cannot be had. */
    unsigned char *Row(int row)
    {
	reached_ = std::max(reached_, row + 1);
	if (row >= rows_ && !Grow(row)) {
	    return nullptr;
	}
	return bytes_ + static_cast<size_t>(row) * pitch_;
    }
    /*
     * Obtains room for rows up to the given count at once (never more than
     * the image's rows), so that the rows need not move as they grow.
     */
    void Reserve(int64_t rows)
    {
	rows = std::min<int64_t>(rows, height_);
	if (rows > rows_) {
	    Grow(static_cast<int>(rows) - 1);
	}
    }
    /* Rows up to the last one the data reached. */
    int reached() const { return reached_; }
    /* Marks the first rows as reached (written by the caller through data()). */
    void Reach(int rows) { reached_ = std::max(reached_, rows); }
    /* Whether there is room for every row already. */
    bool HasAllRows() const { return rows_ == height_; }
    /* Clears the bytes of a reached row from the given byte on. */
    void ClearRest(int row, size_t from)
    {
	if (row < rows_ && from < static_cast<size_t>(pitch_)) {
	    Blank(bytes_ + static_cast<size_t>(row) * pitch_ + from, pitch_ - from);
	}
    }
    unsigned char *data() { return bytes_; }
    /* Gives the bytes up (the photo took them over). */
    void Release()
    {
	bytes_ = nullptr;
	rows_ = 0;
    }

private:
    bool Grow(int row)
    {
	int64_t rows = std::max<int64_t>(row + 1,
		std::min<int64_t>(height_, 2 * int64_t(rows_)));
	size_t old = static_cast<size_t>(rows_) * pitch_, size = static_cast<size_t>(rows) * pitch_;
	auto *grown = static_cast<unsigned char *>(ZqGrowPixelRows(bytes_, size));
	if (grown == nullptr) {
	    return false;
	}
	if (zeroed_) {
	    Blank(grown + old, size - old);
	}
	bytes_ = grown;
	rows_ = static_cast<int>(rows);
	return true;
    }

    /* Pixels the data never reaches: 0, with alpha 255 in an opaque image. */
    void Blank(unsigned char *p, size_t bytes)
    {
	for (size_t i = 0; i + 4 <= bytes; i += 4) {
	    std::memcpy(p + i, blank_, 4);
	}
    }

    unsigned char *bytes_ = nullptr;
    int pitch_, height_;
    bool zeroed_;
    unsigned char blank_[4];
    int rows_ = 0, reached_ = 0;
};

struct GifReader {
    GifSource &source;
    const char *name;
    Tcl_Interp *interp;
    ColorEntry colorMap[256];
    GifControl control;
    int imageIndex = 0;

    GifReader(GifSource &src, const char *fileName, Tcl_Interp *ip)
	: source(src), name(fileName), interp(ip) {}

    /* One data sub-block into buffer: its length, 0 at the terminator, -1 on failure. */
    int ReadSubBlock(unsigned char *buffer)
    {
	unsigned char count;
	if (!source.ReadAll(&count, 1)) {
	    return -1;
	}
	if (count == 0) {
	    return 0;
	}
	Tcl_Size got = source.Read(buffer, count);
	if (got < 0) {
	    return -1; /* raw bytes: fewer left than the count */
	}
	/* From a channel or base64 text a short read still counts in full. */
	if (got < count) {
	    memset(buffer + got, 0, static_cast<size_t>(count - got));
	}
	return count;
    }

    /* Skips sub-blocks up to the terminator; false when one cannot be read. */
    bool SkipSubBlocks()
    {
	unsigned char buffer[256];
	for (;;) {
	    int n = ReadSubBlock(buffer);
	    if (n < 0) {
		return false;
	    }
	    if (n == 0) {
		return true;
	    }
	}
    }

    bool ReadColorMap(int count, ColorEntry *map)
    {
	for (int i = 0; i < count; i++) {
	    unsigned char rgb[3];
	    if (!source.ReadAll(rgb, 3)) {
		return false;
	    }
	    if (map) {
		map[i] = ColorEntry{rgb[0], rgb[1], rgb[2], 255};
	    }
	}
	return true;
    }

    /* An extension after its label: 0 when consumed, -1 on failure. */
    int ReadExtension(int label, Tcl_Obj *metadataOut)
    {
	unsigned char buffer[256];
	if (label == 0xFE && metadataOut) {
	    std::vector<unsigned char> comment;
	    for (;;) {
		int n = ReadSubBlock(buffer);
		if (n < 0) {
		    return -1;
		}
		if (n == 0) {
		    break;
		}
		comment.insert(comment.end(), buffer, buffer + n);
	    }
	    if (!comment.empty()) {
		Tcl_Obj *key = Tcl_NewStringObj("comment", -1);
		Tcl_IncrRefCount(key);
		int code = Tcl_DictObjPut(nullptr, metadataOut, key,
			Tcl_NewByteArrayObj(comment.data(), static_cast<Tcl_Size>(comment.size())));
		Tcl_DecrRefCount(key);
		if (code != TCL_OK) {
		    return -1;
		}
	    }
	    return 0;
	}
	if (label == 0xF9) {
	    int n = ReadSubBlock(buffer);
	    if (n < 0) {
		return -1;
	    }
	    if (n == 0) {
		return 0;
	    }
	    if (n < 4) {
		memset(buffer + n, 0, static_cast<size_t>(4 - n));
	    }
	    control.present = true;
	    control.transparentIndex = (buffer[0] & 1) ? buffer[3] : -1;
	    control.userInput = (buffer[0] >> 1) & 1;
	    control.disposalMethod = (buffer[0] >> 2) & 7;
	    control.delayTime = buffer[1] | (buffer[2] << 8);
	} else if (label == 0x01) {
	    control.present = false;
	}
	return SkipSubBlocks() ? 0 : -1;
    }

    /*
     * Decodes one image's data, rows in order or interlaced. Only the
     * window of the image given by clip is stored, into out (4 bytes a
     * pixel, rows of clip.width pixels), which grows with the rows decoded;
     * without out nothing is stored. Early ends of the image data leave
     * zero pixels and are not errors; *truncated tells when the input
     * itself ran out. The image's remaining sub-blocks are consumed.
     */
    int DecodeImage(ColorEntry *map, GifRows *out, const XRectangleInt &clip,
	    int width, int height, bool interlaced, int transparentIndex, bool *truncated)
    {
	*truncated = false;
	unsigned char c;
	if (!source.ReadAll(&c, 1)) {
	    /* Only a channel's failed read has a system error of its own. */
	    if (!source.ChannelFailed()) {
		Tcl_SetErrno(EIO);
	    }
	    Tcl_SetObjResult(interp, Tcl_ObjPrintf("error reading GIF image: %s", Tcl_PosixError(interp)));
	    return TCL_ERROR;
	}
	if (c > 12) {
	    ZqSetError(interp, {"ZQ", "IMAGE", "GIF", "MALFORMED"}, "malformed image");
	    return TCL_ERROR;
	}
	if (transparentIndex >= 0) {
	    map[transparentIndex] = ColorEntry{0, 0, 0, 0};
	}
	/* Rows hold 4 bytes a pixel, red, green, blue and alpha (255 without transparency). */
	uint32_t colors[256];
	for (int i = 0; i < 256; i++) {
	    ColorEntry e = map[i];
	    if (transparentIndex < 0) {
		e.a = 255; /* the rows are then a whole photo block as they stand */
	    }
	    std::memcpy(&colors[i], &e, 4);
	}
	static const int passStart[] = {0, 4, 2, 1};
	static const int passStep[] = {8, 8, 4, 2};
	int pass = 0;
	int row = 0;
	int column = 0;
	bool failed = false;
	const int clipRight = clip.x + clip.width;
	/* Stores the kept columns of a run of one row. */
	auto store = [&](const unsigned char *indices, int count) {
	    int from = std::max(column, clip.x), to = std::min(column + count, clipRight);
	    if (row < clip.y || row >= clip.y + clip.height || from >= to) {
		return;
	    }
	    unsigned char *p = out->Row(row - clip.y);
	    if (p == nullptr) {
		failed = true;
		return;
	    }
	    p += static_cast<size_t>(from - clip.x) * 4;
	    indices += from - column;
	    for (int i = from; i < to; i++, p += 4) {
		std::memcpy(p, &colors[*indices++], 4);
	    }
	};
	auto sink = [&](const unsigned char *indices, int count) {
	    while (count > 0) {
		int take = std::min(count, width - column);
		if (out) {
		    store(indices, take);
		    if (failed) {
			return false;
		    }
		}
		indices += take;
		count -= take;
		column += take;
		if (column < width) {
		    continue;
		}
		column = 0;
		if (!interlaced) {
		    row++;
		} else {
		    row += passStep[pass];
		    while (row >= height && ++pass < 4) {
			row = passStart[pass];
		    }
		}
		if (row >= height || pass >= 4) {
		    return false;
		}
	    }
	    return true;
	};
	bool dataEnded = false;
	auto sourceBlocks = [this, &dataEnded, truncated](unsigned char *buffer) {
	    int n = ReadSubBlock(buffer);
	    if (n <= 0) {
		dataEnded = true;
		*truncated = n < 0;
		return 0;
	    }
	    return n;
	};
	bool whole = clip.x == 0 && clip.y == 0 && clip.width == width && clip.height == height;
	if (out && !interlaced && whole && out->HasAllRows()) {
	    /* Rows in order, all of them kept, room for all: pixels go straight in. */
	    int64_t count = int64_t(width) * height;
	    int64_t written = zqgif::DecodeLzwPixels(c, sourceBlocks, colors, out->data(), count);
	    out->Reach(static_cast<int>((written + width - 1) / width));
	    row = static_cast<int>(written / width);
	    column = static_cast<int>(written % width);
	} else {
	    zqgif::DecodeLzwRuns(c, sourceBlocks, sink);
	}
	if (out && !interlaced && row >= clip.y && row < clip.y + clip.height
		&& column < clipRight) {
	    /* Rows come in order: only the row decoding stopped in is incomplete. */
	    out->ClearRest(row - clip.y, static_cast<size_t>(std::max(column - clip.x, 0)) * 4);
	}
	if (failed) {
	    ZqSetError(interp, {"ZQ", "MALLOC"}, "not enough free memory for image buffer");
	    return TCL_ERROR;
	}
	if (!dataEnded && !SkipSubBlocks()) {
	    *truncated = true;
	}
	return TCL_OK;
    }
};

Tcl_Obj *Key(const char *name)
{
    return Tcl_NewStringObj(name, -1);
}

int DictPut(Tcl_Interp *interp, Tcl_Obj *dict, const char *key, Tcl_Obj *value)
{
    Tcl_Obj *keyObj = Key(key);
    Tcl_IncrRefCount(keyObj);
    int code = Tcl_DictObjPut(interp, dict, keyObj, value);
    Tcl_DecrRefCount(keyObj);
    return code;
}

/* Parses the -index option of a format value. */
int ParseOptions(Tcl_Interp *interp, Tcl_Obj *format, int *indexPtr)
{
    if (format == nullptr) {
	return TCL_OK;
    }
    Tcl_Size objc;
    Tcl_Obj **objv;
    if (Tcl_ListObjGetElements(interp, format, &objc, &objv) != TCL_OK) {
	return TCL_ERROR;
    }
    static const char *const optionNames[] = {"-index", nullptr};
    for (Tcl_Size i = 1; i < objc; i += 2) {
	int which;
	if (Tcl_GetIndexFromObj(interp, objv[i], optionNames, "option name", 0, &which) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (i + 1 >= objc) {
	    ZqSetError(interp, {"ZQ", "IMAGE", "GIF", "OPT_VALUE"},
		    "no value given for \"%s\" option", Tcl_GetString(objv[i]));
	    return TCL_ERROR;
	}
	if (Tcl_GetIntFromObj(interp, objv[i + 1], indexPtr) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    return TCL_OK;
}

int PrematureEnd(Tcl_Interp *interp)
{
    ZqSetError(interp, {"ZQ", "IMAGE", "GIF", "PREMATURE_END"}, "premature end of image data");
    return TCL_ERROR;
}

int BadExtension(Tcl_Interp *interp)
{
    ZqSetError(interp, {"ZQ", "IMAGE", "GIF", "BAD_EXT"}, "error reading extension in GIF image");
    return TCL_ERROR;
}

int ColorMapError(Tcl_Interp *interp)
{
    ZqSetError(interp, {"ZQ", "IMAGE", "GIF", "COLOR_MAP"}, "error reading color map");
    return TCL_ERROR;
}

/* Reads extensions and skips stray bytes after the picked image, up to ',' or ';'. */
int ReadAfterImage(GifReader &r, Tcl_Obj *metadataOut)
{
    for (;;) {
	unsigned char c;
	if (!r.source.ReadAll(&c, 1)) {
	    return PrematureEnd(r.interp);
	}
	if (c == ',' || c == ';') {
	    return TCL_OK;
	}
	if (c == '!') {
	    unsigned char label;
	    if (!r.source.ReadAll(&label, 1)) {
		return PrematureEnd(r.interp);
	    }
	    if (r.ReadExtension(label, metadataOut) < 0) {
		return BadExtension(r.interp);
	    }
	}
    }
}

struct Placement {
    int destX, destY, width, height, srcX, srcY;
};

/* The storage message when width x height pixels of pixelSize bytes pass 2^31-1 bytes. */
bool ByteCountFits(Tcl_Interp *interp, int width, int height, int pixelSize)
{
    if (int64_t(width) * height * pixelSize > INT_MAX) {
	ZqSetError(interp, {"ZQ", "MALLOC"}, "not enough free memory for image buffer");
	return false;
    }
    return true;
}

/*
 * Puts the decoded window: the rows up to the last one the data reached.
 * Rows below it that the data never reached become transparent: where the
 * photo grew for this read they already are, so only rows the photo had
 * before (oldHeight) are cleared. A header that declares a large image
 * with little data behind it thus writes no more than the data and the
 * photo's old size.
 */
int PutRows(Tcl_Interp *interp, Zq_PhotoHandle photo, GifRows &rows, const Placement &place,
	bool alpha, int oldHeight)
{
    Zq_PhotoImageBlock block{};
    block.width = place.width;
    block.pitch = 4 * place.width;
    block.pixelSize = 4;
    block.offset[0] = 0;
    block.offset[1] = 1;
    block.offset[2] = 2;
    /* Without transparency the alpha bytes are not looked at: the block is opaque. */
    block.offset[3] = alpha ? 3 : 0;
    int stored = std::min(rows.reached(), place.height);
    if (stored == place.height) {
	/*
	 * Every row is there: an empty photo may take them over. Their alpha
	 * bytes are 255 without transparency, so they form a photo block.
	 */
	block.pixelPtr = rows.data();
	block.height = stored;
	block.offset[3] = 3;
	bool taken;
	int code = ZqPhotoPutOwnedBlock(interp, photo, &block, place.destX, place.destY,
		place.width, stored, ZQ_PHOTO_COMPOSITE_SET | ZQ_PHOTO_NO_PARTIAL_ALPHA, &taken);
	if (taken) {
	    rows.Release();
	}
	return code;
    }
    if (stored > 0) {
	block.pixelPtr = rows.data();
	block.height = stored;
	if (Zq_PhotoPutBlock(interp, photo, &block, place.destX, place.destY, place.width,
		    stored, ZQ_PHOTO_COMPOSITE_SET)
		!= TCL_OK) {
	    return TCL_ERROR;
	}
    }
    int clearFrom = place.destY + stored;
    int clearTo = std::min(place.destY + place.height, oldHeight);
    if (clearFrom >= clearTo) {
	return TCL_OK;
    }
    std::vector<unsigned char> clearRow(static_cast<size_t>(place.width) * 4, 0);
    block.pixelPtr = clearRow.data();
    block.height = 1;
    block.offset[3] = 3;
    return Zq_PhotoPutBlock(interp, photo, &block, place.destX, clearFrom, place.width,
	    clearTo - clearFrom, ZQ_PHOTO_COMPOSITE_SET);
}

/* Puts the animation and region keys of the picked image into the metadata. */
int ReportImageMetadata(GifReader &r, const Placement &place, int screenWidth,
	int screenHeight, Tcl_Obj *metadataOut)
{
    if (metadataOut == nullptr) {
	return TCL_OK;
    }
    if (place.width != screenWidth || place.height != screenHeight) {
	Tcl_Obj *region[4] = {Tcl_NewIntObj(place.destX), Tcl_NewIntObj(place.destY),
		Tcl_NewIntObj(place.width), Tcl_NewIntObj(place.height)};
	if (DictPut(r.interp, metadataOut, "update region", Tcl_NewListObj(4, region)) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    if (!r.control.present) {
	return TCL_OK;
    }
    static const char *const disposals[] = {nullptr, "do not dispose",
	    "restore to background color", "restore to previous"};
    if (r.control.delayTime != 0 && DictPut(r.interp, metadataOut, "delay time", Tcl_NewIntObj(static_cast<int>(r.control.delayTime))) != TCL_OK) {
	return TCL_ERROR;
    }
    if (r.control.disposalMethod >= 1 && r.control.disposalMethod <= 3
	    && DictPut(r.interp, metadataOut, "disposal method",
		       Tcl_NewStringObj(disposals[r.control.disposalMethod], -1))
		    != TCL_OK) {
	return TCL_ERROR;
    }
    if (r.control.userInput && DictPut(r.interp, metadataOut, "user interaction", Tcl_NewIntObj(1)) != TCL_OK) {
	return TCL_ERROR;
    }
    return TCL_OK;
}

int PutPickedImage(GifReader &r, Zq_PhotoHandle photo, const unsigned char *desc,
	Placement place, int screenWidth, int screenHeight, Tcl_Obj *metadataOut)
{
    const Placement request = place;
    int left = desc[0] | (desc[1] << 8);
    int top = desc[2] | (desc[3] << 8);
    int imageWidth = desc[4] | (desc[5] << 8);
    int imageHeight = desc[6] | (desc[7] << 8);
    int flags = desc[8];
    if (flags & 0x80) {
	if (!r.ReadColorMap(1 << ((flags & 7) + 1), r.colorMap)) {
	    return ColorMapError(r.interp);
	}
    }
    int xOffset = place.srcX - left;
    if (xOffset < 0) {
	place.destX -= xOffset;
	place.width += xOffset;
	xOffset = 0;
    }
    place.width = std::min(place.width, imageWidth - xOffset);
    int yOffset = place.srcY - top;
    if (yOffset < 0) {
	place.destY -= yOffset;
	place.height += yOffset;
	yOffset = 0;
    }
    place.height = std::min(place.height, imageHeight - yOffset);

    /*
     * The image is decoded and the file read on to the next image or the
     * trailer before the photo is touched: input that ends early fails
     * without growing the photo to the size its header declares.
     */
    bool wanted = place.width >= 1 && place.height >= 1;
    int transparent = r.control.present ? r.control.transparentIndex : -1;
    if (wanted && !ByteCountFits(r.interp, place.width, place.height, 4)) {
	return TCL_ERROR;
    }
    GifRows rows(wanted ? place.width * 4 : 0, wanted ? place.height : 0, (flags & 0x40) != 0,
	    transparent < 0);
    if (wanted) {
	/*
	 * Room for every row the rest of the input can reach: a code is at
	 * least 3 bits and gives at most 4096 pixels. For a file of some size
	 * that is the whole image, and for a few bytes a few rows.
	 */
	int64_t left = r.source.BytesLeft();
	if (left >= 0 && left < (int64_t(1) << 40)) {
	    int64_t pixels = (left * 8 / 3 + 1) * 4096;
	    rows.Reserve(std::max<int64_t>(0, pixels / imageWidth + 1 - yOffset));
	}
	/* Only the wanted window is kept: never more than the photo holds. */
	XRectangleInt clip{xOffset, yOffset, place.width, place.height};
	bool truncated;
	if (r.DecodeImage(r.colorMap, &rows, clip, imageWidth, imageHeight,
		    (flags & 0x40) != 0, transparent, &truncated)
		!= TCL_OK) {
	    return TCL_ERROR;
	}
	if (truncated) {
	    return PrematureEnd(r.interp);
	}
    } else {
	/* Nothing of this image is wanted; its data is consumed all the same. */
	unsigned char codeSize;
	if (!r.source.ReadAll(&codeSize, 1) || !r.SkipSubBlocks()) {
	    return PrematureEnd(r.interp);
	}
    }
    if (ReportImageMetadata(r, place, screenWidth, screenHeight, metadataOut) != TCL_OK
	    || ReadAfterImage(r, metadataOut) != TCL_OK) {
	return TCL_ERROR;
    }
    int oldWidth, oldHeight;
    Zq_PhotoGetSize(photo, &oldWidth, &oldHeight);
    if (Zq_PhotoExpand(r.interp, photo, request.destX + request.width,
		request.destY + request.height)
		    != TCL_OK
	    || (wanted && PutRows(r.interp, photo, rows, place, transparent >= 0, oldHeight) != TCL_OK)) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(r.interp, Tcl_NewStringObj("gif", -1));
    return TCL_OK;
}

/* Passes an image over: its colour table and data are consumed, nothing kept. */
int PassImageOver(GifReader &r, const unsigned char *desc)
{
    int imageWidth = desc[4] | (desc[5] << 8);
    int imageHeight = desc[6] | (desc[7] << 8);
    int flags = desc[8];
    if ((flags & 0x80) && !r.ReadColorMap(1 << ((flags & 7) + 1), nullptr)) {
	return ColorMapError(r.interp);
    }
    if (!ByteCountFits(r.interp, imageWidth, imageHeight, 3)) {
	return TCL_ERROR;
    }
    bool truncated;
    if (r.DecodeImage(r.colorMap, nullptr, XRectangleInt{0, 0, 0, 0}, imageWidth, imageHeight,
		(flags & 0x40) != 0, -1, &truncated)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    if (truncated) {
	return PrematureEnd(r.interp);
    }
    r.control.present = false;
    return TCL_OK;
}

int ReadFromSource(Tcl_Interp *interp, GifSource &source, const char *name, Tcl_Obj *format,
	Zq_PhotoHandle photo, Placement place, Tcl_Obj *metadataOut)
{
    GifReader r{source, name, interp};
    if (ParseOptions(interp, format, &r.imageIndex) != TCL_OK) {
	return TCL_ERROR;
    }
    unsigned char header[10];
    if (!source.ReadAll(header, 10) || !IsSignature(header)) {
	ZqSetError(interp, {"ZQ", "IMAGE", "GIF", "HEADER"},
		"couldn't read GIF header from file \"%s\"", name);
	return TCL_ERROR;
    }
    int screenWidth = header[6] | (header[7] << 8);
    int screenHeight = header[8] | (header[9] << 8);
    if (screenWidth == 0 || screenHeight == 0) {
	ZqSetError(interp, {"ZQ", "IMAGE", "GIF", "BOGUS_SIZE"},
		"GIF image file \"%s\" has dimension(s) <= 0", name);
	return TCL_ERROR;
    }
    unsigned char screen[3];
    if (!source.ReadAll(screen, 3)) {
	ZqSetError(interp, {"ZQ", "IMAGE", "GIF", "TRUNCATED"}, "GIF file truncated");
	return TCL_ERROR;
    }
    if ((screen[0] & 0x80) && !r.ReadColorMap(1 << ((screen[0] & 7) + 1), r.colorMap)) {
	return ColorMapError(interp);
    }
    if (place.srcX < 0 || place.srcY < 0 || place.srcX >= screenWidth || place.srcY >= screenHeight) {
	return TCL_OK;
    }
    place.width = std::min(place.width, screenWidth - place.srcX);
    place.height = std::min(place.height, screenHeight - place.srcY);
    if (place.width <= 0 || place.height <= 0) {
	return TCL_OK;
    }
    /* The photo grows once the picked image's data has been decoded. */
    if (!ZqPhotoFitsAt(interp, place.destX, place.destY, place.width, place.height)) {
	return TCL_ERROR;
    }
    for (;;) {
	unsigned char c;
	if (!source.ReadAll(&c, 1)) {
	    return PrematureEnd(interp);
	}
	if (c == '!') {
	    unsigned char label;
	    if (!source.ReadAll(&label, 1)) {
		return PrematureEnd(interp);
	    }
	    if (r.ReadExtension(label, metadataOut) < 0) {
		return BadExtension(interp);
	    }
	} else if (c == ';') {
	    ZqSetError(interp, {"ZQ", "IMAGE", "GIF", "NO_DATA"}, "no image data for this index");
	    return TCL_ERROR;
	} else if (c == ',') {
	    unsigned char desc[9];
	    if (!source.ReadAll(desc, 9)) {
		ZqSetError(interp, {"ZQ", "IMAGE", "GIF", "DIMENSIONS"},
			"couldn't read left/top/width/height in GIF image");
		return TCL_ERROR;
	    }
	    if (r.imageIndex != 0) {
		if (r.imageIndex > 0) {
		    r.imageIndex--; /* a negative index passes every image */
		}
		if (PassImageOver(r, desc) != TCL_OK) {
		    return TCL_ERROR;
		}
		continue;
	    }
	    return PutPickedImage(r, photo, desc, place, screenWidth, screenHeight, metadataOut);
	}
    }
}

int GifMatchChannel(Tcl_Interp *, Tcl_Channel chan, const char *, Tcl_Obj *, Tcl_Obj *,
	int *widthPtr, int *heightPtr, Tcl_Obj *)
{
    unsigned char header[10];
    if (Tcl_Read(chan, reinterpret_cast<char *>(header), 10) != 10 || !IsSignature(header)) {
	return 0;
    }
    *widthPtr = header[6] | (header[7] << 8);
    *heightPtr = header[8] | (header[9] << 8);
    return 1;
}

int GifMatchString(Tcl_Interp *, Tcl_Obj *dataObj, Tcl_Obj *, Tcl_Obj *, int *widthPtr,
	int *heightPtr, Tcl_Obj *)
{
    Tcl_Size length = 0;
    const unsigned char *bytes = Tcl_GetBytesFromObj(nullptr, dataObj, &length);
    if (bytes == nullptr || length < 10) {
	return 0;
    }
    GifSource source(bytes, length);
    unsigned char header[10];
    if (source.Read(header, 10) != 10 || !IsSignature(header)) {
	return 0;
    }
    *widthPtr = header[6] | (header[7] << 8);
    *heightPtr = header[8] | (header[9] << 8);
    return 1;
}

int GifReadChannel(Tcl_Interp *interp, Tcl_Channel chan, const char *fileName, Tcl_Obj *format,
	Tcl_Obj *, Zq_PhotoHandle photo, int destX, int destY, int width, int height,
	int srcX, int srcY, Tcl_Obj *metadataOut)
{
    GifSource source(chan);
    return ReadFromSource(interp, source, fileName, format, photo,
	    {destX, destY, width, height, srcX, srcY}, metadataOut);
}

int GifReadString(Tcl_Interp *interp, Tcl_Obj *dataObj, Tcl_Obj *format, Tcl_Obj *,
	Zq_PhotoHandle photo, int destX, int destY, int width, int height, int srcX, int srcY,
	Tcl_Obj *metadataOut)
{
    Tcl_Size length = 0;
    const unsigned char *bytes = Tcl_GetBytesFromObj(interp, dataObj, &length);
    if (bytes == nullptr) {
	return TCL_ERROR;
    }
    GifSource source(bytes, length);
    return ReadFromSource(interp, source, INLINE_NAME, format, photo,
	    {destX, destY, width, height, srcX, srcY}, metadataOut);
}

/* ---- Writing ------------------------------------------------------------- */

/* The block's colours: index 0 is reserved for transparency when it has alpha. */
struct ColorTable {
    const Zq_PhotoImageBlock *block;
    int greenOffset, blueOffset, alphaOffset;
    int lastIndex;
    unsigned char colors[256][3];

    explicit ColorTable(const Zq_PhotoImageBlock *b)
	: block(b)
    {
	greenOffset = b->offset[1] - b->offset[0];
	blueOffset = b->offset[2] - b->offset[0];
	/*
	 * Alpha follows the larger of the red and blue bytes whenever the
	 * pixel has room for it; the block's own alpha offset is not
	 * consulted, so a photo block always reserves index 0.
	 */
	int m = std::max(b->offset[0], b->offset[2]);
	alphaOffset = m + 1 < b->pixelSize ? m + 1 - b->offset[0] : 0;
	memset(colors, 255, sizeof colors);
	lastIndex = -1;
	if (alphaOffset) {
	    colors[0][0] = colors[0][1] = colors[0][2] = 217;
	    lastIndex = 0;
	}
    }

    const unsigned char *Pixel(int x, int y) const
    {
	return block->pixelPtr + static_cast<size_t>(y) * block->pitch
		+ static_cast<size_t>(x) * block->pixelSize + block->offset[0];
    }

    bool Transparent(const unsigned char *p) const { return alphaOffset && p[alphaOffset] == 0; }

    int Find(const unsigned char *p) const
    {
	for (int i = alphaOffset ? 1 : 0; i <= lastIndex; i++) {
	    if (colors[i][0] == p[0] && colors[i][1] == p[greenOffset] && colors[i][2] == p[blueOffset]) {
		return i;
	    }
	}
	return -1;
    }

    /* Fills the table; false when more than 256 entries would be needed. */
    bool Collect()
    {
	for (int y = 0; y < block->height; y++) {
	    for (int x = 0; x < block->width; x++) {
		const unsigned char *p = Pixel(x, y);
		if (Transparent(p) || Find(p) >= 0) {
		    continue;
		}
		if (lastIndex >= 255) {
		    lastIndex = 256;
		    return false;
		}
		lastIndex++;
		colors[lastIndex][0] = p[0];
		colors[lastIndex][1] = p[greenOffset];
		colors[lastIndex][2] = p[blueOffset];
	    }
	}
	return true;
    }

    int IndexOf(int x, int y) const
    {
	const unsigned char *p = Pixel(x, y);
	return Transparent(p) ? 0 : std::max(Find(p), 0);
    }
};

/* Where the written bytes go: a channel or a growing byte array. */
struct GifSink {
    Tcl_Channel chan = nullptr;
    Tcl_Obj *value = nullptr;
    bool failed = false;

    void Write(const unsigned char *bytes, Tcl_Size length)
    {
	if (chan) {
	    if (Tcl_Write(chan, reinterpret_cast<const char *>(bytes), length) < 0) {
		failed = true;
	    }
	} else {
	    Tcl_Size old = 0;
	    Tcl_GetBytesFromObj(nullptr, value, &old);
	    unsigned char *p = Tcl_SetByteArrayLength(value, old + length);
	    memcpy(p + old, bytes, static_cast<size_t>(length));
	}
    }

    void Byte(int b)
    {
	unsigned char c = static_cast<unsigned char>(b);
	Write(&c, 1);
    }

    void Word(int w)
    {
	Byte(w & 0xff);
	Byte((w >> 8) & 0xff);
    }
};

int BitsFor(int n)
{
    int bits = 0;
    while (n > 0) {
	bits++;
	n >>= 1;
    }
    return bits;
}

int WriteComment(Tcl_Interp *interp, GifSink &sink, Tcl_Obj *metadataIn)
{
    if (metadataIn == nullptr) {
	return TCL_OK;
    }
    Tcl_Obj *key = Key("comment");
    Tcl_IncrRefCount(key);
    Tcl_Obj *comment = nullptr;
    int code = Tcl_DictObjGet(interp, metadataIn, key, &comment);
    Tcl_DecrRefCount(key);
    if (code != TCL_OK) {
	return TCL_ERROR;
    }
    if (comment == nullptr) {
	return TCL_OK;
    }
    Tcl_Size length = 0;
    const unsigned char *bytes = Tcl_GetBytesFromObj(nullptr, comment, &length);
    if (bytes == nullptr) {
	/* Characters beyond a byte: the comment is written as UTF-8 text. */
	bytes = reinterpret_cast<const unsigned char *>(Tcl_GetStringFromObj(comment, &length));
    }
    if (length == 0) {
	return TCL_OK;
    }
    sink.Byte(0x21);
    sink.Byte(0xFE);
    for (Tcl_Size done = 0; done < length;) {
	int n = static_cast<int>(std::min<Tcl_Size>(255, length - done));
	sink.Byte(n);
	sink.Write(bytes + done, n);
	done += n;
    }
    sink.Byte(0);
    return TCL_OK;
}

int WriteGif(Tcl_Interp *interp, GifSink &sink, Tcl_Obj *metadataIn, const Zq_PhotoImageBlock *b)
{
    /* The screen and image sizes are 16-bit words: larger cannot be described. */
    if (b->width > 0xFFFF || b->height > 0xFFFF) {
	ZqSetError(interp, {"ZQ", "IMAGE", "GIF", "TOO_LARGE"},
		"image is too large to write as GIF: %d by %d pixels (at most 65535 by 65535)",
		b->width, b->height);
	return TCL_ERROR;
    }
    auto table = std::make_unique<ColorTable>(b);
    sink.Write(reinterpret_cast<const unsigned char *>(table->alphaOffset ? "GIF89a" : "GIF87a"), 6);
    if (!table->Collect()) {
	ZqSetError(interp, {"ZQ", "IMAGE", "GIF", "COLORFUL"}, "too many colors");
	return TCL_ERROR;
    }
    int k = BitsFor(std::max(table->lastIndex, 2));
    sink.Word(b->width);
    sink.Word(b->height);
    sink.Byte(0x80 + 0x11 * (k - 1));
    sink.Byte(0);
    sink.Byte(0);
    for (int i = 0; i < (1 << k); i++) {
	sink.Write(table->colors[i], 3);
    }
    if (table->alphaOffset) {
	static const unsigned char control[] = {'!', 0xF9, 4, 1, 0, 0, 0, 0};
	sink.Write(control, sizeof control);
    }
    sink.Byte(',');
    sink.Word(0);
    sink.Word(0);
    sink.Word(b->width);
    sink.Word(b->height);
    sink.Byte(0);
    sink.Byte(k);
    zqgif::LzwCompressor compressor(k + 1, [&sink](const unsigned char *bytes, int length) {
	sink.Write(bytes, length);
    });
    for (int y = 0; y < b->height; y++) {
	for (int x = 0; x < b->width; x++) {
	    compressor.Add(table->IndexOf(x, y));
	}
    }
    compressor.Finish();
    sink.Byte(0);
    if (WriteComment(interp, sink, metadataIn) != TCL_OK) {
	return TCL_ERROR;
    }
    sink.Byte(';');
    return TCL_OK;
}

int GifWriteFile(Tcl_Interp *interp, const char *fileName, Tcl_Obj *, Tcl_Obj *metadataIn,
	Zq_PhotoImageBlock *blockPtr)
{
    Tcl_Channel chan = Tcl_OpenFileChannel(interp, fileName, "w", 0644);
    if (chan == nullptr) {
	return TCL_ERROR;
    }
    if (Tcl_SetChannelOption(interp, chan, "-translation", "binary") != TCL_OK) {
	Tcl_CloseEx(nullptr, chan, 0);
	return TCL_ERROR;
    }
    GifSink sink;
    sink.chan = chan;
    int code = WriteGif(interp, sink, metadataIn, blockPtr);
    if (Tcl_CloseEx(code == TCL_OK ? interp : nullptr, chan, 0) != TCL_OK) {
	code = TCL_ERROR;
    }
    if (code == TCL_OK && sink.failed) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("error writing \"%s\": %s", fileName, Tcl_PosixError(interp)));
	code = TCL_ERROR;
    }
    return code;
}

int GifWriteString(Tcl_Interp *interp, Tcl_Obj *, Tcl_Obj *metadataIn, Zq_PhotoImageBlock *blockPtr)
{
    GifSink sink;
    sink.value = Tcl_NewByteArrayObj(nullptr, 0);
    Tcl_IncrRefCount(sink.value);
    int code = WriteGif(interp, sink, metadataIn, blockPtr);
    if (code == TCL_OK) {
	Tcl_SetObjResult(interp, sink.value);
    }
    Tcl_DecrRefCount(sink.value);
    return code;
}

} // namespace

extern "C" const Zq_PhotoImageFormatVersion3 zqImgFmtGIF = {
	"gif",
	GifMatchChannel,
	GifMatchString,
	GifReadChannel,
	GifReadString,
	GifWriteFile,
	GifWriteString,
	nullptr,
};
