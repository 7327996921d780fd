/*
 * commands.cc --
 *
 *	The core's own command rows and the registration of every module's
 *	rows for a new application; at tear-down every name is replaced, and
 *	the commands that take the main window, renamed or hidden ones too,
 *	only report that the application has been destroyed.
 */

#include "commands.h"
#include "modules.h"
#include "geometry.h"

#include "bind.h"
#include "errors.h"
#include "option_db.h"
#include "preserve.h"
#include "record_command.h"
#include "focus.h"
#include "window_cmds.h"
#include "value_objs.h"
#include "widget_utils.h"
#include "views.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr unsigned kSafe = ZQ_CMD_SAFE;
constexpr unsigned kPassMain = ZQ_CMD_PASS_MAIN;

/* The core's own commands, in their fixed order. */
const ZqCommandRow coreCommands[] = {
	{"bell", ZqBellObjCmd, nullptr, kPassMain},
	{"bind", ZqBindCmd, nullptr, kSafe | kPassMain},
	{"bindtags", ZqBindtagsCmd, nullptr, kSafe | kPassMain},
	{"destroy", ZqDestroyObjCmd, nullptr, kSafe | kPassMain},
	{"event", ZqEventCmd, nullptr, kSafe | kPassMain},
	{"focus", ZqFocusObjCmd, nullptr, kSafe | kPassMain},
	{"grab", ZqGrabObjCmd, nullptr, kPassMain},
	{"grid", ZqGridCmd, nullptr, kSafe | kPassMain},
	{"lower", ZqLowerObjCmd, nullptr, kSafe | kPassMain},
	{"option", ZqOptionCmd, nullptr, kSafe | kPassMain},
	{"pack", ZqPackCmd, nullptr, kSafe | kPassMain},
	{"place", ZqPlaceCmd, nullptr, kSafe | kPassMain},
	{"raise", ZqRaiseObjCmd, nullptr, kSafe | kPassMain},
	{"zq", nullptr, ZqInitZqEnsemble, kSafe | kPassMain | ZQ_CMD_INITIALIZER},
	{"zqwait", ZqWaitObjCmd, nullptr, kSafe | kPassMain},
	{"update", ZqUpdateObjCmd, nullptr, kSafe | kPassMain | ZQ_CMD_SAVE_PREVIOUS},
	{"winfo", ZqWinfoObjCmd, nullptr, kSafe | kPassMain},
};

/* The core's own object types ("mm", "pixel", "statekey", "window"). */
const Tcl_ObjType *const coreObjTypes[] = {
	&zqMMObjType,
	&zqPixelObjType,
	&zqStateKeyObjType,
	&zqWindowObjType,
};

/* One command to create: a row, under its own name or as ::zq::NAME. */
struct CommandName {
    const ZqCommandRow *row;
    std::string name;
};

/*
 * Every module's commands in creation order: the plain commands module by
 * module, then the widget classes sorted by name, then their ::zq:: aliases.
 */
const std::vector<CommandName> &AllCommands()
{
    static const std::vector<CommandName> all = [] {
	std::vector<CommandName> plain;
	std::vector<const ZqCommandRow *> classes;
	for (std::size_t m = 0; m < zqModuleCount; m++) {
	    const ZqModule *module = zqModules[m];
	    for (std::size_t i = 0; i < module->numCommands; i++) {
		const ZqCommandRow &row = module->commands[i];
		if (row.flags & ZQ_CMD_CLASS) {
		    classes.push_back(&row);
		} else {
		    plain.push_back({&row, row.name});
		}
	    }
	}
	std::stable_sort(classes.begin(), classes.end(),
		[](const ZqCommandRow *a, const ZqCommandRow *b) {
		    return std::strcmp(a->name, b->name) < 0;
		});
	for (const ZqCommandRow *row : classes) {
	    plain.push_back({row, row->name});
	}
	for (const ZqCommandRow *row : classes) {
	    if (row->flags & ZQ_CMD_ALIAS) {
		plain.push_back({row, std::string("::zq::") + row->name});
	    }
	}
	return plain;
    }();
    return all;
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

} // namespace

/*
 * The commands of an application whose procedures take its main window.
 * Each is made with a record of its own, so that the command, under
 * whatever name a script renamed it to (or hidden), finds out that its
 * application is gone instead of reaching a freed main window.
 */
struct ZqCoreCommand {
    Tcl_ObjCmdProc2 *objProc;
    ZqMainInfo *app; /* null once the application is gone */
};

struct ZqCoreCommandList {
    std::vector<ZqCoreCommand *> commands; /* null where the command was deleted */
};

namespace {

int DeadAppCmd(void *, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const objv[]);

int CoreCommandProc(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    auto *command = static_cast<ZqCoreCommand *>(clientData);
    if (command->app == nullptr) {
	return DeadAppCmd(nullptr, interp, objc, objv);
    }
    return command->objProc(command->app->winPtr, interp, objc, objv);
}

void CoreCommandDeleted(void *clientData)
{
    auto *command = static_cast<ZqCoreCommand *>(clientData);
    if (command->app) {
	auto &list = command->app->coreCommands->commands;
	std::replace(list.begin(), list.end(), command, static_cast<ZqCoreCommand *>(nullptr));
    }
    delete command;
}

/* Makes a command that takes the main window; its record joins the application's list. */
void CreateMainWindowCommand(Tcl_Interp *interp, const char *name, Tcl_ObjCmdProc2 *objProc,
	ZqMainInfo *mainPtr)
{
    if (mainPtr->coreCommands == nullptr) {
	mainPtr->coreCommands = new ZqCoreCommandList;
    }
    auto *command = new ZqCoreCommand{objProc, mainPtr};
    mainPtr->coreCommands->commands.push_back(command);
    Tcl_CreateObjCommand2(interp, name, CoreCommandProc, command, CoreCommandDeleted);
}

/*
 * Takes a command that is not safe out of a safe interpreter's reach. Only
 * global commands can be hidden; a ::zq:: alias is deleted instead (its
 * plain name stays hidden for the parent).
 */
void HideUnsafeCommand(Tcl_Interp *interp, const char *name)
{
    if (std::strstr(name, "::") != nullptr) {
	Tcl_DeleteCommand(interp, name);
    } else {
	Tcl_HideCommand(interp, name, name);
    }
}

int DeadAppCmd(void *, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const objv[])
{
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("cannot invoke \"%s\" command: application has been destroyed", Tcl_GetString(objv[0])));
    return TCL_ERROR;
}

} // namespace

namespace {

/*
 * Every name a new application makes a command of: the table's, send, the
 * zq ensemble's subcommands and ::zq::build-info.
 */
std::vector<std::string> ApplicationCommandNames(Tcl_Interp *interp)
{
    std::vector<std::string> names;
    for (const CommandName &command : AllCommands()) {
	names.push_back(command.name);
    }
    names.push_back("send");
    ZqAddZqEnsembleNames(interp, names);
    names.push_back("::zq::build-info");
    return names;
}

/*
 * A delete trace may make a name cleared before again: the names are gone
 * through until a pass finds none of them taken (so ran no script), at
 * most this many times.
 */
constexpr int kMaxClearPasses = 16;

} // namespace

bool ZqClearCoreCommandNames(Tcl_Interp *interp, ZqMainInfo *mainPtr)
{
    for (const CommandName &command : AllCommands()) {
	if (command.row->flags & ZQ_CMD_SAVE_PREVIOUS) {
	    SaveOwnCommand(interp, command.name.c_str(), mainPtr);
	}
    }
    const std::vector<std::string> names = ApplicationCommandNames(interp);
    for (int pass = 0; pass < kMaxClearPasses; pass++) {
	bool found = false;
	for (const std::string &name : names) {
	    if (Tcl_FindCommand(interp, name.c_str(), nullptr, TCL_GLOBAL_ONLY) == nullptr) {
		continue;
	    }
	    found = true;
	    if (!ZqClearCommandName(interp, name.c_str(), nullptr)) {
		return false;
	    }
	}
	if (!found) {
	    return true;
	}
    }
    ZqSetError(interp, {"ZQ", "COMMAND", "BUSY"},
	    "cannot create the application's commands: their delete traces make them again");
    return false;
}

void ZqCreateCoreCommands(Tcl_Interp *interp, ZqMainInfo *mainPtr)
{
    /* A deleted interpreter refuses new commands (and Tcl would leak each
     * refused one's record): its application only waits to be taken down. */
    if (Tcl_InterpDeleted(interp)) {
	return;
    }
    bool isSafe = Tcl_IsSafe(interp);
    for (const CommandName &command : AllCommands()) {
	const ZqCommandRow &row = *command.row;
	const char *name = command.name.c_str();
	void *clientData = (row.flags & ZQ_CMD_PASS_MAIN) ? mainPtr->winPtr : nullptr;
	if (row.flags & ZQ_CMD_INITIALIZER) {
	    row.initProc(interp, clientData);
	} else if (row.flags & ZQ_CMD_PASS_MAIN) {
	    CreateMainWindowCommand(interp, name, row.objProc, mainPtr);
	} else {
	    Tcl_CreateObjCommand2(interp, name, row.objProc, nullptr, nullptr);
	}
	if (isSafe && !(row.flags & ZQ_CMD_SAFE)) {
	    HideUnsafeCommand(interp, name);
	}
    }
}

bool ZqIsCoreCommand(Tcl_Interp *interp, const char *name, Tcl_ObjCmdProc2 *objProc)
{
    Tcl_CmdInfo info;
    if (!Tcl_GetCommandInfo(interp, name, &info) || info.isNativeObjectProc != 2) {
	return false;
    }
    if (info.objProc2 == CoreCommandProc) {
	return static_cast<ZqCoreCommand *>(info.objClientData2)->objProc == objProc;
    }
    return info.objProc2 == objProc;
}

void ZqForgetCoreCommands(ZqMainInfo *mainPtr)
{
    if (ZqCoreCommandList *list = mainPtr->coreCommands) {
	mainPtr->coreCommands = nullptr;
	for (ZqCoreCommand *command : list->commands) {
	    if (command) {
		command->app = nullptr;
	    }
	}
	delete list;
    }
}

int ZqApplicationGoneError(Tcl_Interp *interp, Tcl_Obj *command)
{
    ZqSetError(interp, {"ZQ", "APPLICATION_GONE"},
	    "cannot invoke \"%s\" command: application has been destroyed",
	    Tcl_GetString(command));
    return TCL_ERROR;
}

int ZqWidgetGoneError(Tcl_Interp *interp, const char *pathName)
{
    ZqSetError(interp, {"ZQ", "APPLICATION_GONE"}, "unable to create widget \"%s\"", pathName);
    return TCL_ERROR;
}

namespace {

/* Gives update back the interpreter's own procedure, if it had one. */
void RestoreOwnCommand(Tcl_Interp *interp, const char *name, Tcl_ObjCmdProc2 *proc2,
	Tcl_ObjCmdProc *proc)
{
    if (proc2) {
	ZqCreatePlainCommand(interp, name, proc2);
    } else if (proc && ZqClearCommandName(interp, name, nullptr)) {
	Tcl_CreateObjCommand(interp, name, proc, nullptr, nullptr);
    }
}

} // namespace

void ZqDeleteCoreCommands(Tcl_Interp *interp, ZqMainInfo *mainPtr)
{
    ZqForgetCoreCommands(mainPtr);
    /* The delete traces of the commands replaced run scripts, which reach
     * nothing of the application any more; only the saved procedures and
     * the interpreter (held) are read after them. */
    Tcl_ObjCmdProc2 *update2 = mainPtr->savedUpdateProc2;
    Tcl_ObjCmdProc *update = mainPtr->savedUpdateProc;
    ZqInterpHold hold(interp);
    for (const CommandName &command : AllCommands()) {
	if (Tcl_InterpDeleted(interp)) {
	    return;
	}
	const char *name = command.name.c_str();
	if (command.row->flags & ZQ_CMD_SAVE_PREVIOUS) {
	    RestoreOwnCommand(interp, name, update2, update);
	} else {
	    ZqCreatePlainCommand(interp, name, DeadAppCmd);
	}
    }
    ZqCreatePlainCommand(interp, "send", DeadAppCmd);
}

const ZqModule zqCoreModule = {
	.name = "core",
	.commands = coreCommands,
	.numCommands = std::size(coreCommands),
	.objTypes = coreObjTypes,
	.numObjTypes = std::size(coreObjTypes),
};
