/* Unit tests of the per-display focus records: remembering, splitting off
 * and dropping the focus of toplevels and dead windows. */

#include <gtest/gtest.h>

#include "core/focus.h"
#include "core/display.h"

namespace {

/* A top-level with a frame and an entry, all mapped, without X windows. */
struct Tree {
    ZqDisplay disp{};
    ZqMainInfo main{};
    Zq_Window top{}, frame{}, entry{}, other{};

    Tree()
    {
	for (Zq_Window *w : {&top, &frame, &entry, &other}) {
	    w->mainPtr = &main;
	    w->dispPtr = &disp;
	    w->flags = ZQ_MAPPED;
	}
	top.flags |= ZQ_TOP_HIERARCHY;
	frame.parentPtr = &top;
	entry.parentPtr = &frame;
	other.parentPtr = &top;
    }
    ~Tree() { ZqFocusFree(&main); }

    /* The records as {top-level, focus window} pairs, head first. */
    std::vector<std::pair<Zq_Window *, Zq_Window *>> Records() const
    {
	std::vector<std::pair<Zq_Window *, Zq_Window *>> out;
	for (ZqFocusRecord *r = main.toplevelFocus; r; r = r->next) {
	    out.emplace_back(r->topLevelPtr, r->focusWinPtr);
	}
	return out;
    }
};

using Records = std::vector<std::pair<Zq_Window *, Zq_Window *>>;

/* Without the focus a request is only remembered for the top-level. */
TEST(FocusRecords, RememberedWithoutFocus)
{
    Tree t;
    ZqSetFocusWin(&t.entry, 0);
    EXPECT_EQ(ZqGetFocusWin(&t.entry), nullptr);
    EXPECT_EQ(t.Records(), (Records{{&t.top, &t.entry}}));
}

/* A window that becomes a top-level takes the focus window inside it along. */
TEST(FocusRecords, SplitAndRemoveToplevel)
{
    Tree t;
    ZqSetFocusWin(&t.entry, 0);
    t.frame.flags |= ZQ_TOP_HIERARCHY;
    ZqFocusAddToplevel(&t.frame);
    EXPECT_EQ(t.Records(), (Records{{&t.frame, &t.entry}, {&t.top, &t.top}}));
    ZqFocusRemoveToplevel(&t.frame);
    EXPECT_EQ(t.Records(), (Records{{&t.top, &t.top}}));
}

/* A new top-level off the focus path leaves the records alone. */
TEST(FocusRecords, SplitOffThePath)
{
    Tree t;
    ZqSetFocusWin(&t.entry, 0);
    t.other.flags |= ZQ_TOP_HIERARCHY;
    ZqFocusAddToplevel(&t.other);
    EXPECT_EQ(t.Records(), (Records{{&t.top, &t.entry}}));
}

/* A dying focus window hands its place to its top-level; a dying top-level drops its record. */
TEST(FocusRecords, DeadWindows)
{
    Tree t;
    ZqSetFocusWin(&t.entry, 0);
    ZqFocusDeadWindow(&t.entry);
    EXPECT_EQ(t.Records(), (Records{{&t.top, &t.top}}));
    ZqFocusDeadWindow(&t.top);
    EXPECT_TRUE(t.Records().empty());
}

/* Positions in a tree: inside, ancestor within the hierarchy, elsewhere. */
TEST(GrabTree, PositionInTree)
{
    Tree t;
    EXPECT_EQ(ZqPositionInTree(&t.entry, &t.frame), 1);
    EXPECT_EQ(ZqPositionInTree(&t.frame, &t.frame), 1);
    EXPECT_EQ(ZqPositionInTree(&t.top, &t.entry), 2);
    EXPECT_EQ(ZqPositionInTree(&t.other, &t.entry), 3);
    t.frame.flags |= ZQ_TOP_HIERARCHY;
    EXPECT_EQ(ZqPositionInTree(&t.top, &t.entry), 3);
}

} // namespace
