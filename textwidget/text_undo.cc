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

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

/*
 * The places a replayed step keeps where marks would be: the ranges its
 * atoms changed, each with a left end of left gravity and a right end of
 * right gravity, and where each widget's insert mark goes. Every insertion
 * and deletion of the step moves them as it would move such marks.
 * Keeping them here instead of as marks in the text keeps a step's edits
 * from walking past a growing number of marks in the lines they change,
 * and from splitting a long line's characters at the insert mark after
 * each atom; the marks are set once, when the step is done.
 *
 * A range that touches or overlaps one of the last few grown ranges grows
 * it instead: ::zq::TextUndoRedoProcessMarks merges ranges that touch,
 * and ends that touch keep touching through later edits (an edit moves
 * each end by its byte and gravity alone), so the ranges reported are the
 * same. A few ranges are kept open so that atoms taking turns between
 * places (peers typing in one step) grow theirs too.
 */
class StepPlaces {
public:
    /* The range from first to last (whole-text indices), made by the atom numbered id. */
    void AddRange(const ZqTextIndex &first, const ZqTextIndex &last, Tcl_WideInt id);
    /* A new place of the gravity; returns its number. */
    std::size_t AddPlace(const ZqTextIndex &index, bool right);
    /* Moves the place numbered which to the index, with the gravity. */
    void MovePlace(std::size_t which, const ZqTextIndex &index, bool right);
    ZqTextIndex IndexOfPlace(std::size_t which) const { return IndexOf(ends_[which]); }

    /* The bytes from first to last were inserted; both indices are taken after it. */
    void Inserted(const ZqTextIndex &first, const ZqTextIndex &last);
    /* The bytes from first to last are about to be deleted. */
    void Deleting(const ZqTextIndex &first, const ZqTextIndex &last);

    /* Calls f(id, first, last) for each range kept. */
    template <typename F>
    void ForEachRange(F f) const
    {
	for (const Range &r : ranges_) {
	    f(r.id, IndexOf(ends_[r.left]), IndexOf(ends_[r.right]));
	}
    }

private:
    static constexpr std::size_t kOpen = 4;
    struct End {
	ZqTextLine *line;
	Tcl_Size byte;
	bool right; /* moves with an insertion at its byte */
    };
    struct Range {
	std::size_t left, right; /* their ends */
	Tcl_WideInt id;
    };

    ZqTextIndex IndexOf(const End &end) const;
    int Compare(const End &a, const End &b) const;
    void MoveEnd(std::size_t which, ZqTextLine *line, Tcl_Size byte);
    void NoteOpen(std::size_t range);
    void MoveLine(ZqTextLine *from, ZqTextLine *to, Tcl_Size fromByte, Tcl_Size shift,
	    Tcl_Size floorByte);

    ZqTextBTree *tree_ = nullptr;
    std::vector<End> ends_;
    std::vector<Range> ranges_;
    std::unordered_map<ZqTextLine *, std::vector<std::size_t>> onLine_; /* ends by line */
    std::vector<std::size_t> open_;					/* the most recently grown ranges first */
};

ZqTextIndex StepPlaces::IndexOf(const End &end) const
{
    ZqTextIndex index;
    index.tree = tree_;
    index.linePtr = end.line;
    index.byteIndex = end.byte;
    index.textPtr = nullptr;
    return index;
}

int StepPlaces::Compare(const End &a, const End &b) const
{
    if (a.line == b.line) {
	return a.byte < b.byte ? -1 : a.byte > b.byte ? 1
						      : 0;
    }
    return ZqBTreeLinesTo(nullptr, a.line) < ZqBTreeLinesTo(nullptr, b.line) ? -1 : 1;
}

std::size_t StepPlaces::AddPlace(const ZqTextIndex &index, bool right)
{
    tree_ = index.tree;
    ends_.push_back({index.linePtr, index.byteIndex, right});
    onLine_[index.linePtr].push_back(ends_.size() - 1);
    return ends_.size() - 1;
}

void StepPlaces::MoveEnd(std::size_t which, ZqTextLine *line, Tcl_Size byte)
{
    End &end = ends_[which];
    if (end.line != line) {
	auto found = onLine_.find(end.line);
	std::erase(found->second, which);
	if (found->second.empty()) {
	    onLine_.erase(found);
	}
	onLine_[line].push_back(which);
	end.line = line;
    }
    end.byte = byte;
}

void StepPlaces::MovePlace(std::size_t which, const ZqTextIndex &index, bool right)
{
    MoveEnd(which, index.linePtr, index.byteIndex);
    ends_[which].right = right;
}

void StepPlaces::NoteOpen(std::size_t range)
{
    std::erase(open_, range);
    open_.insert(open_.begin(), range);
    if (open_.size() > kOpen) {
	open_.pop_back();
    }
}

void StepPlaces::AddRange(const ZqTextIndex &first, const ZqTextIndex &last, Tcl_WideInt id)
{
    End left{first.linePtr, first.byteIndex, false};
    End right{last.linePtr, last.byteIndex, true};
    for (std::size_t which : open_) {
	Range &open = ranges_[which];
	if (Compare(left, ends_[open.right]) <= 0 && Compare(ends_[open.left], right) <= 0) {
	    if (Compare(left, ends_[open.left]) < 0) {
		MoveEnd(open.left, left.line, left.byte);
	    }
	    if (Compare(right, ends_[open.right]) > 0) {
		MoveEnd(open.right, right.line, right.byte);
	    }
	    NoteOpen(which);
	    return;
	}
    }
    std::size_t leftEnd = AddPlace(first, false);
    std::size_t rightEnd = AddPlace(last, true);
    ranges_.push_back({leftEnd, rightEnd, id});
    NoteOpen(ranges_.size() - 1);
}

void StepPlaces::Inserted(const ZqTextIndex &first, const ZqTextIndex &last)
{
    auto found = onLine_.find(first.linePtr);
    if (found == onLine_.end()) {
	return;
    }
    Tcl_Size at = first.byteIndex;
    Tcl_Size grown = last.byteIndex - at;
    auto moves = [&](const End &end) { return end.byte > at || (end.byte == at && end.right); };
    if (first.linePtr == last.linePtr) {
	for (std::size_t which : found->second) {
	    if (moves(ends_[which])) {
		ends_[which].byte += grown;
	    }
	}
	return;
    }
    /* The line was split: the ends after the insertion go to its last line. */
    std::vector<std::size_t> &staying = found->second;
    std::vector<std::size_t> &moving = onLine_[last.linePtr];
    std::erase_if(staying, [&](std::size_t which) {
	End &end = ends_[which];
	if (!moves(end)) {
	    return false;
	}
	end.line = last.linePtr;
	end.byte += grown;
	moving.push_back(which);
	return true;
    });
    if (staying.empty()) {
	onLine_.erase(first.linePtr);
    }
}

/*
 * Moves every end on the line from to the line to (another line): an end
 * before byte fromByte goes to floorByte, any other moves by shift bytes.
 */
void StepPlaces::MoveLine(ZqTextLine *from, ZqTextLine *to, Tcl_Size fromByte, Tcl_Size shift,
	Tcl_Size floorByte)
{
    auto found = onLine_.find(from);
    if (found == onLine_.end()) {
	return;
    }
    std::vector<std::size_t> moved = std::move(found->second);
    onLine_.erase(found);
    std::vector<std::size_t> &dest = onLine_[to];
    for (std::size_t which : moved) {
	End &end = ends_[which];
	end.byte = end.byte < fromByte ? floorByte : end.byte + shift;
	end.line = to;
	dest.push_back(which);
    }
}

void StepPlaces::Deleting(const ZqTextIndex &first, const ZqTextIndex &last)
{
    if (onLine_.empty()) {
	return;
    }
    ZqTextLine *line1 = first.linePtr;
    Tcl_Size b1 = first.byteIndex;
    if (auto found = onLine_.find(line1); found != onLine_.end()) {
	/* On the first line: an end inside the range goes to its start. */
	for (std::size_t which : found->second) {
	    End &end = ends_[which];
	    if (end.byte > b1) {
		bool inside = line1 != last.linePtr || end.byte < last.byteIndex;
		end.byte = inside ? b1 : end.byte - (last.byteIndex - b1);
	    }
	}
    }
    if (line1 == last.linePtr) {
	return;
    }
    /* The lines after the first are joined to it or go. */
    for (ZqTextLine *line = ZqBTreeNextLine(nullptr, line1); line && line != last.linePtr;
	    line = ZqBTreeNextLine(nullptr, line)) {
	MoveLine(line, line1, TCL_SIZE_MAX, 0, b1);
    }
    MoveLine(last.linePtr, line1, last.byteIndex, b1 - last.byteIndex, b1);
}

} // namespace

/*
 * What an undo or redo keeps while it replays a step; ReplayStep owns it
 * and the shared text points to it meanwhile (to the innermost one, which
 * points to the one it runs inside, when a script starts another).
 *
 * The ranges that the step's atoms changed, which become marks when the
 * step is done. The widgets whose insert mark an atom placed, in the order
 * of their last placement: each is scrolled to its insert mark once the
 * step is done, instead of laying its lines out again after every atom.
 */
struct ZqTextReplay {
    /* A widget whose insert mark the step placed, by path, and its place. */
    struct InsertPlace {
	std::string path;
	std::size_t place;
    };
    ZqTextReplay *outer = nullptr;
    StepPlaces places;
    std::vector<InsertPlace> inserts; /* in the order of their last placement */
};

namespace {

using InsertPlace = ZqTextReplay::InsertPlace;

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

/* A whole-text index parsed and kept inside the peer's line range. */
int PeerIndex(Tcl_Interp *interp, ZqSharedText *shared, ZqText *peer, Tcl_Obj *whole,
	ZqTextIndex *indexPtr)
{
    if (ZqSharedTextIndexFromObj(interp, shared, whole, indexPtr) != TCL_OK) {
	return TCL_ERROR;
    }
    indexPtr->textPtr = nullptr;
    ZqTextIndexClamp(peer, indexPtr, 0);
    return TCL_OK;
}

/* A whole-text index as the peer counts it (kept inside its line range). */
Tcl_Obj *PeerIndexObj(Tcl_Interp *interp, ZqSharedText *shared, ZqText *peer, Tcl_Obj *whole)
{
    ZqTextIndex index;
    if (PeerIndex(interp, shared, peer, whole, &index) != TCL_OK) {
	return nullptr;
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
};

std::string RangeMarkName(char side, Tcl_WideInt id)
{
    return std::string("zq::undoMark") + side + std::to_string(id);
}

ZqObjRef MarkScript(Tcl_Obj *path, const char *verb, const std::string &name, Tcl_Obj *value)
{
    return ZqObjRef(ListOf({path, Str("mark"), Str(verb), Str(name.c_str()), value}));
}

/* The scripts that frame the atom's range with a pair of marks numbered by the atom. */
std::vector<ZqObjRef> RangeMarkScripts(const AtomRange &range, Tcl_WideInt markId)
{
    Tcl_Obj *path = range.path.get();
    std::string leftName = RangeMarkName('L', markId);
    std::string rightName = RangeMarkName('R', markId);
    std::vector<ZqObjRef> scripts;
    scripts.push_back(MarkScript(path, "set", leftName, range.i1.get()));
    scripts.push_back(MarkScript(path, "set", rightName, range.i2.get()));
    scripts.push_back(MarkScript(path, "gravity", leftName, Str("left")));
    scripts.push_back(MarkScript(path, "gravity", rightName, Str("right")));
    return scripts;
}

/*
 * Sets the mark of that name at the index with the gravity, as
 * `mark set` and `mark gravity` would; runs no script.
 */
void SetRangeMark(ZqText *peer, const std::string &name, ZqTextIndex index, bool left)
{
    ZqTextSegment *seg = ZqTextSetMark(peer, name.c_str(), &index);
    const ZqSegType *type = left ? &zqTextLeftMarkType : &zqTextRightMarkType;
    if (seg->typePtr != type) {
	ZqBTreeRemoveSegment(seg, seg->body.mark.linePtr);
	seg->typePtr = type;
	ZqBTreeAddSegment(seg, &index);
    }
}

/* Places the insert mark of the widget that made the edit and shows it. */
int PlaceInsertMark(ZqScriptGuard &guard, Tcl_Obj *path, Tcl_Obj *insertAt)
{
    ZqObjRef place(ListOf({path, Str("mark"), Str("set"), Str("insert"), insertAt}));
    int code = guard.Eval(place.get());
    if (code != TCL_OK) {
	return code;
    }
    ZqObjRef see(ListOf({path, Str("see"), Str("insert")}));
    return guard.Eval(see.get());
}

/*
 * Keeps where the peer's insert mark goes while a step replays: the place
 * `mark set insert` would give it (never on the peer's end line), moving
 * with the later edits of the step as the mark would with its gravity.
 */
void KeepInsertPlace(ZqTextReplay *replay, ZqText *peer, ZqTextIndex where)
{
    ZqTextKeepOffEndLine(peer, &where);
    bool right = peer->insertMarkPtr == nullptr
	    || peer->insertMarkPtr->typePtr != &zqTextLeftMarkType;
    std::string path = Zq_PathName(peer->win);
    std::vector<InsertPlace> &inserts = replay->inserts;
    auto found = std::find_if(inserts.begin(), inserts.end(),
	    [&](const InsertPlace &p) { return p.path == path; });
    if (found == inserts.end()) {
	inserts.push_back({path, replay->places.AddPlace(where, right)});
	return;
    }
    InsertPlace kept = *found;
    inserts.erase(found);
    replay->places.MovePlace(kept.place, where, right);
    inserts.push_back(kept);
}

/*
 * The end of a chain while a step replays: where the insert mark of the
 * widget that made the edit (owner set) goes and the changed range, as
 * the peer counts them, are kept in the replay; the marks are set when
 * the step is done. Runs no script.
 */
int KeepReplayedRange(Tcl_Interp *interp, ZqTextReplay *replay, ZqText *peer, bool owner,
	Tcl_Obj *const elems[], Tcl_WideInt markId)
{
    ZqSharedText *shared = peer->sharedTextPtr;
    ZqTextIndex insertAt, first, last;
    if (PeerIndex(interp, shared, peer, elems[1], &insertAt) != TCL_OK
	    || PeerIndex(interp, shared, peer, elems[2], &first) != TCL_OK
	    || PeerIndex(interp, shared, peer, elems[3], &last) != TCL_OK) {
	return TCL_ERROR;
    }
    if (owner) {
	KeepInsertPlace(replay, peer, insertAt);
    }
    replay->places.AddRange(first, last, markId);
    return TCL_OK;
}

/*
 * Sets the marks of a replayed step once it is done: each widget's insert
 * mark where the step placed it, and a pair of marks around each range it
 * changed (through the peer marker). Runs no script.
 */
void SetStepMarks(ZqSharedText *shared, ZqText *marker, const ZqTextReplay &replay)
{
    for (const InsertPlace &insert : replay.inserts) {
	if (ZqText *peer = PeerNamed(shared, insert.path.c_str())) {
	    ZqTextIndex where = replay.places.IndexOfPlace(insert.place);
	    ZqTextSetMark(peer, "insert", &where);
	}
    }
    if (marker == nullptr) {
	return;
    }
    struct Place {
	Tcl_Size line;
	ZqTextIndex index;
	bool operator<(const Place &o) const
	{
	    return line != o.line ? line < o.line : index.byteIndex < o.index.byteIndex;
	}
    };
    struct Range {
	Place first, last;
	Tcl_WideInt id;
    };
    std::vector<Range> ranges;
    std::vector<Tcl_WideInt> ids;
    replay.places.ForEachRange([&](Tcl_WideInt id, ZqTextIndex first, ZqTextIndex last) {
	ranges.push_back({{ZqBTreeLinesTo(nullptr, first.linePtr), first},
		{ZqBTreeLinesTo(nullptr, last.linePtr), last}, id});
	ids.push_back(id);
    });
    /*
     * The step's numbers go to the ranges in the order of their places, so
     * that the script library, taking the marks by number, finds the
     * places one after the other along the text instead of counting each
     * from afar.
     */
    std::stable_sort(ranges.begin(), ranges.end(),
	    [](const Range &a, const Range &b) { return a.first < b.first; });
    std::sort(ids.begin(), ids.end());
    struct RangeMark {
	Place place;
	Tcl_WideInt id;
	bool left;
    };
    std::vector<RangeMark> marks;
    for (std::size_t i = 0; i < ranges.size(); i++) {
	marks.push_back({ranges[i].first, ids[i], true});
	marks.push_back({ranges[i].last, ids[i], false});
    }
    /*
     * From the last place to the first: setting a mark walks its line from
     * the start, and so passes none of the marks set before it.
     */
    std::stable_sort(marks.begin(), marks.end(),
	    [](const RangeMark &a, const RangeMark &b) { return b.place < a.place; });
    for (const RangeMark &m : marks) {
	SetRangeMark(marker, RangeMarkName(m.left ? 'L' : 'R', m.id), m.place.index, m.left);
    }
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
    for (const InsertPlace &insert : replay.inserts) {
	const char *path = insert.path.c_str();
	ZqSharedText *shared = held.Shared();
	ZqText *peer = shared ? PeerNamed(shared, path) : nullptr;
	if (peer) {
	    ZqObjRef see(ListOf({Str(path), Str("see"), Str("insert")}));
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
    replay.outer = shared->replayPtr;
    shared->replayPtr = &replay;
    int code = undoing ? ZqUndoRevert(shared->undoStack) : ZqUndoApply(shared->undoStack);
    shared = held.Shared();
    if (shared) {
	shared->replayPtr = replay.outer;
	ZqText *marker = (textPtr->flags & ZQ_TEXT_DESTROYED) ? AnyPeer(shared) : textPtr;
	SetStepMarks(shared, marker, replay);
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
    ZqText *owner = PeerNamed(shared, Tcl_GetString(elems[0]));
    ZqText *peer = owner ? owner : AnyPeer(shared);
    if (peer == nullptr) {
	return TCL_OK;
    }
    if (shared->replayPtr) {
	return KeepReplayedRange(interp, shared->replayPtr, owner ? owner : peer, owner != nullptr,
		elems, markId);
    }
    AtomRange range;
    range.path.reset(Str(Zq_PathName(peer->win)));
    ZqObjRef insertAt(PeerIndexObj(interp, shared, peer, elems[1]));
    range.i1.reset(PeerIndexObj(interp, shared, peer, elems[2]));
    range.i2.reset(PeerIndexObj(interp, shared, peer, elems[3]));
    if (!insertAt || !range.i1 || !range.i2) {
	return TCL_ERROR;
    }
    ZqScriptGuard guard(interp);
    if (owner) {
	int code = PlaceInsertMark(guard, range.path.get(), insertAt.get());
	if (code != TCL_OK) {
	    return code;
	}
    }
    for (ZqObjRef &script : RangeMarkScripts(range, markId)) {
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

void TextReplayNoteInsert(ZqSharedText *sharedTextPtr, const ZqTextIndex *firstPtr,
	const ZqTextIndex *lastPtr)
{
    for (ZqTextReplay *r = sharedTextPtr->replayPtr; r; r = r->outer) {
	r->places.Inserted(*firstPtr, *lastPtr);
    }
}

void TextReplayNoteDelete(ZqSharedText *sharedTextPtr, const ZqTextIndex *firstPtr,
	const ZqTextIndex *lastPtr)
{
    for (ZqTextReplay *r = sharedTextPtr->replayPtr; r; r = r->outer) {
	r->places.Deleting(*firstPtr, *lastPtr);
    }
}

void TextReplayNoteSegment(ZqSharedText *sharedTextPtr, const ZqTextIndex *indexPtr)
{
    if (sharedTextPtr->replayPtr) {
	ZqTextIndex after;
	ZqTextIndexForwBytes(nullptr, indexPtr, 1, &after);
	TextReplayNoteInsert(sharedTextPtr, indexPtr, &after);
    }
}
