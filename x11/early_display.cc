/*
 * early_display.cc --
 *
 *	Making the connection to the X server waits on the server for a
 *	good part of start-up, and needs nothing of the application: when
 *	DISPLAY names a display on this machine, the connection is opened on
 *	a thread of its own as the library is loaded, while Tcl starts up,
 *	with the replies about the Render extension that the first font needs.
 *	The first display the process opens takes it when the names agree.
 *	Else it is abandoned without waiting for it: the thread closes it
 *	when its opening ends, while the application goes on with the display
 *	it asked for. Xlib locks its shared state itself, and a connection is
 *	only ever used by one thread at a time: the opening thread until it
 *	hands the connection over under the lock, its taker after.
 *
 *	Xlib holds its global lock while it waits for the server's first
 *	answer, so that no other display of the process can open meanwhile:
 *	the thread first asks the server through a bare XCB connection, which
 *	takes no lock, and opens with Xlib only once the server answered. The
 *	bare connection stays open until Xlib's is made: a server resets when
 *	its last client leaves, and must not do so between the two.
 */

#include "early_display.h"

#include "../core/startup_task.h"

#include <X11/XKBlib.h>
#include <X11/extensions/Xrender.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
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
    std::mutex mutex;		/* guards the two below */
    bool abandoned = false;	/* the opening thread closes what it opened */
    Display *display = nullptr; /* handed over by the opening thread */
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

Display *OpenConnection(const char *name)
{
    int event = 0, error = 0, major = 1, minor = 0, reason = 0;
    return XkbOpenDisplay(name, &event, &error, &major, &minor, &reason);
}

bool IsAbandoned(EarlyConnection &early)
{
    std::lock_guard<std::mutex> lock(early.mutex);
    return early.abandoned;
}

/*
 * Opens the connection with Xlib once the server answered a bare
 * connection (a refusing server's reason is printed then, once); null when
 * it refused or the connection was abandoned meanwhile.
 */
Display *OpenOnceAnswered(EarlyConnection &early)
{
    xcb_connection_t *bare = xcb_connect(early.name.c_str(), nullptr);
    Display *display = nullptr;
    if (xcb_connection_has_error(bare) == 0 && !IsAbandoned(early)) {
	display = OpenConnection(early.name.c_str());
    }
    xcb_disconnect(bare);
    return display;
}

/* Runs on the thread: opens the connection and hands it over, or closes it
 * when it was abandoned meanwhile. */
void Connect(EarlyConnection &early)
{
    Display *display = OpenOnceAnswered(early);
    int event = 0, error = 0;
    if (display != nullptr && XRenderQueryExtension(display, &event, &error)) {
	/* The first font asks for Render's picture formats: read them here. */
	XRenderFindVisualFormat(display, DefaultVisual(display, DefaultScreen(display)));
    }
    {
	std::lock_guard<std::mutex> lock(early.mutex);
	if (!early.abandoned) {
	    early.display = display;
	    return;
	}
    }
    if (display != nullptr) {
	XCloseDisplay(display);
    }
}

/* Gives the connection up without waiting: closed here when it is open,
 * else by its thread when the opening ends. */
void Abandon(EarlyConnection &early)
{
    Display *display = nullptr;
    {
	std::lock_guard<std::mutex> lock(early.mutex);
	early.abandoned = true;
	display = std::exchange(early.display, nullptr);
    }
    if (display != nullptr) {
	XCloseDisplay(display);
    }
}

/* Waits for the opening to end and takes what it opened (null: it failed). */
Display *TakeWhenOpened(EarlyConnection &early)
{
    early.task.Wait();
    std::lock_guard<std::mutex> lock(early.mutex);
    return std::exchange(early.display, nullptr);
}

/* Runs as the library is loaded, before Tcl is set up: it calls no Tcl function. */
__attribute__((constructor)) void StartEarlyConnection()
{
    const char *name = std::getenv("DISPLAY");
    if (name == nullptr || !IsLocal(name)) {
	return;
    }
    /*
     * The application may open another display while this one still
     * opens: Xlib must lock its shared state (its list of displays) from
     * now on. Recent Xlib does so by itself; the call then does nothing.
     */
    XInitThreads();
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

/* True once, for the first display this process opens, when one opens early. */
bool ClaimEarly(EarlyConnection &early)
{
    return early.started && early.pid == getpid() && !early.claimed.exchange(true);
}

} // namespace

Display *ZqpConnectDisplay(const char *screenName)
{
    EarlyConnection &early = Early();
    if (ClaimEarly(early)) {
	if (NamesEarlyDisplay(screenName, early.name)) {
	    return TakeWhenOpened(early);
	}
	Abandon(early);
    }
    return OpenConnection(screenName);
}
