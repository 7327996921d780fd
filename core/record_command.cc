/*
 * record_command.cc --
 *
 *	Commands that hold the records they name until their delete
 *	procedures have run.
 */

#include "record_command.h"

#include <string>
#include <unordered_map>

#include "commands.h"
#include "errors.h"
#include "script_guard.h"

namespace {

/*
 * Records whose commands live, with the free procedure their owners asked
 * for meanwhile. A table of its own keeps the cost of a hold constant
 * however many widgets live (Tcl_Preserve searches a list of all held
 * records).
 */
struct CommandHold {
    int commands = 0;		      /* commands of the record still there */
    Tcl_FreeProc *freeProc = nullptr; /* the owner's ask, waiting for them */
};

std::unordered_map<void *, CommandHold> &Holds()
{
    thread_local std::unordered_map<void *, CommandHold> holds;
    return holds;
}

/*
 * What a record command keeps. Tcl frees its own entry of a command made
 * with Tcl_CreateObjCommand2 before it calls the delete procedure, so a
 * script that the delete procedure runs (a <Destroy> binding of the
 * widget's window) and that calls the command again would jump through
 * freed memory. A record command is made with Tcl_CreateObjCommand over
 * this entry instead: Tcl calls it until the deletion ends, and it is freed
 * only after the delete procedure has returned.
 */
struct RecordCommandEntry {
    Tcl_ObjCmdProc2 *proc;
    void *record;
    Tcl_CmdDeleteProc *deleteProc;
};

int RecordCommandProc(void *clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    auto *entry = static_cast<RecordCommandEntry *>(clientData);
    return entry->proc(entry->record, interp, objc, objv);
}

void RecordCommandDeleted(void *clientData)
{
    auto *entry = static_cast<RecordCommandEntry *>(clientData);
    if (entry->deleteProc) {
	entry->deleteProc(entry->record);
    }
    delete entry;
}

/*
 * A delete trace that makes the name again each time it is deleted could
 * keep the loop going for ever: after this many deletions the name counts
 * as taken.
 */
constexpr int kMaxNameDeletions = 64;

void SetGoneError(Tcl_Interp *interp, const std::string &name, Zq_Window *win)
{
    if (Tcl_InterpDeleted(interp)) {
	return;
    }
    if (win) {
	ZqWidgetGoneError(interp, name.c_str());
    } else {
	ZqSetError(interp, {"ZQ", "APPLICATION_GONE"}, "unable to create command \"%s\"",
		name.c_str());
    }
}

/* The window of a widget that could not be made goes too (the guard of the caller holds it). */
void DestroyKeepingError(Tcl_Interp *interp, Zq_Window *win)
{
    if (win == nullptr || (win->flags & ZQ_ALREADY_DEAD)) {
	return;
    }
    Tcl_InterpState error = Tcl_SaveInterpState(interp, TCL_ERROR);
    Zq_DestroyWindow(win);
    Tcl_RestoreInterpState(interp, error);
}

void EndHold(void *record)
{
    auto &holds = Holds();
    auto it = holds.find(record);
    if (it == holds.end() || --it->second.commands > 0) {
	return;
    }
    Tcl_FreeProc *freeProc = it->second.freeProc;
    holds.erase(it);
    if (freeProc) {
	Tcl_EventuallyFree(record, freeProc);
    }
}

} // namespace

bool ZqClearCommandName(Tcl_Interp *interp, const char *name, Zq_Window *win)
{
    const std::string copy(name);
    /*
     * One guard for all the deletions: the window a trace destroyed stays
     * readable, until this returns, for the check after it.
     */
    ZqScriptGuard guard(interp, win);
    for (int deletions = 0; guard.Alive(); ++deletions) {
	Tcl_Command old = Tcl_FindCommand(interp, copy.c_str(), nullptr, TCL_GLOBAL_ONLY);
	if (old == nullptr) {
	    return true;
	}
	if (deletions == kMaxNameDeletions) {
	    ZqSetError(interp, {"ZQ", "COMMAND", "BUSY"},
		    "cannot create command \"%s\": its delete trace makes it again",
		    copy.c_str());
	    DestroyKeepingError(interp, win);
	    return false;
	}
	guard.DeleteCommand(old);
    }
    SetGoneError(interp, copy, win);
    return false;
}

Tcl_Command ZqCreateRecordCommand(Tcl_Interp *interp, const char *name, Zq_Window *win,
	Tcl_ObjCmdProc2 *proc, void *record, Tcl_CmdDeleteProc *deleteProc)
{
    const std::string copy(name);
    if (!ZqClearCommandName(interp, copy.c_str(), win)) {
	return nullptr;
    }
    /* The name is free: making the command runs no script. */
    auto *entry = new RecordCommandEntry{proc, record, deleteProc};
    Tcl_Command command = Tcl_CreateObjCommand(interp, copy.c_str(), RecordCommandProc, entry,
	    RecordCommandDeleted);
    if (command == nullptr) {
	delete entry;
    } else if (record) {
	Holds()[record].commands++;
    }
    return command;
}

namespace {

const RecordCommandEntry *EntryOfCommand(Tcl_Interp *interp, const char *name)
{
    Tcl_CmdInfo info;
    if (!Tcl_GetCommandInfo(interp, name, &info) || info.objProc != RecordCommandProc) {
	return nullptr;
    }
    return static_cast<const RecordCommandEntry *>(info.objClientData);
}

} // namespace

void *ZqRecordOfCommand(Tcl_Interp *interp, const char *name, Tcl_ObjCmdProc2 *proc)
{
    const RecordCommandEntry *entry = EntryOfCommand(interp, name);
    return entry && entry->proc == proc ? entry->record : nullptr;
}

extern "C" void *ZqRecordCommandData(Tcl_Interp *interp, const char *name)
{
    const RecordCommandEntry *entry = EntryOfCommand(interp, name);
    return entry ? entry->record : nullptr;
}

Tcl_Command ZqCreatePlainCommand(Tcl_Interp *interp, const char *name, Tcl_ObjCmdProc2 *proc,
	void *clientData, Tcl_CmdDeleteProc *deleteProc)
{
    const std::string copy(name);
    if (!ZqClearCommandName(interp, copy.c_str(), nullptr)) {
	return nullptr;
    }
    /* The name is free: making the command runs no script. */
    return Tcl_CreateObjCommand2(interp, copy.c_str(), proc, clientData, deleteProc);
}

void ZqEventuallyFreeRecord(void *record, Tcl_FreeProc *freeProc)
{
    auto &holds = Holds();
    auto it = holds.find(record);
    if (it != holds.end()) {
	it->second.freeProc = freeProc;
	return;
    }
    Tcl_EventuallyFree(record, freeProc);
}

bool ZqRecordHeldByCommand(void *record)
{
    return Holds().count(record) != 0;
}

ZqRecordCommandGone::ZqRecordCommandGone(void *record)
    : record_(record)
{
    /* Held for the procedure too, against a free asked for inside it. */
    if (record_) {
	Tcl_Preserve(record_);
    }
}

ZqRecordCommandGone::~ZqRecordCommandGone()
{
    if (record_) {
	EndHold(record_);
	Tcl_Release(record_);
    }
}
