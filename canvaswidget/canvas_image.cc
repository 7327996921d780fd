/*
 * canvas_image.cc --
 *
 *	The image subcommand: renders the scroll region (or the window's
 *	area) of a canvas into an off-screen pixmap, reads it back and stores
 *	the pixels in a photo image, optionally zoomed and subsampled.
 */

#include "canvas.h"

#include "../core/errors.h"
#include "../core/int_limits.h"
#include "../core/x_limits.h"
#include "../resources/color.h"

#include <X11/Xatom.h>
#include <algorithm>
#include <cstdint>

#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr int kMargin = 32;

/* Shift and width of a colour mask. */
void MaskShape(unsigned long mask, int *shift, int *width)
{
    *shift = 0;
    *width = 0;
    if (mask == 0) {
	return;
    }
    while (!(mask & 1)) {
	mask >>= 1;
	(*shift)++;
    }
    while (mask & 1) {
	mask >>= 1;
	(*width)++;
    }
}

unsigned char Channel(unsigned long pixel, unsigned long mask)
{
    int shift, width;
    MaskShape(mask, &shift, &width);
    unsigned long value = (pixel & mask) >> shift;
    if (width > 8) {
	value >>= (width - 8);
    }
    return static_cast<unsigned char>(value);
}

unsigned long ReadPixel(const XImage *image, int x, int y)
{
    const auto *row = reinterpret_cast<const unsigned char *>(image->data)
	    + y * image->bytes_per_line;
    bool msb = image->byte_order == MSBFirst;
    switch (image->bits_per_pixel) {
    case 32: {
	const unsigned char *p = row + 4 * x;
	return msb ? (static_cast<unsigned long>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8)
			| p[3]
		   : (static_cast<unsigned long>(p[3]) << 24) | (p[2] << 16) | (p[1] << 8)
			| p[0];
    }
    case 16: {
	const unsigned char *p = row + 2 * x;
	return msb ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0];
    }
    case 8:
	return row[x];
    default:
	return 0;
    }
}

/*
 * Copies the area below the margin of the pixmap into RGBA pixels (width by
 * height, opaque), a band of rows at a time: one reply for a whole large
 * area would be larger than Xlib can read. False when the server gives no
 * image.
 */
bool CopyPixmapRows(Display *display, Pixmap pixmap, Visual *visual, int width, int height,
	unsigned char *pixels)
{
    constexpr size_t kBandBytes = size_t(16) << 20;
    int bandRows = static_cast<int>(
	    std::max<size_t>(1, kBandBytes / (static_cast<size_t>(width) * 4)));
    for (int top = 0; top < height; top += bandRows) {
	int rows = std::min(bandRows, height - top);
	XImage *image = XGetImage(display, pixmap, kMargin, kMargin + top, width, rows,
		AllPlanes, ZPixmap);
	if (image == nullptr) {
	    return false;
	}
	for (int y = 0; y < rows; y++) {
	    unsigned char *out = pixels + (static_cast<size_t>(top + y) * width) * 4;
	    for (int x = 0; x < width; x++, out += 4) {
		unsigned long pixel = ReadPixel(image, x, y);
		out[0] = Channel(pixel, visual->red_mask);
		out[1] = Channel(pixel, visual->green_mask);
		out[2] = Channel(pixel, visual->blue_mask);
		out[3] = 255;
	    }
	}
	XDestroyImage(image);
    }
    return true;
}

/* A size of the area as the zoomed photo holds it; a huge one saturates and
 * the photo then reports that it cannot hold it. */
int ZoomedSize(int size, int zoom, int subsample)
{
    return ZqClampToInt(static_cast<long long>(size) * zoom / subsample);
}

/*
 * Whether the area, after its leading margin, fits the largest pixmap X
 * makes (the trailing margin may be cut short).
 */
bool FitsPixmap(int width, int height)
{
    return static_cast<int>(ZqXSize(kMargin + width)) == kMargin + width
	    && static_cast<int>(ZqXSize(kMargin + height)) == kMargin + height;
}

int Fail(Tcl_Interp *interp, const char *message)
{
    Tcl_AppendResult(interp, message, nullptr);
    return TCL_ERROR;
}

/* The first window from the canvas up that has an X window. */
Zq_Window *DrawableAncestor(Tcl_Interp *interp, Zq_Canvas *canvas, int *code)
{
    *code = TCL_ERROR;
    if (canvas->window == nullptr) {
	Fail(interp, "canvas zqwin is NULL!");
	return nullptr;
    }
    for (Zq_Window *win = canvas->window; win; win = win->parentPtr) {
	if (win->display == nullptr) {
	    Fail(interp, "canvas (or parent) display is NULL!");
	    return nullptr;
	}
	if (Zq_WindowId(win) != None) {
	    *code = TCL_OK;
	    return win;
	}
    }
    Fail(interp, "canvas has no parent with a valid window id! Is the toplevel window mapped?");
    return nullptr;
}

/*
 * Draws every item meeting the area. False when scripts run by an item (a
 * window item maps its child) destroyed the canvas or deleted items.
 */
bool DrawItems(Zq_Canvas *canvas, Pixmap pixmap, int x1, int y1, int x2, int y2,
	int pixWidth, int pixHeight)
{
    unsigned long mark = ZqCanvasMark(canvas);
    for (Zq_Item *item = canvas->firstItem; item; item = item->next) {
	if (ZqCanvasItemState(canvas, item) == ZQ_STATE_HIDDEN) {
	    continue;
	}
	bool meets = item->x1 < x2 + kMargin && item->y1 < y2 + kMargin
		&& item->x2 >= x1 - kMargin && item->y2 >= y1 - kMargin;
	if (meets || (item->type->flags & ZQ_ITEMTYPE_ALWAYS_REDRAW)) {
	    item->type->displayProc(canvas, item, canvas->display, pixmap, x1 - kMargin,
		    y1 - kMargin, pixWidth, pixHeight);
	    if (ZqCanvasChangedSince(canvas, mark)) {
		return false;
	    }
	}
    }
    return true;
}

} // namespace

int ZqCanvasImageCmd(Zq_Canvas *canvas, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc < 3 || objc > 5) {
	Tcl_WrongNumArgs(interp, 2, objv, "imagename ?subsample? ?zoom?");
	return TCL_ERROR;
    }
    Zq_PhotoHandle photo = Zq_FindPhoto(interp, Tcl_GetString(objv[2]));
    if (photo == nullptr) {
	return TCL_ERROR;
    }
    int subsample = 1, zoom = 1;
    if ((objc > 3 && Tcl_GetIntFromObj(interp, objv[3], &subsample) != TCL_OK)
	    || (objc > 4 && Tcl_GetIntFromObj(interp, objv[4], &zoom) != TCL_OK)) {
	return TCL_ERROR;
    }
    if (Zq_PhotoSetSize(interp, photo, 0, 0) != TCL_OK) {
	return TCL_ERROR;
    }
    int code;
    Zq_Window *win = DrawableAncestor(interp, canvas, &code);
    if (win == nullptr) {
	return code;
    }
    if (subsample == 0) {
	return Fail(interp, "subsample cannot be zero");
    }
    ZqCanvasProcessRedrawRequests(canvas);
    int x1, y1, x2, y2;
    if (canvas->scrollX1 || canvas->scrollY1 || canvas->scrollX2 || canvas->scrollY2) {
	x1 = canvas->scrollX1;
	y1 = canvas->scrollY1;
	x2 = canvas->scrollX2;
	y2 = canvas->scrollY2;
    } else {
	x1 = 0;
	y1 = 0;
	x2 = Zq_Width(win) - 1;
	y2 = Zq_Height(win) - 1;
    }
    int width = x2 - x1 + 1, height = y2 - y1 + 1;
    if (width <= 0 || height <= 0) {
	return TCL_OK;
    }
    Display *display = canvas->display;
    int pixWidth = static_cast<int>(ZqXSize(width + 2 * kMargin));
    int pixHeight = static_cast<int>(ZqXSize(height + 2 * kMargin));
    /* An area larger than X makes pixmaps fails here, not with an X error. */
    Pixmap pixmap = None;
    if (FitsPixmap(width, height)) {
	pixmap = Zq_GetPixmap(display, Zq_WindowId(win), pixWidth, pixHeight, Zq_Depth(win));
    }
    if (pixmap == None) {
	return Fail(interp, "failed to create drawing Pixmap");
    }
    XGCValues values;
    values.function = GXcopy;
    values.foreground = Zq_3DBorderColor(canvas->bgBorder)->color.pixel;
    GC gc = XCreateGC(display, pixmap, GCFunction | GCForeground, &values);
    XFillRectangle(display, pixmap, gc, 0, 0, pixWidth, pixHeight);
    canvas->drawableXOrigin = x1 - kMargin;
    canvas->drawableYOrigin = y1 - kMargin;
    bool drawn = DrawItems(canvas, pixmap, x1, y1, x2, y2, pixWidth, pixHeight);
    /* The bindings run while drawing may also have deleted the image. */
    if (drawn) {
	photo = Zq_FindPhoto(interp, Tcl_GetString(objv[2]));
    }
    if (!drawn || photo == nullptr) {
	XFreeGC(display, gc);
	Zq_FreePixmap(display, pixmap);
	if (drawn) {
	    return TCL_ERROR;
	}
	return ZqCanvasChangedError(interp);
    }
    /* The copy of a large area may not fit in memory: that is an error, not an exception. */
    std::unique_ptr<unsigned char[]> pixels(
	    new (std::nothrow) unsigned char[static_cast<size_t>(width) * height * 4]);
    bool copied = pixels != nullptr
	    && CopyPixmapRows(display, pixmap, Zq_Visual(win), width, height, pixels.get());
    XFreeGC(display, gc);
    Zq_FreePixmap(display, pixmap);
    if (pixels == nullptr) {
	ZqSetError(interp, {"ZQ", "MALLOC"}, "not enough free memory for image buffer");
	return TCL_ERROR;
    }
    if (!copied) {
	return Fail(interp, "failed to copy Pixmap to XImage");
    }
    Zq_PhotoImageBlock block;
    block.pixelPtr = pixels.get();
    block.width = width;
    block.height = height;
    block.pitch = 4 * width;
    block.pixelSize = 4;
    block.offset[0] = 0;
    block.offset[1] = 1;
    block.offset[2] = 2;
    block.offset[3] = 3;
    if (subsample == 1 && zoom == 1) {
	code = Zq_PhotoPutBlock(interp, photo, &block, 0, 0, width, height,
		ZQ_PHOTO_COMPOSITE_SET);
    } else {
	code = Zq_PhotoPutZoomedBlock(interp, photo, &block, 0, 0,
		ZoomedSize(width, zoom, subsample), ZoomedSize(height, zoom, subsample), zoom,
		zoom, subsample, subsample, ZQ_PHOTO_COMPOSITE_SET);
    }
    return code;
}
