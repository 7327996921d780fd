/*
 * canvas_tag_index.cc --
 *
 *	How many items of a canvas hold each tag, and which one when it is a
 *	single item: a search for a tag nobody holds, or one item holds,
 *	answers without walking the display list.
 */

#include "canvas.h"

#include "../core/open_table.h"

#include <cstdint>
#include <vector>

/*
 * Per tag, in one flat table keyed by the interned tag: the holdings (one
 * per occurrence in an item's tags) and the sole holder, in 16-byte slots
 * kept at most half full, so a lookup mostly reads one cache line and
 * never the tag's text. A tag whose count falls to 0 keeps its slot until
 * such slots outnumber the held ones; then the table is built again from
 * the held ones.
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

	bool KnowsSole() const { return (holders & 1) == 0; }
	Tcl_Size Count() const { return KnowsSole() ? 1 : static_cast<Tcl_Size>(holders >> 1); }
	Zq_Item *Sole() const { return KnowsSole() ? reinterpret_cast<Zq_Item *>(holders) : nullptr; }
	void SetCount(Tcl_Size count) { holders = (static_cast<uintptr_t>(count) << 1) | 1; }
    };
    static_assert(sizeof(Slot) == 16 && alignof(Zq_Item) >= 2);
    struct SlotOps {
	static bool Empty(const Slot &slot) { return slot.tag == nullptr; }
	static bool Holds(const Slot &slot, Zq_Uid tag) { return slot.tag == tag; }
	static size_t Hash(const Slot &slot) { return Hash(slot.tag); }
	static size_t Hash(Zq_Uid tag)
	{
	    uint64_t bits = reinterpret_cast<uintptr_t>(tag);
	    bits ^= bits >> 31;
	    bits *= 0x9E3779B97F4A7C15ull;
	    bits ^= bits >> 29;
	    return static_cast<size_t>(bits);
	}
    };
    ZqOpenTable<Slot, SlotOps, 50> tags;
    size_t held = 0;   /* slots whose count is above 0 */
    size_t unheld = 0; /* slots whose count is 0 */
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
    ZqCanvasTagIndex::Slot &slot = index.tags.FindOrAdd(tag);
    if (slot.tag == nullptr) {
	slot.tag = tag;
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
    ZqCanvasTagIndex::Slot *slot = index.tags.Find(tag);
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
    ZqCanvasTagIndex::Slot *slot = canvas->tagIndex->tags.Find(tag);
    if (slot == nullptr) {
	return 0;
    }
    *solePtr = slot->Sole();
    return slot->Count();
}

void ZqCanvasFreeTagIndex(Zq_Canvas *canvas)
{
    delete canvas->tagIndex;
    canvas->tagIndex = nullptr;
}
