/*
 * image_element.cc --
 *
 *	Image specifications and image elements. An image element selects the
 *	image for the state, places it by its sticky bits and draws it scaled
 *	by tiling the nine regions of its border: one composite of pixels it
 *	assembles itself for large areas of many tiles, a bitmap in one or two
 *	stippled fills, otherwise one redraw per tile. Its redraw key lets the
 *	draw cache keep opaque, exactly fitting photos; the opacity scan is
 *	kept until an image changes.
 *
 *	Sections: image specifications; the element; drawing; the factory.
 */

#include "image_element.h"
#include "image_draws.h"
#include "box.h"
#include "draw_cache.h"
#include "package.h"
#include "resource_cache.h"
#include "theme.h"
#include "errors.h"
#include "../resources/draw.h"
#include "../resources/image.h"
#include "../core/obj_ref.h"
#include "../core/preserve.h"
#include "../images/bitmap_image.h"
#include "../images/own_types.h"
#include "widget_core.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <unordered_map>

/* --- image specifications --------------------------------------------------- */

namespace {

void ImageSpecChanged(void *clientData, int x, int y, int width, int height, int imageWidth,
	int imageHeight)
{
    auto *spec = static_cast<Zqs_ImageSpec *>(clientData);
    if (spec->imageChanged) {
	spec->imageChanged(spec->imageChangedData, x, y, width, height, imageWidth, imageHeight);
    }
}

/* The index of the pair that the state selects, or -1 for the default image. */
int SelectIndex(const Zqs_ImageSpec *spec, Zqs_State state)
{
    for (size_t i = 0; i < spec->states.size(); i++) {
	if (Zqs_StateMatches(state, &spec->states[i])) {
	    return static_cast<int>(i);
	}
    }
    return -1;
}

/*
 * The specifications made, by window: a size or a draw borrows one rather
 * than getting the images anew, which may run scripts.
 */
std::unordered_multimap<Zq_Window *, Zqs_ImageSpec *> &LiveSpecs()
{
    thread_local std::unordered_multimap<Zq_Window *, Zqs_ImageSpec *> specs;
    return specs;
}

void Unlist(Zqs_ImageSpec *spec)
{
    auto [first, last] = LiveSpecs().equal_range(spec->win);
    for (auto it = first; it != last; ++it) {
	if (it->second == spec) {
	    LiveSpecs().erase(it);
	    return;
	}
    }
}

Zqs_ImageSpec *FindLiveSpec(Zq_Window *win, Tcl_Obj *value)
{
    auto [first, last] = LiveSpecs().equal_range(win);
    for (auto it = first; it != last; ++it) {
	if (std::strcmp(Tcl_GetString(it->second->source), Tcl_GetString(value)) == 0) {
	    return it->second;
	}
    }
    return nullptr;
}

} // namespace

bool ZqsImagesOfOwnTypes(Zq_Window *win, Tcl_Obj *value)
{
    ZqObjRef list(Tcl_DuplicateObj(value));
    Tcl_Size count = 0;
    Tcl_Obj **words = nullptr;
    if (Tcl_ListObjGetElements(nullptr, list.get(), &count, &words) != TCL_OK
	    || count % 2 == 0) {
	return false;
    }
    for (Tcl_Size i = 0; i < count; i += 2) {
	if (!ZqImageOfOwnType(Zq_Interp(win), Tcl_GetString(words[i]))) {
	    return false;
	}
    }
    return true;
}

namespace {

/* Whether a script destroyed the window, with the error in the interpreter (when given) then. */
bool WindowDestroyed(Tcl_Interp *interp, Zq_Window *win)
{
    if (!(win->flags & ZQ_ALREADY_DEAD)) {
	return false;
    }
    if (interp) {
	ZqsSetDestroyedError(interp);
    }
    return true;
}

} // namespace

extern "C" {

Zqs_ImageSpec *Zqs_GetImageSpecEx(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *objPtr,
	Zq_ImageChangedProc *imageChangedProc, void *clientData)
{
    /*
     * The image types' procedures may run scripts: the words come from a
     * copy of the list no script can reach, and the window is held and
     * checked after each image.
     */
    ZqObjRef list(Tcl_DuplicateObj(objPtr));
    ZqPreserved keepWin(win);
    Tcl_Size count = 0;
    Tcl_Obj **words = nullptr;
    if (Tcl_ListObjGetElements(interp, list.get(), &count, &words) != TCL_OK) {
	return nullptr;
    }
    if (count % 2 == 0) {
	ZqSetError(interp, {"ZQS", "IMAGE", "SPEC"},
		"image specification must contain an odd number of elements");
	return nullptr;
    }
    auto *spec = new Zqs_ImageSpec{};
    spec->imageChanged = imageChangedProc;
    spec->imageChangedData = clientData;
    spec->baseImage = Zq_GetImage(interp, win, Tcl_GetString(words[0]), ImageSpecChanged, spec);
    if (spec->baseImage == nullptr || WindowDestroyed(interp, win)) {
	Zqs_FreeImageSpec(spec);
	return nullptr;
    }
    spec->baseName = words[0];
    Tcl_IncrRefCount(spec->baseName);
    for (Tcl_Size i = 1; i + 1 < count; i += 2) {
	Zqs_StateSpec state;
	Zq_Image image = nullptr;
	if (Zqs_GetStateSpecFromObj(interp, words[i], &state) != TCL_OK
		|| (image = Zq_GetImage(interp, win, Tcl_GetString(words[i + 1]), ImageSpecChanged,
			    spec))
			== nullptr) {
	    Zqs_FreeImageSpec(spec);
	    return nullptr;
	}
	if (WindowDestroyed(interp, win)) {
	    ZqFreeImageLater(image);
	    Zqs_FreeImageSpec(spec);
	    return nullptr;
	}
	spec->states.push_back(state);
	spec->images.push_back(image);
	spec->names.push_back(words[i + 1]);
	Tcl_IncrRefCount(words[i + 1]);
    }
    spec->win = win;
    spec->source = list.get();
    Tcl_IncrRefCount(spec->source);
    LiveSpecs().emplace(win, spec);
    return spec;
}

Zqs_ImageSpec *Zqs_GetImageSpec(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *objPtr)
{
    return Zqs_GetImageSpecEx(interp, win, objPtr, nullptr, nullptr);
}

/* Runs no script: the image types free the uses at idle time. */
void Zqs_FreeImageSpec(Zqs_ImageSpec *spec)
{
    if (spec->source) {
	Unlist(spec);
	Tcl_DecrRefCount(spec->source);
    }
    if (spec->baseImage) {
	ZqFreeImageLater(spec->baseImage);
    }
    if (spec->baseName) {
	Tcl_DecrRefCount(spec->baseName);
    }
    for (Zq_Image image : spec->images) {
	ZqFreeImageLater(image);
    }
    for (Tcl_Obj *name : spec->names) {
	Tcl_DecrRefCount(name);
    }
    delete spec;
}

Zq_Image Zqs_SelectImage(Zqs_ImageSpec *spec, Zq_Window *, Zqs_State state)
{
    int index = SelectIndex(spec, state);
    return index < 0 ? spec->baseImage : spec->images[static_cast<size_t>(index)];
}

} // extern "C"

Zqs_ImageSpec *ZqsImageSpecWithoutScripts(Zq_Window *win, Tcl_Obj *value, bool *borrowedPtr)
{
    *borrowedPtr = false;
    if (Zqs_ImageSpec *spec = FindLiveSpec(win, value)) {
	*borrowedPtr = true;
	return spec;
    }
    return ZqsImagesOfOwnTypes(win, value) ? Zqs_GetImageSpec(nullptr, win, value) : nullptr;
}

extern "C" {

bool ZqsCompositeBufferSize(int width, int height, size_t *bytesPtr)
{
    if (width < 1 || height < 1) {
	return false;
    }
    uint64_t rowBytes = uint64_t{static_cast<unsigned>(width)} * 4;
    uint64_t bytes = rowBytes * static_cast<unsigned>(height);
    if (rowBytes > INT_MAX || bytes > INT_MAX || bytes > SIZE_MAX) {
	return false;
    }
    *bytesPtr = static_cast<size_t>(bytes);
    return true;
}

} // extern "C"

/* --- the element ------------------------------------------------------------- */

namespace {

struct ImageElement {
    Zqs_ImageSpec *imageSpec = nullptr;
    Tcl_Obj *specValue = nullptr; /* what imageSpec was made from, one reference held */
    int width = -1, height = -1;
    unsigned int sticky = ZQS_STICKY_NESW;
    Zqs_Padding border{0, 0, 0, 0};
    Zqs_Padding padding{0, 0, 0, 0};
    unsigned int changeCount = 0;
    /* Whether each image (default first) is fully opaque: -1 not scanned yet. */
    std::vector<int> opaque;
    unsigned int opaqueScannedAt = 0;
    /* The display connection, visual and colormap the element's image instances were made for. */
    ZqsResourceContext home{};
};

struct Selected {
    Zq_Image image;
    Tcl_Obj *name;
    size_t slot; /* 0 for the default image, 1 + pair index otherwise */
};

Selected SelectFor(ImageElement *element, Zqs_State state)
{
    Zqs_ImageSpec *spec = element->imageSpec;
    int index = SelectIndex(spec, state);
    if (index < 0) {
	return {spec->baseImage, spec->baseName, 0};
    }
    auto i = static_cast<size_t>(index);
    return {spec->images[i], spec->names[i], i + 1};
}

void ImageElementChanged(void *clientData, int, int, int, int, int, int)
{
    static_cast<ImageElement *>(clientData)->changeCount++;
}

void ImageElementSize(void *clientData, void *, Zq_Window *, Zqs_State, int *widthPtr,
	int *heightPtr, Zqs_Padding *paddingPtr)
{
    auto *element = static_cast<ImageElement *>(clientData);
    ZqsNoteStyleImage(element->specValue);
    Zq_SizeOfImage(element->imageSpec->baseImage, widthPtr, heightPtr);
    if (element->width >= 0) {
	*widthPtr = element->width;
    }
    if (element->height >= 0) {
	*heightPtr = element->height;
    }
    *paddingPtr = element->padding;
}

/* The nine regions of a box divided by a border, row by row. */
void SplitBoxByBorder(Zqs_Box box, Zqs_Padding border, Zqs_Box regions[9])
{
    const int xs[3] = {box.x, box.x + border.left, box.x + box.width - border.right};
    const int ws[3] = {border.left, box.width - border.left - border.right, border.right};
    const int ys[3] = {box.y, box.y + border.top, box.y + box.height - border.bottom};
    const int hs[3] = {border.top, box.height - border.top - border.bottom, border.bottom};
    for (int row = 0; row < 3; row++) {
	for (int col = 0; col < 3; col++) {
	    regions[row * 3 + col] = Zqs_MakeBox(xs[col], ys[row], ws[col], hs[row]);
	}
    }
}

/* Whether every pixel of the block is opaque (blocks without alpha are). */
bool BlockIsOpaque(const Zq_PhotoImageBlock &block)
{
    if (block.pixelSize < 4) {
	return true;
    }
    for (int y = 0; y < block.height; y++) {
	const unsigned char *row = block.pixelPtr + static_cast<ptrdiff_t>(y) * block.pitch;
	for (int x = 0; x < block.width; x++) {
	    if (row[x * block.pixelSize + block.offset[3]] != 255) {
		return false;
	    }
	}
    }
    return true;
}

/* The opacity of the selected photo, scanned once until an image changes. */
int CachedOpacity(ImageElement *element, const Selected &selected, Zq_PhotoHandle photo)
{
    if (element->opaqueScannedAt != element->changeCount
	    || element->opaque.size() != element->imageSpec->images.size() + 1) {
	element->opaque.assign(element->imageSpec->images.size() + 1, -1);
	element->opaqueScannedAt = element->changeCount;
    }
    int &known = element->opaque[selected.slot];
    if (known < 0) {
	Zq_PhotoImageBlock block;
	if (!Zq_PhotoGetImage(photo, &block)) {
	    return 0;
	}
	known = BlockIsOpaque(block) ? 1 : 0;
    }
    return known;
}

/*
 * Whether the tiles cover the whole box: a destination region with area
 * whose source region has none (a border wider than the image) leaves a
 * hole, so the element is not opaque there.
 */
bool BorderCoversBox(const ImageElement *element, int iw, int ih, Zqs_Box b)
{
    Zqs_Box src[9], dst[9];
    SplitBoxByBorder(Zqs_MakeBox(0, 0, iw, ih), element->border, src);
    SplitBoxByBorder(b, element->border, dst);
    for (int i = 0; i < 9; i++) {
	if (dst[i].width > 0 && dst[i].height > 0 && (src[i].width <= 0 || src[i].height <= 0)) {
	    return false;
	}
    }
    return true;
}

void ImageElementRedrawKey(void *clientData, void *, Zq_Window *win, Zqs_Box b, Zqs_State state,
	int key[2])
{
    auto *element = static_cast<ImageElement *>(clientData);
    key[0] = 0;
    key[1] = static_cast<int>(element->changeCount & INT_MAX);
    Selected selected = SelectFor(element, state);
    Tcl_Interp *interp = Zq_Interp(win);
    if (selected.image == nullptr || interp == nullptr) {
	return;
    }
    int iw = 0, ih = 0;
    Zq_SizeOfImage(selected.image, &iw, &ih);
    if (!Zqs_BoxEqual(Zqs_StickBox(b, iw, ih, element->sticky), b)
	    || !BorderCoversBox(element, iw, ih, b)) {
	return;
    }
    if (Zq_PhotoHandle photo = Zq_FindPhoto(interp, Tcl_GetString(selected.name))) {
	key[0] = CachedOpacity(element, selected, photo);
    }
}

/* --- drawing ---------------------------------------------------------------- */

bool Positive(Zqs_Box b)
{
    return b.width > 0 && b.height > 0;
}

int64_t TileCopies(const Zqs_Box src[9], const Zqs_Box dst[9])
{
    int64_t copies = 0;
    for (int i = 0; i < 9; i++) {
	if (Positive(src[i]) && Positive(dst[i])) {
	    copies += int64_t{(dst[i].width + src[i].width - 1) / src[i].width}
		    * ((dst[i].height + src[i].height - 1) / src[i].height);
	}
    }
    return copies;
}

bool Within(Zqs_Box b, int width, int height)
{
    return b.x >= 0 && b.y >= 0 && int64_t{b.x} + b.width <= width
	    && int64_t{b.y} + b.height <= height;
}

/* Tiles one source region of the photo over its region of the buffer. */
void FillRegion(const Zq_PhotoImageBlock &block, Zqs_Box src, unsigned char *buffer,
	int bufferWidth, Zqs_Box dst)
{
    const size_t pitch = static_cast<size_t>(bufferWidth) * 4;
    auto rowAt = [&](int y) { return buffer + static_cast<size_t>(y) * pitch + dst.x * 4; };
    for (int row = 0; row < dst.height; row++) {
	unsigned char *out = rowAt(dst.y + row);
	if (row >= src.height) {
	    std::memcpy(out, rowAt(dst.y + row % src.height), static_cast<size_t>(dst.width) * 4);
	    continue;
	}
	const unsigned char *in = block.pixelPtr
		+ static_cast<ptrdiff_t>(src.y + row) * block.pitch + src.x * 4;
	for (int x = 0; x < dst.width; x += src.width) {
	    int n = std::min(src.width, dst.width - x);
	    std::memcpy(out + x * 4, in, static_cast<size_t>(n) * 4);
	}
    }
}

/*
 * The largest box whose pixels are assembled in memory (4096 x 4096); a
 * larger one is repeated by the server region by region, which needs no
 * buffer of the box's size.
 */
constexpr size_t maxAssembledBytes = size_t{64} << 20;

/* One composite of the assembled pixels; false when the caller must tile instead. */
bool DrawComposited(Zq_Window *win, Drawable d, const Zq_PhotoImageBlock &block,
	const Zqs_Box src[9], Zqs_Box dstBox, const Zqs_Box dst[9])
{
    size_t bytes = 0;
    if (!ZqsCompositeBufferSize(dstBox.width, dstBox.height, &bytes)
	    || bytes > maxAssembledBytes) {
	return false;
    }
    auto *buffer = static_cast<unsigned char *>(Tcl_AttemptAlloc(bytes));
    if (buffer == nullptr) {
	return false;
    }
    std::memset(buffer, 0, bytes);
    for (int i = 0; i < 9; i++) {
	Zqs_Box local = Zqs_MakeBox(dst[i].x - dstBox.x, dst[i].y - dstBox.y, dst[i].width,
		dst[i].height);
	if (Positive(src[i]) && Positive(dst[i]) && Within(src[i], block.width, block.height)
		&& Within(local, dstBox.width, dstBox.height)) {
	    FillRegion(block, src[i], buffer, dstBox.width, local);
	}
    }
    Display *display = Zq_Display(win);
    XImage *image = XCreateImage(display, Zq_Visual(win), 32, ZPixmap, 0,
	    reinterpret_cast<char *>(buffer), static_cast<unsigned>(dstBox.width),
	    static_cast<unsigned>(dstBox.height), 32, dstBox.width * 4);
    if (image == nullptr) {
	Tcl_Free(buffer);
	return false;
    }
    XGCValues values;
    values.graphics_exposures = False;
    GC gc = Zq_GetGC(win, GCGraphicsExposures, &values);
    int result = ZqpCompositeRGBAImage(display, d, gc, image, 0, 0, dstBox.x, dstBox.y,
	    dstBox.width, dstBox.height);
    Zq_FreeGC(display, gc);
    image->data = nullptr;
    XDestroyImage(image);
    Tcl_Free(buffer);
    return result == 0;
}

/* The photo's pixels as a 32-bit RGBA image that the server's composite reads. */
XImage BlockImage(const Zq_PhotoImageBlock &block)
{
    XImage image{};
    image.width = block.width;
    image.height = block.height;
    image.format = ZPixmap;
    image.data = reinterpret_cast<char *>(block.pixelPtr);
    image.bitmap_unit = image.bitmap_pad = image.depth = image.bits_per_pixel = 32;
    image.bytes_per_line = block.pitch;
    return image;
}

/*
 * One region's source part repeated over its destination part by the
 * server, for a box too large to assemble: one request or a few instead of
 * one per copy. False when the caller must draw the region tile by tile.
 */
bool DrawRepeated(Drawable d, Display *display, const Zq_PhotoImageBlock &block, Zqs_Box src,
	Zqs_Box dst)
{
    XImage image = BlockImage(block);
    return Within(src, block.width, block.height)
	    && ZqpCompositeRGBAImageTiled(display, d, &image, src.x, src.y, src.width, src.height,
		       dst.x, dst.y, dst.width, dst.height)
	    == 0;
}

/* Redraws the source part over the destination part: a bitmap in one or
 * two fills, another image tile by tile. */
void DrawTiledPart(Zq_Image image, Zqs_Box src, Zqs_Box dst, Drawable d)
{
    if (!Positive(src) || !Positive(dst)) {
	return;
    }
    if ((dst.width > src.width || dst.height > src.height)
	    && ZqBitmapUseDrawRepeated(image, src.x, src.y, src.width, src.height, d, dst.x,
		    dst.y, dst.width, dst.height)) {
	return;
    }
    for (int x = 0; x < dst.width; x += src.width) {
	for (int y = 0; y < dst.height; y += src.height) {
	    ZqsDrawImage(image, src.x, src.y, std::min(src.width, dst.width - x),
		    std::min(src.height, dst.height - y), d, dst.x + x, dst.y + y);
	}
    }
}

/*
 * The instance of the selected image that draws in the window, got without
 * running a script: the element's own where the window shares its display
 * connection, visual and colormap, else that of the window's watched
 * specification of the element's value, else the resource cache's one for
 * the window (an instance's pixmaps and colours belong to one display).
 * Null when there is none yet.
 */
Zq_Image InstanceForWindow(const ImageElement *element, const Selected &selected,
	Zq_Window *win, Zqs_State state)
{
    if (ZqsResourceContextOf(win) == element->home) {
	return selected.image;
    }
    if (Zqs_ImageSpec *spec = FindLiveSpec(win, element->specValue)) {
	return Zqs_SelectImage(spec, win, state);
    }
    Zqs_ResourceCache *cache = Zqs_GetResourceCache(Zq_Interp(win));
    return cache ? Zqs_UseImage(cache, win, selected.name) : nullptr;
}

void ImageElementDraw(void *clientData, void *, Zq_Window *win, Drawable d, Zqs_Box b,
	Zqs_State state)
{
    auto *element = static_cast<ImageElement *>(clientData);
    ZqsNoteStyleImage(element->specValue);
    Selected selected = SelectFor(element, state);
    if (selected.image == nullptr) {
	return;
    }
    Zq_Image instance = InstanceForWindow(element, selected, win, state);
    if (instance == nullptr) {
	return;
    }
    Zq_PhotoHandle photo = Zq_FindPhoto(Zq_Interp(win), Tcl_GetString(selected.name));
    int iw = 0, ih = 0;
    Zq_SizeOfImage(selected.image, &iw, &ih);
    Zqs_Box srcBox = Zqs_MakeBox(0, 0, iw, ih);
    Zqs_Box dstBox = Zqs_StickBox(b, iw, ih, element->sticky);
    Zqs_Box src[9], dst[9];
    SplitBoxByBorder(srcBox, element->border, src);
    SplitBoxByBorder(dstBox, element->border, dst);

    Zq_PhotoImageBlock block;
    bool composite = photo && Positive(dstBox) && int64_t{dstBox.width} * dstBox.height >= 4096
	    && Zq_PhotoGetImage(photo, &block) && block.pixelSize == 4 && block.offset[0] == 0
	    && block.offset[1] == 1 && block.offset[2] == 2 && block.offset[3] == 3
	    && Within(srcBox, block.width, block.height) && TileCopies(src, dst) >= 16;
    if (composite && DrawComposited(win, d, block, src, dstBox, dst)) {
	return;
    }
    /* Region by region, so that none the server drew is blended a second time. */
    for (int i = 0; i < 9; i++) {
	if (!(composite && DrawRepeated(d, Zq_Display(win), block, src[i], dst[i]))) {
	    DrawTiledPart(instance, src[i], dst[i], d);
	}
    }
}

const Zqs_ElementOptionSpec noOptions[] = {{nullptr, ZQ_OPTION_STRING, 0, nullptr}};

const Zqs_ElementSpec imageElementSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(void *), noOptions, ImageElementSize, ImageElementDraw};

/* --- the factory ------------------------------------------------------------- */

void FreeImageElement(void *clientData)
{
    auto *element = static_cast<ImageElement *>(clientData);
    if (element->imageSpec) {
	Zqs_FreeImageSpec(element->imageSpec);
    }
    if (element->specValue) {
	Tcl_DecrRefCount(element->specValue);
    }
    delete element;
}

/* Applies the option-value pairs after the image specification. */
int ImageElementOptions(Tcl_Interp *interp, ImageElement *element, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    static const char *const options[] = {
	    "-border", "-height", "-padding", "-sticky", "-width", nullptr};
    enum {
	OPT_BORDER,
	OPT_HEIGHT,
	OPT_PADDING,
	OPT_STICKY,
	OPT_WIDTH
    };
    bool paddingGiven = false;
    for (Tcl_Size i = 1; i < objc; i += 2) {
	int option = 0;
	if (Tcl_GetIndexFromObj(interp, objv[i], options, "option", 0, &option) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (i + 1 >= objc) {
	    ZqSetError(interp, {"ZQS", "IMAGE", "VALUE"}, "Value for %s missing",
		    Tcl_GetString(objv[i]));
	    return TCL_ERROR;
	}
	Tcl_Obj *value = objv[i + 1];
	int sticky = 0, code = TCL_OK;
	switch (option) {
	case OPT_BORDER:
	    code = Zqs_GetBorderFromObj(interp, value, &element->border);
	    if (!paddingGiven) {
		element->padding = element->border;
	    }
	    break;
	case OPT_PADDING:
	    code = Zqs_GetBorderFromObj(interp, value, &element->padding);
	    paddingGiven = true;
	    break;
	case OPT_HEIGHT:
	    code = Tcl_GetIntFromObj(interp, value, &element->height);
	    break;
	case OPT_WIDTH:
	    code = Tcl_GetIntFromObj(interp, value, &element->width);
	    break;
	default:
	    code = Zqs_GetStickyFromObj(interp, value, &sticky);
	    element->sticky = static_cast<unsigned int>(sticky);
	    break;
	}
	if (code != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    return TCL_OK;
}

/* style element create NAME image IMAGESPEC ?-option value ...? */
int ImageElementFactory(Tcl_Interp *interp, void *, Zqs_Theme *theme, const char *elementName,
	Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc == 0) {
	ZqSetError(interp, {"ZQS", "IMAGE", "BASE"}, "Must supply a base image");
	return TCL_ERROR;
    }
    Zq_Window *mainWindow = Zq_MainWindow(interp);
    if (mainWindow == nullptr) {
	ZqSetError(interp, {"ZQS", "IMAGE", "DESTROYED"}, "application has been destroyed");
	return TCL_ERROR;
    }
    auto *element = new ImageElement{};
    element->imageSpec = Zqs_GetImageSpecEx(interp, mainWindow, objv[0], ImageElementChanged,
	    element);
    if (element->imageSpec == nullptr) {
	delete element;
	return TCL_ERROR;
    }
    element->home = ZqsResourceContextOf(mainWindow);
    element->specValue = objv[0];
    Tcl_IncrRefCount(element->specValue);
    Zqs_ElementClass *eclass = nullptr;
    if (ImageElementOptions(interp, element, objc, objv) != TCL_OK
	    || (eclass = Zqs_RegisterElement(interp, theme, elementName, &imageElementSpec,
			element))
		    == nullptr) {
	FreeImageElement(element);
	return TCL_ERROR;
    }
    Zqs_SetElementDrawCache(eclass, ZQS_DRAWCACHE_PIXMAP, ImageElementRedrawKey);
    Zqs_RegisterCleanup(interp, element, FreeImageElement);
    Tcl_SetObjResult(interp, Tcl_NewStringObj(elementName, -1));
    return TCL_OK;
}

} // namespace

int ZqsImageInit(Tcl_Interp *interp)
{
    return Zqs_RegisterElementFactory(interp, "image", ImageElementFactory, nullptr);
}
