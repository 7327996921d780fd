/*
 * cursor.h --
 *
 *	The cursor record shared by the cursor cache (generic half) and the
 *	code that makes X cursors (X11 half).
 */

#ifndef ZQ_RESOURCES_CURSOR_H
#define ZQ_RESOURCES_CURSOR_H

#include "zqIntDecls.h"
#include "../core/display.h"

#ifdef __cplusplus
extern "C" {
#endif

struct ZqCursor {
    Zq_Cursor cursor; /* the X cursor handed out */
    Display *display;
    Tcl_WideInt resourceRefCount;
    Tcl_WideInt objRefCount;
    Tcl_HashTable *otherTable; /* the name or data table it was found through */
    Tcl_HashEntry *hashPtr;    /* its entry there */
    Tcl_HashEntry *idHashPtr;
    ZqCursor *nextPtr; /* same key, other display */
    Display *xDisplay; /* X11 part: the display to free it on */
};

/* Releases a display's cursor tables when the display closes. */
void ZqCursorDisplayCleanup(ZqDisplay *dispPtr);

#ifdef __cplusplus
}
#endif

#endif
