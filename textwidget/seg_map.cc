/*
 * seg_map.cc --
 *
 *	The map of where a long line's segments lie (seg_map.h): made with
 *	one walk over the line, touched by every change of its segments and
 *	mended by the cleanup that ends the change, over the changed part.
 */

#include "seg_map.h"

#include <algorithm>

namespace {

/* Lines with fewer segments than this are walked without a map. */
constexpr int kMapMinSegments = 4 * kZqTextSegMapStride;

bool IsToggle(const ZqTextSegment *segPtr)
{
    return segPtr->typePtr == &zqTextToggleOnType || segPtr->typePtr == &zqTextToggleOffType;
}

ZqTextSegPlace PlaceOf(const ZqTextLine *linePtr, const ZqTextSegMapEntry &entry)
{
    if (entry.segPtr == nullptr) {
	return {linePtr->segPtr, nullptr, 0};
    }
    return {entry.segPtr, entry.prevPtr, entry.offset};
}

/* Moves the gap of the map's slots to just before entry at. */
void MoveGap(ZqTextSegMap *map, std::size_t at)
{
    std::vector<ZqTextSegMapEntry> &slots = map->slots;
    while (map->gapStart > at) {
	ZqTextSegMapEntry entry = slots[--map->gapStart];
	entry.offset -= map->tailShift;
	slots[--map->gapEnd] = entry;
    }
    while (map->gapStart < at) {
	ZqTextSegMapEntry entry = slots[map->gapEnd++];
	entry.offset += map->tailShift;
	slots[map->gapStart++] = entry;
    }
}

/*
 * Writes the entry at the gap's start. A full gap grows as large as the
 * slots were, so that the slots after it move once per doubling.
 */
void PushEntry(ZqTextSegMap *map, const ZqTextSegMapEntry &entry)
{
    if (map->gapStart == map->gapEnd) {
	std::size_t grow = std::max<std::size_t>(map->slots.size(), kZqTextSegMapStride);
	map->slots.insert(map->slots.begin() + static_cast<std::ptrdiff_t>(map->gapEnd), grow,
		ZqTextSegMapEntry{});
	map->gapEnd += grow;
    }
    map->slots[map->gapStart++] = entry;
}

/*
 * Whether segment segPtr, which lay at byte old before the change, is the
 * segment of the first old entry after the gap at that byte; the old
 * entries before that byte join the gap first.
 */
bool MeetsOldEntry(ZqTextSegMap *map, const ZqTextSegment *segPtr, Tcl_Size old)
{
    const std::vector<ZqTextSegMapEntry> &slots = map->slots;
    while (map->gapEnd < slots.size() && slots[map->gapEnd].offset + map->tailShift < old) {
	map->gapEnd++;
    }
    return map->gapEnd < slots.size() && slots[map->gapEnd].segPtr == segPtr
	    && slots[map->gapEnd].offset + map->tailShift == old;
}

/*
 * Maps the line again from the place of entry `from` on: the entries after
 * it are made anew, every kZqTextSegMapStride segments at one that holds
 * bytes, until the walk, past byte last, meets the segment of an old entry
 * at its old offset moved by delta; that entry and those after it stay
 * (moved). Past last every segment is one that was there before the
 * change, so the segment met is the entry's own. Without such an entry the
 * walk maps the line to its end. The old entries sit after the gap, the
 * fresh ones go into it: the cost follows the entries between this change
 * and the one before, and the part walked.
 */
void MapFrom(const ZqTextLine *linePtr, ZqTextSegMap *map, std::size_t from, Tcl_Size last,
	Tcl_Size delta)
{
    MoveGap(map, from + 1);
    ZqTextSegPlace place = PlaceOf(linePtr, map->slots[from]);
    Tcl_Size toggles = 0; /* of the block being walked */
    int count = 0;	  /* its segments */
    for (ZqTextSegment *s = place.segPtr; s; s = s->nextPtr) {
	if (place.offset > last && MeetsOldEntry(map, s, place.offset - delta)) {
	    break;
	}
	if (s->size > 0 && count >= kZqTextSegMapStride) {
	    map->slots[map->gapStart - 1].toggles = toggles;
	    PushEntry(map, {s, place.prevPtr, place.offset, 0});
	    toggles = 0;
	    count = 0;
	}
	count++;
	toggles += IsToggle(s) ? 1 : 0;
	place.prevPtr = s;
	place.offset += s->size;
	place.segPtr = s->nextPtr;
    }
    map->slots[map->gapStart - 1].toggles = toggles;
    if (place.segPtr != nullptr) {
	map->slots[map->gapEnd].prevPtr = place.prevPtr;
	map->tailShift += delta;
    } else {
	map->gapEnd = map->slots.size();
    }
    map->valid = map->Size();
}

/* The last trusted entry before byte (at or before it with orAt), 0 when none. */
std::size_t EntryBefore(const ZqTextSegMap *map, Tcl_Size byte, bool orAt)
{
    /* Bytes of the first block, near the line's start, need no search. */
    if (map->valid < 2) {
	return 0;
    }
    Tcl_Size second = map->At(1).offset;
    if (orAt ? byte < second : byte <= second) {
	return 0;
    }
    std::size_t low = 1;
    std::size_t high = map->valid;
    while (low < high) {
	std::size_t mid = low + (high - low) / 2;
	Tcl_Size offset = map->At(mid).offset;
	if (orAt ? offset <= byte : offset < byte) {
	    low = mid + 1;
	} else {
	    high = mid;
	}
    }
    return low - 1;
}

} // namespace

std::size_t ZqTextSegMapEntryAtOrBefore(const ZqTextSegMap *map, Tcl_Size byte)
{
    return EntryBefore(map, byte, true);
}

ZqTextSegMap *ZqTextSegMapMake(const ZqTextLine *constLinePtr)
{
    auto *linePtr = const_cast<ZqTextLine *>(constLinePtr);
    int count = 0;
    for (const ZqTextSegment *s = linePtr->segPtr; s && count < kMapMinSegments; s = s->nextPtr) {
	count++;
    }
    if (count < kMapMinSegments) {
	return nullptr;
    }
    auto *map = new ZqTextSegMap;
    map->slots.push_back({nullptr, nullptr, 0, 0});
    map->gapStart = map->gapEnd = 1;
    MapFrom(linePtr, map, 0, TCL_SIZE_MAX, 0);
    linePtr->segMap = map;
    return map;
}

ZqTextSegPlace ZqTextSegWalkStart(const ZqTextLine *linePtr, Tcl_Size byte)
{
    const ZqTextSegMap *map = ZqTextSegMapOf(linePtr);
    if (map == nullptr || map->valid == 0) {
	return {linePtr->segPtr, nullptr, 0};
    }
    std::size_t before = EntryBefore(map, byte, false);
    return PlaceOf(linePtr, map->At(before > 0 ? before - 1 : 0));
}

void ZqTextSegMapTouch(ZqTextLine *linePtr, Tcl_Size byte)
{
    if (ZqTextSegMap *map = linePtr->segMap; map && map->valid > 0) {
	map->valid = std::min(map->valid, byte > 0 ? EntryBefore(map, byte, false) : 0);
    }
}

void ZqTextSegMapRepair(ZqTextLine *linePtr, Tcl_Size last, Tcl_Size delta)
{
    ZqTextSegMap *map = linePtr->segMap;
    if (map == nullptr || map->valid == map->Size()) {
	return;
    }
    MapFrom(linePtr, map, map->valid > 0 ? map->valid - 1 : 0, last, delta);
}

void ZqTextSegMapDrop(ZqTextLine *linePtr)
{
    delete linePtr->segMap;
    linePtr->segMap = nullptr;
}

void ZqTextSegMapCheck(const ZqTextLine *linePtr)
{
    const ZqTextSegMap *map = linePtr->segMap;
    if (map == nullptr) {
	return;
    }
    if (map->gapStart > map->gapEnd || map->gapEnd > map->slots.size()) {
	Tcl_Panic("ZqTextSegMapCheck: gap out of the slots");
    }
    std::size_t size = map->Size();
    if (map->valid != size || size == 0 || map->At(0).segPtr != nullptr) {
	Tcl_Panic("ZqTextSegMapCheck: map left unmended");
    }
    std::size_t next = 1;
    std::size_t block = 0;
    Tcl_Size toggles = 0;
    Tcl_Size offset = 0;
    const ZqTextSegment *prevPtr = nullptr;
    auto endBlock = [&]() {
	if (map->At(block).toggles != toggles) {
	    Tcl_Panic("ZqTextSegMapCheck: wrong toggle count");
	}
    };
    for (const ZqTextSegment *s = linePtr->segPtr; s; prevPtr = s, s = s->nextPtr) {
	if (next < size && map->At(next).segPtr == s) {
	    ZqTextSegMapEntry e = map->At(next);
	    if (e.offset != offset || e.prevPtr != prevPtr || s->size == 0) {
		Tcl_Panic("ZqTextSegMapCheck: entry at the wrong place");
	    }
	    endBlock();
	    block = next++;
	    toggles = 0;
	}
	toggles += IsToggle(s) ? 1 : 0;
	offset += s->size;
    }
    endBlock();
    if (next != size) {
	Tcl_Panic("ZqTextSegMapCheck: entry of a segment not in the line");
    }
}
