/*
 * font_cmd.cc --
 *
 *	The font command: named fonts (create, configure, delete, names), the
 *	actual attributes and metrics of any description, measuring text and
 *	the families of a screen.
 */

#include "font.h"
#include "xft_font.h"

#include "errors.h"

#include <cmath>
#include <cstring>
#include <iterator>

namespace {

/*
 * Takes an optional "-displayof window" pair at objv[index]; stores the
 * window (the main window without one) and returns the words consumed
 * (0 or 2), -1 after an error.
 */
Tcl_Size GetDisplayOf(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[],
	Tcl_Size index, Zq_Window *main, Zq_Window **winPtr)
{
    *winPtr = main;
    // With no word at index the main window stands: "font actual f" has objc 3 and index 3, so
    // nothing is consumed.
    if (index >= objc) {
	return 0;
    }
    return ZqGetDisplayOf(interp, objc - index, objv + index, winPtr);
}

// AttributeValue switches on positions in this table, so the two must change together. The null
// ends both the option lookup and the loop in ZqGetFontAttributeObj.
const char *const attributeNames[] = {
	"-family", "-size", "-weight", "-slant", "-underline", "-overstrike", nullptr};

// Returns a fresh object without a reference; the caller hands it to a result or a list, which
// then owns it.
Tcl_Obj *AttributeValue(const ZqFontAttributes *fa, int index)
{
    switch (index) {
    case 0: return Tcl_NewStringObj(fa->family ? fa->family : "", -1);
    // Halves round away from zero and the sign is kept: 12.5 gives 13, -12.5 gives -13.
    case 1: return Tcl_NewWideIntObj(std::lround(fa->size));
    case 2: return Tcl_NewStringObj(ZqFontStateString(zqWeightMap, fa->weight), -1);
    case 3: return Tcl_NewStringObj(ZqFontStateString(zqSlantMap, fa->slant), -1);
    case 4: return Tcl_NewBooleanObj(fa->underline);
    default: return Tcl_NewBooleanObj(fa->overstrike);
    }
}

// A font marked deleteRequested still has its hash entry but counts as missing here. *entryPtr is
// written only on success, so callers may use it only after a non-null return.
ZqNamedFont *LiveNamedFont(Tcl_Interp *interp, ZqFontInfo *fiPtr, Tcl_Obj *name,
	Tcl_HashEntry **entryPtr)
{
    Tcl_HashEntry *entry = Tcl_FindHashEntry(&fiPtr->namedFonts, Tcl_GetString(name));
    auto *nf = entry ? static_cast<ZqNamedFont *>(Tcl_GetHashValue(entry)) : nullptr;
    if (nf == nullptr || nf->deleteRequested) {
	ZqSetError(interp, {"ZQ", "LOOKUP", "FONT", Tcl_GetString(name)},
		"named font \"%s\" does not exist", Tcl_GetString(name));
	return nullptr;
    }
    *entryPtr = entry;
    return nf;
}

// The procedures get the whole command line, so their own arguments start at objv[2] and the usage
// messages can repeat the leading words.
typedef int(SubcommandProc)(Zq_Window *main, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);

int ActualCmd(Zq_Window *main, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    const char *usage = "font ?-displayof window? ?-option? ?--? ?char?";
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 2, objv, usage);
	return TCL_ERROR;
    }
    Zq_Window *win;
    Tcl_Size used = GetDisplayOf(interp, objc, objv, 3, main, &win);
    if (used < 0) return TCL_ERROR;
    Tcl_Size i = 3 + used;
    Tcl_Obj *option = nullptr;
    if (i < objc) {
	const char *w = Tcl_GetString(objv[i]);
	// One dash followed by something other than a dash is an option; "--" is left for the next
	// test. A lone "-" matches too, so without an option a dash as the sample needs "--" before
	// it.
	if (w[0] == '-' && w[1] != '-') option = objv[i++];
    }
    if (i < objc && std::strcmp(Tcl_GetString(objv[i]), "--") == 0) i++;
    if (objc - i > 1) {
	Tcl_WrongNumArgs(interp, 2, objv, usage);
	return TCL_ERROR;
    }
    int sample = 0;
    if (i < objc) {
	Tcl_Size bytes;
	const char *s = Tcl_GetStringFromObj(objv[i], &bytes);
	// Counts characters, not bytes: one character of several UTF-8 bytes passes, while an empty
	// word or "ab" fails.
	if (Tcl_GetCharLength(objv[i]) != 1) {
	    Tcl_Obj *msg = Tcl_NewStringObj("expected a single character but got \"", -1);
	    Tcl_AppendLimitedToObj(msg, s, bytes, 40, "...");
	    Tcl_AppendToObj(msg, "\"", 1);
	    Tcl_SetObjResult(interp, msg);
	    Tcl_SetErrorCode(interp, "ZQ", "VALUE", "FONT_SAMPLE", nullptr);
	    return TCL_ERROR;
	}
	Tcl_UtfToUniChar(s, &sample);
    }
    // Allocated after the words are checked, so the error returns above have no font to release.
    Zq_Font font = Zq_AllocFontFromObj(interp, win, objv[2]);
    if (font == nullptr) return TCL_ERROR;
    // Works on a copy so that the sample's attributes are not written into the font itself. The
    // copy still shares the family pointer, so the result is built before Zq_FreeFont.
    ZqFontAttributes fa = font->attributes;
    if (i < objc) ZqpGetCharAttributes(win, font, sample, &fa);
    int code = ZqGetFontAttributeObj(interp, &fa, option);
    Zq_FreeFont(font);
    return code;
}

int ConfigureCmd(Zq_Window *main, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "fontname ?-option value ...?");
	return TCL_ERROR;
    }
    ZqFontInfo *fiPtr = ZqGetFontInfo(main->mainPtr);
    Tcl_HashEntry *entry;
    ZqNamedFont *nf = LiveNamedFont(interp, fiPtr, objv[2], &entry);
    if (nf == nullptr) return TCL_ERROR;
    // Three words ask for the whole list, four for one option; from five on the words are settings
    // to apply.
    if (objc <= 4) {
	return ZqGetFontAttributeObj(interp, &nf->attributes, objc == 4 ? objv[3] : nullptr);
    }
    // Changes the named font's attributes in place. The code is kept until the dependent fonts
    // have been updated, so that update runs after a failed call too.
    int code = ZqConfigureFontAttributes(interp, objc - 3, objv + 3, &nf->attributes);
    ZqUpdateDependentFonts(fiPtr, main, entry);
    return code;
}

int CreateCmd(Zq_Window *main, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    ZqFontInfo *fiPtr = ZqGetFontInfo(main->mainPtr);
    Tcl_Size skip = 2;
    Tcl_Obj *nameObj = nullptr;
    // A first word without a leading dash is the name: "create big -size 12" skips 3 words,
    // "create -size 12" skips 2 and gets a generated name.
    if (objc >= 3 && Tcl_GetString(objv[2])[0] != '-') {
	nameObj = objv[2];
	skip = 3;
    }
    char generated[32];
    const char *name;
    if (nameObj) {
	name = Tcl_GetString(nameObj);
    } else {
	// Takes the lowest free number: with font1 and font3 present the result is font2. Only the
	// entry is tested, so a name whose font is marked deleteRequested still counts as taken.
	for (int n = 1;; n++) {
	    std::snprintf(generated, sizeof generated, "font%d", n);
	    if (Tcl_FindHashEntry(&fiPtr->namedFonts, generated) == nullptr) break;
	}
	name = generated;
    }
    ZqFontAttributes fa;
    // Options not given keep these zeros: no family, size 0, normal weight, roman slant.
    std::memset(&fa, 0, sizeof fa);
    // The options are parsed first, so a bad one returns before a named font is created.
    if (ZqConfigureFontAttributes(interp, objc - skip, objv + skip, &fa) != TCL_OK
	    || ZqCreateNamedFont(interp, main, name, &fa) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Tcl_NewStringObj(name, -1));
    return TCL_OK;
}

int DeleteCmd(Zq_Window *main, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "fontname ?fontname ...?");
	return TCL_ERROR;
    }
    // Works from left to right and stops at the first failure; fonts deleted before it stay
    // deleted.
    for (Tcl_Size i = 2; i < objc; i++) {
	if (ZqDeleteNamedFont(interp, main, Tcl_GetString(objv[i])) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    return TCL_OK;
}

int FamiliesCmd(Zq_Window *main, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *win;
    Tcl_Size used = GetDisplayOf(interp, objc, objv, 2, main, &win);
    if (used < 0) return TCL_ERROR;
    // Exactly 2 or 4 words pass. A word other than the -displayof pair is not consumed, so it ends
    // here as a usage error.
    if (objc - 2 != used) {
	Tcl_WrongNumArgs(interp, 2, objv, "?-displayof window?");
	return TCL_ERROR;
    }
    ZqpListFontFamilies(interp, win);
    return TCL_OK;
}

int MeasureCmd(Zq_Window *main, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *win = main;
    Tcl_Size used = 0;
    // The pair is looked for only when there are words to spare, so "font measure f -displayof"
    // has 4 words and measures the text "-displayof".
    if (objc >= 5) {
	used = GetDisplayOf(interp, objc, objv, 3, main, &win);
	if (used < 0) return TCL_ERROR;
    }
    if (objc != 4 + used) {
	Tcl_WrongNumArgs(interp, 2, objv, "font ?-displayof window? text");
	return TCL_ERROR;
    }
    Zq_Font font = Zq_AllocFontFromObj(interp, win, objv[2]);
    if (font == nullptr) return TCL_ERROR;
    Tcl_Size length;
    const char *text = Tcl_GetStringFromObj(objv[objc - 1], &length);
    // The length handed over is in bytes, as Tcl_GetStringFromObj reports it, not in characters.
    Tcl_SetObjResult(interp, Tcl_NewWideIntObj(Zq_TextWidth(font, text, length)));
    Zq_FreeFont(font);
    return TCL_OK;
}

int MetricsCmd(Zq_Window *main, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    const char *usage = "font ?-displayof window? ?-option?";
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 2, objv, usage);
	return TCL_ERROR;
    }
    Zq_Window *win;
    Tcl_Size used = GetDisplayOf(interp, objc, objv, 3, main, &win);
    if (used < 0) return TCL_ERROR;
    if (objc > 4 + used) {
	Tcl_WrongNumArgs(interp, 2, objv, usage);
	return TCL_ERROR;
    }
    Zq_Font font = Zq_AllocFontFromObj(interp, win, objv[2]);
    if (font == nullptr) return TCL_ERROR;
    int ascent = font->metrics.ascent, descent = font->metrics.descent;
    int fixed = font->metrics.fixedPitch != 0;
    int code = TCL_OK;
    if (objc == 3 + used) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("-ascent %d -descent %d -linespace %d -fixed %d", ascent, descent, ascent + descent, fixed));
    } else {
	// The values array below follows this order, which differs from the order of the full listing
	// above.
	static const char *const metrics[] = {"-ascent", "-descent", "-fixed", "-linespace", nullptr};
	int index;
	// Flags of 0 allow unique abbreviations: "-l" gives index 3, so ascent 12 and descent 3 yield
	// 15.
	code = Tcl_GetIndexFromObj(interp, objv[objc - 1], metrics, "metric", 0, &index);
	if (code == TCL_OK) {
	    int values[] = {ascent, descent, fixed, ascent + descent};
	    Tcl_SetObjResult(interp, Tcl_NewIntObj(values[index]));
	}
    }
    // Reached by both branches, also after an unknown metric name, so the font is released once on
    // each path.
    Zq_FreeFont(font);
    return code;
}

int NamesCmd(Zq_Window *main, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "names");
	return TCL_ERROR;
    }
    ZqFontInfo *fiPtr = ZqGetFontInfo(main->mainPtr);
    Tcl_Obj *result = Tcl_NewListObj(0, nullptr);
    Tcl_HashSearch search;
    for (Tcl_HashEntry *e = Tcl_FirstHashEntry(&fiPtr->namedFonts, &search); e;
	    e = Tcl_NextHashEntry(&search)) {
	auto *nf = static_cast<ZqNamedFont *>(Tcl_GetHashValue(e));
	// The same rule as in LiveNamedFont: a font awaiting deletion is not listed.
	if (nf->deleteRequested) continue;
	Tcl_ListObjAppendElement(nullptr, result, Tcl_NewStringObj(static_cast<const char *>(Tcl_GetHashKey(&fiPtr->namedFonts, e)), -1));
    }
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

// The name must stay the first field, because Tcl_GetIndexFromObjStruct reads a string pointer at
// the start of each row.
struct Subcommand {
    const char *name;
    SubcommandProc *proc;
};

const Subcommand subcommands[] = {
	{"actual", ActualCmd},
	{"configure", ConfigureCmd},
	{"create", CreateCmd},
	{"delete", DeleteCmd},
	{"families", FamiliesCmd},
	{"measure", MeasureCmd},
	{"metrics", MetricsCmd},
	{"names", NamesCmd},
	{nullptr, nullptr},
};
// Adding or removing a subcommand means changing this count as well.
static_assert(std::size(subcommands) == 9, "eight subcommands and the end row");

} // namespace

// Without an option the result is a flat list of names and values in table order; with one it is
// the bare value. Option names must be complete here, unlike subcommand and metric names.
int ZqGetFontAttributeObj(Tcl_Interp *interp, const ZqFontAttributes *fa, Tcl_Obj *option)
{
    if (option) {
	int index;
	if (Tcl_GetIndexFromObj(interp, option, attributeNames, "option", TCL_EXACT,
		    &index)
		!= TCL_OK) {
	    return TCL_ERROR;
	}
	Tcl_SetObjResult(interp, AttributeValue(fa, index));
	return TCL_OK;
    }
    Tcl_Obj *result = Tcl_NewListObj(0, nullptr);
    for (int i = 0; attributeNames[i]; i++) {
	Tcl_ListObjAppendElement(nullptr, result, Tcl_NewStringObj(attributeNames[i], -1));
	Tcl_ListObjAppendElement(nullptr, result, AttributeValue(fa, i));
    }
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

int ZqFontCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "option ?arg?");
	return TCL_ERROR;
    }
    int index;
    // A unique prefix is enough: "act" finds actual, but "me" fits both measure and metrics and
    // fails.
    if (Tcl_GetIndexFromObjStruct(interp, objv[1], subcommands, sizeof(Subcommand),
		"option", 0, &index)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    auto *main = static_cast<Zq_Window *>(clientData);
    return subcommands[index].proc(main, interp, objc, objv);
}
