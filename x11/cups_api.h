/*
 * cups_api.h --
 *
 *	The libcups functions the print command calls, reached through the
 *	dynamic loader on first use: printing is rare, and linking libcups
 *	pulls some thirty libraries into every application at start-up.
 */

#ifndef ZQ_X11_CUPS_API_H
#define ZQ_X11_CUPS_API_H

#include <cups/cups.h>

struct ZqCupsApi {
    decltype(&::cupsAddOption) addOption;
    decltype(&::cupsCancelDestJob) cancelDestJob;
    decltype(&::cupsCopyDestInfo) copyDestInfo;
    decltype(&::cupsCreateDestJob) createDestJob;
    decltype(&::cupsFinishDestDocument) finishDestDocument;
    decltype(&::cupsFreeDestInfo) freeDestInfo;
    decltype(&::cupsFreeDests) freeDests;
    decltype(&::cupsFreeOptions) freeOptions;
    decltype(&::cupsGetDests2) getDests2;
    decltype(&::cupsGetNamedDest) getNamedDest;
    decltype(&::cupsLastErrorString) lastErrorString;
    decltype(&::cupsStartDestDocument) startDestDocument;
    decltype(&::cupsWriteRequestData) writeRequestData;
};

/*
 * Loads libcups by its sonames (system paths only) the first time it is
 * called; null when the library or one of its functions is missing.
 */
const ZqCupsApi *ZqCups();

#endif
