/*
 * platform_init.cc --
 *
 *	The X11 layer's share of package initialization: the platform
 *	initializer, the default application name, the warning writer and
 *	the accessibility commands this platform offers only as placeholders.
 */

#include "zqIntDecls.h"
#include "platform_services.h"
#include "icu.h"
#include "wm.h"
#include "record_command.h"

#include <atomic>
#include <cstring>
#include <string>

namespace {

std::atomic<bool> accessibilityWarned{false};

int ZqpAccessibilityStubCmd(void *, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    if (!accessibilityWarned.exchange(true)) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("Warning: Zq accessibility support not available in this build.", -1));
    } else {
	Tcl_ResetResult(interp);
    }
    return TCL_OK;
}

int ZqpAccessibilityInit(Tcl_Interp *interp)
{
    static const char *const names[] = {
	    "::zq::accessible::add_acc_object",
	    "::zq::accessible::emit_selection_change",
	    "::zq::accessible::emit_focus_change",
	    "::zq::accessible::check_screenreader",
    };
    for (const char *name : names) {
	ZqCreatePlainCommand(interp, name, ZqpAccessibilityStubCmd);
    }
    return TCL_OK;
}

} // namespace

extern "C" {

/*
 * Runs the platform's share of package initialization once the main window
 * exists. The order is fixed; the results of the command registrations are
 * ignored, so a missing service never stops initialization.
 */
int ZqpInit(Tcl_Interp *interp)
{
    ZqCreateXEventSource();
    ZqpSysTrayInit(interp);
    ZqWmIconPhotoInit(interp);
    ZqpSysNotifyInit(interp);
    ZqpIcuInit(interp);
    ZqpPrintInit(interp);
    ZqpAccessibilityInit(interp);
    return TCL_OK;
}

void ZqpGetAppName(Tcl_Interp *interp, Tcl_DString *namePtr)
{
    const char *name = Tcl_GetVar2(interp, "argv0", nullptr, TCL_GLOBAL_ONLY);
    if (name == nullptr || name[0] == '\0') {
	name = "zq";
    } else if (const char *slash = std::strrchr(name, '/')) {
	name = slash + 1;
    }
    Tcl_DStringAppend(namePtr, name, -1);
}

void ZqpDisplayWarning(const char *msg, const char *title)
{
    Tcl_Channel errChannel = Tcl_GetStdChannel(TCL_STDERR);
    if (errChannel == nullptr) {
	return;
    }
    /*
     * One write of a copy: a channel a script made runs its handler, which
     * may close the channel or free the strings given.
     */
    std::string line = std::string(title) + ": " + msg + "\n";
    Tcl_WriteChars(errChannel, line.c_str(), static_cast<Tcl_Size>(line.size()));
}

} // extern "C"
