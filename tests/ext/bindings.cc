/*
 * bindings.cc --
 *
 *	Test commands for the binding machinery: synthesized X events handed
 *	straight to the binding hook, the keyboard fields of the display that
 *	the dispatcher reads, its screen memory, and a private binding table
 *	driven through the exported table functions.
 */

#include "zqIntDecls.h"
#include "core/window.h"
#include "core/bind_internal.h"
#include "core/class_library.h"
#include "core/display.h"
#include "core/modules.h"
#include "internal.h"
#include "registry.h"

#include <cstring>
#include <vector>

namespace {

Zq_Window *MainWindow(Tcl_Interp *interp)
{
    return Zq_MainWindow(interp);
}

struct EventField {
    const char *name;
    int index;
};
enum {
    F_WINDOW,
    F_TIME,
    F_X,
    F_Y,
    F_STATE,
    F_DETAIL,
    F_SENDEVENT,
    F_COUNT
};
const EventField eventFields[] = {
	{"-window", F_WINDOW}, {"-time", F_TIME}, {"-x", F_X}, {"-y", F_Y},
	{"-state", F_STATE}, {"-detail", F_DETAIL}, {"-sendevent", F_SENDEVENT},
	{nullptr, 0}};

void SetField(XEvent &e, int field, Tcl_WideInt value)
{
    switch (field) {
    case F_WINDOW: e.xany.window = static_cast<Window>(value); break;
    case F_TIME: e.xkey.time = static_cast<Time>(value); break;
    case F_X: e.xkey.x = static_cast<int>(value); break;
    case F_Y: e.xkey.y = static_cast<int>(value); break;
    case F_STATE: e.xkey.state = static_cast<unsigned>(value); break;
    case F_DETAIL: e.xkey.keycode = static_cast<unsigned>(value); break;
    case F_SENDEVENT: e.xany.send_event = static_cast<Bool>(value); break;
    default: break;
    }
}

/*
 * zqtest::bindEvent path type ?-field value ...?: an event of the type
 * (a number) for the window, given to the binding hook. -detail is the key
 * code or button; -window replaces the event's window id.
 */
int BindEventCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    int type = 0;
    if (objc < 3 || objc % 2 == 0 || Tcl_GetIntFromObj(interp, objv[2], &type) != TCL_OK) {
	Tcl_WrongNumArgs(interp, 1, objv, "path type ?-field value ...?");
	return TCL_ERROR;
    }
    Zq_Window *main = MainWindow(interp);
    Zq_Window *win = main ? Zq_NameToWindow(interp, Tcl_GetString(objv[1]), main) : nullptr;
    if (win == nullptr) {
	return TCL_ERROR;
    }
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.type = type;
    e.xany.display = win->display;
    e.xany.window = win->window;
    e.xany.serial = NextRequest(win->display);
    for (Tcl_Size i = 3; i < objc; i += 2) {
	int index = 0;
	Tcl_WideInt value = 0;
	if (Tcl_GetIndexFromObjStruct(interp, objv[i], eventFields, sizeof(EventField),
		    "field", 0, &index)
			!= TCL_OK
		|| Tcl_GetWideIntFromObj(interp, objv[i + 1], &value) != TCL_OK) {
	    return TCL_ERROR;
	}
	SetField(e, eventFields[index].index, value);
    }
    ZqBindEventProc(win, &e);
    return TCL_OK;
}

/* zqtest::setModifierKeycodes ?keycode ...?: the display's modifier keys. */
int SetModifierKeycodesCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *main = MainWindow(interp);
    if (main == nullptr) {
	return TCL_ERROR;
    }
    std::vector<unsigned char> codes;
    for (Tcl_Size i = 1; i < objc; i++) {
	int keycode = 0;
	if (Tcl_GetIntFromObj(interp, objv[i], &keycode) != TCL_OK) {
	    return TCL_ERROR;
	}
	codes.push_back(static_cast<unsigned char>(keycode));
    }
    /* The display owns the array, whoever filled it; read the real roles
     * first, or the first key event would read them over these. */
    ZqDisplay *dispPtr = main->dispPtr;
    if (dispPtr->keymapStale) {
	ZqpInitKeymapInfo(dispPtr);
    }
    Tcl_Free(dispPtr->modifierKeycodes);
    dispPtr->modifierKeycodes = nullptr;
    dispPtr->modifierKeycodeCount = 0;
    if (!codes.empty()) {
	dispPtr->modifierKeycodes = static_cast<unsigned char *>(Tcl_Alloc(codes.size()));
	std::memcpy(dispPtr->modifierKeycodes, codes.data(), codes.size());
	dispPtr->modifierKeycodeCount = static_cast<Tcl_WideInt>(codes.size());
    }
    return TCL_OK;
}

/* zqtest::setModifierMasks meta alt: the display's Meta and Alt state bits. */
int SetModifierMasksCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    int meta = 0, alt = 0;
    Zq_Window *main = MainWindow(interp);
    if (objc != 3 || main == nullptr || Tcl_GetIntFromObj(interp, objv[1], &meta) != TCL_OK
	    || Tcl_GetIntFromObj(interp, objv[2], &alt) != TCL_OK) {
	Tcl_WrongNumArgs(interp, 1, objv, "meta alt");
	return TCL_ERROR;
    }
    if (main->dispPtr->keymapStale) {
	ZqpInitKeymapInfo(main->dispPtr);
    }
    main->dispPtr->metaMask = static_cast<unsigned>(meta);
    main->dispPtr->altMask = static_cast<unsigned>(alt);
    return TCL_OK;
}

/* zqtest::bindForgetScreen: the next dispatch sees a change of screen. */
int BindForgetScreenCmd(void *, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    Zq_Window *main = MainWindow(interp);
    if (main == nullptr) {
	return TCL_ERROR;
    }
    main->mainPtr->bindInfo->curDisplay = nullptr;
    main->mainPtr->bindInfo->curScreen = -1;
    return TCL_OK;
}

/* zqtest::displayName ?name?: reads or replaces the display record's name. */
int DisplayNameCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *main = MainWindow(interp);
    if (main == nullptr) {
	return TCL_ERROR;
    }
    ZqDisplay *dispPtr = main->dispPtr;
    Tcl_SetObjResult(interp, Tcl_NewStringObj(dispPtr->name, -1));
    if (objc == 2) {
	Tcl_Size length = 0;
	const char *name = Tcl_GetStringFromObj(objv[1], &length);
	char *copy = static_cast<char *>(Tcl_Alloc(static_cast<size_t>(length) + 1));
	std::memcpy(copy, name, static_cast<size_t>(length) + 1);
	Tcl_Free(dispPtr->name);
	dispPtr->name = copy;
    }
    return TCL_OK;
}

/* zqtest::bindLevels: the promotion level count and the promoted entries. */
int BindLevelsCmd(void *, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    Zq_Window *main = MainWindow(interp);
    if (main == nullptr) {
	return TCL_ERROR;
    }
    ZqBindingTableRec *table = ZqTableOf(main->mainPtr->bindingTable);
    size_t entries = 0;
    for (const ZqPromotionList &level : table->levels) {
	for (const ZqPromotionEntry *e = level.first; e; e = e->next) {
	    entries++;
	}
    }
    Tcl_Obj *result = Tcl_NewListObj(0, nullptr);
    Tcl_ListObjAppendElement(nullptr, result, Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(table->levelCount)));
    Tcl_ListObjAppendElement(nullptr, result, Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(entries)));
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

/* zqtest::pointer: the pointer's position on the root window of ".". */
int PointerCmd(void *, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    Zq_Window *main = MainWindow(interp);
    if (main == nullptr) {
	return TCL_ERROR;
    }
    Window root, child;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int state = 0;
    XQueryPointer(main->display, RootWindow(main->display, main->screenNum), &root,
	    &child, &rootX, &rootY, &x, &y, &state);
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("%d %d", rootX, rootY));
    return TCL_OK;
}

/* zqtest::displayOf ?word ...?: what ZqGetDisplayOf makes of the words. */
int DisplayOfCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *win = MainWindow(interp);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    Tcl_Size used = ZqGetDisplayOf(interp, objc - 1, objv + 1, &win);
    if (used < 0) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("%ld %s", static_cast<long>(used), win->pathName));
    return TCL_OK;
}

/* The private table of zqtest::table, as a canvas would keep one. */
Zq_BindingTable privateTable = nullptr;

enum TableOp {
    T_CREATE,
    T_BIND,
    T_GET,
    T_DELETE,
    T_DELETEALL,
    T_EVENT,
    T_DESTROY
};
const EventField tableOps[] = {
	{"create", T_CREATE}, {"bind", T_BIND}, {"get", T_GET}, {"delete", T_DELETE},
	{"deleteall", T_DELETEALL}, {"event", T_EVENT}, {"destroy", T_DESTROY}, {nullptr, 0}};

/* Sends a key press of the keysym to the objects (interned words, "" for none). */
int TableEvent(Tcl_Interp *interp, Tcl_Obj *objects, Tcl_Obj *keysymName)
{
    Zq_Window *main = MainWindow(interp);
    Tcl_Size count = 0;
    Tcl_Obj **words = nullptr;
    if (main == nullptr || Tcl_ListObjGetElements(interp, objects, &count, &words) != TCL_OK) {
	return TCL_ERROR;
    }
    std::vector<void *> objectPtrs;
    for (Tcl_Size i = 0; i < count; i++) {
	const char *word = Tcl_GetString(words[i]);
	objectPtrs.push_back(word[0] ? const_cast<char *>(Zq_GetUid(word)) : nullptr);
    }
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.type = KeyPress;
    e.xany.display = main->display;
    e.xany.window = main->window;
    e.xkey.keycode = XKeysymToKeycode(main->display,
	    XStringToKeysym(Tcl_GetString(keysymName)));
    Zq_BindEvent(privateTable, &e, main, count, objectPtrs.data());
    return TCL_OK;
}

/*
 * zqtest::table create | bind obj pattern script | get obj ?pattern? |
 * delete obj pattern | deleteall obj | event objectList keysym | destroy
 */
int TableCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    int op = 0;
    if (objc < 2 || Tcl_GetIndexFromObjStruct(interp, objv[1], tableOps, sizeof(EventField), "operation", 0, &op) != TCL_OK) {
	return TCL_ERROR;
    }
    op = tableOps[op].index;
    static const int wordsNeeded[] = {2, 5, 3, 4, 3, 4, 2};
    if (objc < wordsNeeded[op]) {
	Tcl_WrongNumArgs(interp, 2, objv, "arguments of the operation");
	return TCL_ERROR;
    }
    if (op != T_CREATE && privateTable == nullptr) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("no table", -1));
	return TCL_ERROR;
    }
    void *object = objc > 2 ? const_cast<char *>(Zq_GetUid(Tcl_GetString(objv[2]))) : nullptr;
    switch (op) {
    case T_CREATE:
	privateTable = Zq_CreateBindingTable(interp);
	return TCL_OK;
    case T_BIND:
	return Zq_CreateBinding(interp, privateTable, object, Tcl_GetString(objv[3]),
		       Tcl_GetString(objv[4]), 0)
		? TCL_OK
		: TCL_ERROR;
    case T_GET:
	if (objc == 3) {
	    Zq_GetAllBindings(interp, privateTable, object);
	} else {
	    const char *script = Zq_GetBinding(interp, privateTable, object,
		    Tcl_GetString(objv[3]));
	    Tcl_SetObjResult(interp, Tcl_NewStringObj(script ? script : "", -1));
	}
	return TCL_OK;
    case T_DELETE:
	return Zq_DeleteBinding(interp, privateTable, object, Tcl_GetString(objv[3]));
    case T_DELETEALL:
	Zq_DeleteAllBindings(privateTable, object);
	return TCL_OK;
    case T_EVENT:
	return TableEvent(interp, objv[2], objv[3]);
    default:
	Zq_DeleteBindingTable(privateTable);
	privateTable = nullptr;
	return TCL_OK;
    }
}

/*
 * zqtest::lazyClass ?-interp path? file tags procs: adds a file to the
 * interpreter's table of class files sourced when one of their tags is
 * first needed, so that a test can have the first window of any class run
 * "source" (which the test redefines) in the middle of its creation.
 */
int LazyClassCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Tcl_Interp *target = interp;
    if (objc == 6 && std::strcmp(Tcl_GetString(objv[1]), "-interp") == 0) {
	target = Tcl_GetChild(interp, Tcl_GetString(objv[2]));
	objc -= 2;
	objv += 2;
    }
    if (target == nullptr || objc != 4) {
	Tcl_WrongNumArgs(interp, 1, objv, "?-interp path? file tags procs");
	return TCL_ERROR;
    }
    ZqLazyClassFile row{Tcl_GetString(objv[1]), Tcl_GetString(objv[2]), Tcl_GetString(objv[3])};
    if (!ZQ_INTERNAL(ZqAddLazyClassFile)(target, &row)) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("no table of class files", -1));
	return TCL_ERROR;
    }
    return TCL_OK;
}

ZqTestCommand bindEvent("::zqtest::bindEvent", BindEventCmd);
ZqTestCommand setModifierKeycodes("::zqtest::setModifierKeycodes", SetModifierKeycodesCmd);
ZqTestCommand setModifierMasks("::zqtest::setModifierMasks", SetModifierMasksCmd);
ZqTestCommand bindForgetScreen("::zqtest::bindForgetScreen", BindForgetScreenCmd);
ZqTestCommand displayName("::zqtest::displayName", DisplayNameCmd);
ZqTestCommand bindLevels("::zqtest::bindLevels", BindLevelsCmd);
ZqTestCommand displayOf("::zqtest::displayOf", DisplayOfCmd);
ZqTestCommand pointer("::zqtest::pointer", PointerCmd);
ZqTestCommand table("::zqtest::table", TableCmd);
ZqTestCommand lazyClass("::zqtest::lazyClass", LazyClassCmd);

} // namespace
