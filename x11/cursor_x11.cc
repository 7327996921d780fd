/*
 * cursor_x11.cc --
 *
 *	The X11 half of cursors: parsing cursor specifications (a glyph of the
 *	X cursor font with colours, the built-in "none", or X bitmap files)
 *	and making and freeing the X cursors.
 */

#include "../resources/bitmap.h"
#include "../resources/cursor.h"
#include "../core/errors.h"

#include <cstring>
#include <string>

namespace {

/* The glyph names of the X cursor font; a glyph's number is twice its index. */
const char *const cursorNames[] = {
	"X_cursor",
	"arrow",
	"based_arrow_down",
	"based_arrow_up",
	"boat",
	"bogosity",
	"bottom_left_corner",
	"bottom_right_corner",
	"bottom_side",
	"bottom_tee",
	"box_spiral",
	"center_ptr",
	"circle",
	"clock",
	"coffee_mug",
	"cross",
	"cross_reverse",
	"crosshair",
	"diamond_cross",
	"dot",
	"dotbox",
	"double_arrow",
	"draft_large",
	"draft_small",
	"draped_box",
	"exchange",
	"fleur",
	"gobbler",
	"gumby",
	"hand1",
	"hand2",
	"heart",
	"icon",
	"iron_cross",
	"left_ptr",
	"left_side",
	"left_tee",
	"leftbutton",
	"ll_angle",
	"lr_angle",
	"man",
	"middlebutton",
	"mouse",
	"pencil",
	"pirate",
	"plus",
	"question_arrow",
	"right_ptr",
	"right_side",
	"right_tee",
	"rightbutton",
	"rtl_logo",
	"sailboat",
	"sb_down_arrow",
	"sb_h_double_arrow",
	"sb_left_arrow",
	"sb_right_arrow",
	"sb_up_arrow",
	"sb_v_double_arrow",
	"shuttle",
	"sizing",
	"spider",
	"spraycan",
	"star",
	"target",
	"tcross",
	"top_left_arrow",
	"top_left_corner",
	"top_right_corner",
	"top_side",
	"top_tee",
	"trek",
	"ul_angle",
	"umbrella",
	"ur_angle",
	"watch",
	"xterm",
};
static_assert(std::size(cursorNames) == 77, "77 glyphs in the cursor font");

/* Cursors made from built-in X bitmap text. */
struct BuiltinCursor {
    const char *name;
    const char *source;
    const char *mask;
};
const BuiltinCursor builtinCursors[] = {
	{"none",
		"#define none_width 1\n#define none_height 1\n"
		"#define none_x_hot 0\n#define none_y_hot 0\n"
		"static unsigned char none_bits[] = {\n  0x00};\n",
		nullptr},
};

int GlyphNumber(const char *name)
{
    for (size_t i = 0; i < std::size(cursorNames); i++) {
	if (std::strcmp(name, cursorNames[i]) == 0) {
	    return static_cast<int>(2 * i);
	}
    }
    return -1;
}

/* The words of a specification, freed with the holder. */
struct SpecWords {
    Tcl_Size argc = 0;
    const char **argv = nullptr;
    ~SpecWords() { Tcl_Free(argv); }
};

/* Depth-1 pixmaps that are freed once the cursor exists or failed. */
struct Pixmaps {
    Display *display;
    Pixmap source = None, mask = None;
    ~Pixmaps()
    {
	if (source != None) XFreePixmap(display, source);
	if (mask != None) XFreePixmap(display, mask);
    }
};

bool ParseCursorColor(Tcl_Interp *interp, Zq_Window *win, const char *name, XColor *out)
{
    if (!ZqParseColor(win->display, Zq_Colormap(win), name, out)) {
	ZqSetError(interp, {"ZQ", "CURSOR", "COLOR"}, "invalid color name \"%s\"", name);
	return false;
    }
    return true;
}

void BadSpec(Tcl_Interp *interp, const char *spec)
{
    ZqSetError(interp, {"ZQ", "VALUE", "CURSOR"}, "bad cursor spec \"%s\"", spec);
}

Cursor GlyphCursor(Tcl_Interp *interp, Zq_Window *win, const char *spec, const SpecWords &w)
{
    int glyph = GlyphNumber(w.argv[0]);
    if (w.argc > 3 || glyph < 0) {
	BadSpec(interp, spec);
	return None;
    }
    XColor fg{}, bg{};
    int maskGlyph = glyph + 1;
    if (w.argc == 1) {
	bg.red = bg.green = bg.blue = 65535;
    } else {
	if (!ParseCursorColor(interp, win, w.argv[1], &fg)) {
	    return None;
	}
	if (w.argc == 2) {
	    maskGlyph = glyph;
	} else if (!ParseCursorColor(interp, win, w.argv[2], &bg)) {
	    return None;
	}
    }
    if (maskGlyph == glyph + 1) {
	/* Made from Xlib's own cursor font, which libXcursor knows for the
	 * theme's cursors without asking the server what the font is. */
	Cursor cursor = XCreateFontCursor(win->display, static_cast<unsigned>(glyph));
	if (w.argc == 3) {
	    XRecolorCursor(win->display, cursor, &fg, &bg);
	}
	return cursor;
    }
    ZqDisplay *dispPtr = win->dispPtr;
    if (dispPtr->cursorFont == None) {
	dispPtr->cursorFont = XLoadFont(win->display, "cursor");
	if (dispPtr->cursorFont == None) {
	    ZqSetError(interp, {"ZQ", "CURSOR", "FONT"}, "couldn't load cursor font");
	    return None;
	}
    }
    return XCreateGlyphCursor(win->display, dispPtr->cursorFont, dispPtr->cursorFont,
	    static_cast<unsigned>(glyph), static_cast<unsigned>(maskGlyph), &fg, &bg);
}

/* A source or mask bitmap of a cursor with its size and hot spot. */
struct CursorBits {
    Pixmap pixmap = None;
    unsigned width = 0, height = 0;
    int hotX = -1, hotY = -1;
};

bool ReadFileBits(Zq_Window *win, const char *fileName, CursorBits &bits)
{
    return ZqReadBitmapFile(win->display, RootWindow(win->display, win->screenNum),
		   fileName, &bits.width, &bits.height, &bits.pixmap, &bits.hotX, &bits.hotY)
	    == BitmapSuccess;
}

bool ReadTextBits(Zq_Window *win, const char *text, CursorBits &bits)
{
    int width, height;
    char *data = ZqGetBitmapData(nullptr, text, nullptr, &width, &height, &bits.hotX, &bits.hotY);
    if (data == nullptr) {
	return false;
    }
    bits.width = static_cast<unsigned>(width);
    bits.height = static_cast<unsigned>(height);
    bits.pixmap = XCreateBitmapFromData(win->display, RootWindow(win->display, win->screenNum),
	    data, bits.width, bits.height);
    Tcl_Free(data);
    return true;
}

/*
 * Cursors from X bitmap files ("@source fg" or "@source mask fg bg"); none
 * for a safe interpreter or application, before any file is touched.
 */
Cursor FileCursor(Tcl_Interp *interp, Zq_Window *win, const char *spec, const SpecWords &w)
{
    if (!ZqBitmapFileAllowed(interp, win)) {
	ZqSetError(interp, {"ZQ", "SAFE", "CURSOR_FILE"},
		"cannot get cursor from a file in a safe interpreter");
	return None;
    }
    if (w.argc != 2 && w.argc != 4) {
	BadSpec(interp, spec);
	return None;
    }
    Pixmaps held{win->display};
    CursorBits source;
    const char *sourceName = w.argv[0] + 1;
    bool read = ReadFileBits(win, sourceName, source);
    held.source = source.pixmap;
    if (!read) {
	ZqSetError(interp, {"ZQ", "CURSOR", "BITMAP_FILE"},
		"cleanup reading bitmap file \"%s\"", sourceName);
	return None;
    }
    if (source.hotX < 0 || source.hotY < 0 || source.hotX >= static_cast<int>(source.width)
	    || source.hotY >= static_cast<int>(source.height)) {
	ZqSetError(interp, {"ZQ", "CURSOR", "HOTSPOT"},
		"bad hot spot in bitmap file \"%s\"", sourceName);
	return None;
    }
    XColor fg{}, bg{};
    if (w.argc == 2) {
	if (!ParseCursorColor(interp, win, w.argv[1], &fg)) {
	    return None;
	}
	return XCreatePixmapCursor(win->display, source.pixmap, source.pixmap, &fg, &fg,
		static_cast<unsigned>(source.hotX), static_cast<unsigned>(source.hotY));
    }
    if (!ParseCursorColor(interp, win, w.argv[2], &fg)
	    || !ParseCursorColor(interp, win, w.argv[3], &bg)) {
	return None;
    }
    CursorBits mask;
    read = ReadFileBits(win, w.argv[1], mask);
    held.mask = mask.pixmap;
    if (!read) {
	ZqSetError(interp, {"ZQ", "CURSOR", "MASK_FILE"},
		"cleanup reading bitmap file \"%s\"", w.argv[1]);
	return None;
    }
    if (mask.width != source.width || mask.height != source.height) {
	ZqSetError(interp, {"ZQ", "CURSOR", "SIZE_MATCH"},
		"source and mask bitmaps have different sizes");
	return None;
    }
    return XCreatePixmapCursor(win->display, source.pixmap, mask.pixmap, &fg, &bg,
	    static_cast<unsigned>(source.hotX), static_cast<unsigned>(source.hotY));
}

/* Cursors made from built-in bitmap text ("none ?fg? ?bg?"). */
Cursor BuiltinBitmapCursor(Tcl_Interp *interp, Zq_Window *win, const char *spec,
	const SpecWords &w, const BuiltinCursor &builtin)
{
    if (w.argc > 3) {
	BadSpec(interp, spec);
	return None;
    }
    Pixmaps held{win->display};
    CursorBits source;
    if (!ReadTextBits(win, builtin.source, source)) {
	ZqSetError(interp, {"ZQ", "CURSOR", "BITMAP_DATA"},
		"error reading bitmap data for \"%s\"", builtin.name);
	return None;
    }
    held.source = source.pixmap;
    if (source.hotX < 0 || source.hotY < 0 || source.hotX >= static_cast<int>(source.width)
	    || source.hotY >= static_cast<int>(source.height)) {
	ZqSetError(interp, {"ZQ", "CURSOR", "HOTSPOT"},
		"bad hot spot in bitmap data for \"%s\"", builtin.name);
	return None;
    }
    XColor fg{}, bg{};
    if (w.argc >= 2 && !ParseCursorColor(interp, win, w.argv[1], &fg)) {
	return None;
    }
    if (builtin.mask == nullptr) {
	return XCreatePixmapCursor(win->display, source.pixmap, source.pixmap, &fg, &fg,
		static_cast<unsigned>(source.hotX), static_cast<unsigned>(source.hotY));
    }
    if (w.argc == 3 && !ParseCursorColor(interp, win, w.argv[2], &bg)) {
	return None;
    }
    CursorBits mask;
    if (!ReadTextBits(win, builtin.mask, mask)) {
	ZqSetError(interp, {"ZQ", "CURSOR", "MASK_DATA"},
		"error reading bitmap mask data for \"%s\"", builtin.name);
	return None;
    }
    held.mask = mask.pixmap;
    if (mask.width != source.width || mask.height != source.height) {
	ZqSetError(interp, {"ZQ", "CURSOR", "SIZE_MATCH"},
		"source and mask bitmaps have different sizes");
	return None;
    }
    return XCreatePixmapCursor(win->display, source.pixmap, mask.pixmap, &fg, &bg,
	    static_cast<unsigned>(source.hotX), static_cast<unsigned>(source.hotY));
}

ZqCursor *NewCursorRecord(Display *display, Cursor cursor)
{
    auto *c = static_cast<ZqCursor *>(Tcl_Alloc(sizeof(ZqCursor)));
    std::memset(c, 0, sizeof(ZqCursor));
    c->cursor = cursor;
    c->display = display;
    c->xDisplay = display;
    return c;
}

} // namespace

extern "C" {

ZqCursor *ZqGetCursorByName(Tcl_Interp *interp, Zq_Window *win, const char *spec)
{
    SpecWords w;
    if (Tcl_SplitList(interp, spec, &w.argc, &w.argv) != TCL_OK) {
	return nullptr;
    }
    if (w.argc == 0) {
	BadSpec(interp, spec);
	return nullptr;
    }
    Cursor cursor;
    if (w.argv[0][0] == '@') {
	cursor = FileCursor(interp, win, spec, w);
    } else if (std::strcmp(w.argv[0], builtinCursors[0].name) == 0) {
	cursor = BuiltinBitmapCursor(interp, win, spec, w, builtinCursors[0]);
    } else {
	cursor = GlyphCursor(interp, win, spec, w);
    }
    return cursor == None ? nullptr : NewCursorRecord(win->display, cursor);
}

ZqCursor *ZqCreateCursorFromData(Zq_Window *win, const char *source, const char *mask,
	int width, int height, int xHot, int yHot, XColor fg, XColor bg)
{
    Window root = RootWindow(win->display, win->screenNum);
    Pixmaps held{win->display};
    held.source = XCreateBitmapFromData(win->display, root, source,
	    static_cast<unsigned>(width), static_cast<unsigned>(height));
    held.mask = XCreateBitmapFromData(win->display, root, mask,
	    static_cast<unsigned>(width), static_cast<unsigned>(height));
    Cursor cursor = XCreatePixmapCursor(win->display, held.source, held.mask, &fg, &bg,
	    static_cast<unsigned>(xHot), static_cast<unsigned>(yHot));
    return cursor == None ? nullptr : NewCursorRecord(win->display, cursor);
}

void ZqpFreeCursor(ZqCursor *cursorPtr)
{
    XFreeCursor(cursorPtr->xDisplay, cursorPtr->cursor);
}

} // extern "C"
