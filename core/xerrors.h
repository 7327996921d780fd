/*
 * xerrors.h --
 *
 *	The per-display caches of the X error handlers, the atom cache and
 *	the toolkit's colormaps: what closing a display must release.
 */

#ifndef ZQ_CORE_XERRORS_H
#define ZQ_CORE_XERRORS_H

#include "zqIntDecls.h"

#ifdef __cplusplus
extern "C" {
#endif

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
