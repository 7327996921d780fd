/*
 * locale_option.h --
 *
 *	Locale names for the -locale option: validation, the canonical
 *	spelling and the compact 8-byte form kept in widget records.
 */

#ifndef ZQ_CORE_LOCALE_OPTION_H
#define ZQ_CORE_LOCALE_OPTION_H

#include "zq.h"

/*
 * The compact form: bytes 0-1 the language's first two letters (or "C"),
 * byte 2 its third letter or "_" before a region, bytes 3-4 the region,
 * byte 5 a variant number (1-15) or a script (-1 - its index), bytes 6-7
 * zero. All zero means no locale.
 */
typedef struct ZqLocaleCode {
    unsigned char bytes[8];
} ZqLocaleCode;

/* Parses a locale name into the compact form; returns 0 when invalid. */
int ZqLocaleParse(const char *text, ZqLocaleCode *code);

/* The canonical name rebuilt from the compact form ("" when all zero). */
Tcl_Obj *ZqLocaleName(const ZqLocaleCode *code);

/*
 * Checks a value for a -locale option. An empty value with nullOk gives
 * the all-zero code and a null canonical value; any other valid value
 * gives its code and a new value holding the canonical name. An invalid
 * value appends "Invalid locale" to the result (when interp is given)
 * and returns TCL_ERROR, leaving code and canonical untouched.
 */
int ZqLocaleFromObj(Tcl_Interp *interp, Tcl_Obj *value, int nullOk,
	ZqLocaleCode *code, Tcl_Obj **canonical);

/*
 * The custom option type "locale" of option tables: the object slot gets
 * the canonical name, the internal slot (8 bytes) the compact form. The
 * set procedure saves the old 8 bytes in the save area for the restore
 * procedure; the get procedure rebuilds the name from the compact form.
 */
int ZqLocaleSetProc(void *clientData, Tcl_Interp *interp, Zq_Window *win,
	Tcl_Obj **value, char *record, Tcl_Size internalOffset,
	char *saveInternalPtr, int flags);
Tcl_Obj *ZqLocaleGetProc(void *clientData, Zq_Window *win, char *record,
	Tcl_Size internalOffset);
void ZqLocaleRestoreProc(void *clientData, Zq_Window *win, char *internalPtr,
	char *saveInternalPtr);
extern const Zq_ObjCustomOption zqLocaleOption;

#endif
