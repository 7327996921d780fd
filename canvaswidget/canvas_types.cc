/*
 * canvas_types.cc --
 *
 *	The process-wide registry of canvas item types: the nine built-in
 *	types are linked lazily on first use, extensions add or replace types
 *	with Zq_CreateItemType, and create finds a type by unique prefix.
 */

#include "canvas.h"

#include "../core/errors.h"

#include <cstring>
#include <mutex>

/* The built-in records live in the item units. */
extern Zq_ItemType zqRectangleType;
extern Zq_ItemType zqTextType;
extern Zq_ItemType zqLineType;
extern Zq_ItemType zqPolygonType;
extern Zq_ItemType zqImageType;
extern Zq_ItemType zqOvalType;
extern Zq_ItemType zqBitmapType;
extern Zq_ItemType zqArcType;
extern Zq_ItemType zqWindowType;

namespace {

std::mutex registryMutex;
Zq_ItemType *typeList = nullptr;

// The caller holds registryMutex. The records are chained through their own nextPtr fields in
// array order, and the head is stored last, so a thread that sees a non-null typeList without the
// lock also sees the finished chain.
void LinkBuiltInTypes()
{
    Zq_ItemType *builtIn[] = {&zqRectangleType, &zqTextType, &zqLineType, &zqPolygonType,
	    &zqImageType, &zqOvalType, &zqBitmapType, &zqArcType, &zqWindowType};
    Zq_ItemType *head = nullptr;
    Zq_ItemType **tail = &head;
    for (Zq_ItemType *type : builtIn) {
	*tail = type;
	tail = &type->nextPtr;
    }
    *tail = nullptr;
    __atomic_store_n(&typeList, head, __ATOMIC_RELEASE);
}

} // namespace

void ZqCanvasInitItemTypes()
{
    if (__atomic_load_n(&typeList, __ATOMIC_ACQUIRE) != nullptr) {
	return;
    }
    std::lock_guard<std::mutex> lock(registryMutex);
    // Another thread may have linked the list while this one waited for the lock; linking again
    // would drop types added since.
    if (typeList == nullptr) {
	LinkBuiltInTypes();
    }
}

Zq_ItemType *ZqCanvasLookupItemType(Tcl_Interp *interp, const char *word)
{
    ZqCanvasInitItemTypes();
    size_t length = std::strlen(word);
    Zq_ItemType *match = nullptr;
    bool ambiguous = false;
    {
	std::lock_guard<std::mutex> lock(registryMutex);
	for (Zq_ItemType *type = typeList; type; type = type->nextPtr) {
	    // strncmp over zero characters reports equality, so without the length test an empty word
	    // would match every type. With names "alpha" and "altar", "alp" finds the first and "al"
	    // is ambiguous.
	    if (length > 0 && std::strncmp(word, type->name, length) == 0) {
		if (match != nullptr) {
		    ambiguous = true;
		    break;
		}
		match = type;
	    }
	}
    }
    if (match == nullptr || ambiguous) {
	ZqSetError(interp, {"ZQ", "LOOKUP", "CANVAS_ITEM_TYPE", word},
		"unknown or ambiguous item type \"%s\"", word);
	return nullptr;
    }
    return match;
}

extern "C" void Zq_CreateItemType(Zq_ItemType *typePtr)
{
    // The built-ins must go in first: a list holding just the new type would be non-null, and they
    // would never be linked.
    ZqCanvasInitItemTypes();
    std::lock_guard<std::mutex> lock(registryMutex);
    // Unlinking a record of the same name first lets a type be replaced or registered again
    // without a duplicate or a cycle.
    for (Zq_ItemType **link = &typeList; *link; link = &(*link)->nextPtr) {
	if (std::strcmp((*link)->name, typePtr->name) == 0) {
	    *link = (*link)->nextPtr;
	    break;
	}
    }
    typePtr->nextPtr = typeList;
    __atomic_store_n(&typeList, typePtr, __ATOMIC_RELEASE);
}

extern "C" Zq_ItemType *Zq_GetItemTypes(void)
{
    ZqCanvasInitItemTypes();
    return typeList;
}
