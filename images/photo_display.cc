/*
 * photo_display.cc --
 *
 *	Photo instances: one per photo, display, colormap and visual in use;
 *	a pixmap holding the photo dithered (Floyd-Steinberg) to the colours
 *	of a shared colour table, drawn by a clipped copy, or blended onto the
 *	drawable when the photo has partial alpha.
 *
 *	Sections: instance record; palettes; get, configure and resize;
 *	dithering; display; free and release; premultiplying.
 */

#include "photo.h"
#include "photo_colors.h"
#include "premultiply.h"

#include "../core/errors.h"
#include "../resources/draw.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

extern "C" {
#include <X11/ImUtil.h>
}

// Turns a photo's RGBA pixels into something X can draw. ZqImgPhotoGet finds or makes the instance
// for a window; ZqPhotoInstanceConfigure then picks a palette and colour table, prepares the
// scratch image, sizes the pixmap and error buffer, and has the valid area dithered, in that
// order. ZqImgPhotoDisplay blends with the drawable when partial alpha calls for it, and otherwise
// copies the pixmap through the photo's valid region. Dropping the last use puts the release off
// to idle time, so an instance asked for again before then is taken back instead of rebuilt.
struct ZqPhotoInstance {
    ZqPhotoModel *model;
    Display *display;
    Colormap colormap;
    ZqPhotoInstance *nextPtr;
    long refCount; /* 0 while a release is pending at idle time */
    Zq_Uid palette;
    double gamma;
    Zq_Uid defaultPalette;
    // Holds one use and one live use of the shared table; the live use is given up as soon as
    // refCount reaches 0, the other one in Release.
    ZqColorTable *colorTable;
    Pixmap pixels;
    // Size the pixmap and error buffer were made for. It can lag behind the model's size until
    // ZqImgPhotoInstanceSetSize runs.
    int width, height;
    signed char *error; /* 3 x width x height dithering errors */
    XImage *image;	/* scratch image for strips */
    XVisualInfo visualInfo;
    GC gc;
};

namespace {

int Bits(unsigned long mask)
{
    return __builtin_popcountl(mask);
}

/* --- palettes -------------------------------------------------------------- */

/* Levels of red, green and blue for PseudoColor depths 3 to 15. */
const int paletteTable[13][3] = {
	{2, 2, 2}, {2, 3, 2}, {3, 4, 2}, {4, 5, 3}, {5, 6, 4}, {7, 7, 4}, {8, 10, 6},
	{10, 12, 8}, {14, 15, 9}, {16, 20, 12}, {20, 24, 16}, {26, 30, 20}, {32, 32, 30}};

// Picks the palette for a visual when the photo names none that fits. A TrueColor visual gets one
// level per value of each mask, so 5-6-5 masks give "32/64/32".
Zq_Uid DefaultPalette(const XVisualInfo &vi)
{
    char buf[64];
    switch (vi.c_class) {
    case StaticGray:
    case GrayScale:
	std::snprintf(buf, sizeof buf, "%d", 1 << std::min(vi.depth, 16));
	break;
    case StaticColor:
    case PseudoColor:
	if (vi.depth > 15) {
	    std::snprintf(buf, sizeof buf, "%d/%d/%d", 32, 32, 32);
	} else if (vi.depth >= 3) {
	    // Each row's product stays within the colormap: depth 8 picks row 5, 7/7/4, which is 196
	    // colours out of 256.
	    const int *p = paletteTable[vi.depth - 3];
	    std::snprintf(buf, sizeof buf, "%d/%d/%d", p[0], p[1], p[2]);
	} else {
	    std::snprintf(buf, sizeof buf, "%d", 2);
	}
	break;
    case TrueColor:
    case DirectColor:
	std::snprintf(buf, sizeof buf, "%d/%d/%d", 1 << Bits(vi.red_mask),
		1 << Bits(vi.green_mask), 1 << Bits(vi.blue_mask));
	break;
    default:
	std::snprintf(buf, sizeof buf, "%d", 2);
    }
    // The uid outlives the local buffer and gives equal strings one address, which matters because
    // colour tables are keyed and compared by the palette pointer, not its text.
    return Zq_GetUid(buf);
}

/* Whether a valid palette fits the visual. */
bool PaletteFits(const XVisualInfo &vi, int count, const int n[3])
{
    // Capping the depth at 30 keeps the shift within an int; a depth of 32 would overflow it.
    double colours = 1 << std::min(vi.depth, 30);
    switch (vi.c_class) {
    case StaticGray:
    case GrayScale:
	return count == 1 && n[0] <= colours;
    case StaticColor:
    case PseudoColor:
	// A colour palette here needs a cell for every combination: 6/6/6 takes 216 and fits depth 8,
	// 8/8/8 takes 512 and does not.
	return (count == 1 ? n[0] : static_cast<double>(n[0]) * n[1] * n[2]) <= colours;
    case TrueColor:
    case DirectColor: {
	const unsigned long masks[3] = {vi.red_mask, vi.green_mask, vi.blue_mask};
	for (int c = 0; c < 3; c++) {
	    // A grey palette has to fit all three channels, so 5-6-5 masks allow at most 32 greys, the
	    // limit of the narrowest ones.
	    if ((count == 1 ? n[0] : n[c]) > (1 << Bits(masks[c]))) {
		return false;
	    }
	}
	return true;
    }
    default:
	return true;
    }
}

// A palette that does not parse or does not fit the visual is no error: the instance quietly falls
// back to its default.
Zq_Uid ChoosePalette(const ZqPhotoInstance *inst)
{
    const char *wanted = inst->model->palette;
    int n[3];
    if (wanted && wanted[0] != '\0') {
	int count = ZqPhotoParsePalette(wanted, n);
	if (count && PaletteFits(inst->visualInfo, count, n)) {
	    return wanted;
	}
    }
    return inst->defaultPalette;
}

/* --- get, configure and resize --------------------------------------------- */

void ReleaseIdle(void *clientData);

// Makes the GC used for every X drawing request of the instance. The foreground must be white and
// the background black, because XPutImage paints the set bits of an XYBitmap with the foreground
// and the clear bits with the background, and MonoBit sets a bit for white.
GC MakeGC(Zq_Window *win, const XVisualInfo &vi)
{
    XGCValues values{};
    ZqColor *white = Zq_GetColor(nullptr, win, Zq_GetUid("white"));
    ZqColor *black = Zq_GetColor(nullptr, win, Zq_GetUid("black"));
    // The cast relies on an XColor standing at the start of ZqColor. When the named colour can't
    // be had, the screen's own white is used.
    values.foreground = white ? reinterpret_cast<XColor *>(white)->pixel
			      : WhitePixel(win->display, vi.screen);
    values.background = black ? reinterpret_cast<XColor *>(black)->pixel
			      : BlackPixel(win->display, vi.screen);
    // Without this, each XCopyArea would send the client GraphicsExpose or NoExpose events.
    values.graphics_exposures = False;
    unsigned long mask = GCForeground | GCBackground | GCGraphicsExposures;
    // On visuals deeper than 24 bits, drawing is held to the colour planes: 8-8-8 masks at depth
    // 32 give 0xFFFFFF, and the top 8 bits of the destination keep their value.
    if (vi.depth > 24) {
	values.plane_mask = vi.red_mask | vi.green_mask | vi.blue_mask;
	mask |= GCPlaneMask;
    }
    if (white) {
	Zq_FreeColor(white);
    }
    if (black) {
	Zq_FreeColor(black);
    }
    return Zq_GetGC(win, mask, &values);
}

// Makes an instance with one use and puts it at the head of the model's list. It has no table,
// pixmap or error buffer yet; ZqPhotoInstanceConfigure must run before it can be drawn.
ZqPhotoInstance *NewInstance(Zq_Window *win, ZqPhotoModel *model)
{
    auto *inst = static_cast<ZqPhotoInstance *>(Tcl_Alloc(sizeof(ZqPhotoInstance)));
    // The zeroes matter: a null table, a pixmap of None and a null error buffer are what
    // ZqPhotoInstanceConfigure tests to see that these must be made.
    std::memset(static_cast<void *>(inst), 0, sizeof(ZqPhotoInstance));
    inst->model = model;
    inst->display = win->display;
    inst->colormap = Zq_Colormap(win);
    // Balanced by Zq_FreeColormap in Release. The colour table preserves the colormap separately
    // for itself.
    Zq_PreserveColormap(inst->display, inst->colormap);
    inst->refCount = 1;
    inst->nextPtr = model->instancePtr;
    model->instancePtr = inst;
    XVisualInfo templ{};
    templ.visualid = XVisualIDFromVisual(win->visual);
    templ.screen = win->screenNum;
    int count = 0;
    XVisualInfo *found = XGetVisualInfo(win->display, VisualIDMask | VisualScreenMask, &templ,
	    &count);
    if (found == nullptr || count < 1) {
	Tcl_Panic("ZqImgPhotoGet couldn't find visual for window");
    }
    inst->visualInfo = found[0];
    XFree(found);
    inst->defaultPalette = DefaultPalette(inst->visualInfo);
    inst->gc = MakeGC(win, inst->visualInfo);
    return inst;
}

/* A scratch image of the depth the colour table needs. */
void PrepareScratchImage(ZqPhotoInstance *inst)
{
    // A table without colours is drawn from a 1-bit bitmap, so the depth can change when the table
    // does, and the image is then replaced.
    int bits = (inst->colorTable->flags & ZQ_CT_BLACK_AND_WHITE) ? 1 : inst->visualInfo.depth;
    if (inst->image && inst->image->depth == bits) {
	return;
    }
    if (inst->image) {
	XDestroyImage(inst->image);
    }
    // Made as 1 by 1 with no data: ZqPhotoDitherInstance sets the size, line length and buffer for
    // each pass and takes the buffer away again.
    inst->image = XCreateImage(inst->display, inst->visualInfo.visual, bits,
	    bits > 1 ? ZPixmap : XYBitmap, 0, nullptr, 1, 1, 32, 0);
    if (inst->image) {
	inst->image->byte_order = LSBFirst;
	// Xlib chooses an image's pixel functions from its fields, so they must be chosen anew once
	// the byte order has been changed, or XPutPixel could still follow the old order.
	_XInitImageFuncPtrs(inst->image);
    }
}

// Dithers the bounding box of the valid region, which can include pixels outside the region; the
// clipped copy in ZqImgPhotoDisplay hides those. An empty region gives an empty box and no work.
void DitherValidBox(ZqPhotoInstance *inst)
{
    XRectangle box;
    XClipBox(inst->model->validRegion, &box);
    if (box.width > 0 && box.height > 0) {
	ZqPhotoDitherInstance(inst, box.x, box.y, box.width, box.height);
    }
}

} // namespace

ZqPhotoInstance *ZqPhotoInstanceNext(ZqPhotoInstance *instance)
{
    return instance->nextPtr;
}

void *ZqImgPhotoGet(Zq_Window *win, void *modelData)
{
    auto *model = static_cast<ZqPhotoModel *>(modelData);
    for (ZqPhotoInstance *i = model->instancePtr; i; i = i->nextPtr) {
	if (i->colormap != Zq_Colormap(win) || i->display != win->display
		|| i->visualInfo.visual != win->visual) {
	    continue;
	}
	// A positive count means the instance is in use and keeps its live use of the table, so only
	// the count changes.
	if (i->refCount > 0) {
	    i->refCount++;
	    return i;
	}
	/* A release is pending: take the instance back with its colours. */
	Tcl_CancelIdleCall(ReleaseIdle, i);
	ZqColorTable *table = i->colorTable;
	// The live use went when the last user left, so only the plain use is dropped here, and
	// ZqPhotoGetColorTable then takes both again. Should the count reach 0 in between, the table
	// is merely put on its timer, which the get cancels. The get also allocates the colours again
	// if another table took them meanwhile.
	ZqPhotoReleaseColorTable(table, false);
	i->colorTable = ZqPhotoGetColorTable(table->id, i->visualInfo);
	i->refCount = 1;
	return i;
    }
    ZqPhotoInstance *inst = NewInstance(win, model);
    ZqPhotoInstanceConfigure(inst);
    if (model->instancePtr == inst && inst->nextPtr == nullptr && model->tkModel) {
	Zq_ImageChanged(model->tkModel, 0, 0, 0, 0, model->width, model->height);
    }
    return inst;
}

// Brings the instance in line with the model's palette, gamma and size. It can be called
// repeatedly: the table, image, pixmap and error buffer are replaced only where they no longer
// match.
void ZqPhotoInstanceConfigure(ZqPhotoInstance *inst)
{
    ZqPhotoModel *model = inst->model;
    Zq_Uid palette = ChoosePalette(inst);
    ZqColorTable *old = inst->colorTable;
    bool tableChanged = false;
    if (old == nullptr || old->id.colormap != inst->colormap || old->id.gamma != model->gamma
	    || old->id.palette != palette) {
	if (old) {
	    // The old table goes first, so that its colours count as idle, if no other instance is
	    // using them, and can be taken for the new table when the colormap is full.
	    ZqPhotoReleaseColorTable(old, true);
	}
	ZqColorTableId id{inst->display, inst->colormap, model->gamma, palette};
	inst->colorTable = ZqPhotoGetColorTable(id, inst->visualInfo);
	tableChanged = true;
    }
    inst->palette = palette;
    inst->gamma = model->gamma;
    PrepareScratchImage(inst);
    if (inst->pixels == None || inst->error == nullptr || inst->width != model->width
	    || inst->height != model->height) {
	// Has to come before the dithering, which writes to the pixmap and error buffer made here.
	ZqImgPhotoInstanceSetSize(inst);
    }
    // A new table makes the old pixel values meaningless, so the whole valid box is dithered again
    // even when the photo itself has not changed.
    if ((model->flags & ZQ_PHOTO_IMAGE_CHANGED) || tableChanged) {
	DitherValidBox(inst);
    }
}

namespace {

/* Copies the rows of the box between error buffers of two widths. */
void MoveErrors(ZqPhotoInstance *inst, signed char *fresh, int width, int height,
	const XRectangle &box)
{
    size_t newPitch = 3 * static_cast<size_t>(width);
    // When the rows of the box will be overwritten from edge to edge, only the rows above and
    // below need clearing. Otherwise the entire buffer is cleared, since the copy leaves gaps
    // beside the box.
    bool partial = inst->error && (width == inst->width || width == box.width);
    if (partial) {
	std::memset(fresh, 0, newPitch * box.y);
	int below = std::min<int>(box.y + box.height, height);
	std::memset(fresh + newPitch * below, 0, newPitch * (height - below));
    } else {
	std::memset(fresh, 0, newPitch * height);
    }
    if (inst->error == nullptr) {
	return;
    }
    size_t oldPitch = 3 * static_cast<size_t>(inst->width);
    // With equal widths the rows lie alike in both buffers, so the box's rows go in one block.
    if (width == inst->width) {
	std::memcpy(fresh + newPitch * box.y, inst->error + oldPitch * box.y,
		oldPitch * box.height);
	return;
    }
    // With different widths each row starts at another offset, so rows are copied one at a time,
    // three errors per pixel. The box must lie within both the old and the new size.
    for (int row = box.y; row < box.y + box.height; row++) {
	std::memcpy(fresh + newPitch * row + 3 * box.x, inst->error + oldPitch * row + 3 * box.x,
		3 * static_cast<size_t>(box.width));
    }
}

} // namespace

// Replaces the pixmap and error buffer when the model's size has changed or they are missing,
// carrying over the valid box so that it needn't be dithered again.
void ZqImgPhotoInstanceSetSize(ZqPhotoInstance *inst)
{
    ZqPhotoModel *model = inst->model;
    XRectangle box;
    XClipBox(model->validRegion, &box);
    bool sizeChanged = inst->width != model->width || inst->height != model->height;
    if (sizeChanged || inst->pixels == None) {
	// X refuses a pixmap with a zero side, so an empty photo still gets one of 1 by 1.
	Pixmap fresh = Zq_GetPixmap(inst->display,
		RootWindow(inst->display, inst->visualInfo.screen), std::max(model->width, 1),
		std::max(model->height, 1), inst->visualInfo.depth);
	if (fresh == None) {
	    Tcl_Panic("Fail to create pixmap with Zq_GetPixmap in ZqImgPhotoInstanceSetSize");
	}
	if (inst->pixels != None) {
	    XCopyArea(inst->display, inst->pixels, fresh, inst->gc, box.x, box.y, box.width,
		    box.height, box.x, box.y);
	    Zq_FreePixmap(inst->display, inst->pixels);
	}
	inst->pixels = fresh;
    }
    if (sizeChanged || inst->error == nullptr) {
	// An empty photo keeps a null error buffer, which makes ZqPhotoDitherInstance return at once.
	signed char *fresh = nullptr;
	if (model->width > 0 && model->height > 0) {
	    fresh = static_cast<signed char *>(
		    Tcl_Alloc(3 * static_cast<size_t>(model->width) * model->height));
	    MoveErrors(inst, fresh, model->width, model->height, box);
	}
	Tcl_Free(inst->error);
	inst->error = fresh;
    }
    // Set last, because MoveErrors reads the old width from the instance to find the rows of the
    // old buffer.
    inst->width = model->width;
    inst->height = model->height;
}

void ZqPhotoInstanceClearErrors(ZqPhotoInstance *inst)
{
    // Uses the instance's size, not the model's, as that is what the buffer was allocated for.
    if (inst->error) {
	std::memset(inst->error, 0, 3 * static_cast<size_t>(inst->width) * inst->height);
    }
}

/* --- dithering ------------------------------------------------------------- */

namespace {

/* The state of one dithering pass. */
struct Dither {
    ZqPhotoInstance *inst;
    const ZqColorTable *table;
    bool diffuse;
    int bitsPerPixel;
};

// Diffusion is pointless when each 8-bit value has a level of its own: "256/256/256" turns it off,
// "32/64/32" leaves it on. A palette the parser rejects, such as one above 256 levels, also leaves
// it on.
bool DiffusionOff(const ZqPhotoInstance *inst)
{
    const XVisualInfo &vi = inst->visualInfo;
    if (vi.c_class != TrueColor && vi.c_class != DirectColor) {
	return false;
    }
    int n[3];
    int count = ZqPhotoParsePalette(inst->palette, n);
    if (count == 0) {
	return false;
    }
    return n[0] >= 256 && (count == 1 || (n[1] >= 256 && n[2] >= 256));
}

/* The corrected value of one channel at (x, y) of the photo. */
inline int Corrected(const Dither &d, int x, int y, int c, int input)
{
    const ZqPhotoInstance *inst = d.inst;
    int pitch = 3 * inst->width;
    const signed char *e = inst->error + static_cast<ptrdiff_t>(y) * pitch + 3 * x + c;
    // Floyd-Steinberg from the receiving side: the pixel gathers 7/16 of the error at its left,
    // 5/16 from above, 1/16 from above left and 3/16 from above right. Pixels must therefore be
    // visited left to right and top to bottom. Neighbours outside the photo add nothing.
    int sum = 0;
    if (x > 0) {
	sum += 7 * e[-3];
    }
    if (y > 0) {
	sum += 5 * e[-pitch];
	if (x > 0) {
	    sum += e[-pitch - 3];
	}
	if (x + 1 < inst->width) {
	    sum += 3 * e[-pitch + 3];
	}
    }
    // Adding 8 before the shift rounds to nearest. Errors of 10 at the left, -6 above and 4 above
    // left make 70 - 30 + 4 = 44, so an input of 100 becomes 103.
    return input + ((sum + 8) >> 4);
}

inline void StoreError(const Dither &d, int x, int y, int c, int error)
{
    d.inst->error[static_cast<ptrdiff_t>(y) * 3 * d.inst->width + 3 * x + c] =
	    static_cast<signed char>(std::clamp(error, -128, 127));
}

unsigned long ColorPixel(const Dither &d, const unsigned char *p, int x, int y)
{
    const ZqColorTable *t = d.table;
    int v[3];
    for (int c = 0; c < 3; c++) {
	if (!d.diffuse) {
	    v[c] = p[c];
	    continue;
	}
	int col = std::clamp(Corrected(d, x, y, c, p[c]), 0, 255);
	// The level shown replaces the wanted value, and what it misses by is left for the neighbours
	// still to come.
	v[c] = t->colorQuant[c][col];
	StoreError(d, x, y, c, col - v[c]);
    }
    // On TrueColor and DirectColor visuals the three parts are bits of separate masks, so adding
    // joins them. On others the sum is an index into pixelMap: with 4/5/3 levels, red 2, green 1
    // and blue 2 give 2*15 + 1*3 + 2 = 35.
    unsigned long pixel = t->redValues[v[0]] + t->greenValues[v[1]] + t->blueValues[v[2]];
    return (t->flags & ZQ_CT_MAP_COLORS) ? t->pixelMap[pixel] : pixel;
}

int GreyInput(const ZqPhotoModel *model, const unsigned char *p)
{
    if (model->flags & ZQ_PHOTO_COLOR_IMAGE) {
	// The weights add up to 32, so white stays 255, and adding 16 rounds: pure red gives (2805 +
	// 16) / 32 = 88.
	return (11 * p[0] + 16 * p[1] + 5 * p[2] + 16) / 32;
    }
    return p[0];
}

unsigned long GreyPixel(const Dither &d, const unsigned char *p, int x, int y)
{
    // Grey uses just the first of the three error slots of a pixel; the buffer's layout is the
    // same for grey and colour.
    int col = std::clamp(Corrected(d, x, y, 0, GreyInput(d.inst->model, p)), 0, 255);
    int shown = d.table->colorQuant[0][col];
    StoreError(d, x, y, 0, col - shown);
    return d.table->redValues[shown];
}

/* A 1-bit pixel: set (white) when the corrected grey is above 127. */
bool MonoBit(const Dither &d, const unsigned char *p, int x, int y)
{
    int corrected = Corrected(d, x, y, 0, GreyInput(d.inst->model, p));
    int clamped = std::clamp(corrected, 0, 255);
    bool set = corrected > 127;
    // The error is taken against 255 or 0, the two values a bit can show: 200 is shown as white
    // and leaves -55, 100 as black and leaves 100.
    StoreError(d, x, y, 0, set ? clamped - 255 : clamped);
    return set;
}

void DitherMonoRow(const Dither &d, const unsigned char *src, int x, int y, int width,
	unsigned char *row)
{
    bool msbFirst = d.inst->image->bitmap_bit_order == MSBFirst;
    auto *words = reinterpret_cast<uint32_t *>(row);
    uint32_t word = 0;
    int bit = 0;
    for (int i = 0; i < width; i++, src += 4) {
	if (MonoBit(d, src, x + i, y)) {
	    // Bits fill each word in the order the image declares, so the first pixel is the top bit
	    // or the bottom one.
	    word |= msbFirst ? 0x80000000u >> bit : 1u << bit;
	}
	if (++bit == 32) {
	    *words++ = word;
	    word = 0;
	    bit = 0;
	}
    }
    // Writes the last, partly filled word. A width that is a multiple of 32 has none, and writing
    // one then would run past the line.
    if (bit > 0) {
	*words = word;
    }
}

void DitherRow(const Dither &d, int x, int y, int width, int stripRow, unsigned char *row)
{
    const ZqPhotoModel *model = d.inst->model;
    // The source is addressed by place in the whole photo, while row and stripRow count from the
    // top of the current strip.
    const unsigned char *src = model->pix32 + (static_cast<size_t>(y) * model->width + x) * 4;
    if (d.bitsPerPixel == 1) {
	DitherMonoRow(d, src, x, y, width, row);
	return;
    }
    bool colour = d.table->flags & ZQ_CT_COLOR;
    XImage *image = d.inst->image;
    for (int i = 0; i < width; i++, src += 4) {
	unsigned long pixel = colour ? ColorPixel(d, src, x + i, y) : GreyPixel(d, src, x + i, y);
	// At 32 and 8 bits per pixel the value is stored straight into the strip, which spares a call
	// per pixel; other sizes leave the packing to XPutPixel.
	if (d.bitsPerPixel == 32) {
	    reinterpret_cast<uint32_t *>(row)[i] = static_cast<uint32_t>(pixel);
	} else if (d.bitsPerPixel == 8) {
	    row[i] = static_cast<unsigned char>(pixel);
	} else {
	    XPutPixel(image, i, stripRow, pixel);
	}
    }
}

} // namespace

// Dithers a rectangle of the photo into the pixmap. Errors left by earlier passes above and to the
// left are picked up, so a photo that arrives in blocks is dithered on without a fresh start at
// each block.
void ZqPhotoDitherInstance(ZqPhotoInstance *inst, int x, int y, int width, int height)
{
    XImage *image = inst->image;
    ZqPhotoModel *model = inst->model;
    if (image == nullptr || inst->colorTable == nullptr || model->pix32 == nullptr
	    || inst->error == nullptr || width <= 0 || height <= 0) {
	return;
    }
    // Only the right and bottom edges are clipped here; x and y must not be negative, as they
    // index the pixels and the error buffer.
    width = std::min(width, model->width - x);
    height = std::min(height, model->height - y);
    if (width <= 0 || height <= 0) {
	return;
    }
    Dither d{inst, inst->colorTable, !DiffusionOff(inst), image->bits_per_pixel};
    if (d.table->flags & ZQ_CT_BLACK_AND_WHITE) {
	d.bitsPerPixel = 1;
    }
    // Strips hold about 65536 pixels, which bounds the buffer: a width of 1000 gives 66 rows, and
    // a width above 65536 gives one.
    int stripHeight = std::clamp((width + 65535) / width, 1, height);
    // Lines are rounded up to whole 32-bit words, which DitherMonoRow relies on when it writes a
    // full word at the end: 33 pixels of 1 bit take 8 bytes.
    int bytesPerLine = ((image->bits_per_pixel * width + 31) / 32) * 4;
    image->width = width;
    image->height = stripHeight;
    image->bytes_per_line = bytesPerLine;
    auto *data = static_cast<unsigned char *>(
	    Tcl_Alloc(static_cast<size_t>(bytesPerLine) * stripHeight));
    image->data = reinterpret_cast<char *>(data);
    for (int top = y; top < y + height; top += stripHeight) {
	int rows = std::min(stripHeight, y + height - top);
	for (int r = 0; r < rows; r++) {
	    DitherRow(d, x, top + r, width, r, data + static_cast<size_t>(r) * bytesPerLine);
	}
	XPutImage(inst->display, inst->pixels, inst->gc, image, 0, 0, x, top,
		static_cast<unsigned>(width), static_cast<unsigned>(rows));
    }
    // XDestroyImage frees whatever data an image points to, so the pointer must be gone before the
    // buffer is freed.
    image->data = nullptr;
    Tcl_Free(data);
}

/* --- display --------------------------------------------------------------- */

namespace {

int MaskShift(unsigned long mask)
{
    // The zero test is needed because the result of __builtin_ctzl is undefined for 0.
    return mask ? __builtin_ctzl(mask) : 0;
}

/* A drawable pixel's channel, as 8 bits. */
int Channel(unsigned long pixel, unsigned long mask, bool deep)
{
    int value = static_cast<int>((pixel & mask) >> MaskShift(mask));
    int bits = Bits(mask);
    // Narrow channels are moved up to the top of 8 bits: 31 of a 5-bit channel becomes 248.
    return deep || bits >= 8 ? value : value << (8 - bits);
}

unsigned long Compose(const XVisualInfo &vi, const int c[3], bool deep)
{
    const unsigned long masks[3] = {vi.red_mask, vi.green_mask, vi.blue_mask};
    unsigned long pixel = 0;
    for (int i = 0; i < 3; i++) {
	// Scaling the mask itself puts the channel in place, and the outer mask drops the fraction:
	// 128 with mask 0xF800 gives 0x7C7C, cut to 0x7800, level 15 of 31.
	pixel |= deep ? static_cast<unsigned long>(c[i]) << MaskShift(masks[i])
		      : masks[i] & (masks[i] * static_cast<unsigned long>(c[i]) / 255);
    }
    return pixel;
}

/* Blends the photo onto the drawable pixel by pixel; false when it can't. */
bool BlendInSoftware(ZqPhotoInstance *inst, Display *display, Drawable drawable, int imageX,
	int imageY, int width, int height, int drawableX, int drawableY)
{
    ZqXErrorScope swallow(display);
    XImage *image = XGetImage(display, drawable, drawableX, drawableY,
	    static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
    // X can't read every area, for instance one reaching outside a window; ZqImgPhotoDisplay then
    // falls back to the clipped copy.
    if (image == nullptr) {
	return false;
    }
    const ZqPhotoModel *model = inst->model;
    const XVisualInfo &vi = inst->visualInfo;
    const unsigned long masks[3] = {vi.red_mask, vi.green_mask, vi.blue_mask};
    bool deep = image->depth > 23;
    for (int row = 0; row < height; row++) {
	const unsigned char *p = model->pix32
		+ (static_cast<size_t>(imageY + row) * model->width + imageX) * 4;
	for (int col = 0; col < width; col++, p += 4) {
	    unsigned a = p[3];
	    if (a == 0) {
		continue;
	    }
	    int c[3] = {p[0], p[1], p[2]};
	    if (a != 255) {
		unsigned long under = XGetPixel(image, col, row);
		for (int i = 0; i < 3; i++) {
		    int dc = Channel(under, masks[i], deep);
		    // Plain source-over: alpha 128 with 200 over 100 gives (100*127 + 200*128) / 255 =
		    // 150. Fully clear pixels are skipped above and fully opaque ones need no read of the
		    // drawable.
		    c[i] = static_cast<int>((dc * (255 - a) + c[i] * a) / 255);
		}
	    }
	    XPutPixel(image, col, row, Compose(vi, c, deep));
	}
    }
    XPutImage(display, drawable, inst->gc, image, 0, 0, drawableX, drawableY,
	    static_cast<unsigned>(width), static_cast<unsigned>(height));
    XDestroyImage(image);
    XFlush(display);
    return true;
}

// Blending needs a visual whose pixel values can be taken apart by masks; on others even a photo
// with partial alpha is drawn by the clipped copy.
bool CanBlend(const ZqPhotoInstance *inst)
{
    const XVisualInfo &vi = inst->visualInfo;
    return (inst->model->flags & ZQ_PHOTO_COMPLEX_ALPHA)
	    && (vi.c_class == TrueColor || vi.c_class == DirectColor) && vi.depth >= 15;
}

/* Composites through X Render; false when that path does not apply. */
bool Composite(ZqPhotoInstance *inst, Display *display, Drawable drawable, int imageX,
	int imageY, int width, int height, int drawableX, int drawableY)
{
    const ZqPhotoModel *model = inst->model;
    // A header around the model's own pixels, with nothing copied. Its line length comes from the
    // instance's width, so that must match the model's.
    XImage *image = XCreateImage(display, inst->visualInfo.visual, 32, ZPixmap, 0,
	    reinterpret_cast<char *>(model->pix32), static_cast<unsigned>(inst->width),
	    static_cast<unsigned>(inst->height), 32, 4 * inst->width);
    if (image == nullptr) {
	return false;
    }
    int code = ZqpCompositeRGBAImage(display, drawable, inst->gc, image, imageX, imageY,
	    drawableX, drawableY, width, height);
    // The pixels belong to the model, and XDestroyImage would free them.
    image->data = nullptr;
    XDestroyImage(image);
    if (code != 0) {
	return false;
    }
    XFlush(display);
    return true;
}

} // namespace

void ZqImgPhotoDisplay(void *instanceData, Display *display, Drawable drawable, int imageX,
	int imageY, int width, int height, int drawableX, int drawableY)
{
    auto *inst = static_cast<ZqPhotoInstance *>(instanceData);
    if (inst->pixels == None || width <= 0 || height <= 0) {
	return;
    }
    if (CanBlend(inst) && inst->model->pix32) {
	if (Composite(inst, display, drawable, imageX, imageY, width, height, drawableX,
		    drawableY)) {
	    return;
	}
	if (BlendInSoftware(inst, display, drawable, imageX, imageY, width, height, drawableX,
		    drawableY)) {
	    return;
	}
    }
    XSetRegion(display, inst->gc, inst->model->validRegion);
    // Shifts the region from photo to drawable coordinates: showing photo column 10 at drawable
    // column 50 puts the origin at 40.
    XSetClipOrigin(display, inst->gc, drawableX - imageX, drawableY - imageY);
    XCopyArea(display, inst->pixels, drawable, inst->gc, imageX, imageY,
	    static_cast<unsigned>(width), static_cast<unsigned>(height), drawableX, drawableY);
    // The same GC later writes strips into the pixmap, which a leftover clip would cut.
    XSetClipMask(display, inst->gc, None);
    XSetClipOrigin(display, inst->gc, 0, 0);
    XFlush(display);
}

/* --- free and release ------------------------------------------------------ */

namespace {

// Frees what the instance holds and unlinks it from the model. Expects the live use of the table
// to be gone already, as ZqImgPhotoFree sees to, and so releases just the plain use.
void Release(ZqPhotoInstance *inst)
{
    if (inst->pixels != None) {
	Zq_FreePixmap(inst->display, inst->pixels);
    }
    if (inst->gc) {
	Zq_FreeGC(inst->display, inst->gc);
    }
    if (inst->image) {
	inst->image->data = nullptr;
	XDestroyImage(inst->image);
    }
    Tcl_Free(inst->error);
    if (inst->colorTable) {
	ZqPhotoReleaseColorTable(inst->colorTable, false);
    }
    ZqPhotoInstance **link = &inst->model->instancePtr;
    while (*link && *link != inst) {
	link = &(*link)->nextPtr;
    }
    if (*link) {
	*link = inst->nextPtr;
    }
    Zq_FreeColormap(inst->display, inst->colormap);
    Tcl_Free(inst);
}

void ReleaseIdle(void *clientData)
{
    Release(static_cast<ZqPhotoInstance *>(clientData));
}

} // namespace

void ZqImgPhotoFree(void *instanceData, Display *)
{
    auto *inst = static_cast<ZqPhotoInstance *>(instanceData);
    if (--inst->refCount > 0) {
	return;
    }
    if (inst->colorTable) {
	// While the release is pending the table's colours count as idle, if no other instance has a
	// live use, so another table may take them.
	ZqPhotoColorTableIdle(inst->colorTable);
    }
    Tcl_DoWhenIdle(ReleaseIdle, inst);
}

void ZqPhotoReleaseAllInstances(ZqPhotoModel *model)
{
    // Release unlinks the instance, so the head moves on and the loop ends.
    while (ZqPhotoInstance *inst = model->instancePtr) {
	if (inst->refCount != 0) {
	    Tcl_Panic("tried to delete photo image when instances still exist");
	}
	// Otherwise the pending call would later run on freed memory.
	Tcl_CancelIdleCall(ReleaseIdle, inst);
	Release(inst);
    }
}

/* --- premultiplying ---------------------------------------------------------- */

void ZqPremultiplyRGBA(XImage *image, int x, int y, int width, int height,
	unsigned char *dest, int destPitch)
{
    for (int row = 0; row < height; row++) {
	const auto *in = reinterpret_cast<const unsigned char *>(image->data)
		+ static_cast<ptrdiff_t>(y + row) * image->bytes_per_line + 4 * x;
	unsigned char *out = dest + static_cast<ptrdiff_t>(row) * destPitch;
	for (int col = 0; col < width; col++, in += 4, out += 4) {
	    unsigned alpha = in[3];
	    // Red and blue change places, so RGBA input comes out as BGRA. Adding 127 rounds to
	    // nearest: 200 at alpha 128 gives 25727 / 255 = 100.
	    out[0] = static_cast<unsigned char>((in[2] * alpha + 127) / 255);
	    out[1] = static_cast<unsigned char>((in[1] * alpha + 127) / 255);
	    out[2] = static_cast<unsigned char>((in[0] * alpha + 127) / 255);
	    out[3] = static_cast<unsigned char>(alpha);
	}
    }
}
