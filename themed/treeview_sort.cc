/*
 * treeview_sort.cc --
 *
 *	The treeview's `sort` (a stable merge sort of an item's children by
 *	one column, every level without recursion) and `search` (items or
 *	cells below an item whose values match a pattern).
 *
 *	Sections: sort keys and comparison; the merge; the sort subcommand;
 *	search options; matching; the search walk.
 */

#include "treeview.h"
#include "../core/errors.h"
#include "../core/script_guard.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The mode decides which member of SortElement's key union is live: the three text modes use s,
// integer uses i, real uses d and command uses o. FillKey writes that member and CompareSortValues
// reads it, so a new mode needs a case in both; without one it would be filled as a real and
// compared as an object.
enum SortMode {
    MODE_ASCII,
    MODE_NOCASE,
    MODE_DICTIONARY,
    MODE_INTEGER,
    MODE_REAL,
    MODE_COMMAND
};

// Settings and running state of one sort call, shared by all the levels it sorts.
struct SortRecord {
    Tcl_Interp *interp;
    TreeviewWidget *tv;
    bool increasing = true;
    int mode = MODE_ASCII;
    Tcl_WideInt keyColumn = -1; /* -1: the item's -text */
    Tcl_Obj *command = nullptr; /* with two extra elements for the keys */
    bool recurse = false;
    // Matters for integer and real keys only, where an empty string then counts as a missing value
    // instead of failing the conversion.
    bool ignoreEmpty = false;
    // Set by CompareByCommand, since a comparison can only return an order. Once it is set no
    // further script runs, and SortChildren reports it after the merge has run out.
    int errorCode = TCL_OK;
    Tcl_WideInt epoch = 0; /* the tree's epoch when the sort began */
};

// One child during a sort. The elements stay where they are in a single array, and merging only
// changes their next links, so sorting never copies a key or touches the item.
struct SortElement {
    union {
	const char *s;
	Tcl_WideInt i;
	double d;
	Tcl_Obj *o;
    } key;
    TreeviewItem *item;
    Tcl_Size length; /* bytes of a string key; 1 present, 0 missing otherwise */
    SortElement *next;
};
static_assert(sizeof(SortElement) == 32, "sort elements are 32 bytes");

// Counts elements, not bytes: 32000 elements of 32 bytes are 1024000 bytes. Allocation and release
// both test n > hostAllocLimit, and the two tests must stay identical or a block goes back to the
// wrong allocator.
constexpr size_t hostAllocLimit = 32000;
// Bin j holds a run of 2^j elements, except the last bin, which keeps absorbing runs however long
// it gets.
constexpr int numBins = 30;

/* Text keys: a key that is a prefix of another sorts before it. */
int CompareText(const SortElement *a, const SortElement *b, bool nocase)
{
    // Both branches stop at the shorter key and let the length decide a tie, so "ab" sorts before
    // "abc". The lengths come from the element, so the bytes compared never run past either key.
    if (!nocase) {
	int c = std::memcmp(a->key.s, b->key.s, std::min(a->length, b->length));
	if (c != 0) {
	    return c;
	}
    } else {
	const char *p = a->key.s, *q = b->key.s;
	const char *pe = p + a->length, *qe = q + b->length;
	// The two keys advance separately because upper and lower case forms of a character can take a
	// different number of bytes.
	while (p < pe && q < qe) {
	    int ca, cb;
	    p += Tcl_UtfToUniChar(p, &ca);
	    q += Tcl_UtfToUniChar(q, &cb);
	    ca = Tcl_UniCharToLower(ca);
	    cb = Tcl_UniCharToLower(cb);
	    if (ca != cb) {
		return ca < cb ? -1 : 1;
	    }
	}
	return (p < pe) - (q < qe);
    }
    return (a->length > b->length) - (a->length < b->length);
}

// Accepts ASCII digits only, whatever the locale. Callers cast to unsigned char first so that
// bytes above 127 don't turn negative.
bool IsDigit(int c)
{
    return c >= '0' && c <= '9';
}

/* Dictionary order: digit runs compare as numbers, letters without case first. */
int CompareDictionary(const char *left, const char *right)
{
    // diff is the real order. secondaryDiff remembers the first difference in leading zeros or
    // case, and counts only when the strings are otherwise equal.
    int diff = 0, secondaryDiff = 0;
    for (;;) {
	if (IsDigit(static_cast<unsigned char>(*right))
		&& IsDigit(static_cast<unsigned char>(*left))) {
	    // Leading zeros are skipped but the last digit is kept, so "0" still has a digit to
	    // compare. zeros ends as the left count minus the right count: "a01" against "a1" gives 1,
	    // which puts "a01" after "a1" if nothing else differs.
	    int zeros = 0;
	    while (*right == '0' && IsDigit(static_cast<unsigned char>(right[1]))) {
		right++;
		zeros--;
	    }
	    while (*left == '0' && IsDigit(static_cast<unsigned char>(left[1]))) {
		left++;
		zeros++;
	    }
	    if (secondaryDiff == 0) {
		secondaryDiff = zeros;
	    }
	    diff = 0;
	    // The longer digit run is the larger number, so the first differing digit is only
	    // remembered until both runs end. For "x9" and "x10" diff becomes 8, but then the left run
	    // ends while the right goes on, and -1 is returned. No number is built, so long runs can't
	    // overflow.
	    for (;;) {
		if (diff == 0) {
		    diff = static_cast<unsigned char>(*left) - static_cast<unsigned char>(*right);
		}
		right++;
		left++;
		bool ld = IsDigit(static_cast<unsigned char>(*left));
		bool rd = IsDigit(static_cast<unsigned char>(*right));
		if (!rd) {
		    if (ld) {
			return 1;
		    }
		    if (diff != 0) {
			return diff;
		    }
		    break;
		}
		if (!ld) {
		    return -1;
		}
	    }
	    continue;
	}
	// At least one string has ended here. If both have, diff is 0 and secondaryDiff decides;
	// otherwise the one that ended sorts first.
	if (*left == '\0' || *right == '\0') {
	    diff = static_cast<unsigned char>(*left) - static_cast<unsigned char>(*right);
	    break;
	}
	int uniLeft, uniRight;
	left += Tcl_UtfToUniChar(left, &uniLeft);
	right += Tcl_UtfToUniChar(right, &uniRight);
	int lowerLeft = Tcl_UniCharToLower(uniLeft);
	int lowerRight = Tcl_UniCharToLower(uniRight);
	diff = lowerLeft - lowerRight;
	if (diff != 0) {
	    return diff;
	}
	// Only the first such difference counts. The upper case letter goes first, so "B" sorts before
	// "b" while both still sort before "c".
	if (secondaryDiff == 0) {
	    if (Tcl_UniCharIsUpper(uniLeft) && Tcl_UniCharIsLower(uniRight)) {
		secondaryDiff = -1;
	    } else if (Tcl_UniCharIsUpper(uniRight) && Tcl_UniCharIsLower(uniLeft)) {
		secondaryDiff = 1;
	    }
	}
    }
    return diff == 0 ? secondaryDiff : diff;
}

// Reads the widget even after it has been destroyed, which relies on the Tcl_Preserve that
// TreeviewSortCommand holds around the whole sort.
bool TreeChanged(const SortRecord &rec)
{
    return rec.tv->epoch != rec.epoch || (rec.tv->core.flags & ZQS_WIDGET_DESTROYED);
}

int CompareByCommand(SortRecord &rec, const SortElement *a, const SortElement *b)
{
    // After a failure each remaining comparison reports a tie. The merge then ends quickly without
    // running more scripts or overwriting the first error.
    if (rec.errorCode != TCL_OK) {
	return 0;
    }
    Tcl_Interp *interp = rec.interp;
    Tcl_Size n;
    // The last two words of the command list are placeholders that each comparison overwrites.
    // With "cmp x {} {}" n is 4, so words 2 and 3 become the two keys.
    Tcl_ListObjLength(nullptr, rec.command, &n);
    Tcl_Obj *keys[2] = {a->key.o, b->key.o};
    Tcl_ListObjReplace(nullptr, rec.command, n - 2, 2, 2, keys);
    int code = ZqScriptGuard(interp).Eval(rec.command, 0);
    // Checked before the script's own result, because a script that changed the tree may have
    // freed the items being sorted. This error therefore replaces whatever the script returned.
    if (TreeChanged(rec)) {
	ZqSetError(interp, {"ZQS", "TREE", "SORT_CHANGED"},
		"the tree changed while it was being sorted");
	rec.errorCode = TCL_ERROR;
	return 0;
    }
    if (code != TCL_OK) {
	Tcl_AddErrorInfo(interp, "\n    (-compare command)");
	rec.errorCode = code;
	return 0;
    }
    int order;
    if (Tcl_GetIntFromObj(nullptr, Tcl_GetObjResult(interp), &order) != TCL_OK) {
	Tcl_ResetResult(interp);
	ZqSetError(interp, {"TCL", "OPERATION", "LSORT", "COMPARISONFAILED"},
		"-compare command returned non-integer result");
	rec.errorCode = TCL_ERROR;
	return 0;
    }
    return order;
}

int CompareSortValues(SortRecord &rec, const SortElement *a, const SortElement *b)
{
    int order;
    // Missing values are settled before the mode is looked at, so no comparison reads a key that
    // was never filled. They sort before present ones and tie with each other; an empty text key
    // has length 0 and behaves the same way.
    if (a->length < 1) {
	order = (a->length == 0 && b->length >= 1) ? -1 : 0;
    } else if (b->length < 1) {
	order = 1;
    } else {
	switch (rec.mode) {
	case MODE_ASCII: order = CompareText(a, b, false); break;
	case MODE_NOCASE: order = CompareText(a, b, true); break;
	case MODE_DICTIONARY: order = CompareDictionary(a->key.s, b->key.s); break;
	case MODE_INTEGER: order = (a->key.i > b->key.i) - (a->key.i < b->key.i); break;
	case MODE_REAL: order = (a->key.d > b->key.d) - (a->key.d < b->key.d); break;
	default: order = CompareByCommand(rec, a, b); break;
	}
    }
    // Reversing the sign, not the list, leaves ties at 0, so equal items keep their order under
    // -decreasing too. Missing values then move to the end.
    return rec.increasing ? order : -order;
}

/* ---- The merge ---------------------------------------------------------------------------- */

/* Merges two sorted lists; on equal keys the left list comes first (stable). */
SortElement *MergeLists(SortRecord &rec, SortElement *left, SortElement *right)
{
    SortElement head;
    SortElement *tail = &head;
    while (left && right) {
	// The test has to be <= and not <: on a tie the left element, which came earlier, must be
	// taken first.
	if (CompareSortValues(rec, left, right) <= 0) {
	    tail->next = left;
	    left = left->next;
	} else {
	    tail->next = right;
	    right = right->next;
	}
	tail = tail->next;
    }
    tail->next = left ? left : right;
    return head.next;
}

SortElement *MergeSort(SortRecord &rec, SortElement *elements, size_t n)
{
    // The bins work like a binary counter: each new element is a run of one that merges upwards
    // through the occupied bins until it finds a free one. After 5 elements bin 2 holds the first
    // four and bin 0 the fifth.
    SortElement *bins[numBins] = {};
    for (size_t k = 0; k < n; k++) {
	SortElement *run = &elements[k];
	run->next = nullptr;
	int j = 0;
	for (; j < numBins - 1 && bins[j]; j++) {
	    // The bin's run holds earlier elements than the new run, so it must be the left argument
	    // to keep the sort stable.
	    run = MergeLists(rec, bins[j], run);
	    bins[j] = nullptr;
	}
	if (bins[j]) {
	    run = MergeLists(rec, bins[j], run);
	}
	bins[j] = run;
    }
    SortElement *result = nullptr;
    // Higher bins hold earlier elements. Going upwards with the bin on the left therefore keeps
    // ties in their old order; empty bins merge as empty lists.
    for (int j = 0; j < numBins; j++) {
	result = MergeLists(rec, bins[j], result);
    }
    return result;
}

/* Fills one element's key from the item; a conversion failure records the error. */
int FillKey(SortRecord &rec, SortElement *e, TreeviewItem *item)
{
    e->item = item;
    Tcl_Obj *value = rec.keyColumn < 0 ? item->textObj
				       : TreeviewItemValue(item, rec.keyColumn);
    // Starts out as a missing value. SortChildren releases object keys by testing key.o, so it has
    // to be null before any early return.
    e->length = 0;
    e->key.o = nullptr;
    if (value == nullptr) {
	return TCL_OK;
    }
    switch (rec.mode) {
    case MODE_ASCII:
    case MODE_NOCASE:
    case MODE_DICTIONARY:
	// The string is borrowed from the value object, not copied. That holds because text
	// comparisons run no script that could replace the item's values during the sort.
	e->key.s = Tcl_GetStringFromObj(value, &e->length);
	return TCL_OK;
    case MODE_COMMAND:
	e->key.o = value;
	// The comparison script may change or delete the item, so the key needs its own reference.
	// SortChildren drops it after the merge.
	Tcl_IncrRefCount(value);
	e->length = 1;
	return TCL_OK;
    default:
	break;
    }
    if (rec.ignoreEmpty && Tcl_GetString(value)[0] == '\0') {
	return TCL_OK;
    }
    int code = rec.mode == MODE_INTEGER ? Tcl_GetWideIntFromObj(rec.interp, value, &e->key.i)
					: Tcl_GetDoubleFromObj(rec.interp, value, &e->key.d);
    e->length = 1;
    return code;
}

// Owns the element array, so that each return from SortChildren frees it. n must be set to the
// count used for the allocation, since it selects the matching release call.
struct SortBuffer {
    SortElement *elements = nullptr;
    size_t n = 0;
    ~SortBuffer()
    {
	if (n > hostAllocLimit) {
	    std::free(elements);
	} else {
	    Tcl_Free(elements);
	}
    }
};

/* Sorts the children of one item; the order stays when anything fails. */
int SortChildren(SortRecord &rec, TreeviewItem *parent)
{
    size_t n = 0;
    for (TreeviewItem *child = parent->children; child; child = child->next) {
	n++;
    }
    SortBuffer buffer;
    buffer.n = n;
    buffer.elements = static_cast<SortElement *>(n > hostAllocLimit
		    ? std::malloc(n * sizeof(SortElement))
		    : Tcl_AttemptAlloc(n * sizeof(SortElement)));
    if (buffer.elements == nullptr) {
	ZqSetError(rec.interp, {"TCL", "MEMORY"}, "no enough memory to sort %zu items", n);
	return TCL_ERROR;
    }
    size_t filled = 0;
    int code = TCL_OK;
    // filled also counts an element whose key failed to convert, so the release loop below covers
    // exactly the elements that FillKey has initialised and never reads the rest of the array.
    for (TreeviewItem *child = parent->children; child && code == TCL_OK;
	    child = child->next) {
	code = FillKey(rec, &buffer.elements[filled++], child);
    }
    SortElement *sorted = code == TCL_OK ? MergeSort(rec, buffer.elements, n) : nullptr;
    // Key references are dropped before the error check, so they are released on failure as well.
    // This touches only the elements, not the items, which a script may have deleted.
    if (rec.mode == MODE_COMMAND) {
	for (size_t k = 0; k < filled; k++) {
	    if (buffer.elements[k].key.o) {
		Tcl_DecrRefCount(buffer.elements[k].key.o);
	    }
	}
    }
    // Nothing in the tree has been changed so far. Leaving here keeps the children in their old
    // order and avoids items that may be gone.
    if (code != TCL_OK || rec.errorCode != TCL_OK) {
	return code != TCL_OK ? code : rec.errorCode;
    }
    // The sibling links are rewritten in sorted order: the first item goes into parent->children,
    // and the last one has its next cleared, as it may still point to an old neighbour.
    TreeviewItem *prev = nullptr;
    for (SortElement *e = sorted; e; e = e->next) {
	e->item->prev = prev;
	(prev ? prev->next : parent->children) = e->item;
	prev = e->item;
    }
    if (prev) {
	prev->next = nullptr;
    }
    parent->lastChild = prev;
    TreeviewOrderRebuild(parent);
    return TCL_OK;
}

/* Sorts the parent's children, then with -recurse every level below, without recursion. */
int SortTree(SortRecord &rec, TreeviewItem *parent)
{
    int code = SortChildren(rec, parent);
    if (code != TCL_OK || !rec.recurse) {
	return code; /* a failed sort may have seen the items freed */
    }
    for (TreeviewItem *it = parent->children; it && code == TCL_OK;
	    it = TreeviewNextInSubtree(parent, it)) {
	if (it->children) {
	    code = SortChildren(rec, it);
	}
    }
    return code;
}

} // namespace

/* ---- The sort subcommand -------------------------------------------------------------------- */

TREEVIEW_COMMAND(TreeviewSortCommand)
{
    auto *tv = static_cast<TreeviewWidget *>(clientData);
    if (objc < 3 || objc > 22) {
	Tcl_WrongNumArgs(interp, 2, objv, "parent ?-options ...?");
	return TCL_ERROR;
    }
    // The order must match the enum below, whose values are indexes into this table. It is static
    // because Tcl caches the table's address in the word it looked up.
    static const char *const options[] = {
	    "-ascii", "-column", "-command", "-decreasing", "-dictionary", "-ignoreempty",
	    "-increasing", "-integer", "-nocase", "-real", "-recurse", "-recursive", "-unicode",
	    nullptr};
    enum {
	O_ASCII,
	O_COLUMN,
	O_COMMAND,
	O_DECREASING,
	O_DICTIONARY,
	O_IGNOREEMPTY,
	O_INCREASING,
	O_INTEGER,
	O_NOCASE,
	O_REAL,
	O_RECURSE,
	O_RECURSIVE,
	O_UNICODE
    };
    TreeviewItem *parent = TreeviewFindItem(interp, tv, objv[2]);
    if (parent == nullptr) {
	return TCL_ERROR;
    }
    SortRecord rec;
    rec.interp = interp;
    rec.tv = tv;
    // Without -column the key is the item's text when the tree column is shown, and data column 0
    // otherwise.
    rec.keyColumn = (tv->showFlags & TREEVIEW_SHOW_TREE) ? -1 : 0;
    bool nocase = false;
    Tcl_Obj *command = nullptr;
    // Words are handled from left to right, so the last of several conflicting options wins:
    // "-integer -real" sorts by real numbers.
    for (Tcl_Size i = 3; i < objc; i++) {
	int option;
	if (Tcl_GetIndexFromObjStruct(interp, objv[i], options, sizeof(char *), "option", 0,
		    &option)
		!= TCL_OK) {
	    return TCL_ERROR;
	}
	switch (option) {
	case O_ASCII:
	case O_UNICODE: rec.mode = MODE_ASCII; break;
	case O_NOCASE: nocase = true; break;
	case O_DICTIONARY: rec.mode = MODE_DICTIONARY; break;
	case O_INTEGER: rec.mode = MODE_INTEGER; break;
	case O_REAL: rec.mode = MODE_REAL; break;
	case O_DECREASING: rec.increasing = false; break;
	case O_INCREASING: rec.increasing = true; break;
	case O_RECURSE:
	case O_RECURSIVE: rec.recurse = true; break;
	case O_IGNOREEMPTY: rec.ignoreEmpty = true; break;
	case O_COMMAND:
	    if (i + 1 >= objc) {
		ZqSetError(interp, {"TCL", "ARGUMENT", "MISSING"},
			"\"-command\" option must be followed by comparison command");
		return TCL_ERROR;
	    }
	    command = objv[++i];
	    rec.mode = MODE_COMMAND;
	    break;
	default: {
	    if (i + 1 >= objc) {
		ZqSetError(interp, {"ZQS", "TREE", "COLUMN"}, "no column specified");
		return TCL_ERROR;
	    }
	    TreeviewColumn *column = FindColumn(interp, tv, objv[++i]);
	    if (column == nullptr) {
		return TCL_ERROR;
	    }
	    rec.keyColumn = column->dataIndex;
	    break;
	}
	}
    }
    // Applied after the loop so that -nocase works before or after -ascii. In the other modes it
    // has no effect.
    if (nocase && rec.mode == MODE_ASCII) {
	rec.mode = MODE_NOCASE;
    }
    // Tested after the options, so a bad option or column is an error even for an item without
    // children.
    if (parent->children == nullptr) {
	return TCL_OK;
    }
    if (rec.mode == MODE_COMMAND) {
	// A copy, so that the caller's word never gains the extra elements. The first append also
	// checks that the command is a valid list, which is why the second needs no check.
	rec.command = Tcl_DuplicateObj(command);
	Tcl_IncrRefCount(rec.command);
	if (Tcl_ListObjAppendElement(interp, rec.command, Tcl_NewObj()) != TCL_OK) {
	    Tcl_DecrRefCount(rec.command);
	    return TCL_ERROR;
	}
	Tcl_ListObjAppendElement(nullptr, rec.command, Tcl_NewObj());
    }
    // Taken just before sorting starts; CompareByCommand fails the sort as soon as the tree's
    // epoch differs from it.
    rec.epoch = tv->epoch;
    Tcl_Preserve(tv);
    int code = SortTree(rec, parent);
    if (rec.command) {
	Tcl_DecrRefCount(rec.command);
    }
    if (code == TCL_OK && !(tv->core.flags & ZQS_WIDGET_DESTROYED)) {
	TreeviewShapeChanged(tv);
    }
    Tcl_Release(tv);
    return code;
}

/* ---- Search options -------------------------------------------------------------------------- */

namespace {

enum ValueType {
    TYPE_STRING,
    TYPE_INTEGER,
    TYPE_REAL
};
enum MatchMode {
    MATCH_EXACT,
    MATCH_GLOB,
    MATCH_REGEXP
};

// What the options asked for, plus the pattern in the form its type needs. type takes precedence
// over match: with an integer or real type the match mode is ignored.
struct SearchSpec {
    TreeviewWidget *tv;
    Tcl_Interp *interp;
    TreeviewItem *parent;
    int type = TYPE_STRING;
    int match = MATCH_EXACT;
    bool nocase = false, backwards = false, cell = false, hidden = false, recurse = false;
    bool negate = false, all = false, wrap = false;
    Tcl_Obj *columns = nullptr, *start = nullptr, *stop = nullptr;
    Tcl_Obj *pattern = nullptr;
    Tcl_WideInt patternInt = 0;
    double patternReal = 0;
    Tcl_RegExp regexp = nullptr;
};

// Shared by IsSearchOption and ParseSearchOptions. The order must match the enum in
// ParseSearchOptions, which uses the positions as its values.
const char *const searchOptions[] = {
	"-all", "-ascii", "-backwards", "-cell", "-columns", "-dictionary", "-exact",
	"-forwards", "-glob", "-hidden", "-integer", "-nocase", "-not", "-real", "-recurse",
	"-recursive", "-regexp", "-start", "-stop", "-unicode", "-wraparound", nullptr};

// Passes no interpreter, so a word that is not an option leaves no message behind. Unique
// abbreviations count as options too, as they do in the real parse.
bool IsSearchOption(Tcl_Obj *word)
{
    int index;
    return Tcl_GetIndexFromObjStruct(nullptr, word, searchOptions, sizeof(char *), "option", 0,
		   &index)
	    == TCL_OK;
}

/* Options are the words from..to - 1; a value must come before the word at to. */
int ParseSearchOptions(Tcl_Interp *interp, Tcl_Size from, Tcl_Size to, Tcl_Obj *const objv[],
	SearchSpec &spec)
{
    const char *const *options = searchOptions;
    enum {
	O_ALL,
	O_ASCII,
	O_BACKWARDS,
	O_CELL,
	O_COLUMNS,
	O_DICTIONARY,
	O_EXACT,
	O_FORWARDS,
	O_GLOB,
	O_HIDDEN,
	O_INTEGER,
	O_NOCASE,
	O_NOT,
	O_REAL,
	O_RECURSE,
	O_RECURSIVE,
	O_REGEXP,
	O_START,
	O_STOP,
	O_UNICODE,
	O_WRAP
    };
    for (Tcl_Size i = from; i < to; i++) {
	int option;
	if (Tcl_GetIndexFromObjStruct(interp, objv[i], options, sizeof(char *), "option", 0,
		    &option)
		!= TCL_OK) {
	    return TCL_ERROR;
	}
	// Measured against to and not objc, so that a trailing -start or -columns can't swallow the
	// parent or the pattern.
	bool hasValue = i + 1 < to;
	switch (option) {
	case O_ALL: spec.all = true; break;
	case O_ASCII:
	case O_UNICODE: spec.type = TYPE_STRING; break;
	case O_BACKWARDS: spec.backwards = true; break;
	case O_FORWARDS: spec.backwards = false; break;
	case O_CELL: spec.cell = true; break;
	// Dictionary here means text without case; unlike the sort, it does not compare digit runs as
	// numbers.
	case O_DICTIONARY:
	    spec.type = TYPE_STRING;
	    spec.nocase = true;
	    break;
	case O_EXACT: spec.match = MATCH_EXACT; break;
	case O_GLOB: spec.match = MATCH_GLOB; break;
	case O_REGEXP: spec.match = MATCH_REGEXP; break;
	case O_HIDDEN: spec.hidden = true; break;
	case O_INTEGER: spec.type = TYPE_INTEGER; break;
	case O_REAL: spec.type = TYPE_REAL; break;
	case O_NOCASE: spec.nocase = true; break;
	case O_NOT: spec.negate = true; break;
	case O_RECURSE:
	case O_RECURSIVE: spec.recurse = true; break;
	case O_WRAP: spec.wrap = true; break;
	case O_COLUMNS:
	    if (!hasValue) {
		ZqSetError(interp, {"ZQS", "TREE", "COLUMN"}, "no column specified");
		return TCL_ERROR;
	    }
	    spec.columns = objv[++i];
	    break;
	case O_START:
	case O_STOP:
	    if (!hasValue) {
		ZqSetError(interp, {"ZQS", "TREE", "ITEM"}, option == O_START ? "no start item or cell specified" : "no stop item or cell specified");
		return TCL_ERROR;
	    }
	    (option == O_START ? spec.start : spec.stop) = objv[++i];
	    break;
	}
    }
    return TCL_OK;
}

int PreparePattern(Tcl_Interp *interp, SearchSpec &spec)
{
    if (spec.type == TYPE_INTEGER) {
	return Tcl_GetWideIntFromObj(interp, spec.pattern, &spec.patternInt);
    }
    if (spec.type == TYPE_REAL) {
	return Tcl_GetDoubleFromObj(interp, spec.pattern, &spec.patternReal);
    }
    if (spec.match == MATCH_REGEXP) {
	int flags = TCL_REG_ADVANCED | (spec.nocase ? TCL_REG_NOCASE : 0);
	// Matching needs no subexpression positions, so the cheaper form is tried first, without an
	// error message. A pattern that compiles only with subexpressions, such as one with back
	// references, succeeds on the second try, which also reports real syntax errors.
	spec.regexp = Tcl_GetRegExpFromObj(nullptr, spec.pattern, flags | TCL_REG_NOSUB);
	if (spec.regexp == nullptr) {
	    spec.regexp = Tcl_GetRegExpFromObj(interp, spec.pattern, flags);
	}
	return spec.regexp ? TCL_OK : TCL_ERROR;
    }
    return TCL_OK;
}

/* ---- Matching ---------------------------------------------------------------------------------- */

/* Exact matching: the whole value equals the pattern (without case with -nocase). */
bool ExactMatch(Tcl_Obj *value, Tcl_Obj *pattern, bool nocase)
{
    Tcl_Size vlen, plen;
    const char *v = Tcl_GetStringFromObj(value, &vlen);
    const char *p = Tcl_GetStringFromObj(pattern, &plen);
    if (!nocase) {
	return vlen == plen && std::memcmp(v, p, vlen) == 0;
    }
    // Counts characters and not bytes, because two strings equal except for case may differ in
    // byte length.
    Tcl_Size vchars = Tcl_NumUtfChars(v, vlen), pchars = Tcl_NumUtfChars(p, plen);
    return vchars == pchars && Tcl_UtfNcasecmp(v, p, vchars) == 0;
}

/* 1 match, 0 no match, -1 error (in the interpreter). */
int MatchValue(SearchSpec &spec, Tcl_Obj *value)
{
    Tcl_Interp *interp = spec.interp;
    int result;
    if (spec.type != TYPE_STRING) {
	// An empty value is no number but also no error: it simply doesn't match. With -not it is
	// therefore reported as a match.
	if (Tcl_GetString(value)[0] == '\0') {
	    result = 0;
	} else if (spec.type == TYPE_INTEGER) {
	    Tcl_WideInt w;
	    if (Tcl_GetWideIntFromObj(interp, value, &w) != TCL_OK) {
		return -1;
	    }
	    result = w == spec.patternInt;
	} else {
	    double d;
	    if (Tcl_GetDoubleFromObj(interp, value, &d) != TCL_OK) {
		return -1;
	    }
	    result = d == spec.patternReal;
	}
    } else if (spec.match == MATCH_EXACT) {
	result = ExactMatch(value, spec.pattern, spec.nocase);
    } else if (spec.match == MATCH_GLOB) {
	result = Tcl_StringCaseMatch(Tcl_GetString(value), Tcl_GetString(spec.pattern),
		spec.nocase ? TCL_MATCH_NOCASE : 0);
    } else {
	result = Tcl_RegExpExecObj(interp, spec.regexp, value, 0, 0, 0);
	if (result < 0) {
	    return -1;
	}
    }
    // Both sides are truth values, so -not just flips the outcome. Errors have already returned -1
    // and can't be turned into matches.
    return (result != 0) != spec.negate;
}

bool IsDescendant(TreeviewItem *item, TreeviewItem *of)
{
    // The walk starts at the item's parent, so an item is not its own descendant and the search
    // parent is refused as a start or stop.
    for (TreeviewItem *up = item->parent; up; up = up->parent) {
	if (up == of) {
	    return true;
	}
    }
    return false;
}

/* A start or stop item (item mode) or cell (cell mode), checked against the parent. */
int SearchBound(SearchSpec &spec, Tcl_Obj *obj, bool isStart, TreeviewItem **itemPtr,
	TreeviewColumn **columnPtr)
{
    TreeviewWidget *tv = spec.tv;
    Tcl_Interp *interp = spec.interp;
    TreeviewItem *item;
    *columnPtr = nullptr;
    if (spec.cell) {
	TreeviewCell cell;
	if (GetCellFromObj(interp, tv, obj, 0, nullptr, &cell) != TCL_OK) {
	    return TCL_ERROR;
	}
	item = cell.item;
	*columnPtr = cell.column;
    } else if (!(item = TreeviewFindItem(interp, tv, obj))) {
	return TCL_ERROR;
    }
    // The root would fail the descendant test as well; testing it first gives the more exact
    // message.
    if (item == tv->root) {
	ZqSetError(interp, {"ZQS", "TREE", "ROOT", "ITEM"}, isStart ? "cannot start with root item" : "cannot stop with root item");
	return TCL_ERROR;
    }
    if (!IsDescendant(item, spec.parent)) {
	ZqSetError(interp, {"ZQS", "TREE", "ANCESTRY"}, "Item %s is not a descendant of %s",
		Tcl_GetString(TreeviewItemId(item)), Tcl_GetString(TreeviewItemId(spec.parent)));
	return TCL_ERROR;
    }
    *itemPtr = item;
    return TCL_OK;
}

/* ---- The search walk ---------------------------------------------------------------------------- */

struct SearchWalk {
    std::vector<TreeviewColumn *> columns; /* the list L */
    TreeviewItem *start = nullptr;
    TreeviewItem *stop = nullptr;
    Tcl_WideInt s = 0; /* position of the start column in L */
    Tcl_WideInt t = 0; /* 1 + position of the stop column, or m */
    bool stopGiven = false;
    bool stopColumnSet = false;		    /* the stop cell's column bounds the stop item */
    Tcl_WideInt wrapFrom = -1, wrapTo = -1; /* the start item's rest after wrapping */
};

int FindInList(const SearchWalk &walk, TreeviewColumn *column)
{
    for (size_t i = 0; i < walk.columns.size(); i++) {
	if (walk.columns[i] == column) {
	    return static_cast<int>(i);
	}
    }
    return -1;
}

TreeviewItem *DefaultStart(const SearchSpec &spec)
{
    TreeviewItem *parent = spec.parent;
    if (!spec.backwards) {
	return parent->children;
    }
    TreeviewItem *item = parent->lastChild;
    // Backwards with -recurse begins at the last item in tree order, found by following the last
    // child down as far as it goes.
    while (spec.recurse && item && item->lastChild) {
	item = item->lastChild;
    }
    return item;
}

Tcl_Obj *CellId(TreeviewItem *item, TreeviewColumn *column)
{
    Tcl_Obj *pair[2] = {TreeviewItemId(item), column->idObj};
    return Tcl_NewListObj(2, pair);
}

/* Scans positions from..to (inclusive, in the search direction) of one item. */
int ScanItem(SearchSpec &spec, SearchWalk &walk, TreeviewItem *item, Tcl_WideInt from,
	Tcl_WideInt to, Tcl_Obj *result, bool *donePtr)
{
    int step = spec.backwards ? -1 : 1;
    for (Tcl_WideInt i = from; spec.backwards ? i >= to : i <= to; i += step) {
	// Bounds such as the start index are not checked elsewhere, so positions outside the list are
	// passed over here.
	if (i < 0 || i >= static_cast<Tcl_WideInt>(walk.columns.size())) {
	    continue;
	}
	TreeviewColumn *column = walk.columns[i];
	Tcl_Obj *value = column->dataIndex < 0 ? item->textObj
					       : TreeviewItemValue(item, column->dataIndex);
	// A cell without a value is matched as an empty string. The reference taken below keeps a
	// stored value alive and lets this temporary one be freed by the matching release.
	if (value == nullptr) {
	    value = Tcl_NewObj();
	}
	Tcl_IncrRefCount(value);
	int matched = MatchValue(spec, value);
	Tcl_DecrRefCount(value);
	if (matched < 0) {
	    return TCL_ERROR;
	}
	if (!matched) {
	    continue;
	}
	Tcl_ListObjAppendElement(nullptr, result, spec.cell ? CellId(item, column) : TreeviewItemId(item));
	*donePtr = !spec.all;
	// In item mode the first matching column settles the item, so its id is added once at most.
	// Only -cell with -all goes on to the item's other columns.
	if (!spec.cell || !spec.all) {
	    return TCL_OK;
	}
    }
    return TCL_OK;
}

/*
 * The positions of one item to scan, in the search direction: a given start
 * item from s on, a given stop item up to its column (t - 1), every other
 * item whole; after wrapping onto the start item, the positions before s.
 */
void ItemRange(const SearchSpec &spec, const SearchWalk &walk, TreeviewItem *item,
	bool wrapped, Tcl_WideInt *fromPtr, Tcl_WideInt *toPtr)
{
    Tcl_WideInt m = static_cast<Tcl_WideInt>(walk.columns.size());
    *fromPtr = spec.backwards ? m - 1 : 0;
    *toPtr = spec.backwards ? 0 : m - 1;
    // wrapFrom is set only when the search has come back round to finish a start item it began
    // part way through. Until then it is -1 and the ordinary ranges below apply.
    if (wrapped && item == walk.stop && walk.wrapFrom >= 0) {
	*fromPtr = walk.wrapFrom;
	*toPtr = walk.wrapTo;
	return;
    }
    if (item == walk.start && spec.start && !wrapped) {
	*fromPtr = walk.s;
    }
    if (item == walk.stop && walk.stopGiven && walk.stopColumnSet) {
	*toPtr = walk.t - 1;
    }
}

TreeviewItem *StepItem(const SearchSpec &spec, TreeviewItem *item)
{
    return spec.backwards ? GetPrevItem(spec.parent, item, spec.hidden, spec.recurse)
			  : GetNextItem(spec.parent, item, spec.hidden, spec.recurse);
}

int RunSearch(SearchSpec &spec, SearchWalk &walk, Tcl_Obj *result)
{
    // Wrapping needs a given start, since the default start already covers everything. When start
    // and stop are the same item there is nothing beyond it to wrap to.
    bool wrap = spec.wrap && spec.start && walk.stop != walk.start;
    bool wrapped = false;
    bool done = false;
    for (TreeviewItem *item = walk.start; item && !done;) {
	if (!item->hidden || spec.hidden) {
	    Tcl_WideInt from, to;
	    ItemRange(spec, walk, item, wrapped, &from, &to);
	    if (ScanItem(spec, walk, item, from, to, result, &done) != TCL_OK) {
		return TCL_ERROR;
	    }
	}
	// Without -stop the stop item has a meaning only after wrapping, when it marks where the
	// search came in. It is tested after the scan, so the stop item itself is included.
	if (item == walk.stop && (walk.stopGiven || wrapped)) {
	    break;
	}
	TreeviewItem *next = StepItem(spec, item);
	// Happens once at most, so the loop ends even if the stop item is never reached.
	if (next == nullptr && wrap && !wrapped) {
	    wrapped = true;
	    next = DefaultStart(spec);
	    if (!walk.stopGiven) {
		Tcl_WideInt m = static_cast<Tcl_WideInt>(walk.columns.size());
		bool atFirst = spec.backwards ? walk.s == m - 1 : walk.s == 0;
		// The start item was scanned only from s on, so it is visited again for the rest. Forwards
		// with 4 columns and s = 2, the first visit covers 2 to 3 and the second 0 to 1; backwards
		// they are 2 to 0 and then 3 alone.
		if (spec.cell && !atFirst) {
		    walk.stop = walk.start;
		    walk.wrapFrom = spec.backwards ? m - 1 : 0;
		    walk.wrapTo = spec.backwards ? walk.s + 1 : walk.s - 1;
		} else {
		    // The start item was covered whole, so the search ends on the item before it in the
		    // search direction. If there is none, the start was the first item and everything has
		    // been visited.
		    walk.stop = spec.backwards ? GetNextItem(spec.parent, walk.start, spec.hidden,
					spec.recurse)
					       : GetPrevItem(spec.parent, walk.start, spec.hidden,
						       spec.recurse);
		    if (walk.stop == nullptr) {
			break;
		    }
		}
	    }
	}
	item = next;
    }
    return TCL_OK;
}

int SetUpWalk(SearchSpec &spec, SearchWalk &walk)
{
    TreeviewWidget *tv = spec.tv;
    if (spec.columns) {
	Tcl_Size n;
	Tcl_Obj **cols;
	if (Tcl_ListObjGetElements(spec.interp, spec.columns, &n, &cols) != TCL_OK) {
	    return TCL_ERROR;
	}
	// Positions follow the order given in -columns, not the display order. A column named twice is
	// kept twice, and FindInList then finds its first position.
	for (Tcl_Size i = 0; i < n; i++) {
	    TreeviewColumn *column = FindColumn(spec.interp, tv, cols[i]);
	    if (column == nullptr) {
		return TCL_ERROR;
	    }
	    walk.columns.push_back(column);
	}
	walk.s = 0;
    } else {
	walk.columns.assign(tv->displayColumns, tv->displayColumns + tv->nDisplayColumns);
	walk.s = TreeviewStartIndex(tv);
    }
    walk.t = static_cast<Tcl_WideInt>(walk.columns.size());
    TreeviewColumn *startColumn = nullptr, *stopColumn = nullptr;
    if (spec.start && SearchBound(spec, spec.start, true, &walk.start, &startColumn) != TCL_OK) {
	return TCL_ERROR;
    }
    if (spec.stop && SearchBound(spec, spec.stop, false, &walk.stop, &stopColumn) != TCL_OK) {
	return TCL_ERROR;
    }
    walk.stopGiven = spec.stop != nullptr;
    if (walk.start == nullptr) {
	walk.start = DefaultStart(spec);
    }
    // A start cell in a column outside the list leaves s at its default instead of failing.
    if (startColumn && FindInList(walk, startColumn) >= 0) {
	walk.s = FindInList(walk, startColumn);
    }
    if (stopColumn && FindInList(walk, stopColumn) >= 0 && stopColumn != startColumn) {
	walk.t = FindInList(walk, stopColumn) + 1;
	walk.stopColumnSet = true;
    }
    return TCL_OK;
}

} // namespace

TREEVIEW_COMMAND(TreeviewSearchCommand)
{
    auto *tv = static_cast<TreeviewWidget *>(clientData);
    if (objc < 4 || objc > 25) {
	Tcl_WrongNumArgs(interp, 2, objv, "parent ?-options ...? pattern");
	return TCL_ERROR;
    }
    SearchSpec spec;
    spec.tv = tv;
    spec.interp = interp;
    /* The parent comes first, or after the options when the first word is one. */
    bool parentFirst = !IsSearchOption(objv[2]);
    Tcl_Obj *parentObj = parentFirst ? objv[2] : objv[objc - 2];
    Tcl_Size optionsFrom = parentFirst ? 3 : 2;
    Tcl_Size optionsTo = parentFirst ? objc - 1 : objc - 2;
    spec.parent = TreeviewFindItem(interp, tv, parentObj);
    if (spec.parent == nullptr || ParseSearchOptions(interp, optionsFrom, optionsTo, objv, spec) != TCL_OK) {
	return TCL_ERROR;
    }
    // Nothing to search: the result stays empty, and the start, stop, columns and pattern are not
    // checked.
    if (spec.parent->children == nullptr) {
	return TCL_OK;
    }
    SearchWalk walk;
    if (SetUpWalk(spec, walk) != TCL_OK) {
	return TCL_ERROR;
    }
    // The compiled expression lives inside the pattern object, so it is made only once the columns
    // and bounds have been looked up. The object must not be converted to another type while the
    // search runs.
    spec.pattern = objv[objc - 1];
    if (PreparePattern(interp, spec) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_Obj *result = Tcl_NewListObj(0, nullptr);
    Tcl_IncrRefCount(result);
    int code = RunSearch(spec, walk, result);
    if (code == TCL_OK) {
	Tcl_Size n = 0;
	Tcl_ListObjLength(nullptr, result, &n);
	// -all gives a list even when nothing matched. A single cell comes back as a list holding one
	// item and column pair, a single item as the bare id, and no match leaves the result empty.
	if (spec.all) {
	    Tcl_SetObjResult(interp, result);
	} else if (n > 0 && spec.cell) {
	    Tcl_SetObjResult(interp, result);
	} else if (n > 0) {
	    Tcl_Obj *first;
	    Tcl_ListObjIndex(nullptr, result, 0, &first);
	    Tcl_SetObjResult(interp, first);
	}
    }
    Tcl_DecrRefCount(result);
    return code;
}
