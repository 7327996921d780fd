/*
 * config_standins.cc --
 *
 *	Stands in until the real units land: colours, fonts, bitmaps, 3-D
 *	borders, cursors, value parsers, screen distances, window values and
 *	the option database. Each is the least the configuration code and its
 *	tests need; this file goes when those units are merged.
 */

#include "zqIntDecls.h"

#include "errors.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

// The record callers hold as a color handle. Its name repeats its key in the colors cache, which
// is how a release finds the entry again; the XColor is filled in after the record is taken.
struct ZqColor {
    XColor color;
    std::string name;
    int refs;
};

struct ZqFont {
    std::string name;
    int refs;
};

struct ZqBorder {
    std::string name;
    int refs;
};

namespace {

/* Records shared by name, counted, dropped at zero. */
template <typename Record>
struct NamedCache {
    // Owns the records. Between calls each entry points to a live record with at least one hold.
    std::map<std::string, Record *> byName;

    // Adds one hold and returns the shared record. Indexing the map creates a null slot for a new
    // name, and since r is a reference to that slot, assigning to it stores the new record in the
    // map.
    Record *Take(const std::string &name) {
	Record *&r = byName[name];
	if (r == nullptr) {
	    // The empty braces zero the remaining fields, so refs starts at 0 before the increment
	    // below, and an IdRecord starts with id 0.
	    r = new Record{};
	    r->name = name;
	}
	r->refs++;
	return r;
    }
    // Gives back one hold. The map entry must point to this very record, not merely to one of the
    // same name, or the process panics. The last release erases the entry and deletes the record,
    // so the pointer and its name must not be used afterwards.
    void Release(Record *r) {
	auto found = byName.find(r->name);
	if (found == byName.end() || found->second != r || r->refs <= 0) {
	    Tcl_Panic("released a resource that is not held");
	}
	if (--r->refs == 0) {
	    byName.erase(found);
	    delete r;
	}
    }
    // The name must be spelled as it was when taken: "gray" and "grey" have the same value but are
    // separate entries.
    void ReleaseByName(const std::string &name) {
	auto found = byName.find(name);
	if (found == byName.end()) {
	    Tcl_Panic("released a resource by name that is not held");
	}
	Release(found->second);
    }
};

/* Pixmaps and cursors are handed out as ids. */
struct IdRecord {
    std::string name;
    int refs;
    // Zero means not yet assigned. Zero is also X's None, which the allocators return on failure,
    // so no assigned id may be 0.
    unsigned long id;
};

struct IdCache : NamedCache<IdRecord> {
    unsigned long nextId = 0x1000;
    // Only the first holder of a name causes an id to be assigned; later holders get the same one.
    // Ids are not reused: if "arrow" gets 0x1000 and "xterm" 0x1001, then releasing "arrow" fully
    // and taking it again gives 0x1002.
    unsigned long TakeId(const std::string &name) {
	IdRecord *r = Take(name);
	if (r->id == 0) r->id = nextId++;
	return r->id;
    }
    // The map is keyed by name, so an id needs a scan of the entries. An id that is not held, None
    // included, panics rather than yielding null.
    IdRecord *Find(unsigned long id) {
	for (auto &entry : byName) {
	    if (entry.second->id == id) return entry.second;
	}
	Tcl_Panic("unknown resource id");
	return nullptr;
    }
};

// Each thread has its own caches, so counting needs no lock, but a resource must be released in
// the thread that allocated it.
thread_local NamedCache<ZqColor> colors;
thread_local NamedCache<ZqFont> fonts;
thread_local NamedCache<ZqBorder> borders;
thread_local IdCache bitmaps;
// Cursors and bitmaps number their ids separately from the same start, so one number may stand for
// both a bitmap and a cursor.
thread_local IdCache cursors;

// Accepts exactly six hex digits after "#", or a lower-case name from the table; "#fff" and "Red"
// both fail. On failure out is left untouched.
bool ParseColorName(const std::string &name, XColor &out)
{
    static const std::map<std::string, unsigned long> named = {
	{"black", 0x000000}, {"white", 0xffffff}, {"red", 0xff0000},
	{"green", 0x00ff00}, {"blue", 0x0000ff}, {"gray", 0xbebebe},
	{"grey", 0xbebebe}, {"yellow", 0xffff00},
    };
    unsigned long rgb;
    if (name.size() == 7 && name[0] == '#'
	    && name.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
	rgb = std::strtoul(name.c_str() + 1, nullptr, 16);
    } else if (named.count(name)) {
	rgb = named.at(name);
    } else {
	return false;
    }
    out.pixel = rgb;
    // Multiplying by 257 repeats the byte in both halves of the 16-bit channel: 0xbe becomes
    // 0xbebe and 0xff becomes 0xffff, so full intensity stays full.
    out.red = static_cast<unsigned short>(((rgb >> 16) & 0xff) * 257);
    out.green = static_cast<unsigned short>(((rgb >> 8) & 0xff) * 257);
    out.blue = static_cast<unsigned short>((rgb & 0xff) * 257);
    return true;
}

// The table must end in a null pointer. Flags of 0 let unique abbreviations through: "su" gives
// sunken, while "s" is ambiguous among the reliefs. An exact match wins, so the anchor "n" is
// accepted although "ne" and "nw" also begin with it.
bool LookupWord(Tcl_Interp *interp, Tcl_Obj *value, const char *const *table,
	const char *what, int *out)
{
    return Tcl_GetIndexFromObjStruct(interp, value, table, sizeof(char *), what, 0, out)
	    == TCL_OK;
}

// The position of a word is the value handed to callers, and the Zq_NameOf functions index the
// same tables. Reordering changes those values, and a change of length needs the range checks
// there changed too.
const char *const reliefNames[] = {"flat", "groove", "raised", "ridge", "solid", "sunken", nullptr};
const char *const justifyNames[] = {"left", "right", "center", nullptr};
const char *const anchorNames[] = {"n", "ne", "e", "se", "s", "sw", "w", "nw", "center", nullptr};

/* A distance in millimetres: a number with an optional c, i, m or p unit. */
bool ParseDistanceMM(Zq_Window *win, const char *text, double *mm, bool *hasUnit)
{
    std::string s = text;
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    char *end = nullptr;
    double number = std::strtod(s.c_str(), &end);
    if (s.empty() || end == s.c_str()) return false;
    // Whatever follows the number is the unit, including any space between them, so "3 c" is
    // refused while "3c " passes because its trailing space was trimmed.
    std::string unit = end;
    *hasUnit = !unit.empty();
    // A bare number counts as pixels and needs a window to find the screen's scale. On a screen
    // 1000 pixels and 250 mm wide, "100" gives 25 mm.
    if (unit.empty()) {
	if (win == nullptr) return false;
	Screen *screen = Zq_Screen(win);
	*mm = number / WidthOfScreen(screen) * WidthMMOfScreen(screen);
	return true;
    }
    // Millimetres per unit; a point is 1/72 inch, 25.4 / 72. "2c" gives 20 mm without needing a
    // window.
    static const std::map<std::string, double> factors = {
	{"c", 10.0}, {"i", 25.4}, {"m", 1.0}, {"p", 0.35277777777777775},
    };
    if (!factors.count(unit)) return false;
    *mm = number * factors.at(unit);
    return true;
}

} // namespace

extern "C" {

ZqColor *Zq_AllocColorFromObj(Tcl_Interp *interp, Zq_Window *, Tcl_Obj *value)
{
    std::string name = Tcl_GetString(value);
    XColor color;
    if (!ParseColorName(name, color)) {
	if (name[0] == '#') {
	    ZqSetError(interp, {"ZQ", "VALUE", "COLOR"}, "invalid color name \"%s\"", name.c_str());
	} else {
	    ZqSetError(interp, {"ZQ", "LOOKUP", "COLOR", name.c_str()},
		    "unknown color name \"%s\"", name.c_str());
	}
	return nullptr;
    }
    // The hold is taken only after the name has parsed, so a failed request leaves no entry in the
    // cache.
    ZqColor *c = colors.Take(name);
    c->color = color;
    return c;
}

void Zq_FreeColor(ZqColor *color) { colors.Release(color); }
void Zq_FreeColorFromObj(Zq_Window *, Tcl_Obj *value) { colors.ReleaseByName(Tcl_GetString(value)); }
// The string belongs to the record and lasts only as long as the color is held.
const char *Zq_NameOfColor(ZqColor *color) { return color->name.c_str(); }

// Returns an empty list for a color not held, otherwise one pair of the hold count and 0: "red"
// held twice gives "{2 0}". It uses find, since indexing the map would create an entry.
Tcl_Obj *ZqDebugColor(Zq_Window *, const char *name)
{
    Tcl_Obj *result = Tcl_NewListObj(0, nullptr);
    auto found = colors.byName.find(name);
    if (found != colors.byName.end()) {
	Tcl_Obj *counts[2] = {Tcl_NewIntObj(found->second->refs), Tcl_NewIntObj(0)};
	Tcl_ListObjAppendElement(nullptr, result, Tcl_NewListObj(2, counts));
    }
    return result;
}

// Any name with a character other than space or tab is accepted as a font.
Zq_Font Zq_AllocFontFromObj(Tcl_Interp *interp, Zq_Window *, Tcl_Obj *value)
{
    std::string name = Tcl_GetString(value);
    if (name.find_first_not_of(" \t") == std::string::npos) {
	ZqSetError(interp, {"ZQ", "LOOKUP", "FONT", name.c_str()},
		"font \"%s\" does not exist", name.c_str());
	return nullptr;
    }
    return fonts.Take(name);
}

// A null font is ignored here, unlike in the other release functions.
void Zq_FreeFont(Zq_Font font) { if (font) fonts.Release(font); }
void Zq_FreeFontFromObj(Zq_Window *, Tcl_Obj *value) { fonts.ReleaseByName(Tcl_GetString(value)); }
const char *Zq_NameOfFont(Zq_Font font) { return font->name.c_str(); }

Zq_3DBorder Zq_Alloc3DBorderFromObj(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *value)
{
    // The color is allocated only to check the name and to leave the color error in interp. It is
    // released at once, so a border keeps no hold on a color.
    ZqColor *probe = Zq_AllocColorFromObj(interp, win, value);
    if (probe == nullptr) {
	return nullptr;
    }
    Zq_FreeColor(probe);
    return borders.Take(Tcl_GetString(value));
}

void Zq_Free3DBorder(Zq_3DBorder border) { borders.Release(border); }
void Zq_Free3DBorderFromObj(Zq_Window *, Tcl_Obj *value) { borders.ReleaseByName(Tcl_GetString(value)); }
const char *Zq_NameOf3DBorder(Zq_3DBorder border) { return border->name.c_str(); }

// Only the exact names listed are accepted. Each success adds a hold that must be released by id
// or by name.
Pixmap Zq_AllocBitmapFromObj(Tcl_Interp *interp, Zq_Window *, Tcl_Obj *value)
{
    static const char *const known[] = {"error", "gray12", "gray25", "gray50", "gray75",
	"hourglass", "info", "questhead", "question", "warning"};
    std::string name = Tcl_GetString(value);
    for (const char *k : known) {
	if (name == k) return bitmaps.TakeId(name);
    }
    ZqSetError(interp, {"ZQ", "LOOKUP", "BITMAP", name.c_str()},
	    "bitmap \"%s\" not defined", name.c_str());
    return None;
}

void Zq_FreeBitmap(Display *, Pixmap pixmap) { bitmaps.Release(bitmaps.Find(pixmap)); }
void Zq_FreeBitmapFromObj(Zq_Window *, Tcl_Obj *value) { bitmaps.ReleaseByName(Tcl_GetString(value)); }
const char *Zq_NameOfBitmap(Display *, Pixmap pixmap) { return bitmaps.Find(pixmap)->name.c_str(); }

// "none" is an ordinary entry with its own nonzero id, distinct from the None returned on failure.
Zq_Cursor Zq_AllocCursorFromObj(Tcl_Interp *interp, Zq_Window *, Tcl_Obj *value)
{
    static const char *const known[] = {"arrow", "xterm", "watch", "left_ptr",
	"crosshair", "fleur", "hand2", "none"};
    std::string name = Tcl_GetString(value);
    for (const char *k : known) {
	if (name == k) return cursors.TakeId(name);
    }
    ZqSetError(interp, {"ZQ", "VALUE", "CURSOR"}, "bad cursor spec \"%s\"", name.c_str());
    return None;
}

void Zq_FreeCursor(Display *, Zq_Cursor cursor) { cursors.Release(cursors.Find(cursor)); }
void Zq_FreeCursorFromObj(Zq_Window *, Tcl_Obj *value) { cursors.ReleaseByName(Tcl_GetString(value)); }
const char *Zq_NameOfCursor(Display *, Zq_Cursor cursor) { return cursors.Find(cursor)->name.c_str(); }

/* Only records the cursor: the stand-in ids are not X cursors. */
void Zq_DefineCursor(Zq_Window *win, Zq_Cursor cursor) { win->atts.cursor = cursor; }

int Zq_GetReliefFromObj(Tcl_Interp *interp, Tcl_Obj *value, int *reliefOut)
{
    return LookupWord(interp, value, reliefNames, "relief", reliefOut) ? TCL_OK : TCL_ERROR;
}

int Zq_GetJustifyFromObj(Tcl_Interp *interp, Tcl_Obj *value, int *justifyOut)
{
    return LookupWord(interp, value, justifyNames, "justification", justifyOut) ? TCL_OK : TCL_ERROR;
}

int Zq_GetAnchorFromObj(Tcl_Interp *interp, Tcl_Obj *value, int *anchorOut)
{
    return LookupWord(interp, value, anchorNames, "anchor", anchorOut) ? TCL_OK : TCL_ERROR;
}

const char *Zq_NameOfRelief(int relief)
{
    // 5 is the index of "sunken", the last entry before the terminating null.
    return relief >= 0 && relief <= 5 ? reliefNames[relief] : "unknown relief";
}

const char *Zq_NameOfJustify(int justify)
{
    // -1 stands for no value and gives an empty string; other values outside the table give the
    // fallback text.
    return justify == -1 ? "" : justify >= 0 && justify <= 2 ? justifyNames[justify]
	    : "unknown justification style";
}

const char *Zq_NameOfAnchor(int anchor)
{
    return anchor == -1 ? "" : anchor >= 0 && anchor <= 8 ? anchorNames[anchor]
	    : "unknown anchor position";
}

int Zq_GetCapStyle(Tcl_Interp *interp, const char *name, int *capOut)
{
    size_t n = std::strlen(name);
    // A nonempty prefix is enough, so "b" gives CapButt; the three words differ in their first
    // letter, so order does not matter. The test of n is needed because comparing zero characters
    // would make an empty name match "butt".
    if (n && std::strncmp(name, "butt", n) == 0) { *capOut = CapButt; return TCL_OK; }
    if (n && std::strncmp(name, "projecting", n) == 0) { *capOut = CapProjecting; return TCL_OK; }
    if (n && std::strncmp(name, "round", n) == 0) { *capOut = CapRound; return TCL_OK; }
    ZqSetError(interp, {"ZQ", "VALUE", "CAP"},
	    "bad cap style \"%s\": must be butt, projecting, or round", name);
    return TCL_ERROR;
}

int Zq_GetJoinStyle(Tcl_Interp *interp, const char *name, int *joinOut)
{
    size_t n = std::strlen(name);
    if (n && std::strncmp(name, "bevel", n) == 0) { *joinOut = JoinBevel; return TCL_OK; }
    if (n && std::strncmp(name, "miter", n) == 0) { *joinOut = JoinMiter; return TCL_OK; }
    if (n && std::strncmp(name, "round", n) == 0) { *joinOut = JoinRound; return TCL_OK; }
    ZqSetError(interp, {"ZQ", "VALUE", "JOIN"},
	    "bad join style \"%s\": must be bevel, miter, or round", name);
    return TCL_ERROR;
}

const char *Zq_NameOfCapStyle(int cap)
{
    // Ordered by the X constants, where CapButt is 1, CapRound 2 and CapProjecting 3, hence the
    // subtraction below. CapNotLast, 0, has no name here.
    static const char *const names[] = {"butt", "round", "projecting"};
    return cap >= 1 && cap <= 3 ? names[cap - 1] : "unknown cap style";
}

const char *Zq_NameOfJoinStyle(int join)
{
    // Ordered by the X constants JoinMiter 0, JoinRound 1 and JoinBevel 2, not in the order
    // Zq_GetJoinStyle tests them.
    static const char *const names[] = {"miter", "round", "bevel"};
    return join >= 0 && join <= 2 ? names[join] : "unknown join style";
}

// A plain number is taken as pixels and needs no window; a number with a unit goes through
// millimetres and does. Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int Zq_GetPixelsFromObj(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *obj, int *intPtr)
{
    const char *text = Tcl_GetString(obj);
    double d;
    bool hasUnit = false;
    double mm;
    // A null interp keeps this first attempt from leaving an error, since the text may still be a
    // distance with a unit.
    if (Tcl_GetDoubleFromObj(nullptr, obj, &d) != TCL_OK) {
	// ParseDistanceMM accepts a unit without a window, so the window is checked here before its
	// screen is used. Text without a unit has already failed as a plain number and is refused.
	if (!ParseDistanceMM(win, text, &mm, &hasUnit) || !hasUnit || win == nullptr) {
	    ZqSetError(interp, {"ZQ", "VALUE", "PIXELS"},
		    "expected screen distance but got \"%.50s\"", text);
	    return TCL_ERROR;
	}
	Screen *screen = Zq_Screen(win);
	// With 1000 pixels across 250 mm, "2c" is 20 mm and gives 80 pixels.
	d = mm * WidthOfScreen(screen) / WidthMMOfScreen(screen);
    }
    *intPtr = static_cast<int>(d >= 0 ? d + 0.5 : d - 0.5);
    return TCL_OK;
}

// Here a bare number is pixels converted to millimetres, so it fails without a window, whereas one
// with a unit does not need it. The output is written only on success.
int Zq_GetScreenMM(Tcl_Interp *interp, Zq_Window *window, const char *text, double *mmOut)
{
    bool hasUnit;
    double mm;
    if (!ParseDistanceMM(window, text, &mm, &hasUnit)) {
	ZqSetError(interp, {"ZQ", "VALUE", "PIXELS"},
		"expected screen distance or \"\" but got \"%.50s\"", text);
	return TCL_ERROR;
    }
    *mmOut = mm;
    return TCL_OK;
}

// Adds no error text of its own on failure, and leaves the output untouched.
int ZqGetWindowFromObj(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *obj, Zq_Window **windowPtr)
{
    Zq_Window *found = Zq_NameToWindow(interp, Tcl_GetString(obj), win);
    if (found == nullptr) {
	return TCL_ERROR;
    }
    *windowPtr = found;
    return TCL_OK;
}

/* No option database yet: nothing is ever found. */
Zq_Uid Zq_GetOption(Zq_Window *, const char *, const char *) { return nullptr; }

Tcl_Obj *Zq_GetSystemDefault(Zq_Window *, const char *, const char *) { return nullptr; }

} // extern "C"
