/*
 * init.cc --
 *
 *	The library's door into an interpreter: Zq_Init and Zq_SafeInit turn
 *	a plain interpreter into an application with a main window, provide
 *	the packages with the exported function tables, start the themed set
 *	and the platform layer, source the script library and arrange for the
 *	thread's windows and displays to be torn down when the thread ends.
 */

#include "window.h"

#include "errors.h"
#include "accessibility.h"
#include "class_library.h"
#include "exit_handlers.h"
#include "obj_ref.h"
#include "preserve.h"
#include "script_guard.h"
#include "value_objs.h"
#include "display_caches.h"
#include "build_config.h"
#include "display.h"
#include "modules.h"
#include "platform.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace {

/*
 * Values of the initialization options, alive for one initialization. Each
 * holds a reference of its own: the argument list they came from may be
 * changed or freed by any script the start-up runs.
 */
struct InitOptions {
    int synchronize = 0;
    ZqObjRef colormap;
    ZqObjRef display;
    ZqObjRef geometry;
    ZqObjRef name;
    ZqObjRef visual;
    ZqObjRef use;
};

/* Keeps the option's value itself, not a copy of its string, and holds it. */
int ZqArgValueCopy(void *, Tcl_Obj *objPtr, void *dstPtr)
{
    static_cast<ZqObjRef *>(dstPtr)->reset(objPtr);
    return 1;
}

std::vector<Tcl_ArgvInfo> BuildOptionTable(InitOptions &o)
{
    auto func = [](const char *key, ZqObjRef *slot, const char *help) {
	return Tcl_ArgvInfo{TCL_ARGV_FUNC, key,
		reinterpret_cast<void *>(ZqArgValueCopy), slot, help, nullptr};
    };
    return {
	    {TCL_ARGV_CONSTANT, "-sync", reinterpret_cast<void *>(1), &o.synchronize,
		    "Use synchronous mode for display server", nullptr},
	    func("-colormap", &o.colormap, "Colormap for main window"),
	    func("-display", &o.display, "Display to use"),
	    func("-geometry", &o.geometry, "Initial geometry for window"),
	    func("-name", &o.name, "Name to use for application"),
	    func("-visual", &o.visual, "Visual for main window"),
	    func("-use", &o.use, "Id of window in which to embed application"),
	    {TCL_ARGV_REST, "--", nullptr, nullptr, "Marks the end of the options", nullptr},
	    {TCL_ARGV_HELP, "-help", nullptr, nullptr,
		    "Print summary of command-line options and abort", nullptr},
	    {TCL_ARGV_END, nullptr, nullptr, nullptr, nullptr, nullptr},
    };
}

const Tcl_Config buildConfiguration[] = {
	{"fontsystem", "xft"},
	{"libdir,runtime", ZQ_CONFIG_LIBDIR},
	{"bindir,runtime", ZQ_CONFIG_BINDIR},
	{"scriptdir,runtime", ZQ_CONFIG_SCRIPTDIR},
	{"includedir,runtime", ZQ_CONFIG_INCLUDEDIR},
	{"docdir,runtime", ZQ_CONFIG_DOCDIR},
	{"demodir,runtime", ZQ_CONFIG_DEMODIR},
	{"dllfile,runtime", "libtcl9zq9.1.so"},
	{"libdir,install", ZQ_CONFIG_LIBDIR},
	{"bindir,install", ZQ_CONFIG_BINDIR},
	{"scriptdir,install", ZQ_CONFIG_SCRIPTDIR},
	{"includedir,install", ZQ_CONFIG_INCLUDEDIR},
	{"docdir,install", ZQ_CONFIG_DOCDIR},
	{"demodir,install", ZQ_CONFIG_DEMODIR},
	{nullptr, nullptr},
};

const char initScript[] =
	"if {[namespace which -command zqInit] eq \"\"} {\n"
	"    proc zqInit {} {\n"
	"        global zq_library zq_version zq_patchLevel\n"
	"        rename zqInit {}\n"
	"        tcl_findLibrary zq $zq_version $zq_patchLevel zq.tcl ZQ_LIBRARY zq_library\n"
	"    }\n"
	"}\n"
	"zqInit";

/*
 * Sets zq_library to the script folder beside this shared library (lib/zq9.1
 * in the build tree and in the install alike) when neither the variable nor
 * ZQ_LIBRARY names one and the application has no zqInit of its own. The
 * library search then starts there instead of first trying to mount this
 * shared library as an archive, which reads the whole file.
 */
bool PresetLibraryDirectory(Tcl_Interp *interp)
{
    Tcl_CmdInfo ownInit;
    if (Tcl_IsSafe(interp) || Tcl_GetCommandInfo(interp, "zqInit", &ownInit)
	    || Tcl_GetVar2(interp, "zq_library", nullptr, TCL_GLOBAL_ONLY) != nullptr
	    || Tcl_GetVar2(interp, "env", "ZQ_LIBRARY", TCL_GLOBAL_ONLY) != nullptr) {
	return false;
    }
    Dl_info info;
    if (dladdr(reinterpret_cast<void *>(&PresetLibraryDirectory), &info) == 0
	    || info.dli_fname == nullptr) {
	return false;
    }
    std::string dir(info.dli_fname);
    std::string_view scriptDir(ZQ_CONFIG_SCRIPTDIR);
    size_t slash = dir.rfind('/');
    size_t scriptSlash = scriptDir.rfind('/');
    if (slash == std::string::npos || scriptSlash == std::string_view::npos) {
	return false;
    }
    dir.resize(slash + 1);
    dir.append(scriptDir.substr(scriptSlash + 1));
    if (access((dir + "/zq.tcl").c_str(), R_OK) != 0) {
	return false;
    }
    /* The shared library's own path may run through "bin/..": the folder
     * gets the one name that compares equal wherever it is listed. */
    ZqObjRef path(Tcl_NewStringObj(dir.c_str(), -1));
    Tcl_Obj *normal = Tcl_FSGetNormalizedPath(nullptr, path.get());
    const char *name = normal != nullptr ? Tcl_GetString(normal) : dir.c_str();
    return Tcl_SetVar2(interp, "zq_library", nullptr, name, TCL_GLOBAL_ONLY) != nullptr;
}

/* The path of a file in a folder. */
ZqObjRef FileIn(Tcl_Obj *dir, const char *name)
{
    ZqObjRef nameRef(Tcl_NewStringObj(name, -1));
    Tcl_Obj *nameObj = nameRef.get();
    return ZqObjRef(Tcl_FSJoinToPath(dir, 1, &nameObj));
}

/*
 * Sources zq.tcl from the folder in zq_library at global level: what
 * tcl_findLibrary does when that variable names the folder, without the
 * cost of compiling that long procedure for one call. A failure gives
 * tcl_findLibrary's message and unsets zq_library, as it does.
 */
int SourcePresetLibrary(Tcl_Interp *interp)
{
    Tcl_Obj *dir = Tcl_GetVar2Ex(interp, "zq_library", nullptr, TCL_GLOBAL_ONLY);
    if (dir == nullptr) {
	return TCL_ERROR;
    }
    ZqObjRef dirRef(dir);
    ZqObjRef file = FileIn(dir, "zq.tcl");
    Tcl_Obj *words[] = {Tcl_NewStringObj("source", -1), file.get()};
    ZqObjRef cmd(Tcl_NewListObj(2, words));
    int code = Tcl_EvalObjEx(interp, cmd.get(), TCL_EVAL_GLOBAL);
    if (code == TCL_OK) {
	Tcl_ResetResult(interp);
	return TCL_OK;
    }
    ZqObjRef options(Tcl_GetReturnOptions(interp, code));
    ZqObjRef key(Tcl_NewStringObj("-errorinfo", -1));
    Tcl_Obj *errorInfo = nullptr;
    Tcl_DictObjGet(nullptr, options.get(), key.get(), &errorInfo);
    ZqObjRef dirs(Tcl_NewListObj(1, &dir));
    Tcl_Obj *msg = Tcl_ObjPrintf(
	    "Can't find a usable zq.tcl in the following directories: \n    %s\n\n%s: %s\n%s\n\n\n"
	    "This probably means that zq wasn't installed properly.\n",
	    Tcl_GetString(dirs.get()), Tcl_GetString(file.get()),
	    Tcl_GetString(Tcl_GetObjResult(interp)),
	    errorInfo != nullptr ? Tcl_GetString(errorInfo) : "");
    Tcl_UnsetVar2(interp, "zq_library", nullptr, TCL_GLOBAL_ONLY);
    Tcl_ResetResult(interp);
    Tcl_SetObjResult(interp, msg);
    return TCL_ERROR;
}

/* Whether dir/tclIndex exists: an index the autoloader would read. */
bool HasIndex(Tcl_Obj *dir)
{
    return Tcl_FSAccess(FileIn(dir, "tclIndex").get(), F_OK) == 0;
}

/*
 * Whether the autoloader would find Tcl's own tcl_findLibrary: Tcl's
 * library is the only folder on auto_path with an index. Found through
 * the autoloader, it would first read the index of every folder on
 * auto_path and then Tcl's auto.tcl, which costs more than the rest of the
 * library search.
 */
bool FindsTclsOwnFindLibrary(Tcl_Interp *interp)
{
    Tcl_Obj *library = Tcl_GetVar2Ex(interp, "tcl_library", nullptr, TCL_GLOBAL_ONLY);
    Tcl_Obj *autoPath = Tcl_GetVar2Ex(interp, "auto_path", nullptr, TCL_GLOBAL_ONLY);
    Tcl_Size count = 0;
    Tcl_Obj **dirs = nullptr;
    if (library == nullptr || autoPath == nullptr
	    || Tcl_ListObjGetElements(nullptr, autoPath, &count, &dirs) != TCL_OK) {
	return false;
    }
    for (Tcl_Size i = 0; i < count; i++) {
	if (std::strcmp(Tcl_GetString(dirs[i]), Tcl_GetString(library)) != 0
		&& HasIndex(dirs[i])) {
	    return false;
	}
    }
    return true;
}

/* The nearest ancestor of the interpreter that is not safe (null: none). */
Tcl_Interp *ControllingParent(Tcl_Interp *interp)
{
    Tcl_Interp *parent = interp;
    while (parent != nullptr && Tcl_IsSafe(parent)) {
	parent = Tcl_GetParent(parent);
    }
    return parent;
}

/*
 * The argument vector of a safe interpreter comes from "::safe::ZqInit",
 * evaluated in the nearest ancestor that is not safe.
 */
int SafeArgumentVector(Tcl_Interp *interp, ZqObjRef &argvOut)
{
    Tcl_Interp *parent = ControllingParent(interp);
    if (parent == nullptr) {
	ZqSetError(interp, {"ZQ", "SAFE", "NO_PARENT"}, "no controlling parent interpreter");
	return TCL_ERROR;
    }
    if (Tcl_GetInterpPath(parent, interp) != TCL_OK) {
	Tcl_Panic("Tcl_GetInterpPath broken!");
    }
    Tcl_Obj *cmd = Tcl_NewStringObj("::safe::ZqInit", -1);
    ZqObjRef cmdRef(cmd);
    Tcl_ListObjAppendElement(nullptr, cmd, Tcl_GetObjResult(parent));
    /* The parent's procedure may delete the parent or the safe interpreter:
     * the caller holds the latter and checks it after. */
    ZqPreserved keepParent(parent);
    int code = Tcl_EvalObjEx(parent, cmd, TCL_EVAL_GLOBAL);
    Tcl_TransferResult(parent, code, interp);
    if (code != TCL_OK) {
	return code;
    }
    argvOut.reset(Tcl_GetObjResult(interp));
    return TCL_OK;
}

/* Parses the options out of the argument vector and rewrites argv and argc. */
int ParseArgumentVector(Tcl_Interp *interp, Tcl_Obj *argvObj,
	std::vector<Tcl_ArgvInfo> &table)
{
    Tcl_Size count = 0;
    Tcl_Obj **elements = nullptr;
    Tcl_Obj *words = Tcl_NewListObj(0, nullptr);
    ZqObjRef wordsRef(words);
    int code = Tcl_ListObjGetElements(interp, argvObj, &count, &elements);
    if (code == TCL_OK) {
	Tcl_ListObjAppendElement(nullptr, words, Tcl_NewObj());
	Tcl_ListObjAppendList(nullptr, words, argvObj);
	Tcl_ListObjGetElements(nullptr, words, &count, &elements);
    }
    Tcl_Obj **rest = nullptr;
    if (code == TCL_OK) {
	code = Tcl_ParseArgsObjv(interp, table.data(), &count, elements, &rest);
    }
    if (code != TCL_OK) {
	Tcl_AddErrorInfo(interp, "\n    (processing arguments in argv variable)");
	return TCL_ERROR;
    }
    Tcl_SetVar2Ex(interp, "argv", nullptr,
	    Tcl_NewListObj(count > 0 ? count - 1 : 0, rest + 1), TCL_GLOBAL_ONLY);
    Tcl_SetVar2Ex(interp, "argc", nullptr,
	    Tcl_NewWideIntObj(count > 0 ? count - 1 : 0), TCL_GLOBAL_ONLY);
    Tcl_Free(rest);
    return TCL_OK;
}

std::string ApplicationName(Tcl_Interp *interp, const InitOptions &o)
{
    if (o.name) {
	return Tcl_GetString(o.name.get());
    }
    Tcl_DString ds;
    Tcl_DStringInit(&ds);
    ZqpGetAppName(interp, &ds);
    std::string name(Tcl_DStringValue(&ds), static_cast<size_t>(Tcl_DStringLength(&ds)));
    Tcl_DStringFree(&ds);
    return name;
}

/* The class: the name's first character in title case, the rest lower. */
std::string ClassFromName(const std::string &name)
{
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    Tcl_UtfToTitle(buffer.data());
    return buffer.data();
}

Tcl_Obj *CreationWords(Tcl_Interp *interp, const std::string &className,
	const InitOptions &o)
{
    Tcl_Obj *words = Tcl_NewListObj(0, nullptr);
    for (const char *w : {"toplevel", ".", "-class"}) {
	Tcl_ListObjAppendElement(nullptr, words, Tcl_NewStringObj(w, -1));
    }
    Tcl_ListObjAppendElement(nullptr, words, Tcl_NewStringObj(className.c_str(), -1));
    const std::pair<const char *, Tcl_Obj *> pairs[] = {
	    {"-screen", o.display.get()},
	    {"-colormap", o.colormap.get()},
	    {"-use", o.use.get()},
	    {"-visual", o.visual.get()},
    };
    for (const auto &[key, value] : pairs) {
	if (value) {
	    Tcl_ListObjAppendElement(nullptr, words, Tcl_NewStringObj(key, -1));
	    Tcl_ListObjAppendElement(nullptr, words, value);
	}
    }
    if (o.display && ZqGetWindowThreadData()->numMainWindows == 0) {
	Tcl_SetVar2(interp, "env", "DISPLAY", Tcl_GetString(o.display.get()), TCL_GLOBAL_ONLY);
    }
    return words;
}

void Synchronize(Tcl_Interp *interp)
{
    for (ZqMainInfo *m = ZqGetMainInfoList(); m; m = m->nextPtr) {
	if (m->interp == interp && m->winPtr) {
	    ZqpSynchronize(m->winPtr);
	    return;
	}
    }
}

int ApplyGeometry(Tcl_Interp *interp, Tcl_Obj *geometry)
{
    Tcl_SetVar2Ex(interp, "geometry", nullptr, geometry, TCL_GLOBAL_ONLY);
    Tcl_Obj *cmd = Tcl_NewListObj(0, nullptr);
    ZqObjRef cmdRef(cmd);
    for (const char *w : {"wm", "geometry", "."}) {
	Tcl_ListObjAppendElement(nullptr, cmd, Tcl_NewStringObj(w, -1));
    }
    Tcl_ListObjAppendElement(nullptr, cmd, geometry);
    return Tcl_EvalObjEx(interp, cmd, TCL_EVAL_GLOBAL);
}

int ProvidePackages(Tcl_Interp *interp)
{
    Tcl_PkgProvideEx(interp, "Zq", ZQ_PATCH_LEVEL, &zqStubs);
    return Tcl_PkgProvideEx(interp, "zq", ZQ_PATCH_LEVEL, &zqStubs);
}

void MainLoop()
{
    Zq_MainLoop();
}

/*
 * What one initialization carries from step to step. The option table
 * points into the options, so the record stays where it was made.
 */
struct InitRun {
    explicit InitRun(Tcl_Interp *i)
	: interp(i)
    {
    }
    InitRun(const InitRun &) = delete;
    InitRun &operator=(const InitRun &) = delete;

    Tcl_Interp *interp;
    InitOptions options;
    std::vector<Tcl_ArgvInfo> table = BuildOptionTable(options);
    ZqObjRef argvObj;
};

/* The steps that run nothing of the interpreter's: configuration, types, commands. */
int RegisterTypes(InitRun &run)
{
    Tcl_Interp *interp = run.interp;
    Tcl_RegisterConfig(interp, "zq", buildConfiguration, "utf-8");
    ZqAccessibility_Init(interp);
    ZqModulesRegisterObjTypes();
    Tcl_ResetResult(interp);
    return TCL_OK;
}

ZqMainInfo *MainInfoOf(Tcl_Interp *interp);

/*
 * Finds the argument vector (the parent's answer in a safe interpreter) and
 * parses it. A safe interpreter that already is an application (it loaded
 * the library a second time, by another name) does not get to ask its
 * parent again: its load goes on to fail where the main window is made.
 */
int ReadArguments(InitRun &run)
{
    Tcl_Interp *interp = run.interp;
    if (Tcl_IsSafe(interp) && MainInfoOf(interp) != nullptr) {
	return TCL_OK;
    }
    if (Tcl_IsSafe(interp)) {
	int code = SafeArgumentVector(interp, run.argvObj);
	if (code != TCL_OK || Tcl_InterpDeleted(interp)) {
	    return code;
	}
    } else {
	run.argvObj.reset(Tcl_GetVar2Ex(interp, "argv", nullptr, TCL_GLOBAL_ONLY));
    }
    if (run.argvObj && ParseArgumentVector(interp, run.argvObj.get(), run.table) != TCL_OK) {
	return TCL_ERROR;
    }
    return TCL_OK;
}

int CreateMainWindow(InitRun &run)
{
    Tcl_Interp *interp = run.interp;
    std::string appName = ApplicationName(interp, run.options);
    std::string className = ClassFromName(appName);
    ZqObjRef words(CreationWords(interp, className, run.options));
    if (Tcl_InterpDeleted(interp)) {
	return TCL_ERROR;
    }
    Tcl_Size wordCount = 0;
    Tcl_Obj **wordv = nullptr;
    Tcl_ListObjGetElements(nullptr, words.get(), &wordCount, &wordv);
    int code = ZqCreateFrame(nullptr, interp, wordCount, wordv,
	    ZQ_FRAME_KIND_TOPLEVEL, appName.c_str());
    if (code == TCL_OK) {
	Tcl_ResetResult(interp);
    }
    return code;
}

int ApplyWindowOptions(InitRun &run)
{
    if (run.options.synchronize) {
	Synchronize(run.interp);
    }
    if (run.options.geometry) {
	return ApplyGeometry(run.interp, run.options.geometry.get());
    }
    return TCL_OK;
}

/* Packages, main loop and the modules' own start: the themed set among them. */
int ProvideAndStartModules(InitRun &run)
{
    int code = ProvidePackages(run.interp);
    if (code != TCL_OK) {
	return code;
    }
    Tcl_SetMainLoop(MainLoop);
    return ZqModulesInterpInit(run.interp);
}

/* The platform's start never fails: a missing service is left out. */
int StartPlatform(InitRun &run)
{
    ZqpInit(run.interp);
    return TCL_OK;
}

/*
 * Sources the script library (the interpreter's own zqInit when it has
 * one), then hands the modules what it defined, also after a library that
 * failed half-way.
 */
int LoadLibrary(InitRun &run)
{
    Tcl_Interp *interp = run.interp;
    /* With the folder preset, Tcl's tcl_findLibrary would source zq.tcl
     * from it: that is done directly when no other definition can be found. */
    bool preset = PresetLibraryDirectory(interp);
    Tcl_CmdInfo findLibrary;
    int code;
    if (preset
	    && (Tcl_GetCommandInfo(interp, "tcl_findLibrary", &findLibrary)
		    || FindsTclsOwnFindLibrary(interp))) {
	code = SourcePresetLibrary(interp);
    } else {
	code = Tcl_EvalEx(interp, initScript, -1, TCL_EVAL_GLOBAL);
    }
    if (Tcl_InterpDeleted(interp)) {
	return code;
    }
    ZqPrepareLazyClasses(interp);
    ZqModulesLibraryLoaded(interp);
    return code;
}

/*
 * Runs the start-up steps in order. Each may run scripts of the
 * interpreter, which may delete it: the caller holds it, and the steps stop
 * with an error as soon as it is deleted.
 */
int InitSteps(Tcl_Interp *interp)
{
    static int (*const steps[])(InitRun &) = {
	    RegisterTypes,
	    ReadArguments,
	    CreateMainWindow,
	    ApplyWindowOptions,
	    ProvideAndStartModules,
	    StartPlatform,
	    LoadLibrary,
    };
    InitRun run(interp);
    for (auto step : steps) {
	int code = step(run);
	if (Tcl_InterpDeleted(interp)) {
	    ZqSetError(interp, {"ZQ", "INIT", "DELETED"},
		    "interpreter deleted while the toolkit initialized it");
	    return TCL_ERROR;
	}
	if (code != TCL_OK) {
	    return code;
	}
    }
    return TCL_OK;
}

ZqMainInfo *MainInfoOf(Tcl_Interp *interp)
{
    for (ZqMainInfo *m = ZqGetMainInfoList(); m; m = m->nextPtr) {
	if (m->interp == interp) {
	    return m;
	}
    }
    return nullptr;
}

/*
 * A failed initialization takes down the main window it made and takes its
 * name off the display (the core commands turn into those of a destroyed
 * application), keeping the error in the result: nothing is left that
 * refers to an interpreter that may be gone soon, and a later load starts
 * afresh.
 */
void UndoMainWindow(Tcl_Interp *interp, int code)
{
    Tcl_InterpState saved = Tcl_SaveInterpState(interp, code);
    ZqMainInfo *mainPtr = MainInfoOf(interp);
    if (mainPtr && mainPtr->winPtr) {
	Zq_DestroyWindow(mainPtr->winPtr);
    }
    ZqpForgetAppName(interp);
    Tcl_RestoreInterpState(interp, saved);
}

/*
 * Whether the alias of the interpreter with this token (the name it was
 * made with, whatever its command is called now) is the parent's
 * library-search alias (see ForgetLibraryAliases).
 */
bool IsLibraryAlias(Tcl_Interp *interp, const char *token)
{
    Tcl_Interp *target = nullptr;
    const char *targetName = nullptr;
    Tcl_Size count = 0;
    Tcl_Obj **words = nullptr;
    return Tcl_GetAliasObj(interp, token, &target, &targetName, &count, &words) == TCL_OK
	    && target == ControllingParent(interp) && targetName != nullptr
	    && std::string_view(targetName) == "::safe::ZqSourceLibrary";
}

/*
 * Evaluates "::interp" with the words (a list, never a script built from
 * text) in the guard's interpreter (the parent) at global level; returns
 * the result, or null after an error.
 */
ZqObjRef InterpInParent(ZqScriptGuard &parent, std::initializer_list<Tcl_Obj *> words)
{
    ZqObjRef command(Tcl_NewStringObj("::interp", -1));
    Tcl_ListObjReplace(nullptr, command.get(), 1, 0, static_cast<Tcl_Size>(words.size()),
	    words.begin());
    if (parent.Eval(command.get()) != TCL_OK) {
	return ZqObjRef();
    }
    return ZqObjRef(Tcl_GetObjResult(parent.Interp()));
}

/*
 * Deletes, through the parent, those of the child's aliases (tokens, a
 * list; path, the child's path from the parent) that are the
 * library-search alias.
 */
void DeleteLibraryAliases(Tcl_Interp *interp, ZqScriptGuard &parent, Tcl_Obj *path,
	Tcl_Obj *tokens)
{
    Tcl_Size count = 0;
    if (Tcl_ListObjLength(nullptr, tokens, &count) != TCL_OK) {
	return;
    }
    /* Deleting an alias fires the child's command traces, which may delete
     * the child or the parent: both are held, and checked at each step. */
    for (Tcl_Size i = 0; i < count && !Tcl_InterpDeleted(interp) && parent.InterpAlive(); i++) {
	Tcl_Obj *token = nullptr;
	Tcl_ListObjIndex(nullptr, tokens, i, &token);
	if (token && IsLibraryAlias(interp, Tcl_GetString(token))) {
	    InterpInParent(parent, {Tcl_NewStringObj("alias", -1), path, token, Tcl_NewObj()});
	}
    }
}

/*
 * After a load into a safe interpreter: the aliases into the parent's
 * library procedure that its ::safe::ZqInit gave the child for the library
 * search go, under whatever name the child's scripts moved them to, so the
 * load leaves no way into the parent behind; a zqInit of the child's own
 * stays. The parent's "interp aliases" lists the tokens; each is checked in
 * the alias table before it is deleted, and nothing of the child's is
 * evaluated. Both interpreters keep their results.
 */
void ForgetLibraryAliases(Tcl_Interp *interp)
{
    Tcl_Interp *parentInterp = ControllingParent(interp);
    if (parentInterp == nullptr || Tcl_InterpDeleted(interp)
	    || Tcl_InterpDeleted(parentInterp)) {
	return;
    }
    /* The alias lookup leaves its own message when there is none: the
     * load's error stays the result. */
    ZqScriptGuard child(interp);
    child.KeepResult();
    ZqScriptGuard parent(parentInterp);
    parent.KeepResult();
    if (Tcl_GetInterpPath(parentInterp, interp) == TCL_OK) {
	ZqObjRef path(Tcl_GetObjResult(parentInterp));
	ZqObjRef tokens = InterpInParent(parent, {Tcl_NewStringObj("aliases", -1), path.get()});
	if (tokens) {
	    DeleteLibraryAliases(interp, parent, path.get(), tokens.get());
	}
    }
}

void ReleaseDeletedInterpAtExit(void *clientData);

/* The idle-time release of an interpreter deleted while it initialized. */
void ReleaseDeletedInterp(void *clientData)
{
    Tcl_DeleteThreadExitHandler(ReleaseDeletedInterpAtExit, clientData);
    Tcl_Release(clientData);
}

void ReleaseDeletedInterpAtExit(void *clientData)
{
    Tcl_CancelIdleCall(ReleaseDeletedInterp, clientData);
    Tcl_Release(clientData);
}

/*
 * Ends the hold on the interpreter. One deleted meanwhile would be freed
 * right here, while the caller (the load command) still reads its result:
 * it goes at idle time instead, or when the thread ends before.
 */
void ReleaseInitHold(Tcl_Interp *interp)
{
    if (!Tcl_InterpDeleted(interp)) {
	Tcl_Release(interp);
	return;
    }
    Tcl_DoWhenIdle(ReleaseDeletedInterp, interp);
    Tcl_CreateThreadExitHandler(ReleaseDeletedInterpAtExit, interp);
}

/*
 * Runs the start-up steps while holding the interpreter; a failure takes
 * down the main window this start-up made. Then puts the windows' and
 * displays' clean-up on the thread's exit list once (last, so it runs
 * before what the steps registered): also after a start-up that failed
 * once the display was open.
 */
int ZqInitInterp(Tcl_Interp *interp)
{
    /* Before any other call into Tcl: a stub-enabled build calls through the table. */
    if (Tcl_InitStubs(interp, "9.0", 0) == nullptr) {
	return TCL_ERROR;
    }
    Tcl_Preserve(interp);
    bool hadMainWindow = MainInfoOf(interp) != nullptr;
    int code = InitSteps(interp);
    if (code != TCL_OK && !hadMainWindow) {
	UndoMainWindow(interp, code);
    }
    if (Tcl_IsSafe(interp)) {
	ForgetLibraryAliases(interp);
    }
    ZqWindowThreadData *tsd = ZqGetWindowThreadData();
    if (code == TCL_OK || tsd->displayList) {
	ZqDeleteThreadExitHandler(ZqThreadWindowsCleanup, tsd);
	ZqCreateThreadExitHandler(ZqThreadWindowsCleanup, tsd);
    }
    ReleaseInitHold(interp);
    return code;
}

/*
 * The geometry managers' per-display tables. Their windows are gone by now,
 * so the tables are empty, but a table that once grew holds a bucket array.
 */
void FreeGeometryTables(ZqDisplay *dispPtr)
{
    auto free = [](int &ready, std::initializer_list<Tcl_HashTable *> tables) {
	if (ready) {
	    for (Tcl_HashTable *table : tables) {
		Tcl_DeleteHashTable(table);
	    }
	    ready = 0;
	}
    };
    free(dispPtr->gridReady, {&dispPtr->gridTable});
    free(dispPtr->packReady, {&dispPtr->packTable});
    free(dispPtr->placeReady, {&dispPtr->placeContainers, &dispPtr->placeContents});
    free(dispPtr->maintainReady, {&dispPtr->maintainedWindows});
}

void CloseDisplay(ZqDisplay *dispPtr)
{
    /* The modules' state (clipboard, resource caches), then the connection. */
    ZqModulesDisplayClose(dispPtr);
    Tcl_Free(dispPtr->name);
    ZqpCloseDisplay(dispPtr);
    ZqFreeErrorHandlers(dispPtr);
    ZqFreeAtomCache(dispPtr);
    ZqFreeColormapRecords(dispPtr);
    FreeGeometryTables(dispPtr);
    Tcl_DeleteHashTable(&dispPtr->windowTable);
    Tcl_Free(dispPtr);
}

} // namespace

extern "C" {

int Zq_Init(Tcl_Interp *interp)
{
    return ZqInitInterp(interp);
}

int Zq_SafeInit(Tcl_Interp *interp)
{
    return ZqInitInterp(interp);
}

const char *Zq_PkgInitStubsCheck(Tcl_Interp *interp, const char *version, int exact)
{
    const char *actual = Tcl_PkgRequireEx(interp, "zq", version, 0, nullptr);
    if (actual == nullptr || !exact) {
	return actual;
    }
    int nonDigits = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(version); *p; p++) {
	if (*p < '0' || *p > '9') {
	    nonDigits++;
	}
    }
    if (nonDigits == 1) {
	/* "9.1" matches "9.1.0" and "9.1", never "9.10.0". */
	size_t length = std::strlen(version);
	if (std::strncmp(actual, version, length) == 0
		&& (actual[length] == '\0' || actual[length] == '.')) {
	    return actual;
	}
	return Tcl_PkgPresentEx(interp, "zq", version, 1, nullptr);
    }
    return Tcl_PkgPresentEx(interp, "zq", version, 1, nullptr);
}

void ZqThreadWindowsCleanup(void *clientData)
{
    auto *tsd = static_cast<ZqWindowThreadData *>(clientData);
    if (tsd == nullptr) {
	return;
    }
    tsd->ending = 1;
    /* Destructions interrupted by the thread's end finish their stages. */
    while (ZqHalfdeadWindow *hd = tsd->halfdeadWindowList) {
	Zq_Window *win = hd->winPtr;
	Tcl_Interp *interp = win->mainPtr ? win->mainPtr->interp : nullptr;
	ZqPreserved keep(interp);
	hd->flags |= ZQ_HD_CLEANUP;
	win->flags &= ~ZQ_ALREADY_DEAD;
	Zq_DestroyWindow(win);
    }
    while (ZqMainInfo *mainPtr = tsd->mainWindowList) {
	Tcl_Interp *interp = mainPtr->interp;
	ZqPreserved keep(interp);
	Zq_DestroyWindow(mainPtr->winPtr);
    }
    for (ZqDisplay *d = tsd->displayList; d; d = d->next) {
	XSync(d->connection, False);
    }
    while (ZqDisplay *d = tsd->displayList) {
	tsd->displayList = nullptr;
	while (d) {
	    ZqDisplay *next = d->next;
	    CloseDisplay(d);
	    d = next;
	}
    }
    tsd->numMainWindows = 0;
    tsd->mainWindowList = nullptr;
    tsd->initialized = 0;
}

} // extern "C"
