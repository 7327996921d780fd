/*
 * xft_font.cc --
 *
 *	The X11 half of fonts: fontconfig sorts the faces that match a request
 *	(best first, the rest serve as fallbacks for missing characters), Xft
 *	opens each face lazily, unrotated or rotated. Also lists families and
 *	reports the attributes of faces. Fontconfig's configuration is loaded
 *	on a thread of its own while the application starts.
 */

#include "xft_font.h"
#include "shaping_libraries.h"

#include "../core/display.h"
#include "../core/errors.h"
#include "../core/outside_text.h"
#include "../core/platform.h"
#include "../core/startup_task.h"
#include "../core/widget_utils.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <cstring>

namespace {

/*
 * Loading fontconfig's configuration (parsing every configuration file,
 * reading the font caches) is the largest single step of start-up and
 * needs nothing of the application: it runs on a thread started when the
 * library is loaded, so that it overlaps Tcl's own start-up and the
 * reading of the script library, and everything that asks fontconfig
 * waits for it first. Never freed: a detached thread may still use it
 * while the process exits.
 */
struct FontConfigLoad {
    std::mutex mutex; /* guards started */
    bool started = false;
    ZqStartupTask task;
};

FontConfigLoad &TheLoad()
{
    static auto *load = new FontConfigLoad;
    return *load;
}

/* Marks the load started; false when it was already. */
bool ClaimStart(FontConfigLoad &load)
{
    std::lock_guard<std::mutex> lock(load.mutex);
    return !std::exchange(load.started, true);
}

/* Waits for the load, or loads here when nothing started it. */
void WaitFontConfig()
{
    FontConfigLoad &load = TheLoad();
    if (ClaimStart(load)) {
	load.task.RunHere(FcInit);
    }
    load.task.Wait();
}

/* Tcl's exit runs this: the process never ends under a running load. */
void WaitFontConfigAtExit(void *)
{
    WaitFontConfig();
}

/* Starts the load on its own thread unless it started already. */
void StartLoad()
{
    FontConfigLoad &load = TheLoad();
    if (ClaimStart(load)) {
	load.task.Start(FcInit);
    }
}

/*
 * Runs as the library is loaded, before Tcl is set up (so it calls no Tcl
 * function): a process that exits without Tcl's exit still waits for the
 * load through the C library's exit handlers.
 */
__attribute__((constructor)) void StartLoadWithLibrary()
{
    StartLoad();
    std::atexit([] { WaitFontConfig(); });
}

} // namespace

void ZqpStartFontConfig()
{
    static std::once_flag exitHandler;
    std::call_once(exitHandler, [] { Tcl_CreateExitHandler(WaitFontConfigAtExit, nullptr); });
    StartLoad();
}

namespace {

/*
 * Counts the X errors of the requests made while it lives; the display is
 * synchronized before it answers, so every reply has arrived. The trap
 * synchronizes again when it ends only if requests were made (Requested)
 * since the last answer.
 */
class FontErrorTrap {
public:
    explicit FontErrorTrap(Display *display)
	: display_(display)
    {
	handler_ = Zq_CreateErrorHandler(display_, -1, -1, -1, CountError, &errors_);
    }
    ~FontErrorTrap()
    {
	if (!synced_) {
	    XSync(display_, False);
	}
	Zq_DeleteErrorHandler(handler_);
    }
    bool Seen()
    {
	XSync(display_, False);
	synced_ = true;
	return errors_ > 0;
    }
    void Requested() { synced_ = false; }
    FontErrorTrap(const FontErrorTrap &) = delete;
    FontErrorTrap &operator=(const FontErrorTrap &) = delete;

private:
    static int CountError(void *clientData, XErrorEvent *)
    {
	++*static_cast<int *>(clientData);
	return 0;
    }
    Display *display_;
    Zq_ErrorHandler handler_;
    int errors_ = 0;
    bool synced_ = false;
};

/*
 * The server font that every font of the display names in the GCs that
 * draw its text (the glyphs are drawn by Xft): "fixed", loaded once per
 * display and checked with one round trip; None when the server has none.
 */
Font DisplayServerFont(Zq_Window *win)
{
    ZqDisplay *dispPtr = win->dispPtr;
    if (dispPtr->fixedFont != None) {
	return dispPtr->fixedFont;
    }
    FontErrorTrap trap(win->display);
    Font font = XLoadFont(win->display, "fixed");
    if (trap.Seen()) {
	/* Unloading the bad id only adds an error, caught here too. */
	XUnloadFont(win->display, font);
	trap.Requested();
	return None;
    }
    dispPtr->fixedFont = font;
    return font;
}

double PatternSize(FcPattern *pattern)
{
    double size = 12.0;
    if (FcPatternGetDouble(pattern, FC_SIZE, 0, &size) != FcResultMatch) {
	size = 12.0;
    }
    return size;
}

XftFont *OpenFallback(ZqXftFont *fontPtr, const char *family, const FcMatrix *matrix)
{
    FcPattern *p = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, family,
	    FC_SIZE, FcTypeDouble, PatternSize(fontPtr->pattern), nullptr);
    if (p == nullptr) {
	return nullptr;
    }
    if (matrix) {
	FcPatternAddMatrix(p, FC_MATRIX, matrix);
    }
    FcResult result = FcResultNoMatch;
    FcPattern *match = XftFontMatch(fontPtr->display, fontPtr->screenNumber, p, &result);
    FcPatternDestroy(p);
    if (match == nullptr) {
	return nullptr;
    }
    XftFont *xf = XftFontOpenPattern(fontPtr->display, match);
    if (xf == nullptr) {
	FcPatternDestroy(match);
    }
    return xf;
}

/* Opens the face's source combined with the font's pattern; owns nothing. */
XftFont *OpenPrepared(ZqXftFont *fontPtr, int index, const FcMatrix *matrix)
{
    FcPattern *prepared = FcFontRenderPrepare(nullptr, fontPtr->pattern,
	    fontPtr->faces[index].source);
    if (prepared == nullptr) {
	return nullptr;
    }
    if (matrix) {
	FcPatternDel(prepared, FC_MATRIX);
	FcPatternAddMatrix(prepared, FC_MATRIX, matrix);
    }
    XftFont *xf = XftFontOpenPattern(fontPtr->display, prepared);
    if (xf == nullptr) {
	FcPatternDestroy(prepared);
    }
    return xf;
}

void CloseXftFont(Display *display, XftFont *xf)
{
    if (xf) {
	std::lock_guard<std::mutex> lock(ZqXftMutex());
	XftFontClose(display, xf);
    }
}

/*
 * Releases everything the platform half made for the record. Once the
 * display is closed its fonts went with it: only our own memory is freed.
 */
void ReleaseFontResources(ZqXftFont *fontPtr)
{
    Display *display = fontPtr->display;
    if (display && ZqGetDisplay(display) == nullptr) {
	for (int i = 0; i < fontPtr->faceCount; i++) {
	    fontPtr->faces[i].rotatedFont = nullptr;
	    fontPtr->faces[i].unrotatedFont = nullptr;
	}
    }
    for (int i = 0; i < fontPtr->faceCount; i++) {
	ZqXftFace &face = fontPtr->faces[i];
	CloseXftFont(display, face.rotatedFont);
	CloseXftFont(display, face.unrotatedFont);
	if (face.hbReady) {
	    /* The objects exist, so the library is loaded. */
	    const ZqHarfBuzz *hb = ZqHarfBuzzCalls();
	    hb->fontDestroy(face.hbFont);
	    hb->faceDestroy(face.hbFace);
	    hb->blobDestroy(face.hbBlob);
	}
	if (face.charset) FcCharSetDestroy(face.charset);
    }
    Tcl_Free(fontPtr->faces);
    fontPtr->faces = nullptr;
    fontPtr->faceCount = 0;
    if (fontPtr->pattern) FcPatternDestroy(fontPtr->pattern);
    fontPtr->pattern = nullptr;
    /* The server font is the display's (DisplayServerFont). */
    fontPtr->font.serverFont = None;
    if (fontPtr->fontSet) FcFontSetDestroy(fontPtr->fontSet);
    fontPtr->fontSet = nullptr;
    if (fontPtr->shaping) {
	if (fontPtr->shaping->buffer) ZqHarfBuzzCalls()->bufferDestroy(fontPtr->shaping->buffer);
	delete fontPtr->shaping;
	fontPtr->shaping = nullptr;
    }
    Tcl_Free(fontPtr->advanceCache);
    fontPtr->advanceCache = nullptr;
    /* Bound to no drawable and holding no clip between draws, the draw
     * object is freed without a request, even after its display closed. */
    if (fontPtr->draw) XftDrawDestroy(fontPtr->draw);
    fontPtr->draw = nullptr;
    if (fontPtr->drawGlyphs) Tcl_Free(fontPtr->drawGlyphs);
    fontPtr->drawGlyphs = nullptr;
}

void BuildFaces(ZqXftFont *fontPtr)
{
    FcFontSet *set = fontPtr->fontSet;
    fontPtr->faceCount = set->nfont;
    fontPtr->faces = static_cast<ZqXftFace *>(
	    Tcl_Alloc(sizeof(ZqXftFace) * static_cast<size_t>(set->nfont)));
    std::memset(fontPtr->faces, 0, sizeof(ZqXftFace) * static_cast<size_t>(set->nfont));
    for (int i = 0; i < set->nfont; i++) {
	ZqXftFace &face = fontPtr->faces[i];
	face.source = set->fonts[i];
	FcCharSet *cs = nullptr;
	if (FcPatternGetCharSet(face.source, FC_CHARSET, 0, &cs) == FcResultMatch) {
	    face.charset = FcCharSetCopy(cs);
	}
    }
}

void ResetCaches(ZqXftFont *fontPtr)
{
    fontPtr->shaping = new ZqShapeContext; /* Its buffer comes with the first shaping. */
    for (ZqFaceCacheEntry &e : fontPtr->faceCache) {
	e.codePoint = 0xFFFFFFFFu;
	e.face = 0;
    }
    fontPtr->advanceCache = static_cast<int16_t *>(
	    Tcl_Alloc(sizeof(int16_t) * kZqAdvanceCacheSize));
    std::memset(fontPtr->advanceCache, 0xFF, sizeof(int16_t) * kZqAdvanceCacheSize);
}

/* The underline values from the width of "I", as the platform sees them. */
void PlatformUnderline(ZqXftFont *fontPtr)
{
    ZqFont &head = fontPtr->font;
    int descent = head.metrics.descent;
    head.underlineOffset = descent / 2;
    int width = 0;
    Zq_MeasureCharsInContext(&head, "I", 1, 0, 1, -1, 0, &width);
    head.underlineThickness = width < 3 ? 1 : width / 3;
    if (head.underlineOffset + head.underlineThickness > descent) {
	head.underlineThickness = descent - head.underlineOffset;
	if (head.underlineThickness == 0) {
	    head.underlineOffset -= 1;
	    head.underlineThickness = 1;
	}
    }
}

/*
 * Glyphs travel to the server as one image each: a face whose glyphs would
 * not fit a request (or would take seconds and hundreds of megabytes to
 * render) is opened at the largest size that does. Sizes in points.
 */
constexpr double kMaxFontPixels = 1000.0;

void ClampPatternSize(FcPattern *pattern, int dpi)
{
    double size;
    if (FcPatternGetDouble(pattern, FC_SIZE, 0, &size) != FcResultMatch || dpi <= 0) {
	return;
    }
    double largest = kMaxFontPixels * 72.0 / dpi;
    if (!(size <= largest)) {
	FcPatternDel(pattern, FC_SIZE);
	FcPatternAddDouble(pattern, FC_SIZE, largest);
    }
}

/*
 * Fills a fresh record from the sorted set of the pattern: opens face 0,
 * reads its attributes and metrics. Returns false (resources released)
 * on failure. Owns the pattern from here on.
 */
bool FillFont(Zq_Window *win, FcPattern *pattern, ZqXftFont *fontPtr)
{
    fontPtr->pattern = pattern;
    fontPtr->display = win->display;
    fontPtr->screenNumber = win->screenNum;
    fontPtr->colormap = Zq_Colormap(win);
    fontPtr->visual = win->visual;
    fontPtr->colorCount = 0;
    fontPtr->colorHead = -1;

    int dpi = static_cast<int>(std::lround(96.0 * ZqGetScreenScaling(win)));
    FcPatternDel(pattern, FC_PIXEL_SIZE);
    FcPatternDel(pattern, FC_DPI);
    FcPatternAddDouble(pattern, FC_DPI, dpi);
    ClampPatternSize(pattern, dpi);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    ZqpPrepareFonts(win->dispPtr);
    XftDefaultSubstitute(win->display, win->screenNum, pattern);
    if (!ZqpBlendsColour(win->visual)) {
	/* Glyphs are drawn through a bitmap there: hinted mono shapes read best. */
	FcPatternDel(pattern, FC_ANTIALIAS);
	FcPatternAddBool(pattern, FC_ANTIALIAS, FcFalse);
    }
    FcResult result;
    fontPtr->fontSet = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
    if (fontPtr->fontSet == nullptr || fontPtr->fontSet->nfont == 0) {
	ReleaseFontResources(fontPtr);
	return false;
    }
    BuildFaces(fontPtr);
    ResetCaches(fontPtr);

    XftFont *face0;
    {
	/* Opening a face sends no request that can fail (glyph sets come
	 * with the first glyphs drawn): a late error is only kept away. */
	ZqXErrorScope guard(win->display);
	face0 = ZqpOpenFace(fontPtr, 0, 0.0);
    }
    if (face0 != nullptr) {
	fontPtr->font.serverFont = DisplayServerFont(win);
    }
    if (face0 == nullptr || fontPtr->font.serverFont == None) {
	ReleaseFontResources(fontPtr);
	return false;
    }
    ZqpGetFaceAttributes(win, face0, &fontPtr->font.attributes);
    int spacing = 0;
    fontPtr->font.metrics.fixedPitch =
	    FcPatternGetInteger(fontPtr->faces[0].source, FC_SPACING, 0, &spacing)
		    == FcResultMatch
	    && spacing != 0;
    fontPtr->font.metrics.ascent = face0->ascent;
    fontPtr->font.metrics.descent = face0->descent;
    fontPtr->font.metrics.widest = face0->max_advance_width;
    PlatformUnderline(fontPtr);
    return true;
}

/* The platform fields that re-creation in place replaces. */
void MovePlatformState(ZqXftFont *to, ZqXftFont *from)
{
    to->faces = from->faces;
    to->faceCount = from->faceCount;
    to->fontSet = from->fontSet;
    to->pattern = from->pattern;
    to->display = from->display;
    to->screenNumber = from->screenNumber;
    to->colormap = from->colormap;
    to->visual = from->visual;
    to->colorCount = 0;
    to->colorHead = -1;
    to->shaping = from->shaping;
    std::memcpy(to->faceCache, from->faceCache, sizeof(to->faceCache));
    to->advanceCache = from->advanceCache;
    to->font.serverFont = from->font.serverFont;
    to->font.attributes = from->font.attributes;
    to->font.metrics = from->font.metrics;
    to->font.underlineOffset = from->font.underlineOffset;
    to->font.underlineThickness = from->font.underlineThickness;
}

ZqXftFont *NewRecord()
{
    auto *fontPtr = static_cast<ZqXftFont *>(Tcl_Alloc(sizeof(ZqXftFont)));
    std::memset(static_cast<void *>(fontPtr), 0, sizeof(ZqXftFont));
    return fontPtr;
}

/*
 * Makes the platform font from the pattern (owned from here on). With an
 * existing record the new state replaces the old one only on success.
 */
/* A serial no font opening had before (see ZqFont). */
unsigned long NextFontSerial()
{
    static std::atomic<unsigned long> last{0};
    return ++last;
}

ZqXftFont *InitFont(Zq_Window *win, FcPattern *pattern, ZqXftFont *existing)
{
    ZqXftFont *fresh = NewRecord();
    if (!FillFont(win, pattern, fresh)) {
	Tcl_Free(fresh);
	return nullptr;
    }
    if (existing == nullptr) {
	fresh->font.serial = NextFontSerial();
	return fresh;
    }
    ReleaseFontResources(existing);
    MovePlatformState(existing, fresh);
    existing->font.serial = NextFontSerial();
    Tcl_Free(fresh);
    return existing;
}

/*
 * A string of a font pattern as text, or the fallback when it has none. A
 * font file names itself with any bytes (fontconfig hands on a bitmap
 * font's family as it stands): they are decoded into well-formed text.
 */
std::string PatternText(FcPattern *p, const char *object, const char *fallback)
{
    FcChar8 *value = nullptr;
    if (p == nullptr || FcPatternGetString(p, object, 0, &value) != FcResultMatch) {
	return fallback;
    }
    return ZqDecodeText("utf-8", reinterpret_cast<const char *>(value));
}

} // namespace

std::mutex &ZqXftMutex()
{
    static std::mutex mutex;
    return mutex;
}

int ZqpFaceHasChar(const ZqXftFace &face, uint32_t c)
{
    return face.charset == nullptr || FcCharSetHasChar(face.charset, c);
}

void ZqpFontPkgInit(ZqMainInfo *)
{
    ZqpStartFontConfig();
}

ZqFont *ZqpOpenFontByName(Zq_Window *win, const char *name)
{
    WaitFontConfig();
    FcPattern *pattern = XftXlfdParse(name, FcFalse, FcFalse);
    if (pattern == nullptr) {
	return nullptr;
    }
    ZqXftFont *fontPtr = InitFont(win, pattern, nullptr);
    return fontPtr ? &fontPtr->font : nullptr;
}

ZqFont *ZqpOpenFontByAttributes(ZqFont *existing, Zq_Window *win,
	const ZqFontAttributes *faPtr)
{
    WaitFontConfig();
    const char *family = (faPtr->family && faPtr->family[0]) ? faPtr->family : "sans-serif";
    double size = faPtr->size > 0 ? faPtr->size
	    : faPtr->size < 0	  ? ZqPixelSizeToPoints(win, faPtr->size)
				  : 12.0;
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family));
    if (std::strcmp(family, "sans-serif") == 0) {
	FcPatternAddInteger(pattern, FC_SPACING, FC_PROPORTIONAL);
	FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8 *>("Regular"));
    }
    FcPatternAddDouble(pattern, FC_SIZE, size);
    FcPatternAddInteger(pattern, FC_WEIGHT, faPtr->weight == ZQ_FW_BOLD ? 200 : 100);
    FcPatternAddInteger(pattern, FC_SLANT, faPtr->slant ? 100 : 0);

    auto *old = reinterpret_cast<ZqXftFont *>(existing);
    ZqXftFont *fontPtr = InitFont(win, pattern, old);
    if (fontPtr == nullptr) {
	pattern = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, "sans",
		FC_SIZE, FcTypeDouble, size, nullptr);
	fontPtr = InitFont(win, pattern, old);
    }
    if (fontPtr == nullptr) {
	return nullptr;
    }
    fontPtr->font.attributes.underline = faPtr->underline != 0;
    fontPtr->font.attributes.overstrike = faPtr->overstrike != 0;
    return &fontPtr->font;
}

void ZqpDeleteFont(ZqFont *fontPtr)
{
    ReleaseFontResources(reinterpret_cast<ZqXftFont *>(fontPtr));
}

XftFont *ZqpOpenFace(ZqXftFont *fontPtr, int index, double angle)
{
    if (index < 0 || index >= fontPtr->faceCount) {
	index = 0;
    }
    ZqXftFace &face = fontPtr->faces[index];
    if (angle == 0.0) {
	if (face.unrotatedFont == nullptr) {
	    std::lock_guard<std::mutex> lock(ZqXftMutex());
	    XftFont *xf = OpenPrepared(fontPtr, index, nullptr);
	    if (xf == nullptr) xf = OpenFallback(fontPtr, "sans-serif", nullptr);
	    if (xf == nullptr) xf = OpenFallback(fontPtr, "fixed", nullptr);
	    face.unrotatedFont = xf;
	}
	return face.unrotatedFont;
    }
    if (face.rotatedFont && face.angle == angle) {
	return face.rotatedFont;
    }
    double a = M_PI * angle / 180.0;
    FcMatrix matrix;
    matrix.xx = std::cos(a);
    matrix.xy = -std::sin(a);
    matrix.yx = std::sin(a);
    matrix.yy = std::cos(a);
    XftFont *xf;
    {
	std::lock_guard<std::mutex> lock(ZqXftMutex());
	xf = OpenPrepared(fontPtr, index, &matrix);
	if (xf == nullptr) xf = OpenFallback(fontPtr, "sans-serif", &matrix);
    }
    CloseXftFont(fontPtr->display, face.rotatedFont);
    face.rotatedFont = xf;
    face.angle = angle;
    return xf;
}

void ZqpGetFaceAttributes(Zq_Window *win, XftFont *xftFont, ZqFontAttributes *out)
{
    FcPattern *p = xftFont->pattern;
    out->family = Zq_GetUid(PatternText(p, FC_FAMILY, "Unknown").c_str());
    double size;
    int pixels;
    if (FcPatternGetDouble(p, FC_SIZE, 0, &size) == FcResultMatch) {
    } else if (FcPatternGetDouble(p, FC_PIXEL_SIZE, 0, &size) == FcResultMatch) {
	size = -size;
    } else if (FcPatternGetInteger(p, FC_PIXEL_SIZE, 0, &pixels) == FcResultMatch) {
	size = -static_cast<double>(pixels);
    } else {
	size = 12.0;
    }
    out->size = ZqPixelSizeToPoints(win, size);
    int weight = 100, slant = 0;
    if (FcPatternGetInteger(p, FC_WEIGHT, 0, &weight) != FcResultMatch) weight = 100;
    if (FcPatternGetInteger(p, FC_SLANT, 0, &slant) != FcResultMatch) slant = 0;
    out->weight = weight > 100 ? ZQ_FW_BOLD : ZQ_FW_NORMAL;
    out->slant = slant > 0 ? ZQ_FS_ITALIC : ZQ_FS_ROMAN;
    out->underline = 0;
    out->overstrike = 0;
}

void ZqpGetCharAttributes(Zq_Window *win, Zq_Font font, int c, ZqFontAttributes *out)
{
    auto *fontPtr = reinterpret_cast<ZqXftFont *>(font);
    int index = 0;
    if (c != 0) {
	for (int i = 0; i < fontPtr->faceCount; i++) {
	    const ZqXftFace &face = fontPtr->faces[i];
	    if (face.charset && FcCharSetHasChar(face.charset, static_cast<FcChar32>(c))) {
		index = i;
		break;
	    }
	}
    }
    XftFont *xf = ZqpOpenFace(fontPtr, index, 0.0);
    if (xf) {
	ZqpGetFaceAttributes(win, xf, out);
    } else {
	*out = font->attributes;
    }
    out->underline = font->attributes.underline;
    out->overstrike = font->attributes.overstrike;
}

/*
 * Sets the result to the families of the screen's fonts, each once, in the
 * order the font server lists them. Listed patterns differ in their other
 * family names ("DejaVu Sans" with and without "DejaVu Sans Condensed"), so
 * one first family comes in several of them.
 */
void ZqpListFontFamilies(Tcl_Interp *interp, Zq_Window *win)
{
    WaitFontConfig();
    FcFontSet *list = XftListFonts(win->display, win->screenNum,
	    static_cast<const char *>(nullptr), FC_FAMILY, static_cast<const char *>(nullptr));
    Tcl_Obj *result = Tcl_NewListObj(0, nullptr);
    std::unordered_set<std::string> seen;
    for (int i = 0; list && i < list->nfont; i++) {
	std::string name = PatternText(list->fonts[i], FC_FAMILY, "");
	if (!name.empty() && seen.insert(name).second) {
	    Tcl_ListObjAppendElement(nullptr, result,
		    Tcl_NewStringObj(name.data(), static_cast<Tcl_Size>(name.size())));
	}
    }
    if (list) FcFontSetDestroy(list);
    Tcl_SetObjResult(interp, result);
}

extern "C" void ZqpGetSubFonts(Tcl_Interp *interp, Zq_Font font)
{
    auto *fontPtr = reinterpret_cast<ZqXftFont *>(font);
    Tcl_Obj *result = Tcl_NewListObj(0, nullptr);
    for (int i = 0; i < fontPtr->faceCount; i++) {
	FcPattern *p = FcFontRenderPrepare(nullptr, fontPtr->pattern, fontPtr->faces[i].source);
	Tcl_Obj *pair[2];
	pair[0] = Tcl_NewStringObj(PatternText(p, FC_FAMILY, "Unknown").c_str(), -1);
	pair[1] = Tcl_NewStringObj(PatternText(p, FC_FOUNDRY, "Unknown").c_str(), -1);
	Tcl_ListObjAppendElement(nullptr, result, Tcl_NewListObj(2, pair));
	if (p) FcPatternDestroy(p);
    }
    Tcl_SetObjResult(interp, result);
}
