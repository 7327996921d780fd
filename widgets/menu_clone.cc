/*
 * menu_clone.cc --
 *
 *	Clones of menus (made by the script procedure zq::MenuDup and chained
 *	to their master), the per-interpreter table of names that menus,
 *	toplevels and cascades refer to, menubars of toplevels, and keeping
 *	entry options in step across the instances of one menu.
 */

#include "menu.h"

#include "frame.h"

#include "../core/bind.h"
#include "../core/errors.h"
#include "../core/script_guard.h"
#include "../core/obj_ref.h"
#include "../core/preserve.h"

#include <cstring>
#include <string>

namespace {

constexpr const char *kTableKey = "zqMenus";

void TableDeleted(void *clientData, Tcl_Interp *)
{
    auto *table = static_cast<Tcl_HashTable *>(clientData);
    Tcl_HashSearch search;
    for (Tcl_HashEntry *row = Tcl_FirstHashEntry(table, &search); row;
	    row = Tcl_NextHashEntry(&search)) {
	auto *refPtr = static_cast<ZqMenuReference *>(Tcl_GetHashValue(row));
	while (ZqTopLevelMenubarNode *node = refPtr->topLevelListPtr) {
	    refPtr->topLevelListPtr = node->nextPtr;
	    Tcl_Free(node);
	}
	if (refPtr->menuPtr) {
	    refPtr->menuPtr->menuRefPtr = nullptr;
	}
	for (ZqMenuEntry *mePtr = refPtr->parentEntryPtr; mePtr; mePtr = mePtr->nextCascadePtr) {
	    mePtr->childMenuRefPtr = nullptr;
	}
	Tcl_Free(refPtr);
    }
    Tcl_DeleteHashTable(table);
    Tcl_Free(table);
}

/* The interpreter's table of menu names, made on first use. */
Tcl_HashTable *MenuTable(Tcl_Interp *interp)
{
    auto *table = static_cast<Tcl_HashTable *>(Tcl_GetAssocData(interp, kTableKey, nullptr));
    if (table == nullptr) {
	table = static_cast<Tcl_HashTable *>(Tcl_Alloc(sizeof(Tcl_HashTable)));
	Tcl_InitHashTable(table, TCL_STRING_KEYS);
	Tcl_SetAssocData(interp, kTableKey, TableDeleted, table);
    }
    return table;
}

ZqMenu *MenuOfRow(ZqMenuReference *refPtr)
{
    return refPtr ? refPtr->menuPtr : nullptr;
}

/* Whether a window of that path exists in the interpreter's application. */
bool WindowExists(Tcl_Interp *interp, const char *path)
{
    Zq_Window *mainWin = Zq_MainWindow(interp);
    if (mainWin == nullptr) {
	return false;
    }
    Tcl_Obj *saved = Tcl_GetObjResult(interp);
    Tcl_IncrRefCount(saved);
    bool found = Zq_NameToWindow(nullptr, path, mainWin) != nullptr;
    Tcl_SetObjResult(interp, saved);
    Tcl_DecrRefCount(saved);
    return found;
}

/* Puts the master's path after the clone's own path in the clone's binding tags. */
void AddMasterTag(Tcl_Interp *interp, ZqMenu *clone, ZqMenu *master)
{
    Zq_Window *mainWin = Zq_MainWindow(interp);
    ZqObjRef cmd(Tcl_NewStringObj("bindtags", -1));
    ZqObjRef path(Zq_NewWindowObj(clone->win));
    Tcl_Obj *query[2] = {cmd.get(), path.get()};
    if (ZqBindtagsCmd(mainWin, interp, 2, query) != TCL_OK) {
	Tcl_ResetResult(interp);
	return;
    }
    ZqObjRef tags(Tcl_DuplicateObj(Tcl_GetObjResult(interp)));
    Tcl_Size n;
    Tcl_Obj **elems;
    Tcl_ListObjGetElements(nullptr, tags.get(), &n, &elems);
    for (Tcl_Size i = 0; i < n; i++) {
	if (std::strcmp(Tcl_GetString(elems[i]), Zq_PathName(clone->win)) == 0) {
	    Tcl_Obj *masterPath = Zq_NewWindowObj(master->win);
	    Tcl_ListObjReplace(nullptr, tags.get(), i + 1, 0, 1, &masterPath);
	    break;
	}
    }
    Tcl_Obj *set[3] = {cmd.get(), path.get(), tags.get()};
    ZqBindtagsCmd(mainWin, interp, 3, set);
    Tcl_ResetResult(interp);
}

/*
 * Clones the submenus of the source's cascades for the new clone, depth
 * first. Each cloning runs ::zq::MenuDup, which may destroy the clone or
 * take entries out of it: the clone is held, and the cascades stop once
 * it went (the source is held by the caller).
 */
void CloneCascades(Tcl_Interp *interp, ZqMenu *source, ZqMenu *clone)
{
    ZqPreserved keepClone(clone);
    for (Tcl_Size i = 0; i < source->numEntries && i < clone->numEntries; i++) {
	ZqMenuEntry *mePtr = source->entries[i];
	ZqMenu *child = mePtr->kind == ZQ_MENU_CASCADE ? MenuOfRow(mePtr->childMenuRefPtr)
						       : nullptr;
	if (child == nullptr || clone->win == nullptr) {
	    continue;
	}
	ZqObjRef clonePath(Zq_NewWindowObj(clone->win));
	ZqObjRef name(ZqMakeCloneName(interp, clonePath.get(), child));
	if (ZqCloneMenu(child, name.get(), nullptr) != TCL_OK) {
	    Tcl_ResetResult(interp);
	    continue;
	}
	if (clone->win == nullptr || i >= clone->numEntries) {
	    return;
	}
	ZqObjRef option(Tcl_NewStringObj("-menu", -1));
	Tcl_Obj *words[2] = {option.get(), name.get()};
	ZqApplyEntryOptions(clone->entries[i], 2, words);
    }
}

/* The upward test of ZqCascadeReachesMenu, with a depth guard. */
bool Reaches(Tcl_Interp *interp, const char *name, const char *target, int depth)
{
    ZqMenuReference *refPtr = ZqFindMenuReference(interp, name);
    if (refPtr == nullptr || depth > 200) {
	return false;
    }
    if (ZqMenu *m = refPtr->menuPtr; m && m->win) {
	if (std::strcmp(Zq_PathName(m->win), target) == 0) {
	    return true;
	}
	ZqMenu *master = m->masterMenuPtr;
	if (master != m && master->win && std::strcmp(Zq_PathName(master->win), target) == 0) {
	    return true;
	}
    }
    for (ZqMenuEntry *mePtr = refPtr->parentEntryPtr; mePtr; mePtr = mePtr->nextCascadePtr) {
	const char *menuName = mePtr->namePtr ? Tcl_GetString(mePtr->namePtr) : nullptr;
	if (menuName && std::strcmp(menuName, name) != 0
		&& Reaches(interp, menuName, target, depth + 1)) {
	    return true;
	}
	ZqMenu *owner = mePtr->menuPtr;
	if (owner->win && std::strcmp(Zq_PathName(owner->win), name) != 0
		&& Reaches(interp, Zq_PathName(owner->win), target, depth + 1)) {
	    return true;
	}
	ZqMenu *master = owner->masterMenuPtr;
	if (master != owner && master->win && std::strcmp(Zq_PathName(master->win), name) != 0
		&& Reaches(interp, Zq_PathName(master->win), target, depth + 1)) {
	    return true;
	}
    }
    return false;
}

bool SameName(Tcl_Obj *a, Tcl_Obj *b)
{
    if (a == nullptr || b == nullptr) {
	return a == b;
    }
    return std::strcmp(Tcl_GetString(a), Tcl_GetString(b)) == 0;
}

/*
 * Applies the words to a clone's entry, re-cloning its submenu when it
 * changed. The old submenu's <Destroy> bindings and the entry's traces may
 * delete the entry (held here, and then left alone) or change the menus:
 * the new submenu is looked up only after them. The caller holds the clone.
 */
int ConfigureCloneEntry(ZqMenu *clone, Tcl_Size index, bool submenuChanged, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (index >= clone->numEntries) {
	return TCL_OK;
    }
    ZqMenuEntry *mePtr = clone->entries[index];
    ZqPreserved keepEntry(mePtr);
    if (submenuChanged) {
	if (ZqMenu *old = MenuOfRow(mePtr->childMenuRefPtr)) {
	    ZqDestroyMenuTree(old);
	}
    }
    if (ZqApplyEntryOptions(mePtr, objc, objv) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_Interp *interp = clone->interp;
    if (!submenuChanged || (mePtr->entryFlags & ZQ_MENU_ENTRY_DELETED)
	    || mePtr->namePtr == nullptr || clone->win == nullptr) {
	return TCL_OK;
    }
    ZqMenu *child = MenuOfRow(ZqFindMenuReference(interp, Tcl_GetString(mePtr->namePtr)));
    if (child == nullptr) {
	return TCL_OK;
    }
    ZqObjRef clonePath(Zq_NewWindowObj(clone->win));
    ZqObjRef name(ZqMakeCloneName(interp, clonePath.get(), child));
    ZqObjRef normal(Tcl_NewStringObj("normal", -1));
    if (ZqCloneMenu(child, name.get(), normal.get()) != TCL_OK) {
	Tcl_ResetResult(interp);
	return TCL_OK;
    }
    ZqObjRef option(Tcl_NewStringObj("-menu", -1));
    Tcl_Obj *words[2] = {option.get(), name.get()};
    return ZqApplyEntryOptions(mePtr, 2, words);
}

/*
 * Destroys the menubar clone serving a toplevel for the menu of a name, and
 * its node. The clone's <Destroy> bindings may destroy the menu, freeing
 * the reference: it is looked up again after them.
 */
void DetachMenubar(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *oldName)
{
    ZqMenuReference *refPtr = ZqFindMenuReference(interp, Tcl_GetString(oldName));
    if (refPtr == nullptr) {
	return;
    }
    if (refPtr->menuPtr) {
	for (ZqMenu *m = refPtr->menuPtr->masterMenuPtr; m; m = m->nextInstancePtr) {
	    if (m->menuType == ZQ_MENUBAR && m->parentTopLevelPtr == win) {
		ZqDestroyMenuTree(m);
		break;
	    }
	}
	refPtr = ZqFindMenuReference(interp, Tcl_GetString(oldName));
	if (refPtr == nullptr) {
	    return;
	}
    }
    for (ZqTopLevelMenubarNode **link = &refPtr->topLevelListPtr; *link;
	    link = &(*link)->nextPtr) {
	if ((*link)->win == win) {
	    ZqTopLevelMenubarNode *node = *link;
	    *link = node->nextPtr;
	    Tcl_Free(node);
	    ZqFreeMenuReferenceIfEmpty(refPtr);
	    break;
	}
    }
}

/*
 * Links the toplevel to the reference row of the menu name, unless it is
 * linked already or no longer names that menu (a binding run while its
 * menubar was installed may have changed -menu or begun destroying it):
 * a node must not outlive its toplevel.
 */
bool ToplevelNamesMenu(Zq_Window *win, Tcl_Obj *menuName)
{
    Tcl_Obj *current = ZqToplevelMenuName(win);
    return current != nullptr && SameName(current, menuName);
}

void LinkToplevel(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *menuName)
{
    if (!ToplevelNamesMenu(win, menuName)) {
	return;
    }
    ZqMenuReference *refPtr = ZqCreateMenuReference(interp, Tcl_GetString(menuName));
    for (ZqTopLevelMenubarNode *node = refPtr->topLevelListPtr; node; node = node->nextPtr) {
	if (node->win == win) {
	    return;
	}
    }
    auto *node = static_cast<ZqTopLevelMenubarNode *>(Tcl_Alloc(sizeof(ZqTopLevelMenubarNode)));
    node->win = win;
    node->nextPtr = refPtr->topLevelListPtr;
    refPtr->topLevelListPtr = node;
}

/*
 * Makes the menubar clone of the named menu for a toplevel and installs it,
 * when the toplevel still names that menu. Cloning runs ::zq::MenuDup, which may destroy the toplevel: it is held,
 * and a toplevel that went gets no menubar.
 */
void AttachMenubar(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *menuName)
{
    /* Scripts run since the caller read -menu may have changed it. */
    if (!ToplevelNamesMenu(win, menuName)) {
	return;
    }
    ZqPreserved keepWin(win);
    ZqMenuReference *refPtr = ZqCreateMenuReference(interp, Tcl_GetString(menuName));
    Zq_Window *bar = nullptr;
    if (ZqMenu *menuPtr = refPtr->menuPtr) {
	ZqObjRef path(Zq_NewWindowObj(win));
	ZqObjRef cloneName(ZqMakeCloneName(interp, path.get(), menuPtr));
	ZqObjRef type(Tcl_NewStringObj("menubar", -1));
	if (ZqCloneMenu(menuPtr, cloneName.get(), type.get()) == TCL_OK) {
	    ZqMenu *clone = MenuOfRow(ZqFindMenuReference(interp,
		    Tcl_GetString(cloneName.get())));
	    if (clone && clone->win && !Zq_IsTopLevel(clone->win)
		    && Zq_ScreenNumber(clone->win) == Zq_ScreenNumber(win)) {
		/* The entries' variable traces may destroy the clone: held. */
		ZqPreserved keepClone(clone);
		clone->parentTopLevelPtr = win;
		ZqObjRef option(Tcl_NewStringObj("-cursor", -1));
		ZqObjRef empty(Tcl_NewObj());
		Tcl_Obj *words[2] = {option.get(), empty.get()};
		ZqConfigureMenuInstances(interp, clone, 2, words);
		bar = clone->win;
	    }
	}
	Tcl_ResetResult(interp);
	if ((win->flags & ZQ_ALREADY_DEAD) || Tcl_InterpDeleted(interp)) {
	    return;
	}
    }
    ZqUnixSetMenubar(win, bar);
    /*
     * The menubar's <Configure> and <Map> bindings may destroy the menu,
     * freeing its reference, or the toplevel, or change its -menu: the
     * node is linked only to a live toplevel still naming the menu.
     */
    if ((win->flags & ZQ_ALREADY_DEAD) || Tcl_InterpDeleted(interp)) {
	return;
    }
    LinkToplevel(interp, win, menuName);
}

} // namespace

extern "C" {

ZqMenuReference *ZqFindMenuReference(Tcl_Interp *interp, const char *name)
{
    Tcl_HashEntry *row = Tcl_FindHashEntry(MenuTable(interp), name);
    return row ? static_cast<ZqMenuReference *>(Tcl_GetHashValue(row)) : nullptr;
}

ZqMenuReference *ZqCreateMenuReference(Tcl_Interp *interp, const char *name)
{
    int isNew;
    Tcl_HashEntry *row = Tcl_CreateHashEntry(MenuTable(interp), name, &isNew);
    if (!isNew) {
	return static_cast<ZqMenuReference *>(Tcl_GetHashValue(row));
    }
    auto *refPtr = static_cast<ZqMenuReference *>(Tcl_Alloc(sizeof(ZqMenuReference)));
    std::memset(refPtr, 0, sizeof(ZqMenuReference));
    refPtr->hashEntryPtr = row;
    Tcl_SetHashValue(row, refPtr);
    return refPtr;
}

void ZqFreeMenuReferenceIfEmpty(ZqMenuReference *refPtr)
{
    if (refPtr->menuPtr == nullptr && refPtr->topLevelListPtr == nullptr
	    && refPtr->parentEntryPtr == nullptr) {
	Tcl_DeleteHashEntry(refPtr->hashEntryPtr);
	Tcl_Free(refPtr);
    }
}

void ZqDetachCascadeEntry(ZqMenuEntry *mePtr)
{
    ZqMenuReference *refPtr = mePtr->childMenuRefPtr;
    if (refPtr == nullptr) {
	return;
    }
    for (ZqMenuEntry **link = &refPtr->parentEntryPtr; *link; link = &(*link)->nextCascadePtr) {
	if (*link == mePtr) {
	    *link = mePtr->nextCascadePtr;
	    break;
	}
    }
    mePtr->nextCascadePtr = nullptr;
    mePtr->childMenuRefPtr = nullptr;
    ZqFreeMenuReferenceIfEmpty(refPtr);
}

Tcl_Obj *ZqMakeCloneName(Tcl_Interp *interp, Tcl_Obj *parentPath, ZqMenu *menuPtr)
{
    std::string base = Tcl_GetString(parentPath);
    if (base.empty() || base.back() != '.') {
	base += '.';
    }
    std::string tail = menuPtr->win ? Zq_PathName(menuPtr->win) : "";
    for (char &c : tail) {
	if (c == '.') {
	    c = '#';
	}
    }
    base += tail;
    std::string name = base;
    for (int n = 1; Tcl_FindCommand(interp, name.c_str(), nullptr, 0)
	    || WindowExists(interp, name.c_str());
	    n++) {
	name = base + std::to_string(n);
    }
    return Tcl_NewStringObj(name.c_str(), -1);
}

namespace {

/*
 * zq::MenuDup returned without making a usable clone: a window it made under
 * the new name goes away again, and the failure says what was asked.
 */
void RejectClone(Tcl_Interp *interp, ZqMenu *menuPtr, Tcl_Obj *newName,
	bool existedBefore)
{
    const char *name = Tcl_GetString(newName);
    Zq_Window *mainWin = Zq_MainWindow(interp);
    if (!existedBefore && mainWin != nullptr) {
	if (Zq_Window *made = Zq_NameToWindow(nullptr, name, mainWin);
		made != nullptr && made != menuPtr->win) {
	    Zq_DestroyWindow(made);
	}
    }
    ZqSetError(interp, {"ZQ", "MENU", "CLONE"},
	    "zq::MenuDup made no clone of \"%s\" named \"%s\"", menuPtr->win ? Zq_PathName(menuPtr->win) : "", name);
}

/*
 * Whether the menu, or its master, is gone or going: a clone made now
 * would join a chain whose teardown has passed it by, and outlive the
 * master it names.
 */
bool Going(const ZqMenu *menuPtr)
{
    for (const ZqMenu *m : {menuPtr, static_cast<const ZqMenu *>(menuPtr->masterMenuPtr)}) {
	if (m->win == nullptr || (m->win->flags & ZQ_ALREADY_DEAD)
		|| (m->menuFlags & ZQ_MENU_DELETION_PENDING)) {
	    return true;
	}
    }
    return false;
}

int GoingError(Tcl_Interp *interp, const ZqMenu *menuPtr)
{
    ZqSetError(interp, {"ZQ", "MENU", "DESTROYED"}, "can't clone menu \"%s\": it is being destroyed",
	    menuPtr->win ? Zq_PathName(menuPtr->win) : "");
    return TCL_ERROR;
}

} // namespace

int ZqCloneMenu(ZqMenu *menuPtr, Tcl_Obj *newName, Tcl_Obj *typePtr)
{
    Tcl_Interp *interp = menuPtr->interp;
    int type;
    if (typePtr && Tcl_GetIndexFromObj(interp, typePtr, zqMenuTypeNames, "menu type", 0, &type) != TCL_OK) {
	return TCL_ERROR;
    }
    if (Going(menuPtr)) {
	return GoingError(interp, menuPtr);
    }
    ZqPreserved keep(menuPtr);
    bool existedBefore = WindowExists(interp, Tcl_GetString(newName));
    // Fully qualified: a zq::MenuDup of the caller's namespace never makes the clone.
    ZqObjRef words[4] = {ZqObjRef(Tcl_NewStringObj("::zq::MenuDup", -1)),
	    ZqObjRef(Zq_NewWindowObj(menuPtr->win)), ZqObjRef(newName),
	    ZqObjRef(typePtr ? typePtr : Tcl_NewStringObj("normal", -1))};
    Tcl_Obj *objv[4] = {words[0].get(), words[1].get(), words[2].get(), words[3].get()};
    int code = ZqScriptGuard(interp).EvalWords(4, objv, 0);
    ZqMenu *clone = code == TCL_OK
	    ? MenuOfRow(ZqFindMenuReference(interp, Tcl_GetString(newName)))
	    : nullptr;
    if (code == TCL_OK && (clone == nullptr || clone == menuPtr || clone->win == nullptr || Going(menuPtr) || clone->numEntries != menuPtr->numEntries || clone->nextInstancePtr || clone->masterMenuPtr != clone)) {
	RejectClone(interp, menuPtr, newName, existedBefore);
	code = TCL_ERROR;
    }
    if (code == TCL_OK) {
	ZqMenu *master = menuPtr->masterMenuPtr;
	ZqMenu *after = menuPtr->nextInstancePtr == nullptr ? menuPtr : master;
	clone->nextInstancePtr = after->nextInstancePtr;
	after->nextInstancePtr = clone;
	clone->masterMenuPtr = master;
	AddMasterTag(interp, clone, master);
	CloneCascades(interp, menuPtr, clone);
	Tcl_ResetResult(interp);
    }
    return code;
}

int ZqCascadeReachesMenu(Tcl_Interp *interp, const char *name, const char *target)
{
    return Reaches(interp, name, target, 0);
}

void ZqDestroyMenuTree(ZqMenu *menuPtr)
{
    ZqPreserved keep(menuPtr);
    for (Tcl_Size i = 0; i < menuPtr->numEntries; i++) {
	ZqMenuEntry *mePtr = menuPtr->entries[i];
	if (mePtr->kind == ZQ_MENU_CASCADE) {
	    if (ZqMenu *child = MenuOfRow(mePtr->childMenuRefPtr); child && child != menuPtr) {
		ZqDestroyMenuTree(child);
	    }
	}
    }
    if (menuPtr->win) {
	Zq_DestroyWindow(menuPtr->win);
    }
}

static int EntryGoneError(Tcl_Interp *interp)
{
    ZqSetError(interp, {"ZQ", "MENU", "ENTRY_DELETED"},
	    "menu entry was deleted while it was configured");
    return TCL_ERROR;
}

int ZqConfigureEntryEverywhere(ZqMenu *menuPtr, Tcl_Size index, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    ZqMenu *master = menuPtr->masterMenuPtr;
    if (index >= master->numEntries) {
	return TCL_OK;
    }
    ZqMenuEntry *mePtr = master->entries[index];
    bool cascade = mePtr->kind == ZQ_MENU_CASCADE;
    ZqObjRef oldMenu(cascade ? mePtr->namePtr : nullptr);
    /* The entries' variable traces may destroy the menus or delete the entry. */
    ZqPreserved keepMaster(master), keepEntry(mePtr);
    if (ZqApplyEntryOptions(mePtr, objc, objv) != TCL_OK) {
	return TCL_ERROR;
    }
    if (master->win == nullptr || (mePtr->entryFlags & ZQ_MENU_ENTRY_DELETED)) {
	return EntryGoneError(menuPtr->interp);
    }
    bool changed = cascade && !SameName(oldMenu.get(), mePtr->namePtr);
    for (ZqMenu *clone = master->nextInstancePtr; clone; clone = clone->nextInstancePtr) {
	ZqPreserved keepClone(clone);
	/* Where the entry is now: the traces may have inserted or deleted entries. */
	if (ConfigureCloneEntry(clone, mePtr->index, changed, objc, objv) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (master->win == nullptr || clone->win == nullptr) {
	    return EntryGoneError(menuPtr->interp);
	}
    }
    return TCL_OK;
}

void Zq_SetWindowMenubar(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *oldMenuName,
	Tcl_Obj *menuName)
{
    if (interp == nullptr || win == nullptr) {
	return;
    }
    ZqObjRef holdOld(oldMenuName), holdNew(menuName);
    if (oldMenuName) {
	DetachMenubar(interp, win, oldMenuName);
    }
    if (menuName == nullptr || Tcl_GetString(menuName)[0] == '\0') {
	ZqUnixSetMenubar(win, nullptr);
    } else {
	AttachMenubar(interp, win, menuName);
    }
    Zq_SetMainMenubar(interp, win, menuName);
}

void Zq_SetMainMenubar(Tcl_Interp *, Zq_Window *, Tcl_Obj *)
{
}

void ZqpMenuNotifyToplevelCreate(Tcl_Interp *, const char *)
{
}

void ZqpInitializeMenuBindings(Tcl_Interp *, Zq_BindingTable)
{
}

} // extern "C"
