/*
 * canvas_box_index.cc --
 *
 *	Where each item of a canvas lies and where it stands in the stacking
 *	order: area searches, picking and redrawing look at the items near an
 *	area, in display-list order, instead of walking every item.
 *
 *	Sections: the records; stacking keys; placing boxes in the grid;
 *	the functions the canvas calls.
 */

#include "canvas.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace {

/* ---- The records ----------------------------------------------------------- */

/*
 * A box goes to the first level whose cells are at least as wide as its
 * longer side, into the cell holding its low corner: an item meeting an
 * area then lies in a cell at most one cell-width below and left of it.
 * Cells of level k are 2^(kBaseShift + k) pixels square.
 */
constexpr int kBaseShift = 5;
constexpr int kLevels = 28;
constexpr size_t kNoSlot = SIZE_MAX;

/* Stacking keys lie strictly between 0 and kTopKey; items added at the top are kStep apart. */
constexpr uint64_t kTopKey = uint64_t(1) << 62;
constexpr uint64_t kStep = uint64_t(1) << 32;

/* What the index holds for one item of the display list (Zq_Item.reserved points to it). */
struct Entry {
    Zq_Item *item;
    uint64_t key; /* stacking key: larger is nearer the top */
    int level;	  /* -1: loose, in no cell, a candidate of every search */
    uint64_t cell;
    size_t slot;	/* position in its cell or in the loose list */
    size_t requestSlot; /* position in the redraw requests, or kNoSlot */
};

struct CellHash {
    size_t operator()(uint64_t key) const
    {
	key ^= key >> 31;
	key *= 0x9E3779B97F4A7C15ull;
	return static_cast<size_t>(key ^ (key >> 29));
    }
};

/*
 * A placed entry with copies of its box (low corner first), key and item:
 * a search reads the cells in a row, without visiting the entries.
 */
struct Placed {
    int x1, y1, x2, y2;
    uint64_t key;
    Zq_Item *item; /* its entry is item->reserved */
};

using Cell = std::vector<Placed>;

} // namespace

struct ZqCanvasBoxIndex {
    std::unordered_map<uint64_t, Cell, CellHash> levels[kLevels];
    size_t levelCounts[kLevels] = {};
    std::vector<Entry *> loose;	   /* items whose box the grid does not hold */
    std::vector<Entry *> requests; /* items with a redraw request pending */
    size_t count = 0;		   /* entries */
    size_t alwaysRedraw = 0;	   /* entries of types that are always redrawn */
    unsigned long changes = 0;	   /* counts every change of places or keys */
};

namespace {

Entry *EntryOf(const Zq_Item *item)
{
    return static_cast<Entry *>(item->reserved);
}

/*
 * The built-in types tell the index after every change of their boxes
 * (the canvas calls their procedures; image and window items also when
 * their image or window changes). Items of other types stay loose.
 */
bool BoxesFollowed(const Zq_ItemType *type)
{
    static const Zq_ItemType *const followed[] = {&zqRectangleType, &zqOvalType,
	    &zqPolygonType, &zqLineType, &zqArcType, &zqTextType, &zqBitmapType, &zqImageType,
	    &zqWindowType};
    return std::find(std::begin(followed), std::end(followed), type) != std::end(followed);
}

/* ---- Stacking keys ----------------------------------------------------------- */

uint64_t KeyBelow(const Zq_Item *item)
{
    return item ? EntryOf(item)->key : 0;
}

uint64_t KeyAbove(const Zq_Item *item)
{
    return item ? EntryOf(item)->key : kTopKey;
}

/* Gives count items from first upward the keys base + step, base + 2 step, ... */
void Spread(ZqCanvasBoxIndex &index, Zq_Item *first, size_t count, uint64_t base, uint64_t step)
{
    Zq_Item *item = first;
    for (size_t i = 1; i <= count; i++, item = item->next) {
	Entry *e = EntryOf(item);
	e->key = base + step * i;
	if (e->level >= 0) {
	    index.levels[e->level].find(e->cell)->second[e->slot].key = e->key;
	}
    }
}

/*
 * Keys a run of count linked items, first to last, between the keys of
 * their neighbours. When the gap is too narrow, the stretch around the run
 * widens one item each way until its keys are sparse enough (more than m
 * apart for m items), and the whole stretch is spread evenly: the work is
 * small on average (list labelling). A stretch reaching the top keeps
 * room above it for items added later.
 */
void KeyRun(Zq_Canvas *canvas, Zq_Item *first, Zq_Item *last, size_t count)
{
    Zq_Item *below = first->previous, *above = last->next;
    uint64_t span = KeyAbove(above) - KeyBelow(below);
    size_t m = count;
    if (span / (m + 1) == 0) {
	do {
	    if (below) {
		below = below->previous;
		m++;
	    }
	    if (above) {
		above = above->next;
		m++;
	    }
	    span = KeyAbove(above) - KeyBelow(below);
	} while ((below || above) && span / (m + 1) <= m);
    }
    uint64_t step = span / (m + 1);
    if (above == nullptr) {
	step = std::min(step, kStep);
    }
    Spread(*canvas->boxIndex, below ? below->next : canvas->firstItem, m, KeyBelow(below),
	    step);
}

/* ---- Placing boxes in the grid ------------------------------------------------- */

uint64_t CellKey(int64_t cx, int64_t cy)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(cx)) << 32)
	    | static_cast<uint32_t>(cy);
}

/* Takes the entry out of its cell or the loose list. */
void Unplace(ZqCanvasBoxIndex &index, Entry *e)
{
    if (e->level < 0) {
	Entry *moved = index.loose.back();
	index.loose[e->slot] = moved;
	moved->slot = e->slot;
	index.loose.pop_back();
	return;
    }
    auto &cells = index.levels[e->level];
    auto it = cells.find(e->cell);
    Cell &cell = it->second;
    cell[e->slot] = cell.back();
    EntryOf(cell[e->slot].item)->slot = e->slot;
    cell.pop_back();
    if (cell.empty()) {
	cells.erase(it);
    }
    index.levelCounts[e->level]--;
    e->level = -1;
}

void PlaceLoose(ZqCanvasBoxIndex &index, Entry *e)
{
    e->level = -1;
    e->slot = index.loose.size();
    index.loose.push_back(e);
}

/* Puts the entry in the cell of its item's box as it is now. */
void PlaceInGrid(ZqCanvasBoxIndex &index, Entry *e)
{
    const Zq_Item *item = e->item;
    Placed placed{std::min(item->x1, item->x2), std::min(item->y1, item->y2),
	    std::max(item->x1, item->x2), std::max(item->y1, item->y2), e->key, e->item};
    int64_t extent = std::max(int64_t(placed.x2) - placed.x1, int64_t(placed.y2) - placed.y1);
    int level = 0;
    while (level < kLevels - 1 && (int64_t(1) << (kBaseShift + level)) < extent) {
	level++;
    }
    int shift = kBaseShift + level;
    e->level = level;
    e->cell = CellKey(int64_t(placed.x1) >> shift, int64_t(placed.y1) >> shift);
    Cell &cell = index.levels[level][e->cell];
    e->slot = cell.size();
    cell.push_back(placed);
    index.levelCounts[level]++;
}

struct Area {
    int x1, y1, x2, y2; /* inclusive */
};

void CollectCell(const Cell &cell, const Area &a, std::vector<Placed> &out)
{
    for (const Placed &p : cell) {
	if (p.x1 <= a.x2 && p.x2 >= a.x1 && p.y1 <= a.y2 && p.y2 >= a.y1) {
	    out.push_back(p);
	}
    }
}

/*
 * The entries of one level whose boxes meet the area: through the cells
 * that may hold them, or through every cell of the level when there are
 * fewer of those.
 */
void CollectLevel(ZqCanvasBoxIndex &index, int level, const Area &a, std::vector<Placed> &out)
{
    int shift = kBaseShift + level;
    int64_t size = int64_t(1) << shift;
    int64_t cx1 = (int64_t(a.x1) - size) >> shift, cx2 = int64_t(a.x2) >> shift;
    int64_t cy1 = (int64_t(a.y1) - size) >> shift, cy2 = int64_t(a.y2) >> shift;
    auto &cells = index.levels[level];
    uint64_t probes = uint64_t(cx2 - cx1 + 1) * uint64_t(cy2 - cy1 + 1);
    if (probes > cells.size()) {
	for (const auto &[key, cell] : cells) {
	    CollectCell(cell, a, out);
	}
	return;
    }
    for (int64_t cx = cx1; cx <= cx2; cx++) {
	for (int64_t cy = cy1; cy <= cy2; cy++) {
	    auto it = cells.find(CellKey(cx, cy));
	    if (it != cells.end()) {
		CollectCell(it->second, a, out);
	    }
	}
    }
}

ZqCanvasBoxIndex *IndexOf(Zq_Canvas *canvas, const Zq_Item *item)
{
    return canvas->boxIndex && item->reserved ? canvas->boxIndex : nullptr;
}

} // namespace

/* ---- The functions the canvas calls ------------------------------------------------ */

void ZqCanvasIndexAddItem(Zq_Canvas *canvas, Zq_Item *item)
{
    if (canvas->boxIndex == nullptr) {
	canvas->boxIndex = new ZqCanvasBoxIndex;
    }
    ZqCanvasBoxIndex &index = *canvas->boxIndex;
    auto *e = new Entry{item, 0, -1, 0, 0, kNoSlot};
    item->reserved = e;
    index.count++;
    index.changes++;
    if (item->type->flags & ZQ_ITEMTYPE_ALWAYS_REDRAW) {
	index.alwaysRedraw++;
    }
    KeyRun(canvas, item, item, 1);
    if (BoxesFollowed(item->type)) {
	PlaceInGrid(index, e);
    } else {
	PlaceLoose(index, e);
    }
}

void ZqCanvasIndexRemoveItem(Zq_Canvas *canvas, Zq_Item *item)
{
    ZqCanvasBoxIndex *index = IndexOf(canvas, item);
    if (index == nullptr) {
	return;
    }
    Entry *e = EntryOf(item);
    Unplace(*index, e);
    if (e->requestSlot != kNoSlot) {
	Entry *moved = index->requests.back();
	index->requests[e->requestSlot] = moved;
	moved->requestSlot = e->requestSlot;
	index->requests.pop_back();
    }
    if (item->type->flags & ZQ_ITEMTYPE_ALWAYS_REDRAW) {
	index->alwaysRedraw--;
    }
    index->count--;
    index->changes++;
    item->reserved = nullptr;
    delete e;
}

void ZqCanvasIndexRestacked(Zq_Canvas *canvas, Zq_Item *first, Zq_Item *last, size_t count)
{
    if (IndexOf(canvas, first) == nullptr) {
	return;
    }
    canvas->boxIndex->changes++;
    KeyRun(canvas, first, last, count);
}

void ZqCanvasBoxWillChange(Zq_Canvas *canvas, Zq_Item *item)
{
    ZqCanvasBoxIndex *index = IndexOf(canvas, item);
    if (index == nullptr) {
	return;
    }
    index->changes++;
    Entry *e = EntryOf(item);
    if (e->level >= 0) {
	Unplace(*index, e);
	PlaceLoose(*index, e);
    }
}

void ZqCanvasBoxChanged(Zq_Canvas *canvas, Zq_Item *item)
{
    ZqCanvasBoxIndex *index = IndexOf(canvas, item);
    if (index == nullptr) {
	return;
    }
    index->changes++;
    if (BoxesFollowed(item->type)) {
	Entry *e = EntryOf(item);
	Unplace(*index, e);
	PlaceInGrid(*index, e);
    }
}

bool ZqCanvasItemsNear(Zq_Canvas *canvas, int x1, int y1, int x2, int y2,
	std::vector<Zq_Item *> &items)
{
    items.clear();
    ZqCanvasBoxIndex *index = canvas->boxIndex;
    if (index == nullptr) {
	return canvas->firstItem == nullptr;
    }
    Area area{x1, y1, x2, y2};
    std::vector<Placed> near;
    for (Entry *e : index->loose) {
	Zq_Item *item = e->item;
	if (std::min(item->x1, item->x2) <= x2 && std::max(item->x1, item->x2) >= x1
		&& std::min(item->y1, item->y2) <= y2 && std::max(item->y1, item->y2) >= y1) {
	    near.push_back(Placed{0, 0, 0, 0, e->key, item});
	}
    }
    for (int level = 0; level < kLevels; level++) {
	if (index->levelCounts[level] > 0) {
	    CollectLevel(*index, level, area, near);
	}
    }
    /* Sorting many candidates costs more than walking the display list. */
    size_t bits = 1;
    while ((size_t(1) << bits) < near.size()) {
	bits++;
    }
    if (near.size() * bits > index->count) {
	return false;
    }
    std::sort(near.begin(), near.end(),
	    [](const Placed &a, const Placed &b) { return a.key < b.key; });
    items.reserve(near.size());
    for (const Placed &p : near) {
	items.push_back(p.item);
    }
    return true;
}

bool ZqCanvasAlwaysRedrawnItems(Zq_Canvas *canvas)
{
    return canvas->boxIndex && canvas->boxIndex->alwaysRedraw > 0;
}

unsigned long ZqCanvasIndexChanges(Zq_Canvas *canvas)
{
    return canvas->boxIndex ? canvas->boxIndex->changes : 0;
}

void ZqCanvasIndexRequestRedraw(Zq_Canvas *canvas, Zq_Item *item)
{
    ZqCanvasBoxIndex *index = IndexOf(canvas, item);
    if (index == nullptr || EntryOf(item)->requestSlot != kNoSlot) {
	return;
    }
    EntryOf(item)->requestSlot = index->requests.size();
    index->requests.push_back(EntryOf(item));
}

void ZqCanvasTakeRedrawRequests(Zq_Canvas *canvas, std::vector<Zq_Item *> &items)
{
    items.clear();
    if (canvas->boxIndex == nullptr) {
	return;
    }
    for (Entry *e : canvas->boxIndex->requests) {
	e->requestSlot = kNoSlot;
	items.push_back(e->item);
    }
    canvas->boxIndex->requests.clear();
}

void ZqCanvasFreeBoxIndex(Zq_Canvas *canvas)
{
    if (canvas->boxIndex == nullptr) {
	return;
    }
    for (Zq_Item *item = canvas->firstItem; item; item = item->next) {
	delete EntryOf(item);
	item->reserved = nullptr;
    }
    delete canvas->boxIndex;
    canvas->boxIndex = nullptr;
}
