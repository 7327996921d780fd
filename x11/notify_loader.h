/*
 * notify_loader.h --
 *
 *	The names under which libnotify is looked for, newest first.
 */

#ifndef ZQ_X11_NOTIFY_LOADER_H
#define ZQ_X11_NOTIFY_LOADER_H

#include "../resources/lazy_library.h"

inline constexpr const char *zqNotifyLibraryNames[] = {
	"libnotify.so.4",
	"libnotify.so.3",
	"libnotify.so.2",
	"libnotify.so.1",
	"libnotify.so",
};

#endif
