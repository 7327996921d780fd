/*
 * canvas_box_index.cc --
 *
 *	Where each item of a canvas lies and where it stands in the stacking
 *	order: area searches, find closest, picking and redrawing look at the
 *	items near an area, in display-list order, instead of walking them all.
 *
 *	Sections: the records; stacking keys; placing boxes in the grid;
 *	the functions the canvas calls.
 */

#include "canvas.h"

#include "../core/open_table.h"

#include <algorithm>
#include <cstdint>
#include <new>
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

/* The cache lines of an item record fetched ahead for a search: the header and what follows it. */
constexpr int kPrefetchLines = 4;
/* At most this much of an item record is fetched ahead of its deletion. */
constexpr size_t kPrefetchItemBytes = 512;

/* Stacking keys lie strictly between 0 and kTopKey; items added at the top are kStep apart. */
constexpr uint64_t kTopKey = uint64_t(1) << 62;
constexpr uint64_t kStep = uint64_t(1) << 32;

/*
 * What the index holds for one item of the display list. It lies just
 * before the item in the item's own block (ZqCanvasAllocItem): finding
 * it reads nothing, and it shares cache lines with the item's header.
 * Zq_Item.reserved points to it while the item is in the index.
 */
struct alignas(16) Entry {
    uint64_t key; /* stacking key: larger is nearer the top */
    uint64_t cell;
    size_t slot;	/* position in its cell or in the loose list */
    size_t requestSlot; /* position in the redraw requests, or kNoSlot */
    int level;		/* -1: loose, in no cell, a candidate of every search */
};
static_assert(sizeof(Entry) % 16 == 0, "the item after an entry keeps the alignment of the block");

/*
 * A placed entry with copies of its box (low corner first), key and item:
 * a search reads the cells in a row, without visiting the entries. An
 * entry taken out leaves a hole: no item, the box it had, and in key the
 * next hole of its cell.
 */
struct Placed {
    int x1, y1, x2, y2;
    uint64_t key;
    Zq_Item *item; /* null: a hole */
};

/*
 * A cell of a level: the run of the level's pool holding its entries and
 * holes. Taking an entry out writes only its place and the cell, so the
 * entry that would fill its place, and that entry's record, are not read;
 * the holes are filled first by entries added to the cell, and the run
 * is closed up when holes are more than half of it.
 * Cell keys are biased so that none is 0, the key of a free slot.
 */
struct Cell {
    uint64_t key;
    size_t start;      /* first of its entries in the pool */
    uint32_t size;     /* entries and holes */
    uint32_t capacity; /* room from start before the next run */
    uint32_t live;     /* entries */
    uint32_t hole;     /* a hole's position + 1, or 0: none */
};

/* Runs up to this long are never closed up. */
constexpr uint32_t kHolesKept = 16;

/*
 * Cells are hashed in runs of eight along a row: the cells a search reads
 * in one row mostly lie side by side in the table.
 */
struct CellOps {
    static bool Empty(const Cell &cell) { return cell.key == 0; }
    static bool Holds(const Cell &cell, uint64_t key) { return cell.key == key; }
    static size_t Hash(const Cell &cell) { return Hash(cell.key); }
    static size_t Hash(uint64_t key)
    {
	uint64_t run = key >> 3;
	run ^= run >> 31;
	run *= 0x9E3779B97F4A7C15ull;
	run ^= run >> 29;
	return static_cast<size_t>((run << 3) | (key & 7));
    }
};

/*
 * One level of the grid. The entries of all its cells lie in one pool,
 * each cell's in a run; a cell that outgrows its run moves to the end of
 * the pool, and the pool is packed again once it has grown by half since
 * it was last packed.
 */
struct Level {
    ZqOpenTable<Cell, CellOps, 50> cells;
    std::vector<Placed> pool;
    size_t packedSize = 0; /* the pool's size when last packed */
    size_t cellCount = 0;  /* cells in the table, empty ones included */
    size_t entries = 0;	   /* entries placed in the level */
};

/* Where the entry of a deleted item lay: a level, a cell of it and a position in the cell. */
struct Place {
    int level; /* -1: none */
    uint64_t cell;
    size_t slot;
};

} // namespace

struct ZqCanvasBoxIndex {
    Level levels[kLevels];
    std::vector<Entry *> loose;	   /* items whose box the grid does not hold */
    std::vector<Entry *> requests; /* items with a redraw request pending */
    std::vector<Placed> near;	   /* a search's candidates, kept to spare allocations */
    size_t count = 0;		   /* entries */
    size_t alwaysRedraw = 0;	   /* entries of types that are always redrawn */
    unsigned long changes = 0;	   /* counts every change of places or keys */
    /*
     * The place of the item deleted last, made a hole at the index's
     * next use: its cell, asked for when the item was deleted, has come
     * into the cache by then, and deleting one item after another does
     * not wait for it. The place still names the freed item, which
     * nothing reads before the hole is made.
     */
    Place deleted{-1, 0, 0};
};

namespace {

/* The entry of an item in the index, found from the item's address alone, and back. */
Entry *EntryOf(const Zq_Item *item)
{
    return reinterpret_cast<Entry *>(const_cast<Zq_Item *>(item)) - 1;
}

Zq_Item *ItemOf(Entry *e)
{
    return reinterpret_cast<Zq_Item *>(e + 1);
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

/* The copy of a placed entry's box, key and item in its cell. */
Placed &PlacedOf(ZqCanvasBoxIndex &index, const Entry *e)
{
    Level &level = index.levels[e->level];
    return level.pool[level.cells.Find(e->cell)->start + e->slot];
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
	    PlacedOf(index, e).key = e->key;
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

/* Cell coordinates lie within +-2^28 at every level, so the biased halves are never 0. */
uint64_t CellKey(int64_t cx, int64_t cy)
{
    constexpr int64_t kBias = int64_t(1) << 31;
    return (static_cast<uint64_t>(cy + kBias) << 32) | static_cast<uint64_t>(cx + kBias);
}

/* Moves a cell's entries to the start of its run, in order, dropping its holes. */
void CloseUp(Level &level, Cell &cell)
{
    Placed *placed = &level.pool[cell.start];
    uint32_t kept = 0;
    for (uint32_t slot = 0; slot < cell.size; slot++) {
	if (placed[slot].item) {
	    placed[kept] = placed[slot];
	    EntryOf(placed[kept].item)->slot = kept;
	    kept++;
	}
    }
    cell.size = kept;
    cell.hole = 0;
}

/* Makes the place a hole in its cell. */
void MakeHole(ZqCanvasBoxIndex &index, const Place &place)
{
    Level &level = index.levels[place.level];
    Cell &cell = *level.cells.Find(place.cell);
    Placed &hole = level.pool[cell.start + place.slot];
    hole.key = cell.hole;
    hole.item = nullptr;
    cell.hole = static_cast<uint32_t>(place.slot) + 1;
    cell.live--;
    if (cell.live == 0) {
	cell.size = 0;
	cell.hole = 0;
    } else if (cell.size > kHolesKept && cell.live < cell.size / 2) {
	CloseUp(level, cell);
    }
    level.entries--;
}

/* Makes the place of the item deleted last a hole; every use of the index but a deletion starts here. */
void MakeDeletedHole(ZqCanvasBoxIndex &index)
{
    if (index.deleted.level >= 0) {
	MakeHole(index, index.deleted);
	index.deleted.level = -1;
    }
}

/* Takes the entry out of its cell, leaving a hole, or out of the loose list. */
void Unplace(ZqCanvasBoxIndex &index, Entry *e)
{
    if (e->level < 0) {
	Entry *moved = index.loose.back();
	index.loose[e->slot] = moved;
	moved->slot = e->slot;
	index.loose.pop_back();
	return;
    }
    MakeHole(index, Place{e->level, e->cell, e->slot});
    e->level = -1;
}

void PlaceLoose(ZqCanvasBoxIndex &index, Entry *e)
{
    e->level = -1;
    e->slot = index.loose.size();
    index.loose.push_back(e);
}

/* Makes the pool count elements long, its room growing by a quarter at a time. */
void ResizePool(Level &level, size_t count)
{
    if (count > level.pool.capacity()) {
	level.pool.reserve(count + count / 4);
    }
    level.pool.resize(count);
}

/*
 * Packs the level's pool in place: the runs of the cells holding entries
 * slide down in pool order, each just long enough, and empty cells leave
 * the table. Entries keep their places within their cells.
 */
void Pack(Level &level)
{
    std::vector<Cell> cells;
    cells.reserve(level.cellCount);
    level.cells.ForEach([&](const Cell &cell) {
	if (cell.live > 0) {
	    cells.push_back(cell);
	}
    });
    std::sort(cells.begin(), cells.end(),
	    [](const Cell &a, const Cell &b) { return a.start < b.start; });
    level.cells.Clear();
    size_t end = 0;
    for (Cell &cell : cells) {
	auto first = level.pool.begin() + static_cast<std::ptrdiff_t>(cell.start);
	std::copy(first, first + cell.size, level.pool.begin() + static_cast<std::ptrdiff_t>(end));
	cell.start = end;
	cell.capacity = cell.size;
	end += cell.size;
	level.cells.FindOrAdd(cell.key) = cell;
    }
    level.pool.resize(end);
    level.packedSize = end;
    level.cellCount = cells.size();
}

/* Gives a full cell a run twice as long: in place at the end of the pool, else moved there. */
void Grow(Level &level, Cell &cell)
{
    uint32_t capacity = std::max<uint32_t>(1, 2 * cell.capacity);
    if (cell.capacity > 0 && cell.start + cell.capacity == level.pool.size()) {
	ResizePool(level, cell.start + capacity);
    } else {
	size_t start = level.pool.size();
	ResizePool(level, start + capacity);
	std::copy_n(level.pool.begin() + static_cast<std::ptrdiff_t>(cell.start), cell.size,
		level.pool.begin() + static_cast<std::ptrdiff_t>(start));
	cell.start = start;
    }
    cell.capacity = capacity;
}

/* Puts the entry in the cell of its item's box as it is now. */
void PlaceInGrid(ZqCanvasBoxIndex &index, Entry *e)
{
    Zq_Item *item = ItemOf(e);
    Placed placed{std::min(item->x1, item->x2), std::min(item->y1, item->y2),
	    std::max(item->x1, item->x2), std::max(item->y1, item->y2), e->key, item};
    int64_t extent = std::max(int64_t(placed.x2) - placed.x1, int64_t(placed.y2) - placed.y1);
    int shift = kBaseShift;
    while (shift < kBaseShift + kLevels - 1 && (int64_t(1) << shift) < extent) {
	shift++;
    }
    Level &level = index.levels[shift - kBaseShift];
    if (level.pool.size() > level.packedSize + level.packedSize / 2 + 1024) {
	Pack(level);
    }
    e->level = shift - kBaseShift;
    e->cell = CellKey(int64_t(placed.x1) >> shift, int64_t(placed.y1) >> shift);
    Cell &cell = level.cells.FindOrAdd(e->cell);
    if (cell.key == 0) {
	cell = Cell{e->cell, 0, 0, 0, 0, 0};
	level.cellCount++;
    }
    if (cell.hole > 0) {
	e->slot = cell.hole - 1;
	cell.hole = static_cast<uint32_t>(level.pool[cell.start + e->slot].key);
    } else {
	if (cell.size == cell.capacity) {
	    Grow(level, cell);
	}
	e->slot = cell.size++;
    }
    cell.live++;
    level.pool[cell.start + e->slot] = placed;
    level.entries++;
}

struct Area {
    int x1, y1, x2, y2; /* inclusive */
};

void CollectCell(const Level &level, const Cell &cell, const Area &a, std::vector<Placed> &out)
{
    const Placed *first = level.pool.data() + cell.start;
    for (const Placed *p = first; p != first + cell.size; p++) {
	if (p->x1 <= a.x2 && p->x2 >= a.x1 && p->y1 <= a.y2 && p->y2 >= a.y1 && p->item) {
	    out.push_back(*p);
	}
    }
}

/*
 * The entries of one level whose boxes meet the area: through the cells
 * that may hold them, row by row, or through every cell of the level when
 * there are fewer of those.
 */
void CollectLevel(Level &level, int shift, const Area &a, std::vector<Placed> &out)
{
    int64_t size = int64_t(1) << shift;
    int64_t cx1 = (int64_t(a.x1) - size) >> shift, cx2 = int64_t(a.x2) >> shift;
    int64_t cy1 = (int64_t(a.y1) - size) >> shift, cy2 = int64_t(a.y2) >> shift;
    uint64_t probes = uint64_t(cx2 - cx1 + 1) * uint64_t(cy2 - cy1 + 1);
    if (probes > level.cellCount) {
	level.cells.ForEach([&](const Cell &cell) { CollectCell(level, cell, a, out); });
	return;
    }
    for (int64_t cy = cy1; cy <= cy2; cy++) {
	for (int64_t cx = cx1; cx <= cx2; cx++) {
	    if (const Cell *cell = level.cells.Find(CellKey(cx, cy))) {
		CollectCell(level, *cell, a, out);
	    }
	}
    }
}

ZqCanvasBoxIndex *IndexOf(Zq_Canvas *canvas, const Zq_Item *item)
{
    return canvas->boxIndex && item->reserved ? canvas->boxIndex : nullptr;
}

/* Asks for every cache line of the size bytes from start. */
void PrefetchBytes(const void *start, size_t size)
{
    auto first = reinterpret_cast<uintptr_t>(start) & ~uintptr_t(63);
    auto end = reinterpret_cast<uintptr_t>(start) + size;
    for (uintptr_t line = first; line < end; line += 64) {
	__builtin_prefetch(reinterpret_cast<const void *>(line));
    }
}

} // namespace

/* ---- Item blocks -------------------------------------------------------------------- */

Zq_Item *ZqCanvasAllocItem(const Zq_ItemType *type)
{
    char *block = static_cast<char *>(Tcl_Alloc(sizeof(Entry) + type->itemSize));
    return reinterpret_cast<Zq_Item *>(block + sizeof(Entry));
}

void ZqCanvasPrefetchHeader(const Zq_Item *item)
{
    PrefetchBytes(EntryOf(item), sizeof(Entry) + sizeof(Zq_Item));
}

void ZqCanvasPrefetchItem(Zq_Canvas *canvas, const Zq_Item *item)
{
    const Entry *e = EntryOf(item);
    if (IndexOf(canvas, item) && e->level >= 0) {
	canvas->boxIndex->levels[e->level].cells.Prefetch(e->cell);
    }
    size_t size = std::min(item->type->itemSize, kPrefetchItemBytes);
    if (size > sizeof(Zq_Item)) {
	PrefetchBytes(item + 1, size - sizeof(Zq_Item));
    }
}

void ZqCanvasFreeItem(Zq_Item *item)
{
    if (item->tags != item->inlineTags) {
	Tcl_Free(item->tags);
    }
    Tcl_Free(EntryOf(item));
}

/* ---- The functions the canvas calls ------------------------------------------------ */

void ZqCanvasIndexAddItem(Zq_Canvas *canvas, Zq_Item *item)
{
    if (canvas->boxIndex == nullptr) {
	canvas->boxIndex = new ZqCanvasBoxIndex;
    }
    ZqCanvasBoxIndex &index = *canvas->boxIndex;
    MakeDeletedHole(index);
    Entry *e = new (EntryOf(item)) Entry{0, 0, 0, kNoSlot, -1};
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
    MakeDeletedHole(*index);
    if (e->level >= 0) {
	index->deleted = Place{e->level, e->cell, e->slot};
	e->level = -1;
    } else {
	Unplace(*index, e);
    }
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
}

void ZqCanvasIndexRestacked(Zq_Canvas *canvas, Zq_Item *first, Zq_Item *last, size_t count)
{
    if (IndexOf(canvas, first) == nullptr) {
	return;
    }
    MakeDeletedHole(*canvas->boxIndex);
    canvas->boxIndex->changes++;
    KeyRun(canvas, first, last, count);
}

void ZqCanvasBoxWillChange(Zq_Canvas *canvas, Zq_Item *item)
{
    ZqCanvasBoxIndex *index = IndexOf(canvas, item);
    if (index == nullptr) {
	return;
    }
    MakeDeletedHole(*index);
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
    MakeDeletedHole(*index);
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
    MakeDeletedHole(*index);
    Area area{x1, y1, x2, y2};
    std::vector<Placed> &near = index->near;
    near.clear();
    for (Entry *e : index->loose) {
	Zq_Item *item = ItemOf(e);
	if (std::min(item->x1, item->x2) <= x2 && std::max(item->x1, item->x2) >= x1
		&& std::min(item->y1, item->y2) <= y2 && std::max(item->y1, item->y2) >= y1) {
	    near.push_back(Placed{0, 0, 0, 0, e->key, item});
	}
    }
    for (int level = 0; level < kLevels; level++) {
	if (index->levels[level].entries > 0) {
	    CollectLevel(index->levels[level], kBaseShift + level, area, near);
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
    /*
     * The caller reads each candidate's record next, which on a large
     * canvas is seldom in the cache: asking for the first lines of them
     * all now lets those misses overlap instead of coming one by one.
     */
    items.reserve(near.size());
    for (const Placed &p : near) {
	items.push_back(p.item);
	for (int line = 0; line < kPrefetchLines; line++) {
	    __builtin_prefetch(reinterpret_cast<const char *>(p.item) + 64 * line);
	}
    }
    return true;
}

bool ZqCanvasStacksBelow(Zq_Canvas *, const Zq_Item *a, const Zq_Item *b)
{
    return EntryOf(a)->key < EntryOf(b)->key;
}

bool ZqCanvasAllBoxesPlaced(Zq_Canvas *canvas)
{
    return canvas->boxIndex && canvas->boxIndex->loose.empty();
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
	items.push_back(ItemOf(e));
    }
    canvas->boxIndex->requests.clear();
}

void ZqCanvasFreeBoxIndex(Zq_Canvas *canvas)
{
    if (canvas->boxIndex == nullptr) {
	return;
    }
    for (Zq_Item *item = canvas->firstItem; item; item = item->next) {
	item->reserved = nullptr;
    }
    delete canvas->boxIndex;
    canvas->boxIndex = nullptr;
}
