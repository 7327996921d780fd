/*
 * style_cmd.cc --
 *
 *	::zqs::style: style defaults and state maps, lookups, layouts, themes
 *	and element factories, all on the current theme. Changes that affect
 *	how widgets look are announced once per idle period.
 */

#include "style_cmd.h"
#include "element.h"
#include "layout.h"
#include "package.h"
#include "theme.h"
#include "errors.h"
#include "script_guard.h"
#include "record_command.h"

#include <cstring>
#include <string>

namespace {

/* Everything the subcommands work on, found from the command's client data. */
Zqs_Style *CurrentStyle(Zqs_StylePackage *package, Tcl_Obj *name)
{
    // The theme is read from the package on each call, so a script run by EvalWithTheme reaches
    // the styles of the theme being set up, not those of the theme in use.
    return Zqs_GetStyle(package->currentTheme, Tcl_GetString(name));
}

/* Lists the option-value pairs of one of the style's own tables. */
Tcl_Obj *ListTable(Tcl_HashTable *table)
{
    // The pairs come out in hash order, which is not the order in which they were configured.
    Tcl_Obj *result = Tcl_NewListObj(0, nullptr);
    Tcl_HashSearch search;
    for (Tcl_HashEntry *entry = Tcl_FirstHashEntry(table, &search); entry;
	    entry = Tcl_NextHashEntry(&search)) {
	// The option name is copied into a new object, while the value object itself is shared with
	// the list, which takes its own reference.
	Tcl_ListObjAppendElement(nullptr, result, Tcl_NewStringObj(static_cast<const char *>(Tcl_GetHashKey(table, entry)), -1));
	Tcl_ListObjAppendElement(nullptr, result, static_cast<Tcl_Obj *>(Tcl_GetHashValue(entry)));
    }
    return result;
}

// Puts one value into a style's table, replacing any earlier one. The table owns one reference to
// each value it holds. The package is told of the change before the table is modified.
void StoreValue(Zqs_StylePackage *package, Tcl_HashTable *table, Tcl_Obj *option,
	Tcl_Obj *value)
{
    ZqsStylesChanged(package);
    int isNew = 0;
    Tcl_HashEntry *entry = Tcl_CreateHashEntry(table, Tcl_GetString(option), &isNew);
    // The new reference is taken before the old one is dropped, because both may be the same
    // object. If the table held its only reference, the count goes 1, 2, 1; in the reverse order
    // it would reach 0 and the value would be freed while still being stored.
    Tcl_IncrRefCount(value);
    if (!isNew) {
	Tcl_DecrRefCount(static_cast<Tcl_Obj *>(Tcl_GetHashValue(entry)));
    }
    Tcl_SetHashValue(entry, value);
}

/* configure and map: list, read one, or store pairs and announce the change. */
int ConfigureOrMap(Zqs_StylePackage *package, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[], bool isMap)
{
    // The count includes the command, the subcommand and the style: 3 words list the table, 4 read
    // one option, and 5, 7, 9 and so on store pairs. Six words leave an option without a value and
    // give the usage message.
    if (objc < 3 || (objc > 4 && (objc - 3) % 2 != 0)) {
	Tcl_WrongNumArgs(interp, 2, objv, "style ?-option ?value...??");
	return TCL_ERROR;
    }
    Zqs_Style *style = CurrentStyle(package, objv[2]);
    // Both subcommands work the same way on different tables: map on the state maps, configure on
    // the plain defaults.
    Tcl_HashTable *table = isMap ? &style->settingsTable : &style->defaultsTable;
    if (objc == 3) {
	Tcl_SetObjResult(interp, ListTable(table));
	return TCL_OK;
    }
    if (objc == 4) {
	Tcl_HashEntry *entry = Tcl_FindHashEntry(table, Tcl_GetString(objv[3]));
	// An option that was not set is no error; the result just stays empty.
	if (entry) {
	    Tcl_SetObjResult(interp, static_cast<Tcl_Obj *>(Tcl_GetHashValue(entry)));
	}
	return TCL_OK;
    }
    for (Tcl_Size i = 3; i < objc; i += 2) {
	// A state map is parsed before it is stored, so a malformed one does not enter the table.
	// Values for configure are stored as given, since the style does not know their types.
	if (isMap && Zqs_GetStateMapFromObj(interp, objv[i + 1]) == nullptr) {
	    return TCL_ERROR;
	}
	StoreValue(package, table, objv[i], objv[i + 1]);
    }
    // One announcement covers all the pairs stored by the loop.
    ZqsAnnounceThemeChange(package);
    return TCL_OK;
}

int StyleConfigureCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    return ConfigureOrMap(static_cast<Zqs_StylePackage *>(clientData), interp, objc, objv, false);
}

int StyleMapCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    return ConfigureOrMap(static_cast<Zqs_StylePackage *>(clientData), interp, objc, objv, true);
}

int StyleLookupCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    auto *package = static_cast<Zqs_StylePackage *>(clientData);
    if (objc < 4 || objc > 6) {
	Tcl_WrongNumArgs(interp, 2, objv, "style -option ?state? ?default?");
	return TCL_ERROR;
    }
    Zqs_Style *style = CurrentStyle(package, objv[2]);
    // With no state argument the lookup is made for the normal state, with no bits set.
    Zqs_StateSpec spec = {0, 0};
    if (objc >= 5 && Zqs_GetStateSpecFromObj(interp, objv[4], &spec) != TCL_OK) {
	return TCL_ERROR;
    }
    // Only the on bits are used, as the argument names a state rather than a condition. "active
    // !disabled" is looked up exactly like "active".
    Tcl_Obj *value = Zqs_QueryStyle(style, nullptr, nullptr, Tcl_GetString(objv[3]), spec.onbits);
    // The caller's default is used only when the style yields nothing. With no default either, the
    // command still succeeds, with an empty result.
    if (value == nullptr && objc == 6) {
	value = objv[5];
    }
    if (value) {
	Tcl_SetObjResult(interp, value);
    }
    return TCL_OK;
}

int StyleLayoutCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    auto *package = static_cast<Zqs_StylePackage *>(clientData);
    if (objc != 3 && objc != 4) {
	Tcl_WrongNumArgs(interp, 2, objv, "name ?spec?");
	return TCL_ERROR;
    }
    const char *name = Tcl_GetString(objv[2]);
    if (objc == 3) {
	ZqsTemplateNode *tmpl = Zqs_FindLayoutTemplate(package->currentTheme, name);
	if (tmpl == nullptr) {
	    ZqSetError(interp, {"ZQS", "LOOKUP", "LAYOUT", name}, "Layout %s not found", name);
	    return TCL_ERROR;
	}
	Tcl_SetObjResult(interp, Zqs_UnparseLayoutTemplate(tmpl));
	return TCL_OK;
    }
    // The new template is parsed before the theme is touched, so a bad specification leaves the
    // style's present layout in place.
    ZqsTemplateNode *tmpl = Zqs_ParseLayoutTemplate(interp, objv[3]);
    if (tmpl == nullptr) {
	return TCL_ERROR;
    }
    // The theme receives the template here; this function does not free it.
    Zqs_SetStyleLayout(package->currentTheme, name, tmpl);
    ZqsAnnounceThemeChange(package);
    return TCL_OK;
}

/* Evaluates a script with the theme current, then restores the previous one. */
int EvalWithTheme(Zqs_StylePackage *package, Tcl_Interp *interp, Zqs_Theme *theme,
	Tcl_Obj *script)
{
    // The theme is settled before it becomes current, as the commands below also do before they
    // list or extend a theme's tables.
    ZqsSettleTheme(theme);
    // Keeping the previous theme in a local variable lets calls nest. If A is current and a script
    // for B runs a script for C, the current theme goes A, B, C, then back to B and to A. The
    // restore takes place whatever code the script returns.
    Zqs_Theme *previous = package->currentTheme;
    package->currentTheme = theme;
    int code = ZqScriptGuard(interp).Eval(script, 0);
    package->currentTheme = previous;
    return code;
}

int StyleThemeCreateCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    static const char *const options[] = {"-parent", "-settings", nullptr};
    auto *package = static_cast<Zqs_StylePackage *>(clientData);
    // The four fixed words are followed by option and value pairs, so a valid count is always
    // even.
    if (objc < 4 || objc % 2 != 0) {
	Tcl_WrongNumArgs(interp, 3, objv, "name ?-option value ...?");
	return TCL_ERROR;
    }
    Zqs_Theme *parent = nullptr;
    Tcl_Obj *script = nullptr;
    // All options are read before the theme is created, so an unknown option or parent leaves no
    // half-made theme behind. When an option is repeated, the last one counts.
    for (Tcl_Size i = 4; i < objc; i += 2) {
	int option = 0;
	if (Tcl_GetIndexFromObj(interp, objv[i], options, "option", 0, &option) != TCL_OK) {
	    return TCL_ERROR;
	}
	// The index follows the order of the options array: 0 is -parent and 1 is -settings.
	if (option == 0) {
	    parent = Zqs_GetTheme(interp, Tcl_GetString(objv[i + 1]));
	    if (parent == nullptr) {
		return TCL_ERROR;
	    }
	} else {
	    script = objv[i + 1];
	}
    }
    Zqs_Theme *theme = Zqs_CreateTheme(interp, Tcl_GetString(objv[3]), parent);
    if (theme == nullptr) {
	return TCL_ERROR;
    }
    // The script runs when the theme already exists. If it fails, its error is returned but the
    // theme stays registered.
    return script ? EvalWithTheme(package, interp, theme, script) : TCL_OK;
}

int StyleThemeNamesCmd(void *clientData, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    return Zqs_EnumerateHashTable(interp, &static_cast<Zqs_StylePackage *>(clientData)->themeTable);
}

int StyleThemeSettingsCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    auto *package = static_cast<Zqs_StylePackage *>(clientData);
    if (objc != 5) {
	Tcl_WrongNumArgs(interp, 3, objv, "theme script");
	return TCL_ERROR;
    }
    Zqs_Theme *theme = Zqs_GetTheme(interp, Tcl_GetString(objv[3]));
    if (theme == nullptr) {
	return TCL_ERROR;
    }
    // While settings are deferred the script is handed to the theme instead of being run, so
    // success here does not mean that the script is free of errors.
    if (package->deferSettings) {
	ZqsDeferSettings(theme, objv[4]);
	return TCL_OK;
    }
    return EvalWithTheme(package, interp, theme, objv[4]);
}

int StyleThemeStylesCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    auto *package = static_cast<Zqs_StylePackage *>(clientData);
    if (objc != 3 && objc != 4) {
	Tcl_WrongNumArgs(interp, 3, objv, "?theme?");
	return TCL_ERROR;
    }
    Zqs_Theme *theme = objc == 4 ? Zqs_GetTheme(interp, Tcl_GetString(objv[3]))
				 : package->currentTheme;
    if (theme == nullptr) {
	return TCL_ERROR;
    }
    // Settling comes first so that the list is taken from the settled table.
    ZqsSettleTheme(theme);
    return Zqs_EnumerateHashTable(interp, &theme->styleTable);
}

int StyleThemeUseCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    auto *package = static_cast<Zqs_StylePackage *>(clientData);
    if (objc != 3 && objc != 4) {
	Tcl_WrongNumArgs(interp, 3, objv, "?theme?");
	return TCL_ERROR;
    }
    if (objc == 3) {
	// The package stores the current theme as a pointer, so its name has to be found again and may
	// turn out to be missing.
	const char *name = ZqsThemeName(package, package->currentTheme);
	if (name == nullptr) {
	    ZqSetError(interp, {"ZQS", "THEME", "NAMELESS"}, "error: failed to get theme name");
	    return TCL_ERROR;
	}
	Tcl_SetObjResult(interp, Tcl_NewStringObj(name, -1));
	return TCL_OK;
    }
    Zqs_Theme *theme = Zqs_GetTheme(interp, Tcl_GetString(objv[3]));
    if (theme == nullptr) {
	return TCL_ERROR;
    }
    ZqsUseTheme(package, theme);
    return TCL_OK;
}

/*
 * A factory sees only the words after the type, so its "wrong # args"
 * message (Tcl_WrongNumArgs with no words) lacks the command; this puts the
 * five words "style element create name type" in front of its usage.
 */
void NameCommandInUsage(Tcl_Interp *interp, Tcl_Obj *const objv[])
{
    static constexpr char head[] = "wrong # args: should be \"";
    constexpr size_t headLength = sizeof head - 1;
    // The return options carry the error code, which tells a real usage error from another failure
    // with a similar text. The dictionary and the key are held by references while they are in
    // use.
    Tcl_Obj *options = Tcl_GetReturnOptions(interp, TCL_ERROR);
    Tcl_IncrRefCount(options);
    Tcl_Obj *key = Tcl_NewStringObj("-errorcode", -1);
    Tcl_IncrRefCount(key);
    Tcl_Obj *errorCode = nullptr;
    Tcl_DictObjGet(nullptr, options, key, &errorCode);
    // The error code belongs to the dictionary, so it is compared before the dictionary is
    // released.
    bool wrongArgs = errorCode && std::strcmp(Tcl_GetString(errorCode), "TCL WRONGARGS") == 0;
    Tcl_DecrRefCount(key);
    Tcl_DecrRefCount(options);
    // A copy is needed, because the Tcl_WrongNumArgs call at the end replaces the result that this
    // text comes from.
    std::string message = Tcl_GetString(Tcl_GetObjResult(interp));
    // Anything not in the exact form of a usage message is left alone. The head is 25 characters
    // long and itself ends in a quote, so the length test makes sure that the closing quote is a
    // second one.
    if (!wrongArgs || message.size() <= headLength || message.compare(0, headLength, head) != 0
	    || message.back() != '"') {
	return;
    }
    // Takes the text between the quotes. For the factory "from" the message has 41 characters: 25
    // for the head, 15 for "theme ?element?" and 1 for the closing quote, so 41 - 25 - 1 = 15 are
    // kept.
    std::string usage = message.substr(headLength, message.size() - headLength - 1);
    // The first five words are repeated as the user typed them, so the caller must have checked
    // that they exist. An empty usage is passed as null, which avoids a trailing space after the
    // type.
    Tcl_WrongNumArgs(interp, 5, objv, usage.empty() ? nullptr : usage.c_str());
}

int StyleElementCreateCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    auto *package = static_cast<Zqs_StylePackage *>(clientData);
    if (objc < 5) {
	Tcl_WrongNumArgs(interp, 3, objv, "name type ?-option value ...?");
	return TCL_ERROR;
    }
    const char *type = Tcl_GetString(objv[4]);
    Tcl_HashEntry *entry = Tcl_FindHashEntry(&package->factoryTable, type);
    if (entry == nullptr) {
	ZqSetError(interp, {"ZQS", "LOOKUP", "ELEMENT_TYPE", type}, "No such element type %s",
		type);
	return TCL_ERROR;
    }
    auto *factory = static_cast<ZqsFactory *>(Tcl_GetHashValue(entry));
    ZqsSettleTheme(package->currentTheme);
    // The factory gets the new element's name separately, and its argument list starts after the
    // type, so it may be empty.
    int code = factory->proc(interp, factory->clientData, package->currentTheme,
	    Tcl_GetString(objv[3]), objc - 5, objv + 5);
    // Only errors need this step; other return codes pass through unchanged.
    if (code == TCL_ERROR) {
	NameCommandInUsage(interp, objv);
    }
    return code;
}

int StyleElementNamesCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    auto *package = static_cast<Zqs_StylePackage *>(clientData);
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 3, objv, nullptr);
	return TCL_ERROR;
    }
    ZqsSettleTheme(package->currentTheme);
    return Zqs_EnumerateHashTable(interp, &package->currentTheme->elementTable);
}

int StyleElementOptionsCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    auto *package = static_cast<Zqs_StylePackage *>(clientData);
    if (objc != 4) {
	Tcl_WrongNumArgs(interp, 3, objv, "element");
	return TCL_ERROR;
    }
    const char *name = Tcl_GetString(objv[3]);
    Zqs_ElementClass *eclass = Zqs_GetElement(package->currentTheme, name);
    if (eclass == nullptr) {
	ZqSetError(interp, {"ZQS", "LOOKUP", "ELEMENT", name}, "element %s not found", name);
	return TCL_ERROR;
    }
    Tcl_Obj *result = Tcl_NewListObj(0, nullptr);
    // The names come from the element's specification, so they are listed in its order and need no
    // widget.
    for (int i = 0; i < eclass->nResources; i++) {
	Tcl_ListObjAppendElement(nullptr, result,
		Tcl_NewStringObj(eclass->spec->options[i].optionName, -1));
    }
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

const Zqs_Ensemble styleThemeEnsemble[] = {
	{"create", StyleThemeCreateCmd, nullptr},
	{"names", StyleThemeNamesCmd, nullptr},
	{"settings", StyleThemeSettingsCmd, nullptr},
	{"styles", StyleThemeStylesCmd, nullptr},
	{"use", StyleThemeUseCmd, nullptr},
	{nullptr, nullptr, nullptr},
};

const Zqs_Ensemble styleElementEnsemble[] = {
	{"create", StyleElementCreateCmd, nullptr},
	{"names", StyleElementNamesCmd, nullptr},
	{"options", StyleElementOptionsCmd, nullptr},
	{nullptr, nullptr, nullptr},
};

// A row has either a handler or a nested table. In "style theme use" the second word selects the
// theme table and the third its handler.
const Zqs_Ensemble styleEnsemble[] = {
	{"configure", StyleConfigureCmd, nullptr},
	{"map", StyleMapCmd, nullptr},
	{"lookup", StyleLookupCmd, nullptr},
	{"layout", StyleLayoutCmd, nullptr},
	{"theme", nullptr, styleThemeEnsemble},
	{"element", nullptr, styleElementEnsemble},
	{nullptr, nullptr, nullptr},
};

int StyleObjCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    // Dispatch starts at word 1, after the command name. Handlers receive the full word list,
    // which is why they read their arguments from index 2, or from index 3 in the nested tables.
    return Zqs_InvokeEnsemble(styleEnsemble, 1, clientData, interp, objc, objv);
}

/* element create name from theme ?element?: copies an element of another theme. */
int FromElementFactory(Tcl_Interp *interp, void *, Zqs_Theme *theme, const char *elementName,
	Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 1 && objc != 2) {
	Tcl_WrongNumArgs(interp, 0, objv, "theme ?element?");
	return TCL_ERROR;
    }
    Zqs_Theme *source = Zqs_GetTheme(interp, Tcl_GetString(objv[0]));
    if (source == nullptr) {
	return TCL_ERROR;
    }
    // Without a second word the element is looked up under the name that the new one will have.
    const char *sourceName = objc == 2 ? Tcl_GetString(objv[1]) : elementName;
    Zqs_ElementClass *sourceClass = Zqs_GetElement(source, sourceName);
    if (sourceClass == nullptr) {
	ZqSetError(interp, {"ZQS", "LOOKUP", "ELEMENT", sourceName}, "element %s not found",
		sourceName);
	return TCL_ERROR;
    }
    // The new class uses the same specification and client data as the source, so both run the
    // same code; only the theme and the name differ.
    return Zqs_RegisterElement(interp, theme, elementName, sourceClass->spec,
		   sourceClass->clientData)
	    ? TCL_OK
	    : TCL_ERROR;
}

} // namespace

void ZqsCreateStyleCommand(Tcl_Interp *interp, Zqs_StylePackage *package)
{
    ZqCreatePlainCommand(interp, "::zqs::style", StyleObjCmd, package);
    // The command can be exported only if its namespace is found; otherwise the export is skipped.
    if (Tcl_Namespace *ns = Tcl_FindNamespace(interp, "::zqs", nullptr, 0)) {
	Tcl_Export(interp, ns, "style", 0);
    }
    Zqs_RegisterElementFactory(interp, "from", FromElementFactory, nullptr);
}
