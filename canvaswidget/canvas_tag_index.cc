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
 * per occurrence in an item's tags) and the sole holder, so a lookup reads
 * one slot and never the tag's text. A tag whose count falls to 0 keeps
 * its slot until such slots outnumber the held ones; then the table is
 * built again from the held ones.
 */
struct ZqCanvasTagIndex {
    struct Slot {
	Zq_Uid tag;	/* null: a free slot */
	Tcl_Size count; /* 0: nobody holds the tag now */
	Zq_Item *sole;	/* the holder while count has been 1 since it was 0; else null */
    };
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
    ZqOpenTable<Slot, SlotOps> tags;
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
    std::vector<ZqCanvasTagIndex::Slot> held;
    held.reserve(index.held);
    index.tags.ForEach([&held](ZqCanvasTagIndex::Slot &slot) {
	if (slot.count > 0) {
	    held.push_back(slot);
	}
    });
    index.tags.Clear();
    for (const ZqCanvasTagIndex::Slot &slot : held) {
	index.tags.FindOrAdd(slot.tag) = slot;
    }
    index.unheld = 0;
}

} // namespace

void ZqCanvasIndexTag(Zq_Canvas *canvas, Zq_Item *item, Zq_Uid tag)
{
    ZqCanvasTagIndex &index = IndexOf(canvas);
    ZqCanvasTagIndex::Slot &slot = index.tags.FindOrAdd(tag);
    if (slot.tag == nullptr) {
	slot = {tag, 0, nullptr};
    } else if (slot.count == 0) {
	index.unheld--;
    }
    if (slot.count == 0) {
	index.held++;
    }
    slot.sole = slot.count == 0 ? item : nullptr;
    slot.count++;
}

void ZqCanvasUnindexTag(Zq_Canvas *canvas, Zq_Item *, Zq_Uid tag)
{
    ZqCanvasTagIndex &index = IndexOf(canvas);
    ZqCanvasTagIndex::Slot *slot = index.tags.Find(tag);
    if (slot == nullptr || slot->count == 0 || --slot->count > 0) {
	return;
    }
    slot->sole = nullptr;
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
    *solePtr = slot->sole;
    return slot->count;
}

void ZqCanvasFreeTagIndex(Zq_Canvas *canvas)
{
    delete canvas->tagIndex;
    canvas->tagIndex = nullptr;
}
