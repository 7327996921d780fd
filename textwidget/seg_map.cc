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

/*
 * Maps the line again from the place of entry `from` on: the entries after
 * it are made anew, every kZqTextSegMapStride segments at one that holds
 * bytes, until the walk, past byte last, meets the segment of an old entry
 * at its old offset moved by delta; that entry and those after it stay
 * (moved). Past last every segment is one that was there before the
 * change, so the segment met is the entry's own. Without such an entry the
 * walk maps the line to its end.
 */
void MapFrom(const ZqTextLine *linePtr, ZqTextSegMap *map, std::size_t from, Tcl_Size last,
	Tcl_Size delta)
{
    std::vector<ZqTextSegMapEntry> &entries = map->entries;
    std::vector<ZqTextSegMapEntry> fresh;
    std::size_t keep = from + 1;
    ZqTextSegPlace place = PlaceOf(linePtr, entries[from]);
    Tcl_Size toggles = 0; /* of the block being walked */
    int count = 0;	  /* its segments */
    auto closeBlock = [&]() {
	(fresh.empty() ? entries[from] : fresh.back()).toggles = toggles;
    };
    for (ZqTextSegment *s = place.segPtr; s; s = s->nextPtr) {
	if (place.offset > last) {
	    while (keep < entries.size() && entries[keep].offset + delta < place.offset) {
		keep++;
	    }
	    if (keep < entries.size() && entries[keep].segPtr == s
		    && entries[keep].offset + delta == place.offset) {
		break;
	    }
	}
	if (s->size > 0 && count >= kZqTextSegMapStride) {
	    closeBlock();
	    fresh.push_back({s, place.prevPtr, place.offset, 0});
	    toggles = 0;
	    count = 0;
	}
	count++;
	toggles += IsToggle(s) ? 1 : 0;
	place.prevPtr = s;
	place.offset += s->size;
	place.segPtr = s->nextPtr;
    }
    closeBlock();
    if (place.segPtr != nullptr) {
	entries[keep].prevPtr = place.prevPtr;
	for (std::size_t i = keep; i < entries.size(); i++) {
	    entries[i].offset += delta;
	}
    } else {
	keep = entries.size();
    }
    auto at = entries.begin() + static_cast<std::ptrdiff_t>(from) + 1;
    at = entries.erase(at, entries.begin() + static_cast<std::ptrdiff_t>(keep));
    entries.insert(at, fresh.begin(), fresh.end());
    map->valid = entries.size();
}

/* The last trusted entry before byte (at or before it with orAt), 0 when none. */
std::size_t EntryBefore(const ZqTextSegMap *map, Tcl_Size byte, bool orAt)
{
    /* Bytes of the first block, near the line's start, need no search. */
    if (map->valid < 2 || (orAt ? byte < map->entries[1].offset : byte <= map->entries[1].offset)) {
	return 0;
    }
    auto first = map->entries.begin() + 1;
    auto end = map->entries.begin() + static_cast<std::ptrdiff_t>(std::max<std::size_t>(map->valid, 1));
    auto it = orAt ? std::upper_bound(first, end, byte,
		      [](Tcl_Size b, const ZqTextSegMapEntry &e) { return b < e.offset; })
		   : std::lower_bound(first, end, byte,
			   [](const ZqTextSegMapEntry &e, Tcl_Size b) { return e.offset < b; });
    return static_cast<std::size_t>(it - map->entries.begin()) - 1;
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
    map->entries.push_back({nullptr, nullptr, 0, 0});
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
    return PlaceOf(linePtr, map->entries[before > 0 ? before - 1 : 0]);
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
    if (map == nullptr || map->valid == map->entries.size()) {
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
    if (map->valid != map->entries.size() || map->entries.empty()
	    || map->entries[0].segPtr != nullptr) {
	Tcl_Panic("ZqTextSegMapCheck: map left unmended");
    }
    std::size_t next = 1;
    std::size_t block = 0;
    Tcl_Size toggles = 0;
    Tcl_Size offset = 0;
    const ZqTextSegment *prevPtr = nullptr;
    auto endBlock = [&]() {
	if (map->entries[block].toggles != toggles) {
	    Tcl_Panic("ZqTextSegMapCheck: wrong toggle count");
	}
    };
    for (const ZqTextSegment *s = linePtr->segPtr; s; prevPtr = s, s = s->nextPtr) {
	if (next < map->entries.size() && map->entries[next].segPtr == s) {
	    const ZqTextSegMapEntry &e = map->entries[next];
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
    if (next != map->entries.size()) {
	Tcl_Panic("ZqTextSegMapCheck: entry of a segment not in the line");
    }
}
