/*
 * state.cc --
 *
 *	Widget states: state specifications (bits required on and off) with
 *	their value type, state maps (specification and value pairs, first
 *	match wins) and state tables.
 */

#include "state.h"
#include "errors.h"

#include <cstdint>
#include <cstring>
#include <string>

const ZqsStateName zqsStateNames[20] = {
	{"active", ZQS_STATE_ACTIVE},
	{"alternate", ZQS_STATE_ALTERNATE},
	{"background", ZQS_STATE_BACKGROUND},
	{"disabled", ZQS_STATE_DISABLED},
	{"first", ZQS_STATE_FIRST},
	{"focus", ZQS_STATE_FOCUS},
	{"hover", ZQS_STATE_HOVER},
	{"invalid", ZQS_STATE_INVALID},
	{"last", ZQS_STATE_LAST},
	{"leaf", ZQS_STATE_LEAF},
	{"open", ZQS_STATE_OPEN},
	{"pressed", ZQS_STATE_PRESSED},
	{"readonly", ZQS_STATE_READONLY},
	{"selected", ZQS_STATE_SELECTED},
	{"user1", ZQS_STATE_USER1},
	{"user2", ZQS_STATE_USER2},
	{"user3", ZQS_STATE_USER3},
	{"user4", ZQS_STATE_USER4},
	{"user5", ZQS_STATE_USER5},
	{"user6", ZQS_STATE_USER6},
};

namespace {

int StateSpecSetFromAny(Tcl_Interp *interp, Tcl_Obj *objPtr);
void StateSpecDupIntRep(Tcl_Obj *srcPtr, Tcl_Obj *copyPtr);
void StateSpecUpdateString(Tcl_Obj *objPtr);

/* The internal word: on bits in the high half, off bits in the low half. */
Tcl_WideUInt PackSpec(unsigned int on, unsigned int off)
{
    return (static_cast<Tcl_WideUInt>(on) << 32) | off;
}

Zqs_StateSpec UnpackSpec(const Tcl_Obj *objPtr)
{
    auto word = static_cast<Tcl_WideUInt>(objPtr->internalRep.wideValue);
    return {static_cast<unsigned int>(word >> 32), static_cast<unsigned int>(word)};
}

void SetSpecRep(Tcl_Obj *objPtr, unsigned int on, unsigned int off)
{
    objPtr->internalRep.wideValue = static_cast<Tcl_WideInt>(PackSpec(on, off));
    objPtr->typePtr = &zqsStateSpecObjType;
}

const ZqsStateName *FindStateName(const char *word)
{
    for (const ZqsStateName &row : zqsStateNames) {
	if (std::strcmp(row.name, word) == 0) {
	    return &row;
	}
    }
    return nullptr;
}

/* Parses the words of a specification; reports an unknown name. */
int StateSpecSetFromAny(Tcl_Interp *interp, Tcl_Obj *objPtr)
{
    Tcl_Size count = 0;
    Tcl_Obj **words = nullptr;
    if (Tcl_ListObjGetElements(interp, objPtr, &count, &words) != TCL_OK) {
	return TCL_ERROR;
    }
    unsigned int on = 0, off = 0;
    for (Tcl_Size i = 0; i < count; i++) {
	const char *word = Tcl_GetString(words[i]);
	bool negated = word[0] == '!';
	const char *name = negated ? word + 1 : word;
	const ZqsStateName *row = FindStateName(name);
	if (row == nullptr) {
	    ZqSetError(interp, {"ZQS", "VALUE", "STATE"}, "Invalid state name %s", name);
	    return TCL_ERROR;
	}
	(negated ? off : on) |= row->bit;
    }
    (void)Tcl_GetString(objPtr);
    if (objPtr->typePtr && objPtr->typePtr->freeIntRepProc) {
	objPtr->typePtr->freeIntRepProc(objPtr);
    }
    SetSpecRep(objPtr, on, off);
    return TCL_OK;
}

void StateSpecDupIntRep(Tcl_Obj *srcPtr, Tcl_Obj *copyPtr)
{
    copyPtr->internalRep.wideValue = srcPtr->internalRep.wideValue;
    copyPtr->typePtr = &zqsStateSpecObjType;
}

/* Names in table order, "!" before an off bit; a bit in both sets once, with "!". */
void StateSpecUpdateString(Tcl_Obj *objPtr)
{
    Zqs_StateSpec spec = UnpackSpec(objPtr);
    std::string text;
    for (const ZqsStateName &row : zqsStateNames) {
	if (((spec.onbits | spec.offbits) & row.bit) == 0) {
	    continue;
	}
	if (!text.empty()) {
	    text += ' ';
	}
	if (spec.offbits & row.bit) {
	    text += '!';
	}
	text += row.name;
    }
    objPtr->bytes = static_cast<char *>(Tcl_Alloc(text.size() + 1));
    std::memcpy(objPtr->bytes, text.c_str(), text.size() + 1);
    objPtr->length = static_cast<Tcl_Size>(text.size());
}

} // namespace

const Tcl_ObjType zqsStateSpecObjType = {
	"StateSpec", nullptr, StateSpecDupIntRep, StateSpecUpdateString, StateSpecSetFromAny,
	TCL_OBJTYPE_V0};

extern "C" {

/* A new specification value with no string form yet. */
Tcl_Obj *Zqs_NewStateSpecObj(unsigned int onbits, unsigned int offbits)
{
    Tcl_Obj *objPtr = Tcl_NewObj();
    Tcl_InvalidateStringRep(objPtr);
    SetSpecRep(objPtr, onbits, offbits);
    return objPtr;
}

/* Converts the value when needed and fills the on and off bits. */
int Zqs_GetStateSpecFromObj(Tcl_Interp *interp, Tcl_Obj *objPtr, Zqs_StateSpec *specPtr)
{
    if (objPtr->typePtr != &zqsStateSpecObjType
	    && StateSpecSetFromAny(interp, objPtr) != TCL_OK) {
	return TCL_ERROR;
    }
    *specPtr = UnpackSpec(objPtr);
    return TCL_OK;
}

/*
 * Checks a state map: an even-length list whose specifications all parse
 * (they are converted in place). Returns the value itself, or null.
 */
Tcl_Obj *Zqs_GetStateMapFromObj(Tcl_Interp *interp, Tcl_Obj *objPtr)
{
    Tcl_Size count = 0;
    Tcl_Obj **elements = nullptr;
    if (Tcl_ListObjGetElements(interp, objPtr, &count, &elements) != TCL_OK) {
	return nullptr;
    }
    if (count % 2 != 0) {
	ZqSetError(interp, {"ZQS", "VALUE", "STATEMAP"},
		"State map must have an even number of elements");
	return nullptr;
    }
    for (Tcl_Size i = 0; i < count; i += 2) {
	Zqs_StateSpec spec;
	if (Zqs_GetStateSpecFromObj(interp, elements[i], &spec) != TCL_OK) {
	    return nullptr;
	}
    }
    return objPtr;
}

/* The value after the first specification that matches the state, or null. */
Tcl_Obj *Zqs_StateMapLookup(Tcl_Interp *interp, Tcl_Obj *map, Zqs_State state)
{
    Tcl_Size count = 0;
    Tcl_Obj **elements = nullptr;
    if (Tcl_ListObjGetElements(interp, map, &count, &elements) != TCL_OK) {
	return nullptr;
    }
    for (Tcl_Size i = 0; i + 1 < count; i += 2) {
	Zqs_StateSpec spec;
	if (Zqs_GetStateSpecFromObj(interp, elements[i], &spec) != TCL_OK) {
	    return nullptr;
	}
	if (Zqs_StateMatches(state, &spec)) {
	    return elements[i + 1];
	}
    }
    if (interp) {
	ZqSetError(interp, {"ZQS", "STATE", "UNMATCHED"}, "No match in state map");
    }
    return nullptr;
}

/* The result index of the first row that matches; the last row matches always. */
int Zqs_StateTableLookup(const Zqs_StateTable *table, Zqs_State state)
{
    while ((state & table->onBits) != table->onBits || (state & table->offBits) != 0) {
	++table;
    }
    return table->index;
}

} // extern "C"
