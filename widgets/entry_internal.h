/*
 * entry_internal.h --
 *
 *	What the parts of the entry and spinbox share: behaviour (entry.cc),
 *	editing and validation (entry_edit.cc), the spinbox's values
 *	(spinbox.cc) and configuration, geometry and display (entry_draw.cc).
 */

#ifndef ZQ_WIDGETS_ENTRY_INTERNAL_H
#define ZQ_WIDGETS_ENTRY_INTERNAL_H

#include "entry.h"

inline ZqSpinbox *ZqAsSpinbox(ZqEntry *e)
{
    return reinterpret_cast<ZqSpinbox *>(e);
}

inline bool ZqEntryIsSpinbox(const ZqEntry *e)
{
    return e->kind == ZQ_ENTRY_KIND_SPINBOX;
}

inline bool ZqEntryDead(const ZqEntry *e)
{
    return (e->flags & ZQ_ENTRY_DELETED) != 0;
}

/* Whether the widget may export its selection: option on, interpreter not safe. */
bool ZqEntryMayExport(const ZqEntry *e);

/* Claims PRIMARY when the widget does not own it and may export. */
void ZqEntryClaimSelection(ZqEntry *e);

/* "entry" or "spinbox", and "ENTRY" or "SPINBOX" for error codes. */
const char *ZqEntryKindName(const ZqEntry *e);
const char *ZqEntryKindCode(const ZqEntry *e);

/* ---- entry_edit.cc ---- */

/* Parses an index into [0, character count]; TCL_ERROR with message. */
int ZqGetEntryIndex(Tcl_Interp *interp, ZqEntry *e, Tcl_Obj *value, Tcl_WideInt *indexPtr);

/* Edits; the result is the value-changed step's (variable errors). */
int ZqEntryInsertChars(ZqEntry *e, Tcl_WideInt index, const char *text);
int ZqEntryDeleteChars(ZqEntry *e, Tcl_WideInt index, Tcl_WideInt count);
/*
 * Replaces count characters at index by text as one edit, validated once:
 * as the insertion of text with the whole result as the new value, or as
 * a deletion when text is empty. A refused edit changes nothing.
 */
int ZqEntryReplaceChars(ZqEntry *e, Tcl_WideInt index, Tcl_WideInt count, const char *text);

void ZqEntrySelectTo(ZqEntry *e, Tcl_WideInt index);

/* Applies an optional new value, writes the text variable, redisplays. */
int ZqEntryValueChanged(ZqEntry *e, const char *newValue);

/* Takes a value from the variable, the spinbox or configuration. */
void ZqEntrySetValue(ZqEntry *e, const char *value);

/* TCL_OK accept, TCL_BREAK refuse, TCL_ERROR (validation switched off). */
int ZqEntryValidateChange(ZqEntry *e, const char *change, const char *newValue,
	Tcl_WideInt index, int reason);

/* The script with its %-sequences replaced, appended to dsPtr. */
void ZqExpandPercents(ZqEntry *e, const char *script, const char *change,
	const char *newValue, Tcl_WideInt index, int reason, Tcl_DString *dsPtr);

/*
 * The write and unset trace of -textvariable. Tracing is a no-op while
 * traced; TCL_ERROR leaves Tcl's message when the variable refuses it.
 */
char *ZqEntryTextVarProc(void *clientData, Tcl_Interp *interp, const char *name1,
	const char *name2, int flags);
int ZqEntryTraceVariable(ZqEntry *e);
void ZqEntryUntraceVariable(ZqEntry *e);

/* Replaces the string by an owned copy of value; recounts. */
void ZqEntryReplaceString(ZqEntry *e, char *owned);

/* ---- spinbox.cc ---- */

int ZqSpinboxElementAt(ZqEntry *e, int x, int y);
int ZqSpinboxInvoke(Tcl_Interp *interp, ZqEntry *e, int element);

/* The spinbox's remembered options around a configuration. */
struct ZqSpinboxOldOptions {
    Tcl_Obj *values;
    Tcl_Obj *format;
    double from, to;
    bool valuesSet; /* a new list was taken: the value becomes its first */
    bool reprint;   /* a new -format was taken */
};
void ZqSpinboxSaveOptions(ZqEntry *e, ZqSpinboxOldOptions *old);
void ZqSpinboxReleaseOptions(ZqSpinboxOldOptions *old);
/* Steps 1-3 of the spinbox's configuration additions; may fail. */
int ZqSpinboxConfigurePass(Tcl_Interp *interp, ZqEntry *e, ZqSpinboxOldOptions *old,
	bool recovery);
/* Value format and value after the passes. */
void ZqSpinboxFinishConfigure(ZqEntry *e, ZqSpinboxOldOptions *old);
/* Element names in code order (index = element code, "entry" at 4). */
const char *ZqSpinboxElementName(int element);
/*
 * Sets the window's cursor for the element under the pointer; configured
 * says that a configuration (not the pointer) asks, when -cursor stands
 * for the unknown place.
 */
void ZqSpinboxApplyCursor(ZqEntry *e, bool configured);

/* ---- entry_draw.cc ---- */

int ZqConfigureEntry(Tcl_Interp *interp, ZqEntry *e, Tcl_Size objc, Tcl_Obj *const objv[]);
void ZqEntryWorldChanged(void *instanceData);
void ZqEntryComputeGeometry(ZqEntry *e);
void ZqEntryEventuallyRedraw(ZqEntry *e);
void ZqDisplayEntry(void *clientData);
void ZqEntryVisibleRange(ZqEntry *e, double *firstPtr, double *lastPtr);
int ZqEntryXview(Tcl_Interp *interp, ZqEntry *e, Tcl_Size objc, Tcl_Obj *const objv[]);
void ZqEntryScanTo(ZqEntry *e, int x);
void ZqEntryFocusProc(ZqEntry *e, bool gained);
void ZqEntryBlinkProc(void *clientData);

#endif
