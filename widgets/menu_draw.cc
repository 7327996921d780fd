/*
 * menu_draw.cc --
 *
 *	Menu geometry, drawing and posting: the deferred layout and redisplay,
 *	the event handler of menu windows, the layout of vertical menus and of
 *	menubars (with the help cascade last), the drawing of one entry, and
 *	posting a menu at a point or a cascade's submenu beside its entry.
 *	A vertical menu keeps its entries' measured sizes and its columns
 *	between layouts, and redraws only damaged or changed entries that can
 *	be seen, so a re-post or a change of one entry costs what changed.
 *
 *	Sections: scheduling; layout and redisplay state; sizes; vertical
 *	layout; menubar layout; entry drawing; display; events; posting.
 */

#include "menu.h"

#include "button.h"
#include "../core/obj_ref.h"
#include "../core/preserve.h"
#include "../core/record_command.h"
#include "../core/script_guard.h"
#include "../core/widget_utils.h"
#include "../core/draw_buffer.h"
#include "../core/geometry.h"
#include "../core/int_limits.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

void GeometryIdle(void *clientData);
void DisplayIdle(void *clientData);

int Rnd(double v)
{
    return static_cast<int>(std::lround(v));
}

double Scale(const ZqMenu *menuPtr)
{
    return ZqGetScreenScaling(menuPtr->win);
}

/* ---- Layout and redisplay state ---------------------------------------------- */

/* A rectangle [x0, x1) x [y0, y1) in window coordinates. */
struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
    void Add(const Box &b)
    {
	if (b.Empty()) {
	    return;
	}
	if (Empty()) {
	    *this = b;
	    return;
	}
	x0 = std::min(x0, b.x0);
	y0 = std::min(y0, b.y0);
	x1 = std::max(x1, b.x1);
	y1 = std::max(y1, b.y1);
    }
    Box Cut(const Box &b) const
    {
	return Box{std::max(x0, b.x0), std::max(y0, b.y0), std::min(x1, b.x1), std::min(y1, b.y1)};
    }
};

constexpr Box kEverywhere{INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2};

/* The widest need of one part of a column and how many entries need that much. */
struct Widest {
    int width = 0, count = 0;
    void Add(int need)
    {
	if (need > width) {
	    width = need;
	    count = 1;
	} else if (need == width) {
	    count++;
	}
    }
    /* Follows one entry's need from old to now; false when the widest changes. */
    bool Follow(int old, int now)
    {
	if (now > width || (old == width && now < width && count == 1)) {
	    return false;
	}
	count += (now == width) - (old == width);
	return true;
    }
};

/* One column of a vertical menu: its first entry, place and widest parts. */
struct MenuColumn {
    Tcl_Size start;
    int x, width;
    Widest indicator, label, accel;
};

/* Entries whose options changed wait here to be measured; beyond this many, all are. */
constexpr size_t kMaxStaleEntries = 64;

} // namespace

/*
 * What a vertical menu keeps between idle calls so that its cost follows
 * what changed: whether every entry's needs are measured (else all are at
 * the next layout), the entries measured since, the columns of the last
 * layout, and what waits to be redrawn (a damaged area and a range of
 * entries flagged one by one).
 */
struct ZqMenuLayout {
    bool measured = false;
    bool laidOut = false;
    std::vector<ZqMenuEntry *> stale;
    std::vector<MenuColumn> columns;
    Box damage;
    Tcl_Size dirtyFirst = 0, dirtyLast = -1;
    bool noIndicators = false; /* an indicator image could not be made: leave them out once */
};

namespace {

ZqMenuLayout &LayoutOf(ZqMenu *menuPtr)
{
    if (menuPtr->layout == nullptr) {
	menuPtr->layout = new ZqMenuLayout;
    }
    return *menuPtr->layout;
}

/* The whole window waits to be redrawn. */
void FlagAll(ZqMenu *menuPtr)
{
    LayoutOf(menuPtr).damage = kEverywhere;
}

/* One entry waits to be redrawn. */
void FlagEntry(ZqMenu *menuPtr, ZqMenuEntry *mePtr)
{
    ZqMenuLayout &layout = LayoutOf(menuPtr);
    mePtr->entryFlags |= ZQ_ENTRY_NEEDS_REDISPLAY;
    Tcl_Size i = mePtr->index;
    if (layout.dirtyFirst > layout.dirtyLast) {
	layout.dirtyFirst = layout.dirtyLast = i;
    } else {
	layout.dirtyFirst = std::min(layout.dirtyFirst, i);
	layout.dirtyLast = std::max(layout.dirtyLast, i);
    }
}

void ScheduleDisplay(ZqMenu *menuPtr)
{
    if (menuPtr->win && Zq_IsMapped(menuPtr->win)
	    && !(menuPtr->menuFlags & ZQ_MENU_REDRAW_PENDING)) {
	menuPtr->menuFlags |= ZQ_MENU_REDRAW_PENDING;
	Tcl_DoWhenIdle(DisplayIdle, menuPtr);
    }
}

/* ---- Sizes ------------------------------------------------------------------ */

struct ImageSize {
    int width = 0, height = 0;
    bool present = false;
};

ImageSize EntryImageSize(const ZqMenuEntry *mePtr)
{
    ImageSize size;
    if (mePtr->image) {
	Zq_SizeOfImage(mePtr->image, &size.width, &size.height);
	size.present = true;
    } else if (mePtr->bitmapPtr) {
	Pixmap bitmap = Zq_GetBitmapFromObj(mePtr->menuPtr->win, mePtr->bitmapPtr);
	if (bitmap != None) {
	    Zq_SizeOfBitmap(mePtr->menuPtr->display, bitmap, &size.width, &size.height);
	    size.present = true;
	}
    }
    return size;
}

/* The label's size: text and image or bitmap as -compound places them, plus 1 in height. */
void LabelSize(const ZqMenuEntry *mePtr, Zq_Font font, const Zq_FontMetrics &fm, int *wPtr,
	int *hPtr)
{
    ImageSize image = EntryImageSize(mePtr);
    int w = image.width, h = image.height;
    if (!(image.present && mePtr->compound == ZQ_COMPOUND_NONE)) {
	int lineSpace = fm.ascent + fm.descent;
	if (mePtr->labelPtr && mePtr->labelLength > 0) {
	    int t = Zq_TextWidth(font, Tcl_GetString(mePtr->labelPtr), mePtr->labelLength);
	    int pad = Rnd(2 * Scale(mePtr->menuPtr));
	    if (!image.present) {
		w = t;
		h = lineSpace;
	    } else if (mePtr->compound == ZQ_COMPOUND_TOP
		    || mePtr->compound == ZQ_COMPOUND_BOTTOM) {
		w = std::max(image.width, t);
		h = image.height + lineSpace + pad;
	    } else if (mePtr->compound == ZQ_COMPOUND_LEFT
		    || mePtr->compound == ZQ_COMPOUND_RIGHT) {
		w = image.width + t + pad;
		h = std::max(image.height, lineSpace);
	    } else {
		w = std::max(image.width, t);
		h = std::max(image.height, lineSpace);
	    }
	} else {
	    h = lineSpace;
	}
    }
    *wPtr = w;
    *hPtr = h + 1;
}

/* The percentage of a length, worked out without overflow (a huge font's entry). */
int Percent(int length, int percent)
{
    return ZqClampToInt(static_cast<long long>(length) * percent / 100);
}

/* Room for a check or radio indicator; the entry's height is already set. */
void IndicatorSize(ZqMenuEntry *mePtr, int bw, int *wPtr, int *hPtr)
{
    bool toggle = mePtr->kind == ZQ_MENU_CHECKBUTTON || mePtr->kind == ZQ_MENU_RADIOBUTTON;
    if (!toggle || mePtr->hideMargin || !mePtr->indicatorOn) {
	*wPtr = bw;
	*hPtr = 0;
	return;
    }
    int h = mePtr->height;
    bool check = mePtr->kind == ZQ_MENU_CHECKBUTTON;
    if (EntryImageSize(mePtr).present) {
	*wPtr = Percent(h, 140);
	*hPtr = h;
	mePtr->indicatorSize = Percent(h, check ? 65 : 75);
    } else {
	*wPtr = *hPtr = h;
	mePtr->indicatorSize = check ? Percent(h, 80) : h;
    }
}

/* ---- Vertical layout --------------------------------------------------------- */

/* The menu-wide values that entry sizes depend on. */
struct Metrics {
    int bw, abw, pad;
};

Metrics MenuMetrics(ZqMenu *menuPtr)
{
    return Metrics{ZqMenuPixels(menuPtr, menuPtr->borderWidthPtr),
	    ZqMenuPixels(menuPtr, menuPtr->activeBorderWidthPtr), Rnd(2 * Scale(menuPtr))};
}

/*
 * Measures one entry of a vertical menu: its height and what it needs of
 * its column's indicator, label and accelerator parts, kept in the entry.
 */
void MeasureEntry(ZqMenu *menuPtr, ZqMenuEntry *mePtr, const Metrics &m)
{
    Zq_Font font = ZqMenuEntryFont(mePtr);
    Zq_FontMetrics fm;
    Zq_GetFontMetrics(font, &fm);
    int lineSpace = fm.ascent + fm.descent;
    int margin = mePtr->hideMargin ? 0 : m.pad;
    mePtr->entryFlags &= ~ZQ_ENTRY_MEASURE_STALE;
    mePtr->measuredBreak = mePtr->columnBreak;
    mePtr->needLabel = mePtr->needAccel = mePtr->needIndicator = 0;
    if (mePtr->kind == ZQ_MENU_TEAROFF) {
	bool normal = menuPtr->menuType == ZQ_MENU_NORMAL;
	mePtr->height = normal ? lineSpace : 0;
	mePtr->needLabel = normal ? Zq_TextWidth(font, "W", 1) : 0;
    } else if (mePtr->kind == ZQ_MENU_SEPARATOR) {
	mePtr->height = lineSpace;
    } else {
	int w, h;
	LabelSize(mePtr, font, fm, &w, &h);
	mePtr->height = std::max(h, lineSpace);
	mePtr->needLabel = w + margin;
	int accel = 0;
	if (mePtr->kind == ZQ_MENU_CASCADE) {
	    accel = 2 * Rnd(4 * Scale(menuPtr)) + 2;
	} else if (mePtr->accelPtr && menuPtr->menuType != ZQ_MENUBAR) {
	    accel = Zq_TextWidth(font, Tcl_GetString(mePtr->accelPtr), mePtr->accelLength);
	}
	mePtr->needAccel = accel + margin;
	int iw, ih;
	IndicatorSize(mePtr, m.bw, &iw, &ih);
	mePtr->needIndicator = iw + margin;
	mePtr->height = m.pad + 2 * m.abw + std::max(mePtr->height, ih);
    }
    mePtr->needHeight = mePtr->height;
}

/* Gives the entries of a column its place and widths; returns the next column's x. */
int CloseColumn(ZqMenu *menuPtr, MenuColumn &col, Tcl_Size end, int abw, int M, bool last)
{
    int labelWidth = (col.accel.width > 0 ? M : 0) + col.label.width;
    col.width = col.indicator.width + col.accel.width + labelWidth + 2 * abw;
    for (Tcl_Size i = col.start; i < end; i++) {
	ZqMenuEntry *mePtr = menuPtr->entries[i];
	mePtr->indicatorSpace = col.indicator.width;
	mePtr->labelWidth = labelWidth;
	mePtr->width = col.width;
	mePtr->x = col.x;
	if (last) {
	    mePtr->entryFlags |= ZQ_ENTRY_LAST_COLUMN;
	} else {
	    mePtr->entryFlags &= ~ZQ_ENTRY_LAST_COLUMN;
	}
    }
    return col.x + col.width;
}

/* Stacks the measured entries in columns (arithmetic only) and sets the total size. */
void PlaceStandardEntries(ZqMenu *menuPtr, const Metrics &m)
{
    ZqMenuLayout &layout = LayoutOf(menuPtr);
    Zq_Font menuFont = Zq_GetFontFromObj(menuPtr->win, menuPtr->fontPtr);
    int M = menuFont ? Zq_TextWidth(menuFont, "M", 1) : 0;
    layout.columns.clear();
    MenuColumn col{0, m.bw, 0, {}, {}, {}};
    int y = m.bw, windowHeight = 0;
    for (Tcl_Size j = 0; j < menuPtr->numEntries; j++) {
	ZqMenuEntry *mePtr = menuPtr->entries[j];
	if (j > 0 && mePtr->columnBreak) {
	    int x = CloseColumn(menuPtr, col, j, m.abw, M, false);
	    layout.columns.push_back(col);
	    col = MenuColumn{j, x, 0, {}, {}, {}};
	    y = m.bw;
	}
	col.indicator.Add(mePtr->needIndicator);
	col.label.Add(mePtr->needLabel);
	col.accel.Add(mePtr->needAccel);
	mePtr->height = mePtr->needHeight;
	mePtr->y = y;
	y += mePtr->height;
	windowHeight = std::max(windowHeight, y);
    }
    int right = CloseColumn(menuPtr, col, menuPtr->numEntries, m.abw, M, true);
    layout.columns.push_back(col);
    layout.laidOut = true;
    menuPtr->totalWidth = std::max(1, right + m.bw);
    menuPtr->totalHeight = std::max(1, windowHeight + m.bw);
    if (menuPtr->numEntries == 0) {
	menuPtr->totalWidth = std::max(1, 2 * m.bw + 2 * m.abw);
    }
}

/* The column of the last layout that holds entry index i. */
MenuColumn &ColumnOf(ZqMenuLayout &layout, Tcl_Size i)
{
    auto after = std::upper_bound(layout.columns.begin(), layout.columns.end(), i,
	    [](Tcl_Size index, const MenuColumn &c) { return index < c.start; });
    return *(after - 1);
}

/*
 * Measures an entry again after its own options changed; true when the
 * layout must be redone (its height, column break or a column width
 * changed), false when only the entry itself needs redrawing.
 */
bool RemeasureEntry(ZqMenu *menuPtr, ZqMenuEntry *mePtr, const Metrics &m)
{
    ZqMenuLayout &layout = LayoutOf(menuPtr);
    int oldHeight = mePtr->needHeight, oldLabel = mePtr->needLabel;
    int oldAccel = mePtr->needAccel, oldIndicator = mePtr->needIndicator;
    char oldBreak = mePtr->measuredBreak;
    MeasureEntry(menuPtr, mePtr, m);
    if (!layout.laidOut || mePtr->index >= menuPtr->numEntries
	    || mePtr->needHeight != oldHeight || mePtr->measuredBreak != oldBreak) {
	return true;
    }
    MenuColumn &col = ColumnOf(layout, mePtr->index);
    return !(col.label.Follow(oldLabel, mePtr->needLabel)
	    && col.accel.Follow(oldAccel, mePtr->needAccel)
	    && col.indicator.Follow(oldIndicator, mePtr->needIndicator));
}

/*
 * Lays a vertical menu out. Entries are measured again only when their
 * own options changed, or all of them after a change of the menu; the
 * placing is redone only when a size or column changed. Returns whether
 * the places changed (else only the remeasured entries are flagged).
 */
bool ComputeStandardGeometry(ZqMenu *menuPtr)
{
    ZqMenuLayout &layout = LayoutOf(menuPtr);
    Metrics m = MenuMetrics(menuPtr);
    bool place = !layout.laidOut;
    if (!layout.measured) {
	for (Tcl_Size j = 0; j < menuPtr->numEntries; j++) {
	    MeasureEntry(menuPtr, menuPtr->entries[j], m);
	}
	layout.measured = true;
	place = true;
    } else {
	for (ZqMenuEntry *mePtr : layout.stale) {
	    if (RemeasureEntry(menuPtr, mePtr, m)) {
		place = true;
	    } else {
		FlagEntry(menuPtr, mePtr);
	    }
	}
    }
    layout.stale.clear();
    if (place) {
	PlaceStandardEntries(menuPtr, m);
    }
    return place;
}

/* ---- Menubar layout ------------------------------------------------------------ */

/* Places entries first..end-1 in a row at y, bottom-aligned to y + rowHeight. */
int PlaceRow(ZqMenu *menuPtr, Tcl_Size first, Tcl_Size end, int y, int rowHeight, int bw,
	Tcl_Size skip)
{
    int x = bw;
    for (Tcl_Size i = first; i < end; i++) {
	ZqMenuEntry *mePtr = menuPtr->entries[i];
	if (i == skip) {
	    continue;
	}
	mePtr->x = x;
	mePtr->y = y + rowHeight - mePtr->height;
	x += mePtr->width;
    }
    return x;
}

/* Sizes one entry of a menubar: label, indicator, pad and active border. */
void MeasureBarEntry(ZqMenuEntry *mePtr, int pad, int bw, int abw)
{
    Zq_Font font = ZqMenuEntryFont(mePtr);
    Zq_FontMetrics fm;
    Zq_GetFontMetrics(font, &fm);
    int w, h;
    LabelSize(mePtr, font, fm, &w, &h);
    mePtr->height = h + pad + 2 * abw;
    int iw, ih;
    IndicatorSize(mePtr, bw, &iw, &ih);
    mePtr->indicatorSpace = iw;
    mePtr->width = w + (iw > 0 ? iw : 0) + pad + 2 * abw;
}

/* The running state of the menubar layout. */
struct BarRows {
    int x, y, rowHeight = 0, widest = 0, lastWidth = 0;
    Tcl_Size rowStart = 0, help = -1;
};

/* Puts the help cascade at the right end of the last row, or of a row of its own. */
void PlaceHelp(ZqMenu *menuPtr, BarRows &r, int rowEnd, int available, int bw)
{
    ZqMenuEntry *helpPtr = menuPtr->entries[r.help];
    if (rowEnd + bw + helpPtr->width <= available) {
	r.rowHeight = std::max(r.rowHeight, helpPtr->height);
	PlaceRow(menuPtr, r.rowStart, menuPtr->numEntries, r.y, r.rowHeight, bw, r.help);
    } else {
	r.y += r.rowHeight;
	r.rowHeight = helpPtr->height;
    }
    int right = available >= INT_MAX / 2 ? menuPtr->totalWidth : available;
    helpPtr->x = right - bw - helpPtr->width;
    helpPtr->y = r.y + r.rowHeight - helpPtr->height;
}

/*
 * Lays a menubar out in rows as wide as its window (one row before the
 * window is laid out), each row's entries bottom-aligned; with the help
 * cascade rule, that cascade goes to the right end.
 */
void ComputeMenubarGeometry(ZqMenu *menuPtr)
{
    if (menuPtr->numEntries == 0) {
	menuPtr->totalWidth = 0;
	menuPtr->totalHeight = 1;
	return;
    }
    int bw = ZqMenuPixels(menuPtr, menuPtr->borderWidthPtr);
    int abw = ZqMenuPixels(menuPtr, menuPtr->activeBorderWidthPtr);
    int pad = Rnd(10 * Scale(menuPtr));
    int available = Zq_Width(menuPtr->win) == 1 ? INT_MAX / 2 : Zq_Width(menuPtr->win);
    BarRows r;
    r.x = r.y = bw;
    for (Tcl_Size j = 0; j < menuPtr->numEntries; j++) {
	ZqMenuEntry *mePtr = menuPtr->entries[j];
	mePtr->entryFlags &= ~ZQ_ENTRY_LAST_COLUMN;
	if (mePtr->kind == ZQ_MENU_SEPARATOR || mePtr->kind == ZQ_MENU_TEAROFF) {
	    mePtr->width = mePtr->height = 0;
	    continue;
	}
	MeasureBarEntry(mePtr, pad, bw, abw);
	if (mePtr->entryFlags & ZQ_ENTRY_HELP_MENU) {
	    r.help = j;
	    continue;
	}
	r.lastWidth = mePtr->width;
	if (r.x + mePtr->width + bw <= available) {
	    r.x += mePtr->width;
	    r.rowHeight = std::max(r.rowHeight, mePtr->height);
	    continue;
	}
	if (j == r.rowStart) {
	    mePtr->x = r.x;
	    mePtr->y = r.y;
	    r.widest = std::max(r.widest, r.x);
	    r.y += mePtr->height;
	    r.rowHeight = 0;
	    r.rowStart = j + 1;
	} else {
	    r.widest = std::max(r.widest, PlaceRow(menuPtr, r.rowStart, j, r.y, r.rowHeight, bw, -1));
	    r.y += r.rowHeight;
	    r.rowHeight = mePtr->height;
	    r.rowStart = j;
	}
	r.x = bw;
    }
    menuPtr->totalWidth = std::max(r.widest, r.x + r.lastWidth + bw);
    int rowEnd = PlaceRow(menuPtr, r.rowStart, menuPtr->numEntries, r.y, r.rowHeight, bw, r.help);
    if (r.help >= 0) {
	PlaceHelp(menuPtr, r, rowEnd, available, bw);
    }
    menuPtr->totalHeight = std::max(1, r.y + r.rowHeight + bw);
}

/* ---- Entry drawing --------------------------------------------------------------- */

/* Whether the cascade entry through which this menu is posted is disabled. */
bool ParentCascadeDisabled(const ZqMenu *menuPtr)
{
    if (menuPtr->menuRefPtr == nullptr || menuPtr->win == nullptr) {
	return false;
    }
    for (ZqMenuEntry *p = menuPtr->menuRefPtr->parentEntryPtr; p; p = p->nextCascadePtr) {
	if (p->namePtr && std::strcmp(Tcl_GetString(p->namePtr), Zq_PathName(menuPtr->win)) == 0) {
	    return p->state == ZQ_ENTRY_DISABLED;
	}
    }
    return false;
}

/*
 * What DrawMenuEntry returns when an image's display destroyed the menu,
 * deleted the entry or configured either.
 */
constexpr int kEntryGone = -1;

struct DrawContext {
    ZqMenu *menuPtr;
    ZqMenuEntry *mePtr;
    Drawable d;
    Zq_Font font;
    Zq_FontMetrics fm;
    int x, y, width, height; /* the drawing box (y and height inset in menubars) */
    GC gc;
    bool active, disabled, strict;
    Zq_3DBorder bg, activeBorder;
    double s;
    int abw;
    bool noIndicators;
};

void DrawTearoffLine(DrawContext &c, int entryWidth)
{
    int mid = c.y + c.height / 2;
    for (int x = c.x; x < c.x + entryWidth; x += 12) {
	XPoint points[2] = {{static_cast<short>(x), static_cast<short>(mid)},
		{static_cast<short>(std::min(x + 6, c.x + entryWidth - 1)), static_cast<short>(mid)}};
	Zq_Draw3DPolygon(c.menuPtr->win, c.d, c.bg, points, 2, 1, ZQ_RELIEF_RAISED);
    }
}

void DrawSeparator(DrawContext &c, int entryWidth)
{
    int mid = c.y + c.height / 2;
    XPoint points[2] = {{static_cast<short>(c.x), static_cast<short>(mid)},
	    {static_cast<short>(c.x + entryWidth - 1), static_cast<short>(mid)}};
    Zq_Draw3DPolygon(c.menuPtr->win, c.d, c.bg, points, 2, 1, ZQ_RELIEF_RAISED);
}

/* Offsets of the image and the text from the content origin under -compound. */
void CompoundOffsets(const DrawContext &c, const ImageSize &img, int textWidth, int *ix,
	int *iy, int *tx, int *ty)
{
    const ZqMenuEntry *mePtr = c.mePtr;
    *ix = *iy = *tx = *ty = 0;
    if (!img.present || mePtr->labelLength == 0 || mePtr->compound == ZQ_COMPOUND_NONE) {
	return;
    }
    int F = std::max(img.width, textWidth), pad = Rnd(2 * c.s);
    int L = c.fm.ascent + c.fm.descent;
    bool toggle = mePtr->kind == ZQ_MENU_CHECKBUTTON || mePtr->kind == ZQ_MENU_RADIOBUTTON;
    switch (mePtr->compound) {
    case ZQ_COMPOUND_BOTTOM:
	*ix = (F - img.width) / 2;
	*iy = L / 2 + pad;
	*tx = (F - textWidth) / 2;
	*ty = -(img.height / 2);
	break;
    case ZQ_COMPOUND_TOP:
	*ix = (F - img.width) / 2;
	*iy = -(L / 2);
	*tx = (F - textWidth) / 2;
	*ty = img.height / 2 + pad;
	break;
    case ZQ_COMPOUND_CENTER:
	*ix = (F - img.width) / 2;
	*tx = (F - textWidth) / 2;
	break;
    case ZQ_COMPOUND_LEFT:
	if (toggle) {
	    *tx = img.width + pad;
	} else {
	    *tx = std::max(0, img.width + pad - mePtr->indicatorSpace);
	    *ix = -mePtr->indicatorSpace;
	}
	break;
    case ZQ_COMPOUND_RIGHT:
	*ix = textWidth + pad;
	break;
    default:
	break;
    }
}

/*
 * Draws the entry's image or bitmap; false when the image's display ran a
 * script that destroyed the menu, deleted the entry or configured either
 * (which frees the font, GC and borders of the context).
 */
bool DrawImageOrBitmap(DrawContext &c, const ImageSize &img, int left, int ix, int iy)
{
    ZqMenuEntry *mePtr = c.mePtr;
    int ix0 = left + ix, iy0 = c.y + (mePtr->height - img.height) / 2 + iy;
    if (mePtr->image) {
	Zq_Image image = (mePtr->entryFlags & ZQ_ENTRY_SELECTED) && mePtr->selectImage
		? mePtr->selectImage
		: mePtr->image;
	ZqMenu *menuPtr = c.menuPtr;
	unsigned changes = menuPtr->changes;
	ZqScriptGuard guard(Zq_Interp(menuPtr->win), menuPtr->win, mePtr);
	guard.KeepResult();
	guard.RedrawImage(image, 0, 0, img.width, img.height, c.d, ix0, iy0);
	return guard.Alive() && menuPtr->win != nullptr
		&& !(mePtr->entryFlags & ZQ_MENU_ENTRY_DELETED) && menuPtr->changes == changes;
    }
    Pixmap bitmap = Zq_GetBitmapFromObj(c.menuPtr->win, mePtr->bitmapPtr);
    XSetClipOrigin(c.menuPtr->display, c.gc, ix0, iy0);
    XCopyPlane(c.menuPtr->display, bitmap, c.d, c.gc, 0, 0, img.width, img.height, ix0, iy0,
	    1);
    XSetClipOrigin(c.menuPtr->display, c.gc, 0, 0);
    return true;
}

/* Draws the entry's label; false as DrawImageOrBitmap. */
bool DrawLabel(DrawContext &c)
{
    ZqMenuEntry *mePtr = c.mePtr;
    int left = c.x + mePtr->indicatorSpace + c.abw;
    if (c.menuPtr->menuType == ZQ_MENUBAR) {
	left += Rnd(5 * c.s);
    }
    ImageSize img = EntryImageSize(mePtr);
    const char *label = mePtr->labelPtr ? Tcl_GetString(mePtr->labelPtr) : "";
    int textWidth = Zq_TextWidth(c.font, label, mePtr->labelLength);
    int ix, iy, tx, ty;
    CompoundOffsets(c, img, textWidth, &ix, &iy, &tx, &ty);
    if (img.present && !DrawImageOrBitmap(c, img, left, ix, iy)) {
	return false;
    }
    /* The image's display may have run a script that gave the entry a new label. */
    label = mePtr->labelPtr ? Tcl_GetString(mePtr->labelPtr) : "";
    if (!(img.present && mePtr->compound == ZQ_COMPOUND_NONE) && mePtr->labelLength > 0) {
	int baseline = c.y + ty + (c.height + c.fm.ascent - c.fm.descent) / 2;
	Zq_DrawChars(c.menuPtr->display, c.d, c.gc, c.font, label, mePtr->labelLength,
		left + tx, baseline);
	Tcl_Size n = Tcl_NumUtfChars(label, mePtr->labelLength);
	int u = mePtr->underline;
	if (u != INT_MIN && u >= -n && u < n) {
	    if (u < 0) {
		u += static_cast<int>(n);
	    }
	    const char *start = Tcl_UtfAtIndex(label, u);
	    const char *end = Tcl_UtfNext(start);
	    Zq_UnderlineChars(c.menuPtr->display, c.d, c.gc, c.font, label, left + tx, baseline,
		    start - label, end - label);
	}
    }
    if (c.disabled) {
	ZqMenu *menuPtr = c.menuPtr;
	if (menuPtr->disabledFgPtr == nullptr) {
	    XFillRectangle(menuPtr->display, c.d, menuPtr->disabledGC, c.x, c.y, c.width,
		    c.height);
	} else if (img.present && mePtr->image && menuPtr->disabledImageGC) {
	    XFillRectangle(menuPtr->display, c.d, menuPtr->disabledImageGC, left + ix,
		    c.y + (mePtr->height - img.height) / 2 + iy, img.width, img.height);
	}
    }
    return true;
}

void DrawCascadeArrowOrAccel(DrawContext &c, bool arrow)
{
    ZqMenu *menuPtr = c.menuPtr;
    ZqMenuEntry *mePtr = c.mePtr;
    if (arrow && mePtr->kind == ZQ_MENU_CASCADE) {
	int a = Rnd(4 * c.s);
	int ax = c.x + c.width - 1 - a - Rnd(2 * c.s) - c.abw;
	int ay = c.y + (c.height - (2 * a + 1)) / 2;
	XPoint points[4] = {{static_cast<short>(ax), static_cast<short>(ay)},
		{static_cast<short>(ax), static_cast<short>(ay + 2 * a)},
		{static_cast<short>(ax + a), static_cast<short>(ay + a)},
		{static_cast<short>(ax), static_cast<short>(ay)}};
	XFillPolygon(menuPtr->display, c.d, c.gc, points, 3, Complex, CoordModeOrigin);
	XDrawLines(menuPtr->display, c.d, c.gc, points, 4, CoordModeOrigin);
	XDrawPoint(menuPtr->display, c.d, c.gc, ax + a, ay + a);
    } else if (mePtr->accelPtr) {
	int baseline = c.y + (c.height + c.fm.ascent - c.fm.descent) / 2;
	Zq_DrawChars(menuPtr->display, c.d, c.gc, c.font, Tcl_GetString(mePtr->accelPtr),
		mePtr->accelLength, c.x + mePtr->indicatorSpace + c.abw + mePtr->labelWidth,
		baseline);
    }
}

/*
 * Draws a check or radio entry's indicator; returns what ZqpDrawIndicator
 * did (making its image runs a script, after which nothing read before may
 * be trusted).
 */
int DrawIndicator(DrawContext &c)
{
    ZqMenuEntry *mePtr = c.mePtr;
    ZqMenu *menuPtr = c.menuPtr;
    bool check = mePtr->kind == ZQ_MENU_CHECKBUTTON;
    if (c.noIndicators || mePtr->hideMargin || !mePtr->indicatorOn
	    || !(check || mePtr->kind == ZQ_MENU_RADIOBUTTON)) {
	return ZQ_INDICATOR_DRAWN;
    }
    Zq_3DBorder border = c.active ? c.activeBorder : c.bg;
    Tcl_Obj *selectObj = mePtr->indicatorFgPtr ? mePtr->indicatorFgPtr : menuPtr->indicatorFgPtr;
    ZqColor *indicatorColor = Zq_GetColorFromObj(menuPtr->win, selectObj);
    ZqColor *disabled = menuPtr->disabledFgPtr
	    ? Zq_GetColorFromObj(menuPtr->win, menuPtr->disabledFgPtr)
	    : nullptr;
    return ZqpDrawIndicator(menuPtr->win, menuPtr->display, c.d,
	    c.x + Rnd(2 * c.s) + c.abw + mePtr->indicatorSpace / 2, c.y + c.height / 2, border,
	    indicatorColor, Zq_3DBorderColor(border), disabled,
	    (mePtr->entryFlags & ZQ_ENTRY_SELECTED) ? ZQ_INDICATOR_ON : ZQ_INDICATOR_OFF,
	    mePtr->state == ZQ_ENTRY_DISABLED,
	    check ? ZQ_INDICATOR_CHECK_MENU : ZQ_INDICATOR_RADIO_MENU);
}

/* Picks the GC and borders of an entry (active, disabled or plain). */
void ChooseLook(DrawContext &c)
{
    ZqMenu *menuPtr = c.menuPtr;
    ZqMenuEntry *mePtr = c.mePtr;
    c.active = mePtr->state == ZQ_ENTRY_ACTIVE;
    c.disabled = mePtr->state == ZQ_ENTRY_DISABLED;
    if (c.active && !c.strict) {
	c.gc = mePtr->activeGC ? mePtr->activeGC : menuPtr->activeGC;
    } else if ((c.disabled || ParentCascadeDisabled(menuPtr)) && menuPtr->disabledFgPtr) {
	c.gc = mePtr->disabledGC ? mePtr->disabledGC : menuPtr->disabledGC;
    } else {
	c.gc = mePtr->textGC ? mePtr->textGC : menuPtr->textGC;
    }
    if (!c.disabled && !c.active && ParentCascadeDisabled(menuPtr)) {
	c.disabled = true;
    }
    c.bg = Zq_Get3DBorderFromObj(menuPtr->win, mePtr->borderPtr ? mePtr->borderPtr : menuPtr->borderPtr);
    c.activeBorder = c.strict ? c.bg : Zq_Get3DBorderFromObj(menuPtr->win, mePtr->activeBorderPtr ? mePtr->activeBorderPtr : menuPtr->activeBorderPtr);
}

/*
 * Draws one entry into a drawable whose (x, y) is the entry's corner.
 * Flags: 1 draws the accelerator, 4 strict Motif, 8 leaves out the
 * indicator. Returns what drawing the indicator did (ZqpDrawIndicator),
 * or kEntryGone.
 */
int DrawMenuEntry(ZqMenuEntry *mePtr, Drawable d, int x, int y, int width, int height,
	int flags)
{
    ZqMenu *menuPtr = mePtr->menuPtr;
    DrawContext c{};
    c.menuPtr = menuPtr;
    c.mePtr = mePtr;
    c.d = d;
    c.font = ZqMenuEntryFont(mePtr);
    Zq_GetFontMetrics(c.font, &c.fm);
    c.strict = flags & 4;
    c.noIndicators = flags & 8;
    c.s = Scale(menuPtr);
    c.abw = ZqMenuPixels(menuPtr, menuPtr->activeBorderWidthPtr);
    ChooseLook(c);
    if (c.gc == nullptr || c.bg == nullptr || c.activeBorder == nullptr) {
	return ZQ_INDICATOR_DRAWN;
    }
    bool menubar = menuPtr->menuType == ZQ_MENUBAR;
    if (c.active) {
	int relief = menubar && menuPtr->postedCascade != mePtr ? ZQ_RELIEF_FLAT
								: menuPtr->activeRelief;
	Zq_Fill3DRectangle(menuPtr->win, d, c.activeBorder, x, y, width, height, c.abw, relief);
    } else {
	Zq_Fill3DRectangle(menuPtr->win, d, c.bg, x, y, width, height, 0, ZQ_RELIEF_FLAT);
    }
    c.x = x;
    c.width = width;
    c.y = menubar ? y + 3 : y;
    c.height = menubar ? height - 6 : height;
    if (mePtr->kind == ZQ_MENU_TEAROFF) {
	if (menuPtr->menuType == ZQ_MENU_NORMAL) {
	    DrawTearoffLine(c, width);
	}
	return ZQ_INDICATOR_DRAWN;
    }
    if (mePtr->kind == ZQ_MENU_SEPARATOR) {
	if (!menubar) {
	    DrawSeparator(c, width);
	}
	return ZQ_INDICATOR_DRAWN;
    }
    if (!DrawLabel(c)) {
	return kEntryGone;
    }
    if (!menubar) {
	DrawCascadeArrowOrAccel(c, flags & 1);
    }
    /*
     * The display of the indicator's image may run a script that deletes
     * the entry or configures the menu, whose border the redisplay holds.
     */
    ZqPreserved keepEntry(mePtr);
    unsigned changes = menuPtr->changes;
    int drawn = DrawIndicator(c);
    if (drawn == ZQ_INDICATOR_DRAWN
	    && ((mePtr->entryFlags & ZQ_MENU_ENTRY_DELETED) || menuPtr->changes != changes)) {
	return kEntryGone;
    }
    return drawn;
}

/* ---- Display ------------------------------------------------------------------ */

void FillFlat(ZqMenu *menuPtr, Zq_3DBorder border, int x, int y, int w, int h)
{
    if (w > 0 && h > 0) {
	Zq_Fill3DRectangle(menuPtr->win, Zq_WindowId(menuPtr->win), border, x, y, w, h, 0,
		ZQ_RELIEF_FLAT);
    }
}

/* Draws one entry; returns what DrawMenuEntry did, and shows it only when drawn. */
int DisplayEntry(ZqMenu *menuPtr, ZqMenuEntry *mePtr, int flags)
{
    Zq_Window *win = menuPtr->win;
    ZqDrawBuffer buffer(win, mePtr->width, mePtr->height);
    int x = buffer.onWindow() ? mePtr->x : 0, y = buffer.onWindow() ? mePtr->y : 0;
    int drawn = DrawMenuEntry(mePtr, buffer.drawable(), x, y, mePtr->width, mePtr->height,
	    flags);
    if (drawn == ZQ_INDICATOR_DRAWN) {
	buffer.CopyToWindow(menuPtr->textGC, 0, 0, mePtr->width, mePtr->height, mePtr->x,
		mePtr->y);
    }
    return drawn;
}

/*
 * What one redisplay of a menu draws with. Once drawing an entry ran a
 * script (its indicator's image was made, or its image's display deleted
 * it), the menu may be gone or changed: the redisplay stops there, with the
 * outcome kept for DisplayIdle.
 */
struct Painter {
    ZqMenu *menuPtr;
    Zq_3DBorder border;
    int bw, W, H, flags;
    int outcome = ZQ_INDICATOR_DRAWN;

    /*
     * Draws an entry with a positive size, and right of it when it ends a
     * row; returns false when the redisplay must stop.
     */
    bool Entry(ZqMenuEntry *mePtr)
    {
	mePtr->entryFlags &= ~ZQ_ENTRY_NEEDS_REDISPLAY;
	if (mePtr->width <= 0 || mePtr->height <= 0) {
	    return true;
	}
	outcome = DisplayEntry(menuPtr, mePtr, flags);
	if (outcome != ZQ_INDICATOR_DRAWN) {
	    return false;
	}
	if (mePtr->entryFlags & ZQ_ENTRY_LAST_COLUMN) {
	    int right = mePtr->x + mePtr->width;
	    FillFlat(menuPtr, border, right, mePtr->y, W - bw - right, mePtr->height);
	}
	return true;
    }
};

Box EntryBox(const ZqMenuEntry *mePtr)
{
    return Box{mePtr->x, mePtr->y, mePtr->x + mePtr->width, mePtr->y + mePtr->height};
}

/* The part of the menu's window inside its virtual root: all that can be seen. */
Box VisiblePart(ZqMenu *menuPtr)
{
    Zq_Window *win = menuPtr->win;
    int rx, ry, vx, vy, vw, vh;
    Zq_GetRootCoords(win, &rx, &ry);
    Zq_GetVRootGeometry(win, &vx, &vy, &vw, &vh);
    Box window{0, 0, Zq_Width(win), Zq_Height(win)};
    return window.Cut(Box{vx - rx, vy - ry, vx + vw - rx, vy + vh - ry});
}

/*
 * Draws the entries of a vertical menu that meet the area, column by
 * column; returns false when the redisplay must stop.
 */
bool PaintArea(Painter &p, const ZqMenuLayout &layout, const Box &area)
{
    ZqMenu *menuPtr = p.menuPtr;
    Tcl_Size n = menuPtr->numEntries;
    for (size_t c = 0; c < layout.columns.size(); c++) {
	const MenuColumn &col = layout.columns[c];
	bool last = c + 1 == layout.columns.size();
	Tcl_Size end = last ? n : std::min(n, layout.columns[c + 1].start);
	int right = last ? p.W : col.x + col.width;
	if (col.start >= end || col.x >= area.x1 || right <= area.x0) {
	    continue;
	}
	ZqMenuEntry **first = menuPtr->entries + col.start, **stop = menuPtr->entries + end;
	ZqMenuEntry **it = std::partition_point(first, stop,
		[&](const ZqMenuEntry *e) { return e->y + e->height <= area.y0; });
	for (; it != stop && (*it)->y < area.y1; ++it) {
	    if (!p.Entry(*it)) {
		return false;
	    }
	}
    }
    return true;
}

/* Fills what no entry covers: below each column and right of the last. */
void PaintMargins(const Painter &p, const ZqMenuLayout &layout)
{
    ZqMenu *menuPtr = p.menuPtr;
    Tcl_Size n = menuPtr->numEntries;
    if (n == 0) {
	FillFlat(menuPtr, p.border, p.bw, p.bw, p.W - 2 * p.bw, p.H - 2 * p.bw);
	return;
    }
    for (size_t c = 1; c < layout.columns.size() && layout.columns[c].start < n; c++) {
	ZqMenuEntry *prev = menuPtr->entries[layout.columns[c].start - 1];
	int bottom = prev->y + prev->height;
	FillFlat(menuPtr, p.border, prev->x, bottom, prev->width, p.H - p.bw - bottom);
    }
    ZqMenuEntry *last = menuPtr->entries[n - 1];
    int bottom = last->y + last->height, right = last->x + last->width;
    FillFlat(menuPtr, p.border, last->x, bottom, last->width, p.H - p.bw - bottom);
    FillFlat(menuPtr, p.border, right, bottom, p.W - right - p.bw, p.H - bottom - p.bw);
}

/*
 * Redraws a vertical menu: the entries that meet the damaged area and the
 * entries flagged one by one, only where the window can be seen (a part
 * that comes into view later is exposed then).
 */
void DisplayStandard(Painter &p, ZqMenuLayout &layout)
{
    ZqMenu *menuPtr = p.menuPtr;
    Box visible = VisiblePart(menuPtr);
    Box area = layout.damage.Cut(visible);
    bool margins = !layout.damage.Empty();
    layout.damage = Box{};
    if (!area.Empty() && layout.laidOut && !PaintArea(p, layout, area)) {
	return;
    }
    Tcl_Size last = std::min(layout.dirtyLast, menuPtr->numEntries - 1);
    for (Tcl_Size i = layout.dirtyFirst; i <= last; i++) {
	ZqMenuEntry *mePtr = menuPtr->entries[i];
	if (!(mePtr->entryFlags & ZQ_ENTRY_NEEDS_REDISPLAY)) {
	    continue;
	}
	if (EntryBox(mePtr).Cut(visible).Empty()) {
	    mePtr->entryFlags &= ~ZQ_ENTRY_NEEDS_REDISPLAY;
	} else if (!p.Entry(mePtr)) {
	    return;
	}
    }
    layout.dirtyFirst = 0;
    layout.dirtyLast = -1;
    if (margins) {
	PaintMargins(p, layout);
	Zq_Draw3DRectangle(menuPtr->win, Zq_WindowId(menuPtr->win), p.border, 0, 0, p.W, p.H,
		p.bw, menuPtr->relief);
    }
}

/* Redraws a menubar whole: its few entries on a freshly filled background. */
void DisplayMenubar(Painter &p, ZqMenuLayout &layout)
{
    ZqMenu *menuPtr = p.menuPtr;
    FillFlat(menuPtr, p.border, p.bw, p.bw, p.W - 2 * p.bw, p.H - 2 * p.bw);
    for (Tcl_Size i = 0; i < menuPtr->numEntries; i++) {
	if (!p.Entry(menuPtr->entries[i])) {
	    return;
	}
    }
    layout.damage = Box{};
    layout.dirtyFirst = 0;
    layout.dirtyLast = -1;
    Zq_Draw3DRectangle(menuPtr->win, Zq_WindowId(menuPtr->win), p.border, 0, 0, p.W, p.H, p.bw,
	    menuPtr->relief);
}

/*
 * A redisplay stopped after an indicator's image was made (or could not
 * be), or after an image's display deleted or configured the entry drawn
 * or configured the menu: the menu, when
 * it still lives, is drawn again whole, without indicators when the
 * indicator's image could not be made.
 */
void RedrawAfterIndicator(ZqMenu *menuPtr, int outcome)
{
    if (menuPtr->win == nullptr || (menuPtr->menuFlags & ZQ_MENU_DELETION_PENDING)) {
	return;
    }
    ZqMenuLayout &layout = LayoutOf(menuPtr);
    layout.noIndicators = outcome == ZQ_INDICATOR_NOT_MADE;
    FlagAll(menuPtr);
    ScheduleDisplay(menuPtr);
}

void DisplayIdle(void *clientData)
{
    auto *menuPtr = static_cast<ZqMenu *>(clientData);
    menuPtr->menuFlags &= ~ZQ_MENU_REDRAW_PENDING;
    Zq_Window *win = menuPtr->win;
    if (win == nullptr || !Zq_IsMapped(win) || menuPtr->textGC == nullptr) {
	return;
    }
    /* Places first: a layout still to come would move what is drawn now. */
    if (!ZqMenuGeometryNow(menuPtr)) {
	return;
    }
    if (menuPtr->menuFlags & ZQ_MENU_REDRAW_PENDING) {
	Tcl_CancelIdleCall(DisplayIdle, menuPtr);
	menuPtr->menuFlags &= ~ZQ_MENU_REDRAW_PENDING;
    }
    ZqMenuLayout &layout = LayoutOf(menuPtr);
    Painter p{menuPtr, Zq_Get3DBorderFromObj(win, menuPtr->borderPtr),
	    ZqMenuPixels(menuPtr, menuPtr->borderWidthPtr), Zq_Width(win), Zq_Height(win),
	    1 | (Zq_StrictMotif(win) ? 4 : 0) | (layout.noIndicators ? 8 : 0)};
    layout.noIndicators = false;
    ZqPreserved keep(menuPtr);
    if (menuPtr->menuType == ZQ_MENUBAR) {
	DisplayMenubar(p, layout);
    } else {
	DisplayStandard(p, layout);
    }
    if (p.outcome != ZQ_INDICATOR_DRAWN) {
	RedrawAfterIndicator(menuPtr, p.outcome);
    }
}

void GeometryIdle(void *clientData)
{
    auto *menuPtr = static_cast<ZqMenu *>(clientData);
    menuPtr->menuFlags &= ~ZQ_MENU_RESIZE_PENDING;
    Zq_Window *win = menuPtr->win;
    if (win == nullptr) {
	return;
    }
    if (menuPtr->menuType == ZQ_MENUBAR) {
	ComputeMenubarGeometry(menuPtr);
    } else if (!ComputeStandardGeometry(menuPtr)) {
	ScheduleDisplay(menuPtr);
	return;
    }
    /* A script may give a menubar to a manager that places it at once,
     * running bindings that destroy the menu: then the record may be gone. */
    if ((menuPtr->totalWidth != Zq_ReqWidth(win) || menuPtr->totalHeight != Zq_ReqHeight(win))
	    && !ZqRequestGeometry(win, menuPtr->totalWidth, menuPtr->totalHeight)) {
	return;
    }
    FlagAll(menuPtr);
    ScheduleDisplay(menuPtr);
}

/* ---- Posting ------------------------------------------------------------------ */

/* Schedules a layout that finds out by itself whether anything changed. */
void ScheduleRecheck(ZqMenu *menuPtr)
{
    if (menuPtr->win && !(menuPtr->menuFlags & ZQ_MENU_RESIZE_PENDING)) {
	menuPtr->menuFlags |= ZQ_MENU_RESIZE_PENDING;
	Tcl_DoWhenIdle(GeometryIdle, menuPtr);
    }
}

int RunPostCommand(ZqMenu *menuPtr)
{
    if (menuPtr->postCommandPtr) {
	ZqScriptGuard guard(menuPtr->interp, menuPtr->win, menuPtr);
	if (guard.Eval(menuPtr->postCommandPtr) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (menuPtr->win) {
	    /* Its last act: the callers hold the menu and check its window after. */
	    (void)ZqMenuGeometryNow(menuPtr);
	}
    }
    return TCL_OK;
}

int Clamp(int v, int low, int size, int extent)
{
    v = std::min(v, low + extent - size);
    return std::max(v, low);
}

} // namespace

extern "C" {

void ZqScheduleMenuGeometry(ZqMenu *menuPtr)
{
    ZqMenuEntriesChanged(menuPtr);
}

void ZqMenuEntriesChanged(ZqMenu *menuPtr)
{
    if (ZqMenuLayout *layout = menuPtr->layout) {
	layout->measured = false;
	layout->stale.clear();
    }
    ScheduleRecheck(menuPtr);
}

void ZqScheduleEntryGeometry(ZqMenuEntry *mePtr)
{
    ZqMenu *menuPtr = mePtr->menuPtr;
    if (menuPtr->win == nullptr) {
	return;
    }
    ZqMenuLayout &layout = LayoutOf(menuPtr);
    if (layout.measured && !(mePtr->entryFlags & ZQ_ENTRY_MEASURE_STALE)) {
	if (layout.stale.size() < kMaxStaleEntries) {
	    mePtr->entryFlags |= ZQ_ENTRY_MEASURE_STALE;
	    layout.stale.push_back(mePtr);
	} else {
	    layout.measured = false;
	    layout.stale.clear();
	}
    }
    ScheduleRecheck(menuPtr);
}

void ZqFreeMenuLayout(ZqMenu *menuPtr)
{
    delete menuPtr->layout;
    menuPtr->layout = nullptr;
}

bool ZqMenuGeometryNow(ZqMenu *menuPtr)
{
    if (!(menuPtr->menuFlags & ZQ_MENU_RESIZE_PENDING)) {
	return menuPtr->win != nullptr;
    }
    ZqPreserved keep(menuPtr);
    Tcl_CancelIdleCall(GeometryIdle, menuPtr);
    GeometryIdle(menuPtr);
    return menuPtr->win != nullptr;
}

void ZqScheduleMenuRedraw(ZqMenu *menuPtr, ZqMenuEntry *mePtr)
{
    if (menuPtr->win == nullptr) {
	return;
    }
    if (mePtr) {
	FlagEntry(menuPtr, mePtr);
    } else {
	FlagAll(menuPtr);
    }
    ScheduleDisplay(menuPtr);
}

void ZqCancelMenuIdle(ZqMenu *menuPtr)
{
    if (menuPtr->menuFlags & ZQ_MENU_REDRAW_PENDING) {
	Tcl_CancelIdleCall(DisplayIdle, menuPtr);
    }
    if (menuPtr->menuFlags & ZQ_MENU_RESIZE_PENDING) {
	Tcl_CancelIdleCall(GeometryIdle, menuPtr);
    }
    menuPtr->menuFlags &= ~(ZQ_MENU_REDRAW_PENDING | ZQ_MENU_RESIZE_PENDING);
}

void ZqMenuEventProc(void *clientData, XEvent *eventPtr)
{
    auto *menuPtr = static_cast<ZqMenu *>(clientData);
    switch (eventPtr->type) {
    case Expose:
	if (menuPtr->win) {
	    const XExposeEvent &e = eventPtr->xexpose;
	    LayoutOf(menuPtr).damage.Add(Box{e.x, e.y, e.x + e.width, e.y + e.height});
	    if (e.count == 0) {
		ScheduleDisplay(menuPtr);
	    }
	}
	break;
    case ConfigureNotify:
	/* A menubar's rows follow its width; a vertical menu only moved or was resized. */
	if (menuPtr->menuType == ZQ_MENUBAR) {
	    ZqScheduleMenuGeometry(menuPtr);
	} else {
	    ScheduleRecheck(menuPtr);
	}
	ZqScheduleMenuRedraw(menuPtr, nullptr);
	break;
    case DestroyNotify:
	if (menuPtr->win) {
	    if (!(menuPtr->menuFlags & ZQ_MENU_DELETION_PENDING)) {
		ZqTearDownMenuInstance(menuPtr);
	    }
	    menuPtr->win = nullptr;
	}
	if (!(menuPtr->menuFlags & ZQ_MENU_DESTROY_HANDLED)) {
	    menuPtr->menuFlags |= ZQ_MENU_DESTROY_HANDLED;
	    if (Tcl_Command cmd = menuPtr->widgetCmd) {
		menuPtr->widgetCmd = nullptr;
		Tcl_DeleteCommandFromToken(menuPtr->interp, cmd);
	    }
	    ZqCancelMenuIdle(menuPtr);
	    ZqFreeMenuLayout(menuPtr);
	    ZqEventuallyFreeRecord(menuPtr, TCL_DYNAMIC);
	}
	break;
    case ZqActivateNotify:
	if (menuPtr->menuType == ZQ_MENU_TEAROFF_TYPE && menuPtr->win) {
	    Zq_SetMainMenubar(menuPtr->interp, menuPtr->win, nullptr);
	}
	break;
    default:
	break;
    }
}

int ZqpPostMenu(Tcl_Interp *, ZqMenu *menuPtr, int x, int y, Tcl_Size index)
{
    ZqSetActiveMenuEntry(menuPtr, -1);
    if (!ZqMenuGeometryNow(menuPtr)) {
	return TCL_OK;
    }
    if (RunPostCommand(menuPtr) != TCL_OK) {
	return TCL_ERROR;
    }
    Zq_Window *win = menuPtr->win;
    if (win == nullptr) {
	return TCL_OK;
    }
    if (index >= menuPtr->numEntries) {
	index = menuPtr->numEntries - 1;
    }
    if (index >= 0) {
	y = ZqSatSub(y, menuPtr->entries[index]->y);
    }
    int vx, vy, vw, vh;
    Zq_GetVRootGeometry(Zq_Parent(win) ? Zq_Parent(win) : win, &vx, &vy, &vw, &vh);
    x = Clamp(x, vx, Zq_ReqWidth(win), vw);
    y = Clamp(y, vy, Zq_ReqHeight(win), vh);
    Zq_MoveToplevelWindow(win, x, y);
    if (!Zq_IsMapped(win)) {
	/* Its bindings run at once and may destroy it (the command holds it). */
	Zq_MapWindow(win);
	if (win->flags & ZQ_ALREADY_DEAD) {
	    return TCL_OK;
	}
    }
    ZqWmRestackToplevel(win, Above, nullptr);
    return TCL_OK;
}

int ZqPostCascadeOf(Tcl_Interp *interp, ZqMenu *menuPtr, ZqMenuEntry *mePtr)
{
    if (mePtr && menuPtr->postedCascade == mePtr) {
	return TCL_OK;
    }
    /* The unpost and post commands may delete the entry or the menu. */
    ZqPreserved keepMenu(menuPtr);
    ZqScriptGuard guard(interp, nullptr, mePtr);
    if (ZqMenuEntry *posted = menuPtr->postedCascade) {
	ZqScheduleMenuRedraw(menuPtr, nullptr);
	menuPtr->postedCascade = nullptr;
	if (posted->namePtr) {
	    ZqObjRef name(posted->namePtr);
	    ZqObjRef unpost(Tcl_NewStringObj("unpost", -1));
	    Tcl_Obj *words[2] = {name.get(), unpost.get()};
	    if (guard.EvalWords(2, words, 0) != TCL_OK) {
		return TCL_ERROR;
	    }
	}
    }
    Zq_Window *win = menuPtr->win;
    if (mePtr == nullptr || (mePtr->entryFlags & ZQ_MENU_ENTRY_DELETED)
	    || mePtr->namePtr == nullptr || win == nullptr || !Zq_IsMapped(win)) {
	return TCL_OK;
    }
    int rx, ry, x, y;
    Zq_GetRootCoords(win, &rx, &ry);
    if (menuPtr->menuType == ZQ_MENUBAR) {
	x = rx + mePtr->x;
	y = ry + mePtr->y + mePtr->height;
    } else {
	int bw = ZqMenuPixels(menuPtr, menuPtr->borderWidthPtr);
	int abw = ZqMenuPixels(menuPtr, menuPtr->activeBorderWidthPtr);
	int pad = Rnd(2 * Scale(menuPtr));
	x = rx + Zq_Width(win) - bw - abw - pad;
	y = ry + mePtr->y + abw + pad;
    }
    menuPtr->postedCascade = mePtr;
    ZqObjRef name(mePtr->namePtr);
    ZqObjRef post(Tcl_NewStringObj("post", -1));
    ZqObjRef xObj(Tcl_NewIntObj(x)), yObj(Tcl_NewIntObj(y));
    Tcl_Obj *words[4] = {name.get(), post.get(), xObj.get(), yObj.get()};
    int code = guard.EvalWords(4, words, 0);
    if (code != TCL_OK) {
	menuPtr->postedCascade = nullptr;
    } else if (menuPtr->win && !(mePtr->entryFlags & ZQ_MENU_ENTRY_DELETED)) {
	ZqScheduleMenuRedraw(menuPtr, mePtr);
    }
    return code;
}

int ZqpConfigureMenuEntry(ZqMenuEntry *mePtr)
{
    if (mePtr->kind == ZQ_MENU_CASCADE && mePtr->childMenuRefPtr
	    && mePtr->childMenuRefPtr->menuPtr) {
	ZqpSetHelpMenu(mePtr->childMenuRefPtr->menuPtr);
    }
    return TCL_OK;
}

void ZqpSetHelpMenu(ZqMenu *menuPtr)
{
    if (menuPtr->win == nullptr || menuPtr->menuRefPtr == nullptr) {
	return;
    }
    Zq_Uid value = Zq_GetOption(menuPtr->win, "useMotifHelp", "UseMotifHelp");
    int on = 0;
    if (value == nullptr || Tcl_GetBoolean(nullptr, value, &on) != TCL_OK || !on) {
	return;
    }
    ZqMenu *master = menuPtr->masterMenuPtr;
    for (ZqMenuEntry *mePtr = menuPtr->menuRefPtr->parentEntryPtr; mePtr;
	    mePtr = mePtr->nextCascadePtr) {
	ZqMenu *bar = mePtr->menuPtr;
	ZqMenu *barMaster = bar->masterMenuPtr;
	if (bar->menuType != ZQ_MENUBAR || barMaster->win == nullptr || master->win == nullptr) {
	    continue;
	}
	std::string help = std::string(Zq_PathName(barMaster->win)) + ".help";
	if (help == Zq_PathName(master->win)) {
	    mePtr->entryFlags |= ZQ_ENTRY_HELP_MENU;
	} else {
	    mePtr->entryFlags &= ~ZQ_ENTRY_HELP_MENU;
	}
    }
}

} // extern "C"
