/*
 * entry.h --
 *
 *	The themed entry record, shared by the combobox and the spinbox: the
 *	text model, its flags, and the operations the three widgets share.
 */

#ifndef ZQS_ENTRY_H
#define ZQS_ENTRY_H

#include "widget_core.h"
#include "widget_helpers.h"
#include "../core/locale_option.h"

struct Zqs_Ensemble;

/* Entry bits of the core's flags word (the core keeps the bits below 0x200). */
#define ZQS_ENTRY_OWNS_PRIMARY 0x200
#define ZQS_ENTRY_WRITING_VARIABLE 0x400
#define ZQS_ENTRY_VALIDATING 0x800
#define ZQS_ENTRY_TEXT_REPLACED 0x1000

/* The -validate modes, in the order of their names. */
enum ZqsValidateMode {
    ZQS_VALIDATE_ALL,
    ZQS_VALIDATE_KEY,
    ZQS_VALIDATE_FOCUS,
    ZQS_VALIDATE_FOCUSIN,
    ZQS_VALIDATE_FOCUSOUT,
    ZQS_VALIDATE_NONE
};

/* Why a validation runs. */
enum ZqsValidateReason {
    ZQS_REASON_INSERT,
    ZQS_REASON_DELETE,
    ZQS_REASON_FOCUSIN,
    ZQS_REASON_FOCUSOUT,
    ZQS_REASON_FORCED
};

/* The fall-back values of the style options the display resolves. */
enum ZqsEntryFallback {
    ZQS_FALLBACK_PLACEHOLDER,
    ZQS_FALLBACK_FOREGROUND,
    ZQS_FALLBACK_SELECT_BACKGROUND,
    ZQS_FALLBACK_SELECT_FOREGROUND,
    ZQS_FALLBACK_INSERT_COLOR,
    ZQS_FALLBACK_SELECT_BORDER_WIDTH,
    ZQS_FALLBACK_INSERT_WIDTH,
    ZQS_FALLBACK_COUNT
};

/*
 * The entry record. Positions and counts are characters. The text is
 * owned by the record; the display string is the text itself or, with
 * -show, a separate string of mask characters.
 */
struct ZqsEntry {
    Zqs_WidgetCore core;
    char *text;
    Tcl_WideInt numBytes;
    Tcl_WideInt numChars;
    Tcl_WideInt insertPos;
    Tcl_WideInt selectFirst; /* [first, last); both -1 without a selection */
    Tcl_WideInt selectLast;
    Zqs_ScrollInfo xscroll;
    Zqs_ScrollHandle *xscrollHandle;
    Tcl_Obj *textVariableObj;
    char exportSelection;
    int validate; /* ZqsValidateMode */
    Tcl_Obj *validateCmdObj;
    Tcl_Obj *invalidCmdObj;
    Tcl_Obj *showObj;
    Tcl_Obj *fontObj;
    Tcl_Obj *widthObj;
    int justify; /* -1 lays out as left */
    Tcl_Obj *placeholderFgObj;
    Tcl_Obj *foregroundObj;
    Tcl_Obj *backgroundObj;
    Tcl_Obj *fallback[ZQS_FALLBACK_COUNT];
    Tcl_Obj *stateObj;
    Tcl_Obj *placeholderObj;
    Tcl_Obj *localeObj;
    ZqLocaleCode locale;
    Zqs_TraceHandle *textVariableTrace;
    char *displayString;
    char *placeholderText; /* owned copy the layout points into, or null */
    Zq_TextLayout *textLayout;
    int layoutWidth;
    int layoutHeight;
    int layoutX;
    int layoutY;
    Zq_Font font; /* the -font, for the text layout */
};

/* The entry's option template (chained to the core rows) and subcommand procedures. */
extern const Zq_OptionSpec zqsEntryOptionSpecs[];

/* Lifecycle procedures, also used by the combobox and the spinbox. */
void ZqsEntryInitialize(Tcl_Interp *interp, void *record);
void ZqsEntryCleanup(void *record);
int ZqsEntryConfigure(Tcl_Interp *interp, void *record, int mask);
int ZqsEntryPostConfigure(Tcl_Interp *interp, void *record, int mask);
void ZqsEntryDoLayout(void *record);
void ZqsEntryDisplay(void *record, Drawable d);

/* The text model (entry_text.cc). */
void ZqsEntrySetText(ZqsEntry *entry, const char *text);
int ZqsEntryCommitText(ZqsEntry *entry, const char *text);
int ZqsEntryParseIndex(Tcl_Interp *interp, ZqsEntry *entry, Tcl_Obj *value,
	Tcl_WideInt *indexPtr);
int ZqsEntryValidate(ZqsEntry *entry, const char *proposed, Tcl_WideInt index,
	Tcl_WideInt count, int reason);
int ZqsEntryInsert(ZqsEntry *entry, Tcl_WideInt index, const char *text);
int ZqsEntryDelete(ZqsEntry *entry, Tcl_WideInt first, Tcl_WideInt last);
/*
 * Replaces the characters from first up to last by text as one edit,
 * validated once: as the insertion of text with the whole result as %P,
 * or as a deletion when text is empty. A refused edit changes nothing.
 */
int ZqsEntryReplace(ZqsEntry *entry, Tcl_WideInt first, Tcl_WideInt last, const char *text);
/* Rebuilds the display string, marks the text layout out of date, redisplays. */
void ZqsEntryRelayoutText(ZqsEntry *entry);
/* The text layout, made first when it is out of date; null before a font is known. */
Zq_TextLayout *ZqsEntryTextLayout(ZqsEntry *entry);
/* Claims PRIMARY when the entry may export and has a selection. */
void ZqsEntryClaimSelection(ZqsEntry *entry);
/* Whether the selection may leave the entry (-exportselection, not a safe interpreter). */
bool ZqsEntryMayExport(const ZqsEntry *entry);

/* Subcommands the three widgets share (entry_cmds.cc). */
int ZqsEntryBboxCommand(void *record, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[]);
int ZqsEntryDeleteCommand(void *record, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[]);
int ZqsEntryGetCommand(void *record, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[]);
int ZqsEntryICursorCommand(void *record, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);
int ZqsEntryIndexCommand(void *record, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[]);
int ZqsEntryInsertCommand(void *record, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[]);
int ZqsEntryValidateCommand(void *record, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);
int ZqsEntryXviewCommand(void *record, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[]);
extern const Zqs_Ensemble zqsEntrySelectionCommands[];

/* Registers the textarea element, the three layouts, the three class commands
 * and ::zqs::EntryReplace. */
void ZqsEntryInit(Tcl_Interp *interp);
/* The combobox's and spinbox's class records (combobox.cc). */
extern const Zqs_WidgetSpec zqsComboboxWidgetSpec;
extern const Zqs_WidgetSpec zqsSpinboxWidgetSpec;

#endif
