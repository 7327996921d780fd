/*
 * option_table.h --
 *
 *	The compiled form of option templates, shared by the option-table
 *	code and the styled-element engines.
 */

#ifndef ZQ_CORE_OPTION_TABLE_H
#define ZQ_CORE_OPTION_TABLE_H

#include "zqIntDecls.h"

/* One compiled template row. */
struct ZqOption {
    const Zq_OptionSpec *specPtr;
    Zq_Uid dbNameUID;
    Zq_Uid dbClassUID;
    Tcl_Obj *defaultPtr;
    union {
	Tcl_Obj *monoColorPtr;		  /* colour and border rows */
	ZqOption *synonymPtr;		  /* synonym rows */
	const Zq_ObjCustomOption *custom; /* custom rows */
    } extra;
    int flags;
};

/* Bits of ZqOption.flags. */
#define ZQ_OPTION_NEEDS_FREEING 0x1

/* A template compiled for one thread. */
struct Zq_OptionTable {
    Tcl_WideInt refCount;
    Tcl_HashEntry *hashEntryPtr;
    Zq_OptionTable *nextPtr;
    Tcl_Size numOptions;
    ZqOption *options;
};

/* True for a null value or one whose string form is empty. */
bool ZqObjIsEmpty(Tcl_Obj *objPtr);

/*
 * The template compiled once for the calling thread and kept for the
 * thread's life: a record that reads it can outlive the interpreter that
 * first asked (a scroll command that deletes its interpreter while the
 * display holds the record), so the table must not go with one.
 */
template <const Zq_OptionSpec *Specs>
Zq_OptionTable *ZqThreadOptionTable(Tcl_Interp *interp)
{
    thread_local Zq_OptionTable *table = nullptr;
    if (table == nullptr) {
	table = Zq_CreateOptionTable(interp, Specs);
    }
    return table;
}

#endif
