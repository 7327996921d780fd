/*
 * menu_cmd.cc --
 *
 *	The widget command of menu instances and the entry index forms:
 *	numbers and end forms, points, active/last/none, ids and label
 *	patterns. Entry changes reach every instance of the menu's chain.
 *
 *	Sections: entry indices; add, insert and delete; invoke; the
 *	subcommands; the command.
 */

#include "menu.h"

#include "../core/errors.h"
#include "../core/script_guard.h"
#include "../core/obj_ref.h"
#include "../core/preserve.h"
#include "../core/value_objs.h"
#include "../core/widget_command.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

/* ---- Entry indices ------------------------------------------------------- */

int BadIndex(Tcl_Interp *interp, Tcl_Obj *value)
{
    ZqSetError(interp, {"ZQ", "MENU", "INDEX"}, "bad menu entry index \"%s\"",
	    Tcl_GetString(value));
    return TCL_ERROR;
}

/* The right edge a point must lie left of: last-column entries reach the border. */
int RightEdge(const ZqMenu *menuPtr, const ZqMenuEntry *mePtr)
{
    if (!(mePtr->entryFlags & ZQ_ENTRY_LAST_COLUMN)) {
	return mePtr->x + mePtr->width;
    }
    Zq_Window *win = menuPtr->win;
    int width = Zq_IsMapped(win) ? Zq_Width(win) : Zq_ReqWidth(win);
    return width - ZqMenuPixels(menuPtr, menuPtr->borderWidthPtr);
}

/* "@x,y" or "@y": true with the hit entry (or -1); false when the numbers do not parse. */
bool ParsePoint(ZqMenu *menuPtr, const char *text, Tcl_Size *indexPtr)
{
    /* The widget command holds the menu. */
    if (!ZqMenuGeometryNow(menuPtr)) {
	*indexPtr = -1;
	return true;
    }
    int x = ZqMenuPixels(menuPtr, menuPtr->borderWidthPtr);
    int y;
    const char *comma = std::strchr(text + 1, ',');
    if (comma) {
	std::string xText(text + 1, comma - text - 1);
	if (Tcl_GetInt(nullptr, xText.c_str(), &x) != TCL_OK
		|| Tcl_GetInt(nullptr, comma + 1, &y) != TCL_OK) {
	    return false;
	}
    } else if (Tcl_GetInt(nullptr, text + 1, &y) != TCL_OK) {
	return false;
    }
    *indexPtr = -1;
    for (Tcl_Size i = 0; i < menuPtr->numEntries; i++) {
	const ZqMenuEntry *mePtr = menuPtr->entries[i];
	if (x >= mePtr->x && y >= mePtr->y && x < RightEdge(menuPtr, mePtr)
		&& y < mePtr->y + mePtr->height) {
	    *indexPtr = i;
	    break;
	}
    }
    return true;
}

/* ---- Add, insert and delete ------------------------------------------------ */

/*
 * The entries an add or insert made, one per instance, each held with its
 * menu. The entries' variable traces may insert or delete entries or
 * destroy instances meanwhile, so the new entries are known by themselves,
 * never by the index they were put at.
 */
class NewEntries {
public:
    NewEntries() = default;
    NewEntries(const NewEntries &) = delete;
    NewEntries &operator=(const NewEntries &) = delete;
    ~NewEntries()
    {
	for (const auto &[m, mePtr] : made_) {
	    Tcl_Release(mePtr);
	    Tcl_Release(m);
	}
    }
    void Add(ZqMenu *m, ZqMenuEntry *mePtr)
    {
	Tcl_Preserve(m);
	Tcl_Preserve(mePtr);
	made_.emplace_back(m, mePtr);
    }
    /* Takes the new entries still in their menus out again. */
    void RemoveAll() const
    {
	for (const auto &[m, mePtr] : made_) {
	    if (!(mePtr->entryFlags & ZQ_MENU_ENTRY_DELETED) && mePtr->index < m->numEntries
		    && m->entries[mePtr->index] == mePtr) {
		ZqRemoveEntryAt(m, mePtr->index);
	    }
	}
    }
    const std::vector<std::pair<ZqMenu *, ZqMenuEntry *>> &List() const { return made_; }

private:
    std::vector<std::pair<ZqMenu *, ZqMenuEntry *>> made_;
};

/* A fresh id for the instance: e001, e002, ... */
std::string NewEntryId(ZqMenu *menuPtr)
{
    char id[16];
    do {
	menuPtr->idCounter++;
	std::snprintf(id, sizeof(id), "e%03X", static_cast<unsigned>(menuPtr->idCounter));
    } while (Tcl_FindHashEntry(&menuPtr->entryTable, id));
    return id;
}

/* Names the entry by the id, unless another entry of its menu has that id. */
void RecordId(ZqMenuEntry *mePtr, const char *id)
{
    int isNew;
    Tcl_HashEntry *row = Tcl_CreateHashEntry(&mePtr->menuPtr->entryTable, id, &isNew);
    if (!isNew) {
	return;
    }
    Tcl_SetHashValue(row, mePtr);
    mePtr->entryPtr = row;
}

/* In instances other than the called one, a new cascade gets its own clone of the submenu. */
void CloneNewCascade(Tcl_Interp *interp, ZqMenu *m, ZqMenuEntry *mePtr)
{
    if (mePtr->kind != ZQ_MENU_CASCADE || mePtr->childMenuRefPtr == nullptr
	    || mePtr->childMenuRefPtr->menuPtr == nullptr || m->win == nullptr) {
	return;
    }
    ZqMenu *child = mePtr->childMenuRefPtr->menuPtr->masterMenuPtr;
    ZqObjRef path(Zq_NewWindowObj(m->win));
    ZqObjRef cloneName(ZqMakeCloneName(interp, path.get(), child));
    ZqObjRef normal(Tcl_NewStringObj("normal", -1));
    if (ZqCloneMenu(child, cloneName.get(), normal.get()) != TCL_OK) {
	/* The entry stays without a cascade menu in this instance. */
	Tcl_ResetResult(interp);
	return;
    }
    ZqObjRef option(Tcl_NewStringObj("-menu", -1));
    Tcl_Obj *words[2] = {option.get(), cloneName.get()};
    ZqApplyEntryOptions(mePtr, 2, words);
}

/*
 * Gives a new cascade entry of each other instance its own clone of the
 * submenu. Cloning runs ::zq::MenuDup, a script that may destroy
 * instances or delete entries: the caller holds all of them (they are
 * among its NewEntries), and the ones gone are passed.
 */
void CloneNewCascades(Tcl_Interp *interp,
	const std::vector<std::pair<ZqMenu *, ZqMenuEntry *>> &others)
{
    for (const auto &[m, mePtr] : others) {
	if (m->win != nullptr && !(mePtr->entryFlags & ZQ_MENU_ENTRY_DELETED)) {
	    CloneNewCascade(interp, m, mePtr);
	}
    }
}

int MenuChangedError(Tcl_Interp *interp)
{
    ZqSetError(interp, {"ZQ", "MENU", "ENTRY_DELETED"},
	    "menu entry was deleted while it was configured");
    return TCL_ERROR;
}

/*
 * Makes the new entry at the index of every instance and applies the words
 * to it. An entry whose words fail takes all the new entries out again; a
 * trace that deleted the entry or destroyed its menu ends the making.
 */
int MakeInEveryInstance(Tcl_Interp *interp, ZqMenu *masterPtr, Tcl_Size index, int kind,
	Tcl_Size objc, Tcl_Obj *const objv[], NewEntries &made)
{
    ZqPreserved keepMaster(masterPtr);
    for (ZqMenu *m = masterPtr; m; m = m->nextInstancePtr) {
	Tcl_Size at = index > m->numEntries ? m->numEntries : index;
	ZqMenuEntry *mePtr = ZqCreateMenuEntry(m, at, kind);
	if (mePtr == nullptr) {
	    Tcl_InterpState error = Tcl_SaveInterpState(interp, TCL_ERROR);
	    made.RemoveAll();
	    return Tcl_RestoreInterpState(interp, error);
	}
	made.Add(m, mePtr);
	/* The entry's variable traces may delete it, or destroy the menus. */
	int code = ZqApplyEntryOptions(mePtr, objc, objv);
	if (mePtr->entryFlags & ZQ_MENU_ENTRY_DELETED || masterPtr->win == nullptr
		|| m->win == nullptr) {
	    return code == TCL_OK ? MenuChangedError(interp) : code;
	}
	if (code != TCL_OK) {
	    Tcl_InterpState error = Tcl_SaveInterpState(interp, TCL_ERROR);
	    made.RemoveAll();
	    return Tcl_RestoreInterpState(interp, error);
	}
    }
    return TCL_OK;
}

int AddOrInsert(Tcl_Interp *interp, ZqMenu *menuPtr, Tcl_Obj *indexValue, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    Tcl_Size index = menuPtr->numEntries;
    if (indexValue) {
	if (ZqParseMenuEntryIndex(interp, menuPtr, indexValue, 1, &index) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (index < 0) {
	    return BadIndex(interp, indexValue);
	}
    }
    if (index == 0 && menuPtr->tearoff) {
	index = 1;
    }
    static const char *const typeNames[] = {
	    "cascade", "checkbutton", "command", "radiobutton", "separator", nullptr};
    int kind;
    if (Tcl_GetIndexFromObjStruct(interp, objv[0], typeNames, sizeof(char *), "menu entry type",
		0, &kind)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    std::string id;
    Tcl_Size first = 1;
    if (objc % 2 == 0) {
	id = Tcl_GetString(objv[1]);
	if (Tcl_FindHashEntry(&menuPtr->entryTable, id.c_str())) {
	    ZqSetError(interp, {"ZQ", "MENU", "ENTRY_EXISTS"}, "entry \"%s\" already exists",
		    id.c_str());
	    return TCL_ERROR;
	}
	first = 2;
    }
    NewEntries made;
    int code = MakeInEveryInstance(interp, menuPtr->masterMenuPtr, index, kind, objc - first,
	    objv + first, made);
    if (code != TCL_OK) {
	return code;
    }
    /* The traces may have given the id asked for to an entry of their own. */
    if (!id.empty() && Tcl_FindHashEntry(&menuPtr->entryTable, id.c_str())) {
	made.RemoveAll();
	ZqSetError(interp, {"ZQ", "MENU", "ENTRY_EXISTS"}, "entry \"%s\" already exists",
		id.c_str());
	return TCL_ERROR;
    }
    if (id.empty()) {
	id = NewEntryId(menuPtr);
    }
    std::vector<std::pair<ZqMenu *, ZqMenuEntry *>> others;
    for (const auto &[m, mePtr] : made.List()) {
	if (mePtr->entryFlags & ZQ_MENU_ENTRY_DELETED) {
	    continue;
	}
	RecordId(mePtr, id.c_str());
	if (m != menuPtr) {
	    others.emplace_back(m, mePtr);
	}
    }
    CloneNewCascades(interp, others);
    Tcl_SetObjResult(interp, Tcl_NewStringObj(id.c_str(), -1));
    return TCL_OK;
}

/*
 * Deletes the entries first to last of every instance of the chain. A
 * clone's cascade entry takes its submenu's clone down, whose <Destroy>
 * bindings may delete entries or take down any menu of the chain: each
 * menu is held, and looked at again after each entry.
 */
void DeleteEntries(ZqMenu *menuPtr, Tcl_Size first, Tcl_Size last)
{
    std::vector<ZqMenu *> chain;
    for (ZqMenu *m = menuPtr->masterMenuPtr; m; m = m->nextInstancePtr) {
	Tcl_Preserve(m);
	chain.push_back(m);
    }
    for (ZqMenu *m : chain) {
	Tcl_Size top = last < m->numEntries ? last : m->numEntries - 1;
	for (Tcl_Size i = top; i >= first && !(m->menuFlags & ZQ_MENU_DELETION_PENDING); i--) {
	    if (i >= m->numEntries) {
		continue;
	    }
	    ZqMenuEntry *mePtr = m->entries[i];
	    if (mePtr->entryPtr) {
		Tcl_DeleteHashEntry(mePtr->entryPtr);
		mePtr->entryPtr = nullptr;
	    }
	    ZqRemoveEntryAt(m, i);
	}
	if (!(m->menuFlags & ZQ_MENU_DELETION_PENDING)) {
	    ZqScheduleMenuGeometry(m);
	}
    }
    for (ZqMenu *m : chain) {
	Tcl_Release(m);
    }
}

int DeleteSubcommand(Tcl_Interp *interp, ZqMenu *menuPtr, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Tcl_Size first;
    Tcl_WideInt number;
    const char *text = Tcl_GetString(objv[2]);
    if (text[0] >= '0' && text[0] <= '9'
	    && Tcl_GetWideIntFromObj(nullptr, objv[2], &number) == TCL_OK) {
	if (number >= menuPtr->numEntries) {
	    return TCL_OK;
	}
	first = static_cast<Tcl_Size>(number);
    } else if (ZqParseMenuEntryIndex(interp, menuPtr, objv[2], 0, &first) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_Size last = first;
    if (objc == 4 && ZqParseMenuEntryIndex(interp, menuPtr, objv[3], 0, &last) != TCL_OK) {
	return TCL_ERROR;
    }
    if (first == 0 && menuPtr->tearoff) {
	/* The tear-off entry stays; a lone index 0 means the entry after it. */
	first = 1;
	if (objc == 3) {
	    last = 1;
	}
    }
    if (first >= 0 && first <= last) {
	DeleteEntries(menuPtr, first, last);
    }
    return TCL_OK;
}

/* ---- The subcommands ------------------------------------------------------ */

int GetIndex(Tcl_Interp *interp, ZqMenu *menuPtr, Tcl_Obj *value, Tcl_Size *indexPtr)
{
    return ZqParseMenuEntryIndex(interp, menuPtr, value, 0, indexPtr);
}

int ActivateSub(ZqMenu *menuPtr, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const objv[])
{
    Tcl_Size index;
    if (GetIndex(interp, menuPtr, objv[2], &index) != TCL_OK) {
	return TCL_ERROR;
    }
    if (index == menuPtr->active) {
	return TCL_OK;
    }
    if (index >= 0 && (menuPtr->entries[index]->kind == ZQ_MENU_SEPARATOR || menuPtr->entries[index]->state == ZQ_ENTRY_DISABLED)) {
	index = -1;
    }
    return ZqSetActiveMenuEntry(menuPtr, index);
}

int AddSub(ZqMenu *menuPtr, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    return AddOrInsert(interp, menuPtr, nullptr, objc - 2, objv + 2);
}

int InsertSub(ZqMenu *menuPtr, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    return AddOrInsert(interp, menuPtr, objv[2], objc - 3, objv + 3);
}

int CgetSub(ZqMenu *menuPtr, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const objv[])
{
    return ZqOptionValueResult(interp, menuPtr, ZqMenuOptionTable(), objv[2], menuPtr->win);
}

int ConfigureSub(ZqMenu *menuPtr, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc > 3) {
	return ZqConfigureMenuInstances(interp, menuPtr, objc - 2, objv + 2);
    }
    return ZqOptionInfoResult(interp, menuPtr, ZqMenuOptionTable(),
	    objc == 3 ? objv[2] : nullptr, menuPtr->win);
}

int CloneSub(ZqMenu *menuPtr, Tcl_Interp *, Tcl_Size objc, Tcl_Obj *const objv[])
{
    return ZqCloneMenu(menuPtr, objv[2], objc == 4 ? objv[3] : nullptr);
}

int DeleteSub(ZqMenu *menuPtr, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    return DeleteSubcommand(interp, menuPtr, objc, objv);
}

int EntrycgetSub(ZqMenu *menuPtr, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const objv[])
{
    Tcl_Size index;
    if (GetIndex(interp, menuPtr, objv[2], &index) != TCL_OK) {
	return TCL_ERROR;
    }
    if (index < 0) {
	return TCL_OK;
    }
    ZqMenuEntry *mePtr = menuPtr->entries[index];
    ZqPreserved keep(mePtr);
    return ZqOptionValueResult(interp, mePtr, mePtr->optionTable, objv[3], menuPtr->win);
}

int EntryconfigureSub(ZqMenu *menuPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    Tcl_Size index;
    if (GetIndex(interp, menuPtr, objv[2], &index) != TCL_OK) {
	return TCL_ERROR;
    }
    if (index < 0) {
	return TCL_OK;
    }
    ZqMenuEntry *mePtr = menuPtr->entries[index];
    ZqPreserved keep(mePtr);
    if (objc <= 4) {
	return ZqOptionInfoResult(interp, mePtr, mePtr->optionTable,
		objc == 4 ? objv[3] : nullptr, menuPtr->win);
    }
    return ZqConfigureEntryEverywhere(menuPtr, index, objc - 3, objv + 3);
}

int IdSub(ZqMenu *menuPtr, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const objv[])
{
    Tcl_Size index;
    if (GetIndex(interp, menuPtr, objv[2], &index) != TCL_OK) {
	return TCL_ERROR;
    }
    if (index >= 0 && menuPtr->entries[index]->entryPtr) {
	Tcl_HashEntry *row = menuPtr->entries[index]->entryPtr;
	Tcl_SetObjResult(interp, Tcl_NewStringObj(static_cast<const char *>(Tcl_GetHashKey(&menuPtr->entryTable, row)), -1));
    }
    return TCL_OK;
}

int IndexSub(ZqMenu *menuPtr, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const objv[])
{
    Tcl_Size index;
    if (GetIndex(interp, menuPtr, objv[2], &index) != TCL_OK) {
	return TCL_ERROR;
    }
    if (index >= 0) {
	Tcl_SetObjResult(interp, Tcl_NewWideIntObj(index));
    }
    return TCL_OK;
}

int InvokeSub(ZqMenu *menuPtr, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const objv[])
{
    Tcl_Size index;
    if (GetIndex(interp, menuPtr, objv[2], &index) != TCL_OK) {
	return TCL_ERROR;
    }
    return ZqInvokeMenuEntry(interp, menuPtr, index);
}

int PostSub(ZqMenu *menuPtr, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    int x, y;
    Tcl_Size index = -1;
    if (Tcl_GetIntFromObj(interp, objv[2], &x) != TCL_OK
	    || Tcl_GetIntFromObj(interp, objv[3], &y) != TCL_OK
	    || (objc == 5 && GetIndex(interp, menuPtr, objv[4], &index) != TCL_OK)) {
	return TCL_ERROR;
    }
    if (menuPtr->menuType == ZQ_MENUBAR) {
	Tcl_AppendResult(interp, "a menubar menu cannot be posted", nullptr);
	return TCL_ERROR;
    }
    return ZqpPostMenu(interp, menuPtr, x, y, index);
}

int PostcascadeSub(ZqMenu *menuPtr, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const objv[])
{
    Tcl_Size index;
    if (GetIndex(interp, menuPtr, objv[2], &index) != TCL_OK) {
	return TCL_ERROR;
    }
    ZqMenuEntry *mePtr = index >= 0 && menuPtr->entries[index]->kind == ZQ_MENU_CASCADE
	    ? menuPtr->entries[index]
	    : nullptr;
    return ZqPostCascadeOf(interp, menuPtr, mePtr);
}

int TypeSub(ZqMenu *menuPtr, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const objv[])
{
    Tcl_Size index;
    if (GetIndex(interp, menuPtr, objv[2], &index) != TCL_OK) {
	return TCL_ERROR;
    }
    if (index >= 0) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj(zqMenuEntryKindNames[menuPtr->entries[index]->kind], -1));
    }
    return TCL_OK;
}

int UnpostSub(ZqMenu *menuPtr, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    if (menuPtr->win) {
	Zq_UnmapWindow(menuPtr->win);
    }
    return ZqPostCascadeOf(interp, menuPtr, nullptr);
}

int PositionSub(Tcl_Interp *interp, ZqMenu *menuPtr, Tcl_Obj *value, bool wantX)
{
    /* A menu its layout's scripts destroyed has no entry left to place. */
    if (!ZqMenuGeometryNow(menuPtr)) {
	Tcl_SetObjResult(interp, Tcl_NewIntObj(0));
	return TCL_OK;
    }
    Tcl_Size index;
    if (GetIndex(interp, menuPtr, value, &index) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_ResetResult(interp);
    int position = 0;
    if (index >= 0) {
	position = wantX ? menuPtr->entries[index]->x : menuPtr->entries[index]->y;
    }
    Tcl_SetObjResult(interp, Tcl_NewIntObj(position));
    return TCL_OK;
}

int XpositionSub(ZqMenu *menuPtr, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const objv[])
{
    return PositionSub(interp, menuPtr, objv[2], true);
}

int YpositionSub(ZqMenu *menuPtr, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const objv[])
{
    return PositionSub(interp, menuPtr, objv[2], false);
}

const ZqSubcommandRow<ZqMenu> subcommands[] = {
	{"activate", ActivateSub, 3, 3, "index"},
	{"add", AddSub, 3, -1, "type ?-option value ...?"},
	{"cget", CgetSub, 3, 3, "option"},
	{"clone", CloneSub, 3, 4, "newMenuName ?menuType?"},
	{"configure", ConfigureSub, 2, -1, nullptr},
	{"delete", DeleteSub, 3, 4, "first ?last?"},
	{"entrycget", EntrycgetSub, 4, 4, "index option"},
	{"entryconfigure", EntryconfigureSub, 3, -1, "index ?-option value ...?"},
	{"id", IdSub, 3, 3, "index"},
	{"index", IndexSub, 3, 3, "string"},
	{"insert", InsertSub, 4, -1, "index type ?-option value ...?"},
	{"invoke", InvokeSub, 3, 3, "index"},
	{"post", PostSub, 4, 5, "x y ?index?"},
	{"postcascade", PostcascadeSub, 3, 3, "index"},
	{"type", TypeSub, 3, 3, "index"},
	{"unpost", UnpostSub, 2, 2, nullptr},
	{"xposition", XpositionSub, 3, 3, "index"},
	{"yposition", YpositionSub, 3, 3, "index"},
	{nullptr, nullptr},
};

} // namespace

extern "C" {

int ZqParseMenuEntryIndex(Tcl_Interp *interp, ZqMenu *menuPtr, Tcl_Obj *value, int lastOK,
	Tcl_Size *indexPtr)
{
    Tcl_Size n = menuPtr->numEntries;
    Tcl_Size last = lastOK ? n : n - 1;
    const char *text = Tcl_GetString(value);
    Tcl_WideInt number;
    if (ZqGetIntForIndex(value, n - 1, lastOK ? 1 : 0, &number) == TCL_OK) {
	if (number >= 0) {
	    *indexPtr = number >= n ? last : static_cast<Tcl_Size>(number);
	    return TCL_OK;
	}
	if (text[0] != '-') {
	    *indexPtr = -1;
	    return TCL_OK;
	}
    }
    if (text[0] == '@') {
	if (ParsePoint(menuPtr, text, indexPtr)) {
	    return TCL_OK;
	}
	Tcl_ResetResult(interp);
    } else if (std::strcmp(text, "active") == 0) {
	*indexPtr = menuPtr->active;
	return TCL_OK;
    } else if (std::strcmp(text, "last") == 0) {
	*indexPtr = last;
	return TCL_OK;
    } else if (std::strcmp(text, "none") == 0 || text[0] == '\0') {
	*indexPtr = -1;
	return TCL_OK;
    }
    if (Tcl_HashEntry *row = Tcl_FindHashEntry(&menuPtr->entryTable, text)) {
	*indexPtr = static_cast<ZqMenuEntry *>(Tcl_GetHashValue(row))->index;
	return TCL_OK;
    }
    for (Tcl_Size i = 0; i < n; i++) {
	Tcl_Obj *label = menuPtr->entries[i]->labelPtr;
	if (label && Tcl_StringCaseMatch(Tcl_GetString(label), text, 0)) {
	    *indexPtr = i;
	    return TCL_OK;
	}
    }
    return BadIndex(interp, value);
}

int ZqInvokeMenuEntry(Tcl_Interp *interp, ZqMenu *menuPtr, Tcl_Size index)
{
    if (index < 0 || index >= menuPtr->numEntries) {
	return TCL_OK;
    }
    ZqMenuEntry *mePtr = menuPtr->entries[index];
    if (mePtr->state == ZQ_ENTRY_DISABLED) {
	return TCL_OK;
    }
    ZqScriptGuard guard(interp, nullptr, mePtr);
    ZqObjRef command(mePtr->commandPtr);
    ZqObjRef name(mePtr->kind == ZQ_MENU_CHECKBUTTON || mePtr->kind == ZQ_MENU_RADIOBUTTON
		    ? mePtr->namePtr
		    : nullptr);
    int code = TCL_OK;
    if (mePtr->kind == ZQ_MENU_TEAROFF && menuPtr->win) {
	/* The path goes in as one word: a path name is never parsed as script. */
	ZqObjRef procName(Tcl_NewStringObj("::zq::TearOffMenu", -1));
	ZqObjRef path(Zq_NewWindowObj(menuPtr->win));
	Tcl_Obj *words[2] = {procName.get(), path.get()};
	code = guard.EvalWords(2, words);
    } else if (name.get()) {
	Tcl_Obj *value = mePtr->onValuePtr;
	if (mePtr->kind == ZQ_MENU_CHECKBUTTON && (mePtr->entryFlags & ZQ_ENTRY_SELECTED)) {
	    value = mePtr->offValuePtr;
	}
	if (guard.SetVar(name.get(), nullptr, value ? value : Tcl_NewObj(),
		    TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG)
		== nullptr) {
	    code = TCL_ERROR;
	}
    }
    if (code == TCL_OK && command.get() && menuPtr->numEntries > 0) {
	code = guard.Eval(command.get());
    }
    return code;
}

int ZqMenuWidgetCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    return ZqWidgetCommand(static_cast<ZqMenu *>(clientData), interp, objc, objv, subcommands);
}

} // extern "C"
