/*
 * bind_internal.h --
 *
 *	The records of the binding machinery: patterns, sequences, the pattern
 *	index with its promotion lists, binding tables and the per-application
 *	binding state with its virtual events. Shared by the pattern parser,
 *	the dispatcher and the commands bind, bindtags and event.
 */

#ifndef ZQ_CORE_BIND_INTERNAL_H
#define ZQ_CORE_BIND_INTERNAL_H

#include "window.h"
#include "event_records.h"
#include "obj_ref.h"
#include "open_table.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

/* Kind bits of the event types (one per type, 0 for types without one). */
enum ZqEventKind : uint32_t {
    ZQ_KIND_KEY = 0x1,
    ZQ_KIND_BUTTON = 0x2,
    ZQ_KIND_MOTION = 0x4,
    ZQ_KIND_CROSSING = 0x8,
    ZQ_KIND_FOCUS = 0x10,
    ZQ_KIND_EXPOSE = 0x20,
    ZQ_KIND_VISIBILITY = 0x40,
    ZQ_KIND_CREATE = 0x80,
    ZQ_KIND_DESTROY = 0x100,
    ZQ_KIND_UNMAP = 0x200,
    ZQ_KIND_MAP = 0x400,
    ZQ_KIND_REPARENT = 0x800,
    ZQ_KIND_CONFIGURE = 0x1000,
    ZQ_KIND_GRAVITY = 0x2000,
    ZQ_KIND_CIRCULATE = 0x4000,
    ZQ_KIND_PROPERTY = 0x8000,
    ZQ_KIND_COLORMAP = 0x10000,
    ZQ_KIND_VIRTUAL = 0x20000,
    ZQ_KIND_ACTIVATE = 0x40000,
    ZQ_KIND_WHEEL = 0x80000,
    ZQ_KIND_MAP_REQUEST = 0x100000,
    ZQ_KIND_CONFIG_REQUEST = 0x200000,
    ZQ_KIND_RESIZE_REQUEST = 0x400000
};
constexpr uint32_t ZQ_KINDS_KEY_LIKE = ZQ_KIND_KEY | ZQ_KIND_BUTTON
	| ZQ_KIND_MOTION | ZQ_KIND_VIRTUAL | ZQ_KIND_WHEEL;
constexpr uint32_t ZQ_KINDS_POINTER_LIKE = ZQ_KINDS_KEY_LIKE | ZQ_KIND_CROSSING;

/* Toolkit modifier bits beyond the X state bits. */
constexpr uint64_t ZQ_META_MASK = 0x10000;
constexpr uint64_t ZQ_ALT_MASK = 0x20000;
constexpr uint64_t ZQ_ALL_BUTTONS_MASK = 0x1E01F00;

/* One row of the event-name table. */
struct ZqEventName {
    const char *name;
    uint32_t type;
    unsigned long mask;
};

/* One row of the modifier table. */
struct ZqModifierName {
    const char *name;
    uint64_t mask;
    uint32_t repeat;
};

/* The process-wide name tables, built once. */
struct ZqBindNames {
    std::unordered_map<std::string_view, const ZqModifierName *> modifiers;
    std::unordered_map<std::string_view, const ZqEventName *> events;
    int firstNameOfType[ZqLastEvent];
};
const ZqBindNames &ZqGetBindNames();
extern const ZqModifierName zqModifierNames[43];
extern const ZqEventName zqEventNames[31];

/* The kind bit of each event type, indexed by type. */
inline constexpr uint32_t zqKindOfType[ZqLastEvent] = {
	0, 0,
	ZQ_KIND_KEY, ZQ_KIND_KEY, ZQ_KIND_BUTTON, ZQ_KIND_BUTTON, ZQ_KIND_MOTION,
	ZQ_KIND_CROSSING, ZQ_KIND_CROSSING, ZQ_KIND_FOCUS, ZQ_KIND_FOCUS,
	0, ZQ_KIND_EXPOSE, ZQ_KIND_EXPOSE, 0, ZQ_KIND_VISIBILITY, ZQ_KIND_CREATE,
	ZQ_KIND_DESTROY, ZQ_KIND_UNMAP, ZQ_KIND_MAP, ZQ_KIND_MAP_REQUEST,
	ZQ_KIND_REPARENT, ZQ_KIND_CONFIGURE, ZQ_KIND_CONFIG_REQUEST,
	ZQ_KIND_GRAVITY, ZQ_KIND_RESIZE_REQUEST, ZQ_KIND_CIRCULATE, 0,
	ZQ_KIND_PROPERTY, 0, 0, 0, ZQ_KIND_COLORMAP, 0, 0,
	ZQ_KIND_VIRTUAL, ZQ_KIND_ACTIVATE, ZQ_KIND_ACTIVATE, ZQ_KIND_WHEEL,
	ZQ_KIND_WHEEL};

/* The kind bit of an event type (0 for types out of range). */
inline uint32_t ZqEventKindOf(unsigned type)
{
    return type < ZqLastEvent ? zqKindOfType[type] : 0;
}

/* Button numbers as patterns store them: 1-3, then script n as n + 4. */
unsigned long ZqButtonMaskOf(uint64_t storedButton);
uint64_t ZqFirstButtonOf(uint64_t modMask);

/* One event of a sequence. */
struct ZqEventPattern {
    uint32_t eventType = 0;
    uint32_t count = 1;
    uint64_t modMask = 0;
    uint64_t detail = 0;   /* keysym, stored button, first motion button */
    Zq_Uid name = nullptr; /* the virtual event's name */

    bool operator==(const ZqEventPattern &) const = default;
};

/* The key of the pattern and list tables. */
struct ZqPatternKey {
    const void *object;
    uint32_t eventType;
    uintptr_t detail; /* detail, else the name, else 0 */

    bool operator==(const ZqPatternKey &) const = default;
};
struct ZqPatternKeyHash {
    size_t operator()(const ZqPatternKey &k) const noexcept
    {
	size_t h = std::hash<const void *>()(k.object);
	h = h * 31 + k.eventType;
	return h * 1000003 + std::hash<uintptr_t>()(k.detail);
    }
};
ZqPatternKey ZqFirstPatternKey(const void *object, const ZqEventPattern &pattern);

/* One sequence of patterns, owned by one pattern index. */
struct ZqPatternSequence {
    uint32_t totalCount = 0; /* sum of the repeat counts */
    uint32_t number = 0;     /* creation number: higher is newer */
    bool indexed = false;    /* has a first-level promotion entry */
    bool usesModifiers = false;
    std::string script; /* empty while not bound (never stored empty) */
    ZqObjRef compiled;	/* the script as a value, kept with its byte code */
    const void *object = nullptr;
    ZqPatternSequence *nextSeqPtr = nullptr; /* same first-pattern key */
    ZqPatternKey key{};			     /* the pattern-table entry heading the chain */
    ZqPatternSequence *nextObjPtr = nullptr; /* binding table: same object */
    std::vector<Zq_Uid> owners;		     /* virtual table: the events it defines */
    std::vector<ZqEventPattern> pats;	     /* in the order written */
};

/* An entry of a promotion list: a sequence whose first patterns matched. */
struct ZqPromotionEntry {
    ZqPromotionEntry *prev = nullptr;
    ZqPromotionEntry *next = nullptr;
    Window window = 0; /* 0 for first-level entries */
    ZqPatternSequence *psPtr = nullptr;
    std::vector<uint32_t> modMasks;
    uint32_t count = 1;
    bool expired = false;
    bool keep = false;
};

struct ZqPromotionList {
    ZqPromotionEntry *first = nullptr;
    ZqPromotionEntry *last = nullptr;

    bool empty() const { return first == nullptr; }
    void Append(ZqPromotionEntry *e);
    void Remove(ZqPromotionEntry *e);
};

/*
 * The first-level promotion lists of an index by key, looked up for every
 * tag of every event: an open table (no division or node chase per
 * lookup), kept at most half full since most lookups miss (most tags have
 * no binding for a given event). Growing moves the lists, so no list is
 * held across an insertion. A slot is free while its key has event type
 * 0, which no pattern has.
 */
class ZqListTable {
public:
    ZqPromotionList *Find(const ZqPatternKey &key)
    {
	Slot *slot = table_.Find(key);
	return slot ? &slot->list : nullptr;
    }
    /* The key's list, made empty when it has none (the key's event type is not 0). */
    ZqPromotionList &operator[](const ZqPatternKey &key)
    {
	Slot &slot = table_.FindOrAdd(key);
	slot.key = key;
	return slot.list;
    }
    template <typename Visit>
    void ForEachList(Visit visit)
    {
	table_.ForEach([&](Slot &slot) { visit(slot.list); });
    }
    void Clear() { table_.Clear(); }

private:
    struct Slot {
	ZqPatternKey key{};
	ZqPromotionList list;
    };
    struct SlotOps {
	static bool Empty(const Slot &slot) { return slot.key.eventType == 0; }
	static bool Holds(const Slot &slot, const ZqPatternKey &key) { return slot.key == key; }
	static size_t Hash(const Slot &slot) { return Hash(slot.key); }
	static size_t Hash(const ZqPatternKey &key)
	{
	    uint64_t h = reinterpret_cast<uintptr_t>(key.object) * 0x9E3779B97F4A7C15ULL;
	    h ^= (static_cast<uint64_t>(key.detail) + key.eventType) * 0xC2B2AE3D27D4EB4FULL;
	    return static_cast<size_t>(h ^ (h >> 29));
	}
    };
    ZqOpenTable<Slot, SlotOps, 50> table_;
};

/* The patterns of one binding table, or of the virtual events. */
struct ZqPatternIndex {
    std::unordered_map<ZqPatternKey, ZqPatternSequence *, ZqPatternKeyHash> patternTable;
    ZqListTable listTable;
    ZqPromotionList pool;
    uint32_t counter = 0;

    ZqPatternIndex() = default;
    ZqPatternIndex(const ZqPatternIndex &) = delete;
    ZqPatternIndex &operator=(const ZqPatternIndex &) = delete;
    ~ZqPatternIndex();

    ZqPromotionEntry *TakeEntry();
    void ReleaseEntry(ZqPromotionList &list, ZqPromotionEntry *e);
    void Clear();
};

/* The memory of the last event of one type. */
struct ZqEventSlot {
    XEvent event;
    uint64_t detail = 0;
    uint32_t repeatAny = 0;
    uint32_t repeatSame = 0;
};

/* A binding table: what Zq_BindingTable points at. */
struct ZqBindingTableRec {
    ZqEventSlot slots[ZqLastEvent];
    std::vector<ZqPromotionList> levels; /* capacity = levels.size() */
    size_t levelCount = 0;
    ZqEventSlot *curSlot = nullptr;
    uint32_t curModState = 0;
    ZqPatternIndex index;
    std::unordered_map<const void *, ZqPatternSequence *> objectTable;
    Tcl_Interp *interp = nullptr;
};

inline ZqBindingTableRec *ZqTableOf(Zq_BindingTable table)
{
    return static_cast<ZqBindingTableRec *>(table);
}

/* The binding state of one application. */
struct ZqBindInfo {
    ZqPatternIndex virtualIndex;
    std::unordered_map<Zq_Uid, std::vector<ZqPatternSequence *>> nameTable;
    ZqDisplay *curDisplay = nullptr;
    int curScreen = -1;
    int bindingDepth = 0;
    bool deleted = false;
    Time lastEventTime = 0;
    Tcl_WideInt lastCurrentTime = 0; /* local clock, milliseconds */
    Zq_Uid allUid = nullptr;	     /* "all", the last default binding tag */
    int holds = 0;		     /* dispatches in progress that use it */
    /* The last event text `event generate` parsed whole and its pattern. */
    std::string generatedText;
    ZqEventPattern generatedPattern;
};

/*
 * Keeps an application's binding state while a dispatch uses it: freeing it
 * waits for the last hold. A plain count, since the state belongs to one
 * interpreter's thread.
 */
class ZqBindInfoHold {
public:
    explicit ZqBindInfoHold(ZqBindInfo *bi)
	: bi_(bi)
    {
	if (bi_) bi_->holds++;
    }
    ZqBindInfoHold(const ZqBindInfoHold &) = delete;
    ZqBindInfoHold &operator=(const ZqBindInfoHold &) = delete;
    ~ZqBindInfoHold()
    {
	if (bi_ && --bi_->holds == 0 && bi_->deleted) {
	    delete bi_;
	}
    }

private:
    ZqBindInfo *bi_;
};

/* The local clock in milliseconds. */
Tcl_WideInt ZqBindClockMs();

/* Pattern parsing and the sequences of an index. */
uint32_t ZqParsePattern(Tcl_Interp *interp, const char **cursorPtr,
	ZqEventPattern *patPtr, unsigned long *maskInOut);
ZqPatternSequence *ZqLookupSequence(Tcl_Interp *interp, ZqPatternIndex *index,
	const void *object, const char *eventString, bool create,
	bool allowVirtual, unsigned long *maskOut);
Tcl_Obj *ZqPatternText(const ZqPatternSequence *psPtr);
void ZqIndexSequence(ZqPatternIndex *index, ZqPatternSequence *psPtr);
void ZqUnindexSequence(ZqPatternIndex *index, ZqPatternSequence *psPtr);
void ZqDeletePatSeq(ZqPatternIndex *index, ZqPatternSequence *psPtr);

#endif
