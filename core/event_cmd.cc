/*
 * event_cmd.cc --
 *
 *	The event command: definitions of virtual events (add, delete, info)
 *	and generate, which builds an event of any type for a window and
 *	handles it at once or queues it.
 *
 *	Sections: virtual events; generate options; generate.
 */

#include "bind.h"
#include "platform.h"
#include "focus.h"
#include "bind_internal.h"
#include "event.h"

#include "errors.h"
#include "display.h"
#include "preserve.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>

namespace {

/* ---- Virtual events ------------------------------------------------------ */

/* The name between the brackets of "<<name>>", interned; null when malformed. */
Zq_Uid VirtualName(Tcl_Interp *interp, Tcl_Obj *word)
{
    Tcl_Size length = 0;
    const char *text = Tcl_GetStringFromObj(word, &length);
    // Five characters is the shortest accepted form, such as "<<x>>"; "<<>>" has four and is
    // refused, so an interned name is not empty. The length test comes first because the closing
    // brackets are looked for at length - 2.
    if (length < 5 || std::strncmp(text, "<<", 2) != 0
	    || std::strcmp(text + length - 2, ">>") != 0) {
	ZqSetError(interp, {"ZQ", "EVENT", "VIRTUAL", "MALFORMED"},
		"virtual event \"%s\" is badly formed", text);
	return nullptr;
    }
    // The four bracket characters are left out: for "<<Copy>>" the length is 8, so 4 characters
    // are taken from offset 2. Interning makes equal names share one pointer, which lets the uid
    // serve as the key of nameTable.
    return Zq_GetUid(std::string(text + 2, static_cast<size_t>(length) - 4).c_str());
}

// The virtual event tables belong to the main window's shared record, so the subcommands here and
// ZqGenerateEvent work on the same definitions and the same stored pattern.
ZqBindInfo *BindInfoOf(Zq_Window *mainWin)
{
    return mainWin->mainPtr->bindInfo;
}

// Sequences are added one at a time, and a failure stops the loop without undoing earlier ones: if
// the second of three is malformed, the first stays defined and the third is not reached.
int EventAdd(Zq_Window *mainWin, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 4) {
	Tcl_WrongNumArgs(interp, 2, objv, "virtual sequence ?sequence ...?");
	return TCL_ERROR;
    }
    ZqBindInfo *bi = BindInfoOf(mainWin);
    for (Tcl_Size i = 3; i < objc; i++) {
	Zq_Uid name = VirtualName(interp, objv[2]);
	if (name == nullptr) {
	    return TCL_ERROR;
	}
	unsigned long mask = 0;
	ZqPatternSequence *psPtr = ZqLookupSequence(interp, &bi->virtualIndex, nullptr,
		Tcl_GetString(objv[i]), true, false, &mask);
	if (psPtr == nullptr) {
	    return TCL_ERROR;
	}
	// Indexing the table creates the entry of a new name. This waits until the lookup has
	// succeeded, since a failed sequence would otherwise leave an empty definition that EventInfo
	// lists.
	std::vector<ZqPatternSequence *> &defs = bi->nameTable[name];
	// A repeated definition is skipped so that a name stands at most once among the sequence's
	// owners. DropOwner removes a single occurrence, and a second one would keep the sequence
	// alive after its definition is gone.
	if (std::find(defs.begin(), defs.end(), psPtr) != defs.end()) {
	    continue;
	}
	defs.push_back(psPtr);
	ZqIndexSequence(&bi->virtualIndex, psPtr);
	// This is the back link of the definition: nameTable leads from name to sequences and owners
	// from sequence to names. Both sides must change together, because an empty owners list is
	// what makes DropOwner free the sequence.
	psPtr->owners.push_back(name);
    }
    return TCL_OK;
}

/* Removes the name from the sequence's owners; frees a sequence left without. */
void DropOwner(ZqBindInfo *bi, ZqPatternSequence *psPtr, Zq_Uid name)
{
    // The last owner is moved into the gap, so the order of owners is not kept and nothing may
    // depend on it.
    auto &owners = psPtr->owners;
    auto it = std::find(owners.begin(), owners.end(), name);
    if (it != owners.end()) {
	*it = owners.back();
	owners.pop_back();
    }
    // One sequence can serve several names, so it goes only with its last owner. It leaves the
    // index before it is deleted, as the index must not refer to a freed record; callers must not
    // look into psPtr afterwards.
    if (owners.empty()) {
	ZqUnindexSequence(&bi->virtualIndex, psPtr);
	ZqDeletePatSeq(&bi->virtualIndex, psPtr);
    }
}

/* Deletes one sequence (or, with none, all) from the definition of a name. */
int DeleteDefinition(Tcl_Interp *interp, ZqBindInfo *bi, Tcl_Obj *nameObj, Tcl_Obj *sequence)
{
    Zq_Uid name = VirtualName(interp, nameObj);
    if (name == nullptr) {
	return TCL_ERROR;
    }
    auto entry = bi->nameTable.find(name);
    // Deleting from a name without a definition succeeds and does nothing.
    if (entry == bi->nameTable.end()) {
	return TCL_OK;
    }
    ZqPatternSequence *target = nullptr;
    if (sequence != nullptr) {
	// The result is emptied so that it can tell two null returns of the lookup apart. A message
	// left there means the sequence could not be parsed, while an empty result means that no such
	// sequence exists, which counts as success.
	Tcl_ResetResult(interp);
	unsigned long mask = 0;
	target = ZqLookupSequence(interp, &bi->virtualIndex, nullptr,
		Tcl_GetString(sequence), false, false, &mask);
	if (target == nullptr) {
	    return Tcl_GetCharLength(Tcl_GetObjResult(interp)) > 0 ? TCL_ERROR : TCL_OK;
	}
    }
    std::vector<ZqPatternSequence *> &defs = entry->second;
    // The walk runs backwards because a removed slot is refilled from the end: the entry moved
    // into slot i has been visited already, so none is skipped. With three entries and no target,
    // slots 2, 1 and 0 go in turn. Testing before the decrement keeps the unsigned index from
    // wrapping.
    for (size_t i = defs.size(); i-- > 0;) {
	if (target != nullptr && defs[i] != target) {
	    continue;
	}
	// The sequence may be freed here, so its slot is overwritten and popped straight after. From
	// then on the old pointer is not followed, and target is merely compared with null.
	DropOwner(bi, defs[i], name);
	defs[i] = defs.back();
	defs.pop_back();
	if (target != nullptr) {
	    break;
	}
    }
    // A name without sequences must leave the table, or EventInfo would go on listing it. The
    // iterator is still good, as nothing has been inserted into or erased from the table since the
    // find.
    if (defs.empty()) {
	bi->nameTable.erase(entry);
    }
    return TCL_OK;
}

int EventDelete(Zq_Window *mainWin, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "virtual ?sequence ...?");
	return TCL_ERROR;
    }
    ZqBindInfo *bi = BindInfoOf(mainWin);
    if (objc == 3) {
	return DeleteDefinition(interp, bi, objv[2], nullptr);
    }
    // Deletions made before a failing sequence stay in effect. A sequence that is simply not
    // defined does not stop the loop, because DeleteDefinition returns TCL_OK for it.
    for (Tcl_Size i = 3; i < objc; i++) {
	if (DeleteDefinition(interp, bi, objv[2], objv[i]) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    return TCL_OK;
}

int EventInfo(Zq_Window *mainWin, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc > 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "?virtual?");
	return TCL_ERROR;
    }
    ZqBindInfo *bi = BindInfoOf(mainWin);
    Tcl_Obj *result = Tcl_NewListObj(0, nullptr);
    if (objc == 2) {
	// The table holds bare names, so the brackets that VirtualName cut off are put back. The names
	// come in the table's own iteration order.
	for (const auto &[name, defs] : bi->nameTable) {
	    Tcl_ListObjAppendElement(nullptr, result, Tcl_ObjPrintf("<<%s>>", name));
	}
	Tcl_SetObjResult(interp, result);
	return TCL_OK;
    }
    Zq_Uid name = VirtualName(interp, objv[2]);
    if (name == nullptr) {
	// The new list has no owner yet, so this error path has to free it; the other paths hand it to
	// the interpreter as the result.
	Tcl_DecrRefCount(result);
	return TCL_ERROR;
    }
    auto entry = bi->nameTable.find(name);
    // A well-formed name without a definition gives an empty list and no error.
    if (entry != bi->nameTable.end()) {
	for (const ZqPatternSequence *psPtr : entry->second) {
	    Tcl_ListObjAppendElement(nullptr, result, ZqPatternText(psPtr));
	}
    }
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

/* ---- Generate options ----------------------------------------------------- */

enum GenerateOption {
    OPT_WHEN,
    OPT_ABOVE,
    OPT_BORDERWIDTH,
    OPT_BUTTON,
    OPT_COUNT,
    OPT_DATA,
    OPT_DELTA,
    OPT_DETAIL,
    OPT_FOCUS,
    OPT_HEIGHT,
    OPT_KEYCODE,
    OPT_KEYSYM,
    OPT_MODE,
    OPT_OVERRIDE,
    OPT_PLACE,
    OPT_ROOT,
    OPT_ROOTX,
    OPT_ROOTY,
    OPT_SENDEVENT,
    OPT_SERIAL,
    OPT_STATE,
    OPT_SUBWINDOW,
    OPT_TIME,
    OPT_WARP,
    OPT_WIDTH,
    OPT_WINDOW,
    OPT_X,
    OPT_Y,
    // Must stay last, since its value is the number of options above it. It is not the -count
    // option, which is OPT_COUNT.
    OPT_COUNT_OF_OPTIONS
};

// The name must be the first field: Tcl_GetIndexFromObjStruct steps through the table by the row
// size and reads a string pointer at the start of each row, up to a null one.
struct OptionRow {
    const char *name;
    GenerateOption option;
};

const OptionRow optionRows[] = {
	{"-when", OPT_WHEN}, {"-above", OPT_ABOVE}, {"-borderwidth", OPT_BORDERWIDTH},
	{"-button", OPT_BUTTON}, {"-count", OPT_COUNT}, {"-data", OPT_DATA},
	{"-delta", OPT_DELTA}, {"-detail", OPT_DETAIL}, {"-focus", OPT_FOCUS},
	{"-height", OPT_HEIGHT}, {"-keycode", OPT_KEYCODE}, {"-keysym", OPT_KEYSYM},
	{"-mode", OPT_MODE}, {"-override", OPT_OVERRIDE}, {"-place", OPT_PLACE},
	{"-root", OPT_ROOT}, {"-rootx", OPT_ROOTX}, {"-rooty", OPT_ROOTY},
	{"-sendevent", OPT_SENDEVENT}, {"-serial", OPT_SERIAL}, {"-state", OPT_STATE},
	{"-subwindow", OPT_SUBWINDOW}, {"-time", OPT_TIME}, {"-warp", OPT_WARP},
	{"-width", OPT_WIDTH}, {"-window", OPT_WINDOW}, {"-x", OPT_X}, {"-y", OPT_Y},
	{nullptr, OPT_COUNT_OF_OPTIONS}};
// The extra row is the null terminator. The check catches an option added to the enum without a
// row, or the reverse, but it compares counts and not which options the rows name.
static_assert(std::size(optionRows) == OPT_COUNT_OF_OPTIONS + 1, "one row per option");

struct QueuePosition {
    const char *name;
    int position;
};
// The -1 of "now" lies outside Tcl's queue positions, which are not negative, so Deliver can tell
// immediate handling by the sign alone.
const QueuePosition queuePositions[] = {
	{"now", -1}, {"head", TCL_QUEUE_HEAD}, {"mark", TCL_QUEUE_MARK},
	{"tail", TCL_QUEUE_TAIL}, {nullptr, 0}};

// In this table and the three after it the index of a name is the value stored in the event, so
// the order must follow the X constants: NotifyAncestor is 0 and NotifyDetailNone is 7. The
// closing null ends the search.
const char *const kDetailNames[] = {
	"NotifyAncestor", "NotifyVirtual", "NotifyInferior", "NotifyNonlinear",
	"NotifyNonlinearVirtual", "NotifyPointer", "NotifyPointerRoot",
	"NotifyDetailNone", nullptr};
const char *const kModeNames[] = {
	"NotifyNormal", "NotifyGrab", "NotifyUngrab", "NotifyWhileGrabbed", nullptr};
const char *const kPlaceNames[] = {"PlaceOnTop", "PlaceOnBottom", nullptr};
const char *const kVisibilityNames[] = {
	"VisibilityUnobscured", "VisibilityPartiallyObscured",
	"VisibilityFullyObscured", nullptr};

/* Everything `event generate` works on. */
struct Generation {
    XEvent event;
    Zq_Window *mainWin;
    // The three pointers from mainWin to eventText have no defaults. Whoever makes a Generation
    // must set them before PrepareEvent, which reads the display from target.
    Zq_Window *target;
    Tcl_Obj *eventText;
    int position = -1;
    bool warp = false;
    // Borrowed from the command's arguments while options are being read. EventGenerate takes a
    // reference once nothing can fail any more, so the error paths have nothing to release.
    Tcl_Obj *userData = nullptr;
};

/*
 * Looks the word up among the names; its index is the number. Stands in
 * for the shared keyword tables' lookup until those exist.
 */
int LookupStateWord(Tcl_Interp *interp, Tcl_Obj *optionObj, const char *const *names,
	Tcl_Obj *value, int *numPtr)
{
    const char *word = Tcl_GetString(value);
    std::string choices;
    int i = 0;
    for (; names[i] != nullptr; i++) {
	if (std::strcmp(names[i], word) == 0) {
	    *numPtr = i;
	    return TCL_OK;
	}
    }
    // Here i is the number of names. Two names read "a or b"; three read "a, b, or c", because the
    // last separator gets its comma only when i is above 2.
    for (int j = 0; j < i; j++) {
	choices += (j == 0 ? "" : j == i - 1 ? (i > 2 ? ", or " : " or ")
					     : ", ");
	choices += names[j];
    }
    ZqSetError(interp, {"ZQ", "LOOKUP", Tcl_GetString(optionObj), word},
	    "bad %s value \"%s\": must be %s", Tcl_GetString(optionObj), word,
	    choices.c_str());
    return TCL_ERROR;
}

// Decides which union members of the event may be written. StoreValue and its helpers rely on this
// test having passed and do not repeat it, so a type allowed here needs a matching branch there.
bool Accepts(GenerateOption option, int type)
{
    uint32_t kind = ZqEventKindOf(static_cast<unsigned>(type));
    bool pointer = kind & ZQ_KINDS_POINTER_LIKE;
    switch (option) {
    case OPT_WHEN:
    case OPT_SENDEVENT:
    // These fit any type: -when is kept outside the event, and send_event and serial are in the
    // header that X events have in common.
    case OPT_SERIAL: return true;
    case OPT_ABOVE: return type == ConfigureNotify;
    case OPT_BORDERWIDTH: return type == ConfigureNotify || type == CreateNotify;
    case OPT_BUTTON: return kind == ZQ_KIND_BUTTON;
    case OPT_COUNT: return kind == ZQ_KIND_EXPOSE;
    case OPT_DATA: return type == ZqVirtualEvent;
    case OPT_DELTA: return kind == ZQ_KIND_WHEEL;
    case OPT_DETAIL:
    case OPT_MODE: return kind == ZQ_KIND_CROSSING || kind == ZQ_KIND_FOCUS;
    case OPT_FOCUS: return kind == ZQ_KIND_CROSSING;
    case OPT_HEIGHT:
    case OPT_WIDTH:
	return kind == ZQ_KIND_EXPOSE || type == ConfigureNotify || type == CreateNotify;
    case OPT_KEYCODE:
    case OPT_KEYSYM: return kind == ZQ_KIND_KEY;
    case OPT_OVERRIDE:
	return type == CreateNotify || type == MapNotify || type == ReparentNotify
		|| type == ConfigureNotify;
    case OPT_PLACE: return type == CirculateNotify;
    case OPT_ROOT:
    case OPT_ROOTX:
    case OPT_ROOTY:
    case OPT_SUBWINDOW: return pointer;
    case OPT_STATE: return pointer || type == VisibilityNotify;
    case OPT_TIME: return pointer || type == PropertyNotify;
    case OPT_WARP:
	return kind & (ZQ_KIND_KEY | ZQ_KIND_BUTTON | ZQ_KIND_MOTION | ZQ_KIND_WHEEL);
    case OPT_WINDOW:
	// These kinds must match the cases of SecondWindowField. StoreValue writes through the pointer
	// it returns without a null test.
	return kind & (ZQ_KIND_CREATE | ZQ_KIND_UNMAP | ZQ_KIND_MAP | ZQ_KIND_REPARENT | ZQ_KIND_CONFIGURE | ZQ_KIND_GRAVITY | ZQ_KIND_CIRCULATE);
    case OPT_X:
    case OPT_Y:
	return pointer || kind == ZQ_KIND_EXPOSE || type == CreateNotify
		|| type == ConfigureNotify || type == GravityNotify || type == ReparentNotify;
    default: return false;
    }
}

int RejectOption(Tcl_Interp *interp, const Generation &g, Tcl_Obj *optionObj)
{
    ZqSetError(interp, {"ZQ", "EVENT", "BAD_OPTION"},
	    "%s event doesn't accept \"%s\" option", Tcl_GetString(g.eventText),
	    Tcl_GetString(optionObj));
    return TCL_ERROR;
}

/* The second window field of the structure events. */
Window *SecondWindowField(XEvent &e)
{
    // For these types xany.window overlays the window the event is reported to, while this field
    // names the window it is about. PrepareEvent sets both to the same window, and -window then
    // changes this one alone.
    switch (e.type) {
    case CreateNotify: return &e.xcreatewindow.window;
    case UnmapNotify: return &e.xunmap.window;
    case MapNotify: return &e.xmap.window;
    case ReparentNotify: return &e.xreparent.window;
    case ConfigureNotify: return &e.xconfigure.window;
    case GravityNotify: return &e.xgravity.window;
    case CirculateNotify: return &e.xcirculate.window;
    default: return nullptr;
    }
}

void StorePosition(Generation &g, bool isX, int value)
{
    XEvent &e = g.event;
    uint32_t kind = ZqEventKindOf(static_cast<unsigned>(e.type));
    // Pointer-like events are written through xkey, as the X structures of key, button, motion and
    // crossing events agree in layout up to the root coordinates.
    if (kind & ZQ_KINDS_POINTER_LIKE) {
	int rootX = 0, rootY = 0;
	Zq_GetRootCoords(g.target, &rootX, &rootY);
	(isX ? e.xkey.x : e.xkey.y) = value;
	int &root = isX ? e.xkey.x_root : e.xkey.y_root;
	// PrepareEvent sets -1 to mean not given. For a window at root x 200, -x 10 fills in x_root
	// 210; an earlier -rootx 50 is kept, and a later one overwrites the 210.
	if (root == -1) {
	    /* Any int position: the sum kept in the int range. */
	    int64_t sum = int64_t{value} + (isX ? rootX : rootY);
	    root = static_cast<int>(std::clamp<int64_t>(sum, INT_MIN, INT_MAX));
	}
	return;
    }
    switch (e.type) {
    case Expose:
    case GraphicsExpose: (isX ? e.xexpose.x : e.xexpose.y) = value; break;
    case CreateNotify: (isX ? e.xcreatewindow.x : e.xcreatewindow.y) = value; break;
    case ConfigureNotify: (isX ? e.xconfigure.x : e.xconfigure.y) = value; break;
    case GravityNotify: (isX ? e.xgravity.x : e.xgravity.y) = value; break;
    case ReparentNotify: (isX ? e.xreparent.x : e.xreparent.y) = value; break;
    default: break;
    }
}

void StoreSize(XEvent &e, bool isWidth, int value)
{
    switch (e.type) {
    case Expose:
    case GraphicsExpose:
	(isWidth ? e.xexpose.width : e.xexpose.height) = value;
	break;
    case CreateNotify:
	(isWidth ? e.xcreatewindow.width : e.xcreatewindow.height) = value;
	break;
    // Accepts admits size options just for expose, create and configure events, so what arrives
    // here is a ConfigureNotify.
    default:
	(isWidth ? e.xconfigure.width : e.xconfigure.height) = value;
	break;
    }
}

void StoreOverride(XEvent &e, Bool value)
{
    switch (e.type) {
    case CreateNotify: e.xcreatewindow.override_redirect = value; break;
    case MapNotify: e.xmap.override_redirect = value; break;
    case ReparentNotify: e.xreparent.override_redirect = value; break;
    default: e.xconfigure.override_redirect = value; break;
    }
}

/* -keysym: the key code and state that give the keysym, then the type check. */
int ApplyKeysym(Tcl_Interp *interp, Generation &g, Tcl_Obj *optionObj, Tcl_Obj *value)
{
    const char *name = Tcl_GetString(value);
    KeySym keysym = ZqStringToKeysym(name);
    if (keysym == NoSymbol) {
	ZqSetError(interp, {"ZQ", "LOOKUP", "KEYSYM", name}, "unknown keysym \"%s\"", name);
	return TCL_ERROR;
    }
    ZqpSetKeycodeAndState(g.target, keysym, &g.event);
    if (g.event.xkey.keycode == 0) {
	ZqSetError(interp, {"ZQ", "LOOKUP", "KEYCODE", name},
		"no keycode for keysym \"%s\"", name);
	return TCL_ERROR;
    }
    // The type is checked last, so an unknown keysym is reported ahead of an event that takes
    // none. Writing to the event before the check does no harm, because an error makes
    // EventGenerate abandon it.
    return Accepts(OPT_KEYSYM, g.event.type) ? TCL_OK : RejectOption(interp, g, optionObj);
}

/* -state: a state name for Visibility, a number for pointer-like events. */
int ApplyState(Tcl_Interp *interp, Generation &g, Tcl_Obj *optionObj, Tcl_Obj *value)
{
    XEvent &e = g.event;
    // Visibility events are handled first, since Accepts allows -state for them too and their
    // value is a word, not a number.
    if (e.type == VisibilityNotify) {
	int state = 0;
	if (LookupStateWord(interp, optionObj, kVisibilityNames, value, &state) != TCL_OK) {
	    return TCL_ERROR;
	}
	e.xvisibility.state = state;
	return TCL_OK;
    }
    if (!Accepts(OPT_STATE, e.type)) {
	return RejectOption(interp, g, optionObj);
    }
    // The crossing structure has mode, detail, same_screen and focus ahead of its state, so this
    // field, unlike the coordinates, cannot be reached through xkey for crossing events.
    int state = 0;
    if (Tcl_GetIntFromObj(interp, value, &state) != TCL_OK) {
	return TCL_ERROR;
    }
    (ZqEventKindOf(static_cast<unsigned>(e.type)) == ZQ_KIND_CROSSING
		    ? e.xcrossing.state
		    : e.xkey.state) = static_cast<unsigned>(state);
    return TCL_OK;
}

/* -time: an integer, or "current" (the display's last time stamp advanced). */
int ConvertTime(Tcl_Interp *interp, const Generation &g, Tcl_Obj *value, Time *timePtr)
{
    if (std::strcmp(Tcl_GetString(value), "current") == 0) {
	ZqBindInfo *bi = g.mainWin->mainPtr->bindInfo;
	// With a last time stamp of 5000 and 30 ms elapsed, the result is 5030. The sum is cut to 32
	// bits, the width in which X server time wraps around.
	Tcl_WideInt elapsed = ZqBindClockMs() - bi->lastCurrentTime;
	*timePtr = static_cast<uint32_t>(g.target->dispPtr->latestTimestamp + elapsed);
	return TCL_OK;
    }
    // A negative number is taken modulo 2 to the 32nd, so -1 becomes 4294967295.
    int number = 0;
    if (Tcl_GetIntFromObj(interp, value, &number) != TCL_OK) {
	return TCL_ERROR;
    }
    *timePtr = static_cast<uint32_t>(number);
    return TCL_OK;
}

/* -sendevent: an integer when it starts with a digit, else a boolean. */
int ConvertSendEvent(Tcl_Interp *interp, Tcl_Obj *value, int *flagPtr)
{
    // The cast is needed because isdigit is undefined for negative char values. Any non-zero
    // integer is reduced to 1, so "5" and "yes" give the same flag.
    if (std::isdigit(static_cast<unsigned char>(Tcl_GetString(value)[0]))) {
	int number = 0;
	if (Tcl_GetIntFromObj(interp, value, &number) != TCL_OK) {
	    return TCL_ERROR;
	}
	*flagPtr = number != 0;
	return TCL_OK;
    }
    return Tcl_GetBooleanFromObj(interp, value, flagPtr);
}

/* The converted value of one option, before it is stored. */
struct OptionValue {
    int number = 0;
    Window window = 0;
    Time time = 0;
};

int ConvertValue(Tcl_Interp *interp, Generation &g, GenerateOption option,
	Tcl_Obj *optionObj, Tcl_Obj *value, OptionValue &v)
{
    switch (option) {
    case OPT_WHEN: {
	int index = 0;
	if (Tcl_GetIndexFromObjStruct(interp, value, queuePositions, sizeof(QueuePosition),
		    "position", 0, &index)
		!= TCL_OK) {
	    return TCL_ERROR;
	}
	// The index is a row number in queuePositions and not a position, so it has to be translated.
	v.number = queuePositions[index].position;
	return TCL_OK;
    }
    case OPT_ABOVE:
    case OPT_ROOT:
    case OPT_SUBWINDOW:
    case OPT_WINDOW: {
	Zq_Window *w = nullptr;
	if (ZqNameOrIdToWindow(interp, g.target, value, &w) != TCL_OK) {
	    return TCL_ERROR;
	}
	v.window = w->window;
	return TCL_OK;
    }
    case OPT_BORDERWIDTH:
    case OPT_HEIGHT:
    case OPT_WIDTH:
    case OPT_ROOTX:
    case OPT_ROOTY:
    case OPT_X:
    case OPT_Y:
	return Zq_GetPixelsFromObj(interp, g.target, value, &v.number);
    case OPT_BUTTON:
    case OPT_COUNT:
    case OPT_DELTA:
    case OPT_KEYCODE:
    case OPT_SERIAL:
	return Tcl_GetIntFromObj(interp, value, &v.number);
    case OPT_FOCUS:
    case OPT_OVERRIDE:
    case OPT_WARP:
	return Tcl_GetBooleanFromObj(interp, value, &v.number);
    case OPT_DETAIL: return LookupStateWord(interp, optionObj, kDetailNames, value, &v.number);
    case OPT_MODE: return LookupStateWord(interp, optionObj, kModeNames, value, &v.number);
    case OPT_PLACE: return LookupStateWord(interp, optionObj, kPlaceNames, value, &v.number);
    case OPT_SENDEVENT: return ConvertSendEvent(interp, value, &v.number);
    case OPT_TIME: return ConvertTime(interp, g, value, &v.time);
    // Among the options sent here, just -data ends up in this branch: it needs no conversion, and
    // StoreValue keeps the object itself.
    default: return TCL_OK;
    }
}

void StoreValue(Generation &g, GenerateOption option, Tcl_Obj *value, const OptionValue &v)
{
    XEvent &e = g.event;
    bool crossing = ZqEventKindOf(static_cast<unsigned>(e.type)) == ZQ_KIND_CROSSING;
    switch (option) {
    case OPT_WHEN: g.position = v.number; break;
    case OPT_ABOVE: e.xconfigure.above = v.window; break;
    case OPT_BORDERWIDTH:
	(e.type == CreateNotify ? e.xcreatewindow.border_width : e.xconfigure.border_width) = v.number;
	break;
    // Buttons 1 to 3 keep their numbers, while 4 is stored as 8 and 5 as 9, because X uses 4 to 7
    // for scrolling. PrepareEvent stores the button of the pattern without this shift.
    case OPT_BUTTON:
	/* Unsigned, as the field is: the largest int still gets its 4 added. */
	e.xbutton.button = static_cast<unsigned>(v.number) + (v.number < 4 ? 0u : 4u);
	break;
    case OPT_COUNT: e.xexpose.count = v.number; break;
    case OPT_DATA: g.userData = value; break;
    // Wheel events carry their delta in the keycode field. A negative delta keeps its bits in the
    // unsigned field: -120 is stored as 4294967176 and turns back into -120 when read as an int.
    case OPT_DELTA: e.xkey.keycode = static_cast<unsigned>(v.number); break;
    case OPT_DETAIL: (crossing ? e.xcrossing.detail : e.xfocus.detail) = v.number; break;
    case OPT_MODE: (crossing ? e.xcrossing.mode : e.xfocus.mode) = v.number; break;
    case OPT_FOCUS: e.xcrossing.focus = v.number; break;
    case OPT_HEIGHT: StoreSize(e, false, v.number); break;
    case OPT_WIDTH: StoreSize(e, true, v.number); break;
    case OPT_KEYCODE: e.xkey.keycode = static_cast<unsigned>(v.number); break;
    case OPT_OVERRIDE: StoreOverride(e, v.number); break;
    case OPT_PLACE: e.xcirculate.place = v.number; break;
    case OPT_ROOT: e.xkey.root = v.window; break;
    case OPT_SUBWINDOW: e.xkey.subwindow = v.window; break;
    case OPT_ROOTX: e.xkey.x_root = v.number; break;
    case OPT_ROOTY: e.xkey.y_root = v.number; break;
    // The flag is combined with the field and not assigned, so that ZQ_FOCUS_EVENT_MARK, set by
    // PrepareEvent on focus events, survives the option. A zero therefore leaves the field as it
    // was.
    case OPT_SENDEVENT: e.xany.send_event |= v.number; break;
    case OPT_SERIAL: e.xany.serial = static_cast<unsigned long>(v.number); break;
    case OPT_TIME: (e.type == PropertyNotify ? e.xproperty.time : e.xkey.time) = v.time; break;
    case OPT_WARP: g.warp = v.number != 0; break;
    case OPT_WINDOW: *SecondWindowField(e) = v.window; break;
    case OPT_X: StorePosition(g, true, v.number); break;
    case OPT_Y: StorePosition(g, false, v.number); break;
    default: break;
    }
}

int ApplyOptions(Tcl_Interp *interp, Generation &g, Tcl_Size objc, Tcl_Obj *const objv[])
{
    // Options take effect from left to right, so a later one overwrites an earlier one for the
    // same field.
    for (Tcl_Size i = 0; i < objc; i += 2) {
	int index = 0;
	if (Tcl_GetIndexFromObjStruct(interp, objv[i], optionRows, sizeof(OptionRow),
		    "option", TCL_EXACT, &index)
		!= TCL_OK) {
	    return TCL_ERROR;
	}
	// Tested after the name lookup, so that a lone unknown word is reported as a bad option and
	// not as one without a value. An odd count ends the loop in its first round, before anything
	// is stored and before objv[i + 1] could run past the end.
	if (objc % 2 != 0) {
	    ZqSetError(interp, {"ZQ", "EVENT", "MISSING_VALUE"},
		    "value for \"%s\" missing", Tcl_GetString(objv[i]));
	    return TCL_ERROR;
	}
	GenerateOption option = optionRows[index].option;
	int code;
	if (option == OPT_KEYSYM) {
	    code = ApplyKeysym(interp, g, objv[i], objv[i + 1]);
	} else if (option == OPT_STATE) {
	    code = ApplyState(interp, g, objv[i], objv[i + 1]);
	} else {
	    OptionValue v;
	    code = ConvertValue(interp, g, option, objv[i], objv[i + 1], v);
	    // The type check sits between conversion and storing: a malformed value is reported before
	    // an unsuitable option, and the event is not touched unless both tests pass.
	    if (code == TCL_OK && !Accepts(option, g.event.type)) {
		code = RejectOption(interp, g, objv[i]);
	    }
	    if (code == TCL_OK) {
		StoreValue(g, option, objv[i + 1], v);
	    }
	}
	if (code != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    return TCL_OK;
}

/* ---- Generate ------------------------------------------------------------- */

/* Fills the event from the pattern (type, window and type-specific fields). */
void PrepareEvent(Generation &g, const ZqEventPattern &pat, Window eventWindow)
{
    XEvent &e = g.event;
    // Clearing the whole union gives fields that neither the pattern nor an option sets a value of
    // zero, including the user data of a virtual event.
    std::memset(&e, 0, sizeof e);
    e.type = static_cast<int>(pat.eventType);
    e.xany.serial = NextRequest(g.target->display);
    e.xany.display = g.target->display;
    e.xany.window = eventWindow;
    uint32_t kind = ZqEventKindOf(pat.eventType);
    if (kind & ZQ_KINDS_KEY_LIKE) {
	e.xkey.state = static_cast<unsigned>(pat.modMask);
    }
    if (kind == ZQ_KIND_KEY) {
	ZqpSetKeycodeAndState(g.target, static_cast<KeySym>(pat.detail), &e);
    } else if (kind == ZQ_KIND_BUTTON) {
	e.xbutton.button = static_cast<unsigned>(pat.detail);
    } else if (kind == ZQ_KIND_VIRTUAL) {
	reinterpret_cast<ZqVirtualXEvent *>(&e)->name = pat.name;
    }
    if (Window *second = SecondWindowField(e)) {
	*second = eventWindow;
    }
    if (kind & ZQ_KINDS_POINTER_LIKE) {
	// Marks the root coordinates as not given, for StorePosition to recognise. Without -x or -y
	// they stay -1.
	e.xkey.x_root = -1;
	e.xkey.y_root = -1;
    }
    if (kind == ZQ_KIND_FOCUS) {
	e.xany.send_event = static_cast<Bool>(ZQ_FOCUS_EVENT_MARK);
    }
}

/* Records the warp target: the pointer moves now (root) or when it next moves. */
void RecordWarp(Generation &g, bool toRoot)
{
    ZqDisplay *dispPtr = g.target->dispPtr;
    Zq_Window *warpWindow = toRoot ? nullptr : g.target;
    // The new window is held before the old one is released. When both are the same window,
    // releasing first could drop its last hold and free it.
    if (warpWindow) {
	Tcl_Preserve(warpWindow);
    }
    if (dispPtr->warpWindow) {
	Tcl_Release(dispPtr->warpWindow);
    }
    dispPtr->warpWindow = warpWindow;
    dispPtr->warpMainWindow = g.mainWin;
    dispPtr->warpX = g.event.xkey.x;
    dispPtr->warpY = g.event.xkey.y;
    // A null window stands for the root here, but ZqWarpIfPending reads null as nothing pending. A
    // warp to the root must therefore be carried out at once.
    if (warpWindow == nullptr) {
	ZqpWarpPointer(dispPtr);
	ZqpResetScreenSaver(dispPtr);
    }
}

/* Whether the value is the empty string (without looking at its characters). */
bool IsEmptyText(Tcl_Obj *obj)
{
    Tcl_Size length = 0;
    Tcl_GetStringFromObj(obj, &length);
    return length == 0;
}

/* The target window of generate named by a non-empty word, or null with the message set. */
Zq_Window *GenerateTarget(Tcl_Interp *interp, Zq_Window *mainWin, Tcl_Obj *windowObj)
{
    Zq_Window *win = nullptr;
    if (ZqNameOrIdToWindow(interp, mainWin, windowObj, &win) != TCL_OK) {
	return nullptr;
    }
    // An X id is looked up on the whole display, so it can name a window that belongs to a
    // different main window.
    if (win->mainPtr != mainWin->mainPtr) {
	const char *text = Tcl_GetString(windowObj);
	ZqSetError(interp, {"ZQ", "LOOKUP", "WINDOW", text},
		"window id \"%s\" does not exist in this application", text);
	return nullptr;
    }
    return win;
}

/*
 * The one pattern of generate's event text. A script generating the same
 * event again and again parses it once: the pattern depends only on the
 * text, and the uid of a virtual event's name lives as long as the thread.
 */
int GeneratedPattern(Tcl_Interp *interp, ZqBindInfo *bi, Tcl_Obj *textObj, ZqEventPattern &pat)
{
    Tcl_Size length = 0;
    const char *text = Tcl_GetStringFromObj(textObj, &length);
    std::string_view textView(text, static_cast<size_t>(length));
    // One text and its pattern are remembered. An empty stored text means there is none yet, so an
    // empty event text always goes to the parser.
    if (!bi->generatedText.empty() && textView == bi->generatedText) {
	pat = bi->generatedPattern;
	return TCL_OK;
    }
    const char *p = text;
    unsigned long mask = 0;
    uint32_t count = ZqParsePattern(interp, &p, &pat, &mask);
    if (count == 0) {
	return TCL_ERROR;
    }
    // The count is the number of repeats the pattern asks for, so a Double modifier gives 2. One
    // call generates one event, hence just 1 passes.
    if (count != 1) {
	ZqSetError(interp, {"ZQ", "EVENT", "BAD_MODIFIER"},
		"Double, Triple, or Quadruple modifier not allowed");
	return TCL_ERROR;
    }
    if (*p != '\0') {
	ZqSetError(interp, {"ZQ", "EVENT", "MULTIPLE"}, "only one event specification allowed");
	return TCL_ERROR;
    }
    // The text is stored only when the parser has consumed its full length. Failed parses write to
    // the caller's pattern alone, so the remembered text and pattern stay a matching pair.
    if (p == text + length) {
	bi->generatedText.assign(textView);
	bi->generatedPattern = pat;
    }
    return TCL_OK;
}

/*
 * Handles the event at once, or queues it at the position asked for; clears
 * the result. An event of a safe interpreter stays marked as such until it
 * has been dispatched, so that it never reaches another application.
 */
void Deliver(Tcl_Interp *interp, Generation &g)
{
    bool fromSafe = Tcl_IsSafe(interp) != 0;
    if (g.position < 0) {
	/* The dispatch needs no hold of this interpreter: its caller keeps it. */
	ZqInterpHold running(interp, ZqCallerHolds{});
	ZqHandleEventFor(&g.event, g.target, fromSafe);
    } else {
	ZqQueueGeneratedEvent(&g.event, static_cast<Tcl_QueuePosition>(g.position), fromSafe);
    }
    Tcl_ResetResult(interp);
}

int EventGenerate(Zq_Window *mainWin, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 4) {
	Tcl_WrongNumArgs(interp, 2, objv, "window event ?-option value ...?");
	return TCL_ERROR;
    }
    Generation g;
    g.mainWin = mainWin;
    g.eventText = objv[3];
    /* An empty window word sends the event to the root window. */
    bool toRoot = IsEmptyText(objv[2]);
    g.target = toRoot ? mainWin : GenerateTarget(interp, mainWin, objv[2]);
    if (g.target == nullptr) {
	return TCL_ERROR;
    }
    ZqEventPattern pat;
    if (GeneratedPattern(interp, BindInfoOf(mainWin), objv[3], pat) != TCL_OK) {
	return TCL_ERROR;
    }
    // For the root, the target is still the main window, which supplies display and screen; only
    // the window id in the event differs.
    Window eventWindow = toRoot ? RootWindow(g.target->display, g.target->screenNum)
				: g.target->window;
    PrepareEvent(g, pat, eventWindow);
    // Generating this type really destroys the window. It returns before the options are read, so
    // they are neither checked nor applied.
    if (pat.eventType == DestroyNotify) {
	Zq_DestroyWindow(g.target);
	Tcl_ResetResult(interp);
	return TCL_OK;
    }
    if (ApplyOptions(interp, g, objc - 4, objv + 4) != TCL_OK) {
	return TCL_ERROR;
    }
    if (g.warp && Tcl_IsSafe(interp)) {
	/* Moving the user's pointer reaches beyond the application's windows. */
	ZqSetError(interp, {"ZQ", "SAFE", "WARP"},
		"can't warp the pointer in a safe interpreter");
	return TCL_ERROR;
    }
    // A window without an X window gets no event, and that is not an error. The test follows the
    // options so that their mistakes are still reported, and precedes the reference count so that
    // no reference is left over.
    if (g.event.xany.window == None) {
	Tcl_ResetResult(interp);
	return TCL_OK;
    }
    if (g.userData != nullptr) {
	// This reference belongs to the event, whose clean-up releases it. The cast below it is valid
	// because Accepts allows -data for virtual events alone.
	Tcl_IncrRefCount(g.userData);
	reinterpret_cast<ZqVirtualXEvent *>(&g.event)->user_data = g.userData;
    }
    // Done before Deliver, whose handlers may destroy the target and so make its flags unusable.
    // For an unmapped target the warp is dropped, while the event is still delivered.
    if (g.warp && (toRoot || (g.target->flags & ZQ_MAPPED))) {
	RecordWarp(g, toRoot);
    }
    Deliver(interp, g);
    return TCL_OK;
}

typedef int(SubcommandProc)(Zq_Window *mainWin, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);
struct Subcommand {
    const char *name;
    SubcommandProc *proc;
};
const Subcommand subcommands[] = {
	{"add", EventAdd}, {"delete", EventDelete}, {"generate", EventGenerate},
	{"info", EventInfo}, {nullptr, nullptr}};

} // namespace

// The route for callers inside the library: without options the event is handled at once and no
// warp or user data arises. The window is taken as given, with no test that it belongs to
// mainWin's application.
int ZqGenerateEvent(Tcl_Interp *interp, Zq_Window *mainWin, Zq_Window *win, Tcl_Obj *eventText)
{
    Generation g;
    g.mainWin = mainWin;
    g.eventText = eventText;
    g.target = win;
    ZqEventPattern pat;
    if (GeneratedPattern(interp, BindInfoOf(mainWin), eventText, pat) != TCL_OK) {
	return TCL_ERROR;
    }
    PrepareEvent(g, pat, win->window);
    if (pat.eventType == DestroyNotify) {
	Zq_DestroyWindow(win);
	Tcl_ResetResult(interp);
	return TCL_OK;
    }
    if (g.event.xany.window == None) {
	Tcl_ResetResult(interp);
	return TCL_OK;
    }
    Deliver(interp, g);
    return TCL_OK;
}

int ZqNameOrIdToWindow(Tcl_Interp *interp, Zq_Window *reference, Tcl_Obj *textObj,
	Zq_Window **winPtrPtr)
{
    const char *text = Tcl_GetString(textObj);
    if (text[0] == '.') {
	/* The value keeps the window it names while no window of the application dies. */
	return ZqGetWindowFromObj(interp, reference, textObj, winPtrPtr);
    }
    Window id = None;
    Zq_Window *win = nullptr;
    // No interpreter is passed, so the scan leaves no message of its own. Text that is not a
    // number and an id of no known window end in the same error below.
    if (ZqpScanWindowId(nullptr, text, &id) == TCL_OK) {
	win = Zq_IdToWindow(reference->display, id);
    }
    if (win == nullptr) {
	ZqSetError(interp, {"ZQ", "LOOKUP", "WINDOW_ID", text},
		"bad window name/identifier \"%s\"", text);
	return TCL_ERROR;
    }
    *winPtrPtr = win;
    return TCL_OK;
}

void ZqWarpIfPending(ZqDisplay *dispPtr)
{
    Zq_Window *warpWindow = dispPtr->warpWindow;
    if (warpWindow == nullptr) {
	return;
    }
    // The window may have been unmapped since the warp was recorded. The request is then dropped
    // and not kept for later.
    if ((warpWindow->flags & ZQ_MAPPED) && warpWindow->window != None) {
	ZqpWarpPointer(dispPtr);
	ZqpResetScreenSaver(dispPtr);
    }
    // Cleared after the warp, as ZqpWarpPointer is given just the display and needs the target
    // still recorded there, and before the release, which may free the window.
    dispPtr->warpWindow = nullptr;
    Tcl_Release(warpWindow);
}

// To be called when a window dies. It gives back the hold taken in RecordWarp, so that a pending
// warp neither keeps the record alive nor acts on a dead window.
void ZqWarpDeadWindow(Zq_Window *win)
{
    ZqDisplay *dispPtr = win->dispPtr;
    if (dispPtr->warpWindow == win) {
	dispPtr->warpWindow = nullptr;
	Tcl_Release(win);
    }
}

/* event option ?arg ...? */
int ZqEventCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    auto *mainWin = static_cast<Zq_Window *>(clientData);
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "option ?arg?");
	return TCL_ERROR;
    }
    int index = 0;
    // With flags of 0 a unique abbreviation such as "gen" is accepted, unlike the options of
    // generate, which must be spelled out in full.
    if (Tcl_GetIndexFromObjStruct(interp, objv[1], subcommands, sizeof(Subcommand),
		"option", 0, &index)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    // The words are passed on unshifted, so a subcommand's own arguments begin at objv[2]. The
    // argument counts tested in the subcommands include the two leading words.
    return subcommands[index].proc(mainWin, interp, objc, objv);
}
