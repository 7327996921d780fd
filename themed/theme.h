/*
 * theme.h --
 *
 *	Themes and styles: themes hold element classes and styles and fall back
 *	to a parent theme; styles hold option defaults, state maps and a layout
 *	template and fall back to a parent style. Theme changes are announced
 *	once per idle period.
 */

#ifndef ZQS_THEME_H
#define ZQS_THEME_H

#include "zqs.h"

#include <string>
#include <unordered_map>

struct ZqsTemplateNode;
struct Zqs_StylePackage;

/* Registers a built-in theme's elements and layouts: run at the theme's first use. */
typedef void(ZqsThemeFillProc)(Tcl_Interp *interp, Zqs_Theme *theme);

struct Zqs_Theme {
    Zqs_Theme *parent;		/* null only for "default" */
    Tcl_HashTable elementTable; /* name -> Zqs_ElementClass */
    Tcl_HashTable styleTable;	/* name -> Zqs_Style */
    Zqs_Style *rootStyle;	/* "." */
    Zqs_ThemeEnabledProc *enabledProc;
    void *enabledData;
    Zqs_ResourceCache *cache;
    Zqs_StylePackage *package;
    Tcl_Obj *pendingSettings;	   /* settings scripts of the library not run yet (a list) */
    ZqsThemeFillProc *pendingFill; /* the theme's registrations not run yet, or null */
    Zqs_Style *lastStyle;	   /* the style Zqs_GetStyle gave last (widgets of a class ask in a row) */
};

/*
 * What the style chain gives one option: the nearest state map and the
 * nearest default (either null), as of the package's style generation.
 */
struct ZqsResolvedOption {
    std::string optionName; /* the text the entry was resolved for */
    unsigned long generation;
    Tcl_Obj *map;
    Tcl_Obj *defaultValue;
};

struct Zqs_Style {
    const char *name; /* the style table's key */
    Zqs_StylePackage *package;
    Tcl_HashTable settingsTable; /* option -> state map value */
    Tcl_HashTable defaultsTable; /* option -> value */
    ZqsTemplateNode *layoutTemplate;
    Zqs_Style *parentStyle;
    Zqs_ResourceCache *cache;
    /* Resolved options keyed by the caller's name pointer; the text is
     * compared on every hit, so a pointer reused for another name is safe. */
    std::unordered_map<const char *, ZqsResolvedOption> resolved;
    /* The template and background element a layout of the style's name last
     * found in its theme, as of the package's counts of layouts and elements. */
    struct FoundLayout {
	ZqsTemplateNode *tmpl = nullptr;
	size_t nodeCount = 0; /* the template's, with all nested nodes */
	Zqs_ElementClass *background = nullptr;
	unsigned long layoutGeneration = 0;
	unsigned long elementGeneration = 0;
    } foundLayout;
};

ZQ_EXTERN void Zqs_SetThemeEnabledProc(Zqs_Theme *theme, Zqs_ThemeEnabledProc *proc,
	void *clientData);
ZQ_EXTERN Zqs_ResourceCache *Zqs_GetResourceCache(Tcl_Interp *interp);

/* The style of that name in the theme, created with its parents on first use. */
ZQ_EXTERN Zqs_Style *Zqs_GetStyle(Zqs_Theme *theme, const char *name);
ZQ_EXTERN const char *Zqs_StyleName(Zqs_Style *style);
/* The nearest default of the option from the style up its parents, or null. */
ZQ_EXTERN Tcl_Obj *Zqs_StyleDefault(Zqs_Style *style, const char *optionName);
/* The nearest style with a map for the option decides; null when none matches. */
ZQ_EXTERN Tcl_Obj *Zqs_StyleMap(Zqs_Style *style, const char *optionName, Zqs_State state);
/* Widget value, then the nearest matching map, then the nearest default. */
ZQ_EXTERN Tcl_Obj *Zqs_QueryStyle(Zqs_Style *style, void *record, Zq_OptionTable *table,
	const char *optionName, Zqs_State state);

/* The nearest map and default of the option along the style chain. */
const ZqsResolvedOption &ZqsResolveOption(Zqs_Style *style, const char *optionName);
/* Forgets every style's resolved options: a default or map changed. */
void ZqsStylesChanged(Zqs_StylePackage *package);

/* The name the theme is registered under, or null. */
const char *ZqsThemeName(Zqs_StylePackage *package, Zqs_Theme *theme);
/* Makes the first enabled theme up the chain current and announces it. */
void ZqsUseTheme(Zqs_StylePackage *package, Zqs_Theme *theme);
/* Re-reads the blink times and schedules one "zqs::ThemeChanged" at idle. */
void ZqsAnnounceThemeChange(Zqs_StylePackage *package);

/* Creates "zqs::SendThemeChanged", with which "zqs::ThemeChanged" reaches every window. */
void ZqsCreateThemeChangedCommand(Tcl_Interp *interp);

/*
 * Keeps a settings script of the library for the theme's first use (what
 * running it now would announce is scheduled now); ZqsSettleTheme runs the
 * scripts kept, before anything reads or changes the theme's styles or elements.
 */
void ZqsDeferSettings(Zqs_Theme *theme, Tcl_Obj *script);
void ZqsSettleTheme(Zqs_Theme *theme);
/*
 * Creates a built-in theme and provides its package "zqs::theme::NAME",
 * keeping its registrations of elements and layouts for its first use:
 * ZqsSettleTheme runs them first, before the kept scripts, so every answer
 * about the theme is the one registering them at once gives.
 */
int ZqsCreateDeferredTheme(Tcl_Interp *interp, const char *name, ZqsThemeFillProc *fill);
/* Runs a theme's kept registrations only (an element registered from C comes after them). */
void ZqsFillTheme(Zqs_Theme *theme);

/* Cancels a theme-change announcement still scheduled (package deletion). */
void ZqsCancelThemeChangedOnFree(Zqs_StylePackage *package);

/* Frees a theme with its element classes and styles (package deletion). */
void ZqsFreeTheme(Zqs_Theme *theme);

#endif
