/*
 * uid.cc --
 *
 *	Uids: strings interned once per thread and compared by address.
 */

#include "zq.h"
#include "../core/exit_handlers.h"

namespace {

struct UidThreadData {
    int initialized;
    Tcl_HashTable table;
};

Tcl_ThreadDataKey uidKey;

void FreeUidTable(void *clientData)
{
    auto *data = static_cast<UidThreadData *>(clientData);
    if (data->initialized) {
	Tcl_DeleteHashTable(&data->table);
	data->initialized = 0;
    }
}

} // namespace

extern "C" Zq_Uid Zq_GetUid(const char *string)
{
    auto *data = static_cast<UidThreadData *>(
	    Tcl_GetThreadData(&uidKey, sizeof(UidThreadData)));
    if (!data->initialized) {
	Tcl_InitHashTable(&data->table, TCL_STRING_KEYS);
	/*
	 * On the toolkit's own exit list, which runs after the windows are
	 * destroyed at exit: their class names and binding tags are uids.
	 */
	ZqCreateThreadExitHandler(FreeUidTable, data);
	data->initialized = 1;
    }
    int isNew = 0;
    Tcl_HashEntry *entry = Tcl_CreateHashEntry(&data->table, string, &isNew);
    return static_cast<Zq_Uid>(Tcl_GetHashKey(&data->table, entry));
}
