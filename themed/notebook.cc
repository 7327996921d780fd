/*
 * notebook.cc --
 *
 *	The themed notebook's geometry and drawing: the style values it reads,
 *	tab states, the tab row and the client area, selection of tabs, and the
 *	content-manager procedures that size and place the current tab's window.
 */

#include "notebook.h"
#include "layout.h"
#include "box.h"
#include "../core/window.h"

#include <algorithm>
#include <cmath>

namespace {

/* Largest extent the notebook computes with, so sums of script values never overflow. */
constexpr long long kMaxExtent = 1 << 20;

int ClampExtent(long long value)
{
    return static_cast<int>(std::clamp(value, -kMaxExtent, kMaxExtent));
}

/* Side and sticky bits of a -tabposition or -tabplacement word; false when it does not parse. */
bool ParseAnchorFlags(Tcl_Obj *value, unsigned int *flagsPtr)
{
    const char *p = value ? Tcl_GetString(value) : "";
    unsigned int flags = 0;
    switch (*p) {
    case 'e': flags = ZQS_SIDE_RIGHT; break;
    case 'n': flags = ZQS_SIDE_TOP; break;
    case 's': flags = ZQS_SIDE_BOTTOM; break;
    case 'w': flags = ZQS_SIDE_LEFT; break;
    default: return false;
    }
    for (p++; *p; p++) {
	switch (*p) {
	case 'e': flags |= ZQS_STICKY_E; break;
	case 'n': flags |= ZQS_STICKY_N; break;
	case 's': flags |= ZQS_STICKY_S; break;
	case 'w': flags |= ZQS_STICKY_W; break;
	default: return false;
	}
    }
    *flagsPtr = flags;
    return true;
}

/* The default tab placement for a tab row on the side of the position flags. */
unsigned int DefaultPlacement(unsigned int position)
{
    if (position & ZQS_SIDE_LEFT) {
	return ZQS_SIDE_TOP | ZQS_STICKY_E;
    }
    if (position & ZQS_SIDE_RIGHT) {
	return ZQS_SIDE_TOP | ZQS_STICKY_W;
    }
    if (position & ZQS_SIDE_BOTTOM) {
	return ZQS_SIDE_LEFT | ZQS_STICKY_N;
    }
    return ZQS_SIDE_LEFT | ZQS_STICKY_S;
}

/* The parcel a layout node with these side and sticky flags gets from the cavity. */
Zqs_Box PlaceByFlags(Zqs_Box *cavity, int width, int height, unsigned int flags)
{
    Zqs_Box parcel = *cavity;
    if (flags & ZQS_SIDE_TOP) {
	parcel = Zqs_PackBox(cavity, width, height, ZQS_PACK_TOP);
    } else if (flags & ZQS_SIDE_LEFT) {
	parcel = Zqs_PackBox(cavity, width, height, ZQS_PACK_LEFT);
    } else if (flags & ZQS_SIDE_BOTTOM) {
	parcel = Zqs_PackBox(cavity, width, height, ZQS_PACK_BOTTOM);
    } else if (flags & ZQS_SIDE_RIGHT) {
	parcel = Zqs_PackBox(cavity, width, height, ZQS_PACK_RIGHT);
    }
    return Zqs_StickBox(parcel, width, height, flags & ZQS_STICKY_NESW);
}

/*
 * -tabmargins and a tab's -expand are written as for a tab row above the
 * client area: left and right along the row, top away from the client and
 * bottom toward it. Turns such a padding to the side the row is on, so that
 * one setting joins the tabs to the client area on every side.
 */
Zqs_Padding TurnToRowSide(Zqs_Padding p, unsigned int position)
{
    if (position & ZQS_SIDE_BOTTOM) {
	return Zqs_MakePadding(p.left, p.bottom, p.right, p.top);
    }
    if (position & ZQS_SIDE_LEFT) {
	return Zqs_MakePadding(p.top, p.left, p.bottom, p.right);
    }
    if (position & ZQS_SIDE_RIGHT) {
	return Zqs_MakePadding(p.bottom, p.left, p.top, p.right);
    }
    return p;
}

Tcl_Obj *QueryStyle(ZqsNotebook *nb, const char *option)
{
    return nb->core.layout ? Zqs_QueryOption(nb->core.layout, option, 0) : nullptr;
}

Zqs_Padding ReadPadding(ZqsNotebook *nb, const char *option)
{
    Zqs_Padding padding = Zqs_UniformPadding(0);
    if (Tcl_Obj *value = QueryStyle(nb, option)) {
	Zqs_GetPaddingFromObj(nullptr, nb->core.win, value, &padding);
    }
    return padding;
}

/* The natural size of every tab, and of the row they make along the orientation. */
void TabrowSize(ZqsNotebook *nb, int orient, int minTabWidth, int *widthPtr, int *heightPtr)
{
    long long rowWidth = 0, rowHeight = 0;
    Tcl_Size count = Zqs_NumberContent(nb->mgr);
    for (Tcl_Size i = 0; i < count; i++) {
	ZqsTab *tab = ZqsNotebookTab(nb, i);
	int width = 0, height = 0;
	if (nb->tabLayout) {
	    Zqs_RebindSublayout(nb->tabLayout, tab);
	    Zqs_LayoutSize(nb->tabLayout, ZqsNotebookTabState(nb, i), &width, &height);
	}
	tab->width = std::max(width, minTabWidth);
	tab->height = height;
	bool shown = tab->state != ZQS_TAB_HIDDEN;
	if (orient == ZQS_ORIENT_VERTICAL) {
	    rowWidth = std::max<long long>(rowWidth, tab->width);
	    rowHeight += shown ? tab->height : 0;
	} else {
	    rowWidth += shown ? tab->width : 0;
	    rowHeight = std::max<long long>(rowHeight, tab->height);
	}
    }
    *widthPtr = ClampExtent(rowWidth);
    *heightPtr = ClampExtent(rowHeight);
}

/*
 * Widens or narrows every tab in proportion so that the natural row fills
 * the row box, carrying the fractions from tab to tab. A natural row of no
 * width (every tab hidden) has nothing to stretch.
 */
void StretchTabs(ZqsNotebook *nb, int naturalWidth, int rowWidth)
{
    if (naturalWidth <= 0) {
	return;
    }
    double scale = static_cast<double>(rowWidth - naturalWidth) / naturalWidth;
    double carry = 0.0;
    Tcl_Size count = Zqs_NumberContent(nb->mgr);
    for (Tcl_Size i = 0; i < count; i++) {
	ZqsTab *tab = ZqsNotebookTab(nb, i);
	carry += tab->width * scale;
	double whole = std::trunc(carry);
	tab->width = ClampExtent(tab->width + static_cast<long long>(whole));
	carry -= whole;
    }
}

/* The box of the current tab's window: the client area less its padding, stuck by -sticky. */
void PlaceCurrentWindow(ZqsNotebook *nb)
{
    Tcl_WideInt index = nb->currentIndex;
    if (index < 0 || index >= Zqs_NumberContent(nb->mgr)) {
	return;
    }
    ZqsTab *tab = ZqsNotebookTab(nb, index);
    Zq_Window *content = Zqs_ContentWindow(nb->mgr, index);
    Zqs_Box box = Zqs_PadBox(nb->clientArea, tab->padding);
    box = Zqs_StickBox(box, Zq_ReqWidth(content), Zq_ReqHeight(content), tab->sticky);
    Zqs_PlaceContent(nb->mgr, index, box.x, box.y, box.width, box.height);
}

/* The nearest normal tab after the current one, else before it; -1 when none. */
Tcl_WideInt NearestNormalTab(ZqsNotebook *nb)
{
    Tcl_WideInt current = nb->currentIndex;
    Tcl_Size count = Zqs_NumberContent(nb->mgr);
    for (Tcl_WideInt i = current + 1; i < count; i++) {
	if (ZqsNotebookTab(nb, i)->state == ZQS_TAB_NORMAL) {
	    return i;
	}
    }
    for (Tcl_WideInt i = current - 1; i >= 0; i--) {
	if (ZqsNotebookTab(nb, i)->state == ZQS_TAB_NORMAL) {
	    return i;
	}
    }
    return -1;
}

/* Whether the notebook's window is on its way out, so that no new tab is chosen. */
bool BeingDestroyed(ZqsNotebook *nb)
{
    return (nb->core.flags & ZQS_WIDGET_DESTROYED) || nb->core.win == nullptr
	    || (nb->core.win->flags & ZQ_ALREADY_DEAD);
}

/* Draws one tab in its parcel for its state. */
void DrawTab(ZqsNotebook *nb, Tcl_Size index, Drawable d)
{
    ZqsTab *tab = ZqsNotebookTab(nb, index);
    if (tab->state == ZQS_TAB_HIDDEN) {
	return;
    }
    Zqs_State state = ZqsNotebookTabState(nb, index);
    Zqs_RebindSublayout(nb->tabLayout, tab);
    Zqs_PlaceLayout(nb->tabLayout, state, tab->parcel);
    Zqs_DrawLayout(nb->tabLayout, state, d);
}

/* Content-manager procedures. */
int ContentRequest(void *, Tcl_Size, int, int)
{
    return 1;
}

void PlaceContent(void *record)
{
    auto *nb = static_cast<ZqsNotebook *>(record);
    if (nb->currentIndex >= 0) {
	ZqsNotebookDoLayout(nb);
	PlaceCurrentWindow(nb);
    }
}

/*
 * A tab's window leaves: the selection moves to the nearest normal tab when
 * it was current, unless the notebook itself is going, which chooses no new
 * tab and announces nothing. Then the tab record is freed. The leaving
 * window is not unmapped here: the manager unmaps it once it has left the
 * list, so its bindings find the notebook without it and no script runs
 * while the tab is half removed.
 */
void ContentRemoved(void *record, Tcl_Size index)
{
    auto *nb = static_cast<ZqsNotebook *>(record);
    if (index == nb->currentIndex) {
	if (BeingDestroyed(nb)) {
	    nb->currentIndex = -1;
	} else {
	    nb->currentIndex = NearestNormalTab(nb);
	    Zq_SendVirtualEvent(nb->core.win, "NotebookTabChanged", nullptr);
	    Zqs_ManagerLayoutChanged(nb->mgr);
	}
    }
    if (index < nb->currentIndex) {
	nb->currentIndex--;
    }
    /* The tab under the pointer stays the one drawn active; a leaving one is none. */
    if (index == nb->activeIndex) {
	nb->activeIndex = -1;
    } else if (index < nb->activeIndex) {
	nb->activeIndex--;
    }
    ZqsTab *tab = ZqsNotebookTab(nb, index);
    Zq_FreeConfigOptions(tab, nb->tabTable, Zqs_ContentWindow(nb->mgr, index));
    Tcl_Free(tab);
    Zqs_RedisplayWidget(&nb->core);
}

/*
 * A window became a tab at the index: the current and active indices move
 * with the tabs they name, before the old manager's bindings can read or
 * change them.
 */
void ContentInserted(void *record, Tcl_Size index)
{
    auto *nb = static_cast<ZqsNotebook *>(record);
    if (nb->currentIndex >= index) {
	nb->currentIndex++;
    }
    if (nb->activeIndex >= index) {
	nb->activeIndex++;
    }
}

} // namespace

const Zqs_ManagerSpec zqsNotebookManagerSpec = {
	{"notebook", ZqsManagerRequestProc, ZqsManagerLostContentProc},
	ZqsNotebookSize,
	PlaceContent,
	ContentRequest,
	ContentRemoved,
	ContentInserted,
};

ZqsTab *ZqsNotebookTab(ZqsNotebook *nb, Tcl_Size index)
{
    return static_cast<ZqsTab *>(Zqs_ContentData(nb->mgr, index));
}

/*
 * Reads the notebook's own style values, and keeps the tab position and
 * placement in the application record, where the tab states and the tab
 * elements of the themes read them. Every entry point that sizes, places,
 * draws or hit-tests tabs calls this first, so a notebook never works with
 * the values another notebook left there.
 */
void ZqsNotebookReadStyle(ZqsNotebook *nb, ZqsNotebookStyle *style)
{
    style->tabPosition = ZQS_SIDE_TOP | ZQS_STICKY_W;
    ParseAnchorFlags(QueryStyle(nb, "-tabposition"), &style->tabPosition);
    style->tabMargins = TurnToRowSide(ReadPadding(nb, "-tabmargins"), style->tabPosition);
    style->tabPlacement = DefaultPlacement(style->tabPosition);
    ParseAnchorFlags(QueryStyle(nb, "-tabplacement"), &style->tabPlacement);
    style->tabOrient = (style->tabPlacement & (ZQS_SIDE_LEFT | ZQS_SIDE_RIGHT))
	    ? ZQS_ORIENT_HORIZONTAL
	    : ZQS_ORIENT_VERTICAL;
    style->minTabWidth = 24;
    if (Tcl_Obj *value = QueryStyle(nb, "-mintabwidth")) {
	Zq_GetPixelsFromObj(nullptr, nb->core.win, value, &style->minTabWidth);
	style->minTabWidth = ClampExtent(style->minTabWidth);
    }
    style->padding = ReadPadding(nb, "-padding");
    if (nb->core.win && nb->core.win->mainPtr) {
	nb->core.win->mainPtr->themedTabPosition = static_cast<int>(style->tabPosition);
	nb->core.win->mainPtr->themedTabPlacement = static_cast<int>(style->tabPlacement);
    }
}

/* The state a tab is sized and drawn in; the caller has read the style. */
Zqs_State ZqsNotebookTabState(ZqsNotebook *nb, Tcl_Size index)
{
    Zqs_State state = nb->core.state;
    if (index == nb->currentIndex) {
	state |= ZQS_STATE_SELECTED;
    } else {
	state &= ~ZQS_STATE_FOCUS;
    }
    if (index == nb->activeIndex) {
	state |= ZQS_STATE_ACTIVE;
    }
    Zqs_State firstBit = ZQS_STATE_FIRST, lastBit = ZQS_STATE_LAST;
    if (nb->core.win && nb->core.win->mainPtr
	    && (nb->core.win->mainPtr->themedTabPlacement & (ZQS_SIDE_RIGHT | ZQS_SIDE_BOTTOM))) {
	std::swap(firstBit, lastBit);
    }
    Tcl_Size count = Zqs_NumberContent(nb->mgr);
    Tcl_Size first = 0, last = count - 1;
    while (first < count && ZqsNotebookTab(nb, first)->state == ZQS_TAB_HIDDEN) {
	first++;
    }
    while (last >= 0 && ZqsNotebookTab(nb, last)->state == ZQS_TAB_HIDDEN) {
	last--;
    }
    if (index == first) {
	state |= firstBit;
    }
    if (index == last) {
	state |= lastBit;
    }
    if (ZqsNotebookTab(nb, index)->state == ZQS_TAB_DISABLED) {
	state |= ZQS_STATE_DISABLED;
    }
    return state;
}

/* The first tab that is not hidden and whose parcel holds the point, or -1. */
Tcl_Size ZqsNotebookTabAt(ZqsNotebook *nb, int x, int y)
{
    Tcl_Size count = Zqs_NumberContent(nb->mgr);
    for (Tcl_Size i = 0; i < count; i++) {
	ZqsTab *tab = ZqsNotebookTab(nb, i);
	if (tab->state != ZQS_TAB_HIDDEN && Zqs_BoxContains(tab->parcel, x, y)) {
	    return i;
	}
    }
    return -1;
}

/* The size the notebook asks for: the largest content plus the tab row and paddings. */
int ZqsNotebookSize(void *record, int *widthPtr, int *heightPtr)
{
    auto *nb = static_cast<ZqsNotebook *>(record);
    Zqs_LayoutNode *clientNode = nb->core.layout ? Zqs_FindNode(nb->core.layout, "client") : nullptr;
    ZqsNotebookStyle style;
    ZqsNotebookReadStyle(nb, &style);

    long long clientWidth = 0, clientHeight = 0;
    Tcl_Size count = Zqs_NumberContent(nb->mgr);
    for (Tcl_Size i = 0; i < count; i++) {
	ZqsTab *tab = ZqsNotebookTab(nb, i);
	Zq_Window *content = Zqs_ContentWindow(nb->mgr, i);
	clientWidth = std::max<long long>(clientWidth,
		tab->padding.left + Zq_ReqWidth(content) + tab->padding.right);
	clientHeight = std::max<long long>(clientHeight,
		tab->padding.top + Zq_ReqHeight(content) + tab->padding.bottom);
    }
    int width = 0, height = 0;
    Zq_GetPixelsFromObj(nullptr, nb->core.win, nb->widthObj, &width);
    Zq_GetPixelsFromObj(nullptr, nb->core.win, nb->heightObj, &height);
    clientWidth = width > 0 ? width : clientWidth;
    clientHeight = height > 0 ? height : clientHeight;

    int rowWidth = 0, rowHeight = 0;
    TabrowSize(nb, style.tabOrient, style.minTabWidth, &rowWidth, &rowHeight);
    long long rowW = rowWidth + style.tabMargins.left + style.tabMargins.right;
    long long rowH = rowHeight + style.tabMargins.top + style.tabMargins.bottom;

    Zqs_Padding padding = style.padding;
    if (clientNode) {
	padding = Zqs_AddPadding(padding, Zqs_LayoutNodeInternalPadding(nb->core.layout, clientNode));
    }
    long long padW = padding.left + padding.right, padH = padding.top + padding.bottom;
    if (style.tabPosition & (ZQS_SIDE_TOP | ZQS_SIDE_BOTTOM)) {
	*widthPtr = ClampExtent(padW + std::max(clientWidth, rowW));
	*heightPtr = ClampExtent(padH + clientHeight + rowH);
    } else {
	*widthPtr = ClampExtent(padW + clientWidth + rowW);
	*heightPtr = ClampExtent(padH + std::max(clientHeight, rowH));
    }
    return 1;
}

/* Places the widget's layout, the tab row, each tab's parcel and the client area. */
void ZqsNotebookDoLayout(void *record)
{
    auto *nb = static_cast<ZqsNotebook *>(record);
    Zq_Window *win = nb->core.win;
    if (win == nullptr || nb->core.layout == nullptr) {
	return;
    }
    ZqsNotebookStyle style;
    ZqsNotebookReadStyle(nb, &style);
    Zqs_Box window = Zqs_MakeBox(0, 0, Zq_Width(win), Zq_Height(win));
    Zqs_Box cavity = Zqs_PadBox(window, style.padding);
    Tcl_WideInt current = nb->currentIndex;
    Zqs_PlaceLayout(nb->core.layout, nb->core.state, window);

    int rowWidth = 0, rowHeight = 0;
    TabrowSize(nb, style.tabOrient, style.minTabWidth, &rowWidth, &rowHeight);
    Zqs_Padding margins = style.tabMargins;
    Zqs_Box row = PlaceByFlags(&cavity, ClampExtent(rowWidth + margins.left + margins.right),
	    ClampExtent(rowHeight + margins.top + margins.bottom), style.tabPosition);
    row = Zqs_PadBox(row, margins);

    Tcl_Size count = Zqs_NumberContent(nb->mgr);
    if (count > 0) {
	StretchTabs(nb, rowWidth, row.width);
    }
    for (Tcl_Size i = 0; i < count; i++) {
	ZqsTab *tab = ZqsNotebookTab(nb, i);
	if (tab->state == ZQS_TAB_HIDDEN) {
	    continue;
	}
	Zqs_Padding expand = Zqs_UniformPadding(0);
	if (Tcl_Obj *value = nb->tabLayout
			? Zqs_QueryOption(nb->tabLayout, "-expand", ZqsNotebookTabState(nb, i))
			: nullptr) {
	    Zqs_GetPaddingFromObj(nullptr, win, value, &expand);
	}
	Zqs_Box parcel = PlaceByFlags(&row, tab->width, tab->height, style.tabPlacement);
	tab->parcel = Zqs_ExpandBox(parcel, TurnToRowSide(expand, style.tabPosition));
    }

    Zqs_Box client = cavity;
    if (Zqs_LayoutNode *node = Zqs_FindNode(nb->core.layout, "client")) {
	Zqs_PlaceLayoutNode(nb->core.layout, node, cavity);
	client = Zqs_LayoutNodeInternalParcel(nb->core.layout, node);
    }
    client.width = std::max(client.width, 1);
    client.height = std::max(client.height, 1);
    if (Zqs_BoxEqual(client, nb->clientArea)) {
	return;
    }
    nb->clientArea = client;
    if (current >= 0) {
	PlaceCurrentWindow(nb);
    }
}

/* Draws the layout, then every shown tab, the current one last so it covers its neighbours. */
void ZqsNotebookDisplay(void *record, Drawable d)
{
    auto *nb = static_cast<ZqsNotebook *>(record);
    if (nb->core.layout == nullptr) {
	return;
    }
    ZqsNotebookStyle style;
    ZqsNotebookReadStyle(nb, &style);
    Zqs_DrawLayout(nb->core.layout, nb->core.state, d);
    if (nb->tabLayout == nullptr) {
	return;
    }
    Tcl_Size count = Zqs_NumberContent(nb->mgr);
    for (Tcl_Size i = 0; i < count; i++) {
	if (i != nb->currentIndex) {
	    DrawTab(nb, i, d);
	}
    }
    if (nb->currentIndex >= 0 && nb->currentIndex < count) {
	DrawTab(nb, nb->currentIndex, d);
    }
}

/* Makes a tab current and shows its window; a disabled or current tab stays as it is. */
void ZqsNotebookSelectTab(ZqsNotebook *nb, Tcl_Size index)
{
    ZqsNotebookStyle style;
    ZqsNotebookReadStyle(nb, &style);
    if (index == nb->currentIndex || (ZqsNotebookTabState(nb, index) & ZQS_STATE_DISABLED)) {
	return;
    }
    ZqsTab *tab = ZqsNotebookTab(nb, index);
    if (tab->state == ZQS_TAB_HIDDEN) {
	tab->state = ZQS_TAB_NORMAL;
    }
    /* Unmapping and placing run bindings, which may destroy the notebook or move its tabs. */
    Zq_Window *content = Zqs_ContentWindow(nb->mgr, index);
    if (nb->currentIndex >= 0) {
	Zqs_UnmapContent(nb->mgr, nb->currentIndex);
	if (BeingDestroyed(nb)) {
	    return;
	}
	index = Zqs_ContentIndex(nb->mgr, content);
	if (index < 0) {
	    Zqs_ManagerLayoutChanged(nb->mgr);
	    return;
	}
    }
    nb->currentIndex = index;
    PlaceCurrentWindow(nb);
    if (BeingDestroyed(nb)) {
	return;
    }
    Zqs_RedisplayWidget(&nb->core);
    Zq_SendVirtualEvent(nb->core.win, "NotebookTabChanged", nullptr);
}

/* Moves the selection to the nearest normal tab after the current one, else before it. */
void ZqsNotebookSelectNearestTab(ZqsNotebook *nb)
{
    Tcl_WideInt current = nb->currentIndex;
    Tcl_WideInt found = NearestNormalTab(nb);
    if (current >= 0) {
	Zq_Window *foundWindow = found >= 0 ? Zqs_ContentWindow(nb->mgr, found) : nullptr;
	Zqs_UnmapContent(nb->mgr, current);
	/* The unmapped window's bindings may destroy the notebook or move its tabs. */
	if (BeingDestroyed(nb)) {
	    return;
	}
	found = foundWindow ? Zqs_ContentIndex(nb->mgr, foundWindow) : -1;
    }
    if (found != current) {
	Zq_SendVirtualEvent(nb->core.win, "NotebookTabChanged", nullptr);
    }
    nb->currentIndex = found;
    Zqs_ManagerLayoutChanged(nb->mgr);
    Zqs_RedisplayWidget(&nb->core);
}

/* Follows the pointer over the tabs for the active state. */
void ZqsNotebookEventHandler(void *clientData, XEvent *eventPtr)
{
    auto *nb = static_cast<ZqsNotebook *>(clientData);
    Tcl_WideInt index;
    switch (eventPtr->type) {
    case MotionNotify:
	index = ZqsNotebookTabAt(nb, eventPtr->xmotion.x, eventPtr->xmotion.y);
	break;
    case LeaveNotify:
	index = -1;
	break;
    case DestroyNotify:
	Zq_DeleteEventHandler(nb->core.win, StructureNotifyMask | PointerMotionMask | LeaveWindowMask, ZqsNotebookEventHandler, nb);
	return;
    default:
	return;
    }
    if (index != nb->activeIndex) {
	nb->activeIndex = index;
	Zqs_RedisplayWidget(&nb->core);
    }
}
