/* Unit tests of the widget helpers: state maps and scroll arguments. */

#include <gtest/gtest.h>

#include "core/widget_utils.h"
#include "unit_support.h"

#include "core/window.h"

#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Checks the widget helpers against fixed tables of inputs and expected results: word-to-number
// maps, scroll arguments, anchor placement, number formatting, scaling, dotted rectangles, and the
// parse and print procedures of custom options. Small wrappers clear the interpreter's result, run
// one helper on a local record, and copy the outcome into a struct or pair that the tests compare.
// Outputs are mostly pre-filled with odd values such as -99 or -1, so a field the helper left
// alone can be told from one it wrote. The tests share the interpreter that ZqUnitInterp returns,
// so an error code has to be read before another call replaces it. The display and locale tests
// skip themselves when the machine can't provide what they need.
const ZqStateMap fruitMap[] = {
	{1, "apple"},
	{2, "banana"},
	{3, "cherry"},
	{-7, nullptr},
};

// Looks up -errorcode in the interpreter's return options and gives an empty string if the entry
// is absent. The helpers are called straight from C++, so no script return code exists and
// TCL_ERROR is passed in to ask for the options of a failure.
std::string ErrorCode(Tcl_Interp *interp)
{
    Tcl_Obj *options = Tcl_GetReturnOptions(interp, TCL_ERROR);
    // The options dictionary and the key arrive with no references, so one is taken on each to
    // keep them alive during the lookup and to let the decrements below free them.
    Tcl_IncrRefCount(options);
    Tcl_Obj *key = Tcl_NewStringObj("-errorcode", -1);
    Tcl_IncrRefCount(key);
    Tcl_Obj *code = nullptr;
    Tcl_DictObjGet(nullptr, options, key, &code);
    // The found value is borrowed from the dictionary, so its text has to be copied before the
    // dictionary is released.
    std::string result = code ? Tcl_GetString(code) : "";
    Tcl_DecrRefCount(key);
    Tcl_DecrRefCount(options);
    return result;
}

/* Runs the object form on the words; returns result, steps, fraction, message. */
struct ScrollOutcome {
    int result;
    int steps;
    double fraction;
    std::string message;
};

ScrollOutcome ScrollObj(std::vector<const char *> words)
{
    Tcl_Interp *interp = ZqUnitInterp();
    Tcl_ResetResult(interp);
    std::vector<Tcl_Obj *> objv;
    for (const char *w : words) {
	objv.push_back(Tcl_NewStringObj(w, -1));
	// The reference keeps the word alive through the call, even if the helper converts its
	// internal representation. It is given back in the loop after the call.
	Tcl_IncrRefCount(objv.back());
    }
    // The -99 values mark outputs the helper did not write; the range tests rely on this to show
    // that a refused count stores no steps.
    ScrollOutcome out{0, -99, -99.0, ""};
    out.result = Zq_GetScrollInfoObj(interp, static_cast<Tcl_Size>(objv.size()),
	    objv.data(), &out.fraction, &out.steps);
    // The string belongs to the interpreter and changes with its next result, so it is copied into
    // the outcome here.
    out.message = Tcl_GetStringResult(interp);
    for (Tcl_Obj *o : objv) {
	Tcl_DecrRefCount(o);
    }
    return out;
}

// Twin of ScrollObj for the plain string form: the words go in as C strings, so there are no
// objects to count references on. The -99 fill is the same, which lets both forms be compared.
ScrollOutcome ScrollString(std::vector<const char *> words)
{
    Tcl_Interp *interp = ZqUnitInterp();
    Tcl_ResetResult(interp);
    ScrollOutcome out{0, -99, -99.0, ""};
    out.result = Zq_GetScrollInfo(interp, static_cast<Tcl_Size>(words.size()),
	    words.data(), &out.fraction, &out.steps);
    out.message = Tcl_GetStringResult(interp);
    return out;
}

} // namespace

TEST(StateMap, LookupsBothWays)
{
    Tcl_Interp *interp = ZqUnitInterp();
    EXPECT_EQ(ZqFindStateNum(interp, "-fruit", fruitMap, "banana"), 2);
    EXPECT_STREQ(ZqFindStateString(fruitMap, 3), "cherry");
    EXPECT_EQ(ZqFindStateString(fruitMap, 9), nullptr);
    /* Exact words only: a prefix is an error and gives the default. */
    Tcl_ResetResult(interp);
    // The default is the number in the table's closing null entry, here -7, so a table chooses its
    // own failure value.
    EXPECT_EQ(ZqFindStateNum(interp, "-fruit", fruitMap, "ban"), -7);
    EXPECT_STREQ(Tcl_GetStringResult(interp),
	    "bad -fruit value \"ban\": must be apple, banana, or cherry");
    // The code ends with the option name and the rejected word, so a script can tell which lookup
    // failed without parsing the message.
    EXPECT_EQ(ErrorCode(interp), "ZQ LOOKUP -fruit ban");
    // With no interpreter there is nowhere to put a message, yet the default still comes back.
    EXPECT_EQ(ZqFindStateNum(nullptr, "-fruit", fruitMap, "kiwi"), -7);
}

TEST(StateMap, ObjectLookupCachesTheNumber)
{
    Tcl_Interp *interp = ZqUnitInterp();
    Tcl_Obj *option = Tcl_NewStringObj("-fruit", -1);
    Tcl_Obj *key = Tcl_NewStringObj("cherry", -1);
    Tcl_IncrRefCount(option);
    Tcl_IncrRefCount(key);
    EXPECT_EQ(ZqFindStateNumObj(interp, option, fruitMap, key), 3);
    // The first lookup turned the key into the state-key type; the next one has to give the same 3
    // from an object that already carries it.
    EXPECT_EQ(key->typePtr, &zqStateKeyObjType);
    EXPECT_EQ(ZqFindStateNumObj(interp, option, fruitMap, key), 3);
    /* Looked up in another table, the cached number does not count. */
    const ZqStateMap other[] = {{10, "cherry"}, {0, nullptr}};
    // The word is 3 in fruitMap but 10 here. Reusing a cached number without comparing tables
    // would return 3.
    EXPECT_EQ(ZqFindStateNumObj(interp, option, other, key), 10);

    // A table of two words shows the list format at its shortest: the comma before "or" stays,
    // giving "a, or b". The failure value is the 0 of the closing entry.
    const ZqStateMap two[] = {{1, "a"}, {2, "b"}, {0, nullptr}};
    Tcl_Obj *bad = Tcl_NewStringObj("c", -1);
    Tcl_IncrRefCount(bad);
    Tcl_ResetResult(interp);
    EXPECT_EQ(ZqFindStateNumObj(interp, option, two, bad), 0);
    EXPECT_STREQ(Tcl_GetStringResult(interp), "bad -fruit value \"c\": must be a, or b");
    Tcl_DecrRefCount(bad);
    Tcl_DecrRefCount(key);
    Tcl_DecrRefCount(option);
}

TEST(ScrollInfo, ObjectForm)
{
    ScrollOutcome r = ScrollObj({".l", "yview", "moveto", "0.25"});
    EXPECT_EQ(r.result, ZQ_SCROLL_MOVETO);
    EXPECT_DOUBLE_EQ(r.fraction, 0.25);

    // Fractional counts round away from zero, so a small scroll still moves: 0.2 becomes 1, -0.2
    // becomes -1 and 2.1 becomes 3. Units and pages may be shortened down to one letter. The last
    // two rows are the limits of int; the lowest is written as -2147483647 - 1 because 2147483648
    // itself does not fit an int.
    struct {
	const char *count, *what;
	int result, steps;
    } cases[] = {
	    {"0.2", "units", ZQ_SCROLL_UNITS, 1},
	    {"-0.2", "u", ZQ_SCROLL_UNITS, -1},
	    {"2.1", "pages", ZQ_SCROLL_PAGES, 3},
	    {"-0.5", "p", ZQ_SCROLL_PAGES, -1},
	    {"4", "un", ZQ_SCROLL_UNITS, 4},
	    {"2147483647", "units", ZQ_SCROLL_UNITS, 2147483647},
	    {"-2147483648", "units", ZQ_SCROLL_UNITS, -2147483647 - 1},
    };
    for (const auto &c : cases) {
	r = ScrollObj({".l", "yview", "scroll", c.count, c.what});
	EXPECT_EQ(r.result, c.result) << c.count << " " << c.what;
	EXPECT_EQ(r.steps, c.steps) << c.count;
    }
    // The object form also hands back the count before rounding: fraction holds -0.5 while steps
    // holds -1. The subcommand may be shortened too.
    r = ScrollObj({".l", "xview", "sc", "-0.5", "units"});
    EXPECT_DOUBLE_EQ(r.fraction, -0.5);
    EXPECT_EQ(r.steps, -1);
}

TEST(ScrollInfo, ObjectFormErrors)
{
    // With three words the general usage text appears, even though moveto is a valid option; with
    // four or more the text is specific to the option. An empty unit is refused although it is a
    // prefix of both pages and units.
    struct {
	std::vector<const char *> words;
	const char *message;
    } cases[] = {
	    {{".l", "yview", "moveto"},
		    "wrong # args: should be \".l yview moveto|scroll args\""},
	    {{".l", "yview", "moveto", "1", "2"},
		    "wrong # args: should be \".l yview moveto fraction\""},
	    {{".l", "yview", "scroll", "1"},
		    "wrong # args: should be \".l yview scroll number pages|units\""},
	    {{".l", "yview", "scroll", "1", "units", "x"},
		    "wrong # args: should be \".l yview scroll number pages|units\""},
	    {{".l", "yview", "scroll", "1", "x"},
		    "bad argument \"x\": must be pages or units"},
	    {{".l", "yview", "scroll", "1", ""},
		    "bad argument \"\": must be pages or units"},
	    {{".l", "yview", "jump", "1"},
		    "unknown option \"jump\": must be moveto or scroll"},
	    {{".l", "yview", "moveto", "half"},
		    "expected floating-point number but got \"half\""},
    };
    for (const auto &c : cases) {
	ScrollOutcome r = ScrollObj(c.words);
	EXPECT_EQ(r.result, ZQ_SCROLL_ERROR) << c.message;
	EXPECT_EQ(r.message, c.message);
    }
    // The loop compares messages alone and leaves its last failure in the interpreter, so these
    // two errors are raised again right before their codes are read.
    ScrollObj({".l", "yview", "scroll", "1", "x"});
    EXPECT_EQ(ErrorCode(ZqUnitInterp()), "ZQ VALUE SCROLL_UNITS");
    ScrollObj({".l", "yview", "jump", "1"});
    EXPECT_EQ(ErrorCode(ZqUnitInterp()), "TCL LOOKUP INDEX option jump");
}

/* Counts that are not finite or do not fit an int are refused, never clamped. */
TEST(ScrollInfo, CountOutOfRangeIsRefused)
{
    // The limit applies after rounding: 2147483647.5 goes up to 2147483648, one more than an int
    // can hold. The whole numbers at the end of the list are one past each limit.
    for (const char *count : {"1e300", "-1e300", "Inf", "-Inf", "2147483647.5",
		 "2147483648", "-2147483649"}) {
	ScrollOutcome r = ScrollObj({".l", "yview", "scroll", count, "units"});
	EXPECT_EQ(r.result, ZQ_SCROLL_ERROR) << count;
	// Still -99, so a refused count leaves the caller's steps unwritten.
	EXPECT_EQ(r.steps, -99) << count;
	EXPECT_EQ(r.message, std::string("scroll count \"") + count + "\" is out of range");
	EXPECT_EQ(ErrorCode(ZqUnitInterp()), "ZQ VALUE SCROLL_COUNT");
	// The string form has to refuse the same counts, tried here with pages in place of units.
	r = ScrollString({".c", "xview", "scroll", count, "pages"});
	EXPECT_EQ(r.result, ZQ_SCROLL_ERROR) << count;
	EXPECT_EQ(r.steps, -99) << count;
    }
}

TEST(ScrollInfo, StringForm)
{
    ScrollOutcome r = ScrollString({".c", "xview", "m", "0.5"});
    EXPECT_EQ(r.result, ZQ_SCROLL_MOVETO);
    EXPECT_DOUBLE_EQ(r.fraction, 0.5);
    // Rounding matches the object form, -2.1 giving -3, and "pag" is accepted for pages.
    r = ScrollString({".c", "xview", "scroll", "-2.1", "pag"});
    EXPECT_EQ(r.result, ZQ_SCROLL_PAGES);
    EXPECT_EQ(r.steps, -3);
    // Unlike the object form, the string form leaves fraction alone on a scroll.
    EXPECT_DOUBLE_EQ(r.fraction, -99.0);

    // Three words are enough here for the option to be recognised, so the usage text is the one
    // for moveto; the object form gives its general text for the same count.
    r = ScrollString({".c", "xview", "moveto"});
    EXPECT_EQ(r.result, ZQ_SCROLL_ERROR);
    EXPECT_EQ(r.message, "wrong # args: should be \".c xview moveto fraction\"");
    EXPECT_EQ(ErrorCode(ZqUnitInterp()), "TCL WRONGARGS");
    r = ScrollString({".c", "xview", "scroll", "1"});
    EXPECT_EQ(r.message, "wrong # args: should be \".c xview scroll number pages|units\"");
    // An empty option does not count as an abbreviation and is reported as unknown, not as a wrong
    // number of arguments.
    r = ScrollString({".c", "xview", ""});
    EXPECT_EQ(r.message, "unknown option \"\": must be moveto or scroll");
}

TEST(ComputeAnchor, PadsApplyExceptWhenCentred)
{
    // A zeroed record is enough: the test fills in just the size and the four internal borders.
    Zq_Window win;
    std::memset(&win, 0, sizeof(win));
    win.changes.width = 100;
    win.changes.height = 50;
    // The four borders differ, so taking the wrong side would change a result.
    win.internalBorderLeft = 2;
    win.internalBorderRight = 4;
    win.internalBorderTop = 1;
    win.internalBorderBottom = 3;
    // With pads 7 and 5 and a 20 by 10 box, se gives x = 100 - 7 - 20 - 4 = 69 and y = 50 - 5 - 10
    // - 3 = 32. A centred axis ignores its pad and splits the space between the borders: x = 2 +
    // 74 / 2 = 39, y = 1 + 36 / 2 = 19. For n and w one axis is centred and the other still gets
    // its pad.
    struct {
	int anchor, x, y;
    } cases[] = {
	    {0, 2 + (100 - 20 - 6) / 2, 5 + 1},			/* n */
	    {3, 100 - 7 - 20 - 4, 50 - 5 - 10 - 3},		/* se */
	    {7, 7 + 2, 5 + 1},					/* nw */
	    {8, 2 + (100 - 20 - 6) / 2, 1 + (50 - 10 - 4) / 2}, /* center */
	    {6, 9, 1 + (50 - 10 - 4) / 2},			/* w */
    };
    for (const auto &c : cases) {
	int x = -1, y = -1;
	ZqComputeAnchor(c.anchor, &win, 7, 5, 20, 10, &x, &y);
	EXPECT_EQ(x, c.x) << c.anchor;
	EXPECT_EQ(y, c.y) << c.anchor;
    }
    /* Integer division truncates toward zero for a box wider than the window. */
    int x = 0, y = 0;
    // The sum is (100 - 105) / 2, or -5 / 2, which gives -2; rounding down would give -3.
    win.internalBorderLeft = win.internalBorderRight = 0;
    ZqComputeAnchor(8, &win, 0, 0, 105, 10, &x, &y);
    EXPECT_EQ(x, -2);
}

TEST(FormatDouble, CLocaleAndTruncation)
{
    char buffer[32];
    EXPECT_EQ(ZqFormatDouble(buffer, sizeof(buffer), "%g", 1.5), 3);
    EXPECT_STREQ(buffer, "1.5");
    // Four bytes hold three characters and the terminator, so "12.250" is cut to "12.", while the
    // return value is the full length of 6, as with snprintf.
    char small[4];
    EXPECT_EQ(ZqFormatDouble(small, sizeof(small), "%.3f", 12.25), 6);
    EXPECT_STREQ(small, "12.");
}

namespace {

/*
 * Sets LC_NUMERIC to a locale whose decimal point is a comma: an installed
 * one, or else one compiled with localedef into a private directory.
 * Returns false when there is none to be had.
 */
class CommaLocale {
public:
    // The current locale name is copied first, since later setlocale calls may overwrite the
    // returned string and Use needs the name to undo a failed try. Installed locales are tried
    // before one is compiled.
    CommaLocale()
	: previous_(std::setlocale(LC_NUMERIC, nullptr))
    {
	for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"}) {
	    if (Use(name)) {
		return;
	    }
	}
	// mkdtemp replaces the X characters in place, so this has to be a writable array.
	char dir[] = "/tmp/zq-locale-XXXXXX";
	if (mkdtemp(dir) == nullptr) {
	    return;
	}
	dir_ = dir;
	std::string cmd = "localedef -i de_DE -f UTF-8 " + dir_ + "/de_DE.UTF-8 >/dev/null 2>&1";
	if (std::system(cmd.c_str()) == 0) {
	    // LOCPATH tells the C library where to look for locales, so it must be set before Use asks
	    // for the name just compiled.
	    setenv("LOCPATH", dir_.c_str(), 1);
	    Use("de_DE.UTF-8");
	}
    }
    // Restores the numeric locale before the directory it may have come from is removed. An empty
    // dir_ means that no directory was made, so LOCPATH and the file system are left alone.
    ~CommaLocale()
    {
	std::setlocale(LC_NUMERIC, previous_.c_str());
	if (!dir_.empty()) {
	    unsetenv("LOCPATH");
	    std::filesystem::remove_all(dir_);
	}
    }
    bool active() const { return active_; }

private:
    bool Use(const char *name)
    {
	// A name that setlocale accepts is not enough: the decimal point must really be a comma.
	// Otherwise the earlier locale is put back, so a failed try leaves no change behind.
	active_ = std::setlocale(LC_NUMERIC, name) != nullptr
		&& std::strcmp(std::localeconv()->decimal_point, ",") == 0;
	if (!active_) {
	    std::setlocale(LC_NUMERIC, previous_.c_str());
	}
	return active_;
    }
    std::string previous_;
    std::string dir_;
    bool active_ = false;
};

} // namespace

TEST(FormatDouble, DecimalCommaBecomesPoint)
{
    // The destructor restores the locale on leaving the test, including through the skip below.
    CommaLocale locale;
    if (!locale.active()) {
	GTEST_SKIP() << "no locale with a decimal comma";
    }
    char plain[32], buffer[32];
    // Plain snprintf has to produce the comma first; without that the checks below would pass
    // without any conversion taking place.
    std::snprintf(plain, sizeof(plain), "%g", 1.5);
    EXPECT_STREQ(plain, "1,5");
    struct {
	const char *format;
	double value;
	const char *text;
    } cases[] = {
	    {"%g", 1.5, "1.5"},
	    {"%.2f", -1234.5, "-1234.50"},
	    {"%g", 2.0, "2"},
	    {"%.1e", 12345.0, "1.2e+04"},
    };
    for (const auto &c : cases) {
	// A comma is exchanged for a point one for one, so the length equals that of the expected
	// text. The value 2.0 prints as "2" and has nothing to exchange.
	int length = ZqFormatDouble(buffer, sizeof(buffer), c.format, c.value);
	EXPECT_STREQ(buffer, c.text) << c.format;
	EXPECT_EQ(length, static_cast<int>(std::strlen(c.text)));
    }
    /* Only the first comma is the decimal point. */
    ZqFormatDouble(buffer, sizeof(buffer), "%.1f,", 0.5);
    // snprintf gives "0,5," here, and the comma from the format itself must survive.
    EXPECT_STREQ(buffer, "0.5,");
}

TEST(Scaling, PercentFromTheInterpreter)
{
    // The two records are zeroed and linked by hand: the window leads to the application record,
    // and that to the interpreter.
    Tcl_Interp *interp = ZqUnitInterp();
    ZqMainInfo mainInfo;
    std::memset(&mainInfo, 0, sizeof(mainInfo));
    mainInfo.interp = interp;
    Zq_Window win;
    std::memset(&win, 0, sizeof(win));
    win.mainPtr = &mainInfo;

    Tcl_Eval(interp, "namespace eval ::zq {set scalingPct 200}");
    // The value read now is the starting point; later changes must arrive through the watch, as
    // the variable is not read explicitly again.
    ZqWatchScalingVar(&mainInfo, ZqReadScalingVar(interp));
    EXPECT_DOUBLE_EQ(ZqGetScalingPct(&win), 2.0);
    Tcl_Eval(interp, "namespace eval ::zq {unset -nocomplain scalingPct}");
    EXPECT_DOUBLE_EQ(ZqGetScalingPct(&win), 1.0);
    // The watch has to outlive the unset above: setting the variable anew gives 1.5, not the 1.0
    // used while it was absent.
    Tcl_Eval(interp, "set ::zq::scalingPct 150");
    EXPECT_DOUBLE_EQ(ZqGetScalingPct(&win), 1.5);
    // The variable is a percentage, so 1.25 is not taken as a factor; the result is 1.0, as it is
    // for the non-numeric word below.
    Tcl_Eval(interp, "set ::zq::scalingPct 1.25");
    EXPECT_DOUBLE_EQ(ZqGetScalingPct(&win), 1.0);
    Tcl_Eval(interp, "set ::zq::scalingPct abc");
    EXPECT_DOUBLE_EQ(ZqGetScalingPct(&win), 1.0);
    /* The value is kept: reading it runs no read trace. */
    Tcl_Eval(interp, "set ::zq::scalingPct 125; set ::reads 0;"
		     " trace add variable ::zq::scalingPct read {incr ::reads;#}");
    // Tcl appends the variable name, index and operation to a trace command, and the trailing ;#
    // turns them into a comment. The count staying at 0 shows that the answer came from the kept
    // value.
    EXPECT_DOUBLE_EQ(ZqGetScalingPct(&win), 1.25);
    EXPECT_STREQ(Tcl_GetVar2(interp, "reads", nullptr, TCL_GLOBAL_ONLY), "0");
    // The record is a local, so the watch must end before it goes out of scope, and before
    // deleting the namespace unsets the variable.
    ZqUnwatchScalingVar(&mainInfo);
    Tcl_Eval(interp, "unset ::reads; namespace delete ::zq");
}

namespace {

/* The test display the unit-test program runs on, or null. */
Display *OpenTestDisplay()
{
    // An unset and an empty DISPLAY both give null, as does a display that cannot be opened. The
    // caller closes the connection.
    const char *name = std::getenv("DISPLAY");
    return (name && *name) ? XOpenDisplay(name) : nullptr;
}

/* Draws a dotted rectangle into a cleared pixmap; returns its rows. */
std::vector<std::string> DottedRows(Display *display, int x, int y, int w, int h,
	int pixW, int pixH, GC *gcOut)
{
    Window root = DefaultRootWindow(display);
    Pixmap pixmap = XCreatePixmap(display, root, pixW, pixH,
	    DefaultDepth(display, DefaultScreen(display)));
    XGCValues values;
    values.foreground = 0;
    // This context is not freed here: it goes out through gcOut, so the caller can see what the
    // drawing left in it, and the caller must free it.
    GC gc = XCreateGC(display, pixmap, GCForeground, &values);
    // A new pixmap has undefined contents, so it is filled with 0 first; any nonzero pixel read
    // back then comes from the drawing.
    XFillRectangle(display, pixmap, gc, 0, 0, pixW, pixH);
    XSetForeground(display, gc, 1);
    ZqDrawDottedRect(display, pixmap, gc, x, y, w, h);
    XImage *image = XGetImage(display, pixmap, 0, 0, pixW, pixH, AllPlanes, ZPixmap);
    std::vector<std::string> rows;
    for (int r = 0; r < pixH; r++) {
	std::string row;
	for (int c = 0; c < pixW; c++) {
	    row += XGetPixel(image, c, r) ? '#' : '.';
	}
	rows.push_back(row);
    }
    XDestroyImage(image);
    XFreePixmap(display, pixmap);
    *gcOut = gc;
    return rows;
}

} // namespace

TEST(DottedRect, DotsMeetEvenlyAtTheCorners)
{
    Display *display = OpenTestDisplay();
    if (display == nullptr) {
	GTEST_SKIP() << "no test display";
    }
    // The rectangle starts at column 2, row 2, and its corner pixels stay blank in these pictures.
    // At 8 by 6 the opposite sides are shifted by one: columns 3, 5, 7 on top but 4, 6, 8 below.
    // At 7 by 5 and 8 by 5 opposite sides match.
    struct {
	int w, h;
	const char *picture;
    } cases[] = {
	    {8, 6,
		    "..........\n"
		    "..........\n"
		    "...#.#.#..\n"
		    ".........#\n"
		    "..#.......\n"
		    ".........#\n"
		    "..#.......\n"
		    "....#.#.#.\n"},
	    {7, 5,
		    "..........\n"
		    "..........\n"
		    "...#.#.#..\n"
		    "..#.....#.\n"
		    "..........\n"
		    "..#.....#.\n"
		    "...#.#.#..\n"
		    "..........\n"},
	    {8, 5,
		    "..........\n"
		    "..........\n"
		    "...#.#.#..\n"
		    "..#......#\n"
		    "..........\n"
		    "..#......#\n"
		    "...#.#.#..\n"
		    "..........\n"},
    };
    for (const auto &c : cases) {
	GC gc = nullptr;
	std::vector<std::string> rows = DottedRows(display, 2, 2, c.w, c.h, 10, 8, &gc);
	std::string picture;
	for (const std::string &row : rows) {
	    picture += row + "\n";
	}
	EXPECT_EQ("\n" + picture, std::string("\n") + c.picture) << c.w << "x" << c.h;
	XGCValues values;
	// The context was created with the default solid style and width 0, so the dashes and the
	// width of 1 come from the drawing call. Code that reuses a context afterwards must expect
	// them.
	XGetGCValues(display, gc, GCLineStyle | GCLineWidth | GCDashOffset, &values);
	EXPECT_EQ(values.line_style, LineOnOffDash);
	EXPECT_EQ(values.line_width, 1);
	EXPECT_EQ(values.dash_offset, 0);
	XFreeGC(display, gc);
    }
    XCloseDisplay(display);
}

namespace {

// The leading member gives field a nonzero offset, so a parser that ignored its offset argument
// would overwrite before and be noticed.
struct StateRecord {
    int before;
    int field;
};

/* Parses with the state type; returns the stored field and the message. */
std::pair<int, std::string> ParseState(uintptr_t flags, const char *value, int *code)
{
    Tcl_Interp *interp = ZqUnitInterp();
    Tcl_ResetResult(interp);
    StateRecord record{7, 99};
    *code = ZqStateParseProc(reinterpret_cast<void *>(flags), interp, nullptr, value,
	    reinterpret_cast<char *>(&record), offsetof(StateRecord, field));
    EXPECT_EQ(record.before, 7);
    return {record.field, Tcl_GetStringResult(interp)};
}

} // namespace

TEST(CustomState, WordsAndAbbreviations)
{
    // Flag 1 admits active and flag 2 admits hidden, on top of normal and disabled; 3 admits both.
    // Empty text is valid and stores the null state.
    struct {
	uintptr_t flags;
	const char *value;
	int state;
    } cases[] = {
	    {0, "", ZQ_STATE_NULL},
	    {0, "n", ZQ_STATE_NORMAL},
	    {0, "disab", ZQ_STATE_DISABLED},
	    {1, "a", ZQ_STATE_ACTIVE},
	    {2, "hid", ZQ_STATE_HIDDEN},
	    {3, "active", ZQ_STATE_ACTIVE},
	    {3, "hidden", ZQ_STATE_HIDDEN},
    };
    for (const auto &c : cases) {
	int code = -1;
	EXPECT_EQ(ParseState(c.flags, c.value, &code).first, c.state) << c.value;
	EXPECT_EQ(code, TCL_OK) << c.value;
    }
    // A null value acts like empty text, and needs no interpreter because it is not an error.
    StateRecord record{0, 0};
    EXPECT_EQ(ZqStateParseProc(nullptr, nullptr, nullptr, nullptr,
		      reinterpret_cast<char *>(&record), offsetof(StateRecord, field)),
	    TCL_OK);
    EXPECT_EQ(record.field, ZQ_STATE_NULL);
}

TEST(CustomState, ErrorsListTheAllowedWords)
{
    // A failed parse does write the field: it becomes normal instead of keeping the 99 from
    // ParseState. Flag 4 changes the option named in the message but not the word list. A word
    // longer than a keyword, such as "normals", does not match.
    struct {
	uintptr_t flags;
	const char *value, *message;
    } cases[] = {
	    {0, "hid", "bad state value \"hid\": must be normal or disabled"},
	    {1, "x", "bad state value \"x\": must be normal, active, or disabled"},
	    {2, "activ", "bad state value \"activ\": must be normal, hidden, or disabled"},
	    {3, "normals", "bad state value \"normals\": must be normal, active, hidden, or disabled"},
	    {4, "on", "bad -default value \"on\": must be normal or disabled"},
    };
    for (const auto &c : cases) {
	int code = -1;
	auto [state, message] = ParseState(c.flags, c.value, &code);
	EXPECT_EQ(code, TCL_ERROR);
	EXPECT_EQ(state, ZQ_STATE_NORMAL) << c.value;
	EXPECT_EQ(message, c.message);
    }
    // The loop ended on the -default wording, so a plain state error is raised before its code is
    // read.
    int code = -1;
    ParseState(0, "x", &code);
    EXPECT_EQ(ErrorCode(ZqUnitInterp()), "ZQ VALUE STATE");
}

TEST(CustomState, Printing)
{
    // Starts non-null so that the check can see the print procedure clear it; null tells the
    // caller not to free the text. The numbers -1 and 4 lie outside the known states and print as
    // empty.
    Tcl_FreeProc *freeProc = reinterpret_cast<Tcl_FreeProc *>(1);
    for (auto [value, word] : {std::pair{0, "active"}, std::pair{1, "disabled"},
		 std::pair{2, "normal"}, std::pair{3, "hidden"}, std::pair{-1, ""},
		 std::pair{4, ""}}) {
	StateRecord record{0, value};
	EXPECT_STREQ(ZqStatePrintProc(nullptr, nullptr, reinterpret_cast<char *>(&record),
			     offsetof(StateRecord, field), &freeProc),
		word);
	EXPECT_EQ(freeProc, nullptr);
    }
}

TEST(CustomOrient, ParseAndPrint)
{
    Tcl_Interp *interp = ZqUnitInterp();
    // The field starts at 5, and a failed parse still sets it to 0, the number for horizontal.
    // Empty text gives the same 0 but counts as success.
    struct {
	const char *value;
	int code, field;
    } cases[] = {
	    {"", TCL_OK, 0},
	    {"v", TCL_OK, 1},
	    {"vertical", TCL_OK, 1},
	    {"h", TCL_OK, 0},
	    {"horizontal", TCL_OK, 0},
	    {"verticals", TCL_ERROR, 0},
	    {"x", TCL_ERROR, 0},
    };
    for (const auto &c : cases) {
	StateRecord record{0, 5};
	Tcl_ResetResult(interp);
	EXPECT_EQ(ZqOrientParseProc(nullptr, interp, nullptr, c.value,
			  reinterpret_cast<char *>(&record), offsetof(StateRecord, field)),
		c.code);
	EXPECT_EQ(record.field, c.field) << c.value;
    }
    StateRecord record{0, 0};
    Tcl_ResetResult(interp);
    ZqOrientParseProc(nullptr, interp, nullptr, "up", reinterpret_cast<char *>(&record),
	    offsetof(StateRecord, field));
    EXPECT_STREQ(Tcl_GetStringResult(interp),
	    "bad orientation \"up\": must be vertical or horizontal");
    EXPECT_EQ(ErrorCode(interp), "ZQ VALUE ORIENTATION");
    Tcl_FreeProc *freeProc = nullptr;
    for (auto [value, word] : {std::pair{0, "horizontal"}, std::pair{1, "vertical"},
		 std::pair{7, "vertical"}}) {
	// Any nonzero number tried here prints as vertical, including 7, which the parser cases do not
	// produce.
	record.field = value;
	EXPECT_STREQ(ZqOrientPrintProc(nullptr, nullptr, reinterpret_cast<char *>(&record),
			     offsetof(StateRecord, field), &freeProc),
		word);
    }
}

/* ---- Offset and pixel custom values ------------------------------------------ */

namespace {

struct OffsetOutcome {
    int code;
    Zq_TSOffset offset;
    std::string printed;
    std::string message;
};

OffsetOutcome ParseOffset(const char *value, unsigned permissions)
{
    Tcl_Interp *interp = ZqUnitInterp();
    Tcl_ResetResult(interp);
    // Filled with -1 so that the error test can see that flags was not written.
    OffsetOutcome out{0, {-1, -1, -1}, "", ""};
    auto *record = reinterpret_cast<char *>(&out.offset);
    // The permission bits travel inside the client data pointer, and the same pointer goes to both
    // the parser and the printer.
    void *clientData = reinterpret_cast<void *>(static_cast<uintptr_t>(permissions));
    out.code = ZqOffsetParseProc(clientData, interp, nullptr, value, record, 0);
    out.message = Tcl_GetStringResult(interp);
    Tcl_FreeProc *freeProc = nullptr;
    const char *text = ZqOffsetPrintProc(clientData, nullptr, record, 0, &freeProc);
    out.printed = text;
    // Dynamic text belongs to the caller; it was copied into the outcome above and can be freed
    // now.
    if (freeProc == TCL_DYNAMIC) {
	Tcl_Free(const_cast<char *>(text));
    }
    return out;
}

} // namespace

TEST(OffsetOption, FormsAndPrinting)
{
    // Permission 2 admits "#x,y" and permission 1 admits an index. An index is stored with its low
    // bit set and printed with it cleared: 7 stays 7 and prints as "6", while 8 becomes 9 and
    // prints as "8". The word "end" is taken even with permission 0 and is stored as the largest
    // int.
    struct {
	const char *in;
	unsigned perm;
	int flags, x, y;
	const char *printed;
    } cases[] = {
	    {"", 0, 0x48, 0, 0, "center"},
	    {"c", 0, 0x48, 0, 0, "center"},
	    {"cen", 0, 0x48, 0, 0, "center"},
	    {"nw", 0, 0x24, 0, 0, "nw"},
	    {"e", 0, 0x50, 0, 0, "e"},
	    {"se", 0, 0x90, 0, 0, "se"},
	    {"10,20", 0, 0, 10, 20, "10,20"},
	    {"-3,4", 0, 0, -3, 4, "-3,4"},
	    {"#10,20", 2, 2, 10, 20, "#10,20"},
	    {"7", 1, 7, 0, 0, "6"},
	    {"8", 1, 9, 0, 0, "8"},
	    {"end", 0, 2147483647, 0, 0, "end"},
    };
    for (const auto &c : cases) {
	OffsetOutcome r = ParseOffset(c.in, c.perm);
	EXPECT_EQ(r.code, TCL_OK) << c.in << ": " << r.message;
	EXPECT_EQ(r.offset.flags, c.flags) << c.in;
	if (!(c.flags & ZQ_OFFSET_INDEX)) {
	    EXPECT_EQ(r.offset.xoffset, c.x) << c.in;
	    EXPECT_EQ(r.offset.yoffset, c.y) << c.in;
	}
	EXPECT_EQ(r.printed, c.printed) << c.in;
    }
}

TEST(OffsetOption, ErrorsListTheAdmittedFormsAndLeaveTheFieldAlone)
{
    // The shared tail of the messages; the forms listed before it follow the permission bits. Text
    // that merely starts like an anchor, such as "nx" or "eek", is refused. In "1,zz" the first
    // distance is good and the second fails, and flags must still be -1.
    const std::string anchors = ", n, ne, e, se, s, sw, w, nw, or center";
    struct {
	const char *in;
	unsigned perm;
	std::string message;
    } cases[] = {
	    {"#10,20", 0, "bad offset \"#10,20\": expected \"x,y\"" + anchors},
	    {"nx", 3, "bad offset \"nx\": expected \"x,y\", \"#x,y\", <index>" + anchors},
	    {"cx", 2, "bad offset \"cx\": expected \"x,y\", \"#x,y\"" + anchors},
	    {"7", 0, "bad offset \"7\": expected \"x,y\"" + anchors},
	    {"eek", 1, "bad offset \"eek\": expected \"x,y\", <index>" + anchors},
	    {"1,zz", 0, "expected screen distance but got \"zz\""},
    };
    for (const auto &c : cases) {
	OffsetOutcome r = ParseOffset(c.in, c.perm);
	EXPECT_EQ(r.code, TCL_ERROR) << c.in;
	EXPECT_EQ(r.message, c.message) << c.in;
	EXPECT_EQ(r.offset.flags, -1) << c.in;
    }
    // The last row of the loop failed in the distance parser, so an offset error is raised again
    // for its code.
    ParseOffset("nx", 0);
    EXPECT_EQ(ErrorCode(ZqUnitInterp()), "ZQ VALUE OFFSET");
}

TEST(PixelOption, DoublesNegativesAndPrinting)
{
    Tcl_Interp *interp = ZqUnitInterp();
    double value = -1.0;
    auto *record = reinterpret_cast<char *>(&value);
    EXPECT_EQ(ZqPixelParseProc(nullptr, interp, nullptr, "2.5", record, 0), TCL_OK);
    EXPECT_DOUBLE_EQ(value, 2.5);
    Tcl_FreeProc *freeProc = nullptr;
    const char *text = ZqPixelPrintProc(nullptr, nullptr, record, 0, &freeProc);
    EXPECT_STREQ(text, "2.5");
    // The printed text is allocated, so this caller has to free it.
    EXPECT_EQ(freeProc, TCL_DYNAMIC);
    Tcl_Free(const_cast<char *>(text));

    Tcl_ResetResult(interp);
    // Null client data forbids negative distances, and the refused -4 leaves the earlier 2.5 in
    // place.
    EXPECT_EQ(ZqPixelParseProc(nullptr, interp, nullptr, "-4", record, 0), TCL_ERROR);
    EXPECT_STREQ(Tcl_GetStringResult(interp), "expected screen distance but got \"-4\"");
    EXPECT_EQ(ErrorCode(interp), "ZQ VALUE PIXELS");
    EXPECT_DOUBLE_EQ(value, 2.5);
    void *negativeOk = reinterpret_cast<void *>(1);
    EXPECT_EQ(ZqPixelParseProc(negativeOk, interp, nullptr, "-4", record, 0), TCL_OK);
    EXPECT_DOUBLE_EQ(value, -4.0);
    // Allowing negatives does not loosen the syntax: "abc" still fails, and the stored -4 stays.
    EXPECT_EQ(ZqPixelParseProc(negativeOk, interp, nullptr, "abc", record, 0), TCL_ERROR);
    EXPECT_DOUBLE_EQ(value, -4.0);
}
