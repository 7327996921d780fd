/*
 * draw_x11.cc --
 *
 *	Drawing helpers of widgets: scrolling a window with damage collection,
 *	the focus-highlight ring, a frame's background, and compositing RGBA
 *	pixels with alpha through the X Render extension.
 */

#include "../resources/draw.h"
#include "../images/premultiply.h"
#include "../core/display.h"

#include <X11/extensions/Xrender.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

/* The smallest area (in pixels) worth a server-side composite. */
constexpr long kMinCompositeArea = 4096;
constexpr int kNotApplicable = 9;
/*
 * The largest extent the server's renderer composites from a source: one
 * past it must still be a 16-bit coordinate.
 */
constexpr int kMaxRenderExtent = 32766;
constexpr int kMaxXCoord = 32767;

struct ScrollWait {
    Window window;
    Region damage;
    int dx, dy;
    bool done;
};

void AddRectangle(Region region, int x, int y, int width, int height)
{
    XRectangle r;
    r.x = static_cast<short>(x);
    r.y = static_cast<short>(y);
    r.width = static_cast<unsigned short>(width);
    r.height = static_cast<unsigned short>(height);
    XUnionRectWithRegion(&r, region, region);
}

Bool IsScrollExposure(Display *, XEvent *event, XPointer arg)
{
    auto *wait = reinterpret_cast<ScrollWait *>(arg);
    switch (event->type) {
    case GraphicsExpose:
	return event->xgraphicsexpose.drawable == wait->window;
    case NoExpose:
	return event->xnoexpose.drawable == wait->window;
    case Expose:
	return event->xexpose.window == wait->window;
    default:
	return False;
    }
}

/* Takes one exposure event of the scrolled window into the damage. */
void TakeExposure(ScrollWait &wait, const XEvent &event)
{
    if (event.type == GraphicsExpose) {
	const XGraphicsExposeEvent &g = event.xgraphicsexpose;
	AddRectangle(wait.damage, g.x, g.y, g.width, g.height);
	wait.done = g.count == 0;
    } else if (event.type == NoExpose) {
	wait.done = true;
    } else {
	const XExposeEvent &e = event.xexpose;
	AddRectangle(wait.damage, e.x, e.y, e.width, e.height);
	AddRectangle(wait.damage, e.x + wait.dx, e.y + wait.dy, e.width, e.height);
    }
}

int ScreenOfRoot(Display *display, Window root)
{
    for (int i = 0; i < ScreenCount(display); i++) {
	if (RootWindow(display, i) == root) {
	    return i;
	}
    }
    return -1;
}

XRenderPictFormat *DestinationFormat(Display *display, int depth, int screen)
{
    if (depth == 24) {
	return XRenderFindStandardFormat(display, PictStandardRGB24);
    }
    if (depth == 32) {
	return XRenderFindStandardFormat(display, PictStandardARGB32);
    }
    if (screen >= 0 && depth == DefaultDepth(display, screen)) {
	return XRenderFindVisualFormat(display, DefaultVisual(display, screen));
    }
    return nullptr;
}

/* A 32-bit pixmap holding the premultiplied source rectangle, or None. */
Pixmap UploadPremultiplied(Display *display, Drawable drawable, XImage *image,
	int srcX, int srcY, int width, int height)
{
    std::vector<unsigned char> buffer(static_cast<size_t>(width) * height * 4);
    ZqPremultiplyRGBA(image, srcX, srcY, width, height, buffer.data(), width * 4);
    XImage *upload = XCreateImage(display, nullptr, 32, ZPixmap, 0,
	    reinterpret_cast<char *>(buffer.data()), static_cast<unsigned>(width),
	    static_cast<unsigned>(height), 32, width * 4);
    if (upload == nullptr) {
	return None;
    }
    upload->byte_order = LSBFirst;
    Pixmap pixmap = XCreatePixmap(display, drawable, static_cast<unsigned>(width),
	    static_cast<unsigned>(height), 32);
    GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XPutImage(display, pixmap, gc, upload, 0, 0, 0, 0, static_cast<unsigned>(width),
	    static_cast<unsigned>(height));
    XFreeGC(display, gc);
    upload->data = nullptr;
    XDestroyImage(upload);
    return pixmap;
}

/*
 * The Render formats of the drawable and of premultiplied RGBA pixels;
 * false when the server lacks the extension or a format for the drawable's
 * depth.
 */
bool RenderFormats(Display *display, Drawable drawable, XRenderPictFormat **destFormat,
	XRenderPictFormat **srcFormat)
{
    int eventBase, errorBase;
    Window root;
    int gx, gy;
    unsigned gw, gh, border, depth;
    if (!XRenderQueryExtension(display, &eventBase, &errorBase)
	    || !XGetGeometry(display, drawable, &root, &gx, &gy, &gw, &gh, &border, &depth)) {
	return false;
    }
    *destFormat = DestinationFormat(display, static_cast<int>(depth), ScreenOfRoot(display, root));
    *srcFormat = XRenderFindStandardFormat(display, PictStandardARGB32);
    return *destFormat != nullptr && *srcFormat != nullptr;
}

struct PixelRect {
    int x, y, width, height;
};

/*
 * Composites the repeating source (tileWidth x tileHeight) over the
 * destination rectangle, its first copy at the rectangle's top left. The
 * server's renderer silently draws nothing where a composite reaches
 * kMaxRenderExtent in the source's coordinates, which a repeating source
 * over one of X's largest windows does: the rectangle goes in pieces that
 * stay below it, each starting at a copy's top left.
 */
void CompositeRepeated(Display *display, Picture src, Picture dest, int tileWidth,
	int tileHeight, PixelRect to)
{
    const int stepX = tileWidth * (kMaxRenderExtent / tileWidth);
    const int stepY = tileHeight * (kMaxRenderExtent / tileHeight);
    for (int y = 0; y < to.height; y += stepY) {
	for (int x = 0; x < to.width; x += stepX) {
	    XRenderComposite(display, PictOpOver, src, None, dest, 0, 0, 0, 0, to.x + x,
		    to.y + y, static_cast<unsigned>(std::min(stepX, to.width - x)),
		    static_cast<unsigned>(std::min(stepY, to.height - y)));
	}
    }
}

/*
 * Uploads the source rectangle of the image and composites it over the
 * destination rectangle, repeated when it is smaller. Returns 0 when done,
 * kNotApplicable when the caller must draw another way.
 */
int CompositeUpload(Display *display, Drawable drawable, XImage *image, PixelRect from,
	bool repeat, PixelRect to)
{
    if (repeat) {
	/* Only the first copy's part of a source larger than the destination shows. */
	from.width = std::min(from.width, to.width);
	from.height = std::min(from.height, to.height);
	if (from.width > kMaxRenderExtent || from.height > kMaxRenderExtent) {
	    return kNotApplicable;
	}
    }
    XRenderPictFormat *destFormat, *srcFormat;
    if (!RenderFormats(display, drawable, &destFormat, &srcFormat)) {
	return kNotApplicable;
    }
    Pixmap pixmap = UploadPremultiplied(display, drawable, image, from.x, from.y, from.width,
	    from.height);
    if (pixmap == None) {
	return kNotApplicable;
    }
    XRenderPictureAttributes attributes{};
    attributes.repeat = repeat ? RepeatNormal : RepeatNone;
    Picture src = XRenderCreatePicture(display, pixmap, srcFormat, CPRepeat, &attributes);
    Picture dest = XRenderCreatePicture(display, drawable, destFormat, 0, nullptr);
    if (repeat) {
	CompositeRepeated(display, src, dest, from.width, from.height, to);
    } else {
	XRenderComposite(display, PictOpOver, src, None, dest, 0, 0, 0, 0, to.x, to.y,
		static_cast<unsigned>(to.width), static_cast<unsigned>(to.height));
    }
    XRenderFreePicture(display, src);
    XRenderFreePicture(display, dest);
    XFreePixmap(display, pixmap);
    return 0;
}

} // namespace

extern "C" {

/*
 * Copies a rectangle of the window onto itself shifted by (dx, dy) and
 * adds to damageRegion what the copy could not fill; returns whether the
 * region is non-empty. After a round trip every exposure of the copy is
 * in Xlib's queue; they are taken from it without blocking (a stand-in
 * for waiting through the event loop with a restrict procedure).
 */
int ZqScrollWindow(Zq_Window *win, GC gc, int x, int y, int width, int height,
	int dx, int dy, Region damageRegion)
{
    Zq_MakeWindowExist(win);
    XCopyArea(win->display, win->window, win->window, gc, x, y,
	    static_cast<unsigned>(width), static_cast<unsigned>(height), x + dx, y + dy);
    XSync(win->display, False);
    ScrollWait wait{win->window, damageRegion, dx, dy, false};
    XEvent event;
    while (!wait.done && XCheckIfEvent(win->display, &event, IsScrollExposure, reinterpret_cast<XPointer>(&wait))) {
	TakeExposure(wait, event);
    }
    return XEmptyRegion(damageRegion) ? 0 : 1;
}

void Zq_DrawHighlightBorder(Zq_Window *win, GC fgGC, GC, int highlightWidth,
	Drawable drawable)
{
    ZqDrawInsetFocusHighlight(win, fgGC, highlightWidth, drawable, 0);
}

void ZqpDrawFrameBackground(Zq_Window *win, Drawable drawable, Zq_3DBorder border,
	int highlightWidth, int borderWidth, int relief)
{
    Zq_Fill3DRectangle(win, drawable, border, highlightWidth, highlightWidth,
	    Zq_Width(win) - 2 * highlightWidth, Zq_Height(win) - 2 * highlightWidth,
	    borderWidth, relief);
}

int ZqpCompositeRGBAImage(Display *display, Drawable drawable, GC, XImage *image,
	int srcX, int srcY, int destX, int destY, int width, int height)
{
    if (width < 1 || height < 1) {
	return 0;
    }
    if (static_cast<long>(width) * height < kMinCompositeArea) {
	return kNotApplicable;
    }
    /*
     * The renderer draws nothing of a source that reaches kMaxRenderExtent:
     * a rectangle as wide or tall as X's largest window goes in pieces, each
     * uploaded alone. A piece starting past X's coordinates lies outside
     * every drawable.
     */
    for (int y = 0; y < height && int64_t{destY} + y <= kMaxXCoord; y += kMaxRenderExtent) {
	for (int x = 0; x < width && int64_t{destX} + x <= kMaxXCoord; x += kMaxRenderExtent) {
	    int w = std::min(kMaxRenderExtent, width - x);
	    int h = std::min(kMaxRenderExtent, height - y);
	    int code = CompositeUpload(display, drawable, image, {srcX + x, srcY + y, w, h}, false,
		    {destX + x, destY + y, w, h});
	    if (code != 0) {
		return code;
	    }
	}
    }
    return 0;
}

/*
 * Composites a source rectangle of the image repeated over the destination
 * rectangle, its first copy at (destX, destY), in one request of the Render
 * extension: the work and memory grow with the source, not with the number
 * of copies.
 */
int ZqpCompositeRGBAImageTiled(Display *display, Drawable drawable, XImage *image, int srcX,
	int srcY, int srcWidth, int srcHeight, int destX, int destY, int width, int height)
{
    if (width < 1 || height < 1 || srcWidth < 1 || srcHeight < 1) {
	return 0;
    }
    return CompositeUpload(display, drawable, image, {srcX, srcY, srcWidth, srcHeight}, true,
	    {destX, destY, width, height});
}

} // extern "C"
