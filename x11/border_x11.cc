/*
 * border_x11.cc --
 *
 *	The X11 half of 3-D borders: the record with its solid GC, the shadow
 *	colours (or stipples where colours are scarce) and the vertical and
 *	horizontal bevels every frame is drawn from.
 */

#include "../resources/border.h"
#include "../core/x_limits.h"

#include <algorithm>

namespace {

/* Dark shadow of one component: a quarter toward white for very dark backgrounds. */
unsigned short DarkComponent(int c, bool veryDark)
{
    return static_cast<unsigned short>(veryDark ? (65535 + 3 * c) / 4 : 60 * c / 100);
}

unsigned short LightComponent(int c, bool bright)
{
    if (bright) {
	return static_cast<unsigned short>(90 * c / 100);
    }
    return static_cast<unsigned short>(std::max(std::min(14 * c / 10, 65535), (65535 + c) / 2));
}

GC ColorGC(Zq_Window *win, ZqColor *color)
{
    XGCValues values;
    values.foreground = color->color.pixel;
    return Zq_GetGC(win, GCForeground, &values);
}

void ColorShadows(ZqBorder *b, Zq_Window *win)
{
    int r = b->bgColorPtr->color.red;
    int g = b->bgColorPtr->color.green;
    int bl = b->bgColorPtr->color.blue;
    double brightness = 0.5 * r * static_cast<double>(r) + g * static_cast<double>(g)
	    + 0.28 * bl * static_cast<double>(bl);
    bool veryDark = brightness < 0.05 * 65535.0 * 65535.0;
    XColor dark{};
    dark.red = DarkComponent(r, veryDark);
    dark.green = DarkComponent(g, veryDark);
    dark.blue = DarkComponent(bl, veryDark);
    b->darkColorPtr = Zq_GetColorByValue(win, &dark);
    b->darkGC = ColorGC(win, b->darkColorPtr);

    bool bright = g >= 62259;
    XColor light{};
    light.red = LightComponent(r, bright);
    light.green = LightComponent(g, bright);
    light.blue = LightComponent(bl, bright);
    b->lightColorPtr = Zq_GetColorByValue(win, &light);
    b->lightGC = ColorGC(win, b->lightColorPtr);
}

void StippleShadows(ZqBorder *b, Zq_Window *win)
{
    b->shadow = Zq_GetBitmap(nullptr, win, "gray50");
    if (b->shadow == None) {
	Tcl_Panic("ZqpGetShadows couldn't allocate bitmap for border");
    }
    Screen *screen = b->screen;
    XGCValues values;
    values.fill_style = FillOpaqueStippled;
    values.stipple = b->shadow;
    unsigned long mask = GCForeground | GCBackground | GCStipple | GCFillStyle;
    if (b->visual->map_entries >= 3) {
	values.foreground = b->bgColorPtr->color.pixel;
	values.background = BlackPixelOfScreen(screen);
	b->darkGC = Zq_GetGC(win, mask, &values);
	values.background = WhitePixelOfScreen(screen);
	b->lightGC = Zq_GetGC(win, mask, &values);
	return;
    }
    values.foreground = WhitePixelOfScreen(screen);
    values.background = BlackPixelOfScreen(screen);
    b->lightGC = Zq_GetGC(win, mask, &values);
    if (b->bgColorPtr->color.pixel == WhitePixelOfScreen(screen)) {
	values.foreground = BlackPixelOfScreen(screen);
	b->darkGC = Zq_GetGC(win, GCForeground, &values);
    } else {
	b->darkGC = b->lightGC;
	values.foreground = WhitePixelOfScreen(screen);
	b->lightGC = Zq_GetGC(win, GCForeground, &values);
    }
}

GC SolidGC(ZqBorder *b, Zq_Window *win)
{
    if (b->solidGC == None) {
	XGCValues values;
	values.foreground = BlackPixelOfScreen(b->screen);
	b->solidGC = Zq_GetGC(win, GCForeground, &values);
    }
    return b->solidGC;
}

void EnsureShadows(ZqBorder *b, Zq_Window *win)
{
    if (b->lightGC == None) {
	ZqpGetShadows(b, win);
    }
}

/*
 * Fills the rectangle, cut to the part X's 16-bit coordinates can name: a
 * position past them would wrap in the request and land somewhere shown.
 */
void Fill(Zq_Window *win, Drawable d, GC gc, long long x, long long y, long long width,
	long long height)
{
    int left = ZqXCoord(x), right = ZqXCoord(x + width);
    int top = ZqXCoord(y), bottom = ZqXCoord(y + height);
    if (left < right && top < bottom) {
	XFillRectangle(win->display, d, gc, left, top, static_cast<unsigned>(right - left),
		static_cast<unsigned>(bottom - top));
    }
}

/*
 * The rows of a horizontal bevel: each row's ends move one pixel inward
 * (or outward) from the row before. Only the rows X can name are visited,
 * and rows that come out the same once cut to X's range (a bevel far wider
 * than any window) are filled as one rectangle, so the work is bounded by
 * what can be shown, not by the border's width.
 */
struct BevelRows {
    Zq_Window *win;
    Drawable drawable;
    long long x, y, width, height;
    bool leftIn, rightIn;

    void Draw(GC gc, long long from, long long to) const
    {
	long long runStart = 0, runLeft = 0, runRight = 0;
	bool inRun = false;
	for (long long row = std::max(from, -32768LL); row < std::min(to, 32768LL); row++) {
	    long long step = row - y;
	    long long left = ZqXCoord(leftIn ? x + step : x + height - step);
	    long long right = ZqXCoord(rightIn ? x + width - step : x + width - height + step);
	    if (inRun && left == runLeft && right == runRight) {
		continue;
	    }
	    if (inRun && runLeft < runRight) {
		Fill(win, drawable, gc, runLeft, runStart, runRight - runLeft, row - runStart);
	    }
	    runStart = row;
	    runLeft = left;
	    runRight = right;
	    inRun = true;
	}
	if (inRun && runLeft < runRight) {
	    long long end = std::min(to, 32768LL);
	    Fill(win, drawable, gc, runLeft, runStart, runRight - runLeft, end - runStart);
	}
    }
};

} // namespace

extern "C" {

ZqBorder *ZqpAllocBorder(void)
{
    auto *b = static_cast<ZqBorder *>(Tcl_Alloc(sizeof(ZqBorder)));
    b->solidGC = None;
    return b;
}

void ZqpFreeBorder(ZqBorder *b)
{
    if (b->solidGC != None) {
	Zq_FreeGC(DisplayOfScreen(b->screen), b->solidGC);
	b->solidGC = None;
    }
}

void ZqpGetShadows(ZqBorder *b, Zq_Window *win)
{
    if (b->lightGC != None) {
	return;
    }
    if (!ZqpCmapStressed(win, b->colormap) && b->depth >= 6) {
	ColorShadows(b, win);
    } else {
	StippleShadows(b, win);
    }
}

void Zq_3DVerticalBevel(Zq_Window *win, Drawable drawable, Zq_3DBorder border,
	int x, int y, int width, int height, int leftBevel, int relief)
{
    ZqBorder *b = border;
    if (relief != ZQ_RELIEF_FLAT) {
	EnsureShadows(b, win);
    }
    switch (relief) {
    case ZQ_RELIEF_FLAT:
	Fill(win, drawable, b->bgGC, x, y, width, height);
	break;
    case ZQ_RELIEF_RAISED:
	Fill(win, drawable, leftBevel ? b->lightGC : b->darkGC, x, y, width, height);
	break;
    case ZQ_RELIEF_SUNKEN:
	Fill(win, drawable, leftBevel ? b->darkGC : b->lightGC, x, y, width, height);
	break;
    case ZQ_RELIEF_GROOVE:
    case ZQ_RELIEF_RIDGE: {
	int half = width / 2;
	if (!leftBevel && (width & 1)) {
	    half++;
	}
	GC first = (relief == ZQ_RELIEF_GROOVE) ? b->darkGC : b->lightGC;
	GC second = (relief == ZQ_RELIEF_GROOVE) ? b->lightGC : b->darkGC;
	Fill(win, drawable, first, x, y, half, height);
	/* Wide: a side at the int's end has its second half past it. */
	Fill(win, drawable, second, static_cast<long long>(x) + half, y, width - half, height);
	break;
    }
    case ZQ_RELIEF_SOLID:
	Fill(win, drawable, SolidGC(b, win), x, y, width, height);
	break;
    default:
	break;
    }
}

void Zq_3DHorizontalBevel(Zq_Window *win, Drawable drawable, Zq_3DBorder border,
	int x, int y, int width, int height, int leftIn, int rightIn, int topBevel,
	int relief)
{
    ZqBorder *b = border;
    if (relief == ZQ_RELIEF_SOLID) {
	Fill(win, drawable, SolidGC(b, win), x, y, width, height);
	return;
    }
    if (relief != ZQ_RELIEF_FLAT) {
	EnsureShadows(b, win);
    }
    GC top, bottom;
    switch (relief) {
    case ZQ_RELIEF_FLAT: top = bottom = b->bgGC; break;
    case ZQ_RELIEF_RAISED: top = bottom = topBevel ? b->lightGC : b->darkGC; break;
    case ZQ_RELIEF_SUNKEN: top = bottom = topBevel ? b->darkGC : b->lightGC; break;
    case ZQ_RELIEF_GROOVE:
	top = b->darkGC;
	bottom = b->lightGC;
	break;
    case ZQ_RELIEF_RIDGE:
	top = b->lightGC;
	bottom = b->darkGC;
	break;
    default: return;
    }
    long long halfway = y + static_cast<long long>(height / 2);
    if (!topBevel && (height & 1)) {
	halfway++;
    }
    BevelRows rows{win, drawable, x, y, width, height, leftIn != 0, rightIn != 0};
    rows.Draw(top, y, halfway);
    rows.Draw(bottom, halfway, y + static_cast<long long>(height));
}

} // extern "C"
