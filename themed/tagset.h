/*
 * tagset.h --
 *
 *	Tag tables, tags and tag sets: named groups of display options that
 *	items and cells of a treeview carry, and how tag values, style defaults
 *	and state maps merge into one display record.
 */

#ifndef ZQS_TAGSET_H
#define ZQS_TAGSET_H

#include "zqs.h"

/* A tag: an older tag (smaller creation number) wins where two set an option. */
struct Zqs_Tag {
    Tcl_WideInt priority; /* creation number, from 1 */
    const char *tagName;  /* the hash entry's key */
    void *tagRecord;	  /* option values; null fields where never set */
};

/* One table per widget. */
struct Zqs_TagTable {
    Zq_Window *win;
    const Zq_OptionSpec *optionSpecs;
    Zq_OptionTable *optionTable;
    size_t recordSize;
    Tcl_WideInt nTags;	/* tags made so far */
    Tcl_HashTable tags; /* name -> Zqs_Tag */
};

/*
 * The tags of an item or a cell; users go by nTags (no terminator is
 * promised). An empty set holds no array, so an untagged item's set, kept
 * inside the item, costs no allocation.
 */
struct Zqs_TagSet {
    Zqs_Tag **tags;
    Tcl_WideInt nTags;
};

Zqs_TagTable *Zqs_CreateTagTable(Tcl_Interp *interp, Zq_Window *win,
	const Zq_OptionSpec *optionSpecs, size_t recordSize);
void Zqs_DeleteTagTable(Zqs_TagTable *table);
Zqs_Tag *Zqs_GetTagFromObj(Zqs_TagTable *table, Tcl_Obj *objPtr);
Zqs_Tag *Zqs_GetTag(Zqs_TagTable *table, const char *name);
void Zqs_DeleteTag(Zqs_TagTable *table, Zqs_Tag *tag);
int Zqs_EnumerateTags(Tcl_Interp *interp, Zqs_TagTable *table);
int Zqs_EnumerateTagOptions(Tcl_Interp *interp, Zqs_TagTable *table, Zqs_Tag *tag);
Tcl_Obj *Zqs_TagOptionValue(Tcl_Interp *interp, Zqs_TagTable *table, Zqs_Tag *tag,
	Tcl_Obj *optionName);
int Zqs_ConfigureTag(Tcl_Interp *interp, Zqs_TagTable *table, Zqs_Tag *tag,
	Tcl_Size objc, Tcl_Obj *const objv[]);

/* A new set of the list's tags in order, or null with the list error; null value: empty. */
Zqs_TagSet *Zqs_GetTagSetFromObj(Tcl_Interp *interp, Zqs_TagTable *table, Tcl_Obj *objPtr);
/* Fills an empty set with the list's tags in order; TCL_ERROR (set still empty) on a bad list. */
int Zqs_FillTagSet(Tcl_Interp *interp, Zqs_TagTable *table, Tcl_Obj *objPtr, Zqs_TagSet *set);
Tcl_Obj *Zqs_NewTagSetObj(const Zqs_TagSet *set);
/* Frees a set made by Zqs_GetTagSetFromObj. */
void Zqs_FreeTagSet(Zqs_TagSet *set);
/* Releases the array of a set held in place, leaving it empty. */
void Zqs_ClearTagSet(Zqs_TagSet *set);
bool Zqs_TagSetContains(const Zqs_TagSet *set, const Zqs_Tag *tag);
bool Zqs_TagSetAdd(Zqs_TagSet *set, Zqs_Tag *tag);
void Zqs_TagSetAddSet(Zqs_TagSet *set, const Zqs_TagSet *other);
bool Zqs_TagSetRemove(Zqs_TagSet *set, const Zqs_Tag *tag);

/* Display records: style defaults, then tag values, then the style's state map. */
void Zqs_InitTagOptions(Zqs_TagTable *table, Zqs_Style *style, void *record);
void Zqs_TagSetValues(Zqs_TagTable *table, const Zqs_TagSet *set, void *record);
void Zqs_TagSetStyleMap(Zqs_TagTable *table, Zqs_Style *style, Zqs_State state, void *record);

#endif
