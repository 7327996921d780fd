#include <gtest/gtest.h>

#include "core/locale_option.h"
#include "unit_support.h"

#include <cstring>
#include <string>

namespace {

/* The canonical name of a valid value, or "invalid". */
std::string Canonical(const char *text)
{
    ZqLocaleCode code;
    if (!ZqLocaleParse(text, &code)) {
	return "invalid";
    }
    Tcl_Obj *name = ZqLocaleName(&code);
    Tcl_IncrRefCount(name);
    std::string result = Tcl_GetString(name);
    Tcl_DecrRefCount(name);
    return result;
}

} // namespace

TEST(LocaleOption, CanonicalForms)
{
    struct { const char *in, *out; } cases[] = {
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
    for (const char *text : {"english", "en_USA", "sr_Latn_RS@latin", "", "1",
	    "en_Abcd", "en_US@bogus", "en_US+x", "x", "_C", "en_US.UTF-8@latinx"}) {
	EXPECT_EQ(Canonical(text), "invalid") << text;
    }
}

TEST(LocaleOption, CompactForm)
{
    ZqLocaleCode code;
    ASSERT_TRUE(ZqLocaleParse("sr_Latn_RS", &code));
    const unsigned char expected[8] = {'s', 'r', '_', 'R', 'S',
	    static_cast<unsigned char>(-10), 0, 0};
    EXPECT_EQ(std::memcmp(code.bytes, expected, 8), 0);
    ASSERT_TRUE(ZqLocaleParse("es_419", &code));
    EXPECT_EQ(code.bytes[3], '4');
    EXPECT_EQ(code.bytes[4], 10 + 10 * 1 + 9);
    ASSERT_TRUE(ZqLocaleParse("de@euro", &code));
    EXPECT_EQ(code.bytes[5], 5);
}

TEST(LocaleOption, FromObjHandlesEmptyAndErrors)
{
    Tcl_Interp *interp = ZqUnitInterp();
    ZqLocaleCode code;
    std::memset(code.bytes, 7, sizeof(code.bytes));
    Tcl_Obj *canonical = Tcl_NewStringObj("unchanged", -1);
    Tcl_IncrRefCount(canonical);
    Tcl_Obj *saved = canonical;

    Tcl_Obj *empty = Tcl_NewObj();
    Tcl_IncrRefCount(empty);
    Tcl_ResetResult(interp);
    EXPECT_EQ(ZqLocaleFromObj(interp, empty, 0, &code, &canonical), TCL_ERROR);
    EXPECT_STREQ(Tcl_GetStringResult(interp), "Invalid locale");
    EXPECT_EQ(canonical, saved);
    EXPECT_EQ(code.bytes[0], 7);

    EXPECT_EQ(ZqLocaleFromObj(interp, empty, 1, &code, &canonical), TCL_OK);
    EXPECT_EQ(canonical, nullptr);
    const unsigned char zeros[8] = {};
    EXPECT_EQ(std::memcmp(code.bytes, zeros, 8), 0);

    Tcl_Obj *value = Tcl_NewStringObj("EN-gb", -1);
    Tcl_IncrRefCount(value);
    EXPECT_EQ(ZqLocaleFromObj(nullptr, value, 0, &code, &canonical), TCL_OK);
    ASSERT_NE(canonical, nullptr);
    EXPECT_STREQ(Tcl_GetString(canonical), "en_GB");
    Tcl_DecrRefCount(canonical);
    Tcl_DecrRefCount(value);
    Tcl_DecrRefCount(empty);
    Tcl_DecrRefCount(saved);
    Tcl_ResetResult(interp);
}
