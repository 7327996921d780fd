/*
 * accessibility.cc --
 *
 *	The accessibility attributes scripts attach to windows (role, name,
 *	description, value, state, action, help), kept in one store for the
 *	whole process so that a platform bridge could read them. The store is
 *	shared by the interpreters of every thread, so one mutex guards every
 *	access to it: the commands, the destroy handler and the exit clean-up.
 */

#include "accessibility.h"

#include "exit_handlers.h"
#include "window.h"
#include "record_command.h"

#include <cstring>

extern "C" {
// Maps a window's address to its own heap-allocated table, which maps attribute keys to Tcl_Obj
// values, one counted reference each. ZqAccessibility_Init creates it and ZqAccessibility_Cleanup
// sets it back to null, so code that uses it takes storeMutex first and then tests for null.
Tcl_HashTable *ZqAccessibilityObject = nullptr;
}

namespace {

TCL_DECLARE_MUTEX(storeMutex)

/* Holds the store's mutex for one scope. */
class StoreLock {
public:
    StoreLock() { Tcl_MutexLock(&storeMutex); }
    ~StoreLock() { Tcl_MutexUnlock(&storeMutex); }
    // A copy would unlock the mutex a second time when it went out of scope.
    StoreLock(const StoreLock &) = delete;
    StoreLock &operator=(const StoreLock &) = delete;
};

/* The attributes in the order of the commands, with their texts. */
struct Attribute {
    // The key in a window's attribute table.
    const char *key;
    // The argument text for Tcl_WrongNumArgs in the setting command.
    const char *setArgs;
    // The error result when the window has a table but this attribute was not set in it.
    const char *missing;
};

// SetAttribute recognizes the role by the address of this object, so it has to be passed by
// reference; a copy with equal texts would not create a window's table.
constexpr Attribute kRole = {"role", "window? role?", "No role found"};
constexpr Attribute kName = {"name", "window? name?", "No name found"};
constexpr Attribute kDescription = {"description", "window? description?",
	"No description found"};
constexpr Attribute kValue = {"value", "window? value?", "No value found"};
constexpr Attribute kState = {"state", "window? state?", "No state found"};
constexpr Attribute kAction = {"action", "window? action?", "No action found"};
constexpr Attribute kHelp = {"help", "window? help?", "No help found"};

const char kNoTable[] = "No table found. You must set the accessibility role first.";

// Tcl_DeleteHashTable frees the entries but neither the values nor the table structure, so the
// references are dropped first and the structure is freed last. The caller must also remove the
// store's entry that points here, or delete the whole store.
void FreeAttributeTable(Tcl_HashTable *attributes)
{
    Tcl_HashSearch search;
    for (Tcl_HashEntry *e = Tcl_FirstHashEntry(attributes, &search); e;
	    e = Tcl_NextHashEntry(&search)) {
	Tcl_DecrRefCount(static_cast<Tcl_Obj *>(Tcl_GetHashValue(e)));
    }
    Tcl_DeleteHashTable(attributes);
    Tcl_Free(attributes);
}

/* The attribute table of a window, or null. Call with the lock held. */
Tcl_HashTable *AttributesOf(Zq_Window *win)
{
    if (ZqAccessibilityObject == nullptr) {
	return nullptr;
    }
    // The pointer itself is the key (TCL_ONE_WORD_KEYS); the cast only suits the Tcl interface,
    // and no string is read through it.
    Tcl_HashEntry *e = Tcl_FindHashEntry(ZqAccessibilityObject,
	    reinterpret_cast<const char *>(win));
    return e ? static_cast<Tcl_HashTable *>(Tcl_GetHashValue(e)) : nullptr;
}

/* Drops a window's attributes when the window is destroyed. */
void WindowEventProc(void *clientData, XEvent *eventPtr)
{
    // StructureNotifyMask also delivers moves, resizes and mapping; those leave before the mutex
    // is taken.
    if (eventPtr->type != DestroyNotify) {
	return;
    }
    StoreLock lock;
    if (ZqAccessibilityObject == nullptr) {
	return;
    }
    Tcl_HashEntry *e = Tcl_FindHashEntry(ZqAccessibilityObject,
	    static_cast<const char *>(clientData));
    if (e != nullptr) {
	FreeAttributeTable(static_cast<Tcl_HashTable *>(Tcl_GetHashValue(e)));
	// Without this, a later window allocated at the same address would find the freed table.
	Tcl_DeleteHashEntry(e);
    }
}

// Null stands for both an interpreter without a main window and a path that names no window. The
// callers turn either into TCL_ERROR and add no message of their own.
Zq_Window *LookupWindow(Tcl_Interp *interp, Tcl_Obj *pathObj)
{
    Zq_Window *mainWin = Zq_MainWindow(interp);
    if (mainWin == nullptr) {
	return nullptr;
    }
    return Zq_NameToWindow(interp, Tcl_GetString(pathObj), mainWin);
}

/* The role creates a window's entry; every other attribute needs it. */
Tcl_HashTable *EntryForSetting(Zq_Window *win, bool isRole)
{
    // The caller holds the lock and has checked that the store exists, since creating the entry
    // below uses it without a test.
    Tcl_HashTable *attributes = AttributesOf(win);
    if (attributes != nullptr || !isRole) {
	return attributes;
    }
    attributes = static_cast<Tcl_HashTable *>(Tcl_Alloc(sizeof(Tcl_HashTable)));
    Tcl_InitHashTable(attributes, TCL_STRING_KEYS);
    int isNew = 0;
    Tcl_HashEntry *e = Tcl_CreateHashEntry(ZqAccessibilityObject,
	    reinterpret_cast<const char *>(win), &isNew);
    Tcl_SetHashValue(e, attributes);
    // Reached only when the entry is new, so setting the role again does not add a second handler.
    // The window is passed as client data because WindowEventProc uses it as the key.
    Zq_CreateEventHandler(win, StructureNotifyMask, WindowEventProc, win);
    return attributes;
}

int SetAttribute(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[],
	const Attribute &attribute)
{
    // The count includes the command word: command, window and value make 3.
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 1, objv, attribute.setArgs);
	return TCL_ERROR;
    }
    Zq_Window *win = LookupWindow(interp, objv[1]);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    StoreLock lock;
    // Tested here because EntryForSetting would otherwise insert a role's entry into a null store.
    if (ZqAccessibilityObject == nullptr) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj(kNoTable, -1));
	return TCL_ERROR;
    }
    Tcl_HashTable *attributes = EntryForSetting(win, &attribute == &kRole);
    if (attributes == nullptr) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj(kNoTable, -1));
	return TCL_ERROR;
    }
    int isNew = 0;
    Tcl_HashEntry *e = Tcl_CreateHashEntry(attributes, attribute.key, &isNew);
    // An existing entry still owns its old value; that reference is given up before the new value
    // overwrites the pointer.
    if (!isNew) {
	Tcl_DecrRefCount(static_cast<Tcl_Obj *>(Tcl_GetHashValue(e)));
    }
    // This is the store's own reference. It is dropped when the value is replaced or in
    // FreeAttributeTable.
    Tcl_IncrRefCount(objv[2]);
    Tcl_SetHashValue(e, objv[2]);
    Tcl_SetObjResult(interp, objv[2]);
    return TCL_OK;
}

int GetAttribute(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[],
	const Attribute &attribute)
{
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "window?");
	return TCL_ERROR;
    }
    Zq_Window *win = LookupWindow(interp, objv[1]);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    StoreLock lock;
    Tcl_HashTable *attributes = AttributesOf(win);
    // Two failures are told apart: for a window whose role alone was set, asking for the name
    // gives "No name found", while a window without a role gives kNoTable.
    if (attributes == nullptr) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj(kNoTable, -1));
	return TCL_ERROR;
    }
    Tcl_HashEntry *e = Tcl_FindHashEntry(attributes, attribute.key);
    if (e == nullptr) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj(attribute.missing, -1));
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, static_cast<Tcl_Obj *>(Tcl_GetHashValue(e)));
    return TCL_OK;
}

struct CommandRow {
    const char *name;
    Tcl_ObjCmdProc2 *proc;
};

} // namespace

extern "C" {

// Defines the setting and the getting command procedure of one attribute. ZQ_ACCESSIBLE_PAIR(Role,
// kRole) yields Zq_SetAccessibleRole and Zq_GetAccessibleRole, the names declared in the header,
// so a new suffix needs a declaration there and rows in ZqAccessibility_Init.
#define ZQ_ACCESSIBLE_PAIR(Suffix, attribute)                               \
    int Zq_SetAccessible##Suffix(void *, Tcl_Interp *interp, Tcl_Size objc, \
	    Tcl_Obj *const objv[])                                          \
    {                                                                       \
	return SetAttribute(interp, objc, objv, attribute);                 \
    }                                                                       \
    int Zq_GetAccessible##Suffix(void *, Tcl_Interp *interp, Tcl_Size objc, \
	    Tcl_Obj *const objv[])                                          \
    {                                                                       \
	return GetAttribute(interp, objc, objv, attribute);                 \
    }

ZQ_ACCESSIBLE_PAIR(Role, kRole)
ZQ_ACCESSIBLE_PAIR(Name, kName)
ZQ_ACCESSIBLE_PAIR(Description, kDescription)
ZQ_ACCESSIBLE_PAIR(Value, kValue)
ZQ_ACCESSIBLE_PAIR(State, kState)
ZQ_ACCESSIBLE_PAIR(Action, kAction)
ZQ_ACCESSIBLE_PAIR(Help, kHelp)

#undef ZQ_ACCESSIBLE_PAIR

void ZqAccessibility_Cleanup(void *)
{
    StoreLock lock;
    Tcl_HashTable *store = ZqAccessibilityObject;
    if (store == nullptr) {
	return;
    }
    // Cleared while the lock is held, so whoever gets the mutex next sees no store instead of a
    // freed one, and a repeated clean-up returns at the test above.
    ZqAccessibilityObject = nullptr;
    Tcl_HashSearch search;
    for (Tcl_HashEntry *e = Tcl_FirstHashEntry(store, &search); e;
	    e = Tcl_NextHashEntry(&search)) {
	auto *win = reinterpret_cast<Zq_Window *>(Tcl_GetHashKey(store, e));
	if (win != nullptr) {
	    // Windows that still exist would otherwise keep calling WindowEventProc. The mask,
	    // procedure and client data must equal those given in EntryForSetting for the handler to
	    // be found.
	    Zq_DeleteEventHandler(win, StructureNotifyMask, WindowEventProc, win);
	}
	FreeAttributeTable(static_cast<Tcl_HashTable *>(Tcl_GetHashValue(e)));
    }
    // Deleting the store frees only its own entries, which is why each window's table was freed in
    // the loop.
    Tcl_DeleteHashTable(store);
    Tcl_Free(store);
}

int ZqAccessibility_Init(Tcl_Interp *interp)
{
    static const CommandRow commands[] = {
	    {"::zq::accessible::set_acc_role", Zq_SetAccessibleRole},
	    {"::zq::accessible::set_acc_name", Zq_SetAccessibleName},
	    {"::zq::accessible::set_acc_description", Zq_SetAccessibleDescription},
	    {"::zq::accessible::set_acc_value", Zq_SetAccessibleValue},
	    {"::zq::accessible::set_acc_state", Zq_SetAccessibleState},
	    {"::zq::accessible::set_acc_action", Zq_SetAccessibleAction},
	    {"::zq::accessible::set_acc_help", Zq_SetAccessibleHelp},
	    {"::zq::accessible::get_acc_role", Zq_GetAccessibleRole},
	    {"::zq::accessible::get_acc_name", Zq_GetAccessibleName},
	    {"::zq::accessible::get_acc_description", Zq_GetAccessibleDescription},
	    {"::zq::accessible::get_acc_value", Zq_GetAccessibleValue},
	    {"::zq::accessible::get_acc_state", Zq_GetAccessibleState},
	    {"::zq::accessible::get_acc_action", Zq_GetAccessibleAction},
	    {"::zq::accessible::get_acc_help", Zq_GetAccessibleHelp},
    };
    for (const CommandRow &row : commands) {
	ZqCreatePlainCommand(interp, row.name, row.proc);
    }
    {
	StoreLock lock;
	// Runs for each interpreter that is initialized, but the store is shared: only a call that
	// finds none creates it, so attributes set through other interpreters are kept.
	if (ZqAccessibilityObject == nullptr) {
	    ZqAccessibilityObject = static_cast<Tcl_HashTable *>(
		    Tcl_Alloc(sizeof(Tcl_HashTable)));
	    Tcl_InitHashTable(ZqAccessibilityObject, TCL_ONE_WORD_KEYS);
	}
    }
    // Registered on each call, also when the store already existed.
    ZqCreateExitHandler(ZqAccessibility_Cleanup, nullptr);
    return TCL_OK;
}

} // extern "C"
