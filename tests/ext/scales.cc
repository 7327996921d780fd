/*
 * scales.cc --
 *
 *	Test commands for scales and messages: what the records hold after
 *	configuration and layout (flags, formats, inset, the layout fields,
 *	the text layout's size) that scripts cannot read.
 */

#include "zqIntDecls.h"
#include "widgets/message.h"
#include "widgets/scale.h"
#include "internal.h"
#include "registry.h"

#include <initializer_list>

namespace {

// The dictionary must be unshared, since Tcl_DictObjPut panics on a shared object. The callers
// pass one they have just made. It takes its own reference to the value, so a fresh object can be
// handed straight in.
void Put(Tcl_Obj *dict, const char *key, Tcl_Obj *value)
{
    Tcl_DictObjPut(nullptr, dict, Tcl_NewStringObj(key, -1), value);
}

Tcl_Obj *Ints(std::initializer_list<int> values)
{
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (int v : values) {
	Tcl_ListObjAppendElement(nullptr, list, Tcl_NewIntObj(v));
    }
    return list;
}

// Names come out in table order, not bit order. A zero word gives an empty list, and a set bit
// without a table entry is dropped silently.
Tcl_Obj *FlagNames(int flags)
{
    static const struct {
	int bit;
	const char *name;
    } names[] = {
	    {ZQ_SCALE_REDRAW_SLIDER, "slider"},
	    {ZQ_SCALE_REDRAW_OTHER, "other"},
	    {ZQ_SCALE_REDRAW_PENDING, "pending"},
	    {ZQ_SCALE_INVOKE_COMMAND, "invoke"},
	    {ZQ_SCALE_SETTING_VAR, "settingvar"},
	    {ZQ_SCALE_NEVER_SET, "neverset"},
	    {ZQ_SCALE_GOT_FOCUS, "focus"},
    };
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (const auto &n : names) {
	if (flags & n.bit) {
	    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(n.name, -1));
	}
    }
    return list;
}

/* zqtest::scale path: a dictionary of the scale's record fields. */
int ScaleInfoCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "path");
	return TCL_ERROR;
    }
    // The cast is unchecked, so the class list may name only classes whose record is a ZqScale.
    auto *s = static_cast<ZqScale *>(ZqTestWidgetRecord(interp, Tcl_GetString(objv[1]), {"Scale"}));
    // The window is tested too because the border and xid entries below dereference or use it.
    if (s == nullptr || s->win == nullptr) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("no scale \"%s\"", Tcl_GetString(objv[1])));
	return TCL_ERROR;
    }
    Tcl_Obj *d = Tcl_NewDictObj();
    Put(d, "flags", FlagNames(s->flags));
    Put(d, "value", Tcl_NewDoubleObj(s->value));
    Tcl_Obj *formats[2] = {Tcl_NewStringObj(s->valueFormat, -1),
	    Tcl_NewStringObj(s->tickFormat, -1)};
    Put(d, "formats", Tcl_NewListObj(2, formats));
    Put(d, "inset", Tcl_NewIntObj(s->inset));
    Put(d, "fontHeight", Tcl_NewIntObj(s->fontHeight));
    // Position is the only label in these lists: this one runs label, value, trough, tick, while
    // "vert" runs tick, value, trough, label.
    Put(d, "horiz", Ints({s->horizLabelY, s->horizValueY, s->horizTroughY, s->horizTickY}));
    Put(d, "vert", Ints({s->vertTickRightX, s->vertValueRightX, s->vertTroughX, s->vertLabelX}));
    Put(d, "border", Ints({s->win->internalBorderLeft, s->win->internalBorderTop}));
    // Each comparison becomes 0 or 1, so a scale with trough and text GCs but no copy GC reports
    // {1 0 1}.
    Put(d, "gcs", Ints({s->troughGC != nullptr, s->copyGC != nullptr, s->textGC != nullptr}));
    // X ids are unsigned longs, and the wide integer keeps one above 0x7fffffff from turning
    // negative.
    Put(d, "xid", Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(Zq_WindowId(s->win))));
    Tcl_SetObjResult(interp, d);
    return TCL_OK;
}

/* zqtest::message path: the size of the message's text layout and its flags. */
int MessageInfoCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "path");
	return TCL_ERROR;
    }
    auto *m = static_cast<ZqMessage *>(ZqTestWidgetRecord(interp, Tcl_GetString(objv[1]), {"Message"}));
    if (m == nullptr || m->win == nullptr) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("no message \"%s\"", Tcl_GetString(objv[1])));
	return TCL_ERROR;
    }
    Tcl_Obj *d = Tcl_NewDictObj();
    Put(d, "layout", Ints({m->msgWidth, m->msgHeight}));
    // The masked bit is reduced to 0 or 1, whatever its position in the word.
    Put(d, "focus", Tcl_NewBooleanObj(m->flags & ZQ_MESSAGE_GOT_FOCUS));
    Put(d, "border", Ints({m->win->internalBorderLeft, m->win->internalBorderTop}));
    Put(d, "gc", Tcl_NewBooleanObj(m->textGC != nullptr));
    Put(d, "xid", Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(Zq_WindowId(m->win))));
    Tcl_SetObjResult(interp, d);
    return TCL_OK;
}

} // namespace

// Both objects stand outside the unnamed namespace, so their names have external linkage and must
// be unique in the program.
ZqTestCommand scaleInfoCommand("::zqtest::scale", ScaleInfoCmd);
ZqTestCommand messageInfoCommand("::zqtest::message", MessageInfoCmd);
