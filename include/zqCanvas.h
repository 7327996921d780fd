/*
 * zqCanvas.h --
 *
 *	Canvas records for compiled code: the item header and the item-type
 *	record through which item types (built in or from extensions) plug
 *	into the canvas, the text information shared by text-holding items,
 *	dash patterns, outlines, smoothing methods and the exported canvas
 *	functions item types call. Compiles as C and C++.
 */

#ifndef ZQ_CANVAS_H_INCLUDED
#define ZQ_CANVAS_H_INCLUDED

#ifdef __cplusplus
extern "C" {
#endif

/* The canvas widget record; item procedures receive it as a handle. */
typedef struct Zq_Canvas Zq_Canvas;
typedef struct Zq_Item Zq_Item;
typedef struct Zq_ItemType Zq_ItemType;

/*
 * The header at the start of every item record. The item type owns
 * everything after it.
 */
struct Zq_Item {
    Tcl_WideInt identifier; /* unique in the canvas, from 1, never reused */
    Zq_Item *next;	    /* next toward the top; null for the topmost */
    Zq_Uid inlineTags[3];   /* room for three tags without allocation */
    Zq_Uid *tags;	    /* inlineTags or a heap array */
    Tcl_Size tagCapacity;   /* slots in tags */
    Tcl_Size tagCount;	    /* tags held (interned, compared by pointer) */
    Zq_ItemType *type;
    int x1, y1, x2, y2; /* box: x1 <= x < x2, y1 <= y < y2 */
    Zq_Item *previous;	/* next toward the bottom; null for the bottom */
    int state;		/* ZQ_STATE_*; ZQ_STATE_NULL: the canvas's */
    void *reserved;
    int redrawFlags; /* ZQ_ITEM_* below */
};

/* Bits of Zq_Item.redrawFlags. */
#define ZQ_ITEM_STATE_DEPENDANT 0x01 /* looks differ by state */
#define ZQ_ITEM_DONT_REDRAW 0x02     /* the edit procedure redrew itself */
#define ZQ_ITEM_NEED_REDRAW 0x08     /* canvas-private: redraw requested */

/* Item procedures; codes are TCL_OK or TCL_ERROR. */
typedef int(Zq_ItemCreateProc)(Tcl_Interp *interp, Zq_Canvas *canvas,
	Zq_Item *item, Tcl_Size objc, Tcl_Obj *const objv[]);
typedef int(Zq_ItemConfigureProc)(Tcl_Interp *interp, Zq_Canvas *canvas,
	Zq_Item *item, Tcl_Size objc, Tcl_Obj *const objv[], int flags);
typedef int(Zq_ItemCoordProc)(Tcl_Interp *interp, Zq_Canvas *canvas,
	Zq_Item *item, Tcl_Size objc, Tcl_Obj *const objv[]);
typedef void(Zq_ItemDeleteProc)(Zq_Canvas *canvas, Zq_Item *item,
	Display *display);
typedef void(Zq_ItemDisplayProc)(Zq_Canvas *canvas, Zq_Item *item,
	Display *display, Drawable dst, int x, int y, int width, int height);
typedef double(Zq_ItemPointProc)(Zq_Canvas *canvas, Zq_Item *item,
	double *point);
typedef int(Zq_ItemAreaProc)(Zq_Canvas *canvas, Zq_Item *item,
	double *rect);
typedef int(Zq_ItemPostscriptProc)(Tcl_Interp *interp, Zq_Canvas *canvas,
	Zq_Item *item, int prepass);
typedef void(Zq_ItemScaleProc)(Zq_Canvas *canvas, Zq_Item *item,
	double originX, double originY, double scaleX, double scaleY);
typedef void(Zq_ItemTranslateProc)(Zq_Canvas *canvas, Zq_Item *item,
	double deltaX, double deltaY);
typedef int(Zq_ItemIndexProc)(Tcl_Interp *interp, Zq_Canvas *canvas,
	Zq_Item *item, Tcl_Obj *indexObj, Tcl_Size *indexPtr);
typedef void(Zq_ItemCursorProc)(Zq_Canvas *canvas, Zq_Item *item,
	Tcl_Size index);
typedef Tcl_Size(Zq_ItemSelectionProc)(Zq_Canvas *canvas, Zq_Item *item,
	Tcl_Size offset, char *buffer, Tcl_Size maxBytes);
typedef void(Zq_ItemInsertProc)(Zq_Canvas *canvas, Zq_Item *item,
	Tcl_Size beforeThis, Tcl_Obj *valueObj);
typedef void(Zq_ItemDCharsProc)(Zq_Canvas *canvas, Zq_Item *item,
	Tcl_Size first, Tcl_Size last);
typedef void(Zq_ItemRotateProc)(Zq_Canvas *canvas, Zq_Item *item,
	double originX, double originY, double angleRad);

/* One static record per item type (24 machine words). */
struct Zq_ItemType {
    const char *name;
    size_t itemSize; /* bytes of one item, header included */
    Zq_ItemCreateProc *createProc;
    const Zq_ConfigSpec *configSpecs;
    Zq_ItemConfigureProc *configProc;
    Zq_ItemCoordProc *coordProc;
    Zq_ItemDeleteProc *deleteProc;
    Zq_ItemDisplayProc *displayProc;
    long flags; /* ZQ_ITEMTYPE_* below */
    Zq_ItemPointProc *pointProc;
    Zq_ItemAreaProc *areaProc;
    Zq_ItemPostscriptProc *postscriptProc;
    Zq_ItemScaleProc *scaleProc;
    Zq_ItemTranslateProc *translateProc;
    Zq_ItemIndexProc *indexProc;
    Zq_ItemCursorProc *icursorProc;
    Zq_ItemSelectionProc *selectionProc;
    Zq_ItemInsertProc *insertProc;
    Zq_ItemDCharsProc *dCharsProc;
    Zq_ItemType *nextPtr; /* set by the registry only */
    Zq_ItemRotateProc *rotateProc;
    void *reserved[3];
};

/* Zq_ItemType.flags. */
#define ZQ_ITEMTYPE_ALWAYS_REDRAW 0x1
#define ZQ_ITEMTYPE_MOVABLE_POINTS 0x2

/*
 * Selection, anchor, focus and insertion-cursor state of a canvas, shared
 * by every item that holds text (Zq_CanvasGetTextInfo).
 */
typedef struct Zq_CanvasTextInfo {
    Zq_3DBorder selectionBorder;  /* -selectbackground */
    int selectionBorderWidth;	  /* -selectborderwidth, pixels */
    ZqColor *selectionForeground; /* -selectforeground, may be null */
    Zq_Item *selectionItem;	  /* holds the selection, or null */
    Tcl_Size selectionFirst;	  /* first selected index, -1: none */
    Tcl_Size selectionLast;	  /* last selected index (inclusive) */
    Zq_Item *anchorItem;
    Tcl_Size anchorIndex;
    Zq_3DBorder insertionBorder; /* -insertbackground */
    int insertionWidth;		 /* -insertwidth, pixels */
    int insertionBorderWidth;	 /* -insertborderwidth, pixels */
    Zq_Item *focusItem;		 /* keyboard focus item, or null */
    int hasFocus;		 /* the canvas window has the focus */
    int cursorVisible;		 /* cursor in its visible phase */
} Zq_CanvasTextInfo;

/*
 * A dash pattern: number 0 none; n > 0 n lengths of 1..255 pixels;
 * n < 0 a character pattern of -n bytes. Up to 8 bytes are inline,
 * more live in a heap block.
 */
typedef struct Zq_Dash {
    int number;
    union {
	char *pt;
	char array[sizeof(char *)];
    } pattern;
} Zq_Dash;

/* The outline of the arc, line, polygon, rectangle and oval items. */
typedef struct Zq_Outline {
    GC gc;		      /* null: nothing to draw */
    double lineWidth;	      /* -width, starts at 1.0 */
    double activeLineWidth;   /* -activewidth */
    double disabledLineWidth; /* -disabledwidth */
    int dashOffset;	      /* pixels, from dashOffsetValue */
    Zq_Dash dashes;	      /* -dash */
    Zq_Dash activeDashes;     /* -activedash */
    Zq_Dash disabledDashes;   /* -disableddash */
    Tcl_Obj *dashOffsetValue; /* -dashoffset, may be null */
    void *reserved[2];
    Zq_TSOffset stippleOffset; /* -outlineoffset / -offset */
    ZqColor *outlineColor;     /* may be null */
    ZqColor *activeOutlineColor;
    ZqColor *disabledOutlineColor;
    Pixmap outlineStipple; /* may be None */
    Pixmap activeOutlineStipple;
    Pixmap disabledOutlineStipple;
} Zq_Outline;

/* A line smoothing method (-smooth). */
typedef int(Zq_SmoothCoordProc)(Zq_Canvas *canvas, double *pointPtr,
	int numPoints, int numSteps, XPoint xPoints[], double dblPoints[]);
typedef void(Zq_SmoothPostscriptProc)(Tcl_Interp *interp,
	Zq_Canvas *canvas, double *coordPtr, int numPoints, int numSteps);
typedef struct Zq_SmoothMethod {
    const char *name;
    Zq_SmoothCoordProc *coordProc;
    Zq_SmoothPostscriptProc *postscriptProc;
} Zq_SmoothMethod;

/*
 * The exported canvas functions. Each has a slot in the exported function
 * tables; these declarations match the generated ones.
 */

/* Item types and registry. */
ZQ_EXTERN void Zq_CreateItemType(Zq_ItemType *typePtr);
ZQ_EXTERN Zq_ItemType *Zq_GetItemTypes(void);

/* The canvas for item types. */
ZQ_EXTERN void Zq_CanvasEventuallyRedraw(Zq_Canvas *canvas, int x1, int y1,
	int x2, int y2);
ZQ_EXTERN Zq_CanvasTextInfo *Zq_CanvasGetTextInfo(Zq_Canvas *canvas);

/* Item utilities. */
ZQ_EXTERN Zq_Window *Zq_CanvasZqwin(Zq_Canvas *canvas);
ZQ_EXTERN int Zq_CanvasGetCoord(Tcl_Interp *interp, Zq_Canvas *canvas,
	const char *string, double *doublePtr);
ZQ_EXTERN int Zq_CanvasGetCoordFromObj(Tcl_Interp *interp,
	Zq_Canvas *canvas, Tcl_Obj *obj, double *doublePtr);
ZQ_EXTERN void Zq_CanvasDrawableCoords(Zq_Canvas *canvas, double x,
	double y, short *drawableXPtr, short *drawableYPtr);
ZQ_EXTERN void Zq_CanvasWindowCoords(Zq_Canvas *canvas, double x, double y,
	short *screenXPtr, short *screenYPtr);
ZQ_EXTERN void Zq_CanvasSetStippleOrigin(Zq_Canvas *canvas, GC gc);
ZQ_EXTERN void Zq_CanvasSetOffset(Zq_Canvas *canvas, GC gc,
	Zq_TSOffset *offset);
ZQ_EXTERN int Zq_CanvasTagsParseProc(void *clientData, Tcl_Interp *interp,
	Zq_Window *win, const char *value, char *record, Tcl_Size offset);
ZQ_EXTERN const char *Zq_CanvasTagsPrintProc(void *clientData,
	Zq_Window *win, char *record, Tcl_Size offset,
	Tcl_FreeProc **freeProcPtr);
ZQ_EXTERN int Zq_GetDash(Tcl_Interp *interp, const char *value,
	Zq_Dash *dash);
ZQ_EXTERN void Zq_CreateSmoothMethod(Tcl_Interp *interp,
	const Zq_SmoothMethod *method);
ZQ_EXTERN void Zq_CreateOutline(Zq_Outline *outline);
ZQ_EXTERN void Zq_DeleteOutline(Display *display, Zq_Outline *outline);
ZQ_EXTERN int Zq_ConfigOutlineGC(XGCValues *gcValues, Zq_Canvas *canvas,
	Zq_Item *item, Zq_Outline *outline);
ZQ_EXTERN int Zq_ChangeOutlineGC(Zq_Canvas *canvas, Zq_Item *item,
	Zq_Outline *outline);
ZQ_EXTERN int Zq_ResetOutlineGC(Zq_Canvas *canvas, Zq_Item *item,
	Zq_Outline *outline);
ZQ_EXTERN int Zq_CanvasPsOutline(Zq_Canvas *canvas, Zq_Item *item,
	Zq_Outline *outline);

/* PostScript output. */
ZQ_EXTERN int Zq_CanvasPsColor(Tcl_Interp *interp, Zq_Canvas *canvas,
	ZqColor *color);
ZQ_EXTERN int Zq_CanvasPsFont(Tcl_Interp *interp, Zq_Canvas *canvas,
	Zq_Font font);
ZQ_EXTERN int Zq_CanvasPsBitmap(Tcl_Interp *interp, Zq_Canvas *canvas,
	Pixmap bitmap, int x, int y, int width, int height);
ZQ_EXTERN int Zq_CanvasPsStipple(Tcl_Interp *interp, Zq_Canvas *canvas,
	Pixmap bitmap);
ZQ_EXTERN double Zq_CanvasPsY(Zq_Canvas *canvas, double y);
ZQ_EXTERN void Zq_CanvasPsPath(Tcl_Interp *interp, Zq_Canvas *canvas,
	double *coordPtr, Tcl_Size numPoints);
ZQ_EXTERN int Zq_PostscriptColor(Tcl_Interp *interp,
	Zq_PostscriptInfo psInfo, ZqColor *color);
ZQ_EXTERN int Zq_PostscriptFont(Tcl_Interp *interp,
	Zq_PostscriptInfo psInfo, Zq_Font font);
ZQ_EXTERN int Zq_PostscriptBitmap(Tcl_Interp *interp, Zq_Window *win,
	Zq_PostscriptInfo psInfo, Pixmap bitmap, int x, int y, int width,
	int height);
ZQ_EXTERN int Zq_PostscriptStipple(Tcl_Interp *interp, Zq_Window *win,
	Zq_PostscriptInfo psInfo, Pixmap bitmap);
ZQ_EXTERN double Zq_PostscriptY(double y, Zq_PostscriptInfo psInfo);
ZQ_EXTERN void Zq_PostscriptPath(Tcl_Interp *interp,
	Zq_PostscriptInfo psInfo, double *coordPtr, Tcl_Size numPoints);
ZQ_EXTERN int Zq_PostscriptPhoto(Tcl_Interp *interp,
	Zq_PhotoImageBlock *blockPtr, Zq_PostscriptInfo psInfo, int width,
	int height);

#ifdef __cplusplus
}
#endif

#endif /* ZQ_CANVAS_H_INCLUDED */
