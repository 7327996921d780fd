/*
 * The themed set's package record and shared helpers: keyword parsers and
 * the bad-value index they leave, -state values, and the order in which
 * the package's cleanups run when the interpreter goes.
 */

#include <gtest/gtest.h>

#include "themed/package.h"
#include "unit_support.h"

#include <string>

namespace {

// Rows of text, result code and index drive the keyword parsers through CheckParser, which runs
// them in the shared unit interpreter. The package tests create and delete interpreters of their
// own, since they depend on package setup and on what deletion triggers. The cleanup test records
// its callbacks in one global string, which it clears before registering them.
struct ParseCase {
    const char *text;
    int result;
    int index;
};

// Accepts any parser that takes an interpreter, a value and an int to fill.
template <typename Parser>
void CheckParser(Parser parse, const std::initializer_list<ParseCase> &cases, const char *what)
{
    for (const ParseCase &c : cases) {
	SCOPED_TRACE(std::string(what) + " " + c.text);
	Tcl_Obj *value = Tcl_NewStringObj(c.text, -1);
	Tcl_IncrRefCount(value);
	// No table expects -99, so a parser that left the index unwritten, on success or on error,
	// would fail.
	int index = -99;
	EXPECT_EQ(parse(ZqUnitInterp(), value, &index), c.result);
	EXPECT_EQ(index, c.index);
	Tcl_DecrRefCount(value);
    }
}

TEST(ZqsKeywords, BadValuesLeaveTheTablesFallback)
{
    // Unique abbreviations such as "norm" are accepted. The index after an error depends on the
    // keyword table: 1 here, 0 for the two parsers below.
    CheckParser(Zqs_GetButtonDefaultStateFromObj, {{"active", TCL_OK, 0}, {"norm", TCL_OK, 2}, {"bogus", TCL_ERROR, 1}}, "default");
    CheckParser(Zqs_GetCompoundFromObj, {{"right", TCL_OK, 7}, {"c", TCL_OK, 3}, {"t", TCL_ERROR, 0}, {"x", TCL_ERROR, 0}},
	    "compound");
    CheckParser(Zqs_GetOrientFromObj, {{"vertical", TCL_OK, 1}, {"h", TCL_OK, 0}, {"diagonal", TCL_ERROR, 0}}, "orient");
    Tcl_Obj *bad = Tcl_NewStringObj("sideways", -1);
    Tcl_IncrRefCount(bad);
    int index = 0;
    Zqs_GetOrientFromObj(ZqUnitInterp(), bad, &index);
    EXPECT_STREQ(Tcl_GetStringResult(ZqUnitInterp()),
	    "bad orientation \"sideways\": must be horizontal or vertical");
    Tcl_DecrRefCount(bad);
}

TEST(ZqsKeywords, StateOptionSetsAndClears)
{
    // These are the three bits the option controls; those not set must be cleared, so "disabled"
    // also clears active and readonly. An unknown word acts like "normal" and clears all three.
    constexpr Zqs_State all = ZQS_STATE_ACTIVE | ZQS_STATE_DISABLED | ZQS_STATE_READONLY;
    const struct {
	const char *text;
	Zqs_State set;
    } cases[] = {
	    {"active", ZQS_STATE_ACTIVE},
	    {"disabled", ZQS_STATE_DISABLED},
	    {"readonly", ZQS_STATE_READONLY},
	    {"normal", 0},
	    {"whatever", 0},
	    {"dis", ZQS_STATE_DISABLED},
    };
    for (const auto &c : cases) {
	Tcl_Obj *value = Tcl_NewStringObj(c.text, -1);
	Tcl_IncrRefCount(value);
	ZqsStateChange change = ZqsStateOptionChange(value);
	EXPECT_EQ(change.set, c.set) << c.text;
	EXPECT_EQ(change.clear, all & ~c.set) << c.text;
	Tcl_DecrRefCount(value);
    }
}

// Each cleanup appends its letter here, so the final string is the order of the calls.
std::string cleanupOrder;

void NoteCleanup(void *clientData)
{
    cleanupOrder += static_cast<const char *>(clientData);
}

TEST(ZqsPackage, CleanupsRunNewestFirstWhenTheInterpreterGoes)
{
    Tcl_Interp *interp = Tcl_CreateInterp();
    ZqsStylePackageInit(interp);
    ASSERT_NE(ZqsGetStylePackage(interp), nullptr);
    EXPECT_EQ(Tcl_Eval(interp, "zqs::style theme use"), TCL_OK);
    EXPECT_STREQ(Tcl_GetStringResult(interp), "default");
    cleanupOrder.clear();
    Zqs_RegisterCleanup(interp, const_cast<char *>("a"), NoteCleanup);
    Zqs_RegisterCleanup(interp, const_cast<char *>("b"), NoteCleanup);
    Zqs_RegisterCleanup(interp, const_cast<char *>("c"), NoteCleanup);
    // Deleting the interpreter is what runs the cleanups, so the order can be checked only
    // afterwards.
    Tcl_DeleteInterp(interp);
    EXPECT_EQ(cleanupOrder, "cba");
}

TEST(ZqsPackage, EnsembleReportsMissingAndBadWords)
{
    Tcl_Interp *interp = Tcl_CreateInterp();
    ZqsStylePackageInit(interp);
    EXPECT_EQ(Tcl_Eval(interp, "zqs::style element"), TCL_ERROR);
    EXPECT_STREQ(Tcl_GetStringResult(interp),
	    "wrong # args: should be \"zqs::style element option ?arg ...?\"");
    // Both the command word and its subcommand may be shortened.
    EXPECT_EQ(Tcl_Eval(interp, "zqs::style elem nam"), TCL_OK);
    EXPECT_EQ(Tcl_Eval(interp, "zqs::style x"), TCL_ERROR);
    EXPECT_STREQ(Tcl_GetStringResult(interp),
	    "bad command \"x\": must be configure, map, lookup, layout, theme, or element");
    Tcl_DeleteInterp(interp);
}

} // namespace
