/*
 * commands.cc --
 *
 *	The core command table and its registration for a new application.
 *	A row whose procedure is not built yet is skipped at registration;
 *	at tear-down every name of the table is replaced.
 */

#include "commands.h"
#include "geometry.h"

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
    {"bell",		nullptr, nullptr, kPassMain},
    {"bind",		nullptr, nullptr, kSafe | kPassMain},
    {"bindtags",	nullptr, nullptr, kSafe | kPassMain},
    {"clipboard",	nullptr, nullptr, kPassMain},
    {"destroy",		nullptr, nullptr, kSafe | kPassMain},
    {"event",		nullptr, nullptr, kSafe | kPassMain},
    {"focus",		nullptr, nullptr, kSafe | kPassMain},
    {"font",		nullptr, nullptr, kSafe | kPassMain},
    {"grab",		nullptr, nullptr, kPassMain},
    {"grid",		ZqGridCmd, nullptr, kSafe | kPassMain},
    {"image",		nullptr, nullptr, kSafe | kPassMain},
    {"lower",		nullptr, nullptr, kSafe | kPassMain},
    {"option",		nullptr, nullptr, kSafe | kPassMain},
    {"pack",		ZqPackCmd, nullptr, kSafe | kPassMain},
    {"place",		ZqPlaceCmd, nullptr, kSafe | kPassMain},
    {"raise",		nullptr, nullptr, kSafe | kPassMain},
    {"selection",	nullptr, nullptr, kPassMain},
    {"zq",		nullptr, nullptr, kSafe | kPassMain | kInitializer},
    {"zqwait",		nullptr, nullptr, kSafe | kPassMain},
    {"update",		nullptr, nullptr, kSafe | kPassMain | kSavePrevious},
    {"winfo",		nullptr, nullptr, kSafe | kPassMain},
    {"wm",		nullptr, nullptr, kPassMain},
    {"button",		nullptr, nullptr, kSafe},
    {"canvas",		nullptr, nullptr, kSafe | kPassMain},
    {"checkbutton",	nullptr, nullptr, kSafe},
    {"entry",		nullptr, nullptr, kSafe},
    {"frame",		nullptr, nullptr, kSafe},
    {"label",		nullptr, nullptr, kSafe},
    {"labelframe",	nullptr, nullptr, kSafe},
    {"listbox",		nullptr, nullptr, kSafe},
    {"menu",		nullptr, nullptr, kPassMain},
    {"menubutton",	nullptr, nullptr, kSafe},
    {"message",		nullptr, nullptr, kSafe},
    {"panedwindow",	nullptr, nullptr, kSafe},
    {"radiobutton",	nullptr, nullptr, kSafe},
    {"scale",		nullptr, nullptr, kSafe},
    {"scrollbar",	nullptr, nullptr, kSafe | kPassMain},
    {"spinbox",		nullptr, nullptr, kSafe},
    {"text",		nullptr, nullptr, kSafe | kPassMain},
    {"toplevel",	nullptr, nullptr, 0},
    {"::zq::button",	nullptr, nullptr, kSafe},
    {"::zq::canvas",	nullptr, nullptr, kSafe | kPassMain},
    {"::zq::checkbutton", nullptr, nullptr, kSafe},
    {"::zq::entry",	nullptr, nullptr, kSafe},
    {"::zq::frame",	nullptr, nullptr, kSafe},
    {"::zq::label",	nullptr, nullptr, kSafe},
    {"::zq::labelframe", nullptr, nullptr, kSafe},
    {"::zq::listbox",	nullptr, nullptr, kSafe},
    {"::zq::menubutton", nullptr, nullptr, kSafe},
    {"::zq::message",	nullptr, nullptr, kSafe},
    {"::zq::panedwindow", nullptr, nullptr, kSafe},
    {"::zq::radiobutton", nullptr, nullptr, kSafe},
    {"::zq::scale",	nullptr, nullptr, kSafe},
    {"::zq::scrollbar",	nullptr, nullptr, kSafe | kPassMain},
    {"::zq::spinbox",	nullptr, nullptr, kSafe},
    {"::zq::text",	nullptr, nullptr, kSafe | kPassMain},
    {"::zq::toplevel",	nullptr, nullptr, 0},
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
