/*
 * Text indices on a B-tree alone: the index grammar, the index arithmetic
 * with its four count types, the textindex value cache and named marks.
 */

#include <gtest/gtest.h>

#include "textwidget/text.h"
#include "textwidget/index_util.h"
#include "unit_support.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

/* The interpreter's error message and error code as "message | code". */
std::string ErrorText(Tcl_Interp *interp)
{
    // The dictionary is held by a reference of its own for the whole lookup, because code below is
    // only borrowed from it. The text is therefore built before options is released.
    Tcl_Obj *options = Tcl_GetReturnOptions(interp, TCL_ERROR);
    Tcl_IncrRefCount(options);
    Tcl_Obj *key = Tcl_NewStringObj("-errorcode", -1), *code = nullptr;
    Tcl_IncrRefCount(key);
    // code stays null when the dictionary has no -errorcode entry, and the text then ends right
    // after the bar.
    Tcl_DictObjGet(nullptr, options, key, &code);
    std::string text = std::string(Tcl_GetStringResult(interp)) + " | "
	    + (code ? Tcl_GetString(code) : "");
    Tcl_DecrRefCount(key);
    Tcl_DecrRefCount(options);
    return text;
}

/* A segment of size 1 that stands for an embedded image or window. */
int EmbeddedDelete(ZqTextSegment *segPtr, ZqTextLine *, int)
{
    // Frees the whole block that AddEmbedded took from Tcl_Alloc, since the tree owns the segment
    // once it has been added.
    Tcl_Free(segPtr);
    return 0;
}

// Only the name and the delete callback are filled in. A test that makes the tree need another
// callback for such a segment has to supply it here first.
const ZqSegType embeddedType = {
	"embedded", 0, nullptr, EmbeddedDelete, nullptr, nullptr, nullptr, nullptr};

/*
 * A shared text with one widget record that is not registered anywhere:
 * enough for the parser, the arithmetic and named marks.
 */
class TextIndexTest : public ::testing::Test {
protected:
    // The tables are set up before the tree is created, as the tree is handed the address of the
    // shared record. The widget's reference count starts at 1, the baseline for the tests that
    // watch it rise and fall. Its start and end lines stay null, so it shows the whole text until
    // a test narrows it.
    void SetUp() override
    {
	Tcl_InitHashTable(&shared.tagTable, TCL_STRING_KEYS);
	Tcl_InitHashTable(&shared.markTable, TCL_STRING_KEYS);
	Tcl_InitHashTable(&shared.windowTable, TCL_STRING_KEYS);
	Tcl_InitHashTable(&shared.imageTable, TCL_STRING_KEYS);
	shared.tree = ZqBTreeNew(&shared);
	shared.refCount = 1;
	text.sharedTextPtr = &shared;
	text.refCount = 1;
    }
    void TearDown() override
    {
	// The tree goes first, while the tags and marks that its segments refer to still exist. Mark
	// segments are owned by markTable and freed through it, so the marks in that table must come
	// from Tcl_Alloc. A mark with other storage has to be kept out of the table and taken out of
	// the tree beforehand.
	ZqBTreeFree(shared.tree);
	Tcl_HashSearch search;
	for (Tcl_HashEntry *h = Tcl_FirstHashEntry(&shared.markTable, &search);
		h; h = Tcl_NextHashEntry(&search)) {
	    Tcl_Free(Tcl_GetHashValue(h));
	}
	for (Tcl_HashEntry *h = Tcl_FirstHashEntry(&shared.tagTable, &search);
		h; h = Tcl_NextHashEntry(&search)) {
	    // Tags come from new in Tag(), so they go back through delete and not Tcl_Free. Only the
	    // values are released in these loops; the entries stay until the tables are deleted, which
	    // keeps the running search valid.
	    delete static_cast<ZqTextTag *>(Tcl_GetHashValue(h));
	}
	Tcl_DeleteHashTable(&shared.tagTable);
	Tcl_DeleteHashTable(&shared.markTable);
	Tcl_DeleteHashTable(&shared.windowTable);
	Tcl_DeleteHashTable(&shared.imageTable);
    }

    // Builds a position from a line and a byte offset that both count from 0, measured from the
    // start of the shared text and not of a widget. Printed lines count from 1 and printed offsets
    // are characters: At(1, 4) in "ab", e-acute, "cd" prints as "2.3", because e-acute takes two
    // bytes. Out-of-range input is moved into the text rather than refused.
    ZqTextIndex At(Tcl_Size line, Tcl_Size byte)
    {
	ZqTextIndex index{};
	ZqTextMakeByteIndex(shared.tree, nullptr, line, byte, &index);
	return index;
    }
    void Insert(Tcl_Size line, Tcl_Size byte, const char *chars)
    {
	ZqTextIndex index = At(line, byte);
	// The tests edit the tree directly, so the epoch is raised by hand here. It tells a cached
	// textindex value that it was worked out for an earlier state of the text.
	shared.stateEpoch++;
	ZqBTreeInsertText(shared.tree, &index, chars);
    }
    // Both ends are taken by value because the tree is given pointers to them, and callers pass
    // the temporary results of At().
    void Delete(ZqTextIndex from, ZqTextIndex to)
    {
	shared.stateEpoch++;
	ZqBTreeDeleteRange(shared.tree, &from, &to);
    }
    /*
     * An embedded segment; a size above 1 stands for that many embedded
     * positions in a row, so that offsets past 32 bits can be tested
     * without gigabytes of text.
     */
    void AddEmbedded(Tcl_Size line, Tcl_Size byte, Tcl_Size size = 1)
    {
	ZqTextSegment *segPtr = static_cast<ZqTextSegment *>(
		Tcl_Alloc(ZqSegAllocSize(sizeof(ZqTextEmbImage))));
	// Tcl_Alloc does not clear memory, so the links and body of the segment are zeroed before the
	// type and size are set.
	memset(segPtr, 0, ZqSegAllocSize(sizeof(ZqTextEmbImage)));
	segPtr->typePtr = &embeddedType;
	segPtr->size = size;
	ZqTextIndex index = At(line, byte);
	ZqBTreeAddSegment(segPtr, &index);
    }
    // Makes a tag without going through a widget command. Priorities follow the order of creation,
    // so a tag made later wins over an earlier one. The name must be new within the test, since
    // the record is stored as the entry's value. The name pointer refers to the key inside the
    // table and is good only while the entry exists.
    ZqTextTag *Tag(const char *name, int elide = -1)
    {
	int isNew;
	Tcl_HashEntry *h = Tcl_CreateHashEntry(&shared.tagTable, name, &isNew);
	ZqTextTag *tag = new ZqTextTag{};
	tag->name = static_cast<const char *>(
		Tcl_GetHashKey(&shared.tagTable, h));
	tag->priority = shared.numTags++;
	tag->elide = elide;
	// In these fields -1 stands for an option the tag leaves unset, which for elide differs from
	// both 0 (show) and 1 (hide). The zeroes from the initializer would count as real settings.
	tag->relief = tag->justify = tag->overstrike = tag->tabStyle = -1;
	tag->underline = tag->wrapMode = -1;
	Tcl_SetHashValue(h, tag);
	return tag;
    }
    void TagRange(ZqTextTag *tag, ZqTextIndex from, ZqTextIndex to)
    {
	// The final 1 adds the tag rather than removing it. The range is half open: 6 to 11 on the
	// first line covers "world", and the tag's last index is 1.11.
	ZqBTreeTagRange(&from, &to, tag, 1);
    }
    // Without a widget the line number counts from the start of the shared text; with one it
    // counts from the widget's start line. The same position can thus print as "5.0" and "1.0".
    std::string Print(const ZqTextIndex &index, const ZqText *widget = nullptr)
    {
	char buffer[30];
	ZqTextPrintIndex(widget, &index, buffer);
	return buffer;
    }
    /* The text form of a parsed index, or the message and error code. */
    std::string Parse(const char *string, ZqText *widget)
    {
	Tcl_Interp *interp = ZqUnitInterp();
	ZqTextIndex index{};
	if (ParseTextIndex(interp, &shared, widget, string, &index, nullptr)
		!= TCL_OK) {
	    return ErrorText(interp);
	}
	// Printed for the same widget that parsed it, so input and output use the same line numbering.
	return Print(index, widget);
    }
    std::string Parse(const char *string) { return Parse(string, &text); }

    // Value initialization zeroes both records, so whatever SetUp does not assign starts as null
    // or 0.
    ZqSharedText shared{};
    ZqText text{};
};

// The error for an unparsable index quotes the whole string, not just the part where parsing
// stopped.
std::string Bad(const char *string)
{
    return std::string("bad text index \"") + string
	    + "\" | ZQ TEXT BAD_INDEX";
}

/* "hello world foo", "ab" e-acute "cd", "", "last line"; end is 5.0. */
class TextGrammarTest : public TextIndexTest {
protected:
    void SetUp() override
    {
	TextIndexTest::SetUp();
	// The literal is split after \xa9 because a hex escape takes in as many hex digits as follow,
	// and "cd" are hex digits. The second line has 5 characters in 6 bytes, which lets the tests
	// tell character offsets from byte offsets.
	Insert(0, 0, "hello world foo\nab\xc3\xa9"
		     "cd\n\nlast line");
    }
};

TEST_F(TextGrammarTest, LineCharAndEndBases)
{
    // An offset past the line stops at its newline, so 1.99 gives 1.15. A line before the first
    // gives the very start and drops the offset, so 0.5 gives 1.0 and not 1.5. Lines after the
    // last give the end position, 5.0.
    const std::vector<std::pair<const char *, const char *>> cases = {
	    {"1.0", "1.0"},
	    {"1.3", "1.3"},
	    {"1.end", "1.15"},
	    {"1.99", "1.15"},
	    {"0.5", "1.0"},
	    {"-3.2", "1.0"},
	    {"2.-1", "2.0"},
	    {"2.3", "2.3"},
	    {"99.0", "5.0"},
	    {"5.4", "5.0"},
	    {"end", "5.0"},
	    {"e", "5.0"},
	    {"en", "5.0"},
	    {"0x2.1", "2.1"},
	    {"3.0", "3.0"},
	    {"3.4", "3.0"},
    };
    for (const auto &[string, expected] : cases) {
	EXPECT_EQ(Parse(string), expected) << string;
	// A widget without start and end lines must read these forms just as the bare shared text
	// does.
	EXPECT_EQ(Parse(string, nullptr), expected) << string;
    }
}

TEST_F(TextGrammarTest, LineNumbersWithALeadingZeroAreOctal)
{
    Insert(0, 0, "1\n2\n3\n4\n5\n6\n7\n8\n9\n");
    EXPECT_EQ(Parse("010.0"), "8.0");
    EXPECT_EQ(Parse("10.0"), "10.0");
}

TEST_F(TextGrammarTest, CountModifiers)
{
    // A newline counts as one character: 1.0 + 0x10 c passes 15 characters and the newline to
    // reach 2.0. In the line cases, 2.4 is byte 5, hence 1.5 one line up. 1.3 moved down lands on
    // byte 3, inside e-acute, and goes on to the next boundary, 2.3. 1.9 moved down lies past the
    // shorter line and stops at 2.5.
    const std::vector<std::pair<const char *, const char *>> cases = {
	    {"1.0 + 5 chars", "1.5"},
	    {"1.0+5c", "1.5"},
	    {"1.0 +5 chars -2c", "1.3"},
	    {"1.0+5ch", "1.5"},
	    {"end - 1 c", "4.9"},
	    {"end+1c", "5.0"},
	    {"1.0 - 1c", "1.0"},
	    {"2.3 - 1 char", "2.2"},
	    {"1.14 + 2c", "2.0"},
	    {"2.0-1c", "1.15"},
	    {"1.0 + 2 any chars", "1.2"},
	    {"1.0+2anyc", "1.2"},
	    {"1.0 + 2 a c", "1.2"},
	    {"1.0 + 2 display chars", "1.2"},
	    {"1.0 + 3 displayi", "1.3"},
	    {"1.0 +1 indices", "1.1"},
	    {"1.0+-2c", "1.0"},
	    {"1.5 - -2c", "1.7"},
	    {"1.0 + 0x10 c", "2.0"},
	    /* lines keep the byte offset, not the character offset */
	    {"2.4 - 1 lines", "1.5"},
	    {"1.2 +1 lines", "2.2"},
	    {"1.3+1l", "2.3"},
	    {"4.3 + 5 lines", "5.0"},
	    {"2.0 -5 lines", "1.0"},
	    {"1.9 + 1 lines", "2.5"},
    };
    for (const auto &[string, expected] : cases) {
	EXPECT_EQ(Parse(string), expected) << string;
    }
}

TEST_F(TextGrammarTest, WordModifiers)
{
    // Modifiers may be shortened as long as they stay unambiguous. Without a count "lines" means
    // linestart, although after a count it is a unit. A space is a word of its own, so 1.5 wordend
    // gives 1.6, and e-acute belongs to the word around it, so 2.1 wordend gives 2.5. Modifiers
    // apply from left to right.
    const std::vector<std::pair<const char *, const char *>> cases = {
	    {"1.5 lineend", "1.15"},
	    {"1.5 linee", "1.15"},
	    {"1.5 lines", "1.0"},
	    {"1.5 linestart", "1.0"},
	    {"1.7 wordstart", "1.6"},
	    {"1.7 wordend", "1.11"},
	    {"1.5 wordend", "1.6"},
	    {"1.5 wordstart", "1.5"},
	    {"1.7 words", "1.6"},
	    {"1.7 worde", "1.11"},
	    {"1.0 wordstart", "1.0"},
	    {"2.1 wordend", "2.5"},
	    {"2.3 wordstart", "2.0"},
	    {"1.7 wordend -1c", "1.10"},
	    {"1.7 wordend+1c", "1.12"},
	    {"1.7 lineend linestart", "1.0"},
	    {"1.7 any lineend", "1.15"},
	    {"1.7 displaywordstart", "1.6"},
	    {"end wordend", "5.0"},
    };
    for (const auto &[string, expected] : cases) {
	EXPECT_EQ(Parse(string), expected) << string;
    }
}

TEST_F(TextGrammarTest, MalformedIndicesAreBad)
{
    // "line" fails because it could be lineend or linestart. "any" after a count fails because it
    // needs a unit behind it. Trailing letters after a complete keyword, as in "lineendx" or
    // "charsx", spoil the whole index instead of being ignored.
    const char *cases[] = {
	    "",
	    "ends",
	    "foo",
	    "1",
	    "1.",
	    "1.x",
	    "1 .0",
	    "@",
	    "@1",
	    "@,1",
	    "@1,",
	    "1.0 +",
	    "1.0 + 3",
	    "1.0 +3 bogus",
	    "1.0 +x c",
	    "1.0 +3 anybogus",
	    "1.0 + 3 any",
	    "1.0 bogus",
	    "1.0 line",
	    "1.0 lineendx",
	    "1.0 wordstarts",
	    "1.0 alpha lineend",
	    "1.0 *",
	    "nosuchtag.first",
	    "1.0 + 3 dx",
	    "1.0 + 3 charsx",
    };
    for (const char *string : cases) {
	EXPECT_EQ(Parse(string), Bad(string)) << string;
    }
}

TEST_F(TextGrammarTest, TagBoundaries)
{
    ZqTextTag *word = Tag("word");
    TagRange(word, At(0, 6), At(0, 11));
    Tag("unused");
    // A tag name may itself contain a dot, so the name in "a.b.last" has to reach up to the last
    // dot and not the first.
    ZqTextTag *dotted = Tag("a.b");
    TagRange(dotted, At(1, 0), At(1, 2));
    EXPECT_EQ(Parse("word.first"), "1.6");
    EXPECT_EQ(Parse("word.last"), "1.11");
    EXPECT_EQ(Parse("word.first +1c"), "1.7");
    EXPECT_EQ(Parse("word.first+1c"), "1.7");
    EXPECT_EQ(Parse("word.firstx"), Bad("word.firstx"));
    EXPECT_EQ(Parse("a.b.last"), "2.2");
    EXPECT_EQ(Parse("word.first", nullptr), "1.6");
    // A tag that exists but covers nothing gets a lookup error of its own. An unknown tag, as in
    // "nosuchtag.first" above, is an ordinary bad index.
    EXPECT_EQ(Parse("unused.first"),
	    "text doesn't contain any characters tagged with \"unused\""
	    " | ZQ LOOKUP TEXT_INDEX unused");
}

TEST_F(TextGrammarTest, TagStillOnAtTheWidgetsEndEndsThere)
{
    ZqTextTag *all = Tag("all");
    TagRange(all, At(0, 0), At(3, 9));
    ZqTextTag *tail = Tag("tail");
    TagRange(tail, At(1, 2), At(3, 4));
    // The widget now shows only the second line of the text, and the start of the empty third line
    // is its end position. The tag "all" begins before that range and both tags run past it, so
    // their boundaries are drawn in to 1.0 and 2.0, while the start of "tail" lies inside and
    // stays at 1.2.
    text.start = ZqBTreeFindLine(shared.tree, nullptr, 1);
    text.end = ZqBTreeFindLine(shared.tree, nullptr, 2);
    EXPECT_EQ(Parse("all.first"), "1.0");
    EXPECT_EQ(Parse("all.last"), "2.0");
    EXPECT_EQ(Parse("tail.first"), "1.2");
    EXPECT_EQ(Parse("tail.last"), "2.0");
}

TEST_F(TextGrammarTest, NamedMarks)
{
    ZqTextIndex index = At(0, 6);
    ZqTextSetMark(&text, "m", &index);
    ZqTextSetMark(&text, "e", &index);
    index = At(1, 1);
    ZqTextSetMark(&text, "x.first", &index);
    ZqTextTag *x = Tag("x");
    TagRange(x, At(0, 0), At(0, 2));
    EXPECT_EQ(Parse("m"), "1.6");
    EXPECT_EQ(Parse("m + 2c"), "1.8");
    EXPECT_EQ(Parse("m wordend"), "1.11");
    // A mark's exact name comes before the abbreviations of "end". The longer "en" is no mark, so
    // it still means the end.
    EXPECT_EQ(Parse("e"), "1.6");
    EXPECT_EQ(Parse("en"), "5.0");
    // The mark named "x.first" also wins over the first character of tag x, which would give 1.0.
    EXPECT_EQ(Parse("x.first"), "2.1");
    // Named marks belong to a widget, so without one the name cannot be resolved.
    EXPECT_EQ(Parse("m", nullptr), Bad("m"));
}

TEST_F(TextGrammarTest, PeerLinesCountFromItsStartLine)
{
    text.start = ZqBTreeFindLine(shared.tree, nullptr, 1);
    text.end = ZqBTreeFindLine(shared.tree, nullptr, 3);
    const std::vector<std::pair<const char *, const char *>> cases = {
	    {"1.0", "1.0"},
	    {"0.3", "1.0"},
	    {"2.0", "2.0"},
	    {"3.0", "3.0"},
	    {"3.2", "3.0"},
	    {"9.0", "3.0"},
	    {"end", "3.0"},
	    {"1.0 - 1c", "1.0"},
	    {"2.0 + 3c", "3.0"},
	    {"end + 1 lines", "3.0"},
    };
    for (const auto &[string, expected] : cases) {
	EXPECT_EQ(Parse(string), expected) << string;
    }
    ZqTextIndex index = At(0, 3);
    ZqTextSetMark(&text, "before", &index);
    // A mark outside the widget's lines is an error and is not moved to the nearest visible
    // position, unlike a line number out of range.
    EXPECT_EQ(Parse("before"), Bad("before"));
}

TEST_F(TextGrammarTest, LineCharAndEndValuesAreCachedUntilTheTextChanges)
{
    ZqTextIndex index = At(0, 6);
    ZqTextSetMark(&text, "m", &index);
    Tcl_Obj *numeric = Tcl_NewStringObj("1.3", -1);
    Tcl_Obj *mark = Tcl_NewStringObj("m", -1);
    Tcl_IncrRefCount(numeric);
    Tcl_IncrRefCount(mark);

    const ZqTextIndex *cached = ZqTextIndexFromObj(nullptr, &text, numeric);
    ASSERT_NE(cached, nullptr);
    // A cached value records the widget it was worked out for and holds a reference to it, which
    // takes the count from 1 to 2. Getting the same pointer from a second call shows that the
    // stored record was used.
    EXPECT_EQ(cached->textPtr, &text);
    EXPECT_EQ(text.refCount, 2);
    EXPECT_EQ(ZqTextIndexFromObj(nullptr, &text, numeric), cached);

    Insert(0, 0, "xy");
    // Insert raised the epoch, so the value has to be worked out anew. The old cached pointer is
    // not used again after this call.
    const ZqTextIndex *again = ZqTextIndexFromObj(nullptr, &text, numeric);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Print(*again), "1.3");
    EXPECT_EQ(again->byteIndex, 3);

    const ZqTextIndex *byMark = ZqTextIndexFromObj(nullptr, &text, mark);
    ASSERT_NE(byMark, nullptr);
    // An index that depends on a mark is not tied to the widget in the cache, because a mark can
    // move without a change to the text. The second lookup below has to find the new place, 2.1.
    EXPECT_EQ(byMark->textPtr, nullptr);
    index = At(1, 1);
    ZqTextSetMark(&text, "m", &index);
    byMark = ZqTextIndexFromObj(nullptr, &text, mark);
    ASSERT_NE(byMark, nullptr);
    EXPECT_EQ(Print(*byMark), "2.1");

    Tcl_Obj *copy = Tcl_DuplicateObj(numeric);
    // The copy of a cached value takes its own reference to the widget. The numeric value holds
    // one and the test's baseline is one, which makes 3; releasing both values must bring the
    // count back to 1.
    EXPECT_EQ(text.refCount, 3);
    Tcl_DecrRefCount(copy);
    Tcl_DecrRefCount(numeric);
    Tcl_DecrRefCount(mark);
    EXPECT_EQ(text.refCount, 1);
}

TEST_F(TextIndexTest, NewIndexValueCarriesTheTextForm)
{
    Insert(0, 0, "abc\ndef");
    ZqTextIndex index = At(1, 2);
    Tcl_Obj *obj = ZqTextNewIndexObj(&text, &index);
    Tcl_IncrRefCount(obj);
    EXPECT_STREQ(Tcl_GetString(obj), "2.2");
    EXPECT_EQ(ZqTextIndexFromObj(nullptr, &text, obj)->byteIndex, 2);
    Tcl_DecrRefCount(obj);
    // Releasing the value must also give back whatever reference it took on the widget.
    EXPECT_EQ(text.refCount, 1);
}

/* --- Arithmetic ---------------------------------------------------------- */

TEST_F(TextIndexTest, MakeByteIndexMovesToACharacterBoundary)
{
    Insert(0, 0, "\xc3\xa9xyz\nab");
    ZqTextIndex index{};
    const std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>>
	    cases = {
		    {{0, 1}, {0, 2}},
		    {{0, 2}, {0, 2}},
		    {{0, -4}, {0, 0}},
		    {{0, 100}, {0, 5}},
		    {{-1, 3}, {0, 0}},
		    {{1, 1}, {1, 1}},
		    {{7, 3}, {2, 0}},
	    };
    for (const auto &[in, out] : cases) {
	ZqTextMakeByteIndex(shared.tree, nullptr, in.first, in.second, &index);
	EXPECT_EQ(ZqBTreeLinesTo(nullptr, index.linePtr), out.first);
	EXPECT_EQ(index.byteIndex, out.second) << in.first << "," << in.second;
    }
}

TEST_F(TextIndexTest, ByteMovesStopAtTheEnds)
{
    Insert(0, 0, "abc\nde");
    ZqTextIndex index = At(1, 1), moved{};
    // The result is 1 when a forward move was cut short at the end. Two bytes from 2.1 pass the
    // "e" and the newline and reach the end exactly, so the result is still 0.
    EXPECT_EQ(ZqTextIndexForwBytes(nullptr, &index, 2, &moved), 0);
    EXPECT_EQ(Print(moved), "3.0");
    EXPECT_EQ(ZqTextIndexForwBytes(nullptr, &index, 50, &moved), 1);
    EXPECT_EQ(Print(moved), "3.0");
    EXPECT_EQ(ZqTextIndexForwBytes(nullptr, &index, -3, &moved), 0);
    EXPECT_EQ(Print(moved), "1.2");
    // A negative forward count moves back, but the result stays 0 even when the move is cut short
    // at the start. Only the direct backward call below reports 1 for that.
    EXPECT_EQ(ZqTextIndexForwBytes(nullptr, &index, -40, &moved), 0);
    EXPECT_EQ(Print(moved), "1.0");
    EXPECT_EQ(ZqTextIndexBackBytes(nullptr, &index, 40, &moved), 1);
    EXPECT_EQ(Print(moved), "1.0");
    EXPECT_EQ(ZqTextIndexBackBytes(nullptr, &index, 2, &moved), 0);
    EXPECT_EQ(Print(moved), "1.3");
    EXPECT_EQ(ZqTextIndexBackBytes(nullptr, &index, -1, &moved), 0);
    EXPECT_EQ(Print(moved), "2.2");
    /* the same record may be source and destination */
    EXPECT_EQ(ZqTextIndexForwBytes(nullptr, &index, 1, &index), 0);
    EXPECT_EQ(Print(index), "2.2");
}

TEST_F(TextIndexTest, CharMovesStopAtTheTextsAndThePeersEnds)
{
    Insert(0, 0, "a\nb\nc\nd\n");
    ZqTextIndex index = At(0, 0), moved{};
    ZqTextIndexForwChars(nullptr, &index, 100, &moved, ZQ_COUNT_INDICES);
    // The inserted text ends in a newline, so an empty fifth line follows "d" and the end is 6.0.
    EXPECT_EQ(Print(moved), "6.0");
    ZqTextIndexBackChars(nullptr, &index, 3, &moved, ZQ_COUNT_INDICES);
    EXPECT_EQ(Print(moved), "1.0");
    ZqTextIndexForwChars(nullptr, &index, -3, &moved, ZQ_COUNT_INDICES);
    EXPECT_EQ(Print(moved), "1.0");
    ZqTextIndex end = At(4, 0);
    ZqTextIndexBackChars(nullptr, &end, 3, &moved, ZQ_COUNT_INDICES);
    EXPECT_EQ(Print(moved), "3.1");

    text.start = ZqBTreeFindLine(shared.tree, nullptr, 1);
    text.end = ZqBTreeFindLine(shared.tree, nullptr, 3);
    index = At(1, 0);
    ZqTextIndexForwChars(&text, &index, 100, &moved, ZQ_COUNT_INDICES);
    // The forward result is clamped to the widget before it is checked, while the backward move
    // below is expected to stop at the widget's start without that step.
    ZqTextIndexClamp(&text, &moved, 0);
    EXPECT_EQ(Print(moved, &text), "3.0");
    index = At(2, 1);
    ZqTextIndexBackChars(&text, &index, 100, &moved, ZQ_COUNT_INDICES);
    EXPECT_EQ(Print(moved, &text), "1.0");
    EXPECT_EQ(Print(moved), "2.0");
}

TEST_F(TextIndexTest, CountTypesAndEmbeddedSegments)
{
    Insert(0, 0, "ab\xc3\xa9"
		 "cd\n");
    AddEmbedded(0, 2); /* a b [img] e-acute c d */
    ZqTextIndex start = At(0, 0), moved{};
    struct Case {
	int type;
	int count;
	const char *expected;
    };
    // Chars pass over the embedded segment without counting it, whereas indices count it as one.
    // Two chars from the start pass a and b and then step over the segment to 1.3; two indices
    // stop on the segment at 1.2. Nothing is elided here, so the display types agree with their
    // plain forms.
    const Case forward[] = {
	    {ZQ_COUNT_CHARS, 2, "1.3"},
	    {ZQ_COUNT_INDICES, 2, "1.2"},
	    {ZQ_COUNT_CHARS, 3, "1.4"},
	    {ZQ_COUNT_INDICES, 3, "1.3"},
	    {ZQ_COUNT_DISPLAY_CHARS, 3, "1.4"},
	    {ZQ_COUNT_DISPLAY_INDICES, 4, "1.4"},
    };
    for (const Case &c : forward) {
	ZqTextIndexForwChars(&text, &start, c.count, &moved, c.type);
	EXPECT_EQ(Print(moved), c.expected) << c.type << " " << c.count;
    }
    ZqTextIndex last = At(0, 6); /* the d */
    // Going back from 1.5, three chars are c, e-acute and b, giving 1.1. Three indices are c,
    // e-acute and the segment, giving 1.2.
    const Case backward[] = {
	    {ZQ_COUNT_CHARS, 2, "1.3"},
	    {ZQ_COUNT_INDICES, 2, "1.3"},
	    {ZQ_COUNT_CHARS, 3, "1.1"},
	    {ZQ_COUNT_INDICES, 3, "1.2"},
    };
    for (const Case &c : backward) {
	ZqTextIndexBackChars(nullptr, &last, c.count, &moved, c.type);
	EXPECT_EQ(Print(moved), c.expected) << c.type << " " << c.count;
    }
    ZqTextIndex end = At(0, 7);
    // Up to the newline there are 5 characters, 6 with the segment, and 7 bytes because e-acute
    // takes two. The byte distance is the same in either order of its arguments.
    EXPECT_EQ(ZqTextIndexCountChars(nullptr, &start, &end, ZQ_COUNT_CHARS), 5);
    EXPECT_EQ(ZqTextIndexCountChars(nullptr, &start, &end, ZQ_COUNT_INDICES), 6);
    EXPECT_EQ(ZqTextIndexByteDistance(nullptr, &start, &end), 7);
    EXPECT_EQ(ZqTextIndexByteDistance(nullptr, &end, &start), 7);
}

/*
 * The fast character counting and skipping agree with Tcl's own UTF-8
 * walk on ASCII runs of every length, multi-byte characters and
 * malformed bytes (stray continuation bytes, cut-off sequences).
 */
TEST(TextUtfRuns, CountingAndSkippingAgreeWithTcl)
{
    // Pieces are joined at random, so a cut-off lead byte can meet a continuation byte and form a
    // valid character, such as \xc3 followed by \x80. The last piece is the two-byte form Tcl uses
    // for a null character, which keeps real zero bytes out of the string.
    const char *pieces[] = {"a", "abcdefgh", "abcdefghijklmnopq", "\xc3\xa9", "\xe2\x82\xac",
	    "\xf0\x9f\x98\x80", "\x80", "\xbf\xbf", "\xe2\x82", "\xc3", "\n", "\xc0\x80"};
    // A fixed seed makes a failure repeatable. The arithmetic is unsigned, so overflow wraps in a
    // defined way, and the shift drops the low bits, which vary least in this kind of generator.
    unsigned seed = 12345;
    for (int round = 0; round < 2000; round++) {
	std::string text;
	int n = 1 + static_cast<int>((seed = seed * 1103515245 + 12345) >> 16) % 12;
	for (int k = 0; k < n; k++) {
	    seed = seed * 1103515245 + 12345;
	    text += pieces[(seed >> 16) % (sizeof(pieces) / sizeof(pieces[0]))];
	}
	Tcl_Size size = static_cast<Tcl_Size>(text.size());
	EXPECT_EQ(ZqTextCountUtfChars(text.c_str(), size), Tcl_NumUtfChars(text.c_str(), size))
		<< text;
	// A string has no more characters than bytes, so going up to size + 1 covers stopping at the
	// start, inside and at the end, as well as asking for more than there is.
	for (Tcl_Size want = 0; want <= size + 1; want++) {
	    const char *p = text.c_str(), *end = p + size;
	    Tcl_Size left = want;
	    while (left > 0 && p < end) {
		const char *next = Tcl_UtfNext(p);
		p = next > end ? end : next;
		left--;
	    }
	    Tcl_Size count = want;
	    // count goes in as the number of characters to skip and comes out as the number that could
	    // not be skipped, which the slow walk keeps in left.
	    EXPECT_EQ(ZqTextSkipChars(text.c_str(), end, &count), p) << text << " " << want;
	    EXPECT_EQ(count, left);
	}
    }
}

/*
 * The index printer gives what ZqTextPrintIndex gives, for places met in
 * order along a line of ASCII runs, wide characters, embedded segments
 * and toggles, for places met out of order, and after Forget.
 */
TEST_F(TextIndexTest, PrinterAgreesWithPrintIndex)
{
    std::string line;
    for (int i = 0; i < 40; i++) {
	line += "abcdefghijk\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80xy";
    }
    Insert(0, 0, (line + "\nsecond\n").c_str());
    ZqTextTag *tag = Tag("t");
    // Each segment sits at a step of 37 bytes, while the pattern of the line repeats every 22, so
    // the segments and tag toggles fall at varying places in it.
    for (Tcl_Size byte = 3; byte < 900; byte += 37) {
	AddEmbedded(0, byte);
	TagRange(tag, At(0, byte + 5), At(0, byte + 20));
    }
    std::vector<ZqTextIndex> places;
    for (Tcl_Size byte = 0; byte < 1200; byte++) {
	ZqTextIndex index = At(0, byte);
	// Bytes inside a character move to the next boundary, and bytes past the line stop at its
	// newline, so neighbouring offsets can give the same place. Only the first of them is kept.
	if (places.empty() || index.byteIndex != places.back().byteIndex) {
	    places.push_back(index);
	}
    }
    // Two places on the next line, the later one first, so the printer has to change lines and
    // then go back.
    places.push_back(At(1, 3));
    places.push_back(At(1, 0));
    // The printer and the places both refer to lines in the tree, so they are made after the last
    // edit, and nothing may change the text from here on.
    ZqTextIndexPrinter printer(nullptr);
    char buffer[30];
    for (const ZqTextIndex &index : places) {
	printer.Print(&index, buffer);
	EXPECT_EQ(buffer, Print(index)) << index.byteIndex;
    }
    unsigned seed = 7;
    for (int i = 0; i < 500; i++) {
	seed = seed * 1103515245 + 12345;
	const ZqTextIndex &index = places[(seed >> 16) % places.size()];
	if (i % 50 == 0) {
	    printer.Forget();
	}
	printer.Print(&index, buffer);
	EXPECT_EQ(buffer, Print(index)) << index.byteIndex;
    }
}

/*
 * "ab", 5,000,000,000 embedded positions, "cd", then "next"; end is 3.0.
 * Every offset, count and line number past 32 bits keeps its value, and
 * counts beyond the text stop at its first or last position.
 */
TEST_F(TextIndexTest, OffsetsAndCountsPastThirtyTwoBits)
{
    // This needs a 64-bit Tcl_Size. After a and b the segment fills offsets 2 to 5000000001, c and
    // d follow, and the newline is at kHuge + 4.
    constexpr Tcl_Size kHuge = 5000000000;
    Insert(0, 0, "abcd\nnext");
    AddEmbedded(0, 2, kHuge);
    ZqTextIndex start = At(0, 0), lineEnd = At(0, kHuge + 4), moved{};
    EXPECT_EQ(lineEnd.byteIndex, kHuge + 4);
    EXPECT_EQ(Print(lineEnd), "1.5000000004");
    EXPECT_EQ(ZqTextIndexCountChars(nullptr, &start, &lineEnd, ZQ_COUNT_INDICES),
	    kHuge + 4);
    EXPECT_EQ(ZqTextIndexCountChars(nullptr, &start, &lineEnd, ZQ_COUNT_CHARS), 4);
    EXPECT_EQ(ZqTextIndexByteDistance(nullptr, &lineEnd, &start), kHuge + 4);

    ZqTextIndex second = At(1, 0);
    EXPECT_EQ(ZqTextIndexForwBytes(nullptr, &start, kHuge + 3, &moved), 0);
    EXPECT_EQ(Print(moved), "1.5000000003");
    EXPECT_EQ(ZqTextIndexForwBytes(nullptr, &start, kHuge + 5, &moved), 0);
    EXPECT_EQ(Print(moved), "2.0");
    // From 2.0 to the very start is kHuge + 5 bytes: the newline, four letters and the segment.
    // That count arrives exactly and gives 0; one more is cut short and gives 1.
    EXPECT_EQ(ZqTextIndexBackBytes(nullptr, &second, kHuge + 5, &moved), 0);
    EXPECT_EQ(Print(moved), "1.0");
    EXPECT_EQ(ZqTextIndexBackBytes(nullptr, &second, kHuge + 6, &moved), 1);
    EXPECT_EQ(Print(moved), "1.0");
    /* the extreme counts neither wrap nor fail to negate */
    EXPECT_EQ(ZqTextIndexForwBytes(nullptr, &second, TCL_SIZE_MAX, &moved), 1);
    EXPECT_EQ(Print(moved), "3.0");
    // This is the smallest Tcl_Size, which has no positive counterpart, so turning the backward
    // move into a forward one needs more than a change of sign.
    EXPECT_EQ(ZqTextIndexBackBytes(nullptr, &start, -TCL_SIZE_MAX - 1, &moved), 1);
    EXPECT_EQ(Print(moved), "3.0");
    ZqTextIndexForwChars(nullptr, &lineEnd, -TCL_SIZE_MAX - 1, &moved, ZQ_COUNT_INDICES);
    EXPECT_EQ(Print(moved), "1.0");
    ZqTextIndexBackChars(nullptr, &start, -TCL_SIZE_MAX - 1, &moved, ZQ_COUNT_INDICES);
    EXPECT_EQ(Print(moved), "3.0");

    // Plain "chars" counts embedded positions just as "indices" does, and only "any chars" leaves
    // them out: three of those pass a, b and c to reach 1.5000000003. 5000000004 - 4294967297 is
    // 705032707, while a count cut to 32 bits would step back only 1. Counts with too many digits
    // for 64 bits act as the largest count in their direction.
    const std::vector<std::pair<const char *, const char *>> cases = {
	    {"1.end", "1.5000000004"},
	    {"1.5000000003", "1.5000000003"},
	    {"1.99999999999", "1.5000000004"},
	    {"1.0 lineend", "1.5000000004"},
	    {"1.0 + 5000000001 indices", "1.5000000001"},
	    {"1.0 + 5000000001 chars", "1.5000000001"},
	    {"1.0 + 3 any chars", "1.5000000003"},
	    {"1.end - 4294967297 indices", "1.705032707"},
	    {"2.0 - 5000000000 chars", "1.5"},
	    {"2.0 - 5000000005 chars", "1.0"},
	    {"1.0 + 9223372036854775807 chars", "3.0"},
	    {"1.0 + 99999999999999999999 chars", "3.0"},
	    {"2.4 - 99999999999999999999 chars", "1.0"},
	    {"2.4 + -99999999999999999999 chars", "1.0"},
	    {"1.0 - -99999999999999999999 indices", "3.0"},
	    {"1.3 + 4294967296 lines", "3.0"},
	    {"2.3 - 4294967296 lines", "1.3"},
	    {"1.0 + 99999999999999999999 lines", "3.0"},
	    {"4294967297.0", "3.0"},
	    {"-4294967297.3", "1.0"},
    };
    for (const auto &[string, expected] : cases) {
	EXPECT_EQ(Parse(string), expected) << string;
    }
}

/*
 * "0123456789": A (priority 0, elided) on 1-9, B (priority 1, not elided)
 * on 3-5: 0, 3, 4 and 9 are visible.
 */
TEST_F(TextIndexTest, ElisionFollowsTheHighestPriority)
{
    Insert(0, 0, "0123456789\nnext");
    // A must be created before B, since the order of creation sets their priorities.
    ZqTextTag *a = Tag("A", 1);
    ZqTextTag *b = Tag("B", 0);
    TagRange(a, At(0, 1), At(0, 9));
    TagRange(b, At(0, 3), At(0, 5));
    ZqTextIndex start = At(0, 0), moved{};
    // A move counts visible characters and ends on a visible one: 0, 3, 4, 9, then the newline at
    // 1.10 and the next line.
    const std::vector<std::pair<int, const char *>> forward = {
	    {0, "1.0"},
	    {1, "1.3"},
	    {2, "1.4"},
	    {3, "1.9"},
	    {4, "1.10"},
	    {5, "2.0"},
    };
    for (const auto &[count, expected] : forward) {
	ZqTextIndexForwChars(&text, &start, count, &moved,
		ZQ_COUNT_DISPLAY_CHARS);
	EXPECT_EQ(Print(moved), expected) << count;
    }
    ZqTextIndex from = At(0, 9);
    const std::vector<std::pair<int, const char *>> backward = {
	    {0, "1.9"},
	    {1, "1.4"},
	    {2, "1.3"},
	    {3, "1.0"},
	    {4, "1.0"},
    };
    for (const auto &[count, expected] : backward) {
	ZqTextIndexBackChars(&text, &from, count, &moved,
		ZQ_COUNT_DISPLAY_CHARS);
	EXPECT_EQ(Print(moved), expected) << count;
    }
    ZqTextIndex hidden = At(0, 1);
    // Even a count of 0 leaves a hidden position and goes forward to the next visible character,
    // here from 1 to 3.
    ZqTextIndexForwChars(&text, &hidden, 0, &moved, ZQ_COUNT_DISPLAY_CHARS);
    EXPECT_EQ(Print(moved), "1.3");
    ZqTextIndex end = At(1, 0);
    // The visible characters are 0, 3, 4, 9 and the newline, hence 5, against 11 when hidden ones
    // count too.
    EXPECT_EQ(ZqTextIndexCountChars(&text, &start, &end,
		      ZQ_COUNT_DISPLAY_CHARS),
	    5);
    EXPECT_EQ(ZqTextIndexCountChars(nullptr, &start, &end, ZQ_COUNT_CHARS), 11);
    /* without a widget (the undo replay) elision still counts */
    EXPECT_EQ(ZqTextIndexCountChars(nullptr, &start, &end,
		      ZQ_COUNT_DISPLAY_CHARS),
	    5);
    ZqTextIndexForwChars(nullptr, &start, 1, &moved, ZQ_COUNT_DISPLAY_CHARS);
    EXPECT_EQ(Print(moved), "1.3");
    ZqTextIndex mid = At(0, 4);
    EXPECT_EQ(ZqTextIndexCountChars(&text, &start, &mid,
		      ZQ_COUNT_DISPLAY_CHARS),
	    2);
}

TEST_F(TextIndexTest, PrintCompareAndClampInAPeer)
{
    Insert(0, 0, "1\n2\n3\n4\n5\n6\n7\n");
    // The widget shows the lines "5" and "6", and the start of line "7" is its end position.
    text.start = ZqBTreeFindLine(shared.tree, nullptr, 4);
    text.end = ZqBTreeFindLine(shared.tree, nullptr, 6);
    ZqTextIndex first{};
    ZqTextMakeByteIndex(shared.tree, &text, 0, 0, &first);
    EXPECT_EQ(Print(first, &text), "1.0");
    EXPECT_EQ(Print(first), "5.0");

    ZqTextIndex before = At(1, 1), inside = At(5, 1), onEnd = At(6, 1);
    ZqTextIndex endPos = At(6, 0);
    // With a last argument of 1 the call reports whether the index lies outside the widget. The
    // start of the end line still belongs to it, but one character further does not. With 0,
    // further down, the index is moved to the nearer end.
    EXPECT_EQ(ZqTextIndexClamp(&text, &before, 1), 1);
    EXPECT_EQ(ZqTextIndexClamp(&text, &inside, 1), 0);
    EXPECT_EQ(ZqTextIndexClamp(&text, &onEnd, 1), 1);
    EXPECT_EQ(ZqTextIndexClamp(&text, &endPos, 1), 0);
    ZqTextIndexClamp(&text, &before, 0);
    ZqTextIndexClamp(&text, &onEnd, 0);
    EXPECT_EQ(Print(before), "5.0");
    EXPECT_EQ(Print(onEnd), "7.0");
    EXPECT_EQ(ZqTextIndexCompare(&before, &inside), -1);
    EXPECT_EQ(ZqTextIndexCompare(&onEnd, &inside), 1);
    EXPECT_EQ(ZqTextIndexCompare(&onEnd, &endPos), 0);
}

/* --- Marks ------------------------------------------------------------------ */

TEST_F(TextIndexTest, GravityDecidesWhereInsertedTextGoes)
{
    Insert(0, 0, "abcd");
    ZqTextIndex index = At(0, 2);
    ZqTextSetMark(&text, "r", &index);
    // Both marks start at the same place, and only this one is given left gravity, so the
    // insertion below has to separate them.
    ZqTextSegment *left = ZqTextSetMark(&text, "l", &index);
    Tcl_Obj *words[] = {
	    Tcl_NewStringObj(".t", -1),
	    Tcl_NewStringObj("mark", -1),
	    Tcl_NewStringObj("gravity", -1),
	    Tcl_NewStringObj("l", -1),
	    Tcl_NewStringObj("le", -1),
    };
    for (Tcl_Obj *w : words) {
	Tcl_IncrRefCount(w);
    }
    ASSERT_EQ(ZqTextMarkCmd(&text, ZqUnitInterp(), 5, words), TCL_OK);
    // Gravity is stored as the segment's type, so the command changes the existing segment and the
    // pointer held here stays good.
    EXPECT_EQ(left->typePtr, &zqTextLeftMarkType);
    Insert(0, 2, "XY");
    // Text inserted at the marks pushes the one with right gravity to 1.4 and leaves the one with
    // left gravity in front of it at 1.2.
    EXPECT_EQ(Parse("r"), "1.4");
    EXPECT_EQ(Parse("l"), "1.2");
    /* deleting the text around a mark keeps it at the deletion point */
    Delete(At(0, 1), At(0, 5));
    EXPECT_EQ(Parse("r"), "1.1");
    EXPECT_EQ(Parse("l"), "1.1");
    for (Tcl_Obj *w : words) {
	Tcl_DecrRefCount(w);
    }
}

/* Runs `mark` with the words after it; returns the result or the error. */
class MarkCommandTest : public TextIndexTest {
protected:
    void SetUp() override
    {
	TextIndexTest::SetUp();
	Insert(0, 0, "abcdef\nghi\n");
	// These two marks are members of the fixture and are linked into the tree by hand. They are
	// not put into markTable, because the base TearDown passes that table's values to Tcl_Free.
	insert.typePtr = &zqTextRightMarkType;
	current.typePtr = &zqTextRightMarkType;
	insert.body.mark.textPtr = current.body.mark.textPtr = &text;
	ZqTextIndex index = At(1, 1);
	ZqBTreeAddSegment(&insert, &index);
	index = At(0, 0);
	ZqBTreeAddSegment(&current, &index);
	text.insertMarkPtr = &insert;
	text.currentMarkPtr = &current;
    }
    void TearDown() override
    {
	// Both marks must leave the tree before the base class frees it, as their storage belongs to
	// the fixture.
	ZqBTreeRemoveSegment(&insert, insert.body.mark.linePtr);
	ZqBTreeRemoveSegment(&current, current.body.mark.linePtr);
	TextIndexTest::TearDown();
    }
    std::string Mark(std::vector<const char *> args, int *codePtr = nullptr)
    {
	std::vector<Tcl_Obj *> objv = {Tcl_NewStringObj(".t", -1),
		Tcl_NewStringObj("mark", -1)};
	for (const char *a : args) {
	    objv.push_back(Tcl_NewStringObj(a, -1));
	}
	// New values start without a reference, and the command may take and drop one while it works.
	// Holding one here keeps each word alive until the result has been read.
	for (Tcl_Obj *o : objv) {
	    Tcl_IncrRefCount(o);
	}
	Tcl_Interp *interp = ZqUnitInterp();
	// The interpreter is used again from call to call, so an old result must be cleared or a
	// command that returns nothing would seem to return it.
	Tcl_ResetResult(interp);
	int code = ZqTextMarkCmd(&text, interp, objv.size(), objv.data());
	std::string result = code == TCL_OK ? Tcl_GetStringResult(interp)
					    : "ERROR: " + ErrorText(interp);
	for (Tcl_Obj *o : objv) {
	    Tcl_DecrRefCount(o);
	}
	if (codePtr) {
	    *codePtr = code;
	}
	return result;
    }

    ZqTextSegment insert{}, current{};
};

TEST_F(MarkCommandTest, SubcommandsAndTheirErrors)
{
    EXPECT_EQ(Mark({"names"}), "insert current");
    EXPECT_EQ(Mark({"set", "m", "1.3"}), "");
    EXPECT_EQ(Mark({"set", "n", "1.3"}), "");
    EXPECT_EQ(Mark({"gravity", "m"}), "right");
    EXPECT_EQ(Mark({"gravity", "insert", "left"}), "");
    EXPECT_EQ(Mark({"gravity", "insert"}), "left");
    EXPECT_EQ(Mark({"gravity", "insert", "r"}), "");
    EXPECT_EQ(Mark({"gravity", "insert"}), "right");
    const std::vector<std::pair<std::vector<const char *>, std::string>>
	    errors = {
		    {{"gravity", "nope"}, "there is no mark named \"nope\" | ZQ LOOKUP TEXT_MARK nope"},
		    {{"gravity", "m", "up"}, "bad mark gravity \"up\": must be left or right | ZQ VALUE MARK_GRAVITY"},
		    {{"gravity", "m", "rightx"}, "bad mark gravity \"rightx\": must be left or right | ZQ VALUE MARK_GRAVITY"},
		    {{"gravity"}, "wrong # args: should be \".t mark gravity markName ?gravity?\" | TCL WRONGARGS"},
		    {{"names", "x"}, "wrong # args: should be \".t mark names\" | TCL WRONGARGS"},
		    {{"next"}, "wrong # args: should be \".t mark next index\" | TCL WRONGARGS"},
		    {{"set", "m"}, "wrong # args: should be \".t mark set markName index\" | TCL WRONGARGS"},
		    {{"set", "m", "bogus"}, "bad text index \"bogus\" | ZQ TEXT BAD_INDEX"},
		    {{"frob"}, "bad mark option \"frob\": must be gravity, names, next, previous, set, or unset | TCL LOOKUP INDEX {mark option} frob"},
		    {{}, "wrong # args: should be \".t mark option ?arg ...?\" | TCL WRONGARGS"},
	    };
    for (const auto &[args, expected] : errors) {
	EXPECT_EQ(Mark(args), "ERROR: " + expected);
    }
    // The two built-in marks cannot be unset and an unknown name is ignored; neither raises an
    // error, and m is still removed.
    EXPECT_EQ(Mark({"unset", "m", "insert", "current", "nosuch"}), "");
    EXPECT_EQ(Mark({"names"}), "insert current n");
    EXPECT_EQ(Parse("insert"), "2.1");
}

TEST_F(MarkCommandTest, NextAndPrevious)
{
    Mark({"set", "a", "1.2"});
    Mark({"set", "b", "1.2"});
    Mark({"set", "z", "2.3"});
    /* the peer's own marks are passed over */
    ZqText peer{};
    peer.sharedTextPtr = &shared;
    // This mark lives on the stack and belongs to another widget on the same text. It sits at 1.4,
    // between b and insert, so "next" has to step over it.
    ZqTextSegment peerInsert{};
    peerInsert.typePtr = &zqTextRightMarkType;
    peerInsert.body.mark.textPtr = &peer;
    ZqTextIndex index = At(0, 4);
    ZqBTreeAddSegment(&peerInsert, &index);

    std::string ab = Mark({"next", "1.2"});
    // The order of two marks at the same place is not fixed, so the test takes whichever comes
    // first and checks the rest against that.
    EXPECT_TRUE(ab == "a" || ab == "b") << ab;
    std::string other = ab == "a" ? "b" : "a";
    EXPECT_EQ(Mark({"next", ab.c_str()}), other);
    EXPECT_EQ(Mark({"next", other.c_str()}), "insert");
    // Given a position, "next" includes marks right there, while "previous" takes only marks
    // before it. Given a mark's name, both start from that mark's own place in the order, so marks
    // that share a position are reached one by one.
    EXPECT_EQ(Mark({"next", "1.0"}), "current");
    EXPECT_EQ(Mark({"next", "1.3"}), "insert");
    EXPECT_EQ(Mark({"next", "insert"}), "z");
    EXPECT_EQ(Mark({"next", "z"}), "");
    EXPECT_EQ(Mark({"previous", "1.2"}), "current");
    EXPECT_EQ(Mark({"previous", "1.3"}), other);
    EXPECT_EQ(Mark({"previous", other.c_str()}), ab);
    EXPECT_EQ(Mark({"previous", "2.0"}), other);
    EXPECT_EQ(Mark({"previous", "current"}), "");
    EXPECT_EQ(Mark({"previous", "1.0"}), "");
    EXPECT_EQ(Mark({"next", "bogus"}), "ERROR: bad text index \"bogus\" | ZQ TEXT BAD_INDEX");
    // The stack segment must be out of the tree before this function returns, since TearDown still
    // works on the tree afterwards.
    ZqBTreeRemoveSegment(&peerInsert, peerInsert.body.mark.linePtr);
}

} // namespace
