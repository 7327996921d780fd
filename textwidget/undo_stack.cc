/*
 * undo_stack.cc --
 *
 *	A generic undo and redo stack that knows nothing of text: atoms hold
 *	a chain that applies an action and a chain that reverts it, runs of
 *	atoms between separators are undoable steps, and steps move between
 *	the undo list and the redo list as wholes.
 */

#include "text.h"

#include "../core/script_guard.h"

namespace {

/* ---- One list ------------------------------------------------------------- */

void PushAtom(ZqUndoAtom **list, ZqUndoAtom *atom)
{
    atom->next = *list;
    *list = atom;
}

/* Takes the top atom off the list; none when the list is empty. */
ZqUndoAtom *PopAtom(ZqUndoAtom **list)
{
    ZqUndoAtom *atom = *list;
    if (atom) {
	*list = atom->next;
	atom->next = nullptr;
    }
    return atom;
}

bool TopIsAction(ZqUndoAtom *list)
{
    return list && list->type == ZQ_UNDO_ACTION;
}

/* Pushes a separator unless the list is empty or already topped by one. */
bool PushSeparator(ZqUndoAtom **list)
{
    if (!TopIsAction(*list)) {
	return false;
    }
    auto *sep = static_cast<ZqUndoAtom *>(Tcl_Alloc(sizeof(ZqUndoAtom)));
    sep->type = ZQ_UNDO_SEPARATOR;
    sep->apply = nullptr;
    sep->revert = nullptr;
    sep->next = nullptr;
    PushAtom(list, sep);
    return true;
}

void FreeChain(ZqUndoSubAtom *sub)
{
    while (sub) {
	ZqUndoSubAtom *next = sub->next;
	if (sub->action) {
	    Tcl_DecrRefCount(sub->action);
	}
	Tcl_Free(sub);
	sub = next;
    }
}

void FreeAtom(ZqUndoAtom *atom)
{
    FreeChain(atom->apply);
    FreeChain(atom->revert);
    Tcl_Free(atom);
}

/* Frees every atom from this one to the end of its list. */
void FreeAtoms(ZqUndoAtom *atom)
{
    while (atom) {
	ZqUndoAtom *next = atom->next;
	FreeAtom(atom);
	atom = next;
    }
}

void ClearList(ZqUndoAtom **list)
{
    FreeAtoms(*list);
    *list = nullptr;
}

/* Appends a new sub-atom at the end of the chain when one is given. */
ZqUndoSubAtom *LinkSubAtom(ZqUndoSubAtom *sub, ZqUndoSubAtom *chain)
{
    if (sub->action) {
	Tcl_IncrRefCount(sub->action);
    }
    if (chain) {
	while (chain->next) {
	    chain = chain->next;
	}
	chain->next = sub;
    }
    return sub;
}

/*
 * Pops the first atom of the top step into *atomPtr: a separator on top is
 * freed and the atom below it taken (none when that ends the list).
 * Returns false when the list was empty.
 */
bool PopStepStart(ZqUndoAtom **list, ZqUndoAtom **atomPtr)
{
    ZqUndoAtom *atom = PopAtom(list);
    if (!atom) {
	return false;
    }
    if (atom->type == ZQ_UNDO_SEPARATOR) {
	FreeAtom(atom);
	atom = PopAtom(list);
    }
    *atomPtr = atom;
    return true;
}

/* Runs one step of a chain at global level and returns its code. */
int RunSubAtom(Tcl_Interp *interp, ZqUndoSubAtom *sub)
{
    if (sub->funcPtr) {
	return sub->funcPtr(interp, sub->clientData, sub->action);
    }
    ZqScriptGuard guard(interp);
    if (!sub->command) {
	return guard.Eval(sub->action);
    }
    Tcl_Obj *cmd = Tcl_NewListObj(0, nullptr);
    Tcl_IncrRefCount(cmd);
    Tcl_GetCommandFullName(interp, sub->command, cmd);
    if (sub->action) {
	Tcl_ListObjAppendList(nullptr, cmd, sub->action);
    }
    int code = guard.Eval(cmd);
    Tcl_DecrRefCount(cmd);
    return code;
}

/*
 * Runs the chain's steps in order, stopping at the first result other than
 * TCL_OK, which is returned, or once *stop is set (a step freed the stack,
 * and the later steps' client data, the text, went with it).
 */
int RunChain(Tcl_Interp *interp, ZqUndoSubAtom *sub, const int *stop)
{
    int code = TCL_OK;
    for (; sub && code == TCL_OK && !(stop && *stop); sub = sub->next) {
	code = RunSubAtom(interp, sub);
    }
    return code;
}

/*
 * Moves the step whose first atom is given from one list to the other,
 * running each atom's chain (revert or apply) before it moves. The
 * separator that ends the step is taken off the list and discarded.
 */
void MoveStep(ZqUndoRedoStack *stack, ZqUndoAtom *atom, ZqUndoAtom **from,
	ZqUndoAtom **to, bool revert)
{
    stack->running++;
    while (atom && atom->type == ZQ_UNDO_ACTION) {
	RunChain(stack->interp, revert ? atom->revert : atom->apply, &stack->freePending);
	if (stack->freePending) {
	    /* A step freed the stack: its lists are empty, drop this atom too. */
	    FreeAtom(atom);
	    atom = nullptr;
	    break;
	}
	PushAtom(to, atom);
	atom = PopAtom(from);
    }
    if (atom) {
	FreeAtom(atom);
    }
    stack->running--;
}

/* Finishes a free that came while a step ran. Returns true when it did. */
bool FreeIfPending(ZqUndoRedoStack *stack)
{
    if (stack->running > 0 || !stack->freePending) {
	return false;
    }
    ZqUndoClearStacks(stack);
    Tcl_Free(stack);
    return true;
}

/* Cuts the undo list after its maximum number of steps (see SetMaxDepth). */
void TrimToMaxDepth(ZqUndoRedoStack *stack)
{
    int max = stack->maxdepth;
    if (max <= 0 || stack->depth <= max) {
	return;
    }
    int separators = 0;
    ZqUndoAtom *atom = stack->undoStack;
    ZqUndoAtom *cut = nullptr;
    while (atom) {
	if (atom->type == ZQ_UNDO_SEPARATOR) {
	    separators++;
	}
	cut = atom;
	if (separators > max) {
	    break;
	}
	atom = atom->next;
    }
    if (cut) {
	FreeAtoms(cut->next);
	cut->next = nullptr;
    }
    stack->depth = max;
}

} // namespace

/* ---- Chains --------------------------------------------------------------- */

/*
 * Runs the chain's steps in order, stopping at the first result other than
 * TCL_OK, which is returned; the interpreter keeps what the last step left.
 */
int ZqUndoRunSubAtoms(Tcl_Interp *interp, ZqUndoSubAtom *sub)
{
    return RunChain(interp, sub, nullptr);
}

ZqUndoSubAtom *ZqUndoMakeCmdSubAtom(Tcl_Command command, Tcl_Obj *actionScript,
	ZqUndoSubAtom *subAtomList)
{
    if (!command && !actionScript) {
	Tcl_Panic("NULL command and actionScript in ZqUndoMakeCmdSubAtom");
    }
    auto *sub = static_cast<ZqUndoSubAtom *>(Tcl_Alloc(sizeof(ZqUndoSubAtom)));
    sub->command = command;
    sub->funcPtr = nullptr;
    sub->clientData = nullptr;
    sub->action = actionScript;
    sub->next = nullptr;
    return LinkSubAtom(sub, subAtomList);
}

ZqUndoSubAtom *ZqUndoMakeSubAtom(ZqUndoProc *funcPtr, void *clientData,
	Tcl_Obj *actionScript, ZqUndoSubAtom *subAtomList)
{
    if (!funcPtr) {
	Tcl_Panic("NULL funcPtr in ZqUndoMakeSubAtom");
    }
    auto *sub = static_cast<ZqUndoSubAtom *>(Tcl_Alloc(sizeof(ZqUndoSubAtom)));
    sub->command = nullptr;
    sub->funcPtr = funcPtr;
    sub->clientData = clientData;
    sub->action = actionScript;
    sub->next = nullptr;
    return LinkSubAtom(sub, subAtomList);
}

/* ---- The stack ------------------------------------------------------------ */

ZqUndoRedoStack *ZqUndoInitStack(Tcl_Interp *interp, int maxdepth)
{
    auto *stack = static_cast<ZqUndoRedoStack *>(Tcl_Alloc(sizeof(ZqUndoRedoStack)));
    stack->undoStack = nullptr;
    stack->redoStack = nullptr;
    stack->interp = interp;
    stack->maxdepth = maxdepth;
    stack->depth = 0;
    stack->running = 0;
    stack->freePending = 0;
    return stack;
}

void ZqUndoSetMaxDepth(ZqUndoRedoStack *stack, int maxdepth)
{
    stack->maxdepth = maxdepth;
    TrimToMaxDepth(stack);
}

void ZqUndoClearStacks(ZqUndoRedoStack *stack)
{
    ClearList(&stack->undoStack);
    ClearList(&stack->redoStack);
    stack->depth = 0;
}

/*
 * Frees the stack; while an undo or redo is running (a step's script may
 * destroy the stack's owner) only its lists are emptied and the record
 * goes when that undo or redo returns.
 */
void ZqUndoFreeStack(ZqUndoRedoStack *stack)
{
    ZqUndoClearStacks(stack);
    if (stack->running > 0) {
	stack->freePending = 1;
	return;
    }
    Tcl_Free(stack);
}

int ZqUndoCanUndo(ZqUndoRedoStack *stack)
{
    return stack->undoStack != nullptr;
}

int ZqUndoCanRedo(ZqUndoRedoStack *stack)
{
    return stack->redoStack != nullptr;
}

/* Pushes a new action atom; a new action makes what was undone unredoable. */
void ZqUndoPushAction(ZqUndoRedoStack *stack, ZqUndoSubAtom *apply,
	ZqUndoSubAtom *revert)
{
    auto *atom = static_cast<ZqUndoAtom *>(Tcl_Alloc(sizeof(ZqUndoAtom)));
    atom->type = ZQ_UNDO_ACTION;
    atom->apply = apply;
    atom->revert = revert;
    atom->next = nullptr;
    PushAtom(&stack->undoStack, atom);
    ClearList(&stack->redoStack);
}

/* Closes the step in progress: counts it and trims to the maximum depth. */
void ZqUndoInsertUndoSeparator(ZqUndoRedoStack *stack)
{
    if (PushSeparator(&stack->undoStack)) {
	stack->depth++;
	TrimToMaxDepth(stack);
    }
}

/*
 * Undoes the top step: its atoms are reverted, most recent first, and reach
 * the redo list in reverse order. TCL_ERROR when there is nothing to undo;
 * errors of the steps themselves are not reported.
 */
int ZqUndoRevert(ZqUndoRedoStack *stack)
{
    ZqUndoInsertUndoSeparator(stack);
    PushSeparator(&stack->redoStack);
    ZqUndoAtom *atom = nullptr;
    if (!PopStepStart(&stack->undoStack, &atom)) {
	return TCL_ERROR;
    }
    MoveStep(stack, atom, &stack->undoStack, &stack->redoStack, true);
    if (FreeIfPending(stack)) {
	return TCL_OK;
    }
    PushSeparator(&stack->redoStack);
    stack->depth--;
    return TCL_OK;
}

/*
 * Redoes the top step of the redo list: its atoms are applied in the order
 * in which they were recorded. TCL_ERROR when there is nothing to redo.
 */
int ZqUndoApply(ZqUndoRedoStack *stack)
{
    PushSeparator(&stack->undoStack);
    ZqUndoAtom *atom = nullptr;
    if (!PopStepStart(&stack->redoStack, &atom)) {
	return TCL_ERROR;
    }
    MoveStep(stack, atom, &stack->redoStack, &stack->undoStack, false);
    if (FreeIfPending(stack)) {
	return TCL_OK;
    }
    PushSeparator(&stack->undoStack);
    stack->depth++;
    return TCL_OK;
}
