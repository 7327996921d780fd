/*
 * button_indicator.cc --
 *
 *	The check and radio indicators of checkbuttons, radiobuttons and menu
 *	entries: photo images made once per size, kind and colour set from
 *	built-in SVG templates, shared under a name that encodes all three.
 */

#include "button.h"

#include "../core/script_guard.h"
#include "../core/widget_utils.h"
#include "../images/own_types.h"
#include "../resources/border.h"
#include "../resources/image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

/* The colour placeholders of the templates, each six characters long. */
constexpr const char *kDark = "DARKKK";
constexpr const char *kLight = "LIGHTT";
constexpr const char *kInterior = "INTROR";
constexpr const char *kIndicator = "INDCTR";
constexpr size_t kPlaceholderLength = 6;
/*
 * Indicators grow with the scaling up to this factor (128 pixels); past it
 * they are made at this size rather than taking seconds and hundreds of
 * megabytes per image.
 */
constexpr double kMaxIndicatorScale = 8.0;

const char checkOff[] =
	"<svg id=\"checkbutton\" width=\"16\" height=\"16\" version=\"1.1\" "
	"xmlns=\"http://www.w3.org/2000/svg\">"
	"<path id=\"borderdark\" d=\"m0 0v16l1-1v-14h14l1-1h-16z\" fill=\"#DARKKK\"/>"
	"<path id=\"borderlight\" d=\"m16 0-1 1v14h-14l-1 1h16v-16z\" fill=\"#LIGHTT\"/>"
	"<rect id=\"rectbackdrop\" x=\"2\" y=\"2\" width=\"12\" height=\"12\" fill=\"#INTROR\"/>"
	"</svg>";

const char checkOn[] =
	"<svg id=\"checkbutton\" width=\"16\" height=\"16\" version=\"1.1\" "
	"xmlns=\"http://www.w3.org/2000/svg\">"
	"<path id=\"borderdark\" d=\"m0 0v16l1-1v-14h14l1-1h-16z\" fill=\"#DARKKK\"/>"
	"<path id=\"borderlight\" d=\"m16 0-1 1v14h-14l-1 1h16v-16z\" fill=\"#LIGHTT\"/>"
	"<rect id=\"rectbackdrop\" x=\"2\" y=\"2\" width=\"12\" height=\"12\" fill=\"#INTROR\"/>"
	"<path id=\"indicator\" d=\"m4.5 8 3 3 4-6\" fill=\"none\" stroke=\"#INDCTR\" "
	"stroke-linecap=\"round\" stroke-linejoin=\"round\" stroke-width=\"2\"/>"
	"</svg>";

#define RADIO_GRADIENT                                                             \
    "<defs><linearGradient id=\"gradient\" x1=\"5\" y1=\"5\" x2=\"11\" y2=\"11\" " \
    "gradientUnits=\"userSpaceOnUse\">"                                            \
    "<stop stop-color=\"#DARKKK\" offset=\"0\"/>"                                  \
    "<stop stop-color=\"#LIGHTT\" stop-opacity=\"0\" offset=\"1\"/>"               \
    "</linearGradient></defs>"                                                     \
    "<circle cx=\"8\" cy=\"8\" r=\"8\" fill=\"url(#gradient)\"/>"

const char radioOff[] =
	"<svg id=\"radiobutton\" width=\"16\" height=\"16\" version=\"1.1\" "
	"xmlns=\"http://www.w3.org/2000/svg\">" RADIO_GRADIENT
	"<circle cx=\"8\" cy=\"8\" r=\"6.5\" fill=\"#INTROR\"/>"
	"</svg>";

const char radioOn[] =
	"<svg id=\"radiobutton\" width=\"16\" height=\"16\" version=\"1.1\" "
	"xmlns=\"http://www.w3.org/2000/svg\">" RADIO_GRADIENT
	"<circle cx=\"8\" cy=\"8\" r=\"7\" fill=\"#INTROR\"/>"
	"<circle cx=\"8\" cy=\"8\" r=\"4\" fill=\"#INDCTR\"/>"
	"</svg>";

#undef RADIO_GRADIENT

const char menuEmpty[] =
	"<svg width=\"8\" height=\"8\" version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\"/>";

const char menuTick[] =
	"<svg width=\"8\" height=\"8\" version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\">"
	"<path id=\"indicator\" d=\"m1 3.5 2.5 3 3.5-5\" fill=\"none\" stroke=\"#INDCTR\" "
	"stroke-linecap=\"round\" stroke-linejoin=\"round\" stroke-width=\"1.975\"/>"
	"</svg>";

const char menuDot[] =
	"<svg width=\"8\" height=\"8\" version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\">"
	"<circle cx=\"4\" cy=\"4\" r=\"3\" fill=\"#INDCTR\"/>"
	"</svg>";

/* Off and on template of each kind. */
const char *const templates[4][2] = {
	{checkOff, checkOn},
	{menuEmpty, menuTick},
	{radioOff, radioOn},
	{menuEmpty, menuDot},
};

/* The four colours as six lower-case hexadecimal digits each. */
struct IndicatorColors {
    char dark[7], light[7], interior[7], indicator[7];
};

void HexOf(const ZqColor *color, const char *fallback, char out[7])
{
    if (color == nullptr) {
	std::memcpy(out, fallback, 7);
	return;
    }
    std::snprintf(out, 7, "%02x%02x%02x", (color->color.red >> 8) & 0xff,
	    (color->color.green >> 8) & 0xff, (color->color.blue >> 8) & 0xff);
}

IndicatorColors ColorsFor(Zq_Window *win, Zq_3DBorder border, ZqColor *indicatorColor,
	ZqColor *selectColor, ZqColor *disabledColor, int mode, int disabled)
{
    IndicatorColors c;
    ZqpGetShadows(border, win);
    HexOf(border->darkColorPtr, "000000", c.dark);
    HexOf(border->lightColorPtr, "ffffff", c.light);
    ZqColor *background = Zq_3DBorderColor(border);
    if (mode == ZQ_INDICATOR_TRISTATE || disabled) {
	HexOf(background, "ffffff", c.interior);
	HexOf(disabledColor ? disabledColor : background, "000000", c.indicator);
    } else {
	HexOf(selectColor ? selectColor : background, "ffffff", c.interior);
	HexOf(indicatorColor, "000000", c.indicator);
    }
    return c;
}

/* Overwrites every occurrence of the placeholder with the six digits. */
void FillPlaceholder(char *text, const char *placeholder, const char *digits)
{
    for (char *p = std::strstr(text, placeholder); p; p = std::strstr(p, placeholder)) {
	std::memcpy(p, digits, kPlaceholderLength);
	p += kPlaceholderLength;
    }
}

void IgnoreChange(void *, int, int, int, int, int, int) {}

/*
 * Makes the named image from the filled template by evaluating the photo
 * creation script at global level. A failure goes to the background
 * error handler; nothing is made then. Returns whether the script ran
 * without error. Past the largest indicator scaling the format names that
 * scale instead of $::zq::svgFmt.
 */
bool MakeIndicatorImage(ZqScriptGuard &guard, const std::string &name, const char *templateText,
	const IndicatorColors &c, double scale)
{
    std::string svg(templateText);
    FillPlaceholder(svg.data(), kDark, c.dark);
    FillPlaceholder(svg.data(), kLight, c.light);
    FillPlaceholder(svg.data(), kInterior, c.interior);
    FillPlaceholder(svg.data(), kIndicator, c.indicator);
    std::string format = "$::zq::svgFmt";
    if (scale > kMaxIndicatorScale) {
	format = "{svg -scale " + std::to_string(kMaxIndicatorScale) + "}";
    }
    std::string script = "image create photo " + name + " -format " + format + " -data {"
	    + svg + "}";
    int code = guard.Eval(script.c_str());
    guard.ReportError(code);
    return code == TCL_OK;
}

/*
 * Makes the named indicator image for the guard's window. Returns
 * ZQ_INDICATOR_MADE when the image exists afterwards and the window and
 * its interpreter still live, else ZQ_INDICATOR_NOT_MADE.
 */
int MakeIndicator(ZqScriptGuard &guard, const std::string &name, const char *templateText,
	const IndicatorColors &c, double scale)
{
    if (!MakeIndicatorImage(guard, name, templateText, c, scale) || !guard.Alive()
	    || Zq_GetImageModelData(guard.Interp(), name.c_str(), nullptr) == nullptr) {
	return ZQ_INDICATOR_NOT_MADE;
    }
    return ZQ_INDICATOR_MADE;
}

/*
 * Uses of indicator images of other types than the library's own, whose
 * procedures may run scripts: got once per window and name by a draw that
 * then stops, and kept until the window goes, so that the draws after it
 * get and free nothing. At most kMaxKeptUses per window (colours come and
 * go): a window past them lets go of all and starts over.
 */
struct KeptUse {
    std::string name;
    Zq_Image image;
};
constexpr size_t kMaxKeptUses = 8;

std::unordered_map<Zq_Window *, std::vector<KeptUse>> &KeptUses()
{
    thread_local std::unordered_map<Zq_Window *, std::vector<KeptUse>> kept;
    return kept;
}

/* Lets go of the uses without running a script (the window is going or full). */
void LetGoOfAll(std::vector<KeptUse> &uses)
{
    for (const KeptUse &use : uses) {
	ZqFreeImageLater(use.image);
    }
    uses.clear();
}

void ForgetKeptUses(void *clientData, XEvent *eventPtr)
{
    if (eventPtr->type != DestroyNotify) {
	return;
    }
    auto *win = static_cast<Zq_Window *>(clientData);
    auto found = KeptUses().find(win);
    if (found != KeptUses().end()) {
	LetGoOfAll(found->second);
	KeptUses().erase(found);
    }
    Zq_DeleteEventHandler(win, StructureNotifyMask, ForgetKeptUses, win);
}

Zq_Image FindKeptUse(Zq_Window *win, const std::string &name)
{
    auto found = KeptUses().find(win);
    if (found == KeptUses().end()) {
	return nullptr;
    }
    for (const KeptUse &use : found->second) {
	if (use.name == name) {
	    return use.image;
	}
    }
    return nullptr;
}

void Keep(Zq_Window *win, const std::string &name, Zq_Image image)
{
    auto [found, isNew] = KeptUses().try_emplace(win);
    if (isNew) {
	Zq_CreateEventHandler(win, StructureNotifyMask, ForgetKeptUses, win);
    }
    if (found->second.size() >= kMaxKeptUses) {
	LetGoOfAll(found->second);
    }
    found->second.push_back({name, image});
}

/*
 * Gets and keeps a use of the named image, whose type may run scripts, for
 * the guard's window; returns the use kept for the name, or null when the
 * window or its interpreter went meanwhile.
 */
Zq_Image GetAndKeep(ZqScriptGuard &guard, Zq_Window *win, const std::string &name)
{
    Zq_Image image = guard.GetImage(name.c_str(), IgnoreChange, nullptr);
    if (image == nullptr) {
	return nullptr;
    }
    if (!guard.Alive()) {
	ZqFreeImageLater(image);
	return nullptr;
    }
    /* A script may have kept one meanwhile (a nested draw): that one serves. */
    if (Zq_Image kept = FindKeptUse(win, name)) {
	ZqFreeImageLater(image);
	return kept;
    }
    Keep(win, name, image);
    return image;
}

} // namespace

int ZqpIndicatorSize(Zq_Window *win, int kind)
{
    bool menu = kind == ZQ_INDICATOR_CHECK_MENU || kind == ZQ_INDICATOR_RADIO_MENU;
    double scale = std::clamp(ZqGetScalingPct(win), 0.0, kMaxIndicatorScale);
    return static_cast<int>(std::round(scale * (menu ? 8 : 16)));
}

int ZqpDrawIndicator(Zq_Window *win, Display *display, Drawable drawable, int x, int y,
	Zq_3DBorder border, ZqColor *indicatorColor, ZqColor *selectColor,
	ZqColor *disabledColor, int mode, int disabled, int kind)
{
    if (win == nullptr || display == nullptr || border == nullptr || indicatorColor == nullptr
	    || drawable == None || kind < 0 || kind > 3) {
	return ZQ_INDICATOR_DRAWN;
    }
    bool menu = kind == ZQ_INDICATOR_CHECK_MENU || kind == ZQ_INDICATOR_RADIO_MENU;
    double scale = ZqGetScalingPct(win);
    int size = ZqpIndicatorSize(win, kind);
    const char *templateText = templates[kind][mode == ZQ_INDICATOR_OFF ? 0 : 1];
    IndicatorColors c = ColorsFor(win, border, indicatorColor, selectColor, disabledColor,
	    mode, disabled);
    static const char unused[] = "XXXXXX";
    std::string name = "::zq::icons::indicator" + std::to_string(size) + "_"
	    + std::to_string(kind) + "_" + (menu ? unused : c.dark) + "_"
	    + (menu ? unused : c.light) + "_" + (menu ? unused : c.interior) + "_"
	    + (mode == ZQ_INDICATOR_OFF ? unused : c.indicator);

    int left = x - size / 2, top = y - size / 2;
    if (Zq_Image kept = FindKeptUse(win, name)) {
	/* Its type's display may run scripts too: the caller's result stays. */
	ZqScriptGuard guard(Zq_Interp(win), win);
	guard.KeepResult();
	guard.RedrawImage(kept, 0, 0, size, size, drawable, left, top);
	return guard.Alive() ? ZQ_INDICATOR_DRAWN : ZQ_INDICATOR_NOT_MADE;
    }
    Tcl_Interp *interp = Zq_Interp(win);
    if (ZqImageOfOwnType(interp, name.c_str())) {
	if (Zq_Image image = Zq_GetImage(interp, win, name.c_str(), IgnoreChange, nullptr)) {
	    Zq_RedrawImage(image, 0, 0, size, size, drawable, left, top);
	    Zq_FreeImage(image);
	}
	return ZQ_INDICATOR_DRAWN;
    }

    /*
     * The caller's result stays as it was, whatever the scripts leave.
     * Making the image, or getting a use of an image of another type, may
     * destroy the window or delete the interpreter: both are held until the
     * result is put back.
     */
    ZqScriptGuard guard(interp, win);
    guard.KeepResult();
    if (Zq_GetImageModelData(interp, name.c_str(), nullptr) == nullptr) {
	return MakeIndicator(guard, name, templateText, c, scale);
    }
    Zq_Image kept = GetAndKeep(guard, win, name);
    if (kept == nullptr) {
	return ZQ_INDICATOR_NOT_MADE;
    }
    /* The window and the caller's drawable live on; all else is read again by a new draw. */
    guard.RedrawImage(kept, 0, 0, size, size, drawable, left, top);
    return ZQ_INDICATOR_MADE;
}
