/*
 * fonts.cc --
 *
 *	Test commands for fonts and text: reference counts and the generic
 *	values of cached fonts, measuring with flags and ranges, the chunks
 *	and queries of text layouts, ink drawn into a pixmap, and a counter of
 *	world-changed calls.
 */

#include "zqIntDecls.h"
#include "core/window.h"
#include "internal.h"
#include "resources/text_layout.h"
#include "registry.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace {

// Runs font allocation, measuring, layout and drawing against the main window and returns the raw
// numbers as lists or dictionaries. A command that allocates a font frees it again before it
// returns, and values are copied out first. Drawing is judged by pixels: InkCmd draws into a
// pixmap, reads it back and reports the box around the ink. The world-changed part hangs two bare
// window records under the main window and logs the calls they get. Its state stays in variables
// between calls, so "install" must come before "count" or "order" means anything.
Zq_Window *MainOf(Tcl_Interp *interp)
{
    return Zq_MainWindow(interp);
}

void Put(Tcl_Obj *dict, const char *key, Tcl_Obj *value)
{
    Tcl_DictObjPut(nullptr, dict, Tcl_NewStringObj(key, -1), value);
}

/* zqtest::fontrefs description: {resourceRefs valueRefs} per cached record. */
int FontRefsCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *main = MainOf(interp);
    if (main == nullptr || objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "description");
	return TCL_ERROR;
    }
    // No font is allocated here, so the query adds no reference of its own to the counts.
    Tcl_SetObjResult(interp, ZqDebugFont(main, Tcl_GetString(objv[1])));
    return TCL_OK;
}

/* zqtest::fonthead description: the generic values and faces of a font. */
int FontHeadCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *main = MainOf(interp);
    if (main == nullptr || objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "description");
	return TCL_ERROR;
    }
    Zq_Font font = Zq_AllocFontFromObj(interp, main, objv[1]);
    if (font == nullptr) return TCL_ERROR;
    Tcl_Obj *dict = Tcl_NewDictObj();
    Put(dict, "tabStep", Tcl_NewIntObj(font->tabStep));
    Put(dict, "underlineOffset", Tcl_NewIntObj(font->underlineOffset));
    Put(dict, "underlineThickness", Tcl_NewIntObj(font->underlineThickness));
    Put(dict, "ascent", Tcl_NewIntObj(font->metrics.ascent));
    Put(dict, "descent", Tcl_NewIntObj(font->metrics.descent));
    Put(dict, "size", Tcl_NewDoubleObj(font->attributes.size));
    Put(dict, "name", Tcl_NewStringObj(Zq_NameOfFont(font), -1));
    Put(dict, "description", Zq_FontGetDescription(font));
    Tcl_DString ps;
    Tcl_DStringInit(&ps);
    int points = Zq_PostscriptFontName(font, &ps);
    // The name is copied here, before the string buffer is freed below.
    Put(dict, "postscript", Tcl_NewStringObj(Tcl_DStringValue(&ps), -1));
    Put(dict, "points", Tcl_NewIntObj(points));
    Tcl_DStringFree(&ps);
    // The faces arrive in the interpreter's result. The dictionary takes its own reference to that
    // object, so the list survives when the result is replaced below.
    ZqpGetSubFonts(interp, font);
    Put(dict, "faces", Tcl_GetObjResult(interp));
    Zq_FreeFont(font);
    Tcl_SetObjResult(interp, dict);
    return TCL_OK;
}

/* zqtest::measure description text maxPixels flags ?start length? (bytes) */
int MeasureCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *main = MainOf(interp);
    int maxPixels, flags;
    // A length of -1 stands for one not given and becomes the byte count of the whole text below.
    Tcl_WideInt start = 0, length = -1;
    // The word count is checked before any objv element is read. A bad number gets the usage
    // message too, in place of the one from the conversion.
    if (main == nullptr || (objc != 5 && objc != 7)
	    || Tcl_GetIntFromObj(interp, objv[3], &maxPixels) != TCL_OK
	    || Tcl_GetIntFromObj(interp, objv[4], &flags) != TCL_OK
	    || (objc == 7 && (Tcl_GetWideIntFromObj(interp, objv[5], &start) != TCL_OK || Tcl_GetWideIntFromObj(interp, objv[6], &length) != TCL_OK))) {
	Tcl_WrongNumArgs(interp, 1, objv, "description text maxPixels flags ?start length?");
	return TCL_ERROR;
    }
    Zq_Font font = Zq_AllocFontFromObj(interp, main, objv[1]);
    if (font == nullptr) return TCL_ERROR;
    Tcl_Size bytes;
    const char *text = Tcl_GetStringFromObj(objv[2], &bytes);
    if (length < 0) length = bytes;
    int width = 0;
    // The whole text is passed along with the range, so start and length are byte positions within
    // it. The result pairs the returned count with the width.
    int n = Zq_MeasureCharsInContext(font, text, bytes, start, length, maxPixels, flags, &width);
    Zq_FreeFont(font);
    Tcl_Obj *pair[2] = {Tcl_NewIntObj(n), Tcl_NewIntObj(width)};
    Tcl_SetObjResult(interp, Tcl_NewListObj(2, pair));
    return TCL_OK;
}

Tcl_Obj *ChunkList(Zq_TextLayout *layout)
{
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (const ZqLayoutChunk &c : layout->chunks) {
	// Scripts read these by position, so the order must stay as listed at LayoutCmd. The byte
	// count is passed because a chunk need not end with a null byte.
	Tcl_Obj *fields[] = {
		Tcl_NewStringObj(c.start, c.byteCount), Tcl_NewIntObj(c.x),
		Tcl_NewIntObj(c.baseline), Tcl_NewWideIntObj(c.charCount),
		Tcl_NewWideIntObj(c.shownCount), Tcl_NewIntObj(c.spanWidth),
		Tcl_NewIntObj(c.drawWidth)};
	Tcl_ListObjAppendElement(nullptr, list, Tcl_NewListObj(7, fields));
    }
    return list;
}

/* One query of zqtest::layout; its answer or null after an error. */
Tcl_Obj *LayoutQuery(Tcl_Interp *interp, Zq_TextLayout *layout, Tcl_Obj *query)
{
    Tcl_Size n;
    Tcl_Obj **words;
    if (Tcl_ListObjGetElements(interp, query, &n, &words) != TCL_OK || n < 1) return nullptr;
    std::string kind = Tcl_GetString(words[0]);
    // Missing numbers count as 0, so {bbox} alone asks about character 0.
    int v[5] = {0, 0, 0, 0, 0};
    // Stops after four numbers, leaving the fifth to be read as a double: {aintersect 0 0 10 10
    // 45} puts 0, 0, 10, 10 into v and keeps 45 for the angle.
    for (Tcl_Size i = 1; i < n && i <= 4; i++) {
	if (Tcl_GetIntFromObj(interp, words[i], &v[i - 1]) != TCL_OK) return nullptr;
    }
    if (kind == "bbox") {
	int x, y, w, h;
	// "none" is an answer, not an error: the layout has no such character and the queries go on.
	if (!Zq_CharBbox(layout, v[0], &x, &y, &w, &h)) return Tcl_NewStringObj("none", -1);
	Tcl_Obj *box[4] = {Tcl_NewIntObj(x), Tcl_NewIntObj(y), Tcl_NewIntObj(w), Tcl_NewIntObj(h)};
	return Tcl_NewListObj(4, box);
    }
    if (kind == "point") return Tcl_NewWideIntObj(Zq_PointToChar(layout, v[0], v[1]));
    if (kind == "dist") return Tcl_NewIntObj(Zq_DistanceToTextLayout(layout, v[0], v[1]));
    if (kind == "intersect") {
	return Tcl_NewIntObj(Zq_IntersectTextLayout(layout, v[0], v[1], v[2], v[3]));
    }
    // The count guards words[5]. An aintersect with any other number of words falls through to the
    // "bad query" message.
    if (kind == "aintersect" && n == 6) {
	double angle;
	if (Tcl_GetDoubleFromObj(interp, words[5], &angle) != TCL_OK) return nullptr;
	return Tcl_NewIntObj(ZqIntersectAngledTextLayout(layout, v[0], v[1], v[2], v[3], angle));
    }
    if (kind == "ps") {
	// The text is delivered in the interpreter's result, so that is cleared first. A duplicate is
	// returned because a later query can change the result while this answer waits in the list.
	Tcl_ResetResult(interp);
	Zq_TextLayoutToPostscript(interp, layout);
	return Tcl_DuplicateObj(Tcl_GetObjResult(interp));
    }
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("bad query \"%s\"", kind.c_str()));
    return nullptr;
}

/*
 * zqtest::layout description text wrapLength justify flags ?query ...?
 * Returns {width height chunks results}; each chunk is
 * {text x baseline charCount shownCount spanWidth drawWidth}.
 */
int LayoutCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *main = MainOf(interp);
    int wrap, justify, flags;
    if (main == nullptr || objc < 6 || Tcl_GetIntFromObj(interp, objv[3], &wrap) != TCL_OK
	    || Tcl_GetIntFromObj(interp, objv[4], &justify) != TCL_OK
	    || Tcl_GetIntFromObj(interp, objv[5], &flags) != TCL_OK) {
	Tcl_WrongNumArgs(interp, 1, objv, "description text wrap justify flags ?query ...?");
	return TCL_ERROR;
    }
    Zq_Font font = Zq_AllocFontFromObj(interp, main, objv[1]);
    if (font == nullptr) return TCL_ERROR;
    int width, height;
    Zq_TextLayout *layout = Zq_ComputeTextLayout(font, Tcl_GetString(objv[2]), -1, wrap,
	    justify, flags, &width, &height);
    Tcl_Obj *results = Tcl_NewListObj(0, nullptr);
    int code = TCL_OK;
    // The first failing query ends the loop, and its message stays in the interpreter as the
    // command's error.
    for (Tcl_Size i = 6; i < objc && code == TCL_OK; i++) {
	Tcl_Obj *answer = LayoutQuery(interp, layout, objv[i]);
	if (answer == nullptr) {
	    code = TCL_ERROR;
	} else {
	    Tcl_ListObjAppendElement(nullptr, results, answer);
	}
    }
    // ChunkList reads the layout, so this must come before Zq_FreeTextLayout. The four objects are
    // built after a failed query as well, which keeps the cleanup the same for both outcomes.
    Tcl_Obj *out[4] = {Tcl_NewIntObj(width), Tcl_NewIntObj(height), ChunkList(layout), results};
    Zq_FreeTextLayout(layout);
    Zq_FreeFont(font);
    if (code == TCL_OK) {
	Tcl_SetObjResult(interp, Tcl_NewListObj(4, out));
    } else {
	// Nothing refers to these objects when no list is made of them; Tcl_BounceRefCount frees such
	// an object, and results takes the collected answers with it.
	for (Tcl_Obj *o : out)
	    Tcl_BounceRefCount(o);
    }
    return code;
}

// The defaults draw the whole text horizontally at 20,60. layout and angled choose the branch in
// DrawInk; -1 means up to the end for rangeLength and no underline for underline.
struct InkOptions {
    Tcl_WideInt rangeStart = 0, rangeLength = -1;
    double angle = 0;
    bool layout = false, angled = false;
    int wrap = 0, justify = 0, underline = -1;
    int x = 20, y = 60;
};

int ParseInkOptions(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[], InkOptions &o)
{
    // Pairs start after the description and text. A last word without a partner is not looked at.
    for (Tcl_Size i = 3; i + 1 < objc; i += 2) {
	std::string opt = Tcl_GetString(objv[i]);
	Tcl_Obj *v = objv[i + 1];
	int ok = TCL_OK;
	if (opt == "-start") ok = Tcl_GetWideIntFromObj(interp, v, &o.rangeStart);
	else if (opt == "-length") ok = Tcl_GetWideIntFromObj(interp, v, &o.rangeLength);
	else if (opt == "-angle") {
	    ok = Tcl_GetDoubleFromObj(interp, v, &o.angle);
	    o.angled = true;
	} else if (opt == "-wrap") {
	    ok = Tcl_GetIntFromObj(interp, v, &o.wrap);
	    // Giving -wrap, -justify or -underline selects drawing through a layout whatever the
	    // value, so "-wrap 0" differs from leaving it out.
	    o.layout = true;
	} else if (opt == "-justify") {
	    ok = Tcl_GetIntFromObj(interp, v, &o.justify);
	    o.layout = true;
	} else if (opt == "-underline") {
	    ok = Tcl_GetIntFromObj(interp, v, &o.underline);
	    o.layout = true;
	} else if (opt == "-x") ok = Tcl_GetIntFromObj(interp, v, &o.x);
	else if (opt == "-y") ok = Tcl_GetIntFromObj(interp, v, &o.y);
	else {
	    Tcl_SetObjResult(interp, Tcl_ObjPrintf("bad option \"%s\"", opt.c_str()));
	    return TCL_ERROR;
	}
	if (ok != TCL_OK) return TCL_ERROR;
    }
    return TCL_OK;
}

void DrawInk(Display *d, Pixmap pm, GC gc, Zq_Font font, const char *text, Tcl_Size bytes,
	const InkOptions &o)
{
    if (o.layout) {
	Zq_TextLayout *layout = Zq_ComputeTextLayout(font, text, -1, o.wrap, o.justify, 0,
		nullptr, nullptr);
	if (o.angled) {
	    // The range 0 to -1 stands for the whole layout.
	    ZqDrawAngledTextLayout(d, pm, gc, layout, o.x, o.y, o.angle, 0, -1);
	    if (o.underline >= 0) {
		ZqUnderlineAngledTextLayout(d, pm, gc, layout, o.x, o.y, o.angle, o.underline);
	    }
	} else {
	    Zq_DrawTextLayout(d, pm, gc, layout, o.x, o.y, 0, -1);
	    if (o.underline >= 0) Zq_UnderlineTextLayout(d, pm, gc, layout, o.x, o.y, o.underline);
	}
	Zq_FreeTextLayout(layout);
    } else if (o.angled) {
	// rangeStart and rangeLength count only in the last branch; here and with a layout the full
	// text is drawn.
	ZqDrawAngledChars(d, pm, gc, font, text, bytes, o.x, o.y, o.angle);
    } else {
	// Without a length the range runs to the end: 10 bytes with -start 4 leaves 6.
	Tcl_WideInt length = o.rangeLength < 0 ? bytes - o.rangeStart : o.rangeLength;
	Zq_DrawCharsInContext(d, pm, gc, font, text, bytes, o.rangeStart, length, o.x, o.y);
    }
}

/*
 * zqtest::ink description text ?-start b? ?-length b? ?-angle a? ?-wrap w?
 *	?-justify j? ?-underline i? ?-x x? ?-y y?
 * Draws black text on white in a 2000x400 pixmap and returns
 * {count x1 y1 x2 y2} of the pixels that are not white (x2, y2 inclusive).
 */
int InkCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *main = MainOf(interp);
    InkOptions o;
    if (main == nullptr || objc < 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "description text ?option value ...?");
	return TCL_ERROR;
    }
    if (ParseInkOptions(interp, objc, objv, o) != TCL_OK) {
	return TCL_ERROR;
    }
    Zq_Font font = Zq_AllocFontFromObj(interp, main, objv[1]);
    if (font == nullptr) return TCL_ERROR;
    Display *d = main->display;
    const unsigned W = 2000, H = 400;
    Pixmap pm = XCreatePixmap(d, RootWindow(d, main->screenNum), W, H,
	    static_cast<unsigned>(DefaultDepth(d, main->screenNum)));
    GC gc = XCreateGC(d, pm, 0, nullptr);
    unsigned long white = WhitePixel(d, main->screenNum);
    XSetForeground(d, gc, white);
    // A new pixmap has undefined contents, so it is painted white completely; otherwise leftover
    // pixels would count as ink.
    XFillRectangle(d, pm, gc, 0, 0, W, H);
    XSetForeground(d, gc, BlackPixel(d, main->screenNum));
    Tcl_Size bytes;
    const char *text = Tcl_GetStringFromObj(objv[2], &bytes);
    DrawInk(d, pm, gc, font, text, bytes, o);
    // The server handles requests in order, so the image holds the finished drawing and no XSync
    // is needed.
    XImage *img = XGetImage(d, pm, 0, 0, W, H, AllPlanes, ZPixmap);
    long count = 0;
    // The limits start at the far ends, so the first inked pixel sets all four.
    int x1 = INT_MAX, y1 = INT_MAX, x2 = -1, y2 = -1;
    for (int y = 0; y < static_cast<int>(H); y++) {
	for (int x = 0; x < static_cast<int>(W); x++) {
	    // Anything but pure white counts, including the grey edges of smoothed glyphs.
	    if (XGetPixel(img, x, y) == white) continue;
	    count++;
	    x1 = std::min(x1, x);
	    y1 = std::min(y1, y);
	    x2 = std::max(x2, x);
	    y2 = std::max(y2, y);
	}
    }
    XDestroyImage(img);
    XFreeGC(d, gc);
    XFreePixmap(d, pm);
    Zq_FreeFont(font);
    // Without ink, x1 and y1 are still INT_MAX and are replaced, so a blank drawing gives {0 -1 -1
    // -1 -1}.
    Tcl_Obj *r[5] = {Tcl_NewWideIntObj(count), Tcl_NewIntObj(count ? x1 : -1),
	    Tcl_NewIntObj(count ? y1 : -1), Tcl_NewIntObj(x2), Tcl_NewIntObj(y2)};
    Tcl_SetObjResult(interp, Tcl_NewListObj(5, r));
    return TCL_OK;
}

int worldChangedCalls = 0;
// Names in call order, each followed by a space, such as ". .a .b ". "install" resets this and the
// counter; "remove" leaves both readable.
std::string worldChangedOrder;

/* Instance data of the counting class: the name it logs. */
void CountWorldChanged(void *instanceData)
{
    worldChangedCalls++;
    worldChangedOrder += static_cast<const char *>(instanceData);
    worldChangedOrder += ' ';
}

const Zq_ClassProcs countingProcs = {sizeof(Zq_ClassProcs), CountWorldChanged, nullptr, nullptr};

/* Bare child records linked under "." for the walk, freed by "remove",
 * and what "." had before. */
Zq_Window *testChildren[2] = {nullptr, nullptr};
const Zq_ClassProcs *savedProcs = nullptr;
void *savedInstanceData = nullptr;

// Appends at the end, so siblings keep the order in which they were linked. Both childList and
// lastChildPtr must be kept right, and the child's nextPtr must already be null, as it is not set
// here.
void LinkChild(Zq_Window *parent, Zq_Window *child)
{
    child->parentPtr = parent;
    if (parent->lastChildPtr) {
	parent->lastChildPtr->nextPtr = child;
    } else {
	parent->childList = child;
    }
    parent->lastChildPtr = child;
}

void RemoveChildren(Zq_Window *main)
{
    for (Zq_Window *&child : testChildren) {
	if (child == nullptr) continue;
	Zq_Window **link = &main->childList;
	Zq_Window *prev = nullptr;
	while (*link && *link != child) {
	    prev = *link;
	    link = &(*link)->nextPtr;
	}
	if (*link) *link = child->nextPtr;
	if (main->lastChildPtr == child) main->lastChildPtr = prev;
	ZQ_INTERNAL(ZqFreeWindowRecord)
	(child);
	// child is a reference to the array slot, so this marks the slot as free.
	child = nullptr;
    }
}

/*
 * zqtest::worldchanged install|count|order|remove: "install" gives "." and
 * two bare child records a class whose world-changed procedure counts
 * and logs the calls; "remove" takes the children away again.
 */
int WorldChangedCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *main = MainOf(interp);
    if (main == nullptr || objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "install|count|order|remove");
	return TCL_ERROR;
    }
    std::string what = Tcl_GetString(objv[1]);
    if (what == "install") {
	// A second "install" first drops the earlier pair, which would otherwise stay linked with no
	// variable pointing at it.
	RemoveChildren(main);
	// Saves only when "." does not have the counting class yet. After a second "install" the saved
	// values would otherwise be the test's own, and "remove" could not bring the real ones back.
	if (main->classProcsPtr != &countingProcs) {
	    savedProcs = main->classProcsPtr;
	    savedInstanceData = main->instanceData;
	}
	main->classProcsPtr = &countingProcs;
	// The cast only fits the type of the field; CountWorldChanged reads the text and never writes
	// it.
	main->instanceData = const_cast<char *>(".");
	static const char *const names[] = {".a", ".b"};
	for (int i = 0; i < 2; i++) {
	    Zq_Window *child = ZqAllocWindow(main->dispPtr, main->screenNum, main);
	    child->mainPtr = main->mainPtr;
	    child->classProcsPtr = &countingProcs;
	    child->instanceData = const_cast<char *>(names[i]);
	    LinkChild(main, child);
	    testChildren[i] = child;
	}
	worldChangedCalls = 0;
	worldChangedOrder.clear();
    } else if (what == "remove") {
	RemoveChildren(main);
	// Puts the old class back only if the counting one is in place, so "remove" without "install"
	// does not overwrite it with null.
	if (main->classProcsPtr == &countingProcs) {
	    main->classProcsPtr = savedProcs;
	    main->instanceData = savedInstanceData;
	}
    } else if (what == "order") {
	Tcl_SetObjResult(interp, Tcl_NewStringObj(worldChangedOrder.c_str(), -1));
	return TCL_OK;
    }
    // "install", "remove", "count" and any other word end here and return the number of calls.
    Tcl_SetObjResult(interp, Tcl_NewIntObj(worldChangedCalls));
    return TCL_OK;
}

/*
 * zqtest::fontonscreen description screen: allocates the font for a bare
 * window record on another screen of the main window's display, returns
 * the cache's reference counts and frees the font again.
 */
int FontOnScreenCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *main = MainOf(interp);
    int screen;
    if (main == nullptr || objc != 3 || Tcl_GetIntFromObj(interp, objv[2], &screen) != TCL_OK) {
	Tcl_WrongNumArgs(interp, 1, objv, "description screen");
	return TCL_ERROR;
    }
    // Checked by hand, because the number is passed to ZqAllocWindow as a screen index.
    if (screen < 0 || screen >= ScreenCount(main->display)) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("no such screen", -1));
	return TCL_ERROR;
    }
    // The record gets no parent and is not linked into the tree, so freeing it needs no unlinking.
    // Sharing mainPtr ties it to the same application as the main window.
    Zq_Window *win = ZqAllocWindow(main->dispPtr, screen, nullptr);
    win->mainPtr = main->mainPtr;
    Zq_Font font = Zq_AllocFontFromObj(interp, win, objv[1]);
    int code = TCL_ERROR;
    if (font) {
	// The counts are read while the font is still held, so this allocation is included in them.
	Tcl_SetObjResult(interp, ZqDebugFont(main, Tcl_GetString(objv[1])));
	Zq_FreeFont(font);
	code = TCL_OK;
    }
    // Reached with and without a font. The font was freed before this, while its window record
    // still existed.
    ZQ_INTERNAL(ZqFreeWindowRecord)
    (win);
    return code;
}

ZqTestCommand fontOnScreen("::zqtest::fontonscreen", FontOnScreenCmd);
ZqTestCommand fontRefs("::zqtest::fontrefs", FontRefsCmd);
ZqTestCommand fontHead("::zqtest::fonthead", FontHeadCmd);
ZqTestCommand measure("::zqtest::measure", MeasureCmd);
ZqTestCommand layoutCmd("::zqtest::layout", LayoutCmd);
ZqTestCommand ink("::zqtest::ink", InkCmd);
ZqTestCommand worldChanged("::zqtest::worldchanged", WorldChangedCmd);

} // namespace
