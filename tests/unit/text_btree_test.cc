/*
 * Unit tests of the text B-tree, its segments and tag toggles. The B-tree
 * check runs after every change, so a broken invariant ends the program.
 */

#include <gtest/gtest.h>

#include "textwidget/text.h"
#include "textwidget/seg_map.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

/* Zero-size segments standing for marks of both gravities. */
int TestMarkDelete(ZqTextSegment *segPtr, ZqTextLine *, int treeGone)
{
    // The memory goes only with the whole tree. On a range deletion the nonzero result refuses, so
    // the mark stays in the text and pointers to it remain valid.
    if (treeGone) {
	Tcl_Free(segPtr);
    }
    return 1;
}

// Handing back the same segment means that a mark is never merged with its neighbours.
ZqTextSegment *TestMarkCleanup(ZqTextSegment *segPtr, ZqTextLine *)
{
    return segPtr;
}

// The two mark types differ only in the second field, leftGravity. Text inserted at a mark's place
// lands before a right-gravity mark and after a left-gravity one.
const ZqSegType kRightMark = {"mark", 0, nullptr, TestMarkDelete,
	TestMarkCleanup, nullptr, nullptr, nullptr};
const ZqSegType kLeftMark = {"mark", 1, nullptr, TestMarkDelete,
	TestMarkCleanup, nullptr, nullptr, nullptr};

// Gives each test a fresh tree with one widget registered at 10 pixels a line, plus helpers that
// address the text by line and byte. The other two widgets are spare, for tests that need peers.
class TextBTree : public ::testing::Test {
protected:
    void SetUp() override
    {
	// The flag is global, so TearDown switches it off again for other tests in the same program.
	zqBTreeDebug = 1;
	shared = {};
	Tcl_InitHashTable(&shared.tagTable, TCL_STRING_KEYS);
	shared.tree = ZqBTreeNew(&shared);
	tree = shared.tree;
	AddWidget(&widgets[0]);
    }

    void TearDown() override
    {
	// The tree goes before the tags because its toggle segments point to them. Marks still in the
	// text are freed here too, through TestMarkDelete.
	ZqBTreeFree(tree);
	Tcl_HashSearch search;
	// Only the tag structures are freed during the walk. The entries stay until the table is
	// deleted, which keeps the search valid, and they hold the tag names.
	for (Tcl_HashEntry *h = Tcl_FirstHashEntry(&shared.tagTable, &search);
		h; h = Tcl_NextHashEntry(&search)) {
	    Tcl_Free(Tcl_GetHashValue(h));
	}
	Tcl_DeleteHashTable(&shared.tagTable);
	zqBTreeDebug = 0;
    }

    // Puts the widget at the head of the peer list and then registers it. A test that wants a
    // widget limited to a range sets start and end before this call, so that its pixels are
    // counted for that range.
    void AddWidget(ZqText *textPtr)
    {
	textPtr->sharedTextPtr = &shared;
	textPtr->next = shared.peers;
	shared.peers = textPtr;
	ZqBTreeAddClient(tree, textPtr, 10);
    }

    // Priority follows the order of creation, so a later tag outranks an earlier one. An elide of
    // -1 means the tag has no say in elision. Use each name once per test: the table keeps one tag
    // per name, and TearDown frees only what the table holds.
    ZqTextTag *MakeTag(const char *name, int elide = -1)
    {
	auto *tagPtr = static_cast<ZqTextTag *>(Tcl_Alloc(sizeof(ZqTextTag)));
	std::memset(static_cast<void *>(tagPtr), 0, sizeof(ZqTextTag));
	int isNew;
	Tcl_HashEntry *h = Tcl_CreateHashEntry(&shared.tagTable, name, &isNew);
	tagPtr->name = static_cast<const char *>(
		Tcl_GetHashKey(&shared.tagTable, h));
	tagPtr->priority = shared.numTags++;
	tagPtr->elide = elide;
	if (elide >= 0) {
	    shared.elideTags++; /* what tag configure counts */
	}
	Tcl_SetHashValue(h, tagPtr);
	return tagPtr;
    }

    // Lines are counted over the whole text, not a widget's range. Neither argument is checked,
    // and a line that does not exist gives a null linePtr. Take a new index after each change,
    // since an edit can free the line an old one points to.
    ZqTextIndex Index(Tcl_Size line, Tcl_Size byte)
    {
	ZqTextIndex index = {};
	index.tree = tree;
	index.linePtr = ZqBTreeFindLine(tree, nullptr, line);
	index.byteIndex = byte;
	return index;
    }

    /* The whole text; with segs, toggles and marks are shown too. */
    std::string Text(bool segs = false)
    {
	std::string out;
	for (ZqTextLine *l = ZqBTreeFindLine(tree, nullptr, 0); l;
		l = ZqBTreeNextLine(nullptr, l)) {
	    for (ZqTextSegment *s = l->segPtr; s; s = s->nextPtr) {
		if (s->typePtr == &zqTextCharType) {
		    // The size is passed along, so the copy takes exactly the segment's bytes.
		    out.append(ZqSegChars(s), s->size);
		} else if (!segs) {
		    continue;
		} else if (s->typePtr == &zqTextToggleOnType) {
		    out += std::string("<+") + s->body.toggle.tagPtr->name + ">";
		} else if (s->typePtr == &zqTextToggleOffType) {
		    out += std::string("<-") + s->body.toggle.tagPtr->name + ">";
		} else {
		    // Whatever is neither characters nor a toggle is one of the two mark types in these
		    // tests.
		    out += s->typePtr->leftGravity ? "<L>" : "<R>";
		}
	    }
	}
	return out;
    }

    void Insert(Tcl_Size line, Tcl_Size byte, const char *text)
    {
	ZqTextIndex index = Index(line, byte);
	ZqBTreeInsertText(tree, &index, text);
    }

    // The end is exclusive: Delete(0, 4, 0, 5) removes the one byte at 4. Both indices are taken
    // before the tree changes.
    void Delete(Tcl_Size l1, Tcl_Size b1, Tcl_Size l2, Tcl_Size b2)
    {
	ZqTextIndex i1 = Index(l1, b1);
	ZqTextIndex i2 = Index(l2, b2);
	ZqBTreeDeleteRange(tree, &i1, &i2);
    }

    // Tags or untags up to but not including the second position. The result is nonzero if the tag
    // state of some character changed.
    int Tag(ZqTextTag *tagPtr, Tcl_Size l1, Tcl_Size b1, Tcl_Size l2,
	    Tcl_Size b2, int add)
    {
	ZqTextIndex i1 = Index(l1, b1);
	ZqTextIndex i2 = Index(l2, b2);
	return ZqBTreeTagRange(&i1, &i2, tagPtr, add);
    }

    ZqSharedText shared;
    ZqTextBTree *tree = nullptr;
    // Zeroed start and end pointers mean that a widget shows the whole text.
    ZqText widgets[3] = {};
};

TEST_F(TextBTree, NewTreeHoldsTwoEmptyLines)
{
    // The count leaves out the last line, so valid line numbers run from 0 up to and including the
    // count: here 0 and 1 exist and 2 does not.
    EXPECT_EQ(ZqBTreeNumLines(tree, nullptr), 1);
    EXPECT_EQ(ZqBTreeNumLines(tree, &widgets[0]), 1);
    EXPECT_EQ(Text(), "\n\n");
    EXPECT_EQ(ZqBTreeFindLine(tree, nullptr, 2), nullptr);
    EXPECT_EQ(ZqBTreeFindLine(tree, nullptr, -1), nullptr);
    /* The line holding "end" does not count for the widget's pixels. */
    EXPECT_EQ(ZqBTreeTotalPixels(tree, &widgets[0]), 10);
}

TEST_F(TextBTree, InsertSplitsLinesAndCopiesHeights)
{
    Insert(0, 0, "xyz");
    // Sets a height other than the default 10, so that the check below can tell a copied height
    // from a fresh one.
    ZqBTreeSetLinePixels(&widgets[0], Index(0, 0).linePtr, 17, 0);
    Tcl_Size epoch = ZqBTreeEpoch(tree);
    Insert(0, 0, "a\nb");
    EXPECT_EQ(Text(), "a\nbxyz\n\n");
    EXPECT_GT(ZqBTreeEpoch(tree), epoch);
    ZqTextLine *second = Index(1, 0).linePtr;
    EXPECT_EQ(second->pixels[0].height, 17);
    EXPECT_EQ(second->pixels[0].epoch, 0);
    // Two counted lines of 17 pixels each; the last line adds nothing.
    EXPECT_EQ(ZqBTreeTotalPixels(tree, &widgets[0]), 34);

    /* An empty insertion merges the split segment back. */
    epoch = ZqBTreeEpoch(tree);
    Insert(1, 2, "");
    EXPECT_EQ(Text(), "a\nbxyz\n\n");
    EXPECT_EQ(Index(1, 0).linePtr->segPtr->nextPtr, nullptr);
    // The epoch rises even though the text is the same as before.
    EXPECT_GT(ZqBTreeEpoch(tree), epoch);
}

TEST_F(TextBTree, ManyLinesRebalanceAndLookupsAgree)
{
    std::string text;
    for (int i = 0; i < 2000; i++) {
	text += "line " + std::to_string(i) + "\n";
    }
    Insert(0, 0, text.c_str());
    ASSERT_EQ(ZqBTreeNumLines(tree, nullptr), 2001);
    // With at least two levels above the leaves, the lookups below have to descend through inner
    // nodes.
    EXPECT_GE(tree->rootPtr->level, 2);
    for (Tcl_Size n = 0; n <= 2001; n++) {
	ZqTextLine *l = ZqBTreeFindLine(tree, nullptr, n);
	ASSERT_NE(l, nullptr);
	ASSERT_EQ(ZqBTreeLinesTo(nullptr, l), n);
	if (n > 0) {
	    ASSERT_EQ(ZqBTreePreviousLine(nullptr, l),
		    ZqBTreeFindLine(tree, nullptr, n - 1));
	}
	// Each line is 10 pixels high, so line n starts at n * 10, and pixel n * 10 + 3 lies 3 pixels
	// into it.
	ASSERT_EQ(ZqBTreePixelsTo(&widgets[0], l), n * 10);
	int offset = -1;
	// The last line has no pixels in the total, so a lookup by pixel cannot reach it.
	if (n < 2001) {
	    ASSERT_EQ(ZqBTreeFindPixelLine(tree, &widgets[0], n * 10 + 3,
			      &offset),
		    l);
	    ASSERT_EQ(offset, 3);
	}
    }
    /* Deleting most lines merges nodes; deleting the rest shrinks the root. */
    Delete(5, 0, 1995, 0);
    EXPECT_EQ(ZqBTreeNumLines(tree, nullptr), 11);
    EXPECT_EQ(ZqBTreeTotalPixels(tree, &widgets[0]), 110);
    Delete(0, 0, 10, 0);
    EXPECT_EQ(Text(), "\n\n");
    EXPECT_EQ(tree->rootPtr->level, 0);
}

TEST_F(TextBTree, PixelLookupEdges)
{
    Insert(0, 0, "a\nb\nc\n");
    ZqTextLine *last = Index(3, 0).linePtr;
    // Of four counted lines at 10 pixels the fourth is set to 0, which leaves a total of 30.
    ZqBTreeSetLinePixels(&widgets[0], Index(3, 0).linePtr, 0, 0);
    int total = ZqBTreeTotalPixels(tree, &widgets[0]);
    ASSERT_EQ(total, 30);
    int offset = 0;
    // Valid pixels run from 0 to total - 1, so the total itself is already out of range.
    EXPECT_EQ(ZqBTreeFindPixelLine(tree, &widgets[0], total, &offset), nullptr);
    EXPECT_EQ(ZqBTreeFindPixelLine(tree, &widgets[0], -1, &offset), nullptr);
    EXPECT_EQ(ZqBTreeFindPixelLine(tree, &widgets[0], total - 1, &offset),
	    Index(2, 0).linePtr);
    EXPECT_EQ(offset, 9);
    EXPECT_NE(last, nullptr);
    /* A merged line gets height 0. */
    EXPECT_EQ(ZqBTreeSetLinePixels(&widgets[0], Index(0, 0).linePtr, 25, 1), 35);
    EXPECT_EQ(Index(1, 0).linePtr->pixels[0].height, 0);
}

/* Heights near the int limit: node totals and lookups are 64-bit. */
TEST_F(TextBTree, PixelTotalsPastThirtyTwoBits)
{
    // One height still fits an int, but two together make 2^31, which no longer does.
    constexpr int kHeight = 1 << 30;
    constexpr Tcl_Size kLines = 3000;
    ZqBTreeSetLinePixels(&widgets[0], Index(0, 0).linePtr, kHeight, 0);
    /* New lines start with the height of the line they were split from. */
    Insert(0, 0, std::string(kLines, '\n').c_str());
    ASSERT_EQ(ZqBTreeNumLines(tree, nullptr), kLines + 1);
    ZqBTreeSetLinePixels(&widgets[0], Index(kLines + 1, 0).linePtr, 0, 0);
    const Tcl_WideInt total = (kLines + 1) * Tcl_WideInt{kHeight};
    EXPECT_EQ(ZqBTreeTotalPixels(tree, &widgets[0]), total);
    for (Tcl_Size n : {Tcl_Size{0}, Tcl_Size{2}, Tcl_Size{1999}, kLines}) {
	ZqTextLine *l = Index(n, 0).linePtr;
	EXPECT_EQ(ZqBTreePixelsTo(&widgets[0], l), n * Tcl_WideInt{kHeight});
	int offset = -1;
	EXPECT_EQ(ZqBTreeFindPixelLine(tree, &widgets[0],
			  n * Tcl_WideInt{kHeight} + 5, &offset),
		l)
		<< n;
	EXPECT_EQ(offset, 5);
    }
    EXPECT_EQ(ZqBTreeFindPixelLine(tree, &widgets[0], total, nullptr), nullptr);
    EXPECT_EQ(ZqBTreeSetLinePixels(&widgets[0], Index(7, 0).linePtr, 1, 0),
	    total - kHeight + 1);
    Delete(10, 0, 2010, 0);
    EXPECT_EQ(ZqBTreeTotalPixels(tree, &widgets[0]),
	    total - kHeight + 1 - 2000 * Tcl_WideInt{kHeight});
}

TEST_F(TextBTree, WidgetRangesAndClients)
{
    Insert(0, 0, "0\n1\n2\n3\n4\n5\n");
    ZqText *peer = &widgets[1];
    peer->start = Index(2, 0).linePtr;
    peer->end = Index(4, 0).linePtr;
    AddWidget(peer);
    EXPECT_EQ(peer->pixelReference, 1);
    EXPECT_EQ(ZqBTreeNumLines(tree, peer), 2);
    EXPECT_EQ(ZqBTreeFindLine(tree, peer, 0), peer->start);
    EXPECT_EQ(ZqBTreeFindLine(tree, peer, 2), peer->end);
    EXPECT_EQ(ZqBTreeFindLine(tree, peer, 3), nullptr);
    EXPECT_EQ(ZqBTreeNextLine(peer, peer->end), nullptr);
    EXPECT_EQ(ZqBTreePreviousLine(peer, peer->start), nullptr);
    // Lines outside the peer's range are clamped: one before the start gives 0 and one after the
    // end gives the full count, 2.
    EXPECT_EQ(ZqBTreeLinesTo(peer, Index(0, 0).linePtr), 0);
    EXPECT_EQ(ZqBTreeLinesTo(peer, Index(5, 0).linePtr), 2);
    EXPECT_EQ(ZqBTreeTotalPixels(tree, peer), 20);

    /* Deleting the peer's start line moves it to the first line of the range. */
    Delete(1, 1, 3, 0);
    EXPECT_EQ(Text(), "0\n13\n4\n5\n\n\n");
    EXPECT_EQ(peer->start, Index(1, 0).linePtr);
    EXPECT_EQ(ZqBTreeNumLines(tree, peer), 1);

    /* Dropping the first client hands its slot to the peer. */
    shared.peers = peer;
    peer->next = nullptr;
    int peerPixels = ZqBTreeTotalPixels(tree, peer);
    ZqBTreeDropClient(tree, &widgets[0]);
    // Slots stay numbered from 0 without gaps: the peer moves from slot 1 to slot 0 and takes its
    // line heights along, so its total is unchanged.
    EXPECT_EQ(peer->pixelReference, 0);
    EXPECT_EQ(tree->pixelReferences, 1);
    EXPECT_EQ(ZqBTreeTotalPixels(tree, peer), peerPixels);
    ZqBTreeCheck(tree);
}

TEST_F(TextBTree, MarksKeepTheirGravityAndSurviveDeletion)
{
    Insert(0, 0, "abcd");
    ZqTextIndex at = Index(0, 2);
    ZqBTreeAddSegment(ZqTextAllocSegment(&kRightMark, 0, sizeof(ZqTextMarkSeg)),
	    &at);
    // The left-gravity mark is added second but comes out first. With that order, text inserted at
    // this spot goes between the two marks.
    at = Index(0, 2);
    ZqBTreeAddSegment(ZqTextAllocSegment(&kLeftMark, 0, sizeof(ZqTextMarkSeg)),
	    &at);
    EXPECT_EQ(Text(true), "ab<L><R>cd\n\n");
    Insert(0, 2, "XY");
    EXPECT_EQ(Text(true), "ab<L>XY<R>cd\n\n");
    // Bytes 1 to 4 are b, X, Y and c. The marks inside the range outlive them and end up side by
    // side at the gap.
    Delete(0, 1, 0, 5);
    EXPECT_EQ(Text(true), "a<L><R>d\n\n");
}

TEST_F(TextBTree, TagRangeCases)
{
    ZqTextTag *t = MakeTag("t");
    Insert(0, 0, "0123456789");
    EXPECT_EQ(Tag(t, 0, 2, 0, 6, 1), 1);
    EXPECT_EQ(Text(true), "01<+t>2345<-t>6789\n\n");
    // The range is already tagged throughout, so nothing changes and the result is 0.
    EXPECT_EQ(Tag(t, 0, 3, 0, 5, 1), 0);
    // The range starts where the tagged one ends, so the closing toggle moves from 6 to 8 and no
    // second pair appears.
    EXPECT_EQ(Tag(t, 0, 6, 0, 8, 1), 1);
    EXPECT_EQ(Text(true), "01<+t>234567<-t>89\n\n");
    // Untagging the middle splits one range into two, which takes four toggles.
    EXPECT_EQ(Tag(t, 0, 4, 0, 5, 0), 1);
    EXPECT_EQ(Text(true), "01<+t>23<-t>4<+t>567<-t>89\n\n");
    EXPECT_EQ(t->toggleCount, 4);
    /* Deleting the text between a toggle-off and a toggle-on joins them. */
    Delete(0, 4, 0, 5);
    EXPECT_EQ(Text(true), "01<+t>23567<-t>89\n\n");
    EXPECT_EQ(t->toggleCount, 2);
    /* Removing everything leaves no toggles and no root node. */
    EXPECT_EQ(Tag(t, 0, 0, 1, 0, 0), 1);
    EXPECT_EQ(t->toggleCount, 0);
    EXPECT_EQ(t->tagRootPtr, nullptr);
}

TEST_F(TextBTree, TagsAtAndElision)
{
    // Both tags have an opinion on elision. The second was made later and so has the higher
    // priority: where both apply, its 0 wins over the 1 of the first.
    ZqTextTag *a = MakeTag("a", 1);
    ZqTextTag *b = MakeTag("b", 0);
    Insert(0, 0, "0123456789");
    Tag(a, 0, 1, 0, 8, 1);
    Tag(b, 0, 3, 0, 5, 1);
    struct Case {
	Tcl_Size byte;
	std::vector<ZqTextTag *> tags;
	int elided;
    } cases[] = {
	    {0, {}, 0},
	    {1, {a}, 1},
	    {3, {a, b}, 0},
	    {4, {a, b}, 0},
	    {5, {a}, 1},
	    {8, {}, 0},
    };
    for (const Case &c : cases) {
	ZqTextIndex index = Index(0, c.byte);
	Tcl_Size n;
	ZqTextTag **tags = ZqBTreeTagsAt(&index, nullptr, &n);
	std::vector<ZqTextTag *> got(tags, tags + n);
	// The array belongs to the caller, so it is copied for the comparison and then freed.
	Tcl_Free(tags);
	EXPECT_EQ(got, c.tags) << "byte " << c.byte;
	EXPECT_EQ(ZqTextIndexElided(&widgets[0], &index, nullptr), c.elided)
		<< "byte " << c.byte;
    }
    /* A widget's own tag shows only for it. */
    ZqTextTag *sel = MakeTag("sel");
    sel->textPtr = &widgets[1];
    Tag(sel, 0, 0, 0, 2, 1);
    ZqTextIndex index = Index(0, 1);
    Tcl_Size n;
    // At byte 1 the first widget sees only the tag a; the second, which owns sel, sees both.
    ZqTextTag **tags = ZqBTreeTagsAt(&index, &widgets[0], &n);
    EXPECT_EQ(n, 1);
    Tcl_Free(tags);
    tags = ZqBTreeTagsAt(&index, &widgets[1], &n);
    EXPECT_EQ(n, 2);
    Tcl_Free(tags);
}

TEST_F(TextBTree, ElisionWithMoreThanTheLocalPriorities)
{
    Insert(0, 0, "0123456789");
    std::vector<ZqTextTag *> tags;
    // Makes more tags than the elide state has room for in its own array, so the counts must go to
    // separate memory. The check that tagCnts differs from localTagCnts confirms that.
    for (int i = 0; i < ZQ_ELIDE_LOCAL_PRIORITIES + 5; i++) {
	tags.push_back(MakeTag(("t" + std::to_string(i)).c_str(), -1));
    }
    ZqTextTag *low = tags[3];
    ZqTextTag *high = tags.back();
    low->elide = 1;
    high->elide = 0;
    // MakeTag counted neither tag, as both were created with -1 and got their elide value
    // afterwards.
    shared.elideTags += 2;
    Tag(low, 0, 1, 0, 8, 1);
    Tag(high, 0, 4, 0, 6, 1);
    ZqTextElideState state;
    struct Case {
	Tcl_Size byte;
	int elided;
	Tcl_Size priority;
    } cases[] = {{0, 0, -1}, {2, 1, low->priority}, {4, 0, high->priority}};
    for (const Case &c : cases) {
	ZqTextIndex index = Index(0, c.byte);
	EXPECT_EQ(ZqTextIndexElided(&widgets[0], &index, &state), c.elided);
	EXPECT_EQ(state.elidePriority, c.priority);
	EXPECT_NE(state.tagCnts, state.localTagCnts);
	// Needed after each query, because the state holds allocated memory here.
	ZqTextFreeElideState(&state);
    }
}

TEST_F(TextBTree, ResetClientRangeRefillsTheSlot)
{
    Insert(0, 0, "0\n1\n2\n3\n");
    ZqText *peer = &widgets[1];
    AddWidget(peer);
    EXPECT_EQ(ZqBTreeTotalPixels(tree, peer), 50);
    peer->start = Index(1, 0).linePtr;
    peer->end = Index(3, 0).linePtr;
    // Refills the peer's slot for its new range: two lines at 7 pixels make 14, whatever the
    // heights were before.
    ZqBTreeResetClientRange(peer, 7);
    EXPECT_EQ(ZqBTreeTotalPixels(tree, peer), 14);
    EXPECT_EQ(ZqBTreePixelsTo(peer, peer->end), 14);
    EXPECT_EQ(tree->startEndCount, 2);
    /* Deleting the end line moves it to the following line. */
    Delete(2, 1, 4, 0);
    EXPECT_EQ(peer->end, Index(2, 0).linePtr);
    // The tree keeps its own list of range boundaries, which has to follow the move as well.
    EXPECT_EQ(tree->startEnd[1], peer->end);
    ZqBTreeDropClient(tree, peer);
    EXPECT_EQ(tree->startEndCount, 0);
}

/*
 * Tagging, untagging and deleting at random places in a text big enough to
 * have several levels of nodes, checked against a plain model: the tag
 * state of every character and the toggles found by both searches.
 */
class TextTagModel : public TextBTree {
protected:
    std::string model;	      /* the whole text */
    std::vector<bool> tagged; /* per byte of model */

    void Position(std::size_t flat, Tcl_Size *line, Tcl_Size *byte)
    {
	*line = 0;
	std::size_t lineStart = 0;
	for (std::size_t i = 0; i < flat; i++) {
	    if (model[i] == '\n') {
		++*line;
		lineStart = i + 1;
	    }
	}
	*byte = static_cast<Tcl_Size>(flat - lineStart);
    }

    ZqTextIndex At(std::size_t flat)
    {
	Tcl_Size line, byte;
	Position(flat, &line, &byte);
	return Index(line, byte);
    }

    /* Positions of toggles in (from, to] per the model. */
    std::vector<std::size_t> Transitions(std::size_t from, std::size_t to)
    {
	std::vector<std::size_t> out;
	for (std::size_t p = from + 1; p <= to; p++) {
	    bool before = tagged[p - 1];
	    // The final newline counts as untagged, so a tag that runs up to it has its closing
	    // transition there.
	    bool here = p < tagged.size() - 1 ? tagged[p] : false;
	    if (before != here) {
		out.push_back(p);
	    }
	}
	return out;
    }

    // The reverse of At: steps over as many newlines as there are lines before the index, then
    // adds its byte.
    std::size_t Flat(const ZqTextIndex &index)
    {
	Tcl_Size line = ZqBTreeLinesTo(nullptr, index.linePtr);
	std::size_t flat = 0;
	for (Tcl_Size l = 0; l < line; l++) {
	    flat = model.find('\n', flat) + 1;
	}
	return flat + index.byteIndex;
    }

    void CheckAgainstModel(ZqTextTag *t)
    {
	ASSERT_EQ(Text(), model);
	// Leaves out the final newline, which the model never tags.
	for (std::size_t p = 0; p + 1 < model.size(); p++) {
	    ZqTextIndex index = At(p);
	    ASSERT_EQ(ZqBTreeIsTagged(&index, t) != 0, tagged[p]) << "at " << p;
	}
	// Seeding with the text's size keeps a failing run repeatable.
	std::mt19937 rng(model.size());
	for (int i = 0; i < 4; i++) {
	    std::size_t a = rng() % model.size();
	    std::size_t b = rng() % model.size();
	    if (a > b) {
		std::swap(a, b);
	    }
	    ZqTextIndex ia = At(a), ib = At(b);
	    std::vector<std::size_t> found;
	    ZqTextTagSearch search;
	    // The forward search reports toggles after a, up to and including b; one that sits exactly
	    // at a is left out.
	    ZqBTreeStartTagSearch(&ia, &ib, t, &search);
	    while (ZqBTreeNextTag(&search)) {
		found.push_back(Flat(search.curIndex));
	    }
	    ASSERT_EQ(found, Transitions(a, b)) << "forward " << a << " " << b;

	    /* Backward: toggles before b and at or after a, nearest first. */
	    std::vector<std::size_t> expected;
	    // Testing before decrementing visits b - 1 down to a and ends properly even when a is 0,
	    // where an unsigned counter could not go below.
	    for (std::size_t p = b; p-- > a;) {
		// Nothing comes before offset 0, so a toggle is there exactly when the first character is
		// tagged.
		bool toggled = p == 0 ? tagged[0] : tagged[p - 1] != tagged[p];
		if (toggled) {
		    expected.push_back(p);
		}
	    }
	    found.clear();
	    ZqBTreeStartTagSearchBack(&ib, &ia, t, &search);
	    while (ZqBTreePrevTag(&search)) {
		found.push_back(Flat(search.curIndex));
	    }
	    ASSERT_EQ(found, expected) << "backward " << b << " " << a;
	}
    }
};

TEST_F(TextTagModel, RandomEditsMatchTheModel)
{
    ZqTextTag *t = MakeTag("t");
    std::string text;
    for (int i = 0; i < 400; i++) {
	text += "abcdefgh\n";
    }
    Insert(0, 0, text.c_str());
    // The tree's own two newlines follow the inserted text.
    model = text + "\n\n";
    tagged.assign(model.size(), false);
    ASSERT_GE(tree->rootPtr->level, 2);

    std::mt19937 rng(7);
    for (int step = 0; step < 60; step++) {
	std::size_t a = rng() % (model.size() - 1);
	// Each fifth step may span up to 1499 bytes, some 166 lines of 9, so that edits cross node
	// boundaries; the others stay under 40.
	std::size_t span = rng() % (step % 5 == 0 ? 1500 : 40);
	std::size_t b = std::min(a + span, model.size() - 1);
	// Half the steps tag on average, a quarter untag and a quarter delete.
	int kind = rng() % 4;
	if (kind < 3) {
	    ZqTextIndex ia = At(a), ib = At(b);
	    bool add = kind != 2;
	    ZqBTreeTagRange(&ia, &ib, t, add);
	    for (std::size_t p = a; p < b; p++) {
		tagged[p] = add;
	    }
	} else {
	    // Keeps the last two newlines out of the deletion, so the model never gets shorter than an
	    // empty tree. If nothing is left to delete, the step is skipped.
	    b = std::min(b, model.size() - 2);
	    if (a >= b) {
		continue;
	    }
	    ZqTextIndex ia = At(a), ib = At(b);
	    ZqBTreeDeleteRange(tree, &ia, &ib);
	    model.erase(a, b - a);
	    tagged.erase(tagged.begin() + a, tagged.begin() + b);
	}
	// A failed ASSERT in a helper only leaves the helper; this wrapper makes it end the test.
	ASSERT_NO_FATAL_FAILURE(CheckAgainstModel(t)) << "step " << step;
    }
}

/*
 * Character segments under a small cap: a model string, random edits,
 * marks and tags, and after each step the text, the B-tree check (run by
 * every change) and the segment bounds.
 */
class TextSegmentCap : public TextBTree {
protected:
    void SetUp() override
    {
	savedCap = zqTextCharSegCap;
	// Set before the base class builds the tree, so that the cap holds from the first segment. At
	// 7 bytes, short strings already need splitting, and characters of several bytes often meet
	// the limit.
	zqTextCharSegCap = 7;
	TextBTree::SetUp();
    }

    void TearDown() override
    {
	// The tree is taken down while its own cap is still in force; the saved value comes back
	// afterwards.
	TextBTree::TearDown();
	zqTextCharSegCap = savedCap;
    }

    /* No segment past the cap, none starting inside a character, none mergeable. */
    void CheckSegments()
    {
	for (ZqTextLine *l = ZqBTreeFindLine(tree, nullptr, 0); l; l = ZqBTreeNextLine(nullptr, l)) {
	    const ZqTextSegment *prev = nullptr;
	    for (const ZqTextSegment *s = l->segPtr; s; prev = s, s = s->nextPtr) {
		if (s->typePtr != &zqTextCharType) {
		    continue;
		}
		ASSERT_LE(s->size, zqTextCharSegCap);
		// Bytes of the form 10xxxxxx continue a UTF-8 character, so none may be a segment's first
		// byte.
		ASSERT_NE(static_cast<unsigned char>(ZqSegChars(s)[0]) & 0xC0, 0x80);
		// The previous segment is of any type, so a mark or toggle between two short pieces
		// excuses them from being merged.
		if (prev && prev->typePtr == &zqTextCharType) {
		    ASSERT_GT(prev->size + s->size, zqTextCharSegCap);
		}
	    }
	}
    }

    /* The line and byte of a flat offset of the model. */
    ZqTextIndex At(std::size_t flat)
    {
	Tcl_Size line = 0;
	std::size_t lineStart = 0;
	for (std::size_t i = 0; i < flat; i++) {
	    if (model[i] == '\n') {
		line++;
		lineStart = i + 1;
	    }
	}
	return Index(line, static_cast<Tcl_Size>(flat - lineStart));
    }

    /* A random character boundary of the model before its final newline. */
    std::size_t Boundary(std::mt19937 &rng)
    {
	// The highest start is the newline before the final one. Continuation bytes are then stepped
	// back over to the start of their character.
	std::size_t p = rng() % (model.size() - 1);
	while (p > 0 && (static_cast<unsigned char>(model[p]) & 0xC0) == 0x80) {
	    p--;
	}
	return p;
    }

    // A mark's line is searched for afresh by comparing pointers, since edits that split or join
    // lines can move it to another one.
    ZqTextLine *LineHolding(const ZqTextSegment *segPtr)
    {
	for (ZqTextLine *l = ZqBTreeFindLine(tree, nullptr, 0); l; l = ZqBTreeNextLine(nullptr, l)) {
	    for (const ZqTextSegment *s = l->segPtr; s; s = s->nextPtr) {
		if (s == segPtr) {
		    return l;
		}
	    }
	}
	return nullptr;
    }

    /* Sets a mark of random gravity at the index and keeps it in marks. */
    void AddMark(std::mt19937 &rng, ZqTextIndex *at)
    {
	// The tree owns the mark while it is in the text. The copy of the pointer in marks stays valid
	// because deletions leave marks alone.
	auto *m = ZqTextAllocSegment(rng() % 2 ? &kLeftMark : &kRightMark, 0, sizeof(ZqTextMarkSeg));
	ZqBTreeAddSegment(m, at);
	marks.push_back(m);
    }

    /* Takes one of the marks set, at random, out of the text. */
    void RemoveMark(std::mt19937 &rng)
    {
	if (marks.empty()) {
	    return;
	}
	std::size_t k = rng() % marks.size();
	// Once removed, the mark is no longer the tree's to free, so it is freed here. Marks never
	// removed go with the tree.
	ZqBTreeRemoveSegment(marks[k], LineHolding(marks[k]));
	Tcl_Free(marks[k]);
	marks.erase(marks.begin() + static_cast<std::ptrdiff_t>(k));
    }

    Tcl_Size savedCap = 0;
    std::string model;
    std::vector<ZqTextSegment *> marks;
};

TEST_F(TextSegmentCap, PieceLengthsEndBeforeACharacter)
{
    // A piece is the longest beginning within the cap that ends between characters. With cap 7,
    // four letters and a 4-byte emoji need 8 bytes, so the piece is 4. If not even one character
    // fits, it goes out whole, past the cap.
    struct Case {
	const char *text;
	Tcl_Size cap, expected;
    } cases[] = {
	    {"abcdefghij", 7, 7},
	    {"abcdef", 7, 6},
	    {"abcde\xC3\xA9xyz", 7, 7},			  /* é ends at byte 7 */
	    {"abcdef\xC3\xA9xy", 7, 6},			  /* é would straddle */
	    {"abcd\xF0\x9F\x98\x80xyz", 7, 4},		  /* a 4-byte emoji */
	    {"\xF0\x9F\x98\x80xyz", 2, 4},		  /* one character past a tiny cap */
	    {"a\x80\x80\x80\x80\x80\x80\x80\x80z", 3, 9}, /* no boundary near: kept together */
    };
    for (const Case &c : cases) {
	zqTextCharSegCap = c.cap;
	EXPECT_EQ(ZqTextCharPieceLength(c.text, static_cast<Tcl_Size>(std::strlen(c.text))),
		c.expected)
		<< c.text << " cap " << c.cap;
    }
    // Back to the fixture's cap, which the tree was built with.
    zqTextCharSegCap = 7;
}

TEST_F(TextSegmentCap, RandomEditsKeepTextAndBounds)
{
    ZqTextTag *t = MakeTag("t");
    // Mixes characters of one to four bytes with a newline and a run of 17 bytes, longer than two
    // segments can hold.
    const char *pieces[] = {"ab", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", " ", "xyz\n", "long run of text "};
    std::mt19937 rng(11);
    std::string start;
    for (int i = 0; i < 60; i++) {
	start += pieces[rng() % 7];
    }
    Insert(0, 0, start.c_str());
    model = start + "\n\n";
    ASSERT_NO_FATAL_FAILURE(CheckSegments());
    for (int step = 0; step < 400; step++) {
	// Both ends lie on character boundaries, so no edit cuts a character. Neither goes past the
	// newline before the final one, so a deletion up to b leaves the last two newlines alone.
	std::size_t a = Boundary(rng), b = Boundary(rng);
	if (a > b) {
	    std::swap(a, b);
	}
	ZqTextIndex ia = At(a), ib = At(b);
	switch (rng() % 5) {
	case 0: {
	    std::string text = std::string(pieces[rng() % 7]) + pieces[rng() % 7] + pieces[rng() % 7];
	    ZqBTreeInsertText(tree, &ia, text.c_str());
	    model.insert(a, text);
	    break;
	}
	case 1:
	    ZqBTreeDeleteRange(tree, &ia, &ib);
	    model.erase(a, b - a);
	    break;
	case 2:
	    ZqBTreeTagRange(&ia, &ib, t, static_cast<int>(rng() % 2));
	    break;
	case 3:
	    AddMark(rng, &ia);
	    break;
	default:
	    RemoveMark(rng);
	}
	ZqBTreeCheck(tree);
	ASSERT_EQ(Text(), model) << "step " << step;
	ASSERT_NO_FATAL_FAILURE(CheckSegments()) << "step " << step;
    }
}

/*
 * A backward search for the tag's toggles between two random character
 * boundaries of the line (ends included as the search takes them) finds
 * those a walk over the whole line finds, nearest first.
 */
void CheckBackwardSearch(const ZqTextIndex &lineStart, ZqTextTag *tagPtr, std::mt19937 &rng)
{
    ZqTextLine *linePtr = lineStart.linePtr;
    std::vector<Tcl_Size> starts; /* character boundaries */
    std::vector<Tcl_Size> toggles;
    Tcl_Size offset = 0;
    for (ZqTextSegment *s = linePtr->segPtr; s; offset += s->size, s = s->nextPtr) {
	// Toggles and marks have size 0, so the recorded offset is that of the character after them.
	if ((s->typePtr == &zqTextToggleOnType || s->typePtr == &zqTextToggleOffType)
		&& s->body.toggle.tagPtr == tagPtr) {
	    toggles.push_back(offset);
	}
	for (Tcl_Size i = 0; i < s->size; i++) {
	    // Only the first byte of each character qualifies, as a search position inside a character
	    // would not be a place an index should name.
	    if (s->typePtr != &zqTextCharType || (ZqSegChars(s)[i] & 0xC0) != 0x80) {
		starts.push_back(offset + i);
	    }
	}
    }
    Tcl_Size a = starts[rng() % starts.size()], b = starts[rng() % starts.size()];
    if (a > b) {
	std::swap(a, b);
    }
    std::vector<Tcl_Size> expected;
    for (auto it = toggles.rbegin(); it != toggles.rend(); ++it) {
	// A toggle at a is found and one at b is not, the mirror image of the forward search.
	if (*it >= a && *it < b) {
	    expected.push_back(*it);
	}
    }
    ZqTextIndex ia = lineStart, ib = lineStart;
    ia.byteIndex = a;
    ib.byteIndex = b;
    ZqTextTagSearch search;
    ZqBTreeStartTagSearchBack(&ib, &ia, tagPtr, &search);
    std::vector<Tcl_Size> found;
    while (ZqBTreePrevTag(&search)) {
	ASSERT_EQ(search.curIndex.linePtr, linePtr);
	found.push_back(search.curIndex.byteIndex);
    }
    ASSERT_EQ(found, expected) << "back from " << b << " to " << a;
}

/*
 * One line of hundreds of segments, edited at random: the B-tree check
 * (run by every change) compares the line's segment map with its
 * segments, and the lookups that start from the map find what a walk
 * from the line's start finds.
 */
TEST_F(TextSegmentCap, LongLineMapFollowsEveryEdit)
{
    ZqTextTag *tags[2] = {MakeTag("a"), MakeTag("b")};
    std::mt19937 rng(5);
    std::string start;
    for (int i = 0; i < 400; i++) {
	// The literal is split because a hex escape takes in all hex digits that follow: c and d would
	// become part of it.
	start += "ab\xC3\xA9"
		 "cd";
    }
    Insert(0, 0, start.c_str());
    model = start + "\n\n";
    // The pointer stays good for the whole test, because no edit below inserts a newline or
    // deletes the one that ends this line.
    ZqTextLine *linePtr = Index(0, 0).linePtr;
    // The 2400 bytes make at least 343 segments under the cap of 7, and a line that long must have
    // a map.
    ASSERT_NE(ZqTextSegMapOf(linePtr), nullptr);
    for (int step = 0; step < 600; step++) {
	/* Mostly near one place, as typing is, now and then anywhere. */
	std::size_t line = model.find('\n');
	// Six steps in seven fall within 40 bytes of the middle of the line and are held to its
	// newline; the seventh may fall anywhere. The loops below move both ends back to character
	// boundaries.
	std::size_t a = step % 7 == 0 ? Boundary(rng) : std::min<std::size_t>(line / 2 + rng() % 40, line);
	while (a > 0 && (static_cast<unsigned char>(model[a]) & 0xC0) == 0x80) {
	    a--;
	}
	std::size_t b = std::min(a + rng() % 30, line);
	while (b > a && (static_cast<unsigned char>(model[b]) & 0xC0) == 0x80) {
	    b--;
	}
	ZqTextIndex ia = At(a), ib = At(b);
	switch (rng() % 6) {
	case 0:
	case 1: {
	    const char *text = rng() % 2 ? "x" : "\xE4\xB8\xADyz";
	    ZqBTreeInsertText(tree, &ia, text);
	    model.insert(a, text);
	    break;
	}
	case 2:
	    ZqBTreeDeleteRange(tree, &ia, &ib);
	    model.erase(a, b - a);
	    break;
	case 3:
	    ZqBTreeTagRange(&ia, &ib, tags[rng() % 2], static_cast<int>(rng() % 2));
	    break;
	case 4:
	    AddMark(rng, &ia);
	    break;
	default:
	    RemoveMark(rng);
	}
	ASSERT_EQ(Text(), model) << "step " << step;
	ZqTextSegMapCheck(linePtr);
	/* The segment of a byte and the tags on it, against walks from the start. */
	Tcl_Size byte = static_cast<Tcl_Size>(rng() % model.find('\n'));
	Tcl_Size offset = 0, walked = byte;
	ZqTextSegment *s = linePtr->segPtr;
	bool on[2] = {false, false};
	// A segment of size 0 is passed even when nothing is left to walk, so toggles right at the
	// byte count for it, and the walk ends on the character segment that holds the byte.
	for (; walked >= s->size; s = s->nextPtr) {
	    walked -= s->size;
	    bool toggle = s->typePtr == &zqTextToggleOnType || s->typePtr == &zqTextToggleOffType;
	    for (int t = 0; t < 2; t++) {
		if (toggle && s->body.toggle.tagPtr == tags[t]) {
		    // The last toggle passed decides whether the tag is on.
		    on[t] = s->typePtr == &zqTextToggleOnType;
		}
	    }
	}
	ZqTextIndex at = Index(0, byte);
	// The lookup must give the same segment as the walk, and the same offset inside it.
	ASSERT_EQ(ZqTextIndexSegment(&at, &offset), s) << "step " << step;
	ASSERT_EQ(offset, walked);
	for (int t = 0; t < 2; t++) {
	    ASSERT_EQ(ZqBTreeIsTagged(&at, tags[t]) != 0, on[t]) << "step " << step;
	}
	ASSERT_NO_FATAL_FAILURE(CheckBackwardSearch(Index(0, 0), tags[0], rng)) << "step " << step;
    }
}

} // namespace
