/*
 * display_caches.h --
 *
 *	The per-display records of the X error handlers and of the toolkit's
 *	colormaps, and what closing a display must release of them and of
 *	the atom cache.
 */

#ifndef ZQ_CORE_DISPLAY_CACHES_H
#define ZQ_CORE_DISPLAY_CACHES_H

#include "zqIntDecls.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An error handler, in its display's list (newest first). */
struct ZqErrorHandlerRec {
    ZqDisplay *dispPtr;
    unsigned long firstRequest;
    unsigned long lastRequest; /* All ones while the handler is open. */
    int error;		       /* -1 matches any code. */
    int request;
    int minorCode;
    Zq_ErrorProc *proc; /* Null: matching errors are absorbed. */
    void *clientData;
    struct ZqErrorHandlerRec *next;
};

/* A colormap the toolkit created, in its display's list (newest first). */
struct ZqColormapRec {
    Colormap colormap;
    Visual *visual;
    Tcl_WideInt refCount;
    int shareable; /* Made for a visual request, not by "new". */
    struct ZqColormapRec *next;
};

/* Frees every error handler still in the display's list. */
void ZqFreeErrorHandlers(ZqDisplay *dispPtr);
/* Deletes both atom tables of the display. */
void ZqFreeAtomCache(ZqDisplay *dispPtr);
/* Frees the display's colormap records (the server frees the colormaps). */
void ZqFreeColormapRecords(ZqDisplay *dispPtr);

#ifdef __cplusplus
}
#endif

#endif
