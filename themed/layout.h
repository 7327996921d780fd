/*
 * layout.h --
 *
 *	Layouts: templates (trees of element names with placement flags, from
 *	compiled rows or the list form of `style layout`) and instances built
 *	from them for one widget, which are sized, placed, drawn and hit-tested
 *	like a packer.
 */

#ifndef ZQS_LAYOUT_H
#define ZQS_LAYOUT_H

#include "zqs.h"

struct Zqs_DrawCache;
struct ZqsNodeCache;

/* A node of a layout template. */
struct ZqsTemplateNode {
    char *name;
    unsigned int flags;
    ZqsTemplateNode *next;
    ZqsTemplateNode *child;
    /* The class the name found in a theme, as of the package's count of
     * element registrations then (layouts are rebuilt on every theme change). */
    Zqs_Theme *foundTheme;
    unsigned long foundGeneration;
    Zqs_ElementClass *foundClass;
};

/* A node of a layout instance. */
struct Zqs_LayoutNode {
    unsigned int flags;
    Zqs_ElementClass *eclass;
    Zqs_State state; /* the node's own bits */
    Zqs_Box parcel;
    Zqs_LayoutNode *next;
    Zqs_LayoutNode *prev; /* the previous sibling, for measuring a list from its end */
    Zqs_LayoutNode *child;
    Zqs_DrawCache *drawCache;	/* null until first drawn through the cache */
    ZqsNodeCache *elementCache; /* what the element keeps for this node, or null */
    /* The node's size and its element's padding as last measured: placing
     * a list measures it once, then places every node from these. */
    int reqWidth, reqHeight;
    Zqs_Padding reqPadding;
};

/* What the node sizes Zqs_LayoutSize kept depend on besides the widget's options. */
struct ZqsSizeStamp {
    bool valid = false; /* cleared by any other measure and by Zqs_ForgetLayoutSizes */
    Zqs_State state = 0;
    unsigned long styleGeneration = 0;	       /* style defaults and maps */
    unsigned long resourceGeneration = 0;      /* fonts and images of the resource cache */
    int screenWidthMM = 0, screenHeightMM = 0; /* what "zq scaling" sets */
    bool operator==(const ZqsSizeStamp &) const = default;
};

/* A layout instance; its nodes live in one array, the first being the root list's head. */
struct Zqs_Layout {
    Zqs_Style *style;
    void *record;
    Zq_OptionTable *optionTable;
    Zq_Window *win;
    Zqs_LayoutNode *root;
    size_t nodeCount;
    ZqsSizeStamp sized;
};

/* The stamp of node sizes the layout would measure now in the state. */
ZqsSizeStamp ZqsCurrentSizeStamp(const Zqs_Layout *layout, Zqs_State state);

/* Templates. */
ZQ_EXTERN ZqsTemplateNode *Zqs_BuildLayoutTemplate(const Zqs_LayoutTemplate *rows);
ZQ_EXTERN ZqsTemplateNode *Zqs_ParseLayoutTemplate(Tcl_Interp *interp, Tcl_Obj *objPtr);
ZQ_EXTERN Tcl_Obj *Zqs_UnparseLayoutTemplate(ZqsTemplateNode *node);
ZQ_EXTERN void Zqs_RegisterLayouts(Zqs_Theme *theme, const Zqs_LayoutTemplate *table);
ZQ_EXTERN void Zqs_SetStyleLayout(Zqs_Theme *theme, const char *styleName,
	ZqsTemplateNode *layoutTemplate);
ZQ_EXTERN ZqsTemplateNode *Zqs_FindLayoutTemplate(Zqs_Theme *theme, const char *styleName);
void ZqsFreeLayoutTemplate(ZqsTemplateNode *node);

/* Instances. */
ZQ_EXTERN Zqs_Layout *Zqs_CreateLayout(Tcl_Interp *interp, Zqs_Theme *theme,
	const char *styleName, void *record, Zq_OptionTable *table, Zq_Window *win);
ZQ_EXTERN Zqs_Layout *Zqs_CreateSublayout(Tcl_Interp *interp, Zqs_Theme *theme,
	Zqs_Layout *parent, const char *suffix, Zq_OptionTable *table);
ZQ_EXTERN void Zqs_RebindSublayout(Zqs_Layout *layout, void *record);
ZQ_EXTERN void Zqs_FreeLayout(Zqs_Layout *layout);
/*
 * Hands the element caches of the old layout's nodes to the nodes of the
 * new one that sit at the same place in the tree and have the same element
 * class (a theme change rebuilds layouts whose elements mostly stay).
 */
void ZqsTakeNodeCaches(Zqs_Layout *layout, Zqs_Layout *old);
/*
 * Rebuilds a layout that Zqs_CreateLayout made, for the style name in the
 * theme, in its own nodes, which keep their element caches where their
 * classes stay; false, with nothing changed, when the style has no layout
 * or its template needs another number of nodes.
 */
bool ZqsRebuildLayout(Zqs_Layout *layout, Zqs_Theme *theme, const char *styleName);
ZQ_EXTERN Zqs_Style *Zqs_LayoutStyle(Zqs_Layout *layout);
ZQ_EXTERN Tcl_Obj *Zqs_QueryOption(Zqs_Layout *layout, const char *optionName, Zqs_State state);

ZQ_EXTERN void Zqs_LayoutSize(Zqs_Layout *layout, Zqs_State state, int *widthPtr, int *heightPtr);
ZQ_EXTERN void Zqs_PlaceLayout(Zqs_Layout *layout, Zqs_State state, Zqs_Box b);
/* Reuses what Zqs_LayoutSize measured: a caller that anchors nodes or changes their
 * states between the two uses Zqs_PlaceLayout instead. */
ZQ_EXTERN void Zqs_PlaceSizedLayout(Zqs_Layout *layout, Zqs_State state, Zqs_Box b);
ZQ_EXTERN void Zqs_ForgetLayoutSizes(Zqs_Layout *layout);
ZQ_EXTERN void Zqs_DrawLayout(Zqs_Layout *layout, Zqs_State state, Drawable d);
ZQ_EXTERN Zqs_LayoutNode *Zqs_IdentifyNode(Zqs_Layout *layout, int x, int y);
ZQ_EXTERN Zqs_LayoutNode *Zqs_FindNode(Zqs_Layout *layout, const char *name);

ZQ_EXTERN void Zqs_LayoutNodeReqSize(Zqs_Layout *layout, Zqs_LayoutNode *node,
	int *widthPtr, int *heightPtr);
ZQ_EXTERN void Zqs_PlaceLayoutNode(Zqs_Layout *layout, Zqs_LayoutNode *node, Zqs_Box b);
ZQ_EXTERN Zqs_Box Zqs_ClientRegion(Zqs_Layout *layout, const char *name);
ZQ_EXTERN const char *Zqs_LayoutNodeName(Zqs_LayoutNode *node);
ZQ_EXTERN Zqs_Box Zqs_LayoutNodeParcel(Zqs_LayoutNode *node);
ZQ_EXTERN Zqs_Padding Zqs_LayoutNodeInternalPadding(Zqs_Layout *layout, Zqs_LayoutNode *node);
ZQ_EXTERN Zqs_Box Zqs_LayoutNodeInternalParcel(Zqs_Layout *layout, Zqs_LayoutNode *node);
ZQ_EXTERN void Zqs_AnchorLayoutNode(Zqs_LayoutNode *node, Zq_Anchor anchor);
ZQ_EXTERN void Zqs_ChangeElementState(Zqs_LayoutNode *node, unsigned int set, unsigned int clear);

#endif
