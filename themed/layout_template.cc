/*
 * layout_template.cc --
 *
 *	Layout templates: built from compiled rows, parsed from and listed in
 *	the list form of `style layout`, attached to styles and found along the
 *	style and theme chains.
 */

#include "layout.h"
#include "box.h"
#include "package.h"
#include "theme.h"
#include "errors.h"

#include <cstring>

namespace {

/* Nesting of -children beyond this fails like any bad nested specification. */
constexpr int maxTemplateDepth = 100;

ZqsTemplateNode *NewTemplateNode(const char *name, unsigned int flags)
{
    auto *node = new ZqsTemplateNode{};
    size_t length = std::strlen(name);
    node->name = static_cast<char *>(Tcl_Alloc(length + 1));
    std::memcpy(node->name, name, length + 1);
    node->flags = flags;
    return node;
}

/* Builds the list starting at *rowsPtr; leaves *rowsPtr at the list's group-end row. */
ZqsTemplateNode *BuildList(const Zqs_LayoutTemplate *&rows)
{
    ZqsTemplateNode *first = nullptr, *last = nullptr;
    for (; !(rows->flags & ZQS_GROUP_END); ++rows) {
	if (rows->name) {
	    ZqsTemplateNode *node = NewTemplateNode(rows->name, rows->flags);
	    (last ? last->next : first) = node;
	    last = node;
	}
	if ((rows->flags & ZQS_NODE_CHILDREN) && last) {
	    const Zqs_LayoutTemplate *childRows = rows + 1;
	    last->child = BuildList(childRows);
	    rows = childRows;
	}
    }
    return first;
}

enum LayoutOption {
    OPT_SIDE,
    OPT_STICKY,
    OPT_EXPAND,
    OPT_BORDER,
    OPT_UNIT,
    OPT_CHILDREN
};
const char *const layoutOptions[] = {
	"-side", "-sticky", "-expand", "-border", "-unit", "-children", nullptr};
const char *const sideNames[] = {"left", "right", "top", "bottom", nullptr};
const unsigned int sideBits[] = {ZQS_SIDE_LEFT, ZQS_SIDE_RIGHT, ZQS_SIDE_TOP, ZQS_SIDE_BOTTOM};

/* Applies one option-value pair of an element description. */
int ApplyOption(Tcl_Interp *interp, int option, Tcl_Obj *value, unsigned int *flagsPtr,
	int *stickyPtr, Tcl_Obj **childrenPtr)
{
    static const unsigned int booleanBits[] = {0, 0, ZQS_NODE_EXPAND, ZQS_NODE_BORDER,
	    ZQS_NODE_UNIT};
    int index = 0, flag = 0;
    switch (option) {
    case OPT_SIDE:
	if (Tcl_GetIndexFromObj(interp, value, sideNames, "side", 0, &index) != TCL_OK) {
	    return TCL_ERROR;
	}
	*flagsPtr |= sideBits[index];
	return TCL_OK;
    case OPT_STICKY:
	return Zqs_GetStickyFromObj(interp, value, stickyPtr);
    case OPT_CHILDREN:
	*childrenPtr = value;
	return TCL_OK;
    default:
	if (Tcl_GetBooleanFromObj(interp, value, &flag) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (flag) {
	    *flagsPtr |= booleanBits[option];
	}
	return TCL_OK;
    }
}

ZqsTemplateNode *ParseList(Tcl_Interp *interp, Tcl_Obj *objPtr, int depth);

/* Parses one element description from words[*iPtr]; null after an error. */
ZqsTemplateNode *ParseNode(Tcl_Interp *interp, Tcl_Obj *const *words, Tcl_Size count,
	Tcl_Size *iPtr, int depth)
{
    Tcl_Size i = *iPtr;
    const char *name = Tcl_GetString(words[i++]);
    unsigned int flags = 0;
    int sticky = ZQS_STICKY_NESW;
    Tcl_Obj *children = nullptr;
    while (i < count && Tcl_GetString(words[i])[0] == '-') {
	int option = 0;
	if (Tcl_GetIndexFromObj(interp, words[i], layoutOptions, "option", 0, &option) != TCL_OK) {
	    return nullptr;
	}
	if (i + 1 >= count) {
	    ZqSetError(interp, {"ZQS", "VALUE", "LAYOUT"}, "Missing value for option %s",
		    Tcl_GetString(words[i]));
	    return nullptr;
	}
	if (ApplyOption(interp, option, words[i + 1], &flags, &sticky, &children) != TCL_OK) {
	    return nullptr;
	}
	i += 2;
    }
    ZqsTemplateNode *node = NewTemplateNode(name, flags | static_cast<unsigned int>(sticky));
    if (children) {
	node->child = depth < maxTemplateDepth ? ParseList(interp, children, depth + 1) : nullptr;
	if (node->child == nullptr) {
	    ZqsFreeLayoutTemplate(node);
	    ZqSetError(interp, {"ZQS", "VALUE", "CHILDREN"}, "Invalid -children value");
	    return nullptr;
	}
    }
    *iPtr = i;
    return node;
}

ZqsTemplateNode *ParseList(Tcl_Interp *interp, Tcl_Obj *objPtr, int depth)
{
    Tcl_Size count = 0;
    Tcl_Obj **words = nullptr;
    if (Tcl_ListObjGetElements(interp, objPtr, &count, &words) != TCL_OK) {
	return nullptr;
    }
    ZqsTemplateNode *first = nullptr, *last = nullptr;
    for (Tcl_Size i = 0; i < count;) {
	ZqsTemplateNode *node = ParseNode(interp, words, count, &i, depth);
	if (node == nullptr) {
	    ZqsFreeLayoutTemplate(first);
	    return nullptr;
	}
	(last ? last->next : first) = node;
	last = node;
    }
    return first;
}

const char *SideName(unsigned int flags)
{
    for (int i = 0; i < 4; i++) {
	if (flags & sideBits[i]) {
	    return sideNames[i];
	}
    }
    return nullptr;
}

void Append(Tcl_Obj *list, const char *word)
{
    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(word, -1));
}

} // namespace

extern "C" {

/* A template from compiled rows, ended by their group-end row. */
ZqsTemplateNode *Zqs_BuildLayoutTemplate(const Zqs_LayoutTemplate *rows)
{
    return BuildList(rows);
}

/* A template from the list form; null for an empty list (no message) or an error. */
ZqsTemplateNode *Zqs_ParseLayoutTemplate(Tcl_Interp *interp, Tcl_Obj *objPtr)
{
    return ParseList(interp, objPtr, 0);
}

/* The list form: name, -expand or -side, -sticky, -border, -unit, -children. */
Tcl_Obj *Zqs_UnparseLayoutTemplate(ZqsTemplateNode *node)
{
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (; node; node = node->next) {
	Append(list, node->name);
	if (node->flags & ZQS_NODE_EXPAND) {
	    Append(list, "-expand");
	    Append(list, "1");
	} else if (const char *side = SideName(node->flags)) {
	    Append(list, "-side");
	    Append(list, side);
	}
	Append(list, "-sticky");
	Append(list, ZqsStickyText(node->flags).c_str());
	if (node->flags & ZQS_NODE_BORDER) {
	    Append(list, "-border");
	    Append(list, "1");
	}
	if (node->flags & ZQS_NODE_UNIT) {
	    Append(list, "-unit");
	    Append(list, "1");
	}
	if (node->child) {
	    Append(list, "-children");
	    Tcl_ListObjAppendElement(nullptr, list, Zqs_UnparseLayoutTemplate(node->child));
	}
    }
    return list;
}

void Zqs_SetStyleLayout(Zqs_Theme *theme, const char *styleName, ZqsTemplateNode *layoutTemplate)
{
    Zqs_Style *style = Zqs_GetStyle(theme, styleName);
    ZqsFreeLayoutTemplate(style->layoutTemplate);
    style->layoutTemplate = layoutTemplate;
    style->package->layoutGeneration++;
}

void Zqs_RegisterLayout(Zqs_Theme *theme, const char *styleName, const Zqs_LayoutTemplate *rows)
{
    Zqs_SetStyleLayout(theme, styleName, Zqs_BuildLayoutTemplate(rows));
}

/* Registers each layout of a table of ZQS_LAYOUT_START sections. */
void Zqs_RegisterLayouts(Zqs_Theme *theme, const Zqs_LayoutTemplate *table)
{
    while ((table->flags & ZQS_LAYOUT_END) == ZQS_LAYOUT_START) {
	const char *styleName = table->name;
	const Zqs_LayoutTemplate *rows = table + 1;
	Zqs_SetStyleLayout(theme, styleName, BuildList(rows));
	table = rows + 1;
    }
}

/* The first template of the style or its parents, in the theme or its parents. */
ZqsTemplateNode *Zqs_FindLayoutTemplate(Zqs_Theme *theme, const char *styleName)
{
    for (; theme; theme = theme->parent) {
	for (Zqs_Style *style = Zqs_GetStyle(theme, styleName); style; style = style->parentStyle) {
	    if (style->layoutTemplate) {
		return style->layoutTemplate;
	    }
	}
    }
    return nullptr;
}

} // extern "C"

void ZqsFreeLayoutTemplate(ZqsTemplateNode *node)
{
    while (node) {
	ZqsTemplateNode *next = node->next;
	ZqsFreeLayoutTemplate(node->child);
	Tcl_Free(node->name);
	delete node;
	node = next;
    }
}
