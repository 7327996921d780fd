/*
 * visuals.cc --
 *
 *	Visual and colormap specifications: parsing "-visual" and "-colormap"
 *	values, choosing among a screen's visuals, and the reference-counted
 *	colormaps the toolkit creates, kept per display.
 */

#include "display_caches.h"

#include "errors.h"
#include "display.h"

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

namespace {

struct VisualClassWord {
    std::string_view word;
    int visualClass; /* -1: any class. */
    size_t minLength;
};

/* Tried in this order; the first word the name is a prefix of wins. */
constexpr VisualClassWord classWords[] = {
	{"best", -1, 1},
	{"directcolor", DirectColor, 2},
	{"grayscale", GrayScale, 1},
	{"greyscale", GrayScale, 1},
	{"pseudocolor", PseudoColor, 1},
	{"staticcolor", StaticColor, 7},
	{"staticgray", StaticGray, 7},
	{"staticgrey", StaticGray, 7},
	{"truecolor", TrueColor, 1},
};

constexpr int kAnyDepth = 10000;

/* How much a class is preferred, plus one for the screen's default visual. */
int Score(const XVisualInfo &info, Screen *screen)
{
    int score = 0;
    switch (info.c_class) {
    case StaticGray:
    case GrayScale: score = 1; break;
    case StaticColor: score = 3; break;
    case PseudoColor: score = 7; break;
    case TrueColor:
    case DirectColor: score = 5; break;
    }
    return score + (info.visual == DefaultVisualOfScreen(screen) ? 1 : 0);
}

/*
 * Keeps the deepest candidate while the desired depth is not reached, the
 * shallowest that still reaches it otherwise, and at equal depth the one
 * with the higher score (ties keep the earlier).
 */
const XVisualInfo *ChooseVisual(const XVisualInfo *candidates, int count,
	int desiredDepth, Screen *screen)
{
    const XVisualInfo *choice = &candidates[0];
    for (int i = 1; i < count; i++) {
	const XVisualInfo *c = &candidates[i];
	if (c->depth < choice->depth) {
	    if (c->depth >= desiredDepth) {
		choice = c;
	    }
	} else if (c->depth > choice->depth) {
	    if (choice->depth < desiredDepth) {
		choice = c;
	    }
	} else if (Score(*c, screen) > Score(*choice, screen)) {
	    choice = c;
	}
    }
    return choice;
}

ZqDisplay *KnownDisplay(Display *display, const char *panicMessage)
{
    ZqDisplay *dispPtr = ZqGetDisplay(display);
    if (dispPtr == nullptr) {
	Tcl_Panic("%s", panicMessage);
    }
    return dispPtr;
}

ZqColormapRec *FindColormap(ZqDisplay *dispPtr, Colormap colormap)
{
    for (ZqColormapRec *c = dispPtr->colormaps; c; c = c->next) {
	if (c->colormap == colormap) {
	    return c;
	}
    }
    return nullptr;
}

/* Creates a colormap without cells on the screen's root and records it. */
Colormap NewColormap(Zq_Window *win, Visual *visual, bool shareable)
{
    Colormap colormap = XCreateColormap(win->display,
	    RootWindow(win->display, win->screenNum), visual, AllocNone);
    auto *rec = static_cast<ZqColormapRec *>(Tcl_Alloc(sizeof(ZqColormapRec)));
    rec->colormap = colormap;
    rec->visual = visual;
    rec->refCount = 1;
    rec->shareable = shareable ? 1 : 0;
    rec->next = win->dispPtr->colormaps;
    win->dispPtr->colormaps = rec;
    return colormap;
}

/* A colormap for a visual of the window's screen, holding a reference. */
Colormap ColormapForVisual(Zq_Window *win, Visual *visual)
{
    Screen *screen = Zq_Screen(win);
    if (visual == DefaultVisualOfScreen(screen)) {
	return DefaultColormapOfScreen(screen);
    }
    for (ZqColormapRec *c = win->dispPtr->colormaps; c; c = c->next) {
	if (c->shareable && c->visual == visual) {
	    c->refCount++;
	    return c->colormap;
	}
    }
    return NewColormap(win, visual, true);
}

void UnknownVisualName(Tcl_Interp *interp, const char *string)
{
    std::string message = "unknown or ambiguous visual name \"";
    message.append(string).append("\": class must be ");
    for (const auto &w : classWords) {
	message.append(w.word).append(", ");
    }
    message.append("or default");
    ZqSetError(interp, {"ZQ", "LOOKUP", "VISUAL", string}, "%s", message.c_str());
}

/*
 * Reads "class ?depth?" into a template. Returns false with a message in
 * interp when the class word or the depth is bad.
 */
bool ParseClassAndDepth(Tcl_Interp *interp, const char *string,
	XVisualInfo &tmpl, long &mask, int &desiredDepth)
{
    size_t length = 0;
    while (string[length] && !std::isspace(static_cast<unsigned char>(string[length]))
	    && !std::isdigit(static_cast<unsigned char>(string[length]))) {
	length++;
    }
    std::string_view word(string, length);
    const VisualClassWord *match = nullptr;
    for (const auto &w : classWords) {
	if (length >= w.minLength && length <= w.word.size()
		&& w.word.substr(0, length) == word) {
	    match = &w;
	    break;
	}
    }
    if (match == nullptr) {
	UnknownVisualName(interp, string);
	return false;
    }
    if (match->visualClass != -1) {
	tmpl.c_class = match->visualClass;
	mask |= VisualClassMask;
    }
    const char *rest = string + length;
    while (std::isspace(static_cast<unsigned char>(*rest))) {
	rest++;
    }
    desiredDepth = kAnyDepth;
    return *rest == '\0' || Tcl_GetInt(interp, rest, &desiredDepth) == TCL_OK;
}

/* Fills a template that matches another screen's visual in every property. */
void MatchOtherVisual(const Zq_Window *other, XVisualInfo &tmpl, long &mask)
{
    const Visual *v = other->visual;
    tmpl.c_class = v->c_class;
    tmpl.depth = other->depth;
    tmpl.red_mask = v->red_mask;
    tmpl.green_mask = v->green_mask;
    tmpl.blue_mask = v->blue_mask;
    tmpl.colormap_size = v->map_entries;
    tmpl.bits_per_rgb = v->bits_per_rgb;
    mask |= VisualClassMask | VisualDepthMask | VisualRedMaskMask
	    | VisualGreenMaskMask | VisualBlueMaskMask | VisualColormapSizeMask
	    | VisualBitsPerRGBMask;
}

bool IsDefaultWord(const char *string)
{
    size_t length = std::strlen(string);
    return length == 0 || (length >= 2 && std::strncmp(string, "default", length) == 0 && length <= 7);
}

} // namespace

extern "C" {

/*
 * The visual named by a specification, and its depth. With colormapPtr a
 * colormap for the visual comes back too, holding a reference that the
 * caller drops with Zq_FreeColormap. Null with a message on error.
 */
Visual *Zq_GetVisual(Tcl_Interp *interp, Zq_Window *win, const char *string,
	int *depthPtr, Colormap *colormapPtr)
{
    Screen *screen = Zq_Screen(win);
    if (IsDefaultWord(string)) {
	*depthPtr = DefaultDepthOfScreen(screen);
	if (colormapPtr) {
	    *colormapPtr = DefaultColormapOfScreen(screen);
	}
	return DefaultVisualOfScreen(screen);
    }
    XVisualInfo tmpl{};
    tmpl.screen = win->screenNum;
    long mask = VisualScreenMask;
    int desiredDepth = kAnyDepth;
    if (string[0] == '.') {
	Zq_Window *other = Zq_NameToWindow(interp, string, win);
	if (other == nullptr) {
	    return nullptr;
	}
	if (other->display == win->display && other->screenNum == win->screenNum) {
	    *depthPtr = other->depth;
	    if (colormapPtr) {
		*colormapPtr = other->atts.colormap;
		if (ZqColormapRec *rec = FindColormap(win->dispPtr, *colormapPtr)) {
		    rec->refCount++;
		}
	    }
	    return other->visual;
	}
	MatchOtherVisual(other, tmpl, mask);
    } else if (std::isdigit(static_cast<unsigned char>(string[0]))) {
	int id = 0;
	if (Tcl_GetInt(nullptr, string, &id) != TCL_OK) {
	    ZqSetError(interp, {"ZQ", "VALUE", "VISUALID"},
		    "bad X identifier for visual: \"%s\"", string);
	    return nullptr;
	}
	tmpl.visualid = static_cast<VisualID>(static_cast<unsigned int>(id));
	mask |= VisualIDMask;
    } else if (!ParseClassAndDepth(interp, string, tmpl, mask, desiredDepth)) {
	return nullptr;
    }

    int count = 0;
    XVisualInfo *candidates = XGetVisualInfo(win->display, mask, &tmpl, &count);
    if (candidates == nullptr || count == 0) {
	if (candidates) {
	    XFree(candidates);
	}
	ZqSetError(interp, {"ZQ", "VISUAL", "INAPPROPRIATE"},
		"couldn't find an appropriate visual");
	return nullptr;
    }
    const XVisualInfo *choice = ChooseVisual(candidates, count, desiredDepth, screen);
    Visual *visual = choice->visual;
    *depthPtr = choice->depth;
    XFree(candidates);
    if (colormapPtr) {
	*colormapPtr = ColormapForVisual(win, visual);
    }
    return visual;
}

/*
 * A colormap for the window: a new one ("new"), or the one of another
 * window of the same screen and visual. Holds a reference; None on error.
 */
Colormap Zq_GetColormap(Tcl_Interp *interp, Zq_Window *win, const char *string)
{
    if (std::strcmp(string, "new") == 0) {
	return NewColormap(win, win->visual, false);
    }
    Zq_Window *other = Zq_NameToWindow(interp, string, win);
    if (other == nullptr) {
	return None;
    }
    if (other->display != win->display || other->screenNum != win->screenNum) {
	ZqSetError(interp, {"ZQ", "COLORMAP", "SCREEN"},
		"can't use colormap for %s: not on same screen", string);
	return None;
    }
    if (other->visual != win->visual) {
	ZqSetError(interp, {"ZQ", "COLORMAP", "INCOMPATIBLE"},
		"can't use colormap for %s: incompatible visuals", string);
	return None;
    }
    Colormap colormap = other->atts.colormap;
    for (ZqColormapRec *c = win->dispPtr->colormaps; c; c = c->next) {
	if (c->colormap == colormap) {
	    c->refCount++;
	}
    }
    return colormap;
}

/* Drops a reference; the last one frees a colormap the toolkit made. */
void Zq_FreeColormap(Display *display, Colormap colormap)
{
    ZqDisplay *dispPtr = KnownDisplay(display, "unknown display passed to Zq_FreeColormap");
    for (ZqColormapRec **link = &dispPtr->colormaps; *link; link = &(*link)->next) {
	ZqColormapRec *rec = *link;
	if (rec->colormap != colormap) {
	    continue;
	}
	if (--rec->refCount == 0) {
	    XFreeColormap(display, colormap);
	    *link = rec->next;
	    Tcl_Free(rec);
	}
	return;
    }
}

void Zq_PreserveColormap(Display *display, Colormap colormap)
{
    ZqDisplay *dispPtr = KnownDisplay(display,
	    "unknown display passed to Zq_PreserveColormap");
    if (ZqColormapRec *rec = FindColormap(dispPtr, colormap)) {
	rec->refCount++;
    }
}

void ZqFreeColormapRecords(ZqDisplay *dispPtr)
{
    while (ZqColormapRec *rec = dispPtr->colormaps) {
	dispPtr->colormaps = rec->next;
	Tcl_Free(rec);
    }
}

} // extern "C"
