/*
 * item_look.h --
 *
 *	Small inline helpers of the line, arc and text items: the resolved
 *	state of an item, whether it shows its active look, and the choice
 *	between normal, active and disabled values.
 */

#ifndef ZQ_CANVAS_ITEM_LOOK_H
#define ZQ_CANVAS_ITEM_LOOK_H

#include "canvas.h"

/* The item's own state, or the canvas's when the item leaves it unset. */
inline int ZqItemResolvedState(Zq_Canvas *canvas, Zq_Item *item)
{
    return ZqCanvasItemState(canvas, item);
}

/* Non-zero while the item is the canvas's current item. */
inline bool ZqItemIsCurrent(Zq_Canvas *canvas, Zq_Item *item)
{
    return canvas->currentItem == item;
}

/*
 * Picks normal, active or disabled: the active value while the item is
 * current and the value is set, else the disabled one in the disabled
 * state when set, else the normal one.
 */
template <typename T>
inline T ZqItemPickLook(Zq_Canvas *canvas, Zq_Item *item, T normal, T active, T disabled)
{
    if (ZqItemIsCurrent(canvas, item)) {
	if (active) {
	    return active;
	}
    } else if (ZqItemResolvedState(canvas, item) == ZQ_STATE_DISABLED && disabled) {
	return disabled;
    }
    return normal;
}

/*
 * Width rule shared by the shape items: the width, the active width for the
 * current item when larger, else for a disabled item the disabled width
 * when positive. With atLeastOne the starting width is at least 1.0.
 */
inline double ZqItemLookWidth(Zq_Canvas *canvas, Zq_Item *item, const Zq_Outline *outline,
	bool atLeastOne)
{
    double width = outline->lineWidth;
    if (atLeastOne && width < 1.0) {
	width = 1.0;
    }
    if (ZqItemIsCurrent(canvas, item)) {
	if (outline->activeLineWidth > width) {
	    width = outline->activeLineWidth;
	}
    } else if (ZqItemResolvedState(canvas, item) == ZQ_STATE_DISABLED
	    && outline->disabledLineWidth > 0) {
	width = outline->disabledLineWidth;
    }
    return width;
}

/* The dash pattern of the item's look (set means a non-zero count). */
inline const Zq_Dash *ZqItemLookDash(Zq_Canvas *canvas, Zq_Item *item, const Zq_Outline *outline)
{
    if (ZqItemIsCurrent(canvas, item)) {
	if (outline->activeDashes.number != 0) {
	    return &outline->activeDashes;
	}
    } else if (ZqItemResolvedState(canvas, item) == ZQ_STATE_DISABLED
	    && outline->disabledDashes.number != 0) {
	return &outline->disabledDashes;
    }
    return &outline->dashes;
}

#endif /* ZQ_CANVAS_ITEM_LOOK_H */
