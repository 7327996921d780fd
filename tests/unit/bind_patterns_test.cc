/*
 * Pattern parsing and canonical text of event sequences: what a sequence
 * text parses to, how it reads back, and the errors with their codes.
 */

#include <gtest/gtest.h>

#include "bind_internal.h"
#include "unit_support.h"

#include <string>
#include <vector>

namespace {

// What one parse gave. A failed parse leaves seq null and text empty, so a test must check seq
// before it reads patterns through it.
struct Parsed {
    ZqPatternSequence *seq = nullptr;
    unsigned long mask = 0;
    std::string text;
};

/* Parses the text into a fresh index of the fixture. */
class PatternTest : public ::testing::Test {
protected:
    // Google Test builds a new fixture for each test, but the parses within a test share this
    // index. That lets a test compare seq pointers to tell whether two spellings name the same
    // sequence.
    ZqPatternIndex index;
    const void *object = Zq_GetUid("tag");

    Parsed Parse(const char *text, bool allowVirtual = true)
    {
	Parsed p;
	// Cleared first so that a message read after the call belongs to this text and not to an
	// earlier parse.
	Tcl_ResetResult(ZqUnitInterp());
	p.seq = ZqLookupSequence(ZqUnitInterp(), &index, object, text, true,
		allowVirtual, &p.mask);
	if (p.seq) {
	    Tcl_Obj *text = ZqPatternText(p.seq);
	    // The characters belong to the Tcl object, so they are copied before the reference is
	    // dropped.
	    p.text = Tcl_GetString(text);
	    Tcl_DecrRefCount(text);
	}
	return p;
    }

    std::string ErrorCode()
    {
	// Looks up -errorcode in the interpreter's return options. The dictionary owns the value
	// found, so it is copied before options is released; with no such entry the answer is an empty
	// string.
	Tcl_Obj *options = Tcl_GetReturnOptions(ZqUnitInterp(), TCL_ERROR);
	Tcl_Obj *code = nullptr;
	Tcl_Obj *key = Tcl_NewStringObj("-errorcode", -1);
	Tcl_DictObjGet(nullptr, options, key, &code);
	std::string result = code ? Tcl_GetString(code) : "";
	Tcl_DecrRefCount(key);
	Tcl_DecrRefCount(options);
	return result;
    }
};

struct TextCase {
    const char *pattern;
    const char *canonical;
};

TEST_F(PatternTest, CanonicalTextReadsBackAsTheSameSequence)
{
    // Among the forms shown, "<Motion-4>" turns its button into the modifier B4, "<Motion-6>"
    // loses its number, the last word of "Double-Triple" stands, and Alt and Option are one
    // modifier printed once. A plain "a" stays bare, while a lone non-ASCII character gets the
    // "<Key-...>" form.
    const TextCase cases[] = {
	    {"a", "a"},
	    {"<a>", "a"},
	    {"<Key-a>", "a"},
	    {"<KeyPress-a>", "a"},
	    {"<Key>", "<Key>"},
	    {"<KeyRelease-a>", "<KeyRelease-a>"},
	    {"<Double-1>", "<Double-Button-1>"},
	    {"<Double-Button-1>", "<Double-Button-1>"},
	    {"<1>", "<Button-1>"},
	    {"<ButtonPress>", "<Button>"},
	    {"<Button>", "<Button>"},
	    {"<ButtonRelease-3>", "<ButtonRelease-3>"},
	    {"<Button-4>", "<Button-4>"},
	    {"<Button-9>", "<Button-9>"},
	    {"<B4-Motion>", "<B4-Motion>"},
	    {"<Motion-4>", "<B4-Motion>"},
	    {"<Motion-1-3>", "<B1-B3-Motion>"},
	    {"<Motion-6>", "<Motion>"},
	    {"<Control-Meta-Key-x>", "<Control-Meta-Key-x>"},
	    {"<M-Command-x>", "<Meta-Key-x>"},
	    {"<Button1-Motion>", "<B1-Motion>"},
	    {"<Double-Triple-1>", "<Triple-Button-1>"},
	    {"<Quadruple-Key-a>", "<Quadruple-Key-a>"},
	    {"<Alt-Option-Mod1-F1>", "<Alt-Mod1-Key-F1>"},
	    {"<Control-Key-space>", "<Control-Key-space>"},
	    {"<Control-Key-minus>", "<Control-Key-minus>"},
	    {"<Shift-Key-greater>", "<Shift-Key-greater>"},
	    {"<<Paste>>", "<<Paste>>"},
	    {"<Configure>", "<Configure>"},
	    {"<Enter> <Leave>", "<Enter><Leave>"},
	    {"ab", "ab"},
	    {"<MouseWheel>", "<MouseWheel>"},
	    {"<Activate>", "<Activate>"},
	    {"<Key-eacute>", "<Key-\xc3\xa9>"},
	    {"\xc3\xa9", "<Key-\xc3\xa9>"},
	    {"\xd0\xb6", "<Key-\xd0\xb6>"},
	    {"<Key-U200B>", "<Key-U200B>"},
	    {"< Control - Key - a >", "<Control-Key-a>"},
    };
    for (const TextCase &c : cases) {
	Parsed first = Parse(c.pattern);
	ASSERT_NE(first.seq, nullptr) << c.pattern << ": "
				      << Tcl_GetString(Tcl_GetObjResult(ZqUnitInterp()));
	EXPECT_EQ(first.text, c.canonical) << c.pattern;
	// Equal pointers prove more than equal text: the canonical spelling must lead to the very
	// sequence that the first spelling gave.
	Parsed again = Parse(first.text.c_str());
	EXPECT_EQ(again.seq, first.seq) << c.pattern << " read back as " << first.text;
    }
}

TEST_F(PatternTest, PatternFields)
{
    Parsed p = Parse("<Button-4>");
    // Button 4 is stored as detail 8, yet the table above expects "<Button-4>" back, so the number
    // is mapped on the way in and mapped back for the text.
    EXPECT_EQ(p.seq->pats[0].detail, 8u);
    EXPECT_EQ(p.mask, static_cast<unsigned long>(ButtonPressMask));

    p = Parse("<B4-Motion>");
    // In a motion pattern the button is a state bit, 0x800 being X's Button4Mask, and detail keeps
    // the plain 4 instead of the 8 of a button press.
    EXPECT_EQ(p.seq->pats[0].modMask, 0x800u);
    EXPECT_EQ(p.seq->pats[0].detail, 4u);
    EXPECT_EQ(Parse("<Motion-4>").seq, p.seq);

    p = Parse("<Motion-6>");
    EXPECT_EQ(p.seq->pats[0].modMask, 0u);
    EXPECT_EQ(p.seq->pats[0].detail, 0u);

    p = Parse("<Double-Triple-1>");
    // The last repeat word replaces the one before it: 3, not 2 times 3.
    EXPECT_EQ(p.seq->pats[0].count, 3u);
    EXPECT_EQ(p.seq->totalCount, 3u);

    p = Parse("<Double-a> <b>");
    ASSERT_EQ(p.seq->pats.size(), 2u);
    // Two presses for "<Double-a>" plus one for "<b>". A repeat is no modifier, so usesModifiers
    // stays false here, while a single Control in the second pattern sets it.
    EXPECT_EQ(p.seq->totalCount, 3u);
    EXPECT_FALSE(p.seq->usesModifiers);
    EXPECT_TRUE(Parse("a <Control-b>").seq->usesModifiers);

    p = Parse("<KeyRelease-a>");
    // A release pattern asks for press events too.
    EXPECT_EQ(p.mask, static_cast<unsigned long>(KeyPressMask | KeyReleaseMask));
    p = Parse("<<Copy>>");
    EXPECT_EQ(p.seq->pats[0].eventType, static_cast<uint32_t>(ZqVirtualEvent));
    EXPECT_EQ(p.seq->pats[0].name, Zq_GetUid("Copy"));
    EXPECT_EQ(p.mask, static_cast<unsigned long>(ZqVirtualEventMask));
}

/* One non-ASCII character is one key press of its keysym, not one per byte. */
TEST_F(PatternTest, NonAsciiCharacterIsOnePattern)
{
    Parsed p = Parse("\xc3\xa9");
    ASSERT_NE(p.seq, nullptr);
    ASSERT_EQ(p.seq->pats.size(), 1u);
    EXPECT_EQ(p.seq->pats[0].detail, 0xE9u);
    EXPECT_EQ(Parse("<Key-eacute>").seq, p.seq);

    // Five bytes make two characters: the euro sign takes three and has keysym 0x20AC, the
    // Cyrillic letter U+0436 takes two and has 0x1000000 + 0x436, X's form for Unicode characters.
    p = Parse("\xe2\x82\xac\xd0\xb6");
    ASSERT_EQ(p.seq->pats.size(), 2u);
    EXPECT_EQ(p.seq->pats[0].detail, 0x20ACu);
    EXPECT_EQ(p.seq->pats[1].detail, 0x1000436u);
}

struct ErrorCase {
    const char *pattern;
    const char *message;
    const char *code;
};

TEST_F(PatternTest, ErrorsCarryMessageAndCode)
{
    // Near-identical texts fail for different reasons: "<Control>" is looked up as a keysym name,
    // while the dash in "<Control->" makes it a modifier with nothing after it.
    const ErrorCase cases[] = {
	    {"<CirculateRequest>", "no event type or button # or keysym", "ZQ EVENT UNMODIFIABLE"},
	    {"<Control>", "bad event type or keysym \"Control\"", "ZQ EVENT KEYSYM"},
	    {"<>", "no event type or button # or keysym", "ZQ EVENT UNMODIFIABLE"},
	    {"<Control->", "no event type or button # or keysym", "ZQ EVENT UNMODIFIABLE"},
	    {"<Key-a b>", "extra characters after detail in binding", "ZQ EVENT PAST_DETAIL"},
	    {"<Key-a", "missing \">\" in binding", "ZQ EVENT MALFORMED"},
	    {"<<Foo>", "missing \">\" in virtual binding", "ZQ EVENT MALFORMED"},
	    {"<<Foo", "missing \">\" in virtual binding", "ZQ EVENT MALFORMED"},
	    {"<<>>", "virtual event \"<<>>\" is badly formed", "ZQ EVENT MALFORMED"},
	    {"<<Paste>> <Key-a>", "virtual events may not be composed",
		    "ZQ EVENT VIRTUAL COMPOSITION"},
	    {"", "no events specified in binding", "ZQ EVENT NO_EVENTS"},
	    {" \t ", "no events specified in binding", "ZQ EVENT NO_EVENTS"},
	    {"<Motion-x>", "bad button number \"x\"", "ZQ EVENT BUTTON"},
	    {"<Motion-1-a>", "bad button number \"a\"", "ZQ EVENT BUTTON"},
	    {"<Button-10>", "bad button number \"10\"", "ZQ EVENT BUTTON"},
	    {"<Expose-1>", "specified button \"1\" for non-button event", "ZQ EVENT NON_BUTTON"},
	    {"<Expose-a>", "specified keysym \"a\" for non-key event", "ZQ EVENT NON_KEY"},
	    {"<Key-nosuchkey>", "bad event type or keysym \"nosuchkey\"", "ZQ EVENT KEYSYM"},
	    {"\x01", "bad ASCII character 0x1", "ZQ EVENT BAD_CHAR"},
    };
    for (const ErrorCase &c : cases) {
	Parsed p = Parse(c.pattern);
	EXPECT_EQ(p.seq, nullptr) << c.pattern;
	EXPECT_STREQ(Tcl_GetString(Tcl_GetObjResult(ZqUnitInterp())), c.message) << c.pattern;
	EXPECT_EQ(ErrorCode(), c.code) << c.pattern;
    }
    // The text is well formed; it fails because allowVirtual is false, and a code of its own tells
    // the two apart.
    Parsed p = Parse("<<Bar>>", false);
    EXPECT_EQ(p.seq, nullptr);
    EXPECT_EQ(ErrorCode(), "ZQ EVENT VIRTUAL INNER");
}

TEST(Keysyms, CharactersAndNames)
{
    EXPECT_EQ(ZqStringToKeysym("a"), 0x61u);
    EXPECT_EQ(ZqStringToKeysym("\xc3\xa9"), 0xE9u);
    EXPECT_EQ(ZqStringToKeysym("\xe2\x82\xac"), 0x20ACu);
    EXPECT_EQ(ZqStringToKeysym("\xd0\xb6"), 0x1000436u);
    EXPECT_EQ(ZqStringToKeysym("Return"), static_cast<KeySym>(XK_Return));
    EXPECT_EQ(ZqStringToKeysym("bogus"), static_cast<KeySym>(NoSymbol));
    EXPECT_STREQ(ZqKeysymToString(0x61), "a");
    EXPECT_STREQ(ZqKeysymToString(0x20), "space");
    EXPECT_STREQ(ZqKeysymToString(0x1000436), "\xd0\xb6");
    // A zero-width space cannot be seen in a text, so it is named by its code point in four hex
    // digits; U+E0000 needs more and gets eight. The control character U+0085 yields null.
    EXPECT_STREQ(ZqKeysymToString(0x100200B), "U200B");
    EXPECT_STREQ(ZqKeysymToString(0x10E0000), "U000E0000");
    EXPECT_STREQ(ZqKeysymToString(XK_Return), "Return");
    EXPECT_EQ(ZqKeysymToString(0x1000085), nullptr);
}

/*
 * The promotion-list table keeps every key's own list through growth, with
 * keys that differ in one field only (the virtual index's keys have no
 * object), and finds nothing after Clear.
 */
TEST(ListTable, KeysKeepTheirListsThroughGrowth)
{
    ZqListTable table;
    static char objects[50];
    std::vector<ZqPatternKey> keys;
    for (int i = 0; i < 50; i++) {
	// Three keys a round make 150. The first two share an object and differ in event type; the
	// third kind has no object and differs among its own in the detail alone.
	keys.push_back({&objects[i], ZqVirtualEvent, 0});
	keys.push_back({&objects[i], KeyPress, static_cast<uintptr_t>(i)});
	keys.push_back({nullptr, ButtonPress, static_cast<uintptr_t>(i)});
    }
    EXPECT_EQ(table.Find(keys[0]), nullptr);
    // Given its full size at once, because the lists keep the addresses of these entries and a
    // growing vector would move them.
    std::vector<ZqPromotionEntry> marks(keys.size());
    for (size_t i = 0; i < keys.size(); i++) {
	table[keys[i]].Append(&marks[i]);
	EXPECT_EQ(&table[keys[i]], table.Find(keys[i]));
    }
    size_t lists = 0;
    table.ForEachList([&](ZqPromotionList &) { lists++; });
    EXPECT_EQ(lists, keys.size());
    for (size_t i = 0; i < keys.size(); i++) {
	ZqPromotionList *list = table.Find(keys[i]);
	ASSERT_NE(list, nullptr) << i;
	EXPECT_EQ(list->first, &marks[i]) << i;
	EXPECT_EQ(list->last, &marks[i]) << i;
    }
    // Near misses: the object and type are known, but the details used above stop at 49.
    EXPECT_EQ(table.Find({&objects[0], KeyPress, 99}), nullptr);
    EXPECT_EQ(table.Find({nullptr, ButtonPress, 50}), nullptr);
    table.Clear();
    EXPECT_EQ(table.Find(keys[1]), nullptr);
    table.ForEachList([&](ZqPromotionList &) { ADD_FAILURE(); });
}

} // namespace
