/*
 * glyphs.cc --
 *
 *	Glyph images made from SVG. A glyph is looked up by its name first;
 *	only a missing one is rasterised, through "image create photo" with the
 *	format in ::zq::svgFmt. The command is built as a list of words from
 *	internal data only (digits, formatted numbers, six-digit colours), so
 *	nothing is parsed as a script. Colour placeholders of a template are
 *	all found in the unmodified text before any is overwritten.
 *
 *	Sections: names and colours; templates; building; builders.
 */

#include "glyphs.h"
#include "errors.h"
#include "int_limits.h"
#include "preserve.h"
#include "script_guard.h"
#include "widget_utils.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

/* --- names and colours ----------------------------------------------------- */

/* "%02x%02x%02x" of the high bytes of the colour's components. */
std::string ColorText(const XColor *color)
{
    // The buffer holds the six digits and the terminating zero. X colour components have 16 bits,
    // so a red of 0x4a4a is shifted down to 0x4a and printed as "4a".
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", (color->red >> 8) & 0xff,
	    (color->green >> 8) & 0xff, (color->blue >> 8) & 0xff);
    return text;
}

// Takes the place, in a glyph's name, of a colour its template does not use, so that requests
// differing only in that colour share one image. ColorText prints lower-case hexadecimal digits,
// so no real colour can give this text.
const std::string unusedColor = "XXXXXX";

std::string ScalingText(Zq_Window *win)
{
    char text[32];
    ZqFormatDouble(text, sizeof text, "%.2f", ZqGetScalingPct(win));
    return text;
}

template <typename... Args>
std::string Format(const char *format, Args... args)
{
    // The first call only measures, the second writes. The extra byte in the second is the
    // string's own terminator, which snprintf sets to zero again. A formatting error (negative
    // length) gives an empty string.
    int length = std::snprintf(nullptr, 0, format, args...);
    std::string text(static_cast<size_t>(length > 0 ? length : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, format, args...);
    return text;
}

/* --- templates --------------------------------------------------------------- */

#define SVG_OPEN "<svg width=\"16\" height=\"16\" version=\"1.1\" " \
		 "xmlns=\"http://www.w3.org/2000/svg\">"
#define SVG_CLOSE "</svg>"
// The colour must be a string literal, because it is joined to its neighbours by the preprocessor.
// It is also the placeholder that FillTemplate later looks for.
#define CHECK_MARK(color, extra) "<path d=\"m4.5 8 3 3 4-6\" fill=\"none\" stroke=\"#" color \
				 "\" stroke-linecap=\"round\" stroke-linejoin=\"round\" stroke-width=\"2\"" extra "/>"
// The white of the dash is the placeholder for the foreground in the two alternate templates.
#define DASH_MARK "<path d=\"m4 8h8\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\"/>"

// The colours in these templates are placeholders as well as valid SVG. FillTemplate replaces only
// the first occurrence of each, so a template must use a replaceable colour once; a second use
// would keep its built-in value.
const char defaultCheckOff[] = SVG_OPEN
	"<rect x=\".5\" y=\".5\" width=\"15\" height=\"15\" rx=\"3.5\" fill=\"#ffffff\" "
	"stroke=\"#888888\"/>" SVG_CLOSE;
const char defaultCheckOn[] = SVG_OPEN
	"<rect width=\"16\" height=\"16\" fill=\"#4a6984\" rx=\"4\"/>" CHECK_MARK("ffffff", "")
		SVG_CLOSE;
const char defaultCheckAlternate[] = SVG_OPEN
	"<rect width=\"16\" height=\"16\" fill=\"#4a6984\" rx=\"4\"/>" DASH_MARK SVG_CLOSE;
const char defaultRadioOff[] = SVG_OPEN
	"<circle cx=\"8\" cy=\"8\" r=\"7.5\" fill=\"#ffffff\" stroke=\"#888888\"/>" SVG_CLOSE;
const char defaultRadioOn[] = SVG_OPEN
	"<circle cx=\"8\" cy=\"8\" r=\"8\" fill=\"#4a6984\"/>"
	"<circle cx=\"8\" cy=\"8\" r=\"3\" fill=\"#ffffff\"/>" SVG_CLOSE;
const char defaultRadioAlternate[] = SVG_OPEN
	"<circle cx=\"8\" cy=\"8\" r=\"8\" fill=\"#4a6984\"/>" DASH_MARK SVG_CLOSE;
const char defaultSlider[] = SVG_OPEN
	"<circle cx=\"8\" cy=\"8\" r=\"7.5\" fill=\"#ffffff\" stroke=\"#c3c3c3\"/>"
	"<circle cx=\"8\" cy=\"8\" r=\"4\" fill=\"#4a6984\"/>" SVG_CLOSE;

// Two nested bevels, each a top-left and a bottom-right edge, around a 12 by 12 interior. The five
// parts have five different colours so that each can be replaced separately, even though two of
// them receive the same one.
#define ALT_CHECK_FRAME                                     \
    "<path d=\"m0 0v15h1v-14h14v-1z\" fill=\"#888888\"/>"   \
    "<path d=\"m1 1v13h1v-12h12v-1z\" fill=\"#414141\"/>"   \
    "<path d=\"m14 1v13h-13v1h14v-14z\" fill=\"#d9d9d9\"/>" \
    "<path d=\"m15 0v15h-15v1h16v-16z\" fill=\"#eeeeee\"/>" \
    "<rect x=\"2\" y=\"2\" width=\"12\" height=\"12\" fill=\"#ffffff\"/>"
const char altCheckOff[] = SVG_OPEN ALT_CHECK_FRAME SVG_CLOSE;
const char altCheckOn[] = SVG_OPEN ALT_CHECK_FRAME CHECK_MARK("000000", "") SVG_CLOSE;
// The round form of the same bevels: two discs with diagonal gradients under a plain one. It uses
// the same five placeholders as the check frame, so one list of fills serves both shapes.
#define ALT_RADIO_FRAME                                                                       \
    "<defs><linearGradient id=\"linearGradientOuter\" x1=\"5\" y1=\"5\" x2=\"11\" y2=\"11\" " \
    "gradientUnits=\"userSpaceOnUse\"><stop stop-color=\"#888888\" offset=\"0\"/>"            \
    "<stop stop-color=\"#eeeeee\" offset=\"1\"/></linearGradient>"                            \
    "<linearGradient id=\"linearGradientInner\" x1=\"5\" y1=\"5\" x2=\"11\" y2=\"11\" "       \
    "gradientUnits=\"userSpaceOnUse\"><stop stop-color=\"#414141\" offset=\"0\"/>"            \
    "<stop stop-color=\"#d9d9d9\" offset=\"1\"/></linearGradient></defs>"                     \
    "<circle cx=\"8\" cy=\"8\" r=\"8\" fill=\"url(#linearGradientOuter)\"/>"                  \
    "<circle cx=\"8\" cy=\"8\" r=\"7\" fill=\"url(#linearGradientInner)\"/>"                  \
    "<circle cx=\"8\" cy=\"8\" r=\"6\" fill=\"#ffffff\"/>"
const char altRadioOff[] = SVG_OPEN ALT_RADIO_FRAME SVG_CLOSE;
const char altRadioOn[] = SVG_OPEN ALT_RADIO_FRAME
	"<circle cx=\"8\" cy=\"8\" r=\"3\" fill=\"#000000\"/>" SVG_CLOSE;

// A single bevel one unit wide, with separate colours for the top-left and the bottom-right edges.
#define CLAM_CHECK_FRAME                                    \
    "<path d=\"m0 0v16h1v-15h15v-1z\" fill=\"#9e9a91\"/>"   \
    "<path d=\"m15 1v14h-14v1h15v-15z\" fill=\"#cfcdc8\"/>" \
    "<rect x=\"1\" y=\"1\" width=\"14\" height=\"14\" fill=\"#ffffff\"/>"
const char clamCheckOff[] = SVG_OPEN CLAM_CHECK_FRAME SVG_CLOSE;
const char clamCheckOn[] = SVG_OPEN CLAM_CHECK_FRAME
	"<path d=\"m5 5 6 6m0-6-6 6\" fill=\"none\" stroke=\"#000000\" stroke-linecap=\"round\" "
	"stroke-width=\"2\"/>" SVG_CLOSE;
// The gradient runs from the upper-left to the lower-right colour, matching the square frame's two
// edges and sharing its placeholders.
#define CLAM_RADIO_FRAME                                                                 \
    "<defs><linearGradient id=\"linearGradient\" x1=\"5\" y1=\"5\" x2=\"11\" y2=\"11\" " \
    "gradientUnits=\"userSpaceOnUse\"><stop stop-color=\"#9e9a91\" offset=\"0\"/>"       \
    "<stop stop-color=\"#cfcdc8\" offset=\"1\"/></linearGradient></defs>"                \
    "<circle cx=\"8\" cy=\"8\" r=\"8\" fill=\"url(#linearGradient)\"/>"                  \
    "<circle cx=\"8\" cy=\"8\" r=\"7\" fill=\"#ffffff\"/>"
const char clamRadioOff[] = SVG_OPEN CLAM_RADIO_FRAME SVG_CLOSE;
const char clamRadioOn[] = SVG_OPEN CLAM_RADIO_FRAME
	"<circle cx=\"8\" cy=\"8\" r=\"4\" fill=\"#000000\"/>" SVG_CLOSE;

// Takes width, height, path, fill and stroke in this order. The chevron document below has no fill
// argument, so its list is one shorter.
const char arrowDocument[] = "<svg width=\"%d\" height=\"%d\" version=\"1.1\" "
			     "xmlns=\"http://www.w3.org/2000/svg\"><path d=\"%s\" fill=\"#%s\" stroke=\"#%s\" "
			     "stroke-linejoin=\"round\"/></svg>";
const char chevronDocument[] = "<svg width=\"%d\" height=\"%d\" version=\"1.1\" "
			       "xmlns=\"http://www.w3.org/2000/svg\"><path d=\"%s\" fill=\"none\" stroke=\"#%s\" "
			       "stroke-linecap=\"round\" stroke-linejoin=\"round\"/></svg>";
// Indexed by direction: up, down, left, right. For n = 3 the up path becomes "m.5 3.5 3-3 3 3z",
// which goes from (0.5, 3.5) to the tip (3.5, 0.5) and on to (6.5, 3.5), inside a 7 by 4 document.
// The half units leave room for the stroke at the edges.
const char *const arrowPaths[] = {
	"m.5 %d.5 %d-%d %d %dz", "m.5.5 %d %d %d-%dz", "m%d.5 .5-%d %d %d %dz", "m.5.5 %d %d-%d %dz"};
// The same lines without the closing "z", so that the shape stays open.
const char *const chevronPaths[] = {
	"m.5 %d.5 %d-%d %d %d", "m.5.5 %d %d %d-%d", "m%d.5 .5-%d %d %d %d", "m.5.5 %d %d-%d %d"};
const char *const directionWords[] = {"up", "down", "left", "right"};

/* A placeholder of a template and the six digits that replace it. */
using Fill = std::pair<std::string_view, std::string>;

/*
 * Copies the template with the first occurrence of each placeholder
 * replaced. Every place is found in the unmodified text first, so a colour
 * equal to a later placeholder is never taken for it.
 */
std::string FillTemplate(std::string_view text, const std::vector<Fill> &fills)
{
    // The pointers refer to strings in the caller's list, which outlives this call.
    std::vector<std::pair<size_t, const std::string *>> places;
    for (const Fill &fill : fills) {
	size_t at = text.find(fill.first);
	// A missing placeholder is skipped. The indicator builders count on this: they pass the mark's
	// colour for unselected templates too, which have no mark.
	if (at != std::string_view::npos) {
	    places.emplace_back(at, &fill.second);
	}
    }
    std::string out(text);
    for (const auto &[at, digits] : places) {
	// The offsets stay valid only because the new text is as long as the placeholder, six
	// characters. Text of another length would shift the places after it.
	out.replace(at, digits->size(), *digits);
    }
    return out;
}

/* --- building ---------------------------------------------------------------- */

void NullImageChanged(void *, int, int, int, int, int, int)
{
}

/*
 * The instance of the named image, or null; the interpreter's state is
 * kept. Only a photo is used (an image of another type under the name is
 * replaced by the glyph): its get and free procedures run no script, so a
 * glyph is got and freed in the middle of a drawing.
 */
Zq_Image FindGlyph(Tcl_Interp *interp, Zq_Window *win, const std::string &name)
{
    if (Zq_FindPhoto(interp, name.c_str()) == nullptr) {
	return nullptr;
    }
    Tcl_InterpState saved = Tcl_SaveInterpState(interp, TCL_OK);
    // The change callback does nothing, since the instance is meant to live for one draw call
    // only.
    Zq_Image image = Zq_GetImage(interp, win, name.c_str(), NullImageChanged, nullptr);
    Tcl_RestoreInterpState(interp, saved);
    return image;
}

/* Runs "image create photo NAME -format $::zq::svgFmt -data SVG" as words. */
int CreatePhoto(Tcl_Interp *interp, const std::string &name, const std::string &svg)
{
    ZqScriptGuard guard(interp);
    ZqObjRef format(guard.GetVar("::zq::svgFmt", nullptr, TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG));
    // Reading a variable can fire its traces, which are scripts, so the interpreter is checked
    // again before the command is built.
    if (!format || !guard.InterpAlive()) {
	return TCL_ERROR;
    }
    Tcl_Obj *words[] = {
	    Tcl_NewStringObj("image", -1),
	    Tcl_NewStringObj("create", -1),
	    Tcl_NewStringObj("photo", -1),
	    Tcl_NewStringObj(name.data(), static_cast<Tcl_Size>(name.size())),
	    Tcl_NewStringObj("-format", -1),
	    format.get(),
	    Tcl_NewStringObj("-data", -1),
	    Tcl_NewStringObj(svg.data(), static_cast<Tcl_Size>(svg.size())),
    };
    // New objects start with no reference. Holding one on every word keeps them alive through the
    // evaluation, whatever the command does with them; the format gets a second reference besides
    // the one its holder has.
    for (Tcl_Obj *word : words) {
	Tcl_IncrRefCount(word);
    }
    int code = guard.EvalWords(8, words);
    for (Tcl_Obj *word : words) {
	Tcl_DecrRefCount(word);
    }
    return code;
}

/* Makes one glyph's photo; the interpreter's state is kept and a failure reported. */
void MakeGlyph(Tcl_Interp *interp, const std::string &name, const std::string &svg)
{
    Tcl_InterpState saved = Tcl_SaveInterpState(interp, TCL_OK);
    int code = CreatePhoto(interp, name, svg);
    // Reported before the saved state is put back, because restoring replaces the result and error
    // information of the failed command.
    if (code != TCL_OK && !Tcl_InterpDeleted(interp)) {
	ZqBackgroundError(interp, code);
    }
    Tcl_RestoreInterpState(interp, saved);
}

/*
 * The build procedure every glyph shares: the named image when it exists,
 * else one made from the SVG text (made only then). While a widget draws,
 * a missing glyph is only noted (null). Failures are reported in the
 * background and give null, as does a window that the making destroyed.
 */
template <typename MakeSvg>
Zq_Image BuildGlyph(Zq_Window *win, const std::string &name, MakeSvg makeSvg)
{
    Tcl_Interp *interp = Zq_Interp(win);
    if (Zq_Image image = FindGlyph(interp, win, name)) {
	return image;
    }
    if (ZqsGlyphDeferral *deferral = ZqsGlyphDeferral::Current()) {
	// The SVG text is made now rather than later, because makeSvg refers to local variables of the
	// builder, which are gone once it returns.
	deferral->Note(name, makeSvg());
	return nullptr;
    }
    if (Tcl_InterpDeleted(interp)) {
	return nullptr;
    }
    // The command may destroy the window or delete the interpreter; both are held so that the flag
    // test and the second lookup below do not read freed memory.
    ZqPreserved keepWin(win), keepInterp(interp);
    MakeGlyph(interp, name, makeSvg());
    if (win->flags & ZQ_ALREADY_DEAD) {
	return nullptr;
    }
    return FindGlyph(interp, win, name);
}

// The head of a chain linked through outer_; one per thread, so scopes on different threads do not
// see each other.
thread_local ZqsGlyphDeferral *innermostDeferral = nullptr;

/* The unscaled document size of an arrow of size n. */
void NaturalArrowSize(int n, int direction, int *w, int *h)
{
    // An up arrow of size 3 is 7 wide and 4 high, a left one 4 wide and 7 high.
    bool vertical = direction == ARROW_UP || direction == ARROW_DOWN
	    || direction == CHEVRON_UP || direction == CHEVRON_DOWN;
    *w = vertical ? 2 * n + 1 : n + 1;
    *h = vertical ? n + 1 : 2 * n + 1;
}

Zq_Image ArrowGlyph(int n, int direction, const XColor *color, Zq_Window *win, bool chevron)
{
    // Brings both halves of the enum to 0-3: CHEVRON_LEFT, 6, gives 2. An arrow direction passed
    // for a chevron comes out negative and a chevron direction passed for an arrow comes out above
    // 3, so both give null.
    int index = direction - (chevron ? CHEVRON_UP : ARROW_UP);
    if (index < 0 || index > 3 || n < 1 || n > ZQS_MAX_ARROW_SIZE) {
	return nullptr;
    }
    std::string colorText = ColorText(color);
    // A down arrow of size 3 in black at scaling 1.25 is named
    // "::zq::icons::arrow_down3_1.25_000000". The scaling has to be in the name because the SVG
    // text has the unscaled size and would not tell two scalings apart.
    std::string name = Format(chevron ? "::zq::icons::chevron_%s%d_%s_%s"
				      : "::zq::icons::arrow_%s%d_%s_%s",
	    directionWords[index], n,
	    ScalingText(win).c_str(), colorText.c_str());
    return BuildGlyph(win, name, [&] {
	int w = 0, h = 0;
	NaturalArrowSize(n, direction, &w, &h);
	// The up and left paths use five numbers, the down and right ones four; printf ignores the
	// surplus argument.
	std::string path = Format((chevron ? chevronPaths : arrowPaths)[index], n, n, n, n, n);
	return chevron ? Format(chevronDocument, w, h, path.c_str(), colorText.c_str())
		       : Format(arrowDocument, w, h, path.c_str(), colorText.c_str(), colorText.c_str());
    });
}

} // namespace

ZqsGlyphDeferral::ZqsGlyphDeferral()
    : outer_(innermostDeferral)
{
    innermostDeferral = this;
}

ZqsGlyphDeferral::~ZqsGlyphDeferral()
{
    // Scopes must end in the reverse order of their creation, or this would bring back one that is
    // already gone.
    innermostDeferral = outer_;
}

ZqsGlyphDeferral *ZqsGlyphDeferral::Current()
{
    return innermostDeferral;
}

size_t ZqsGlyphDeferral::NotedNow()
{
    return innermostDeferral ? innermostDeferral->Count() : 0;
}

void ZqsGlyphDeferral::Note(const std::string &name, std::string svg)
{
    // Several parts of a widget may ask for the same glyph in one drawing. The first text is kept,
    // since equal names mean equal pixels.
    for (const Noted &noted : noted_) {
	if (noted.name == name) {
	    return;
	}
    }
    noted_.push_back({name, std::move(svg)});
}

void ZqsGlyphDeferral::MakeNoted(Tcl_Interp *interp, const std::function<bool()> &keepGoing)
{
    for (const Noted &noted : noted_) {
	// The interpreter is tested first, so keepGoing is not called once it is being deleted. A
	// glyph that merely fails does not end the loop.
	if (Tcl_InterpDeleted(interp) || !keepGoing()) {
	    return;
	}
	MakeGlyph(interp, noted.name, noted.svg);
    }
}

extern "C" {

void ZqsArrowSize(int n, int direction, Zq_Window *win, int *widthPtr, int *heightPtr)
{
    // Another direction leaves the caller's own values to be scaled, so they must be set
    // beforehand in that case.
    if (direction >= ARROW_UP && direction <= CHEVRON_RIGHT) {
	NaturalArrowSize(n, direction, widthPtr, heightPtr);
    }
    // Rounded up so that no part of a pixel is cut off: 7 by 4 at scaling 1.25 is 8.75 by 5 and
    // gives 9 by 5.
    double scaling = ZqGetScalingPct(win);
    *widthPtr = ZqClampDoubleToInt(std::ceil(*widthPtr * scaling));
    *heightPtr = ZqClampDoubleToInt(std::ceil(*heightPtr * scaling));
}

Zq_Image ZqsArrowImage(int n, int direction, const XColor *color, Zq_Window *win)
{
    return ArrowGlyph(n, direction, color, win, false);
}

Zq_Image ZqsChevronImage(int n, int direction, const XColor *color, Zq_Window *win)
{
    return ArrowGlyph(n, direction, color, win, true);
}

Zq_Image ZqsDefaultIndicatorImage(Zq_Window *win, int width, int radio, int kind,
	const XColor *background, const XColor *foreground, const XColor *border)
{
    // Selected and alternate indicators are a filled shape with a mark and no border; the off
    // state has a border and no mark. The name therefore drops the border's colour in the first
    // case and the foreground in the second.
    bool on = kind == ZQS_INDICATOR_SELECTED || kind == ZQS_INDICATOR_ALTERNATE;
    std::string bg = ColorText(background), fg = ColorText(foreground), bd = ColorText(border);
    std::string name = Format("::zq::icons::indicator_default%d_%d,%d_%s_%s_%s", width,
	    radio ? 1 : 0, kind, bg.c_str(), on ? fg.c_str() : unusedColor.c_str(),
	    on ? unusedColor.c_str() : bd.c_str());
    return BuildGlyph(win, name, [&] {
	// A kind outside the three known ones gets the off template, though its number still goes into
	// the name.
	const char *tmpl = kind == ZQS_INDICATOR_ALTERNATE
		? (radio ? defaultRadioAlternate : defaultCheckAlternate)
		: kind == ZQS_INDICATOR_SELECTED ? (radio ? defaultRadioOn : defaultCheckOn)
						 : (radio ? defaultRadioOff : defaultCheckOff);
	// White is the mark when on but the interior when off, so the same placeholder takes the
	// foreground in one case and the background in the other.
	return on ? FillTemplate(tmpl, {{"4a6984", bg}, {"ffffff", fg}})
		  : FillTemplate(tmpl, {{"ffffff", bg}, {"888888", bd}});
    });
}

Zq_Image ZqsAltIndicatorImage(Zq_Window *win, int width, int radio, int selected,
	const XColor *shade, const XColor *indicator, const XColor *border,
	const XColor *background, const XColor *foreground)
{
    std::string sh = ColorText(shade), in = ColorText(indicator), bd = ColorText(border);
    std::string bg = ColorText(background), fg = ColorText(foreground);
    // The name has no field for the selected state: the last part tells it, being either six
    // digits or the unused text. Width appears in the name only, as the template's size is fixed
    // at 16 by 16.
    std::string name = Format("::zq::icons::indicator_alt%d_%d_%s_%s_%s_%s_%s", width,
	    radio ? 1 : 0, sh.c_str(), in.c_str(), bd.c_str(), bg.c_str(),
	    selected ? fg.c_str() : unusedColor.c_str());
    return BuildGlyph(win, name, [&] {
	const char *tmpl = selected ? (radio ? altRadioOn : altCheckOn)
				    : (radio ? altRadioOff : altCheckOff);
	// The indicator colour fills two placeholders, the outer bottom-right edge and the interior.
	return FillTemplate(tmpl, {{"888888", sh}, {"eeeeee", in}, {"414141", bd}, {"d9d9d9", bg}, {"ffffff", in}, {"000000", fg}});
    });
}

Zq_Image ZqsClamIndicatorImage(Zq_Window *win, int width, int radio, int selected,
	const XColor *upper, const XColor *lower, const XColor *background,
	const XColor *foreground)
{
    std::string up = ColorText(upper), lo = ColorText(lower), bg = ColorText(background);
    std::string fg = ColorText(foreground);
    // As in the alt builder, the last part of the name separates selected from unselected, and any
    // nonzero radio value counts as 1.
    std::string name = Format("::zq::icons::indicator_clam%d_%d_%s_%s_%s_%s", width,
	    radio ? 1 : 0, up.c_str(), lo.c_str(), bg.c_str(),
	    selected ? fg.c_str() : unusedColor.c_str());
    return BuildGlyph(win, name, [&] {
	const char *tmpl = selected ? (radio ? clamRadioOn : clamCheckOn)
				    : (radio ? clamRadioOff : clamCheckOff);
	return FillTemplate(tmpl, {{"9e9a91", up}, {"cfcdc8", lo}, {"ffffff", bg}, {"000000", fg}});
    });
}

Zq_Image ZqsDefaultSliderImage(Zq_Window *win, int size, const XColor *inner,
	const XColor *outer, const XColor *border)
{
    std::string in = ColorText(inner), out = ColorText(outer), bd = ColorText(border);
    // All three colours show in the one template, so none is replaced by the unused text.
    std::string name = Format("::zq::icons::slider_default%d_%s_%s_%s", size, in.c_str(),
	    out.c_str(), bd.c_str());
    return BuildGlyph(win, name, [&] {
	return FillTemplate(defaultSlider, {{"4a6984", in}, {"ffffff", out}, {"c3c3c3", bd}});
    });
}

} // extern "C"
