/*
 * photo_options.cc --
 *
 *	Parsing the options of the photo subcommands, and preparing the block
 *	of pixels (narrowed, grey, without alpha or flattened onto a
 *	background) that a format writer receives.
 */

#include "photo_options.h"

#include "../core/errors.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <string>

namespace {

// Turns the words of a photo subcommand into an options record, and later turns that record into
// the block of pixels a format writer gets. Parsing finds each word's index in this table and uses
// it as a bit number, so the table must keep the order of the ZQ_POPT_ bits. The parsed region,
// -grayscale and -background then decide whether the writer reads the photo's own pixels or a
// converted copy.
const char *const optionWords[] = {
	"-alpha", "-background", "-compositingrule", "-format", "-from", "-grayscale",
	"-metadata", "-shrink", "-subsample", "-to", "-withalpha", "-zoom"};

// Tcl_GetIndexFromObj needs the closing null; the index it stores is 0 for overlay and 1 for set.
const char *const ruleWords[] = {"overlay", "set", nullptr};

/* The index of the only option word the argument begins, or -1. */
int MatchOption(const char *arg)
{
    size_t length = std::strlen(arg);
    int match = -1;
    for (int i = 0; i < static_cast<int>(std::size(optionWords)); i++) {
	if (std::strncmp(arg, optionWords[i], length) == 0
		&& length <= std::strlen(optionWords[i])) {
	    // A second match makes the word ambiguous: "-f" begins both -format and -from and gives
	    // -1, while "-fo" gives 3. Words the subcommand does not allow count here too.
	    if (match >= 0) {
		return -1;
	    }
	    match = i;
	}
    }
    return match;
}

int Unrecognized(Tcl_Interp *interp, const char *arg, int allowed)
{
    std::string words;
    int count = 0, total = 0;
    for (size_t i = 0; i < std::size(optionWords); i++) {
	// The total is needed beforehand to know which word is last and takes ", or ", as in "-format,
	// or -from".
	total += (allowed >> i) & 1;
    }
    for (size_t i = 0; i < std::size(optionWords); i++) {
	if (!((allowed >> i) & 1)) {
	    continue;
	}
	if (count > 0) {
	    words += count == total - 1 ? ", or " : ", ";
	}
	words += optionWords[i];
	count++;
    }
    ZqSetError(interp, {"ZQ", "IMAGE", "PHOTO", "BAD_OPTION"},
	    "unrecognized option \"%s\": must be %s", arg, words.c_str());
    return TCL_ERROR;
}

bool LooksNumeric(const char *s)
{
    // Tells a negative number from the next option: "-5" is taken as a value, "-to" ends the list.
    // Only the start is tested, so "5x" passes here and fails in Tcl_GetInt with its message.
    return std::isdigit(static_cast<unsigned char>(s[0]))
	    || (s[0] == '-' && std::isdigit(static_cast<unsigned char>(s[1])));
}

/* Takes up to max integers; fills values[4] by the one-serves-two rules. */
int TakeIntegers(Tcl_Interp *interp, const char *word, int max, Tcl_Size *indexPtr,
	Tcl_Size objc, Tcl_Obj *const objv[], int values[4], int *countPtr)
{
    int count = 0;
    while (count < max && *indexPtr + 1 < objc
	    && LooksNumeric(Tcl_GetString(objv[*indexPtr + 1]))) {
	if (Tcl_GetInt(interp, Tcl_GetString(objv[*indexPtr + 1]), &values[count]) != TCL_OK) {
	    return TCL_ERROR;
	}
	// The index stays on the last word taken, because the loop in ZqPhotoParseOptions steps past
	// it.
	++*indexPtr;
	count++;
    }
    if (count == 0) {
	ZqSetError(interp, {"ZQ", "IMAGE", "PHOTO", "MISSING_VALUE"},
		"the \"%s\" option requires one %s integer values", word,
		max == 4 ? "to four" : "or two");
	return TCL_ERROR;
    }
    // "-zoom 2" becomes 2 2, and "-from 10 20 30" becomes 10 20 30 30. The count returned is still
    // the number of words given.
    if (count == 1) {
	values[1] = values[0];
    }
    if (count == 3) {
	values[3] = values[2];
    }
    *countPtr = count;
    return TCL_OK;
}

int BadValues(Tcl_Interp *interp, const char *word, const char *must)
{
    ZqSetError(interp, {"ZQ", "IMAGE", "PHOTO", "BAD_VALUE"},
	    "value(s) for the %s option must be %s", word, must);
    return TCL_ERROR;
}

/* -from and -to: a point, or a rectangle with its corners ordered. */
int StoreCorners(Tcl_Interp *interp, const char *word, const int v[4], int count, int *out)
{
    // Values that were not given are 0 or copies of given ones, so they cannot fail this test by
    // themselves.
    if (std::min({v[0], v[1], v[2], v[3]}) < 0) {
	return BadValues(interp, word, "non-negative");
    }
    if (count <= 2) {
	out[0] = v[0];
	out[1] = v[1];
	out[2] = out[3] = -1;
    } else {
	// Corners may come in any order: 30 5 10 20 is stored as 10 5 30 20. The output order x, y,
	// x2, y2 must match the fields that follow fromX and toX.
	out[0] = std::min(v[0], v[2]);
	out[2] = std::max(v[0], v[2]);
	out[1] = std::min(v[1], v[3]);
	out[3] = std::max(v[1], v[3]);
    }
    return TCL_OK;
}

int ParseIntegerOption(ZqPhotoSubOptions *opts, Tcl_Interp *interp, int bit,
	Tcl_Size *indexPtr, Tcl_Size objc, Tcl_Obj *const objv[])
{
    // The bit must be a single set bit; its position is the table index, so 0x10 gives 4, "-from".
    const char *word = optionWords[__builtin_ctz(bit)];
    bool corners = bit == ZQ_POPT_FROM || bit == ZQ_POPT_TO;
    int values[4] = {0, 0, 0, 0}, count = 0;
    if (TakeIntegers(interp, word, corners ? 4 : 2, indexPtr, objc, objv, values,
		&count)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    switch (bit) {
    case ZQ_POPT_FROM:
	return StoreCorners(interp, word, values, count, &opts->fromX);
    case ZQ_POPT_TO:
	return StoreCorners(interp, word, values, count, &opts->toX);
    case ZQ_POPT_ZOOM:
	if (values[0] <= 0 || values[1] <= 0) {
	    return BadValues(interp, word, "positive");
	}
	opts->zoomX = values[0];
	opts->zoomY = values[1];
	return TCL_OK;
    default:
	opts->subsampleX = values[0];
	opts->subsampleY = values[1];
	return TCL_OK;
    }
}

int ParseValueOption(ZqPhotoSubOptions *opts, Tcl_Interp *interp, int bit, Tcl_Obj *value)
{
    switch (bit) {
    case ZQ_POPT_BACKGROUND: {
	Zq_Window *mainWin = Zq_MainWindow(interp);
	ZqColor *color = mainWin ? Zq_AllocColorFromObj(interp, mainWin, value) : nullptr;
	if (color == nullptr) {
	    return TCL_ERROR;
	}
	// The new colour is allocated first, so a bad name leaves the earlier colour in place, and a
	// repeated -background releases the one it replaces.
	if (opts->background) {
	    Zq_FreeColor(opts->background);
	}
	opts->background = color;
	return TCL_OK;
    }
    case ZQ_POPT_COMPOSITE:
	return Tcl_GetIndexFromObj(interp, value, ruleWords, "compositing rule", 0,
		&opts->compositingRule);
    case ZQ_POPT_FORMAT:
	// Only the pointer is kept, with no reference taken, so the argument must outlive the record.
	opts->format = value;
	return TCL_OK;
    default:
	opts->metadata = value;
	return TCL_OK;
    }
}

} // namespace

int ZqPhotoParseOptions(ZqPhotoSubOptions *opts, Tcl_Interp *interp, int allowed,
	Tcl_Size *indexPtr, Tcl_Size objc, Tcl_Obj *const objv[])
{
    const int valueBits = ZQ_POPT_BACKGROUND | ZQ_POPT_COMPOSITE | ZQ_POPT_FORMAT
	    | ZQ_POPT_METADATA;
    const int integerBits = ZQ_POPT_FROM | ZQ_POPT_TO | ZQ_POPT_ZOOM | ZQ_POPT_SUBSAMPLE;
    for (; *indexPtr < objc; ++*indexPtr) {
	const char *arg = Tcl_GetString(objv[*indexPtr]);
	int match = arg[0] == '-' ? MatchOption(arg) : -1;
	int bit = match >= 0 ? 1 << match : 0;
	if (arg[0] != '-' || !(bit & allowed)) {
	    // The first word that is not an allowed option becomes the name, even one starting with
	    // "-". Once a name is set, a plain word ends parsing successfully with the index on it,
	    // and a dashed one is an error.
	    if (opts->name == nullptr) {
		opts->name = objv[*indexPtr];
		continue;
	    }
	    if (arg[0] != '-') {
		return TCL_OK;
	    }
	    return Unrecognized(interp, arg, allowed);
	}
	if (bit & valueBits) {
	    if (*indexPtr + 1 >= objc) {
		ZqSetError(interp, {"ZQ", "IMAGE", "PHOTO", "MISSING_VALUE"},
			"the \"%s\" option requires a value", optionWords[match]);
		return TCL_ERROR;
	    }
	    ++*indexPtr;
	    if (ParseValueOption(opts, interp, bit, objv[*indexPtr]) != TCL_OK) {
		return TCL_ERROR;
	    }
	} else if (bit & integerBits) {
	    if (ParseIntegerOption(opts, interp, bit, indexPtr, objc, objv) != TCL_OK) {
		return TCL_ERROR;
	    }
	}
	// Reached only after any value was accepted; options without values, such as -shrink, do
	// nothing but set their bit.
	opts->given |= bit;
    }
    return TCL_OK;
}

/* --- the block to write ------------------------------------------------------ */

namespace {

int Grey(int r, int g, int b)
{
    // The weights add up to 32, so white stays 255, and the 16 rounds to nearest: pure red gives
    // 2821 / 32 = 88.
    return (11 * r + 16 * g + 5 * b + 16) / 32;
}

/* Whether some alpha of the block's region is below 255. */
bool SomeAlphaBelowOpaque(const Zq_PhotoImageBlock *block)
{
    // Assumes the photo's 4-byte pixels with alpha last, so it must run before the block is
    // switched to a converted copy.
    for (int row = 0; row < block->height; row++) {
	const unsigned char *p = block->pixelPtr + static_cast<ptrdiff_t>(row) * block->pitch;
	for (int col = 0; col < block->width; col++, p += 4) {
	    if (p[3] < 255) {
		return true;
	    }
	}
    }
    return false;
}

/* Fills the converted copy, one pixel at a time. */
void ConvertPixels(const Zq_PhotoImageBlock *block, unsigned char *out, int outSize,
	bool colour, bool greyFromColour, bool partial, const ZqColor *background)
{
    int back[3] = {0, 0, 0};
    if (background) {
	const XColor *c = reinterpret_cast<const XColor *>(background);
	// X colour channels have 16 bits; dividing by 256 brings them to the 8 bits of the pixels.
	back[0] = c->red / 256;
	back[1] = c->green / 256;
	back[2] = c->blue / 256;
	if (!colour) {
	    back[0] = Grey(back[0], back[1], back[2]);
	}
    }
    int channels = colour ? 3 : 1;
    for (int row = 0; row < block->height; row++) {
	const unsigned char *p = block->pixelPtr + static_cast<ptrdiff_t>(row) * block->pitch;
	for (int col = 0; col < block->width; col++, p += 4, out += outSize) {
	    int v[3];
	    if (colour) {
		v[0] = p[0], v[1] = p[1], v[2] = p[2];
	    } else {
		// For a grey photo one sample is enough; the caller has already pointed offset[0] at it.
		v[0] = greyFromColour ? Grey(p[0], p[1], p[2]) : p[block->offset[0]];
	    }
	    int alpha = p[3];
	    for (int c = 0; c < channels; c++) {
		if (background && alpha < 255) {
		    // Moves the sample toward the background by its transparency: 200 over 100 at alpha
		    // 128 gives 200 - 49 = 151, and alpha 0 gives the background exactly.
		    v[c] = v[c] + (back[c] - v[c]) * (255 - alpha) / 255;
		}
		out[c] = static_cast<unsigned char>(v[c]);
	    }
	    if (partial && !background) {
		out[channels] = static_cast<unsigned char>(alpha);
	    }
	}
    }
}

} // namespace

unsigned char *ZqPhotoPrepareWriteBlock(ZqPhotoModel *model, Zq_PhotoImageBlock *block,
	const ZqPhotoSubOptions *opts, bool *failed)
{
    *failed = false;
    Zq_PhotoGetImage(model, block);
    if (model->pix32 == nullptr) {
	return nullptr;
    }
    // The region must already be resolved to real corners, since -1 for x2 or y2 would give a
    // wrong size. The pitch stays that of the whole photo, so rows are still found after
    // narrowing.
    block->pixelPtr += (static_cast<size_t>(opts->fromY) * model->width + opts->fromX) * 4;
    block->width = opts->fromX2 - opts->fromX;
    block->height = opts->fromY2 - opts->fromY;
    const XColor *bg = reinterpret_cast<const XColor *>(opts->background);
    // A tinted background makes even a grey photo count as colour, since blending can tint its
    // pixels.
    bool colour = (model->flags & ZQ_PHOTO_COLOR_IMAGE)
	    || (bg && (bg->red != bg->green || bg->green != bg->blue));
    if (!colour) {
	// Equal offsets for the three colours mark the block as grey.
	block->offset[0] = block->offset[1] = 2;
    }
    bool partial = SomeAlphaBelowOpaque(block);
    if (!partial) {
	block->offset[3] = -1;
    }
    bool grayscale = opts->given & ZQ_POPT_GRAYSCALE;
    // Pixels are copied only when their values must change; otherwise the adjusted offsets are
    // enough.
    if (!((grayscale && colour) || (bg && partial))) {
	return nullptr;
    }
    bool greyOut = !colour || grayscale;
    int pixelSize = (greyOut ? 1 : 3) + (partial && !bg ? 1 : 0);
    unsigned long long bytes = static_cast<unsigned long long>(block->height) * block->width
	    * pixelSize;
    /*
     * Without the copy the writer would store colour for -grayscale, or
     * alpha where -background asks for none: the caller must fail.
     */
    if (bytes > 0xFFFFFFFFull) {
	*failed = true;
	return nullptr;
    }
    auto *copy = static_cast<unsigned char *>(Tcl_AttemptAlloc(bytes ? bytes : 1));
    if (copy == nullptr) {
	*failed = true;
	return nullptr;
    }
    ConvertPixels(block, copy, pixelSize, !greyOut, colour && grayscale, partial,
	    opts->background);
    // The pointer is switched only now, because ConvertPixels reads the photo through the old one.
    block->pixelPtr = copy;
    block->pixelSize = pixelSize;
    block->pitch = block->width * pixelSize;
    if (greyOut) {
	block->offset[0] = block->offset[1] = block->offset[2] = 0;
	// When no alpha was stored, this offset equals pixelSize and lies outside the pixel, so it
	// must be compared with pixelSize before use.
	block->offset[3] = 1;
    } else {
	block->offset[0] = 0, block->offset[1] = 1, block->offset[2] = 2;
	block->offset[3] = 3;
    }
    return copy;
}
