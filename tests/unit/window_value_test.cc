/*
 * Window values and distances that need a window, on records made here:
 * a screen of 1000 pixels and 250 mm, and applications whose record
 * memory is reused.
 */

#include <gtest/gtest.h>

#include "zq.h"
#include "window.h"
#include "value_objs.h"
#include "core/distance.h"
#include "unit_support.h"

#include <cstring>
#include <type_traits>

namespace {

using PrivDisplay = std::remove_pointer_t<_XPrivDisplay>;

/* A display with one screen, enough for the screen macros. */
struct FakeScreen {
    FakeScreen()
    {
	std::memset(&display, 0, sizeof display);
	std::memset(&screen, 0, sizeof screen);
	std::memset(&win, 0, sizeof win);
	screen.width = 1000;
	screen.mwidth = 250;
	display.screens = &screen;
	display.nscreens = 1;
	win.display = reinterpret_cast<Display *>(&display);
    }
    PrivDisplay display;
    Screen screen;
    Zq_Window win;
};

struct Value {
    explicit Value(const char *text)
	: obj(Tcl_NewStringObj(text, -1)) { Tcl_IncrRefCount(obj); }
    ~Value() { Tcl_DecrRefCount(obj); }
    Tcl_Obj *obj;
};

/* An application record holding "." and the windows given. */
void StartApplication(ZqMainInfo &app, Zq_Window &main)
{
    std::memset(&app, 0, sizeof app);
    app.applicationSerial = ZqNextApplicationSerial();
    Tcl_InitHashTable(&app.nameTable, TCL_STRING_KEYS);
    int isNew = 0;
    Tcl_HashEntry *entry = Tcl_CreateHashEntry(&app.nameTable, ".", &isNew);
    Tcl_SetHashValue(entry, &main);
    main.mainPtr = &app;
    main.pathName = static_cast<char *>(Tcl_GetHashKey(&app.nameTable, entry));
}

} // namespace

TEST(ScreenDistances, UnitsThroughTheWindowsScreen)
{
    FakeScreen s;
    int pixels = 0;
    double dpixels = 0.0, mm = 0.0;
    ASSERT_EQ(Zq_GetPixels(nullptr, &s.win, "1c", &pixels), TCL_OK);
    EXPECT_EQ(pixels, 40);
    ASSERT_EQ(ZqGetDoublePixels(nullptr, &s.win, "1i", &dpixels), TCL_OK);
    EXPECT_DOUBLE_EQ(dpixels, 101.6);
    ASSERT_EQ(Zq_GetScreenMM(nullptr, &s.win, "100", &mm), TCL_OK);
    EXPECT_DOUBLE_EQ(mm, 25.0);
    EXPECT_EQ(Zq_GetPixels(nullptr, &s.win, "1e8i", &pixels), TCL_ERROR);

    Value cm("2c"), mmValue("-1m");
    ASSERT_EQ(Zq_GetPixelsFromObj(nullptr, &s.win, cm.obj, &pixels), TCL_OK);
    EXPECT_EQ(pixels, 80);
    s.screen.mwidth = 500; /* What a change of scaling does. */
    ASSERT_EQ(Zq_GetPixelsFromObj(nullptr, &s.win, cm.obj, &pixels), TCL_OK);
    EXPECT_EQ(pixels, 40);
    ASSERT_EQ(Zq_GetMMFromObj(nullptr, &s.win, cm.obj, &mm), TCL_OK);
    EXPECT_DOUBLE_EQ(mm, 20.0);

    /* A distance already converted is one pad value, and must not be negative. */
    ASSERT_EQ(Zq_GetPixelsFromObj(nullptr, &s.win, mmValue.obj, &pixels), TCL_OK);
    int all = 0;
    EXPECT_EQ(ZqGetPadAmount(ZqUnitInterp(), &s.win, mmValue.obj, nullptr, &all), TCL_ERROR);
    EXPECT_STREQ(Tcl_GetString(Tcl_GetObjResult(ZqUnitInterp())),
	    "bad pad value \"-1m\": must be positive screen distance");
}

/*
 * An application record freed and its memory taken by a new application:
 * the value cached for the old one must not give back its window.
 */
TEST(WindowValues, ReusedApplicationMemoryIsNotTheSameApplication)
{
    ZqMainInfo app;
    Zq_Window oldMain{}, newMain{};
    StartApplication(app, oldMain);
    Value dot(".");
    Zq_Window *found = nullptr;
    ASSERT_EQ(ZqGetWindowFromObj(nullptr, &oldMain, dot.obj, &found), TCL_OK);
    EXPECT_EQ(found, &oldMain);
    Tcl_DeleteHashTable(&app.nameTable);

    StartApplication(app, newMain);
    ASSERT_EQ(app.deletionEpoch, 0u);
    ASSERT_EQ(ZqGetWindowFromObj(nullptr, &newMain, dot.obj, &found), TCL_OK);
    EXPECT_EQ(found, &newMain);

    Tcl_HashEntry *entry = Tcl_FindHashEntry(&app.nameTable, ".");
    Tcl_DeleteHashEntry(entry);
    app.deletionEpoch++;
    EXPECT_EQ(ZqGetWindowFromObj(nullptr, &newMain, dot.obj, &found), TCL_ERROR);
    Tcl_DeleteHashTable(&app.nameTable);
}
