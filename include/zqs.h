/*
 * zqs.h --
 *
 *	The public interface of the themed widget set: widget states, boxes and
 *	paddings, element specifications, layout templates and the handles of
 *	themes, styles and element classes. Compiles as C and C++.
 */

#ifndef ZQS_H_INCLUDED
#define ZQS_H_INCLUDED

#include "zq.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Widget states ------------------------------------------------------- */

typedef unsigned int Zqs_State;

#define ZQS_STATE_ACTIVE (1u << 0)
#define ZQS_STATE_DISABLED (1u << 1)
#define ZQS_STATE_FOCUS (1u << 2)
#define ZQS_STATE_PRESSED (1u << 3)
#define ZQS_STATE_SELECTED (1u << 4)
#define ZQS_STATE_BACKGROUND (1u << 5)
#define ZQS_STATE_ALTERNATE (1u << 6)
#define ZQS_STATE_INVALID (1u << 7)
#define ZQS_STATE_READONLY (1u << 8)
#define ZQS_STATE_HOVER (1u << 9)
#define ZQS_STATE_USER6 (1u << 10)
#define ZQS_STATE_USER5 (1u << 11)
#define ZQS_STATE_USER4 (1u << 12)
#define ZQS_STATE_USER3 (1u << 13)
#define ZQS_STATE_USER2 (1u << 14)
#define ZQS_STATE_USER1 (1u << 15)
#define ZQS_STATE_OPEN (1u << 16)
#define ZQS_STATE_LEAF (1u << 17)
#define ZQS_STATE_FIRST (1u << 18)
#define ZQS_STATE_LAST (1u << 19)

/* Bits required on and bits required off; the empty one matches every state. */
typedef struct Zqs_StateSpec {
    unsigned int onbits;
    unsigned int offbits;
} Zqs_StateSpec;

/* Every on bit set and every off bit clear; a bit in both sets never matches. */
#define Zqs_StateMatches(state, spec) \
    (((state) & (spec)->onbits) == (spec)->onbits && ((state) & (spec)->offbits) == 0)

/* A row of a state table; the last row has no bits, so it matches always. */
typedef struct Zqs_StateTable {
    int index;
    unsigned int onBits;
    unsigned int offBits;
} Zqs_StateTable;

/* ---- Boxes, paddings and sticky bits ------------------------------------- */

/* A rectangle; it contains x .. x+width-1 and y .. y+height-1. */
typedef struct Zqs_Box {
    int x, y, width, height;
} Zqs_Box;

typedef struct Zqs_Padding {
    short left, top, right, bottom;
} Zqs_Padding;

/* The side of a cavity that Zqs_PackBox cuts a parcel from. */
typedef enum {
    ZQS_PACK_LEFT = 0,
    ZQS_PACK_TOP = 1,
    ZQS_PACK_RIGHT = 2,
    ZQS_PACK_BOTTOM = 3
} Zqs_Side;

#define ZQS_STICKY_W 0x1
#define ZQS_STICKY_E 0x2
#define ZQS_STICKY_N 0x4
#define ZQS_STICKY_S 0x8
#define ZQS_STICKY_NESW (ZQS_STICKY_N | ZQS_STICKY_E | ZQS_STICKY_S | ZQS_STICKY_W)

typedef enum {
    ZQS_ORIENT_HORIZONTAL = 0,
    ZQS_ORIENT_VERTICAL = 1
} Zqs_Orient;

/* ---- Themes, styles and elements ----------------------------------------- */

typedef struct Zqs_Theme Zqs_Theme;
typedef struct Zqs_Style Zqs_Style;
typedef struct Zqs_ElementClass Zqs_ElementClass;
typedef struct Zqs_ResourceCache Zqs_ResourceCache;

/* The version every element specification carries. */
#define ZQS_ELEMENTSPEC_VERSION 2

/* An option an element reads: its value object goes to the offset in the record. */
typedef struct Zqs_ElementOptionSpec {
    const char *optionName;
    Zq_OptionType type;
    Tcl_Size offset;
    const char *defaultValue;
} Zqs_ElementOptionSpec;

/* Size procedures get zeroed outputs; draw procedures get a box with area. */
typedef void(Zqs_ElementSizeProc)(void *clientData, void *elementRecord,
	Zq_Window *win, Zqs_State state, int *widthPtr, int *heightPtr,
	Zqs_Padding *paddingPtr);
typedef void(Zqs_ElementDrawProc)(void *clientData, void *elementRecord,
	Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State state);

typedef struct Zqs_ElementSpec {
    int version;
    size_t elementSize;
    const Zqs_ElementOptionSpec *options; /* ended by a row without a name */
    Zqs_ElementSizeProc *size;
    Zqs_ElementDrawProc *draw;
} Zqs_ElementSpec;

typedef int(Zqs_ElementFactoryProc)(Tcl_Interp *interp, void *clientData,
	Zqs_Theme *theme, const char *elementName, Tcl_Size objc,
	Tcl_Obj *const objv[]);
typedef void(Zqs_CleanupProc)(void *clientData);
typedef int(Zqs_ThemeEnabledProc)(Zqs_Theme *theme, void *clientData);

/* ---- Layout templates ---------------------------------------------------- */

#define ZQS_SIDE_LEFT 0x10
#define ZQS_SIDE_RIGHT 0x20
#define ZQS_SIDE_TOP 0x40
#define ZQS_SIDE_BOTTOM 0x80
#define ZQS_NODE_EXPAND 0x100
#define ZQS_NODE_BORDER 0x200
#define ZQS_NODE_UNIT 0x400
#define ZQS_NODE_CHILDREN 0x1000
#define ZQS_GROUP_END 0x2000
#define ZQS_LAYOUT_START 0x4000
#define ZQS_LAYOUT_END 0x6000

/* One row of a compiled layout; arrays of rows are layout templates. */
typedef struct Zqs_LayoutTemplate {
    const char *name;
    unsigned int flags;
} Zqs_LayoutTemplate;

#ifdef __cplusplus
}
#endif

#include "zqsDecls.h"

#endif /* ZQS_H_INCLUDED */
