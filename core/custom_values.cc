/*
 * custom_values.cc --
 *
 *	Custom value types of the table-driven configuration for item states
 *	and orientations: each a parse procedure that stores an int in the
 *	client's record and a print procedure that turns it back into a word.
 */

#include "zqIntDecls.h"

#include "errors.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

const char *const stateWords[] = {"active", "disabled", "normal", "hidden"};

int *Field(char *widgRec, Tcl_Size offset)
{
    return reinterpret_cast<int *>(widgRec + offset);
}

void Store(char *widgRec, Tcl_Size offset, int value)
{
    if (offset >= 0) {
	*Field(widgRec, offset) = value;
    }
}

/* Whether value is a non-empty prefix of word. */
bool IsPrefixOf(const char *value, const char *word)
{
    size_t length = std::strlen(value);
    return length > 0 && std::strncmp(value, word, length) == 0;
}

/* The state a word abbreviates, among those allowed, or ZQ_STATE_NULL. */
int MatchState(const char *value, unsigned allowed)
{
    switch (value[0]) {
    case 'a':
	return (allowed & ZQ_STATE_ALLOW_ACTIVE) && IsPrefixOf(value, "active")
		? ZQ_STATE_ACTIVE : ZQ_STATE_NULL;
    case 'd':
	return IsPrefixOf(value, "disabled") ? ZQ_STATE_DISABLED : ZQ_STATE_NULL;
    case 'h':
	return (allowed & ZQ_STATE_ALLOW_HIDDEN) && IsPrefixOf(value, "hidden")
		? ZQ_STATE_HIDDEN : ZQ_STATE_NULL;
    case 'n':
	return IsPrefixOf(value, "normal") ? ZQ_STATE_NORMAL : ZQ_STATE_NULL;
    default:
	return ZQ_STATE_NULL;
    }
}

void StateError(Tcl_Interp *interp, const char *value, unsigned allowed)
{
    std::string words = "normal";
    if (allowed & ZQ_STATE_ALLOW_ACTIVE) {
	words += ", active";
    }
    if (allowed & ZQ_STATE_ALLOW_HIDDEN) {
	words += ", hidden";
    }
    if (allowed & (ZQ_STATE_ALLOW_ACTIVE | ZQ_STATE_ALLOW_HIDDEN)) {
	words += ",";
    }
    words += " or disabled";
    ZqSetError(interp, {"ZQ", "VALUE", "STATE"}, "bad %s value \"%s\": must be %s",
	    (allowed & ZQ_STATE_DEFAULT_OPTION) ? "-default" : "state", value,
	    words.c_str());
}

} // namespace

extern "C" {

int ZqStateParseProc(void *clientData, Tcl_Interp *interp, Zq_Window *,
	const char *value, char *widgRec, Tcl_Size offset)
{
    auto allowed = static_cast<unsigned>(reinterpret_cast<uintptr_t>(clientData));
    if (value == nullptr || value[0] == '\0') {
	Store(widgRec, offset, ZQ_STATE_NULL);
	return TCL_OK;
    }
    int state = MatchState(value, allowed);
    if (state == ZQ_STATE_NULL) {
	StateError(interp, value, allowed);
	Store(widgRec, offset, ZQ_STATE_NORMAL);
	return TCL_ERROR;
    }
    Store(widgRec, offset, state);
    return TCL_OK;
}

const char *ZqStatePrintProc(void *, Zq_Window *, char *widgRec, Tcl_Size offset,
	Tcl_FreeProc **freeProcPtr)
{
    *freeProcPtr = nullptr;
    int state = offset >= 0 ? *Field(widgRec, offset) : ZQ_STATE_NULL;
    switch (state) {
    case ZQ_STATE_ACTIVE:
    case ZQ_STATE_DISABLED:
    case ZQ_STATE_NORMAL:
    case ZQ_STATE_HIDDEN:
	return stateWords[state];
    default:
	return "";
    }
}

int ZqOrientParseProc(void *, Tcl_Interp *interp, Zq_Window *, const char *value,
	char *widgRec, Tcl_Size offset)
{
    if (value == nullptr || value[0] == '\0' || IsPrefixOf(value, "horizontal")) {
	Store(widgRec, offset, 0);
	return TCL_OK;
    }
    if (IsPrefixOf(value, "vertical")) {
	Store(widgRec, offset, 1);
	return TCL_OK;
    }
    ZqSetError(interp, {"ZQ", "VALUE", "ORIENTATION"},
	    "bad orientation \"%s\": must be vertical or horizontal", value);
    Store(widgRec, offset, 0);
    return TCL_ERROR;
}

const char *ZqOrientPrintProc(void *, Zq_Window *, char *widgRec, Tcl_Size offset,
	Tcl_FreeProc **freeProcPtr)
{
    *freeProcPtr = nullptr;
    return (offset >= 0 && *Field(widgRec, offset)) ? "vertical" : "horizontal";
}

} // extern "C"
