/*
 * option_table_test.cc --
 *
 *	Option-table lookup across chained templates, and applying values
 *	without a window or an interpreter.
 */

#include <gtest/gtest.h>

#include "zq.h"
#include "zqIntDecls.h"
#include "unit_support.h"

#include <climits>
#include <cstddef>

namespace {

// The color option fills an object slot and a string slot, count and wide only a plain number, and
// the last two fields belong to the chained template.
struct Record {
    Tcl_Obj *colorObj;
    char *color;
    int count;
    Tcl_WideInt wide;
    Tcl_Obj *chainedColor;
    Tcl_Obj *colormap;
};

const Zq_OptionSpec chained[] = {
	{ZQ_OPTION_STRING, "-color", nullptr, nullptr, "chained", offsetof(Record, chainedColor), -1, 0, nullptr, 0},
	{ZQ_OPTION_STRING, "-colormap", nullptr, nullptr, "default", offsetof(Record, colormap), -1, 0, nullptr, 0},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, -1, -1, 0, nullptr, 0},
};

// The end row links to the chained template. The last number of each row is the bit that reports a
// change of that option.
const Zq_OptionSpec parent[] = {
	{ZQ_OPTION_STRING, "-color", nullptr, nullptr, "parent", offsetof(Record, colorObj), offsetof(Record, color), 0, nullptr, 1},
	{ZQ_OPTION_INT, "-count", nullptr, nullptr, "3", -1, offsetof(Record, count), 0, nullptr, 2},
	{ZQ_OPTION_INT, "-wide", nullptr, nullptr, "", -1, offsetof(Record, wide), ZQ_OPTION_NULL_OK | 0xC0, nullptr, 4},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, -1, -1, 0, chained, 0},
};

class OptionTable : public ::testing::Test {
protected:
    void SetUp() override { table = Zq_CreateOptionTable(nullptr, parent); }
    void TearDown() override { Zq_DeleteOptionTable(table); }
    Zq_OptionTable *table = nullptr;
};

TEST_F(OptionTable, LookupAcrossTheChain)
{
    // An exact name wins although it also begins -colormap, and the parent's row is found before
    // the chained one of the same name.
    EXPECT_EQ(ZqGetOptionSpec("-color", table), &parent[0]);
    EXPECT_EQ(ZqGetOptionSpec("-colorm", table), &chained[1]);
    EXPECT_EQ(ZqGetOptionSpec("-cou", table), &parent[1]);
    /* -col abbreviates -color (in both templates) and -colormap. */
    EXPECT_EQ(ZqGetOptionSpec("-col", table), nullptr);
    EXPECT_EQ(ZqGetOptionSpec("-nosuch", table), nullptr);
}

TEST_F(OptionTable, InitializeApplyAndRollBackWithoutWindow)
{
    Record r{};
    ASSERT_EQ(Zq_InitOptions(nullptr, &r, table, nullptr), TCL_OK);
    EXPECT_STREQ(r.color, "parent");
    EXPECT_STREQ(Tcl_GetString(r.chainedColor), "chained");
    EXPECT_EQ(r.count, 3);
    // The empty default is allowed by null-ok and is stored as the smallest 64-bit value.
    EXPECT_EQ(r.wide, LLONG_MIN);

    // 5000000000 does not fit in 32 bits, so it shows that the whole wide field is written.
    Tcl_Obj *good[] = {Tcl_NewStringObj("-color", -1), Tcl_NewStringObj("blue", -1),
	    Tcl_NewStringObj("-wide", -1), Tcl_NewStringObj("5000000000", -1)};
    // The count of 9 is valid and comes first; the bad wide value after it must undo it, so count
    // is 3 again.
    Tcl_Obj *bad[] = {Tcl_NewStringObj("-count", -1), Tcl_NewStringObj("9", -1),
	    Tcl_NewStringObj("-wide", -1), Tcl_NewStringObj("x", -1)};
    for (Tcl_Obj *o : good)
	Tcl_IncrRefCount(o);
    for (Tcl_Obj *o : bad)
	Tcl_IncrRefCount(o);

    Zq_SavedOptions saved;
    int mask = 0;
    ASSERT_EQ(Zq_SetOptions(nullptr, &r, table, 4, good, nullptr, &saved, &mask), TCL_OK);
    // Bits 1 for -color and 4 for -wide add up to 5; the 2 of the untouched -count is absent.
    EXPECT_EQ(mask, 5);
    EXPECT_STREQ(r.color, "blue");
    EXPECT_EQ(r.wide, 5000000000LL);
    // The old values must be released here, since the next call uses the same structure again.
    Zq_FreeSavedOptions(&saved);

    EXPECT_EQ(Zq_SetOptions(nullptr, &r, table, 4, bad, nullptr, &saved, &mask), TCL_ERROR);
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(r.wide, 5000000000LL);

    Zq_FreeConfigOptions(&r, table, nullptr);
    // Freeing clears the slots as well, so the record keeps no pointer to released memory.
    EXPECT_EQ(r.color, nullptr);
    EXPECT_EQ(r.colorObj, nullptr);
    for (Tcl_Obj *o : good)
	Tcl_DecrRefCount(o);
    for (Tcl_Obj *o : bad)
	Tcl_DecrRefCount(o);
}

} // namespace
