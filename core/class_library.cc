/*
 * class_library.cc --
 *
 *	Files of the script library that only bind classes and define their
 *	procedures are sourced the first time one of their tags is needed, not
 *	at start-up; until then the autoloader finds their procedures.
 */

#include "class_library.h"
#include "errors.h"
#include "modules.h"
#include "obj_ref.h"
#include "preserve.h"
#include "script_guard.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr const char kAssocKey[] = "zqLazyClasses";

/* A file of the library folder and the procedures it defines (a list). */
struct LazyFile {
    std::string name;
    ZqObjRef procs;
};

/* The files still waiting in an interpreter, found by the uids of their tags. */
struct LazyClasses {
    ZqObjRef directory; /* ::zq::library when the library had loaded */
    std::unordered_map<Zq_Uid, std::size_t> fileOfTag;
    std::vector<LazyFile> files;
};

/* Tags waiting in all interpreters of the thread: none means nothing to look up. */
thread_local std::size_t waitingTags = 0;

void ForgetTags(LazyClasses *lazy, std::size_t file)
{
    for (auto it = lazy->fileOfTag.begin(); it != lazy->fileOfTag.end();) {
	if (it->second == file) {
	    it = lazy->fileOfTag.erase(it);
	    waitingTags--;
	} else {
	    ++it;
	}
    }
}

void DeleteLazyClasses(void *clientData, Tcl_Interp *)
{
    auto *lazy = static_cast<LazyClasses *>(clientData);
    waitingTags -= lazy->fileOfTag.size();
    delete lazy;
}

int Rename(Tcl_Interp *interp, Tcl_Obj *from, Tcl_Obj *to)
{
    ZqObjRef words[] = {ZqObjRef(Tcl_NewStringObj("rename", -1)), ZqObjRef(from), ZqObjRef(to)};
    Tcl_Obj *objv[] = {words[0].get(), words[1].get(), words[2].get()};
    return Tcl_EvalObjv(interp, 3, objv, TCL_EVAL_GLOBAL);
}

/*
 * Moves aside the procedures of the list that the application defined
 * before their file loads, so the file's own definitions do not replace
 * them; returns the pairs (name, place kept) for PutBack.
 */
std::vector<std::pair<ZqObjRef, ZqObjRef>> KeepDefined(Tcl_Interp *interp, Tcl_Obj *procs)
{
    std::vector<std::pair<ZqObjRef, ZqObjRef>> kept;
    Tcl_Size count = 0;
    Tcl_Obj **names = nullptr;
    Tcl_ListObjGetElements(nullptr, procs, &count, &names);
    for (Tcl_Size i = 0; i < count; i++) {
	if (Tcl_FindCommand(interp, Tcl_GetString(names[i]), nullptr, TCL_GLOBAL_ONLY) == nullptr) {
	    continue;
	}
	ZqObjRef place(Tcl_ObjPrintf("::zq::KeptWhileLoading%zu", kept.size()));
	if (Rename(interp, names[i], place.get()) == TCL_OK) {
	    kept.emplace_back(ZqObjRef(names[i]), std::move(place));
	}
    }
    return kept;
}

void PutBack(Tcl_Interp *interp, const std::vector<std::pair<ZqObjRef, ZqObjRef>> &kept)
{
    ZqObjRef none(Tcl_NewObj());
    for (const auto &[name, place] : kept) {
	Rename(interp, name.get(), none.get());
	Rename(interp, place.get(), name.get());
    }
}

/*
 * Sources one file of the library folder at global level, through the
 * interpreter's "source" as the library's own files are (a safe
 * interpreter's checks its access path); errors go to bgerror.
 */
void SourceLibraryFile(Tcl_Interp *interp, Tcl_Obj *dir, const LazyFile &file)
{
    ZqObjRef name(Tcl_NewStringObj(file.name.c_str(), -1));
    Tcl_Obj *nameObj = name.get();
    Tcl_Obj *words[] = {Tcl_NewStringObj("source", -1), Tcl_FSJoinToPath(dir, 1, &nameObj)};
    ZqObjRef script(Tcl_NewListObj(2, words));
    ZqPreserved keep(interp);
    Tcl_InterpState saved = Tcl_SaveInterpState(interp, TCL_OK);
    auto kept = KeepDefined(interp, file.procs.get());
    int code = Tcl_EvalObjEx(interp, script.get(), TCL_EVAL_GLOBAL);
    if (code != TCL_OK) {
	Tcl_AddErrorInfo(interp, "\n    (loading class bindings of the script library)");
	ZqBackgroundError(interp, code);
    }
    PutBack(interp, kept);
    Tcl_RestoreInterpState(interp, saved);
}

/* Adds to the dict an auto_index entry per procedure that asks bind about the tag. */
void AddAutoloadEntries(Tcl_Obj *entries, Tcl_Obj *procs, Tcl_Obj *tag)
{
    Tcl_Obj *words[] = {Tcl_NewStringObj("bind", -1), tag};
    ZqObjRef script(Tcl_NewListObj(2, words));
    Tcl_Size count = 0;
    Tcl_Obj **names = nullptr;
    Tcl_ListObjGetElements(nullptr, procs, &count, &names);
    for (Tcl_Size i = 0; i < count; i++) {
	Tcl_DictObjPut(nullptr, entries, names[i], script.get());
    }
}

/* Sets the entries at once: one lookup of the array, not one per procedure. */
void SetAutoloadEntries(Tcl_Interp *interp, Tcl_Obj *entries)
{
    Tcl_Obj *words[] = {Tcl_NewStringObj("array", -1), Tcl_NewStringObj("set", -1),
	    Tcl_NewStringObj("::auto_index", -1), entries};
    ZqObjRef cmd(Tcl_NewListObj(4, words));
    ZqScriptGuard guard(interp);
    guard.KeepResult();
    guard.Eval(cmd.get());
}

/*
 * Adds a file of the table: its tags wait for it, and its procedures get
 * autoload entries in the dict. A row without tags is left out.
 */
void AddFile(LazyClasses *lazy, const ZqLazyClassFile &row, Tcl_Obj *entries)
{
    ZqObjRef tags(Tcl_NewStringObj(row.tags, -1));
    ZqObjRef procs(Tcl_NewStringObj(row.procs, -1));
    Tcl_Size tagCount = 0;
    Tcl_Obj **tagv = nullptr;
    if (Tcl_ListObjGetElements(nullptr, tags.get(), &tagCount, &tagv) != TCL_OK || tagCount == 0) {
	return;
    }
    std::size_t file = lazy->files.size();
    lazy->files.push_back({row.file, std::move(procs)});
    AddAutoloadEntries(entries, lazy->files.back().procs.get(), tagv[0]);
    for (Tcl_Size t = 0; t < tagCount; t++) {
	if (lazy->fileOfTag.emplace(Zq_GetUid(Tcl_GetString(tagv[t])), file).second) {
	    waitingTags++;
	}
    }
}

} // namespace

void ZqPrepareLazyClasses(Tcl_Interp *interp)
{
    ZqScriptGuard guard(interp);
    ZqObjRef dir(guard.GetVar("::zq::library"));
    if (dir.get() == nullptr || !guard.InterpAlive()
	    || Tcl_GetAssocData(interp, kAssocKey, nullptr) != nullptr) {
	return;
    }
    auto *lazy = new LazyClasses;
    lazy->directory.reset(dir.get());
    Tcl_SetAssocData(interp, kAssocKey, DeleteLazyClasses, lazy);
    ZqObjRef entries(Tcl_NewDictObj());
    for (std::size_t m = 0; m < zqModuleCount; m++) {
	const ZqModule *module = zqModules[m];
	for (std::size_t i = 0; i < module->numLazyFiles; i++) {
	    AddFile(lazy, module->lazyFiles[i], entries.get());
	}
    }
    SetAutoloadEntries(interp, entries.get());
}

extern "C" bool ZqAddLazyClassFile(Tcl_Interp *interp, const ZqLazyClassFile *row)
{
    auto *lazy = static_cast<LazyClasses *>(Tcl_GetAssocData(interp, kAssocKey, nullptr));
    if (lazy == nullptr || row == nullptr) {
	return false;
    }
    ZqObjRef entries(Tcl_NewDictObj());
    AddFile(lazy, *row, entries.get());
    SetAutoloadEntries(interp, entries.get());
    return true;
}

void ZqLoadClassLibrary(Tcl_Interp *interp, const char *tag)
{
    if (waitingTags == 0 || interp == nullptr || tag == nullptr) {
	return;
    }
    auto *lazy = static_cast<LazyClasses *>(Tcl_GetAssocData(interp, kAssocKey, nullptr));
    if (lazy == nullptr || Tcl_InterpDeleted(interp)) {
	return;
    }
    auto found = lazy->fileOfTag.find(tag);
    if (found == lazy->fileOfTag.end()) {
	return;
    }
    std::size_t file = found->second;
    ForgetTags(lazy, file);
    // Copies: sourcing may go on after the interpreter began to go.
    ZqObjRef dir(lazy->directory.get());
    LazyFile copy{lazy->files[file].name, ZqObjRef(lazy->files[file].procs.get())};
    SourceLibraryFile(interp, dir.get(), copy);
}

int ZqSourceLibraryScript(Tcl_Interp *interp, const char *file)
{
    Tcl_Obj *dir = Tcl_GetVar2Ex(interp, "::zq::library", nullptr,
	    TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG);
    if (dir == nullptr) {
	return TCL_ERROR;
    }
    ZqObjRef dirRef(dir);
    ZqObjRef name(Tcl_NewStringObj(file, -1));
    Tcl_Obj *nameObj = name.get();
    Tcl_Obj *words[] = {Tcl_NewStringObj("source", -1), Tcl_FSJoinToPath(dir, 1, &nameObj)};
    ZqObjRef script(Tcl_NewListObj(2, words));
    return Tcl_EvalObjEx(interp, script.get(), TCL_EVAL_GLOBAL);
}
