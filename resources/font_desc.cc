/*
 * font_desc.cc --
 *
 *	Conversions between font descriptions and attributes: X logical font
 *	descriptions, PostScript names, canonical description lists, pixel
 *	sizes in points, and the reference counts shown to tests.
 */

#include "font.h"
#include "../core/widget_utils.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

// In these maps the row with the null word ends the search, and its number is what ZqFontStateNum
// returns for an unknown word: -1 for weight and slant, 0 for the two below.
const ZqFontStateMap zqWeightMap[] = {{0, "normal"}, {1, "bold"}, {-1, nullptr}};
const ZqFontStateMap zqSlantMap[] = {{0, "roman"}, {1, "italic"}, {-1, nullptr}};
const ZqFontStateMap zqUnderlineMap[] = {{1, "underline"}, {0, nullptr}};
const ZqFontStateMap zqOverstrikeMap[] = {{1, "overstrike"}, {0, nullptr}};

// The comparison is case-sensitive, so callers fold the word first where case should not matter,
// as SplitFields does.
int ZqFontStateNum(const ZqFontStateMap *map, const char *word)
{
    for (; map->word; map++) {
	if (std::strcmp(map->word, word) == 0) {
	    return map->number;
	}
    }
    return map->number;
}

// The first row with the number wins; a number without a row gives null, which callers must
// expect.
const char *ZqFontStateString(const ZqFontStateMap *map, int number)
{
    for (; map->word; map++) {
	if (map->number == number) {
	    return map->word;
	}
    }
    return nullptr;
}

namespace {

// Several words share a number, and an unlisted weight such as "black" falls back to 0, normal.
const ZqFontStateMap xlfdWeightMap[] = {
	{0, "normal"}, {0, "medium"}, {0, "book"}, {0, "light"},
	{1, "bold"}, {1, "demi"}, {1, "demibold"}, {0, nullptr}};
const ZqFontStateMap xlfdSlantMap[] = {{0, "r"}, {1, "i"}, {2, "o"}, {0, nullptr}};
const ZqFontStateMap xlfdSetWidthMap[] = {
	{0, "normal"}, {1, "narrow"}, {1, "semicondensed"}, {1, "condensed"}, {3, nullptr}};

// The values index the array filled by SplitFields, so their order is that of the dash-separated
// fields. The slot past kCharset is used only when ZqParseXLFD shifts the fields.
enum XlfdField {
    kFoundry,
    kFamily,
    kWeight,
    kSlant,
    kSetWidth,
    kAddStyle,
    kPixelSize,
    kPointSize,
    kResX,
    kResY,
    kSpacing,
    kAvgWidth,
    kCharset,
    kFieldCount = 14
};

// An empty field counts as given; only a missing one or a leading "*" or "?" means unspecified.
bool Given(const char *field)
{
    return field != nullptr && field[0] != '*' && field[0] != '?';
}

/* Reads "[number" as a double or an integer as is; false on failure. */
bool ReadSize(const char *field, double scale, double *out)
{
    // A bracketed matrix such as "[12.5 0 0 12.5]" yields its first number, 12.5, and scale is not
    // applied.
    if (field[0] == '[') {
	*out = std::strtod(field + 1, nullptr);
	return true;
    }
    int value;
    if (Tcl_GetInt(nullptr, field, &value) != TCL_OK) {
	return false;
    }
    *out = value / scale;
    return true;
}

/* Splits the copy into fields in place; returns the number of "-" seen. */
int SplitFields(std::string &copy, const char *fields[kFieldCount])
{
    int dashes = 0, index = 0;
    // The fields point into copy, which must outlive them and not be modified afterwards.
    fields[0] = copy.data();
    for (char &ch : copy) {
	// Lower case lets the words match the maps above. The cast to unsigned char is needed because
	// tolower is undefined for negative values.
	ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
	if (ch != '-') continue;
	dashes++;
	if (dashes == 13) continue; /* "iso8859-1" stays one field */
	ch = '\0';
	// A fourteenth dash ends the last field and drops the rest, so index stays at 12 or below.
	if (dashes == 14) break;
	fields[++index] = &ch + 1;
    }
    return dashes;
}

} // namespace

// Returns 0 on success and 1 when the string has no dashes or a size cannot be read. Both
// structures are cleared first, so a failure still wipes what they held; xa may be null.
int ZqParseXLFD(const char *string, ZqFontAttributes *fa, ZqXLFDAttributes *xa)
{
    ZqXLFDAttributes scratch;
    if (xa == nullptr) xa = &scratch;
    std::memset(fa, 0, sizeof(*fa));
    std::memset(xa, 0, sizeof(*xa));
    // Without this the leading dash would make an empty first field and move the others by one.
    if (string[0] == '-') string++;
    std::string copy(string);
    const char *fields[kFieldCount] = {};
    int dashes = SplitFields(copy, fields);
    if (dashes == 0) {
	return 1;
    }
    int value;
    // A nonzero number in the add-style place means that field was left out. In
    // "-adobe-times-medium-r-normal-12-120-..." the 12 lands there and moves to the pixel size,
    // the 120 to the point size.
    if (dashes >= 6 && Given(fields[kAddStyle])
	    && Tcl_GetInt(nullptr, fields[kAddStyle], &value) == TCL_OK && value != 0) {
	// Runs from the end so that each pointer is copied before its slot is overwritten.
	for (int i = kFieldCount - 1; i > kAddStyle; i--)
	    fields[i] = fields[i - 1];
	fields[kAddStyle] = nullptr;
    }
    // The fields die with copy at return, so names that are kept go through Zq_GetUid.
    if (Given(fields[kFoundry])) xa->foundry = Zq_GetUid(fields[kFoundry]);
    if (Given(fields[kFamily])) fa->family = Zq_GetUid(fields[kFamily]);
    if (Given(fields[kWeight])) fa->weight = ZqFontStateNum(xlfdWeightMap, fields[kWeight]);
    if (Given(fields[kSlant])) {
	// xa keeps italic (1) and oblique (2) apart, while fa treats both as italic.
	xa->slant = ZqFontStateNum(xlfdSlantMap, fields[kSlant]);
	fa->slant = xa->slant != 0 ? ZQ_FS_ITALIC : ZQ_FS_ROMAN;
    }
    if (Given(fields[kSetWidth])) xa->setWidth = ZqFontStateNum(xlfdSetWidthMap, fields[kSetWidth]);

    // The pixel size is read second and so wins: with 14 pixels and a point field of 120, size is
    // first 12.0, then 14.0, and is stored as -14.
    double size = 12.0;
    if (Given(fields[kPointSize]) && !ReadSize(fields[kPointSize], 10.0, &size)) {
	return 1;
    }
    if (Given(fields[kPixelSize]) && !ReadSize(fields[kPixelSize], 1.0, &size)) {
	return 1;
    }
    fa->size = -size;
    xa->charset = Zq_GetUid(Given(fields[kCharset]) ? fields[kCharset] : "iso8859-1");
    return 0;
}

// Starting with 25.4 / 72.0 keeps the whole product in floating point. A screen 1920 pixels and
// 508 mm wide gives about 1.333 pixels per point.
double ZqScreenPixelsPerPoint(Screen *screen)
{
    return 25.4 / 72.0 * WidthOfScreen(screen) / WidthMMOfScreen(screen);
}

double ZqPixelSizeToPoints(Zq_Window *win, double size)
{
    // Sizes from zero up are points already; negative ones are pixels. On a screen 1920 pixels and
    // 508 mm wide, -16 becomes 12 points.
    if (size >= 0) {
	return size;
    }
    Screen *screen = Zq_Screen(win);
    return -size * 72.0 / 25.4 * WidthMMOfScreen(screen) / WidthOfScreen(screen);
}

namespace {

bool EqualNoCase(const std::string &a, const char *b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

/* The family as PostScript spells it. */
std::string PostscriptFamily(const char *family)
{
    if (strncasecmp(family, "itc ", 4) == 0) family += 4;
    std::string f = family;
    if (EqualNoCase(f, "Arial") || EqualNoCase(f, "Geneva")) return "Helvetica";
    if (EqualNoCase(f, "Times New Roman") || EqualNoCase(f, "New York")) return "Times";
    if (EqualNoCase(f, "Courier New") || EqualNoCase(f, "Monaco")) return "Courier";
    // These need their inner capital, which the loop below would lose: "avantgarde" would come out
    // as "Avantgarde".
    for (const char *kept : {"AvantGarde", "ZapfChancery", "ZapfDingbats"}) {
	if (EqualNoCase(f, kept)) return kept;
    }
    std::string out;
    bool upper = true;
    // Drops spaces and capitalizes each word: "new century schoolbook" becomes
    // "NewCenturySchoolbook", which is then shortened.
    for (char ch : f) {
	if (std::isspace(static_cast<unsigned char>(ch))) {
	    upper = true;
	    continue;
	}
	out += static_cast<char>(upper ? std::toupper(static_cast<unsigned char>(ch))
				       : std::tolower(static_cast<unsigned char>(ch)));
	upper = false;
    }
    if (EqualNoCase(out, "NewCenturySchoolbook")) out = "NewCenturySchlbk";
    return out;
}

// Expects the spelling PostscriptFamily returns, since it compares exactly. Null means that the
// normal weight adds no word to the name.
const char *WeightWord(const std::string &family, int weight)
{
    if (weight == ZQ_FW_BOLD) {
	return (family == "Bookman" || family == "AvantGarde") ? "Demi" : "Bold";
    }
    if (family == "Bookman") return "Light";
    if (family == "AvantGarde") return "Book";
    if (family == "ZapfChancery") return "Medium";
    return nullptr;
}

} // namespace

extern "C" {

// Appends the name to out, keeping what is there, and returns the size rounded to a whole number.
int Zq_PostscriptFontName(Zq_Font font, Tcl_DString *out)
{
    const ZqFontAttributes &fa = font->attributes;
    std::string family = PostscriptFamily(fa.family ? fa.family : "");
    const char *weight = WeightWord(family, fa.weight);
    std::string name = family;
    // Weight and slant share one dash: bold italic Times gives "Times-BoldItalic", normal italic
    // AvantGarde "AvantGarde-BookOblique". "-Roman" is added only when neither applies.
    if (fa.slant == ZQ_FS_ITALIC) {
	name += "-";
	if (weight) name += weight;
	bool oblique = family == "Helvetica" || family == "Courier" || family == "AvantGarde";
	name += oblique ? "Oblique" : "Italic";
    } else if (weight) {
	name += "-";
	name += weight;
    } else if (family == "Times" || family == "NewCenturySchlbk" || family == "Palatino") {
	name += "-Roman";
    }
    Tcl_DStringAppend(out, name.c_str(), static_cast<Tcl_Size>(name.size()));
    return static_cast<int>(fa.size + 0.5);
}

Tcl_Obj *Zq_FontGetDescription(Zq_Font font)
{
    const ZqFontAttributes &fa = font->attributes;
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(fa.family ? fa.family : "", -1));
    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewWideIntObj(std::lround(fa.size)));
    // Only styles that differ from the default get a word, so a plain font gives just family and
    // size, and a bold underlined one adds "bold underline".
    const char *words[] = {
	    fa.weight == ZQ_FW_BOLD ? ZqFontStateString(zqWeightMap, fa.weight) : nullptr,
	    fa.slant == ZQ_FS_ITALIC ? ZqFontStateString(zqSlantMap, fa.slant) : nullptr,
	    fa.underline ? ZqFontStateString(zqUnderlineMap, 1) : nullptr,
	    fa.overstrike ? ZqFontStateString(zqOverstrikeMap, 1) : nullptr,
    };
    for (const char *word : words) {
	if (word) Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(word, -1));
    }
    return list;
}

Tcl_Obj *ZqDebugFont(Zq_Window *win, const char *description)
{
    Tcl_Obj *result = Tcl_NewListObj(0, nullptr);
    ZqFontInfo *fiPtr = ZqGetFontInfo(win->mainPtr);
    // Looks up without creating an entry, so asking about an unknown description leaves the cache
    // as it was.
    Tcl_HashEntry *entry = Tcl_FindHashEntry(&fiPtr->cache, description);
    if (entry == nullptr) {
	return result;
    }
    auto *fontPtr = static_cast<ZqFont *>(Tcl_GetHashValue(entry));
    if (fontPtr == nullptr) {
	Tcl_Panic("ZqDebugFont found empty hash table entry");
    }
    // Fonts sharing one description are chained through next; each adds a pair, resourceRefs
    // before valueRefs.
    for (; fontPtr; fontPtr = fontPtr->next) {
	Tcl_Obj *pair[2] = {Tcl_NewWideIntObj(fontPtr->resourceRefs),
		Tcl_NewWideIntObj(fontPtr->valueRefs)};
	Tcl_ListObjAppendElement(nullptr, result, Tcl_NewListObj(2, pair));
    }
    return result;
}

} // extern "C"
