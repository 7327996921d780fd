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
#   define ZQ_EXPORT __attribute__((visibility("default")))
#else
#   define ZQ_EXPORT
#endif

#ifdef __cplusplus
#   define ZQ_EXTERN extern "C" ZQ_EXPORT
#else
#   define ZQ_EXTERN extern ZQ_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Strings interned per thread and compared by address. */
typedef const char *Zq_Uid;

typedef struct ZqDisplay ZqDisplay;
typedef struct ZqMainInfo ZqMainInfo;
typedef struct ZqEventHandler ZqEventHandler;
typedef struct ZqSelHandler ZqSelHandler;
typedef struct ZqWmInfo ZqWmInfo;
typedef struct Zq_GeomMgr Zq_GeomMgr;
typedef struct Zq_Window Zq_Window;

/*
 * The procedures a widget class gives its windows. A slot is used only when
 * the size recorded by the class covers it.
 */
typedef void (Zq_ClassWorldChangedProc)(void *instanceData);
typedef Window (Zq_ClassCreateProc)(Zq_Window *win, Window parent,
	void *instanceData);
typedef void (Zq_ClassModalProc)(Zq_Window *win, XEvent *eventPtr);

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
};

/*
 * A geometry manager: its name, the procedure told when a managed window's
 * requested size changes, and the procedure told when another manager
 * takes one of its windows away. Either procedure may be null.
 */
typedef void (Zq_GeomRequestProc)(void *clientData, Zq_Window *win);
typedef void (Zq_GeomLostContentProc)(void *clientData, Zq_Window *win);

struct Zq_GeomMgr {
    const char *name;
    Zq_GeomRequestProc *requestProc;
    Zq_GeomLostContentProc *lostContentProc;
};

/* Bits of the window record's flags. */
#define ZQ_MAPPED		0x1
#define ZQ_TOP_LEVEL		0x2
#define ZQ_ALREADY_DEAD		0x4
#define ZQ_NEED_CONFIG_NOTIFY	0x8
#define ZQ_GRAB_FLAG		0x10
#define ZQ_CHECKED_IC		0x20
#define ZQ_DONT_DESTROY_WINDOW	0x40
#define ZQ_WM_COLORMAP_WINDOW	0x80
#define ZQ_EMBEDDED		0x100
#define ZQ_CONTAINER		0x200
#define ZQ_BOTH_HALVES		0x400
#define ZQ_WIN_MANAGED		0x1000
#define ZQ_REPARENTED		0x2000
#define ZQ_ANONYMOUS_WINDOW	0x4000
#define ZQ_HAS_WRAPPER		0x8000
#define ZQ_WM_MANAGEABLE	0x10000
#define ZQ_TOP_HIERARCHY	0x20000
#define ZQ_PROP_PROPCHANGE	0x40000

/* Anchor positions and justifications; -1 means none was given. */
typedef enum {
    ZQ_ANCHOR_NULL = -1,
    ZQ_ANCHOR_N, ZQ_ANCHOR_NE, ZQ_ANCHOR_E, ZQ_ANCHOR_SE,
    ZQ_ANCHOR_S, ZQ_ANCHOR_SW, ZQ_ANCHOR_W, ZQ_ANCHOR_NW,
    ZQ_ANCHOR_CENTER
} Zq_Anchor;

typedef enum {
    ZQ_JUSTIFY_NULL = -1,
    ZQ_JUSTIFY_LEFT, ZQ_JUSTIFY_RIGHT, ZQ_JUSTIFY_CENTER
} Zq_Justify;

/*
 * X error handlers: a handler covers a range of request serials on one
 * display; its procedure returns 0 when it dealt with the error.
 */
typedef struct ZqErrorHandlerRec *Zq_ErrorHandler;
typedef int (Zq_ErrorProc)(void *clientData, XErrorEvent *errEventPtr);

/* Event types the toolkit adds to X's, and the masks that select them. */
#define ZqVirtualEvent		35
#define ZqActivateNotify	36
#define ZqDeactivateNotify	37
#define ZqMouseWheelEvent	38
#define ZqTouchpadScroll	39
#define ZQ_LASTEVENT		40

#define ZqVirtualEventMask	(1L << 30)
#define ZqActivateMask		(1L << 29)
#define ZqMouseWheelMask	(1L << 28)
#define ZqTouchpadScrollMask	(1L << 27)

/* Procedures of event handlers, generic handlers and restrict procedures. */
typedef void (Zq_EventProc)(void *clientData, XEvent *eventPtr);
typedef int (Zq_GenericProc)(void *clientData, XEvent *eventPtr);
typedef int (Zq_ClientMessageProc)(Zq_Window *win, XEvent *eventPtr);

/* What a restrict procedure decides about a queued event. */
typedef enum {
    ZQ_DEFER_EVENT = 0,
    ZQ_PROCESS_EVENT = 1,
    ZQ_DISCARD_EVENT = 2
} Zq_RestrictAction;
typedef Zq_RestrictAction (Zq_RestrictProc)(void *clientData, XEvent *eventPtr);

/* Accessors for the leading fields of the window record. */
#define Zq_Display(w)		((w)->display)
#define Zq_ScreenNumber(w)	((w)->screenNum)
#define Zq_Screen(w)		(ScreenOfDisplay((w)->display, (w)->screenNum))
#define Zq_Depth(w)		((w)->depth)
#define Zq_Visual(w)		((w)->visual)
#define Zq_WindowId(w)		((w)->window)
#define Zq_PathName(w)		((w)->pathName)
#define Zq_Name(w)		((w)->nameUid)
#define Zq_Class(w)		((w)->classUid)
#define Zq_X(w)			((w)->changes.x)
#define Zq_Y(w)			((w)->changes.y)
#define Zq_Width(w)		((w)->changes.width)
#define Zq_Height(w)		((w)->changes.height)
#define Zq_Changes(w)		(&(w)->changes)
#define Zq_Attributes(w)	(&(w)->atts)
#define Zq_IsMapped(w)		((w)->flags & ZQ_MAPPED)
#define Zq_IsTopLevel(w)	((w)->flags & ZQ_TOP_LEVEL)
#define Zq_IsEmbedded(w)	((w)->flags & ZQ_EMBEDDED)
#define Zq_IsContainer(w)	((w)->flags & ZQ_CONTAINER)
#define Zq_ReqWidth(w)		((w)->reqWidth)
#define Zq_ReqHeight(w)		((w)->reqHeight)
#define Zq_Parent(w)		((w)->parentPtr)
#define Zq_Colormap(w)		((w)->atts.colormap)

/* The entry points that programs embedding the toolkit call directly. */
ZQ_EXTERN int Zq_Init(Tcl_Interp *interp);
ZQ_EXTERN int Zq_SafeInit(Tcl_Interp *interp);
ZQ_EXTERN const char *Zq_PkgInitStubsCheck(Tcl_Interp *interp,
	const char *version, int exact);
ZQ_EXTERN TCL_NORETURN void Zq_MainEx(Tcl_Size argc, char **argv,
	Tcl_AppInitProc *appInitProc, Tcl_Interp *interp);
ZQ_EXTERN int Zqs_Init(Tcl_Interp *interp);

#ifdef __cplusplus
}
#endif

#include "zqDecls.h"

#endif /* ZQ_H_INCLUDED */
