/*
 * early_display.cc --
 *
 *	Making the connection to the X server waits on the server for a
 *	good part of start-up, and needs nothing of the application: when
 *	DISPLAY names a display on this machine, the connection is opened on
 *	a thread of its own as the library is loaded, while Tcl starts up,
 *	with the replies about the Render extension that the first font needs.
 *	The first display the process opens takes it when the names agree;
 *	else it is closed then. Until it is taken or closed no other Xlib
 *	call is made, so Xlib is never used from two threads at once.
 */

#include "early_display.h"

#include "../core/startup_task.h"

#include <X11/XKBlib.h>
#include <X11/extensions/Xrender.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

struct EarlyConnection {
    bool started = false;
    pid_t pid = 0; /* a forked child shares the socket: it never takes it */
    std::string name;
    std::atomic<bool> claimed{false};
    ZqStartupTask task;
    Display *display = nullptr; /* written by the task */
};

/* Never freed: the thread may still run while the process exits. */
EarlyConnection &Early()
{
    static auto *early = new EarlyConnection;
    return *early;
}

/*
 * Only a connection on this machine is opened early: it succeeds or fails
 * at once, where a remote one may wait long on the network for a display
 * the application does not ask for.
 */
bool IsLocal(const char *name)
{
    return name[0] == ':' || std::strncmp(name, "unix:", 5) == 0;
}

void Connect(EarlyConnection &early)
{
    int event = 0, error = 0, major = 1, minor = 0, reason = 0;
    Display *display = XkbOpenDisplay(early.name.c_str(), &event, &error, &major, &minor, &reason);
    if (display != nullptr && XRenderQueryExtension(display, &event, &error)) {
	/* The first font asks for Render's picture formats: read them here. */
	XRenderFindVisualFormat(display, DefaultVisual(display, DefaultScreen(display)));
    }
    early.display = display;
}

/* Runs as the library is loaded, before Tcl is set up: it calls no Tcl function. */
__attribute__((constructor)) void StartEarlyConnection()
{
    const char *name = std::getenv("DISPLAY");
    if (name == nullptr || !IsLocal(name)) {
	return;
    }
    EarlyConnection &early = Early();
    early.name = name;
    early.pid = getpid();
    early.started = true;
    early.task.Start([&early] { Connect(early); });
}

bool NamesEarlyDisplay(const char *screenName, const std::string &earlyName)
{
    if (screenName == nullptr || screenName[0] == '\0') {
	screenName = std::getenv("DISPLAY");
    }
    return screenName != nullptr && earlyName == screenName;
}

} // namespace

Display *ZqpTakeEarlyDisplay(const char *screenName)
{
    EarlyConnection &early = Early();
    if (!early.started || early.pid != getpid() || early.claimed.exchange(true)) {
	return nullptr;
    }
    early.task.Wait();
    Display *display = std::exchange(early.display, nullptr);
    if (display != nullptr && !NamesEarlyDisplay(screenName, early.name)) {
	XCloseDisplay(display);
	display = nullptr;
    }
    return display;
}
