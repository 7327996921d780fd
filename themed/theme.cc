/*
 * theme.cc --
 *
 *	Themes and styles of the themed set: creating themes with their root
 *	style, finding or creating styles with their dotted parents, option
 *	defaults and state maps looked up along the style chain, using a theme
 *	and announcing changes once per idle period through "zqs::ThemeChanged",
 *	which sends the virtual event with "zqs::SendThemeChanged".
 */

#include "theme.h"
#include "blink.h"
#include "element.h"
#include "layout.h"
#include "package.h"
#include "errors.h"
#include "zqIntDecls.h"
#include "../core/bind.h"
#include "../core/script_guard.h"
#include "../core/obj_ref.h"
#include "../core/preserve.h"
#include "../core/window.h"
#include "../core/record_command.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

/* Styles nest at most this deep; deeper dotted prefixes share the root style. */
constexpr size_t maxStyleDepth = 64;

/* A style forgets its resolved options when it holds this many (names passed by scripts). */
constexpr size_t maxResolvedOptions = 512;

int ThemeEnabled(Zqs_Theme *, void *)
{
    return 1;
}

Zqs_Style *NewStyle(const char *name, Zqs_Style *parent, Zqs_StylePackage *package)
{
    auto *style = new Zqs_Style{};
    style->name = name;
    style->package = package;
    Tcl_InitHashTable(&style->settingsTable, TCL_STRING_KEYS);
    Tcl_InitHashTable(&style->defaultsTable, TCL_STRING_KEYS);
    style->parentStyle = parent;
    style->cache = package->cache;
    return style;
}

/* Releases every value of a table of reference-holding values and deletes it. */
void FreeValueTable(Tcl_HashTable *table)
{
    Tcl_HashSearch search;
    for (Tcl_HashEntry *entry = Tcl_FirstHashEntry(table, &search); entry;
	    entry = Tcl_NextHashEntry(&search)) {
	Tcl_DecrRefCount(static_cast<Tcl_Obj *>(Tcl_GetHashValue(entry)));
    }
    Tcl_DeleteHashTable(table);
}

void FreeStyle(Zqs_Style *style)
{
    FreeValueTable(&style->settingsTable);
    FreeValueTable(&style->defaultsTable);
    ZqsFreeLayoutTemplate(style->layoutTemplate);
    delete style;
}

Tcl_Obj *FindValue(Tcl_HashTable *table, const char *optionName)
{
    Tcl_HashEntry *entry = Tcl_FindHashEntry(table, optionName);
    return entry ? static_cast<Tcl_Obj *>(Tcl_GetHashValue(entry)) : nullptr;
}

/* The nearest value of the option in one table kind, from the style up its parents. */
Tcl_Obj *NearestValue(Zqs_Style *style, Tcl_HashTable Zqs_Style::*table, const char *optionName)
{
    for (; style; style = style->parentStyle) {
	if (Tcl_Obj *value = FindValue(&(style->*table), optionName)) {
	    return value;
	}
    }
    return nullptr;
}

/* Evaluates "zqs::ThemeChanged" once for all changes of an idle period. */
void ThemeChangedProc(void *clientData)
{
    auto *package = static_cast<Zqs_StylePackage *>(clientData);
    Tcl_Interp *interp = package->interp;
    ZqScriptGuard guard(interp);
    guard.ReportError(guard.Eval("zqs::ThemeChanged"));
    package->themeChangePending = 0;
}

/*
 * A window the walk is to reach: its path name, and the window the name
 * was last found to name with the application's serial and deletion
 * epoch then (null: look the name up).
 */
struct WalkEntry {
    std::string path;
    Zq_Window *win;
    Tcl_WideUInt serial;
    Tcl_WideUInt epoch;
};

/*
 * The window the entry's path names, or null when there is none or it is
 * being destroyed ("winfo exists"). While no named window of the same
 * application has been destroyed since the entry's window was found, the
 * name still names it (names leave the table only then), so it is not
 * looked up again.
 */
Zq_Window *LiveWindow(Zq_Window *mainWin, WalkEntry &entry)
{
    ZqMainInfo *mainPtr = mainWin->mainPtr;
    if (entry.win == nullptr || entry.serial != mainPtr->applicationSerial
	    || entry.epoch != mainPtr->deletionEpoch) {
	entry.win = Zq_NameToWindow(nullptr, entry.path.c_str(), mainWin);
	entry.serial = mainPtr->applicationSerial;
	entry.epoch = mainPtr->deletionEpoch;
    }
    Zq_Window *win = entry.win;
    return win && !(win->flags & ZQ_ALREADY_DEAD) ? win : nullptr;
}

/* Appends the window's children ("winfo children"), found now. */
void AddChildren(Zq_Window *mainWin, Zq_Window *win, std::vector<WalkEntry> &entries)
{
    ZqMainInfo *mainPtr = mainWin->mainPtr;
    for (Zq_Window *child = win->childList; child; child = child->nextPtr) {
	if (!(child->flags & ZQ_ANONYMOUS_WINDOW)) {
	    entries.push_back({child->pathName ? child->pathName : "",
		    child->pathName ? child : nullptr, mainPtr->applicationSerial,
		    mainPtr->deletionEpoch});
	}
    }
}

/*
 * The list of a walk in storage kept between the walks of the thread, so
 * that a theme change allocates nothing for it (a cache: a walk takes the
 * storage and gives it back emptied; a walk nested in a binding makes its
 * own).
 */
class WalkList {
public:
    WalkList()
	: entries(std::move(spare_))
    {
	entries.clear();
    }
    ~WalkList()
    {
	entries.clear();
	if (entries.capacity() > spare_.capacity()) {
	    spare_ = std::move(entries);
	}
    }
    WalkList(const WalkList &) = delete;
    WalkList &operator=(const WalkList &) = delete;

    std::vector<WalkEntry> entries;

private:
    static inline thread_local std::vector<WalkEntry> spare_;
};

/*
 * zqs::SendThemeChanged: sends the virtual event ThemeChanged to every
 * window of the application, as "event generate" would, parents before
 * children: breadth first from ".", a window's children listed after its
 * own event, so that windows its bindings create are reached too. Windows
 * are held by path name; one that a binding destroyed is skipped. TCL_ERROR
 * when the application has no main window any more (a binding destroyed
 * it), with the message set.
 */
int SendThemeChangedObjCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 1) {
	Tcl_WrongNumArgs(interp, 1, objv, "");
	return TCL_ERROR;
    }
    ZqObjRef eventText(Tcl_NewStringObj("<<ThemeChanged>>", -1));
    WalkList list;
    std::vector<WalkEntry> &entries = list.entries;
    entries.push_back({".", nullptr, 0, 0});
    Zq_Window *mainWin = Zq_MainWindow(interp);
    for (size_t i = 0; i < entries.size(); i++) {
	if (mainWin == nullptr) {
	    return TCL_ERROR;
	}
	Zq_Window *win = LiveWindow(mainWin, entries[i]);
	if (win == nullptr) {
	    continue;
	}
	if (ZqGenerateEvent(interp, mainWin, win, eventText.get()) != TCL_OK) {
	    return TCL_ERROR;
	}
	/* The bindings may have destroyed the window, or the application. */
	mainWin = Zq_MainWindow(interp);
	if (mainWin && (win = LiveWindow(mainWin, entries[i]))) {
	    AddChildren(mainWin, win, entries);
	}
    }
    if (mainWin == nullptr) {
	return TCL_ERROR;
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

} // namespace

void ZqsCreateThemeChangedCommand(Tcl_Interp *interp)
{
    ZqCreatePlainCommand(interp, "::zqs::SendThemeChanged", SendThemeChangedObjCmd);
}

extern "C" {

Zqs_Theme *Zqs_CreateTheme(Tcl_Interp *interp, const char *name, Zqs_Theme *parent)
{
    Zqs_StylePackage *package = ZqsGetStylePackage(interp);
    if (package == nullptr) {
	return nullptr;
    }
    int isNew = 0;
    Tcl_HashEntry *entry = Tcl_CreateHashEntry(&package->themeTable, name, &isNew);
    if (!isNew) {
	ZqSetError(interp, {"ZQS", "THEME", "EXISTS"}, "Theme %s already exists", name);
	return nullptr;
    }
    auto *theme = new Zqs_Theme{};
    theme->parent = parent ? parent : package->defaultTheme;
    Tcl_InitHashTable(&theme->elementTable, TCL_STRING_KEYS);
    Tcl_InitHashTable(&theme->styleTable, TCL_STRING_KEYS);
    theme->enabledProc = ThemeEnabled;
    theme->cache = package->cache;
    theme->package = package;
    Tcl_HashEntry *rootEntry = Tcl_CreateHashEntry(&theme->styleTable, ".", &isNew);
    theme->rootStyle = NewStyle(static_cast<const char *>(Tcl_GetHashKey(&theme->styleTable,
					rootEntry)),
	    nullptr, package);
    Tcl_SetHashValue(rootEntry, theme->rootStyle);
    Tcl_SetHashValue(entry, theme);
    return theme;
}

Zqs_Theme *Zqs_GetTheme(Tcl_Interp *interp, const char *name)
{
    Zqs_StylePackage *package = ZqsGetStylePackage(interp);
    Tcl_HashEntry *entry = package ? Tcl_FindHashEntry(&package->themeTable, name) : nullptr;
    if (entry == nullptr) {
	ZqSetError(interp, {"ZQS", "LOOKUP", "THEME", name}, "theme \"%s\" does not exist", name);
	return nullptr;
    }
    return static_cast<Zqs_Theme *>(Tcl_GetHashValue(entry));
}

Zqs_Theme *Zqs_GetDefaultTheme(Tcl_Interp *interp)
{
    Zqs_StylePackage *package = ZqsGetStylePackage(interp);
    return package ? package->defaultTheme : nullptr;
}

Zqs_Theme *Zqs_GetCurrentTheme(Tcl_Interp *interp)
{
    Zqs_StylePackage *package = ZqsGetStylePackage(interp);
    return package ? package->currentTheme : nullptr;
}

void Zqs_SetThemeEnabledProc(Zqs_Theme *theme, Zqs_ThemeEnabledProc *proc, void *clientData)
{
    theme->enabledProc = proc;
    theme->enabledData = clientData;
}

Zqs_ResourceCache *Zqs_GetResourceCache(Tcl_Interp *interp)
{
    Zqs_StylePackage *package = ZqsGetStylePackage(interp);
    return package ? package->cache : nullptr;
}

/*
 * Finds the style, or creates it and every missing style its dotted name
 * falls back to: a.b.c has the parent b.c, whose parent is c, whose parent
 * is the root style. Never null.
 */
Zqs_Style *Zqs_GetStyle(Zqs_Theme *theme, const char *name)
{
    if (theme->pendingSettings || theme->pendingFill) {
	ZqsSettleTheme(theme);
    }
    /* A style's name is its table key and styles stay while their theme does. */
    if (theme->lastStyle && std::strcmp(theme->lastStyle->name, name) == 0) {
	return theme->lastStyle;
    }
    std::vector<const char *> missing;
    Zqs_Style *found = theme->rootStyle;
    for (const char *suffix = name; suffix;) {
	Tcl_HashEntry *entry = Tcl_FindHashEntry(&theme->styleTable, suffix);
	if (entry) {
	    found = static_cast<Zqs_Style *>(Tcl_GetHashValue(entry));
	    break;
	}
	missing.push_back(suffix);
	const char *dot = std::strchr(suffix, '.');
	suffix = dot && missing.size() < maxStyleDepth ? dot + 1 : nullptr;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
	int isNew = 0;
	Tcl_HashEntry *entry = Tcl_CreateHashEntry(&theme->styleTable, *it, &isNew);
	const char *key = static_cast<const char *>(Tcl_GetHashKey(&theme->styleTable, entry));
	found = NewStyle(key, found, found->package);
	Tcl_SetHashValue(entry, found);
    }
    theme->lastStyle = found;
    return found;
}

const char *Zqs_StyleName(Zqs_Style *style)
{
    return style->name;
}

Tcl_Obj *Zqs_StyleDefault(Zqs_Style *style, const char *optionName)
{
    return ZqsResolveOption(style, optionName).defaultValue;
}

Tcl_Obj *Zqs_StyleMap(Zqs_Style *style, const char *optionName, Zqs_State state)
{
    Tcl_Obj *map = ZqsResolveOption(style, optionName).map;
    return map ? Zqs_StateMapLookup(nullptr, map, state) : nullptr;
}

Tcl_Obj *Zqs_QueryStyle(Zqs_Style *style, void *record, Zq_OptionTable *table,
	const char *optionName, Zqs_State state)
{
    const Zq_OptionSpec *row = table ? ZqGetOptionSpec(optionName, table) : nullptr;
    if (row && record && row->valueOffset >= 0 && std::strcmp(row->name, optionName) == 0) {
	Tcl_Obj *value = *reinterpret_cast<Tcl_Obj **>(static_cast<char *>(record)
		+ row->valueOffset);
	if (value) {
	    return value;
	}
    }
    if (style == nullptr) {
	return nullptr;
    }
    if (Tcl_Obj *mapped = Zqs_StyleMap(style, optionName, state)) {
	return mapped;
    }
    return Zqs_StyleDefault(style, optionName);
}

/* Cancels a pending announcement; the flag stays set so none is scheduled again. */
void ZqsCancelThemeChanged(Tcl_Interp *interp)
{
    Zqs_StylePackage *package = ZqsGetStylePackage(interp);
    if (package && package->themeChangePending) {
	Tcl_CancelIdleCall(ThemeChangedProc, package);
    }
}

} // extern "C"

/* The chain is walked again only after a style changed: widgets ask for the
 * same options of the same styles on every size and draw. */
const ZqsResolvedOption &ZqsResolveOption(Zqs_Style *style, const char *optionName)
{
    unsigned long generation = style->package->styleGeneration;
    auto found = style->resolved.find(optionName);
    if (found != style->resolved.end() && found->second.generation == generation
	    && found->second.optionName == optionName) {
	return found->second;
    }
    if (found == style->resolved.end() && style->resolved.size() >= maxResolvedOptions) {
	style->resolved.clear();
    }
    ZqsResolvedOption &entry = style->resolved[optionName];
    entry.optionName = optionName;
    entry.generation = generation;
    entry.map = NearestValue(style, &Zqs_Style::settingsTable, optionName);
    entry.defaultValue = NearestValue(style, &Zqs_Style::defaultsTable, optionName);
    return entry;
}

const char *ZqsThemeName(Zqs_StylePackage *package, Zqs_Theme *theme)
{
    Tcl_HashSearch search;
    for (Tcl_HashEntry *entry = Tcl_FirstHashEntry(&package->themeTable, &search); entry;
	    entry = Tcl_NextHashEntry(&search)) {
	if (Tcl_GetHashValue(entry) == theme) {
	    return static_cast<const char *>(Tcl_GetHashKey(&package->themeTable, entry));
	}
    }
    return nullptr;
}

void ZqsStylesChanged(Zqs_StylePackage *package)
{
    package->styleGeneration++;
}

void ZqsUseTheme(Zqs_StylePackage *package, Zqs_Theme *theme)
{
    while (theme && !theme->enabledProc(theme, theme->enabledData)) {
	theme = theme->parent;
    }
    if (theme == nullptr) {
	Tcl_Panic("No themes available?");
    }
    package->currentTheme = theme;
    ZqsStylesChanged(package);
    ZqsAnnounceThemeChange(package);
}

namespace {

void ScheduleThemeChanged(Zqs_StylePackage *package)
{
    if (!package->themeChangePending) {
	Tcl_DoWhenIdle(ThemeChangedProc, package);
	package->themeChangePending = 1;
    }
}

} // namespace

void ZqsAnnounceThemeChange(Zqs_StylePackage *package)
{
    // Settings kept for first use already announced themselves when kept.
    if (package->settling) {
	return;
    }
    ZqsSetBlinkCursorTimes(package->interp);
    ScheduleThemeChanged(package);
}

void ZqsDeferSettings(Zqs_Theme *theme, Tcl_Obj *script)
{
    if (theme->pendingSettings == nullptr) {
	theme->pendingSettings = Tcl_NewListObj(0, nullptr);
	Tcl_IncrRefCount(theme->pendingSettings);
    }
    Tcl_ListObjAppendElement(nullptr, theme->pendingSettings, script);
    ScheduleThemeChanged(theme->package);
}

int ZqsCreateDeferredTheme(Tcl_Interp *interp, const char *name, ZqsThemeFillProc *fill)
{
    Zqs_Theme *theme = Zqs_CreateTheme(interp, name, nullptr);
    if (theme == nullptr) {
	return TCL_ERROR;
    }
    theme->pendingFill = fill;
    std::string package = std::string("zqs::theme::") + name;
    return Tcl_PkgProvideEx(interp, package.c_str(), "9.1", nullptr);
}

/*
 * Runs the theme's kept registrations, with its kept scripts held back
 * meanwhile: a style the registrations look up must not run them early.
 */
void ZqsFillTheme(Zqs_Theme *theme)
{
    ZqsThemeFillProc *fill = theme->pendingFill;
    if (fill == nullptr) {
	return;
    }
    theme->pendingFill = nullptr;
    Tcl_Obj *scripts = theme->pendingSettings;
    theme->pendingSettings = nullptr;
    fill(theme->package->interp, theme);
    theme->pendingSettings = scripts;
}

/*
 * Runs the kept registrations, then the kept scripts at global level with
 * the theme current, as the library would have at start-up; the
 * interpreter's result is kept and an error goes to the background error
 * handler.
 */
void ZqsSettleTheme(Zqs_Theme *theme)
{
    ZqsFillTheme(theme);
    Tcl_Obj *scripts = theme->pendingSettings;
    if (scripts == nullptr) {
	return;
    }
    theme->pendingSettings = nullptr;
    Zqs_StylePackage *package = theme->package;
    Tcl_Interp *interp = package->interp;
    if (Tcl_InterpDeleted(interp)) {
	Tcl_DecrRefCount(scripts);
	return;
    }
    ZqScriptGuard guard(interp);
    guard.KeepResult();
    Zqs_Theme *previous = package->currentTheme;
    package->currentTheme = theme;
    package->settling++;
    Tcl_Size count = 0;
    Tcl_Obj **scriptv = nullptr;
    Tcl_ListObjGetElements(nullptr, scripts, &count, &scriptv);
    for (Tcl_Size i = 0; i < count; i++) {
	guard.ReportError(guard.Eval(scriptv[i]), "\n    (settings of a built-in theme)");
    }
    package->settling--;
    package->currentTheme = previous;
    Tcl_DecrRefCount(scripts);
}

/* Cancels an announcement still scheduled when the package goes. */
void ZqsCancelThemeChangedOnFree(Zqs_StylePackage *package)
{
    if (package->themeChangePending) {
	Tcl_CancelIdleCall(ThemeChangedProc, package);
    }
}

void ZqsFreeTheme(Zqs_Theme *theme)
{
    Tcl_HashSearch search;
    for (Tcl_HashEntry *entry = Tcl_FirstHashEntry(&theme->elementTable, &search); entry;
	    entry = Tcl_NextHashEntry(&search)) {
	ZqsFreeElementClass(static_cast<Zqs_ElementClass *>(Tcl_GetHashValue(entry)));
    }
    Tcl_DeleteHashTable(&theme->elementTable);
    for (Tcl_HashEntry *entry = Tcl_FirstHashEntry(&theme->styleTable, &search); entry;
	    entry = Tcl_NextHashEntry(&search)) {
	FreeStyle(static_cast<Zqs_Style *>(Tcl_GetHashValue(entry)));
    }
    Tcl_DeleteHashTable(&theme->styleTable);
    if (theme->pendingSettings) {
	Tcl_DecrRefCount(theme->pendingSettings);
    }
    delete theme;
}
