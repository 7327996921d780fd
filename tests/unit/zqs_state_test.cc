/*
 * Widget states of the themed set: parsing and printing state values,
 * state maps and state tables.
 */

#include <gtest/gtest.h>

#include "themed/state.h"
#include "unit_support.h"

#include <string>
#include <vector>

namespace {

// Holds one reference to a Tcl value for the length of a scope, so the tests below need no release
// calls, even when an assertion returns early. State specs, state maps and lookups are fed with
// such values, built from text or from objects the library returns. Failures are checked by the
// interpreter's message and, through ErrorCode, by its error code. Most tests borrow the shared
// unit interpreter, so they reset its result before reading a message from it.
class Obj {
public:
    explicit Obj(const char *text)
	: obj_(Tcl_NewStringObj(text, -1)) { Tcl_IncrRefCount(obj_); }
    explicit Obj(Tcl_Obj *obj)
	: obj_(obj) { Tcl_IncrRefCount(obj_); }
    ~Obj() { Tcl_DecrRefCount(obj_); }
    // A copy would release the same reference twice.
    Obj(const Obj &) = delete;
    Obj &operator=(const Obj &) = delete;
    Tcl_Obj *get() const { return obj_; }

private:
    Tcl_Obj *obj_;
};

// Reads the error code from the return options dictionary, giving an empty string when the key is
// absent.
std::string ErrorCode(Tcl_Interp *interp)
{
    Obj options(Tcl_GetReturnOptions(interp, TCL_ERROR));
    Obj key("-errorcode");
    // The dictionary owns this value; it is copied into the returned string before options
    // releases the dictionary.
    Tcl_Obj *code = nullptr;
    Tcl_DictObjGet(nullptr, options.get(), key.get(), &code);
    return code ? Tcl_GetString(code) : "";
}

struct SpecCase {
    const char *text;
    unsigned int on, off;
    const char *printed;
};

/* Parsing, and the string form of what was parsed (table order, not bit order). */
TEST(ZqsStateSpec, ParsesAndPrintsInTableOrder)
{
    // A name given both plain and negated sets its bit in both masks, but prints only once, as
    // "!pressed". A repeated name also prints once.
    const SpecCase cases[] = {
	    {"", 0, 0, ""},
	    {"selected !disabled", ZQS_STATE_SELECTED, ZQS_STATE_DISABLED, "!disabled selected"},
	    {"pressed !pressed", ZQS_STATE_PRESSED, ZQS_STATE_PRESSED, "!pressed"},
	    {"user1 user6 hover", ZQS_STATE_USER1 | ZQS_STATE_USER6 | ZQS_STATE_HOVER, 0,
		    "hover user1 user6"},
	    {"!last first leaf open", ZQS_STATE_FIRST | ZQS_STATE_LEAF | ZQS_STATE_OPEN,
		    ZQS_STATE_LAST, "first !last leaf open"},
	    {"active active", ZQS_STATE_ACTIVE, 0, "active"},
    };
    for (const SpecCase &c : cases) {
	SCOPED_TRACE(c.text);
	Obj value(c.text);
	// The 99s show that both masks are overwritten, even by an empty spec.
	Zqs_StateSpec spec{99, 99};
	ASSERT_EQ(Zqs_GetStateSpecFromObj(ZqUnitInterp(), value.get(), &spec), TCL_OK);
	EXPECT_EQ(spec.onbits, c.on);
	EXPECT_EQ(spec.offbits, c.off);
	Obj printed(Zqs_NewStateSpecObj(c.on, c.off));
	EXPECT_STREQ(Tcl_GetString(printed.get()), c.printed);
    }
}

/* Names are exact and case-sensitive; the message names the word without "!". */
TEST(ZqsStateSpec, RejectsUnknownNames)
{
    const std::vector<std::pair<const char *, const char *>> cases = {
	    {"Active", "Invalid state name Active"},
	    {"act", "Invalid state name act"},
	    {"focus !Pressed", "Invalid state name Pressed"},
	    {"!", "Invalid state name "},
	    {"{a b", "unmatched open brace in list"},
    };
    Tcl_Interp *interp = ZqUnitInterp();
    for (const auto &[text, message] : cases) {
	SCOPED_TRACE(text);
	Obj value(text);
	Zqs_StateSpec spec{7, 7};
	Tcl_ResetResult(interp);
	EXPECT_EQ(Zqs_GetStateSpecFromObj(interp, value.get(), &spec), TCL_ERROR);
	EXPECT_STREQ(Tcl_GetStringResult(interp), message);
	// Nothing is stored on failure, even when an earlier word such as "focus" was valid.
	EXPECT_EQ(spec.onbits, 7u);
	// A rejected value must not be marked as a parsed state spec, or a later call could take it as
	// valid.
	EXPECT_NE(value.get()->typePtr, &zqsStateSpecObjType);
    }
    Obj bad("Active");
    Tcl_ResetResult(interp);
    Zqs_StateSpec spec;
    Zqs_GetStateSpecFromObj(interp, bad.get(), &spec);
    EXPECT_EQ(ErrorCode(interp), "ZQS VALUE STATE");
    // Without an interpreter the error is still returned, just with no message.
    EXPECT_EQ(Zqs_GetStateSpecFromObj(nullptr, bad.get(), &spec), TCL_ERROR);
}

/* A converted value keeps its string, and a duplicate keeps the bits. */
TEST(ZqsStateSpec, ConversionKeepsTheTextAndDuplicates)
{
    // The double space would be lost if the text were regenerated from the bits, so it shows that
    // the original string is kept.
    Obj value("disabled  !focus");
    Zqs_StateSpec spec;
    ASSERT_EQ(Zqs_GetStateSpecFromObj(nullptr, value.get(), &spec), TCL_OK);
    EXPECT_STREQ(Tcl_GetString(value.get()), "disabled  !focus");
    Obj copy(Tcl_DuplicateObj(value.get()));
    Zqs_StateSpec copied;
    ASSERT_EQ(Zqs_GetStateSpecFromObj(nullptr, copy.get(), &copied), TCL_OK);
    EXPECT_EQ(copied.onbits, ZQS_STATE_DISABLED);
    EXPECT_EQ(copied.offbits, ZQS_STATE_FOCUS);
}

struct LookupCase {
    const char *map;
    Zqs_State state;
    const char *expected; /* null: no match */
};

TEST(ZqsStateMap, FirstMatchingPairWins)
{
    // Pairs are tried from left to right and an empty spec matches any state, so "{} b" serves as
    // a default at the end. Each named bit must be set: active alone does not match {active
    // pressed}. A spec that wants a bit both on and off can never match.
    const LookupCase cases[] = {
	    {"", 0, nullptr},
	    {"!disabled a {} b", ZQS_STATE_DISABLED, "b"},
	    {"!disabled a {} b", 0, "a"},
	    {"{active pressed} B disabled C", ZQS_STATE_ACTIVE | ZQS_STATE_PRESSED, "B"},
	    {"{active pressed} B disabled C", ZQS_STATE_ACTIVE | ZQS_STATE_DISABLED, "C"},
	    {"{active pressed} B disabled C", ZQS_STATE_ACTIVE, nullptr},
	    {"{pressed !pressed} never", ZQS_STATE_PRESSED, nullptr},
	    {"focus x dangling", ZQS_STATE_ACTIVE, nullptr},
    };
    for (const LookupCase &c : cases) {
	SCOPED_TRACE(c.map);
	Obj map(c.map);
	Tcl_Obj *value = Zqs_StateMapLookup(nullptr, map.get(), c.state);
	if (c.expected) {
	    ASSERT_NE(value, nullptr);
	    EXPECT_STREQ(Tcl_GetString(value), c.expected);
	} else {
	    EXPECT_EQ(value, nullptr);
	}
    }
    Tcl_Interp *interp = ZqUnitInterp();
    Obj map("active x");
    Tcl_ResetResult(interp);
    EXPECT_EQ(Zqs_StateMapLookup(interp, map.get(), 0), nullptr);
    EXPECT_STREQ(Tcl_GetStringResult(interp), "No match in state map");
    EXPECT_EQ(ErrorCode(interp), "ZQS STATE UNMATCHED");
}

TEST(ZqsStateMap, ChecksEveryPairBeforeAccepting)
{
    Tcl_Interp *interp = ZqUnitInterp();
    // The second map has a valid first pair, so its error shows that checking goes on past it.
    const std::vector<std::pair<const char *, const char *>> bad = {
	    {"active", "State map must have an even number of elements"},
	    {"active a bogus b", "Invalid state name bogus"},
	    {"{a b", "unmatched open brace in list"},
    };
    for (const auto &[text, message] : bad) {
	SCOPED_TRACE(text);
	Obj map(text);
	Tcl_ResetResult(interp);
	EXPECT_EQ(Zqs_GetStateMapFromObj(interp, map.get()), nullptr);
	EXPECT_STREQ(Tcl_GetStringResult(interp), message);
    }
    Obj odd("active");
    Zqs_GetStateMapFromObj(interp, odd.get());
    EXPECT_EQ(ErrorCode(interp), "ZQS VALUE STATEMAP");

    Obj good("active a {!disabled focus} b");
    // The same object comes back, not a copy.
    EXPECT_EQ(Zqs_GetStateMapFromObj(interp, good.get()), good.get());
    Tcl_Obj *first = nullptr;
    Tcl_ListObjIndex(nullptr, good.get(), 2, &first);
    // Element 2 is the second spec, and its type shows that checking the map left the parsed form
    // in the map's own elements.
    EXPECT_EQ(first->typePtr, &zqsStateSpecObjType);
}

TEST(ZqsStateTable, FirstRowWhoseBitsMatch)
{
    // Each row holds the index to return, the bits that must be on and those that must be off.
    // Order decides: active with focus must come before active alone, and the last row, which asks
    // for nothing, catches the rest.
    const Zqs_StateTable table[] = {
	    {3, ZQS_STATE_PRESSED, ZQS_STATE_DISABLED},
	    {2, ZQS_STATE_ACTIVE | ZQS_STATE_FOCUS, 0},
	    {1, ZQS_STATE_ACTIVE, 0},
	    {0, 0, 0},
    };
    const std::pair<Zqs_State, int> cases[] = {
	    {0, 0},
	    {ZQS_STATE_ACTIVE, 1},
	    {ZQS_STATE_ACTIVE | ZQS_STATE_FOCUS, 2},
	    {ZQS_STATE_PRESSED, 3},
	    {ZQS_STATE_PRESSED | ZQS_STATE_DISABLED | ZQS_STATE_ACTIVE, 1},
	    {ZQS_STATE_PRESSED | ZQS_STATE_DISABLED, 0},
    };
    for (const auto &[state, index] : cases) {
	EXPECT_EQ(Zqs_StateTableLookup(table, state), index) << "state " << state;
    }
}

} // namespace
