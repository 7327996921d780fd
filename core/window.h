/*
 * window.h --
 *
 *	The application record, the window module's per-thread data and the
 *	window functions shared inside the library.
 */

#ifndef ZQ_CORE_WINDOW_H
#define ZQ_CORE_WINDOW_H

#include "zqIntDecls.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ZqBindInfo ZqBindInfo;
typedef struct ZqFontInfo ZqFontInfo;
typedef struct ZqOptionElement ZqOptionElement;
typedef struct ZqHalfdeadWindow ZqHalfdeadWindow;
typedef struct ZqFocusRecord ZqFocusRecord;
typedef struct ZqDisplayFocus ZqDisplayFocus;
typedef void *Zq_BindingTable;

/* One record per application (per main window). */
struct ZqMainInfo {
    Tcl_WideInt refCount;
    Zq_Window *winPtr;
    Tcl_Interp *interp;
    Tcl_HashTable nameTable;
    Tcl_WideUInt deletionEpoch;
    Zq_BindingTable bindingTable;
    ZqBindInfo *bindInfo;
    ZqFontInfo *fontInfo;
    ZqDisplayFocus *displayFocus;
    ZqFocusRecord *toplevelFocus;
    ZqOptionElement *optionRoot;
    Tcl_HashTable imageTable;
    int strictMotif;
    int alwaysShowSelection;
    /*
     * "::zq::scalingPct" over 100 (1.0 while it is unset or not an integer),
     * kept by a write trace so that sizing and drawing read it without
     * running a script's read trace.
     */
    double scaling;
    ZqMainInfo *nextPtr;
    Tcl_HashTable busyTable;
    Tcl_ObjCmdProc *savedUpdateProc;
    Tcl_ObjCmdProc2 *savedUpdateProc2;
    Tcl_WideUInt applicationSerial; /* Unique among the thread's applications. */
    /*
     * Kept for the themed set, zero until first written. The notebook stores
     * its tab position and tab placement (layout placement bits: sides
     * 0x10-0x80, sticky w 0x1, e 0x2, n 0x4, s 0x8) for the tab elements;
     * the default theme's trough stores the inner box of the groove it drew
     * last, which the slider beside it fills up to its centre.
     */
    int themedTabPosition;
    int themedTabPlacement;
    struct ZqThemedTroughBox {
	int x, y, width, height;
    } themedTroughBox;
    /* The commands made for the application that reach its main window (commands.cc). */
    struct ZqCoreCommandList *coreCommands;
};

/* The window module's per-thread record. */
typedef struct ZqWindowThreadData {
    int numMainWindows;
    ZqMainInfo *mainWindowList;
    ZqHalfdeadWindow *halfdeadWindowList;
    ZqDisplay *displayList;
    char initialized;
    /* Set when the thread's end tears its windows down: no event loop runs after. */
    char ending;
} ZqWindowThreadData;

/* Kinds of frame that ZqCreateFrame makes. */
enum {
    ZQ_FRAME_KIND_FRAME = 0,
    ZQ_FRAME_KIND_TOPLEVEL = 1,
    ZQ_FRAME_KIND_LABELFRAME = 2
};

/* Stages of a destruction in progress (ZqHalfdeadWindow.flags). */
#define ZQ_HD_CLEANUP 0x1
#define ZQ_HD_FOCUS 0x2
#define ZQ_HD_MAIN_WIN 0x4
#define ZQ_HD_DESTROY_COUNT 0x8
#define ZQ_HD_DESTROY_EVENT 0x10

/* One window whose destruction has begun and not finished. */
struct ZqHalfdeadWindow {
    int flags;
    Zq_Window *winPtr;
    ZqHalfdeadWindow *nextPtr;
};

ZqWindowThreadData *ZqGetWindowThreadData(void);

/*
 * Frees a record of ZqAllocWindow (a Tcl_FreeProc, for Tcl_EventuallyFree);
 * such records do not come from Tcl's allocator.
 */
void ZqFreeWindowRecord(void *win);

void ZqThreadWindowsCleanup(void *clientData);

/*
 * The application's scaling (ZqMainInfo.scaling) follows "::zq::scalingPct"
 * of its interpreter from ZqWatchScalingVar, which starts it at the value
 * given, until ZqUnwatchScalingVar. ZqReadScalingVar reads the variable as
 * the record keeps it, running its read traces: call it before the
 * application's windows exist.
 */
double ZqReadScalingVar(Tcl_Interp *interp);
void ZqWatchScalingVar(ZqMainInfo *mainPtr, double initial);
void ZqUnwatchScalingVar(ZqMainInfo *mainPtr);

/*
 * Takes a window out of its parent's child list, keeping the last-child
 * pointer right; panics when the parent does not list it.
 */
void ZqUnlinkWindow(Zq_Window *win);

#ifdef __cplusplus
}
#endif

#endif
