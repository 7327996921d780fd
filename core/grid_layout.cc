/*
 * grid_layout.cc --
 *
 *	The grid layout solver: for one axis, the smallest and largest
 *	possible position of every slot boundary from the slot constraints,
 *	uniform groups and spanning windows, the distribution of free space
 *	by weight, and the fitting of the result to the container's size.
 */

#include "grid_layout.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace {

typedef int64_t i64;
typedef __int128 i128;

/* One slot of the scratch layout; index 0 is the sentinel before slot 0. */
struct LayoutSlot {
    i64 minSize, pad, weight;
    Zq_Uid uniform;
    i64 minOffset, maxOffset;
    int firstSpanning; /* index into the needs of the first window ending here */
};

int ClampInt(i64 v)
{
    return static_cast<int>(std::clamp<i64>(v, INT_MIN, INT_MAX));
}

/* a * b / c truncating toward zero, without overflow of the product. */
i64 MulDiv(i64 a, i64 b, i64 c)
{
    return static_cast<i64>(static_cast<i128>(a) * b / c);
}

/* Small layouts and group tables live on the stack. */
template <typename T, size_t N>
struct ScratchArray {
    T local[N];
    std::vector<T> heap;
    T *data;
    explicit ScratchArray(size_t n)
    {
	if (n <= N) {
	    data = local;
	} else {
	    heap.resize(n);
	    data = heap.data();
	}
    }
    T &operator[](size_t i) { return data[i]; }
};

void ApplyUniformGroups(LayoutSlot *L, int count)
{
    struct Group {
	Zq_Uid uid;
	i64 size;
    };
    std::vector<Group> groups;
    groups.reserve(10);
    auto find = [&groups](Zq_Uid uid) -> Group & {
	for (Group &g : groups) {
	    if (g.uid == uid) {
		return g;
	    }
	}
	groups.push_back({uid, 0});
	return groups.back();
    };
    for (int i = 1; i <= count; i++) {
	if (L[i].uniform == nullptr) {
	    continue;
	}
	i64 w = L[i].weight > 0 ? L[i].weight : 1;
	Group &g = find(L[i].uniform);
	if (L[i].minSize > 0) {
	    g.size = std::max(g.size, (L[i].minSize + w - 1) / w);
	}
    }
    for (int i = 1; i <= count; i++) {
	if (L[i].uniform != nullptr) {
	    i64 w = L[i].weight > 0 ? L[i].weight : 1;
	    L[i].minSize = find(L[i].uniform).size * w;
	}
    }
}

/*
 * The trial of step 6.1: returns the reduced "have" when the span cannot
 * take that much, or -1 when the distribution fits.
 */
i64 TrialFit(LayoutSlot *L, int start, int end, i64 totalWeight, bool unweighted,
	i64 have, i64 need)
{
    i64 a = 0, prevGrow = 0, prevOffset = L[start - 1].minOffset;
    for (int i = start; i <= end; i++) {
	i64 w = unweighted ? 1 : L[i].weight;
	a += w;
	i64 grow = MulDiv(have - need, a, totalWeight) - prevGrow;
	prevGrow += grow;
	if (w > 0 && prevOffset + L[i].minSize + grow > L[i].maxOffset) {
	    i64 room = L[i].maxOffset - L[i].minSize - prevOffset;
	    i64 newHave = MulDiv(room, totalWeight, w);
	    if (newHave > totalWeight) {
		newHave = totalWeight * (room / w);
	    }
	    if (newHave <= 0) {
		newHave = (have - need) - 1;
		if (newHave > 3 * totalWeight) {
		    newHave = newHave * 3 / 4;
		}
		if (newHave > totalWeight) {
		    newHave -= newHave % totalWeight;
		}
		if (newHave < 2) {
		    newHave = 1;
		}
	    }
	    /* Every retry must take something away, or it would run forever. */
	    if (newHave >= have - need) {
		newHave = have - need - 1;
	    }
	    return need + std::max<i64>(newHave, 0);
	}
	prevOffset = std::max(prevOffset + L[i].minSize + grow, L[i].minOffset);
    }
    return -1;
}

int CountFixed(const LayoutSlot *L, int start, int end)
{
    int fixed = 0;
    for (int i = start; i <= end; i++) {
	fixed += L[i].minOffset >= L[i].maxOffset;
    }
    return fixed;
}

/* Step 6 for the span start..end (layout indices); fixes at least one boundary. */
void ResolveSpan(LayoutSlot *L, int start, int end)
{
    i64 totalWeight = 0, need = 0;
    for (int i = start; i <= end; i++) {
	totalWeight += L[i].weight;
	need += L[i].minSize;
    }
    bool unweighted = totalWeight == 0;
    if (unweighted) {
	totalWeight = end - start + 1;
    }
    i64 have = L[end].maxOffset - L[start - 1].minOffset;
    int fixedBefore = CountFixed(L, start, end);
    for (i64 reduced; have > need
	    && (reduced = TrialFit(L, start, end, totalWeight, unweighted, have, need)) >= 0;) {
	have = reduced;
    }
    if (have > need) {
	i64 a = 0, prevGrow = 0;
	for (int i = start; i <= end; i++) {
	    a += unweighted ? 1 : L[i].weight;
	    i64 grow = MulDiv(have - need, a, totalWeight) - prevGrow;
	    prevGrow += grow;
	    L[i].minSize += grow;
	    L[i].minOffset = std::max(L[i].minOffset, L[i - 1].minOffset + L[i].minSize);
	}
    }
    for (int i = end; i > start; i--) {
	L[i - 1].maxOffset = std::min(L[i - 1].maxOffset, L[i].maxOffset - L[i].minSize);
    }
    if (CountFixed(L, start, end) == fixedBefore) {
	/* Nothing could be fixed: keep the smallest layout for the span. */
	for (int i = start; i <= end; i++) {
	    L[i].maxOffset = L[i].minOffset;
	}
    }
}

} // namespace

int ZqGridSolveAxis(ZqGridSlot *slots, int slotCount, int constrainedCount,
	const ZqGridNeed *needs, size_t numNeeds)
{
    if (slotCount <= 0) {
	return 0;
    }
    ScratchArray<LayoutSlot, 26> layout(static_cast<size_t>(slotCount) + 1);
    LayoutSlot *L = &layout[0];
    L[0] = LayoutSlot{0, 0, 0, nullptr, 0, 0, -1};
    for (int i = 0; i < slotCount; i++) {
	LayoutSlot &s = L[i + 1];
	s = LayoutSlot{0, 0, 0, nullptr, 0, 0, -1};
	if (i < constrainedCount) {
	    s.minSize = slots[i].minSize;
	    s.pad = slots[i].pad;
	    s.weight = slots[i].weight;
	    s.uniform = slots[i].uniform;
	}
    }
    /* Spanning windows are binned by their last slot through nextOf. */
    std::vector<int> nextOf(numNeeds, -1);
    for (size_t k = 0; k < numNeeds; k++) {
	const ZqGridNeed &n = needs[k];
	if (n.first < 0 || n.first + n.span > slotCount) {
	    continue;
	}
	if (n.span == 1) {
	    LayoutSlot &s = L[n.first + 1];
	    s.minSize = std::max<i64>(s.minSize, static_cast<i64>(n.size) + s.pad);
	} else {
	    LayoutSlot &last = L[n.first + n.span];
	    nextOf[k] = last.firstSpanning;
	    last.firstSpanning = static_cast<int>(k);
	}
    }
    ApplyUniformGroups(L, slotCount);

    for (int i = 1; i <= slotCount; i++) {
	L[i].minOffset = L[i - 1].minOffset + L[i].minSize;
	for (int k = L[i].firstSpanning; k >= 0; k = nextOf[k]) {
	    L[i].minOffset = std::max<i64>(L[i].minOffset, L[needs[k].first].minOffset + needs[k].size);
	}
    }
    i64 natural = L[slotCount].minOffset;

    for (int i = 1; i <= slotCount; i++) {
	L[i].maxOffset = std::max<i64>(natural, 0);
    }
    for (int i = slotCount; i > 1; i--) {
	for (int k = L[i].firstSpanning; k >= 0; k = nextOf[k]) {
	    LayoutSlot &before = L[needs[k].first];
	    if (needs[k].first >= 1) {
		before.maxOffset = std::min(before.maxOffset, L[i].maxOffset - needs[k].size);
	    }
	}
	L[i - 1].maxOffset = std::min(L[i - 1].maxOffset, L[i].maxOffset - L[i].minSize);
    }

    for (int i = 1; i <= slotCount; i++) {
	if (L[i].minOffset >= L[i].maxOffset) {
	    continue;
	}
	int end = i + 1;
	while (end < slotCount && L[end].minOffset < L[end].maxOffset) {
	    end++;
	}
	end = std::min(end, slotCount);
	ResolveSpan(L, i, end);
	i--; /* go on from the start of the span */
    }

    for (int i = 0; i < slotCount; i++) {
	slots[i].offset = ClampInt(L[i + 1].minOffset);
    }
    return ClampInt(natural);
}

namespace {

i64 SizeOf(const ZqGridSlot *slots, int i)
{
    return i == 0 ? slots[0].offset : static_cast<i64>(slots[i].offset) - slots[i - 1].offset;
}

/* Shrinks weighted slots in proportion, never below their minimum sizes. */
void ShrinkByWeight(ZqGridSlot *slots, int n, i64 diff)
{
    while (diff < 0) {
	i64 totalWeight = 0;
	for (int i = 0; i < n; i++) {
	    slots[i].temp = SizeOf(slots, i) > slots[i].minSize ? slots[i].weight : 0;
	    totalWeight += slots[i].temp;
	}
	if (totalWeight == 0) {
	    return;
	}
	i64 step = diff;
	for (int i = 0; i < n; i++) {
	    if (slots[i].temp != 0) {
		i64 limit = MulDiv(totalWeight, slots[i].minSize - SizeOf(slots, i), slots[i].temp);
		step = std::max(step, limit);
	    }
	}
	i64 running = 0;
	for (int i = 0; i < n; i++) {
	    running += slots[i].temp;
	    slots[i].offset = ClampInt(slots[i].offset + MulDiv(step, running, totalWeight));
	}
	diff -= step;
    }
}

} // namespace

int ZqGridFitAxis(ZqGridSlot *slots, int n, int available)
{
    if (n <= 0) {
	return 0;
    }
    i64 diff = static_cast<i64>(available) - slots[n - 1].offset;
    if (diff == 0) {
	return available;
    }
    i64 totalWeight = 0;
    for (int i = 0; i < n; i++) {
	totalWeight += slots[i].weight;
    }
    if (totalWeight == 0) {
	return slots[n - 1].offset;
    }
    if (diff > 0) {
	i64 w = 0;
	for (int i = 0; i < n; i++) {
	    w += slots[i].weight;
	    slots[i].offset = ClampInt(slots[i].offset + MulDiv(diff, w, totalWeight));
	}
	return available;
    }
    i64 minimum = 0;
    for (int i = 0; i < n; i++) {
	slots[i].temp = slots[i].weight > 0 ? slots[i].minSize : ClampInt(SizeOf(slots, i));
	minimum += slots[i].temp;
    }
    if (available <= minimum) {
	i64 sum = 0;
	for (int i = 0; i < n; i++) {
	    sum += slots[i].temp;
	    slots[i].offset = ClampInt(sum);
	}
	return ClampInt(minimum);
    }
    ShrinkByWeight(slots, n, diff);
    return available;
}
