/*
 * main.cc --
 *
 *	The whole life of a windowing program: Zq_MainEx sets the standard
 *	variables, runs the application's initialization, then evaluates a
 *	startup script or reads commands from standard input while the event
 *	loop keeps the windows alive, and ends the process. Zq_MainLoop is
 *	the event loop itself.
 */

#include "window.h"

#include "obj_ref.h"
#include "script_guard.h"

#include <cstring>
#include <unistd.h>

namespace {

/* State of the interactive command reader, alive for the whole run. */
struct ZqStdinState {
    Tcl_Interp *interp;
    Tcl_Channel input;
    Tcl_DString command;
    Tcl_DString line;
    bool tty;
    bool partial;
};

void ZqMainStdinReady(void *clientData, int mask);

/* A string of the process arguments, converted from the system encoding. */
class ExternalString {
public:
    explicit ExternalString(const char *text)
    {
	Tcl_ExternalToUtfDString(nullptr, text, -1, &ds_);
    }
    ~ExternalString() { Tcl_DStringFree(&ds_); }
    ExternalString(const ExternalString &) = delete;
    ExternalString &operator=(const ExternalString &) = delete;
    const char *c_str() { return Tcl_DStringValue(&ds_); }
    Tcl_Obj *obj() { return Tcl_NewStringObj(Tcl_DStringValue(&ds_), Tcl_DStringLength(&ds_)); }

private:
    Tcl_DString ds_;
};

/*
 * Writes to a standard channel (TCL_STDOUT, TCL_STDERR) as it is now: a
 * channel a script made runs its handler, which may close or replace it,
 * so each write takes the channel anew. False when the write failed.
 */
bool WriteStd(int type, const char *text, Tcl_Size length = -1)
{
    Tcl_Channel channel = Tcl_GetStdChannel(type);
    return channel != nullptr && Tcl_WriteChars(channel, text, length) >= 0;
}

/* Writes a text and "\n"; a failed write gets the note added first. */
void WriteWithNote(int type, Tcl_Obj *text, const char *note)
{
    ZqObjRef hold(text);
    Tcl_Channel channel = Tcl_GetStdChannel(type);
    if (channel != nullptr && Tcl_WriteObj(channel, text) < 0) {
	WriteStd(type, note);
    }
    WriteStd(type, "\n", 1);
}

void WriteError(Tcl_Interp *interp)
{
    if (Tcl_GetStdChannel(TCL_STDERR) != nullptr) {
	WriteWithNote(TCL_STDERR, Tcl_GetObjResult(interp), "\n\t(encoding error in stderr)");
    }
}

void ZqMainPrompt(Tcl_Interp *interp, ZqStdinState *state)
{
    ZqScriptGuard guard(interp);
    Tcl_Obj *prompt = guard.GetVar(state->partial ? "tcl_prompt2" : "tcl_prompt1");
    bool done = false;
    if (prompt != nullptr) {
	if (guard.Eval(prompt) == TCL_OK) {
	    done = true;
	} else {
	    Tcl_AddErrorInfo(interp, "\n    (script that generates prompt)");
	    WriteError(interp);
	}
    }
    /* Taken after the prompt's script, which may have closed or replaced it. */
    if (!done && !state->partial) {
	WriteStd(TCL_STDOUT, "% ", 2);
    }
    if (Tcl_Channel out = Tcl_GetStdChannel(TCL_STDOUT)) {
	Tcl_Flush(out);
    }
}

void EvaluateCommand(ZqStdinState *state)
{
    Tcl_Interp *interp = state->interp;
    Tcl_CreateChannelHandler(state->input, 0, ZqMainStdinReady, state);
    int code = Tcl_RecordAndEval(interp, Tcl_DStringValue(&state->command),
	    TCL_EVAL_GLOBAL);

    state->input = Tcl_GetStdChannel(TCL_STDIN);
    if (state->input != nullptr) {
	Tcl_CreateChannelHandler(state->input, TCL_READABLE, ZqMainStdinReady, state);
    }
    Tcl_DStringFree(&state->command);

    if (code != TCL_OK) {
	WriteError(interp);
	return;
    }
    Tcl_Obj *result = Tcl_GetObjResult(interp);
    Tcl_Size length = 0;
    Tcl_GetStringFromObj(result, &length);
    if (state->tty && length > 0 && Tcl_GetStdChannel(TCL_STDOUT) != nullptr) {
	WriteWithNote(TCL_STDOUT, result, "\n\t(encoding error in stdout)");
    }
}

void ZqMainStdinReady(void *clientData, int)
{
    auto *state = static_cast<ZqStdinState *>(clientData);
    Tcl_Interp *interp = state->interp;

    Tcl_Size count = Tcl_Gets(state->input, &state->line);
    if (count < 0) {
	if (!state->partial) {
	    if (state->tty) {
		Tcl_Exit(0);
	    }
	    Tcl_DeleteChannelHandler(state->input, ZqMainStdinReady, state);
	    return;
	}
	/*
	 * End of file inside an incomplete command: a channel at end of file
	 * stays readable, so report the command instead of waiting for a
	 * completion that cannot come, then end as for a plain end of file.
	 */
	WriteStd(TCL_STDERR, "incomplete command at end of input: ");
	WriteStd(TCL_STDERR, Tcl_DStringValue(&state->command));
	WriteStd(TCL_STDERR, "\n", 1);
	Tcl_DStringFree(&state->command);
	state->partial = false;
	if (state->tty) {
	    Tcl_Exit(0);
	}
	Tcl_DeleteChannelHandler(state->input, ZqMainStdinReady, state);
	return;
    }

    Tcl_DStringAppend(&state->command, Tcl_DStringValue(&state->line), -1);
    Tcl_DStringAppend(&state->command, "\n", 1);
    Tcl_DStringFree(&state->line);
    if (!Tcl_CommandComplete(Tcl_DStringValue(&state->command))) {
	state->partial = true;
    } else {
	state->partial = false;
	EvaluateCommand(state);
    }
    if (state->tty && state->input != nullptr) {
	ZqMainPrompt(interp, state);
    }
    Tcl_ResetResult(interp);
}

/* Takes the startup script from the arguments; returns how many it used. */
int TakeStartupScript(Tcl_Size argc, char **argv)
{
    Tcl_Size n = argc - 1;
    if (n >= 3 && std::strcmp(argv[1], "-encoding") == 0 && argv[3][0] != '-') {
	ExternalString path(argv[3]);
	ExternalString encoding(argv[2]);
	Tcl_SetStartupScript(path.obj(), encoding.c_str());
	return 3;
    }
    if (n >= 1 && argv[1][0] != '-') {
	ExternalString path(argv[1]);
	Tcl_SetStartupScript(path.obj(), nullptr);
	return 1;
    }
    return 0;
}

void SetScriptVariables(Tcl_Interp *interp, Tcl_Size argc, char **argv,
	Tcl_Size consumed, Tcl_Obj *script)
{
    if (script != nullptr) {
	Tcl_SetVar2Ex(interp, "argv0", nullptr, script, TCL_GLOBAL_ONLY);
    } else {
	ExternalString program(argv[0]);
	Tcl_SetVar2Ex(interp, "argv0", nullptr, program.obj(), TCL_GLOBAL_ONLY);
    }
    Tcl_Obj *args = Tcl_NewListObj(0, nullptr);
    for (Tcl_Size i = 1 + consumed; i < argc; i++) {
	ExternalString word(argv[i]);
	Tcl_ListObjAppendElement(nullptr, args, word.obj());
    }
    Tcl_SetVar2Ex(interp, "argc", nullptr,
	    Tcl_NewWideIntObj(argc - 1 - consumed), TCL_GLOBAL_ONLY);
    Tcl_SetVar2Ex(interp, "argv", nullptr, args, TCL_GLOBAL_ONLY);
}

} // namespace

extern "C" {

void Zq_MainLoop(void)
{
    while (Zq_GetNumMainWindows() > 0) {
	Tcl_DoOneEvent(0);
    }
}

TCL_NORETURN void Zq_MainEx(Tcl_Size argc, char **argv,
	Tcl_AppInitProc *appInitProc, Tcl_Interp *interp)
{
    if (Tcl_InitStubs(interp, "9.0", 0) == nullptr) {
	Tcl_Panic("%s", Tcl_GetStringResult(interp));
    }
    Tcl_Preserve(interp);
    ZqStdinState state{};
    state.interp = interp;
    Tcl_DStringInit(&state.command);
    Tcl_DStringInit(&state.line);

    Tcl_Size consumed = 0;
    if (Tcl_GetStartupScript(nullptr) == nullptr) {
	consumed = TakeStartupScript(argc, argv);
    }
    const char *encoding = nullptr;
    Tcl_Obj *script = Tcl_GetStartupScript(&encoding);
    SetScriptVariables(interp, argc, argv, consumed, script);

    state.tty = isatty(0);
    Tcl_SetVar2Ex(interp, "tcl_interactive", nullptr,
	    Tcl_NewWideIntObj(script == nullptr && state.tty), TCL_GLOBAL_ONLY);

    bool initFailed = appInitProc(interp) != TCL_OK;
    if (initFailed) {
	ZqpDisplayWarning(Tcl_GetStringResult(interp),
		"application-specific initialization failed");
    }

    script = Tcl_GetStartupScript(&encoding);
    if (script != nullptr) {
	Tcl_ResetResult(interp);
	if (Tcl_FSEvalFileEx(interp, script, encoding) != TCL_OK) {
	    Tcl_AddErrorInfo(interp, "");
	    ZqpDisplayWarning(Tcl_GetVar2(interp, "errorInfo", nullptr,
				      TCL_GLOBAL_ONLY),
		    "Error in startup script");
	    Tcl_DeleteInterp(interp);
	    Tcl_Exit(1);
	}
	state.tty = false;
    } else {
	Tcl_SourceRCFile(interp);
	state.input = Tcl_GetStdChannel(TCL_STDIN);
	if (state.input != nullptr) {
	    Tcl_CreateChannelHandler(state.input, TCL_READABLE,
		    ZqMainStdinReady, &state);
	}
	if (state.tty) {
	    ZqMainPrompt(interp, &state);
	}
    }
    if (Tcl_Channel out = Tcl_GetStdChannel(TCL_STDOUT)) {
	Tcl_Flush(out);
    }
    Tcl_ResetResult(interp);

    Zq_MainLoop();

    /* Without a script, a failed initialization is the whole run: say so. */
    int status = initFailed && script == nullptr ? 1 : 0;
    Tcl_DeleteInterp(interp);
    Tcl_Release(interp);
    Tcl_SetStartupScript(nullptr, nullptr);
    Tcl_Exit(status);
}

} // extern "C"
