/*
 * cups_api.cc --
 *
 *	Loading libcups on the first print call and looking up its functions.
 */

#include "cups_api.h"
#include "notify_loader.h"

#include <dlfcn.h>

#include <mutex>

namespace {

/* Bare sonames, so that the loader searches only the system's own paths. */
constexpr const char *cupsLibraryNames[] = {"libcups.so.2", "libcups.so"};

template <typename Fn>
bool Lookup(void *handle, const char *name, Fn &slot)
{
    slot = reinterpret_cast<Fn>(dlsym(handle, name));
    return slot != nullptr;
}

bool LookupAll(void *handle, ZqCupsApi &api)
{
    return Lookup(handle, "cupsAddOption", api.addOption)
	    && Lookup(handle, "cupsCancelDestJob", api.cancelDestJob)
	    && Lookup(handle, "cupsCopyDestInfo", api.copyDestInfo)
	    && Lookup(handle, "cupsCreateDestJob", api.createDestJob)
	    && Lookup(handle, "cupsFinishDestDocument", api.finishDestDocument)
	    && Lookup(handle, "cupsFreeDestInfo", api.freeDestInfo)
	    && Lookup(handle, "cupsFreeDests", api.freeDests)
	    && Lookup(handle, "cupsFreeOptions", api.freeOptions)
	    && Lookup(handle, "cupsGetDests2", api.getDests2)
	    && Lookup(handle, "cupsGetNamedDest", api.getNamedDest)
	    && Lookup(handle, "cupsLastErrorString", api.lastErrorString)
	    && Lookup(handle, "cupsStartDestDocument", api.startDestDocument)
	    && Lookup(handle, "cupsWriteRequestData", api.writeRequestData);
}

const ZqCupsApi *Load()
{
    static ZqCupsApi api;
    void *handle = ZqLoadFirstLibrary(cupsLibraryNames, [](const char *name) {
	return dlopen(name, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    });
    if (handle == nullptr || !LookupAll(handle, api)) {
	return nullptr;
    }
    return &api;
}

} // namespace

const ZqCupsApi *ZqCups()
{
    static std::once_flag once;
    static const ZqCupsApi *api = nullptr;
    std::call_once(once, [] { api = Load(); });
    return api;
}
