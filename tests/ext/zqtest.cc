/*
 * zqtest.cc --
 *
 *	A test-only extension: commands that show tests what scripts cannot
 *	see. Never installed.
 */

#include "core/stub_structs.h"
#include "core/window.h"
#include "registry.h"

#include <cstring>
#include <dlfcn.h>

namespace {

ZqTestCommand *firstCommand = nullptr;

/* Takes an optional leading "-interp path" pair; returns the target. */
Tcl_Interp *TargetInterp(Tcl_Interp *interp, Tcl_Size &objc, Tcl_Obj *const *&objv)
{
    if (objc >= 3 && std::strcmp(Tcl_GetString(objv[1]), "-interp") == 0) {
	Tcl_Interp *child = Tcl_GetChild(interp, Tcl_GetString(objv[2]));
	objc -= 2;
	objv += 2;
	return child;
    }
    return interp;
}

void Put(Tcl_Obj *dict, const char *key, Tcl_Obj *value)
{
    Tcl_DictObjPut(nullptr, dict, Tcl_NewStringObj(key, -1), value);
}

/* zqtest::windowinfo ?-interp path? pathName */
int WindowInfoCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Tcl_Interp *target = TargetInterp(interp, objc, objv);
    if (target == nullptr || objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "?-interp path? pathName");
	return TCL_ERROR;
    }
    Zq_Window *main = Zq_MainWindow(target);
    if (main == nullptr) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("no main window", -1));
	return TCL_ERROR;
    }
    Tcl_HashEntry *entry = Tcl_FindHashEntry(&main->mainPtr->nameTable,
	    Tcl_GetString(objv[1]));
    if (entry == nullptr) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("no such window", -1));
	return TCL_ERROR;
    }
    auto *win = static_cast<Zq_Window *>(Tcl_GetHashValue(entry));
    Tcl_Obj *dict = Tcl_NewDictObj();
    Put(dict, "name", Tcl_NewStringObj(win->nameUid, -1));
    Put(dict, "class", Tcl_NewStringObj(win->classUid ? win->classUid : "", -1));
    Put(dict, "xid", Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(win->window)));
    Put(dict, "screen", Tcl_NewIntObj(win->screenNum));
    Put(dict, "depth", Tcl_NewIntObj(win->depth));
    Put(dict, "display", Tcl_NewStringObj(Zq_DisplayName(win), -1));
    Put(dict, "mapped", Tcl_NewBooleanObj(win->flags & ZQ_MAPPED));
    Tcl_SetObjResult(interp, dict);
    return TCL_OK;
}

/* zqtest::synchronized: whether the main window's display runs synchronously. */
int SynchronizedCmd(void *, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    Zq_Window *main = Zq_MainWindow(interp);
    if (main == nullptr) {
	return TCL_ERROR;
    }
    int (*previous)(Display *) = XSynchronize(main->display, True);
    bool wasOn = previous != nullptr;
    XSynchronize(main->display, wasOn);
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(wasOn));
    return TCL_OK;
}

/* zqtest::stubsCheck ?-interp path? version exact */
int StubsCheckCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Tcl_Interp *target = TargetInterp(interp, objc, objv);
    int exact = 0;
    if (target == nullptr || objc != 3
	    || Tcl_GetBooleanFromObj(interp, objv[2], &exact) != TCL_OK) {
	Tcl_WrongNumArgs(interp, 1, objv, "?-interp path? version exact");
	return TCL_ERROR;
    }
    const char *version = Zq_PkgInitStubsCheck(target, Tcl_GetString(objv[1]), exact);
    if (version == nullptr) {
	Tcl_SetObjResult(interp, Tcl_GetObjResult(target));
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Tcl_NewStringObj(version, -1));
    return TCL_OK;
}

/*
 * zqtest::stubs: the layout of the table handed over with the package, as
 * a dict: magic, the magic and hooks of each hooked table, and whether the
 * slot of Zq_MainLoop holds it.
 */
int StubsCmd(void *, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    void *clientData = nullptr;
    if (Tcl_PkgRequireEx(interp, "Zq", "9.1", 0, &clientData) == nullptr) {
	return TCL_ERROR;
    }
    auto *stubs = static_cast<const ZqStubs *>(clientData);
    Tcl_Obj *dict = Tcl_NewDictObj();
    Put(dict, "magic", Tcl_ObjPrintf("0x%X", static_cast<unsigned>(stubs->magic)));
    Put(dict, "isZqStubs", Tcl_NewBooleanObj(stubs == &zqStubs));
    Put(dict, "mainLoopSlot", Tcl_NewBooleanObj(stubs->Zq_MainLoop == Zq_MainLoop));
    struct {
	const char *name;
	const void *table;
	const void *expected;
    } hooked[] = {
	    {"plat", stubs->hooks->zqPlatStubs, &zqPlatStubs},
	    {"int", stubs->hooks->zqIntStubs, &zqIntStubs},
	    {"intPlat", stubs->hooks->zqIntPlatStubs, &zqIntPlatStubs},
	    {"intXlib", stubs->hooks->zqIntXlibStubs, &zqIntXlibStubs},
    };
    for (const auto &h : hooked) {
	auto *head = static_cast<const ZqPlatStubs *>(h.table);
	Put(dict, h.name, Tcl_ObjPrintf("0x%X %s %s", static_cast<unsigned>(head->magic), head->hooks ? "hooks" : "nohooks", h.table == h.expected ? "ok" : "wrong"));
    }
    Put(dict, "xlibSync", Tcl_NewBooleanObj(reinterpret_cast<const void *>(zqIntXlibStubs.XSync) == reinterpret_cast<const void *>(&XSync)));
    Tcl_SetObjResult(interp, dict);
    return TCL_OK;
}

int MainWindowsCmd(void *, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    Tcl_SetObjResult(interp, Tcl_NewIntObj(Zq_GetNumMainWindows()));
    return TCL_OK;
}

} // namespace

ZqTestCommand::ZqTestCommand(const char *commandName, Tcl_ObjCmdProc2 *commandProc)
    : name(commandName), proc(commandProc), next(firstCommand)
{
    firstCommand = this;
}

namespace {
ZqTestCommand windowInfo("::zqtest::windowinfo", WindowInfoCmd);
ZqTestCommand synchronized("::zqtest::synchronized", SynchronizedCmd);
ZqTestCommand stubsCheck("::zqtest::stubsCheck", StubsCheckCmd);
ZqTestCommand stubs("::zqtest::stubs", StubsCmd);
ZqTestCommand mainWindows("::zqtest::mainWindows", MainWindowsCmd);
/*
 * Keeps this module loaded until the process ends. A Tcl that finalizes fully
 * at exit unloads it, and the records it keeps for the life of the process
 * would then look leaked to the leak checker.
 */
void PinModule()
{
    Dl_info info;
    if (dladdr(reinterpret_cast<void *>(&PinModule), &info) && info.dli_fname) {
	dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

} // namespace

extern "C" __attribute__((visibility("default"))) int Zqtest_Init(Tcl_Interp *interp)
{
    if (Tcl_InitStubs(interp, "9.0", 0) == nullptr) {
	return TCL_ERROR;
    }
    PinModule();
    for (ZqTestCommand *c = firstCommand; c; c = c->next) {
	Tcl_CreateObjCommand2(interp, c->name, c->proc, nullptr, nullptr);
    }
    return Tcl_PkgProvide(interp, "Zqtest", "1.0");
}

/* Safe interpreters get the same commands (tests of what they refuse). */
extern "C" __attribute__((visibility("default"))) int Zqtest_SafeInit(Tcl_Interp *interp)
{
    return Zqtest_Init(interp);
}
