/*
 * element.h --
 *
 *	Element classes: registered element specifications with their client
 *	data, and the resolution of an element's options (widget value, style
 *	map, style default, element default) before each size and draw call.
 */

#ifndef ZQS_ELEMENT_H
#define ZQS_ELEMENT_H

#include "zqs.h"
#include "resource_cache.h"
#include "theme.h"

#include <unordered_map>
#include <vector>

/* Two ints that differ whenever the element would look different (see draw_cache.h). */
typedef void(Zqs_ElementRedrawKeyProc)(void *clientData, void *elementRecord,
	Zq_Window *win, Zqs_Box box, Zqs_State state, int key[2]);

/*
 * Frees what an element keeps in its class's record between calls (a
 * built-in element's caches); the record itself is freed by the class.
 */
typedef void(ZqsRecordCleanupProc)(void *elementRecord);

/* The cleanup of a built-in element's record, found from its element class, or null (label_element.cc). */
ZqsRecordCleanupProc *ZqsBuiltinRecordCleanup(const Zqs_ElementSpec *spec);
/* The same for the elements of the theme "default" (theme_default.cc). */
ZqsRecordCleanupProc *ZqsDefaultRecordCleanup(const Zqs_ElementSpec *spec);

/*
 * What a built-in element keeps for one layout node between size calls:
 * a block that starts with the procedure freeing it, held by the node.
 */
struct ZqsNodeCache {
    void (*free)(ZqsNodeCache *cache);
};

/*
 * The cache slot of the layout node whose element's size or draw
 * procedure is running with the class's record, or null (any other call,
 * also one nested in it). C linkage lets the test extension find it.
 */
extern "C" ZqsNodeCache **ZqsCurrentNodeCache(void *elementRecord);

/*
 * What a style's chain gives one element option: its state map and default
 * (or null), the map's value for the last state asked (one reference held),
 * and the resource cache's answer for the last value taken from them or the
 * element default, with the context and cache generation it was given for.
 */
struct ZqsStyledOption {
    Tcl_Obj *map;
    Tcl_Obj *defaultValue;
    Tcl_Obj *lastValue;
    Tcl_Obj *lastResource;
    unsigned long resourceGeneration;
    ZqsResourceContext context;
    bool mappedKnown;
    Zqs_State mappedState;
    Tcl_Obj *mapped;
};

/*
 * How a widget option table feeds a class's options: the record offset of
 * the widget value feeding each option (-1 where none) and the indices of
 * the options fed.
 */
struct ZqsWidgetRows {
    std::vector<Tcl_Size> offsets;
    std::vector<int> fed;
};

/* An option no widget row feeds, with the value kept for it. */
struct ZqsKeptValue {
    Tcl_Size offset; /* in the element record */
    Tcl_Obj *value;
};

/*
 * A style's state maps and defaults of the class's options, as of a style
 * generation. The values the last complete resolution gave the options no
 * widget row feeds are kept as well: they hold for the same state, widget
 * rows, resource context and resource cache generation.
 */
struct ZqsStyleOptions {
    unsigned long generation;
    std::vector<ZqsStyledOption> options; /* one per element option */
    bool kept;
    const ZqsWidgetRows *keptRows;
    Zqs_State keptState;
    unsigned long keptResourceGeneration;
    ZqsResourceContext keptContext;
    std::vector<ZqsKeptValue> keptValues; /* the options not fed, in order */
};

struct Zqs_ElementClass {
    const char *name; /* the element table's key */
    const Zqs_ElementSpec *spec;
    void *clientData;
    void *elementRecord; /* resolved option values go here */
    int nResources;
    Tcl_Obj **defaultValues; /* one per option; null where none */
    /* Per widget option table: the record offset of the widget value that
     * feeds each element option, -1 where none. Keyed by the table's
     * template (a table freed with its last widget may come back at the
     * same address for another widget class). */
    std::unordered_map<const void *, ZqsWidgetRows> widgetOptions;
    /* Per style: what its chain gives each option (styles live as long as classes). */
    std::unordered_map<const Zqs_Style *, ZqsStyleOptions> styleOptions;
    /* The entries of both maps used last: consecutive calls mostly come
     * from one widget, and entries stay where they are until the class goes. */
    const void *lastTableKey;
    const ZqsWidgetRows *lastRows;
    const Zqs_Style *lastStyle;
    ZqsStyleOptions *lastStyled;
    int drawCacheMode;
    Zqs_ElementRedrawKeyProc *redrawKeyProc;
    ZqsRecordCleanupProc *recordCleanup; /* null: the record holds nothing */
};

/* The element class that draws the name: suffixes, then parent themes, then the null element. */
ZQ_EXTERN Zqs_ElementClass *Zqs_GetElement(Zqs_Theme *theme, const char *name);
ZQ_EXTERN const char *Zqs_ElementClassName(Zqs_ElementClass *eclass);

ZQ_EXTERN void Zqs_ElementSize(Zqs_ElementClass *eclass, Zqs_Style *style, void *record,
	Zq_OptionTable *table, Zq_Window *win, Zqs_State state, int *widthPtr,
	int *heightPtr, Zqs_Padding *paddingPtr);
/* Zqs_ElementSize and Zqs_DrawElement for a layout node: the element may keep something in *slot. */
void ZqsNodeElementSize(Zqs_ElementClass *eclass, Zqs_Style *style, void *record,
	Zq_OptionTable *table, Zq_Window *win, Zqs_State state, int *widthPtr, int *heightPtr,
	Zqs_Padding *paddingPtr, ZqsNodeCache **slot);
void ZqsNodeDrawElement(Zqs_ElementClass *eclass, Zqs_Style *style, void *record,
	Zq_OptionTable *table, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State state,
	ZqsNodeCache **slot);
ZQ_EXTERN void Zqs_DrawElement(Zqs_ElementClass *eclass, Zqs_Style *style, void *record,
	Zq_OptionTable *table, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State state);
ZQ_EXTERN void Zqs_ElementRedrawKey(Zqs_ElementClass *eclass, Zqs_Style *style, void *record,
	Zq_OptionTable *table, Zq_Window *win, Zqs_State state, Zqs_Box b, int key[2]);

/* Frees a class with its defaults, option cache and record buffer. */
void ZqsFreeElementClass(Zqs_ElementClass *eclass);

/* The shared null element: no options, sizes to nothing, draws nothing. */
extern const Zqs_ElementSpec ZqsNullElementSpec;

#endif
