/*
 * notify_loader.h --
 *
 *	The names under which libnotify is looked for, newest first, and the
 *	loop that takes the first one that loads.
 */

#ifndef ZQ_X11_NOTIFY_LOADER_H
#define ZQ_X11_NOTIFY_LOADER_H

#include <span>

inline constexpr const char *zqNotifyLibraryNames[] = {
    "libnotify.so.4", "libnotify.so.3", "libnotify.so.2", "libnotify.so.1", "libnotify.so",
};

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

#endif
