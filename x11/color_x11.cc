/*
 * color_x11.cc --
 *
 *	The X11 half of colours: parsing names before the server sees them,
 *	allocating cells, the closest-colour search in full colormaps and the
 *	list of stressed colormaps.
 */

#include "../core/errors.h"
#include "../resources/color.h"
#include "../resources/truecolor.h"

#include <cctype>
#include <cstring>
#include <string>
#include <unordered_map>

namespace {

/*
 * Names whose values differ from the server's colour database, indexed by
 * first letter: each slot holds the rest of the name and then its value.
 */
const char *const overrideTable[] = {
	/* a */ "qua\0#0000ffffffff",
	/* b */ nullptr,
	/* c */ "rimson\0#dcdc14143c3c",
	/* d */ nullptr,
	/* e */ nullptr,
	/* f */ "uchsia\0#ffff0000ffff",
	/* g */ "reen\0#000080800000",
	/* h */ nullptr,
	/* i */ "ndigo\0#4b4b00008282",
	/* j */ nullptr,
	/* k */ nullptr,
	/* l */ "ime\0#0000ffff0000",
	/* m */ "aroon\0#808000000000",
	/* n */ nullptr,
	/* o */ "live\0#808080800000",
	/* p */ "urple\0#808000008080",
	/* q */ nullptr,
	/* r */ nullptr,
	/* s */ "ilver\0#c0c0c0c0c0c0",
	/* t */ "eal\0#000080808080",
};

constexpr size_t kMaxNameLength = 100;

/* The override value of a name, or NULL. */
const char *OverrideValue(const char *name)
{
    int first = std::tolower(static_cast<unsigned char>(name[0]));
    if (first < 'a' || first > 't') {
	return nullptr;
    }
    const char *slot = overrideTable[first - 'a'];
    if (slot == nullptr || strcasecmp(slot, name + 1) != 0) {
	return nullptr;
    }
    return slot + std::strlen(slot) + 1;
}

bool IsGray(const char *name)
{
    return strcasecmp(name, "gray") == 0 || strcasecmp(name, "grey") == 0;
}

/*
 * The value of black or white, which every colour database gives alike,
 * or NULL: parsed here, the commonest names cost no round trip (nor, for
 * the first name looked up, the set-up of Xlib's colour management).
 */
const char *FixedNameValue(const char *name)
{
    if (strcasecmp(name, "black") == 0) {
	return "#000000000000";
    }
    return strcasecmp(name, "white") == 0 ? "#ffffffffffff" : nullptr;
}

/* Widens #rgb, #rrggbb and #rrrgggbbb to the 12-digit form; false if bad. */
bool WidenHex(const char *name, std::string &out)
{
    size_t digits = std::strlen(name + 1);
    if (digits != 3 && digits != 6 && digits != 9 && digits != 12) {
	return false;
    }
    size_t per = digits / 3;
    out = "#";
    for (int channel = 0; channel < 3; channel++) {
	const char *p = name + 1 + channel * per;
	switch (per) {
	case 1: out.append(4, p[0]); break;
	case 2:
	    out.append(p, 2);
	    out.append(p, 2);
	    break;
	case 3:
	    out.append(p, 3);
	    out.push_back(p[0]);
	    break;
	default: out.append(p, 4); break;
	}
    }
    return true;
}

/* Whether the toolkit parses the name itself rather than the server. */
bool ParsedHere(const char *name)
{
    return name[0] == '#' || IsGray(name) || OverrideValue(name) != nullptr
	    || FixedNameValue(name) != nullptr;
}

ZqStressedCmap *FindStressed(ZqDisplay *dispPtr, Colormap colormap)
{
    for (ZqStressedCmap *s = dispPtr->stressedColormaps; s; s = s->nextPtr) {
	if (s->colormap == colormap) {
	    return s;
	}
    }
    return nullptr;
}

/* Takes a colormap off the display's stressed list. */
void DeleteStressedCmap(ZqDisplay *dispPtr, Colormap colormap)
{
    ZqStressedCmap **link = &dispPtr->stressedColormaps;
    while (*link) {
	ZqStressedCmap *s = *link;
	if (s->colormap == colormap) {
	    *link = s->nextPtr;
	    Tcl_Free(s->colorPtr);
	    Tcl_Free(s);
	    return;
	}
	link = &s->nextPtr;
    }
}

/* Makes the stressed record of a colormap from the server's cells. */
ZqStressedCmap *MakeStressed(Zq_Window *win, Colormap colormap)
{
    XVisualInfo templ;
    templ.visualid = XVisualIDFromVisual(Zq_Visual(win));
    int count = 0;
    XVisualInfo *info = XGetVisualInfo(Zq_Display(win), VisualIDMask, &templ, &count);
    if (info == nullptr || count < 1) {
	Tcl_Panic("FindClosestColor couldn't lookup visual");
    }
    int cells = info->colormap_size;
    XFree(info);
    auto *s = static_cast<ZqStressedCmap *>(Tcl_Alloc(sizeof(ZqStressedCmap)));
    s->colormap = colormap;
    s->numColors = cells;
    s->colorPtr = static_cast<XColor *>(Tcl_Alloc(sizeof(XColor) * cells));
    for (int i = 0; i < cells; i++) {
	s->colorPtr[i].pixel = static_cast<unsigned long>(i);
    }
    XQueryColors(Zq_Display(win), colormap, s->colorPtr, cells);
    s->nextPtr = win->dispPtr->stressedColormaps;
    win->dispPtr->stressedColormaps = s;
    return s;
}

int ClosestCell(const ZqStressedCmap *s, const XColor *desired)
{
    double best = 1e30;
    int bestIndex = 0;
    for (int i = 0; i < s->numColors; i++) {
	double dr = 0.3 * (static_cast<double>(desired->red) - s->colorPtr[i].red);
	double dg = 0.61 * (static_cast<double>(desired->green) - s->colorPtr[i].green);
	double db = 0.11 * (static_cast<double>(desired->blue) - s->colorPtr[i].blue);
	double d = dr * dr + dg * dg + db * db;
	if (d < best) {
	    best = d;
	    bestIndex = i;
	}
    }
    return bestIndex;
}

/*
 * When no cell can be shared at all (every cell is another client's
 * private cell), the screen's black or white pixel stands in, whichever is
 * nearer in brightness; those pixels are never freed.
 */
void BlackOrWhite(Zq_Window *win, const XColor *desired, XColor *actual)
{
    double brightness = 0.3 * desired->red + 0.59 * desired->green + 0.11 * desired->blue;
    bool white = brightness >= 32768.0;
    Screen *screen = Zq_Screen(win);
    actual->pixel = white ? WhitePixelOfScreen(screen) : BlackPixelOfScreen(screen);
    actual->red = actual->green = actual->blue = white ? 65535 : 0;
    actual->flags = DoRed | DoGreen | DoBlue;
}

/* Allocates the existing cell nearest to the desired colour. */
void FindClosestColor(Zq_Window *win, const XColor *desired, XColor *actual)
{
    Colormap colormap = Zq_Colormap(win);
    ZqStressedCmap *s = FindStressed(win->dispPtr, colormap);
    if (s == nullptr) {
	s = MakeStressed(win, colormap);
    }
    XColor want = *desired;
    while (s->numColors > 0) {
	int i = ClosestCell(s, &want);
	if (XAllocColor(Zq_Display(win), colormap, &s->colorPtr[i])) {
	    *actual = s->colorPtr[i];
	    return;
	}
	s->colorPtr[i] = s->colorPtr[s->numColors - 1];
	s->numColors--;
    }
    BlackOrWhite(win, &want, actual);
}

ZqColor *NewRecord(const XColor &color)
{
    auto *c = static_cast<ZqColor *>(Tcl_Alloc(sizeof(ZqColor)));
    std::memset(c, 0, sizeof(ZqColor));
    c->color = color;
    return c;
}

/*
 * Frees one cell with every X error of the request swallowed (a pixel
 * freed twice, a colormap already gone), without a round trip.
 */
void FreePixelQuietly(Display *display, Colormap colormap, unsigned long pixel)
{
    ZqXErrorScope swallow(display);
    XFreeColors(display, colormap, &pixel, 1, 0);
}

/*
 * The exact colours of the names the server's colour database has given
 * this display, so that a name asked for again on a TrueColor visual costs
 * no round trip. Dropped when the display closes.
 */
using NamedColors = std::unordered_map<std::string, XColor>;
std::unordered_map<Display *, NamedColors> &NamedColorCache()
{
    thread_local std::unordered_map<Display *, NamedColors> cache;
    return cache;
}

/* The exact colour of a name from the server (once per display). */
bool LookupNamedColor(Display *display, Colormap colormap, const char *name, XColor *exact)
{
    NamedColors &names = NamedColorCache()[display];
    auto found = names.find(name);
    if (found != names.end()) {
	*exact = found->second;
	return true;
    }
    XColor screen;
    if (!XLookupColor(display, colormap, name, exact, &screen)) {
	return false;
    }
    names.emplace(name, *exact);
    return true;
}

/* Allocates a colour cell, or computes the pixel on a TrueColor visual. */
Bool AllocColor(Zq_Window *win, Colormap colormap, XColor *color)
{
    if (ZqComputesPixels(win->visual) && colormap == Zq_Colormap(win)) {
	ZqComputePixel(win->visual, color);
	return True;
    }
    return XAllocColor(Zq_Display(win), colormap, color);
}

} // namespace

extern "C" {

Status ZqParseColor(Display *display, Colormap colormap, const char *name,
	XColor *colorPtr)
{
    std::string spec;
    if (name[0] == '#') {
	if (!WidenHex(name, spec)) {
	    return 0;
	}
    } else if (IsGray(name)) {
	spec = "#808080808080";
    } else if (const char *value = OverrideValue(name)) {
	spec = value;
    } else if (const char *fixed = FixedNameValue(name)) {
	spec = fixed;
    } else if (std::strlen(name) >= kMaxNameLength) {
	return 0;
    } else {
	spec = name;
    }
    return XParseColor(display, colormap, spec.c_str(), colorPtr);
}

int ZqpCmapStressed(Zq_Window *win, Colormap colormap)
{
    return FindStressed(win->dispPtr, colormap) != nullptr;
}

void ZqFreeStressedColormaps(ZqDisplay *dispPtr)
{
    NamedColorCache().erase(dispPtr->connection);
    while (dispPtr->stressedColormaps) {
	DeleteStressedCmap(dispPtr, dispPtr->stressedColormaps->colormap);
    }
}

ZqColor *ZqpGetColor(Zq_Window *win, const char *name)
{
    Display *display = Zq_Display(win);
    Colormap colormap = Zq_Colormap(win);
    XColor color;
    if (ParsedHere(name)) {
	if (!ZqParseColor(display, colormap, name, &color)) {
	    return nullptr;
	}
	XColor wanted = color;
	if (AllocColor(win, colormap, &color)) {
	    DeleteStressedCmap(win->dispPtr, colormap);
	} else {
	    FindClosestColor(win, &wanted, &color);
	}
	return NewRecord(color);
    }
    if (std::strlen(name) >= kMaxNameLength) {
	return nullptr;
    }
    if (ZqComputesPixels(win->visual) && colormap == Zq_Colormap(win)) {
	if (!LookupNamedColor(display, colormap, name, &color)) {
	    return nullptr;
	}
	/* The record keeps the exact colour and the pixel that shows it. */
	XColor shown = color;
	ZqComputePixel(win->visual, &shown);
	color.pixel = shown.pixel;
	return NewRecord(color);
    }
    XColor screenColor;
    if (XAllocNamedColor(display, colormap, name, &screenColor, &color)) {
	DeleteStressedCmap(win->dispPtr, colormap);
	color.pixel = screenColor.pixel;
    } else {
	if (!XLookupColor(display, colormap, name, &color, &screenColor)) {
	    return nullptr;
	}
	FindClosestColor(win, &screenColor, &color);
    }
    return NewRecord(color);
}

ZqColor *ZqpGetColorByValue(Zq_Window *win, const XColor *colorPtr)
{
    XColor color{};
    color.red = colorPtr->red;
    color.green = colorPtr->green;
    color.blue = colorPtr->blue;
    color.flags = DoRed | DoGreen | DoBlue;
    XColor wanted = color;
    if (AllocColor(win, Zq_Colormap(win), &color)) {
	DeleteStressedCmap(win->dispPtr, Zq_Colormap(win));
    } else {
	FindClosestColor(win, &wanted, &color);
    }
    return NewRecord(color);
}

void ZqpFreeColor(ZqColor *colorPtr)
{
    Screen *screen = colorPtr->screen;
    Display *display = DisplayOfScreen(screen);
    int visualClass = colorPtr->visual->c_class;
    unsigned long pixel = colorPtr->color.pixel;
    if (visualClass != StaticGray && visualClass != StaticColor && visualClass != TrueColor
	    && pixel != BlackPixelOfScreen(screen) && pixel != WhitePixelOfScreen(screen)) {
	FreePixelQuietly(display, colorPtr->colormap, pixel);
    }
    if (ZqDisplay *dispPtr = ZqGetDisplay(display)) {
	DeleteStressedCmap(dispPtr, colorPtr->colormap);
    }
}

} // extern "C"
