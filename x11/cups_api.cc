/*
 * cups_api.cc --
 *
 *	Loading libcups on the first print call and looking up its functions.
 */

#include "cups_api.h"
#include "../resources/lazy_library.h"

namespace {

/* Bare sonames, so that the loader searches only the system's own paths. */
constexpr const char *cupsLibraryNames[] = {"libcups.so.2", "libcups.so"};

bool LookupAll(void *handle, ZqCupsApi &api)
{
    return ZqResolveSymbol(handle, "cupsAddOption", api.addOption)
	    && ZqResolveSymbol(handle, "cupsCancelDestJob", api.cancelDestJob)
	    && ZqResolveSymbol(handle, "cupsCopyDestInfo", api.copyDestInfo)
	    && ZqResolveSymbol(handle, "cupsCreateDestJob", api.createDestJob)
	    && ZqResolveSymbol(handle, "cupsFinishDestDocument", api.finishDestDocument)
	    && ZqResolveSymbol(handle, "cupsFreeDestInfo", api.freeDestInfo)
	    && ZqResolveSymbol(handle, "cupsFreeDests", api.freeDests)
	    && ZqResolveSymbol(handle, "cupsFreeOptions", api.freeOptions)
	    && ZqResolveSymbol(handle, "cupsGetDests2", api.getDests2)
	    && ZqResolveSymbol(handle, "cupsGetNamedDest", api.getNamedDest)
	    && ZqResolveSymbol(handle, "cupsLastErrorString", api.lastErrorString)
	    && ZqResolveSymbol(handle, "cupsStartDestDocument", api.startDestDocument)
	    && ZqResolveSymbol(handle, "cupsWriteRequestData", api.writeRequestData);
}

} // namespace

const ZqCupsApi *ZqCups()
{
    return ZqLoadLibraryOnce<ZqCupsApi>(cupsLibraryNames, LookupAll);
}
