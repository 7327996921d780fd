/*
 * value_parsers.cc --
 *
 *	Converters between the words scripts use and the numbers drawing code
 *	needs: anchors, justifications, X join and cap styles.
 */

#include "zq.h"

#include "errors.h"

#include <cmath>
#include <cstring>
#include <string_view>

namespace {

// Turns option words into anchor, justification, join and cap values, and turns those values back
// into words. The string getters go through ParseAnchor or ParseByFirstLetter and leave an error
// in the interpreter when the word is refused. The two object getters let Tcl look the word up in
// the null-terminated tables below and cast the index it finds. The naming functions index the
// same tables, so the order of the words has to follow the numeric order of the constants.
const char *const anchorNames[] = {
	"n", "ne", "e", "se", "s", "sw", "w", "nw", "center", nullptr};
const char *const justifyNames[] = {"left", "right", "center", nullptr};
const char *const joinNames[] = {"miter", "round", "bevel", nullptr};
const char *const capNames[] = {"butt", "round", "projecting", nullptr};

/* Whether name is a non-empty prefix of word. */
bool IsPrefix(std::string_view name, std::string_view word)
{
    return !name.empty() && name.size() <= word.size()
	    && word.substr(0, name.size()) == name;
}

// Leaves anchor unset when it returns false, so callers may read it only after success.
bool ParseAnchor(std::string_view name, Zq_Anchor &anchor)
{
    static constexpr struct {
	std::string_view word;
	Zq_Anchor value;
    } exact[] = {
	    {"n", ZQ_ANCHOR_N},
	    {"ne", ZQ_ANCHOR_NE},
	    {"nw", ZQ_ANCHOR_NW},
	    {"s", ZQ_ANCHOR_S},
	    {"se", ZQ_ANCHOR_SE},
	    {"sw", ZQ_ANCHOR_SW},
	    {"e", ZQ_ANCHOR_E},
	    {"w", ZQ_ANCHOR_W},
    };
    // Only "center" may be shortened: "c" and "cent" pass, while "cx" is refused here without
    // trying the table. Compass points must match in full, since "n" also begins "ne" and "nw".
    if (!name.empty() && name[0] == 'c') {
	if (IsPrefix(name, "center")) {
	    anchor = ZQ_ANCHOR_CENTER;
	    return true;
	}
	return false;
    }
    for (const auto &row : exact) {
	if (name == row.word) {
	    anchor = row.value;
	    return true;
	}
    }
    return false;
}

/*
 * Picks the word whose first letter is the name's first letter, then
 * accepts the name when it is a prefix of that word. Returns the index of
 * the word in names, or -1.
 */
int ParseByFirstLetter(std::string_view name, const char *const order[],
	const int values[], int count)
{
    if (name.empty()) {
	return -1;
    }
    for (int i = 0; i < count; i++) {
	// The first word sharing the letter decides, so the words in order need distinct initials.
	// With bevel, miter, round, the name "ro" gives the value listed beside "round", while "rx"
	// gives -1 with no further search. Values must not be negative, or callers would take them for
	// a failure.
	if (order[i][0] == name[0]) {
	    return IsPrefix(name, order[i]) ? values[i] : -1;
	}
    }
    return -1;
}

} // namespace

extern "C" {

int Zq_GetAnchor(Tcl_Interp *interp, const char *name, Zq_Anchor *anchorPtr)
{
    Zq_Anchor anchor;
    if (!ParseAnchor(name, anchor)) {
	ZqSetError(interp, {"ZQ", "VALUE", "ANCHOR"},
		"bad anchor \"%s\": must be n, ne, e, se, s, sw, w, nw, or center", name);
	return TCL_ERROR;
    }
    *anchorPtr = anchor;
    return TCL_OK;
}

int Zq_GetAnchorFromObj(Tcl_Interp *interp, Tcl_Obj *objPtr, Zq_Anchor *anchorPtr)
{
    int index = 0;
    // Tcl caches the table's address and the index in the object, so the table has to be static
    // and unchanging. Flags of 0 let unique abbreviations through, and an exact word such as "n"
    // wins over longer ones.
    if (Tcl_GetIndexFromObj(interp, objPtr, anchorNames, "anchor", 0, &index) != TCL_OK) {
	return TCL_ERROR;
    }
    *anchorPtr = static_cast<Zq_Anchor>(index);
    return TCL_OK;
}

const char *Zq_NameOfAnchor(Zq_Anchor anchor)
{
    // The null anchor is tested ahead of the range check and reads as an empty string, not as
    // unknown.
    if (anchor == ZQ_ANCHOR_NULL) {
	return "";
    }
    if (anchor >= ZQ_ANCHOR_N && anchor <= ZQ_ANCHOR_CENTER) {
	return anchorNames[anchor];
    }
    return "unknown anchor position";
}

int Zq_GetJustify(Tcl_Interp *interp, const char *name, Zq_Justify *justifyPtr)
{
    static const char *const order[] = {"left", "right", "center"};
    // Runs parallel to order: moving a word means moving its constant too.
    static const int values[] = {ZQ_JUSTIFY_LEFT, ZQ_JUSTIFY_RIGHT, ZQ_JUSTIFY_CENTER};
    int value = ParseByFirstLetter(name, order, values, 3);
    if (value < 0) {
	ZqSetError(interp, {"ZQ", "VALUE", "JUSTIFY"},
		"bad justification \"%s\": must be left, right, or center", name);
	return TCL_ERROR;
    }
    *justifyPtr = static_cast<Zq_Justify>(value);
    return TCL_OK;
}

int Zq_GetJustifyFromObj(Tcl_Interp *interp, Tcl_Obj *objPtr, Zq_Justify *justifyPtr)
{
    int index = 0;
    // On failure Tcl has already written the message, and *justifyPtr keeps its old value.
    if (Tcl_GetIndexFromObj(interp, objPtr, justifyNames, "justification", 0,
		&index)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    *justifyPtr = static_cast<Zq_Justify>(index);
    return TCL_OK;
}

const char *Zq_NameOfJustify(Zq_Justify justify)
{
    if (justify == ZQ_JUSTIFY_NULL) {
	return "";
    }
    if (justify >= ZQ_JUSTIFY_LEFT && justify <= ZQ_JUSTIFY_CENTER) {
	return justifyNames[justify];
    }
    return "unknown justification style";
}

int Zq_GetJoinStyle(Tcl_Interp *interp, const char *name, int *joinPtr)
{
    static const char *const order[] = {"bevel", "miter", "round"};
    // Pairs X's constants with the words by position, so this order need not follow joinNames,
    // which is indexed by the constant itself.
    static const int values[] = {JoinBevel, JoinMiter, JoinRound};
    int value = ParseByFirstLetter(name, order, values, 3);
    if (value < 0) {
	ZqSetError(interp, {"ZQ", "VALUE", "JOIN"},
		"bad join style \"%s\": must be bevel, miter, or round", name);
	return TCL_ERROR;
    }
    *joinPtr = value;
    return TCL_OK;
}

const char *Zq_NameOfJoinStyle(int join)
{
    // X numbers the joins miter 0, round 1, bevel 2, so the value serves directly as the index.
    if (join >= JoinMiter && join <= JoinBevel) {
	return joinNames[join];
    }
    return "unknown join style";
}

int Zq_GetCapStyle(Tcl_Interp *interp, const char *name, int *capPtr)
{
    static const char *const order[] = {"butt", "projecting", "round"};
    static const int values[] = {CapButt, CapProjecting, CapRound};
    int value = ParseByFirstLetter(name, order, values, 3);
    if (value < 0) {
	ZqSetError(interp, {"ZQ", "VALUE", "CAP"},
		"bad cap style \"%s\": must be butt, projecting, or round", name);
	return TCL_ERROR;
    }
    *capPtr = value;
    return TCL_OK;
}

const char *Zq_NameOfCapStyle(int cap)
{
    if (cap >= CapButt && cap <= CapProjecting) {
	// X's cap styles start with CapNotLast at 0, which has no word here, so the index is shifted:
	// CapRound is 2 and finds entry 1, "round".
	return capNames[cap - CapButt];
    }
    return "unknown cap style";
}

} // extern "C"
