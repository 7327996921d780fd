/*
 * canvas_tags.cc --
 *
 *	Tag searches: classifying a tagOrId (identifier, all, tag or tag
 *	expression), compiling and evaluating tag expressions, enumerating
 *	matching items in stacking order (robust against deletion of the
 *	item returned last), the identifier cache, and the search commands
 *	of find and addtag.
 */

#include "canvas.h"

#include <cstdint>

#include "../core/errors.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

/* Interned words of compiled expressions, per thread. */
struct SearchUids {
    // Operators are stored as interned words, so evaluation compares addresses. The last two are
    // markers: the word after "!!" is a tag to test, and the word after "!" is a tag whose test is
    // negated.
    Zq_Uid all, current, andUid, orUid, xorUid, parenUid, negParenUid, endParenUid,
	    tagvalUid, negtagvalUid;
};

Tcl_ThreadDataKey uidKey;

const SearchUids &Uids()
{
    auto *uids = static_cast<SearchUids *>(Tcl_GetThreadData(&uidKey, sizeof(SearchUids)));
    // Tcl hands out zeroed thread data, so a null first field means this thread has not interned
    // the words yet.
    if (uids->all == nullptr) {
	uids->all = Zq_GetUid("all");
	uids->current = Zq_GetUid("current");
	uids->andUid = Zq_GetUid("&&");
	uids->orUid = Zq_GetUid("||");
	uids->xorUid = Zq_GetUid("^");
	uids->parenUid = Zq_GetUid("(");
	uids->negParenUid = Zq_GetUid("!(");
	uids->endParenUid = Zq_GetUid(")");
	uids->tagvalUid = Zq_GetUid("!!");
	uids->negtagvalUid = Zq_GetUid("!");
    }
    return *uids;
}

/* ---- Compiling ------------------------------------------------------------------ */

int SearchError(Tcl_Interp *interp, const char *word, const char *message)
{
    ZqSetError(interp, {"ZQ", "CANVAS", "SEARCH", word}, "%s", message);
    return TCL_ERROR;
}

void Emit(ZqTagSearchExpr *expr, Zq_Uid uid)
{
    // Grows by 15 words one slot early: with 15 allocated, the call that finds length 14 enlarges
    // the array to 30.
    if (expr->length >= expr->allocated - 1) {
	expr->allocated += 15;
	expr->uids = static_cast<Zq_Uid *>(Tcl_Realloc(expr->uids,
		expr->allocated * sizeof(Zq_Uid)));
    }
    expr->uids[expr->length++] = uid;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

/* Copies a quoted tag (after its opening quote) into the rewrite buffer. */
int QuotedTag(Tcl_Interp *interp, ZqTagSearch *s, Zq_Uid *tagPtr)
{
    // No bounds check is needed while copying: the output is never longer than the input, and
    // ZqTagSearchScan keeps the buffer larger than the whole string.
    char *out = s->rewritebuffer;
    while (s->stringIndex < s->stringLength) {
	char c = s->string[s->stringIndex++];
	// A backslash makes the next character literal, so \" puts a quote into the tag instead of
	// ending it.
	if (c == '\\' && s->stringIndex < s->stringLength) {
	    *out++ = s->string[s->stringIndex++];
	    continue;
	}
	if (c == '"') {
	    if (out == s->rewritebuffer) {
		return SearchError(interp, "EMPTY",
			"null quoted tag string in tag search expression");
	    }
	    *out = '\0';
	    *tagPtr = Zq_GetUid(s->rewritebuffer);
	    return TCL_OK;
	}
	*out++ = c;
    }
    return SearchError(interp, "ENDQUOTE", "missing endquote in tag search expression");
}

/* Takes a bare tag up to an operator character, without trailing blanks. */
Zq_Uid BareTag(ZqTagSearch *s)
{
    char *out = s->rewritebuffer;
    while (s->stringIndex < s->stringLength
	    && !std::strchr("!\"&()^|", s->string[s->stringIndex])) {
	*out++ = s->string[s->stringIndex++];
    }
    // Only trailing blanks go; inner ones stay, so "a b && c" holds the tags "a b" and "c".
    while (out > s->rewritebuffer && IsSpace(out[-1])) {
	out--;
    }
    *out = '\0';
    return Zq_GetUid(s->rewritebuffer);
}

/*
 * Parentheses nest at most this deep: compiling and evaluating recurse once
 * per level, and the stack must hold every level.
 */
constexpr int kMaxTagExprDepth = 1000;

// Compiles one parenthesis level into expr->uids, calling itself for each nested one. The read
// position lives in s, so the caller carries on just after the part its callee consumed. For
// example, !(a||b) becomes the words "!(", "!!", a, "||", "!!", b, ")".
int CompileExpr(Tcl_Interp *interp, ZqTagSearch *s, ZqTagSearchExpr *expr, int depth = 0)
{
    if (depth > kMaxTagExprDepth) {
	return SearchError(interp, "COMPLEXITY",
		"tag search expression nested too deeply");
    }
    const SearchUids &u = Uids();
    // Operands and operators must alternate, and expectOperand says which is due. negate holds a
    // '!' waiting for its operand.
    bool expectOperand = true, negate = false, sawOperand = false;
    while (s->stringIndex < s->stringLength) {
	char c = s->string[s->stringIndex];
	if (IsSpace(c)) {
	    s->stringIndex++;
	    continue;
	}
	if (expectOperand) {
	    if (c == '!') {
		s->stringIndex++;
		// A second '!' before the same operand is refused, but !(!a) compiles because the inner
		// level starts with its own negate.
		if (negate) {
		    return SearchError(interp, "COMPLEXITY",
			    "too many '!' in tag search expression");
		}
		negate = true;
		continue;
	    }
	    if (c == '&' || c == ')' || c == '^' || c == '|') {
		return SearchError(interp, "UNEXPECTED",
			"unexpected operator in tag search expression");
	    }
	    if (c == '(') {
		s->stringIndex++;
		// The negation is folded into the opening word, so Eval learns of it before it enters the
		// level.
		Emit(expr, negate ? u.negParenUid : u.parenUid);
		if (CompileExpr(interp, s, expr, depth + 1) != TCL_OK) {
		    return TCL_ERROR;
		}
	    } else {
		Zq_Uid tag;
		if (c == '"') {
		    s->stringIndex++;
		    if (QuotedTag(interp, s, &tag) != TCL_OK) {
			return TCL_ERROR;
		    }
		} else {
		    tag = BareTag(s);
		}
		Emit(expr, negate ? u.negtagvalUid : u.tagvalUid);
		Emit(expr, tag);
	    }
	    expectOperand = false;
	    negate = false;
	    sawOperand = true;
	    continue;
	}
	s->stringIndex++;
	if (c == '&' || c == '|') {
	    // The first character has been consumed; the same one must follow at once, so "a & & b" is
	    // an error.
	    if (s->stringIndex >= s->stringLength || s->string[s->stringIndex] != c) {
		return SearchError(interp, "INCOMPLETE_OP", c == '&' ? "singleton '&' in tag search expression" : "singleton '|' in tag search expression");
	    }
	    s->stringIndex++;
	    Emit(expr, c == '&' ? u.andUid : u.orUid);
	} else if (c == '^') {
	    Emit(expr, u.xorUid);
	} else if (c == ')') {
	    Emit(expr, u.endParenUid);
	    return TCL_OK;
	} else {
	    return SearchError(interp, "BAD_OP",
		    "invalid boolean operator in tag search expression");
	}
	expectOperand = true;
    }
    // The string ran out where an operand was due, as in "a &&" or a lone "!".
    if (!sawOperand || expectOperand) {
	return SearchError(interp, "NO_TAG", "missing tag in tag search expression");
    }
    return TCL_OK;
}

/* ---- Evaluating ------------------------------------------------------------------ */

bool HasTag(const Zq_Item *item, Zq_Uid tag)
{
    for (Tcl_Size i = 0; i < item->tagCount; i++) {
	if (item->tags[i] == tag) {
	    return true;
	}
    }
    return false;
}

/* Skips to the end of the current level (past its closing parenthesis). */
void SkipLevel(ZqTagSearchExpr *expr)
{
    const SearchUids &u = Uids();
    int depth = 0;
    while (expr->index < expr->length) {
	Zq_Uid w = expr->uids[expr->index++];
	// The word after a marker is a tag and is stepped over unread: a quoted tag such as ")" shares
	// its uid with the operator and would upset the depth count.
	if (w == u.tagvalUid || w == u.negtagvalUid) {
	    expr->index++;
	} else if (w == u.parenUid || w == u.negParenUid) {
	    depth++;
	} else if (w == u.endParenUid) {
	    // At depth 0 this is the parenthesis of the level being left. It has already been
	    // consumed, so evaluation goes on behind it.
	    if (depth == 0) {
		return;
	    }
	    depth--;
	}
    }
}

// Evaluates one level from expr->index and leaves the index after that level's closing
// parenthesis. Operators apply strictly from left to right, without precedence. The compiled words
// must be well formed, since an operand position is taken to hold either a tag marker or an
// opening parenthesis.
int Eval(ZqTagSearchExpr *expr, Zq_Item *item)
{
    const SearchUids &u = Uids();
    int result = 0;
    bool negate = false, expectOperand = true;
    while (expr->index < expr->length) {
	Zq_Uid w = expr->uids[expr->index++];
	if (expectOperand) {
	    if (w == u.tagvalUid || w == u.negtagvalUid) {
		result = HasTag(item, expr->uids[expr->index++]);
		if (w == u.negtagvalUid) negate = !negate;
	    } else {
		// The negation is noted before the recursive call and applied to its result below. The
		// nested level keeps its own negate.
		if (w == u.negParenUid) negate = !negate;
		result = Eval(expr, item);
	    }
	    if (negate) result = !result;
	    negate = false;
	    expectOperand = false;
	    continue;
	}
	// The left side settles the whole rest of the level: for an item without tag a, "a && b || c"
	// gives 0 whether or not it has c. Otherwise the next operand simply replaces result, since 1
	// && x and 0 || x both equal x.
	if ((w == u.andUid && !result) || (w == u.orUid && result)) {
	    SkipLevel(expr);
	    return result;
	}
	if (w == u.xorUid) {
	    // Exclusive or is done by negating the next operand when the left side is true: 1 ^ 1
	    // gives !1, which is 0. A '!' on that operand toggles the flag back, so 1 ^ !1 gives 1.
	    negate = result;
	} else if (w == u.endParenUid) {
	    return result;
	}
	expectOperand = true;
    }
    return result;
}

bool Matches(ZqTagSearch *s, Zq_Item *item)
{
    switch (s->type) {
    case kSearchAll:
	return true;
    case kSearchTag:
	return HasTag(item, s->expr->uid);
    case kSearchExpr:
	return ZqTagSearchEvalExpr(s->expr, item);
    default:
	return false;
    }
}

Zq_Item *FindFrom(ZqTagSearch *s, Zq_Item *item)
{
    for (; item; item = item->next) {
	if (Matches(s, item)) {
	    // Remembering the item below the match lets ZqTagSearchNext find its place even if the
	    // caller deletes the match.
	    s->lastPtr = item->previous;
	    s->currentPtr = item;
	    return item;
	}
    }
    s->searchOver = 1;
    s->currentPtr = nullptr;
    return nullptr;
}

/*
 * A plain tag search from candidate (the bottom item when fromBottom) that
 * the tag index answers without a walk: nobody holds the tag, or one known
 * item does and it is the first match or lies below the candidate.
 * Returns false when the list must be walked.
 */
bool FindByIndex(ZqTagSearch *s, Zq_Item *candidate, bool fromBottom, Zq_Item **resultPtr)
{
    if (s->type != kSearchTag) {
	return false;
    }
    Zq_Item *sole;
    Tcl_Size holders = ZqCanvasTagHolders(s->canvas, s->expr->uid, &sole);
    // When a search continues, a candidate directly above the sole holder means that the holder
    // has been passed, so nothing is left to find. This is the usual second step after the single
    // match was returned.
    if (holders == 0 || candidate == nullptr
	    || (!fromBottom && sole && sole->next == candidate)) {
	s->searchOver = 1;
	s->currentPtr = nullptr;
	*resultPtr = nullptr;
	return true;
    }
    // A null sole here means the tag is held but the index does not know by which single item. A
    // sole holder elsewhere than at the candidate may lie on either side of it, which only the
    // walk can tell.
    if (sole == nullptr || (!fromBottom && sole != candidate)) {
	return false;
    }
    ZqCanvasPrefetchHeader(sole);
    s->lastPtr = sole->previous;
    s->currentPtr = sole;
    *resultPtr = sole;
    return true;
}

Zq_Item *FindById(ZqTagSearch *s)
{
    Zq_Item *item = ZqCanvasFindItemById(s->canvas, static_cast<Tcl_WideInt>(s->id));
    // An identifier names at most one item, so the search is over at once and ZqTagSearchNext
    // returns null.
    s->searchOver = 1;
    s->currentPtr = item;
    s->lastPtr = item ? item->previous : nullptr;
    return item;
}

} // namespace

/* ---- Public search interface ------------------------------------------------------ */

int ZqTagSearchEvalExpr(ZqTagSearchExpr *expr, Zq_Item *item)
{
    // The compiled words are reused for each item, so reading must restart at the first one.
    expr->index = 0;
    expr->match = Eval(expr, item);
    return expr->match;
}

void ZqTagSearchExprDestroy(ZqTagSearchExpr *expr)
{
    if (expr) {
	Tcl_Free(expr->uids);
	Tcl_Free(expr);
    }
}

// Accepts null. The scanned string is not freed here because it belongs to the Tcl object it came
// from.
void ZqTagSearchDestroy(ZqTagSearch *s)
{
    if (s) {
	ZqTagSearchExprDestroy(s->expr);
	Tcl_Free(s->rewritebuffer);
	Tcl_Free(s);
    }
}

// Classifies tagObj and readies a search for ZqTagSearchFirst, which must be called before
// ZqTagSearchNext. A null *searchPtrPtr gets a new record; an existing one is reused with its
// buffers, which drops the search it held. The caller releases it with ZqTagSearchDestroy. On a
// syntax error the message is left in the interpreter.
int ZqTagSearchScan(Zq_Canvas *canvas, Tcl_Obj *tagObj, ZqTagSearch **searchPtrPtr)
{
    Tcl_Size length;
    const char *string = Tcl_GetStringFromObj(tagObj, &length);
    ZqTagSearch *s = *searchPtrPtr;
    if (s == nullptr) {
	s = static_cast<ZqTagSearch *>(Tcl_Alloc(sizeof(ZqTagSearch)));
	std::memset(s, 0, sizeof(*s));
	s->rewritebufferAllocated = 100;
	s->rewritebuffer = static_cast<char *>(Tcl_Alloc(100));
	*searchPtrPtr = s;
    }
    if (s->expr == nullptr) {
	s->expr = static_cast<ZqTagSearchExpr *>(Tcl_Alloc(sizeof(ZqTagSearchExpr)));
	std::memset(s->expr, 0, sizeof(ZqTagSearchExpr));
    }
    s->expr->uid = nullptr;
    s->expr->length = 0;
    s->expr->index = 0;
    // Equality also grows the buffer, to leave room for the terminating null: a string of 100
    // characters raises 100 bytes to 200.
    if (length >= s->rewritebufferAllocated) {
	s->rewritebufferAllocated = length + 100;
	s->rewritebuffer = static_cast<char *>(Tcl_Realloc(s->rewritebuffer,
		s->rewritebufferAllocated));
    }
    s->canvas = canvas;
    // Borrowed from tagObj and read only while scanning and compiling; the search steps work from
    // the interned words.
    s->string = string;
    s->stringLength = length;
    s->stringIndex = 0;
    s->currentPtr = nullptr;
    s->lastPtr = nullptr;
    s->searchOver = 0;
    s->type = kSearchNone;

    if (length > 0 && string[0] >= '0' && string[0] <= '9') {
	char *end;
	// strtoull sets errno only on failure, so it must be cleared first. Base 0 also accepts
	// prefixes, so "0x10" is identifier 16. Trailing text as in "12a", or a number too large,
	// makes the string fall through to the tag cases.
	errno = 0;
	unsigned long long id = std::strtoull(string, &end, 0);
	if (*end == '\0' && errno == 0) {
	    s->type = kSearchId;
	    s->id = id;
	    return TCL_OK;
	}
    }
    // The type stays kSearchNone, so an empty string matches nothing and is not an error.
    if (length == 0) {
	s->expr->uid = Zq_GetUid(string);
	return TCL_OK;
    }
    bool isExpr = false;
    for (Tcl_Size i = 0; i < length; i++) {
	char c = string[i];
	// Quoted text is skipped, escapes included, so that operators inside it do not count.
	if (c == '"') {
	    for (i++; i < length && string[i] != '"'; i++) {
		if (string[i] == '\\' && i + 1 < length) i++;
	    }
	} else if (c == '!' || c == '^'
		|| ((c == '&' || c == '|') && i + 1 < length && string[i + 1] == c)) {
	    isExpr = true;
	}
    }
    if (!isExpr) {
	// This also leaves the tag and its key cached in the tag index, so the lookup in FindByIndex
	// need not read the text again.
	s->expr->uid = ZqCanvasTagUid(canvas, string);
	s->type = s->expr->uid == Uids().all ? kSearchAll : kSearchTag;
	return TCL_OK;
    }
    s->expr->uid = Zq_GetUid(string);
    s->type = kSearchExpr;
    return CompileExpr(canvas->interp, s, s->expr);
}

Zq_Item *ZqTagSearchFirst(ZqTagSearch *s)
{
    s->searchOver = 0;
    s->lastPtr = nullptr;
    s->currentPtr = nullptr;
    switch (s->type) {
    case kSearchNone:
	s->searchOver = 1;
	return nullptr;
    case kSearchId:
	return FindById(s);
    default:
	break;
    }
    Zq_Item *found, *first = s->canvas->firstItem;
    if (FindByIndex(s, first, true, &found)) {
	return found;
    }
    return FindFrom(s, first);
}

Zq_Item *ZqTagSearchNext(ZqTagSearch *s)
{
    if (s->searchOver) {
	return nullptr;
    }
    // Take items A, B, C with B returned last, so lastPtr is A. If B was deleted, A->next is
    // already C; if B is still there, it equals currentPtr and is stepped over to C. A null
    // lastPtr means the match was the bottom item.
    Zq_Item *candidate = s->lastPtr ? s->lastPtr->next : s->canvas->firstItem;
    if (candidate != nullptr && candidate == s->currentPtr) {
	candidate = candidate->next;
    }
    Zq_Item *found;
    if (FindByIndex(s, candidate, false, &found)) {
	return found;
    }
    return FindFrom(s, candidate);
}

Zq_Item *ZqCanvasFindItemById(Zq_Canvas *canvas, Tcl_WideInt id)
{
    Zq_Item *hot = canvas->hotPtr;
    // The cached item counts only while its remembered predecessor still links to it. The bottom
    // item has no predecessor, so it goes through the identifier lookup each time.
    if (hot && hot->identifier == id && canvas->hotPrevPtr
	    && canvas->hotPrevPtr->next == hot) {
	return hot;
    }
    Zq_Item *item = ZqCanvasIdItem(canvas, id);
    canvas->hotPtr = item;
    canvas->hotPrevPtr = item ? item->previous : nullptr;
    return item;
}

void ZqCanvasAddTag(Zq_Canvas *canvas, Zq_Item *item, Zq_Uid tag)
{
    // An item gets a tag once; a duplicate would also raise the count in the tag index.
    if (HasTag(item, tag)) {
	return;
    }
    if (item->tagCount == item->tagCapacity) {
	item->tagCapacity += 5;
	auto *tags = static_cast<Zq_Uid *>(Tcl_Alloc(item->tagCapacity * sizeof(Zq_Uid)));
	std::memcpy(tags, item->tags, item->tagCount * sizeof(Zq_Uid));
	// The first array can be part of the item itself, and that one must not be freed.
	if (item->tags != item->inlineTags) {
	    Tcl_Free(item->tags);
	}
	item->tags = tags;
    }
    item->tags[item->tagCount++] = tag;
    // The index must change together with the tag array, or FindByIndex would answer from a stale
    // count.
    ZqCanvasIndexTag(canvas, item, tag);
}

/* ---- find and addtag ------------------------------------------------------------ */

namespace {

// Receives the matches for both commands: a null tag collects identifiers, any other tag is added
// to each match.
struct Found {
    Tcl_Interp *interp;
    Zq_Canvas *canvas;
    Tcl_Obj *list; /* find: identifiers */
    Zq_Uid tag;	   /* addtag: the tag given */
    void Add(Zq_Item *item)
    {
	if (tag) {
	    ZqCanvasAddTag(canvas, item, tag);
	} else {
	    Tcl_ListObjAppendElement(interp, list, Tcl_NewWideIntObj(item->identifier));
	}
    }
};

// The area and closest searches skip hidden items; the other searches return them.
bool Hidden(Zq_Canvas *canvas, Zq_Item *item)
{
    return ZqCanvasItemState(canvas, item) == ZQ_STATE_HIDDEN;
}

bool BoxMeets(const Zq_Item *item, int x1, int y1, int x2, int y2)
{
    return item->x1 <= x2 && item->y1 <= y2 && item->x2 >= x1 && item->y2 >= y1;
}

int FindArea(Tcl_Interp *interp, Zq_Canvas *canvas, Tcl_Obj *const coords[], bool enclosed,
	Found &found)
{
    double r[4];
    for (int i = 0; i < 4; i++) {
	if (Zq_CanvasGetCoordFromObj(interp, canvas, coords[i], &r[i]) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    if (r[0] > r[2]) std::swap(r[0], r[2]);
    if (r[1] > r[3]) std::swap(r[1], r[3]);
    // The box is widened by one unit on each side before conversion to int, so that rounding does
    // not reject an item that areaProc, working on the exact coordinates, would accept.
    int x1 = ZqTrunc(r[0] - 1), y1 = ZqTrunc(r[1] - 1);
    int x2 = ZqTrunc(r[2] + 1), y2 = ZqTrunc(r[3] + 1);
    // The least areaProc result that counts: 1 when the item must be enclosed, 0 when overlapping
    // is enough.
    int wanted = enclosed ? 1 : 0;
    auto visit = [&](Zq_Item *item) {
	if (!Hidden(canvas, item) && BoxMeets(item, x1, y1, x2, y2)
		&& item->type->areaProc(canvas, item, r) >= wanted) {
	    found.Add(item);
	}
    };
    std::vector<Zq_Item *> near;
    if (ZqCanvasItemsNear(canvas, x1, y1, x2, y2, near)) {
	std::for_each(near.begin(), near.end(), visit);
    } else {
	for (Zq_Item *item = canvas->firstItem; item; item = item->next) {
	    visit(item);
	}
    }
    return TCL_OK;
}

double Distance(Zq_Canvas *canvas, Zq_Item *item, double *point, double halo)
{
    // Everything within the halo counts as distance 0: with a halo of 5, items 3 and 4 away tie.
    return std::max(0.0, item->type->pointProc(canvas, item, point) - halo);
}

/* The square around the point meeting the box of every item within distance of it. */
struct Square {
    int x1, y1, x2, y2;
    Square(const double *point, double distance, double halo)
	: x1(ZqTrunc(point[0] - distance - halo - 1)), y1(ZqTrunc(point[1] - distance - halo - 1)),
	  x2(ZqTrunc(point[0] + distance + halo + 1)), y2(ZqTrunc(point[1] + distance + halo + 1))
    {
    }
};

/*
 * The walk from start, a visible item, around the display list: each other
 * visible item whose box meets the square of the closest distance so far
 * becomes the closest when it is no farther. Ties go to the item met last.
 */
Zq_Item *WalkClosest(Zq_Canvas *canvas, Zq_Item *start, double *point, double halo)
{
    Zq_Item *closest = start, *item = start;
    double best = Distance(canvas, start, point, halo);
    for (;;) {
	item = item->next ? item->next : canvas->firstItem;
	// Coming back to start is the only way out, so start must be in the canvas's list.
	if (item == start) {
	    return closest;
	}
	// Made anew for each item because best shrinks as closer items turn up, letting the box test
	// reject more.
	Square s(point, best, halo);
	if (Hidden(canvas, item) || !BoxMeets(item, s.x1, s.y1, s.x2, s.y2)) {
	    continue;
	}
	double d = Distance(canvas, item, point, halo);
	if (d <= best) {
	    closest = item;
	    best = d;
	}
    }
}

/*
 * What WalkClosest answers, found through the box index: squares around
 * the point grow until the closest candidate lies within the square's
 * distance. An item lies within its box, so every item no farther than
 * that has its box meet the square and is a candidate. Of the closest,
 * the walk meets last the topmost below start, else the topmost above
 * it. Null when the walk is the cheaper way, or when items of other types
 * (whose distances the canvas cannot vouch for) are present.
 */
Zq_Item *ClosestNear(Zq_Canvas *canvas, Zq_Item *start, double *point, double halo)
{
    double reach = Distance(canvas, start, point, halo);
    // Written as a negation so that a NaN distance also goes to the walk.
    if (!(reach < 1e9) || !ZqCanvasAllBoxesPlaced(canvas)) {
	return nullptr;
    }
    std::vector<Zq_Item *> near;
    // With reach 100 the tries are 16, 64 and 100. No try goes past reach, since start itself is
    // that close.
    for (double r = std::min(reach, 16.0);; r = std::min(reach, 4 * r)) {
	Square s(point, r, halo);
	if (!ZqCanvasItemsNear(canvas, s.x1, s.y1, s.x2, s.y2, near)) {
	    return nullptr;
	}
	Zq_Item *closest = start;
	double best = reach;
	// Starting at -1 lets any other item as close as start replace it, as in the walk.
	int bestSide = -1; /* 0: above start, 1: below it (met later) */
	for (Zq_Item *item : near) {
	    if (item == start || Hidden(canvas, item) || !BoxMeets(item, s.x1, s.y1, s.x2, s.y2)) {
		continue;
	    }
	    double d = Distance(canvas, item, point, halo);
	    int side = ZqCanvasStacksBelow(canvas, item, start) ? 1 : 0;
	    if (d < best || (d == best && side >= bestSide)) {
		closest = item;
		best = d;
		bestSide = side;
	    }
	}
	// Beyond r an unseen item could still be closer, so a best above r asks for a larger square.
	// At r equal to reach, everything that could beat or tie start has been seen.
	if (best <= r || r >= reach) {
	    return closest;
	}
    }
}

int FindClosest(Tcl_Interp *interp, Zq_Canvas *canvas, Tcl_Size objc, Tcl_Obj *const objv[],
	ZqTagSearch **searchPtrPtr, Found &found)
{
    double point[2], halo = 0.0;
    if (Zq_CanvasGetCoordFromObj(interp, canvas, objv[0], &point[0]) != TCL_OK
	    || Zq_CanvasGetCoordFromObj(interp, canvas, objv[1], &point[1]) != TCL_OK) {
	return TCL_ERROR;
    }
    if (objc > 2) {
	if (Zq_CanvasGetCoordFromObj(interp, canvas, objv[2], &halo) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (halo < 0.0) {
	    Tcl_SetObjResult(interp, Tcl_ObjPrintf("can't have negative halo value \"%f\"", halo));
	    return TCL_ERROR;
	}
    }
    Zq_Item *start = nullptr;
    if (objc > 3) {
	if (ZqTagSearchScan(canvas, objv[3], searchPtrPtr) != TCL_OK) {
	    return TCL_ERROR;
	}
	start = ZqTagSearchFirst(*searchPtrPtr);
    }
    // A start tag that matches nothing is treated as if none had been given.
    if (start == nullptr) {
	start = canvas->firstItem;
    }
    // The walk needs a visible start. If no item from here upwards is visible, the command
    // succeeds with nothing found.
    while (start && Hidden(canvas, start)) {
	start = start->next;
    }
    if (start == nullptr) {
	return TCL_OK;
    }
    Zq_Item *closest = ClosestNear(canvas, start, point, halo);
    found.Add(closest ? closest : WalkClosest(canvas, start, point, halo));
    return TCL_OK;
}

/* Rows of the search commands: the usage and the argument counts. */
enum SearchCommand {
    kAbove,
    kAll,
    kBelow,
    kClosest,
    kEnclosed,
    kOverlapping,
    kWithtag
};

struct SearchRow {
    const char *name;
    const char *usage;
    int minArgs, maxArgs;
};

// The rows must keep the order of SearchCommand, because the row index Tcl returns is compared
// with those values. The null name ends the table.
const SearchRow searchRows[] = {
	{"above", "tagOrId", 1, 1},
	{"all", "", 0, 0},
	{"below", "tagOrId", 1, 1},
	{"closest", "x y ?halo? ?start?", 2, 4},
	{"enclosed", "x1 y1 x2 y2", 4, 4},
	{"overlapping", "x1 y1 x2 y2", 4, 4},
	{"withtag", "tagOrId", 1, 1},
	{nullptr, nullptr, 0, 0},
};

} // namespace

// Runs the search named by objv[first], whose arguments follow it. A null newTag means find, which
// sets the result to the identifiers; otherwise each match gets the tag and the result is not set.
int ZqCanvasFindItems(Tcl_Interp *interp, Zq_Canvas *canvas, Tcl_Size objc,
	Tcl_Obj *const objv[], Tcl_Obj *newTag, Tcl_Size first, ZqTagSearch **searchPtrPtr)
{
    int index;
    // Flags of 0 let Tcl accept unique abbreviations, so "w" is enough for withtag while "a" is
    // ambiguous.
    if (Tcl_GetIndexFromObjStruct(interp, objv[first], searchRows, sizeof(SearchRow),
		"search command", 0, &index)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    const SearchRow &row = searchRows[index];
    Tcl_Size args = objc - first - 1;
    if (args < row.minArgs || args > row.maxArgs) {
	Tcl_WrongNumArgs(interp, first + 1, objv, row.maxArgs ? row.usage : nullptr);
	return TCL_ERROR;
    }
    Found found{interp, canvas, Tcl_NewListObj(0, nullptr),
	    newTag ? Zq_GetUid(Tcl_GetString(newTag)) : nullptr};
    // Holding a reference lets the release at the end free the list on failure or for addtag,
    // while a result set from it survives.
    Tcl_IncrRefCount(found.list);
    Tcl_Obj *const *rest = objv + first + 1;
    int code = TCL_OK;
    switch (index) {
    case kAll:
	for (Zq_Item *item = canvas->firstItem; item; item = item->next) {
	    found.Add(item);
	}
	break;
    case kWithtag:
    case kAbove:
    case kBelow: {
	code = ZqTagSearchScan(canvas, rest[0], searchPtrPtr);
	if (code != TCL_OK) break;
	// Matches arrive in stacking order, so the first is the lowest and the last the highest. Above
	// and below then yield the one neighbour outside that range, or nothing at either end of the
	// list.
	Zq_Item *lowest = nullptr, *highest = nullptr;
	for (Zq_Item *item = ZqTagSearchFirst(*searchPtrPtr); item;
		item = ZqTagSearchNext(*searchPtrPtr)) {
	    if (index == kWithtag) {
		found.Add(item);
	    }
	    if (lowest == nullptr) lowest = item;
	    highest = item;
	}
	if (index == kAbove && highest && highest->next) {
	    found.Add(highest->next);
	} else if (index == kBelow && lowest && lowest->previous) {
	    found.Add(lowest->previous);
	}
	break;
    }
    case kClosest:
	code = FindClosest(interp, canvas, args, rest, searchPtrPtr, found);
	break;
    case kEnclosed:
    case kOverlapping:
	code = FindArea(interp, canvas, rest, index == kEnclosed, found);
	break;
    default:
	break;
    }
    if (code == TCL_OK && newTag == nullptr) {
	Tcl_SetObjResult(interp, found.list);
    }
    Tcl_DecrRefCount(found.list);
    return code;
}
