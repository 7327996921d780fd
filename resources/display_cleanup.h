/*
 * display_cleanup.h --
 *
 *	Releases every resource cache of a display (borders, cursors,
 *	bitmaps, colours, GCs) when the display is closed.
 */

#ifndef ZQ_RESOURCES_DISPLAY_CLEANUP_H
#define ZQ_RESOURCES_DISPLAY_CLEANUP_H

#include "../core/display.h"

void ZqResourcesDisplayCleanup(ZqDisplay *dispPtr);

#endif
