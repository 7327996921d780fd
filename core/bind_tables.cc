/*
 * bind_tables.cc --
 *
 *	Binding tables: the promotion lists and entries of a pattern index,
 *	creating and deleting tables, binding scripts to event sequences of
 *	objects, reading bindings back, and the binding state of an application
 *	(its table and its virtual events).
 */

#include "bind_internal.h"

#include <cstring>

namespace {

/* Returns the sequence's first-level and promoted entries to the pool. */
void ForgetEntriesOf(ZqBindingTableRec *table, ZqPatternSequence *psPtr)
{
    ZqUnindexSequence(&table->index, psPtr);
    for (ZqPromotionList &level : table->levels) {
	for (ZqPromotionEntry *e = level.first, *next; e; e = next) {
	    next = e->next;
	    if (e->psPtr == psPtr) {
		table->index.ReleaseEntry(level, e);
	    }
	}
    }
}

/* Unlinks the sequence from its object's chain. */
void UnlinkFromObject(ZqBindingTableRec *table, ZqPatternSequence *psPtr)
{
    auto entry = table->objectTable.find(psPtr->object);
    if (entry == table->objectTable.end()) {
	Tcl_Panic("Zq_DeleteBinding couldn't find object table entry");
    }
    ZqPatternSequence **link = &entry->second;
    while (*link != psPtr) {
	if (*link == nullptr) {
	    Tcl_Panic("Zq_DeleteBinding couldn't find on object list");
	}
	link = &(*link)->nextObjPtr;
    }
    *link = psPtr->nextObjPtr;
    if (entry->second == nullptr) {
	table->objectTable.erase(entry);
    }
}

} // namespace

void ZqPromotionList::Append(ZqPromotionEntry *e)
{
    e->next = nullptr;
    e->prev = last;
    if (last) {
	last->next = e;
    } else {
	first = e;
    }
    last = e;
}

void ZqPromotionList::Remove(ZqPromotionEntry *e)
{
    (e->prev ? e->prev->next : first) = e->next;
    (e->next ? e->next->prev : last) = e->prev;
    e->prev = e->next = nullptr;
}

ZqPromotionEntry *ZqPatternIndex::TakeEntry()
{
    ZqPromotionEntry *e = pool.first;
    if (e == nullptr) {
	return new ZqPromotionEntry;
    }
    pool.Remove(e);
    e->window = 0;
    e->psPtr = nullptr;
    e->count = 1;
    e->expired = false;
    e->keep = false;
    return e;
}

/* Moves an entry from its list to the pool, dropping a large mask array. */
void ZqPatternIndex::ReleaseEntry(ZqPromotionList &list, ZqPromotionEntry *e)
{
    list.Remove(e);
    if (e->modMasks.capacity() > 8) {
	std::vector<uint32_t>().swap(e->modMasks);
    } else {
	e->modMasks.clear();
    }
    pool.Append(e);
}

/* Frees every sequence, list entry and pooled entry of the index. */
void ZqPatternIndex::Clear()
{
    for (auto &[key, head] : patternTable) {
	while (head) {
	    ZqPatternSequence *next = head->nextSeqPtr;
	    delete head;
	    head = next;
	}
    }
    patternTable.clear();
    listTable.ForEachList([](ZqPromotionList &list) {
	while (!list.empty()) {
	    ZqPromotionEntry *e = list.first;
	    list.Remove(e);
	    delete e;
	}
    });
    listTable.Clear();
    while (!pool.empty()) {
	ZqPromotionEntry *e = pool.first;
	pool.Remove(e);
	delete e;
    }
}

ZqPatternIndex::~ZqPatternIndex()
{
    Clear();
}

/* Gives the sequence its first-level entry, once. */
void ZqIndexSequence(ZqPatternIndex *index, ZqPatternSequence *psPtr)
{
    if (psPtr->indexed) {
	return;
    }
    ZqPromotionList &list = index->listTable[psPtr->key];
    ZqPromotionEntry *e = index->TakeEntry();
    e->psPtr = psPtr;
    e->keep = true;
    list.Append(e);
    psPtr->indexed = true;
}

void ZqUnindexSequence(ZqPatternIndex *index, ZqPatternSequence *psPtr)
{
    if (ZqPromotionList *list = index->listTable.Find(psPtr->key)) {
	for (ZqPromotionEntry *e = list->first; e; e = e->next) {
	    if (e->psPtr == psPtr) {
		index->ReleaseEntry(*list, e);
		break;
	    }
	}
    }
    psPtr->indexed = false;
}

/* Unlinks the sequence from its pattern-table chain and frees it. */
void ZqDeletePatSeq(ZqPatternIndex *index, ZqPatternSequence *psPtr)
{
    auto entry = index->patternTable.find(psPtr->key);
    if (entry == index->patternTable.end()) {
	Tcl_Panic("DeletePatSeq couldn't find on hash chain");
    }
    ZqPatternSequence **link = &entry->second;
    while (*link != psPtr) {
	if (*link == nullptr) {
	    Tcl_Panic("DeletePatSeq couldn't find on hash chain");
	}
	link = &(*link)->nextSeqPtr;
    }
    *link = psPtr->nextSeqPtr;
    if (entry->second == nullptr) {
	index->patternTable.erase(entry);
    }
    delete psPtr;
}

extern "C" {

Zq_BindingTable Zq_CreateBindingTable(Tcl_Interp *interp)
{
    auto *table = new ZqBindingTableRec;
    for (ZqEventSlot &slot : table->slots) {
	std::memset(&slot.event, 0, sizeof slot.event);
	slot.event.type = -1;
    }
    table->levels.resize(2);
    table->curSlot = &table->slots[0];
    table->interp = interp;
    return table;
}

void Zq_DeleteBindingTable(Zq_BindingTable bindingTable)
{
    ZqBindingTableRec *table = ZqTableOf(bindingTable);
    for (ZqPromotionList &level : table->levels) {
	while (!level.empty()) {
	    table->index.ReleaseEntry(level, level.first);
	}
    }
    delete table;
}

/*
 * Binds the script to the sequence of the object (appending to an existing
 * script when asked). Returns the sequence's event mask, 0 on error. An
 * empty script only looks the sequence up.
 */
unsigned long Zq_CreateBinding(Tcl_Interp *interp, Zq_BindingTable bindingTable,
	void *object, const char *eventString, const char *script, int append)
{
    ZqBindingTableRec *table = ZqTableOf(bindingTable);
    unsigned long mask = 0;
    bool lookOnly = script == nullptr || script[0] == '\0';
    ZqPatternSequence *psPtr = ZqLookupSequence(interp, &table->index, object,
	    eventString, !lookOnly, true, &mask);
    if (psPtr == nullptr) {
	return 0;
    }
    if (lookOnly) {
	return mask;
    }
    if (psPtr->script.empty()) {
	ZqPatternSequence *&head = table->objectTable[object];
	psPtr->nextObjPtr = head;
	head = psPtr;
	ZqIndexSequence(&table->index, psPtr);
    }
    if (append && !psPtr->script.empty()) {
	psPtr->script.append("\n").append(script);
    } else {
	psPtr->script = script;
    }
    psPtr->compiled.reset();
    if (table->levels.size() < psPtr->pats.size()) {
	table->levels.resize(psPtr->pats.size());
    }
    return mask;
}

int Zq_DeleteBinding(Tcl_Interp *interp, Zq_BindingTable bindingTable,
	void *object, const char *eventString)
{
    ZqBindingTableRec *table = ZqTableOf(bindingTable);
    unsigned long mask = 0;
    ZqPatternSequence *psPtr = ZqLookupSequence(interp, &table->index, object,
	    eventString, false, true, &mask);
    if (psPtr == nullptr || psPtr->script.empty()) {
	Tcl_ResetResult(interp);
	return TCL_OK;
    }
    UnlinkFromObject(table, psPtr);
    ForgetEntriesOf(table, psPtr);
    ZqDeletePatSeq(&table->index, psPtr);
    return TCL_OK;
}

const char *Zq_GetBinding(Tcl_Interp *interp, Zq_BindingTable bindingTable,
	void *object, const char *eventString)
{
    ZqBindingTableRec *table = ZqTableOf(bindingTable);
    unsigned long mask = 0;
    ZqPatternSequence *psPtr = ZqLookupSequence(interp, &table->index, object,
	    eventString, false, true, &mask);
    if (psPtr == nullptr || psPtr->script.empty()) {
	return nullptr;
    }
    return psPtr->script.c_str();
}

void Zq_GetAllBindings(Tcl_Interp *interp, Zq_BindingTable bindingTable, void *object)
{
    ZqBindingTableRec *table = ZqTableOf(bindingTable);
    auto entry = table->objectTable.find(object);
    if (entry == table->objectTable.end()) {
	return;
    }
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (ZqPatternSequence *s = entry->second; s; s = s->nextObjPtr) {
	Tcl_ListObjAppendElement(nullptr, list, ZqPatternText(s));
    }
    Tcl_SetObjResult(interp, list);
}

void Zq_DeleteAllBindings(Zq_BindingTable bindingTable, void *object)
{
    ZqBindingTableRec *table = ZqTableOf(bindingTable);
    auto entry = table->objectTable.find(object);
    if (entry == table->objectTable.end()) {
	return;
    }
    ZqPatternSequence *psPtr = entry->second;
    table->objectTable.erase(entry);
    while (psPtr) {
	ZqPatternSequence *next = psPtr->nextObjPtr;
	ForgetEntriesOf(table, psPtr);
	ZqDeletePatSeq(&table->index, psPtr);
	psPtr = next;
    }
}

/* Creates the application's binding table and binding state. */
void ZqBindInit(ZqMainInfo *mainPtr)
{
    ZqGetBindNames();
    mainPtr->bindingTable = Zq_CreateBindingTable(mainPtr->interp);
    auto *bi = new ZqBindInfo;
    bi->lastCurrentTime = ZqBindClockMs();
    mainPtr->bindInfo = bi;
    /* The menu code's hook for bindings of its own (none on X11). */
    ZqpInitializeMenuBindings(mainPtr->interp, mainPtr->bindingTable);
}

/*
 * Frees the application's binding table and virtual events. The binding
 * state itself is freed once no dispatch in progress holds it.
 */
void ZqBindFree(ZqMainInfo *mainPtr)
{
    if (mainPtr->bindingTable != nullptr) {
	Zq_DeleteBindingTable(mainPtr->bindingTable);
	mainPtr->bindingTable = nullptr;
    }
    ZqBindInfo *bi = mainPtr->bindInfo;
    if (bi != nullptr) {
	bi->virtualIndex.Clear();
	bi->nameTable.clear();
	bi->deleted = true;
	mainPtr->bindInfo = nullptr;
	if (bi->holds == 0) {
	    delete bi;
	}
    }
}

} // extern "C"
