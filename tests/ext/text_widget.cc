/*
 * text_widget.cc --
 *
 *	Test commands of the text widget: the exported byte-index test
 *	command, which the library itself never registers, a census of the
 *	shared undo stack, the state of the insertion cursor and which display
 *	lines are laid out only around the view.
 */

#include "internal.h"
#include "registry.h"

#include "zq.h"
#include "zqIntDecls.h"
#include "textwidget/text.h"

#include <climits>
#include <cstring>
#include <initializer_list>

namespace {

ZqTestCommand testtextCommand("::zqtest::testtext", ZqpTesttextCmd);

/* Counts the atoms of one undo or redo list: {actions separators subatoms}. */
Tcl_Obj *ListCensus(const ZqUndoAtom *atom)
{
    Tcl_WideInt actions = 0, separators = 0, subAtoms = 0;
    for (; atom != nullptr; atom = atom->next) {
	if (atom->type == ZQ_UNDO_SEPARATOR) {
	    separators++;
	    continue;
	}
	actions++;
	for (const ZqUndoSubAtom *sub : {atom->apply, atom->revert}) {
	    for (; sub != nullptr; sub = sub->next) {
		subAtoms++;
	    }
	}
    }
    Tcl_Obj *counts[] = {Tcl_NewWideIntObj(actions), Tcl_NewWideIntObj(separators),
	    Tcl_NewWideIntObj(subAtoms)};
    return Tcl_NewListObj(3, counts);
}

/*
 * The record of the text widget whose command is path: the command's
 * client data, when the window of that name has the class Text and the
 * record names that window back.
 */
ZqText *TextRecord(Tcl_Interp *interp, const char *path)
{
    Zq_Window *main = Zq_MainWindow(interp);
    void *record = main ? ZqTestCommandRecord(interp, path) : nullptr;
    if (record == nullptr) {
	return nullptr;
    }
    Zq_Window *win = Zq_NameToWindow(interp, path, main);
    Tcl_ResetResult(interp);
    if (win == nullptr || std::strcmp(Zq_Class(win), "Text") != 0) {
	return nullptr;
    }
    auto *textPtr = static_cast<ZqText *>(record);
    return textPtr->win == win && textPtr->sharedTextPtr ? textPtr : nullptr;
}

/* The text widget named by the one argument, or null with the error set. */
ZqText *TextArgument(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "pathName");
	return nullptr;
    }
    ZqText *textPtr = TextRecord(interp, Tcl_GetString(objv[1]));
    if (textPtr == nullptr) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("\"%s\" is not a text widget", Tcl_GetString(objv[1])));
    }
    return textPtr;
}

/*
 * ::zqtest::textundo pathName: the census of the text's undo stack as the
 * dictionary {undo {actions separators subatoms} redo {...} depth n}.
 */
int TextUndoCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    ZqText *textPtr = TextArgument(interp, objc, objv);
    if (textPtr == nullptr) {
	return TCL_ERROR;
    }
    const ZqUndoRedoStack *stack = textPtr->sharedTextPtr->undoStack;
    Tcl_Obj *result = Tcl_NewListObj(0, nullptr);
    Tcl_ListObjAppendElement(nullptr, result, Tcl_NewStringObj("undo", -1));
    Tcl_ListObjAppendElement(nullptr, result, ListCensus(stack->undoStack));
    Tcl_ListObjAppendElement(nullptr, result, Tcl_NewStringObj("redo", -1));
    Tcl_ListObjAppendElement(nullptr, result, ListCensus(stack->redoStack));
    Tcl_ListObjAppendElement(nullptr, result, Tcl_NewStringObj("depth", -1));
    Tcl_ListObjAppendElement(nullptr, result, Tcl_NewIntObj(stack->depth));
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

ZqTestCommand textUndoCommand("::zqtest::textundo", TextUndoCmd);

/*
 * ::zqtest::textcursor pathName: the insertion cursor as the dictionary
 * {focus 0|1 shown 0|1 blinking 0|1}, blinking being a pending blink timer.
 */
int TextCursorCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    ZqText *textPtr = TextArgument(interp, objc, objv);
    if (textPtr == nullptr) {
	return TCL_ERROR;
    }
    Tcl_Obj *result = Tcl_NewListObj(0, nullptr);
    auto put = [&](const char *key, bool value) {
	Tcl_ListObjAppendElement(nullptr, result, Tcl_NewStringObj(key, -1));
	Tcl_ListObjAppendElement(nullptr, result, Tcl_NewBooleanObj(value));
    };
    put("focus", textPtr->flags & ZQ_TEXT_GOT_FOCUS);
    put("shown", textPtr->flags & ZQ_TEXT_INSERT_ON);
    put("blinking", textPtr->insertBlinkHandler != nullptr);
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

ZqTestCommand textCursorCommand("::zqtest::textcursor", TextCursorCmd);

/*
 * ::zqtest::textinpart pathName: for each display line the widget holds,
 * 1 when it is laid out only around the view (stand-ins cover the rest of
 * its logical line), else 0; what the last redisplay built.
 */
int TextInPartCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    ZqText *textPtr = TextArgument(interp, objc, objv);
    if (textPtr == nullptr) {
	return TCL_ERROR;
    }
    Tcl_Obj *result = Tcl_NewListObj(0, nullptr);
    for (ZqTextDLine *dlPtr = textPtr->dInfoPtr ? textPtr->dInfoPtr->dLinePtr : nullptr;
	    dlPtr != nullptr; dlPtr = dlPtr->nextPtr) {
	bool inPart = dlPtr->builtLeft != INT_MIN || dlPtr->builtRight != INT_MAX;
	Tcl_ListObjAppendElement(nullptr, result, Tcl_NewBooleanObj(inPart));
    }
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

ZqTestCommand textInPartCommand("::zqtest::textinpart", TextInPartCmd);

} // namespace
