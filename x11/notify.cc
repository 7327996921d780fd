/*
 * notify.cc --
 *
 *	Desktop notifications through libnotify, which is not linked: the
 *	command "::zq::sysnotify::_sysnotify title message" exists when the
 *	system has the library, which is loaded on the first notification.
 */

#include "platform_services.h"
#include "library_probe.h"
#include "notify_loader.h"
#include "record_command.h"
#include "zqIntDecls.h"

#include <dlfcn.h>

#include <cstdint>
#include <mutex>

namespace {

using NotifyInitFn = int (*)(const char *appName);
using NotifyUninitFn = void (*)();
using NotificationNewFn = void *(*)(const char *summary, const char *body,
	const char *iconName);
using NotificationShowFn = int (*)(void *notification, void **error);
using ObjectUnrefFn = void (*)(void *object);

struct NotifyFunctions {
    NotifyInitFn init = nullptr;
    NotifyUninitFn uninit = nullptr;
    NotificationNewFn notificationNew = nullptr;
    NotificationShowFn show = nullptr;
    ObjectUnrefFn unref = nullptr; /* GObject's, reached through libnotify. */
};

/*
 * Process-wide. The library is loaded at most once and never unloaded: a
 * GObject library registers types and may leave threads running that
 * cannot survive its code going away.
 */
struct NotifyLibrary {
    std::mutex lock;
    bool tried = false; /* A load was attempted (it is never repeated). */
    void *handle = nullptr;
    NotifyFunctions functions;
    uint32_t useCount = 0; /* Initializations not yet matched by a delete. */
};

NotifyLibrary &Library()
{
    static NotifyLibrary library;
    return library;
}

/*
 * Loads libnotify by its bare names, so that the system's dynamic loader
 * searches only its own paths and never the current directory. Called with
 * the lock held.
 */
void LoadLibrary(NotifyLibrary &library)
{
    library.tried = true;
    library.handle = ZqLoadFirstLibrary(zqNotifyLibraryNames, ZqOpenOptionalLibrary);
    if (library.handle == nullptr) {
	return;
    }
    NotifyFunctions &f = library.functions;
    ZqResolveSymbol(library.handle, "notify_init", f.init);
    ZqResolveSymbol(library.handle, "notify_uninit", f.uninit);
    ZqResolveSymbol(library.handle, "notify_notification_new", f.notificationNew);
    ZqResolveSymbol(library.handle, "notify_notification_show", f.show);
    ZqResolveSymbol(library.handle, "g_object_unref", f.unref);
}

/* The entry points, loading the library on the first call. */
NotifyFunctions CurrentFunctions()
{
    NotifyLibrary &library = Library();
    std::lock_guard guard(library.lock);
    if (!library.tried) {
	LoadLibrary(library);
    }
    return library.functions;
}

/*
 * Whether the library the loader would find first under the names tried in
 * order defines notify_init, read from the file without loading it. Where
 * the loader's search cannot be followed the library is loaded now. Called
 * with the lock held.
 */
bool LibraryAvailable(NotifyLibrary &library)
{
    static const char *const symbols[] = {"notify_init"};
    if (library.tried) {
	return library.functions.init != nullptr;
    }
    for (const char *name : zqNotifyLibraryNames) {
	ZqProbeResult found = ZqProbeLibrary(name, symbols);
	if (found == ZqProbeResult::Unknown) {
	    LoadLibrary(library);
	    return library.functions.init != nullptr;
	}
	if (found != ZqProbeResult::Missing) {
	    return found == ZqProbeResult::Present;
	}
    }
    return false;
}

/* The text in UTF-8 as libnotify wants it; the caller frees the string. */
const char *ToUtf8(Tcl_Encoding utf8, Tcl_Obj *obj, Tcl_DString *ds)
{
    Tcl_Size length;
    const char *text = Tcl_GetStringFromObj(obj, &length);
    return Tcl_UtfToExternalDString(utf8, text, length, ds);
}

/* The name notifications are shown under: "Nelm" in a safe interpreter. */
void ApplicationName(Tcl_Interp *interp, Tcl_DString *name)
{
    if (Tcl_IsSafe(interp)) {
	Tcl_DStringAppend(name, "Nelm", -1);
    } else if (Zq_Window *main = Zq_MainWindow(interp)) {
	Tcl_DStringAppend(name, main->nameUid, -1);
    } else {
	/* The application is gone: fall back to the name it would get. */
	Tcl_ResetResult(interp);
	ZqpGetAppName(interp, name);
    }
}

/* ::zq::sysnotify::_sysnotify title message: shows one notification. */
int ZqpSysNotifyCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "title message");
	return TCL_ERROR;
    }
    NotifyFunctions f = CurrentFunctions();
    if (!f.init || !f.notificationNew || !f.show) {
	return TCL_OK;
    }
    Tcl_DString appName, title, message;
    Tcl_DStringInit(&appName);
    ApplicationName(interp, &appName);
    Tcl_Encoding utf8 = Tcl_GetEncoding(nullptr, "utf-8");
    const char *summary = ToUtf8(utf8, objv[1], &title);
    const char *body = ToUtf8(utf8, objv[2], &message);

    f.init(Tcl_DStringValue(&appName));
    if (void *notification = f.notificationNew(summary, body, "dialog-information")) {
	f.show(notification, nullptr);
	if (f.unref) {
	    f.unref(notification);
	}
    }
    Tcl_DStringFree(&title);
    Tcl_DStringFree(&message);
    Tcl_DStringFree(&appName);
    Tcl_FreeEncoding(utf8);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

/*
 * The command's delete procedure: the last one ends libnotify's session
 * (when it was loaded), but the library stays loaded for the next
 * interpreter.
 */
void ZqpSysNotifyDeleteProc(void *)
{
    NotifyLibrary &library = Library();
    std::lock_guard guard(library.lock);
    if (library.useCount > 0 && --library.useCount == 0 && library.functions.uninit) {
	library.functions.uninit();
    }
}

} // namespace

int ZqpSysNotifyInit(Tcl_Interp *interp)
{
    bool haveInit;
    {
	NotifyLibrary &library = Library();
	std::lock_guard guard(library.lock);
	haveInit = LibraryAvailable(library);
	library.useCount++;
    }
    /* A command not made never calls its delete procedure: the use is given back here. */
    if (haveInit
	    && ZqCreatePlainCommand(interp, "::zq::sysnotify::_sysnotify", ZqpSysNotifyCmd,
		       interp, ZqpSysNotifyDeleteProc)
		    == nullptr) {
	ZqpSysNotifyDeleteProc(interp);
    }
    return TCL_OK;
}
