/* Unit tests of the -locale option value: canonical and compact forms,
 * invalid values and their errors. */

#include <gtest/gtest.h>

#include "core/locale_option.h"
#include "unit_support.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

/* The canonical name of a valid value, or "invalid". */
std::string Canonical(const char *text)
{
    ZqLocaleCode code;
    if (!ZqLocaleParse(text, &code)) {
	return "invalid";
    }
    // The string belongs to the object, so a reference is held until the text has been copied into
    // result.
    Tcl_Obj *name = ZqLocaleName(&code);
    Tcl_IncrRefCount(name);
    std::string result = Tcl_GetString(name);
    Tcl_DecrRefCount(name);
    return result;
}

} // namespace

TEST(LocaleOption, CanonicalForms)
{
    // An encoding after the dot is dropped and a modifier after @ is kept. Letter case and the -
    // separator are normalised. A final Latin, Euro or Ploc turns into a modifier, while in
    // de_Euro_DE, with a country after it, Euro keeps its place in the middle.
    struct {
	const char *in, *out;
    } cases[] = {
	    {"en-us", "en_US"},
	    {"EN_us.UTF-8", "en_US"},
	    {"de_DE.ISO-8859-15@euro", "de_DE@euro"},
	    {"ast_ES", "ast_ES"},
	    {"es-419", "es_419"},
	    {"ast_Latn_ES", "ast_Latn_ES"},
	    {"sr_latn_rs", "sr_Latn_RS"},
	    {"sr_latin", "sr@latin"},
	    {"sr-Latin", "sr@latin"},
	    {"de_Euro", "de@euro"},
	    {"de_Euro_DE", "de_Euro_DE"},
	    {"en_Ploc", "en@ploc"},
	    {"zh_Hant", "zh_Hant"},
	    {"ast_419", "ast_419"},
	    {"ca_ES@valencia", "ca_ES@valencia"},
	    {"de", "de"},
	    {"de.UTF-8", "de"},
	    {"posix", "C"},
	    {"C", "C"},
	    {"c", "C"},
	    {"Tcl8", "tcl8"},
	    {"pt_BR.utf8", "pt_BR"},
    };
    for (const auto &c : cases) {
	EXPECT_EQ(Canonical(c.in), c.out) << c.in;
    }
}

TEST(LocaleOption, InvalidValues)
{
    // These fail for different reasons, among them parts of the wrong length, unknown scripts or
    // modifiers, and a missing language. In sr_Latn_RS@latin each part is accepted elsewhere, but
    // a script and a modifier cannot stand together.
    for (const char *text : {"english", "en_USA", "sr_Latn_RS@latin", "", "1",
		 "en_Abcd", "en_US@bogus", "en_US+x", "x", "_C", "en_US.UTF-8@latinx"}) {
	EXPECT_EQ(Canonical(text), "invalid") << text;
    }
}

TEST(LocaleOption, CompactForm)
{
    ZqLocaleCode code;
    ASSERT_TRUE(ZqLocaleParse("sr_Latn_RS", &code));
    // Language, separator and country fill the first five bytes. Byte 5 holds the script as a
    // negative number, here -10 for Latn, whereas the euro modifier below is stored there as a
    // positive 5.
    const unsigned char expected[8] = {'s', 'r', '_', 'R', 'S',
	    static_cast<unsigned char>(-10), 0, 0};
    EXPECT_EQ(std::memcmp(code.bytes, expected, 8), 0);
    ASSERT_TRUE(ZqLocaleParse("es_419", &code));
    EXPECT_EQ(code.bytes[3], '4');
    // A numeric region fits the two country bytes: the first digit stays a character and the other
    // two are packed as 10 + 19 = 29, a value below the code of any letter.
    EXPECT_EQ(code.bytes[4], 10 + 10 * 1 + 9);
    ASSERT_TRUE(ZqLocaleParse("de@euro", &code));
    EXPECT_EQ(code.bytes[5], 5);
}

TEST(LocaleOption, FromObjHandlesEmptyAndErrors)
{
    Tcl_Interp *interp = ZqUnitInterp();
    ZqLocaleCode code;
    // The bytes are filled with 7 and canonical gets a known object, so that a write by the
    // failing call would show in either.
    std::memset(code.bytes, 7, sizeof(code.bytes));
    Tcl_Obj *canonical = Tcl_NewStringObj("unchanged", -1);
    Tcl_IncrRefCount(canonical);
    // The successful call on the empty value sets canonical to null. This copy of the pointer is
    // what lets the test release its object at the end.
    Tcl_Obj *saved = canonical;

    Tcl_Obj *empty = Tcl_NewObj();
    Tcl_IncrRefCount(empty);
    // The interpreter is shared by the tests, so an old result is cleared before the message is
    // compared.
    Tcl_ResetResult(interp);
    EXPECT_EQ(ZqLocaleFromObj(interp, empty, 0, &code, &canonical), TCL_ERROR);
    EXPECT_STREQ(Tcl_GetStringResult(interp), "Invalid locale");
    EXPECT_EQ(canonical, saved);
    EXPECT_EQ(code.bytes[0], 7);

    // With the null-ok argument set, the same empty object is a valid value: it gives a null name
    // and eight zero bytes.
    EXPECT_EQ(ZqLocaleFromObj(interp, empty, 1, &code, &canonical), TCL_OK);
    EXPECT_EQ(canonical, nullptr);
    const unsigned char zeros[8] = {};
    EXPECT_EQ(std::memcmp(code.bytes, zeros, 8), 0);

    Tcl_Obj *value = Tcl_NewStringObj("EN-gb", -1);
    Tcl_IncrRefCount(value);
    // A null interpreter is accepted. The test takes no reference to the name it gets back, yet
    // has to release it below.
    EXPECT_EQ(ZqLocaleFromObj(nullptr, value, 0, &code, &canonical), TCL_OK);
    ASSERT_NE(canonical, nullptr);
    EXPECT_STREQ(Tcl_GetString(canonical), "en_GB");
    Tcl_DecrRefCount(canonical);
    Tcl_DecrRefCount(value);
    Tcl_DecrRefCount(empty);
    Tcl_DecrRefCount(saved);
    Tcl_ResetResult(interp);
}

/* ---- The "locale" custom option on an option table ------------------------- */

namespace {

// The two locale options each have an object slot for the canonical name and a compact slot, and
// both must change together. The plain string option shows that its value is rolled back along
// with them.
struct LocaleRecord {
    Tcl_Obj *localeObj;
    ZqLocaleCode locale;
    Tcl_Obj *nameObj;
    Tcl_Obj *strictObj;
    ZqLocaleCode strict;
};

// The two locale rows differ in ZQ_OPTION_NULL_OK: -locale may be empty, -strict may not. An
// offset of -1 means that the row has no slot of that kind.
const Zq_OptionSpec localeSpecs[] = {
	{ZQ_OPTION_CUSTOM, "-locale", nullptr, nullptr, "C", offsetof(LocaleRecord, localeObj),
		offsetof(LocaleRecord, locale), ZQ_OPTION_NULL_OK, &zqLocaleOption, 0},
	{ZQ_OPTION_STRING, "-name", nullptr, nullptr, "x", offsetof(LocaleRecord, nameObj), -1, 0,
		nullptr, 0},
	{ZQ_OPTION_CUSTOM, "-strict", nullptr, nullptr, "en", offsetof(LocaleRecord, strictObj),
		offsetof(LocaleRecord, strict), 0, &zqLocaleOption, 0},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, -1, -1, 0, nullptr, 0},
};

/* Applies option-value words; returns the completion code. */
int Configure(Zq_OptionTable *table, LocaleRecord &r, std::initializer_list<const char *> words,
	bool keepSaved = true)
{
    std::vector<Tcl_Obj *> objv;
    for (const char *w : words) {
	objv.push_back(Tcl_NewStringObj(w, -1));
	Tcl_IncrRefCount(objv.back());
    }
    Tcl_Interp *interp = ZqUnitInterp();
    Tcl_ResetResult(interp);
    // A call that succeeds leaves the old values in saved, which must then be either freed or
    // restored, never both. A call that fails has already put the old values back, so saved is
    // left alone.
    Zq_SavedOptions saved;
    int code = Zq_SetOptions(interp, &r, table, static_cast<Tcl_Size>(objv.size()), objv.data(),
	    nullptr, &saved, nullptr);
    if (code == TCL_OK) {
	if (keepSaved) {
	    Zq_FreeSavedOptions(&saved);
	} else {
	    Zq_RestoreSavedOptions(&saved);
	}
    }
    for (Tcl_Obj *o : objv) {
	Tcl_DecrRefCount(o);
    }
    return code;
}

std::string Get(Zq_OptionTable *table, LocaleRecord &r, const char *name)
{
    Tcl_Obj *nameObj = Tcl_NewStringObj(name, -1);
    Tcl_IncrRefCount(nameObj);
    Tcl_Obj *value = Zq_GetOptionValue(ZqUnitInterp(), &r, table, nameObj, nullptr);
    Tcl_DecrRefCount(nameObj);
    // Taking and dropping a reference frees a value that was made just for this call and leaves
    // one held by the record alive.
    Tcl_IncrRefCount(value);
    std::string result = Tcl_GetString(value);
    Tcl_DecrRefCount(value);
    return result;
}

/* The canonical name the get procedure rebuilds from a compact value. */
std::string Rebuilt(LocaleRecord &r, Tcl_Size offset)
{
    // The get procedure is called directly with the offset of the compact slot, so a compact value
    // that no longer matches the object slot would be noticed.
    Tcl_Obj *value = ZqLocaleGetProc(nullptr, nullptr, reinterpret_cast<char *>(&r), offset);
    Tcl_IncrRefCount(value);
    std::string result = Tcl_GetString(value);
    Tcl_DecrRefCount(value);
    return result;
}

// Each test gets its own table and a zeroed record filled with the defaults C, x and en. The
// record's options are freed before the table, because freeing them needs the table's description
// of the slots.
class LocaleCustomOption : public ::testing::Test {
protected:
    void SetUp() override
    {
	table = Zq_CreateOptionTable(nullptr, localeSpecs);
	ASSERT_EQ(Zq_InitOptions(nullptr, &r, table, nullptr), TCL_OK);
    }
    void TearDown() override
    {
	Zq_FreeConfigOptions(&r, table, nullptr);
	Zq_DeleteOptionTable(table);
    }
    Zq_OptionTable *table = nullptr;
    LocaleRecord r{};
};

} // namespace

TEST_F(LocaleCustomOption, CgetGivesTheCanonicalNameAndTheCompactFormFollows)
{
    EXPECT_EQ(Get(table, r, "-locale"), "C");
    struct {
	const char *in, *out;
    } cases[] = {
	    {"en-us", "en_US"},
	    {"de_DE.ISO-8859-15@euro", "de_DE@euro"},
	    {"es-419", "es_419"},
	    {"sr_latn_rs", "sr_Latn_RS"},
	    {"Tcl8", "tcl8"},
	    {"posix", "C"},
	    {"", ""},
    };
    for (const auto &c : cases) {
	ASSERT_EQ(Configure(table, r, {"-locale", c.in}), TCL_OK) << c.in;
	// Both routes must agree: the value kept for the option and the name rebuilt from the compact
	// bytes.
	EXPECT_EQ(Get(table, r, "-locale"), c.out) << c.in;
	EXPECT_EQ(Rebuilt(r, offsetof(LocaleRecord, locale)), c.out) << c.in;
    }
    // The empty value is the last case, so the record now holds a null object and zero bytes. A
    // case added after it would break these two checks.
    EXPECT_EQ(r.localeObj, nullptr);
    ZqLocaleCode zero{};
    EXPECT_EQ(std::memcmp(r.locale.bytes, zero.bytes, 8), 0);
}

TEST_F(LocaleCustomOption, InvalidValuesLeaveValueAndCompactFormAlone)
{
    // Both values differ from the defaults C and en, so a failed call that fell back to a default
    // would be caught as well.
    ASSERT_EQ(Configure(table, r, {"-locale", "sr_Latn_RS", "-strict", "de"}), TCL_OK);
    ZqLocaleCode before = r.locale;
    for (const char *bad : {"bogus", "english", "en_USA", "sr_Latn_RS@latin"}) {
	EXPECT_EQ(Configure(table, r, {"-locale", bad}), TCL_ERROR) << bad;
	EXPECT_EQ(std::string(Tcl_GetStringResult(ZqUnitInterp())), "Invalid locale");
	EXPECT_EQ(Get(table, r, "-locale"), "sr_Latn_RS");
	EXPECT_EQ(std::memcmp(r.locale.bytes, before.bytes, 8), 0);
    }
    /* Without null-ok an empty value is invalid too. */
    EXPECT_EQ(Configure(table, r, {"-strict", ""}), TCL_ERROR);
    EXPECT_EQ(Get(table, r, "-strict"), "de");
}

TEST_F(LocaleCustomOption, RollbackRestoresTheCompactFormThroughTheRestoreProcedure)
{
    ASSERT_EQ(Configure(table, r, {"-locale", "en_US"}), TCL_OK);
    // A copy of the bytes is compared later because the canonical name alone would not show a
    // compact slot still holding the rejected fr_FR.
    ZqLocaleCode before = r.locale;
    /* A later failure rolls the locale back... */
    EXPECT_EQ(Configure(table, r, {"-locale", "fr_FR", "-strict", "nope"}), TCL_ERROR);
    EXPECT_EQ(Get(table, r, "-locale"), "en_US");
    EXPECT_EQ(std::memcmp(r.locale.bytes, before.bytes, 8), 0);
    /* ...and so does an explicit restore of saved values after success. */
    ASSERT_EQ(Configure(table, r, {"-locale", "ja_JP", "-name", "y"}, false), TCL_OK);
    EXPECT_EQ(Get(table, r, "-locale"), "en_US");
    // The restore must reach the compact slot too, not just the object that the option value is
    // read from.
    EXPECT_EQ(Rebuilt(r, offsetof(LocaleRecord, locale)), "en_US");
    EXPECT_EQ(Get(table, r, "-name"), "x");
}

/* A row without an object slot: the canonical name the set procedure makes is freed. */
TEST(LocaleCustomOptionWithoutSlot, TheCompactValueIsSetAndNothingIsKept)
{
    struct Record {
	ZqLocaleCode locale;
    };
    // The object offset is -1, so the compact slot is the only place where the value is stored.
    static const Zq_OptionSpec specs[] = {
	    {ZQ_OPTION_CUSTOM, "-locale", nullptr, nullptr, "C", -1, offsetof(Record, locale), 0,
		    &zqLocaleOption, 0},
	    {ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, -1, -1, 0, nullptr, 0},
    };
    Zq_OptionTable *table = Zq_CreateOptionTable(nullptr, specs);
    Record r{};
    ASSERT_EQ(Zq_InitOptions(nullptr, &r, table, nullptr), TCL_OK);
    for (const char *name : {"en-us", "de_DE@euro", "sr_Latn_RS"}) {
	Tcl_Obj *objv[2] = {Tcl_NewStringObj("-locale", -1), Tcl_NewStringObj(name, -1)};
	Tcl_IncrRefCount(objv[0]);
	Tcl_IncrRefCount(objv[1]);
	// No saved-options structure is passed, so there are no old values to free or restore after
	// each round.
	EXPECT_EQ(Zq_SetOptions(ZqUnitInterp(), &r, table, 2, objv, nullptr, nullptr, nullptr),
		TCL_OK);
	Tcl_DecrRefCount(objv[0]);
	Tcl_DecrRefCount(objv[1]);
    }
    // Offset 0 is the locale field, the first and only member of the record. The last of the three
    // names must be the one that stayed.
    Tcl_Obj *name = ZqLocaleGetProc(nullptr, nullptr, reinterpret_cast<char *>(&r), 0);
    Tcl_IncrRefCount(name);
    EXPECT_STREQ(Tcl_GetString(name), "sr_Latn_RS");
    Tcl_DecrRefCount(name);
    Zq_FreeConfigOptions(&r, table, nullptr);
    Zq_DeleteOptionTable(table);
}
