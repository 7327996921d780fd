/*
 * border_x11.cc --
 *
 *	The X11 half of 3-D borders: the record with its solid GC, the shadow
 *	colours (or stipples where colours are scarce) and the vertical and
 *	horizontal bevels every frame is drawn from.
 */

#include "../resources/border.h"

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

void Fill(Zq_Window *win, Drawable d, GC gc, int x, int y, int width, int height)
{
    XFillRectangle(win->display, d, gc, x, y, static_cast<unsigned>(width),
	    static_cast<unsigned>(height));
}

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
	Fill(win, drawable, second, x + half, y, width - half, height);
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
    int x1 = leftIn ? x : x + height;
    int x2 = rightIn ? x + width : x + width - height;
    int halfway = y + height / 2;
    if (!topBevel && (height & 1)) {
	halfway++;
    }
    for (int row = y; row < y + height; row++) {
	x1 = std::max(x1, -32767);
	x2 = std::min(x2, 32767);
	if (x1 < x2) {
	    Fill(win, drawable, row < halfway ? top : bottom, x1, row, x2 - x1, 1);
	}
	x1 += leftIn ? 1 : -1;
	x2 += rightIn ? -1 : 1;
    }
}

} // extern "C"
