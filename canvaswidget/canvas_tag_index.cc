/*
 * canvas_tag_index.cc --
 *
 *	How many items of a canvas hold each tag, and which one when it is a
 *	single item: a search for a tag nobody holds, or one item holds,
 *	answers without walking the display list (or interning the tag).
 */

#include "canvas.h"

#include "../core/open_table.h"
#include "../resources/uid.h"

#include <cstdint>
#include <vector>

/*
 * Per tag, in one flat table keyed by the tag's text: the holdings (one
 * per occurrence in an item's tags) and the sole holder, in 32-byte slots
 * kept at most half full. A slot keeps the tag's uid and the key of its
 * text (resources/uid.h): a search finds the slot from the text it was
 * given without interning it first, and a lookup by uid compares
 * addresses, so that a lookup mostly reads one cache line and seldom the
 * tag's text. A tag whose count falls to 0 keeps its slot until such
 * slots outnumber the held ones; then the table is built again from the
 * held ones.
 */
struct ZqCanvasTagIndex {
    struct Slot {
	Zq_Uid tag; /* null: a free slot */
	/*
	 * The sole holder's address while the count has been 1 since it
	 * was 0 (items are at least 2-aligned, so its low bit is clear);
	 * else 2 * count + 1.
	 */
	uintptr_t holders;
	ZqStringKey key; /* of the tag's text */

	bool KnowsSole() const { return (holders & 1) == 0; }
	Tcl_Size Count() const { return KnowsSole() ? 1 : static_cast<Tcl_Size>(holders >> 1); }
	Zq_Item *Sole() const { return KnowsSole() ? reinterpret_cast<Zq_Item *>(holders) : nullptr; }
	void SetCount(Tcl_Size count) { holders = (static_cast<uintptr_t>(count) << 1) | 1; }
    };
    static_assert(sizeof(Slot) == 32 && alignof(Zq_Item) >= 2);
    /* A tag looked up by its uid, or by a text not yet interned. */
    struct UidKey {
	Zq_Uid tag;
	ZqStringKey key;
    };
    struct TextKey {
	const char *text;
	ZqStringKey key;
    };
    struct SlotOps {
	static bool Empty(const Slot &slot) { return slot.tag == nullptr; }
	static bool Holds(const Slot &slot, const UidKey &key) { return slot.tag == key.tag; }
	static bool Holds(const Slot &slot, const TextKey &key)
	{
	    return slot.key == key.key && key.key.Matches(slot.tag, key.text);
	}
	static size_t Hash(const Slot &slot) { return slot.key.hash; }
	static size_t Hash(const UidKey &key) { return key.key.hash; }
	static size_t Hash(const TextKey &key) { return key.key.hash; }
    };
    ZqOpenTable<Slot, SlotOps, 50> tags;
    size_t held = 0;   /* slots whose count is above 0 */
    size_t unheld = 0; /* slots whose count is 0 */
    /*
     * The tag a search looked up last, with its key: the item found is
     * often unindexed next, and its key then needs no reading of the text.
     */
    Zq_Uid lastTag = nullptr;
    ZqStringKey lastKey{};
};

namespace {

/* Below this many unheld slots the table is never built again. */
constexpr size_t kUnheldSlack = 64;

ZqCanvasTagIndex &IndexOf(Zq_Canvas *canvas)
{
    if (canvas->tagIndex == nullptr) {
	canvas->tagIndex = new ZqCanvasTagIndex;
    }
    return *canvas->tagIndex;
}

/* The key for looking up a tag by its uid. */
ZqCanvasTagIndex::UidKey KeyOf(const ZqCanvasTagIndex &index, Zq_Uid tag)
{
    return {tag, tag == index.lastTag ? index.lastKey : ZqStringKey::Of(tag)};
}

/* Builds the table again from its held slots, dropping the unheld ones. */
void DropUnheldSlots(ZqCanvasTagIndex &index)
{
    index.tags.Retain([](const ZqCanvasTagIndex::Slot &slot) { return slot.Count() > 0; });
    index.unheld = 0;
}

} // namespace

void ZqCanvasIndexTag(Zq_Canvas *canvas, Zq_Item *item, Zq_Uid tag)
{
    ZqCanvasTagIndex &index = IndexOf(canvas);
    ZqCanvasTagIndex::UidKey key = KeyOf(index, tag);
    ZqCanvasTagIndex::Slot &slot = index.tags.FindOrAdd(key);
    if (slot.tag == nullptr) {
	slot.tag = tag;
	slot.key = key.key;
	slot.SetCount(0);
    } else if (slot.Count() == 0) {
	index.unheld--;
    }
    if (slot.Count() == 0) {
	index.held++;
	slot.holders = reinterpret_cast<uintptr_t>(item);
    } else {
	slot.SetCount(slot.Count() + 1);
    }
}

void ZqCanvasUnindexTag(Zq_Canvas *canvas, Zq_Item *, Zq_Uid tag)
{
    ZqCanvasTagIndex &index = IndexOf(canvas);
    ZqCanvasTagIndex::Slot *slot = index.tags.Find(KeyOf(index, tag));
    if (slot == nullptr || slot->Count() == 0) {
	return;
    }
    slot->SetCount(slot->Count() - 1);
    if (slot->Count() > 0) {
	return;
    }
    index.held--;
    index.unheld++;
    if (index.unheld > kUnheldSlack && index.unheld > index.held) {
	DropUnheldSlots(index);
    }
}

void ZqCanvasIndexItemTags(Zq_Canvas *canvas, Zq_Item *item)
{
    for (Tcl_Size i = 0; i < item->tagCount; i++) {
	ZqCanvasIndexTag(canvas, item, item->tags[i]);
    }
}

void ZqCanvasUnindexItemTags(Zq_Canvas *canvas, Zq_Item *item)
{
    for (Tcl_Size i = 0; i < item->tagCount; i++) {
	ZqCanvasUnindexTag(canvas, item, item->tags[i]);
    }
}

Tcl_Size ZqCanvasTagHolders(Zq_Canvas *canvas, Zq_Uid tag, Zq_Item **solePtr)
{
    *solePtr = nullptr;
    if (canvas->tagIndex == nullptr) {
	return 0;
    }
    ZqCanvasTagIndex &index = *canvas->tagIndex;
    ZqCanvasTagIndex::Slot *slot = index.tags.Find(KeyOf(index, tag));
    if (slot == nullptr) {
	return 0;
    }
    *solePtr = slot->Sole();
    return slot->Count();
}

Zq_Uid ZqCanvasTagUid(Zq_Canvas *canvas, const char *text)
{
    ZqCanvasTagIndex &index = IndexOf(canvas);
    ZqCanvasTagIndex::TextKey key{text, ZqStringKey::Of(text)};
    ZqCanvasTagIndex::Slot *slot = index.tags.Find(key);
    index.lastTag = slot ? slot->tag : Zq_GetUid(text);
    index.lastKey = key.key;
    return index.lastTag;
}

void ZqCanvasPrefetchTags(Zq_Canvas *canvas, const Zq_Item *item)
{
    if (canvas->tagIndex == nullptr || item->tags != item->inlineTags) {
	return;
    }
    for (Tcl_Size i = 0; i < item->tagCount; i++) {
	if (item->tags[i] != canvas->tagIndex->lastTag) {
	    __builtin_prefetch(item->tags[i]);
	}
    }
}

void ZqCanvasFreeTagIndex(Zq_Canvas *canvas)
{
    delete canvas->tagIndex;
    canvas->tagIndex = nullptr;
}
