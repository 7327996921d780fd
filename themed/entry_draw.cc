/*
 * entry_draw.cc --
 *
 *	What the themed entry family shows: the display string (the text or
 *	its -show mask), the text layout (made when first needed, so a run of
 *	edits between redisplays costs only the text copies), the horizontal
 *	view, and drawing the selection, the insert cursor and the text.
 */

#include "entry.h"
#include "layout.h"
#include "resource_cache.h"
#include "theme.h"

#include "../resources/font.h"

#include <algorithm>
#include <cstring>

namespace {

/* Entry bit of the core's flags word: the text layout must be made again. */
constexpr unsigned int layoutStale = 0x2000;

// The result is relative to the left edge of the layout, so callers add layoutX to get a window
// coordinate. The index may be a cursor position or the end of a selection, not just that of an
// existing character.
int CharX(Zq_TextLayout *layout, Tcl_WideInt index)
{
    int x = 0;
    Zq_CharBbox(layout, static_cast<Tcl_Size>(index), &x, nullptr, nullptr, nullptr);
    return x;
}

/* The mask string: the first character of -show once per character of the text. */
char *MaskedString(const char *show, Tcl_WideInt count)
{
    int ch = 0;
    Tcl_UtfToUniChar(show, &ch);
    char utf[8];
    size_t width = static_cast<size_t>(Tcl_UniCharToUtf(ch, utf));
    // Sizes here are bytes: a mask character of three UTF-8 bytes for four characters of text
    // takes 12, plus the null. One mask character per text character keeps indices valid in both
    // strings. The caller has made sure that show is not empty.
    size_t total = width * static_cast<size_t>(count);
    auto *masked = static_cast<char *>(Tcl_Alloc(total + 1));
    for (size_t at = 0; at < total; at += width) {
	std::memcpy(masked + at, utf, width);
    }
    masked[total] = '\0';
    return masked;
}

/* Makes the layout when it is out of date (and a font is known). */
void EnsureTextLayout(ZqsEntry *entry)
{
    // Without a font the flag stays set, so a later call tries again once there is one.
    if (!(entry->core.flags & layoutStale) || entry->font == nullptr) {
	return;
    }
    entry->core.flags &= ~layoutStale;
    const char *source = entry->displayString;
    Tcl_WideInt count = entry->numChars;
    // An empty entry lays out its placeholder instead, unmasked and with its own character count.
    // The copy includes the terminating null, which the display procedure relies on to count it.
    // Nothing is leaked by the assignment, as ZqsEntryRelayoutText frees the old copy before it
    // sets the flag.
    if (count == 0 && entry->placeholderObj) {
	Tcl_Size length;
	const char *placeholder = Tcl_GetStringFromObj(entry->placeholderObj, &length);
	entry->placeholderText = static_cast<char *>(Tcl_Alloc(static_cast<size_t>(length) + 1));
	std::memcpy(entry->placeholderText, placeholder, static_cast<size_t>(length) + 1);
	source = entry->placeholderText;
	count = Tcl_NumUtfChars(placeholder, length);
    }
    int justify = entry->justify < 0 ? ZQ_JUSTIFY_LEFT : entry->justify;
    entry->textLayout = Zq_ComputeTextLayout(entry->font, source, static_cast<Tcl_Size>(count),
	    0, justify, ZQ_LAYOUT_IGNORE_NEWLINES, &entry->layoutWidth, &entry->layoutHeight);
}

/* ---- Drawing ------------------------------------------------------------------------ */

/* The seven style values of one redisplay, resolved for the current state. */
struct StyleValues {
    // ResolveStyle fills these by position, so the order of the fields here and of the queries
    // there must change together. Since the members all have one type, the compiler would not
    // notice a mix-up.
    Tcl_Obj *placeholderFg, *foreground, *selectBackground, *selectBorderWidth;
    Tcl_Obj *selectForeground, *insertColor, *insertWidth;
};

// The style is asked with the widget's current state; the record's fall-back is used only when the
// style has no value at all. An empty string counts as a value, which is why callers also use
// IsEmpty.
Tcl_Obj *Query(ZqsEntry *entry, const char *name, int fallback)
{
    Tcl_Obj *value = Zqs_QueryOption(entry->core.layout, name, entry->core.state);
    return value ? value : entry->fallback[fallback];
}

StyleValues ResolveStyle(ZqsEntry *entry)
{
    return {
	    Query(entry, "-placeholderforeground", ZQS_FALLBACK_PLACEHOLDER),
	    Query(entry, "-foreground", ZQS_FALLBACK_FOREGROUND),
	    Query(entry, "-selectbackground", ZQS_FALLBACK_SELECT_BACKGROUND),
	    Query(entry, "-selectborderwidth", ZQS_FALLBACK_SELECT_BORDER_WIDTH),
	    Query(entry, "-selectforeground", ZQS_FALLBACK_SELECT_FOREGROUND),
	    Query(entry, "-insertcolor", ZQS_FALLBACK_INSERT_COLOR),
	    Query(entry, "-insertwidth", ZQS_FALLBACK_INSERT_WIDTH),
    };
}

bool IsEmpty(Tcl_Obj *value)
{
    Tcl_Size length = 0;
    Tcl_GetStringFromObj(value, &length);
    return length == 0;
}

// With no interpreter passed, a value that does not parse leaves no message and counts as 0.
// Others are limited to 0 through 1000, so -3 gives 0 and 5000 gives 1000.
int Pixels(ZqsEntry *entry, Tcl_Obj *value)
{
    int pixels = 0;
    if (Zq_GetPixelsFromObj(nullptr, entry->core.win, value, &pixels) != TCL_OK) {
	return 0;
    }
    return std::clamp(pixels, 0, 1000);
}

/* A shared context with the font, line width 1 and the colour (when it resolves). */
GC TextGC(ZqsEntry *entry, Tcl_Obj *colorObj)
{
    XGCValues values;
    unsigned long mask = GCFont | GCLineWidth;
    values.font = Zq_FontId(entry->font);
    values.line_width = 1;
    Zq_Window *win = entry->core.win;
    Tcl_Obj *copy = Zqs_UseColor(Zqs_GetResourceCache(entry->core.interp), win, colorObj);
    // When the colour does not resolve, the foreground is left out of the mask and the context
    // keeps its default one. The cast requires that a ZqColor begins with an XColor.
    if (ZqColor *color = copy ? Zq_GetColorFromObj(win, copy) : nullptr) {
	values.foreground = reinterpret_cast<XColor *>(color)->pixel;
	mask |= GCForeground;
    }
    return Zq_GetGC(win, mask, &values);
}

/* Draws [first, last) of the layout in the colour, clipped to the text area. */
void DrawRange(ZqsEntry *entry, Drawable d, Tcl_Obj *colorObj, Region clip,
	Tcl_WideInt first, Tcl_WideInt last)
{
    // Empty ranges are normal: a selection that starts at the left edge of the view leaves nothing
    // to draw before it.
    if (first >= last) {
	return;
    }
    Display *display = Zq_Display(entry->core.win);
    GC gc = TextGC(entry, colorObj);
    XSetRegion(display, gc, clip);
    ZqpSetTextClipRegion(clip);
    Zq_DrawTextLayout(display, d, gc, entry->textLayout, entry->layoutX, entry->layoutY,
	    static_cast<Tcl_Size>(first), static_cast<Tcl_Size>(last));
    // The context is shared, so its clip must be removed before it is released, or another user of
    // it would draw clipped. The separate text clip region is also reset, since the caller
    // destroys that region afterwards.
    ZqpSetTextClipRegion(nullptr);
    XSetClipMask(display, gc, None);
    Zq_FreeGC(display, gc);
}

void DrawSelectionBackground(ZqsEntry *entry, Drawable d, const StyleValues &style,
	Tcl_WideInt first, Tcl_WideInt last, Zqs_Box area)
{
    if (IsEmpty(style.selectBackground)) {
	return;
    }
    Zq_Window *win = entry->core.win;
    Tcl_Obj *copy = Zqs_UseBorder(Zqs_GetResourceCache(entry->core.interp), win,
	    style.selectBackground);
    Zq_3DBorder border = copy ? Zq_Get3DBorderFromObj(win, copy) : nullptr;
    if (border == nullptr) {
	return;
    }
    int b = Pixels(entry, style.selectBorderWidth);
    // With layoutX 4, characters at 10 and 40 and a border of 1, x0 is 14 and x1 is 44, so the
    // rectangle starts at 13 and is 32 wide. The right end is held to the text area; a start
    // beyond it can make the width negative, and nothing is drawn.
    int x0 = entry->layoutX + CharX(entry->textLayout, first);
    int x1 = std::min(entry->layoutX + CharX(entry->textLayout, last), area.x + area.width);
    int width = x1 - x0 + 2 * b;
    if (width > 0) {
	Zq_Fill3DRectangle(win, d, border, x0 - b, entry->layoutY - b, width,
		entry->layoutHeight + 2 * b, b, ZQ_RELIEF_RAISED);
    }
}

void DrawInsertCursor(ZqsEntry *entry, Drawable d, const StyleValues &style)
{
    // At least one pixel, so that a width of zero or one that does not parse still shows a cursor.
    int width = std::max(Pixels(entry, style.insertWidth), 1);
    int x = entry->layoutX + CharX(entry->textLayout, entry->insertPos);
    Zq_Window *win = entry->core.win;
    Zq_SetCaretPos(win, x, entry->layoutY, entry->layoutHeight);
    // The bar is centred on the insert position: at x 10 with width 3 it starts at 9. It is then
    // moved inside the field, so that at either end of the text a wide cursor is not cut off or
    // drawn over the border.
    int left = x - width / 2;
    if (Zqs_LayoutNode *field = Zqs_FindNode(entry->core.layout, "field")) {
	Zqs_Box box = Zqs_LayoutNodeParcel(field);
	left = std::min(std::max(left, box.x), box.x + box.width - width);
    }
    GC gc = TextGC(entry, style.insertColor);
    XFillRectangle(Zq_Display(win), d, gc, left, entry->layoutY, static_cast<unsigned>(width),
	    static_cast<unsigned>(std::max(entry->layoutHeight, 1)));
    Zq_FreeGC(Zq_Display(win), gc);
}

} // namespace

/* ---- The display string and the layout -------------------------------------------- */

void ZqsEntryRelayoutText(ZqsEntry *entry)
{
    if (entry->text == nullptr) {
	return;
    }
    // The layout goes before the strings it points into.
    Zq_FreeTextLayout(entry->textLayout);
    entry->textLayout = nullptr;
    // Without a mask the display string is the text itself and must not be freed here. A caller
    // that replaces the text buffer must not leave displayString pointing at the old one, because
    // it would no longer compare equal and would be freed as a mask.
    if (entry->displayString && entry->displayString != entry->text) {
	Tcl_Free(entry->displayString);
    }
    if (entry->placeholderText) {
	Tcl_Free(entry->placeholderText);
	entry->placeholderText = nullptr;
    }
    const char *show = entry->showObj ? Tcl_GetString(entry->showObj) : "";
    entry->displayString = show[0] != '\0' ? MaskedString(show, entry->numChars) : entry->text;
    entry->core.flags |= layoutStale;
    Zqs_RedisplayWidget(&entry->core);
}

// The entry keeps ownership of the result, and the next ZqsEntryRelayoutText frees it, so callers
// should not hold it across an edit.
Zq_TextLayout *ZqsEntryTextLayout(ZqsEntry *entry)
{
    EnsureTextLayout(entry);
    return entry->textLayout;
}

/* ---- The layout procedure ------------------------------------------------------------ */

void ZqsEntryDoLayout(void *record)
{
    auto *entry = static_cast<ZqsEntry *>(record);
    Zq_Window *win = entry->core.win;
    if (entry->core.layout == nullptr || win == nullptr) {
	return;
    }
    // The parts must be placed for the present window size before the text area is asked for, as
    // all positions below derive from it.
    Zqs_PlaceLayout(entry->core.layout, entry->core.state,
	    Zqs_MakeBox(0, 0, Zq_Width(win), Zq_Height(win)));
    Zqs_Box area = Zqs_ClientRegion(entry->core.layout, "textarea");
    EnsureTextLayout(entry);
    entry->layoutY = area.y + (area.height - entry->layoutHeight) / 2;
    Tcl_WideInt count = entry->numChars;
    // Text that fits is shown whole, and the view is reported as everything. With 100 pixels for a
    // text of 60 the slack is 40: centring shifts by 20, right justification by 40, and left or -1
    // by none.
    if (entry->layoutWidth <= area.width) {
	int slack = area.width - entry->layoutWidth;
	entry->layoutX = area.x + (entry->justify == ZQ_JUSTIFY_CENTER ? slack / 2 : entry->justify == ZQ_JUSTIFY_RIGHT ? slack
															: 0);
	Zqs_ScrollbarUpdate(entry->xscrollHandle, 0, count, count);
	return;
    }
    Zq_TextLayout *layout = entry->textLayout;
    // This limit stops the view from scrolling far past the end. With 30 characters of 10 pixels
    // and an area of 100, the point 200 falls on character 20, so left is at most 21. The extra
    // one is needed when that point falls inside a character, as starting there would cut off the
    // end of the text.
    Tcl_WideInt left = std::min<Tcl_WideInt>(entry->xscroll.first,
	    Zq_PointToChar(layout, entry->layoutWidth - area.width, 0) + 1);
    left = std::max<Tcl_WideInt>(left, 0);
    int leftEdge = CharX(layout, left);
    // The origin moves left until the first visible character starts at the area's edge: with
    // area.x 4 and a left edge of 210 it is -206.
    entry->layoutX = area.x - leftEdge;
    Tcl_WideInt right = Zq_PointToChar(layout, area.width + leftEdge, 0);
    Zqs_ScrollbarUpdate(entry->xscrollHandle, left, right, count);
}

/* ---- The display procedure ----------------------------------------------------------- */

void ZqsEntryDisplay(void *record, Drawable d)
{
    auto *entry = static_cast<ZqsEntry *>(record);
    Zqs_Layout *layout = entry->core.layout;
    Zqs_State state = entry->core.state;
    if (layout == nullptr) {
	return;
    }
    StyleValues style = ResolveStyle(entry);
    // One more than the reported last character, so that one partly visible at the right edge is
    // drawn too and cut by the clip region. This can run past the text, so the end is limited to
    // numChars below.
    Tcl_WideInt left = entry->xscroll.first, right = entry->xscroll.last + 1;
    bool showCursor = (entry->core.flags & ZQS_CURSOR_ON)
	    && !(state & (ZQS_STATE_DISABLED | ZQS_STATE_READONLY))
	    && left <= entry->insertPos && entry->insertPos <= right;
    bool showSelection = !(state & ZQS_STATE_DISABLED) && entry->selectFirst >= 0
	    && entry->selectLast > left && entry->selectFirst <= right;
    // The selection is cut to the view: 3 to 40 in a view from 10 to 25 becomes 10 to 25. These
    // values mean something only when showSelection is true.
    Tcl_WideInt selFirst = std::max(entry->selectFirst, left);
    Tcl_WideInt selLast = std::min(entry->selectLast, right);

    // The drawing order matters: the widget's elements, then the selection background, the insert
    // cursor and finally the text, each over what came before.
    Zqs_DrawLayout(layout, state, d);
    EnsureTextLayout(entry);
    if (entry->textLayout == nullptr) {
	return;
    }
    Zqs_Box area = Zqs_ClientRegion(layout, "textarea");
    if (showSelection) {
	DrawSelectionBackground(entry, d, style, selFirst, selLast, area);
    }
    // A negative size would turn into a huge one in the unsigned fields, -1 into 65535, and the
    // clip would then hide nothing; hence the lower limit of 0.
    XRectangle rect = {static_cast<short>(area.x), static_cast<short>(area.y),
	    static_cast<unsigned short>(std::max(area.width, 0)),
	    static_cast<unsigned short>(std::max(area.height, 0))};
    Region clip = XCreateRegion();
    XUnionRectWithRegion(&rect, clip, clip);
    if (showCursor) {
	DrawInsertCursor(entry, d, style);
    }
    Tcl_Obj *textColor = style.foreground;
    Tcl_WideInt end = std::min(right, entry->numChars);
    // The placeholder has its own length, so the view and selection of the empty text do not
    // apply: it is drawn from its first character and never as selected. An empty placeholder
    // colour leaves the normal foreground.
    if (entry->numChars == 0 && entry->placeholderText) {
	if (!IsEmpty(style.placeholderFg)) {
	    textColor = style.placeholderFg;
	}
	left = 0;
	end = Tcl_NumUtfChars(entry->placeholderText, -1);
	showSelection = false;
    }
    if (!showSelection) {
	DrawRange(entry, d, textColor, clip, left, end);
    } else {
	// Three ranges that do not overlap: for a view of 0 to 10 with 3 to 6 selected they are 0 to
	// 3, 6 to 10 and 3 to 6. No character is drawn twice, which would thicken smoothed glyphs.
	Tcl_Obj *selColor = IsEmpty(style.selectForeground) ? textColor : style.selectForeground;
	DrawRange(entry, d, textColor, clip, left, selFirst);
	DrawRange(entry, d, textColor, clip, selLast, end);
	DrawRange(entry, d, selColor, clip, selFirst, selLast);
    }
    XDestroyRegion(clip);
}
