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

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

/*
 * What an undo or redo keeps while it replays a step; ReplayStep owns it
 * and the shared text points to it meanwhile.
 *
 * The open pairs: the range marks that the last few atoms set or grew. A
 * step of N atoms used to leave 2N marks, most of them in the lines it
 * changed, and every later walk over such a line crossed them all, so a
 * large step took quadratic time. An atom whose range touches an open
 * pair grows it instead. ::zq::TextUndoRedoProcessMarks merges ranges
 * that touch, and marks that touch keep touching through later edits (at
 * any byte the left-gravity marks come before the right-gravity ones, so
 * an edit moves each mark by its byte and gravity alone): the ranges
 * reported are the same. A few pairs are kept open so that atoms taking
 * turns between places (peers typing in one step) grow theirs too.
 *
 * The widgets whose insert mark an atom placed, in the order of their last
 * placement: each is scrolled to its insert mark once the step is done,
 * instead of laying its lines out again after every atom.
 */
struct ZqTextReplay {
    static constexpr std::size_t kOpenPairs = 4;
    std::vector<Tcl_WideInt> openMarkIds; /* the most recently grown first */
    std::vector<std::string> seePaths;
};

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

/*
 * A whole-text index as the peer counts it (kept inside its line range),
 * also left in *indexPtr when one is given.
 */
Tcl_Obj *PeerIndexObj(Tcl_Interp *interp, ZqSharedText *shared, ZqText *peer, Tcl_Obj *whole,
	ZqTextIndex *indexPtr = nullptr)
{
    ZqTextIndex index;
    if (ZqSharedTextIndexFromObj(interp, shared, whole, &index) != TCL_OK) {
	return nullptr;
    }
    index.textPtr = nullptr;
    ZqTextIndexClamp(peer, &index, 0);
    if (indexPtr) {
	*indexPtr = index;
    }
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

/* ---- Marks of a replayed step ---------------------------------------------- */

/* One atom's changed range, as the peer that marks it counts it. */
struct AtomRange {
    ZqObjRef path; /* the peer's path name */
    ZqObjRef i1, i2;
    ZqTextIndex first, last;
};

std::string RangeMarkName(char side, Tcl_WideInt id)
{
    return std::string("zq::undoMark") + side + std::to_string(id);
}

/*
 * The open pair that the range touches or overlaps, with its marks' places;
 * 0 when none does.
 */
Tcl_WideInt TouchedOpenPair(const ZqTextReplay *replay, ZqText *peer, const AtomRange &range,
	ZqTextIndex *leftPtr, ZqTextIndex *rightPtr)
{
    if (replay == nullptr) {
	return 0;
    }
    for (Tcl_WideInt id : replay->openMarkIds) {
	std::string left = RangeMarkName('L', id);
	std::string right = RangeMarkName('R', id);
	if (ZqTextIndexOfMark(peer, left.c_str(), leftPtr) == TCL_OK
		&& ZqTextIndexOfMark(peer, right.c_str(), rightPtr) == TCL_OK
		&& ZqTextIndexCompare(&range.first, rightPtr) <= 0
		&& ZqTextIndexCompare(leftPtr, &range.last) <= 0) {
	    return id;
	}
    }
    return 0;
}

/* Makes the pair the most recently grown open one. */
void NoteOpenPair(ZqTextReplay *replay, Tcl_WideInt id)
{
    std::vector<Tcl_WideInt> &ids = replay->openMarkIds;
    std::erase(ids, id);
    ids.insert(ids.begin(), id);
    if (ids.size() > ZqTextReplay::kOpenPairs) {
	ids.pop_back();
    }
}

ZqObjRef MarkScript(Tcl_Obj *path, const char *verb, const std::string &name, Tcl_Obj *value)
{
    return ZqObjRef(ListOf({path, Str("mark"), Str(verb), Str(name.c_str()), value}));
}

/*
 * The scripts that frame the atom's range with marks: a range that touches
 * an open pair grows it, any other gets a pair of its own, numbered by the
 * atom, which is opened.
 */
std::vector<ZqObjRef> RangeMarkScripts(ZqTextReplay *replay, ZqText *peer,
	const AtomRange &range, Tcl_WideInt markId)
{
    std::vector<ZqObjRef> scripts;
    Tcl_Obj *path = range.path.get();
    ZqTextIndex left, right;
    if (Tcl_WideInt open = TouchedOpenPair(replay, peer, range, &left, &right)) {
	NoteOpenPair(replay, open);
	if (ZqTextIndexCompare(&range.first, &left) < 0) {
	    scripts.push_back(MarkScript(path, "set", RangeMarkName('L', open), range.i1.get()));
	}
	if (ZqTextIndexCompare(&range.last, &right) > 0) {
	    scripts.push_back(MarkScript(path, "set", RangeMarkName('R', open), range.i2.get()));
	}
	return scripts;
    }
    if (replay) {
	NoteOpenPair(replay, markId);
    }
    std::string leftName = RangeMarkName('L', markId);
    std::string rightName = RangeMarkName('R', markId);
    scripts.push_back(MarkScript(path, "set", leftName, range.i1.get()));
    scripts.push_back(MarkScript(path, "set", rightName, range.i2.get()));
    scripts.push_back(MarkScript(path, "gravity", leftName, Str("left")));
    scripts.push_back(MarkScript(path, "gravity", rightName, Str("right")));
    return scripts;
}

/*
 * Places the insert mark of the widget that made the edit and shows it;
 * while a step replays, showing waits until the step is done.
 */
int PlaceInsertMark(ZqScriptGuard &guard, ZqTextReplay *replay, Tcl_Obj *path,
	Tcl_Obj *insertAt)
{
    ZqObjRef place(ListOf({path, Str("mark"), Str("set"), Str("insert"), insertAt}));
    int code = guard.Eval(place.get());
    if (code != TCL_OK) {
	return code;
    }
    if (replay) {
	std::string name = Tcl_GetString(path);
	std::erase(replay->seePaths, name);
	replay->seePaths.push_back(std::move(name));
	return TCL_OK;
    }
    ZqObjRef see(ListOf({path, Str("see"), Str("insert")}));
    return guard.Eval(see.get());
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

/*
 * Holds every peer of the text while a step runs scripts that may destroy
 * any of them: the shared text lives on while any of them does, and is
 * found through it.
 */
class HeldPeers {
public:
    explicit HeldPeers(ZqSharedText *shared)
    {
	for (ZqText *peer = shared->peers; peer; peer = peer->next) {
	    TextHold(peer);
	    peers_.push_back(peer);
	}
    }
    ~HeldPeers()
    {
	for (ZqText *peer : peers_) {
	    TextRelease(peer);
	}
    }
    HeldPeers(const HeldPeers &) = delete;
    HeldPeers &operator=(const HeldPeers &) = delete;

    /* The shared text, or null once the last of these widgets went. */
    ZqSharedText *Shared() const
    {
	for (ZqText *peer : peers_) {
	    if (peer->sharedTextPtr) {
		return peer->sharedTextPtr;
	    }
	}
	return nullptr;
    }

private:
    std::vector<ZqText *> peers_;
};

/*
 * Scrolls each widget whose insert mark the step placed to show it,
 * through its widget command; a failure is reported in the background, the
 * step being done by then. Returns the shared text, or null when a script
 * destroyed the last widget.
 */
ZqSharedText *ShowInsertMarks(Tcl_Interp *interp, const HeldPeers &held,
	const ZqTextReplay &replay)
{
    for (const std::string &path : replay.seePaths) {
	ZqSharedText *shared = held.Shared();
	ZqText *peer = shared ? PeerNamed(shared, path.c_str()) : nullptr;
	if (peer) {
	    ZqObjRef see(ListOf({Str(path.c_str()), Str("see"), Str("insert")}));
	    ZqScriptGuard guard(interp);
	    guard.ReportError(guard.Eval(see.get()), "\n    (on undoing)");
	}
    }
    return held.Shared();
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
    HeldPeers held(shared);
    ZqTextReplay replay;
    shared->replayPtr = &replay;
    int code = undoing ? ZqUndoRevert(shared->undoStack) : ZqUndoApply(shared->undoStack);
    shared = held.Shared();
    if (shared) {
	shared->replayPtr = nullptr;
	for (ZqText *peer = shared->peers; peer; peer = peer->next) {
	    ZqTextSettleTop(peer);
	}
	shared = ShowInsertMarks(textPtr->interp, held, replay);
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
 * mark placed and shown, when it still is a peer of this text; marks
 * zq::undoMarkL<id> and zq::undoMarkR<id> frame the range. The scripts go
 * through the peer's widget command with indices as that peer counts them.
 * While an undo or redo replays a step, the insert mark is shown once the
 * step is done, and a range that touches an open pair of marks grows it.
 */
int TextUndoMarks(Tcl_Interp *interp, void *clientData, Tcl_Obj *objPtr)
{
    auto *shared = static_cast<ZqSharedText *>(clientData);
    Tcl_Size n = 0;
    Tcl_Obj **elems = nullptr;
    Tcl_WideInt markId = 0;
    if (Tcl_ListObjGetElements(interp, objPtr, &n, &elems) != TCL_OK || n != 5
	    || Tcl_GetWideIntFromObj(interp, elems[4], &markId) != TCL_OK) {
	return TCL_ERROR;
    }
    ZqObjRef action(objPtr); /* the list outlives shimmering of its words */
    ZqTextReplay *replay = shared->replayPtr;
    ZqText *owner = PeerNamed(shared, Tcl_GetString(elems[0]));
    ZqText *peer = owner ? owner : AnyPeer(shared);
    if (peer == nullptr) {
	return TCL_OK;
    }
    AtomRange range;
    range.path.reset(Str(Zq_PathName(peer->win)));
    ZqObjRef insertAt(PeerIndexObj(interp, shared, peer, elems[1]));
    range.i1.reset(PeerIndexObj(interp, shared, peer, elems[2], &range.first));
    range.i2.reset(PeerIndexObj(interp, shared, peer, elems[3], &range.last));
    if (!insertAt || !range.i1 || !range.i2) {
	return TCL_ERROR;
    }
    std::vector<ZqObjRef> scripts = RangeMarkScripts(replay, peer, range, markId);
    ZqScriptGuard guard(interp);
    if (owner) {
	int code = PlaceInsertMark(guard, replay, range.path.get(), insertAt.get());
	if (code != TCL_OK) {
	    return code;
	}
    }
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
