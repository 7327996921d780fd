/*
 * grid_layout.h --
 *
 *	The grid manager's slot record and its layout solver: the natural
 *	size of one axis from the slot constraints and the content, and the
 *	fitting of that layout to the size the container really has. Pure
 *	computation on plain arrays, so it can be tested without windows.
 */

#ifndef ZQ_CORE_GRID_LAYOUT_H
#define ZQ_CORE_GRID_LAYOUT_H

#include "zq.h"

#include <cstddef>

/* One column or row of a grid container. */
struct ZqGridSlot {
    int minSize;    /* -minsize, pixels */
    int weight;	    /* -weight, not negative */
    int pad;	    /* -pad, added to the largest window of span 1 */
    Zq_Uid uniform; /* -uniform group, or null */
    int offset;	    /* computed: the far edge from the layout's start */
    int temp;	    /* scratch of the fitting */
};

/* What one content window needs along the axis being solved. */
struct ZqGridNeed {
    int first; /* its first slot */
    int span;  /* number of slots it spans, at least 1 */
    int size;  /* pixels it needs along the axis */
};

/*
 * Solves one axis. slots has at least slotCount entries; the first
 * constrainedCount carry constraints (the rest count as empty). Stores
 * every slot's offset and returns the natural size (clamped to the int
 * range). Sums are computed in 64 bits and products in 128, so huge
 * weights or sizes cannot overflow or stall the computation.
 */
int ZqGridSolveAxis(ZqGridSlot *slots, int slotCount, int constrainedCount,
	const ZqGridNeed *needs, size_t numNeeds);

/*
 * Fits the solved offsets of slotCount slots to the available size by
 * the weights: grows or shrinks them and returns the size used.
 */
int ZqGridFitAxis(ZqGridSlot *slots, int slotCount, int available);

#endif
