/*
 * selection.cc --
 *
 *	The window-system-independent half of selections: per-window
 *	handlers, ownership and clearing, local retrieval in portions, the
 *	built-in targets, script handlers and lost-selection scripts.
 *	The `selection` command is in selection_cmd.cc, the X transfer in
 *	selection_x.cc.
 */

#include "selection.h"

#include "errors.h"
#include "../core/preserve.h"
#include "../core/script_guard.h"

#include <cstddef>
#include <cstring>
#include <string>

namespace {

struct SelThreadData {
    ZqSelInProgress *inProgress;
};

Tcl_ThreadDataKey selDataKey;

SelThreadData *GetSelData()
{
    return static_cast<SelThreadData *>(
	    Tcl_GetThreadData(&selDataKey, sizeof(SelThreadData)));
}

/* Client data of a script handler made by `selection handle`. */
struct CommandHandler {
    Tcl_Interp *interp; /* null once the handler was deleted */
    Tcl_Size commandLength;
    Tcl_Size charOffset; /* characters delivered so far */
    Tcl_Size byteOffset; /* bytes delivered so far */
    char splitBytes[5];	 /* a character cut at the previous end */
    char command[1];	 /* the script prefix, NUL-terminated */
};

/* Client data of a lost-selection script from `selection own -command`. */
struct LostCommand {
    Tcl_Interp *interp;
    Tcl_Obj *command; /* one reference held */
};

Tcl_Size HandleScript(void *clientData, Tcl_Size offset, char *buffer,
	Tcl_Size maxBytes);
void LostScript(void *clientData);

CommandHandler *NewCommandHandler(Tcl_Interp *interp, const char *command,
	Tcl_Size length)
{
    auto *rec = static_cast<CommandHandler *>(
	    Tcl_Alloc(offsetof(CommandHandler, command) + length + 1));
    rec->interp = interp;
    rec->commandLength = length;
    rec->charOffset = 0;
    rec->byteOffset = 0;
    rec->splitBytes[0] = '\0';
    std::memcpy(rec->command, command, length);
    rec->command[length] = '\0';
    return rec;
}

/* Detaches a script handler's record; a call still running keeps it. */
void ReleaseCommandHandler(void *clientData)
{
    auto *rec = static_cast<CommandHandler *>(clientData);
    rec->interp = nullptr;
    Tcl_EventuallyFree(rec, TCL_DYNAMIC);
}

void FreeLostCommand(void *clientData)
{
    auto *rec = static_cast<LostCommand *>(clientData);
    Tcl_DecrRefCount(rec->command);
    Tcl_Free(rec);
}

/* Frees what an ownership record holds, without running anything. */
void FreeOwnership(ZqSelOwnership *o)
{
    if (o->lostProc == LostScript) {
	FreeLostCommand(o->clientData);
    }
    Tcl_Free(o);
}

void EnsureSelInit(Zq_Window *win)
{
    if (ZqSelState(win->dispPtr)->atomMultiple == None) {
	ZqSelInit(win);
    }
}

/* Unlinks a handler, forgets it on the in-progress stack and frees it. */
void RemoveHandler(Zq_Window *win, ZqSelHandler *victim)
{
    for (ZqSelHandler **link = &win->selHandlerList; *link; link = &(*link)->next) {
	if (*link == victim) {
	    *link = victim->next;
	    break;
	}
    }
    for (ZqSelInProgress *ip = GetSelData()->inProgress; ip; ip = ip->next) {
	if (ip->handler == victim) {
	    ip->handler = nullptr;
	}
    }
    if (victim->proc == HandleScript) {
	ReleaseCommandHandler(victim->clientData);
    }
    Tcl_Free(victim);
}

ZqSelHandler *AddHandler(Zq_Window *win, Atom selection, Atom target)
{
    auto *h = static_cast<ZqSelHandler *>(Tcl_Alloc(sizeof(ZqSelHandler)));
    std::memset(h, 0, sizeof(ZqSelHandler));
    h->selection = selection;
    h->target = target;
    h->next = win->selHandlerList;
    win->selHandlerList = h;
    return h;
}

/*
 * The script handler's reply to one call: copies the result after the
 * split bytes and moves the record's offsets on when it is still live.
 * Returns the bytes delivered.
 */
Tcl_Size DeliverScriptResult(CommandHandler *rec, Tcl_Obj *resultObj,
	char *buffer, Tcl_Size split, Tcl_Size maxBytes)
{
    Tcl_Size length = 0;
    const char *result = Tcl_GetStringFromObj(resultObj, &length);
    Tcl_Size copied = length < maxBytes ? length : maxBytes;
    std::memcpy(buffer + split, result, copied);
    buffer[split + copied] = '\0';
    if (rec->interp == nullptr) {
	return split + copied;
    }
    if (length > maxBytes) {
	/* Count every character that the copy starts, the cut one too. */
	const char *p = result;
	const char *end = result + copied;
	Tcl_Size chars = 0;
	while (p < end) {
	    p = Tcl_UtfNext(p);
	    chars++;
	}
	rec->charOffset += chars;
	Tcl_Size rest = p - end;
	std::memcpy(rec->splitBytes, end, rest);
	rec->splitBytes[rest] = '\0';
    } else {
	rec->charOffset += Tcl_NumUtfChars(result, length);
	rec->splitBytes[0] = '\0';
    }
    rec->byteOffset += split + copied;
    return split + copied;
}

/* Calls the script of a `selection handle` handler for one portion. */
Tcl_Size HandleScript(void *clientData, Tcl_Size offset, char *buffer,
	Tcl_Size maxBytes)
{
    auto *rec = static_cast<CommandHandler *>(clientData);
    Tcl_Interp *interp = rec->interp;
    if (interp == nullptr) {
	return -1;
    }
    ZqScriptGuard guard(interp, nullptr, rec);
    Tcl_Size split = 0;
    if (offset == rec->byteOffset) {
	split = static_cast<Tcl_Size>(std::strlen(rec->splitBytes));
	std::memcpy(buffer, rec->splitBytes, split);
	maxBytes -= split;
    } else {
	rec->charOffset = 0;
	rec->byteOffset = 0;
	rec->splitBytes[0] = '\0';
    }
    std::string script = std::string(rec->command, rec->commandLength) + " "
	    + std::to_string(rec->charOffset) + " " + std::to_string(maxBytes);
    guard.KeepResult();
    int code = guard.Eval(script.c_str(), static_cast<Tcl_Size>(script.size()));
    Tcl_Size count = -1;
    if (code == TCL_OK) {
	count = DeliverScriptResult(rec, Tcl_GetObjResult(interp), buffer, split, maxBytes);
    } else if (code == TCL_ERROR) {
	guard.ReportError(code, "\n    (command handling selection)");
    }
    return count;
}

/* Runs a lost-selection script once and frees its record. */
void LostScript(void *clientData)
{
    auto *rec = static_cast<LostCommand *>(clientData);
    {
	ZqScriptGuard guard(rec->interp);
	guard.KeepResult();
	Tcl_ResetResult(rec->interp);
	guard.ReportError(guard.Eval(rec->command));
    }
    FreeLostCommand(rec);
}

/* Appends a target name to the TARGETS text as a list element. */
void AppendTargetName(std::string &text, const char *name)
{
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(name, -1));
    text += ' ';
    text += Tcl_GetString(list);
    Tcl_DecrRefCount(list);
}

/* Copies a text for a built-in target when it fits below the maximum. */
Tcl_Size CopyIfFits(const std::string &text, char *buffer, Tcl_Size maxBytes)
{
    if (static_cast<Tcl_Size>(text.size()) >= maxBytes) {
	return -1;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<Tcl_Size>(text.size());
}

} // namespace

/* Exposed to the selection command. */
void *ZqSelNewScriptHandler(Tcl_Interp *interp, const char *command, Tcl_Size length)
{
    return NewCommandHandler(interp, command, length);
}

Zq_SelectionHandlerProc *ZqSelScriptHandlerProc()
{
    return HandleScript;
}

void ZqSelOwnWithScript(Zq_Window *win, Atom selection, Tcl_Interp *interp,
	Tcl_Obj *command)
{
    if (command == nullptr) {
	Zq_OwnSelection(win, selection, nullptr, nullptr);
	return;
    }
    auto *rec = static_cast<LostCommand *>(Tcl_Alloc(sizeof(LostCommand)));
    rec->interp = interp;
    rec->command = command;
    Tcl_IncrRefCount(command);
    Zq_OwnSelection(win, selection, LostScript, rec);
}

ZqSelInProgress *ZqSelGetInProgress()
{
    return GetSelData()->inProgress;
}

void ZqSelSetInProgress(ZqSelInProgress *head)
{
    GetSelData()->inProgress = head;
}

ZqSelOwnership *ZqSelFindOwnership(ZqDisplay *dispPtr, Atom selection)
{
    for (ZqSelOwnership *o = ZqSelState(dispPtr)->ownedSelections; o; o = o->next) {
	if (o->selection == selection) {
	    return o;
	}
    }
    return nullptr;
}

ZqSelHandler *ZqSelFindHandler(Zq_Window *win, Atom selection, Atom target)
{
    for (ZqSelHandler *h = win->selHandlerList; h; h = h->next) {
	if (h->selection == selection && h->target == target) {
	    return h;
	}
    }
    return nullptr;
}

Tcl_Size ZqSelCallHandler(ZqSelHandler *handler, Tcl_Size offset, char *buffer,
	Tcl_Size maxBytes)
{
    ZqSelInProgress ip{handler, ZqSelGetInProgress()};
    ZqSelSetInProgress(&ip);
    Tcl_Size count = handler->proc(handler->clientData, offset, buffer, maxBytes);
    ZqSelSetInProgress(ip.next);
    if (ip.handler == nullptr) {
	return -2;
    }
    if (count > maxBytes) {
	Tcl_Panic("selection handler returned too many bytes");
    }
    return count;
}

void ZqSelClearEvent(Zq_Window *win, XEvent *eventPtr)
{
    ZqDisplay *dispPtr = win->dispPtr;
    ZqSelOwnership **link = &ZqSelState(dispPtr)->ownedSelections;
    while (*link && (*link)->selection != eventPtr->xselectionclear.selection) {
	link = &(*link)->next;
    }
    ZqSelOwnership *o = *link;
    if (o == nullptr || o->owner != win || eventPtr->xany.serial < o->serial) {
	return;
    }
    *link = o->next;
    if (o->lostProc) {
	o->lostProc(o->clientData);
    }
    Tcl_Free(o);
}

Tcl_Size ZqSelDefaultSelection(ZqSelOwnership *ownership, Atom target,
	char *buffer, Tcl_Size maxBytes, Atom *typePtr)
{
    Zq_Window *win = ownership->owner;
    ZqDisplay *dispPtr = win->dispPtr;
    if (target == ZqSelState(dispPtr)->atomTimestamp) {
	if (maxBytes < 20) {
	    return -1;
	}
	*typePtr = XA_INTEGER;
	return std::snprintf(buffer, maxBytes, "0x%x",
		static_cast<unsigned>(ownership->time));
    }
    if (target == ZqSelState(dispPtr)->atomTargets) {
	if (maxBytes < 50) {
	    return -1;
	}
	std::string text = "MULTIPLE TARGETS TIMESTAMP ZQ_APPLICATION ZQ_WINDOW";
	for (ZqSelHandler *h = win->selHandlerList; h; h = h->next) {
	    if (h->selection != ownership->selection
		    || h->target == ZqSelState(dispPtr)->atomApplication
		    || h->target == ZqSelState(dispPtr)->atomWindow) {
		continue;
	    }
	    AppendTargetName(text, Zq_GetAtomName(win, h->target));
	}
	*typePtr = XA_ATOM;
	return CopyIfFits(text, buffer, maxBytes);
    }
    if (target == ZqSelState(dispPtr)->atomApplication) {
	if (win->mainPtr == nullptr) {
	    return -1;
	}
	*typePtr = XA_STRING;
	return CopyIfFits(win->mainPtr->winPtr->nameUid, buffer, maxBytes);
    }
    if (target == ZqSelState(dispPtr)->atomWindow) {
	*typePtr = XA_STRING;
	return CopyIfFits(win->pathName ? win->pathName : "", buffer, maxBytes);
    }
    return -1;
}

ZqSelDisplay *ZqSelState(ZqDisplay *dispPtr)
{
    if (dispPtr->selectionState == nullptr) {
	dispPtr->selectionState = static_cast<ZqSelDisplay *>(Tcl_Alloc(sizeof(ZqSelDisplay)));
	std::memset(dispPtr->selectionState, 0, sizeof(ZqSelDisplay));
    }
    return dispPtr->selectionState;
}

void ZqSelStateFree(ZqDisplay *dispPtr)
{
    Tcl_Free(dispPtr->selectionState);
    dispPtr->selectionState = nullptr;
}

extern "C" {

void ZqSelInit(Zq_Window *win)
{
    ZqDisplay *d = win->dispPtr;
    ZqSelDisplay *sel = ZqSelState(d);
    sel->atomMultiple = Zq_InternAtom(win, "MULTIPLE");
    sel->atomIncr = Zq_InternAtom(win, "INCR");
    sel->atomTargets = Zq_InternAtom(win, "TARGETS");
    sel->atomTimestamp = Zq_InternAtom(win, "TIMESTAMP");
    sel->atomText = Zq_InternAtom(win, "TEXT");
    sel->atomCompoundText = Zq_InternAtom(win, "COMPOUND_TEXT");
    sel->atomApplication = Zq_InternAtom(win, "ZQ_APPLICATION");
    sel->atomWindow = Zq_InternAtom(win, "ZQ_WINDOW");
    sel->atomClipboard = Zq_InternAtom(win, "CLIPBOARD");
    sel->atomAtomPair = Zq_InternAtom(win, "ATOM_PAIR");
    sel->atomUtf8String = Zq_InternAtom(win, "UTF8_STRING");
}

/*
 * Registers or replaces the window's handler for (selection, target). A
 * STRING handler also answers UTF8_STRING unless the window has its own
 * handler for that; a script handler's twin gets its own record.
 */
void Zq_CreateSelHandler(Zq_Window *win, Atom selection, Atom target,
	Zq_SelectionHandlerProc *proc, void *clientData, Atom format)
{
    EnsureSelInit(win);
    ZqSelHandler *h = ZqSelFindHandler(win, selection, target);
    if (h == nullptr) {
	h = AddHandler(win, selection, target);
    } else if (h->proc == HandleScript) {
	ReleaseCommandHandler(h->clientData);
    }
    h->format = format;
    h->proc = proc;
    h->clientData = clientData;
    h->itemSize = format == XA_STRING ? 8 : 32;

    Atom utf8 = ZqSelState(win->dispPtr)->atomUtf8String;
    if (target != XA_STRING || utf8 == None || ZqSelFindHandler(win, selection, utf8)) {
	return;
    }
    ZqSelHandler *twin = AddHandler(win, selection, utf8);
    twin->format = utf8;
    twin->proc = proc;
    twin->itemSize = 8;
    if (proc == HandleScript) {
	auto *rec = static_cast<CommandHandler *>(clientData);
	twin->clientData = NewCommandHandler(rec->interp, rec->command, rec->commandLength);
    } else {
	twin->clientData = clientData;
    }
}

void Zq_DeleteSelHandler(Zq_Window *win, Atom selection, Atom target)
{
    ZqSelHandler *h = ZqSelFindHandler(win, selection, target);
    if (h == nullptr) {
	return;
    }
    Zq_SelectionHandlerProc *proc = h->proc;
    int itemSize = h->itemSize;
    RemoveHandler(win, h);
    Atom utf8 = ZqSelState(win->dispPtr)->atomUtf8String;
    if (target != XA_STRING || utf8 == None) {
	return;
    }
    ZqSelHandler *twin = ZqSelFindHandler(win, selection, utf8);
    if (twin && twin->format == utf8 && twin->proc == proc && twin->itemSize == itemSize) {
	RemoveHandler(win, twin);
    }
}

/*
 * Makes the window the owner of the selection. The previous owner's lost
 * procedure runs last, when that owner was another window.
 */
void Zq_OwnSelection(Zq_Window *win, Atom selection, Zq_SelectionLostProc *proc,
	void *clientData)
{
    {
	/* Its owed <Configure> runs bindings at once: a window they destroyed owns nothing. */
	ZqPreserved keep(win);
	Zq_MakeWindowExist(win);
	if (win->flags & ZQ_ALREADY_DEAD) {
	    if (proc == LostScript) {
		FreeLostCommand(clientData);
	    }
	    return;
	}
    }
    EnsureSelInit(win);
    ZqDisplay *dispPtr = win->dispPtr;
    Zq_SelectionLostProc *previousProc = nullptr;
    void *previousData = nullptr;
    ZqSelOwnership *o = ZqSelFindOwnership(dispPtr, selection);
    if (o == nullptr) {
	o = static_cast<ZqSelOwnership *>(Tcl_Alloc(sizeof(ZqSelOwnership)));
	o->selection = selection;
	o->next = ZqSelState(dispPtr)->ownedSelections;
	ZqSelState(dispPtr)->ownedSelections = o;
    } else if (o->lostProc && o->owner != win) {
	previousProc = o->lostProc;
	previousData = o->clientData;
    } else if (o->lostProc == LostScript) {
	FreeLostCommand(o->clientData);
    }
    o->owner = win;
    o->serial = NextRequest(win->display);
    o->lostProc = proc;
    o->clientData = clientData;
    o->time = CurrentTime;
    XSetSelectionOwner(win->display, selection, win->window, CurrentTime);
    if (previousProc) {
	previousProc(previousData);
    }
}

void Zq_ClearSelection(Zq_Window *win, Atom selection)
{
    EnsureSelInit(win);
    ZqDisplay *dispPtr = win->dispPtr;
    ZqSelOwnership **link = &ZqSelState(dispPtr)->ownedSelections;
    while (*link && (*link)->selection != selection) {
	link = &(*link)->next;
    }
    ZqSelOwnership *o = *link;
    if (o) {
	*link = o->next;
    }
    XSetSelectionOwner(win->display, selection, None, CurrentTime);
    if (o) {
	if (o->lostProc) {
	    o->lostProc(o->clientData);
	}
	Tcl_Free(o);
    }
}

/*
 * Retrieves the selection in the target and hands it to the receive
 * procedure in portions: from the owning window's handler or the built-in
 * targets when a window of this process owns it, else over X.
 */
int Zq_GetSelection(Tcl_Interp *interp, Zq_Window *win, Atom selection, Atom target,
	Zq_SelectionReceiveProc *proc, void *clientData)
{
    EnsureSelInit(win);
    ZqSelOwnership *o = ZqSelFindOwnership(win->dispPtr, selection);
    if (o == nullptr) {
	return ZqSelGetSelection(interp, win, selection, target, proc, clientData);
    }
    /* The owner's handler script may destroy the asking window too: its
     * record stays readable for the error message below. */
    ZqPreserved keepWin(win);
    char buffer[ZQ_SEL_PORTION + 1];
    if (ZqSelHandler *h = ZqSelFindHandler(o->owner, selection, target)) {
	ZqSelInProgress ip{h, ZqSelGetInProgress()};
	ZqSelSetInProgress(&ip);
	for (Tcl_Size offset = 0;; offset += ZQ_SEL_PORTION) {
	    Tcl_Size count = ip.handler->proc(ip.handler->clientData, offset, buffer,
		    ZQ_SEL_PORTION);
	    if (count < 0 || ip.handler == nullptr) {
		break;
	    }
	    if (count > ZQ_SEL_PORTION) {
		Tcl_Panic("selection handler returned too many bytes");
	    }
	    buffer[count] = '\0';
	    int code = proc(clientData, interp, buffer);
	    if (count != ZQ_SEL_PORTION || code != TCL_OK || ip.handler == nullptr) {
		ZqSelSetInProgress(ip.next);
		return code;
	    }
	}
	ZqSelSetInProgress(ip.next);
    } else {
	Atom type = None;
	Tcl_Size count = ZqSelDefaultSelection(o, target, buffer, ZQ_SEL_PORTION, &type);
	if (count >= 0) {
	    buffer[count] = '\0';
	    return proc(clientData, interp, buffer);
	}
    }
    ZqSetError(interp, {"ZQ", "SELECTION", "NONE"},
	    "%s selection doesn't exist or form \"%s\" not defined",
	    Zq_GetAtomName(win, selection), Zq_GetAtomName(win, target));
    return TCL_ERROR;
}

/*
 * Forgets the window's handlers and the selections it owns. No lost
 * procedure runs and nothing goes to the server: ownership ends with the
 * X window. A dying main window also leaves the clipboard.
 */
void ZqSelDeadWindow(Zq_Window *win)
{
    while (win->selHandlerList) {
	RemoveHandler(win, win->selHandlerList);
    }
    ZqDisplay *dispPtr = win->dispPtr;
    for (ZqSelOwnership **link = &ZqSelState(dispPtr)->ownedSelections; *link;) {
	ZqSelOwnership *o = *link;
	if (o->owner == win) {
	    *link = o->next;
	    FreeOwnership(o);
	} else {
	    link = &o->next;
	}
    }
    if (win->mainPtr && win->mainPtr->winPtr == win) {
	ZqClipForgetApplication(win->mainPtr);
    }
}

} // extern "C"
