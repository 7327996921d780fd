/*
 * zq.h --
 *
 *	The public interface of the Zq toolkit: version numbers, the export
 *	macro, the records that extensions see (the window record above all)
 *	and the declarations of the exported functions. Compiles as C and C++.
 */

#ifndef ZQ_H_INCLUDED
#define ZQ_H_INCLUDED

#include <tcl.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#define ZQ_MAJOR_VERSION 9
#define ZQ_MINOR_VERSION 1
#define ZQ_RELEASE_SERIAL 0
#define ZQ_VERSION "9.1"
#define ZQ_PATCH_LEVEL "9.1.0"

/* Everything the library exports carries this mark; the rest is hidden. */
#if defined(BUILD_zq)
#define ZQ_EXPORT __attribute__((visibility("default")))
#else
#define ZQ_EXPORT
#endif

#ifdef __cplusplus
#define ZQ_EXTERN extern "C" ZQ_EXPORT
#else
#define ZQ_EXTERN extern ZQ_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Strings interned per thread and compared by address. */
typedef const char *Zq_Uid;

/* A table of event patterns and scripts for binding objects (opaque). */
typedef void *Zq_BindingTable;

typedef struct ZqDisplay ZqDisplay;
typedef struct ZqMainInfo ZqMainInfo;
typedef struct ZqEventHandler ZqEventHandler;
typedef struct ZqSelHandler ZqSelHandler;
typedef struct ZqWmInfo ZqWmInfo;
typedef struct Zq_GeomMgr Zq_GeomMgr;
typedef struct Zq_Window Zq_Window;

/* Records of the text widget (textwidget/text.h) named by the internal table. */
typedef struct ZqText ZqText;
typedef struct ZqSharedText ZqSharedText;
typedef struct ZqTextBTree ZqTextBTree;
typedef struct ZqTextIndex ZqTextIndex;
typedef struct ZqTextSegment ZqTextSegment;
typedef struct ZqTextDispChunk ZqTextDispChunk;

/* Handles of the shared graphics resources. */
typedef struct ZqColor ZqColor;
typedef struct ZqFont *Zq_Font;
typedef struct ZqBorder *Zq_3DBorder;
typedef Cursor Zq_Cursor;

/*
 * The procedures a widget class gives its windows. A slot is used only when
 * the size recorded by the class covers it.
 */
typedef void(Zq_ClassWorldChangedProc)(void *instanceData);
typedef Window(Zq_ClassCreateProc)(Zq_Window *win, Window parent,
	void *instanceData);
typedef void(Zq_ClassModalProc)(Zq_Window *win, XEvent *eventPtr);

typedef struct Zq_ClassProcs {
    size_t size;
    Zq_ClassWorldChangedProc *worldChangedProc;
    Zq_ClassCreateProc *createProc;
    Zq_ClassModalProc *modalProc;
} Zq_ClassProcs;

/*
 * The window record. It is also the handle every function receives, and
 * extensions read its leading fields through the accessor macros below, so
 * the order of the fields never changes.
 */
struct Zq_Window {
    Display *display;
    ZqDisplay *dispPtr;
    int screenNum;
    Visual *visual;
    int depth;
    Window window;
    Zq_Window *childList;
    Zq_Window *lastChildPtr;
    Zq_Window *parentPtr;
    Zq_Window *nextPtr;
    ZqMainInfo *mainPtr;
    char *pathName;
    Zq_Uid nameUid;
    Zq_Uid classUid;
    XWindowChanges changes;
    unsigned int dirtyChanges;
    XSetWindowAttributes atts;
    unsigned long dirtyAtts;
    unsigned int flags;
    ZqEventHandler *handlerList;
    XIC inputContext;
    void **tagPtr;
    Tcl_Size numTags;
    Tcl_WideInt optionLevel;
    ZqSelHandler *selHandlerList;
    const Zq_GeomMgr *geomMgrPtr;
    void *geomData;
    int reqWidth, reqHeight;
    int internalBorderLeft;
    ZqWmInfo *wmInfoPtr;
    const Zq_ClassProcs *classProcsPtr;
    void *instanceData;
    void *privatePtr;
    int internalBorderRight;
    int internalBorderTop;
    int internalBorderBottom;
    int minReqWidth;
    int minReqHeight;
    int ximGeneration;
    char *geomMgrName;
    Zq_Window *maintainerPtr;
    Zq_Window *prevPtr; /* previous sibling, so unlinking takes constant time */
};

/*
 * A geometry manager: its name, the procedure told when a managed window's
 * requested size changes, and the procedure told when another manager
 * takes one of its windows away. Either procedure may be null.
 */
typedef void(Zq_GeomRequestProc)(void *clientData, Zq_Window *win);
typedef void(Zq_GeomLostContentProc)(void *clientData, Zq_Window *win);

struct Zq_GeomMgr {
    const char *name;
    Zq_GeomRequestProc *requestProc;
    Zq_GeomLostContentProc *lostContentProc;
};

/* Bits of the window record's flags. */
#define ZQ_MAPPED 0x1
#define ZQ_TOP_LEVEL 0x2
#define ZQ_ALREADY_DEAD 0x4
#define ZQ_NEED_CONFIG_NOTIFY 0x8
#define ZQ_GRAB_FLAG 0x10
#define ZQ_CHECKED_IC 0x20
#define ZQ_DONT_DESTROY_WINDOW 0x40
#define ZQ_WM_COLORMAP_WINDOW 0x80
#define ZQ_EMBEDDED 0x100
#define ZQ_CONTAINER 0x200
#define ZQ_BOTH_HALVES 0x400
#define ZQ_WM_MANAGE_OK 0x1000 /* a frame kind that `wm manage` may take */
#define ZQ_REPARENTED 0x2000
#define ZQ_ANONYMOUS_WINDOW 0x4000
#define ZQ_HAS_WRAPPER 0x8000
#define ZQ_WM_MANAGED 0x10000 /* managed by the window manager */
#define ZQ_TOP_HIERARCHY 0x20000
#define ZQ_PROP_PROPCHANGE 0x40000

/* Anchor positions and justifications; -1 means none was given. */
typedef enum {
    ZQ_ANCHOR_NULL = -1,
    ZQ_ANCHOR_N,
    ZQ_ANCHOR_NE,
    ZQ_ANCHOR_E,
    ZQ_ANCHOR_SE,
    ZQ_ANCHOR_S,
    ZQ_ANCHOR_SW,
    ZQ_ANCHOR_W,
    ZQ_ANCHOR_NW,
    ZQ_ANCHOR_CENTER
} Zq_Anchor;

typedef enum {
    ZQ_JUSTIFY_NULL = -1,
    ZQ_JUSTIFY_LEFT,
    ZQ_JUSTIFY_RIGHT,
    ZQ_JUSTIFY_CENTER
} Zq_Justify;

/*
 * X error handlers: a handler covers a range of request serials on one
 * display; its procedure returns 0 when it dealt with the error.
 */
typedef struct ZqErrorHandlerRec *Zq_ErrorHandler;
typedef int(Zq_ErrorProc)(void *clientData, XErrorEvent *errEventPtr);

/* Event types the toolkit adds to X's, and the masks that select them. */
#define ZqVirtualEvent 35
#define ZqActivateNotify 36
#define ZqDeactivateNotify 37
#define ZqMouseWheelEvent 38
#define ZqTouchpadScroll 39
#define ZqLastEvent 40 /* event types known to binding tables */

#define ZqVirtualEventMask (1L << 30)
#define ZqActivateMask (1L << 29)
#define ZqMouseWheelMask (1L << 28)
#define ZqTouchpadScrollMask (1L << 27)

/* Procedures of event handlers, generic handlers and restrict procedures. */
typedef void(Zq_EventProc)(void *clientData, XEvent *eventPtr);
typedef int(Zq_GenericProc)(void *clientData, XEvent *eventPtr);
typedef int(Zq_ClientMessageProc)(Zq_Window *win, XEvent *eventPtr);

/* What a restrict procedure decides about a queued event. */
typedef enum {
    ZQ_DEFER_EVENT = 0,
    ZQ_PROCESS_EVENT = 1,
    ZQ_DISCARD_EVENT = 2
} Zq_RestrictAction;
typedef Zq_RestrictAction(Zq_RestrictProc)(void *clientData, XEvent *eventPtr);

/*
 * Selections: a handler fills a buffer with the selection in one target
 * from a byte offset and returns the bytes stored (fewer than the maximum
 * at the end, -1 to refuse); the lost procedure hears that ownership ended;
 * a receive procedure gets each NUL-terminated portion of a retrieval and
 * returns a completion code (non-zero stops the retrieval).
 */
typedef Tcl_Size(Zq_SelectionHandlerProc)(void *clientData, Tcl_Size offset,
	char *buffer, Tcl_Size maxBytes);
typedef void(Zq_SelectionLostProc)(void *clientData);
typedef int(Zq_SelectionReceiveProc)(void *clientData, Tcl_Interp *interp,
	const char *portion);

/* Accessors for the leading fields of the window record. */
#define Zq_Display(w) ((w)->display)
#define Zq_ScreenNumber(w) ((w)->screenNum)
#define Zq_Screen(w) (ScreenOfDisplay((w)->display, (w)->screenNum))
#define Zq_Depth(w) ((w)->depth)
#define Zq_Visual(w) ((w)->visual)
#define Zq_WindowId(w) ((w)->window)
#define Zq_PathName(w) ((w)->pathName)
#define Zq_Name(w) ((w)->nameUid)
#define Zq_Class(w) ((w)->classUid)
#define Zq_X(w) ((w)->changes.x)
#define Zq_Y(w) ((w)->changes.y)
#define Zq_Width(w) ((w)->changes.width)
#define Zq_Height(w) ((w)->changes.height)
#define Zq_Changes(w) (&(w)->changes)
#define Zq_Attributes(w) (&(w)->atts)
#define Zq_IsMapped(w) ((w)->flags & ZQ_MAPPED)
#define Zq_IsTopLevel(w) ((w)->flags & ZQ_TOP_LEVEL)
#define Zq_IsEmbedded(w) ((w)->flags & ZQ_EMBEDDED)
#define Zq_IsContainer(w) ((w)->flags & ZQ_CONTAINER)
#define Zq_ReqWidth(w) ((w)->reqWidth)
#define Zq_ReqHeight(w) ((w)->reqHeight)
#define Zq_Parent(w) ((w)->parentPtr)
#define Zq_Colormap(w) ((w)->atts.colormap)

/*
 * Graphics resources: colours, 3-D borders, cursors, bitmaps and images.
 * The records are shared and reference-counted; these are their handles.
 */
typedef struct ZqColor ZqColor; /* begins with an XColor */
typedef struct ZqBorder *Zq_3DBorder;
typedef struct ZqCursor ZqCursor;
typedef Cursor Zq_Cursor; /* the X cursor itself */
typedef struct ZqImageModel *Zq_ImageModel;
typedef struct ZqImageInstance *Zq_Image;
typedef struct ZqPostscriptState *Zq_PostscriptInfo;

/* Reliefs of 3-D borders. */
#define ZQ_RELIEF_NULL (-1)
#define ZQ_RELIEF_FLAT 0
#define ZQ_RELIEF_GROOVE 1
#define ZQ_RELIEF_RAISED 2
#define ZQ_RELIEF_RIDGE 3
#define ZQ_RELIEF_SOLID 4
#define ZQ_RELIEF_SUNKEN 5

/* Which GC Zq_3DBorderGC returns. */
#define ZQ_3D_FLAT_GC 1
#define ZQ_3D_LIGHT_GC 2
#define ZQ_3D_DARK_GC 3

/* The record an image type registers with Zq_CreateImageType. */
typedef struct Zq_ImageType Zq_ImageType;
typedef int(Zq_ImageCreateProc)(Tcl_Interp *interp, const char *name,
	Tcl_Size objc, Tcl_Obj *const objv[], const Zq_ImageType *typePtr,
	Zq_ImageModel model, void **modelDataPtr);
typedef void *(Zq_ImageGetProc)(Zq_Window *win, void *modelData);
typedef void(Zq_ImageDisplayProc)(void *instanceData, Display *display,
	Drawable drawable, int imageX, int imageY, int width, int height,
	int drawableX, int drawableY);
typedef void(Zq_ImageFreeProc)(void *instanceData, Display *display);
typedef void(Zq_ImageDeleteProc)(void *modelData);
typedef int(Zq_ImagePostscriptProc)(void *modelData, Tcl_Interp *interp,
	Zq_Window *win, Zq_PostscriptInfo psInfo, int x, int y, int width,
	int height, int prepass);
typedef void(Zq_ImageChangedProc)(void *clientData, int x, int y,
	int width, int height, int imageWidth, int imageHeight);

struct Zq_ImageType {
    const char *name;
    Zq_ImageCreateProc *createProc;
    Zq_ImageGetProc *getProc;
    Zq_ImageDisplayProc *displayProc;
    Zq_ImageFreeProc *freeProc;
    Zq_ImageDeleteProc *deleteProc;
    Zq_ImagePostscriptProc *postscriptProc;
    Zq_ImageType *nextPtr; /* copied, not read */
    char *reserved;
};

/* Priority levels of the option database (0 to 100; larger wins). */
#define ZQ_WIDGET_DEFAULT_PRIO 20
#define ZQ_STARTUP_FILE_PRIO 40
#define ZQ_USER_DEFAULT_PRIO 60
#define ZQ_INTERACTIVE_PRIO 80
#define ZQ_MAX_PRIO 100

/*
 * One row of an argument table for Zq_ParseArgv. The meaning of src and dst
 * depends on the type; a table ends with a row of type ZQ_ARGV_END.
 */
typedef struct Zq_ArgvInfo {
    const char *key; /* "-width"; null in a heading row */
    int type;	     /* one of the ZQ_ARGV_* types */
    void *src;
    void *dst;
    const char *help;
} Zq_ArgvInfo;

#define ZQ_ARGV_CONSTANT 15
#define ZQ_ARGV_INT 16
#define ZQ_ARGV_STRING 17
#define ZQ_ARGV_UID 18
#define ZQ_ARGV_REST 19
#define ZQ_ARGV_FLOAT 20
#define ZQ_ARGV_FUNC 21
#define ZQ_ARGV_GENFUNC 22
#define ZQ_ARGV_HELP 23
#define ZQ_ARGV_CONST_OPTION 24
#define ZQ_ARGV_OPTION_VALUE 25
#define ZQ_ARGV_OPTION_NAME_VALUE 26
#define ZQ_ARGV_END 27

/* Flags of Zq_ParseArgv. */
#define ZQ_ARGV_NO_DEFAULTS 0x1
#define ZQ_ARGV_NO_LEFTOVERS 0x2
#define ZQ_ARGV_NO_ABBREV 0x4
#define ZQ_ARGV_DONT_SKIP_FIRST_ARG 0x8

/*
 * ZQ_ARGV_FUNC rows: src is this procedure; it gets dst, the key and the
 * next argument (null when there is none) and returns non-zero when it
 * used that argument.
 */
typedef int(Zq_ArgvFuncProc)(void *dst, const char *key, const char *nextArg);
/*
 * ZQ_ARGV_GENFUNC rows: src is this procedure; it gets dst, the
 * interpreter, the key and the arguments after the key. It leaves the
 * arguments it did not use, in order, at the start of the vector and
 * returns their count, or a negative number after an error.
 */
typedef Tcl_Size(Zq_ArgvGenFuncProc)(void *dst, Tcl_Interp *interp,
	const char *key, Tcl_Size argc, const char **argv);

/* Item states of widgets and canvas items. */
#define ZQ_STATE_NULL (-1)
#define ZQ_STATE_ACTIVE 0
#define ZQ_STATE_DISABLED 1
#define ZQ_STATE_NORMAL 2
#define ZQ_STATE_HIDDEN 3

/* Client-data flags of the legacy custom state type. */
#define ZQ_STATE_ALLOW_ACTIVE 0x1
#define ZQ_STATE_ALLOW_HIDDEN 0x2
#define ZQ_STATE_DEFAULT_OPTION 0x4

/*
 * A tile or stipple offset: an anchor, a position (maybe relative to the
 * top-level window) or, with ZQ_OFFSET_INDEX, an index kept in flags.
 */
typedef struct Zq_TSOffset {
    int flags;
    int xoffset;
    int yoffset;
} Zq_TSOffset;

#define ZQ_OFFSET_INDEX 0x01
#define ZQ_OFFSET_RELATIVE 0x02
#define ZQ_OFFSET_LEFT 0x04
#define ZQ_OFFSET_CENTER 0x08
#define ZQ_OFFSET_RIGHT 0x10
#define ZQ_OFFSET_TOP 0x20
#define ZQ_OFFSET_MIDDLE 0x40
#define ZQ_OFFSET_BOTTOM 0x80

/* Results of Zq_GetScrollInfo and Zq_GetScrollInfoObj. */
#define ZQ_SCROLL_MOVETO 1
#define ZQ_SCROLL_PAGES 2
#define ZQ_SCROLL_UNITS 3
#define ZQ_SCROLL_ERROR 4

/*
 * A table mapping words to numbers, ended by an entry whose word is null
 * and whose number is returned for unknown words.
 */
typedef struct ZqStateMap {
    int numKey;
    const char *strKey;
} ZqStateMap;

/* Fonts and text layouts: opaque handles, and the metrics callers read. */
typedef struct ZqFont *Zq_Font;
typedef struct Zq_TextLayout Zq_TextLayout;

typedef struct Zq_FontMetrics {
    int ascent;
    int descent;
    int linespace;
} Zq_FontMetrics;

/* Flags of text measuring and of text layouts. */
#define ZQ_MEASURE_WHOLE_WORDS 1
#define ZQ_MEASURE_AT_LEAST_ONE 2
#define ZQ_LAYOUT_IGNORE_TABS 8
#define ZQ_LAYOUT_IGNORE_NEWLINES 16

/* The entry points that programs embedding the toolkit call directly. */
ZQ_EXTERN int Zq_Init(Tcl_Interp *interp);
ZQ_EXTERN int Zq_SafeInit(Tcl_Interp *interp);
ZQ_EXTERN const char *Zq_PkgInitStubsCheck(Tcl_Interp *interp,
	const char *version, int exact);
ZQ_EXTERN TCL_NORETURN void Zq_MainEx(Tcl_Size argc, char **argv,
	Tcl_AppInitProc *appInitProc, Tcl_Interp *interp);
ZQ_EXTERN int Zqs_Init(Tcl_Interp *interp);
ZQ_EXTERN void ZqsCancelThemeChanged(Tcl_Interp *interp);

#ifdef __cplusplus
}
#endif

#include "zqConfig.h"
#include "zqPhoto.h"
#include "zqCanvas.h"
#include "zqDecls.h"

#endif /* ZQ_H_INCLUDED */
