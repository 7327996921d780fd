/*
 * canvas_id_index.cc --
 *
 *	The items of a canvas by identifier, in one flat table: finding or
 *	dropping an item reads one slot of 16 bytes, with no entry to chase
 *	or free.
 */

#include "canvas.h"

#include "../core/open_table.h"

#include <vector>

/*
 * Identifiers count up from 1 and are never reused, so they are their own
 * hash: items made one after another lie side by side. A deleted item's
 * slot keeps its identifier, with no item, until such slots outnumber the
 * held ones; then the table is built again from the held ones.
 */
struct ZqCanvasIdIndex {
    struct Slot {
	Tcl_WideInt id; /* 0: a free slot */
	Zq_Item *item;	/* null: the item was deleted */
    };
    struct SlotOps {
	static bool Empty(const Slot &slot) { return slot.id == 0; }
	static bool Holds(const Slot &slot, Tcl_WideInt id) { return slot.id == id; }
	static size_t Hash(const Slot &slot) { return Hash(slot.id); }
	static size_t Hash(Tcl_WideInt id) { return static_cast<size_t>(id); }
    };
    ZqOpenTable<Slot, SlotOps, 50> slots;
    size_t held = 0; /* slots with an item */
    size_t gone = 0; /* slots of deleted items */
    /*
     * The identifier of the item deleted last, dropped from its slot at
     * the table's next use: the slot, asked for when the item was
     * deleted, has come into the cache by then. 0: none.
     */
    Tcl_WideInt deleted = 0;
};

namespace {

/* Below this many slots of deleted items the table is never built again. */
constexpr size_t kGoneSlack = 64;

/* Builds the table again from its held slots, dropping those of deleted items. */
void DropGoneSlots(ZqCanvasIdIndex &index)
{
    index.slots.Retain([](const ZqCanvasIdIndex::Slot &slot) { return slot.item != nullptr; });
    index.gone = 0;
}

/* Drops the item deleted last from its slot; every use of the table starts here. */
void DropDeleted(ZqCanvasIdIndex &index)
{
    ZqCanvasIdIndex::Slot *slot = index.deleted ? index.slots.Find(index.deleted) : nullptr;
    index.deleted = 0;
    if (slot == nullptr || slot->item == nullptr) {
	return;
    }
    slot->item = nullptr;
    index.held--;
    index.gone++;
    if (index.gone > kGoneSlack && index.gone > index.held) {
	DropGoneSlots(index);
    }
}

} // namespace

void ZqCanvasIndexId(Zq_Canvas *canvas, Zq_Item *item)
{
    if (canvas->idIndex == nullptr) {
	canvas->idIndex = new ZqCanvasIdIndex;
    }
    ZqCanvasIdIndex &index = *canvas->idIndex;
    DropDeleted(index);
    ZqCanvasIdIndex::Slot &slot = index.slots.FindOrAdd(item->identifier);
    if (slot.id == 0) {
	slot.id = item->identifier;
    } else if (slot.item == nullptr) {
	index.gone--;
    }
    if (slot.item == nullptr) {
	index.held++;
    }
    slot.item = item;
}

void ZqCanvasUnindexId(Zq_Canvas *canvas, Zq_Item *item)
{
    if (canvas->idIndex) {
	DropDeleted(*canvas->idIndex);
	canvas->idIndex->deleted = item->identifier;
    }
}

void ZqCanvasPrefetchId(Zq_Canvas *canvas, Tcl_WideInt id)
{
    if (canvas->idIndex) {
	canvas->idIndex->slots.Prefetch(id);
    }
}

Zq_Item *ZqCanvasIdItem(Zq_Canvas *canvas, Tcl_WideInt id)
{
    if (canvas->idIndex == nullptr) {
	return nullptr;
    }
    DropDeleted(*canvas->idIndex);
    ZqCanvasIdIndex::Slot *slot = canvas->idIndex->slots.Find(id);
    return slot ? slot->item : nullptr;
}

void ZqCanvasFreeIdIndex(Zq_Canvas *canvas)
{
    delete canvas->idIndex;
    canvas->idIndex = nullptr;
}
