/*
 * attrib_table.cc --
 *
 *	zq attribtable: commands that keep a dictionary of attributes per
 *	window. A window's record goes when the window is destroyed or
 *	cleared, and every record goes with the command.
 */

#include "views.h"

#include "errors.h"
#include "obj_ref.h"
#include "record_command.h"

#include <cstring>

namespace {

/* One window's attributes in one table. */
struct AttribRecord {
    // Also the hash key: the table is keyed by the window's address, so a record that outlived its
    // window could be taken for that of a later window at the same address.
    Zq_Window *win;
    // Kept here because the event handler is given only the record and must find its entry from
    // it.
    Tcl_HashTable *table;
    Tcl_Obj *dict; /* one reference held */
};

void AttribEventProc(void *clientData, XEvent *eventPtr);

/* Removes a record: its event handler, its dictionary and its entry. */
void FreeRecord(AttribRecord *rec, Tcl_HashEntry *entry)
{
    // The mask, procedure and client data must match those SetProc registered. The handler goes
    // first, as it would otherwise be left holding a pointer to the deleted record.
    Zq_DeleteEventHandler(rec->win, StructureNotifyMask, AttribEventProc, rec);
    Tcl_DecrRefCount(rec->dict);
    Tcl_DeleteHashEntry(entry);
    delete rec;
}

void AttribEventProc(void *clientData, XEvent *eventPtr)
{
    // StructureNotifyMask also brings events such as map and configure, which leave the record
    // alone.
    if (eventPtr->type != DestroyNotify) {
	return;
    }
    auto *rec = static_cast<AttribRecord *>(clientData);
    Tcl_HashEntry *entry = Tcl_FindHashEntry(rec->table, rec->win);
    if (entry != nullptr) {
	FreeRecord(rec, entry);
    }
}

void DeleteTableProc(void *clientData)
{
    auto *table = static_cast<Tcl_HashTable *>(clientData);
    Tcl_HashSearch search;
    Tcl_HashEntry *entry;
    // Each pass starts a new search, since FreeRecord has just deleted the entry found. All
    // records must go before the table does, because their handlers point to it.
    while ((entry = Tcl_FirstHashEntry(table, &search)) != nullptr) {
	FreeRecord(static_cast<AttribRecord *>(Tcl_GetHashValue(entry)), entry);
    }
    Tcl_DeleteHashTable(table);
    delete table;
}

AttribRecord *FindRecord(Tcl_HashTable *table, Zq_Window *win)
{
    Tcl_HashEntry *entry = Tcl_FindHashEntry(table, win);
    return entry ? static_cast<AttribRecord *>(Tcl_GetHashValue(entry)) : nullptr;
}

/* The record's dictionary, unshared so that it may be changed. */
Tcl_Obj *UnsharedDict(AttribRecord *rec)
{
    // GetProc hands out the dictionary itself as a result, so a script may still hold it. After
    // "set d [t get .w]", a later "t set .w a 2" changes a fresh copy and d keeps its old value.
    // Tcl also panics when a shared dictionary is modified.
    if (Tcl_IsShared(rec->dict)) {
	Tcl_Obj *copy = Tcl_DuplicateObj(rec->dict);
	Tcl_IncrRefCount(copy);
	Tcl_DecrRefCount(rec->dict);
	rec->dict = copy;
    }
    return rec->dict;
}

bool DictEmpty(Tcl_Obj *dict)
{
    Tcl_Size size = 0;
    Tcl_DictObjSize(nullptr, dict, &size);
    return size == 0;
}

// The arguments of one call, built on the dispatcher's stack; nothing in it outlives the call.
struct TableCall {
    Tcl_Interp *interp;
    Tcl_HashTable *table;
    Tcl_Size objc;
    Tcl_Obj *const *objv;
    Zq_Window *win; /* the window named by objv[2], when any */
};

int SetProc(TableCall &c)
{
    Tcl_HashEntry *entry;
    int isNew = 0;
    entry = Tcl_CreateHashEntry(c.table, c.win, &isNew);
    // The first set for a window makes its record and registers the handler, once per record;
    // later calls reuse both.
    if (isNew) {
	auto *rec = new AttribRecord{c.win, c.table, Tcl_NewDictObj()};
	Tcl_IncrRefCount(rec->dict);
	Tcl_SetHashValue(entry, rec);
	Zq_CreateEventHandler(c.win, StructureNotifyMask, AttribEventProc, rec);
    }
    Tcl_Obj *dict = UnsharedDict(static_cast<AttribRecord *>(Tcl_GetHashValue(entry)));
    // Words 0 to 2 are the table, the subcommand and the window. WordCountFits has already refused
    // an unpaired name. When a name is repeated, the last value wins.
    for (Tcl_Size i = 3; i + 1 < c.objc; i += 2) {
	Tcl_DictObjPut(nullptr, dict, c.objv[i], c.objv[i + 1]);
    }
    Tcl_ResetResult(c.interp);
    return TCL_OK;
}

int GetProc(TableCall &c)
{
    AttribRecord *rec = FindRecord(c.table, c.win);
    if (c.objc == 3) {
	Tcl_SetObjResult(c.interp, rec ? rec->dict : Tcl_NewObj());
	return TCL_OK;
    }
    Tcl_Obj *value = nullptr;
    if (rec != nullptr) {
	Tcl_DictObjGet(nullptr, rec->dict, c.objv[3], &value);
    }
    // Reached when the window has no record or the record lacks the name. Five words mean that a
    // default was given; otherwise the result is empty, not an error.
    if (value == nullptr) {
	value = c.objc == 5 ? c.objv[4] : Tcl_NewObj();
    }
    Tcl_SetObjResult(c.interp, value);
    return TCL_OK;
}

int UnsetProc(TableCall &c)
{
    // Unsetting an unknown name, or any name of a window without a record, does nothing. A record
    // stays even when its last name goes, so emptiness has to be tested apart from existence.
    if (AttribRecord *rec = FindRecord(c.table, c.win)) {
	Tcl_Obj *dict = UnsharedDict(rec);
	for (Tcl_Size i = 3; i < c.objc; i++) {
	    Tcl_DictObjRemove(nullptr, dict, c.objv[i]);
	}
    }
    Tcl_ResetResult(c.interp);
    return TCL_OK;
}

int ClearProc(TableCall &c)
{
    if (Tcl_HashEntry *entry = Tcl_FindHashEntry(c.table, c.win)) {
	FreeRecord(static_cast<AttribRecord *>(Tcl_GetHashValue(entry)), entry);
    }
    Tcl_ResetResult(c.interp);
    return TCL_OK;
}

int ExistsProc(TableCall &c)
{
    // The window may be null only here, as the dispatcher lets "exists" through with an unknown
    // path; the answer is then 0.
    AttribRecord *rec = c.win ? FindRecord(c.table, c.win) : nullptr;
    bool exists = false;
    if (rec != nullptr && c.objc == 4) {
	Tcl_Obj *value = nullptr;
	Tcl_DictObjGet(nullptr, rec->dict, c.objv[3], &value);
	exists = value != nullptr;
    } else if (rec != nullptr) {
	exists = !DictEmpty(rec->dict);
    }
    Tcl_SetObjResult(c.interp, Tcl_NewBooleanObj(exists));
    return TCL_OK;
}

int NamesProc(TableCall &c)
{
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    if (AttribRecord *rec = FindRecord(c.table, c.win)) {
	Tcl_DictSearch search;
	Tcl_Obj *key = nullptr;
	int done = 0;
	Tcl_DictObjFirst(nullptr, rec->dict, &search, &key, nullptr, &done);
	for (; !done; Tcl_DictObjNext(&search, &key, nullptr, &done)) {
	    Tcl_ListObjAppendElement(nullptr, list, key);
	}
	Tcl_DictObjDone(&search);
    }
    Tcl_SetObjResult(c.interp, list);
    return TCL_OK;
}

int PathnamesProc(TableCall &c)
{
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    Tcl_HashSearch search;
    // The paths come in hash order, which is not sorted. Records emptied by "unset" are passed
    // over, in agreement with "exists".
    for (Tcl_HashEntry *entry = Tcl_FirstHashEntry(c.table, &search); entry;
	    entry = Tcl_NextHashEntry(&search)) {
	auto *rec = static_cast<AttribRecord *>(Tcl_GetHashValue(entry));
	if (!DictEmpty(rec->dict)) {
	    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(rec->win->pathName, -1));
	}
    }
    Tcl_SetObjResult(c.interp, list);
    return TCL_OK;
}

/*
 * A subcommand with its word counts (including the command and the
 * subcommand) and the usage text of a wrong count.
 */
struct TableSubcommand {
    // Must stay the first field: Tcl_GetIndexFromObjStruct reads a string pointer at the start of
    // each element and stops at a null one.
    const char *name;
    int (*proc)(TableCall &);
    Tcl_Size minWords, maxWords; /* maxWords -1: no limit */
    bool pairs;			 /* words after the window come in pairs */
    const char *usage;
};

const TableSubcommand tableSubcommands[] = {
	{"set", SetProc, 5, -1, true, "pathName name value ?name value ...?"},
	{"get", GetProc, 3, 5, false, "pathName ?name ?defaultValue??"},
	{"unset", UnsetProc, 4, -1, false, "pathName name ?name ...?"},
	{"clear", ClearProc, 3, 3, false, "pathName"},
	{"exists", ExistsProc, 3, 4, false, "pathName ?name?"},
	{"names", NamesProc, 3, 3, false, "pathName"},
	{"pathnames", PathnamesProc, 2, 2, false, nullptr},
	{nullptr, nullptr, 0, 0, false, nullptr},
};

bool WordCountFits(const TableSubcommand &sub, Tcl_Size objc)
{
    // For "t set .w a 1", objc is 5 and 5 - 3 = 2 is even, so it fits; "t set .w a 1 b" leaves 3
    // and is refused.
    return objc >= sub.minWords && (sub.maxWords < 0 || objc <= sub.maxWords)
	    && (!sub.pairs || (objc - 3) % 2 == 0);
}

/* tableName subcommand ?arg ...? */
int ZqAttribTableObjCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "set|get|unset|clear|exists|names|pathnames args");
	return TCL_ERROR;
    }
    int index = 0;
    // Flags of 0 allow unique abbreviations, so "t g .w" means "get".
    if (Tcl_GetIndexFromObjStruct(interp, objv[1], tableSubcommands, sizeof(TableSubcommand),
		"subcommand", 0, &index)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    const TableSubcommand &sub = tableSubcommands[index];
    if (!WordCountFits(sub, objc)) {
	Tcl_WrongNumArgs(interp, 2, objv, sub.usage);
	return TCL_ERROR;
    }
    TableCall call{interp, static_cast<Tcl_HashTable *>(clientData), objc, objv, nullptr};
    if (objc > 2) {
	// An unknown window is an answer for "exists" but an error for the other subcommands that take
	// one.
	bool quiet = sub.proc == ExistsProc;
	Zq_Window *mainWin = Zq_MainWindow(interp);
	call.win = mainWin ? Zq_NameToWindow(quiet ? nullptr : interp,
			   Tcl_GetString(objv[2]), mainWin)
			   : nullptr;
	if (call.win == nullptr && !quiet) {
	    return TCL_ERROR;
	}
	Tcl_ResetResult(interp);
    }
    return sub.proc(call);
}

} // namespace

/* zq attribtable tableName */
int ZqAttribtableCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "tableName");
	return TCL_ERROR;
    }
    const char *name = Tcl_GetString(objv[1]);
    Tcl_Obj *qualified;
    // A relative name is placed in the current namespace: "t" becomes "::a::t" inside ::a. The
    // global namespace's full name is already "::" and it has no parent, so no separator is added
    // there and the result is "::t".
    if (std::strncmp(name, "::", 2) == 0) {
	qualified = Tcl_NewStringObj(name, -1);
    } else {
	Tcl_Namespace *nsPtr = Tcl_GetCurrentNamespace(interp);
	qualified = Tcl_ObjPrintf("%s%s%s", nsPtr->fullName,
		nsPtr->parentPtr ? "::" : "", name);
    }
    ZqObjRef hold(qualified);
    /* The delete traces of a command of the name run before the table is made. */
    if (!ZqClearCommandName(interp, Tcl_GetString(qualified), nullptr)) {
	return TCL_ERROR;
    }
    auto *table = new Tcl_HashTable;
    Tcl_InitHashTable(table, TCL_ONE_WORD_KEYS);
    // The command owns the table from here on: deleting the command runs DeleteTableProc, which
    // frees the records and then the table.
    Tcl_CreateObjCommand2(interp, Tcl_GetString(qualified), ZqAttribTableObjCmd, table,
	    DeleteTableProc);
    Tcl_SetObjResult(interp, qualified);
    return TCL_OK;
}
