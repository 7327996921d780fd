/*
 * button.h --
 *
 *	The record shared by labels, buttons, checkbuttons and radiobuttons,
 *	and the functions the behaviour half (button.cc), the drawing half
 *	(button_draw.cc), the indicators (button_indicator.cc, also used by
 *	menu entries) and the core command table call.
 */

#ifndef ZQ_WIDGETS_BUTTON_H
#define ZQ_WIDGETS_BUTTON_H

#include "zqIntDecls.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The four kinds, as stored in ZqButton.kind. */
enum {
    ZQ_BUTTON_KIND_LABEL,
    ZQ_BUTTON_KIND_BUTTON,
    ZQ_BUTTON_KIND_CHECK,
    ZQ_BUTTON_KIND_RADIO
};

/* -state and -default as indices. */
enum {
    ZQ_BUTTON_STATE_ACTIVE,
    ZQ_BUTTON_STATE_DISABLED,
    ZQ_BUTTON_STATE_NORMAL
};

/* -compound as an index. */
enum {
    ZQ_COMPOUND_BOTTOM,
    ZQ_COMPOUND_CENTER,
    ZQ_COMPOUND_LEFT,
    ZQ_COMPOUND_NONE,
    ZQ_COMPOUND_RIGHT,
    ZQ_COMPOUND_TOP
};

/* Bits of ZqButton.flags. */
#define ZQ_BUTTON_REDRAW_PENDING 0x1
#define ZQ_BUTTON_SELECTED 0x2
#define ZQ_BUTTON_GOT_FOCUS 0x4
#define ZQ_BUTTON_DELETING 0x8
#define ZQ_BUTTON_TRISTATE 0x10
/* The indicator's image could not be made: the next drawing leaves it out. */
#define ZQ_BUTTON_NO_INDICATOR 0x20

/* Indicator kinds of ZqpDrawIndicator. */
enum {
    ZQ_INDICATOR_CHECK,
    ZQ_INDICATOR_CHECK_MENU,
    ZQ_INDICATOR_RADIO,
    ZQ_INDICATOR_RADIO_MENU
};

/* Indicator modes of ZqpDrawIndicator. */
enum {
    ZQ_INDICATOR_OFF,
    ZQ_INDICATOR_ON,
    ZQ_INDICATOR_TRISTATE
};

/* A laid-out text: the layout (null when only an image shows) and its box. */
typedef struct ZqButtonText {
    Zq_TextLayout *layout;
    int width;
    int height;
    int xOffset; /* the rotated layout's origin in its box */
    int yOffset;
} ZqButtonText;

/*
 * What only a drawn widget or one showing an image needs, made on first
 * use: the GCs, the text layout drawn and the image instances.
 */
typedef struct ZqButtonExtra {
    GC normalTextGC;
    GC activeTextGC;
    GC disabledGC;
    GC stippleGC;
    GC copyGC;
    Pixmap gray;
    Zq_Image image;
    Zq_Image selectImage;
    Zq_Image tristateImage;
    ZqButtonText text; /* valid while laidOut is set */
    int laidOut;
    unsigned changes; /* counts world changes: a drawing that ran a script checks it */
} ZqButtonExtra;

/* The fields of checkbuttons and radiobuttons only. */
typedef struct ZqButtonToggle {
    Tcl_Obj *selVarNamePtr;
    struct ZqVarTrace *selVarTrace; /* the trace on it, null while untraced */
    Tcl_Obj *onValuePtr;
    Tcl_Obj *offValuePtr; /* null for radiobuttons */
    Tcl_Obj *tristateValuePtr;
    Tcl_Obj *selectImagePtr;
    Tcl_Obj *tristateImagePtr;
    Zq_3DBorder selectBorder; /* may be null */
    int indicatorSpace;
    int indicatorDiameter;
    signed char offRelief;
    char indicatorOn;
} ZqButtonToggle;

/*
 * One label, button, checkbutton or radiobutton. The record is allocated
 * only as far as its kind uses it: a label ends after angle, a button
 * after repeatInterval; only the toggles have the toggle part. Fields of
 * another kind's part are never read.
 */
typedef struct ZqButton {
    Zq_Window *win;	   /* null once the window is being destroyed */
    Tcl_Command widgetCmd; /* in the window's interpreter */
    ZqButtonExtra *extra;  /* null until first needed */
    Tcl_Obj *textPtr;	   /* also the text variable's value */
    Tcl_Obj *textVarNamePtr;
    struct ZqVarTrace *textVarTrace; /* the trace on it, null while untraced */
    Tcl_Obj *imagePtr;
    Pixmap bitmap;
    Zq_3DBorder normalBorder;
    Zq_3DBorder activeBorder;
    Zq_3DBorder highlightBorder;
    Tcl_Obj *borderWidthPtr;
    Tcl_Obj *highlightWidthPtr;
    ZqColor *highlightColorPtr;
    Zq_Font font;
    ZqColor *normalFg;
    ZqColor *activeFg;	 /* may be null */
    ZqColor *disabledFg; /* may be null */
    Tcl_Obj *widthPtr;
    Tcl_Obj *heightPtr;
    Tcl_Obj *wrapLengthPtr;
    Tcl_Obj *padXPtr;
    Tcl_Obj *padYPtr;
    Zq_Cursor cursor;
    Tcl_Obj *takeFocusPtr;
    int underline;	/* INT_MIN: none; negative: from the end */
    unsigned char kind; /* ZQ_BUTTON_KIND_* */
    signed char state;	/* ZQ_BUTTON_STATE_* */
    signed char relief;
    signed char overRelief; /* ZQ_RELIEF_NULL when empty */
    signed char anchor;
    signed char justify;
    signed char compound;     /* ZQ_COMPOUND_* */
    signed char defaultState; /* ZQ_BUTTON_STATE_*; disabled but in buttons */
    unsigned int flags;
    union {
	double angle;	     /* labels: -textangle */
	Tcl_Obj *commandPtr; /* the other kinds */
    };
    int repeatDelay; /* buttons and toggles */
    int repeatInterval;
    ZqButtonToggle toggle; /* checkbuttons and radiobuttons */
} ZqButton;

/* The class commands label, button, checkbutton and radiobutton. */
int ZqLabelCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[]);
int ZqButtonCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[]);
int ZqCheckbuttonCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);
int ZqRadiobuttonCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);

/*
 * A new record of a kind, all zero but its kind; the caller fills it.
 * ZqpFreeButton (a Tcl_FreeProc) frees it by its kind.
 */
ZqButton *ZqpCreateButton(int kind);
void ZqpFreeButton(void *record);

/* The side record, made (all zero) when first asked for. */
ZqButtonExtra *ZqpButtonExtra(ZqButton *butPtr);

/* Frees the side record and what it holds. */
void ZqpFreeButtonExtra(ZqButton *butPtr);

/* GCs, geometry and a redraw after options or fonts changed; the class procedure. */
void ZqButtonWorldChanged(void *instanceData);

/*
 * Requested size, internal border, text layout and indicator size. The
 * request and the internal border may run scripts at once: false when the
 * button was destroyed (then it may be freed: the caller touches it no more).
 */
[[nodiscard]] bool ZqpComputeButtonGeometry(ZqButton *butPtr);

/* The idle redraw (also called at once by flash). */
void ZqpDisplayButton(void *clientData);

/*
 * Schedules the idle redraw when the window is mapped and none is pending;
 * never for a widget being destroyed, whose pending redraw was cancelled.
 */
void ZqButtonEventuallyRedraw(ZqButton *butPtr);

/* Whole pixels of a distance option kept as a value (0 when empty or bad). */
int ZqButtonPixels(const ZqButton *butPtr, Tcl_Obj *value);

/* What ZqpDrawIndicator did. */
enum {
    ZQ_INDICATOR_DRAWN,	  /* drawn, or nothing to draw, and the window lives */
    ZQ_INDICATOR_MADE,	  /* the image was made or its use got now: draw everything again */
    ZQ_INDICATOR_NOT_MADE /* a script ran and made no image */
};

/*
 * Draws a check or radio indicator centred at (x, y) from a shared photo
 * image made from a built-in SVG template with these colours. selectColor
 * and disabledColor may be null (the border's background stands in). An
 * image that cannot be made is reported as a background error and not
 * drawn. Menu entries call it too.
 *
 * Making the image runs "image create photo", which a script may have
 * redefined, and an image of an extension's type under the indicator's
 * name may run scripts while a use of it is got (once per window and name:
 * the use is kept until the window goes) and while the use is drawn: the
 * widget, its window, the application or the interpreter may be gone or
 * changed afterwards; a menu entry drawn may be deleted. Unless ZQ_INDICATOR_DRAWN comes back,
 * the caller stops drawing and trusts nothing it read before the call; it
 * draws again later (with the image ready) when ZQ_INDICATOR_MADE does.
 */
ZQ_EXTERN int ZqpDrawIndicator(Zq_Window *win, Display *display, Drawable drawable, int x, int y,
	Zq_3DBorder border, ZqColor *indicatorColor, ZqColor *selectColor,
	ZqColor *disabledColor, int mode, int disabled, int kind);

/*
 * The side in pixels of the indicator of this kind that ZqpDrawIndicator
 * draws in the window: it follows the scaling, not the font, so the room
 * made for it must take the larger of the two.
 */
int ZqpIndicatorSize(Zq_Window *win, int kind);

#ifdef __cplusplus
}
#endif

#endif
