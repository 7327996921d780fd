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
    ZqMainInfo *nextPtr;
    Tcl_HashTable busyTable;
    Tcl_ObjCmdProc *savedUpdateProc;
    Tcl_ObjCmdProc2 *savedUpdateProc2;
    Tcl_WideUInt applicationSerial;	/* Unique among the thread's applications. */
};

/* The window module's per-thread record. */
typedef struct ZqWindowThreadData {
    int numMainWindows;
    ZqMainInfo *mainWindowList;
    ZqHalfdeadWindow *halfdeadWindowList;
    ZqDisplay *displayList;
    char initialized;
} ZqWindowThreadData;

/* Kinds of frame that ZqCreateFrame makes. */
enum { ZQ_FRAME_KIND_FRAME = 0, ZQ_FRAME_KIND_TOPLEVEL = 1, ZQ_FRAME_KIND_LABELFRAME = 2 };

ZqWindowThreadData *ZqGetWindowThreadData(void);
void ZqThreadWindowsCleanup(void *clientData);
void Zq_DestroyWindow(Zq_Window *win);
void Zq_MapWindow(Zq_Window *win);

#ifdef __cplusplus
}
#endif

#endif
