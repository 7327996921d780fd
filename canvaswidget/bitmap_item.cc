/*
 * bitmap_item.cc --
 *
 *	The canvas bitmap item: a 1-bit bitmap at an anchor point, set bits
 *	in a foreground colour, clear bits in a background colour or left
 *	alone, with active and disabled looks.
 */

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "point_item.h"

#include "../core/errors.h"
#include "../resources/color.h"

namespace {

// One bitmap item's record. The header has to stay the first member, because the item procedures
// receive a Zq_Item pointer and cast it to this type.
struct ZqBitmapItem {
    Zq_Item header;
    // Kept unrounded, so that repeated moves, scalings and rotations do not pile up rounding
    // errors; BitmapComputeBox rounds a copy.
    double x, y; /* the anchor point */
    Zq_Anchor anchor;
    // None marks an option that is not set; Pick then falls back to the normal bitmap.
    Pixmap bitmap, activeBitmap, disabledBitmap;
    ZqColor *foreground, *activeForeground, *disabledForeground;
    ZqColor *background, *activeBackground, *disabledBackground;
    // Owned by the item. It is rebuilt only through ConfigureBitmap, so a change of look reaches
    // it when the item is configured again, if need be with no options.
    GC gc; /* null when the look has no bitmap */
};

#define BITMAP_OFFSET(field) static_cast<Tcl_Size>(offsetof(ZqBitmapItem, field))

// The rows -anchor and -state matter to CreateBitmap and ChooseLook: -anchor is not set from its
// default here, so CreateBitmap has to store the centre anchor itself. The empty defaults leave
// the active and disabled variants unset.
const Zq_ConfigSpec bitmapConfigSpecs[] = {
	{ZQ_CONFIG_COLOR, "-activebackground", "", "", "", BITMAP_OFFSET(activeBackground),
		ZQ_CONFIG_NULL_OK, nullptr},
	{ZQ_CONFIG_BITMAP, "-activebitmap", "", "", "", BITMAP_OFFSET(activeBitmap),
		ZQ_CONFIG_NULL_OK, nullptr},
	{ZQ_CONFIG_COLOR, "-activeforeground", "", "", "", BITMAP_OFFSET(activeForeground),
		ZQ_CONFIG_NULL_OK, nullptr},
	{ZQ_CONFIG_ANCHOR, "-anchor", "", "", "center", BITMAP_OFFSET(anchor),
		ZQ_CONFIG_DONT_SET_DEFAULT, nullptr},
	{ZQ_CONFIG_COLOR, "-background", "", "", "", BITMAP_OFFSET(background),
		ZQ_CONFIG_NULL_OK, nullptr},
	{ZQ_CONFIG_BITMAP, "-bitmap", "", "", "", BITMAP_OFFSET(bitmap), ZQ_CONFIG_NULL_OK,
		nullptr},
	{ZQ_CONFIG_COLOR, "-disabledbackground", "", "", "", BITMAP_OFFSET(disabledBackground),
		ZQ_CONFIG_NULL_OK, nullptr},
	{ZQ_CONFIG_BITMAP, "-disabledbitmap", "", "", "", BITMAP_OFFSET(disabledBitmap),
		ZQ_CONFIG_NULL_OK, nullptr},
	{ZQ_CONFIG_COLOR, "-disabledforeground", "", "", "", BITMAP_OFFSET(disabledForeground),
		ZQ_CONFIG_NULL_OK, nullptr},
	{ZQ_CONFIG_COLOR, "-foreground", "", "", "#000000", BITMAP_OFFSET(foreground), 0,
		nullptr},
	{ZQ_CONFIG_CUSTOM, "-state", "", "", "", BITMAP_OFFSET(header.state), ZQ_CONFIG_NULL_OK,
		&zqPointItemStateOption},
	{ZQ_CONFIG_CUSTOM, "-tags", "", "", "", 0, ZQ_CONFIG_NULL_OK, &zqCanvasTagsOption},
	{ZQ_CONFIG_END, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};

#undef BITMAP_OFFSET

/* The bitmap and colours of the item's current look. */
struct BitmapLook {
    Pixmap bitmap;
    ZqColor *foreground;
    ZqColor *background;
};

// Chooses one property at a time, so an item with just -activeforeground set keeps its normal
// bitmap and background while it is current.
template <typename T>
T Pick(bool current, bool disabled, T normal, T active, T inactive)
{
    // Being current outranks being disabled: a disabled item that is current shows its active
    // value or, lacking one, the normal value, not the disabled one.
    if (current && active) return active;
    if (!current && disabled && inactive) return inactive;
    return normal;
}

// Works the look out afresh from the canvas on each call. Box, GC and drawing each ask for it, so
// a GC made under an earlier look can differ from the look found when drawing.
BitmapLook ChooseLook(Zq_Canvas *canvas, ZqBitmapItem *bm)
{
    bool current = canvas->currentItem == &bm->header;
    bool disabled = ZqCanvasItemState(canvas, &bm->header) == ZQ_STATE_DISABLED;
    return {Pick(current, disabled, bm->bitmap, bm->activeBitmap, bm->disabledBitmap),
	    Pick(current, disabled, bm->foreground, bm->activeForeground,
		    bm->disabledForeground),
	    Pick(current, disabled, bm->background, bm->activeBackground,
		    bm->disabledBackground)};
}

/* The box: the bitmap placed by the anchor at the rounded point. */
void BitmapComputeBox(Zq_Canvas *canvas, ZqBitmapItem *bm)
{
    int x = ZqRoundCoord(bm->x), y = ZqRoundCoord(bm->y);
    Pixmap bitmap = ChooseLook(canvas, bm).bitmap;
    // An empty box at the anchor point: the canvas sees x1 equal to x2 and adds no damage for the
    // item.
    if (ZqCanvasItemState(canvas, &bm->header) == ZQ_STATE_HIDDEN || bitmap == None) {
	bm->header.x1 = bm->header.x2 = x;
	bm->header.y1 = bm->header.y2 = y;
	return;
    }
    int width, height;
    Zq_SizeOfBitmap(canvas->display, bitmap, &width, &height);
    ZqAnchorTopLeft(bm->anchor, x, y, width, height, &x, &y);
    bm->header.x1 = x;
    bm->header.y1 = y;
    // The far edges lie one past the last pixel: a 16 by 16 bitmap with its corner at 92, 42 ends
    // at 108, 58. DisplayBitmap counts on this when it subtracts edges to get sizes.
    bm->header.x2 = x + width;
    bm->header.y2 = y + height;
}

/* Rebuilds the GC for the current look (kept as it is while hidden). */
void BitmapUpdateGC(Zq_Canvas *canvas, ZqBitmapItem *bm)
{
    if (ZqCanvasItemState(canvas, &bm->header) == ZQ_STATE_HIDDEN) {
	return;
    }
    BitmapLook look = ChooseLook(canvas, bm);
    GC gc = nullptr;
    if (look.bitmap != None) {
	XGCValues values{};
	unsigned long mask = GCForeground;
	// Without a foreground colour the set bits are drawn with pixel value 0.
	values.foreground = look.foreground ? look.foreground->color.pixel : 0;
	// With a background, XCopyPlane paints the clear bits in it. Without one, the bitmap serves as
	// its own clip mask, so the clear bits leave what lies beneath untouched.
	if (look.background) {
	    values.background = look.background->color.pixel;
	    mask |= GCBackground;
	} else {
	    values.clip_mask = look.bitmap;
	    mask |= GCClipMask;
	}
	gc = Zq_GetGC(Zq_CanvasZqwin(canvas), mask, &values);
    }
    // The old GC is released only once the new one is in hand. A look without a bitmap stores null
    // here, which DisplayBitmap tests for.
    if (bm->gc) {
	Zq_FreeGC(canvas->display, bm->gc);
    }
    bm->gc = gc;
}

// Applies options, then derives the GC and box from them. A call with no options just refreshes
// both, which is how the canvas passes on a change of state. If an option is bad, the GC and box
// stay as they were.
int ConfigureBitmap(Tcl_Interp *interp, Zq_Canvas *canvas, Zq_Item *item, Tcl_Size objc,
	Tcl_Obj *const objv[], int flags)
{
    auto *bm = reinterpret_cast<ZqBitmapItem *>(item);
    if (Zq_ConfigureWidget(interp, Zq_CanvasZqwin(canvas), bitmapConfigSpecs, objc, objv, bm,
		flags)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    // The flag marks items whose look depends on being the current item; it is taken off again
    // once the last active option is cleared.
    if (bm->activeForeground || bm->activeBackground || bm->activeBitmap != None) {
	item->redrawFlags |= ZQ_ITEM_STATE_DEPENDANT;
    } else {
	item->redrawFlags &= ~ZQ_ITEM_STATE_DEPENDANT;
    }
    BitmapUpdateGC(canvas, bm);
    BitmapComputeBox(canvas, bm);
    return TCL_OK;
}

// Also called by CreateBitmap for a half-built item, so it relies on each option field and the GC
// having been given a value first.
void DeleteBitmap(Zq_Canvas *, Zq_Item *item, Display *display)
{
    auto *bm = reinterpret_cast<ZqBitmapItem *>(item);
    Zq_FreeOptions(bitmapConfigSpecs, bm, display, 0);
    if (bm->gc) {
	Zq_FreeGC(display, bm->gc);
	bm->gc = nullptr;
    }
}

int BitmapCoords(Tcl_Interp *interp, Zq_Canvas *canvas, Zq_Item *item, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    auto *bm = reinterpret_cast<ZqBitmapItem *>(item);
    if (ZqPointItemCoords(interp, canvas, objc, objv, &bm->x, &bm->y, "BITMAP") != TCL_OK) {
	return TCL_ERROR;
    }
    // Without coordinate words the point is merely reported, so the box still holds.
    if (objc > 0) {
	BitmapComputeBox(canvas, bm);
    }
    return TCL_OK;
}

int CreateBitmap(Tcl_Interp *interp, Zq_Canvas *canvas, Zq_Item *item, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc == 0) {
	Tcl_Panic("canvas did not pass any coords");
    }
    auto *bm = reinterpret_cast<ZqBitmapItem *>(item);
    // Set before anything can fail, because the error path below hands these fields to
    // Zq_FreeOptions and Zq_FreeGC.
    bm->x = bm->y = 0;
    bm->anchor = ZQ_ANCHOR_CENTER;
    bm->bitmap = bm->activeBitmap = bm->disabledBitmap = None;
    bm->foreground = bm->activeForeground = bm->disabledForeground = nullptr;
    bm->background = bm->activeBackground = bm->disabledBackground = nullptr;
    bm->gc = nullptr;
    // Splits the words into coordinates and options: if the first 2 of 4 words are coordinates,
    // the options start at objv + 2 and number 2.
    Tcl_Size coords = ZqPointItemCoordWords(objc, objv);
    if (BitmapCoords(interp, canvas, item, coords, objv) != TCL_OK
	    || ConfigureBitmap(interp, canvas, item, objc - coords, objv + coords, 0)
		    != TCL_OK) {
	DeleteBitmap(canvas, item, canvas->display);
	return TCL_ERROR;
    }
    return TCL_OK;
}

/* Copies the damaged part of the bitmap through the item's GC. */
void DisplayBitmap(Zq_Canvas *canvas, Zq_Item *item, Display *display, Drawable drawable,
	int x, int y, int width, int height)
{
    auto *bm = reinterpret_cast<ZqBitmapItem *>(item);
    Pixmap bitmap = ChooseLook(canvas, bm).bitmap;
    // The GC is null if the item was last configured under a look that had no bitmap.
    if (bitmap == None || bm->gc == nullptr) {
	return;
    }
    // Clips the copy to the damage. For a box from 10 to 30, damage starting at 15 gives srcX 5
    // and width 15, up to the box's right edge; damage from 0 to 20 gives srcX 0 and width 10.
    int srcX = 0, srcY = 0;
    if (x > item->x1) {
	srcX = x - item->x1;
	width = item->x2 - x;
    } else {
	width = std::min(x + width, item->x2) - item->x1;
    }
    if (y > item->y1) {
	srcY = y - item->y1;
	height = item->y2 - y;
    } else {
	height = std::min(y + height, item->y2) - item->y1;
    }
    // Damage that misses the box gives a size of zero or less, which must not reach the unsigned
    // casts below.
    if (width <= 0 || height <= 0) {
	return;
    }
    short drawX, drawY;
    Zq_CanvasDrawableCoords(canvas, item->x1 + srcX, item->y1 + srcY, &drawX, &drawY);
    // Puts the clip mask's corner where the bitmap's own corner falls, even if the copy starts
    // inside it; otherwise the mask and the copied bits would be out of step.
    XSetClipOrigin(display, bm->gc, drawX - srcX, drawY - srcY);
    XCopyPlane(display, bitmap, drawable, bm->gc, srcX, srcY, static_cast<unsigned>(width),
	    static_cast<unsigned>(height), drawX, drawY, 1);
    // Put back so that the GC is again as Zq_GetGC handed it out.
    XSetClipOrigin(display, bm->gc, 0, 0);
}

// Measured to the box, so the item's clear bits count as much as its set ones.
double BitmapToPoint(Zq_Canvas *, Zq_Item *item, double *point)
{
    return ZqBoxToPoint(item, point);
}

int BitmapToArea(Zq_Canvas *, Zq_Item *item, double *rect)
{
    return ZqBoxToArea(item, rect);
}

/* Moves the interpreter result's text to the end of the buffer. */
void TakeResult(Tcl_Interp *interp, Tcl_Obj *buffer)
{
    Tcl_AppendObjToObj(buffer, Tcl_GetObjResult(interp));
    Tcl_ResetResult(interp);
}

/* The bitmap's rows as imagemask bands of at most 60000 pixels. */
void AppendBitmapBands(Tcl_Interp *interp, Zq_Canvas *canvas, Pixmap bitmap, int width,
	int height, Tcl_Obj *buffer)
{
    // Width has to be from 1 to 60000. A bitmap 700 wide and 200 high gets 85 rows a band, 59500
    // pixels, and so bands of 85, 85 and 30 rows.
    int rowsPerBand = std::max(60000 / width, 1);
    for (int row = 0; row < height; row += rowsPerBand) {
	int rows = std::min(rowsPerBand, height - row);
	// The translations add up: each moves the origin down by its band's height from where the band
	// before left it.
	Tcl_AppendPrintfToObj(buffer, "0 -%.15g translate\n%d %d true matrix {\n",
		static_cast<double>(rows), width, rows);
	Tcl_ResetResult(interp);
	Zq_CanvasPsBitmap(interp, canvas, bitmap, 0, row, width, rows);
	TakeResult(interp, buffer);
	Tcl_AppendToObj(buffer, "\n} imagemask\n", -1);
    }
}

int BitmapToPostscript(Tcl_Interp *interp, Zq_Canvas *canvas, Zq_Item *item, int)
{
    auto *bm = reinterpret_cast<ZqBitmapItem *>(item);
    BitmapLook look = ChooseLook(canvas, bm);
    if (look.bitmap == None) {
	return TCL_OK;
    }
    int width, height;
    Zq_SizeOfBitmap(canvas->display, look.bitmap, &width, &height);
    double px = bm->x, py = Zq_CanvasPsY(canvas, bm->y);
    ZqAnchorPsCorner(bm->anchor, width, height, &px, &py);
    // The helpers leave their text in the interpreter result, so the pieces are gathered here
    // while the caller's result is put aside.
    Tcl_Obj *buffer = Tcl_NewObj();
    Tcl_IncrRefCount(buffer);
    Tcl_InterpState saved = Tcl_SaveInterpState(interp, TCL_OK);
    // The background rectangle comes first, since the set bits are painted over it.
    if (look.background) {
	Tcl_AppendPrintfToObj(buffer,
		"%.15g %.15g moveto %d 0 rlineto 0 %d rlineto %d 0 rlineto closepath\n",
		px, py, width, height, -width);
	Tcl_ResetResult(interp);
	Zq_CanvasPsColor(interp, canvas, look.background);
	TakeResult(interp, buffer);
	Tcl_AppendToObj(buffer, "fill\n", -1);
    }
    if (look.foreground) {
	Tcl_ResetResult(interp);
	Zq_CanvasPsColor(interp, canvas, look.foreground);
	TakeResult(interp, buffer);
	if (width > 60000) {
	    // The saved result is dropped rather than restored, so that the error message stands.
	    Tcl_DiscardInterpState(saved);
	    Tcl_DecrRefCount(buffer);
	    ZqSetError(interp, {"ZQ", "CANVAS", "PS", "MEMLIMIT"},
		    "can't generate Postscript for bitmaps more than 60000 pixels wide");
	    return TCL_ERROR;
	}
	// From the lower left corner up to the top left one, where the first band begins.
	Tcl_AppendPrintfToObj(buffer, "%.15g %.15g translate\n", px, py + height);
	AppendBitmapBands(interp, canvas, look.bitmap, width, height, buffer);
    }
    Tcl_RestoreInterpState(interp, saved);
    Tcl_Obj *result = Tcl_GetObjResult(interp);
    // Tcl forbids appending to a shared object, so a shared result is replaced by a private copy
    // first.
    if (Tcl_IsShared(result)) {
	result = Tcl_DuplicateObj(result);
	Tcl_SetObjResult(interp, result);
    }
    Tcl_AppendObjToObj(result, buffer);
    Tcl_DecrRefCount(buffer);
    return TCL_OK;
}

// Scales just the anchor point; the bitmap keeps its size in pixels.
void ScaleBitmap(Zq_Canvas *canvas, Zq_Item *item, double originX, double originY,
	double scaleX, double scaleY)
{
    auto *bm = reinterpret_cast<ZqBitmapItem *>(item);
    bm->x = ZqScaleCoord(originX, scaleX, bm->x);
    bm->y = ZqScaleCoord(originY, scaleY, bm->y);
    BitmapComputeBox(canvas, bm);
}

void TranslateBitmap(Zq_Canvas *canvas, Zq_Item *item, double deltaX, double deltaY)
{
    auto *bm = reinterpret_cast<ZqBitmapItem *>(item);
    bm->x += deltaX;
    bm->y += deltaY;
    BitmapComputeBox(canvas, bm);
}

// Turns the anchor point about the origin, with the angle in radians; the bitmap itself stays
// upright.
void RotateBitmap(Zq_Canvas *canvas, Zq_Item *item, double originX, double originY,
	double angle)
{
    auto *bm = reinterpret_cast<ZqBitmapItem *>(item);
    ZqRotatePoint(originX, originY, std::sin(angle), std::cos(angle), &bm->x, &bm->y);
    BitmapComputeBox(canvas, bm);
}

} // namespace

// The entries are positional. Null entries are operations that this item type does not provide.
Zq_ItemType zqBitmapType = {
	"bitmap",
	sizeof(ZqBitmapItem),
	CreateBitmap,
	bitmapConfigSpecs,
	ConfigureBitmap,
	BitmapCoords,
	DeleteBitmap,
	DisplayBitmap,
	0,
	BitmapToPoint,
	BitmapToArea,
	BitmapToPostscript,
	ScaleBitmap,
	TranslateBitmap,
	nullptr,
	nullptr,
	nullptr,
	nullptr,
	nullptr,
	nullptr,
	RotateBitmap,
	{nullptr, nullptr, nullptr},
};
