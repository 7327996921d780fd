/*
 * entry.h --
 *
 *	The record shared by entries and spinboxes (a spinbox record is an
 *	entry record followed by its own fields), its flags, and the class
 *	commands the core command table registers.
 */

#ifndef ZQ_WIDGETS_ENTRY_H
#define ZQ_WIDGETS_ENTRY_H

#include "zqIntDecls.h"
#include "../core/locale_option.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Kinds of record. */
#define ZQ_ENTRY_KIND_ENTRY 0
#define ZQ_ENTRY_KIND_SPINBOX 1

/* Bits of ZqEntry.flags. */
#define ZQ_ENTRY_REDRAW_PENDING 0x1
#define ZQ_ENTRY_BORDER_NEEDED 0x2
#define ZQ_ENTRY_CURSOR_ON 0x4
#define ZQ_ENTRY_GOT_FOCUS 0x8
#define ZQ_ENTRY_UPDATE_SCROLLBAR 0x10
#define ZQ_ENTRY_GOT_SELECTION 0x20
#define ZQ_ENTRY_DELETED 0x40
#define ZQ_ENTRY_VALIDATING 0x80
#define ZQ_ENTRY_VALIDATE_VAR 0x100
#define ZQ_ENTRY_VALIDATE_ABORT 0x200

/* -state values, in the order of the option's table. */
enum {
    ZQ_ENTRY_STATE_DISABLED,
    ZQ_ENTRY_STATE_NORMAL,
    ZQ_ENTRY_STATE_READONLY
};

/* -validate values, in the order of the option's table. */
enum {
    ZQ_VALIDATE_ALL,
    ZQ_VALIDATE_KEY,
    ZQ_VALIDATE_FOCUS,
    ZQ_VALIDATE_FOCUSIN,
    ZQ_VALIDATE_FOCUSOUT,
    ZQ_VALIDATE_NONE
};

/* Why a validation runs; 9 only selects the spinbox -command substitutions. */
enum {
    ZQ_VALIDATE_REASON_FOCUSIN = 3,
    ZQ_VALIDATE_REASON_FOCUSOUT = 4,
    ZQ_VALIDATE_REASON_FORCED = 6,
    ZQ_VALIDATE_REASON_DELETE = 7,
    ZQ_VALIDATE_REASON_INSERT = 8,
    ZQ_VALIDATE_REASON_BUTTON = 9
};

/* Spinbox elements. */
enum {
    ZQ_SPIN_BUTTONDOWN = 0,
    ZQ_SPIN_BUTTONUP = 1,
    ZQ_SPIN_NONE = 2,
    ZQ_SPIN_ENTRY = 4
};

typedef struct ZqEntry {
    Zq_Window *win;
    Display *display;
    Tcl_Interp *interp;
    Tcl_Command widgetCmd;
    Zq_OptionTable *optionTable;
    int kind;	  /* ZQ_ENTRY_KIND_* */
    char *string; /* the value, owned (Tcl_Alloc) */
    Tcl_WideInt insertPos;
    Tcl_WideInt selectFirst, selectLast; /* [first, last), -1 for none */
    Tcl_WideInt selectAnchor;
    int scanMarkX;
    Tcl_WideInt scanMarkIndex;

    Zq_3DBorder normalBorder, disabledBorder, readonlyBorder;
    Tcl_Obj *borderWidthObj;
    Zq_Cursor cursor;
    char exportSelection;
    Zq_Font font;
    ZqColor *fgColorPtr, *dfgColorPtr;
    ZqColor *highlightBgColorPtr, *highlightColorPtr;
    Tcl_Obj *highlightWidthObj;
    Zq_3DBorder insertBorder;
    Tcl_Obj *insertBorderWidthObj;
    int insertOffTime, insertOnTime;
    Tcl_Obj *insertWidthObj;
    int justify;
    int relief;
    Zq_3DBorder selBorder;
    Tcl_Obj *selBorderWidthObj;
    ZqColor *selFgColorPtr;
    int state;
    Tcl_Obj *textVarName;
    struct ZqVarTrace *textVarTrace; /* the trace on it, null while untraced */
    Tcl_Obj *takeFocusObj;
    int prefWidth;
    Tcl_Obj *scrollCmdObj;
    Tcl_Obj *showObj;

    /* Pixels of the distance options, converted by the configuration step. */
    int borderWidth, highlightWidth, insertBorderWidth, insertWidth, selBorderWidth;

    char *displayString; /* the string itself, or its masked copy */
    Tcl_WideInt numBytes, numChars, numDisplayBytes;
    unsigned valueSerial; /* counts replacements of the string */
    int inset;
    Zq_TextLayout *textLayout;
    int layoutX, layoutY;
    int leftX;
    Tcl_WideInt leftIndex;
    Tcl_TimerToken blinkTimer;
    GC textGC, selTextGC;
    int avgWidth;
    int buttonWidth; /* spinbox only */
    unsigned flags;

    int validate; /* ZQ_VALIDATE_* */
    Tcl_Obj *validateCmdObj, *invalidCmdObj;

    Zq_TextLayout *placeholderLayout;
    Tcl_Obj *placeholderObj;
    Tcl_Obj *placeholderText; /* the value the placeholder layout points into */
    Tcl_WideInt placeholderChars;
    ZqColor *placeholderColorPtr;
    GC placeholderGC;
    int placeholderX;
    Tcl_WideInt placeholderLeftIndex;

    Tcl_Obj *localeObj;
    ZqLocaleCode locale;
} ZqEntry;

typedef struct ZqSpinbox {
    ZqEntry entry;
    Zq_3DBorder activeBorder;
    Zq_3DBorder buttonBorder;
    Zq_Cursor buttonCursor;
    int buttonDownRelief, buttonUpRelief;
    Tcl_Obj *commandObj;
    char wrap;
    int selElement, curElement;
    int repeatDelay, repeatInterval;
    double fromValue, toValue, increment;
    Tcl_Obj *formatObj;
    char *valueFormat; /* the printf form in use, owned */
    char digitFormat[16];
    Tcl_Obj *valuesObj;
    Tcl_Obj *listObj; /* a referenced copy of -values, or null */
    Tcl_WideInt valueIndex, valueCount;
} ZqSpinbox;

/* The class commands entry and spinbox. */
int ZqEntryCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[]);
int ZqSpinboxCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[]);
/*
 * "::zq::EntryReplace pathName first last text", for the class bindings:
 * replaces the characters from first up to last of an entry or spinbox by
 * text as one edit, which validation accepts or refuses whole (typing over
 * a selection must not lose the selected text to a refused key). Like
 * insert, it does nothing unless the state is normal.
 */
int ZqEntryReplaceCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);

#ifdef __cplusplus
}
#endif

#endif
