/*
 * record_command.h --
 *
 *	The command that names a record (a widget's path, an image's name)
 *	holds the record from its creation until its delete procedure has
 *	run, so freeing waits for both the window and the command.
 */

#ifndef ZQ_CORE_RECORD_COMMAND_H
#define ZQ_CORE_RECORD_COMMAND_H

#include "zq.h"

/*
 * The rule. Tcl runs a command's delete traces before its delete procedure,
 * and either may destroy the window whose destruction frees the record: so
 * the record must outlive both. The record is registered as held when its
 * command is made; its owner frees it with ZqEventuallyFreeRecord, which
 * waits until the command's delete procedure has run; and the delete
 * procedure opens with
 *
 *	ZqRecordCommandGone gone(record);
 *
 * which ends the command's hold when the procedure returns (the record is
 * freed then if its owner already asked for it). A delete procedure so
 * always works on a record that is still there, and checks the record's own
 * marks (its window field, a deleted flag) to learn what already went.
 */

/*
 * Makes the command NAME for RECORD, as Tcl_CreateObjCommand2 does, and
 * registers the record as held by it. A command already of that name is
 * deleted first, while the name (copied) and the window (may be null) are
 * held: its delete traces and procedure may run scripts. So Tcl never
 * replaces a command itself here and no script runs while the new one is
 * made. Returns null, with an error in the interpreter and no command made,
 * when the window or the interpreter went meanwhile or a trace keeps
 * making the name again (the window is destroyed then): the caller frees
 * what it made and uses the window no more (it may be freed already).
 */
Tcl_Command ZqCreateRecordCommand(Tcl_Interp *interp, const char *name, Zq_Window *win,
	Tcl_ObjCmdProc2 *proc, void *record, Tcl_CmdDeleteProc *deleteProc);

/*
 * The record of the command NAME when ZqCreateRecordCommand made it with
 * the procedure, else null.
 */
void *ZqRecordOfCommand(Tcl_Interp *interp, const char *name, Tcl_ObjCmdProc2 *proc);

/* The record of the command NAME when ZqCreateRecordCommand made it, else null. */
extern "C" void *ZqRecordCommandData(Tcl_Interp *interp, const char *name);

/*
 * Deletes every command of the name, holding the window (may be null).
 * Returns false, with an error in the interpreter, when the window or the
 * interpreter went or the name keeps coming back (the window is destroyed
 * then); the window may be freed by the time it returns false.
 */
bool ZqClearCommandName(Tcl_Interp *interp, const char *name, Zq_Window *win);

/*
 * Makes the command NAME, as Tcl_CreateObjCommand2 does, for client data
 * that no script can free (none, a fixed table, the interpreter): every
 * command of the name is deleted first, as ZqClearCommandName does, so Tcl
 * never replaces a command itself here and no script runs while the new
 * one is made. Null, with an error in the interpreter and no command made,
 * when the interpreter went meanwhile or the name keeps coming back; the
 * delete procedure is not called then.
 */
Tcl_Command ZqCreatePlainCommand(Tcl_Interp *interp, const char *name, Tcl_ObjCmdProc2 *proc,
	void *clientData = nullptr, Tcl_CmdDeleteProc *deleteProc = nullptr);

/*
 * Frees the record as Tcl_EventuallyFree does, but only once the command
 * that names it (if any) is gone too.
 */
void ZqEventuallyFreeRecord(void *record, Tcl_FreeProc *freeProc);

/* Whether a command made by ZqCreateRecordCommand still holds the record. */
bool ZqRecordHeldByCommand(void *record);

/*
 * Opens a record command's delete procedure: the command's hold on the
 * record ends when the scope does.
 */
class ZqRecordCommandGone {
public:
    explicit ZqRecordCommandGone(void *record);
    ~ZqRecordCommandGone();
    ZqRecordCommandGone(const ZqRecordCommandGone &) = delete;
    ZqRecordCommandGone &operator=(const ZqRecordCommandGone &) = delete;

private:
    void *record_;
};

#endif
