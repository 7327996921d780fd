/*
 * grid_internal.h --
 *
 *	The grid manager's records and the functions its command and its
 *	arrangement share (grid.cc, grid_commands.cc).
 */

#ifndef ZQ_CORE_GRID_INTERNAL_H
#define ZQ_CORE_GRID_INTERNAL_H

#include "grid_layout.h"
#include "zqIntDecls.h"

namespace zqgrid {

/* The largest column or row index plus span. */
constexpr int kMaxIndex = 9999;

enum GridFlags {
    kRequested = 0x1,
    kDontPropagate = 0x2,
    kClaimHeld = 0x4
};
enum StickyBits {
    kStickN = 1,
    kStickE = 2,
    kStickS = 4,
    kStickW = 8
};
enum AxisIndex {
    kColumns = 0,
    kRows = 1
};

struct GridAxis {
    ZqGridSlot *slots;
    int end;	    /* one past the last slot occupied by content */
    int max;	    /* one past the last slot with constraints */
    int space;	    /* allocated slots */
    int *endCounts; /* [e]: content windows that end at e (occupy up to e - 1) */
    int countSpace; /* allocated entries of endCounts */
};

struct GridTable {
    GridAxis axis[2];
    int startX, startY;
    Zq_Anchor anchor;
};

struct GridRecord {
    Zq_Window *window;
    GridRecord *containerPtr;
    GridRecord *nextPtr;
    GridRecord *prevPtr; /* in the container's content list */
    GridRecord *contentPtr;
    GridTable *table;
    Tcl_Obj *savedIn;
    int column, row, columnSpan, rowSpan;
    int padX, padY, padLeft, padTop;
    int iPadX, iPadY;
    int sticky;
    int doubleBw;
    int *abortPtr;
    int flags;
    int countedEnd[2]; /* the column and row ends counted in the container, 0: none */
};

/* The window's record, made on first use; null for a dying window. */
GridRecord *GetGrid(Zq_Window *win);
GridTable *EnsureTable(GridRecord *g);
/* Makes sure the slot exists (set mode: it counts as constrained). */
bool EnsureSlot(GridRecord *g, int index, int axisIndex, bool setMode);
/* Makes sure the slots up to the extent the content occupies exist. */
void SetExtent(GridRecord *container);
/* Counts the window's current cells in its container's extent. */
void RecountContent(GridRecord *g);
void RequestArrange(GridRecord *container);
void AbortRunning(GridRecord *container);
/* The idle arrangement of a container (client data: its record). */
void ArrangeGrid(void *clientData);
/* Ends maintenance when the container is not the parent, then unlinks. */
void Detach(GridRecord *g);
/* The grid's manager record, which each content record hands its window. */
extern const Zq_GeomMgr gridMgrType;
void ResetOptions(GridRecord *g);
bool IsShortcut(const char *word);
/* The configure list: placement words, then option-value pairs. */
int ConfigureList(Tcl_Interp *interp, Zq_Window *mainWin, Tcl_Size objc, Tcl_Obj *const objv[]);

} // namespace zqgrid

#endif
