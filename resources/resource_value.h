/*
 * resource_value.h --
 *
 *	What the value types of the shared resources (colours, borders,
 *	bitmaps, cursors) have in common: the record a value caches sits in the
 *	first internal pointer and counts its value references; the record is
 *	freed when neither a value nor an allocation still holds it.
 */

#ifndef ZQ_RESOURCES_RESOURCE_VALUE_H
#define ZQ_RESOURCES_RESOURCE_VALUE_H

#include <tcl.h>

/* Drops a value's reference on its cached record. */
template <typename Record>
void ZqFreeRecordRep(Tcl_Obj *objPtr)
{
    auto *r = static_cast<Record *>(objPtr->internalRep.twoPtrValue.ptr1);
    if (r != nullptr) {
	if (--r->objRefCount == 0 && r->resourceRefCount == 0) {
	    Tcl_Free(r);
	}
	objPtr->internalRep.twoPtrValue.ptr1 = nullptr;
    }
    objPtr->typePtr = nullptr;
}

/* A copy of a value caches the same record. */
template <typename Record>
void ZqDupRecordRep(Tcl_Obj *srcPtr, Tcl_Obj *dupPtr)
{
    auto *r = static_cast<Record *>(srcPtr->internalRep.twoPtrValue.ptr1);
    dupPtr->typePtr = srcPtr->typePtr;
    dupPtr->internalRep.twoPtrValue.ptr1 = r;
    if (r != nullptr) {
	r->objRefCount++;
    }
}

/* A resource name reads as one list element. */
inline Tcl_Size ZqOneElementLength(Tcl_Obj *)
{
    return 1;
}

/*
 * Allocates through a value whose cached record may belong to another
 * screen or colormap: a record already released is dropped; a matching one
 * is taken; otherwise its siblings of the same name are searched before the
 * resource is looked up by name (get). Keeps the value's cache current.
 */
template <typename Record, typename Ops>
Record *ZqAllocRecordFromValue(Record *&cached, Ops &ops)
{
    if (cached != nullptr && cached->resourceRefCount == 0) {
	ops.DropValueRef(cached);
	cached = nullptr;
    }
    if (cached != nullptr) {
	if (ops.Matches(cached)) {
	    cached->resourceRefCount++;
	    return cached;
	}
	auto *first = static_cast<Record *>(Tcl_GetHashValue(cached->hashPtr));
	cached->objRefCount--;
	cached = nullptr;
	if (Record *r = ops.FindInChain(first)) {
	    r->resourceRefCount++;
	    r->objRefCount++;
	    cached = r;
	    return r;
	}
    }
    Record *r = ops.Get();
    cached = r;
    if (r != nullptr) {
	r->objRefCount++;
    }
    return r;
}

#endif
