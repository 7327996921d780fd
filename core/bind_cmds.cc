/*
 * bind_cmds.cc --
 *
 *	The commands bind and bindtags, the binding tags of windows, the hook
 *	through which every window event with a mask reaches the bindings, and
 *	the shared parser of a leading "-displayof window" pair.
 */

#include "bind.h"
#include "bind_internal.h"
#include "script_guard.h"

#include "class_library.h"
#include "commands.h"
#include "errors.h"
#include "preserve.h"

#include <cstring>
#include <vector>

namespace {

constexpr size_t kTagsOnStack = 20;

/*
 * The object of a bind word: a window's own path-name string for a word
 * beginning with ".", else the interned word. Null (message set) for an
 * unknown window.
 */
void *BindObject(Tcl_Interp *interp, Zq_Window *mainWin, const char *word)
{
    if (word[0] == '.') {
	Zq_Window *win = Zq_NameToWindow(interp, word, mainWin);
	return win ? win->pathName : nullptr;
    }
    return const_cast<char *>(Zq_GetUid(word));
}

/* The default tags: path, class, the top of its hierarchy when another, all. */
size_t DefaultTags(Zq_Window *win, const void *tags[4])
{
    size_t n = 0;
    tags[n++] = win->pathName;
    tags[n++] = win->classUid;
    Zq_Window *top = win;
    while (top && !(top->flags & ZQ_TOP_HIERARCHY)) {
	top = top->parentPtr;
    }
    if (top && top != win) {
	tags[n++] = top->pathName;
    }
    ZqBindInfo *bi = win->mainPtr ? win->mainPtr->bindInfo : nullptr;
    if (bi == nullptr) {
	tags[n++] = Zq_GetUid("all");
    } else {
	if (bi->allUid == nullptr) {
	    bi->allUid = Zq_GetUid("all");
	}
	tags[n++] = bi->allUid;
    }
    return n;
}

Tcl_Obj *TagList(Zq_Window *win)
{
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    if (win->numTags == 0) {
	const void *tags[4];
	size_t n = DefaultTags(win, tags);
	for (size_t i = 0; i < n; i++) {
	    const char *tag = static_cast<const char *>(tags[i]);
	    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(tag ? tag : "", -1));
	}
	return list;
    }
    for (Tcl_Size i = 0; i < win->numTags; i++) {
	Tcl_ListObjAppendElement(nullptr, list,
		Tcl_NewStringObj(static_cast<const char *>(win->tagPtr[i]), -1));
    }
    return list;
}

/* Makes the tags of the list the window's own: copies of path names, uids otherwise. */
void SetTags(Zq_Window *win, Tcl_Size count, Tcl_Obj *const *words)
{
    win->tagPtr = static_cast<void **>(Tcl_Alloc(sizeof(void *) * static_cast<size_t>(count)));
    win->numTags = count;
    for (Tcl_Size i = 0; i < count; i++) {
	Tcl_Size length = 0;
	const char *word = Tcl_GetStringFromObj(words[i], &length);
	if (word[0] == '.') {
	    char *copy = static_cast<char *>(Tcl_Alloc(static_cast<size_t>(length) + 1));
	    std::memcpy(copy, word, static_cast<size_t>(length) + 1);
	    win->tagPtr[i] = copy;
	} else {
	    win->tagPtr[i] = const_cast<char *>(Zq_GetUid(word));
	}
    }
}

} // namespace

/* bind window ?pattern? ?command? */
int ZqBindCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    auto *mainWin = static_cast<Zq_Window *>(clientData);
    if (objc < 2 || objc > 4) {
	Tcl_WrongNumArgs(interp, 1, objv, "window ?pattern? ?command?");
	return TCL_ERROR;
    }
    void *object = BindObject(interp, mainWin, Tcl_GetString(objv[1]));
    if (object == nullptr) {
	return TCL_ERROR;
    }
    if (*static_cast<const char *>(object) != '.') {
	/* Loading the class's file runs scripts, which may destroy the application. */
	ZqScriptGuard guard(interp, mainWin);
	guard.LoadClass(static_cast<const char *>(object));
	if (!guard.Alive() || mainWin->mainPtr == nullptr) {
	    return ZqApplicationGoneError(interp, objv[0]);
	}
    }
    Zq_BindingTable table = mainWin->mainPtr->bindingTable;
    if (objc == 4) {
	const char *pattern = Tcl_GetString(objv[2]);
	const char *script = Tcl_GetString(objv[3]);
	if (script[0] == '\0') {
	    return Zq_DeleteBinding(interp, table, object, pattern);
	}
	bool append = script[0] == '+';
	if (Zq_CreateBinding(interp, table, object, pattern,
		    append ? script + 1 : script, append)
		== 0) {
	    return TCL_ERROR;
	}
	Tcl_ResetResult(interp);
	return TCL_OK;
    }
    if (objc == 3) {
	const char *script = Zq_GetBinding(interp, table, object, Tcl_GetString(objv[2]));
	Tcl_ResetResult(interp);
	if (script != nullptr) {
	    Tcl_SetObjResult(interp, Tcl_NewStringObj(script, -1));
	}
	return TCL_OK;
    }
    Zq_GetAllBindings(interp, table, object);
    return TCL_OK;
}

/* bindtags window ?taglist? */
int ZqBindtagsCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    auto *mainWin = static_cast<Zq_Window *>(clientData);
    if (objc < 2 || objc > 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "window ?taglist?");
	return TCL_ERROR;
    }
    Zq_Window *win = Zq_NameToWindow(interp, Tcl_GetString(objv[1]), mainWin);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    if (objc == 2) {
	Tcl_SetObjResult(interp, TagList(win));
	return TCL_OK;
    }
    ZqFreeBindingTags(win);
    Tcl_Size count = 0;
    Tcl_Obj **words = nullptr;
    if (Tcl_ListObjGetElements(interp, objv[2], &count, &words) != TCL_OK) {
	return TCL_ERROR;
    }
    if (count > 0) {
	SetTags(win, count, words);
    }
    // A class tag given here first brings its class bindings in. Loading
    // runs scripts, which may change the window's tags or destroy it: the
    // class tags are taken first (uids outlive windows).
    std::vector<const char *> classTags;
    for (Tcl_Size i = 0; i < win->numTags; i++) {
	auto *tag = static_cast<const char *>(win->tagPtr[i]);
	if (tag[0] != '.') {
	    classTags.push_back(tag);
	}
    }
    ZqScriptGuard guard(interp);
    for (const char *tag : classTags) {
	if (!guard.InterpAlive()) {
	    break;
	}
	guard.LoadClass(tag);
    }
    return TCL_OK;
}

extern "C" {

void ZqFreeBindingTags(Zq_Window *win)
{
    for (Tcl_Size i = 0; i < win->numTags; i++) {
	auto *tag = static_cast<char *>(win->tagPtr[i]);
	if (tag[0] == '.') {
	    Tcl_Free(tag);
	}
    }
    if (win->tagPtr != nullptr) {
	Tcl_Free(win->tagPtr);
    }
    win->tagPtr = nullptr;
    win->numTags = 0;
}

/*
 * Hands a window event to the application's bindings, with the window's
 * tags as the objects (path-name tags resolved to live windows).
 */
void ZqBindEventProc(Zq_Window *win, XEvent *eventPtr)
{
    ZqMainInfo *mainPtr = win->mainPtr;
    if (mainPtr == nullptr || mainPtr->bindingTable == nullptr) {
	return;
    }
    void *onStack[kTagsOnStack];
    std::vector<void *> onHeap;
    void **objects = onStack;
    Tcl_Size count = 0;
    if (win->numTags == 0) {
	count = static_cast<Tcl_Size>(DefaultTags(win, const_cast<const void **>(onStack)));
    } else {
	if (static_cast<size_t>(win->numTags) > kTagsOnStack) {
	    onHeap.resize(static_cast<size_t>(win->numTags));
	    objects = onHeap.data();
	}
	for (Tcl_Size i = 0; i < win->numTags; i++) {
	    auto *tag = static_cast<char *>(win->tagPtr[i]);
	    if (tag[0] == '.') {
		Tcl_HashEntry *entry = Tcl_FindHashEntry(&mainPtr->nameTable, tag);
		tag = entry ? static_cast<Zq_Window *>(Tcl_GetHashValue(entry))->pathName
			    : nullptr;
	    }
	    objects[i] = tag;
	}
	count = win->numTags;
    }
    Zq_BindEvent(mainPtr->bindingTable, eventPtr, win, count, objects);
}

/*
 * Parses a leading "-displayof window" pair: returns the words consumed
 * (0 or 2, the window updated) or -1 with the message set.
 */
Tcl_Size ZqGetDisplayOf(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[],
	Zq_Window **winPtrPtr)
{
    if (objc < 1) {
	return 0;
    }
    Tcl_Size length = 0;
    const char *word = Tcl_GetStringFromObj(objv[0], &length);
    if (length < 2 || std::strncmp(word, "-displayof", static_cast<size_t>(length)) != 0) {
	return 0;
    }
    if (objc < 2) {
	ZqSetError(interp, {"ZQ", "NO_VALUE", "DISPLAYOF"}, "value for \"-displayof\" missing");
	return -1;
    }
    Zq_Window *win = Zq_NameToWindow(interp, Tcl_GetString(objv[1]), *winPtrPtr);
    if (win == nullptr) {
	return -1;
    }
    *winPtrPtr = win;
    return 2;
}

} // extern "C"
