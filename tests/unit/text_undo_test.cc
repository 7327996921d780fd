/*
 * Unit tests of the generic undo and redo stack: steps, separators, the
 * depth limit, replay order and the reference counts of action values.
 */

#include <gtest/gtest.h>

#include "textwidget/text.h"
#include "unit_support.h"

#include <string>
#include <vector>

namespace {

/* Every procedure step appends its action's text to this log. */
std::vector<std::string> replayLog;

// Logs before it reports, so a step that fails still shows up in the log. The client data is only
// tested for null and is not read through.
int LogStep(Tcl_Interp *, void *clientData, Tcl_Obj *action)
{
    replayLog.push_back(Tcl_GetString(action));
    return clientData ? TCL_ERROR : TCL_OK; /* non-null: this step fails */
}

class UndoStackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
	interp = ZqUnitInterp();
	stack = ZqUndoInitStack(interp, 0);
	// The log is a global that outlives each fixture, so entries from an earlier test would
	// otherwise leak into this one.
	replayLog.clear();
    }
    void TearDown() override
    {
	if (stack) {
	    ZqUndoFreeStack(stack);
	}
    }

    /* Pushes an action whose apply step logs "+name" and revert step "-name". */
    void Push(const std::string &name, void *failRevert = nullptr)
    {
	// A new string value starts with a reference count of 0; the sub-atom takes the reference, so
	// nothing is released here. The last argument is null because the sub-atom starts a chain of
	// its own.
	ZqUndoSubAtom *apply = ZqUndoMakeSubAtom(LogStep, nullptr,
		Tcl_NewStringObj(("+" + name).c_str(), -1), nullptr);
	ZqUndoSubAtom *revert = ZqUndoMakeSubAtom(LogStep, failRevert,
		Tcl_NewStringObj(("-" + name).c_str(), -1), nullptr);
	ZqUndoPushAction(stack, apply, revert);
    }
    /* One step of the named actions, closed by a separator. */
    void Step(std::initializer_list<const char *> names)
    {
	for (const char *n : names) {
	    Push(n);
	}
	ZqUndoInsertUndoSeparator(stack);
    }
    // Clears the log first, so the returned list holds the steps of this one call. Tests that
    // expect TCL_ERROR ignore the list and use only the check on the code.
    std::vector<std::string> Undo(int expectCode = TCL_OK)
    {
	replayLog.clear();
	EXPECT_EQ(ZqUndoRevert(stack), expectCode);
	return replayLog;
    }
    std::vector<std::string> Redo(int expectCode = TCL_OK)
    {
	replayLog.clear();
	EXPECT_EQ(ZqUndoApply(stack), expectCode);
	return replayLog;
    }

    Tcl_Interp *interp = nullptr;
    ZqUndoRedoStack *stack = nullptr;
};

using Log = std::vector<std::string>;

TEST_F(UndoStackTest, EmptyListsRefuseUndoAndRedo)
{
    EXPECT_FALSE(ZqUndoCanUndo(stack));
    EXPECT_FALSE(ZqUndoCanRedo(stack));
    Undo(TCL_ERROR);
    Redo(TCL_ERROR);
    ZqUndoInsertUndoSeparator(stack); /* an empty list gets no separator */
    EXPECT_FALSE(ZqUndoCanUndo(stack));
    EXPECT_EQ(stack->depth, 0);
}

TEST_F(UndoStackTest, ActionsWithoutSeparatorAreOneStep)
{
    Push("a");
    Push("b");
    // Undo runs the actions newest first, redo oldest first. The last undo gives the same log as
    // the first, since redo puts the step back whole.
    EXPECT_EQ(Undo(), (Log{"-b", "-a"}));
    EXPECT_FALSE(ZqUndoCanUndo(stack));
    EXPECT_TRUE(ZqUndoCanRedo(stack));
    EXPECT_EQ(Redo(), (Log{"+a", "+b"}));
    EXPECT_EQ(Undo(), (Log{"-b", "-a"}));
}

TEST_F(UndoStackTest, UndoAndRedoMoveWholeStepsInOrder)
{
    Step({"a1", "a2"});
    Step({"b1"});
    Push("c1"); /* a step still open */
    // The open step is undone alone: the separator after "b1" ends the undo although none follows
    // "c1".
    EXPECT_EQ(Undo(), (Log{"-c1"}));
    EXPECT_EQ(Undo(), (Log{"-b1"}));
    EXPECT_EQ(Undo(), (Log{"-a2", "-a1"}));
    Undo(TCL_ERROR);
    EXPECT_EQ(Redo(), (Log{"+a1", "+a2"}));
    EXPECT_EQ(Redo(), (Log{"+b1"}));
    EXPECT_EQ(Redo(), (Log{"+c1"}));
    Redo(TCL_ERROR);
    // Redo must also restore the boundary between steps; without it this undo would log "-b1"
    // after "-c1".
    EXPECT_EQ(Undo(), (Log{"-c1"}));
}

TEST_F(UndoStackTest, NewActionEmptiesRedoList)
{
    Step({"a"});
    Undo();
    EXPECT_TRUE(ZqUndoCanRedo(stack));
    // The undone step "a" can no longer be replayed once a different action has been pushed in its
    // place.
    Push("b");
    EXPECT_FALSE(ZqUndoCanRedo(stack));
    Redo(TCL_ERROR);
    EXPECT_EQ(Undo(), (Log{"-b"}));
}

TEST_F(UndoStackTest, MaximumDepthDropsOldestSteps)
{
    ZqUndoSetMaxDepth(stack, 2);
    Step({"a"});
    Step({"b"});
    Step({"c"});
    // Three steps were closed under a limit of 2, so "a" is gone and only "c" and "b" can be
    // undone.
    EXPECT_EQ(stack->depth, 2);
    EXPECT_EQ(Undo(), (Log{"-c"}));
    EXPECT_EQ(Undo(), (Log{"-b"}));
    Undo(TCL_ERROR);
}

TEST_F(UndoStackTest, SettingDepthTrimsAtOnceAndZeroKeepsAll)
{
    for (const char *n : {"a", "b", "c", "d"}) {
	Step({n});
    }
    ZqUndoSetMaxDepth(stack, 0);
    EXPECT_EQ(stack->depth, 4);
    // Lowering the limit drops steps without waiting for another push: of four steps only the
    // newest, "d", is left.
    ZqUndoSetMaxDepth(stack, 1);
    EXPECT_EQ(stack->depth, 1);
    EXPECT_EQ(Undo(), (Log{"-d"}));
    Undo(TCL_ERROR);
}

TEST_F(UndoStackTest, FreedAtomsReleaseTheirActionValues)
{
    Tcl_Obj *action = Tcl_NewStringObj("kept", -1);
    // The test's own reference keeps the value alive after the stack lets go of it, so its count
    // can still be read.
    Tcl_IncrRefCount(action);
    ZqUndoSetMaxDepth(stack, 1);
    ZqUndoPushAction(stack, ZqUndoMakeSubAtom(LogStep, nullptr, action, nullptr),
	    ZqUndoMakeSubAtom(LogStep, nullptr, action, nullptr));
    ZqUndoInsertUndoSeparator(stack);
    // One reference is the test's, and the apply and revert sub-atoms hold one each.
    EXPECT_EQ(action->refCount, 3);
    Step({"newer"}); /* trims the step holding the value */
    EXPECT_EQ(action->refCount, 1);
    Step({"x"});
    // With the limit at 1, "x" has pushed out "newer". Undoing it moves it to the redo list, so
    // the clear below has a redo step to drop.
    Undo();
    ZqUndoClearStacks(stack);
    EXPECT_FALSE(ZqUndoCanUndo(stack));
    EXPECT_FALSE(ZqUndoCanRedo(stack));
    EXPECT_EQ(stack->depth, 0);
    Tcl_DecrRefCount(action);
}

TEST_F(UndoStackTest, FailingStepStopsItsChainButTheStepMoves)
{
    int fail = 1;
    ZqUndoSubAtom *revert = ZqUndoMakeSubAtom(LogStep, &fail,
	    Tcl_NewStringObj("-first", -1), nullptr);
    // Passing the first sub-atom as the last argument appends this one to its chain. The returned
    // pointer isn't needed, because the action is pushed with the head of the chain.
    ZqUndoMakeSubAtom(LogStep, nullptr, Tcl_NewStringObj("-second", -1), revert);
    ZqUndoPushAction(stack, ZqUndoMakeSubAtom(LogStep, nullptr, Tcl_NewStringObj("+x", -1), nullptr), revert);
    // The failure keeps "-second" from running, yet the undo as a whole still returns TCL_OK,
    // which is the code the helper expects by default.
    EXPECT_EQ(Undo(), (Log{"-first"}));
    EXPECT_FALSE(ZqUndoCanUndo(stack));
    EXPECT_EQ(Redo(), (Log{"+x"}));
}

TEST_F(UndoStackTest, ScriptAndCommandStepsRunAtGlobalLevel)
{
    ASSERT_EQ(Tcl_Eval(interp, "set ::undoOut {}; proc ::undoTarget {args} "
			       "{lappend ::undoOut $args}"),
	    TCL_OK);
    Tcl_Command token = Tcl_FindCommand(interp, "::undoTarget", nullptr, 0);
    ASSERT_NE(token, nullptr);
    // Without a command token the value is a whole script; with one, as below, it is the argument
    // list for that command.
    ZqUndoSubAtom *apply = ZqUndoMakeCmdSubAtom(nullptr,
	    Tcl_NewStringObj("lappend ::undoOut script", -1), nullptr);
    ZqUndoSubAtom *revert = ZqUndoMakeCmdSubAtom(token,
	    Tcl_NewStringObj("one {two words}", -1), nullptr);
    // A token with no value calls the command without arguments, which adds the empty element to
    // the expected output.
    ZqUndoMakeCmdSubAtom(token, nullptr, revert);
    ZqUndoPushAction(stack, apply, revert);
    /* The command is found under its new name. */
    ASSERT_EQ(Tcl_Eval(interp, "rename ::undoTarget ::undoRenamed"), TCL_OK);
    Undo();
    Redo();
    // The first two elements come from the undo chain, in chain order, and "script" comes from the
    // redo.
    EXPECT_STREQ(Tcl_GetVar(interp, "::undoOut", 0), "{one {two words}} {} script");
    Tcl_Eval(interp, "rename ::undoRenamed {}; unset ::undoOut");
}

/* A step that frees the stack it runs from, as destroying a text does. */
int FreeStackStep(Tcl_Interp *, void *clientData, Tcl_Obj *)
{
    ZqUndoFreeStack(static_cast<ZqUndoRedoStack *>(clientData));
    return TCL_OK;
}

// Uses stacks of its own instead of the fixture's, which TearDown would free a second time.
TEST_F(UndoStackTest, StepThatFreesTheStackEndsTheUndoOrRedo)
{
    /* Undo: the freeing step runs after the later action was reverted. */
    ZqUndoRedoStack *s = ZqUndoInitStack(interp, 0);
    ZqUndoPushAction(s, nullptr, ZqUndoMakeSubAtom(FreeStackStep, s, nullptr, nullptr));
    ZqUndoPushAction(s, nullptr, ZqUndoMakeSubAtom(LogStep, nullptr, Tcl_NewStringObj("-later", -1), nullptr));
    // Newest first, "-later" is logged and then the other action frees the stack. The call must
    // return without touching the stack again.
    EXPECT_EQ(ZqUndoRevert(s), TCL_OK);
    EXPECT_EQ(replayLog, (Log{"-later"}));

    /* Redo: the step's first action frees the stack, the second never runs. */
    s = ZqUndoInitStack(interp, 0);
    ZqUndoPushAction(s, ZqUndoMakeSubAtom(FreeStackStep, s, nullptr, nullptr), nullptr);
    ZqUndoPushAction(s, ZqUndoMakeSubAtom(LogStep, nullptr, Tcl_NewStringObj("+never", -1), nullptr), nullptr);
    // Neither action has a revert part, so this undo runs nothing and merely moves the step to the
    // redo list.
    EXPECT_EQ(ZqUndoRevert(s), TCL_OK);
    replayLog.clear();
    EXPECT_EQ(ZqUndoApply(s), TCL_OK);
    EXPECT_TRUE(replayLog.empty());
}

} // namespace
