/*
 * notebook.h --
 *
 *	The themed notebook's records, shared by its geometry and drawing
 *	(notebook.cc) and its options and subcommands (notebook_cmd.cc).
 */

#ifndef ZQS_NOTEBOOK_H
#define ZQS_NOTEBOOK_H

#include "widget_core.h"
#include "manager.h"

/* The -state words of a tab, in table order. */
enum {
    ZQS_TAB_DISABLED = 0,
    ZQS_TAB_HIDDEN = 1,
    ZQS_TAB_NORMAL = 2
};

/* One tab: the client data of its content window. */
struct ZqsTab {
    int width, height; /* natural size, then stretched to the row */
    Zqs_Box parcel;    /* where the tab is drawn */
    int state;	       /* ZQS_TAB_* */
    Tcl_Obj *paddingObj;
    Zqs_Padding padding;
    Tcl_Obj *stickyObj;
    int sticky;
    Tcl_Obj *textObj;
    Tcl_Obj *imageObj;
    Tcl_Obj *compoundObj;
    Tcl_Obj *underlineObj;
};

struct ZqsNotebook {
    Zqs_WidgetCore core;
    Tcl_Obj *widthObj;
    Tcl_Obj *heightObj;
    Tcl_Obj *paddingObj;
    Zqs_Manager *mgr;
    Zq_OptionTable *tabElementTable; /* the element rows, for the tab sublayout */
    Zq_OptionTable *tabTable;	     /* every tab option */
    Tcl_WideInt currentIndex;	     /* -1: none */
    Tcl_WideInt activeIndex;	     /* the tab under the pointer, -1: none */
    Zqs_Layout *tabLayout;
    Zqs_Box clientArea;
};

/* The values the notebook reads from its style before it sizes, places or draws tabs. */
struct ZqsNotebookStyle {
    unsigned int tabPosition;  /* side and sticky bits of the tab row */
    Zqs_Padding tabMargins;    /* turned to the side of the tab row */
    unsigned int tabPlacement; /* side and sticky bits of each tab in the row */
    int tabOrient;	       /* 0: tabs side by side, 1: stacked */
    int minTabWidth;
    Zqs_Padding padding;
};

extern const Zqs_ManagerSpec zqsNotebookManagerSpec;

/* Geometry, drawing and selection (notebook.cc). */
void ZqsNotebookReadStyle(ZqsNotebook *nb, ZqsNotebookStyle *style);
ZqsTab *ZqsNotebookTab(ZqsNotebook *nb, Tcl_Size index);
Zqs_State ZqsNotebookTabState(ZqsNotebook *nb, Tcl_Size index);
Tcl_Size ZqsNotebookTabAt(ZqsNotebook *nb, int x, int y);
int ZqsNotebookSize(void *record, int *widthPtr, int *heightPtr);
void ZqsNotebookDoLayout(void *record);
void ZqsNotebookDisplay(void *record, Drawable d);
void ZqsNotebookSelectTab(ZqsNotebook *nb, Tcl_Size index);
void ZqsNotebookSelectNearestTab(ZqsNotebook *nb);
void ZqsNotebookEventHandler(void *clientData, XEvent *eventPtr);

/* Registers the layouts Tab and TNotebook and the command zqs::notebook. */
void ZqsNotebookInit(Tcl_Interp *interp);

#endif
