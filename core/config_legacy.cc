/*
 * config_legacy.cc --
 *
 *	The older table-driven configuration: values parsed straight into the
 *	fields of a client's record from a static row array, with database and
 *	default values for the rows not given, and no rollback.
 *
 *	Sections: the per-interpreter copies of row arrays; finding a row;
 *	storing one value; printing and describing; the exported functions.
 */

#include "zqIntDecls.h"

#include "errors.h"
#include "obj_ref.h"
#include "widget_utils.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

namespace {

// Key of the interpreter's table of row-array copies. The copies exist because configuring writes
// marks into the rows and needs their names interned, while the caller's arrays are const and
// shared by every interpreter.
const char kCacheKey[] = "zqConfigSpec.threadTable";

/* ---- The per-interpreter copies of row arrays ----------------------------- */

void DeleteSpecCache(void *clientData, Tcl_Interp *)
{
    // Runs when Tcl drops the interpreter's associated data. Each entry's value is one Tcl_Alloc
    // block holding a whole copied array, so one free per entry is enough; the uids the rows point
    // to do not belong to the table.
    auto *table = static_cast<Tcl_HashTable *>(clientData);
    Tcl_HashSearch search;
    for (Tcl_HashEntry *e = Tcl_FirstHashEntry(table, &search); e;
	    e = Tcl_NextHashEntry(&search)) {
	Tcl_Free(Tcl_GetHashValue(e));
    }
    Tcl_DeleteHashTable(table);
    Tcl_Free(table);
}

/*
 * Returns the interpreter's private copy of a static row array, making it
 * on first use with the database names, classes and defaults interned.
 */
Zq_ConfigSpec *GetCachedSpecs(Tcl_Interp *interp, const Zq_ConfigSpec *staticSpecs)
{
    auto *table = static_cast<Tcl_HashTable *>(Tcl_GetAssocData(interp, kCacheKey, nullptr));
    if (table == nullptr) {
	table = static_cast<Tcl_HashTable *>(Tcl_Alloc(sizeof(Tcl_HashTable)));
	// The key is the address of the static array itself, not its contents. The array must
	// therefore stay at its address, and changes made to it after the first use are not seen.
	Tcl_InitHashTable(table, TCL_ONE_WORD_KEYS);
	Tcl_SetAssocData(interp, kCacheKey, DeleteSpecCache, table);
    }
    int isNew;
    Tcl_HashEntry *entry = Tcl_CreateHashEntry(table,
	    reinterpret_cast<const char *>(staticSpecs), &isNew);
    if (!isNew) {
	return static_cast<Zq_ConfigSpec *>(Tcl_GetHashValue(entry));
    }
    // The count includes the closing ZQ_CONFIG_END row, which the loops over the copy need to
    // stop. With three rows and the end row, the test fails at index 3 and count is 4.
    size_t count = 1;
    while (staticSpecs[count - 1].type != ZQ_CONFIG_END) {
	count++;
    }
    auto *copy = static_cast<Zq_ConfigSpec *>(Tcl_Alloc(count * sizeof(Zq_ConfigSpec)));
    std::memcpy(copy, staticSpecs, count * sizeof(Zq_ConfigSpec));
    for (size_t i = 0; i < count; i++) {
	Zq_ConfigSpec *spec = &copy[i];
	// Nameless rows only repeat the value of the named row before them. They are not looked up by
	// name or given defaults of their own, so nothing in them needs interning.
	if (spec->name == nullptr) {
	    continue;
	}
	// Equal texts share one address once interned. FindConfigSpec relies on this to match a
	// synonym by comparing pointers, and SharedDefault to use the default's address as its key.
	if (spec->databaseName) spec->databaseName = Zq_GetUid(spec->databaseName);
	if (spec->databaseClass) spec->databaseClass = Zq_GetUid(spec->databaseClass);
	if (spec->defaultValue) spec->defaultValue = Zq_GetUid(spec->defaultValue);
    }
    Tcl_SetHashValue(entry, copy);
    return copy;
}

/* ---- Shared default values ---------------------------------------------- */

/*
 * A row that keeps its value as an object gets its default as one object
 * per default text and thread, shared by every record: a record made
 * with the default then costs no value of its own, and freeing it
 * touches only that shared, often used object. Default texts are uids,
 * so the address stands for the text.
 */
struct SharedDefaults {
    // A pointer rather than a map, because Tcl hands out thread data as zeroed memory without
    // running a constructor; null means no table has been made yet.
    std::unordered_map<const char *, ZqObjRef> *values;
};

Tcl_ThreadDataKey sharedDefaultsKey;

/* At the end of the thread; a record configured later starts the table again. */
void ReleaseSharedDefaults(void *clientData)
{
    auto *data = static_cast<SharedDefaults *>(clientData);
    delete data->values;
    // Null makes the next SharedDefault call build a new table and register this handler again.
    // Records that still hold a default object keep it alive through their own references.
    data->values = nullptr;
}

// The text must be a uid, since the map compares addresses. The table keeps its own reference to
// the object it returns, so callers add one only if they store it.
Tcl_Obj *SharedDefault(const char *text)
{
    auto *data = static_cast<SharedDefaults *>(
	    Tcl_GetThreadData(&sharedDefaultsKey, sizeof(SharedDefaults)));
    if (data->values == nullptr) {
	data->values = new std::unordered_map<const char *, ZqObjRef>;
	ZqCreateThreadExitHandler(ReleaseSharedDefaults, data);
    }
    // Indexing inserts an empty reference for a text not met before, which is then filled; later
    // calls for the same default return the same object.
    ZqObjRef &value = (*data->values)[text];
    if (!value) {
	value.reset(Tcl_NewStringObj(text, -1));
    }
    return value.get();
}

/* ---- Finding a row ---------------------------------------------------------- */

bool TakesPart(const Zq_ConfigSpec *spec, int needFlags, int hateFlags)
{
    // A row needs every one of needFlags but is ruled out by a single one of hateFlags.
    return (spec->flags & needFlags) == needFlags && !(spec->flags & hateFlags);
}

// Gives the flag of the rows to leave out: color-only rows at depth 1 or less, mono-only rows
// otherwise, also when there is no window. An array can thus hold two rows of one name with
// different defaults for the two kinds of screen.
int HatedFlag(Zq_Window *win)
{
    return win && Zq_Depth(win) <= 1 ? ZQ_CONFIG_COLOR_ONLY : ZQ_CONFIG_MONO_ONLY;
}

/*
 * Finds the row a word names: a row named exactly so wins wherever it
 * stands; otherwise the word must abbreviate one row only. A synonym
 * resolves to the first other row with its database name.
 */
Zq_ConfigSpec *FindConfigSpec(Tcl_Interp *interp, Zq_ConfigSpec *specs,
	const char *word, int needFlags, int hateFlags)
{
    size_t length = std::strlen(word);
    Zq_ConfigSpec *match = nullptr;
    bool ambiguous = false;
    // An empty word skips the loop and ends as an unknown option. The length test also protects
    // the look at word[1] below, which would lie past the end of an empty string.
    for (Zq_ConfigSpec *spec = specs; length > 0 && spec->type != ZQ_CONFIG_END; spec++) {
	// Comparing the second character first is a cheap filter, as names share their leading dash.
	// It also keeps a lone "-" from abbreviating every option: its word[1] is the terminating
	// null.
	if (spec->name == nullptr || spec->name[1] != word[1]
		|| std::strncmp(spec->name, word, length) != 0
		|| !TakesPart(spec, needFlags, hateFlags)) {
	    continue;
	}
	// The prefix matched over the word's whole length, so a name ending here is exactly the word.
	// It clears an ambiguity found earlier: with rows "-bd", "-bg" and "-b", the word "-b" picks
	// the third.
	if (spec->name[length] == '\0') {
	    match = spec;
	    ambiguous = false;
	    break;
	}
	// Synonyms count as rows of their own here, so a word that abbreviates both a synonym and the
	// row it stands for is still ambiguous.
	ambiguous = ambiguous || match != nullptr;
	match = match ? match : spec;
    }
    if (ambiguous || match == nullptr) {
	ZqSetError(interp, {"ZQ", "LOOKUP", "OPTION", word},
		ambiguous ? "ambiguous option \"%s\"" : "unknown option \"%s\"", word);
	return nullptr;
    }
    if (match->type != ZQ_CONFIG_SYNONYM) {
	return match;
    }
    // Callers therefore never receive a synonym row: printing, storing and the marks for given
    // options all work on the real row. The need and hate flags apply again, so the row found fits
    // the window's depth.
    for (Zq_ConfigSpec *spec = specs; spec->type != ZQ_CONFIG_END; spec++) {
	if (spec->type != ZQ_CONFIG_SYNONYM && spec->databaseName == match->databaseName
		&& TakesPart(spec, needFlags, hateFlags)) {
	    return spec;
	}
    }
    ZqSetError(interp, {"ZQ", "LOOKUP", "OPTION", word},
	    "couldn't find synonym for option \"%s\"", word);
    return nullptr;
}

/* ---- Storing one value ------------------------------------------------------ */

template <typename T>
T &Field(char *record, const Zq_ConfigSpec *spec)
{
    // The offset counts bytes from the start of the record. T must be the type the client declared
    // for that field, which nothing here can check.
    return *reinterpret_cast<T *>(record + spec->offset);
}

/* Replaces an object field: the new value gains a reference, the old loses one. */
void StoreObject(char *record, const Zq_ConfigSpec *spec, Tcl_Obj *value)
{
    Tcl_Obj *&field = Field<Tcl_Obj *>(record, spec);
    // Taking the new reference first matters when the same object is stored again: dropping the
    // old one first could free it.
    if (value) Tcl_IncrRefCount(value);
    if (field) Tcl_DecrRefCount(field);
    field = value;
}

int StorePixels(Tcl_Interp *interp, Zq_Window *win, const Zq_ConfigSpec *spec,
	Tcl_Obj *value, bool isNull, char *record)
{
    // A plain row stores the pixel count as an int; a row with ZQ_CONFIG_OBJS stores the object
    // itself and uses the conversion only as a check, so the text the user gave is kept.
    bool nullOk = spec->flags & ZQ_CONFIG_NULL_OK;
    bool objs = spec->flags & ZQ_CONFIG_OBJS;
    if (isNull) {
	// The two forms of "no value": a null object, or INT_MIN in an int field, which PrintField
	// turns back into an empty string.
	if (objs) StoreObject(record, spec, nullptr);
	else Field<int>(record, spec) = INT_MIN;
	return TCL_OK;
    }
    int pixels;
    // When empty is allowed the converter gets no interpreter, so it leaves no message and the one
    // below, which also mentions the empty string, takes its place.
    if (Zq_GetPixelsFromObj(nullOk ? nullptr : interp, win, value, &pixels) != TCL_OK) {
	if (nullOk) {
	    Tcl_SetObjResult(interp, Tcl_ObjPrintf("expected screen distance or \"\" but got \"%s\"", Tcl_GetString(value)));
	}
	return TCL_ERROR;
    }
    if (!objs) {
	Field<int>(record, spec) = pixels;
	return TCL_OK;
    }
    // Only the object form tests the sign: "-3" fails there without ZQ_CONFIG_NEG_OK, whereas a
    // plain int field has already taken it above.
    if (pixels < 0 && !(spec->flags & ZQ_CONFIG_NEG_OK)) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("expected screen distance%s but got \"%s\"", nullOk ? " or \"\"" : "", Tcl_GetString(value)));
	return TCL_ERROR;
    }
    StoreObject(record, spec, value);
    return TCL_OK;
}

/* Parses into a temporary and stores only on success. */
template <typename T, typename Parse>
int StoreParsed(char *record, const Zq_ConfigSpec *spec, Parse parse)
{
    // On failure the field keeps its earlier value, since parsers may write to their output only
    // through this temporary.
    T value{};
    if (parse(&value) != TCL_OK) {
	return TCL_ERROR;
    }
    Field<T>(record, spec) = value;
    return TCL_OK;
}

/*
 * Stores a resource allocated by alloc; the old one in the field is
 * released by release only once the new one was obtained.
 */
template <typename T, typename Alloc, typename Release>
int StoreResource(char *record, const Zq_ConfigSpec *spec, bool isNull, Alloc alloc,
	Release release)
{
    T value{};
    if (!isNull) {
	value = alloc();
	// T{} (null or None) stands for "no resource", so it means failure when it comes from alloc,
	// and the old resource then stays in the field untouched. An allowed empty value skips alloc
	// and stores T{} on purpose.
	if (value == T{}) {
	    return TCL_ERROR;
	}
    }
    T &field = Field<T>(record, spec);
    // The field is read as an owned resource, so the record must be zeroed before its first
    // configure; leftover bytes would be released as if they were one.
    if (field != T{}) {
	release(field);
    }
    field = value;
    return TCL_OK;
}

int StoreString(char *record, const Zq_ConfigSpec *spec, Tcl_Obj *value, bool isNull)
{
    if (spec->flags & ZQ_CONFIG_OBJS) {
	StoreObject(record, spec, isNull ? nullptr : value);
	return TCL_OK;
    }
    char *copy = nullptr;
    if (!isNull) {
	Tcl_Size length;
	const char *text = Tcl_GetStringFromObj(value, &length);
	// One more byte than the length, to copy the terminating null too. The record owns this copy,
	// which Zq_FreeOptions releases.
	copy = static_cast<char *>(Tcl_Alloc(length + 1));
	std::memcpy(copy, text, length + 1);
    }
    char *&field = Field<char *>(record, spec);
    Tcl_Free(field);
    field = copy;
    return TCL_OK;
}

/* Parses and stores a value into one row's field. */
int StoreOne(Tcl_Interp *interp, Zq_Window *win, const Zq_ConfigSpec *spec,
	Tcl_Obj *value, bool isNull, char *record)
{
    const char *text = Tcl_GetString(value);
    Display *display = win->display;
    switch (spec->type) {
    case ZQ_CONFIG_BOOLEAN:
	return StoreParsed<int>(record, spec, [&](int *v) { return Tcl_GetBooleanFromObj(interp, value, v); });
    case ZQ_CONFIG_INT:
	return StoreParsed<int>(record, spec, [&](int *v) { return Tcl_GetIntFromObj(interp, value, v); });
    case ZQ_CONFIG_DOUBLE:
	return StoreParsed<double>(record, spec,
		[&](double *v) {
		    const char *name = spec->name ? spec->name : "";
		    // Steps over a leading dash, so "-width" is passed as "width"; a nameless row passes
		    // an empty name.
		    return ZqGetFiniteDoubleFromObj(interp, name + (name[0] == '-'), value, v);
		});
    case ZQ_CONFIG_STRING:
	return StoreString(record, spec, value, isNull);
    case ZQ_CONFIG_UID:
	// Uids are not owned by the record, so the old one is simply overwritten.
	Field<Zq_Uid>(record, spec) = isNull ? nullptr : Zq_GetUid(text);
	return TCL_OK;
    case ZQ_CONFIG_COLOR:
	return StoreResource<ZqColor *>(
		record, spec, isNull,
		[&] { return Zq_AllocColorFromObj(interp, win, value); }, Zq_FreeColor);
    case ZQ_CONFIG_FONT:
	return StoreResource<Zq_Font>(
		record, spec, isNull,
		[&] { return Zq_AllocFontFromObj(interp, win, value); }, Zq_FreeFont);
    case ZQ_CONFIG_BITMAP:
	return StoreResource<Pixmap>(
		record, spec, isNull,
		[&] { return Zq_AllocBitmapFromObj(interp, win, value); },
		[&](Pixmap p) { Zq_FreeBitmap(display, p); });
    case ZQ_CONFIG_BORDER:
	return StoreResource<Zq_3DBorder>(
		record, spec, isNull,
		[&] { return Zq_Alloc3DBorderFromObj(interp, win, value); }, Zq_Free3DBorder);
    case ZQ_CONFIG_RELIEF:
	return StoreParsed<int>(record, spec, [&](int *v) { return Zq_GetReliefFromObj(interp, value, v); });
    case ZQ_CONFIG_CURSOR:
    case ZQ_CONFIG_ACTIVE_CURSOR: {
	int code = StoreResource<Zq_Cursor>(
		record, spec, isNull,
		[&] { return Zq_AllocCursorFromObj(interp, win, value); },
		[&](Zq_Cursor c) { Zq_FreeCursor(display, c); });
	// An active cursor is also put on the window at once, read back from the field so that an
	// allowed empty value passes None.
	if (code == TCL_OK && spec->type == ZQ_CONFIG_ACTIVE_CURSOR) {
	    Zq_DefineCursor(win, Field<Zq_Cursor>(record, spec));
	}
	return code;
    }
    case ZQ_CONFIG_JUSTIFY:
	return StoreParsed<Zq_Justify>(record, spec, [&](Zq_Justify *v) { return Zq_GetJustifyFromObj(interp, value, v); });
    case ZQ_CONFIG_ANCHOR:
	return StoreParsed<Zq_Anchor>(record, spec, [&](Zq_Anchor *v) { return Zq_GetAnchorFromObj(interp, value, v); });
    case ZQ_CONFIG_CAP_STYLE:
	return StoreParsed<int>(record, spec, [&](int *v) { return Zq_GetCapStyle(interp, text, v); });
    case ZQ_CONFIG_JOIN_STYLE:
	return StoreParsed<int>(record, spec, [&](int *v) { return Zq_GetJoinStyle(interp, text, v); });
    case ZQ_CONFIG_PIXELS:
	return StorePixels(interp, win, spec, value, isNull, record);
    case ZQ_CONFIG_MM:
	return StoreParsed<double>(record, spec, [&](double *v) { return Zq_GetScreenMM(interp, win, text, v); });
    case ZQ_CONFIG_WINDOW:
	if (isNull) {
	    Field<Zq_Window *>(record, spec) = nullptr;
	    return TCL_OK;
	}
	// Zq_NameToWindow reports failure by null, which is turned into a code here so that
	// StoreParsed leaves the field alone.
	return StoreParsed<Zq_Window *>(record, spec, [&](Zq_Window **v) {
	    *v = Zq_NameToWindow(interp, text, win);
	    return *v ? TCL_OK : TCL_ERROR;
	});
    case ZQ_CONFIG_CUSTOM:
	// The client's procedure stores the value itself, at the offset in the record. It gets the
	// plain text and is not told about isNull, so it must deal with an empty string on its own.
	return spec->custom->parseProc(spec->custom->clientData, interp, win, text,
		record, spec->offset);
    default:
	ZqSetError(interp, {"ZQ", "BAD_CONFIG"}, "bad config table: unknown type %d", spec->type);
	return TCL_ERROR;
    }
}

/* Stores a value into a row and into the nameless rows that follow it. */
int DoConfig(Tcl_Interp *interp, Zq_Window *win, const Zq_ConfigSpec *spec,
	Tcl_Obj *value, char *record)
{
    // Only string and pixel rows have code to keep an object. For other types the field would be
    // written as a parsed value but printed and freed as an object.
    if ((spec->flags & ZQ_CONFIG_OBJS) && spec->type != ZQ_CONFIG_STRING
	    && spec->type != ZQ_CONFIG_PIXELS) {
	Tcl_AppendResult(interp, "ZQ_CONFIG_OBJS not supported", nullptr);
	return TCL_ERROR;
    }
    Tcl_Size length;
    Tcl_GetStringFromObj(value, &length);
    // Decided once from the named row and used for the whole group; the flags of the nameless rows
    // that follow do not change it.
    bool isNull = length == 0 && (spec->flags & ZQ_CONFIG_NULL_OK);
    for (;;) {
	// A negative offset marks a row without a field: the value is accepted unparsed and the group
	// ends here.
	if (spec->offset < 0) {
	    return TCL_OK;
	}
	if (StoreOne(interp, win, spec, value, isNull, record) != TCL_OK) {
	    return TCL_ERROR;
	}
	spec++;
	// The next named row or the end row closes the group. If a later row of a group fails, the
	// rows before it keep their new values.
	if (spec->name != nullptr || spec->type == ZQ_CONFIG_END) {
	    return TCL_OK;
	}
    }
}

/* Applies the database or default value of every row not given. */
int ApplyDefaults(Tcl_Interp *interp, Zq_Window *win, Zq_ConfigSpec *specs,
	char *record, int needFlags, int hateFlags)
{
    for (Zq_ConfigSpec *spec = specs; spec->type != ZQ_CONFIG_END; spec++) {
	// Skips the options given in this call, the nameless rows (DoConfig fills them along with
	// their named row), synonyms, and rows that do not fit the flags or depth.
	if ((spec->flags & ZQ_CONFIG_OPTION_SPECIFIED) || spec->name == nullptr
		|| spec->type == ZQ_CONFIG_SYNONYM || !TakesPart(spec, needFlags, hateFlags)) {
	    continue;
	}
	const char *text = nullptr;
	const char *source = "database entry for";
	if (spec->databaseName) {
	    text = Zq_GetOption(win, spec->databaseName, spec->databaseClass);
	}
	if (text == nullptr) {
	    // ZQ_CONFIG_DONT_SET_DEFAULT holds back only the built-in default; a database entry found
	    // above is still applied.
	    if (spec->defaultValue == nullptr || (spec->flags & ZQ_CONFIG_DONT_SET_DEFAULT)) {
		continue;
	    }
	    text = spec->defaultValue;
	    source = "default value for";
	}
	// Compares addresses, not texts. Only rows that keep the object gain from sharing; for the
	// others the object is parsed and dropped again.
	bool shared = text == spec->defaultValue && (spec->flags & ZQ_CONFIG_OBJS);
	ZqObjRef value(shared ? SharedDefault(text) : Tcl_NewStringObj(text, -1));
	if (DoConfig(interp, win, spec, value.get(), record) != TCL_OK) {
	    char line[200];
	    // The precision limits keep this within the buffer: with both names cut to 50 characters
	    // the line takes at most 142 bytes, including the null.
	    std::snprintf(line, sizeof(line), "\n    (%s \"%.50s\" in widget \"%.50s\")",
		    source, spec->databaseName ? spec->databaseName : "", Zq_PathName(win));
	    Tcl_AddErrorInfo(interp, line);
	    return TCL_ERROR;
	}
    }
    return TCL_OK;
}

/* ---- Printing and describing ------------------------------------------------ */

/*
 * The printed form of a row's field. A custom print procedure may hand
 * back a free procedure, stored in freeProc.
 */
std::string PrintField(Zq_Window *win, const Zq_ConfigSpec *spec, char *record,
	Tcl_FreeProc **freeProc, const char **custom)
{
    *freeProc = nullptr;
    *custom = nullptr;
    if (spec->offset < 0) {
	return "";
    }
    auto orEmpty = [](const char *s) { return std::string(s ? s : ""); };
    auto printDouble = [](double d) {
	char buffer[TCL_DOUBLE_SPACE];
	Tcl_PrintDouble(nullptr, d, buffer);
	return std::string(buffer);
    };
    // Must come before the switch, which would read the object pointer as a char pointer or an
    // int. The text is as given, so "2c" is printed as "2c", while an int field prints its pixel
    // count.
    if (spec->flags & ZQ_CONFIG_OBJS) {
	Tcl_Obj *obj = Field<Tcl_Obj *>(record, spec);
	return obj ? Tcl_GetString(obj) : "";
    }
    switch (spec->type) {
    case ZQ_CONFIG_BOOLEAN: return Field<int>(record, spec) ? "1" : "0";
    case ZQ_CONFIG_INT: return std::to_string(Field<int>(record, spec));
    case ZQ_CONFIG_DOUBLE: return printDouble(Field<double>(record, spec));
    case ZQ_CONFIG_STRING: return orEmpty(Field<char *>(record, spec));
    case ZQ_CONFIG_UID: return orEmpty(Field<Zq_Uid>(record, spec));
    case ZQ_CONFIG_COLOR: {
	ZqColor *c = Field<ZqColor *>(record, spec);
	return c ? Zq_NameOfColor(c) : "";
    }
    case ZQ_CONFIG_FONT: {
	Zq_Font f = Field<Zq_Font>(record, spec);
	return f ? Zq_NameOfFont(f) : "";
    }
    case ZQ_CONFIG_BITMAP: {
	Pixmap p = Field<Pixmap>(record, spec);
	return p != None ? Zq_NameOfBitmap(win->display, p) : "";
    }
    case ZQ_CONFIG_BORDER: {
	Zq_3DBorder b = Field<Zq_3DBorder>(record, spec);
	return b ? Zq_NameOf3DBorder(b) : "";
    }
    case ZQ_CONFIG_RELIEF: return Zq_NameOfRelief(Field<int>(record, spec));
    case ZQ_CONFIG_CURSOR:
    case ZQ_CONFIG_ACTIVE_CURSOR: {
	Zq_Cursor c = Field<Zq_Cursor>(record, spec);
	return c != None ? Zq_NameOfCursor(win->display, c) : "";
    }
    case ZQ_CONFIG_JUSTIFY: return Zq_NameOfJustify(Field<Zq_Justify>(record, spec));
    case ZQ_CONFIG_ANCHOR: return Zq_NameOfAnchor(Field<Zq_Anchor>(record, spec));
    case ZQ_CONFIG_CAP_STYLE: return Zq_NameOfCapStyle(Field<int>(record, spec));
    case ZQ_CONFIG_JOIN_STYLE: return Zq_NameOfJoinStyle(Field<int>(record, spec));
    case ZQ_CONFIG_PIXELS: {
	int pixels = Field<int>(record, spec);
	// INT_MIN is the mark StorePixels leaves for an empty value; in a row that does not allow
	// empty it prints as a number.
	return pixels == INT_MIN && (spec->flags & ZQ_CONFIG_NULL_OK) ? ""
								      : std::to_string(pixels);
    }
    case ZQ_CONFIG_MM: return printDouble(Field<double>(record, spec));
    case ZQ_CONFIG_WINDOW: {
	Zq_Window *w = Field<Zq_Window *>(record, spec);
	return w ? Zq_PathName(w) : "";
    }
    case ZQ_CONFIG_CUSTOM:
	*custom = spec->custom->printProc(spec->custom->clientData, win, record,
		spec->offset, freeProc);
	// The string is copied into the result, so the caller may release the custom text as soon as
	// this returns.
	return orEmpty(*custom);
    default:
	return "?? unknown type ??";
    }
}

/* Releases a string printed by a custom print procedure. */
void ReleasePrinted(const char *text, Tcl_FreeProc *freeProc)
{
    // TCL_STATIC, TCL_VOLATILE and TCL_DYNAMIC are marker values in place of a procedure and must
    // not be called. The first two leave nothing to free; TCL_DYNAMIC means memory from Tcl_Alloc.
    if (text == nullptr || freeProc == nullptr || freeProc == TCL_STATIC
	    || freeProc == TCL_VOLATILE) {
	return;
    }
    if (freeProc == TCL_DYNAMIC) {
	Tcl_Free(const_cast<char *>(text));
    } else {
	freeProc(const_cast<char *>(text));
    }
}

// Builds the list of name, database name, class, default and current value. The new list has no
// references yet; the caller passes it to the result or to an outer list.
Tcl_Obj *DescribeRow(Zq_Window *win, const Zq_ConfigSpec *spec, char *record)
{
    auto element = [](const char *s) { return Tcl_NewStringObj(s ? s : "", -1); };
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    Tcl_ListObjAppendElement(nullptr, list, element(spec->name));
    Tcl_ListObjAppendElement(nullptr, list, element(spec->databaseName));
    // A synonym gives two elements only, such as "-bg background". This happens just in the full
    // listing, since a lookup by name resolves synonyms first.
    if (spec->type == ZQ_CONFIG_SYNONYM) {
	return list;
    }
    Tcl_ListObjAppendElement(nullptr, list, element(spec->databaseClass));
    Tcl_ListObjAppendElement(nullptr, list, element(spec->defaultValue));
    Tcl_FreeProc *freeProc;
    const char *custom;
    std::string printed = PrintField(win, spec, record, &freeProc, &custom);
    ReleasePrinted(custom, freeProc);
    Tcl_ListObjAppendElement(nullptr, list,
	    Tcl_NewStringObj(printed.data(), static_cast<Tcl_Size>(printed.size())));
    return list;
}

} // namespace

extern "C" {

// Stores the option and value pairs in order, then fills the rows not given unless
// ZQ_CONFIG_ARGV_ONLY is set. The record must be zeroed or configured before, as old values are
// released. After an error the options already stored stay stored.
int Zq_ConfigureWidget(Tcl_Interp *interp, Zq_Window *win, const Zq_ConfigSpec *specs,
	Tcl_Size objc, Tcl_Obj *const objv[], void *record, int flags)
{
    if (win == nullptr) {
	ZqSetError(interp, {"ZQ", "NO_MAIN_WINDOW"}, "NULL main window");
	return TCL_ERROR;
    }
    // Bits above the low eight are those a row must carry to take part, so one array can serve
    // several kinds of client.
    int needFlags = flags & ~0xFF;
    int hateFlags = HatedFlag(win);
    Zq_ConfigSpec *cached = GetCachedSpecs(interp, specs);
    // The copy is shared by every window of the interpreter using this array, and a call that
    // failed may have left marks behind, so all are cleared before this call sets its own.
    for (Zq_ConfigSpec *spec = cached; spec->type != ZQ_CONFIG_END; spec++) {
	spec->flags &= ~ZQ_CONFIG_OPTION_SPECIFIED;
    }
    char *bytes = static_cast<char *>(record);
    for (; objc > 0; objc -= 2, objv += 2) {
	const char *word = Tcl_GetString(objv[0]);
	Zq_ConfigSpec *spec = FindConfigSpec(interp, cached, word, needFlags, hateFlags);
	if (spec == nullptr) {
	    return TCL_ERROR;
	}
	// Checked after the lookup, so a last word that is both unknown and without a value is
	// reported as unknown.
	if (objc < 2) {
	    ZqSetError(interp, {"ZQ", "VALUE_MISSING"}, "value for \"%s\" missing", word);
	    return TCL_ERROR;
	}
	if (DoConfig(interp, win, spec, objv[1], bytes) != TCL_OK) {
	    char line[100];
	    // Shows the resolved row's name: an error in a synonym "-bg" for "-background" names
	    // "-background".
	    std::snprintf(line, sizeof(line), "\n    (processing \"%.40s\" option)", spec->name);
	    Tcl_AddErrorInfo(interp, line);
	    return TCL_ERROR;
	}
	// The mark keeps ApplyDefaults from overwriting the value just stored; without a defaults pass
	// it has no use.
	if (!(flags & ZQ_CONFIG_ARGV_ONLY)) {
	    spec->flags |= ZQ_CONFIG_OPTION_SPECIFIED;
	}
    }
    if (flags & ZQ_CONFIG_ARGV_ONLY) {
	return TCL_OK;
    }
    return ApplyDefaults(interp, win, cached, bytes, needFlags, hateFlags);
}

// With a name, the result is that row's description; with a null name, a list of the descriptions
// of all rows that have a name and a field and take part.
int Zq_ConfigureInfo(Tcl_Interp *interp, Zq_Window *win, const Zq_ConfigSpec *specs,
	void *record, const char *name, int flags)
{
    int needFlags = flags & ~0xFF;
    int hateFlags = HatedFlag(win);
    Zq_ConfigSpec *cached = GetCachedSpecs(interp, specs);
    char *bytes = static_cast<char *>(record);
    Tcl_ResetResult(interp);
    if (name) {
	Zq_ConfigSpec *spec = FindConfigSpec(interp, cached, name, needFlags, hateFlags);
	if (spec == nullptr) {
	    return TCL_ERROR;
	}
	Tcl_SetObjResult(interp, DescribeRow(win, spec, bytes));
	return TCL_OK;
    }
    Tcl_Obj *all = Tcl_NewListObj(0, nullptr);
    for (Zq_ConfigSpec *spec = cached; spec->type != ZQ_CONFIG_END; spec++) {
	if (spec->name == nullptr || spec->offset < 0 || !TakesPart(spec, needFlags, hateFlags)) {
	    continue;
	}
	Tcl_ListObjAppendElement(nullptr, all, DescribeRow(win, spec, bytes));
    }
    Tcl_SetObjResult(interp, all);
    return TCL_OK;
}

// Leaves just the current value of one option in the result. The name may be an abbreviation or a
// synonym, but must not be null.
int Zq_ConfigureValue(Tcl_Interp *interp, Zq_Window *win, const Zq_ConfigSpec *specs,
	void *record, const char *name, int flags)
{
    int needFlags = flags & ~0xFF;
    Zq_ConfigSpec *cached = GetCachedSpecs(interp, specs);
    Zq_ConfigSpec *spec = FindConfigSpec(interp, cached, name, needFlags, HatedFlag(win));
    if (spec == nullptr) {
	return TCL_ERROR;
    }
    Tcl_FreeProc *freeProc;
    const char *custom;
    std::string printed = PrintField(win, spec, static_cast<char *>(record), &freeProc, &custom);
    ReleasePrinted(custom, freeProc);
    Tcl_SetObjResult(interp, Tcl_NewStringObj(printed.data(), static_cast<Tcl_Size>(printed.size())));
    return TCL_OK;
}

// Releases what the record owns in the rows carrying all of the needed flags. It works on the
// caller's own array, so no interpreter or cached copy is needed, and the bits of needed are used
// unmasked.
void Zq_FreeOptions(const Zq_ConfigSpec *specs, void *record, Display *display, int needed)
{
    char *bytes = static_cast<char *>(record);
    for (const Zq_ConfigSpec *spec = specs; spec->type != ZQ_CONFIG_END; spec++) {
	if ((spec->flags & needed) != needed || spec->offset < 0) {
	    continue;
	}
	// Tested before the type, because a string row of this kind holds an object reference and not
	// Tcl_Alloc memory.
	if (spec->flags & ZQ_CONFIG_OBJS) {
	    StoreObject(bytes, spec, nullptr);
	    continue;
	}
	switch (spec->type) {
	case ZQ_CONFIG_STRING: {
	    char *&s = Field<char *>(bytes, spec);
	    Tcl_Free(s);
	    // Each field is emptied once released. A second row with the same offset, such as the mono
	    // twin of a color row, or a second call then finds nothing left to release.
	    s = nullptr;
	    break;
	}
	case ZQ_CONFIG_COLOR: {
	    ZqColor *&c = Field<ZqColor *>(bytes, spec);
	    if (c) Zq_FreeColor(c);
	    c = nullptr;
	    break;
	}
	case ZQ_CONFIG_FONT: {
	    Zq_Font &f = Field<Zq_Font>(bytes, spec);
	    if (f) Zq_FreeFont(f);
	    f = nullptr;
	    break;
	}
	case ZQ_CONFIG_BITMAP: {
	    Pixmap &p = Field<Pixmap>(bytes, spec);
	    if (p != None) Zq_FreeBitmap(display, p);
	    p = None;
	    break;
	}
	case ZQ_CONFIG_BORDER: {
	    Zq_3DBorder &b = Field<Zq_3DBorder>(bytes, spec);
	    if (b) Zq_Free3DBorder(b);
	    b = nullptr;
	    break;
	}
	case ZQ_CONFIG_CURSOR:
	case ZQ_CONFIG_ACTIVE_CURSOR: {
	    Zq_Cursor &c = Field<Zq_Cursor>(bytes, spec);
	    if (c != None) Zq_FreeCursor(display, c);
	    c = None;
	    break;
	}
	// Numbers, uids and window pointers own nothing. Custom fields are left as they are too, so
	// their client has to release whatever its parse procedure stored.
	default:
	    break;
	}
    }
}

} // extern "C"
