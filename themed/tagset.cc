/*
 * tagset.cc --
 *
 *	Tag tables and tag sets of the treeview, and the merging of style
 *	defaults, tag values and state maps into a display record.
 */

#include "tagset.h"
#include "package.h"
#include "theme.h"

#include <cstring>

namespace {

/* Calls fn(row) for each row of a template, following chained templates. */
template <typename Fn>
void ForEachOptionRow(const Zq_OptionSpec *spec, Fn fn)
{
    while (spec) {
	// The client data of an end row is the next template in the chain, or null after the last one,
	// which ends the loop.
	if (spec->type == ZQ_OPTION_END) {
	    spec = static_cast<const Zq_OptionSpec *>(spec->clientData);
	    continue;
	}
	// Synonyms and rows with a negative offset have no value object in the record, so FieldOf must
	// not be applied to them.
	if (spec->type != ZQ_OPTION_SYNONYM && spec->valueOffset >= 0) {
	    fn(spec);
	}
	spec++;
    }
}

Tcl_Obj *&FieldOf(void *record, const Zq_OptionSpec *spec)
{
    // The offset counts bytes from the start of the record. Tag records and display records must
    // share this layout, since values are copied from one to the other by the same row.
    return *reinterpret_cast<Tcl_Obj **>(static_cast<char *>(record) + spec->valueOffset);
}

// Releases the option values first, as they are reached through the record, then the record and
// the tag. The hash entry is left to the caller.
void FreeTag(Zqs_TagTable *table, Zqs_Tag *tag)
{
    Zq_FreeConfigOptions(tag->tagRecord, table->optionTable, table->win);
    Tcl_Free(tag->tagRecord);
    Tcl_Free(tag);
}

} // namespace

Zqs_TagTable *Zqs_CreateTagTable(Tcl_Interp *interp, Zq_Window *win,
	const Zq_OptionSpec *optionSpecs, size_t recordSize)
{
    auto *table = static_cast<Zqs_TagTable *>(Tcl_Alloc(sizeof(Zqs_TagTable)));
    table->win = win;
    // The specifications are kept by pointer and walked later, so they must outlive the table.
    table->optionSpecs = optionSpecs;
    table->optionTable = Zq_CreateOptionTable(interp, optionSpecs);
    table->recordSize = recordSize;
    table->nTags = 0;
    Tcl_InitHashTable(&table->tags, TCL_STRING_KEYS);
    return table;
}

void Zqs_DeleteTagTable(Zqs_TagTable *table)
{
    Tcl_HashSearch search;
    for (Tcl_HashEntry *entry = Tcl_FirstHashEntry(&table->tags, &search); entry;
	    entry = Tcl_NextHashEntry(&search)) {
	FreeTag(table, static_cast<Zqs_Tag *>(Tcl_GetHashValue(entry)));
    }
    Tcl_DeleteHashTable(&table->tags);
    // The option table goes after the tags, because FreeTag needs it to release their values.
    Zq_DeleteOptionTable(table->optionTable);
    Tcl_Free(table);
}

// Finds the tag or creates it, so an unknown name is not an error and mere mention of a name makes
// a tag.
Zqs_Tag *Zqs_GetTag(Zqs_TagTable *table, const char *name)
{
    int isNew;
    Tcl_HashEntry *entry = Tcl_CreateHashEntry(&table->tags, name, &isNew);
    if (!isNew) {
	return static_cast<Zqs_Tag *>(Tcl_GetHashValue(entry));
    }
    auto *tag = static_cast<Zqs_Tag *>(Tcl_Alloc(sizeof(Zqs_Tag)));
    // Priorities run 1, 2, 3 in order of creation, and a lower number wins in Zqs_TagSetValues.
    // Deleting a tag does not lower the counter, so a later tag cannot get a number already given
    // out.
    tag->priority = ++table->nTags;
    // The name points into the hash key and is valid only as long as the entry exists.
    tag->tagName = static_cast<const char *>(Tcl_GetHashKey(&table->tags, entry));
    tag->tagRecord = Tcl_Alloc(table->recordSize);
    // A null field means that the tag does not set that option; Zqs_TagSetValues depends on this.
    std::memset(tag->tagRecord, 0, table->recordSize);
    Tcl_SetHashValue(entry, tag);
    return tag;
}

Zqs_Tag *Zqs_GetTagFromObj(Zqs_TagTable *table, Tcl_Obj *objPtr)
{
    return Zqs_GetTag(table, Tcl_GetString(objPtr));
}

// Tag sets hold plain pointers to tags, so the tag must be taken out of them before it is deleted.
// Removing the entry also ends the life of the tag's name.
void Zqs_DeleteTag(Zqs_TagTable *table, Zqs_Tag *tag)
{
    Tcl_HashEntry *entry = Tcl_FindHashEntry(&table->tags, tag->tagName);
    if (entry && Tcl_GetHashValue(entry) == tag) {
	Tcl_DeleteHashEntry(entry);
	FreeTag(table, tag);
    }
}

int Zqs_EnumerateTags(Tcl_Interp *interp, Zqs_TagTable *table)
{
    return Zqs_EnumerateHashTable(interp, &table->tags);
}

int Zqs_EnumerateTagOptions(Tcl_Interp *interp, Zqs_TagTable *table, Zqs_Tag *tag)
{
    return Zqs_EnumerateOptions(interp, tag->tagRecord, table->optionSpecs,
	    table->optionTable, table->win);
}

Tcl_Obj *Zqs_TagOptionValue(Tcl_Interp *interp, Zqs_TagTable *table, Zqs_Tag *tag,
	Tcl_Obj *optionName)
{
    return Zq_GetOptionValue(interp, tag->tagRecord, table->optionTable, optionName,
	    table->win);
}

int Zqs_ConfigureTag(Tcl_Interp *interp, Zqs_TagTable *table, Zqs_Tag *tag,
	Tcl_Size objc, Tcl_Obj *const objv[])
{
    return Zq_SetOptions(interp, tag->tagRecord, table->optionTable, objc, objv,
	    table->win, nullptr, nullptr);
}

/* ---- Tag sets --------------------------------------------------------------- */

int Zqs_FillTagSet(Tcl_Interp *interp, Zqs_TagTable *table, Tcl_Obj *objPtr, Zqs_TagSet *set)
{
    Tcl_Size objc = 0;
    Tcl_Obj **objv = nullptr;
    if (objPtr && Tcl_ListObjGetElements(interp, objPtr, &objc, &objv) != TCL_OK) {
	return TCL_ERROR;
    }
    // A null or empty list leaves the set as it was, and a filled one overwrites the array
    // pointer, so the set must be empty on entry. A name given twice in the list is stored twice,
    // unlike with Zqs_TagSetAdd.
    if (objc == 0) {
	return TCL_OK;
    }
    set->tags = static_cast<Zqs_Tag **>(Tcl_Alloc(sizeof(Zqs_Tag *) * objc));
    for (Tcl_Size i = 0; i < objc; i++) {
	set->tags[i] = Zqs_GetTagFromObj(table, objv[i]);
    }
    set->nTags = objc;
    return TCL_OK;
}

Zqs_TagSet *Zqs_GetTagSetFromObj(Tcl_Interp *interp, Zqs_TagTable *table, Tcl_Obj *objPtr)
{
    auto *set = static_cast<Zqs_TagSet *>(Tcl_Alloc(sizeof(Zqs_TagSet)));
    set->tags = nullptr;
    set->nTags = 0;
    if (Zqs_FillTagSet(interp, table, objPtr, set) != TCL_OK) {
	Tcl_Free(set);
	return nullptr;
    }
    return set;
}

Tcl_Obj *Zqs_NewTagSetObj(const Zqs_TagSet *set)
{
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (Tcl_WideInt i = 0; i < set->nTags; i++) {
	Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(set->tags[i]->tagName, -1));
    }
    return list;
}

// Accepts null. Only the set and its array are freed; the tags belong to the tag table.
void Zqs_FreeTagSet(Zqs_TagSet *set)
{
    if (set) {
	Zqs_ClearTagSet(set);
	Tcl_Free(set);
    }
}

void Zqs_ClearTagSet(Zqs_TagSet *set)
{
    if (set->tags) {
	Tcl_Free(set->tags);
    }
    set->tags = nullptr;
    set->nTags = 0;
}

bool Zqs_TagSetContains(const Zqs_TagSet *set, const Zqs_Tag *tag)
{
    // Comparing pointers is enough, because a table keeps a single tag for each name.
    for (Tcl_WideInt i = 0; i < set->nTags; i++) {
	if (set->tags[i] == tag) {
	    return true;
	}
    }
    return false;
}

bool Zqs_TagSetAdd(Zqs_TagSet *set, Zqs_Tag *tag)
{
    if (Zqs_TagSetContains(set, tag)) {
	return false;
    }
    set->tags = static_cast<Zqs_Tag **>(Tcl_Realloc(set->tags,
	    sizeof(Zqs_Tag *) * (set->nTags + 1)));
    set->tags[set->nTags++] = tag;
    return true;
}

/* Tags of the other set that this one lacked before the call are appended. */
void Zqs_TagSetAddSet(Zqs_TagSet *set, const Zqs_TagSet *other)
{
    Tcl_WideInt before = set->nTags;
    for (Tcl_WideInt i = 0; i < other->nTags; i++) {
	// This view covers only the tags present before the call, and is rebuilt on each turn because
	// the reallocation may move the array. Adding b, b, a to a set holding a gives a, b, b: the
	// second b is compared with the old part only.
	Zqs_TagSet head = {set->tags, before};
	if (!Zqs_TagSetContains(&head, other->tags[i])) {
	    set->tags = static_cast<Zqs_Tag **>(Tcl_Realloc(set->tags,
		    sizeof(Zqs_Tag *) * (set->nTags + 1)));
	    set->tags[set->nTags++] = other->tags[i];
	}
    }
}

bool Zqs_TagSetRemove(Zqs_TagSet *set, const Zqs_Tag *tag)
{
    Tcl_WideInt kept = 0;
    // Closes the gaps in place and keeps the order, dropping every occurrence. Removing a from a,
    // b, a leaves b, with one tag kept out of three.
    for (Tcl_WideInt i = 0; i < set->nTags; i++) {
	if (set->tags[i] != tag) {
	    set->tags[kept++] = set->tags[i];
	}
    }
    bool removed = kept != set->nTags;
    set->nTags = kept;
    // An emptied set gives up its array, so it looks the same as a new one.
    if (kept == 0) {
	Zqs_ClearTagSet(set);
    }
    return removed;
}

/* ---- Display records ------------------------------------------------------------ */

void Zqs_InitTagOptions(Zqs_TagTable *table, Zqs_Style *style, void *record)
{
    std::memset(record, 0, table->recordSize);
    ForEachOptionRow(table->optionSpecs, [&](const Zq_OptionSpec *spec) {
	FieldOf(record, spec) = Zqs_StyleDefault(style, spec->name);
    });
}

void Zqs_TagSetValues(Zqs_TagTable *table, const Zqs_TagSet *set, void *record)
{
    // The choice is made for each option separately, and the order of the tags in the set plays no
    // part. If a has priority 1 and b has 2, a foreground set by both comes from a, while a
    // background set only by b comes from b.
    ForEachOptionRow(table->optionSpecs, [&](const Zq_OptionSpec *spec) {
	const Zqs_Tag *best = nullptr;
	for (Tcl_WideInt i = 0; i < set->nTags; i++) {
	    const Zqs_Tag *tag = set->tags[i];
	    if (FieldOf(tag->tagRecord, spec) && (!best || tag->priority < best->priority)) {
		best = tag;
	    }
	}
	// When no tag sets the option, the style default already in the record stays.
	if (best) {
	    FieldOf(record, spec) = FieldOf(best->tagRecord, spec);
	}
    });
}

void Zqs_TagSetStyleMap(Zqs_TagTable *table, Zqs_Style *style, Zqs_State state, void *record)
{
    ForEachOptionRow(table->optionSpecs, [&](const Zq_OptionSpec *spec) {
	// An option without a matching state map entry keeps the value from the earlier steps, so a
	// map overrides tags only in the states it names.
	if (Tcl_Obj *value = Zqs_StyleMap(style, spec->name, state)) {
	    FieldOf(record, spec) = value;
	}
    });
}
