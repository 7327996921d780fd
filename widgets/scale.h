/*
 * scale.h --
 *
 *	The classic scale: its record and what the behaviour half (scale.cc:
 *	options, commands, configuration, the variable link, events), the
 *	value arithmetic (scale_value.cc) and the drawing half (scale_draw.cc:
 *	layout, GCs, display, hit test) share.
 */

#ifndef ZQ_WIDGETS_SCALE_H
#define ZQ_WIDGETS_SCALE_H

#include "zqIntDecls.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Bits of ZqScale.flags. */
#define ZQ_SCALE_REDRAW_SLIDER 0x01 /* the slider and the value text */
#define ZQ_SCALE_REDRAW_OTHER 0x02  /* everything else */
#define ZQ_SCALE_REDRAW_ALL (ZQ_SCALE_REDRAW_SLIDER | ZQ_SCALE_REDRAW_OTHER)
#define ZQ_SCALE_REDRAW_PENDING 0x04
#define ZQ_SCALE_INVOKE_COMMAND 0x10 /* run -command at the next display */
#define ZQ_SCALE_SETTING_VAR 0x20    /* the widget writes its own variable */
#define ZQ_SCALE_NEVER_SET 0x40	     /* the next set applies even when equal */
#define ZQ_SCALE_GOT_FOCUS 0x80
#define ZQ_SCALE_DELETED 0x100

/* -orient and -state as indices. */
enum {
    ZQ_SCALE_HORIZONTAL,
    ZQ_SCALE_VERTICAL
};
enum {
    ZQ_SCALE_STATE_ACTIVE,
    ZQ_SCALE_STATE_DISABLED,
    ZQ_SCALE_STATE_NORMAL
};

/* What a point of the scale is on (ZqpScaleElementAt). */
enum {
    ZQ_SCALE_OUTSIDE,
    ZQ_SCALE_TROUGH1,
    ZQ_SCALE_SLIDER,
    ZQ_SCALE_TROUGH2
};

/* Room for a printf format of one double. */
#define ZQ_SCALE_FORMAT_SIZE 16

typedef struct ZqScale {
    Zq_Window *win; /* null once the window is destroyed */
    Display *display;
    Tcl_Interp *interp;
    Tcl_Command widgetCmd;
    Zq_OptionTable *optionTable;
    int orient;		/* ZQ_SCALE_HORIZONTAL or _VERTICAL */
    Tcl_Obj *widthObj;	/* trough thickness */
    Tcl_Obj *lengthObj; /* trough length */
    double value;
    Tcl_Obj *varNameObj;	 /* null when there is no -variable */
    struct ZqVarTrace *varTrace; /* the trace on it, null while untraced */
    double fromValue;
    double toValue;
    double tickInterval; /* 0: no ticks */
    double resolution;	 /* 0 or less: no rounding */
    int digits;
    char valueFormat[ZQ_SCALE_FORMAT_SIZE];
    char tickFormat[ZQ_SCALE_FORMAT_SIZE];
    double bigIncrement; /* for the class bindings */
    Tcl_Obj *commandObj; /* null when empty */
    int repeatDelay;	 /* for the class bindings */
    int repeatInterval;
    Tcl_Obj *labelObj; /* null when empty */
    int state;	       /* ZQ_SCALE_STATE_* */
    Tcl_Obj *borderWidthObj;
    Zq_3DBorder bgBorder;
    Zq_3DBorder activeBorder;
    int sliderRelief;
    ZqColor *troughColorPtr;
    GC troughGC;
    GC copyGC;
    Zq_Font font;
    ZqColor *textColorPtr;
    GC textGC;
    int relief;
    Tcl_Obj *highlightWidthObj;
    Zq_3DBorder highlightBorder;
    ZqColor *highlightColorPtr;
    int inset; /* highlight thickness + border width */
    Tcl_Obj *sliderLengthObj;
    char showValue;
    int horizLabelY; /* layout of a horizontal scale */
    int horizValueY;
    int horizTroughY;
    int horizTickY;
    int vertTickRightX; /* layout of a vertical scale */
    int vertValueRightX;
    int vertTroughX;
    int vertLabelX; /* 0 when there is no label */
    int fontHeight; /* the font's line space + 2 */
    Zq_Cursor cursor;
    Tcl_Obj *takeFocusObj; /* for the class bindings */
    int flags;
} ZqScale;

/* The class command scale. */
int ZqScaleCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[]);

/* ---- Behaviour half (scale.cc) ---- */

/* Whole pixels of a distance option kept as a value (0 when empty or bad). */
int ZqScalePixels(const ZqScale *scalePtr, Tcl_Obj *value);

/* Marks the named parts for redrawing and schedules the idle display. */
void ZqScaleEventuallyRedraw(ZqScale *scalePtr, int what);

/*
 * Rounds, clamps and stores a new value; with setVar the -variable gets
 * the formatted value, with invoke -command runs at the next display.
 */
void ZqScaleSetValue(ZqScale *scalePtr, double value, int setVar, int invoke);

/* ---- Value arithmetic (scale_value.cc) ---- */

/* A value rounded to a multiple of resolution counted from origin (none for resolution <= 0). */
ZQ_EXTERN double ZqScaleRound(double value, double origin, double resolution);

/* The value rounded to the scale's resolution, relative to -from. */
double ZqScaleRoundValue(const ZqScale *scalePtr, double value);

/* An interval rounded to the scale's resolution. */
double ZqScaleRoundInterval(const ZqScale *scalePtr, double interval);

/* What the value and tick formats are made from. */
typedef struct ZqScaleFormatInput {
    double fromValue;
    double toValue;
    double tickInterval;
    double resolution;
    int digits;
    int lengthPixels;
} ZqScaleFormatInput;

/*
 * Writes the printf format for tick labels (forTicks) or for the value
 * into the buffer of ZQ_SCALE_FORMAT_SIZE bytes: fixed-point or
 * exponential with as many digits as the range, resolution, -digits or
 * tick interval call for.
 */
ZQ_EXTERN void ZqScaleComputeFormat(const ZqScaleFormatInput *input, int forTicks,
	char *format);

/* The pixel (along the trough) of the slider's centre for a value. */
int ZqScaleValueToPixel(const ZqScale *scalePtr, double value);

/* The value for a point, rounded to the resolution; the current value without room. */
double ZqScalePixelToValue(const ZqScale *scalePtr, int x, int y);

/* ---- Drawing half (scale_draw.cc) ---- */

ZqScale *ZqpCreateScale(Zq_Window *win);
void ZqpDestroyScale(ZqScale *scalePtr);
/*
 * Lays the scale out and requests its size. The request and the internal
 * border may run scripts at once: false when the scale was destroyed (then
 * it may be freed: the caller touches it no more).
 */
[[nodiscard]] bool ZqComputeScaleGeometry(ZqScale *scalePtr);
void ZqScaleWorldChanged(void *instanceData);
void ZqpDisplayScale(void *clientData);
int ZqpScaleElementAt(ZqScale *scalePtr, int x, int y);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#include <string>

/* A value formatted with one of the scale's formats, as long as it needs. */
std::string ZqScaleFormatValue(const char *format, double value);
#endif

#endif
