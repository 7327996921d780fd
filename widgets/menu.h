/*
 * menu.h --
 *
 *	The menu records shared by the menu units: menu.cc (records, entries,
 *	options), menu_cmd.cc (widget command and entry indices), menu_clone.cc
 *	(clones, menubars, the reference table) and menu_draw.cc (geometry,
 *	drawing, events and posting).
 */

#ifndef ZQ_WIDGETS_MENU_H
#define ZQ_WIDGETS_MENU_H

#include "zqIntDecls.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Entry kinds, as stored in ZqMenuEntry.kind. */
enum {
    ZQ_MENU_CASCADE,
    ZQ_MENU_CHECKBUTTON,
    ZQ_MENU_COMMAND,
    ZQ_MENU_RADIOBUTTON,
    ZQ_MENU_SEPARATOR,
    ZQ_MENU_TEAROFF,
    ZQ_MENU_NUM_KINDS
};

/* Menu types (ZqMenu.menuType); -1 until the first configuration. */
enum {
    ZQ_MENUBAR,
    ZQ_MENU_NORMAL,
    ZQ_MENU_TEAROFF_TYPE
};

/* -state of entries as an index. */
enum {
    ZQ_ENTRY_ACTIVE,
    ZQ_ENTRY_DISABLED,
    ZQ_ENTRY_NORMAL
};

/* Bits of ZqMenu.flags. */
#define ZQ_MENU_REDRAW_PENDING 0x1
#define ZQ_MENU_RESIZE_PENDING 0x2
#define ZQ_MENU_DELETION_PENDING 0x4
#define ZQ_MENU_DESTROY_HANDLED 0x8

/* Bits of ZqMenuEntry.entryFlags. */
#define ZQ_ENTRY_SELECTED 0x1
#define ZQ_ENTRY_NEEDS_REDISPLAY 0x2
#define ZQ_ENTRY_LAST_COLUMN 0x4
#define ZQ_ENTRY_MEASURE_STALE 0x8 /* waits in the layout's list to be measured */
#define ZQ_MENU_ENTRY_DELETED 0x10 /* taken out of its menu; freed when let go */
#define ZQ_ENTRY_HELP_MENU 0x40000000

typedef struct ZqMenu ZqMenu;
typedef struct ZqMenuReference ZqMenuReference;

/* One entry of one menu instance. */
typedef struct ZqMenuEntry {
    int kind;
    ZqMenu *menuPtr;
    Zq_OptionTable *optionTable;
    Tcl_Obj *labelPtr;
    Tcl_Size labelLength;
    int state;
    int underline;
    Tcl_Obj *bitmapPtr;
    Tcl_Obj *imagePtr;
    Zq_Image image;
    Tcl_Obj *selectImagePtr;
    Zq_Image selectImage;
    Tcl_Obj *accelPtr;
    Tcl_Size accelLength;
    char indicatorOn;
    Tcl_Obj *borderPtr;
    Tcl_Obj *fgPtr;
    Tcl_Obj *activeBorderPtr;
    Tcl_Obj *activeFgPtr;
    Tcl_Obj *indicatorFgPtr;
    Tcl_Obj *fontPtr;
    char columnBreak;
    char hideMargin;
    int indicatorSpace;
    int labelWidth;
    int compound;
    Tcl_Obj *commandPtr;
    Tcl_Obj *namePtr;		 /* -variable, or -menu of a cascade */
    struct ZqVarTrace *varTrace; /* a toggle's trace on -variable, null while untraced */
    Tcl_Obj *onValuePtr;
    Tcl_Obj *offValuePtr;
    int width, x, height, y;
    GC textGC, activeGC, disabledGC, indicatorGC;
    unsigned int entryFlags;
    int index;
    Tcl_HashEntry *entryPtr; /* row in the owner's id table */
    ZqMenuReference *childMenuRefPtr;
    struct ZqMenuEntry *nextCascadePtr;
    Tcl_Size indicatorSize;
    /* The entry's measured needs, kept between layouts (menu_draw.cc). */
    int needHeight, needLabel, needAccel, needIndicator;
    char measuredBreak;
} ZqMenuEntry;

/* The layout and redisplay state kept between idle calls (menu_draw.cc). */
typedef struct ZqMenuLayout ZqMenuLayout;

/* One menu instance (the master or a clone). */
struct ZqMenu {
    Zq_Window *win;
    Display *display;
    Tcl_Interp *interp;
    Tcl_Command widgetCmd;
    ZqMenuEntry **entries;
    Tcl_Size numEntries;
    Tcl_Size active;
    int menuType;
    Tcl_Obj *menuTypePtr;
    Tcl_Obj *borderPtr;
    Tcl_Obj *borderWidthPtr;
    Tcl_Obj *activeBorderPtr;
    Tcl_Obj *activeBorderWidthPtr;
    int relief;
    Tcl_Obj *fontPtr;
    Tcl_Obj *fgPtr;
    Tcl_Obj *disabledFgPtr;
    Tcl_Obj *activeFgPtr;
    Tcl_Obj *indicatorFgPtr;
    Pixmap gray;
    GC textGC, disabledGC, activeGC, indicatorGC, disabledImageGC;
    int totalWidth, totalHeight;
    char tearoff;
    Tcl_Obj *titlePtr;
    Tcl_Obj *tearoffCommandPtr;
    Tcl_Obj *takeFocusPtr;
    Tcl_Obj *cursorPtr;
    Tcl_Obj *postCommandPtr;
    unsigned int menuFlags;
    unsigned changes; /* counts new GCs of the menu or an entry: a drawing that ran a script checks it */
    ZqMenuEntry *postedCascade;
    ZqMenu *nextInstancePtr;
    ZqMenu *masterMenuPtr;
    Zq_Window *parentTopLevelPtr;
    ZqMenuReference *menuRefPtr;
    Zq_SavedOptions *errorStructPtr;
    int activeRelief;
    Tcl_HashTable entryTable;
    int idCounter;
    Tcl_Size entryCapacity; /* slots allocated in entries */
    ZqMenuLayout *layout;   /* null until the first layout */
};

/* A toplevel whose -menu names a menu. */
typedef struct ZqTopLevelMenubarNode {
    struct ZqTopLevelMenubarNode *nextPtr;
    Zq_Window *win;
} ZqTopLevelMenubarNode;

/* One name that a menu, toplevel or cascade refers to. */
struct ZqMenuReference {
    ZqMenu *menuPtr;
    ZqTopLevelMenubarNode *topLevelListPtr;
    ZqMenuEntry *parentEntryPtr;
    Tcl_HashEntry *hashEntryPtr;
};

/* ---- menu.cc ---- */
int ZqMenuCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[]);
int ZqConfigureMenuInstances(Tcl_Interp *interp, ZqMenu *menuPtr, Tcl_Size objc,
	Tcl_Obj *const objv[]);
ZqMenuEntry *ZqCreateMenuEntry(ZqMenu *menuPtr, Tcl_Size index, int kind);
int ZqApplyEntryOptions(ZqMenuEntry *mePtr, Tcl_Size objc, Tcl_Obj *const objv[]);
int ZqFinishEntryConfig(ZqMenuEntry *mePtr);
void ZqFreeMenuEntry(void *memPtr);
void ZqTearDownMenuInstance(ZqMenu *menuPtr);
int ZqSetActiveMenuEntry(ZqMenu *menuPtr, Tcl_Size index);
void ZqMenuWorldChanged(void *instanceData);
void ZqRemoveEntryAt(ZqMenu *menuPtr, Tcl_Size index);
/*
 * Frees a deleted entry once nothing holds it. The entry holds its menu
 * until then: its freeing reads the menu, which a script run while the
 * entry was held may have destroyed.
 */
void ZqLetGoOfEntry(ZqMenuEntry *mePtr);
int ZqMenuPixels(const ZqMenu *menuPtr, Tcl_Obj *value);
Zq_Font ZqMenuEntryFont(const ZqMenuEntry *mePtr);
Zq_OptionTable *ZqMenuOptionTable(void);
extern const char *const zqMenuEntryKindNames[];
/* The menu types in the order of ZQ_MENUBAR, ZQ_MENU_NORMAL, ZQ_MENU_TEAROFF_TYPE. */
extern const char *const zqMenuTypeNames[];

/* ---- menu_cmd.cc ---- */
int ZqMenuWidgetCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);
int ZqParseMenuEntryIndex(Tcl_Interp *interp, ZqMenu *menuPtr, Tcl_Obj *value,
	int lastOK, Tcl_Size *indexPtr);
int ZqInvokeMenuEntry(Tcl_Interp *interp, ZqMenu *menuPtr, Tcl_Size index);

/* ---- menu_clone.cc ---- */
ZqMenuReference *ZqFindMenuReference(Tcl_Interp *interp, const char *name);
ZqMenuReference *ZqCreateMenuReference(Tcl_Interp *interp, const char *name);
void ZqFreeMenuReferenceIfEmpty(ZqMenuReference *refPtr);
void ZqDetachCascadeEntry(ZqMenuEntry *mePtr);
Tcl_Obj *ZqMakeCloneName(Tcl_Interp *interp, Tcl_Obj *parentPath, ZqMenu *menuPtr);
int ZqCloneMenu(ZqMenu *menuPtr, Tcl_Obj *newName, Tcl_Obj *typePtr);
int ZqCascadeReachesMenu(Tcl_Interp *interp, const char *name, const char *target);
void ZqDestroyMenuTree(ZqMenu *menuPtr);
int ZqConfigureEntryEverywhere(ZqMenu *menuPtr, Tcl_Size index, Tcl_Size objc,
	Tcl_Obj *const objv[]);

/* ---- menu_draw.cc ---- */
void ZqScheduleMenuGeometry(ZqMenu *menuPtr);
/*
 * Lays the menu out now when a layout is pending. Its size request may run
 * scripts (a manager that places the menu at once): says whether the menu
 * lives after them; when not, it may be freed unless the caller holds it.
 */
[[nodiscard]] bool ZqMenuGeometryNow(ZqMenu *menuPtr);
void ZqScheduleEntryGeometry(ZqMenuEntry *mePtr);
void ZqMenuEntriesChanged(ZqMenu *menuPtr);
void ZqFreeMenuLayout(ZqMenu *menuPtr);
void ZqScheduleMenuRedraw(ZqMenu *menuPtr, ZqMenuEntry *mePtr);
void ZqMenuEventProc(void *clientData, XEvent *eventPtr);
void ZqCancelMenuIdle(ZqMenu *menuPtr);
int ZqpPostMenu(Tcl_Interp *interp, ZqMenu *menuPtr, int x, int y, Tcl_Size index);
int ZqPostCascadeOf(Tcl_Interp *interp, ZqMenu *menuPtr, ZqMenuEntry *mePtr);
int ZqpConfigureMenuEntry(ZqMenuEntry *mePtr);
void ZqpSetHelpMenu(ZqMenu *menuPtr);

#ifdef __cplusplus
}
#endif

#endif
