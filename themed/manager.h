/*
 * manager.h --
 *
 *	The content manager of the themed containers (labelframe, notebook,
 *	panedwindow): an ordered list of content windows for which it is the
 *	geometry manager, with size and placement coalesced into one idle call.
 */

#ifndef ZQS_MANAGER_H
#define ZQS_MANAGER_H

#include "zqs.h"

/*
 * A container class's procedures. The first three fields form the geometry
 * manager record the core receives; the name is the manager's name. Every
 * procedure gets the manager data given to Zqs_CreateManager.
 */
struct Zqs_ManagerSpec {
    Zq_GeomMgr geomMgr;
    /* The container's requested size; non-zero makes a geometry request. */
    int (*sizeProc)(void *managerData, int *widthPtr, int *heightPtr);
    /* Places every content window (Zqs_PlaceContent, Zqs_UnmapContent). */
    void (*placeContentProc)(void *managerData);
    /* Non-zero when a content window's new request needs a new size. */
    int (*contentRequestProc)(void *managerData, Tcl_Size index, int reqWidth, int reqHeight);
    /* Called while the window is still at the index, just before it leaves. */
    void (*contentRemovedProc)(void *managerData, Tcl_Size index);
    /*
     * Called once a new window is at the index, before any script runs, so
     * that what the container counts by index moves with the list. May be
     * null.
     */
    void (*contentInsertedProc)(void *managerData, Tcl_Size index);
};

typedef struct Zqs_Manager Zqs_Manager;

/* The geometry-manager procedures every specification puts in its first fields. */
ZQ_EXTERN void ZqsManagerRequestProc(void *clientData, Zq_Window *win);
ZQ_EXTERN void ZqsManagerLostContentProc(void *clientData, Zq_Window *win);

/* A manager for the container, with no content; freed by Zqs_DeleteManager. */
ZQ_EXTERN Zqs_Manager *Zqs_CreateManager(const Zqs_ManagerSpec *spec, void *managerData,
	Zq_Window *container);
/* Lets go of every content window, cancels pending work, frees the manager. */
ZQ_EXTERN void Zqs_DeleteManager(Zqs_Manager *mgr);

/*
 * Adds the window at the index (0 to the count) and becomes its geometry
 * manager. The caller checks Zqs_Maintainable first. The previous manager's
 * lost-content procedure may run scripts: check the container afterwards.
 * Non-zero when the window is still this manager's content at the end;
 * zero when the bindings destroyed it or the manager, or took it away (it
 * is then in the list no more, its content data released by the
 * container's removal procedure).
 */
ZQ_EXTERN int Zqs_InsertContent(Zqs_Manager *mgr, Tcl_Size index, Zq_Window *win,
	void *clientData);

/*
 * The error of an add (or of the command the verb names) whose window the
 * old manager's bindings destroyed,
 * gave to another holder or removed again, or whose container they
 * destroyed: TCL_ERROR with {ZQS GEOMETRY LOST}. The caller copies the
 * path name before the insertion, since a destroyed window loses it.
 */
int ZqsContentLostError(Tcl_Interp *interp, const char *pathName, const char *verb = "add");
/* Removes the content at the index and declares no manager for its window. */
ZQ_EXTERN void Zqs_ForgetContent(Zqs_Manager *mgr, Tcl_Size index);
/* Moves the entry at from to to, the entries between shifting toward the gap. */
ZQ_EXTERN void Zqs_ReorderContent(Zqs_Manager *mgr, Tcl_Size fromIndex, Tcl_Size toIndex);

/* Shows the content at the box (container coordinates) and marks it mapped. */
ZQ_EXTERN void Zqs_PlaceContent(Zqs_Manager *mgr, Tcl_Size index, int x, int y,
	int width, int height);
/* Hides the content and clears its mapped mark. */
ZQ_EXTERN void Zqs_UnmapContent(Zqs_Manager *mgr, Tcl_Size index);
ZQ_EXTERN int Zqs_ContentMapped(Zqs_Manager *mgr, Tcl_Size index);

/* Asks for a new placement, or a new size and then placement, at idle time. */
ZQ_EXTERN void Zqs_ManagerLayoutChanged(Zqs_Manager *mgr);
ZQ_EXTERN void Zqs_ManagerSizeChanged(Zqs_Manager *mgr);

ZQ_EXTERN Tcl_Size Zqs_NumberContent(Zqs_Manager *mgr);
ZQ_EXTERN void *Zqs_ContentData(Zqs_Manager *mgr, Tcl_Size index);
ZQ_EXTERN Zq_Window *Zqs_ContentWindow(Zqs_Manager *mgr, Tcl_Size index);
/* A new list of the content windows in order (the tabs and panes subcommands). */
ZQ_EXTERN Tcl_Obj *ZqsContentWindowList(Zqs_Manager *mgr);
/* The window's position in the list, or -1. */
ZQ_EXTERN Tcl_Size Zqs_ContentIndex(Zqs_Manager *mgr, Zq_Window *win);

/*
 * Reads a content index (an index form against the count, or a content
 * window's path name). lastOK allows the count itself (insertion at the
 * end). TCL_ERROR with a message and {ZQS MANAGED ...} otherwise.
 */
ZQ_EXTERN int Zqs_GetContentIndexFromObj(Tcl_Interp *interp, Zqs_Manager *mgr,
	Tcl_Obj *objPtr, int lastOK, Tcl_Size *indexPtr);

/*
 * 1 when the window may become content of the container: a child of the
 * container or of one of its ancestors below the nearest top-level window,
 * and not itself the container or one of its ancestors. Else 0 with an
 * error in interp (when given).
 */
ZQ_EXTERN int Zqs_Maintainable(Tcl_Interp *interp, Zq_Window *win, Zq_Window *container);

#endif
