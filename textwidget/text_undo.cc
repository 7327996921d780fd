/*
 * text_undo.cc --
 *
 *	The text widget's use of the undo stack: the step each insertion and
 *	deletion records, replaying steps through a peer's widget command,
 *	the modified state, the <<UndoStack>> and <<Modified>> events and the
 *	`edit` subcommand. All of it lives on the shared text, so peers share
 *	one stack and one modified state.
 */

#include "text.h"

#include "../core/errors.h"
#include "../core/event_records.h"
#include "../core/obj_ref.h"
#include "../core/script_guard.h"
#include "../core/subcommand.h"
#include "../core/widget_utils.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

/* ---- Recording ------------------------------------------------------------ */

/* The text form of an index counted in the whole text. */
Tcl_Obj *WholeTextIndexObj(const ZqTextIndex *indexPtr)
{
    char buf[64];
    int n = ZqTextPrintIndex(nullptr, indexPtr, buf);
    return Tcl_NewStringObj(buf, n);
}

Tcl_Obj *ListOf(std::initializer_list<Tcl_Obj *> words)
{
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (Tcl_Obj *w : words) {
	Tcl_ListObjAppendElement(nullptr, list, w);
    }
    return list;
}

Tcl_Obj *Str(const char *s)
{
    return Tcl_NewStringObj(s, -1);
}

/*
 * Appends the step every chain ends with: place the insert mark of the
 * widget that made the edit, show it, and set the two marks that frame the
 * changed range. The step is a procedure (TextUndoMarks) so that it finds
 * the widget among the peers when it runs, instead of trusting a path name
 * that a later, unrelated widget may have taken.
 */
void AppendMarkScripts(ZqSharedText *shared, ZqUndoSubAtom *chain, Tcl_Obj *path,
	Tcl_Obj *insertAt, Tcl_Obj *i1, Tcl_Obj *i2, Tcl_WideInt markId)
{
    ZqUndoMakeSubAtom(TextUndoMarks, shared,
	    ListOf({path, insertAt, i1, i2, Tcl_NewWideIntObj(markId)}), chain);
}

/* The live peer whose window has the path name, or null. */
ZqText *PeerNamed(ZqSharedText *shared, const char *path)
{
    for (ZqText *peer = shared->peers; peer; peer = peer->next) {
	if (peer->win && !(peer->flags & ZQ_TEXT_DESTROYED)
		&& std::strcmp(Zq_PathName(peer->win), path) == 0) {
	    return peer;
	}
    }
    return nullptr;
}

/* A live peer to set the shared range marks through: one showing the whole text first. */
ZqText *AnyPeer(ZqSharedText *shared)
{
    ZqText *found = nullptr;
    for (ZqText *peer = shared->peers; peer; peer = peer->next) {
	if (!peer->win || (peer->flags & ZQ_TEXT_DESTROYED)) {
	    continue;
	}
	if (!peer->start && !peer->end) {
	    return peer;
	}
	if (!found) {
	    found = peer;
	}
    }
    return found;
}

/* A whole-text index as the peer counts it (kept inside its line range). */
Tcl_Obj *PeerIndexObj(Tcl_Interp *interp, ZqSharedText *shared, ZqText *peer, Tcl_Obj *whole)
{
    ZqTextIndex index;
    if (ZqSharedTextIndexFromObj(interp, shared, whole, &index) != TCL_OK) {
	return nullptr;
    }
    index.textPtr = nullptr;
    ZqTextIndexClamp(peer, &index, 0);
    char buf[64];
    int n = ZqTextPrintIndex(peer, &index, buf);
    return Tcl_NewStringObj(buf, n);
}

/* Whether the peer's widget command can take a replayed edit of the whole text. */
bool ShowsWholeText(const ZqText *peer)
{
    return !peer->start && !peer->end && peer->win
	    && !(peer->flags & ZQ_TEXT_DESTROYED);
}

/* ---- Replay without a peer -------------------------------------------------- */

enum ReplayOp {
    REPLAY_DELETE,
    REPLAY_INSERT
};
const char *const replayOps[] = {"delete", "insert", nullptr};

/* Replays {insert index chars ...} or {delete index1 ?index2?} directly. */
int ReplayDirect(Tcl_Interp *interp, ZqSharedText *sharedTextPtr, Tcl_Size n,
	Tcl_Obj *const elems[])
{
    if (n == 0) {
	Tcl_WrongNumArgs(interp, 0, elems, "option ?arg ...?");
	return TCL_ERROR;
    }
    int op = 0;
    if (Tcl_GetIndexFromObj(interp, elems[0], replayOps, "option", 0, &op) != TCL_OK) {
	return TCL_ERROR;
    }
    ZqTextIndex index1, index2;
    if (op == REPLAY_INSERT) {
	if (n < 3) {
	    Tcl_WrongNumArgs(interp, 1, elems, "index chars ?tagList chars tagList ...?");
	    return TCL_ERROR;
	}
	if (ZqSharedTextIndexFromObj(interp, sharedTextPtr, elems[1], &index1) != TCL_OK) {
	    return TCL_ERROR;
	}
	return TextInsertStrings(sharedTextPtr, nullptr, interp, n - 2, elems + 2,
		&index1, 1);
    }
    if (n < 2) {
	Tcl_WrongNumArgs(interp, 1, elems, "index1 ?index2 ...?");
	return TCL_ERROR;
    }
    if (n > 3) {
	return TCL_ERROR;
    }
    if (ZqSharedTextIndexFromObj(interp, sharedTextPtr, elems[1], &index1) != TCL_OK
	    || (n == 3 && ZqSharedTextIndexFromObj(interp, sharedTextPtr, elems[2], &index2) != TCL_OK)) {
	return TCL_ERROR;
    }
    TextDeleteRange(sharedTextPtr, nullptr, &index1, n == 3 ? &index2 : nullptr, 1);
    return TCL_OK;
}

/* ---- Undo and redo of one step --------------------------------------------- */

/*
 * Runs ::zq::TextUndoRedoProcessMarks for the widget; its result stays as
 * the interpreter result, its errors become background errors.
 */
void ProcessUndoMarks(ZqText *textPtr)
{
    Tcl_Interp *interp = textPtr->interp;
    if (!textPtr->win || (textPtr->flags & ZQ_TEXT_DESTROYED)) {
	Tcl_ResetResult(interp); /* no ranges to report */
	return;
    }
    ZqObjRef cmd(ListOf({Str("::zq::TextUndoRedoProcessMarks"),
	    Str(Zq_PathName(textPtr->win))}));
    ZqScriptGuard guard(interp);
    guard.ReportError(guard.Eval(cmd.get()), "\n    (on undoing)");
}

/* Replays one step with undo recording off and the modified mode set. */
int ReplayStep(ZqText *textPtr, bool undoing)
{
    ZqSharedText *shared = textPtr->sharedTextPtr;
    if (!shared->undo) {
	return TCL_OK;
    }
    if (undoing && shared->autoSeparators) {
	ZqUndoInsertUndoSeparator(shared->undoStack);
    }
    bool fixed = shared->dirtyMode == ZQ_TEXT_MODIFIED_FIXED;
    shared->undo = 0;
    if (!fixed) {
	shared->dirtyMode = undoing ? ZQ_TEXT_MODIFIED_UNDOING : ZQ_TEXT_MODIFIED_REDOING;
    }
    /* A step runs scripts that may destroy this widget and its peers: the
     * shared text lives on while any of them does, found through it. */
    std::vector<ZqText *> peers;
    for (ZqText *peer = shared->peers; peer; peer = peer->next) {
	TextHold(peer);
	peers.push_back(peer);
    }
    int code = undoing ? ZqUndoRevert(shared->undoStack) : ZqUndoApply(shared->undoStack);
    shared = nullptr;
    for (ZqText *peer : peers) {
	if (shared == nullptr) {
	    shared = peer->sharedTextPtr;
	}
	TextRelease(peer);
    }
    if (shared == nullptr) {
	/* A step destroyed the last widget of the text. */
	Tcl_ResetResult(textPtr->interp);
	return code;
    }
    if (!fixed) {
	shared->dirtyMode = ZQ_TEXT_MODIFIED_NORMAL;
    }
    shared->undo = 1;
    if (undoing && shared->autoSeparators) {
	ZqUndoInsertUndoSeparator(shared->undoStack);
    }
    ProcessUndoMarks(textPtr);
    return code;
}

/* ---- The edit subcommand ------------------------------------------------------ */

/* edit modified ?boolean? */
int EditModified(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    ZqSharedText *shared = textPtr->sharedTextPtr;
    if (objc == 3) {
	Tcl_SetObjResult(interp, Tcl_NewBooleanObj(shared->isDirty != 0));
	return TCL_OK;
    }
    int setModified = 0;
    if (Tcl_GetBooleanFromObj(interp, objv[3], &setModified) != TCL_OK) {
	return TCL_ERROR;
    }
    bool wasModified = shared->isDirty != 0;
    shared->isDirty = setModified ? 1 : 0;
    shared->dirtyMode = setModified ? ZQ_TEXT_MODIFIED_FIXED : ZQ_TEXT_MODIFIED_NORMAL;
    if (wasModified != (setModified != 0)) {
	TextSendModifiedEvent(textPtr);
    }
    return TCL_OK;
}

/* edit undo and edit redo: one step, then <<UndoStack>> when the state moved. */
int EditUndoRedo(ZqText *textPtr, Tcl_Interp *interp, bool undoing)
{
    ZqUndoRedoStack *stack = textPtr->sharedTextPtr->undoStack;
    bool otherBefore = undoing ? ZqUndoCanRedo(stack) : ZqUndoCanUndo(stack);
    int code = undoing ? TextUndoEdit(textPtr) : TextRedoEdit(textPtr);
    if (code != TCL_OK) {
	if (undoing) {
	    ZqSetError(interp, {"ZQ", "TEXT", "NO_UNDO"}, "nothing to undo");
	} else {
	    ZqSetError(interp, {"ZQ", "TEXT", "NO_REDO"}, "nothing to redo");
	}
	return TCL_ERROR;
    }
    /* The widget may have gone while the step replayed. */
    if (textPtr->flags & ZQ_TEXT_DESTROYED) {
	return TCL_OK;
    }
    bool sameStillPossible = undoing ? ZqUndoCanUndo(stack) : ZqUndoCanRedo(stack);
    if (!(sameStillPossible && otherBefore)) {
	TextSendUndoStackEvent(textPtr);
    }
    return TCL_OK;
}

int EditCanundo(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    ZqSharedText *shared = textPtr->sharedTextPtr;
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(shared->undo && ZqUndoCanUndo(shared->undoStack)));
    return TCL_OK;
}

int EditCanredo(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    ZqSharedText *shared = textPtr->sharedTextPtr;
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(shared->undo && ZqUndoCanRedo(shared->undoStack)));
    return TCL_OK;
}

int EditUndo(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    return EditUndoRedo(textPtr, interp, true);
}

int EditRedo(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    return EditUndoRedo(textPtr, interp, false);
}

/* edit reset: empties both stacks; <<UndoStack>> when there was a step. */
int EditReset(ZqText *textPtr, Tcl_Interp *, Tcl_Size, Tcl_Obj *const[])
{
    ZqUndoRedoStack *stack = textPtr->sharedTextPtr->undoStack;
    bool hadSteps = ZqUndoCanUndo(stack) || ZqUndoCanRedo(stack);
    ZqUndoClearStacks(stack);
    if (hadSteps) {
	TextSendUndoStackEvent(textPtr);
    }
    return TCL_OK;
}

int EditSeparator(ZqText *textPtr, Tcl_Interp *, Tcl_Size, Tcl_Obj *const[])
{
    ZqUndoInsertUndoSeparator(textPtr->sharedTextPtr->undoStack);
    return TCL_OK;
}

} // namespace

/*
 * TextRecordUndo: pushes the undo step of an insertion (insert set) or a
 * deletion of chars between the two indices, and sends <<UndoStack>> when
 * the push made undo possible or emptied the redo list.
 */
void TextRecordUndo(ZqText *textPtr, Tcl_Obj *charsObj, int insert,
	const ZqTextIndex *index1Ptr, const ZqTextIndex *index2Ptr)
{
    if (!textPtr->win) {
	return; /* a widget whose window is gone makes no steps */
    }
    ZqSharedText *shared = textPtr->sharedTextPtr;
    ZqObjRef path(Str(Zq_PathName(textPtr->win)));
    ZqObjRef i1(WholeTextIndexObj(index1Ptr));
    ZqObjRef i2(WholeTextIndexObj(index2Ptr));
    Tcl_WideInt markId = ++shared->undoMarkId;

    ZqUndoSubAtom *insertChain = ZqUndoMakeSubAtom(TextUndoReplay, shared,
	    ListOf({Str("insert"), i1.get(), charsObj}), nullptr);
    AppendMarkScripts(shared, insertChain, path.get(), i2.get(), i1.get(), i2.get(), markId);
    ZqUndoSubAtom *deleteChain = ZqUndoMakeSubAtom(TextUndoReplay, shared,
	    ListOf({Str("delete"), i1.get(), i2.get()}), nullptr);
    AppendMarkScripts(shared, deleteChain, path.get(), i1.get(), i1.get(), i2.get(), markId);

    bool couldUndo = ZqUndoCanUndo(shared->undoStack);
    bool couldRedo = ZqUndoCanRedo(shared->undoStack);
    if (insert) {
	ZqUndoPushAction(shared->undoStack, insertChain, deleteChain);
    } else {
	ZqUndoPushAction(shared->undoStack, deleteChain, insertChain);
    }
    if (!couldUndo || couldRedo) {
	TextSendUndoStackEvent(textPtr);
    }
}

/*
 * TextRecordEmbedUndo: an embedded image or window (kind "image" or
 * "window") was created at the index with the option words given. While
 * undo is enabled this is a step of its own kind, so that the positions
 * the other steps recorded stay right: undo deletes the object's byte and
 * redo creates it again with the same options.
 */
void TextRecordEmbedUndo(ZqText *textPtr, const char *kind, const ZqTextIndex *indexPtr,
	Tcl_Size objc, Tcl_Obj *const objv[])
{
    ZqSharedText *shared = textPtr->sharedTextPtr;
    if (!shared->undo || !textPtr->win) {
	return;
    }
    if (shared->autoSeparators) {
	ZqUndoInsertUndoSeparator(shared->undoStack);
    }
    shared->lastEditMode = ZQ_TEXT_EDIT_OTHER;
    ZqTextIndex after;
    ZqTextIndexForwBytes(nullptr, indexPtr, 1, &after);
    ZqObjRef path(Str(Zq_PathName(textPtr->win)));
    ZqObjRef i1(WholeTextIndexObj(indexPtr));
    ZqObjRef i2(WholeTextIndexObj(&after));
    Tcl_WideInt markId = ++shared->undoMarkId;

    ZqUndoSubAtom *createChain = ZqUndoMakeSubAtom(TextUndoEmbed, shared,
	    ListOf({Str(kind), i1.get(), Tcl_NewListObj(objc, objv)}), nullptr);
    AppendMarkScripts(shared, createChain, path.get(), i2.get(), i1.get(), i2.get(), markId);
    ZqUndoSubAtom *deleteChain = ZqUndoMakeSubAtom(TextUndoReplay, shared,
	    ListOf({Str("delete"), i1.get(), i2.get()}), nullptr);
    AppendMarkScripts(shared, deleteChain, path.get(), i1.get(), i1.get(), i2.get(), markId);

    bool couldUndo = ZqUndoCanUndo(shared->undoStack);
    bool couldRedo = ZqUndoCanRedo(shared->undoStack);
    ZqUndoPushAction(shared->undoStack, createChain, deleteChain);
    if (!couldUndo || couldRedo) {
	TextSendUndoStackEvent(textPtr);
    }
}

/* The option words without -window and its value. */
Tcl_Obj *WithoutWindowOption(Tcl_Size n, Tcl_Obj *const words[])
{
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (Tcl_Size i = 0; i < n; i += 2) {
	if (i + 1 < n && std::strcmp(Tcl_GetString(words[i]), "-window") == 0) {
	    continue;
	}
	Tcl_ListObjAppendElement(nullptr, list, words[i]);
	if (i + 1 < n) {
	    Tcl_ListObjAppendElement(nullptr, list, words[i + 1]);
	}
    }
    return list;
}

/*
 * TextUndoEmbed: the redo step of an embedded object, with the action
 * {kind index options}; clientData is the shared text. The object is made
 * again through a peer's widget command. A window that went away with the
 * undone step cannot come back, so the segment is then made without it.
 */
int TextUndoEmbed(Tcl_Interp *interp, void *clientData, Tcl_Obj *objPtr)
{
    auto *shared = static_cast<ZqSharedText *>(clientData);
    ZqObjRef action(objPtr);
    Tcl_Size n = 0, numOptions = 0;
    Tcl_Obj **elems = nullptr, **options = nullptr;
    if (Tcl_ListObjGetElements(interp, objPtr, &n, &elems) != TCL_OK || n != 3
	    || Tcl_ListObjGetElements(interp, elems[2], &numOptions, &options) != TCL_OK) {
	return TCL_ERROR;
    }
    ZqText *peer = AnyPeer(shared);
    if (peer == nullptr) {
	return TCL_OK;
    }
    ZqObjRef index(PeerIndexObj(interp, shared, peer, elems[1]));
    if (!index.get()) {
	return TCL_ERROR;
    }
    ZqObjRef cmd(ListOf({Str(Zq_PathName(peer->win)), elems[0], Str("create"), index.get()}));
    ZqObjRef full(Tcl_DuplicateObj(cmd.get()));
    Tcl_ListObjReplace(nullptr, full.get(), 4, 0, numOptions, options);
    /* Everything the retry needs is taken before the script may free the action. */
    bool window = std::strcmp(Tcl_GetString(elems[0]), "window") == 0;
    ZqObjRef rest(window ? WithoutWindowOption(numOptions, options) : nullptr);
    ZqScriptGuard guard(interp);
    int code = guard.Eval(full.get());
    if (code != TCL_OK && window && guard.InterpAlive()) {
	Tcl_ListObjAppendList(nullptr, cmd.get(), rest.get());
	code = guard.Eval(cmd.get());
    }
    return code;
}

/*
 * TextUndoReplay: the step procedure of the chains; clientData is the
 * shared text. The edit goes through the widget command of a peer showing
 * the whole text (so a disabled peer replays nothing), else directly.
 */
int TextUndoReplay(Tcl_Interp *interp, void *clientData, Tcl_Obj *objPtr)
{
    auto *shared = static_cast<ZqSharedText *>(clientData);
    Tcl_Size n = 0;
    Tcl_Obj **elems = nullptr;
    if (Tcl_ListObjGetElements(interp, objPtr, &n, &elems) != TCL_OK) {
	return TCL_ERROR;
    }
    for (ZqText *peer = shared->peers; peer; peer = peer->next) {
	if (ShowsWholeText(peer)) {
	    ZqObjRef cmd(Tcl_NewListObj(0, nullptr));
	    Tcl_ListObjAppendElement(nullptr, cmd.get(), Str(Zq_PathName(peer->win)));
	    for (Tcl_Size i = 0; i < n; i++) {
		Tcl_ListObjAppendElement(nullptr, cmd.get(), elems[i]);
	    }
	    return ZqScriptGuard(interp).Eval(cmd.get());
	}
    }
    /* The list may be shimmered by the index parser: work on a copy. */
    ZqObjRef copy(Tcl_DuplicateObj(objPtr));
    Tcl_ListObjGetElements(nullptr, copy.get(), &n, &elems);
    return ReplayDirect(interp, shared, n, elems);
}

/*
 * TextUndoMarks: the last step of every chain; clientData is the shared
 * text and the action {path insertIndex index1 index2 markId} with indices
 * counted in the whole text. The widget that made the edit gets its insert
 * mark placed and shown, when it still is a peer of this text; the marks
 * zq::undoMarkL<id> and zq::undoMarkR<id> frame the range. The scripts go
 * through the peer's widget command with indices as that peer counts them.
 */
int TextUndoMarks(Tcl_Interp *interp, void *clientData, Tcl_Obj *objPtr)
{
    auto *shared = static_cast<ZqSharedText *>(clientData);
    Tcl_Size n = 0;
    Tcl_Obj **elems = nullptr;
    if (Tcl_ListObjGetElements(interp, objPtr, &n, &elems) != TCL_OK || n != 5) {
	return TCL_ERROR;
    }
    ZqObjRef action(objPtr); /* the list outlives shimmering of its words */
    ZqText *owner = PeerNamed(shared, Tcl_GetString(elems[0]));
    ZqText *peer = owner ? owner : AnyPeer(shared);
    if (peer == nullptr) {
	return TCL_OK;
    }
    ZqObjRef path(Str(Zq_PathName(peer->win)));
    ZqObjRef insertAt(PeerIndexObj(interp, shared, peer, elems[1]));
    ZqObjRef i1(PeerIndexObj(interp, shared, peer, elems[2]));
    ZqObjRef i2(PeerIndexObj(interp, shared, peer, elems[3]));
    if (!insertAt.get() || !i1.get() || !i2.get()) {
	return TCL_ERROR;
    }
    char left[64], right[64];
    std::snprintf(left, sizeof(left), "zq::undoMarkL%s", Tcl_GetString(elems[4]));
    std::snprintf(right, sizeof(right), "zq::undoMarkR%s", Tcl_GetString(elems[4]));
    std::vector<ZqObjRef> scripts;
    if (owner) {
	scripts.emplace_back(ListOf({path.get(), Str("mark"), Str("set"), Str("insert"),
		insertAt.get()}));
	scripts.emplace_back(ListOf({path.get(), Str("see"), Str("insert")}));
    }
    scripts.emplace_back(ListOf({path.get(), Str("mark"), Str("set"), Str(left), i1.get()}));
    scripts.emplace_back(ListOf({path.get(), Str("mark"), Str("set"), Str(right), i2.get()}));
    scripts.emplace_back(ListOf({path.get(), Str("mark"), Str("gravity"), Str(left),
	    Str("left")}));
    scripts.emplace_back(ListOf({path.get(), Str("mark"), Str("gravity"), Str(right),
	    Str("right")}));
    ZqScriptGuard guard(interp);
    for (ZqObjRef &script : scripts) {
	int code = guard.Eval(script.get());
	if (code != TCL_OK) {
	    return code;
	}
    }
    return TCL_OK;
}

int TextUndoEdit(ZqText *textPtr)
{
    return ReplayStep(textPtr, true);
}

int TextRedoEdit(ZqText *textPtr)
{
    return ReplayStep(textPtr, false);
}

/*
 * A virtual event for a peer whose X window does not exist yet. Making the
 * window exist sends the <Configure> it was owed, whose bindings may destroy
 * any peer and the shared text; an edit under way must not see that. So the
 * window is made when the queue reaches this event, which then puts the
 * virtual event first in the queue, in its own place. The peer is held until
 * then; its destruction drops the event.
 */
struct OwedPeerEvent {
    Tcl_Event header;
    ZqText *peer;
    const char *name; /* a uid */
};

static int SendOwedPeerEvent(Tcl_Event *evPtr, int flags)
{
    if (!(flags & TCL_WINDOW_EVENTS)) {
	return 0;
    }
    auto *owed = reinterpret_cast<OwedPeerEvent *>(evPtr);
    ZqText *peer = owed->peer;
    if (peer->win && !(peer->flags & ZQ_TEXT_DESTROYED)) {
	ZqScriptGuard guard(peer->interp, peer->win);
	guard.MakeWindowExist();
	if (guard.Alive() && !(peer->flags & ZQ_TEXT_DESTROYED)) {
	    ZqQueueVirtualEvent(peer->win, owed->name, nullptr, TCL_QUEUE_HEAD);
	}
    }
    TextRelease(peer);
    return 1;
}

static int DropOwedPeerEvent(Tcl_Event *evPtr, void *clientData)
{
    auto *owed = reinterpret_cast<OwedPeerEvent *>(evPtr);
    if (evPtr->proc != SendOwedPeerEvent || owed->peer != clientData) {
	return 0;
    }
    TextRelease(owed->peer);
    return 1;
}

void TextDropOwedEvents(ZqText *textPtr)
{
    Tcl_DeleteEvents(DropOwedPeerEvent, textPtr);
}

void TextSendVirtualEvent(ZqText *textPtr, const char *eventName)
{
    if (textPtr->win == nullptr || (textPtr->flags & ZQ_TEXT_DESTROYED)) {
	return;
    }
    if (Zq_WindowId(textPtr->win) != None) {
	Zq_SendVirtualEvent(textPtr->win, eventName, nullptr);
	return;
    }
    auto *owed = static_cast<OwedPeerEvent *>(Tcl_Alloc(sizeof(OwedPeerEvent)));
    owed->header.proc = SendOwedPeerEvent;
    owed->header.nextPtr = nullptr;
    owed->peer = textPtr;
    owed->name = Zq_GetUid(eventName);
    TextHold(textPtr);
    Tcl_QueueEvent(&owed->header, TCL_QUEUE_TAIL);
}

static void SendToPeers(ZqText *textPtr, const char *eventName)
{
    for (ZqText *peer = textPtr->sharedTextPtr->peers; peer; peer = peer->next) {
	TextSendVirtualEvent(peer, eventName);
    }
}

void TextSendModifiedEvent(ZqText *textPtr)
{
    SendToPeers(textPtr, "Modified");
}

void TextSendUndoStackEvent(ZqText *textPtr)
{
    SendToPeers(textPtr, "UndoStack");
}

/*
 * TextNoteEdit: the modified-state update run by every insertion and
 * deletion that changed something. Undoing counts down, other edits count
 * up; <<Modified>> goes out when the counter leaves or reaches 0. A new
 * edit after undoing past the last unmodified state keeps the text
 * modified until `edit modified` is used.
 */
void TextNoteEdit(ZqSharedText *sharedTextPtr)
{
    if (sharedTextPtr->dirtyMode == ZQ_TEXT_MODIFIED_FIXED) {
	return;
    }
    if (sharedTextPtr->dirtyMode == ZQ_TEXT_MODIFIED_NORMAL && sharedTextPtr->isDirty < 0) {
	sharedTextPtr->dirtyMode = ZQ_TEXT_MODIFIED_FIXED;
	return;
    }
    int before = sharedTextPtr->isDirty;
    if (sharedTextPtr->dirtyMode == ZQ_TEXT_MODIFIED_UNDOING) {
	sharedTextPtr->isDirty--;
    } else {
	sharedTextPtr->isDirty++;
    }
    if ((before == 0 || sharedTextPtr->isDirty == 0) && sharedTextPtr->peers) {
	TextSendModifiedEvent(sharedTextPtr->peers);
    }
}

/* pathName edit option ?arg ...? */
int ZqTextEditCmd(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    static const ZqSubcommandRow<ZqText> rows[] = {
	    {"canundo", EditCanundo, 3, 3, nullptr},
	    {"canredo", EditCanredo, 3, 3, nullptr},
	    {"modified", EditModified, 3, 4, "?boolean?"},
	    {"redo", EditRedo, 3, 3, nullptr},
	    {"reset", EditReset, 3, 3, nullptr},
	    {"separator", EditSeparator, 3, 3, nullptr},
	    {"undo", EditUndo, 3, 3, nullptr},
	    {nullptr, nullptr},
    };
    return ZqDispatchWord(textPtr, interp, objc, objv, 2, rows, "edit option");
}
