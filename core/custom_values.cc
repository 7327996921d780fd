/*
 * custom_values.cc --
 *
 *	Custom value types of the table-driven configuration for item states,
 *	orientations, tile and stipple offsets and fractional pixel distances:
 *	each a parse procedure that stores into the client's record and a
 *	print procedure that turns the stored value back into text.
 */

#include "zqIntDecls.h"

#include "errors.h"
#include "widget_utils.h"
#include "distance.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// ZqStatePrintProc indexes this array with the stored state, so the order of the words must follow
// the numeric values of the ZQ_STATE_ constants.
const char *const stateWords[] = {"active", "disabled", "normal", "hidden"};

int *Field(char *widgRec, Tcl_Size offset)
{
    return reinterpret_cast<int *>(widgRec + offset);
}

// A negative offset means the record has no field for the value: the text is still parsed and
// checked, but nothing is written.
void Store(char *widgRec, Tcl_Size offset, int value)
{
    if (offset >= 0) {
	*Field(widgRec, offset) = value;
    }
}

/* Whether value is a non-empty prefix of word. */
bool IsPrefixOf(const char *value, const char *word)
{
    size_t length = std::strlen(value);
    // The comparison runs over the length of value, so "dis" matches "disabled", while "disabledx"
    // fails where the word ends. Without the length test an empty value would match every word.
    return length > 0 && std::strncmp(value, word, length) == 0;
}

/* The state a word abbreviates, among those allowed, or ZQ_STATE_NULL. */
int MatchState(const char *value, unsigned allowed)
{
    switch (value[0]) {
    case 'a':
	return (allowed & ZQ_STATE_ALLOW_ACTIVE) && IsPrefixOf(value, "active")
		? ZQ_STATE_ACTIVE
		: ZQ_STATE_NULL;
    case 'd':
	return IsPrefixOf(value, "disabled") ? ZQ_STATE_DISABLED : ZQ_STATE_NULL;
    case 'h':
	return (allowed & ZQ_STATE_ALLOW_HIDDEN) && IsPrefixOf(value, "hidden")
		? ZQ_STATE_HIDDEN
		: ZQ_STATE_NULL;
    case 'n':
	return IsPrefixOf(value, "normal") ? ZQ_STATE_NORMAL : ZQ_STATE_NULL;
    default:
	return ZQ_STATE_NULL;
    }
}

// The list of words grows with the permissions: none gives "normal or disabled", both give
// "normal, active, hidden, or disabled". The extra comma is added only when more than two words
// are listed.
void StateError(Tcl_Interp *interp, const char *value, unsigned allowed)
{
    std::string words = "normal";
    if (allowed & ZQ_STATE_ALLOW_ACTIVE) {
	words += ", active";
    }
    if (allowed & ZQ_STATE_ALLOW_HIDDEN) {
	words += ", hidden";
    }
    if (allowed & (ZQ_STATE_ALLOW_ACTIVE | ZQ_STATE_ALLOW_HIDDEN)) {
	words += ",";
    }
    words += " or disabled";
    ZqSetError(interp, {"ZQ", "VALUE", "STATE"}, "bad %s value \"%s\": must be %s",
	    (allowed & ZQ_STATE_DEFAULT_OPTION) ? "-default" : "state", value,
	    words.c_str());
}

/* ---- Tile and stipple offsets --------------------------------------------- */

/* Permissions in the client data of the offset type. */
constexpr unsigned kOffsetAllowIndex = 0x1;
constexpr unsigned kOffsetAllowRelative = 0x2;

/* The anchor words and the flag pairs they give. */
struct AnchorFlags {
    const char *word;
    int flags;
};
// Each row and column pair occurs once, so the table serves both ways: ExactAnchor looks up flags
// by word, and OffsetText looks up the word by flags.
const AnchorFlags offsetAnchors[] = {
	{"nw", ZQ_OFFSET_TOP | ZQ_OFFSET_LEFT},
	{"n", ZQ_OFFSET_TOP | ZQ_OFFSET_CENTER},
	{"ne", ZQ_OFFSET_TOP | ZQ_OFFSET_RIGHT},
	{"w", ZQ_OFFSET_MIDDLE | ZQ_OFFSET_LEFT},
	{"center", ZQ_OFFSET_MIDDLE | ZQ_OFFSET_CENTER},
	{"e", ZQ_OFFSET_MIDDLE | ZQ_OFFSET_RIGHT},
	{"sw", ZQ_OFFSET_BOTTOM | ZQ_OFFSET_LEFT},
	{"s", ZQ_OFFSET_BOTTOM | ZQ_OFFSET_CENTER},
	{"se", ZQ_OFFSET_BOTTOM | ZQ_OFFSET_RIGHT},
};
constexpr int kCenterFlags = ZQ_OFFSET_MIDDLE | ZQ_OFFSET_CENTER;

void OffsetError(Tcl_Interp *interp, const char *value, unsigned allowed)
{
    std::string forms = "\"x,y\"";
    if (allowed & kOffsetAllowRelative) {
	forms += ", \"#x,y\"";
    }
    if (allowed & kOffsetAllowIndex) {
	forms += ", <index>";
    }
    ZqSetError(interp, {"ZQ", "VALUE", "OFFSET"},
	    "bad offset \"%s\": expected %s, n, ne, e, se, s, sw, w, nw, or center",
	    value, forms.c_str());
}

/* The flags of an anchor word that must be spelled out exactly, or -1. */
int ExactAnchor(const char *value)
{
    for (const AnchorFlags &a : offsetAnchors) {
	// "center" is skipped because ParseOffset matches it separately and lets it be abbreviated.
	if (std::strcmp(a.word, "center") != 0 && std::strcmp(a.word, value) == 0) {
	    return a.flags;
	}
    }
    return -1;
}

/*
 * Parses "x,y" (two screen distances) or, with index permission, a bare
 * integer into the offset. Returns TCL_OK, or TCL_ERROR with the
 * distance parser's message or the offset message.
 */
int ParsePosition(Tcl_Interp *interp, Zq_Window *win, const char *text,
	const char *whole, unsigned allowed, Zq_TSOffset &out)
{
    const char *comma = std::strchr(text, ',');
    if (comma == nullptr) {
	int index = 0;
	// The null interpreter keeps Tcl_GetInt from leaving its own message, so a text without a
	// comma always fails with the offset message, which quotes the whole value including any
	// leading "#".
	if ((allowed & kOffsetAllowIndex)
		&& Tcl_GetInt(nullptr, text, &index) == TCL_OK) {
	    out.flags = index | ZQ_OFFSET_INDEX;
	    out.xoffset = out.yoffset = 0;
	    return TCL_OK;
	}
	OffsetError(interp, whole, allowed);
	return TCL_ERROR;
    }
    // The first distance needs its own terminated copy, whereas the second already ends with the
    // text. Only the first comma splits: "1,2,3" passes "2,3" on as the second distance.
    std::string xText(text, comma - text);
    int x = 0, y = 0;
    if (Zq_GetPixels(interp, win, xText.c_str(), &x) != TCL_OK
	    || Zq_GetPixels(interp, win, comma + 1, &y) != TCL_OK) {
	return TCL_ERROR;
    }
    // The flags are left as the caller set them, and the offsets are written only once both
    // distances have parsed.
    out.xoffset = x;
    out.yoffset = y;
    return TCL_OK;
}

// The first character selects the form. Anchor words finish here, while anything that may be a
// position or an index goes on to ParsePosition with the flags already chosen.
int ParseOffset(Tcl_Interp *interp, Zq_Window *win, const char *value,
	unsigned allowed, Zq_TSOffset &out)
{
    // This preset is the complete result for an empty value and for any abbreviation of "center",
    // which return without further changes.
    out = {kCenterFlags, 0, 0};
    if (value == nullptr || value[0] == '\0') {
	return TCL_OK;
    }
    const char *rest = value;
    switch (value[0]) {
    case '#':
	if (!(allowed & kOffsetAllowRelative)) {
	    OffsetError(interp, value, allowed);
	    return TCL_ERROR;
	}
	out.flags = ZQ_OFFSET_RELATIVE;
	rest = value + 1;
	break;
    case 'c':
	if (IsPrefixOf(value, "center")) {
	    return TCL_OK;
	}
	OffsetError(interp, value, allowed);
	return TCL_ERROR;
    case 'e':
	if (std::strcmp(value, "e") == 0) {
	    out.flags = ExactAnchor(value);
	    return TCL_OK;
	}
	if (std::strcmp(value, "end") == 0) {
	    // INT_MAX has every bit below the sign set, the index bit among them, so OffsetText meets
	    // it in its index branch and must compare the whole value there.
	    out.flags = INT_MAX;
	    return TCL_OK;
	}
	out.flags = 0;
	break;
    case 'n':
    case 's':
    case 'w': {
	// These anchors must match exactly, so "nor" is an error rather than a short form, and there
	// is no fallback to a position.
	int flags = ExactAnchor(value);
	if (flags < 0) {
	    OffsetError(interp, value, allowed);
	    return TCL_ERROR;
	}
	out.flags = flags;
	return TCL_OK;
    }
    default:
	// The centre preset has to be cleared for a plain "x,y", or OffsetText would print the stored
	// value as "center" and lose the distances.
	out.flags = 0;
	break;
    }
    return ParsePosition(interp, win, rest, value, allowed, out);
}

/* A copy of text for a print procedure, freed by the caller with Tcl_Free. */
const char *DynamicCopy(const std::string &text, Tcl_FreeProc **freeProcPtr)
{
    char *copy = static_cast<char *>(Tcl_Alloc(text.size() + 1));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    *freeProcPtr = TCL_DYNAMIC;
    return copy;
}

std::string OffsetText(const Zq_TSOffset &offset)
{
    // The index test comes first because the flags of "end" also contain the row and column bits
    // and would otherwise print as an anchor.
    if (offset.flags & ZQ_OFFSET_INDEX) {
	if (offset.flags == INT_MAX) {
	    return "end";
	}
	return std::to_string(offset.flags & ~ZQ_OFFSET_INDEX);
    }
    const int rows[] = {ZQ_OFFSET_TOP, ZQ_OFFSET_MIDDLE, ZQ_OFFSET_BOTTOM};
    const int columns[] = {ZQ_OFFSET_LEFT, ZQ_OFFSET_CENTER, ZQ_OFFSET_RIGHT};
    for (int row : rows) {
	if (!(offset.flags & row)) {
	    continue;
	}
	for (int column : columns) {
	    if (offset.flags & column) {
		for (const AnchorFlags &a : offsetAnchors) {
		    if (a.flags == (row | column)) {
			return a.word;
		    }
		}
	    }
	}
    }
    std::string text = (offset.flags & ZQ_OFFSET_RELATIVE) ? "#" : "";
    return text + std::to_string(offset.xoffset) + "," + std::to_string(offset.yoffset);
}

} // namespace

extern "C" {

int ZqStateParseProc(void *clientData, Tcl_Interp *interp, Zq_Window *,
	const char *value, char *widgRec, Tcl_Size offset)
{
    // The client data is not a pointer to anything here; the permission bits are stored in the
    // pointer value itself.
    auto allowed = static_cast<unsigned>(reinterpret_cast<uintptr_t>(clientData));
    if (value == nullptr || value[0] == '\0') {
	Store(widgRec, offset, ZQ_STATE_NULL);
	return TCL_OK;
    }
    int state = MatchState(value, allowed);
    if (state == ZQ_STATE_NULL) {
	StateError(interp, value, allowed);
	// Even on failure the field receives a valid state, unlike the offset and pixel parsers, which
	// leave the record untouched.
	Store(widgRec, offset, ZQ_STATE_NORMAL);
	return TCL_ERROR;
    }
    Store(widgRec, offset, state);
    return TCL_OK;
}

const char *ZqStatePrintProc(void *, Zq_Window *, char *widgRec, Tcl_Size offset,
	Tcl_FreeProc **freeProcPtr)
{
    *freeProcPtr = nullptr;
    int state = offset >= 0 ? *Field(widgRec, offset) : ZQ_STATE_NULL;
    switch (state) {
    case ZQ_STATE_ACTIVE:
    case ZQ_STATE_DISABLED:
    case ZQ_STATE_NORMAL:
    case ZQ_STATE_HIDDEN:
	// The case labels guard the index, so an unexpected number in the record yields the empty
	// string instead of a read past the array.
	return stateWords[state];
    default:
	return "";
    }
}

int ZqOrientParseProc(void *, Tcl_Interp *interp, Zq_Window *, const char *value,
	char *widgRec, Tcl_Size offset)
{
    // Horizontal is stored as 0 and is also the result for an empty value, so an empty setting
    // prints back as "horizontal".
    if (value == nullptr || value[0] == '\0' || IsPrefixOf(value, "horizontal")) {
	Store(widgRec, offset, 0);
	return TCL_OK;
    }
    if (IsPrefixOf(value, "vertical")) {
	Store(widgRec, offset, 1);
	return TCL_OK;
    }
    ZqSetError(interp, {"ZQ", "VALUE", "ORIENTATION"},
	    "bad orientation \"%s\": must be vertical or horizontal", value);
    Store(widgRec, offset, 0);
    return TCL_ERROR;
}

const char *ZqOrientPrintProc(void *, Zq_Window *, char *widgRec, Tcl_Size offset,
	Tcl_FreeProc **freeProcPtr)
{
    *freeProcPtr = nullptr;
    return (offset >= 0 && *Field(widgRec, offset)) ? "vertical" : "horizontal";
}

int ZqOffsetParseProc(void *clientData, Tcl_Interp *interp, Zq_Window *win,
	const char *value, char *widgRec, Tcl_Size offset)
{
    auto allowed = static_cast<unsigned>(reinterpret_cast<uintptr_t>(clientData));
    // Parsing goes into a local first, so a failure halfway leaves the previous offset in the
    // record.
    Zq_TSOffset parsed;
    if (ParseOffset(interp, win, value, allowed, parsed) != TCL_OK) {
	return TCL_ERROR;
    }
    if (offset >= 0) {
	*reinterpret_cast<Zq_TSOffset *>(widgRec + offset) = parsed;
    }
    return TCL_OK;
}

const char *ZqOffsetPrintProc(void *, Zq_Window *, char *widgRec, Tcl_Size offset,
	Tcl_FreeProc **freeProcPtr)
{
    *freeProcPtr = nullptr;
    if (offset < 0) {
	return "";
    }
    return DynamicCopy(OffsetText(*reinterpret_cast<Zq_TSOffset *>(widgRec + offset)),
	    freeProcPtr);
}

int ZqPixelParseProc(void *clientData, Tcl_Interp *interp, Zq_Window *win,
	const char *value, char *widgRec, Tcl_Size offset)
{
    double pixels = 0.0;
    if (ZqGetDoublePixels(interp, win, value, &pixels) != TCL_OK) {
	return TCL_ERROR;
    }
    // Null client data forbids negative distances; any other value permits them. The test is on
    // the unrounded number, so -0.2 is refused too.
    if (clientData == nullptr && pixels < 0.0) {
	ZqSetError(interp, {"ZQ", "VALUE", "PIXELS"},
		"expected screen distance but got \"%.50s\"", value);
	return TCL_ERROR;
    }
    if (offset >= 0) {
	*reinterpret_cast<double *>(widgRec + offset) = pixels;
    }
    return TCL_OK;
}

const char *ZqPixelPrintProc(void *, Zq_Window *, char *widgRec, Tcl_Size offset,
	Tcl_FreeProc **freeProcPtr)
{
    char buffer[TCL_DOUBLE_SPACE];
    Tcl_PrintDouble(nullptr, offset >= 0 ? *reinterpret_cast<double *>(widgRec + offset) : 0.0, buffer);
    // The buffer ends with this call, so the text is returned as an allocated copy that the caller
    // frees.
    return DynamicCopy(buffer, freeProcPtr);
}

} // extern "C"
