/*
 * frame_internal.h --
 *
 *	What the two halves of the frame widgets share: the behaviour half
 *	(frame.cc: options, creation, commands, events) and the geometry and
 *	drawing half (frame_draw.cc).
 */

#ifndef ZQ_WIDGETS_FRAME_INTERNAL_H
#define ZQ_WIDGETS_FRAME_INTERNAL_H

#include "frame.h"

/* The label's side: what the anchor index says (east, north, south, west). */
enum ZqLabelSide {
    kLabelEast,
    kLabelNorth,
    kLabelSouth,
    kLabelWest
};

inline ZqLabelSide ZqLabelSideOf(int anchor)
{
    return static_cast<ZqLabelSide>(anchor / 3);
}

inline bool ZqLabelOnNorthOrSouth(int anchor)
{
    ZqLabelSide side = ZqLabelSideOf(anchor);
    return side == kLabelNorth || side == kLabelSouth;
}

/* A labelframe that shows a label (a text or a label window). */
bool ZqFrameHasLabel(const ZqFrame *framePtr);

/* Whole pixels of a distance option kept as a value (0 when empty). */
int ZqFramePixels(const ZqFrame *framePtr, Tcl_Obj *value);

/* The world-changed step; also the class procedure. */
void ZqFrameWorldChanged(void *instanceData);

/* Places the label box and text of a labelframe (world change, resizes). */
void ZqComputeFrameGeometry(ZqFrame *framePtr);

/* Schedules the idle redraw unless one is pending. */
void ZqFrameEventuallyRedraw(ZqFrame *framePtr);

/* The idle redraw. */
void ZqDisplayFrame(void *clientData);

#endif
