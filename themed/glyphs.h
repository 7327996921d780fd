/*
 * glyphs.h --
 *
 *	Glyph images of the themed set: arrows, chevrons, indicators and the
 *	default slider, rasterised once from built-in SVG text into photo
 *	images whose names carry everything that decides their pixels.
 */

#ifndef ZQS_GLYPHS_H
#define ZQS_GLYPHS_H

#include "zqs.h"

/* Arrow directions 0-3 are filled arrows, 4-7 chevrons. */
enum ArrowDirection {
    ARROW_UP,
    ARROW_DOWN,
    ARROW_LEFT,
    ARROW_RIGHT,
    CHEVRON_UP,
    CHEVRON_DOWN,
    CHEVRON_LEFT,
    CHEVRON_RIGHT
};

/* Arrow sizes beyond this make no glyph. */
#define ZQS_MAX_ARROW_SIZE 1024

/* The pixel size of an arrow or chevron of size n at the window's scaling. */
ZQ_EXTERN void ZqsArrowSize(int n, int direction, Zq_Window *win, int *widthPtr, int *heightPtr);

/*
 * Each builder returns an instance of the glyph for the window, which the
 * caller draws and frees in the same draw call, or null when the glyph
 * could not be made (reported as a background error).
 */
ZQ_EXTERN Zq_Image ZqsArrowImage(int n, int direction, const XColor *color, Zq_Window *win);
ZQ_EXTERN Zq_Image ZqsChevronImage(int n, int direction, const XColor *color, Zq_Window *win);

/* Kinds of the default theme's indicators. */
enum {
    ZQS_INDICATOR_OFF = 0,
    ZQS_INDICATOR_SELECTED = 1,
    ZQS_INDICATOR_ALTERNATE = 2
};

ZQ_EXTERN Zq_Image ZqsDefaultIndicatorImage(Zq_Window *win, int width, int radio, int kind,
	const XColor *background, const XColor *foreground, const XColor *border);
ZQ_EXTERN Zq_Image ZqsAltIndicatorImage(Zq_Window *win, int width, int radio, int selected,
	const XColor *shade, const XColor *indicator, const XColor *border,
	const XColor *background, const XColor *foreground);
ZQ_EXTERN Zq_Image ZqsClamIndicatorImage(Zq_Window *win, int width, int radio, int selected,
	const XColor *upper, const XColor *lower, const XColor *background,
	const XColor *foreground);
ZQ_EXTERN Zq_Image ZqsDefaultSliderImage(Zq_Window *win, int size, const XColor *inner,
	const XColor *outer, const XColor *border);

#ifdef __cplusplus
#include <functional>
#include <string>
#include <vector>

/*
 * Making a glyph runs "image create photo", a command any script may
 * redefine, so it may destroy the widget being drawn. While a scope of this
 * type lives on the thread (a widget's redisplay), a glyph that does not
 * exist yet is not made: it is noted and drawn as nothing, and the scope's
 * owner makes the noted glyphs once the drawing is over, then draws again.
 */
class ZqsGlyphDeferral {
public:
    ZqsGlyphDeferral();
    ~ZqsGlyphDeferral();
    ZqsGlyphDeferral(const ZqsGlyphDeferral &) = delete;
    ZqsGlyphDeferral &operator=(const ZqsGlyphDeferral &) = delete;

    /* The innermost scope of the thread, or null. */
    static ZqsGlyphDeferral *Current();
    /* How many glyphs the innermost scope noted so far (0 without one). */
    static size_t NotedNow();

    void Note(const std::string &name, std::string svg);
    size_t Count() const { return noted_.size(); }
    /*
     * Makes the noted glyphs in the interpreter, which the caller holds;
     * before each one, stops when keepGoing answers false (the scripts run
     * meanwhile took away what the caller draws) or the interpreter is
     * being deleted. Failures go to the background error handler.
     */
    void MakeNoted(Tcl_Interp *interp, const std::function<bool()> &keepGoing);

private:
    struct Noted {
	std::string name;
	std::string svg;
    };
    std::vector<Noted> noted_;
    ZqsGlyphDeferral *outer_;
};
#endif

#endif
