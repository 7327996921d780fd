/*
 * relief.cc --
 *
 *	The relief words of 3-D borders: parsing by prefix or by index lookup,
 *	and naming.
 */

#include "zqIntDecls.h"

#include "../core/errors.h"

#include <cstring>

namespace {

// The order is fixed by the ZQ_RELIEF_ values: Zq_GetReliefFromObj stores an index into this table
// as the relief, and Zq_NameOfRelief indexes it by relief. The null ends the table for
// Tcl_GetIndexFromObj.
const char *const reliefNames[] = {
	"flat", "groove", "raised", "ridge", "solid", "sunken", nullptr};

// A name longer than the word fails at the word's terminating null, so "flatter" does not match
// "flat". A length of 0 would match any word, but MatchRelief sends an empty name to its default
// case first.
bool IsPrefix(const char *name, size_t length, const char *word)
{
    return std::strncmp(name, word, length) == 0;
}

/* The relief a name abbreviates, or -1 when it names none. */
int MatchRelief(const char *name)
{
    size_t length = std::strlen(name);
    switch (name[0]) {
    case 'f':
	return IsPrefix(name, length, "flat") ? ZQ_RELIEF_FLAT : -1;
    case 'g':
	return IsPrefix(name, length, "groove") ? ZQ_RELIEF_GROOVE : -1;
    case 'r':
	// A lone "r" fits both raised and ridge; the second letter decides, so "ra" gives raised and
	// "ri" ridge.
	if (length < 2) {
	    return -1;
	}
	if (IsPrefix(name, length, "raised")) {
	    return ZQ_RELIEF_RAISED;
	}
	return IsPrefix(name, length, "ridge") ? ZQ_RELIEF_RIDGE : -1;
    case 's':
	if (length < 2) {
	    return -1;
	}
	if (IsPrefix(name, length, "solid")) {
	    return ZQ_RELIEF_SOLID;
	}
	return IsPrefix(name, length, "sunken") ? ZQ_RELIEF_SUNKEN : -1;
    default:
	return -1;
    }
}

} // namespace

extern "C" {

int Zq_GetRelief(Tcl_Interp *interp, const char *name, int *reliefPtr)
{
    int relief = MatchRelief(name);
    if (relief >= 0) {
	*reliefPtr = relief;
	return TCL_OK;
    }
    // Only a bare "r" or "s" counts as ambiguous; "rx" is reported as bad. *reliefPtr stays
    // unwritten on this path.
    bool single = (name[0] == 'r' || name[0] == 's') && name[1] == '\0';
    ZqSetError(interp, {"ZQ", "VALUE", "RELIEF"},
	    "%s relief \"%.50s\": must be %s", single ? "ambigeous" : "bad", name,
	    "flat, groove, raised, ridge, solid, or sunken");
    return TCL_ERROR;
}

int Zq_GetReliefFromObj(Tcl_Interp *interp, Tcl_Obj *objPtr, int *reliefPtr)
{
    return Tcl_GetIndexFromObj(interp, objPtr, reliefNames, "relief", 0, reliefPtr);
}

const char *Zq_NameOfRelief(int relief)
{
    if (relief == ZQ_RELIEF_NULL) {
	return "";
    }
    if (relief >= ZQ_RELIEF_FLAT && relief <= ZQ_RELIEF_SUNKEN) {
	return reliefNames[relief];
    }
    return "unknown relief";
}

} // extern "C"
