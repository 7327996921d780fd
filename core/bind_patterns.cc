/*
 * bind_patterns.cc --
 *
 *	Event patterns: the process-wide event and modifier name tables, the
 *	parser of pattern text, the lookup of sequences in a pattern index,
 *	the canonical text of a sequence and keysym names.
 */

#include "bind_internal.h"

#include "errors.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <sys/time.h>

// Turns the text of event bindings into pattern sequences, finds or adds them in a pattern index,
// and writes them back as text. ZqLookupSequence drives the parsing: it calls ZqParsePattern until
// the text ends, and the first one or two characters of a pattern choose the character, virtual or
// bracketed parser. Parsing and printing share two static name tables, reached through maps that
// ZqGetBindNames builds on first use under a mutex. Row order matters for printing, since the
// earliest name of an event type or modifier bit is the one written.
const ZqEventName zqEventNames[31] = {
	{"Key", KeyPress, KeyPressMask},
	{"KeyPress", KeyPress, KeyPressMask},
	{"KeyRelease", KeyRelease, KeyPressMask | KeyReleaseMask},
	{"Button", ButtonPress, ButtonPressMask},
	{"ButtonPress", ButtonPress, ButtonPressMask},
	{"ButtonRelease", ButtonRelease, ButtonPressMask | ButtonReleaseMask},
	{"Motion", MotionNotify, ButtonPressMask | PointerMotionMask},
	{"Enter", EnterNotify, EnterWindowMask},
	{"Leave", LeaveNotify, LeaveWindowMask},
	{"FocusIn", FocusIn, FocusChangeMask},
	{"FocusOut", FocusOut, FocusChangeMask},
	{"Expose", Expose, ExposureMask},
	{"Visibility", VisibilityNotify, VisibilityChangeMask},
	{"Destroy", DestroyNotify, StructureNotifyMask},
	{"Unmap", UnmapNotify, StructureNotifyMask},
	{"Map", MapNotify, StructureNotifyMask},
	{"Reparent", ReparentNotify, StructureNotifyMask},
	{"Configure", ConfigureNotify, StructureNotifyMask},
	{"Gravity", GravityNotify, StructureNotifyMask},
	{"Circulate", CirculateNotify, StructureNotifyMask},
	{"Property", PropertyNotify, PropertyChangeMask},
	{"Colormap", ColormapNotify, ColormapChangeMask},
	{"Activate", ZqActivateNotify, ZqActivateMask},
	{"Deactivate", ZqDeactivateNotify, ZqActivateMask},
	{"MouseWheel", ZqMouseWheelEvent, ZqMouseWheelMask},
	{"TouchpadScroll", ZqTouchpadScroll, ZqTouchpadScrollMask},
	{"CirculateRequest", CirculateRequest, SubstructureRedirectMask},
	{"ConfigureRequest", ConfigureRequest, SubstructureRedirectMask},
	{"Create", CreateNotify, SubstructureNotifyMask},
	{"MapRequest", MapRequest, SubstructureRedirectMask},
	{"ResizeRequest", ResizeRequest, ResizeRedirectMask},
};

// Several names may share a bit: the parser accepts them all, while AppendPatternText writes the
// first, so 0x100 comes out as B1 and not Button1. The last column is a code, not a count: 1, 2
// and 4 become the counts 2, 3 and 4. Any adds neither bits nor a repeat.
const ZqModifierName zqModifierNames[43] = {
	{"Control", ControlMask, 0},
	{"Shift", ShiftMask, 0},
	{"Lock", LockMask, 0},
	{"Meta", ZQ_META_MASK, 0},
	{"M", ZQ_META_MASK, 0},
	{"Alt", ZQ_ALT_MASK, 0},
	{"Extended", 0x40000, 0},
	{"B1", 0x100, 0},
	{"Button1", 0x100, 0},
	{"B2", 0x200, 0},
	{"Button2", 0x200, 0},
	{"B3", 0x400, 0},
	{"Button3", 0x400, 0},
	{"B4", 0x800, 0},
	{"Button4", 0x800, 0},
	{"B5", 0x1000, 0},
	{"Button5", 0x1000, 0},
	{"B6", 0x200000, 0},
	{"Button6", 0x200000, 0},
	{"B7", 0x400000, 0},
	{"Button7", 0x400000, 0},
	{"B8", 0x800000, 0},
	{"Button8", 0x800000, 0},
	{"B9", 0x1000000, 0},
	{"Button9", 0x1000000, 0},
	{"Mod1", Mod1Mask, 0},
	{"M1", Mod1Mask, 0},
	{"Command", ZQ_META_MASK, 0},
	{"Mod2", Mod2Mask, 0},
	{"M2", Mod2Mask, 0},
	{"Option", ZQ_ALT_MASK, 0},
	{"Mod3", Mod3Mask, 0},
	{"M3", Mod3Mask, 0},
	{"Num", Mod3Mask, 0},
	{"Mod4", Mod4Mask, 0},
	{"Fn", Mod4Mask, 0},
	{"M4", Mod4Mask, 0},
	{"Mod5", Mod5Mask, 0},
	{"M5", Mod5Mask, 0},
	{"Double", 0, 1},
	{"Triple", 0, 2},
	{"Quadruple", 0, 4},
	{"Any", 0, 0},
};

namespace {

/* The button bits of script buttons 1 to 9, in order. */
constexpr uint64_t kScriptButtonBits[9] = {
	0x100, 0x200, 0x400, 0x800, 0x1000, 0x200000, 0x400000, 0x800000, 0x1000000};

/* The longest field of a pattern; a longer run continues as the next one. */
constexpr size_t kMaxFieldLength = 511;

Tcl_Mutex namesMutex;
std::atomic<bool> namesBuilt{false};
// Written once, under namesMutex, before namesBuilt becomes true; read it only after seeing that
// flag set.
ZqBindNames *bindNames = nullptr;

bool IsSeparator(char c)
{
    return c == '-' || std::isspace(static_cast<unsigned char>(c));
}

const char *SkipSeparators(const char *p)
{
    while (*p != '\0' && IsSeparator(*p)) {
	p++;
    }
    return p;
}

/* Reads one field into 'field' and returns the byte after it. */
const char *ReadField(const char *p, std::string &field)
{
    field.clear();
    // When p already stands at a separator, '>' or the end, the field stays empty and p does not
    // move, so callers skip separators first.
    while (*p != '\0' && *p != '>' && !IsSeparator(*p)
	    && field.size() < kMaxFieldLength) {
	field.push_back(*p++);
    }
    return p;
}

// Gives the number kept in the detail of a button pattern: 1 to 3 stay as they are, 4 to 9 become
// 8 to 13. The argument must have passed IsButtonDigit; AppendPatternText undoes the shift.
uint64_t StoredButton(char digit)
{
    uint64_t n = static_cast<uint64_t>(digit - '0');
    return n < 4 ? n : n + 4;
}

bool IsButtonDigit(const std::string &field)
{
    return field.size() == 1 && field[0] >= '1' && field[0] <= '9';
}

/* A pattern written as one character: a key press of that character. */
uint32_t ParseCharacterPattern(Tcl_Interp *interp, const char **cursorPtr,
	ZqEventPattern *patPtr, unsigned long *maskInOut)
{
    const char *p = *cursorPtr;
    int ch = 0;
    Tcl_Size length = Tcl_UtfToUniChar(p, &ch);
    std::string character(p, static_cast<size_t>(length));
    KeySym keysym = ZqStringToKeysym(character.c_str());
    unsigned char byte = static_cast<unsigned char>(*p);
    // One printable character already has its keysym by now. A failure is accepted only for a
    // single printable byte; otherwise the message shows the first byte, such as 0x1 for a control
    // character.
    if (keysym == NoSymbol) {
	if (length != 1 || !std::isprint(byte)) {
	    ZqSetError(interp, {"ZQ", "EVENT", "BAD_CHAR"},
		    "bad ASCII character 0x%x", byte);
	    return 0;
	}
	keysym = byte;
    }
    patPtr->eventType = KeyPress;
    patPtr->detail = keysym;
    *maskInOut |= KeyPressMask;
    *cursorPtr = p + length;
    return 1;
}

uint32_t ParseVirtualPattern(Tcl_Interp *interp, const char **cursorPtr,
	ZqEventPattern *patPtr, unsigned long *maskInOut)
{
    const char *start = *cursorPtr + 2;
    // The name runs to the first '>', so it cannot contain one, but blanks in it are kept. An
    // empty name is tested first; a missing '>' or a single one then counts as unterminated.
    const char *end = std::strchr(start, '>');
    if (end == start) {
	ZqSetError(interp, {"ZQ", "EVENT", "MALFORMED"},
		"virtual event \"<<>>\" is badly formed");
	return 0;
    }
    if (end == nullptr || end[1] != '>') {
	ZqSetError(interp, {"ZQ", "EVENT", "MALFORMED"},
		"missing \">\" in virtual binding");
	return 0;
    }
    patPtr->eventType = ZqVirtualEvent;
    // ZqFirstPatternKey puts this pointer itself into the table key, and the temporary string dies
    // with this statement, so the name has to come from Zq_GetUid.
    patPtr->name = Zq_GetUid(std::string(start, end).c_str());
    *maskInOut |= ZqVirtualEventMask;
    *cursorPtr = end + 2;
    return 1;
}

/* The detail word of a pattern (step 3 of the bracketed form). */
bool ParseDetail(Tcl_Interp *interp, const char *&p, const std::string &detail,
	uint32_t kind, ZqEventPattern *patPtr, unsigned long &eventMask)
{
    // A lone digit from 1 to 9 means a button unless a key event was named: <1> is a press of
    // button 1, while <Key-1> falls through to the keysym lookup. <0> is no button and becomes the
    // key 0.
    if (IsButtonDigit(detail)) {
	uint64_t button = StoredButton(detail[0]);
	if (kind == ZQ_KIND_BUTTON) {
	    patPtr->detail = button;
	    return true;
	}
	if (kind == 0) {
	    patPtr->eventType = ButtonPress;
	    eventMask = ButtonPressMask;
	    patPtr->detail = button;
	    return true;
	}
	if (kind == ZQ_KIND_MOTION) {
	    patPtr->modMask |= ZqButtonMaskOf(button);
	    std::string field;
	    // Each pass starts at a byte that is neither a separator nor '>', so ReadField consumes
	    // something and the loop ends. <Motion-1-3> collects 0x100 and 0x400, and the detail
	    // becomes 1, the lowest button.
	    for (p = SkipSeparators(p); *p != '\0' && *p != '>'; p = SkipSeparators(p)) {
		p = ReadField(p, field);
		if (!IsButtonDigit(field)) {
		    ZqSetError(interp, {"ZQ", "EVENT", "BUTTON"},
			    "bad button number \"%s\"", field.c_str());
		    return false;
		}
		patPtr->modMask |= ZqButtonMaskOf(StoredButton(field[0]));
	    }
	    patPtr->detail = ZqFirstButtonOf(patPtr->modMask);
	    return true;
	}
	if (kind != ZQ_KIND_KEY) {
	    ZqSetError(interp, {"ZQ", "EVENT", "NON_BUTTON"},
		    "specified button \"%s\" for non-button event", detail.c_str());
	    return false;
	}
    }
    if (kind == ZQ_KIND_BUTTON || kind == ZQ_KIND_MOTION) {
	ZqSetError(interp, {"ZQ", "EVENT", "BUTTON"},
		"bad button number \"%s\"", detail.c_str());
	return false;
    }
    if (kind != 0 && kind != ZQ_KIND_KEY) {
	ZqSetError(interp, {"ZQ", "EVENT", "NON_KEY"},
		"specified keysym \"%s\" for non-key event", detail.c_str());
	return false;
    }
    KeySym keysym = ZqStringToKeysym(detail.c_str());
    if (keysym == NoSymbol) {
	ZqSetError(interp, {"ZQ", "EVENT", "KEYSYM"},
		"bad event type or keysym \"%s\"", detail.c_str());
	return false;
    }
    // A keysym without an event type implies a key press, so <a> gives the same pattern as a plain
    // a.
    if (kind == 0) {
	patPtr->eventType = KeyPress;
	eventMask = KeyPressMask;
    }
    patPtr->detail = keysym;
    return true;
}

// Takes modifiers, an optional event type and an optional detail, in that order. In <Double-1>,
// Double sets the count to 2, 1 names no event and so becomes the detail, and ParseDetail makes it
// a ButtonPress. The cursor and *maskInOut change only on success, but *patPtr may be partly
// filled after an error.
uint32_t ParseBracketPattern(Tcl_Interp *interp, const char **cursorPtr,
	ZqEventPattern *patPtr, unsigned long *maskInOut)
{
    const ZqBindNames &names = ZqGetBindNames();
    const char *p = SkipSeparators(*cursorPtr + 1);
    std::string field;
    for (;;) {
	p = ReadField(p, field);
	// The word right before '>' is not looked up as a modifier: <M> is the key M, although M also
	// names a modifier, and <M-M> is that key with the modifier.
	if (*p == '>') {
	    break;
	}
	auto mod = names.modifiers.find(field);
	// An empty field matches no modifier, so the loop also stops at the end of the text.
	if (mod == names.modifiers.end()) {
	    break;
	}
	patPtr->modMask |= mod->second->mask;
	// Masks accumulate, but a later repeat word replaces an earlier one: <Double-Triple-1> has the
	// count 3.
	if (mod->second->repeat != 0) {
	    patPtr->count = mod->second->repeat == 1 ? 2 : mod->second->repeat == 2 ? 3
										    : 4;
	}
	p = SkipSeparators(p);
    }

    unsigned long eventMask = 0;
    uint32_t kind = 0;
    std::string detail;
    auto ev = names.events.find(field);
    if (ev != names.events.end()) {
	patPtr->eventType = ev->second->type;
	eventMask = ev->second->mask;
	kind = ZqEventKindOf(patPtr->eventType);
	p = ReadField(SkipSeparators(p), detail);
    } else {
	detail = field;
    }
    if (detail.empty()) {
	if (ev == names.events.end() || kind == 0) {
	    ZqSetError(interp, {"ZQ", "EVENT", "UNMODIFIABLE"},
		    "no event type or button # or keysym");
	    return 0;
	}
	// <B1-Motion> takes its detail from the modifier bit 0x100 and gets 1; a plain <Motion> gets
	// 0.
	if (kind == ZQ_KIND_MOTION) {
	    patPtr->detail = ZqFirstButtonOf(patPtr->modMask);
	}
    } else if (!ParseDetail(interp, p, detail, kind, patPtr, eventMask)) {
	return 0;
    }

    p = SkipSeparators(p);
    // The scan only chooses the message: <Key-a b> has extra characters, while <Key-a without a
    // closing bracket is unterminated.
    if (*p != '>') {
	while (*p != '\0' && *p != '>') {
	    p++;
	}
	if (*p == '>') {
	    ZqSetError(interp, {"ZQ", "EVENT", "PAST_DETAIL"},
		    "extra characters after detail in binding");
	} else {
	    ZqSetError(interp, {"ZQ", "EVENT", "MALFORMED"},
		    "missing \">\" in binding");
	}
	return 0;
    }
    *cursorPtr = p + 1;
    *maskInOut |= eventMask;
    return patPtr->count;
}

void AppendPatternText(Tcl_Obj *text, const ZqEventPattern &pat)
{
    if (pat.eventType == ZqVirtualEvent) {
	Tcl_AppendPrintfToObj(text, "<<%s>>", pat.name);
	return;
    }
    // The range test must come before isprint, which is defined only for unsigned char values and
    // EOF. A bare blank would be skipped between patterns and a bare '<' would open a bracketed
    // one, so both take the long form, such as <Key-space>.
    if (pat.eventType == KeyPress && pat.count == 1 && pat.modMask == 0
	    && pat.detail <= 127 && std::isprint(static_cast<int>(pat.detail))
	    && pat.detail != ' ' && pat.detail != '<') {
	char c = static_cast<char>(pat.detail);
	Tcl_AppendToObj(text, &c, 1);
	return;
    }
    Tcl_AppendToObj(text, "<", 1);
    static const char *const repeatWords[] = {"", "", "Double-", "Triple-", "Quadruple-"};
    if (pat.count >= 2 && pat.count <= 4) {
	Tcl_AppendToObj(text, repeatWords[pat.count], -1);
    }
    uint64_t unprinted = pat.modMask;
    for (const ZqModifierName &mod : zqModifierNames) {
	// Clearing the bits stops their other names from being written too: 0x300 gives B1-B2- and
	// nothing for Button1 or Button2.
	if (mod.mask & unprinted) {
	    Tcl_AppendPrintfToObj(text, "%s-", mod.name);
	    unprinted &= ~mod.mask;
	}
    }
    int row = ZqGetBindNames().firstNameOfType[pat.eventType];
    Tcl_AppendToObj(text, row >= 0 ? zqEventNames[row].name : "", -1);
    uint32_t kind = ZqEventKindOf(pat.eventType);
    // Stored numbers from 8 up are lowered by 4, so 8 is written as 4 and 13 as 9.
    if (kind == ZQ_KIND_BUTTON && pat.detail != 0) {
	/* Without a button the pattern reads back as <Button>, as written. */
	uint64_t button = pat.detail >= 8 ? pat.detail - 4 : pat.detail;
	Tcl_AppendPrintfToObj(text, "-%llu", static_cast<unsigned long long>(button));
    } else if (kind == ZQ_KIND_KEY) {
	/*
	 * A character that the parser reads as a separator or as the end of
	 * the pattern is written by its keysym name, so that the text reads
	 * back as the same pattern.
	 */
	bool awkward = pat.detail < 0x80
		&& (IsSeparator(static_cast<char>(pat.detail)) || pat.detail == '>');
	// A raw '-' would give <Key-->, where the parser skips both dashes and finds no detail; a raw
	// '>' would close the pattern early. XKeysymToString supplies minus and greater instead.
	const char *name = awkward ? XKeysymToString(static_cast<KeySym>(pat.detail))
				   : ZqKeysymToString(static_cast<KeySym>(pat.detail));
	if (name != nullptr) {
	    Tcl_AppendPrintfToObj(text, "-%s", name);
	}
    }
    Tcl_AppendToObj(text, ">", 1);
}

bool SamePatterns(const ZqPatternSequence *psPtr,
	const std::vector<ZqEventPattern> &pats)
{
    return psPtr->pats == pats;
}

} // namespace

const ZqBindNames &ZqGetBindNames()
{
    // The acquire load pairs with the release store below, so a thread that sees true also sees
    // the filled maps. The second test, under the mutex, keeps a thread that waited from building
    // them again.
    if (!namesBuilt.load(std::memory_order_acquire)) {
	Tcl_MutexLock(&namesMutex);
	if (!namesBuilt.load(std::memory_order_relaxed)) {
	    auto *names = new ZqBindNames;
	    for (const ZqModifierName &mod : zqModifierNames) {
		names->modifiers.emplace(mod.name, &mod);
	    }
	    for (int &row : names->firstNameOfType) {
		row = -1;
	    }
	    // Walking backwards lets the earliest row win: KeyPress is set to row 1 and then to row 0,
	    // so it prints as Key. Types without a row keep -1.
	    for (int i = static_cast<int>(std::size(zqEventNames)) - 1; i >= 0; i--) {
		names->events.emplace(zqEventNames[i].name, &zqEventNames[i]);
		names->firstNameOfType[zqEventNames[i].type] = i;
	    }
	    bindNames = names;
	    namesBuilt.store(true, std::memory_order_release);
	}
	Tcl_MutexUnlock(&namesMutex);
    }
    return *bindNames;
}

// Expects the stored numbering of StoredButton, so 8 and not 4 gives Button4Mask.
unsigned long ZqButtonMaskOf(uint64_t storedButton)
{
    switch (storedButton) {
    case 1: return Button1Mask;
    case 2: return Button2Mask;
    case 3: return Button3Mask;
    case 8: return Button4Mask;
    case 9: return Button5Mask;
    default: return 0;
    }
}

// Returns the lowest button as a script number, not a stored one: 0x800 gives 4. The result is 0
// when no button bit is set.
uint64_t ZqFirstButtonOf(uint64_t modMask)
{
    for (uint64_t n = 1; n <= 9; n++) {
	if (modMask & kScriptButtonBits[n - 1]) {
	    return n;
	}
    }
    return 0;
}

Tcl_WideInt ZqBindClockMs()
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    // The cast widens the seconds before the multiplication. This is wall-clock time, so it can
    // jump when the system clock is set.
    return static_cast<Tcl_WideInt>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

// Modifiers and repeat count are not part of the key, so <Button-1> and <Double-Button-1> of one
// object share a chain. A pattern without a detail uses the address of its name, which tells
// virtual events apart.
ZqPatternKey ZqFirstPatternKey(const void *object, const ZqEventPattern &pattern)
{
    uintptr_t detail = pattern.detail != 0 ? static_cast<uintptr_t>(pattern.detail)
					   : reinterpret_cast<uintptr_t>(pattern.name);
    return ZqPatternKey{object, pattern.eventType, detail};
}

/*
 * Parses one pattern at *cursorPtr (which must not point at blanks) into
 * *patPtr, ORs its event mask into *maskInOut and moves the cursor past it.
 * Returns the repeat count, or 0 with the message and code set.
 */
uint32_t ZqParsePattern(Tcl_Interp *interp, const char **cursorPtr,
	ZqEventPattern *patPtr, unsigned long *maskInOut)
{
    *patPtr = ZqEventPattern{};
    const char *p = *cursorPtr;
    if (*p == '\0') {
	ZqSetError(interp, {"ZQ", "EVENT", "NO_EVENTS"}, "no events specified in binding");
	return 0;
    }
    if (*p != '<') {
	return ParseCharacterPattern(interp, cursorPtr, patPtr, maskInOut);
    }
    if (p[1] == '<') {
	return ParseVirtualPattern(interp, cursorPtr, patPtr, maskInOut);
    }
    return ParseBracketPattern(interp, cursorPtr, patPtr, maskInOut);
}

/*
 * Finds the sequence of the text for the object in the index, creating it
 * when asked. Returns null on a parse error (message set) or when the
 * sequence does not exist and is not to be created (no message).
 */
ZqPatternSequence *ZqLookupSequence(Tcl_Interp *interp, ZqPatternIndex *index,
	const void *object, const char *eventString, bool create,
	bool allowVirtual, unsigned long *maskOut)
{
    std::vector<ZqEventPattern> pats;
    unsigned long eventMask = 0;
    uint32_t total = 0;
    bool usesModifiers = false, hasVirtual = false;
    const char *p = eventString;
    for (;;) {
	while (std::isspace(static_cast<unsigned char>(*p))) {
	    p++;
	}
	if (*p == '\0') {
	    break;
	}
	ZqEventPattern pat;
	uint32_t count = ZqParsePattern(interp, &p, &pat, &eventMask);
	if (count == 0) {
	    return nullptr;
	}
	if (pat.eventType == ZqVirtualEvent) {
	    if (!allowVirtual) {
		ZqSetError(interp, {"ZQ", "EVENT", "VIRTUAL", "INNER"},
			"virtual event not allowed in definition of another virtual event");
		return nullptr;
	    }
	    hasVirtual = true;
	}
	// Repeats count singly: <Double-1>a gives 2 + 1 = 3, though it holds two patterns.
	total += count;
	usesModifiers |= pat.modMask != 0;
	pats.push_back(pat);
    }
    if (pats.empty()) {
	ZqSetError(interp, {"ZQ", "EVENT", "NO_EVENTS"}, "no events specified in binding");
	return nullptr;
    }
    if (pats.size() > 1 && hasVirtual) {
	ZqSetError(interp, {"ZQ", "EVENT", "VIRTUAL", "COMPOSITION"},
		"virtual events may not be composed");
	return nullptr;
    }

    // Taken before pats is moved into the new sequence below.
    ZqPatternKey key = ZqFirstPatternKey(object, pats[0]);
    auto entry = index->patternTable.find(key);
    if (entry != index->patternTable.end()) {
	// The chain holds sequences that agree only in their first event type and detail, so the whole
	// pattern list has to be compared.
	for (ZqPatternSequence *s = entry->second; s; s = s->nextSeqPtr) {
	    if (SamePatterns(s, pats)) {
		*maskOut = eventMask;
		return s;
	    }
	}
    }
    // *maskOut stays untouched here, as it does on errors.
    if (!create) {
	return nullptr;
    }
    // The new sequence has no script and is on no object chain or promotion list yet;
    // Zq_CreateBinding sees the empty script and adds it to both.
    auto *psPtr = new ZqPatternSequence;
    psPtr->totalCount = total;
    psPtr->number = index->counter++;
    psPtr->usesModifiers = usesModifiers;
    psPtr->object = object;
    psPtr->key = key;
    psPtr->pats = std::move(pats);
    // For a new key this inserts a null head, which then ends the chain.
    ZqPatternSequence *&head = index->patternTable[key];
    psPtr->nextSeqPtr = head;
    head = psPtr;
    *maskOut = eventMask;
    return psPtr;
}

/* The canonical text of a sequence, as a new value. */
Tcl_Obj *ZqPatternText(const ZqPatternSequence *psPtr)
{
    // The value starts with a reference count of zero, so the caller has to hand it on, as
    // Zq_GetAllBindings does by appending it to a list.
    Tcl_Obj *text = Tcl_NewObj();
    for (const ZqEventPattern &pat : psPtr->pats) {
	AppendPatternText(text, pat);
    }
    return text;
}

extern "C" {

KeySym ZqStringToKeysym(const char *name)
{
    int ch = 0;
    Tcl_Size length = Tcl_UtfToUniChar(name, &ch);
    // Tcl_UtfToUniChar reports one byte even for an empty string, so name[0] must be tested before
    // name[length] is read.
    if (name[0] != '\0' && name[length] == '\0' && Tcl_UniCharIsPrint(ch)) {
	// Characters in these ranges are their own keysyms, so é is 0xE9; other printable ones get
	// 0x1000000 added, so 0x100 becomes 0x1000100.
	if ((ch >= 0x21 && ch <= 0x7E) || (ch >= 0xA1 && ch <= 0xFF) || ch == 0x20AC) {
	    return static_cast<KeySym>(ch);
	}
	return static_cast<KeySym>(0x1000000 + ch);
    }
    return XStringToKeysym(name);
}

const char *ZqKeysymToString(KeySym keysym)
{
    // Folds the direct keysyms into the 0x1000000 range so that one path handles both: 0xE9
    // becomes 0x10000E9 and then the character 0xE9 again.
    if ((keysym >= 0x21 && keysym <= 0x7E) || (keysym >= 0xA1 && keysym <= 0xFF)
	    || keysym == 0x20AC) {
	keysym += 0x1000000;
    }
    if (keysym >= 0x1000020 && keysym <= 0x110FFFF
	    && !(keysym >= 0x100007F && keysym <= 0x100009F)) {
	int ch = static_cast<int>(keysym - 0x1000000);
	char buffer[16];
	if (Tcl_UniCharIsPrint(ch)) {
	    buffer[Tcl_UniCharToUtf(ch, buffer)] = '\0';
	} else {
	    std::snprintf(buffer, sizeof buffer, keysym < 0x1010000 ? "U%04X" : "U%08X", ch);
	}
	// The buffer is on the stack, so the returned pointer has to come from Zq_GetUid.
	return Zq_GetUid(buffer);
    }
    const char *name = XKeysymToString(keysym);
    // Null means the keysym has no name; AppendPatternText then writes the event type alone.
    return name ? Zq_GetUid(name) : nullptr;
}

} // extern "C"
