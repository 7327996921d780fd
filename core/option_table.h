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

#endif
