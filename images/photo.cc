/*
 * photo.cc --
 *
 *	The photo image model: pixel storage (32-bit RGBA, rows top to
 *	bottom), its resizing, the put functions with their compositing rules,
 *	the valid region and the complex-alpha bit, and the image type record
 *	"photo" with its create and delete procedures.
 *
 *	Sections: storage; compositing; the public interface; the image type.
 */

#include "photo.h"
#include "photo_formats.h"

#include "../core/errors.h"
#include "../core/platform.h"
#include "../core/record_command.h"
#include "../core/script_guard.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

/* --- storage --------------------------------------------------------------- */

XRectangle Box(Region region)
{
    XRectangle box;
    XClipBox(region, &box);
    return box;
}

/* Copies the box's rows from the old storage into the new. */
void CopyBox(const ZqPhotoModel *model, unsigned char *pix, int width, const XRectangle &box)
{
    size_t oldPitch = 4 * static_cast<size_t>(model->width);
    size_t newPitch = 4 * static_cast<size_t>(width);
    if (width == model->width) {
	std::memcpy(pix + newPitch * box.y, model->pix32 + oldPitch * box.y,
		oldPitch * box.height);
	return;
    }
    if (box.width == 0 || box.height == 0) {
	return;
    }
    for (int row = box.y; row < box.y + box.height; row++) {
	std::memcpy(pix + newPitch * row + 4 * box.x, model->pix32 + oldPitch * row + 4 * box.x,
		4 * static_cast<size_t>(box.width));
    }
}

/* Pulls the dither position back inside what was kept of the pixels. */
void PullBackDither(ZqPhotoModel *model, const XRectangle &box)
{
    if (box.x != 0 || box.y != 0) {
	model->ditherX = model->ditherY = 0;
    } else if (box.width == model->width) {
	if (model->ditherY > box.height) {
	    model->ditherX = 0;
	    model->ditherY = box.height;
	}
    } else if (model->ditherY > 0 || model->ditherX > box.width) {
	model->ditherX = box.width;
	model->ditherY = 0;
    }
}

/* The valid region's box after trimming it to (0, 0, width, height). */
XRectangle TrimValidRegion(ZqPhotoModel *model, int width, int height)
{
    XRectangle box = Box(model->validRegion);
    if (box.x + box.width > width || box.y + box.height > height) {
	Region clip = XCreateRegion();
	XRectangle all{0, 0, static_cast<unsigned short>(width),
		static_cast<unsigned short>(height)};
	XUnionRectWithRegion(&all, clip, clip);
	XIntersectRegion(model->validRegion, clip, model->validRegion);
	XDestroyRegion(clip);
	box = Box(model->validRegion);
    }
    return box;
}

/*
 * What the alpha bytes of some pixels hold: whether every one is 255 and
 * whether any lies from 1 to 254.
 */
struct AlphaStats {
    bool opaque = true;
    bool partial = false;
    void Add(const AlphaStats &o)
    {
	opaque = opaque && o.opaque;
	partial = partial || o.partial;
    }
};

/*
 * Scans count photo pixels. The words are ANDed together (all 255 when the
 * result's alpha is) and each alpha a adds (a + 1) & 0xFE to an OR, which
 * is 0 exactly for 0 and 255: no test per pixel, and four pixels a step
 * where SSE2 is there, so that looking at the pixels costs little beside
 * writing them.
 */
AlphaStats ScanPixels(const unsigned char *p, size_t count)
{
    AlphaStats st;
    if constexpr (std::endian::native == std::endian::little) {
	uint32_t all = ~uint32_t{0}, odd = 0;
	size_t i = 0;
#ifdef __SSE2__
	/* Four pixels at a time (the compiler does not vectorize the loop below at -O2). */
	__m128i all4 = _mm_set1_epi32(-1), odd4 = _mm_setzero_si128();
	const __m128i one = _mm_set1_epi32(1), fe = _mm_set1_epi32(0xFE);
	for (; i + 4 <= count; i += 4) {
	    __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 4 * i));
	    all4 = _mm_and_si128(all4, w);
	    odd4 = _mm_or_si128(odd4, _mm_and_si128(_mm_add_epi32(_mm_srli_epi32(w, 24), one), fe));
	}
	uint32_t lanes[4];
	_mm_storeu_si128(reinterpret_cast<__m128i *>(lanes), all4);
	all = lanes[0] & lanes[1] & lanes[2] & lanes[3];
	_mm_storeu_si128(reinterpret_cast<__m128i *>(lanes), odd4);
	odd = lanes[0] | lanes[1] | lanes[2] | lanes[3];
#endif
	for (; i < count; i++) {
	    uint32_t word;
	    std::memcpy(&word, p + 4 * i, sizeof word);
	    all &= word;
	    odd |= ((word >> 24) + 1) & 0xFE;
	}
	st.opaque = (all >> 24) == 255;
	st.partial = odd != 0;
    } else {
	for (size_t i = 0; i < count; i++) {
	    unsigned a = p[4 * i + 3];
	    st.opaque = st.opaque && a == 255;
	    st.partial = st.partial || (a > 0 && a < 255);
	}
    }
    return st;
}

AlphaStats ScanRect(const ZqPhotoModel *model, int x, int y, int width, int height)
{
    AlphaStats st;
    for (int row = y; row < y + height; row++) {
	st.Add(ScanPixels(model->pix32 + (static_cast<size_t>(row) * model->width + x) * 4,
		static_cast<size_t>(width)));
    }
    return st;
}

/* Whether some pixel of the rectangle has partial alpha. */
bool RectHasPartialAlpha(const ZqPhotoModel *model, int x, int y, int width, int height)
{
    for (int row = y; row < y + height; row++) {
	if (ScanPixels(model->pix32 + (static_cast<size_t>(row) * model->width + x) * 4,
		    static_cast<size_t>(width))
			.partial) {
	    return true;
	}
    }
    return false;
}

/* --- compositing ----------------------------------------------------------- */

/* How a block's pixels are read and combined. */
struct BlockLayout {
    bool alpha;
    bool photoLayout;
    bool hint; /* no alpha from 1 to 254 */
    int rule;  /* without the hint bit */
};

BlockLayout Classify(const Zq_PhotoImageBlock *block, int rule)
{
    BlockLayout l;
    const int *o = block->offset;
    l.alpha = o[3] >= 0 && o[3] < block->pixelSize && o[3] != o[0];
    l.photoLayout = block->pixelSize == 4 && o[1] == o[0] + 1 && o[2] == o[0] + 2
	    && o[3] == o[0] + 3;
    l.hint = (rule & ZQ_PHOTO_NO_PARTIAL_ALPHA) || !l.alpha;
    l.rule = rule & ~ZQ_PHOTO_NO_PARTIAL_ALPHA;
    return l;
}

/*
 * Whether what a put writes depends on the source alone: under "set", or
 * from a block without alpha (whose pixels replace whatever was there).
 * Such a put's rows and runs repeat, and are copied instead of recomputed.
 */
bool SourceOnly(const BlockLayout &l)
{
    return !l.alpha || l.rule == ZQ_PHOTO_COMPOSITE_SET;
}

/* Writes one source pixel onto one destination pixel by the rule. */
inline void PutPixel(unsigned char *d, const unsigned char *s, const int *o,
	const BlockLayout &l)
{
    if (!l.alpha) {
	d[0] = s[o[0]];
	d[1] = s[o[1]];
	d[2] = s[o[2]];
	d[3] = 255;
	return;
    }
    unsigned a = s[o[3]];
    if (l.rule == ZQ_PHOTO_COMPOSITE_SET) {
	d[0] = s[o[0]];
	d[1] = s[o[1]];
	d[2] = s[o[2]];
	d[3] = static_cast<unsigned char>(a);
	return;
    }
    if (a == 0) {
	return;
    }
    unsigned da = d[3];
    if (a == 255 || da == 0) {
	d[0] = s[o[0]];
	d[1] = s[o[1]];
	d[2] = s[o[2]];
	d[3] = static_cast<unsigned char>(a);
	return;
    }
    unsigned f = (255 - a) * da / 255;
    for (int c = 0; c < 3; c++) {
	d[c] = static_cast<unsigned char>(s[o[c]] * a / 255 + d[c] * f / 255);
    }
    d[3] = static_cast<unsigned char>(a + f);
}

/*
 * Writes count consecutive pixels of a block row by the rule: the common
 * layouts by loops of their own, the rest pixel by pixel.
 */
void PutRun(unsigned char *dst, const unsigned char *src, int count,
	const Zq_PhotoImageBlock *block, const BlockLayout &l)
{
    const int *o = block->offset;
    int size = block->pixelSize;
    if (l.photoLayout && l.alpha && l.rule == ZQ_PHOTO_COMPOSITE_SET) {
	std::memcpy(dst, src + o[0], 4 * static_cast<size_t>(count));
	return;
    }
    if (!l.alpha && o[0] == 0 && o[1] == 1 && o[2] == 2) {
	if (size == 4 && std::endian::native == std::endian::little) {
	    for (int col = 0; col < count; col++) {
		uint32_t v;
		std::memcpy(&v, src + 4 * col, 4);
		v |= 0xFF000000u; /* the fourth byte, alpha */
		std::memcpy(dst + 4 * col, &v, 4);
	    }
	    return;
	}
	if (size == 3) {
	    for (int col = 0; col < count; col++, dst += 4, src += 3) {
		dst[0] = src[0];
		dst[1] = src[1];
		dst[2] = src[2];
		dst[3] = 255;
	    }
	    return;
	}
    }
    if (l.alpha && l.rule == ZQ_PHOTO_COMPOSITE_SET) {
	int r = o[0], g = o[1], b = o[2], a = o[3];
	for (int col = 0; col < count; col++, dst += 4, src += size) {
	    dst[0] = src[r];
	    dst[1] = src[g];
	    dst[2] = src[b];
	    dst[3] = src[a];
	}
	return;
    }
    for (int col = 0; col < count; col++, dst += 4, src += size) {
	PutPixel(dst, src, o, l);
    }
}

/*
 * Fills the rest of a row of width pixels whose first period pixels are
 * written, by copying what is written: the row repeats with that period.
 */
void RepeatAcross(unsigned char *row, int period, int width)
{
    size_t done = static_cast<size_t>(period) * 4, all = static_cast<size_t>(width) * 4;
    while (done < all) {
	size_t n = std::min(done, all - done);
	std::memcpy(row + done, row, n);
	done += n;
    }
}

/*
 * Tiles the block over the rectangle (x, y, width, height). Returns what
 * the rectangle's alpha bytes hold when scan is set (and the put depends
 * on the source alone, so that the rows first written are all there is to
 * look at); a put that blends is looked at afterwards.
 */
AlphaStats TileBlock(ZqPhotoModel *model, const Zq_PhotoImageBlock *block, int x, int y,
	int width, int height, const BlockLayout &l, bool scan)
{
    size_t pitch = 4 * static_cast<size_t>(model->width);
    unsigned char *first = model->pix32 + pitch * y + 4 * static_cast<size_t>(x);
    AlphaStats st;
    /* The layout's own copy of whole rows (as wide as asked, even without alpha). */
    bool rowCopy = l.photoLayout && l.rule == ZQ_PHOTO_COMPOSITE_SET && width <= block->width;
    if (SourceOnly(l)) {
	int run = std::min(width, block->width), rows = std::min(height, block->height);
	for (int row = 0; row < height; row++) {
	    unsigned char *dst = first + pitch * row;
	    if (row >= rows) {
		std::memcpy(dst, first + pitch * (row - rows), 4 * static_cast<size_t>(width));
		continue;
	    }
	    const unsigned char *src = block->pixelPtr + static_cast<ptrdiff_t>(row) * block->pitch;
	    if (rowCopy) {
		std::memmove(dst, src + block->offset[0], 4 * static_cast<size_t>(width));
	    } else {
		PutRun(dst, src, run, block, l);
	    }
	    if (scan) {
		st.Add(ScanPixels(dst, static_cast<size_t>(run)));
	    }
	    RepeatAcross(dst, run, width);
	}
	return st;
    }
    for (int row = 0; row < height; row++) {
	const unsigned char *src = block->pixelPtr
		+ static_cast<ptrdiff_t>(row % block->height) * block->pitch;
	unsigned char *dst = first + pitch * row;
	for (int col = 0; col < width; col += block->width) {
	    PutRun(dst + 4 * static_cast<size_t>(col), src, std::min(block->width, width - col),
		    block, l);
	}
    }
    if (scan) {
	st = ScanRect(model, x, y, width, height);
    }
    return st;
}

/*
 * The block's extent in the destination: ceil(size / |subsample|) x zoom,
 * or the whole rectangle for a subsample of 0. Computed in 64 bits and
 * capped at the rectangle, so that no factor (INT_MIN included) wraps it
 * to 0 or below.
 */
int ZoomExtent(int size, int zoom, int subsample, int whole)
{
    if (subsample == 0) {
	return whole;
    }
    int64_t step = subsample < 0 ? -int64_t(subsample) : int64_t(subsample);
    int64_t extent = (size + step - 1) / step * zoom;
    return static_cast<int>(std::clamp<int64_t>(extent, 1, std::max(whole, 1)));
}

/*
 * The walk along a source row (or down a column) as a destination run
 * goes on: each source index taken zoom times, stepped by the subsample,
 * without a division per pixel. For the k-th index of a run (k counting
 * zoom destination pixels each) it gives k x subsample from the first
 * pixel, or size - 1 + k x subsample (negative) from the last, held within
 * the block.
 */
struct ZoomWalk {
    int zoom, subsample, size;
    int rep = 0;
    int64_t pos = 0;
    ZoomWalk(int z, int sub, int n)
	: zoom(z), subsample(sub), size(n) { Restart(); }
    void Restart()
    {
	rep = 0;
	pos = subsample < 0 ? size - 1 : 0;
    }
    int Index() const
    {
	if (subsample > 0) {
	    return static_cast<int>(std::min<int64_t>(pos, size - 1));
	}
	if (subsample < 0) {
	    return static_cast<int>(std::max<int64_t>(pos, 0));
	}
	return 0;
    }
    void Next()
    {
	if (++rep == zoom) {
	    rep = 0;
	    pos += subsample;
	}
    }
};

/*
 * The zoomed walk. A put that depends on the source alone writes each
 * distinct row once, copies the rows that repeat it and repeats the first
 * run across each row. Returns what the alpha bytes hold as TileBlock does.
 */
AlphaStats ZoomBlock(ZqPhotoModel *model, const Zq_PhotoImageBlock *block, int x, int y,
	int width, int height, int zoomX, int zoomY, int subX, int subY, const BlockLayout &l,
	bool scan)
{
    int extentX = ZoomExtent(block->width, zoomX, subX, width);
    int extentY = ZoomExtent(block->height, zoomY, subY, height);
    int run = std::min(width, extentX);
    AlphaStats st;
    size_t pitch = 4 * static_cast<size_t>(model->width);
    unsigned char *first = model->pix32 + pitch * y + 4 * static_cast<size_t>(x);
    bool sourceOnly = SourceOnly(l);
    int lastSrcRow = -1;
    ZoomWalk down(zoomY, subY, block->height);
    for (int row = 0; row < height; row++, down.Next()) {
	unsigned char *dst = first + pitch * row;
	if (row > 0 && row % extentY == 0) {
	    down.Restart();
	}
	if (sourceOnly && row >= extentY) {
	    std::memcpy(dst, first + pitch * (row - extentY), 4 * static_cast<size_t>(width));
	    continue;
	}
	int srcRow = down.Index();
	if (sourceOnly && srcRow == lastSrcRow) {
	    std::memcpy(dst, dst - pitch, 4 * static_cast<size_t>(width));
	    continue;
	}
	lastSrcRow = srcRow;
	const unsigned char *src = block->pixelPtr + static_cast<ptrdiff_t>(srcRow) * block->pitch;
	ZoomWalk across(zoomX, subX, block->width);
	int count = sourceOnly ? run : width;
	for (int col = 0, k = 0; col < count; col++, k++, across.Next()) {
	    if (k == run) {
		k = 0;
		across.Restart();
	    }
	    PutPixel(dst + 4 * static_cast<size_t>(col),
		    src + static_cast<ptrdiff_t>(across.Index()) * block->pixelSize, block->offset,
		    l);
	}
	if (sourceOnly) {
	    if (scan) {
		st.Add(ScanPixels(dst, static_cast<size_t>(run)));
	    }
	    RepeatAcross(dst, run, width);
	}
    }
    if (scan && !sourceOnly) {
	st = ScanRect(model, x, y, width, height);
    }
    return st;
}

/*
 * Updates the valid region after a put of the rectangle; opaque tells
 * whether every alpha byte of the rectangle is 255.
 */
void UpdateValidRegion(ZqPhotoModel *model, int x, int y, int width, int height,
	const BlockLayout &l, bool opaque)
{
    XRectangle rect{static_cast<short>(x), static_cast<short>(y),
	    static_cast<unsigned short>(width), static_cast<unsigned short>(height)};
    // An opaque rectangle is valid whole, whatever the rule: (V - R) + R = V + R.
    if (!l.alpha || opaque) {
	XUnionRectWithRegion(&rect, model->validRegion, model->validRegion);
	return;
    }
    if (l.rule == ZQ_PHOTO_COMPOSITE_SET) {
	Region r = XCreateRegion();
	XUnionRectWithRegion(&rect, r, r);
	XSubtractRegion(model->validRegion, r, model->validRegion);
	XDestroyRegion(r);
    }
    ZqpBuildRegionFromAlphaData(model->validRegion, x, y, width, height,
	    model->pix32 + (static_cast<size_t>(y) * model->width + x) * 4 + 3, 4,
	    4 * model->width);
}

/*
 * The complex-alpha bit after a put of the rectangle, given whether the
 * rectangle now shows partial alpha (looked at only when st is known: a
 * block with alpha, or the bit set). single: the put examines only its
 * rectangle and only while the bit is clear.
 */
void UpdateComplexAlpha(ZqPhotoModel *model, const BlockLayout &l, bool single,
	const AlphaStats &st)
{
    if (l.alpha && !l.hint && single) {
	if (st.partial) {
	    model->flags |= ZQ_PHOTO_COMPLEX_ALPHA;
	}
    } else if (l.alpha || (model->flags & ZQ_PHOTO_COMPLEX_ALPHA)) {
	if (st.partial) {
	    model->flags |= ZQ_PHOTO_COMPLEX_ALPHA;
	} else if (model->flags & ZQ_PHOTO_COMPLEX_ALPHA) {
	    ZqPhotoRescanAlpha(model);
	}
    }
}

/* Dithers the rectangle into every instance and advances the dither position. */
void DitherRect(ZqPhotoModel *model, int x, int y, int width, int height)
{
    for (ZqPhotoInstance *i = model->instancePtr; i; i = ZqPhotoInstanceNext(i)) {
	ZqPhotoDitherInstance(i, x, y, width, height);
    }
    bool covers = (model->ditherY > y && model->ditherY < y + height)
	    || (model->ditherY == y && model->ditherX >= x);
    if (!covers) {
	return;
    }
    if (x == 0 && width == model->width) {
	model->ditherX = 0;
	model->ditherY = y + height;
    } else if (model->ditherX >= x) {
	model->ditherX = x + width;
	if (model->ditherX >= model->width) {
	    model->ditherX = 0;
	    model->ditherY++;
	}
    }
}

void Changed(ZqPhotoModel *model, int x, int y, int width, int height)
{
    if (model->tkModel) {
	Zq_ImageChanged(model->tkModel, x, y, width, height, model->width, model->height);
    }
}

/*
 * The steps every put shares before pixels move: clipping to a fixed size,
 * copying a source that lies in the storage, growing, the dither position
 * and the colour bit. Returns false when there is nothing to do or on
 * failure (*code says which); *copy receives a temporary to free.
 */
struct PutPrep {
    Zq_PhotoImageBlock block;
    unsigned char *copy = nullptr;
    int width, height;
};

bool PreparePut(Tcl_Interp *interp, ZqPhotoModel *model, const Zq_PhotoImageBlock *blockPtr,
	int x, int y, PutPrep &prep, int *code)
{
    *code = TCL_OK;
    prep.block = *blockPtr;
    /* Sums are taken in 64 bits: a far corner beyond 2^31-1 cannot wrap. */
    if (model->userWidth != 0 && int64_t(x) + prep.width > model->userWidth) {
	prep.width = static_cast<int>(std::max<int64_t>(int64_t(model->userWidth) - x, 0));
    }
    if (model->userHeight != 0 && int64_t(y) + prep.height > model->userHeight) {
	prep.height = static_cast<int>(std::max<int64_t>(int64_t(model->userHeight) - y, 0));
    }
    if (prep.width <= 0 || prep.height <= 0) {
	return false;
    }
    if (x < 0 || y < 0 || int64_t(x) + prep.width > INT_MAX
	    || int64_t(y) + prep.height > INT_MAX) {
	/* No storage can reach there. */
	ZqPhotoMemoryError(interp);
	*code = TCL_ERROR;
	return false;
    }
    const Zq_PhotoImageBlock &b = prep.block;
    size_t storageBytes = static_cast<size_t>(model->width) * model->height * 4;
    if (model->pix32 && b.pixelPtr >= model->pix32 && b.pixelPtr < model->pix32 + storageBytes) {
	size_t bytes = static_cast<size_t>(b.height - 1) * b.pitch
		+ static_cast<size_t>(b.pixelSize) * b.width;
	prep.copy = static_cast<unsigned char *>(Tcl_AttemptAlloc(bytes));
	if (prep.copy == nullptr) {
	    ZqPhotoMemoryError(interp);
	    *code = TCL_ERROR;
	    return false;
	}
	std::memcpy(prep.copy, b.pixelPtr, bytes);
	prep.block.pixelPtr = prep.copy;
    }
    if (x + prep.width > model->width || y + prep.height > model->height) {
	if (ZqPhotoResize(model, std::max(x + prep.width, model->width),
		    std::max(y + prep.height, model->height))
		!= TCL_OK) {
	    ZqPhotoMemoryError(interp);
	    Tcl_Free(prep.copy);
	    prep.copy = nullptr;
	    *code = TCL_ERROR;
	    return false;
	}
    }
    if (y < model->ditherY || (y == model->ditherY && x < model->ditherX)) {
	model->ditherX = x;
	model->ditherY = y;
    }
    if (b.offset[1] != b.offset[0] || b.offset[2] != b.offset[0]) {
	model->flags |= ZQ_PHOTO_COLOR_IMAGE;
    }
    return true;
}

} // namespace

/* --- storage (shared) ------------------------------------------------------ */

void ZqPhotoFreeStorage(ZqPhotoModel *model)
{
    std::free(model->pix32);
    model->pix32 = nullptr;
}

void ZqPhotoMemoryError(Tcl_Interp *interp)
{
    ZqSetError(interp, {"ZQ", "MALLOC"}, "not enough free memory for image buffer");
}

/*
 * Scans the whole storage for partial alpha. Only width x height pixels
 * are examined: a fixed size larger than the storage (after a resize that
 * failed) must not make the scan run past its end.
 */
void ZqPhotoRescanAlpha(ZqPhotoModel *model)
{
    /*
     * The bit is set whenever some pixel has partial alpha: when it is
     * clear there is nothing to find, and a large photo is not read
     * through after every resize.
     */
    if (!(model->flags & ZQ_PHOTO_COMPLEX_ALPHA)) {
	return;
    }
    model->flags &= ~ZQ_PHOTO_COMPLEX_ALPHA;
    if (model->pix32 == nullptr) {
	return;
    }
    /*
     * Pixels outside the valid region have alpha 0, so only its box needs
     * looking at (when the region's 16-bit coordinates can describe the
     * photo): a large photo of which little is set is not read through.
     */
    if (model->width <= SHRT_MAX && model->height <= SHRT_MAX) {
	XRectangle box = Box(model->validRegion);
	if (RectHasPartialAlpha(model, box.x, box.y, std::min<int>(box.width, model->width - box.x),
		    std::min<int>(box.height, model->height - box.y))) {
	    model->flags |= ZQ_PHOTO_COMPLEX_ALPHA;
	}
	return;
    }
    if (ScanPixels(model->pix32, static_cast<size_t>(model->width) * model->height).partial) {
	model->flags |= ZQ_PHOTO_COMPLEX_ALPHA;
    }
}

int ZqPhotoResize(ZqPhotoModel *model, int width, int height)
{
    if (model->userWidth > 0) {
	width = model->userWidth;
    }
    if (model->userHeight > 0) {
	height = model->userHeight;
    }
    if (width > 0x1FFFFFFF || width < 0 || height < 0) {
	return TCL_ERROR;
    }
    if (width != 0 && static_cast<unsigned>(height) > 0xFFFFFFFFu / (4u * width)) {
	return TCL_ERROR;
    }
    unsigned char *pix = nullptr;
    unsigned bytes = static_cast<unsigned>(height) * 4u * static_cast<unsigned>(width);
    if ((width != model->width || height != model->height || model->pix32 == nullptr)
	    && bytes != 0) {
	pix = static_cast<unsigned char *>(std::calloc(bytes, 1));
	if (pix == nullptr) {
	    return TCL_ERROR;
	}
    }
    XRectangle box = TrimValidRegion(model, width, height);
    if (pix) {
	/*
	 * New storage comes zero-filled from the system, so nothing outside
	 * the copied box needs clearing, and pages never written cost no
	 * memory: a large photo filled row by row grows with its rows.
	 */
	if (model->pix32) {
	    CopyBox(model, pix, width, box);
	    std::free(model->pix32);
	}
	model->pix32 = pix;
	model->width = width;
	model->height = height;
	PullBackDither(model, box);
    }
    ZqPhotoRescanAlpha(model);
    for (ZqPhotoInstance *i = model->instancePtr; i; i = ZqPhotoInstanceNext(i)) {
	ZqImgPhotoInstanceSetSize(i);
    }
    return TCL_OK;
}

/* --- the public interface -------------------------------------------------- */

extern "C" {

Zq_PhotoHandle Zq_FindPhoto(Tcl_Interp *interp, const char *imageName)
{
    const Zq_ImageType *type = nullptr;
    void *data = Zq_GetImageModelData(interp, imageName, &type);
    /* The registry keeps its own copy of the type record: compare by procedure. */
    if (data == nullptr || type == nullptr || type->createProc != zqPhotoImageType.createProc) {
	return nullptr;
    }
    return static_cast<Zq_PhotoHandle>(data);
}

int Zq_PhotoPutBlock(Tcl_Interp *interp, Zq_PhotoHandle model, Zq_PhotoImageBlock *blockPtr,
	int x, int y, int width, int height, int compRule)
{
    if (blockPtr->width == 0 || blockPtr->height == 0) {
	return TCL_OK;
    }
    PutPrep prep;
    prep.width = width;
    prep.height = height;
    int code;
    if (!PreparePut(interp, model, blockPtr, x, y, prep, &code)) {
	return code;
    }
    width = prep.width;
    height = prep.height;
    const Zq_PhotoImageBlock *block = &prep.block;
    BlockLayout l = Classify(block, compRule);
    /* The alpha bytes are looked at while the rows are written, once. */
    bool scan = l.alpha || (model->flags & ZQ_PHOTO_COMPLEX_ALPHA);
    AlphaStats st = TileBlock(model, block, x, y, width, height, l, scan);
    UpdateValidRegion(model, x, y, width, height, l, st.opaque);
    UpdateComplexAlpha(model, l, height == 1, st);
    DitherRect(model, x, y, width, height);
    Changed(model, x, y, width, height);
    Tcl_Free(prep.copy);
    return TCL_OK;
}

int Zq_PhotoPutZoomedBlock(Tcl_Interp *interp, Zq_PhotoHandle model,
	Zq_PhotoImageBlock *blockPtr, int x, int y, int width, int height, int zoomX, int zoomY,
	int subsampleX, int subsampleY, int compRule)
{
    if (blockPtr->width == 0 || blockPtr->height == 0) {
	return TCL_OK;
    }
    if (zoomX == 1 && zoomY == 1 && subsampleX == 1 && subsampleY == 1) {
	return Zq_PhotoPutBlock(interp, model, blockPtr, x, y, width, height, compRule);
    }
    if (zoomX <= 0 || zoomY <= 0) {
	return TCL_OK;
    }
    PutPrep prep;
    prep.width = width;
    prep.height = height;
    int code;
    if (!PreparePut(interp, model, blockPtr, x, y, prep, &code)) {
	return code;
    }
    width = prep.width;
    height = prep.height;
    BlockLayout l = Classify(&prep.block, compRule);
    bool scan = l.alpha || (model->flags & ZQ_PHOTO_COMPLEX_ALPHA);
    AlphaStats st = ZoomBlock(model, &prep.block, x, y, width, height, zoomX, zoomY,
	    subsampleX, subsampleY, l, scan);
    UpdateValidRegion(model, x, y, width, height, l, st.opaque);
    UpdateComplexAlpha(model, l, width == 1 && height == 1, st);
    DitherRect(model, x, y, width, height);
    Changed(model, x, y, width, height);
    Tcl_Free(prep.copy);
    return TCL_OK;
}

int Zq_PhotoExpand(Tcl_Interp *interp, Zq_PhotoHandle model, int width, int height)
{
    if (width <= model->width && height <= model->height) {
	return TCL_OK;
    }
    if (ZqPhotoResize(model, std::max(width, model->width),
		std::max(height, model->height))
	    != TCL_OK) {
	ZqPhotoMemoryError(interp);
	return TCL_ERROR;
    }
    Changed(model, 0, 0, 0, 0);
    return TCL_OK;
}

int Zq_PhotoSetSize(Tcl_Interp *interp, Zq_PhotoHandle model, int width, int height)
{
    model->userWidth = width;
    model->userHeight = height;
    if (ZqPhotoResize(model, width > 0 ? width : model->width,
		height > 0 ? height : model->height)
	    != TCL_OK) {
	ZqPhotoMemoryError(interp);
	return TCL_ERROR;
    }
    Changed(model, 0, 0, 0, 0);
    return TCL_OK;
}

void Zq_PhotoGetSize(Zq_PhotoHandle model, int *widthPtr, int *heightPtr)
{
    *widthPtr = model->width;
    *heightPtr = model->height;
}

int Zq_PhotoGetImage(Zq_PhotoHandle model, Zq_PhotoImageBlock *blockPtr)
{
    blockPtr->pixelPtr = model->pix32;
    blockPtr->width = model->width;
    blockPtr->height = model->height;
    blockPtr->pitch = 4 * model->width;
    blockPtr->pixelSize = 4;
    for (int i = 0; i < 4; i++) {
	blockPtr->offset[i] = i;
    }
    return 1;
}

void Zq_PhotoBlank(Zq_PhotoHandle model)
{
    model->ditherX = model->ditherY = 0;
    model->flags = 0;
    XDestroyRegion(model->validRegion);
    model->validRegion = XCreateRegion();
    if (model->pix32) {
	std::memset(model->pix32, 0, static_cast<size_t>(model->width) * model->height * 4);
    }
    for (ZqPhotoInstance *i = model->instancePtr; i; i = ZqPhotoInstanceNext(i)) {
	ZqPhotoInstanceClearErrors(i);
    }
    Changed(model, 0, 0, model->width, model->height);
}

void Zq_DitherPhoto(Zq_PhotoHandle model, int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0) {
	return;
    }
    DitherRect(model, x, y, width, height);
}

Region ZqPhotoGetValidRegion(Zq_PhotoHandle model)
{
    return model->validRegion;
}

} // extern "C"

int ZqPhotoPutOwnedBlock(Tcl_Interp *interp, Zq_PhotoHandle model,
	Zq_PhotoImageBlock *block, int x, int y, int width, int height, int rule, bool *taken)
{
    *taken = false;
    BlockLayout l = Classify(block, rule);
    bool fitsEmpty = model->pix32 == nullptr && model->userWidth == 0 && model->userHeight == 0;
    bool fitsSize = model->width == width && model->height == height;
    bool whole = (fitsEmpty || fitsSize) && x == 0 && y == 0 && width > 0 && height > 0
	    && width == block->width && height == block->height && l.photoLayout
	    && block->offset[0] == 0 && block->pitch == 4 * width
	    && l.rule == ZQ_PHOTO_COMPOSITE_SET;
    if (!whole) {
	return Zq_PhotoPutBlock(interp, model, block, x, y, width, height, rule);
    }
    /*
     * What putting the block over every pixel would leave: the old pixels,
     * their valid region and their alpha state all go.
     */
    *taken = true;
    std::free(model->pix32);
    XDestroyRegion(model->validRegion);
    model->validRegion = XCreateRegion();
    model->flags &= ~ZQ_PHOTO_COMPLEX_ALPHA;
    model->pix32 = block->pixelPtr;
    model->width = width;
    model->height = height;
    model->ditherX = model->ditherY = 0;
    model->flags |= ZQ_PHOTO_COLOR_IMAGE;
    for (ZqPhotoInstance *i = model->instancePtr; i; i = ZqPhotoInstanceNext(i)) {
	ZqImgPhotoInstanceSetSize(i);
    }
    /* With the hint there is no alpha from 1 to 254 to look for. */
    AlphaStats st = ScanRect(model, 0, 0, width, height);
    UpdateValidRegion(model, 0, 0, width, height, l, st.opaque);
    if (!l.hint && st.partial) {
	model->flags |= ZQ_PHOTO_COMPLEX_ALPHA;
    }
    DitherRect(model, 0, 0, width, height);
    Changed(model, 0, 0, width, height);
    return TCL_OK;
}

/* --- the image type -------------------------------------------------------- */

namespace {

int ZqImgPhotoCreate(Tcl_Interp *interp, const char *name, Tcl_Size objc,
	Tcl_Obj *const objv[], const Zq_ImageType *, Zq_ImageModel tkModel, void **modelDataPtr);
void ZqImgPhotoDelete(void *modelData);

/*
 * PostScript of the area (x, y, width, height): the block starts at that
 * pixel of the storage and keeps the whole photo's row pitch.
 */
int ZqImgPhotoPostscript(void *modelData, Tcl_Interp *interp, Zq_Window *,
	Zq_PostscriptInfo psInfo, int x, int y, int width, int height, int)
{
    auto *model = static_cast<ZqPhotoModel *>(modelData);
    if (model->pix32 == nullptr) {
	return TCL_OK;
    }
    Zq_PhotoImageBlock block{};
    block.pixelPtr = model->pix32 + (static_cast<size_t>(y) * model->width + x) * 4;
    block.width = model->width;
    block.height = model->height;
    block.pitch = 4 * model->width;
    block.pixelSize = 4;
    block.offset[0] = 0;
    block.offset[1] = 1;
    block.offset[2] = 2;
    block.offset[3] = 3;
    return Zq_PostscriptPhoto(interp, &block, psInfo, width, height);
}

} // namespace

const Zq_ImageType zqPhotoImageType = {
	"photo", ZqImgPhotoCreate, ZqImgPhotoGet, ZqImgPhotoDisplay, ZqImgPhotoFree,
	ZqImgPhotoDelete, ZqImgPhotoPostscript, nullptr, nullptr};

namespace {

/* Frees what the model holds and the model, once its command is gone too. */
void FreePhotoModel(void *blockPtr)
{
    auto *model = static_cast<ZqPhotoModel *>(blockPtr);
    ZqPhotoFreeStorage(model);
    XDestroyRegion(model->validRegion);
    for (Tcl_Obj *obj : {model->dataObj, model->formatObj, model->metadata}) {
	if (obj) {
	    Tcl_DecrRefCount(obj);
	}
    }
    Zq_FreeOptions(zqPhotoConfigSpecs, model, nullptr, 0);
    Tcl_Free(model);
}

/*
 * Makes the model and its command, which holds it until the command's
 * delete procedure has run. Making the command over an existing name runs
 * that command's delete traces, which may delete the interpreter.
 */
int ZqImgPhotoCreate(Tcl_Interp *interp, const char *name, Tcl_Size objc,
	Tcl_Obj *const objv[], const Zq_ImageType *, Zq_ImageModel tkModel, void **modelDataPtr)
{
    auto *model = static_cast<ZqPhotoModel *>(Tcl_Alloc(sizeof(ZqPhotoModel)));
    std::memset(static_cast<void *>(model), 0, sizeof(ZqPhotoModel));
    model->interp = interp;
    model->validRegion = XCreateRegion();
    model->imageCmd = ZqCreateRecordCommand(interp, name, nullptr, ZqImgPhotoCmd, model,
	    ZqImgPhotoCmdDeleted);
    if (model->imageCmd == nullptr) {
	FreePhotoModel(model);
	return TCL_ERROR;
    }
    model->tkModel = tkModel;
    if (ZqImgPhotoConfigure(interp, model, objc, objv, 0) != TCL_OK) {
	ZqImgPhotoDelete(model);
	return TCL_ERROR;
    }
    *modelDataPtr = model;
    return TCL_OK;
}

/*
 * The type's deletion: the instances and the command go now (its delete
 * traces may run scripts); the pixels stay readable for a command still
 * running, and go with the model.
 */
void ZqImgPhotoDelete(void *modelData)
{
    auto *model = static_cast<ZqPhotoModel *>(modelData);
    ZqPhotoReleaseAllInstances(model);
    model->tkModel = nullptr;
    if (model->imageCmd) {
	ZqScriptGuard guard(model->interp);
	guard.DeleteCommand(model->imageCmd);
    }
    ZqEventuallyFreeRecord(model, FreePhotoModel);
}

} // namespace

void ZqPhotoRegisterTypeAndFormats()
{
    Zq_CreateImageType(&zqPhotoImageType);
    ZqPhotoRegisterBuiltinFormats();
}
