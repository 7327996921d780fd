/*
 * layout.cc --
 *
 *	Layout instances: nodes bound to element classes for one widget,
 *	measured and placed like a packer (each node takes a parcel from one
 *	side of the cavity its earlier siblings left), drawn through the draw
 *	cache, hit-tested and found by name. Sibling lists are walked without
 *	recursion; only nesting recurses.
 */

#include "layout.h"
#include "draw_cache.h"
#include "element.h"
#include "package.h"
#include "theme.h"
#include "resource_cache.h"
#include "errors.h"
#include "../core/int_limits.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

namespace {

struct Size {
    int width, height;
};

/* Whether no theme up the chain has settings or registrations waiting (they may register elements). */
bool ChainSettled(const Zqs_Theme *theme)
{
    for (; theme; theme = theme->parent) {
	if (theme->pendingSettings || theme->pendingFill) {
	    return false;
	}
    }
    return true;
}

/*
 * The class drawing the node's element in the theme: the one found last
 * for the same theme while no element was registered since, otherwise
 * looked up (and kept when the lookup registered none itself).
 */
Zqs_ElementClass *NodeClass(Zqs_Theme *theme, ZqsTemplateNode *tmpl)
{
    unsigned long generation = theme->package->elementGeneration;
    if (tmpl->foundTheme == theme && tmpl->foundGeneration == generation
	    && ChainSettled(theme)) {
	return tmpl->foundClass;
    }
    Zqs_ElementClass *eclass = Zqs_GetElement(theme, tmpl->name);
    if (theme->package->elementGeneration == generation) {
	tmpl->foundTheme = theme;
	tmpl->foundGeneration = generation;
	tmpl->foundClass = eclass;
    }
    return eclass;
}

/* The number of nodes of a template list with everything nested in it. */
size_t CountNodes(const ZqsTemplateNode *tmpl)
{
    size_t count = 0;
    for (; tmpl; tmpl = tmpl->next) {
	count += 1 + CountNodes(tmpl->child);
    }
    return count;
}

/*
 * Makes the node one of the element class, as new but for its element
 * cache, which it keeps when the class stays (the element checks what it
 * kept against each call's values).
 */
void ResetNode(Zqs_LayoutNode *node, Zqs_ElementClass *eclass)
{
    ZqsNodeCache *cache = node->elementCache;
    if (cache && node->eclass != eclass) {
	cache->free(cache);
	cache = nullptr;
    }
    Zqs_FreeDrawCache(node->drawCache);
    static_assert(std::is_trivially_copyable_v<Zqs_LayoutNode>, "a node is reset by clearing it");
    std::memset(static_cast<void *>(node), 0, sizeof *node);
    node->eclass = eclass;
    node->elementCache = cache;
}

/*
 * Builds the template list in the array from *next on, each node followed
 * by those nested in it; returns the list's first node.
 */
Zqs_LayoutNode *BuildNodes(Zqs_Theme *theme, ZqsTemplateNode *tmpl, Zqs_LayoutNode *&next)
{
    Zqs_LayoutNode *first = nullptr, *last = nullptr;
    for (; tmpl; tmpl = tmpl->next) {
	Zqs_LayoutNode *node = next++;
	ResetNode(node, NodeClass(theme, tmpl));
	node->flags = tmpl->flags;
	node->child = BuildNodes(theme, tmpl->child, next);
	node->prev = last;
	(last ? last->next : first) = node;
	last = node;
    }
    return first;
}

/* Builds the template's nodes in the array, after a background node when one is given. */
void FillNodes(Zqs_Theme *theme, ZqsTemplateNode *tmpl, Zqs_ElementClass *background,
	Zqs_LayoutNode *nodes)
{
    Zqs_LayoutNode *next = nodes;
    if (background == nullptr) {
	BuildNodes(theme, tmpl, next);
	return;
    }
    Zqs_LayoutNode *root = next++;
    ResetNode(root, background);
    root->flags = ZQS_STICKY_NESW;
    root->next = BuildNodes(theme, tmpl, next);
    root->next->prev = root;
}

/*
 * A layout of the template's "count" nodes (allocated together), after a
 * background node when one is given.
 */
Zqs_Layout *NewLayout(Zqs_Theme *theme, Zqs_Style *style, ZqsTemplateNode *tmpl,
	size_t count, Zqs_ElementClass *background, void *record, Zq_OptionTable *table,
	Zq_Window *win)
{
    count += background ? 1 : 0;
    auto *nodes = new Zqs_LayoutNode[count]{};
    FillNodes(theme, tmpl, background, nodes);
    return new Zqs_Layout{style, record, table, win, nodes, count, {}};
}

/* Moves the element caches of nodes at the same places with the same classes. */
void TakeListCaches(Zqs_LayoutNode *node, Zqs_LayoutNode *old)
{
    for (; node && old; node = node->next, old = old->next) {
	if (node->eclass == old->eclass && node->elementCache == nullptr) {
	    node->elementCache = old->elementCache;
	    old->elementCache = nullptr;
	}
	TakeListCaches(node->child, old->child);
    }
}

/*
 * What the style's layout in the theme is made from: the template (null
 * when there is none), its number of nodes and the background element;
 * those found last for the style (whose name they were found for in this
 * theme) while no layout or element was registered since, otherwise looked
 * up and kept. (Waiting theme settings that a lookup would run count too:
 * running them registers the theme's layouts and elements.)
 */
const Zqs_Style::FoundLayout &FindTemplate(Zqs_Theme *theme, Zqs_Style *style)
{
    Zqs_StylePackage *package = theme->package;
    Zqs_Style::FoundLayout &found = style->foundLayout;
    if (found.tmpl && found.layoutGeneration == package->layoutGeneration
	    && found.elementGeneration == package->elementGeneration) {
	return found;
    }
    /* Kept with the counts from before: what the lookup registered itself (running waiting
     * theme settings) makes the next call look again. */
    unsigned long layouts = package->layoutGeneration, elements = package->elementGeneration;
    ZqsTemplateNode *tmpl = Zqs_FindLayoutTemplate(theme, style->name);
    Zqs_ElementClass *background = Zqs_GetElement(theme, "background");
    found = {tmpl, CountNodes(tmpl), background, layouts, elements};
    return found;
}

} // namespace

/* The stamp of node sizes measured now in the state. */
ZqsSizeStamp ZqsCurrentSizeStamp(const Zqs_Layout *layout, Zqs_State state)
{
    ZqsSizeStamp stamp;
    stamp.valid = true;
    stamp.state = state;
    Zqs_StylePackage *package = layout->style->package;
    stamp.styleGeneration = package->styleGeneration;
    stamp.resourceGeneration = ZqsResourceGeneration(package->cache);
    Screen *screen = Zq_Screen(layout->win);
    stamp.screenWidthMM = WidthMMOfScreen(screen);
    stamp.screenHeightMM = HeightMMOfScreen(screen);
    return stamp;
}

namespace {

void ElementSize(Zqs_Layout *layout, Zqs_LayoutNode *node, Zqs_State state, int *w, int *h,
	Zqs_Padding *padding)
{
    ZqsNodeElementSize(node->eclass, layout->style, layout->record, layout->optionTable,
	    layout->win, state, w, h, padding, &node->elementCache);
}

Size ListSize(Zqs_Layout *layout, Zqs_LayoutNode *first, Zqs_State state);

/*
 * A node's requested size: its element (state | node state) around its
 * children (state). The size and padding are also kept in the node.
 */
Size NodeSize(Zqs_Layout *layout, Zqs_LayoutNode *node, Zqs_State state, Zqs_Padding *padding)
{
    int ew = 0, eh = 0;
    ElementSize(layout, node, state | node->state, &ew, &eh, padding);
    Size children = ListSize(layout, node->child, state);
    Size size{
	    std::max(ZqClampToInt(int64_t{padding->left} + padding->right + children.width), ew),
	    std::max(ZqClampToInt(int64_t{padding->top} + padding->bottom + children.height), eh)};
    node->reqWidth = size.width;
    node->reqHeight = size.height;
    node->reqPadding = *padding;
    return size;
}

/* Side-flagged nodes add their extent to the rest of the list; others overlap it. */
Size ListSize(Zqs_Layout *layout, Zqs_LayoutNode *first, Zqs_State state)
{
    Zqs_LayoutNode *last = first;
    while (last && last->next) {
	last = last->next;
    }
    Size rest{0, 0};
    for (Zqs_LayoutNode *node = last; node; node = node == first ? nullptr : node->prev) {
	Zqs_Padding padding;
	Size own = NodeSize(layout, node, state, &padding);
	unsigned int flags = node->flags;
	rest.width = flags & (ZQS_SIDE_LEFT | ZQS_SIDE_RIGHT)
		? ZqClampToInt(int64_t{own.width} + rest.width)
		: std::max(own.width, rest.width);
	rest.height = flags & (ZQS_SIDE_TOP | ZQS_SIDE_BOTTOM)
		? ZqClampToInt(int64_t{own.height} + rest.height)
		: std::max(own.height, rest.height);
    }
    return rest;
}

/* The parcel a node takes from the cavity by its flags. */
Zqs_Box ChooseParcel(Zqs_Box *cavity, unsigned int flags, Size size)
{
    if (flags & ZQS_NODE_EXPAND) {
	return *cavity;
    }
    if (flags & ZQS_SIDE_TOP) {
	return Zqs_PackBox(cavity, size.width, size.height, ZQS_PACK_TOP);
    }
    if (flags & ZQS_SIDE_LEFT) {
	return Zqs_PackBox(cavity, size.width, size.height, ZQS_PACK_LEFT);
    }
    if (flags & ZQS_SIDE_BOTTOM) {
	return Zqs_PackBox(cavity, size.width, size.height, ZQS_PACK_BOTTOM);
    }
    if (flags & ZQS_SIDE_RIGHT) {
	return Zqs_PackBox(cavity, size.width, size.height, ZQS_PACK_RIGHT);
    }
    return *cavity;
}

/* Gives every node of a list just measured its parcel, from the size and padding it keeps. */
void PlaceMeasured(Zqs_LayoutNode *node, Zqs_Box cavity)
{
    for (; node; node = node->next) {
	Size size{node->reqWidth, node->reqHeight};
	Zqs_Box parcel = ChooseParcel(&cavity, node->flags, size);
	node->parcel = Zqs_StickBox(parcel, size.width, size.height, node->flags & ZQS_STICKY_NESW);
	if (node->child) {
	    PlaceMeasured(node->child, Zqs_PadBox(node->parcel, node->reqPadding));
	}
    }
}

/*
 * Measures the list with everything nested in it, then places it: every
 * element is asked for its size once, not once per level above it
 * (children are measured in the same state as their parents' lists).
 */
void PlaceList(Zqs_Layout *layout, Zqs_LayoutNode *node, Zqs_State state, Zqs_Box cavity)
{
    layout->sized.valid = false;
    ListSize(layout, node, state);
    PlaceMeasured(node, cavity);
}

void DrawList(Zqs_DrawContext *context, Zqs_LayoutNode *node, Zqs_State state)
{
    for (; node; node = node->next) {
	Zqs_State childState = node->flags & ZQS_NODE_UNIT ? state | node->state : state;
	bool childrenFirst = (node->flags & ZQS_NODE_BORDER) != 0;
	if (childrenFirst) {
	    DrawList(context, node->child, childState);
	}
	Zqs_DrawCachedElement(context, node->eclass, &node->drawCache, &node->elementCache,
		node->parcel,
		state | node->state);
	if (!childrenFirst) {
	    DrawList(context, node->child, childState);
	}
    }
}

Zqs_LayoutNode *IdentifyList(Zqs_LayoutNode *node, int x, int y)
{
    Zqs_LayoutNode *found = nullptr;
    for (; node; node = node->next) {
	if (!Zqs_BoxContains(node->parcel, x, y)) {
	    continue;
	}
	found = node;
	if (node->child && !(node->flags & ZQS_NODE_UNIT)) {
	    if (Zqs_LayoutNode *deeper = IdentifyList(node->child, x, y)) {
		found = deeper;
	    }
	}
    }
    return found;
}

/* A node matches when its class name after the last dot equals the name. */
bool NodeNameMatches(const Zqs_LayoutNode *node, const char *name)
{
    if (node->eclass == nullptr) {
	return false;
    }
    const char *className = node->eclass->name;
    const char *dot = std::strrchr(className, '.');
    return std::strcmp(dot ? dot + 1 : className, name) == 0;
}

Zqs_LayoutNode *FindInList(Zqs_LayoutNode *node, const char *name)
{
    for (; node; node = node->next) {
	if (NodeNameMatches(node, name)) {
	    return node;
	}
	if (Zqs_LayoutNode *inChildren = FindInList(node->child, name)) {
	    return inChildren;
	}
    }
    return nullptr;
}

Zqs_Padding PaddingInStateZero(Zqs_Layout *layout, Zqs_LayoutNode *node)
{
    int w = 0, h = 0;
    Zqs_Padding padding;
    ElementSize(layout, node, 0, &w, &h, &padding);
    return padding;
}

} // namespace

extern "C" {

Zqs_Layout *Zqs_CreateLayout(Tcl_Interp *interp, Zqs_Theme *theme, const char *styleName,
	void *record, Zq_OptionTable *table, Zq_Window *win)
{
    Zqs_Style *style = Zqs_GetStyle(theme, styleName);
    const Zqs_Style::FoundLayout &found = FindTemplate(theme, style);
    if (found.tmpl == nullptr) {
	ZqSetError(interp, {"ZQS", "LOOKUP", "LAYOUT", styleName}, "Layout %s not found",
		styleName);
	return nullptr;
    }
    return NewLayout(theme, style, found.tmpl, found.nodeCount, found.background, record, table,
	    win);
}

Zqs_Layout *Zqs_CreateSublayout(Tcl_Interp *interp, Zqs_Theme *theme, Zqs_Layout *parent,
	const char *suffix, Zq_OptionTable *table)
{
    std::string styleName = std::string(parent->style->name) + suffix;
    Zqs_Style *style = Zqs_GetStyle(theme, styleName.c_str());
    ZqsTemplateNode *tmpl = Zqs_FindLayoutTemplate(theme, styleName.c_str());
    if (tmpl == nullptr) {
	ZqSetError(interp, {"ZQS", "LOOKUP", "LAYOUT", styleName.c_str()}, "Layout %s not found",
		styleName.c_str());
	return nullptr;
    }
    return NewLayout(theme, style, tmpl, CountNodes(tmpl), nullptr, nullptr, table, parent->win);
}

void Zqs_RebindSublayout(Zqs_Layout *layout, void *record)
{
    layout->record = record;
}

void Zqs_FreeLayout(Zqs_Layout *layout)
{
    if (layout == nullptr) {
	return;
    }
    for (size_t i = 0; i < layout->nodeCount; i++) {
	Zqs_LayoutNode &node = layout->root[i];
	Zqs_FreeDrawCache(node.drawCache);
	if (node.elementCache) {
	    node.elementCache->free(node.elementCache);
	}
    }
    delete[] layout->root;
    delete layout;
}

Zqs_Style *Zqs_LayoutStyle(Zqs_Layout *layout)
{
    return layout->style;
}

Tcl_Obj *Zqs_QueryOption(Zqs_Layout *layout, const char *optionName, Zqs_State state)
{
    return Zqs_QueryStyle(layout->style, layout->record, layout->optionTable, optionName, state);
}

void Zqs_LayoutSize(Zqs_Layout *layout, Zqs_State state, int *widthPtr, int *heightPtr)
{
    Size size = ListSize(layout, layout->root, state);
    layout->sized = ZqsCurrentSizeStamp(layout, state);
    *widthPtr = size.width;
    *heightPtr = size.height;
}

void Zqs_PlaceLayout(Zqs_Layout *layout, Zqs_State state, Zqs_Box b)
{
    PlaceList(layout, layout->root, state, b);
}

/*
 * Places the layout from the node sizes Zqs_LayoutSize kept when nothing
 * they depend on changed since (the caller forgets them when the widget's
 * options change); measures anew otherwise.
 */
void Zqs_PlaceSizedLayout(Zqs_Layout *layout, Zqs_State state, Zqs_Box b)
{
    if (layout->sized.valid && layout->sized == ZqsCurrentSizeStamp(layout, state)) {
	PlaceMeasured(layout->root, b);
    } else {
	PlaceList(layout, layout->root, state, b);
    }
}

void Zqs_ForgetLayoutSizes(Zqs_Layout *layout)
{
    layout->sized.valid = false;
}

/* Draws every node in one pass, so cached elements see what was drawn below them. */
void Zqs_DrawLayout(Zqs_Layout *layout, Zqs_State state, Drawable d)
{
    Zqs_DrawContext *context = Zqs_CreateDrawContext(layout->style, layout->record,
	    layout->optionTable, layout->win, d);
    DrawList(context, layout->root, state);
    Zqs_FreeDrawContext(context);
}

Zqs_LayoutNode *Zqs_IdentifyNode(Zqs_Layout *layout, int x, int y)
{
    return IdentifyList(layout->root, x, y);
}

Zqs_LayoutNode *Zqs_FindNode(Zqs_Layout *layout, const char *name)
{
    return FindInList(layout->root, name);
}

void Zqs_LayoutNodeReqSize(Zqs_Layout *layout, Zqs_LayoutNode *node, int *widthPtr,
	int *heightPtr)
{
    Zqs_Padding padding;
    layout->sized.valid = false;
    Size size = NodeSize(layout, node, 0, &padding);
    *widthPtr = size.width;
    *heightPtr = size.height;
}

void Zqs_PlaceLayoutNode(Zqs_Layout *layout, Zqs_LayoutNode *node, Zqs_Box b)
{
    node->parcel = b;
    if (node->child) {
	PlaceList(layout, node->child, 0, Zqs_PadBox(b, PaddingInStateZero(layout, node)));
    }
}

Zqs_Box Zqs_ClientRegion(Zqs_Layout *layout, const char *name)
{
    Zqs_LayoutNode *node = Zqs_FindNode(layout, name);
    if (node == nullptr) {
	return Zqs_MakeBox(0, 0, Zq_Width(layout->win), Zq_Height(layout->win));
    }
    return Zqs_PadBox(node->parcel, PaddingInStateZero(layout, node));
}

const char *Zqs_LayoutNodeName(Zqs_LayoutNode *node)
{
    return node->eclass ? node->eclass->name : "";
}

Zqs_Box Zqs_LayoutNodeParcel(Zqs_LayoutNode *node)
{
    return node->parcel;
}

Zqs_Padding Zqs_LayoutNodeInternalPadding(Zqs_Layout *layout, Zqs_LayoutNode *node)
{
    return PaddingInStateZero(layout, node);
}

Zqs_Box Zqs_LayoutNodeInternalParcel(Zqs_Layout *layout, Zqs_LayoutNode *node)
{
    return Zqs_PadBox(node->parcel, PaddingInStateZero(layout, node));
}

/* Replaces the node's flags with the side and sticky bits of the anchor. */
void Zqs_AnchorLayoutNode(Zqs_LayoutNode *node, Zq_Anchor anchor)
{
    static const unsigned int anchorFlags[] = {
	    ZQS_SIDE_TOP,		   /* n */
	    ZQS_SIDE_RIGHT | ZQS_STICKY_N, /* ne */
	    ZQS_SIDE_RIGHT,		   /* e */
	    ZQS_SIDE_RIGHT | ZQS_STICKY_S, /* se */
	    ZQS_SIDE_BOTTOM,		   /* s */
	    ZQS_SIDE_LEFT | ZQS_STICKY_S,  /* sw */
	    ZQS_SIDE_LEFT,		   /* w */
	    ZQS_SIDE_LEFT | ZQS_STICKY_N,  /* nw */
	    0,				   /* center */
    };
    bool known = anchor >= ZQ_ANCHOR_N && anchor <= ZQ_ANCHOR_CENTER;
    node->flags = known ? anchorFlags[anchor] : ZQS_SIDE_LEFT;
}

void Zqs_ChangeElementState(Zqs_LayoutNode *node, unsigned int set, unsigned int clear)
{
    node->state = (node->state | set) & ~clear;
}

} // extern "C"

void ZqsTakeNodeCaches(Zqs_Layout *layout, Zqs_Layout *old)
{
    TakeListCaches(layout->root, old->root);
}

bool ZqsRebuildLayout(Zqs_Layout *layout, Zqs_Theme *theme, const char *styleName)
{
    Zqs_Style *style = Zqs_GetStyle(theme, styleName);
    const Zqs_Style::FoundLayout &found = FindTemplate(theme, style);
    size_t needed = found.nodeCount + (found.background ? 1 : 0);
    if (found.tmpl == nullptr || needed != layout->nodeCount) {
	return false;
    }
    layout->style = style;
    layout->sized.valid = false;
    FillNodes(theme, found.tmpl, found.background, layout->root);
    return true;
}
