/*
 * lazy_library.h --
 *
 *	An optional library reached through the dynamic loader on first use:
 *	loaded by the first of its sonames that loads (bare names, so only the
 *	loader's own paths are searched) at most once per process, never
 *	unloaded, its entry points resolved into a table of the caller's.
 */

#ifndef ZQ_RESOURCES_LAZY_LIBRARY_H
#define ZQ_RESOURCES_LAZY_LIBRARY_H

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <span>

/* Opens an optional library by its bare soname, never to be unloaded. */
inline void *ZqOpenOptionalLibrary(const char *soname)
{
    return dlopen(soname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
}

/* Resolves one entry point into its slot; false when the library lacks it. */
template <typename Fn>
bool ZqResolveSymbol(void *handle, const char *name, Fn &slot)
{
    slot = reinterpret_cast<Fn>(dlsym(handle, name));
    return slot != nullptr;
}

/* Returns the first non-null handle that tryLoad gives, trying names in order. */
template <typename TryLoad>
void *ZqLoadFirstLibrary(std::span<const char *const> names, TryLoad tryLoad)
{
    for (const char *name : names) {
	if (void *handle = tryLoad(name)) {
	    return handle;
	}
    }
    return nullptr;
}

/*
 * The table of one library, filled by the first call from any thread;
 * null when the library cannot be loaded or lacks an entry point. One
 * library per table type.
 */
template <typename Table>
const Table *ZqLoadLibraryOnce(std::span<const char *const> sonames,
	bool (*resolve)(void *, Table &))
{
    static std::once_flag once;
    static Table table;
    static bool ready = false;
    /* Asked per character by some callers: once loaded, no call_once (it sets thread-locals). */
    static std::atomic<bool> done{false};
    if (!done.load(std::memory_order_acquire)) {
	std::call_once(once, [&] {
	    if (void *handle = ZqLoadFirstLibrary(sonames, ZqOpenOptionalLibrary)) {
		ready = resolve(handle, table);
	    }
	});
	done.store(true, std::memory_order_release);
    }
    return ready ? &table : nullptr;
}

#endif
