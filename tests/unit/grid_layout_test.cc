/*
 * grid_layout_test.cc --
 *
 *	Unit tests of the grid layout solver: natural sizes from slot
 *	constraints, spans and uniform groups, the distribution of free space,
 *	and the fitting of a layout to a larger or smaller size.
 */

#include <gtest/gtest.h>

#include "core/grid_layout.h"

#include <climits>
#include <vector>

namespace {

// The empty braces value-initialise each slot: sizes, weights, pads and offsets start at zero and
// the uniform group is null, so a test sets just the fields it is about.
std::vector<ZqGridSlot> Slots(int n)
{
    return std::vector<ZqGridSlot>(static_cast<size_t>(n), ZqGridSlot{});
}

// An offset is where a slot ends, not where it begins: slots 12, 24 and 25 wide give 12, 36 and
// 61.
std::vector<int> Offsets(const std::vector<ZqGridSlot> &slots, int n)
{
    std::vector<int> out;
    for (int i = 0; i < n; i++) {
	out.push_back(slots[static_cast<size_t>(i)].offset);
    }
    return out;
}

} // namespace

TEST(GridSolve, SingleSpanWindowsSetSlotSizesWithPads)
{
    auto s = Slots(3);
    s[1].pad = 4;
    s[2].minSize = 25;
    // A need is first slot, span and size. Slot 0 takes the larger of 10 and 12, slot 1 is 20 plus
    // its pad of 4, and slot 2 is raised from 5 to its minimum of 25.
    ZqGridNeed needs[] = {{0, 1, 10}, {1, 1, 20}, {2, 1, 5}, {0, 1, 12}};
    EXPECT_EQ(ZqGridSolveAxis(s.data(), 3, 3, needs, 4), 12 + 24 + 25);
    EXPECT_EQ(Offsets(s, 3), (std::vector<int>{12, 36, 61}));
}

TEST(GridSolve, ConstraintsBeyondTheConstrainedCountAreIgnored)
{
    auto s = Slots(2);
    // Slot 1 lies past the constrained count of 1 passed below, so this minimum has no effect and
    // the window's 10 stands.
    s[1].minSize = 50;
    ZqGridNeed needs[] = {{0, 1, 10}, {1, 1, 10}};
    EXPECT_EQ(ZqGridSolveAxis(s.data(), 2, 1, needs, 2), 20);
}

TEST(GridSolve, SpanningWindowGrowsItsSlotsByWeight)
{
    // The single windows give 20 + 30 = 50, which leaves 50 of the span's 100 to share out. With
    // both weights zero each slot gets 25, so the first ends at 45.
    ZqGridNeed needs[] = {{0, 2, 100}, {0, 1, 20}, {1, 1, 30}};
    auto equal = Slots(2);
    EXPECT_EQ(ZqGridSolveAxis(equal.data(), 2, 2, needs, 3), 100);
    EXPECT_EQ(Offsets(equal, 2), (std::vector<int>{45, 100}));

    auto weighted = Slots(2);
    // Weights 1 and 4 split the same 50 into 10 and 40, so slot 0 now ends at 30.
    weighted[0].weight = 1;
    weighted[1].weight = 4;
    EXPECT_EQ(ZqGridSolveAxis(weighted.data(), 2, 2, needs, 3), 100);
    EXPECT_EQ(Offsets(weighted, 2), (std::vector<int>{30, 100}));
}

TEST(GridSolve, UniformGroupsFollowTheirWeights)
{
    auto s = Slots(3);
    // Slots of one group keep sizes in proportion to their weights. Slot 0 needs 40 per unit of
    // weight and slot 2 only 30 / 2 = 15, so the larger rules and slot 2 becomes 80. Slot 1 is
    // outside the group and keeps its 7.
    s[0].uniform = Zq_GetUid("u");
    s[0].weight = 1;
    s[2].uniform = Zq_GetUid("u");
    s[2].weight = 2;
    ZqGridNeed needs[] = {{0, 1, 40}, {1, 1, 7}, {2, 1, 30}};
    EXPECT_EQ(ZqGridSolveAxis(s.data(), 3, 3, needs, 3), 40 + 7 + 80);
}

TEST(GridSolve, HugeSizesAndWeightsClampInsteadOfOverflowing)
{
    auto s = Slots(3);
    // Adding up two of these minimums already exceeds an int, so the running offsets have to
    // saturate at INT_MAX from the first slot to the last.
    for (auto &slot : s) {
	slot.minSize = INT_MAX;
	slot.weight = INT_MAX;
    }
    ZqGridNeed needs[] = {{0, 3, INT_MAX}};
    EXPECT_EQ(ZqGridSolveAxis(s.data(), 3, 3, needs, 1), INT_MAX);
    EXPECT_EQ(Offsets(s, 3), (std::vector<int>{INT_MAX, INT_MAX, INT_MAX}));
}

TEST(GridSolve, ConflictingSpansStillFinish)
{
    /* Overlapping spanning windows over weighted slots: the resolution
       has to fix a boundary on every pass. */
    auto s = Slots(5);
    for (int i = 0; i < 5; i++) {
	s[static_cast<size_t>(i)].weight = i + 1;
    }
    ZqGridNeed needs[] = {{0, 3, 97}, {1, 3, 53}, {2, 3, 151}, {0, 5, 301}, {3, 1, 9}};
    int natural = ZqGridSolveAxis(s.data(), 5, 5, needs, 5);
    EXPECT_EQ(natural, s[4].offset);
    for (int i = 1; i < 5; i++) {
	EXPECT_LE(s[static_cast<size_t>(i - 1)].offset, s[static_cast<size_t>(i)].offset);
    }
    // Slots 0 to 2 must hold the span of 97, and slots 2 to 4, which begin where slot 1 ends, the
    // span of 151.
    EXPECT_GE(s[2].offset, 97);
    EXPECT_GE(s[4].offset - s[1].offset, 151);
}

TEST(GridFit, GrowingRoundsCumulatively)
{
    auto s = Slots(2);
    s[0].weight = 1;
    s[1].weight = 2;
    // The slots are 20 and 30 wide and 31 is to be added. Slot 0 gets 31 * 1 / 3 = 10, and slot 1
    // ends at the full 31. Rounding each share down by itself would give 10 + 20 and lose a pixel.
    s[0].offset = 20;
    s[1].offset = 50;
    EXPECT_EQ(ZqGridFitAxis(s.data(), 2, 81), 81);
    EXPECT_EQ(Offsets(s, 2), (std::vector<int>{30, 81}));
}

TEST(GridFit, WithoutWeightsTheNaturalSizeStays)
{
    auto s = Slots(2);
    s[0].offset = 20;
    s[1].offset = 50;
    // No slot may change without a weight, so the result can be smaller or larger than the size
    // asked for.
    EXPECT_EQ(ZqGridFitAxis(s.data(), 2, 200), 50);
    EXPECT_EQ(ZqGridFitAxis(s.data(), 2, 10), 50);
}

TEST(GridFit, ShrinkingStopsAtMinimumSizesThenCuts)
{
    auto s = Slots(3);
    // All three slots are 40 wide. Slots 0 and 2 share the loss of 20 equally, which brings slot 0
    // exactly to its minimum of 30; slot 1 has no weight and stays at 40.
    s[0] = {30, 1, 0, nullptr, 40, 0};
    s[1] = {0, 0, 0, nullptr, 80, 0};
    s[2] = {0, 1, 0, nullptr, 120, 0};
    EXPECT_EQ(ZqGridFitAxis(s.data(), 3, 100), 100);
    EXPECT_EQ(Offsets(s, 3), (std::vector<int>{30, 70, 100}));

    // The first fit overwrote the offsets, so the natural ones are put back. At 50, slot 0 stops
    // at 30, slot 1 keeps 40 and slot 2 shrinks to nothing, hence 70.
    s[0].offset = 40;
    s[1].offset = 80;
    s[2].offset = 120;
    EXPECT_EQ(ZqGridFitAxis(s.data(), 3, 50), 70);
    EXPECT_EQ(Offsets(s, 3), (std::vector<int>{30, 70, 70}));
}

TEST(GridFit, ShrinkingHugeWeightsTerminates)
{
    auto s = Slots(3);
    for (int i = 0; i < 3; i++) {
	s[static_cast<size_t>(i)].weight = INT_MAX;
	// The minimums add up to 0 + 1 + 2 = 3, so a total of 7 can be reached.
	s[static_cast<size_t>(i)].minSize = i;
	s[static_cast<size_t>(i)].offset = (i + 1) * 1000000;
    }
    EXPECT_EQ(ZqGridFitAxis(s.data(), 3, 7), 7);
    EXPECT_EQ(s[2].offset, 7);
}

TEST(GridSolve, RandomLayoutsFinishWithOrderedSlotsWideEnoughForSingleWindows)
{
    // A fixed seed gives the same layouts on each run, so the round number in a failure message is
    // enough to find the case again.
    unsigned seed = 12345;
    auto next = [&seed](unsigned range) {
	seed = seed * 1103515245u + 12345u;
	// The low bits of such a generator repeat after short periods, so they are shifted out before
	// the remainder is taken.
	return static_cast<int>((seed >> 8) % range);
    };
    for (int round = 0; round < 2000; round++) {
	int n = 1 + next(12);
	auto s = Slots(n);
	for (auto &slot : s) {
	    slot.weight = next(4) == 0 ? 0 : next(5);
	    slot.minSize = next(3) == 0 ? next(40) : 0;
	}
	std::vector<ZqGridNeed> needs;
	int count = 1 + next(10);
	for (int k = 0; k < count; k++) {
	    int first = next(static_cast<unsigned>(n));
	    // The span is at most the number of slots from first to the end, so a need never reaches
	    // past slot n - 1.
	    int span = 1 + next(static_cast<unsigned>(n - first));
	    needs.push_back({first, span, next(200)});
	}
	int natural = ZqGridSolveAxis(s.data(), n, n, needs.data(), needs.size());
	ASSERT_EQ(natural, s[static_cast<size_t>(n - 1)].offset) << "round " << round;
	for (const ZqGridNeed &need : needs) {
	    int before = need.first > 0 ? s[static_cast<size_t>(need.first - 1)].offset : 0;
	    int after = s[static_cast<size_t>(need.first + need.span - 1)].offset;
	    // Only a single-slot window is held to its full size here; for a longer span the check is
	    // that its slots do not run backwards.
	    ASSERT_GE(after - before, need.span == 1 ? need.size : 0) << "round " << round;
	}
	int available = next(600);
	int used = ZqGridFitAxis(s.data(), n, available);
	ASSERT_EQ(used, s[static_cast<size_t>(n - 1)].offset) << "round " << round;
    }
}
