/*
 * seg_map.h --
 *
 *	Where the segments of a long line lie: every few segments' byte offset
 *	and the tag toggles between them, kept with the line, so that a walk
 *	to a byte, or over the toggles before it, starts near that byte rather
 *	than at the line's start.
 */

#ifndef ZQ_TEXTWIDGET_SEG_MAP_H
#define ZQ_TEXTWIDGET_SEG_MAP_H

#include "text.h"

#include <algorithm>
#include <cstddef>
#include <vector>

/* A segment of a line, the one before it and its byte offset. */
struct ZqTextSegPlace {
    ZqTextSegment *segPtr;  /* null only past the line's last segment */
    ZqTextSegment *prevPtr; /* null at the line's start */
    Tcl_Size offset;
};

/*
 * One segment holding bytes every kZqTextSegMapStride segments or more of
 * the line (entry 0 stands for the line's first segment, whichever it is),
 * and how many toggles lie from it up to the next entry.
 */
struct ZqTextSegMapEntry {
    ZqTextSegment *segPtr; /* null in entry 0 */
    ZqTextSegment *prevPtr;
    Tcl_Size offset;
    Tcl_Size toggles;
};

/*
 * The map of a line. A change to the line's segments first touches it at
 * the byte where it starts: the entries from the one before that byte on
 * are no longer trusted (valid counts those still trusted, their blocks
 * but the last one's included). The cleanup that ends every change takes
 * the changed part again and keeps the entries after it, moved by the
 * bytes the change added or took.
 *
 * The entries lie in slots with a gap where the last mend ended: a mend
 * moves the gap to the change, so it moves only the entries between the
 * two changes, and writes its fresh entries into the gap. The offsets
 * stored after the gap lack tailShift, the bytes the mends since added,
 * so that moving them all is one sum.
 */
struct ZqTextSegMap {
    std::vector<ZqTextSegMapEntry> slots;
    std::size_t gapStart = 0; /* the first slot of the gap */
    std::size_t gapEnd = 0;   /* the first slot after it */
    Tcl_Size tailShift = 0;
    std::size_t valid = 0;

    /* The number of entries. */
    std::size_t Size() const { return slots.size() - (gapEnd - gapStart); }

    /* The toggles of the block of entry i. */
    Tcl_Size TogglesAt(std::size_t i) const
    {
	return slots[i < gapStart ? i : i + (gapEnd - gapStart)].toggles;
    }

    /* Entry i with its offset as it is. */
    ZqTextSegMapEntry At(std::size_t i) const
    {
	if (i < gapStart) {
	    return slots[i];
	}
	ZqTextSegMapEntry entry = slots[i + (gapEnd - gapStart)];
	entry.offset += tailShift;
	return entry;
    }
};

constexpr int kZqTextSegMapStride = 8;

/*
 * Where a walk over the line toward byte may start: the line's start, or
 * a place at or before every segment of that byte with at least two
 * segments holding bytes between it and the byte. A walk from there meets
 * what a walk from the line's start meets from two such segments before
 * the byte on (the cleanup start it notes on the way included).
 */
ZqTextSegPlace ZqTextSegWalkStart(const ZqTextLine *linePtr, Tcl_Size byte);

/*
 * The map of a line, made (ZqTextSegMapMake) when the line has many
 * segments; null for a short line. The map is a cache: a line read through
 * a const pointer gets one too.
 */
ZqTextSegMap *ZqTextSegMapMake(const ZqTextLine *linePtr);
inline ZqTextSegMap *ZqTextSegMapOf(const ZqTextLine *linePtr)
{
    return linePtr->segMap ? linePtr->segMap : ZqTextSegMapMake(linePtr);
}

/*
 * Before (or as) the line's segments change from byte on: a segment is cut
 * or replaced there, or one is linked in or out at that byte.
 */
void ZqTextSegMapTouch(ZqTextLine *linePtr, Tcl_Size byte);

/*
 * After a change of the line confined to its segments before the first one
 * that starts after byte last (counted after the change), which added
 * delta bytes (less than 0: took them): the changed part is mapped again.
 */
void ZqTextSegMapRepair(ZqTextLine *linePtr, Tcl_Size last, Tcl_Size delta);

/* Drops the map of a line (its segments change beyond repair, or it goes). */
void ZqTextSegMapDrop(ZqTextLine *linePtr);

/* Ends the process when the line's map disagrees with its segments. */
void ZqTextSegMapCheck(const ZqTextLine *linePtr);

/* The trusted entry of the map with the last offset at or before byte; 0 when none. */
std::size_t ZqTextSegMapEntryAtOrBefore(const ZqTextSegMap *map, Tcl_Size byte);

/*
 * The byte offset of segment target in the line, or -1 when it is not
 * among the segments that start before byte limit. The walks look near
 * byte hint first (where the segment was last seen; less than 0 when
 * nothing is known) and widen, doubling, until they cover the line up to
 * limit, so that their cost follows how far the segment moved since, not
 * the length of the line; a line without a map is walked once from its
 * start. fn(segPtr, offset) sees the segments walked past, at their
 * offsets.
 */
template <typename Fn>
Tcl_Size ZqTextSegFindNear(const ZqTextLine *linePtr, const ZqTextSegment *target,
	Tcl_Size hint, Tcl_Size limit, Fn fn)
{
    bool near = hint >= 0 && ZqTextSegMapOf(linePtr) != nullptr;
    Tcl_Size reach = near ? 2 * kZqTextSegMapStride : TCL_SIZE_MAX;
    hint = std::clamp<Tcl_Size>(hint, 0, limit);
    for (;;) {
	Tcl_Size from = hint - std::min(hint, reach);
	Tcl_Size to = hint + std::min(limit - hint, reach);
	ZqTextSegPlace place = from > 0 ? ZqTextSegWalkStart(linePtr, from)
					: ZqTextSegPlace{linePtr->segPtr, nullptr, 0};
	Tcl_Size offset = place.offset;
	ZqTextSegment *s = place.segPtr;
	for (; s && offset < to; offset += s->size, s = s->nextPtr) {
	    if (s == target) {
		return offset;
	    }
	    fn(s, offset);
	}
	if (from == 0 && (to == limit || s == nullptr)) {
	    return -1;
	}
	reach = reach > TCL_SIZE_MAX / 2 ? TCL_SIZE_MAX : 2 * reach;
    }
}

/*
 * Calls fn(segPtr, offset) for the toggle segments of the line that start
 * at or before byte limit, in order, until fn returns false; blocks of the
 * map without toggles are passed over without a walk. Returns false when
 * fn stopped it.
 */
template <typename Fn>
bool ZqTextSegMapToggles(const ZqTextLine *linePtr, Tcl_Size limit, Fn fn)
{
    auto isToggle = [](const ZqTextSegment *s) {
	return s->typePtr == &zqTextToggleOnType || s->typePtr == &zqTextToggleOffType;
    };
    ZqTextSegment *segPtr = linePtr->segPtr;
    Tcl_Size offset = 0;
    if (const ZqTextSegMap *map = ZqTextSegMapOf(linePtr); map && map->valid > 0) {
	/* Whole blocks before the one holding limit, then the rest. */
	std::size_t last = ZqTextSegMapEntryAtOrBefore(map, limit);
	for (std::size_t i = 0; i < last; i++) {
	    if (map->TogglesAt(i) == 0) {
		continue;
	    }
	    ZqTextSegMapEntry entry = map->At(i);
	    ZqTextSegment *end = map->At(i + 1).segPtr;
	    ZqTextSegment *s = i == 0 ? linePtr->segPtr : entry.segPtr;
	    for (Tcl_Size o = entry.offset; s != end; o += s->size, s = s->nextPtr) {
		if (isToggle(s) && !fn(s, o)) {
		    return false;
		}
	    }
	}
	if (last > 0) {
	    ZqTextSegMapEntry entry = map->At(last);
	    segPtr = entry.segPtr;
	    offset = entry.offset;
	}
    }
    for (; segPtr && offset <= limit; segPtr = segPtr->nextPtr) {
	if (isToggle(segPtr) && !fn(segPtr, offset)) {
	    return false;
	}
	offset += segPtr->size;
    }
    return true;
}

#endif
