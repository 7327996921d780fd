/*
 * zqs_engine.cc --
 *
 *	zqtest::zqs: drives the themed set's engine from scripts. "Swatch"
 *	elements fill their box with a colour and count their renders, so a
 *	test sees which elements were drawn and which were copied from the
 *	draw cache; layouts are built for plain windows from a small record;
 *	fake widget cores let the blink manager run on frames.
 */

#include "zqIntDecls.h"
#include "zqs.h"
#include "core/window.h"
#include "themed/blink.h"
#include "themed/draw_cache.h"
#include "themed/element.h"
#include "themed/glyphs.h"
#include "themed/layout.h"
#include "themed/widget_core.h"
#include "internal.h"
#include "registry.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

/* --- swatch elements -------------------------------------------------------- */

struct Swatch {
    // The engine fills these fields through the offsets in swatchOptions, so a field added here
    // needs its own entry there.
    Tcl_Obj *color;
    Tcl_Obj *size;
    Tcl_Obj *pad;
    Tcl_Obj *outline; /* no default: null unless a style or widget sets it */
};

// Four options and a null-named terminator make five entries, the number FillSpec copies. The
// colour entry has to stay first, because FillSpec overwrites entry 0 with the class's own option
// name and default.
const Zqs_ElementOptionSpec swatchOptions[] = {
	{"-color", ZQ_OPTION_COLOR, offsetof(Swatch, color), "red"},
	{"-size", ZQ_OPTION_INT, offsetof(Swatch, size), "10"},
	{"-pad", ZQ_OPTION_INT, offsetof(Swatch, pad), "0"},
	{"-outline", ZQ_OPTION_COLOR, offsetof(Swatch, outline), nullptr},
	{nullptr, ZQ_OPTION_STRING, 0, nullptr},
};

/* Per registered swatch: its name, its default colour and whether it is opaque. */
struct SwatchClass {
    std::string name;
    int opaque;
    // FillSpec stores the c_str() pointers of this string and the next in options[0], so neither
    // may change, and the object may not move, while the element is registered.
    std::string defaultColor;
    std::string colorOption;
    // A private copy of swatchOptions, so each class can have its own colour option and default;
    // spec points at this array.
    Zqs_ElementOptionSpec options[5];
    Zqs_ElementSpec spec;
};
// The counts and the two logs below are shared by all swatches and layouts. They grow until a
// script reads them, and reading empties them, so a test should read once before the step it
// measures.
std::map<std::string, int> renders;
std::string sizeLog;
std::string drawLog;

/* What a swatch keeps per layout node: the class that made it, so that a
 * cache handed on to a node of another class shows. */
struct SwatchNodeCache : ZqsNodeCache {
    // Compared by address in NoteNodeCache and not followed, so it serves purely as an identity.
    const SwatchClass *owner;
};
int nodeCachesMade = 0;
int foreignNodeCaches = 0;

/* Makes the node's cache on first use and counts caches that another class made. */
void NoteNodeCache(void *record, const SwatchClass *swatch)
{
    // The slot belongs to the layout node being handled. Without a slot there is nowhere to keep a
    // cache, and neither counter moves.
    ZqsNodeCache **slot = ZQ_INTERNAL(ZqsCurrentNodeCache)(record);
    if (slot == nullptr) {
	return;
    }
    if (*slot == nullptr) {
	auto *cache = new SwatchNodeCache{};
	// The base type carries a plain function pointer for its release, so the lambda casts back to
	// the derived type that was allocated before deleting it.
	cache->free = [](ZqsNodeCache *c) { delete static_cast<SwatchNodeCache *>(c); };
	cache->owner = swatch;
	*slot = cache;
	nodeCachesMade++;
    } else if (static_cast<SwatchNodeCache *>(*slot)->owner != swatch) {
	// A cache is already there but was made for another class. The cast in the test relies on the
	// caches in these slots having been made by swatches.
	foreignNodeCaches++;
    }
}

// Reads an optional integer. A null or malformed value yields the fallback, and the null
// interpreter means that no error message is left behind.
int IntOr(Tcl_Obj *value, int fallback)
{
    int n = fallback;
    if (value == nullptr || Tcl_GetIntFromObj(nullptr, value, &n) != TCL_OK) {
	return fallback;
    }
    return n;
}

// Asks for a square of -size pixels with -pad on every side, and logs the call. With the defaults
// that is 10 by 10 with no padding.
void SwatchSize(void *clientData, void *record, Zq_Window *, Zqs_State state, int *w, int *h,
	Zqs_Padding *padding)
{
    auto *swatch = static_cast<Swatch *>(record);
    *w = *h = IntOr(swatch->size, 10);
    *padding = Zqs_UniformPadding(IntOr(swatch->pad, 0));
    // Each entry is name:state and a space, with the state as a decimal bit mask, so a swatch "a"
    // sized in state 0 adds "a:0 ".
    sizeLog += static_cast<SwatchClass *>(clientData)->name + ":" + std::to_string(state) + " ";
    NoteNodeCache(record, static_cast<SwatchClass *>(clientData));
}

void SwatchDraw(void *clientData, void *record, Zq_Window *win, Drawable d, Zqs_Box b,
	Zqs_State state)
{
    auto *swatch = static_cast<Swatch *>(record);
    const std::string &name = static_cast<SwatchClass *>(clientData)->name;
    // The count and the log entry come before the colour lookup, so a call to this procedure is
    // recorded even if the colour cannot be resolved and nothing is painted.
    renders[name]++;
    drawLog += name + ":" + std::to_string(state) + " ";
    ZqColor *color = swatch->color ? Zq_GetColorFromObj(win, swatch->color) : nullptr;
    if (color == nullptr) {
	return;
    }
    XFillRectangle(Zq_Display(win), d, Zq_GCForColor(color, d), b.x, b.y,
	    static_cast<unsigned>(b.width), static_cast<unsigned>(b.height));
    if (ZqColor *outline = swatch->outline ? Zq_GetColorFromObj(win, swatch->outline) : nullptr) {
	// XDrawRectangle covers one pixel more than the width and height it is given. For a box 10
	// wide the argument 9 touches pixels 0 to 9, which keeps the outline inside the box.
	XDrawRectangle(Zq_Display(win), d, Zq_GCForColor(outline, d), b.x, b.y,
		static_cast<unsigned>(b.width - 1), static_cast<unsigned>(b.height - 1));
    }
}

// Describes the look of a swatch in two integers for the draw cache: the opaque flag, and a hash
// of the colour's text. Box and state do not enter the key.
void SwatchKey(void *clientData, void *record, Zq_Window *, Zqs_Box, Zqs_State, int key[2])
{
    auto *swatch = static_cast<Swatch *>(record);
    key[0] = static_cast<SwatchClass *>(clientData)->opaque;
    // The hash is taken from the string, not the resolved colour, so "red" and "#ff0000" give
    // separate keys in practice. The mask keeps the low 31 bits, so the value is not negative; a
    // missing colour gives 0.
    key[1] = swatch->color ? static_cast<int>(std::hash<std::string>{}(
						      Tcl_GetString(swatch->color))
		     & 0x7fffffff)
			   : 0;
}

/* The swatch element's description (options, procedures) with the class's own default colour. */
void FillSpec(SwatchClass *swatch)
{
    // Copies the terminator along with the four options, since the option list ends at the null
    // name.
    for (int i = 0; i < 5; i++) {
	swatch->options[i] = swatchOptions[i];
    }
    // Renaming entry 0 changes which option feeds the swatch, while its offset still leads to
    // Swatch::color. With "-option -background", for example, the fill colour is looked up as
    // -background.
    swatch->options[0].optionName = swatch->colorOption.c_str();
    swatch->options[0].defaultValue = swatch->defaultColor.c_str();
    swatch->spec = {ZQS_ELEMENTSPEC_VERSION, sizeof(Swatch), swatch->options, SwatchSize,
	    SwatchDraw};
}

/* --- layouts for plain windows ------------------------------------------------ */

/* The record whose options feed the elements: -color feeds any, -size never, -pad does. */
struct TestRecord {
    // Null while the option is not set. A value that is set holds one reference, taken in
    // LayoutCmd and dropped in ClearRecord.
    Tcl_Obj *color;
    Tcl_Obj *size;
    Tcl_Obj *pad;
};

// The types matter to the tests: -color is a string here but a colour in the swatch, -size is
// pixels here but an integer there, and -pad is an integer in both. The -1 offsets mean that
// values are kept as objects only.
const Zq_OptionSpec recordSpecs[] = {
	{ZQ_OPTION_STRING, "-color", "color", "Color", nullptr, offsetof(TestRecord, color), -1,
		ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-size", "size", "Size", nullptr, offsetof(TestRecord, size), -1,
		ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_INT, "-pad", "pad", "Pad", nullptr, offsetof(TestRecord, pad), -1,
		ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, -1, 0, nullptr, 0},
};

struct TestLayout {
    // Null before the first creation and after a failed one; FindLayout treats both as having no
    // layout.
    Zqs_Layout *layout = nullptr;
    // The layout is created with this record's address, so the record has to stay in place for as
    // long as the layout lives.
    TestRecord record{};
    Zq_Window *win = nullptr;
    Zq_OptionTable *table = nullptr; /* one reference, given back with the layout */
};
// Keyed by window path. A std::map does not move its entries when others are added or erased,
// which keeps the record addresses given to the layouts valid.
std::map<std::string, TestLayout> layouts;

// Drops the references the record holds. Nulling each slot lets the function run again on the same
// record without releasing a value twice.
void ClearRecord(TestRecord &record)
{
    for (Tcl_Obj **slot : {&record.color, &record.size, &record.pad}) {
	if (*slot) {
	    Tcl_DecrRefCount(*slot);
	    *slot = nullptr;
	}
    }
}

// Releases in reverse order of dependence: the layout was created with pointers to the record and
// the table, so it goes first. The entry itself stays in the map and can be filled again.
void FreeTestLayout(TestLayout &entry)
{
    ZQ_INTERNAL(Zqs_FreeLayout)
    (entry.layout);
    entry.layout = nullptr;
    ClearRecord(entry.record);
    if (entry.table) {
	Zq_DeleteOptionTable(entry.table);
	entry.table = nullptr;
    }
}

Zq_Window *Window(Tcl_Interp *interp, Tcl_Obj *path)
{
    return Zq_NameToWindow(interp, Tcl_GetString(path), Zq_MainWindow(interp));
}

TestLayout *FindLayout(Tcl_Interp *interp, Tcl_Obj *path)
{
    // The lookup uses the text as given and does not resolve a window, so scripts must spell the
    // path as Zq_PathName returns it.
    auto it = layouts.find(Tcl_GetString(path));
    if (it == layouts.end() || it->second.layout == nullptr) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("no layout for %s", Tcl_GetString(path)));
	return nullptr;
    }
    return &it->second;
}

int StateArg(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[], Tcl_Size i,
	Zqs_State *statePtr)
{
    // Reads the optional state word at index i. When objc is too small to reach it, the zeroed
    // spec gives state 0. Only the on bits are used, so a negated state in the word has no effect
    // on the result.
    Zqs_StateSpec spec{0, 0};
    if (i < objc && Zqs_GetStateSpecFromObj(interp, objv[i], &spec) != TCL_OK) {
	return TCL_ERROR;
    }
    *statePtr = spec.onbits;
    return TCL_OK;
}

/*
 * zqtest::zqs element name ?-mode none|pixmap|track? ?-opaque bool? ?-color default?
 * ?-option colourOptionName?
 */
int ElementCmd(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    static const char *const modes[] = {"none", "pixmap", "track", nullptr};
    // Parallel to modes: the index found for the -mode word selects the bits here, so both arrays
    // must keep the same order.
    static const int modeBits[] = {0, ZQS_DRAWCACHE_PIXMAP, ZQS_DRAWCACHE_TRACK};
    // The command, subcommand and name make three words and each option adds two, so a valid count
    // is odd.
    if (objc < 3 || objc % 2 == 0) {
	Tcl_WrongNumArgs(interp, 2, objv, "name ?-mode mode? ?-opaque bool?");
	return TCL_ERROR;
    }
    int mode = 0, opaque = 0;
    std::string color = "red", colorOption = "-color";
    for (Tcl_Size i = 3; i < objc; i += 2) {
	const char *option = Tcl_GetString(objv[i]);
	// Both options take a plain string, and the second character tells them apart: 'c' for -color,
	// otherwise -option.
	if (std::strcmp(option, "-color") == 0 || std::strcmp(option, "-option") == 0) {
	    (option[1] == 'c' ? color : colorOption) = Tcl_GetString(objv[i + 1]);
	    continue;
	}
	// Any word that gets here and is not -mode has its value read as the -opaque boolean.
	int code = std::strcmp(option, "-mode") == 0
		? Tcl_GetIndexFromObj(interp, objv[i + 1], modes, "mode", 0, &mode)
		: Tcl_GetBooleanFromObj(interp, objv[i + 1], &opaque);
	if (code != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    // Allocated before FillSpec runs because the spec stores pointers into the object; filling a
    // local and copying it would leave those pointers aimed at the local.
    auto *swatch = new SwatchClass{Tcl_GetString(objv[2]), opaque, color, colorOption, {}, {}};
    FillSpec(swatch);
    Zqs_ElementClass *eclass = Zqs_RegisterElement(interp, Zqs_GetCurrentTheme(interp),
	    swatch->name.c_str(), &swatch->spec, swatch);
    // After a failed registration no cleanup has been set up, so the object has to be deleted
    // here.
    if (eclass == nullptr) {
	delete swatch;
	return TCL_ERROR;
    }
    ZQ_INTERNAL(Zqs_SetElementDrawCache)
    (eclass, modeBits[mode], SwatchKey);
    // The registered class keeps using the swatch as client data, so ownership passes to the
    // cleanup callback instead of ending with this command.
    Zqs_RegisterCleanup(interp, swatch, [](void *data) { delete static_cast<SwatchClass *>(data); });
    return TCL_OK;
}

/* zqtest::zqs layout win style ?-color v? ?-size v? ?-pad v? */
int LayoutCmd(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    // Two words, the window and the style come first and options follow in pairs, so the count is
    // even and at least four.
    Zq_Window *win = objc >= 4 && objc % 2 == 0 ? Window(interp, objv[2]) : nullptr;
    if (win == nullptr) {
	Tcl_WrongNumArgs(interp, 2, objv, "win style ?-option value ...?");
	return TCL_ERROR;
    }
    // Created before the old entry is freed, so the new table reference is held before the old one
    // is given back.
    Zq_OptionTable *table = Zq_CreateOptionTable(interp, recordSpecs);
    // Finds the window's entry or makes an empty one. Laying out the same window again replaces
    // its earlier layout, record and table.
    TestLayout &entry = layouts[Zq_PathName(win)];
    FreeTestLayout(entry);
    entry.win = win;
    entry.table = table;
    for (Tcl_Size i = 4; i < objc; i += 2) {
	const char *option = Tcl_GetString(objv[i]);
	// A word other than -color or -size selects the -pad slot.
	Tcl_Obj **slot = std::strcmp(option, "-color") == 0 ? &entry.record.color
		: std::strcmp(option, "-size") == 0	    ? &entry.record.size
							    : &entry.record.pad;
	*slot = objv[i + 1];
	// The record keeps the object beyond this command, so it needs a reference of its own;
	// ClearRecord drops it.
	Tcl_IncrRefCount(*slot);
    }
    // Comes after the options are stored, because the layout is handed the record they live in.
    entry.layout = ZQ_INTERNAL(Zqs_CreateLayout)(interp, Zqs_GetCurrentTheme(interp),
	    Tcl_GetString(objv[3]), &entry.record, table, win);
    // On failure the entry stays with a null layout. Its record and table are released by the next
    // layout or free command for the window.
    return entry.layout ? TCL_OK : TCL_ERROR;
}

/*
 * zqtest::zqs draw win ?state? ?clearColour?: places the layout at the
 * window's size and draws it, into a pixmap first filled with the clear
 * colour when one is given.
 */
int DrawCmd(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    TestLayout *entry = objc >= 3 ? FindLayout(interp, objv[2]) : nullptr;
    Zqs_State state = 0;
    if (entry == nullptr || StateArg(interp, objc, objv, 3, &state) != TCL_OK) {
	return TCL_ERROR;
    }
    Zq_Window *win = entry->win;
    // The window must exist before its id can be used to create the pixmap and to receive the
    // copy.
    Zq_MakeWindowExist(win);
    Display *display = Zq_Display(win);
    int w = Zq_Width(win), h = Zq_Height(win);
    Pixmap pixmap = Zq_GetPixmap(display, Zq_WindowId(win), w, h, Zq_Depth(win));
    // The clear colour is the fifth word, so a script that wants one must also give a state, if
    // only an empty one.
    if (objc > 4) {
	ZqColor *clear = Zq_AllocColorFromObj(interp, win, objv[4]);
	if (clear == nullptr) {
	    // The pixmap is already allocated at this point, so the error path has to give it back.
	    Zq_FreePixmap(display, pixmap);
	    return TCL_ERROR;
	}
	XFillRectangle(display, pixmap, Zq_GCForColor(clear, pixmap), 0, 0,
		static_cast<unsigned>(w), static_cast<unsigned>(h));
	// The fill request has been issued by now, so the colour is no longer needed.
	Zq_FreeColorFromObj(win, objv[4]);
    }
    // Placing comes first because drawing uses the parcels that placement assigned. Both calls get
    // the same state, so geometry and look agree.
    ZQ_INTERNAL(Zqs_PlaceLayout)
    (entry->layout, state, Zqs_MakeBox(0, 0, w, h));
    ZQ_INTERNAL(Zqs_DrawLayout)
    (entry->layout, state, pixmap);
    GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XCopyArea(display, pixmap, Zq_WindowId(win), gc, 0, 0, static_cast<unsigned>(w),
	    static_cast<unsigned>(h), 0, 0);
    XFreeGC(display, gc);
    Zq_FreePixmap(display, pixmap);
    // Waits until the server has handled the copy, so a test that reads the window's pixels next
    // does not see the earlier contents.
    XSync(display, False);
    return TCL_OK;
}

/* zqtest::zqs size win ?state? */
int SizeCmd(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    TestLayout *entry = objc >= 3 ? FindLayout(interp, objv[2]) : nullptr;
    Zqs_State state = 0;
    if (entry == nullptr || StateArg(interp, objc, objv, 3, &state) != TCL_OK) {
	return TCL_ERROR;
    }
    int w = 0, h = 0;
    ZQ_INTERNAL(Zqs_LayoutSize)
    (entry->layout, state, &w, &h);
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("%d %d", w, h));
    return TCL_OK;
}

// Walks depth first, listing a node before its children and the children before its next sibling.
// The list is flat: a root R with children A and B gives R, its box, A, its box, B, its box.
void ListParcels(Tcl_Obj *list, Zqs_LayoutNode *node)
{
    for (; node; node = node->next) {
	Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(ZQ_INTERNAL(Zqs_LayoutNodeName)(node), -1));
	Tcl_ListObjAppendElement(nullptr, list, Zqs_NewBoxObj(ZQ_INTERNAL(Zqs_LayoutNodeParcel)(node)));
	ListParcels(list, node->child);
    }
}

/* zqtest::zqs place win ?state? ?width height?: places and lists name, parcel pairs. */
int PlaceCmd(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    TestLayout *entry = objc >= 3 ? FindLayout(interp, objv[2]) : nullptr;
    Zqs_State state = 0;
    if (entry == nullptr || StateArg(interp, objc, objv, 3, &state) != TCL_OK) {
	return TCL_ERROR;
    }
    int w = Zq_Width(entry->win), h = Zq_Height(entry->win);
    // The size applies only when both numbers are given, which makes six words; otherwise the
    // window's current size stands. A bad number returns before anything is placed.
    if (objc == 6 && (Tcl_GetIntFromObj(interp, objv[4], &w) != TCL_OK || Tcl_GetIntFromObj(interp, objv[5], &h) != TCL_OK)) {
	return TCL_ERROR;
    }
    ZQ_INTERNAL(Zqs_PlaceLayout)
    (entry->layout, state, Zqs_MakeBox(0, 0, w, h));
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    ListParcels(list, entry->layout->root);
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

/* zqtest::zqs identify win x y | find win name | client win name | query win option ?state? */
int NodeCmd(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    // ZqsCmd sends four subcommands here, so after the three comparisons below the remaining case
    // is query.
    const char *what = Tcl_GetString(objv[1]);
    TestLayout *entry = objc >= 4 ? FindLayout(interp, objv[2]) : nullptr;
    if (entry == nullptr) {
	return TCL_ERROR;
    }
    if (std::strcmp(what, "identify") == 0) {
	int x = 0, y = 0;
	if (objc != 5 || Tcl_GetIntFromObj(interp, objv[3], &x) != TCL_OK
		|| Tcl_GetIntFromObj(interp, objv[4], &y) != TCL_OK) {
	    return TCL_ERROR;
	}
	Zqs_LayoutNode *node = ZQ_INTERNAL(Zqs_IdentifyNode)(entry->layout, x, y);
	// A point that hits no node gives an empty string, not an error.
	Tcl_SetObjResult(interp, Tcl_NewStringObj(node ? ZQ_INTERNAL(Zqs_LayoutNodeName)(node) : "", -1));
    } else if (std::strcmp(what, "find") == 0) {
	Zqs_LayoutNode *node = ZQ_INTERNAL(Zqs_FindNode)(entry->layout, Tcl_GetString(objv[3]));
	Tcl_SetObjResult(interp, node ? Zqs_NewBoxObj(ZQ_INTERNAL(Zqs_LayoutNodeParcel)(node)) : Tcl_NewStringObj("none", -1));
    } else if (std::strcmp(what, "client") == 0) {
	Tcl_SetObjResult(interp, Zqs_NewBoxObj(ZQ_INTERNAL(Zqs_ClientRegion)(entry->layout, Tcl_GetString(objv[3]))));
    } else {
	// For query the state is the fifth word and may be left out, which means state 0.
	Zqs_State state = 0;
	if (StateArg(interp, objc, objv, 4, &state) != TCL_OK) {
	    return TCL_ERROR;
	}
	Tcl_Obj *value = ZQ_INTERNAL(Zqs_QueryOption)(entry->layout, Tcl_GetString(objv[3]), state);
	Tcl_SetObjResult(interp, value ? value : Tcl_NewStringObj("<none>", -1));
    }
    return TCL_OK;
}

/* zqtest::zqs renders: the render counts since the last call, as a sorted dict. */
int RendersCmd(Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    // A flat list of alternating names and counts, which Tcl also reads as a dict. The order comes
    // from the std::map, whose keys are sorted.
    Tcl_Obj *dict = Tcl_NewListObj(0, nullptr);
    for (const auto &[name, count] : renders) {
	Tcl_ListObjAppendElement(nullptr, dict, Tcl_NewStringObj(name.c_str(), -1));
	Tcl_ListObjAppendElement(nullptr, dict, Tcl_NewIntObj(count));
    }
    // Swatches that are not drawn again before the next call will then be absent from the result,
    // not listed with 0.
    renders.clear();
    Tcl_SetObjResult(interp, dict);
    return TCL_OK;
}

/* zqtest::zqs nodecaches: the node caches made and found foreign since the last call. */
int NodeCachesCmd(Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    Tcl_SetObjResult(interp,
	    Tcl_ObjPrintf("made %d foreign %d", nodeCachesMade, foreignNodeCaches));
    // Resets both counters, so each call reports only what happened since the one before it.
    nodeCachesMade = foreignNodeCaches = 0;
    return TCL_OK;
}

/* --- blinking ----------------------------------------------------------------- */

const Zqs_WidgetSpec blinkSpec = {
	"TestBlink", sizeof(Zqs_WidgetCore), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
	nullptr, nullptr, nullptr, nullptr};
// The live fake widgets by window path. BlinkCmd adds them, and BlinkerDestroyed removes and
// deletes them.
std::map<std::string, Zqs_WidgetCore *> blinkers;

void BlinkerDestroyed(void *clientData, XEvent *eventPtr)
{
    // StructureNotifyMask also delivers events such as configure and map, which leave the core
    // alone.
    if (eventPtr->type != DestroyNotify) {
	return;
    }
    auto *core = static_cast<Zqs_WidgetCore *>(clientData);
    // The steps end with the delete for a reason: the handler, the pending redisplay and the map
    // entry all refer to the core, and its window supplies the key for the erase.
    Zq_DeleteEventHandler(core->win, StructureNotifyMask, BlinkerDestroyed, core);
    core->flags |= ZQS_WIDGET_DESTROYED;
    ZQ_INTERNAL(ZqsCancelRedisplay)
    (core);
    blinkers.erase(Zq_PathName(core->win));
    delete core;
}

/* zqtest::zqs blink win: registers a fake themed widget on the window for blinking. */
int BlinkCmd(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *win = objc == 3 ? Window(interp, objv[2]) : nullptr;
    if (win == nullptr) {
	return TCL_ERROR;
    }
    // Value-initialised, so the flags start at 0 and fields not set below are zero or null.
    // BlinkerDestroyed owns the core from the moment the handler is created.
    auto *core = new Zqs_WidgetCore{};
    core->win = win;
    core->interp = interp;
    core->widgetSpec = &blinkSpec;
    blinkers[Zq_PathName(win)] = core;
    ZQ_INTERNAL(ZqsBlinkCursor)
    (core);
    Zq_CreateEventHandler(win, StructureNotifyMask, BlinkerDestroyed, core);
    return TCL_OK;
}

/* zqtest::zqs cursor win: 1 while the window's cursor-shown flag is set. */
int CursorCmd(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    // A wrong word count takes the same path as an unknown window and gives the same message.
    auto it = objc == 3 ? blinkers.find(Tcl_GetString(objv[2])) : blinkers.end();
    if (it == blinkers.end()) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("not a blinker", -1));
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(it->second->flags & ZQS_CURSOR_ON));
    return TCL_OK;
}

/* zqtest::zqs blinker: owner (path or {}), timer pending, on time, off time. */
int BlinkerCmd(Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    // The manager is looked up under its key and not created here, so before blinking has set one
    // up the answer is "none".
    auto *manager = static_cast<ZqsCursorManager *>(Tcl_GetAssocData(interp,
	    ZQS_CURSOR_MANAGER_KEY, nullptr));
    if (manager == nullptr) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("none", -1));
	return TCL_OK;
    }
    // The owner is an empty string when no widget holds the cursor; the other three fields are
    // reported in any case.
    Tcl_Obj *fields[4] = {
	    Tcl_NewStringObj(manager->owner ? Zq_PathName(manager->owner->win) : "", -1),
	    Tcl_NewBooleanObj(manager->timer != nullptr),
	    Tcl_NewIntObj(manager->onTime),
	    Tcl_NewIntObj(manager->offTime),
    };
    Tcl_SetObjResult(interp, Tcl_NewListObj(4, fields));
    return TCL_OK;
}

/* --- glyphs ------------------------------------------------------------------ */

bool ParseColor(Tcl_Obj *value, XColor *color)
{
    unsigned r = 0, g = 0, b = 0;
    // Each %2x takes at most two hex digits, and fewer than three components means the word is not
    // a colour. The output is not touched in that case.
    if (std::sscanf(Tcl_GetString(value), "#%2x%2x%2x", &r, &g, &b) != 3) {
	return false;
    }
    // Multiplying by 257 spreads 8 bits over 16 by repeating the byte: 0xff becomes 0xffff and
    // 0x80 becomes 0x8080.
    color->red = static_cast<unsigned short>(r * 257);
    color->green = static_cast<unsigned short>(g * 257);
    color->blue = static_cast<unsigned short>(b * 257);
    return true;
}

/*
 * zqtest::zqs glyph win arrow|chevron n direction #rrggbb
 * zqtest::zqs glyph win default|alt|clam|slider int... #rrggbb...
 * Builds the glyph; the result is the image's size, or "none".
 */
int GlyphCmd(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *win = objc >= 5 ? Window(interp, objv[2]) : nullptr;
    if (win == nullptr) {
	Tcl_WrongNumArgs(interp, 2, objv, "win kind args...");
	return TCL_ERROR;
    }
    const std::string kind = Tcl_GetString(objv[3]);
    std::vector<int> ints;
    std::vector<XColor> colors;
    for (Tcl_Size i = 4; i < objc; i++) {
	XColor color{};
	int n = 0;
	// Words are sorted by form, not position: a colour goes to one list and an integer to the
	// other. Order counts only within each list, so the two kinds may be mixed.
	if (ParseColor(objv[i], &color)) {
	    colors.push_back(color);
	} else if (Tcl_GetIntFromObj(interp, objv[i], &n) == TCL_OK) {
	    ints.push_back(n);
	} else {
	    return TCL_ERROR;
	}
    }
    // The integers and colours per kind are: default 3 and 3, alt 3 and 5, clam 3 and 4, slider 1
    // and 3, arrow and chevron 2 and 1.
    size_t needInts = kind == "default" || kind == "alt" || kind == "clam" ? 3 : kind == "slider" ? 1
												  : 2;
    size_t needColors = kind == "alt" ? 5 : kind == "clam" ? 4
	    : kind == "default" || kind == "slider"	   ? 3
							   : 1;
    if (ints.size() != needInts || colors.size() != needColors) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("wrong arguments for the glyph", -1));
	return TCL_ERROR;
    }
    const XColor *c = colors.data();
    Zq_Image image = kind == "arrow" ? ZqsArrowImage(ints[0], ints[1], c, win)
	    : kind == "chevron"	     ? ZqsChevronImage(ints[0], ints[1], c, win)
	    : kind == "default"	     ? ZqsDefaultIndicatorImage(win, ints[0], ints[1], ints[2], c, c + 1,
			   c + 2)
	    : kind == "alt"	     ? ZqsAltIndicatorImage(win, ints[0], ints[1], ints[2], c, c + 1, c + 2,
			       c + 3, c + 4)
	    : kind == "clam"	     ? ZqsClamIndicatorImage(win, ints[0], ints[1], ints[2], c, c + 1, c + 2,
			      c + 3)
				     : ZqsDefaultSliderImage(win, ints[0], c, c + 1, c + 2);
    if (image == nullptr) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("none", -1));
	return TCL_OK;
    }
    int w = 0, h = 0;
    // Only the size is reported, so it is read first and the image is released at once.
    Zq_SizeOfImage(image, &w, &h);
    Zq_FreeImage(image);
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("%d %d", w, h));
    return TCL_OK;
}

/* zqtest::zqs arrowsize win n direction */
int ArrowSizeCmd(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *win = objc == 5 ? Window(interp, objv[2]) : nullptr;
    int n = 0, direction = 0;
    if (win == nullptr || Tcl_GetIntFromObj(interp, objv[3], &n) != TCL_OK
	    || Tcl_GetIntFromObj(interp, objv[4], &direction) != TCL_OK) {
	return TCL_ERROR;
    }
    // Starting values for a call that takes both by address; if it left them alone, the result
    // would read "7 7".
    int w = 7, h = 7;
    ZqsArrowSize(n, direction, win, &w, &h);
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("%d %d", w, h));
    return TCL_OK;
}

/* --- benchmarks ---------------------------------------------------------------- */

void ForgetDrawCaches(Zqs_LayoutNode *node)
{
    // Visits siblings in the loop and children by recursion. Nulling the pointer keeps the next
    // draw from using a freed cache.
    for (; node; node = node->next) {
	Zqs_FreeDrawCache(node->drawCache);
	node->drawCache = nullptr;
	ForgetDrawCaches(node->child);
    }
}

/*
 * zqtest::zqs bench query win option state count: nanoseconds per lookup.
 * zqtest::zqs bench draw win count warm|cold: microseconds per layout draw
 * into a pixmap, with the draw caches kept or emptied before each draw.
 */
int BenchCmd(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    // The kind of benchmark takes the third word, so the window is at index 3 here and not at 2 as
    // in the other subcommands.
    const std::string what = objc >= 4 ? Tcl_GetString(objv[2]) : "";
    TestLayout *entry = objc >= 4 ? FindLayout(interp, objv[3]) : nullptr;
    if (entry == nullptr || (what != "query" && what != "draw")) {
	return TCL_ERROR;
    }
    using Clock = std::chrono::steady_clock;
    if (what == "query") {
	Zqs_State state = 0;
	int count = 0;
	// A count below 1 is refused because the elapsed time is divided by it.
	if (objc != 7 || StateArg(interp, objc, objv, 5, &state) != TCL_OK
		|| Tcl_GetIntFromObj(interp, objv[6], &count) != TCL_OK || count < 1) {
	    return TCL_ERROR;
	}
	const char *option = Tcl_GetString(objv[4]);
	// Storing each result in a volatile keeps the compiler from dropping lookups whose value is
	// otherwise unused.
	volatile uintptr_t sink = 0;
	auto start = Clock::now();
	for (int i = 0; i < count; i++) {
	    sink = sink + reinterpret_cast<uintptr_t>(Zqs_QueryOption(entry->layout, option, state));
	}
	std::chrono::duration<double, std::nano> elapsed = Clock::now() - start;
	// The average per lookup: 1000 lookups in 250000 ns give 250.
	Tcl_SetObjResult(interp, Tcl_NewDoubleObj(elapsed.count() / count));
	return TCL_OK;
    }
    int count = 0;
    if (objc != 6 || Tcl_GetIntFromObj(interp, objv[4], &count) != TCL_OK || count < 1) {
	return TCL_ERROR;
    }
    // Any word other than "cold" runs warm.
    bool cold = std::strcmp(Tcl_GetString(objv[5]), "cold") == 0;
    Zq_Window *win = entry->win;
    Zq_MakeWindowExist(win);
    Display *display = Zq_Display(win);
    int w = Zq_Width(win), h = Zq_Height(win);
    Pixmap pixmap = Zq_GetPixmap(display, Zq_WindowId(win), w, h, Zq_Depth(win));
    // Placement and one draw happen before the clock starts, so the warm loop does not pay for the
    // first draw. The XSync that follows keeps their server work out of the measured time.
    Zqs_PlaceLayout(entry->layout, 0, Zqs_MakeBox(0, 0, w, h));
    Zqs_DrawLayout(entry->layout, 0, pixmap);
    XSync(display, False);
    auto start = Clock::now();
    for (int i = 0; i < count; i++) {
	if (cold) {
	    // Runs inside the timed loop, so a cold figure includes freeing the caches as well as
	    // building them again.
	    ForgetDrawCaches(entry->layout->root);
	}
	Zqs_DrawLayout(entry->layout, 0, pixmap);
    }
    // Drawing requests are queued, so the clock is read only after the server has finished them;
    // otherwise the figure would cover little more than issuing them.
    XSync(display, False);
    std::chrono::duration<double, std::micro> elapsed = Clock::now() - start;
    Zq_FreePixmap(display, pixmap);
    Tcl_SetObjResult(interp, Tcl_NewDoubleObj(elapsed.count() / count));
    return TCL_OK;
}

/* --- the exported table --------------------------------------------------------- */

/* zqtest::zqs stubs: the header of the table both package names carry, and some slots. */
int StubsCmd(Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    const void *upper = nullptr, *lower = nullptr;
    // Both spellings of the package name are required, and the result's "same" field is 1 when
    // they hand back the same table.
    if (Tcl_PkgRequireEx(interp, "Zqs", "9.1", 0, &upper) == nullptr
	    || Tcl_PkgRequireEx(interp, "zqs", "9.1", 0, &lower) == nullptr) {
	return TCL_ERROR;
    }
    auto *stubs = static_cast<const ZqsStubs *>(upper);
    int filled = 0;
    // Views the table as an array of function pointers starting at Zqs_GetTheme, so the loop can
    // count its 41 slots. This relies on those members lying next to each other.
    auto *slots = reinterpret_cast<void (*const *)(void)>(&stubs->Zqs_GetTheme);
    for (int i = 0; i < 41; i++) {
	filled += slots[i] != nullptr;
    }
    // Compares chosen members with the library's own functions and expects slots 9 and 36 to be
    // empty. An entry inserted or removed in the wrong place would shift the later ones and turn
    // this to 0.
    bool placed = stubs->Zqs_GetTheme == Zqs_GetTheme && stubs->Zqs_RegisterLayout == Zqs_RegisterLayout && stubs->Zqs_StateTableLookup == Zqs_StateTableLookup
	    && stubs->Zqs_GetPaddingFromObj == Zqs_GetPaddingFromObj
	    && stubs->Zqs_NewBoxObj == Zqs_NewBoxObj && stubs->Zqs_GetOrientFromObj == Zqs_GetOrientFromObj && slots[9] == nullptr && slots[36] == nullptr;
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("magic 0x%X epoch %d revision %d hooks %s same %d "
					   "filled %d placed %d",
				     static_cast<unsigned>(stubs->magic), stubs->epoch, stubs->revision, stubs->hooks ? "set" : "null", upper == lower, filled, placed));
    return TCL_OK;
}

/*
 * zqtest::zqs appfields ?tabPosition tabPlacement?: the themed fields of the
 * application record, after setting the notebook's two when given.
 */
int AppFieldsCmd(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *main = static_cast<Zq_Window *>(Zq_MainWindow(interp));
    int position = 0, placement = 0;
    // Both numbers are parsed before the record is touched, so a bad second value leaves both
    // fields as they were.
    if (main == nullptr || (objc != 2 && objc != 4) || (objc == 4 && (Tcl_GetIntFromObj(interp, objv[2], &position) != TCL_OK || Tcl_GetIntFromObj(interp, objv[3], &placement) != TCL_OK))) {
	Tcl_WrongNumArgs(interp, 2, objv, "?tabPosition tabPlacement?");
	return TCL_ERROR;
    }
    ZqMainInfo *info = main->mainPtr;
    if (objc == 4) {
	info->themedTabPosition = position;
	info->themedTabPlacement = placement;
    }
    const auto &b = info->themedTroughBox;
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("tabposition %d tabplacement %d troughbox {%d %d %d %d}", info->themedTabPosition, info->themedTabPlacement, b.x, b.y, b.width, b.height));
    return TCL_OK;
}

int ZqsCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "subcommand ?arg ...?");
	return TCL_ERROR;
    }
    const std::string what = Tcl_GetString(objv[1]);
    if (what == "element") return ElementCmd(interp, objc, objv);
    if (what == "layout") return LayoutCmd(interp, objc, objv);
    if (what == "draw") return DrawCmd(interp, objc, objv);
    if (what == "size") return SizeCmd(interp, objc, objv);
    if (what == "sizelog" || what == "drawlog") {
	// Both logs work alike: the text is copied into the result first and the log is then emptied.
	std::string &log = what == "sizelog" ? sizeLog : drawLog;
	Tcl_SetObjResult(interp, Tcl_NewStringObj(log.c_str(), -1));
	log.clear();
	return TCL_OK;
    }
    if (what == "place") return PlaceCmd(interp, objc, objv);
    if (what == "identify" || what == "find" || what == "client" || what == "query") {
	return NodeCmd(interp, objc, objv);
    }
    // Freeing a window that has no layout succeeds quietly, so test cleanup can call it without
    // checking.
    if (what == "free") {
	auto it = objc == 3 ? layouts.find(Tcl_GetString(objv[2])) : layouts.end();
	if (it != layouts.end()) {
	    // TestLayout has no destructor that releases its contents, so they are freed before the
	    // entry is erased.
	    FreeTestLayout(it->second);
	    layouts.erase(it);
	}
	return TCL_OK;
    }
    if (what == "renders") return RendersCmd(interp, objc, objv);
    if (what == "nodecaches") return NodeCachesCmd(interp, objc, objv);
    if (what == "blink") return BlinkCmd(interp, objc, objv);
    if (what == "cursor") return CursorCmd(interp, objc, objv);
    if (what == "blinker") return BlinkerCmd(interp, objc, objv);
    if (what == "stubs") return StubsCmd(interp, objc, objv);
    if (what == "glyph") return GlyphCmd(interp, objc, objv);
    if (what == "arrowsize") return ArrowSizeCmd(interp, objc, objv);
    if (what == "bench") return BenchCmd(interp, objc, objv);
    if (what == "appfields") return AppFieldsCmd(interp, objc, objv);
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("unknown subcommand \"%s\"", what.c_str()));
    return TCL_ERROR;
}

ZqTestCommand zqsCommand("::zqtest::zqs", ZqsCmd);

} // namespace
