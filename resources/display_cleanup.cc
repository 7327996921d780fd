/*
 * display_cleanup.cc --
 *
 *	The resource caches of a display end with the display: the server
 *	frees their X resources with the connection, and records that values
 *	still point at live on as dead records until those values let go.
 */

#include "display_cleanup.h"

#include "bitmap.h"
#include "border.h"
#include "cursor.h"

void ZqResourcesDisplayCleanup(ZqDisplay *dispPtr)
{
    ZqBorderDisplayCleanup(dispPtr);
    ZqCursorDisplayCleanup(dispPtr);
    ZqBitmapDisplayCleanup(dispPtr);
    ZqColorDisplayCleanup(dispPtr);
    ZqGCCleanup(dispPtr);
}
