/*
 * package.cc --
 *
 *	The themed set's per-interpreter package: creation with the default
 *	theme, the null element, the style command and the "from" factory;
 *	deletion in a fixed order; cleanups; element factories; and the shared
 *	helpers: the subcommand dispatcher, keyword parsers of -default,
 *	-compound, -orient and -state, option listings and hash-key listings.
 */

#include "package.h"
#include "element.h"
#include "resource_cache.h"
#include "style_cmd.h"
#include "theme.h"

namespace {

// Keeps one heap-allocated package per interpreter, stored as Tcl associated data under this key
// and found again through it. Initialization has to come before any registration, since without a
// package a cleanup is dropped and a factory refused. When Tcl deletes the associated data, one
// callback tears down all that the package holds. The dispatcher, keyword parsers and listings do
// not touch the package: they work on the tables and records passed in and answer through the
// interpreter result, an out value or the return value.
constexpr const char *packageKey = "Zqs";

} // namespace

// Declared outside the unnamed namespace because package.h names this type for the list head.
struct ZqsCleanup {
    void *clientData;
    Zqs_CleanupProc *proc;
    ZqsCleanup *next;
};

namespace {

void FreeFactories(Tcl_HashTable *table)
{
    Tcl_HashSearch search;
    for (Tcl_HashEntry *entry = Tcl_FirstHashEntry(table, &search); entry;
	    entry = Tcl_NextHashEntry(&search)) {
	// Only the record is freed; its clientData stays with whoever registered it.
	delete static_cast<ZqsFactory *>(Tcl_GetHashValue(entry));
    }
    Tcl_DeleteHashTable(table);
}

/* Interpreter data deletion: themes, factories, cache, then cleanups newest first. */
void StylePackageFree(void *clientData, Tcl_Interp *)
{
    auto *package = static_cast<Zqs_StylePackage *>(clientData);
    // Runs first, while the package and its themes still exist.
    ZqsCancelThemeChangedOnFree(package);
    Tcl_HashSearch search;
    for (Tcl_HashEntry *entry = Tcl_FirstHashEntry(&package->themeTable, &search); entry;
	    entry = Tcl_NextHashEntry(&search)) {
	ZqsFreeTheme(static_cast<Zqs_Theme *>(Tcl_GetHashValue(entry)));
    }
    Tcl_DeleteHashTable(&package->themeTable);
    FreeFactories(&package->factoryTable);
    Zqs_FreeResourceCache(package->cache);
    while (ZqsCleanup *cleanup = package->cleanupList) {
	package->cleanupList = cleanup->next;
	// The record is already unlinked here, so the list head never points at one being deleted.
	// Cleanups run after themes, factories and cache are gone and must not use them.
	cleanup->proc(cleanup->clientData);
	delete cleanup;
    }
    delete package;
}

/* A keyword table with the message word and the index a bad value leaves. */
struct KeywordTable {
    // Ends with a null pointer. Tcl may cache the table's address in the looked-up object, so the
    // words need static lifetime.
    const char *const *words;
    const char *what;
    int fallback;
};

// A word's position is the value handed out, so the order here must match the ZQS_DEFAULT_ enum,
// and compoundWords must match ZQS_COMPOUND_.
const char *const defaultStateWords[] = {"active", "disabled", "normal", nullptr};
const char *const compoundWords[] = {
	"none", "text", "image", "center", "top", "bottom", "left", "right", nullptr};
const char *const orientWords[] = {"horizontal", "vertical", nullptr};
const char *const stateWords[] = {"active", "disabled", "normal", "readonly", nullptr};

// Tcl accepts unique abbreviations and leaves the out value alone on failure, hence the explicit
// fallback. A null interp suppresses the error message.
int LookupKeyword(Tcl_Interp *interp, Tcl_Obj *objPtr, const KeywordTable &table, int *valuePtr)
{
    int code = Tcl_GetIndexFromObj(interp, objPtr, table.words, table.what, 0, valuePtr);
    if (code != TCL_OK) {
	*valuePtr = table.fallback;
    }
    return code;
}

} // namespace

Zqs_StylePackage *ZqsGetStylePackage(Tcl_Interp *interp)
{
    return interp ? static_cast<Zqs_StylePackage *>(Tcl_GetAssocData(interp, packageKey, nullptr))
		  : nullptr;
}

void ZqsStylePackageInit(Tcl_Interp *interp)
{
    // The braces zero every counter, flag and pointer, so the cleanup list starts empty.
    auto *package = new Zqs_StylePackage{};
    package->interp = interp;
    Tcl_InitHashTable(&package->themeTable, TCL_STRING_KEYS);
    Tcl_InitHashTable(&package->factoryTable, TCL_STRING_KEYS);
    package->cache = Zqs_CreateResourceCache(interp);
    // From here on ZqsGetStylePackage finds the package, so this precedes the theme, element and
    // command setup that follows.
    Tcl_SetAssocData(interp, packageKey, StylePackageFree, package);

    package->defaultTheme = package->currentTheme = Zqs_CreateTheme(interp, "default", nullptr);
    Zqs_RegisterElement(interp, package->defaultTheme, "", &ZqsNullElementSpec, nullptr);
    ZqsCreateStyleCommand(interp, package);
    ZqsCreateThemeChangedCommand(interp);
}

extern "C" {

void Zqs_RegisterCleanup(Tcl_Interp *interp, void *clientData, Zqs_CleanupProc *proc)
{
    // Pushing at the head gives the newest-first order of deletion. Without a package the request
    // is silently ignored and proc never runs.
    if (Zqs_StylePackage *package = ZqsGetStylePackage(interp)) {
	package->cleanupList = new ZqsCleanup{clientData, proc, package->cleanupList};
    }
}

/* Registers or replaces a factory; TCL_OK. */
int Zqs_RegisterElementFactory(Tcl_Interp *interp, const char *name,
	Zqs_ElementFactoryProc *proc, void *clientData)
{
    Zqs_StylePackage *package = ZqsGetStylePackage(interp);
    if (package == nullptr) {
	// No message is left in the interpreter.
	return TCL_ERROR;
    }
    int isNew = 0;
    Tcl_HashEntry *entry = Tcl_CreateHashEntry(&package->factoryTable, name, &isNew);
    if (!isNew) {
	// The entry is reused, so the old record must go before its pointer is overwritten.
	delete static_cast<ZqsFactory *>(Tcl_GetHashValue(entry));
    }
    auto *factory = new ZqsFactory{proc, clientData};
    Tcl_SetHashValue(entry, factory);
    return TCL_OK;
}

// Each word selects a row in the current table. With firstIndex 1 and the words "w a b", a row "a"
// without a procedure makes its nested table current, and "b" is looked up there. The procedure
// receives all the words, not just the rest, so it counts its arguments from the start of the
// command.
int Zqs_InvokeEnsemble(const Zqs_Ensemble *table, Tcl_Size firstIndex, void *clientData,
	Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    for (Tcl_Size i = firstIndex; i < objc; i++) {
	int index = 0;
	if (Tcl_GetIndexFromObjStruct(interp, objv[i], table, sizeof(Zqs_Ensemble), "command",
		    0, &index)
		!= TCL_OK) {
	    return TCL_ERROR;
	}
	if (table[index].command) {
	    return table[index].command(clientData, interp, objc, objv);
	}
	// A row without a procedure must have a nested table, because the next word is looked up in it
	// without a null check.
	table = table[index].ensemble;
    }
    // Reached when the words run out before a procedure is found.
    Tcl_WrongNumArgs(interp, objc, objv, "option ?arg ...?");
    return TCL_ERROR;
}

int Zqs_GetButtonDefaultStateFromObj(Tcl_Interp *interp, Tcl_Obj *objPtr, int *valuePtr)
{
    return LookupKeyword(interp, objPtr, {defaultStateWords, "default state", ZQS_DEFAULT_DISABLED}, valuePtr);
}

int Zqs_GetCompoundFromObj(Tcl_Interp *interp, Tcl_Obj *objPtr, int *valuePtr)
{
    // For example "im" gives 2, ZQS_COMPOUND_IMAGE, while "t" fits both "text" and "top", so it
    // fails and leaves ZQS_COMPOUND_NONE.
    return LookupKeyword(interp, objPtr, {compoundWords, "compound layout", ZQS_COMPOUND_NONE},
	    valuePtr);
}

int Zqs_GetOrientFromObj(Tcl_Interp *interp, Tcl_Obj *objPtr, int *valuePtr)
{
    return LookupKeyword(interp, objPtr, {orientWords, "orientation", ZQS_ORIENT_HORIZONTAL},
	    valuePtr);
}

/* -state words, looked up silently: anything unknown counts as "normal". */
ZqsStateChange ZqsStateOptionChange(Tcl_Obj *value)
{
    constexpr Zqs_State all = ZQS_STATE_ACTIVE | ZQS_STATE_DISABLED | ZQS_STATE_READONLY;
    // Indexed in the order of stateWords; "normal" at index 2 sets no bit.
    static const Zqs_State setBits[] = {ZQS_STATE_ACTIVE, ZQS_STATE_DISABLED, 0,
	    ZQS_STATE_READONLY};
    int index = 2;
    LookupKeyword(nullptr, value, {stateWords, nullptr, 2}, &index);
    // "disabled" sets the disabled bit and clears active and readonly; "normal" clears all three.
    return ZqsStateChange{setBits[index], all & ~setBits[index]};
}

int Zqs_EnumerateOptions(Tcl_Interp *interp, void *record, const Zq_OptionSpec *specPtr,
	Zq_OptionTable *table, Zq_Window *win)
{
    Tcl_Obj *result = Tcl_NewListObj(0, nullptr);
    while (specPtr) {
	if (specPtr->type == ZQ_OPTION_END) {
	    // The end row links to the next template, or holds null to finish the chain.
	    specPtr = static_cast<const Zq_OptionSpec *>(specPtr->clientData);
	    continue;
	}
	Tcl_Obj *name = Tcl_NewStringObj(specPtr->name, -1);
	// This reference keeps the name alive through the lookup and lets the release below free it
	// when the option has no value and is skipped.
	Tcl_IncrRefCount(name);
	if (Tcl_Obj *value = Zq_GetOptionValue(interp, record, table, name, win)) {
	    Tcl_ListObjAppendElement(nullptr, result, name);
	    Tcl_ListObjAppendElement(nullptr, result, value);
	}
	Tcl_DecrRefCount(name);
	++specPtr;
    }
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

int Zqs_GetOptionValue(Tcl_Interp *interp, void *record, Tcl_Obj *optionName,
	Zq_OptionTable *table, Zq_Window *win)
{
    Tcl_Obj *value = Zq_GetOptionValue(interp, record, table, optionName, win);
    if (value == nullptr) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, value);
    return TCL_OK;
}

int Zqs_EnumerateHashTable(Tcl_Interp *interp, Tcl_HashTable *table)
{
    Tcl_Obj *result = Tcl_NewListObj(0, nullptr);
    Tcl_HashSearch search;
    for (Tcl_HashEntry *entry = Tcl_FirstHashEntry(table, &search); entry;
	    entry = Tcl_NextHashEntry(&search)) {
	// The cast requires a table made with TCL_STRING_KEYS. Keys come in hash order, not sorted.
	Tcl_ListObjAppendElement(nullptr, result, Tcl_NewStringObj(static_cast<const char *>(Tcl_GetHashKey(table, entry)), -1));
    }
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

} // extern "C"
