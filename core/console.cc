/*
 * console.cc --
 *
 *	Console channels and the console interpreter: the standard channels
 *	of a thread can be replaced by channels that hand their output to a
 *	second interpreter running the script library's console.tcl, which
 *	evaluates typed commands back in the application through consoleinterp.
 */

#include "views.h"

#include "errors.h"
#include "obj_ref.h"
#include "record_command.h"
#include "script_guard.h"
#include "preserve.h"

#include <cerrno>
#include <cstring>
#include <initializer_list>

namespace {

/*
 * Shared by a console's channels, its commands and its handlers; freed
 * when the last of them lets go.
 */
struct ConsoleInfo {
    Tcl_Interp *consoleInterp; /* null once deleted */
    Tcl_Interp *interp;	       /* the application; null once detached */
    Tcl_WideInt refCount;
    Tcl_Command command; /* "console" in the application; null once deleted */
};

/* One console channel: its console and its role (TCL_STDIN/OUT/ERR). */
struct ChannelData {
    ConsoleInfo *info;
    int type;
};

struct ThreadData {
    int channelsMade;
};
Tcl_ThreadDataKey dataKey;

ConsoleInfo *NewInfo()
{
    return new ConsoleInfo{nullptr, nullptr, 0, nullptr};
}

void Hold(ConsoleInfo *info)
{
    info->refCount++;
}

void Drop(ConsoleInfo *info)
{
    if (--info->refCount <= 0) {
	delete info;
    }
}

bool Live(Tcl_Interp *interp)
{
    return interp != nullptr && !Tcl_InterpDeleted(interp);
}

int ConsoleInput(void *, char *, int, int *)
{
    return 0;
}

/* Hands the bytes to zq::ConsoleOutput in the console interpreter. */
int ConsoleOutput(void *instanceData, const char *buf, int toWrite, int *errorCodePtr)
{
    auto *data = static_cast<ChannelData *>(instanceData);
    *errorCodePtr = 0;
    Tcl_SetErrno(0);
    Tcl_Interp *consoleInterp = data->info->consoleInterp;
    if (Live(consoleInterp)) {
	Tcl_Encoding utf8 = Tcl_GetEncoding(nullptr, "utf-8");
	Tcl_DString text;
	Tcl_ExternalToUtfDString(utf8, buf, toWrite, &text);
	Tcl_FreeEncoding(utf8);
	ZqObjRef cmd(Tcl_NewListObj(0, nullptr));
	Tcl_ListObjAppendElement(nullptr, cmd.get(), Tcl_NewStringObj("zq::ConsoleOutput", -1));
	Tcl_ListObjAppendElement(nullptr, cmd.get(),
		Tcl_NewStringObj(data->type == TCL_STDERR ? "stderr" : "stdout", -1));
	Tcl_ListObjAppendElement(nullptr, cmd.get(), Tcl_DStringToObj(&text));
	ZqScriptGuard(consoleInterp).Eval(cmd.get());
    }
    return toWrite;
}

void ConsoleWatch(void *, int)
{
}

int ConsoleHandle(void *, int, void **)
{
    return TCL_ERROR;
}

/* Closes a channel (both sides only: a half close is refused). */
int ConsoleClose2(void *instanceData, Tcl_Interp *, int flags)
{
    if (flags & (TCL_CLOSE_READ | TCL_CLOSE_WRITE)) {
	return EINVAL;
    }
    auto *data = static_cast<ChannelData *>(instanceData);
    Drop(data->info);
    delete data;
    return 0;
}

const Tcl_ChannelType consoleChannelType = {
	"console",
	TCL_CHANNEL_VERSION_5,
	nullptr, /* close: unused */
	ConsoleInput,
	ConsoleOutput,
	nullptr, /* seek: unused */
	nullptr, /* set option */
	nullptr, /* get option */
	ConsoleWatch,
	ConsoleHandle,
	ConsoleClose2,
	nullptr, /* block mode */
	nullptr, /* flush */
	nullptr, /* handler */
	nullptr, /* wide seek */
	nullptr, /* thread action */
	nullptr, /* truncate */
};

const int standardTypes[] = {TCL_STDIN, TCL_STDOUT, TCL_STDERR};

/* The console channel data of a standard channel, or null for another type. */
ChannelData *ConsoleChannelData(int type)
{
    Tcl_Channel channel = Tcl_GetStdChannel(type);
    if (channel == nullptr || Tcl_GetChannelType(channel) != &consoleChannelType) {
	return nullptr;
    }
    return static_cast<ChannelData *>(Tcl_GetChannelInstanceData(channel));
}

/*
 * The record the new console uses: that of the first console standard
 * channel, or a new one when there is none or it has its interpreter
 * already (then every console standard channel moves to the new record).
 */
ConsoleInfo *ConsoleRecordForNewWindow()
{
    ConsoleInfo *info = nullptr;
    for (int type : standardTypes) {
	if (ChannelData *data = ConsoleChannelData(type)) {
	    info = data->info;
	    break;
	}
    }
    if (info == nullptr) {
	return NewInfo();
    }
    if (info->consoleInterp == nullptr) {
	return info;
    }
    ConsoleInfo *fresh = NewInfo();
    for (int type : standardTypes) {
	if (ChannelData *data = ConsoleChannelData(type)) {
	    Drop(data->info);
	    data->info = fresh;
	    Hold(fresh);
	}
    }
    return fresh;
}

void DeleteConsoleInterpAtExit(void *clientData)
{
    auto *consoleInterp = static_cast<Tcl_Interp *>(clientData);
    if (!Tcl_InterpDeleted(consoleInterp)) {
	Tcl_DeleteInterp(consoleInterp);
    }
}

/*
 * The console interpreter is being deleted: the record forgets it, and the
 * thread-exit handler that would delete it again goes.
 */
void ConsoleInterpDeleted(void *clientData, Tcl_Interp *consoleInterp)
{
    auto *info = static_cast<ConsoleInfo *>(clientData);
    Tcl_DeleteThreadExitHandler(DeleteConsoleInterpAtExit, consoleInterp);
    if (info->consoleInterp == consoleInterp) {
	info->consoleInterp = nullptr;
    }
    Drop(info);
}

/* The console command went (with its application): the console goes too. */
void ConsoleCmdDeleted(void *clientData)
{
    auto *info = static_cast<ConsoleInfo *>(clientData);
    info->command = nullptr;
    info->interp = nullptr;
    if (Live(info->consoleInterp)) {
	Tcl_DeleteInterp(info->consoleInterp);
    }
    Drop(info);
}

/* The application's main window died: the console script is told to exit. */
void ConsoleEventProc(void *clientData, XEvent *eventPtr)
{
    if (eventPtr->type != DestroyNotify) {
	return;
    }
    auto *info = static_cast<ConsoleInfo *>(clientData);
    Tcl_Interp *consoleInterp = info->consoleInterp;
    if (Live(consoleInterp)) {
	ZqScriptGuard(consoleInterp).Eval("zq::ConsoleExit");
    }
    Drop(info);
}

/*
 * Evaluates the script at global level in the other interpreter (held
 * meanwhile) and makes its return options and result interp's own.
 */
int EvalElsewhere(Tcl_Interp *interp, Tcl_Interp *other, Tcl_Obj *script)
{
    ZqScriptGuard guard(other);
    int code = guard.Eval(script);
    ZqObjRef result(Tcl_GetObjResult(other));
    ZqObjRef options(Tcl_GetReturnOptions(other, code));
    Tcl_ResetResult(interp);
    code = Tcl_SetReturnOptions(interp, options.get());
    Tcl_SetObjResult(interp, result.get());
    return code;
}

struct Subcommand {
    const char *name;
};
const Subcommand consoleSubcommands[] = {{"eval"}, {"hide"}, {"show"}, {"title"}, {nullptr}};
enum {
    CON_EVAL,
    CON_HIDE,
    CON_SHOW,
    CON_TITLE
};

/* The script a console subcommand runs, or null after a wrong count. */
Tcl_Obj *ConsoleScript(Tcl_Interp *interp, int index, Tcl_Size objc, Tcl_Obj *const objv[])
{
    switch (index) {
    case CON_EVAL:
	if (objc != 3) {
	    Tcl_WrongNumArgs(interp, 2, objv, "script");
	    return nullptr;
	}
	return objv[2];
    case CON_HIDE:
    case CON_SHOW:
	if (objc != 2) {
	    Tcl_WrongNumArgs(interp, 2, objv, nullptr);
	    return nullptr;
	}
	return Tcl_NewStringObj(index == CON_HIDE ? "wm withdraw ." : "wm deiconify .", -1);
    default: {
	if (objc > 3) {
	    Tcl_WrongNumArgs(interp, 2, objv, "?title?");
	    return nullptr;
	}
	/* "wm title ." and the title as a list element. */
	Tcl_Obj *script = Tcl_NewListObj(0, nullptr);
	for (const char *word : {"wm", "title", "."}) {
	    Tcl_ListObjAppendElement(nullptr, script, Tcl_NewStringObj(word, -1));
	}
	if (objc == 3) {
	    Tcl_ListObjAppendElement(nullptr, script, objv[2]);
	}
	return script;
    }
    }
}

/* console option ?arg? */
int ConsoleObjCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "option ?arg?");
	return TCL_ERROR;
    }
    int index = 0;
    if (Tcl_GetIndexFromObjStruct(interp, objv[1], consoleSubcommands, sizeof(Subcommand),
		"option", 0, &index)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_Obj *script = ConsoleScript(interp, index, objc, objv);
    if (script == nullptr) {
	return TCL_ERROR;
    }
    ZqObjRef hold(script);
    auto *info = static_cast<ConsoleInfo *>(clientData);
    if (!Live(info->consoleInterp)) {
	ZqSetError(interp, {"ZQ", "CONSOLE", "NONE"}, "no active console interp");
	return TCL_ERROR;
    }
    return EvalElsewhere(interp, info->consoleInterp, script);
}

const Subcommand interpSubcommands[] = {{"eval"}, {"record"}, {nullptr}};

/* consoleinterp option arg (in the console interpreter) */
int InterpreterObjCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "option arg");
	return TCL_ERROR;
    }
    int index = 0;
    if (Tcl_GetIndexFromObjStruct(interp, objv[1], interpSubcommands, sizeof(Subcommand),
		"option", 0, &index)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "script");
	return TCL_ERROR;
    }
    auto *info = static_cast<ConsoleInfo *>(clientData);
    Tcl_Interp *app = info->interp;
    if (!Live(app)) {
	ZqSetError(interp, {"ZQ", "CONSOLE", "NO_INTERP"}, "no active parent interp");
	return TCL_ERROR;
    }
    if (index == 0) {
	return EvalElsewhere(interp, app, objv[2]);
    }
    ZqPreserved keep(app);
    Tcl_RecordAndEvalObj(app, objv[2], TCL_EVAL_GLOBAL);
    Tcl_SetObjResult(interp, Tcl_GetObjResult(app));
    return TCL_OK;
}

/*
 * Makes "console" in the application, holding the record for it. The delete
 * traces of a command of that name run first, before the command holds
 * anything. False, with the error, when the application went meanwhile.
 */
bool MakeConsoleCommand(Tcl_Interp *interp, ConsoleInfo *info)
{
    if (!ZqClearCommandName(interp, "console", nullptr)) {
	return false;
    }
    Hold(info);
    info->command = Tcl_CreateObjCommand2(interp, "console", ConsoleObjCmd, info,
	    ConsoleCmdDeleted);
    return true;
}

/* Tcl_Init and Zq_Init in the new console interpreter; the error copied over. */
int InitConsoleInterp(Tcl_Interp *interp, Tcl_Interp *consoleInterp)
{
    if (Tcl_Init(consoleInterp) == TCL_OK && Zq_Init(consoleInterp) == TCL_OK) {
	return TCL_OK;
    }
    Tcl_SetObjResult(interp, Tcl_GetObjResult(consoleInterp));
    return TCL_ERROR;
}

/*
 * Ties the new console interpreter to the application (the commands of
 * each, the main window's handler) and runs console.tcl; its error is
 * copied over, and what was made for the application is taken back.
 */
int StartConsole(Tcl_Interp *interp, Tcl_Interp *consoleInterp)
{
    ConsoleInfo *info = ConsoleRecordForNewWindow();
    info->consoleInterp = consoleInterp;
    info->interp = interp;
    Tcl_CallWhenDeleted(consoleInterp, ConsoleInterpDeleted, info);
    Hold(info);
    Tcl_CreateThreadExitHandler(DeleteConsoleInterpAtExit, consoleInterp);
    if (!MakeConsoleCommand(interp, info)) {
	return TCL_ERROR;
    }
    ZqCreatePlainCommand(consoleInterp, "consoleinterp", InterpreterObjCmd, info);
    Zq_Window *mainWin = Zq_MainWindow(interp);
    Tcl_ResetResult(interp);
    if (mainWin != nullptr) {
	Zq_CreateEventHandler(mainWin, StructureNotifyMask, ConsoleEventProc, info);
	Hold(info);
    }
    /* console.tcl reaches the application through consoleinterp: it may
     * destroy the main window, whose handler then let go of the record. */
    ZqPreserved keepMain(mainWin);
    int code = ZqScriptGuard(consoleInterp).Eval("source $zq_library/console.tcl");
    if (code != TCL_ERROR) {
	return TCL_OK;
    }
    Tcl_SetReturnOptions(interp, Tcl_GetReturnOptions(consoleInterp, code));
    Tcl_SetObjResult(interp, Tcl_GetObjResult(consoleInterp));
    if (mainWin != nullptr && !(mainWin->flags & ZQ_ALREADY_DEAD)) {
	Zq_DeleteEventHandler(mainWin, StructureNotifyMask, ConsoleEventProc, info);
	Drop(info);
    }
    if (Tcl_Command command = info->command) {
	info->command = nullptr;
	Tcl_DeleteCommandFromToken(interp, command);
    }
    return TCL_ERROR;
}

} // namespace

extern "C" {

void Zq_InitConsoleChannels(Tcl_Interp *interp)
{
    if (Tcl_InitStubs(interp, "9.0", 0) == nullptr) {
	return;
    }
    auto *tsd = static_cast<ThreadData *>(Tcl_GetThreadData(&dataKey, sizeof(ThreadData)));
    if (tsd->channelsMade) {
	return;
    }
    tsd->channelsMade = 1;
    ConsoleInfo *info = NewInfo();
    static const char *const names[] = {"console0", "console1", "console2"};
    for (int i = 0; i < 3; i++) {
	auto *data = new ChannelData{info, standardTypes[i]};
	Hold(info);
	Tcl_Channel channel = Tcl_CreateChannel(&consoleChannelType, names[i], data,
		i == 0 ? TCL_READABLE : TCL_WRITABLE);
	Tcl_SetChannelOption(nullptr, channel, "-translation", "lf");
	Tcl_SetChannelOption(nullptr, channel, "-buffering", "none");
	Tcl_SetChannelOption(nullptr, channel, "-encoding", "utf-8");
	Tcl_SetStdChannel(channel, standardTypes[i]);
	Tcl_RegisterChannel(nullptr, channel);
    }
}

int Zq_CreateConsoleWindow(Tcl_Interp *interp)
{
    Tcl_Interp *consoleInterp = Tcl_CreateInterp();
    /* Held to the end, so that they may be asked whether they were deleted:
     * the delete trace of a console command taken back may delete the
     * application's interpreter. */
    ZqPreserved keep(consoleInterp), keepApp(interp);
    if (InitConsoleInterp(interp, consoleInterp) == TCL_OK
	    && StartConsole(interp, consoleInterp) == TCL_OK) {
	return TCL_OK;
    }
    Tcl_AddErrorInfo(interp, "\n    (creating console window)");
    if (!Tcl_InterpDeleted(consoleInterp)) {
	Tcl_DeleteInterp(consoleInterp);
    }
    return TCL_ERROR;
}

} // extern "C"
