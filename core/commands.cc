/*
 * commands.cc --
 *
 *	The core command table and its registration for a new application.
 *	A row whose procedure is not built yet is skipped at registration;
 *	at tear-down every name of the table is replaced.
 */

#include "commands.h"
#include "geometry.h"

#include "bind.h"
#include "../resources/image.h"
#include "option_db.h"
#include "../resources/font.h"
#include "focus.h"
#include "window_cmds.h"
#include "../x11/selection.h"
#include "../x11/wm.h"
#include "../widgets/button.h"
#include "../widgets/menu.h"
#include "../widgets/menubutton.h"
#include "../widgets/message.h"
#include "../widgets/scale.h"
#include "../widgets/entry.h"
#include "../widgets/frame.h"
#include "../widgets/listbox.h"
#include "../widgets/panedwindow.h"
#include "../widgets/scrollbar.h"
#include "../textwidget/text_widget.h"
#include "../canvaswidget/canvas.h"
#include "views.h"

#include <cstring>
#include <iterator>

namespace {

enum CommandFlags : unsigned {
    kSafe = 0x1,		/* stays visible in a safe interpreter */
    kPassMain = 0x2,		/* client data is the main window */
    kInitializer = 0x8,		/* the procedure creates the command itself */
    kSavePrevious = 0x10	/* the interpreter's own command is saved */
};

typedef int (CommandInitProc)(Tcl_Interp *interp, void *clientData);

struct CoreCommand {
    const char *name;
    Tcl_ObjCmdProc2 *objProc;
    CommandInitProc *initProc;
    unsigned flags;
};

/* The rows in their fixed order; procedures are filled in as they exist. */
const CoreCommand coreCommands[] = {
    {"bell",		ZqBellObjCmd, nullptr, kPassMain},
    {"bind",		ZqBindCmd, nullptr, kSafe | kPassMain},
    {"bindtags",	ZqBindtagsCmd, nullptr, kSafe | kPassMain},
    {"clipboard",	ZqClipboardCmd, nullptr, kPassMain},
    {"destroy",		ZqDestroyObjCmd, nullptr, kSafe | kPassMain},
    {"event",		ZqEventCmd, nullptr, kSafe | kPassMain},
    {"focus",		ZqFocusObjCmd, nullptr, kSafe | kPassMain},
    {"font",		ZqFontCmd, nullptr, kSafe | kPassMain},
    {"grab",		ZqGrabObjCmd, nullptr, kPassMain},
    {"grid",		ZqGridCmd, nullptr, kSafe | kPassMain},
    {"image",		ZqImageCmd, nullptr, kSafe | kPassMain},
    {"lower",		ZqLowerObjCmd, nullptr, kSafe | kPassMain},
    {"option",		ZqOptionCmd, nullptr, kSafe | kPassMain},
    {"pack",		ZqPackCmd, nullptr, kSafe | kPassMain},
    {"place",		ZqPlaceCmd, nullptr, kSafe | kPassMain},
    {"raise",		ZqRaiseObjCmd, nullptr, kSafe | kPassMain},
    {"selection",	ZqSelectionCmd, nullptr, kPassMain},
    {"zq",		nullptr, ZqInitZqEnsemble, kSafe | kPassMain | kInitializer},
    {"zqwait",		ZqWaitObjCmd, nullptr, kSafe | kPassMain},
    {"update",		ZqUpdateObjCmd, nullptr, kSafe | kPassMain | kSavePrevious},
    {"winfo",		ZqWinfoObjCmd, nullptr, kSafe | kPassMain},
    {"wm",		ZqWmCmd, nullptr, kPassMain},
    {"button",		ZqButtonCmd, nullptr, kSafe},
    {"canvas",		ZqCanvasCmd, nullptr, kSafe | kPassMain},
    {"checkbutton",	ZqCheckbuttonCmd, nullptr, kSafe},
    {"entry",		ZqEntryCmd, nullptr, kSafe},
    {"frame",		ZqFrameCmd, nullptr, kSafe},
    {"label",		ZqLabelCmd, nullptr, kSafe},
    {"labelframe",	ZqLabelframeCmd, nullptr, kSafe},
    {"listbox",		ZqListboxCmd, nullptr, kSafe},
    {"menu",		ZqMenuCmd, nullptr, kPassMain},
    {"menubutton",	ZqMenubuttonCmd, nullptr, kSafe},
    {"message",		ZqMessageCmd, nullptr, kSafe},
    {"panedwindow",	ZqPanedWindowCmd, nullptr, kSafe},
    {"radiobutton",	ZqRadiobuttonCmd, nullptr, kSafe},
    {"scale",		ZqScaleCmd, nullptr, kSafe},
    {"scrollbar",	ZqScrollbarCmd, nullptr, kSafe | kPassMain},
    {"spinbox",		ZqSpinboxCmd, nullptr, kSafe},
    {"text",		ZqTextCmd, nullptr, kSafe | kPassMain},
    {"toplevel",	ZqToplevelCmd, nullptr, 0},
    {"::zq::button",	ZqButtonCmd, nullptr, kSafe},
    {"::zq::canvas",	ZqCanvasCmd, nullptr, kSafe | kPassMain},
    {"::zq::checkbutton", ZqCheckbuttonCmd, nullptr, kSafe},
    {"::zq::entry",	ZqEntryCmd, nullptr, kSafe},
    {"::zq::frame",	ZqFrameCmd, nullptr, kSafe},
    {"::zq::label",	ZqLabelCmd, nullptr, kSafe},
    {"::zq::labelframe", ZqLabelframeCmd, nullptr, kSafe},
    {"::zq::listbox",	ZqListboxCmd, nullptr, kSafe},
    {"::zq::menubutton", ZqMenubuttonCmd, nullptr, kSafe},
    {"::zq::message",	ZqMessageCmd, nullptr, kSafe},
    {"::zq::panedwindow", ZqPanedWindowCmd, nullptr, kSafe},
    {"::zq::radiobutton", ZqRadiobuttonCmd, nullptr, kSafe},
    {"::zq::scale",	ZqScaleCmd, nullptr, kSafe},
    {"::zq::scrollbar",	ZqScrollbarCmd, nullptr, kSafe | kPassMain},
    {"::zq::spinbox",	ZqSpinboxCmd, nullptr, kSafe},
    {"::zq::text",	ZqTextCmd, nullptr, kSafe | kPassMain},
    {"::zq::toplevel",	ZqToplevelCmd, nullptr, 0},
};
static_assert(std::size(coreCommands) == 57, "the core command table has 57 rows");

bool IsBuilt(const CoreCommand &row)
{
    return row.objProc != nullptr || row.initProc != nullptr;
}

/* Saves the interpreter's own command of that name when it is a plain one. */
void SaveOwnCommand(Tcl_Interp *interp, const char *name, ZqMainInfo *mainPtr)
{
    Tcl_CmdInfo info;
    if (!Tcl_GetCommandInfo(interp, name, &info) || !info.isNativeObjectProc
	    || info.deleteProc != nullptr) {
	return;
    }
    if (info.isNativeObjectProc == 2 && info.objClientData2 == nullptr) {
	mainPtr->savedUpdateProc2 = info.objProc2;
    } else if (info.objClientData == nullptr) {
	mainPtr->savedUpdateProc = info.objProc;
    }
}

int ZqDeadAppCmd(void *, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const objv[])
{
    Tcl_SetObjResult(interp, Tcl_ObjPrintf(
	    "cannot invoke \"%s\" command: application has been destroyed",
	    Tcl_GetString(objv[0])));
    return TCL_ERROR;
}

} // namespace

void ZqCreateCoreCommands(Tcl_Interp *interp, ZqMainInfo *mainPtr)
{
    bool isSafe = Tcl_IsSafe(interp);
    for (const CoreCommand &row : coreCommands) {
	if (!IsBuilt(row)) {
	    continue;
	}
	void *clientData = (row.flags & kPassMain) ? mainPtr->winPtr : nullptr;
	if (row.flags & kSavePrevious) {
	    SaveOwnCommand(interp, row.name, mainPtr);
	}
	if (row.flags & kInitializer) {
	    row.initProc(interp, clientData);
	} else {
	    Tcl_CreateObjCommand2(interp, row.name, row.objProc, clientData, nullptr);
	}
	if (isSafe && !(row.flags & kSafe)) {
	    Tcl_HideCommand(interp, row.name, row.name);
	}
    }
}

void ZqDeleteCoreCommands(Tcl_Interp *interp, ZqMainInfo *mainPtr)
{
    for (const CoreCommand &row : coreCommands) {
	if (row.flags & kSavePrevious) {
	    if (mainPtr->savedUpdateProc2) {
		Tcl_CreateObjCommand2(interp, row.name, mainPtr->savedUpdateProc2,
			nullptr, nullptr);
	    } else if (mainPtr->savedUpdateProc) {
		Tcl_CreateObjCommand(interp, row.name, mainPtr->savedUpdateProc,
			nullptr, nullptr);
	    }
	    continue;
	}
	Tcl_CreateObjCommand2(interp, row.name, ZqDeadAppCmd, nullptr, nullptr);
    }
    Tcl_CreateObjCommand2(interp, "send", ZqDeadAppCmd, nullptr, nullptr);
}
