/*
 * entries.cc --
 *
 *	Test commands for entries and spinboxes: what the record holds that
 *	scripts cannot see (view, layout, flags, display string, button width,
 *	the element under the pointer, the window's cursor, the request).
 */

#include "zqIntDecls.h"
#include "widgets/entry.h"
#include "internal.h"
#include "registry.h"

#include <string_view>

namespace {

// Finds the record behind an entry or spinbox path and copies its fields into a dictionary that
// becomes the result. EntryCmd checks the words and looks the record up, Info reads it, and the
// values go in through Put. The record is not changed, so the answer is a snapshot of that moment.
void Put(Tcl_Obj *dict, const char *key, Tcl_Obj *value)
{
    Tcl_DictObjPut(nullptr, dict, Tcl_NewStringObj(key, -1), value);
}

/* zqtest::entry info path: a dict of record fields. */
int Info(Tcl_Interp *interp, ZqEntry *e)
{
    Tcl_Obj *d = Tcl_NewDictObj();
    Zq_Window *win = e->win;
    Put(d, "leftIndex", Tcl_NewWideIntObj(e->leftIndex));
    Put(d, "leftX", Tcl_NewIntObj(e->leftX));
    Put(d, "layoutX", Tcl_NewIntObj(e->layoutX));
    Put(d, "inset", Tcl_NewIntObj(e->inset));
    Put(d, "avgWidth", Tcl_NewIntObj(e->avgWidth));
    Put(d, "buttonWidth", Tcl_NewIntObj(e->buttonWidth));
    Put(d, "display", Tcl_NewStringObj(e->displayString, -1));
    Put(d, "chars", Tcl_NewWideIntObj(e->numChars));
    Put(d, "anchor", Tcl_NewWideIntObj(e->selectAnchor));
    // The masked bit needs no shift, since Tcl_NewBooleanObj turns any nonzero value into 1.
    Put(d, "focus", Tcl_NewBooleanObj(e->flags & ZQ_ENTRY_GOT_FOCUS));
    Put(d, "cursorOn", Tcl_NewBooleanObj(e->flags & ZQ_ENTRY_CURSOR_ON));
    Put(d, "blinking", Tcl_NewBooleanObj(e->blinkTimer != nullptr));
    Put(d, "ownsSelection", Tcl_NewBooleanObj(e->flags & ZQ_ENTRY_GOT_SELECTION));
    Put(d, "traced", Tcl_NewBooleanObj(e->textVarTrace != nullptr));
    Put(d, "placeholderX", Tcl_NewIntObj(e->placeholderX));
    Put(d, "placeholderLeft", Tcl_NewWideIntObj(e->placeholderLeftIndex));
    Tcl_Obj *req[2] = {Tcl_NewIntObj(Zq_ReqWidth(win)), Tcl_NewIntObj(Zq_ReqHeight(win))};
    Put(d, "req", Tcl_NewListObj(2, req));
    Put(d, "internalBorder", Tcl_NewIntObj(win->internalBorderLeft));
    Put(d, "xid", Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(Zq_WindowId(win))));
    // The cursor the window has now and the one stored in the record are reported apart, so a
    // script can see when they differ.
    Put(d, "windowCursor", Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(win->atts.cursor)));
    Put(d, "optionCursor", Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(e->cursor)));
    // The cast needs kind to be tested first: a plain entry has no spinbox fields to read. It also
    // relies on ZqEntry lying at the start of ZqSpinbox. For an entry these keys are absent, not
    // empty.
    if (e->kind == ZQ_ENTRY_KIND_SPINBOX) {
	auto *sb = reinterpret_cast<ZqSpinbox *>(e);
	Put(d, "curElement", Tcl_NewIntObj(sb->curElement));
	Put(d, "buttonCursor", Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(sb->buttonCursor)));
	Put(d, "valueFormat", Tcl_NewStringObj(sb->valueFormat ? sb->valueFormat : "", -1));
	Put(d, "valueIndex", Tcl_NewWideIntObj(sb->valueIndex));
    }
    Tcl_SetObjResult(interp, d);
    return TCL_OK;
}

int EntryCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    // objc is tested first so that objv[1] exists. The string_view makes the comparison look at
    // characters; two plain pointers would be compared by address.
    if (objc != 3 || Tcl_GetString(objv[1]) != std::string_view("info")) {
	Tcl_WrongNumArgs(interp, 1, objv, "info path");
	return TCL_ERROR;
    }
    // The list names the accepted window classes.
    auto *e = static_cast<ZqEntry *>(ZqTestWidgetRecord(interp, Tcl_GetString(objv[2]),
	    {"Entry", "Spinbox"}));
    // Sets one message, with the path in it, for any lookup that gave no record.
    if (e == nullptr) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("not an entry: %s", Tcl_GetString(objv[2])));
	return TCL_ERROR;
    }
    return Info(interp, e);
}

} // namespace

ZqTestCommand entryCmd("::zqtest::entry", EntryCmd);
