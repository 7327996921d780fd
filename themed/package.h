/*
 * package.h --
 *
 *	The per-interpreter record of the themed set (its themes, element
 *	factories, resource cache and cleanups), the subcommand dispatcher and
 *	the small option and keyword helpers every themed widget shares.
 */

#ifndef ZQS_PACKAGE_H
#define ZQS_PACKAGE_H

#include "zqs.h"

struct ZqsCleanup;

/* One per interpreter, interpreter data "Zqs"; freed when the interpreter goes. */
struct Zqs_StylePackage {
    Tcl_Interp *interp;
    Tcl_HashTable themeTable;	/* name -> Zqs_Theme */
    Tcl_HashTable factoryTable; /* name -> ZqsFactory */
    Zqs_Theme *defaultTheme;
    Zqs_Theme *currentTheme;
    ZqsCleanup *cleanupList; /* newest first */
    Zqs_ResourceCache *cache;
    int themeChangePending;
    int deferSettings;		     /* while the script library loads: settings wait for first use */
    int settling;		     /* waiting settings running: no announcement */
    unsigned long styleGeneration;   /* counts changes of any style's defaults or maps */
    unsigned long elementGeneration; /* counts element registrations in any theme */
    unsigned long layoutGeneration;  /* counts layouts given to styles of any theme */
};

/* A registered element factory. */
struct ZqsFactory {
    Zqs_ElementFactoryProc *proc;
    void *clientData;
};

/* A row of a subcommand table; a row with a nested table and no procedure opens one. */
typedef int(Zqs_EnsembleProc)(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);
struct Zqs_Ensemble {
    const char *name;
    Zqs_EnsembleProc *command;
    const Zqs_Ensemble *ensemble;
};

/* The interpreter's package, or null before Zqs_Init ran. */
ZQ_EXTERN Zqs_StylePackage *ZqsGetStylePackage(Tcl_Interp *interp);

/* Creates the package: default theme, null element, ::zqs::style, factory "from". */
void ZqsStylePackageInit(Tcl_Interp *interp);

/* Dispatches on the words from firstIndex on, descending into nested tables. */
ZQ_EXTERN int Zqs_InvokeEnsemble(const Zqs_Ensemble *table, Tcl_Size firstIndex,
	void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[]);

/* Keyword parsers; the out value always gets an index (the table's fallback on failure). */
enum {
    ZQS_DEFAULT_ACTIVE,
    ZQS_DEFAULT_DISABLED,
    ZQS_DEFAULT_NORMAL
};
enum {
    ZQS_COMPOUND_NONE,
    ZQS_COMPOUND_TEXT,
    ZQS_COMPOUND_IMAGE,
    ZQS_COMPOUND_CENTER,
    ZQS_COMPOUND_TOP,
    ZQS_COMPOUND_BOTTOM,
    ZQS_COMPOUND_LEFT,
    ZQS_COMPOUND_RIGHT
};
ZQ_EXTERN int Zqs_GetButtonDefaultStateFromObj(Tcl_Interp *interp, Tcl_Obj *objPtr, int *valuePtr);
ZQ_EXTERN int Zqs_GetCompoundFromObj(Tcl_Interp *interp, Tcl_Obj *objPtr, int *valuePtr);

/* The bits a -state value sets and clears (active, disabled, readonly). */
struct ZqsStateChange {
    Zqs_State set;
    Zqs_State clear;
};
ZQ_EXTERN ZqsStateChange ZqsStateOptionChange(Tcl_Obj *value);

/* Lists name and value of every option of a template chain; TCL_OK. */
ZQ_EXTERN int Zqs_EnumerateOptions(Tcl_Interp *interp, void *record,
	const Zq_OptionSpec *specPtr, Zq_OptionTable *table, Zq_Window *win);
/* Sets the result to one option's value; TCL_ERROR when there is none. */
ZQ_EXTERN int Zqs_GetOptionValue(Tcl_Interp *interp, void *record, Tcl_Obj *optionName,
	Zq_OptionTable *table, Zq_Window *win);
/* Sets the result to the keys of a string-keyed hash table. */
ZQ_EXTERN int Zqs_EnumerateHashTable(Tcl_Interp *interp, Tcl_HashTable *table);

#endif
