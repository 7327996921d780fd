/*
 * option_table.cc --
 *
 *	Option tables: option templates compiled once per thread, the initial
 *	values of a widget record, applying option/value pairs with rollback,
 *	freeing a record and answering configure and cget.
 *
 *	Sections: the registry and compiling; the "option" value type and
 *	name lookup; sized slots; converting one value; freeing resources;
 *	initial values; applying pairs and rollback; reading values back;
 *	describing options; debugging.
 */

#include "option_table.h"

#include "errors.h"
#include "exit_handlers.h"
#include "obj_ref.h"
#include "widget_utils.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

/* ---- The registry and compiling ------------------------------------------ */

struct RegistryThreadData {
    // Tcl hands out per-thread blocks zeroed, so 0 means the hash table does not exist yet.
    // GetRegistry sets this to 1 and FreeRegistry sets it back to 0; registry may be used only
    // while it is 1.
    int initialized;
    Tcl_HashTable registry; /* template address -> Zq_OptionTable */
};

// Threads keep separate registries. A compiled table's refCount is a plain counter changed without
// a lock, so a table has to stay in the thread that compiled it.
Tcl_ThreadDataKey registryKey;

/*
 * Thread exit: the registry goes. Tables still referenced (by values not
 * yet freed) are cut loose from it so that their later deletion does not
 * touch the freed hash table.
 */
void FreeRegistry(void *)
{
    auto *tsd = static_cast<RegistryThreadData *>(
	    Tcl_GetThreadData(&registryKey, sizeof(RegistryThreadData)));
    if (!tsd->initialized) {
	return;
    }
    Tcl_HashSearch search;
    for (Tcl_HashEntry *e = Tcl_FirstHashEntry(&tsd->registry, &search); e;
	    e = Tcl_NextHashEntry(&search)) {
	// Zq_DeleteOptionTable skips removing its hash entry when this is null. Without this step, a
	// value that still caches the table would, when freed later, delete an entry from a hash table
	// that no longer exists.
	static_cast<Zq_OptionTable *>(Tcl_GetHashValue(e))->hashEntryPtr = nullptr;
    }
    Tcl_DeleteHashTable(&tsd->registry);
    tsd->initialized = 0;
}

// With create false, the result is null when this thread has no registry, which lets ZqDebugConfig
// look without setting one up. The exit handler is registered in the same step that creates the
// hash table, so the two stay paired.
RegistryThreadData *GetRegistry(bool create)
{
    auto *tsd = static_cast<RegistryThreadData *>(
	    Tcl_GetThreadData(&registryKey, sizeof(RegistryThreadData)));
    if (!tsd->initialized && create) {
	Tcl_InitHashTable(&tsd->registry, TCL_ONE_WORD_KEYS);
	tsd->initialized = 1;
	ZqCreateThreadExitHandler(FreeRegistry, nullptr);
    }
    return tsd->initialized ? tsd : nullptr;
}

// Decides whether FreeResources has work to do for a row. A string row needs it only with an
// internal slot, because that slot owns a private copy; a string kept just in the object slot is
// covered by the object's reference count.
bool NeedsFreeing(const Zq_OptionSpec *spec)
{
    switch (spec->type) {
    case ZQ_OPTION_COLOR:
    case ZQ_OPTION_FONT:
    case ZQ_OPTION_BITMAP:
    case ZQ_OPTION_BORDER:
    case ZQ_OPTION_CURSOR:
    case ZQ_OPTION_CUSTOM:
	return true;
    case ZQ_OPTION_STRING:
	return spec->internalOffset >= 0;
    default:
	return false;
    }
}

// Returns an object with one reference owned by the compiled option, which Zq_DeleteOptionTable
// drops. A null text gives null, so a row without a default stays distinguishable from one whose
// default is an empty string.
Tcl_Obj *NewHeldString(const char *text)
{
    if (text == nullptr) {
	return nullptr;
    }
    Tcl_Obj *obj = Tcl_NewStringObj(text, -1);
    Tcl_IncrRefCount(obj);
    return obj;
}

/* Fills one compiled option from its row; synonyms search the template. */
void CompileOption(const Zq_OptionSpec *templatePtr, const Zq_OptionSpec *spec,
	Zq_OptionTable *table, ZqOption *opt)
{
    // Zeroing first matters for synonyms, which return early: their default and database names
    // stay null and their flags stay 0.
    std::memset(opt, 0, sizeof(*opt));
    opt->specPtr = spec;
    if (spec->type == ZQ_OPTION_SYNONYM) {
	const char *target = static_cast<const char *>(spec->clientData);
	// The search covers this template only, not the chained ones, so a synonym and its target must
	// stand in the same template. A missing target is a programming error and panics at the first
	// compile.
	for (const Zq_OptionSpec *s = templatePtr;; s++) {
	    if (s->type == ZQ_OPTION_END) {
		Tcl_Panic("Zq_CreateOptionTable couldn't find synonym");
	    }
	    if (std::strcmp(s->name, target) == 0) {
		// Rows of the template and of table->options share the same index, so the address can be
		// computed before the target is compiled. A synonym in row 0 may therefore name row 5.
		// Callers follow this link once, so the target must not be a synonym itself.
		opt->extra.synonymPtr = &table->options[s - templatePtr];
		break;
	    }
	}
	return;
    }
    opt->dbNameUID = spec->databaseName ? Zq_GetUid(spec->databaseName) : nullptr;
    opt->dbClassUID = spec->databaseClass ? Zq_GetUid(spec->databaseClass) : nullptr;
    opt->defaultPtr = NewHeldString(spec->defaultValue);
    // What clientData means depends on the row type: here it is the default text for monochrome
    // screens, for custom rows the record of procedures, for synonyms the target's name, for
    // string tables the word array, and on the end row the next template.
    if (spec->type == ZQ_OPTION_COLOR || spec->type == ZQ_OPTION_BORDER) {
	opt->extra.monoColorPtr = NewHeldString(
		static_cast<const char *>(spec->clientData));
    } else if (spec->type == ZQ_OPTION_CUSTOM) {
	opt->extra.custom = static_cast<const Zq_ObjCustomOption *>(spec->clientData);
    }
    if (NeedsFreeing(spec)) {
	opt->flags |= ZQ_OPTION_NEEDS_FREEING;
    }
}

/* ---- The "option" value type and name lookup ----------------------------- */

void FreeOptionInternalRep(Tcl_Obj *objPtr);
void DupOptionInternalRep(Tcl_Obj *srcPtr, Tcl_Obj *dupPtr);

// There is no procedure to rebuild the string, so a value of this type must keep its string.
// GetOptionFromObj ensures that by calling Tcl_GetString before it installs the type. ptr1 is the
// table the lookup started from and ptr2 the option found.
const Tcl_ObjType optionObjType = {
	"option", FreeOptionInternalRep, DupOptionInternalRep, nullptr, nullptr,
	TCL_OBJTYPE_V0};

// A cached value owns one reference to its table, which keeps the ptr2 option pointer valid.
// Freeing the last such value can therefore delete the table, even after the widgets that used it
// are gone.
void FreeOptionInternalRep(Tcl_Obj *objPtr)
{
    const Tcl_ObjInternalRep *ir = Tcl_FetchInternalRep(objPtr, &optionObjType);
    Zq_DeleteOptionTable(static_cast<Zq_OptionTable *>(ir->twoPtrValue.ptr1));
}

// The copy shares both pointers, so it needs its own reference to the table; without the
// increment, freeing both values would drop one reference twice.
void DupOptionInternalRep(Tcl_Obj *srcPtr, Tcl_Obj *dupPtr)
{
    const Tcl_ObjInternalRep *ir = Tcl_FetchInternalRep(srcPtr, &optionObjType);
    static_cast<Zq_OptionTable *>(ir->twoPtrValue.ptr1)->refCount++;
    Tcl_StoreInternalRep(dupPtr, &optionObjType, ir);
}

/*
 * Finds the row of the table chain that a name selects: a row named
 * exactly so wins wherever it stands; otherwise the name must be a prefix
 * of rows that all carry one full name. Returns null when nothing or more
 * than one distinct name matches.
 */
ZqOption *FindOption(const char *name, Zq_OptionTable *table)
{
    ZqOption *prefixMatch = nullptr;
    bool ambiguous = false;
    size_t length = std::strlen(name);
    // With rows -background, -bg and -borderwidth, the name "-bo" selects -borderwidth, "-b" is
    // ambiguous, and "-bg" returns at once as an exact match. The scan goes on after an ambiguity
    // because an exact match may still follow, possibly in a chained table.
    for (Zq_OptionTable *t = table; t; t = t->nextPtr) {
	for (Tcl_Size i = 0; i < t->numOptions; i++) {
	    ZqOption *opt = &t->options[i];
	    const char *optName = opt->specPtr->name;
	    if (std::strcmp(name, optName) == 0) {
		return opt;
	    }
	    if (std::strncmp(name, optName, length) != 0) {
		continue;
	    }
	    if (prefixMatch == nullptr) {
		// The first row in chain order is kept. When two tables of the chain have a row with the
		// same name, the one nearer the head wins, and the second does not count as an ambiguity.
		prefixMatch = opt;
	    } else if (std::strcmp(prefixMatch->specPtr->name, optName) != 0) {
		// Names are compared as text and synonyms are not resolved here, so a prefix shared by a
		// synonym and its own target is still ambiguous.
		ambiguous = true;
	    }
	}
    }
    return ambiguous ? nullptr : prefixMatch;
}

/* Finds an option through the value's cache or by name; caches the result. */
ZqOption *GetOptionFromObj(Tcl_Interp *interp, Tcl_Obj *objPtr, Zq_OptionTable *table)
{
    // The cache counts only for the very table it was made with. The same word used with another
    // widget class is looked up again, and the new result replaces the old cache entry.
    const Tcl_ObjInternalRep *ir = Tcl_FetchInternalRep(objPtr, &optionObjType);
    if (ir && ir->twoPtrValue.ptr1 == table) {
	return static_cast<ZqOption *>(ir->twoPtrValue.ptr2);
    }
    const char *name = Tcl_GetString(objPtr);
    ZqOption *opt = FindOption(name, table);
    if (opt == nullptr) {
	ZqSetError(interp, {"ZQ", "LOOKUP", "OPTION", name}, "unknown option \"%s\"", name);
	return nullptr;
    }
    Tcl_ObjInternalRep newIr;
    newIr.twoPtrValue.ptr1 = table;
    newIr.twoPtrValue.ptr2 = opt;
    // The reference is taken before the store, because storing frees the previous internal form,
    // and that may delete another table. The reference on the head table also covers an option
    // found further down the chain, since the head holds a reference to its successor.
    table->refCount++;
    Tcl_StoreInternalRep(objPtr, &optionObjType, &newIr);
    return opt;
}

/* ---- Sized slots ---------------------------------------------------------- */

const char *TypeName(Zq_OptionType type)
{
    // Used for SlotWidth's panic message, so it needs to know just the types that have sized
    // slots; the default branch stands for anchor.
    switch (type) {
    case ZQ_OPTION_BOOLEAN: return "ZQ_OPTION_BOOLEAN";
    case ZQ_OPTION_INT: return "ZQ_OPTION_INT";
    case ZQ_OPTION_STRING_TABLE: return "ZQ_OPTION_STRING_TABLE";
    case ZQ_OPTION_RELIEF: return "ZQ_OPTION_RELIEF";
    case ZQ_OPTION_JUSTIFY: return "ZQ_OPTION_JUSTIFY";
    default: return "ZQ_OPTION_ANCHOR";
    }
}

/* The byte width of a sized slot; widths a type does not support panic. */
size_t SlotWidth(const Zq_OptionSpec *spec)
{
    // No width flag means an int slot. The two flag values listed select a char or a short and are
    // refused for integer rows; another non-zero value selects a wide integer and is accepted for
    // integer rows alone.
    int width = spec->flags & ZQ_OPTION_VAR_WIDTH;
    bool isInt = spec->type == ZQ_OPTION_INT;
    switch (width) {
    case 0: return sizeof(int);
    case 0x40:
	if (!isInt) return sizeof(signed char);
	break;
    case 0x80:
	if (!isInt) return sizeof(short);
	break;
    default:
	if (isInt) return sizeof(Tcl_WideInt);
	break;
    }
    Tcl_Panic("Invalid flags for %s", TypeName(spec->type));
    return 0;
}

// The value is narrowed without a range check. Word rows store small table positions or -1 for
// null, so a one-byte slot serves a word table of up to 128 entries, positions 0 to 127.
void StoreSized(char *slot, const Zq_OptionSpec *spec, Tcl_WideInt value)
{
    switch (SlotWidth(spec)) {
    case sizeof(signed char): *reinterpret_cast<signed char *>(slot) = static_cast<signed char>(value); break;
    case sizeof(short): *reinterpret_cast<short *>(slot) = static_cast<short>(value); break;
    case sizeof(int): *reinterpret_cast<int *>(slot) = static_cast<int>(value); break;
    default: *reinterpret_cast<Tcl_WideInt *>(slot) = value; break;
    }
}

// Reads through the signed type of the same width that StoreSized wrote, so a stored -1 comes back
// as -1 from a char or short slot too, and tests for the null value work at each width.
Tcl_WideInt LoadSized(const char *slot, const Zq_OptionSpec *spec)
{
    switch (SlotWidth(spec)) {
    case sizeof(signed char): return *reinterpret_cast<const signed char *>(slot);
    case sizeof(short): return *reinterpret_cast<const short *>(slot);
    case sizeof(int): return *reinterpret_cast<const int *>(slot);
    default: return *reinterpret_cast<const Tcl_WideInt *>(slot);
    }
}

/* How many bytes of the internal slot a row of this type occupies. */
size_t InternalSize(const Zq_OptionSpec *spec)
{
    // DoObjConfig and Zq_RestoreSavedOptions copy this many bytes between the record and a save
    // area, so it must match the field type and fit InternalArea. Custom rows give 0, since their
    // own procedures move the bytes.
    switch (spec->type) {
    case ZQ_OPTION_BOOLEAN:
    case ZQ_OPTION_INT:
    case ZQ_OPTION_STRING_TABLE:
    case ZQ_OPTION_RELIEF:
    case ZQ_OPTION_JUSTIFY:
    case ZQ_OPTION_ANCHOR:
	return SlotWidth(spec);
    case ZQ_OPTION_DOUBLE: return sizeof(double);
    case ZQ_OPTION_BITMAP: return sizeof(Pixmap);
    case ZQ_OPTION_CURSOR: return sizeof(Zq_Cursor);
    case ZQ_OPTION_PIXELS:
    case ZQ_OPTION_INDEX: return sizeof(int);
    case ZQ_OPTION_STRING:
    case ZQ_OPTION_COLOR:
    case ZQ_OPTION_FONT:
    case ZQ_OPTION_BORDER:
    case ZQ_OPTION_WINDOW:
    case ZQ_OPTION_STYLE:
	return sizeof(void *);
    default:
	return 0;
    }
}

/* ---- Converting one value ------------------------------------------------- */

const char *const reliefStrings[] = {
	"flat", "groove", "raised", "ridge", "solid", "sunken", nullptr};
// The position of a word is the number stored in the record, and ReadInternal turns it back into a
// name by casting it to Zq_Justify. The order must therefore agree with that enumeration; the same
// holds for the relief and anchor lists.
const char *const justifyStrings[] = {"left", "right", "center", nullptr};
const char *const anchorStrings[] = {
	"n", "ne", "e", "se", "s", "sw", "w", "nw", "center", nullptr};

/* The 16 bytes that receive or hold an internal value. */
using InternalArea = decltype(Zq_SavedOption::internalForm);

/* The result of converting a value: the new internal bytes and the value. */
struct Converted {
    // DoObjConfig zeroes these bytes before converting, so a type that stores less than the full
    // area leaves zeros behind it.
    InternalArea internal;
    Tcl_Obj *value;	      /* what the object slot receives */
    bool isIndexWord = false; /* the string is regenerated from the word */
};

// Unique abbreviations are accepted: "cen" for a justification stores 2, the position of "center".
// Tcl may cache the table's address in the value, so the word array must outlive the values parsed
// with it.
int ParseIndexWord(Tcl_Interp *interp, Tcl_Obj *valuePtr, const Zq_OptionSpec *spec,
	const char *const *table, const char *name, Converted &out)
{
    int index;
    if (Tcl_GetIndexFromObjStruct(interp, valuePtr, table, sizeof(char *), name,
		0, &index)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    StoreSized(out.internal.bytes, spec, index);
    out.isIndexWord = true;
    return TCL_OK;
}

int ConvertNumber(Tcl_Interp *interp, const Zq_OptionSpec *spec, Tcl_Obj *valuePtr,
	Converted &out)
{
    bool nullOk = spec->flags & ZQ_OPTION_NULL_OK;
    // On a null-ok row Tcl's own message would not mention that an empty value is allowed. The
    // parse therefore runs silently and the branches below write a message that does. An empty
    // value on such a row does not get here, because DoObjConfig handles it first.
    Tcl_Interp *parseInterp = nullOk ? nullptr : interp;
    const char *text = Tcl_GetString(valuePtr);
    if (spec->type == ZQ_OPTION_BOOLEAN) {
	int b;
	if (Tcl_GetBooleanFromObj(parseInterp, valuePtr, &b) != TCL_OK) {
	    if (nullOk && interp) {
		Tcl_SetObjResult(interp, Tcl_ObjPrintf("expected boolean value or \"\" but got \"%s\"", text));
	    }
	    return TCL_ERROR;
	}
	StoreSized(out.internal.bytes, spec, b);
	return TCL_OK;
    }
    if (spec->type == ZQ_OPTION_INT) {
	Tcl_WideInt w;
	int code;
	// A slot of int width takes the int parser, so a number that does not fit an int is an error
	// instead of being cut short by StoreSized. Wide slots take the full 64-bit range.
	if (SlotWidth(spec) == sizeof(int)) {
	    int i;
	    code = Tcl_GetIntFromObj(parseInterp, valuePtr, &i);
	    w = i;
	} else {
	    code = Tcl_GetWideIntFromObj(parseInterp, valuePtr, &w);
	}
	if (code != TCL_OK) {
	    if (nullOk) {
		ZqSetError(interp, {"TCL", "VALUE", "NUMBER"},
			"expected integer or \"\" but got \"%.50s\"", text);
	    }
	    return TCL_ERROR;
	}
	StoreSized(out.internal.bytes, spec, w);
	return TCL_OK;
    }
    double d;
    if (Tcl_GetDoubleFromObj(parseInterp, valuePtr, &d) != TCL_OK) {
	if (nullOk) {
	    ZqSetError(interp, {"TCL", "VALUE", "NUMBER"},
		    "expected floating-point number or \"\" but got \"%.50s\"", text);
	}
	return TCL_ERROR;
    }
    // Infinity parses as a double but is refused as an option value. The value is handed to the
    // finite-only parser for its error message, with the leading dash dropped from the name, so
    // "-scale" is reported as "scale".
    if (std::isinf(d)) {
	/* Sets the message of the refusal. */
	const char *name = spec->name ? spec->name : "";
	return ZqGetFiniteDoubleFromObj(interp, name + (name[0] == '-'), valuePtr, &d);
    }
    out.internal.d = d;
    return TCL_OK;
}

int ConvertPixels(Tcl_Interp *interp, const Zq_OptionSpec *spec, Tcl_Obj *valuePtr,
	Zq_Window *win, Converted &out)
{
    // Two failures share one message on null-ok rows: text that is no distance, and a negative
    // distance without ZQ_OPTION_NEG_OK. On other rows a parse failure keeps the message of
    // Zq_GetPixelsFromObj, and this message serves the negative case.
    bool nullOk = spec->flags & ZQ_OPTION_NULL_OK;
    int pixels;
    bool parsed = Zq_GetPixelsFromObj(nullOk ? nullptr : interp, win, valuePtr,
			  &pixels)
	    == TCL_OK;
    if (!parsed && !nullOk) {
	return TCL_ERROR;
    }
    if (!parsed || (pixels < 0 && !(spec->flags & ZQ_OPTION_NEG_OK))) {
	ZqSetError(interp, {"ZQ", "VALUE", "PIXELS"},
		"expected screen distance%s but got \"%.50s\"",
		nullOk ? " or \"\"" : "", Tcl_GetString(valuePtr));
	return TCL_ERROR;
    }
    *reinterpret_cast<int *>(out.internal.bytes) = pixels;
    return TCL_OK;
}

int ConvertIndex(Tcl_Interp *interp, Tcl_Obj *valuePtr, Converted &out)
{
    // An empty value leaves this minimum, which the clamp below turns into INT_MIN, the null
    // index, even on a row without the null-ok flag.
    Tcl_WideInt index = LLONG_MIN;
    if (!ZqObjIsEmpty(valuePtr)) {
	Tcl_Size i;
	// With -1 as the position of "end", indexes counted from the end become negative: "end" gives
	// -1 and "end-1" gives -2, while "3" stays 3. ReadIndex reverses this mapping.
	if (Tcl_GetIntForIndex(nullptr, valuePtr, -1, &i) != TCL_OK) {
	    if (interp) {
		Tcl_SetObjResult(interp, Tcl_ObjPrintf("bad index \"%s\": must be "
						       "integer?[+-]integer?, end?[+-]integer?, or \"\"",
						 Tcl_GetString(valuePtr)));
	    }
	    return TCL_ERROR;
	}
	index = i;
    }
    // Tcl indexes can be wider than the int slot. Larger ones are pinned to INT_MAX, which
    // ReadIndex reports as "end+1", instead of wrapping round to an unrelated index.
    index = index < INT_MIN ? INT_MIN : index > INT_MAX ? INT_MAX
							: index;
    *reinterpret_cast<int *>(out.internal.bytes) = static_cast<int>(index);
    return TCL_OK;
}

/* Stores the type's null value for an empty value on a null-ok row. */
void StoreNullValue(const Zq_OptionSpec *spec, Converted &out)
{
    switch (spec->type) {
    case ZQ_OPTION_BOOLEAN:
    case ZQ_OPTION_STRING_TABLE:
    case ZQ_OPTION_RELIEF:
    case ZQ_OPTION_JUSTIFY:
    case ZQ_OPTION_ANCHOR:
	// Word positions start at 0, so -1 cannot collide with a real entry, and ReadSizedWord shows
	// negative positions as empty.
	StoreSized(out.internal.bytes, spec, -1);
	break;
    case ZQ_OPTION_INT:
	// The null value is the smallest number of the slot's width. ReadInternal must test for the
	// same one, and on a null-ok row that number cannot be told apart from an empty value when
	// read from the slot.
	StoreSized(out.internal.bytes, spec,
		SlotWidth(spec) == sizeof(int) ? INT_MIN : LLONG_MIN);
	break;
    case ZQ_OPTION_DOUBLE:
	// ConvertNumber stores finite numbers, so NaN is free to mark the null value; ReadInternal
	// recognises it with isnan.
	out.internal.d = std::nan("");
	break;
    case ZQ_OPTION_PIXELS:
    case ZQ_OPTION_INDEX:
	*reinterpret_cast<int *>(out.internal.bytes) = INT_MIN;
	break;
    case ZQ_OPTION_BITMAP:
	*reinterpret_cast<Pixmap *>(out.internal.bytes) = None;
	break;
    case ZQ_OPTION_CURSOR:
	*reinterpret_cast<Zq_Cursor *>(out.internal.bytes) = None;
	break;
    default:
	out.internal.p = nullptr;
	break;
    }
}

/*
 * Converts a value by the row's type into out (the internal form) without
 * touching the record. Resources are allocated here; the caller releases
 * the old ones. Custom rows are handled by the caller.
 */
int ConvertValue(Tcl_Interp *interp, const Zq_OptionSpec *spec, Tcl_Obj *valuePtr,
	Zq_Window *win, bool hasInternal, Converted &out)
{
    switch (spec->type) {
    case ZQ_OPTION_BOOLEAN:
    case ZQ_OPTION_INT:
    case ZQ_OPTION_DOUBLE:
	return ConvertNumber(interp, spec, valuePtr, out);
    case ZQ_OPTION_STRING: {
	// The copy is made only when a slot will own it; otherwise nothing would free it. The extra
	// byte takes along the terminating zero.
	if (hasInternal) {
	    Tcl_Size length;
	    const char *text = Tcl_GetStringFromObj(valuePtr, &length);
	    char *copy = static_cast<char *>(Tcl_Alloc(length + 1));
	    std::memcpy(copy, text, length + 1);
	    out.internal.p = copy;
	}
	return TCL_OK;
    }
    case ZQ_OPTION_STRING_TABLE:
	// Adding 1 skips the option's leading dash, so a bad value for "-state" is reported as a bad
	// "state".
	return ParseIndexWord(interp, valuePtr, spec,
		static_cast<const char *const *>(spec->clientData), spec->name + 1, out);
    case ZQ_OPTION_RELIEF:
	return ParseIndexWord(interp, valuePtr, spec, reliefStrings, "relief", out);
    case ZQ_OPTION_JUSTIFY:
	return ParseIndexWord(interp, valuePtr, spec, justifyStrings, "justification", out);
    case ZQ_OPTION_ANCHOR:
	return ParseIndexWord(interp, valuePtr, spec, anchorStrings, "anchor", out);
    case ZQ_OPTION_COLOR:
	// For the resource types, a null or None result means the allocation failed. On success the
	// resource belongs to the new value, even if the row has no internal slot to keep the pointer;
	// it is then released later through the object.
	out.internal.p = Zq_AllocColorFromObj(interp, win, valuePtr);
	return out.internal.p ? TCL_OK : TCL_ERROR;
    case ZQ_OPTION_FONT:
	out.internal.p = Zq_AllocFontFromObj(interp, win, valuePtr);
	return out.internal.p ? TCL_OK : TCL_ERROR;
    case ZQ_OPTION_BORDER:
	out.internal.p = Zq_Alloc3DBorderFromObj(interp, win, valuePtr);
	return out.internal.p ? TCL_OK : TCL_ERROR;
    case ZQ_OPTION_STYLE:
	out.internal.p = Zq_AllocStyleFromObj(interp, valuePtr);
	return out.internal.p ? TCL_OK : TCL_ERROR;
    case ZQ_OPTION_BITMAP: {
	Pixmap bitmap = Zq_AllocBitmapFromObj(interp, win, valuePtr);
	*reinterpret_cast<Pixmap *>(out.internal.bytes) = bitmap;
	return bitmap != None ? TCL_OK : TCL_ERROR;
    }
    case ZQ_OPTION_CURSOR: {
	Zq_Cursor cursor = Zq_AllocCursorFromObj(interp, win, valuePtr);
	*reinterpret_cast<Zq_Cursor *>(out.internal.bytes) = cursor;
	return cursor != None ? TCL_OK : TCL_ERROR;
    }
    case ZQ_OPTION_PIXELS:
	return ConvertPixels(interp, spec, valuePtr, win, out);
    case ZQ_OPTION_WINDOW: {
	Zq_Window *found = nullptr;
	if (ZqGetWindowFromObj(interp, win, valuePtr, &found) != TCL_OK) {
	    return TCL_ERROR;
	}
	out.internal.p = found;
	return TCL_OK;
    }
    case ZQ_OPTION_INDEX:
	return ConvertIndex(interp, valuePtr, out);
    default:
	ZqSetError(interp, {"ZQ", "BAD_CONFIG"}, "bad config table: unknown type %d",
		static_cast<int>(spec->type));
	return TCL_ERROR;
    }
}

/* ---- Freeing resources ---------------------------------------------------- */

/*
 * Releases what an option holds: through the internal form when the row
 * has an internal slot (internalPtr, cleared afterwards), else through the
 * value in the object slot.
 */
void FreeResources(ZqOption *opt, Tcl_Obj *objPtr, char *internalPtr, Zq_Window *win)
{
    // An internal slot takes precedence even if the row also has an object slot, so a resource
    // allocated once is released once. Clearing the slot keeps a later call for the built-in types
    // from releasing it again.
    const Zq_OptionSpec *spec = opt->specPtr;
    if (internalPtr) {
	void **pointer = reinterpret_cast<void **>(internalPtr);
	switch (spec->type) {
	case ZQ_OPTION_STRING:
	    Tcl_Free(*pointer);
	    *pointer = nullptr;
	    break;
	case ZQ_OPTION_COLOR:
	    if (*pointer) Zq_FreeColor(static_cast<ZqColor *>(*pointer));
	    *pointer = nullptr;
	    break;
	case ZQ_OPTION_FONT:
	    if (*pointer) Zq_FreeFont(static_cast<Zq_Font>(*pointer));
	    *pointer = nullptr;
	    break;
	case ZQ_OPTION_BORDER:
	    if (*pointer) Zq_Free3DBorder(static_cast<Zq_3DBorder>(*pointer));
	    *pointer = nullptr;
	    break;
	case ZQ_OPTION_BITMAP: {
	    auto *bitmap = reinterpret_cast<Pixmap *>(internalPtr);
	    // Bitmaps and cursors are released by display, so win must not be null when the slot holds
	    // one.
	    if (*bitmap != None) Zq_FreeBitmap(win->display, *bitmap);
	    *bitmap = None;
	    break;
	}
	case ZQ_OPTION_CURSOR: {
	    auto *cursor = reinterpret_cast<Zq_Cursor *>(internalPtr);
	    if (*cursor != None) Zq_FreeCursor(win->display, *cursor);
	    *cursor = None;
	    break;
	}
	case ZQ_OPTION_CUSTOM:
	    if (opt->extra.custom->freeProc) {
		opt->extra.custom->freeProc(opt->extra.custom->clientData, win, internalPtr);
	    }
	    break;
	default:
	    break;
	}
	return;
    }
    // Here the resource is found through the value's object. Callers must therefore drop their
    // reference to the object after this call, not before it.
    if (objPtr == nullptr) {
	return;
    }
    switch (spec->type) {
    case ZQ_OPTION_COLOR: Zq_FreeColorFromObj(win, objPtr); break;
    case ZQ_OPTION_FONT: Zq_FreeFontFromObj(win, objPtr); break;
    case ZQ_OPTION_BITMAP: Zq_FreeBitmapFromObj(win, objPtr); break;
    case ZQ_OPTION_BORDER: Zq_Free3DBorderFromObj(win, objPtr); break;
    case ZQ_OPTION_CURSOR: Zq_FreeCursorFromObj(win, objPtr); break;
    default: break;
    }
}

/* ---- Applying one value --------------------------------------------------- */

Tcl_Obj **ObjectSlot(void *record, const Zq_OptionSpec *spec)
{
    // A negative offset means the row has no such slot. Rows may have an object slot, an internal
    // slot, both or neither, and callers test the result for null.
    return spec->valueOffset < 0 ? nullptr
				 : reinterpret_cast<Tcl_Obj **>(static_cast<char *>(record) + spec->valueOffset);
}

char *InternalSlot(void *record, const Zq_OptionSpec *spec)
{
    return spec->internalOffset < 0 ? nullptr
				    : static_cast<char *>(record) + spec->internalOffset;
}

/*
 * Converts a value and stores it into the record. With a save item the old
 * object and internal value move into it; without one they are released.
 * On failure the record is unchanged.
 */
int DoObjConfig(Tcl_Interp *interp, void *record, ZqOption *opt, Tcl_Obj *valuePtr,
	Zq_Window *win, Zq_SavedOption *savedPtr)
{
    const Zq_OptionSpec *spec = opt->specPtr;
    Tcl_Obj **slotPtr = ObjectSlot(record, spec);
    char *internalPtr = InternalSlot(record, spec);
    InternalArea localArea;
    // Using one name for both cases lets the code below fill the old bytes without caring where
    // they live: in the save item for a later rollback, or in a local area that is released at the
    // end.
    InternalArea &oldArea = savedPtr ? savedPtr->internalForm : localArea;
    std::memset(&oldArea, 0, sizeof(oldArea));
    Tcl_Obj *oldObj = slotPtr ? *slotPtr : nullptr;
    if (savedPtr) {
	savedPtr->optionPtr = opt;
	savedPtr->valuePtr = oldObj;
    }

    Tcl_Obj *given = valuePtr;
    if (spec->type == ZQ_OPTION_CUSTOM) {
	const Zq_ObjCustomOption *custom = opt->extra.custom;
	// The set procedure gets the record, the offset and the area for the old bytes, and
	// DoObjConfig itself does not write the internal slot of a custom row. The procedure may also
	// replace valuePtr, which then goes into the object slot.
	if (custom->setProc(custom->clientData, interp, win, &valuePtr,
		    static_cast<char *>(record), spec->internalOffset, oldArea.bytes,
		    spec->flags)
		!= TCL_OK) {
	    return TCL_ERROR;
	}
    } else {
	Converted converted;
	std::memset(&converted.internal, 0, sizeof(converted.internal));
	// An empty value on a null-ok row bypasses the type's parser. The object slot becomes null
	// instead of keeping the empty object, and GetObjectForOption shows a null slot as an empty
	// value.
	bool isNull = (spec->flags & ZQ_OPTION_NULL_OK) && ZqObjIsEmpty(valuePtr);
	if (isNull) {
	    StoreNullValue(spec, converted);
	    valuePtr = nullptr;
	} else if (ConvertValue(interp, spec, valuePtr, win, internalPtr != nullptr,
			   converted)
		!= TCL_OK) {
	    return TCL_ERROR;
	}
	// The cursor takes effect on the window at once, here and again when Zq_RestoreSavedOptions
	// puts the old one back. A null cursor is also passed on, as None.
	if (spec->type == ZQ_OPTION_CURSOR && win) {
	    Zq_DefineCursor(win, *reinterpret_cast<Zq_Cursor *>(converted.internal.bytes));
	}
	if (internalPtr) {
	    size_t size = InternalSize(spec);
	    // The new value is complete by now, so the two copies cannot fail. The old bytes, with any
	    // resource they name, move to oldArea before the slot is overwritten.
	    std::memcpy(oldArea.bytes, internalPtr, size);
	    std::memcpy(internalPtr, converted.internal.bytes, size);
	}
	// The slot should show the full word even when an abbreviation was given: "cen" reads back as
	// "center". The work is done on a duplicate because the caller's object may be shared, and
	// invalidating the string makes Tcl rebuild it from the index cached in the value.
	if (converted.isIndexWord && slotPtr && valuePtr) {
	    valuePtr = Tcl_DuplicateObj(valuePtr);
	    Tcl_InvalidateStringRep(valuePtr);
	}
    }
    if (slotPtr) {
	*slotPtr = valuePtr;
	if (valuePtr) {
	    Tcl_IncrRefCount(valuePtr);
	}
    } else if (valuePtr && valuePtr != given) {
	/* A value the custom set procedure made, which no slot keeps. */
	Tcl_IncrRefCount(valuePtr);
	Tcl_DecrRefCount(valuePtr);
    }
    if (savedPtr == nullptr) {
	// Releasing comes last, after the record already holds the new value. The old resource is
	// freed before the old object loses its reference, because a row without an internal slot
	// finds the resource through that object.
	if (opt->flags & ZQ_OPTION_NEEDS_FREEING) {
	    FreeResources(opt, oldObj, internalPtr ? oldArea.bytes : nullptr, win);
	}
	if (oldObj) {
	    Tcl_DecrRefCount(oldObj);
	}
    }
    return TCL_OK;
}

/* ---- Reading values back -------------------------------------------------- */

Tcl_Obj *NameOrEmpty(const char *name)
{
    return Tcl_NewStringObj(name ? name : "", -1);
}

// The caller passes either a word table or a naming function and leaves the other null. A negative
// position is the null value and gives an empty result; other positions must be valid, since there
// is no upper bound check.
Tcl_Obj *ReadSizedWord(const char *internalPtr, const Zq_OptionSpec *spec,
	const char *const *table, const char *(*nameOf)(int))
{
    Tcl_WideInt index = LoadSized(internalPtr, spec);
    if (index < 0) {
	return Tcl_NewObj();
    }
    return Tcl_NewStringObj(table ? table[index] : nameOf(static_cast<int>(index)), -1);
}

// Maps the stored int back to index text: -1 gives "end", and -3 gives "end-2", because adding 1
// leaves -2 and the minus sign comes from the number itself. The two extremes have to be tested
// first.
Tcl_Obj *ReadIndex(int index)
{
    if (index == INT_MIN) return Tcl_NewObj();
    if (index == INT_MAX) return Tcl_NewStringObj("end+1", -1);
    if (index == -1) return Tcl_NewStringObj("end", -1);
    if (index < -1) return Tcl_ObjPrintf("end%d", index + 1);
    return Tcl_NewIntObj(index);
}

/* Rebuilds a value from the internal slot of a row without object slot. */
Tcl_Obj *ReadInternal(ZqOption *opt, char *record, char *p, Zq_Window *win)
{
    const Zq_OptionSpec *spec = opt->specPtr;
    bool nullOk = spec->flags & ZQ_OPTION_NULL_OK;
    void *pointer = nullptr;
    // Copying as raw bytes gives the pointer types their pointer in one place. Another type of the
    // same size may be copied too, but its case below does not use the variable.
    if (InternalSize(spec) == sizeof(void *)) {
	std::memcpy(&pointer, p, sizeof(pointer));
    }
    switch (spec->type) {
    case ZQ_OPTION_BOOLEAN: {
	Tcl_WideInt b = LoadSized(p, spec);
	return b == -1 ? Tcl_NewObj() : Tcl_NewIntObj(b != 0);
    }
    case ZQ_OPTION_INT: {
	Tcl_WideInt i = LoadSized(p, spec);
	Tcl_WideInt null = SlotWidth(spec) == sizeof(int) ? INT_MIN : LLONG_MIN;
	// The smallest number counts as null only on a null-ok row; elsewhere it is an ordinary
	// integer and is shown as such.
	return nullOk && i == null ? Tcl_NewObj() : Tcl_NewWideIntObj(i);
    }
    case ZQ_OPTION_DOUBLE: {
	double d = *reinterpret_cast<double *>(p);
	return nullOk && std::isnan(d) ? Tcl_NewObj() : Tcl_NewDoubleObj(d);
    }
    case ZQ_OPTION_STRING: return NameOrEmpty(static_cast<char *>(pointer));
    case ZQ_OPTION_STRING_TABLE:
	return ReadSizedWord(p, spec, static_cast<const char *const *>(spec->clientData), nullptr);
    case ZQ_OPTION_RELIEF: return ReadSizedWord(p, spec, nullptr, Zq_NameOfRelief);
    case ZQ_OPTION_JUSTIFY:
	return ReadSizedWord(p, spec, nullptr,
		[](int v) { return Zq_NameOfJustify(static_cast<Zq_Justify>(v)); });
    case ZQ_OPTION_ANCHOR:
	return ReadSizedWord(p, spec, nullptr,
		[](int v) { return Zq_NameOfAnchor(static_cast<Zq_Anchor>(v)); });
    case ZQ_OPTION_COLOR:
	return NameOrEmpty(pointer ? Zq_NameOfColor(static_cast<ZqColor *>(pointer)) : nullptr);
    case ZQ_OPTION_FONT:
	return NameOrEmpty(pointer ? Zq_NameOfFont(static_cast<Zq_Font>(pointer)) : nullptr);
    case ZQ_OPTION_BORDER:
	return NameOrEmpty(pointer ? Zq_NameOf3DBorder(static_cast<Zq_3DBorder>(pointer)) : nullptr);
    case ZQ_OPTION_STYLE:
	return NameOrEmpty(pointer ? Zq_NameOfStyle(static_cast<Zq_Style *>(pointer)) : nullptr);
    case ZQ_OPTION_BITMAP: {
	Pixmap bitmap = *reinterpret_cast<Pixmap *>(p);
	return NameOrEmpty(bitmap != None ? Zq_NameOfBitmap(win->display, bitmap) : nullptr);
    }
    case ZQ_OPTION_CURSOR: {
	Zq_Cursor cursor = *reinterpret_cast<Zq_Cursor *>(p);
	return NameOrEmpty(cursor != None ? Zq_NameOfCursor(win->display, cursor) : nullptr);
    }
    case ZQ_OPTION_PIXELS: {
	int pixels = *reinterpret_cast<int *>(p);
	return nullOk && pixels == INT_MIN ? Tcl_NewObj() : Tcl_NewIntObj(pixels);
    }
    case ZQ_OPTION_WINDOW:
	return NameOrEmpty(pointer ? Zq_PathName(static_cast<Zq_Window *>(pointer)) : nullptr);
    case ZQ_OPTION_INDEX: return ReadIndex(*reinterpret_cast<int *>(p));
    case ZQ_OPTION_CUSTOM:
	return opt->extra.custom->getProc(opt->extra.custom->clientData, win, record,
		spec->internalOffset);
    default:
	Tcl_Panic("bad option type in GetObjectForOption");
	return nullptr;
    }
}

/* The current value of an option: its object slot, else read back. */
Tcl_Obj *GetObjectForOption(void *record, ZqOption *opt, Zq_Window *win)
{
    const Zq_OptionSpec *spec = opt->specPtr;
    if (Tcl_Obj **slotPtr = ObjectSlot(record, spec)) {
	// The slot's own object is returned without an extra reference, while the other paths may make
	// a new one. A caller that keeps the result must take its own reference, and must not modify
	// an object that the record still holds.
	return *slotPtr ? *slotPtr : Tcl_NewObj();
    }
    if (char *p = InternalSlot(record, spec)) {
	return ReadInternal(opt, static_cast<char *>(record), p, win);
    }
    return Tcl_NewObj();
}

/* ---- Describing options --------------------------------------------------- */

bool IsMonochrome(const ZqOption *opt, Zq_Window *win)
{
    const Zq_OptionSpec *spec = opt->specPtr;
    // The monochrome default applies to color and border rows on a window of depth 1 or less, and
    // only if the row supplies one. Without a window the ordinary default is used.
    return win && (spec->type == ZQ_OPTION_COLOR || spec->type == ZQ_OPTION_BORDER)
	    && Zq_Depth(win) <= 1 && opt->extra.monoColorPtr;
}

Tcl_Obj *DescribeOption(void *record, ZqOption *opt, Zq_Window *win)
{
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    const Zq_OptionSpec *spec = opt->specPtr;
    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(spec->name, -1));
    // A synonym is described by two elements, its name and its target's name. Other options give
    // five: name, database name, database class, default and current value, with missing ones
    // shown as empty so that positions stay fixed.
    if (spec->type == ZQ_OPTION_SYNONYM) {
	Tcl_ListObjAppendElement(nullptr, list,
		Tcl_NewStringObj(opt->extra.synonymPtr->specPtr->name, -1));
	return list;
    }
    Tcl_ListObjAppendElement(nullptr, list, NameOrEmpty(opt->dbNameUID));
    Tcl_ListObjAppendElement(nullptr, list, NameOrEmpty(opt->dbClassUID));
    Tcl_Obj *defaultPtr = IsMonochrome(opt, win) ? opt->extra.monoColorPtr : opt->defaultPtr;
    Tcl_ListObjAppendElement(nullptr, list, defaultPtr ? defaultPtr : Tcl_NewObj());
    Tcl_ListObjAppendElement(nullptr, list, GetObjectForOption(record, opt, win));
    return list;
}

/* Builds the line added to the error information by Zq_InitOptions. */
void AddInitErrorInfo(Tcl_Interp *interp, const char *source, const char *name,
	Zq_Window *win)
{
    // The precision limits keep the line within the buffer: the longest source text has 18
    // characters, and with two names of 50 and the fixed text the line comes to 141 characters at
    // most.
    char line[200];
    if (win) {
	std::snprintf(line, sizeof(line), "\n    (%s \"%.50s\" in widget \"%.50s\")",
		source, name, Zq_PathName(win));
    } else {
	std::snprintf(line, sizeof(line), "\n    (%s \"%.50s\")", source, name);
    }
    Tcl_AddErrorInfo(interp, line);
}

/* The first value found for an option's initial value, with its source. */
Tcl_Obj *InitialValue(ZqOption *opt, Zq_Window *win, const char *&source)
{
    // Sources are tried in falling priority: the option database, the system default, then the
    // template. A row without a database name goes straight to the template, and the database also
    // needs a window. The result is null if the template has no default either.
    if (opt->dbNameUID && win) {
	if (Zq_Uid value = Zq_GetOption(win, opt->dbNameUID, opt->dbClassUID)) {
	    source = "database entry for";
	    return Tcl_NewStringObj(value, -1);
	}
    }
    if (opt->dbNameUID) {
	if (Tcl_Obj *value = Zq_GetSystemDefault(win, opt->dbNameUID, opt->dbClassUID)) {
	    source = "system default for";
	    return value;
	}
    }
    source = "default value for";
    return IsMonochrome(opt, win) ? opt->extra.monoColorPtr : opt->defaultPtr;
}

} // namespace

// A null pointer counts as empty. Asking for the string may generate it for a value that has so
// far only had an internal form.
bool ZqObjIsEmpty(Tcl_Obj *objPtr)
{
    if (objPtr == nullptr) {
	return true;
    }
    Tcl_Size length;
    Tcl_GetStringFromObj(objPtr, &length);
    return length == 0;
}

extern "C" {

Zq_OptionTable *Zq_CreateOptionTable(Tcl_Interp *interp, const Zq_OptionSpec *templatePtr)
{
    RegistryThreadData *tsd = GetRegistry(true);
    int isNew;
    // The key is the template's address, not its contents. Templates must therefore stay in place
    // and unchanged while their table is registered, and two equal templates at different
    // addresses compile into two tables.
    Tcl_HashEntry *entry = Tcl_CreateHashEntry(&tsd->registry,
	    reinterpret_cast<const char *>(templatePtr), &isNew);
    if (!isNew) {
	auto *table = static_cast<Zq_OptionTable *>(Tcl_GetHashValue(entry));
	// A repeated call shares the compiled table and adds a reference to the head only; the chained
	// table keeps the one reference its head took. The caller owes one Zq_DeleteOptionTable for
	// each successful call.
	table->refCount++;
	return table;
    }
    Tcl_Size count = 0;
    while (templatePtr[count].type != ZQ_OPTION_END) {
	count++;
    }
    auto *table = static_cast<Zq_OptionTable *>(Tcl_Alloc(sizeof(Zq_OptionTable)));
    table->refCount = 1;
    table->hashEntryPtr = entry;
    table->nextPtr = nullptr;
    table->numOptions = count;
    // The array is allocated at its full size before compiling, because synonyms store addresses
    // of its elements, and it must not move afterwards. An empty template still gets one element,
    // so the size asked for is not zero.
    table->options = static_cast<ZqOption *>(
	    Tcl_Alloc(sizeof(ZqOption) * (count > 0 ? count : 1)));
    for (Tcl_Size i = 0; i < count; i++) {
	CompileOption(templatePtr, &templatePtr[i], table, &table->options[i]);
    }
    Tcl_SetHashValue(entry, table);
    // The end row's clientData may name another template, whose options become the rest of the
    // chain. The recursive call registers that table separately, so several widget classes can
    // share one common template.
    if (const void *chained = templatePtr[count].clientData) {
	table->nextPtr = Zq_CreateOptionTable(interp,
		static_cast<const Zq_OptionSpec *>(chained));
    }
    return table;
}

void Zq_DeleteOptionTable(Zq_OptionTable *table)
{
    if (--table->refCount > 0) {
	return;
    }
    // This drops the reference taken when the chain was built. The chained table survives if
    // another table, a widget or a cached name still refers to it.
    if (table->nextPtr) {
	Zq_DeleteOptionTable(table->nextPtr);
    }
    for (Tcl_Size i = 0; i < table->numOptions; i++) {
	ZqOption *opt = &table->options[i];
	if (opt->specPtr->type == ZQ_OPTION_SYNONYM) {
	    continue;
	}
	if (opt->defaultPtr) {
	    Tcl_DecrRefCount(opt->defaultPtr);
	}
	Zq_OptionType type = opt->specPtr->type;
	if ((type == ZQ_OPTION_COLOR || type == ZQ_OPTION_BORDER) && opt->extra.monoColorPtr) {
	    Tcl_DecrRefCount(opt->extra.monoColorPtr);
	}
    }
    // The entry is gone already if FreeRegistry ran first. Otherwise it has to be removed, or the
    // next Zq_CreateOptionTable for this template would return freed memory.
    if (table->hashEntryPtr) {
	Tcl_DeleteHashEntry(table->hashEntryPtr);
    }
    Tcl_Free(table->options);
    Tcl_Free(table);
}

int Zq_InitOptions(Tcl_Interp *interp, void *record, Zq_OptionTable *table, Zq_Window *win)
{
    // Chained tables are filled first, so if two rows share a slot, the nearer table's initial
    // value is the one that remains.
    if (table->nextPtr && Zq_InitOptions(interp, record, table->nextPtr, win) != TCL_OK) {
	return TCL_ERROR;
    }
    for (Tcl_Size i = 0; i < table->numOptions; i++) {
	ZqOption *opt = &table->options[i];
	if (opt->specPtr->type == ZQ_OPTION_SYNONYM
		|| (opt->specPtr->flags & ZQ_OPTION_DONT_SET_DEFAULT)) {
	    continue;
	}
	const char *source = nullptr;
	ZqObjRef value(InitialValue(opt, win, source));
	// Without an initial value the fields are left as they are. The record must be zeroed before
	// the first call: DoObjConfig releases whatever it finds in the slots, so stray bytes would be
	// taken for live objects.
	if (!value) {
	    continue;
	}
	if (DoObjConfig(interp, record, opt, value.get(), win, nullptr) != TCL_OK) {
	    if (interp) {
		AddInitErrorInfo(interp, source, opt->specPtr->name, win);
	    }
	    return TCL_ERROR;
	}
    }
    return TCL_OK;
}

int Zq_SetOptions(Tcl_Interp *interp, void *record, Zq_OptionTable *table, Tcl_Size objc,
	Tcl_Obj *const objv[], Zq_Window *win, Zq_SavedOptions *saved, int *mask)
{
    // placeholder
    Zq_SavedOptions *current = saved;
    if (saved) {
	saved->recordPtr = record;
	saved->win = win;
	saved->numItems = 0;
	saved->nextPtr = nullptr;
    }
    int newMask = 0;
    for (; objc > 0; objc -= 2, objv += 2) {
	// The lookup comes before the check for a missing value, so a lone unknown name is reported as
	// unknown and not as lacking a value.
	ZqOption *opt = GetOptionFromObj(interp, objv[0], table);
	if (opt == nullptr) {
	    goto error;
	}
	if (opt->specPtr->type == ZQ_OPTION_SYNONYM) {
	    // From here on the target stands for the synonym, so save items and the change mask refer
	    // to the real option. Messages still quote the name the caller wrote.
	    opt = opt->extra.synonymPtr;
	}
	if (objc < 2) {
	    ZqSetError(interp, {"ZQ", "VALUE_MISSING"}, "value for \"%s\" missing",
		    Tcl_GetString(objv[0]));
	    goto error;
	}
	Zq_SavedOption *item = nullptr;
	if (current) {
	    // A full block is followed by a new one on the heap, so the number of pairs is not limited
	    // by the block size. Zq_RestoreSavedOptions and Zq_FreeSavedOptions free these extra
	    // blocks; the first one stays with the caller.
	    if (current->numItems >= ZQ_NUM_SAVED_OPTIONS) {
		auto *next = static_cast<Zq_SavedOptions *>(Tcl_Alloc(sizeof(Zq_SavedOptions)));
		next->recordPtr = record;
		next->win = win;
		next->numItems = 0;
		next->nextPtr = nullptr;
		current->nextPtr = next;
		current = next;
	    }
	    item = &current->items[current->numItems];
	}
	if (DoObjConfig(interp, record, opt, objv[1], win, item) != TCL_OK) {
	    if (interp) {
		char line[100];
		std::snprintf(line, sizeof(line), "\n    (processing \"%.40s\" option)",
			Tcl_GetString(objv[0]));
		Tcl_AddErrorInfo(interp, line);
	    }
	    goto error;
	}
	if (current) {
	    // The item counts only once its value is applied. After a failure the old object is still
	    // in the record, so rolling back this item as well would release that object while the
	    // item still pointed to it.
	    current->numItems++;
	}
	// Masks of the applied options are combined with OR, so masks 1 and 4 give 5. The caller's
	// mask is written on success only.
	newMask |= opt->specPtr->changeMask;
    }
    if (mask) {
	*mask = newMask;
    }
    return TCL_OK;

error:
    // With a save area, a failure undoes the pairs already applied. Without one, the earlier pairs
    // stay in effect, since their old values were released as they were replaced.
    if (saved) {
	Zq_RestoreSavedOptions(saved);
    }
    return TCL_ERROR;
}

void Zq_RestoreSavedOptions(Zq_SavedOptions *saved)
{
    // Later blocks hold later changes, so they are undone first, and the loop below also runs
    // backwards. If one option went from a to b to c, the items hold a and b; undoing them in
    // reverse leaves a, as it should.
    if (saved->nextPtr) {
	Zq_RestoreSavedOptions(saved->nextPtr);
	Tcl_Free(saved->nextPtr);
	saved->nextPtr = nullptr;
    }
    for (Tcl_Size i = saved->numItems - 1; i >= 0; i--) {
	Zq_SavedOption *item = &saved->items[i];
	ZqOption *opt = item->optionPtr;
	const Zq_OptionSpec *spec = opt->specPtr;
	if (spec->type == ZQ_OPTION_SYNONYM || spec->type == ZQ_OPTION_END
		|| spec->type > ZQ_OPTION_INDEX) {
	    Tcl_Panic("bad option type in Zq_RestoreSavedOptions");
	}
	Tcl_Obj **slotPtr = ObjectSlot(saved->recordPtr, spec);
	char *internalPtr = InternalSlot(saved->recordPtr, spec);
	Tcl_Obj *currentObj = slotPtr ? *slotPtr : nullptr;
	if (opt->flags & ZQ_OPTION_NEEDS_FREEING) {
	    // The new value's resources go before the slots are overwritten. For built-in types this
	    // also clears the internal slot, which the copy below then fills with the saved bytes.
	    FreeResources(opt, currentObj, internalPtr, saved->win);
	}
	if (currentObj) {
	    Tcl_DecrRefCount(currentObj);
	}
	if (slotPtr) {
	    *slotPtr = item->valuePtr;
	}
	if (internalPtr == nullptr) {
	    continue;
	}
	if (spec->type == ZQ_OPTION_CUSTOM) {
	    // The saved bytes of a custom row have a layout known only to its procedures, so
	    // restoreProc puts them back; without one, the internal slot stays as freeProc left it.
	    if (opt->extra.custom->restoreProc) {
		opt->extra.custom->restoreProc(opt->extra.custom->clientData, saved->win,
			internalPtr, item->internalForm.bytes);
	    }
	    continue;
	}
	std::memcpy(internalPtr, item->internalForm.bytes, InternalSize(spec));
	if (spec->type == ZQ_OPTION_CURSOR && saved->win) {
	    Zq_DefineCursor(saved->win, *reinterpret_cast<Zq_Cursor *>(internalPtr));
	}
    }
    // With the count at 0, a second restore or a later Zq_FreeSavedOptions finds nothing to do, so
    // the old values now back in the record are not released by mistake.
    saved->numItems = 0;
}

// The counterpart of Zq_RestoreSavedOptions for accepted changes: the new values stay and the old
// ones are released. The count of the first block is not reset, so a filled save area must go
// through this once, and not be restored afterwards.
void Zq_FreeSavedOptions(Zq_SavedOptions *saved)
{
    if (saved->nextPtr) {
	Zq_FreeSavedOptions(saved->nextPtr);
	Tcl_Free(saved->nextPtr);
	saved->nextPtr = nullptr;
    }
    for (Tcl_Size i = saved->numItems - 1; i >= 0; i--) {
	Zq_SavedOption *item = &saved->items[i];
	ZqOption *opt = item->optionPtr;
	if (opt->flags & ZQ_OPTION_NEEDS_FREEING) {
	    bool hasInternal = opt->specPtr->internalOffset >= 0;
	    FreeResources(opt, item->valuePtr,
		    hasInternal ? item->internalForm.bytes : nullptr, saved->win);
	}
	if (item->valuePtr) {
	    Tcl_DecrRefCount(item->valuePtr);
	}
    }
}

// Empties a record when its widget goes away, along the whole chain. The object slot is set to
// null before its object is released, and the built-in resource types clear their internal slots,
// so the record is not left pointing at what was freed.
void Zq_FreeConfigOptions(void *record, Zq_OptionTable *table, Zq_Window *win)
{
    for (Zq_OptionTable *t = table; t; t = t->nextPtr) {
	for (Tcl_Size i = 0; i < t->numOptions; i++) {
	    ZqOption *opt = &t->options[i];
	    const Zq_OptionSpec *spec = opt->specPtr;
	    if (spec->type == ZQ_OPTION_SYNONYM) {
		continue;
	    }
	    Tcl_Obj **slotPtr = ObjectSlot(record, spec);
	    Tcl_Obj *oldObj = slotPtr ? *slotPtr : nullptr;
	    if (slotPtr) {
		*slotPtr = nullptr;
	    }
	    if (opt->flags & ZQ_OPTION_NEEDS_FREEING) {
		FreeResources(opt, oldObj, InternalSlot(record, spec), win);
	    }
	    if (oldObj) {
		Tcl_DecrRefCount(oldObj);
	    }
	}
    }
}

Tcl_Obj *Zq_GetOptionInfo(Tcl_Interp *interp, void *record, Zq_OptionTable *table,
	Tcl_Obj *name, Zq_Window *win)
{
    if (name) {
	ZqOption *opt = GetOptionFromObj(interp, name, table);
	if (opt == nullptr) {
	    return nullptr;
	}
	// Asking for a synonym by name gives the five-element description of its target. The
	// two-element form appears in the full listing below, which does not resolve synonyms.
	if (opt->specPtr->type == ZQ_OPTION_SYNONYM) {
	    opt = opt->extra.synonymPtr;
	}
	return DescribeOption(record, opt, win);
    }
    Tcl_Obj *all = Tcl_NewListObj(0, nullptr);
    for (Zq_OptionTable *t = table; t; t = t->nextPtr) {
	for (Tcl_Size i = 0; i < t->numOptions; i++) {
	    Tcl_ListObjAppendElement(nullptr, all, DescribeOption(record, &t->options[i], win));
	}
    }
    return all;
}

// Answers cget. Null means the name was unknown or ambiguous, with the error left in interp; an
// option without a value gives an empty object instead. The result carries no reference of its
// own, as in GetObjectForOption.
Tcl_Obj *Zq_GetOptionValue(Tcl_Interp *interp, void *record, Zq_OptionTable *table,
	Tcl_Obj *name, Zq_Window *win)
{
    ZqOption *opt = GetOptionFromObj(interp, name, table);
    if (opt == nullptr) {
	return nullptr;
    }
    if (opt->specPtr->type == ZQ_OPTION_SYNONYM) {
	opt = opt->extra.synonymPtr;
    }
    return GetObjectForOption(record, opt, win);
}

// Looks up by plain text, so there is no value to cache the result in and no error message. A
// synonym is returned as its own row, not as its target's.
const Zq_OptionSpec *ZqGetOptionSpec(const char *name, Zq_OptionTable *table)
{
    ZqOption *opt = FindOption(name, table);
    return opt ? opt->specPtr : nullptr;
}

Tcl_Obj *ZqDebugConfig(Tcl_Interp *, Zq_OptionTable *table)
{
    Tcl_Obj *result = Tcl_NewListObj(0, nullptr);
    RegistryThreadData *tsd = GetRegistry(false);
    if (table == nullptr || tsd == nullptr) {
	return result;
    }
    // The table is first looked for in the registry by comparing addresses, without reading
    // through the pointer. A table already deleted thus gives an empty list instead of a read of
    // freed memory.
    bool registered = false;
    Tcl_HashSearch search;
    for (Tcl_HashEntry *e = Tcl_FirstHashEntry(&tsd->registry, &search); e;
	    e = Tcl_NextHashEntry(&search)) {
	registered = registered || Tcl_GetHashValue(e) == table;
    }
    if (!registered) {
	return result;
    }
    // The result is flat, three elements per table of the chain: reference count, number of
    // options and first option name. A head with 2 references and 10 options, chained to a table
    // with 1 and 4, gives six elements.
    for (Zq_OptionTable *t = table; t; t = t->nextPtr) {
	Tcl_ListObjAppendElement(nullptr, result, Tcl_NewWideIntObj(t->refCount));
	Tcl_ListObjAppendElement(nullptr, result, Tcl_NewWideIntObj(t->numOptions));
	Tcl_ListObjAppendElement(nullptr, result, Tcl_NewStringObj(t->numOptions > 0 ? t->options[0].specPtr->name : "", -1));
    }
    return result;
}

} // extern "C"
