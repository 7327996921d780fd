/*
 * buttons.cc --
 *
 *	Test commands for labels, buttons, checkbuttons and radiobuttons: what
 *	the record holds after configuration and geometry (flags, inset,
 *	indicator room, text size, GCs), and a direct call of the indicator
 *	drawing that menu entries share.
 */

#include "zqIntDecls.h"
#include "widgets/button.h"
#include "internal.h"
#include "registry.h"

#include <initializer_list>

namespace {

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

/* The names of the set bits of the record's flags. */
Tcl_Obj *FlagNames(unsigned flags)
{
    static const struct {
	unsigned bit;
	const char *name;
    } names[] = {
	    {ZQ_BUTTON_REDRAW_PENDING, "pending"},
	    {ZQ_BUTTON_SELECTED, "selected"},
	    {ZQ_BUTTON_GOT_FOCUS, "focus"},
	    {ZQ_BUTTON_TRISTATE, "tristate"},
    };
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (const auto &n : names) {
	if (flags & n.bit) {
	    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(n.name, -1));
	}
    }
    return list;
}

/* info path: the record fields the button code maintains. */
int Info(Tcl_Interp *interp, ZqButton *butPtr)
{
    Zq_Window *win = butPtr->win;
    Tcl_Obj *d = Tcl_NewDictObj();
    Put(d, "kind", Tcl_NewIntObj(butPtr->kind));
    Put(d, "flags", FlagNames(butPtr->flags));
    Put(d, "inset", Tcl_NewIntObj(win->internalBorderLeft));
    bool toggle = butPtr->kind == ZQ_BUTTON_KIND_CHECK || butPtr->kind == ZQ_BUTTON_KIND_RADIO;
    Put(d, "indicator", toggle ? Ints({butPtr->toggle.indicatorSpace, butPtr->toggle.indicatorDiameter}) : Ints({0, 0}));
    const ZqButtonExtra *extra = butPtr->extra;
    ZqButtonText text = extra && extra->laidOut ? extra->text : ZqButtonText{nullptr, 0, 0, 0, 0};
    Put(d, "text", Ints({text.width, text.height}));
    Put(d, "offset", Ints({text.xOffset, text.yOffset}));
    Put(d, "req", Ints({Zq_ReqWidth(win), Zq_ReqHeight(win)}));
    Put(d, "border", Ints({win->internalBorderLeft, win->internalBorderTop}));
    Put(d, "images", Ints({extra && extra->image, extra && extra->selectImage, extra && extra->tristateImage}));
    Put(d, "gcs", Ints({extra && extra->normalTextGC, extra && extra->activeTextGC, extra && extra->disabledGC, extra && extra->stippleGC, extra && extra->copyGC}));
    Put(d, "xid", Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(Zq_WindowId(win))));
    Tcl_SetObjResult(interp, d);
    return TCL_OK;
}

/*
 * indicator path drawable x y mode disabled kind ?select? ?disabledColor?:
 * draws an indicator with the widget's border and foreground, as menu
 * entries call it.
 */
int Indicator(Tcl_Interp *interp, ZqButton *butPtr, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Tcl_WideInt drawable;
    int v[5];
    if (objc < 9 || objc > 11 || Tcl_GetWideIntFromObj(interp, objv[3], &drawable) != TCL_OK) {
	Tcl_WrongNumArgs(interp, 2, objv, "path drawable x y mode disabled kind ?select? ?dis?");
	return TCL_ERROR;
    }
    for (int i = 0; i < 5; i++) {
	if (Tcl_GetIntFromObj(interp, objv[4 + i], &v[i]) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    ZqColor *colors[2] = {nullptr, nullptr};
    for (Tcl_Size i = 9; i < objc; i++) {
	colors[i - 9] = Zq_AllocColorFromObj(interp, butPtr->win, objv[i]);
	if (colors[i - 9] == nullptr) {
	    return TCL_ERROR;
	}
    }
    ZQ_INTERNAL(ZqpDrawIndicator)
    (butPtr->win, Zq_Display(butPtr->win),
	    static_cast<Drawable>(drawable), v[0], v[1],
	    butPtr->normalBorder, butPtr->normalFg, colors[0], colors[1], v[2], v[3], v[4]);
    for (ZqColor *c : colors) {
	if (c) {
	    Zq_FreeColor(c);
	}
    }
    return TCL_OK;
}

/* zqtest::button info|indicator path ...: looks into a button widget. */
int ButtonCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    static const char *const subs[] = {"info", "indicator", nullptr};
    int sub;
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "info|indicator path ?arg ...?");
	return TCL_ERROR;
    }
    if (Tcl_GetIndexFromObj(interp, objv[1], subs, "subcommand", 0, &sub) != TCL_OK) {
	return TCL_ERROR;
    }
    auto *butPtr = static_cast<ZqButton *>(ZqTestWidgetRecord(interp, Tcl_GetString(objv[2]),
	    {"Label", "Button", "Checkbutton", "Radiobutton"}));
    if (butPtr == nullptr || butPtr->win == nullptr) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("no button widget \"%s\"", Tcl_GetString(objv[2])));
	return TCL_ERROR;
    }
    return sub == 0 ? Info(interp, butPtr) : Indicator(interp, butPtr, objc, objv);
}

} // namespace

ZqTestCommand buttonCommand("::zqtest::button", ButtonCmd);
