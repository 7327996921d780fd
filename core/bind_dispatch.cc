/*
 * bind_dispatch.cc --
 *
 *	Delivering one event to a binding table: the memory of recent events
 *	(repeat counts for multi-clicks), matching against first-level and
 *	promoted entries and virtual events, %-substitution, and evaluation of
 *	the chosen scripts with continue, break and background errors.
 *
 *	Sections: match ranking; list matching; bookkeeping; %-substitution;
 *	evaluation; Zq_BindEvent.
 */

#include "bind_internal.h"
#include "display.h"
#include "platform.h"
#include "preserve.h"
#include "script_guard.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

namespace {

constexpr size_t kObjectsOnStack = 32;
/* The scripts of one event kept without an allocation (a window has a few tags). */
constexpr size_t kScriptsOnStack = 8;
constexpr long kRepeatTimeMs = 500;
constexpr int kRepeatDistance = 5;

/* The characters of a key event (%A), looked up by the keyboard layer. */
std::string KeyText(Zq_Window *win, XEvent *eventPtr)
{
    Tcl_DString ds;
    Tcl_DStringInit(&ds);
    std::string text = ZqpGetString(win, eventPtr, &ds);
    Tcl_DStringFree(&ds);
    return text;
}

/* ---- Match ranking ---------------------------------------------------- */

uint32_t DetailWeight(const ZqPatternSequence *s)
{
    uint32_t weight = 0;
    for (const ZqEventPattern &p : s->pats) {
	if (p.detail != 0) {
	    weight += p.count;
	}
    }
    return weight;
}

uint64_t RepeatWeight(const ZqPatternSequence *s)
{
    static const uint64_t weights[] = {
	    0, 1, 1000000ULL, 1000000000000ULL, 1000000000000000000ULL};
    uint64_t weight = 0;
    for (const ZqEventPattern &p : s->pats) {
	weight += weights[std::min<uint32_t>(p.count, 4)];
    }
    return weight;
}

/* Whether 'second' is the better match of two chosen sequences. */
bool Outranks(const ZqPatternSequence *first, const ZqPatternSequence *second)
{
    if (second == nullptr) {
	return false;
    }
    if (first == nullptr) {
	return true;
    }
    int64_t d = static_cast<int64_t>(DetailWeight(second)) - DetailWeight(first);
    if (d != 0) {
	return d > 0;
    }
    uint64_t a = RepeatWeight(first), b = RepeatWeight(second);
    if (a != b) {
	return b > a;
    }
    return second->number > first->number;
}

bool Subset(uint64_t a, uint64_t b)
{
    return (a & ~b) == 0;
}

/* The best sequence of one list so far, with what it matched with. */
struct BestMatch {
    ZqPatternSequence *psPtr = nullptr;
    uint64_t finalMask = 0;
    const std::vector<uint32_t> *masks = nullptr; /* the entry's, valid during the walk */
    ZqPatternSequence *physical = nullptr;
};

/* Positive when s (matched with the given masks) beats the best. */
int64_t CompareMatch(const ZqPatternSequence *s, const std::vector<uint32_t> &masks,
	uint64_t finalMask, const BestMatch &best)
{
    int64_t d = static_cast<int64_t>(DetailWeight(s)) - DetailWeight(best.psPtr);
    if (d != 0) {
	return d;
    }
    d = static_cast<int64_t>(s->totalCount) - best.psPtr->totalCount;
    if (d != 0) {
	return d;
    }
    int64_t sum = 0;
    const std::vector<uint32_t> &bestMasks = *best.masks;
    size_t n = std::max(masks.size(), bestMasks.size());
    for (size_t j = 0; j < n; j++) {
	uint64_t sj = j < masks.size() ? masks[j] : 0;
	uint64_t bj = j < bestMasks.size() ? bestMasks[j] : 0;
	sum += Subset(bj, sj) - Subset(sj, bj);
    }
    return sum + Subset(best.finalMask, finalMask) - Subset(finalMask, best.finalMask);
}

/* ---- List matching ----------------------------------------------------- */

struct MatchEnv {
    ZqBindingTableRec *table;
    ZqDisplay *dispPtr;
    ZqEventSlot *slot;
    bool modifierKeyEvent;
    uint64_t state; /* the current state, Meta and Alt resolved */
    bool detailed;  /* the event has a detail that sequences are filed under */
};

uint64_t ResolveModifiers(uint64_t mask, ZqDisplay *dispPtr)
{
    if (dispPtr == nullptr || (mask & (ZQ_META_MASK | ZQ_ALT_MASK)) == 0) {
	return mask;
    }
    ZqpEnsureKeymapInfo(dispPtr);
    if (dispPtr->metaMask != 0 && (mask & ZQ_META_MASK)) {
	mask = (mask & ~ZQ_META_MASK) | dispPtr->metaMask;
    }
    if (dispPtr->altMask != 0 && (mask & ZQ_ALT_MASK)) {
	mask = (mask & ~ZQ_ALT_MASK) | dispPtr->altMask;
    }
    return mask;
}

bool IsModifierKeycode(ZqDisplay *dispPtr, unsigned keycode)
{
    if (dispPtr == nullptr) {
	return false;
    }
    ZqpEnsureKeymapInfo(dispPtr);
    if (dispPtr->modifierKeycodes == nullptr) {
	return false;
    }
    for (Tcl_WideInt i = 0; i < dispPtr->modifierKeycodeCount; i++) {
	if (dispPtr->modifierKeycodes[i] == keycode) {
	    return true;
	}
    }
    return false;
}

/*
 * Whether a virtual-event definition v takes part for the object: not when
 * the object's own (physical) match is at least as specific; otherwise when
 * the object has a binding on one of the events v defines, which then
 * becomes the physical match.
 */
bool VirtualBound(const MatchEnv &env, const ZqPatternSequence *v,
	const void *object, ZqPatternSequence *&physical)
{
    const ZqEventPattern &vf = v->pats[0];
    if (physical != nullptr) {
	const ZqEventPattern &pf = physical->pats[0];
	if ((pf.detail != 0 || vf.detail == 0) && Subset(vf.modMask, pf.modMask)) {
	    return false;
	}
    }
    for (Zq_Uid name : v->owners) {
	ZqPatternKey key{object, ZqVirtualEvent, reinterpret_cast<uintptr_t>(name)};
	auto entry = env.table->index.patternTable.find(key);
	if (entry != env.table->index.patternTable.end()) {
	    physical = entry->second;
	    return true;
	}
    }
    return false;
}

bool HasEntryFor(const ZqPromotionList *list, const ZqPatternSequence *s)
{
    for (const ZqPromotionEntry *e = list->first; e; e = e->next) {
	if (e->psPtr == s) {
	    return true;
	}
    }
    return false;
}

/* Promotes e's sequence: a new entry in the successor list for pattern i+1. */
void Promote(ZqBindingTableRec *table, ZqPromotionList *successor,
	const ZqPromotionEntry *e, size_t i, uint64_t mask, Window window)
{
    ZqPromotionEntry *n = table->index.TakeEntry();
    ZqPatternSequence *s = e->psPtr;
    n->psPtr = s;
    n->window = window;
    n->keep = true; /* survives the clean-up of the event that made it */
    if (s->usesModifiers) {
	n->modMasks = e->modMasks;
	n->modMasks.resize(s->pats.size() - 1, 0);
	n->modMasks[i] = static_cast<uint32_t>(mask);
    }
    successor->Append(n);
}

/*
 * Matches the event against pattern i of the sequences of one list. Entries
 * whose pattern matched but is not their last are promoted into the
 * successor list; the best sequence whose last pattern matched is returned.
 * With 'physical', sequences without object are virtual-event definitions
 * and *physical receives the object's binding of the matched event.
 */
ZqPatternSequence *MatchEntries(const MatchEnv &env, ZqPromotionList *list,
	ZqPromotionList *successor, size_t i, const void *object,
	ZqPatternSequence **physical)
{
    const XEvent &ev = env.slot->event;
    BestMatch best;
    for (ZqPromotionEntry *e = list->first; e; e = e->next) {
	ZqPatternSequence *s = e->psPtr;
	if (i > 0 && e->window != ev.xany.window) {
	    continue;
	}
	ZqPatternSequence *ph = physical ? *physical : nullptr;
	if (s->object != nullptr ? s->object != object
				 : physical == nullptr || !VirtualBound(env, s, object, ph)) {
	    continue;
	}
	const ZqEventPattern &p = s->pats[i];
	e->keep = env.modifierKeyEvent
		|| (ev.type == KeyRelease && p.eventType != KeyRelease);
	if (p.eventType != static_cast<uint32_t>(ev.type)
		|| (p.name != nullptr && reinterpret_cast<uintptr_t>(p.name) != env.slot->detail)
		|| (p.detail != 0 && p.detail != env.slot->detail)) {
	    continue;
	}
	uint64_t mask = ResolveModifiers(p.modMask, env.dispPtr);
	e->expired = true;
	e->keep = false;
	if (!Subset(mask, env.state)) {
	    continue;
	}
	uint32_t reached = p.detail != 0 ? env.slot->repeatSame : env.slot->repeatAny;
	if (i < e->modMasks.size()) {
	    e->modMasks[i] = static_cast<uint32_t>(mask);
	}
	if (i + 1 == s->pats.size()) {
	    if (p.count > reached) {
		e->keep = true;
		continue;
	    }
	    int64_t cmp = best.psPtr ? CompareMatch(s, e->modMasks, mask, best) : 1;
	    if (cmp > 0 || (cmp == 0 && s->number > best.psPtr->number)) {
		best.psPtr = s;
		best.finalMask = mask;
		best.masks = &e->modMasks;
		best.physical = ph;
	    }
	} else if (successor == nullptr) {
	    continue;
	} else if (HasEntryFor(successor, s)) {
	    e->keep = true;
	} else if (p.count != e->count) {
	    e->count++;
	    e->keep = true;
	} else {
	    Promote(env.table, successor, e, i, mask, ev.xany.window);
	}
    }
    if (best.psPtr != nullptr && physical != nullptr) {
	*physical = best.physical;
    }
    return best.psPtr;
}

/* MatchEntries for a list that may be missing or empty (most are): no call then. */
inline ZqPatternSequence *MatchList(const MatchEnv &env, ZqPromotionList *list,
	ZqPromotionList *successor, size_t i, const void *object,
	ZqPatternSequence **physical)
{
    if (list == nullptr || list->empty()) {
	return nullptr;
    }
    return MatchEntries(env, list, successor, i, object, physical);
}

ZqPromotionList *FindList(ZqPatternIndex &index, const void *object,
	uint32_t type, uint64_t detail)
{
    return index.listTable.Find(ZqPatternKey{object, type, static_cast<uintptr_t>(detail)});
}

/* ---- Bookkeeping ------------------------------------------------------- */

void NoteTime(ZqBindInfo *bi, Time time)
{
    if (bi != nullptr && time != 0) {
	bi->lastEventTime = time;
	bi->lastCurrentTime = ZqBindClockMs();
    }
}

void ResetRepeats(ZqBindingTableRec *table, int type)
{
    table->slots[type].repeatAny = 0;
    table->slots[type].repeatSame = 0;
}

/* Time stamps, and the events that break multi-clicks of the other kind. */
void KeepBooks(ZqBindingTableRec *table, ZqBindInfo *bi, ZqDisplay *dispPtr,
	const XEvent *ev)
{
    switch (ev->type) {
    case KeyPress:
    case KeyRelease:
	NoteTime(bi, ev->xkey.time);
	if (!IsModifierKeycode(dispPtr, ev->xkey.keycode)) {
	    ResetRepeats(table, ButtonPress);
	    ResetRepeats(table, ButtonRelease);
	}
	break;
    case ButtonPress:
    case ButtonRelease:
	ResetRepeats(table, KeyPress);
	ResetRepeats(table, KeyRelease);
	NoteTime(bi, ev->xbutton.time);
	break;
    case MotionNotify:
    case EnterNotify:
    case LeaveNotify:
	NoteTime(bi, ev->xmotion.time);
	break;
    case PropertyNotify:
	NoteTime(bi, ev->xproperty.time);
	break;
    case DestroyNotify:
	for (int type : {KeyPress, KeyRelease, ButtonPress, ButtonRelease}) {
	    ZqEventSlot &slot = table->slots[type];
	    if (slot.event.xany.window == ev->xany.window) {
		slot.event.xany.window = 0;
		ResetRepeats(table, type);
	    }
	}
	break;
    default:
	break;
    }
}

bool Near(Time a, Time b)
{
    int64_t d = static_cast<int64_t>(static_cast<uint32_t>(a))
	    - static_cast<int64_t>(static_cast<uint32_t>(b));
    return std::llabs(d) <= kRepeatTimeMs;
}

/* Counts how many events of this type (and detail) came in a row. */
void CountRepeats(ZqEventSlot *slot, const XEvent *ev)
{
    const XEvent &old = slot->event;
    if (old.xany.window != ev->xany.window) {
	slot->repeatAny = slot->repeatSame = 1;
	return;
    }
    switch (ev->type) {
    case KeyPress:
    case KeyRelease:
	if (old.xkey.keycode == ev->xkey.keycode && Near(old.xkey.time, ev->xkey.time)) {
	    slot->repeatAny++;
	    slot->repeatSame++;
	} else {
	    slot->repeatAny = slot->repeatSame = 1;
	}
	break;
    case ButtonPress:
    case ButtonRelease:
	if (Near(old.xbutton.time, ev->xbutton.time)
		&& std::abs(int64_t{old.xbutton.x} - ev->xbutton.x) <= kRepeatDistance
		&& std::abs(int64_t{old.xbutton.y} - ev->xbutton.y) <= kRepeatDistance) {
	    slot->repeatSame = old.xbutton.button == ev->xbutton.button
		    ? slot->repeatSame + 1
		    : 1;
	    slot->repeatAny++;
	} else {
	    slot->repeatAny = slot->repeatSame = 1;
	}
	break;
    case EnterNotify:
    case LeaveNotify:
	slot->repeatAny = Near(old.xcrossing.time, ev->xcrossing.time) ? slot->repeatAny + 1 : 1;
	break;
    case PropertyNotify:
	slot->repeatAny = Near(old.xproperty.time, ev->xproperty.time) ? slot->repeatAny + 1 : 1;
	break;
    default:
	slot->repeatAny++;
	break;
    }
}

uint64_t SlotDetail(ZqEventSlot *slot, ZqDisplay *dispPtr, XEvent *ev)
{
    switch (ZqEventKindOf(static_cast<unsigned>(ev->type))) {
    case ZQ_KIND_KEY:
	return ZqpGetKeySym(dispPtr, ev);
    case ZQ_KIND_BUTTON:
	return ev->xbutton.button;
    case ZQ_KIND_VIRTUAL:
	return reinterpret_cast<uintptr_t>(reinterpret_cast<ZqVirtualXEvent *>(ev)->name);
    case ZQ_KIND_MOTION:
	return ZqFirstButtonOf(ev->xmotion.state);
    default:
	return slot->detail;
    }
}

/* Drops promoted entries that this event ends; returns the new level count. */
size_t CleanPromotions(ZqBindingTableRec *table, size_t levelCount, const XEvent &ev)
{
    uint32_t eventKind = ZqEventKindOf(static_cast<unsigned>(ev.type));
    uint64_t detail = table->curSlot->detail;
    size_t highest = 0;
    for (size_t j = 0; j < levelCount && j < table->levels.size(); j++) {
	ZqPromotionList &level = table->levels[j];
	for (ZqPromotionEntry *e = level.first, *next; e; e = next) {
	    next = e->next;
	    if (e->keep) {
		e->keep = false;
		continue;
	    }
	    bool drop = e->expired || e->window != ev.xany.window;
	    if (!drop) {
		const ZqEventPattern &p = e->psPtr->pats[j + 1];
		uint32_t kind = ZqEventKindOf(p.eventType);
		drop = (p.detail != 0 && detail != 0 && detail != p.detail
			       && p.eventType == static_cast<uint32_t>(ev.type))
			|| (kind == ZQ_KIND_KEY && eventKind == ZQ_KIND_BUTTON)
			|| (kind == ZQ_KIND_BUTTON && eventKind == ZQ_KIND_KEY);
	    }
	    if (drop) {
		table->index.ReleaseEntry(level, e);
	    }
	}
	if (!level.empty()) {
	    highest = j + 1;
	}
    }
    return highest;
}

/* ---- %-substitution ----------------------------------------------------- */

const char *const kNotifyDetails[] = {
	"NotifyAncestor", "NotifyVirtual", "NotifyInferior", "NotifyNonlinear",
	"NotifyNonlinearVirtual", "NotifyPointer", "NotifyPointerRoot", "NotifyDetailNone"};
const char *const kNotifyModes[] = {
	"NotifyNormal", "NotifyGrab", "NotifyUngrab", "NotifyWhileGrabbed"};
const char *const kStackModes[] = {"None", "Below", "TopIf", "BottomIf", "Opposite"};
const char *const kCirculatePlaces[] = {"PlaceOnTop", "PlaceOnBottom"};
const char *const kPropertyStates[] = {"NewValue", "Delete"};
const char *const kVisibilityStates[] = {
	"VisibilityUnobscured", "VisibilityPartiallyObscured", "VisibilityFullyObscured"};

template <size_t N>
std::string StateName(const char *const (&names)[N], long value)
{
    return value >= 0 && static_cast<size_t>(value) < N ? names[value] : "";
}

/* What one %-letter gives for an event; "??" where it does not apply. */
struct PercentContext {
    Zq_Window *win;
    XEvent *original; /* the caller's event: the key text is cached there */
    ZqEventSlot *slot;
    size_t scriptCount;
};

std::string Signed(long long v)
{
    return std::to_string(v);
}
std::string Unsigned(unsigned long long v)
{
    return std::to_string(v);
}
std::string Hex(unsigned long v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%lx", v);
    return buffer;
}

std::string WindowPath(const XEvent &e)
{
    Zq_Window *w = Zq_IdToWindow(e.xany.display, e.xany.window);
    if (w == nullptr) {
	return "??";
    }
    return w->pathName ? w->pathName : "";
}

std::string DetailField(const XEvent &e, uint32_t kind)
{
    switch (kind) {
    case ZQ_KIND_CROSSING: return StateName(kNotifyDetails, e.xcrossing.detail);
    case ZQ_KIND_FOCUS: return StateName(kNotifyDetails, e.xfocus.detail);
    case ZQ_KIND_CONFIG_REQUEST:
	return (e.xconfigurerequest.value_mask & CWStackMode)
		? StateName(kStackModes, e.xconfigurerequest.detail)
		: "";
    case ZQ_KIND_VIRTUAL: {
	Tcl_Obj *data = reinterpret_cast<const ZqVirtualXEvent *>(&e)->user_data;
	return data ? Tcl_GetString(data) : "";
    }
    default: return "??";
    }
}

std::string GeometryField(const XEvent &e, uint32_t kind, char letter)
{
    switch (kind) {
    case ZQ_KIND_EXPOSE:
	return Signed(letter == 'x' ? e.xexpose.x : letter == 'y' ? e.xexpose.y
			: letter == 'w'				  ? e.xexpose.width
								  : e.xexpose.height);
    case ZQ_KIND_CONFIGURE:
	return Signed(letter == 'x' ? e.xconfigure.x : letter == 'y' ? e.xconfigure.y
			: letter == 'w'				     ? e.xconfigure.width
								     : e.xconfigure.height);
    case ZQ_KIND_CREATE:
	return Signed(letter == 'x' ? e.xcreatewindow.x : letter == 'y' ? e.xcreatewindow.y
			: letter == 'w'					? e.xcreatewindow.width
									: e.xcreatewindow.height);
    case ZQ_KIND_CONFIG_REQUEST:
	return Signed(letter == 'x' ? e.xconfigurerequest.x : letter == 'y' ? e.xconfigurerequest.y
			: letter == 'w'					    ? e.xconfigurerequest.width
									    : e.xconfigurerequest.height);
    case ZQ_KIND_RESIZE_REQUEST:
	if (letter == 'w' || letter == 'h') {
	    return Signed(letter == 'w' ? e.xresizerequest.width : e.xresizerequest.height);
	}
	return "??";
    case ZQ_KIND_GRAVITY:
	if (letter == 'x' || letter == 'y') {
	    return Signed(letter == 'x' ? e.xgravity.x : e.xgravity.y);
	}
	return "??";
    case ZQ_KIND_REPARENT:
	if (letter == 'x' || letter == 'y') {
	    return Signed(letter == 'x' ? e.xreparent.x : e.xreparent.y);
	}
	return "??";
    default:
	if ((kind & ZQ_KINDS_POINTER_LIKE) && (letter == 'x' || letter == 'y')) {
	    return Signed(letter == 'x' ? e.xkey.x : e.xkey.y);
	}
	return "??";
    }
}

std::string PercentValue(const PercentContext &c, char letter)
{
    const XEvent &e = c.slot->event;
    uint32_t kind = ZqEventKindOf(static_cast<unsigned>(e.type));
    bool pointer = kind & ZQ_KINDS_POINTER_LIKE;
    switch (letter) {
    case '#': return Unsigned(e.xany.serial);
    case 'a': return kind == ZQ_KIND_CONFIGURE ? Hex(e.xconfigure.above) : "??";
    case 'b': return kind == ZQ_KIND_BUTTON ? Unsigned(e.xbutton.button) : "??";
    case 'c': return kind == ZQ_KIND_EXPOSE ? Signed(e.xexpose.count) : "??";
    case 'd': return DetailField(e, kind);
    case 'f': return kind == ZQ_KIND_CROSSING ? Signed(e.xcrossing.focus != 0) : "??";
    case 'h':
    case 'w':
    case 'x':
    case 'y': return GeometryField(e, kind, letter);
    case 'i':
	switch (kind) {
	case ZQ_KIND_CREATE: return Hex(e.xcreatewindow.window);
	case ZQ_KIND_CONFIG_REQUEST: return Hex(e.xconfigurerequest.window);
	case ZQ_KIND_MAP_REQUEST: return Hex(e.xmaprequest.window);
	default: return Hex(e.xany.window);
	}
    case 'k': return kind == ZQ_KIND_KEY ? Unsigned(e.xkey.keycode) : "??";
    case 'm':
	return kind == ZQ_KIND_CROSSING ? StateName(kNotifyModes, e.xcrossing.mode)
		: kind == ZQ_KIND_FOCUS ? StateName(kNotifyModes, e.xfocus.mode)
					: "??";
    case 'o':
	switch (kind) {
	case ZQ_KIND_CREATE: return Signed(e.xcreatewindow.override_redirect != 0);
	case ZQ_KIND_MAP: return Signed(e.xmap.override_redirect != 0);
	case ZQ_KIND_REPARENT: return Signed(e.xreparent.override_redirect != 0);
	case ZQ_KIND_CONFIGURE: return Signed(e.xconfigure.override_redirect != 0);
	default: return "??";
	}
    case 'p': return kind == ZQ_KIND_CIRCULATE ? StateName(kCirculatePlaces, e.xcirculate.place) : "??";
    case 's':
	if (kind & ZQ_KINDS_KEY_LIKE) return Unsigned(e.xkey.state);
	if (kind == ZQ_KIND_CROSSING) return Unsigned(e.xcrossing.state);
	if (kind == ZQ_KIND_PROPERTY) return StateName(kPropertyStates, e.xproperty.state);
	if (kind == ZQ_KIND_VISIBILITY) return StateName(kVisibilityStates, e.xvisibility.state);
	return "??";
    case 't':
	if (pointer) return Unsigned(e.xkey.time);
	return kind == ZQ_KIND_PROPERTY ? Unsigned(e.xproperty.time) : "??";
    case 'v': return kind == ZQ_KIND_CONFIG_REQUEST ? Unsigned(e.xconfigurerequest.value_mask) : "??";
    case 'A': return kind == ZQ_KIND_KEY ? KeyText(c.win, c.original) : "??";
    case 'B':
	switch (kind) {
	case ZQ_KIND_CREATE: return Signed(e.xcreatewindow.border_width);
	case ZQ_KIND_CONFIGURE: return Signed(e.xconfigure.border_width);
	case ZQ_KIND_CONFIG_REQUEST: return Signed(e.xconfigurerequest.border_width);
	default: return "??";
	}
    case 'D': return kind == ZQ_KIND_WHEEL ? Signed(static_cast<int>(e.xkey.keycode)) : "??";
    case 'E': return Signed(e.xany.send_event != 0);
    case 'K': {
	if (kind != ZQ_KIND_KEY) return "??";
	const char *name = ZqKeysymToString(static_cast<KeySym>(c.slot->detail));
	return name ? name : "??";
    }
    case 'M': return Unsigned(c.scriptCount);
    case 'N': return kind == ZQ_KIND_KEY ? Unsigned(c.slot->detail) : "??";
    case 'P': return kind == ZQ_KIND_PROPERTY ? std::string(Zq_GetAtomName(c.win, e.xproperty.atom)) : "??";
    case 'R': return pointer ? Hex(e.xkey.root) : "??";
    case 'S': return pointer ? Hex(e.xkey.subwindow) : "??";
    case 'T': return Signed(e.type);
    case 'W': return WindowPath(e);
    case 'X': return pointer ? Signed(e.xkey.x_root) : "??";
    case 'Y': return pointer ? Signed(e.xkey.y_root) : "??";
    default: return std::string(1, letter);
    }
}

/* Appends the value as one list element, quoted with backslashes. */
void AppendElement(std::string &out, const std::string &value)
{
    int flags = 0;
    Tcl_Size room = Tcl_ScanElement(value.c_str(), &flags);
    std::string quoted(static_cast<size_t>(room) + 1, '\0');
    Tcl_Size length = Tcl_ConvertElement(value.c_str(), quoted.data(),
	    flags | TCL_DONT_USE_BRACES);
    out.append(quoted.data(), static_cast<size_t>(length));
}

std::string SubstitutePercents(const PercentContext &c, const std::string &script)
{
    std::string out;
    size_t start = 0;
    for (size_t pos; (pos = script.find('%', start)) != std::string::npos; start = pos + 2) {
	out.append(script, start, pos - start);
	if (pos + 1 == script.size()) {
	    AppendElement(out, "");
	    return out;
	}
	char letter = script[pos + 1];
	if ((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z')
		|| letter == '#') {
	    AppendElement(out, PercentValue(c, letter));
	} else {
	    out.push_back(letter);
	}
    }
    out.append(script, start, std::string::npos);
    return out;
}

/*
 * Whether the script is one command of plain words: no character in it
 * means anything to Tcl's parser but the spaces between the words, so its
 * list of words is the same command.
 */
bool PlainCommand(std::string_view script)
{
    bool word = false;
    for (char c : script) {
	if (c == ' ' || c == '\t') {
	    continue;
	}
	bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
		|| std::strchr("_:.,-+=@/<>!?*^~", c) != nullptr;
	if (!plain || c == '\0') {
	    return false;
	}
	word = true;
    }
    return word;
}

/* The words of a plain command as a list value without a string. */
Tcl_Obj *CommandWords(std::string_view script)
{
    Tcl_Obj *words = Tcl_NewListObj(0, nullptr);
    size_t at = 0;
    while (at < script.size()) {
	size_t start = script.find_first_not_of(" \t", at);
	if (start == std::string_view::npos) {
	    break;
	}
	size_t end = std::min(script.find_first_of(" \t", start), script.size());
	Tcl_ListObjAppendElement(nullptr, words, Tcl_NewStringObj(script.data() + start, static_cast<Tcl_Size>(end - start)));
	at = end;
    }
    return words;
}

/*
 * The value to evaluate for a matched sequence: a script without % is the
 * same every time, so it is kept as one value (cleared when the script
 * changes): a plain command as its list of words, which Tcl invokes at once,
 * else the script, whose byte code Tcl compiles once. A script with % is
 * substituted for this event.
 */
Tcl_Obj *ScriptToRun(const PercentContext &c, ZqPatternSequence *ps)
{
    if (ps->compiled) {
	return ps->compiled.get();
    }
    const std::string &script = ps->script;
    if (script.find('%') != std::string::npos) {
	std::string substituted = SubstitutePercents(c, script);
	return Tcl_NewStringObj(substituted.data(), static_cast<Tcl_Size>(substituted.size()));
    }
    ps->compiled.reset(PlainCommand(script) ? CommandWords(script)
					    : Tcl_NewStringObj(script.data(), static_cast<Tcl_Size>(script.size())));
    return ps->compiled.get();
}

/*
 * The scripts chosen for one event, each with a reference of its own until
 * the dispatch ends (a script may rebind, which drops the kept value).
 */
class ChosenScripts {
public:
    explicit ChosenScripts(size_t capacity)
    {
	if (capacity > kScriptsOnStack) {
	    onHeap_.resize(capacity);
	    objs_ = onHeap_.data();
	}
    }
    ~ChosenScripts()
    {
	for (size_t i = 0; i < count_; i++) {
	    Tcl_DecrRefCount(objs_[i]);
	}
    }
    ChosenScripts(const ChosenScripts &) = delete;
    ChosenScripts &operator=(const ChosenScripts &) = delete;

    void Add(Tcl_Obj *script)
    {
	Tcl_IncrRefCount(script);
	objs_[count_++] = script;
    }
    size_t Count() const { return count_; }
    std::span<Tcl_Obj *const> All() const { return {objs_, count_}; }

private:
    Tcl_Obj *onStack_[kScriptsOnStack];
    std::vector<Tcl_Obj *> onHeap_;
    Tcl_Obj **objs_ = onStack_;
    size_t count_ = 0;
};

/* ---- Evaluation ---------------------------------------------------------- */

/* Runs ::zq::ScreenChanged with the screen's name as its one argument. */
void RunScreenChanged(Tcl_Interp *interp, ZqDisplay *dispPtr, int screen)
{
    Tcl_Obj *command = Tcl_NewListObj(0, nullptr);
    Tcl_ListObjAppendElement(nullptr, command, Tcl_NewStringObj("::zq::ScreenChanged", -1));
    Tcl_ListObjAppendElement(nullptr, command, Tcl_ObjPrintf("%s.%d", dispPtr->name, screen));
    ZqScriptGuard guard(interp);
    guard.ReportError(guard.Eval(command), "\n    (changing screen in event binding)");
}

/* Evaluates the scripts in order at global level; nothing of the table is used. */
void EvaluateScripts(Tcl_Interp *interp, Zq_Window *win, ZqBindInfo *bi,
	std::span<Tcl_Obj *const> scripts)
{
    /* A deleted interpreter's windows go at tear-down: nothing can run or report there. */
    if (Tcl_InterpDeleted(interp)) {
	return;
    }
    ZqScriptGuard guard(interp);
    guard.KeepResult();
    ZqBindInfoHold keepBinding(bi);
    ZqDisplay *oldDisplay = bi ? bi->curDisplay : nullptr;
    int oldScreen = bi ? bi->curScreen : -1;
    if (bi && (win->dispPtr != bi->curDisplay || win->screenNum != bi->curScreen)) {
	bi->curDisplay = win->dispPtr;
	bi->curScreen = win->screenNum;
	RunScreenChanged(interp, win->dispPtr, win->screenNum);
    }
    for (Tcl_Obj *script : scripts) {
	if (bi && !bi->deleted) {
	    bi->bindingDepth++;
	}
	Tcl_AllowExceptions(interp);
	int code = guard.Eval(script);
	if (bi && !bi->deleted) {
	    bi->bindingDepth--;
	}
	if (code == TCL_OK || code == TCL_CONTINUE) {
	    continue;
	}
	if (code != TCL_BREAK) {
	    guard.ReportError(code, "\n    (command bound to event)");
	}
	break;
    }
    if (bi && !bi->deleted && bi->bindingDepth != 0 && oldDisplay != nullptr
	    && (bi->curDisplay != oldDisplay || bi->curScreen != oldScreen)) {
	bi->curDisplay = oldDisplay;
	bi->curScreen = oldScreen;
	RunScreenChanged(interp, oldDisplay, oldScreen);
    }
}

} // namespace

/* ---- Zq_BindEvent -------------------------------------------------------- */

namespace {

/* The best sequence of one object: promoted entries, its lists, virtual events. */
ZqPatternSequence *MatchObject(const MatchEnv &env, ZqBindInfo *bi, const void *object,
	ZqPatternSequence *best, size_t &newSize)
{
    ZqBindingTableRec *table = env.table;
    const XEvent &ev = env.slot->event;
    uint32_t type = static_cast<uint32_t>(ev.type);
    bool detailed = env.detailed;
    ZqPromotionList *level0 = &table->levels[0];
    ZqPatternSequence *inDetail = MatchList(env, detailed ? FindList(table->index, object, type, env.slot->detail) : nullptr, level0, 0, object, nullptr);
    /* A virtual pattern is always filed under its name: it has no general list. */
    ZqPatternSequence *general = type == ZqVirtualEvent ? nullptr
							: MatchList(env, FindList(table->index, object, type, 0), level0, 0, object, nullptr);
    if (!level0->empty()) {
	newSize = std::max<size_t>(newSize, 1);
    }
    ZqPatternSequence *candidate = inDetail ? inDetail : general;
    if (best != nullptr) {
	return Outranks(best, candidate) ? candidate : best;
    }
    best = candidate;
    if (type == ZqVirtualEvent || bi == nullptr) {
	return best;
    }
    ZqPatternSequence *physical = candidate;
    if (detailed) {
	ZqPromotionList *list = FindList(bi->virtualIndex, nullptr, type, env.slot->detail);
	if (ZqPatternSequence *def = MatchList(env, list, nullptr, 0, object, &physical)) {
	    best = physical;
	    physical = def;
	}
    }
    ZqPromotionList *list = FindList(bi->virtualIndex, nullptr, type, 0);
    if (MatchList(env, list, nullptr, 0, object, &physical) != nullptr) {
	best = physical;
    }
    return best;
}

/* Matches the promoted entries of every level for each object (the best kept per object). */
void MatchPromoted(const MatchEnv &env, Tcl_Size numObjects, void **objectPtr,
	ZqPatternSequence **promoted, size_t &newSize)
{
    ZqBindingTableRec *table = env.table;
    for (Tcl_Size k = 0; k < numObjects; k++) {
	for (size_t i = table->levelCount; i >= 1; i--) {
	    ZqPromotionList *successor = i < table->levels.size() ? &table->levels[i] : nullptr;
	    ZqPatternSequence *r = MatchList(env, &table->levels[i - 1], successor, i,
		    objectPtr[k], nullptr);
	    if (Outranks(promoted[k], r)) {
		promoted[k] = r;
	    }
	    if (successor && !successor->empty()) {
		newSize = std::max(newSize, i + 1);
	    }
	}
    }
}

} // namespace

extern "C" void Zq_BindEvent(Zq_BindingTable bindingTable, XEvent *eventPtr,
	Zq_Window *win, Tcl_Size numObjects, void **objectPtr)
{
    ZqBindingTableRec *table = ZqTableOf(bindingTable);
    if (win->pathName == nullptr || eventPtr->type < 0
	    || ZqEventKindOf(static_cast<unsigned>(eventPtr->type)) == 0) {
	return;
    }
    int type = eventPtr->type;
    uint32_t kind = ZqEventKindOf(static_cast<unsigned>(type));
    ZqBindInfo *bi = win->mainPtr ? win->mainPtr->bindInfo : nullptr;
    ZqDisplay *dispPtr = win->dispPtr;
    if (kind & ZQ_KINDS_KEY_LIKE) {
	table->curModState = eventPtr->xkey.state;
    } else if (kind == ZQ_KIND_CROSSING) {
	table->curModState = eventPtr->xcrossing.state;
    }
    KeepBooks(table, bi, dispPtr, eventPtr);
    ZqEventSlot *slot = &table->slots[type];
    CountRepeats(slot, eventPtr);
    slot->detail = SlotDetail(slot, dispPtr, eventPtr);
    slot->event = *eventPtr;
    table->curSlot = slot;

    MatchEnv env{table, dispPtr, slot,
	    kind == ZQ_KIND_KEY && IsModifierKeycode(dispPtr, eventPtr->xkey.keycode),
	    ResolveModifiers(table->curModState, dispPtr),
	    slot->detail != 0 && (kind & (ZQ_KIND_KEY | ZQ_KIND_BUTTON | ZQ_KIND_VIRTUAL | ZQ_KIND_MOTION))};
    /* The best promoted entry of each object: none to look for when no level holds one. */
    ZqPatternSequence *onStack[kObjectsOnStack];
    std::vector<ZqPatternSequence *> onHeap;
    ZqPatternSequence **promoted = nullptr;
    size_t newSize = 0;
    if (table->levelCount > 0) {
	promoted = onStack;
	if (static_cast<size_t>(numObjects) > kObjectsOnStack) {
	    onHeap.resize(static_cast<size_t>(numObjects));
	    promoted = onHeap.data();
	}
	std::fill_n(promoted, numObjects, nullptr);
	MatchPromoted(env, numObjects, objectPtr, promoted, newSize);
    }
    ChosenScripts scripts(static_cast<size_t>(numObjects));
    for (Tcl_Size k = 0; k < numObjects; k++) {
	ZqPatternSequence *best = MatchObject(env, bi, objectPtr[k],
		promoted ? promoted[k] : nullptr, newSize);
	if (best != nullptr) {
	    PercentContext context{win, eventPtr, slot, scripts.Count()};
	    scripts.Add(ScriptToRun(context, best));
	}
    }
    table->levelCount = CleanPromotions(table, newSize, slot->event);
    if (scripts.Count() != 0) {
	EvaluateScripts(table->interp, win, bi, scripts.All());
    }
}
