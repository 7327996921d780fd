/*
 * menu.cc --
 *
 *	Menus: the option tables of menus and of their six entry kinds, the
 *	module set-up, the class command, configuration across the instances
 *	of one menu, entry creation, configuration and destruction, entry
 *	variables and images, graphics contexts and instance destruction.
 *
 *	Sections: option tables; module set-up; graphics contexts; entries;
 *	entry variables; configuration across instances; instance
 *	destruction; creation.
 */

#include "menu.h"

#include "../core/errors.h"
#include "../core/script_guard.h"
#include "../core/exit_handlers.h"
#include "../core/obj_ref.h"
#include "../core/option_table.h"
#include "../core/preserve.h"
#include "../core/record_command.h"
#include "../core/var_trace.h"
#include "../core/widget_utils.h"
#include "../resources/color.h"
#include "../resources/image.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <vector>

const char *const zqMenuEntryKindNames[] = {
	"cascade", "checkbutton", "command", "radiobutton", "separator", "tearoff", nullptr};
const char *const zqMenuTypeNames[] = {"menubar", "normal", "tearoff", nullptr};

namespace {

/* ---- Option tables --------------------------------------------------------- */

constexpr int kOneByte = 0x40;

#define MOBJ(field) static_cast<Tcl_Size>(offsetof(ZqMenu, field))
#define EOBJ(field) static_cast<Tcl_Size>(offsetof(ZqMenuEntry, field))

const char *const compoundNames[] = {
	"bottom", "center", "left", "none", "right", "top", nullptr};
const char *const stateNames[] = {"active", "disabled", "normal", nullptr};

const Zq_OptionSpec menuSpecs[] = {
	{ZQ_OPTION_BORDER, "-activebackground", "activeBackground", "Foreground", "#ececec",
		MOBJ(activeBorderPtr), -1, 0, "#000000", 0},
	{ZQ_OPTION_PIXELS, "-activeborderwidth", "activeBorderWidth", "BorderWidth", "1",
		MOBJ(activeBorderWidthPtr), -1, 0, nullptr, 0},
	{ZQ_OPTION_COLOR, "-activeforeground", "activeForeground", "Background", "#000000",
		MOBJ(activeFgPtr), -1, 0, "#ffffff", 0},
	{ZQ_OPTION_RELIEF, "-activerelief", "activeRelief", "Relief", "raised",
		-1, MOBJ(activeRelief), 0, nullptr, 0},
	{ZQ_OPTION_BORDER, "-background", "background", "Background", "#d9d9d9",
		MOBJ(borderPtr), -1, 0, "#ffffff", 0},
	{ZQ_OPTION_SYNONYM, "-bd", nullptr, nullptr, nullptr, 0, -1, 0, "-borderwidth", 0},
	{ZQ_OPTION_SYNONYM, "-bg", nullptr, nullptr, nullptr, 0, -1, 0, "-background", 0},
	{ZQ_OPTION_PIXELS, "-borderwidth", "borderWidth", "BorderWidth", "1",
		MOBJ(borderWidthPtr), -1, 0, nullptr, 0},
	{ZQ_OPTION_CURSOR, "-cursor", "cursor", "Cursor", "arrow",
		MOBJ(cursorPtr), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_COLOR, "-disabledforeground", "disabledForeground", "DisabledForeground",
		"#a3a3a3", MOBJ(disabledFgPtr), -1, ZQ_OPTION_NULL_OK, "", 0},
	{ZQ_OPTION_SYNONYM, "-fg", nullptr, nullptr, nullptr, 0, -1, 0, "-foreground", 0},
	{ZQ_OPTION_FONT, "-font", "font", "Font", "ZqMenuFont", MOBJ(fontPtr), -1, 0, nullptr, 0},
	{ZQ_OPTION_COLOR, "-foreground", "foreground", "Foreground", "#000000",
		MOBJ(fgPtr), -1, 0, nullptr, 0},
	{ZQ_OPTION_STRING, "-postcommand", "postCommand", "Command", "",
		MOBJ(postCommandPtr), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_RELIEF, "-relief", "relief", "Relief", "raised", -1, MOBJ(relief), 0, nullptr, 0},
	{ZQ_OPTION_COLOR, "-selectcolor", "selectColor", "Background", "#000000",
		MOBJ(indicatorFgPtr), -1, 0, "#000000", 0},
	{ZQ_OPTION_STRING, "-takefocus", "takeFocus", "TakeFocus", "0",
		MOBJ(takeFocusPtr), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_BOOLEAN, "-tearoff", "tearOff", "TearOff", "0",
		-1, MOBJ(tearoff), kOneByte, nullptr, 0},
	{ZQ_OPTION_STRING, "-tearoffcommand", "tearOffCommand", "TearOffCommand", nullptr,
		MOBJ(tearoffCommandPtr), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_STRING, "-title", "title", "Title", "",
		MOBJ(titlePtr), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_STRING_TABLE, "-type", "type", "Type", "normal",
		MOBJ(menuTypePtr), -1, 0, zqMenuTypeNames, 0},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, -1, 0, nullptr, 0}};

constexpr Zq_OptionSpec kEnd = {ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, -1, 0,
	nullptr, 0};

/* The rows every label-bearing kind has (the command kind's table). */
const Zq_OptionSpec commandSpecs[] = {
	{ZQ_OPTION_BORDER, "-activebackground", nullptr, nullptr, nullptr,
		EOBJ(activeBorderPtr), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_COLOR, "-activeforeground", nullptr, nullptr, nullptr,
		EOBJ(activeFgPtr), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_STRING, "-accelerator", nullptr, nullptr, nullptr,
		EOBJ(accelPtr), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_BORDER, "-background", nullptr, nullptr, nullptr,
		EOBJ(borderPtr), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_BITMAP, "-bitmap", nullptr, nullptr, nullptr,
		EOBJ(bitmapPtr), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_BOOLEAN, "-columnbreak", nullptr, nullptr, "0",
		-1, EOBJ(columnBreak), kOneByte, nullptr, 0},
	{ZQ_OPTION_STRING, "-command", nullptr, nullptr, nullptr,
		EOBJ(commandPtr), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_STRING_TABLE, "-compound", "compound", "Compound", "none",
		-1, EOBJ(compound), 0, compoundNames, 0},
	{ZQ_OPTION_FONT, "-font", nullptr, nullptr, nullptr,
		EOBJ(fontPtr), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_COLOR, "-foreground", nullptr, nullptr, nullptr,
		EOBJ(fgPtr), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_BOOLEAN, "-hidemargin", nullptr, nullptr, "0",
		-1, EOBJ(hideMargin), kOneByte, nullptr, 0},
	{ZQ_OPTION_STRING, "-image", nullptr, nullptr, nullptr,
		EOBJ(imagePtr), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_STRING, "-label", nullptr, nullptr, nullptr,
		EOBJ(labelPtr), -1, 0, nullptr, 0},
	{ZQ_OPTION_STRING_TABLE, "-state", nullptr, nullptr, "normal",
		-1, EOBJ(state), 0, stateNames, 0},
	{ZQ_OPTION_INDEX, "-underline", nullptr, nullptr, nullptr,
		-1, EOBJ(underline), ZQ_OPTION_NULL_OK, nullptr, 0},
	kEnd};

Zq_OptionSpec Chained(Zq_OptionSpec end, const Zq_OptionSpec *next)
{
    end.clientData = next;
    return end;
}

const Zq_OptionSpec cascadeSpecs[] = {
	{ZQ_OPTION_STRING, "-menu", nullptr, nullptr, nullptr,
		EOBJ(namePtr), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	Chained(kEnd, commandSpecs)};

const Zq_OptionSpec checkSpecs[] = {
	{ZQ_OPTION_BOOLEAN, "-indicatoron", nullptr, nullptr, "1",
		-1, EOBJ(indicatorOn), kOneByte, nullptr, 0},
	{ZQ_OPTION_STRING, "-offvalue", nullptr, nullptr, "0", EOBJ(offValuePtr), -1, 0, nullptr, 0},
	{ZQ_OPTION_STRING, "-onvalue", nullptr, nullptr, "1", EOBJ(onValuePtr), -1, 0, nullptr, 0},
	{ZQ_OPTION_COLOR, "-selectcolor", nullptr, nullptr, nullptr,
		EOBJ(indicatorFgPtr), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_STRING, "-selectimage", nullptr, nullptr, nullptr,
		EOBJ(selectImagePtr), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_STRING, "-variable", nullptr, nullptr, nullptr,
		EOBJ(namePtr), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	Chained(kEnd, commandSpecs)};

const Zq_OptionSpec radioSpecs[] = {
	{ZQ_OPTION_BOOLEAN, "-indicatoron", nullptr, nullptr, "1",
		-1, EOBJ(indicatorOn), kOneByte, nullptr, 0},
	{ZQ_OPTION_COLOR, "-selectcolor", nullptr, nullptr, nullptr,
		EOBJ(indicatorFgPtr), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_STRING, "-selectimage", nullptr, nullptr, nullptr,
		EOBJ(selectImagePtr), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_STRING, "-value", nullptr, nullptr, nullptr,
		EOBJ(onValuePtr), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_STRING, "-variable", nullptr, nullptr, "selectedButton",
		EOBJ(namePtr), -1, 0, nullptr, 0},
	Chained(kEnd, commandSpecs)};

const Zq_OptionSpec separatorSpecs[] = {
	{ZQ_OPTION_BORDER, "-background", nullptr, nullptr, nullptr,
		EOBJ(borderPtr), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	kEnd};

const Zq_OptionSpec tearoffSpecs[] = {
	{ZQ_OPTION_BORDER, "-background", nullptr, nullptr, nullptr,
		EOBJ(borderPtr), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_STRING_TABLE, "-state", nullptr, nullptr, "normal",
		-1, EOBJ(state), 0, stateNames, 0},
	kEnd};

const Zq_OptionSpec *const entrySpecs[ZQ_MENU_NUM_KINDS] = {
	cascadeSpecs, checkSpecs, commandSpecs, radioSpecs, separatorSpecs, tearoffSpecs};

/* ---- Module set-up ------------------------------------------------------- */

struct MenuThreadData {
    bool initialized;
    Zq_OptionTable *menuTable;
    Zq_OptionTable *entryTables[ZQ_MENU_NUM_KINDS];
};

thread_local MenuThreadData threadData;

bool menusInitialized = false; /* process-wide, set under menuMutex */
std::mutex menuMutex;

void MenuExitHandler(void *)
{
    menusInitialized = false;
}

/* Compiles the tables of this thread once; the class command calls it first. */
MenuThreadData &MenuEnsureInit()
{
    if (!menusInitialized) {
	std::lock_guard<std::mutex> lock(menuMutex);
	if (!menusInitialized) {
	    menusInitialized = true;
	    ZqCreateExitHandler(MenuExitHandler, nullptr);
	}
    }
    if (!threadData.initialized) {
	ZqpMenuThreadInit();
	threadData.menuTable = Zq_CreateOptionTable(nullptr, menuSpecs);
	for (int k = 0; k < ZQ_MENU_NUM_KINDS; k++) {
	    threadData.entryTables[k] = Zq_CreateOptionTable(nullptr, entrySpecs[k]);
	}
	threadData.initialized = true;
    }
    return threadData;
}

constexpr long kMenuEventMask = ExposureMask | StructureNotifyMask | ZqActivateMask;
constexpr int kTraceFlags = TCL_GLOBAL_ONLY | TCL_TRACE_WRITES | TCL_TRACE_UNSETS;

const Zq_ClassProcs menuClass = {sizeof(Zq_ClassProcs), ZqMenuWorldChanged, nullptr, nullptr};

/* ---- Graphics contexts ---------------------------------------------------- */

void ReplaceGC(Display *display, GC *slot, GC gc)
{
    if (*slot) {
	Zq_FreeGC(display, *slot);
    }
    *slot = gc;
}

/* The "gray50" bitmap, fetched on first need; None when it cannot be had. */
Pixmap GrayBitmap(ZqMenu *menuPtr)
{
    if (menuPtr->gray == None) {
	menuPtr->gray = Zq_GetBitmap(nullptr, menuPtr->win, "gray50");
    }
    return menuPtr->gray;
}

GC TextLikeGC(Zq_Window *win, Zq_Font font, ZqColor *fg, ZqColor *bg)
{
    XGCValues values;
    values.foreground = fg->color.pixel;
    values.background = bg->color.pixel;
    values.graphics_exposures = False;
    unsigned long mask = GCForeground | GCBackground | GCGraphicsExposures;
    if (Font fid = Zq_FontId(font)) {
	values.font = fid;
	mask |= GCFont;
    }
    return Zq_GetGC(win, mask, &values);
}

GC StippledGC(ZqMenu *menuPtr, ZqColor *color)
{
    XGCValues values;
    values.foreground = color->color.pixel;
    values.graphics_exposures = False;
    unsigned long mask = GCForeground | GCGraphicsExposures;
    if (GrayBitmap(menuPtr) != None) {
	values.fill_style = FillStippled;
	values.stipple = menuPtr->gray;
	mask |= GCFillStyle | GCStipple;
    }
    return Zq_GetGC(menuPtr->win, mask, &values);
}

ZqColor *ColorOf(ZqMenu *menuPtr, Tcl_Obj *value)
{
    return value ? Zq_GetColorFromObj(menuPtr->win, value) : nullptr;
}

ZqColor *BorderColor(ZqMenu *menuPtr, Tcl_Obj *value)
{
    Zq_3DBorder border = Zq_Get3DBorderFromObj(menuPtr->win, value);
    return border ? Zq_3DBorderColor(border) : nullptr;
}

/* The menu's five GCs and its window background, from its options. */
void MenuSetupGCs(ZqMenu *menuPtr)
{
    menuPtr->changes++;
    Zq_Window *win = menuPtr->win;
    Zq_3DBorder border = Zq_Get3DBorderFromObj(win, menuPtr->borderPtr);
    Zq_Font font = Zq_GetFontFromObj(win, menuPtr->fontPtr);
    ZqColor *bg = BorderColor(menuPtr, menuPtr->borderPtr);
    ZqColor *fg = ColorOf(menuPtr, menuPtr->fgPtr);
    if (!border || !font || !bg || !fg) {
	return;
    }
    Zq_SetBackgroundFromBorder(win, border);
    Display *d = menuPtr->display;
    ReplaceGC(d, &menuPtr->textGC, TextLikeGC(win, font, fg, bg));
    ZqColor *disabledFg = ColorOf(menuPtr, menuPtr->disabledFgPtr);
    ReplaceGC(d, &menuPtr->disabledGC, disabledFg ? TextLikeGC(win, font, disabledFg, bg) : StippledGC(menuPtr, bg));
    ReplaceGC(d, &menuPtr->disabledImageGC, StippledGC(menuPtr, bg));
    ZqColor *activeBg = BorderColor(menuPtr, menuPtr->activeBorderPtr);
    ZqColor *activeFg = ColorOf(menuPtr, menuPtr->activeFgPtr);
    if (activeBg && activeFg) {
	ReplaceGC(d, &menuPtr->activeGC, TextLikeGC(win, font, activeFg, activeBg));
    }
    if (ZqColor *select = ColorOf(menuPtr, menuPtr->indicatorFgPtr)) {
	ReplaceGC(d, &menuPtr->indicatorGC, TextLikeGC(win, font, select, bg));
    }
}

void FreeEntryGCs(ZqMenuEntry *mePtr)
{
    Display *d = mePtr->menuPtr->display;
    for (GC *slot : {&mePtr->textGC, &mePtr->activeGC, &mePtr->disabledGC,
		 &mePtr->indicatorGC}) {
	ReplaceGC(d, slot, nullptr);
    }
}

/*
 * An entry's own four GCs when it has a colour or font of its own (each
 * value falling back to the menu's), else none. The entry's -state also
 * moves the menu's active index.
 */
void MenuEntrySetupGCs(ZqMenuEntry *mePtr, Tcl_Size index)
{
    ZqMenu *menuPtr = mePtr->menuPtr;
    menuPtr->changes++;
    if (mePtr->state == ZQ_ENTRY_ACTIVE && menuPtr->active != index) {
	ZqSetActiveMenuEntry(menuPtr, index);
    } else if (mePtr->state != ZQ_ENTRY_ACTIVE && menuPtr->active == index) {
	ZqSetActiveMenuEntry(menuPtr, -1);
    }
    FreeEntryGCs(mePtr);
    if (!menuPtr->win || !(mePtr->fontPtr || mePtr->borderPtr || mePtr->fgPtr || mePtr->activeBorderPtr || mePtr->activeFgPtr || mePtr->indicatorFgPtr)) {
	return;
    }
    Zq_Window *win = menuPtr->win;
    auto pick = [](Tcl_Obj *own, Tcl_Obj *menus) { return own ? own : menus; };
    Zq_Font font = Zq_GetFontFromObj(win, pick(mePtr->fontPtr, menuPtr->fontPtr));
    ZqColor *bg = BorderColor(menuPtr, pick(mePtr->borderPtr, menuPtr->borderPtr));
    ZqColor *fg = ColorOf(menuPtr, pick(mePtr->fgPtr, menuPtr->fgPtr));
    ZqColor *select = ColorOf(menuPtr, pick(mePtr->indicatorFgPtr, menuPtr->indicatorFgPtr));
    ZqColor *activeBg = BorderColor(menuPtr,
	    pick(mePtr->activeBorderPtr, menuPtr->activeBorderPtr));
    ZqColor *activeFg = ColorOf(menuPtr, pick(mePtr->activeFgPtr, menuPtr->activeFgPtr));
    if (!font || !bg || !fg || !select || !activeBg || !activeFg) {
	return;
    }
    mePtr->textGC = TextLikeGC(win, font, fg, bg);
    mePtr->indicatorGC = TextLikeGC(win, font, select, bg);
    ZqColor *disabledFg = ColorOf(menuPtr, menuPtr->disabledFgPtr);
    mePtr->disabledGC = disabledFg ? TextLikeGC(win, font, disabledFg, bg)
				   : StippledGC(menuPtr, bg);
    mePtr->activeGC = TextLikeGC(win, font, activeFg, activeBg);
}

/* ---- Entries ------------------------------------------------------------ */

bool IsToggle(const ZqMenuEntry *mePtr)
{
    return mePtr->kind == ZQ_MENU_CHECKBUTTON || mePtr->kind == ZQ_MENU_RADIOBUTTON;
}

char *EntryVarTrace(void *clientData, Tcl_Interp *interp, const char *, const char *,
	int flags);

void UntraceEntry(ZqMenuEntry *mePtr)
{
    ZqUntraceVar(&mePtr->varTrace);
}

/* Traces a check or radio entry's variable, in place of any earlier trace. */
void TraceEntry(ZqMenuEntry *mePtr)
{
    ZqUntraceVar(&mePtr->varTrace);
    if (IsToggle(mePtr) && mePtr->namePtr) {
	mePtr->varTrace = ZqTraceVar(mePtr->menuPtr->interp, mePtr->namePtr, kTraceFlags,
		EntryVarTrace, mePtr);
    }
}

void ImageChanged(void *clientData, int, int, int, int, int, int)
{
    ZqScheduleEntryGeometry(static_cast<ZqMenuEntry *>(clientData));
}

void SelectImageChanged(void *clientData, int, int, int, int, int, int)
{
    auto *mePtr = static_cast<ZqMenuEntry *>(clientData);
    ZqMenu *menuPtr = mePtr->menuPtr;
    if ((mePtr->entryFlags & ZQ_ENTRY_SELECTED)
	    && !(menuPtr->menuFlags & ZQ_MENU_REDRAW_PENDING)) {
	ZqScheduleMenuRedraw(menuPtr, mePtr);
    }
}

/*
 * Gets a use of the named image (null for an empty name) into the entry's
 * slot and lets go of the old one. The image type's procedures may run
 * scripts: TCL_ERROR when they deleted the entry (the caller holds it and
 * checks its deleted mark), and a use got meanwhile is let go of.
 */
int ReplaceImage(ZqMenuEntry *mePtr, Tcl_Obj *name, Zq_Image ZqMenuEntry::*slot,
	Zq_ImageChangedProc *changed)
{
    ZqMenu *menuPtr = mePtr->menuPtr;
    Zq_Image image = nullptr;
    if (!ZqObjIsEmpty(name)) {
	image = Zq_GetImage(menuPtr->interp, menuPtr->win, Tcl_GetString(name), changed, mePtr);
	if (image && (mePtr->entryFlags & ZQ_MENU_ENTRY_DELETED)) {
	    ZqFreeImageLater(image);
	    return TCL_ERROR;
	}
	if (image == nullptr) {
	    return TCL_ERROR;
	}
    }
    Zq_Image old = mePtr->*slot;
    mePtr->*slot = image;
    if (old) {
	Zq_FreeImage(old);
    }
    return (mePtr->entryFlags & ZQ_MENU_ENTRY_DELETED) ? TCL_ERROR : TCL_OK;
}

void CopyInto(Tcl_Obj **slot, Tcl_Obj *value)
{
    if (value) {
	*slot = Tcl_DuplicateObj(value);
	Tcl_IncrRefCount(*slot);
    }
}

/* Reads (or creates) a check or radio entry's variable and traces it. */
void SyncEntryVariable(ZqMenuEntry *mePtr)
{
    if (mePtr->namePtr == nullptr) {
	CopyInto(&mePtr->namePtr, mePtr->labelPtr);
    }
    if (mePtr->kind == ZQ_MENU_RADIOBUTTON && mePtr->onValuePtr == nullptr) {
	CopyInto(&mePtr->onValuePtr, mePtr->labelPtr);
    }
    mePtr->entryFlags &= ~ZQ_ENTRY_SELECTED;
    if (mePtr->namePtr == nullptr) {
	return;
    }
    /* The variable's traces may delete the entry, or its menu. */
    ZqScriptGuard guard(mePtr->menuPtr->interp, nullptr, mePtr);
    Tcl_Obj *value = guard.GetVar(mePtr->namePtr);
    if (mePtr->entryFlags & ZQ_MENU_ENTRY_DELETED) {
	return;
    }
    if (value == nullptr) {
	Tcl_Obj *initial = mePtr->kind == ZQ_MENU_CHECKBUTTON && mePtr->offValuePtr
		? mePtr->offValuePtr
		: Tcl_NewObj();
	guard.SetVar(mePtr->namePtr, nullptr, initial);
	if (mePtr->entryFlags & ZQ_MENU_ENTRY_DELETED) {
	    return;
	}
    } else if (mePtr->onValuePtr
	    && std::strcmp(Tcl_GetString(value), Tcl_GetString(mePtr->onValuePtr)) == 0) {
	mePtr->entryFlags |= ZQ_ENTRY_SELECTED;
    }
    TraceEntry(mePtr);
}

/* Points a cascade's hook in the reference table at its -menu name. */
void HookCascade(ZqMenuEntry *mePtr)
{
    ZqMenuReference *refPtr = mePtr->childMenuRefPtr;
    const char *name = mePtr->namePtr ? Tcl_GetString(mePtr->namePtr) : nullptr;
    if (refPtr && (name == nullptr || std::strcmp(name, refPtr->hashEntryPtr->key.string))) {
	ZqDetachCascadeEntry(mePtr);
    }
    if (name == nullptr || mePtr->childMenuRefPtr) {
	return;
    }
    refPtr = ZqCreateMenuReference(mePtr->menuPtr->interp, name);
    mePtr->childMenuRefPtr = refPtr;
    for (ZqMenuEntry *p = refPtr->parentEntryPtr; p; p = p->nextCascadePtr) {
	if (p == mePtr) {
	    return;
	}
    }
    mePtr->nextCascadePtr = refPtr->parentEntryPtr;
    refPtr->parentEntryPtr = mePtr;
}

/* Tells whether a cascade's -menu would make a loop of cascades. */
bool IsRecursiveCascade(Tcl_Interp *interp, ZqMenu *menuPtr, const char *name)
{
    const char *own = Zq_PathName(menuPtr->win);
    if (std::strcmp(name, own) == 0 || ZqCascadeReachesMenu(interp, own, name)) {
	return true;
    }
    ZqMenu *master = menuPtr->masterMenuPtr;
    if (master != menuPtr && master->win) {
	const char *masterPath = Zq_PathName(master->win);
	return std::strcmp(name, masterPath) == 0
		|| ZqCascadeReachesMenu(interp, masterPath, name);
    }
    return false;
}

/* The entry's index from its current array place (the id row keeps none). */
void Renumber(ZqMenu *menuPtr, Tcl_Size from)
{
    for (Tcl_Size i = from; i < menuPtr->numEntries; i++) {
	menuPtr->entries[i]->index = static_cast<int>(i);
    }
}

/* Makes room for one more entry pointer; the array grows by halves, so appends cost O(1). */
void ReserveEntrySlot(ZqMenu *menuPtr)
{
    if (menuPtr->numEntries < menuPtr->entryCapacity) {
	return;
    }
    Tcl_Size capacity = std::max<Tcl_Size>(8, menuPtr->entryCapacity + menuPtr->entryCapacity / 2);
    menuPtr->entries = static_cast<ZqMenuEntry **>(
	    Tcl_Realloc(menuPtr->entries, sizeof(ZqMenuEntry *) * capacity));
    menuPtr->entryCapacity = capacity;
}

/* ---- Entry variables ---------------------------------------------------- */

/*
 * A check or radio entry's variable changed: the selected flag follows the
 * value; an unset clears it and traces the variable again when the trace
 * went with it.
 */
char *EntryVarTrace(void *clientData, Tcl_Interp *interp, const char *, const char *,
	int flags)
{
    auto *mePtr = static_cast<ZqMenuEntry *>(clientData);
    ZqMenu *menuPtr = mePtr->menuPtr;
    if (Tcl_InterpDeleted(interp) || mePtr->namePtr == nullptr
	    || (menuPtr->menuFlags & ZQ_MENU_DELETION_PENDING)) {
	return nullptr;
    }
    if (flags & TCL_TRACE_UNSETS) {
	mePtr->entryFlags &= ~ZQ_ENTRY_SELECTED;
	if (flags & TCL_TRACE_DESTROYED) {
	    TraceEntry(mePtr);
	    ZqScheduleMenuRedraw(menuPtr, nullptr);
	}
	return nullptr;
    }
    ZqScriptGuard guard(interp, nullptr, mePtr);
    Tcl_Obj *value = guard.GetVar(mePtr->namePtr);
    if ((mePtr->entryFlags & ZQ_MENU_ENTRY_DELETED) || mePtr->onValuePtr == nullptr) {
	return nullptr;
    }
    bool on = std::strcmp(value ? Tcl_GetString(value) : "",
		      Tcl_GetString(mePtr->onValuePtr))
	    == 0;
    if (on == bool(mePtr->entryFlags & ZQ_ENTRY_SELECTED)) {
	return nullptr;
    }
    mePtr->entryFlags ^= ZQ_ENTRY_SELECTED;
    ZqpConfigureMenuEntry(mePtr);
    ZqScheduleMenuRedraw(menuPtr, mePtr);
    return nullptr;
}

/* ---- Configuration across instances --------------------------------------- */

Zq_OptionTable *MenuTable()
{
    return threadData.menuTable;
}

/* Undoes the option changes of the instances from the master to last. */
void RestoreInstances(ZqMenu *masterPtr, ZqMenu *lastPtr)
{
    for (ZqMenu *m = masterPtr; m; m = m->nextInstancePtr) {
	if (m->errorStructPtr) {
	    Zq_RestoreSavedOptions(m->errorStructPtr);
	    Zq_FreeSavedOptions(m->errorStructPtr);
	    delete m->errorStructPtr;
	    m->errorStructPtr = nullptr;
	}
	if (m == lastPtr) {
	    break;
	}
    }
}

/* Frees the old values an unfinished configuration of the instance kept. */
void DropSavedOptions(ZqMenu *m)
{
    if (m->errorStructPtr) {
	Zq_FreeSavedOptions(m->errorStructPtr);
	delete m->errorStructPtr;
	m->errorStructPtr = nullptr;
    }
}

/* The menu type from -type, and the window kind the window manager is told. */
void FirstConfiguration(ZqMenu *menuPtr)
{
    int type = ZQ_MENU_NORMAL;
    Tcl_GetIndexFromObj(nullptr, menuPtr->menuTypePtr, zqMenuTypeNames, "menu type", 0, &type);
    menuPtr->menuType = type;
    if (type == ZQ_MENU_TEAROFF_TYPE) {
	ZqpMakeMenuWindow(menuPtr->win, 0);
    } else if (type == ZQ_MENU_NORMAL) {
	Zq_Window *w = menuPtr->win;
	while (Zq_Parent(w) && Zq_Class(Zq_Parent(w)) == Zq_Class(w)) {
	    w = Zq_Parent(w);
	}
	auto *reached = static_cast<ZqMenu *>(w->instanceData);
	bool dropdown = w != menuPtr->win && reached && reached->menuType == ZQ_MENUBAR;
	ZqpMakeMenuWindow(menuPtr->win, dropdown ? 2 : 1);
    }
}

/* Adds or removes the tear-off entry at index 0 to match -tearoff. */
int SyncTearoffEntry(ZqMenu *menuPtr)
{
    bool has = menuPtr->numEntries > 0 && menuPtr->entries[0]->kind == ZQ_MENU_TEAROFF;
    if (menuPtr->tearoff && !has) {
	return ZqCreateMenuEntry(menuPtr, 0, ZQ_MENU_TEAROFF) ? TCL_OK : TCL_ERROR;
    }
    if (!menuPtr->tearoff && has) {
	ZqMenuEntry *mePtr = menuPtr->entries[0];
	if (mePtr->entryPtr) {
	    Tcl_DeleteHashEntry(mePtr->entryPtr);
	    mePtr->entryPtr = nullptr;
	}
	ZqRemoveEntryAt(menuPtr, 0);
    }
    return TCL_OK;
}

/*
 * Applies the words to one instance of the menu, keeping its old values
 * until every instance took them (undone from the master up to this one
 * when they fail). Its entries' variable traces may destroy the instance
 * (held by the caller).
 */
int ConfigureInstance(Tcl_Interp *interp, ZqMenu *masterPtr, ZqMenu *m, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    /* A configure run again from an entry's variable trace, inside
     * another: the outer call's old values give way to this call's. */
    DropSavedOptions(m);
    m->errorStructPtr = new Zq_SavedOptions;
    if (Zq_SetOptions(interp, m, MenuTable(), objc, objv, m->win, m->errorStructPtr, nullptr)
	    != TCL_OK) {
	Tcl_InterpState error = Tcl_SaveInterpState(interp, TCL_ERROR);
	delete m->errorStructPtr;
	m->errorStructPtr = nullptr;
	RestoreInstances(masterPtr, m);
	return Tcl_RestoreInterpState(interp, error);
    }
    if (m->menuType == -1) {
	FirstConfiguration(m);
    }
    if (SyncTearoffEntry(m) != TCL_OK) {
	Tcl_InterpState error = Tcl_SaveInterpState(interp, TCL_ERROR);
	RestoreInstances(masterPtr, m);
	return Tcl_RestoreInterpState(interp, error);
    }
    MenuSetupGCs(m);
    for (Tcl_Size i = 0; i < m->numEntries && m->win != nullptr; i++) {
	ZqApplyEntryOptions(m->entries[i], 0, nullptr);
    }
    if (m->win != nullptr) {
	ZqScheduleMenuGeometry(m);
    }
    return TCL_OK;
}

/* ---- Instance destruction ------------------------------------------------- */

void FreeDrawResources(ZqMenu *menuPtr)
{
    Display *d = menuPtr->display;
    for (GC *slot : {&menuPtr->textGC, &menuPtr->disabledGC, &menuPtr->activeGC,
		 &menuPtr->indicatorGC, &menuPtr->disabledImageGC}) {
	ReplaceGC(d, slot, nullptr);
    }
    if (menuPtr->gray != None) {
	Zq_FreeBitmap(d, menuPtr->gray);
	menuPtr->gray = None;
    }
}

/* Points a cascade entry of a clone back at the name its master's entry gives. */
void RepointCloneCascade(ZqMenuEntry *mePtr)
{
    ZqMenu *owner = mePtr->menuPtr->masterMenuPtr;
    Tcl_Obj *menuName = mePtr->index < owner->numEntries
	    ? owner->entries[mePtr->index]->namePtr
	    : nullptr;
    Tcl_Obj *words[2] = {Tcl_NewStringObj("-menu", -1), menuName ? menuName : Tcl_NewObj()};
    ZqObjRef hold0(words[0]), hold1(words[1]);
    ZqApplyEntryOptions(mePtr, 2, words);
}

/*
 * Detaches the instance from its reference row and repoints the cascades
 * that named it. Applying an entry's options may run scripts (traces,
 * images) that delete entries: the cascades are taken first, and held.
 */
void ReleaseReference(ZqMenu *menuPtr)
{
    ZqMenuReference *refPtr = menuPtr->menuRefPtr;
    if (refPtr == nullptr) {
	return;
    }
    std::vector<ZqMenuEntry *> cascades;
    for (ZqMenuEntry *mePtr = refPtr->parentEntryPtr; mePtr; mePtr = mePtr->nextCascadePtr) {
	Tcl_Preserve(mePtr);
	cascades.push_back(mePtr);
    }
    refPtr->menuPtr = nullptr;
    menuPtr->menuRefPtr = nullptr;
    ZqFreeMenuReferenceIfEmpty(refPtr);
    bool isMaster = menuPtr->masterMenuPtr == menuPtr;
    for (ZqMenuEntry *mePtr : cascades) {
	if (!(mePtr->entryFlags & ZQ_MENU_ENTRY_DELETED)) {
	    if (isMaster) {
		ZqApplyEntryOptions(mePtr, 0, nullptr);
	    } else {
		RepointCloneCascade(mePtr);
	    }
	}
	Tcl_Release(mePtr);
    }
}

/*
 * Takes the menubars of the top-level windows that show the menu's name off
 * them. Unmapping each runs its bindings, which may change the list or
 * destroy any window: the windows are taken first, and held.
 */
void DetachFromToplevels(ZqMenuReference *refPtr)
{
    std::vector<Zq_Window *> toplevels;
    for (ZqTopLevelMenubarNode *node = refPtr->topLevelListPtr; node; node = node->nextPtr) {
	Tcl_Preserve(node->win);
	toplevels.push_back(node->win);
    }
    for (Zq_Window *win : toplevels) {
	if (!(win->flags & ZQ_ALREADY_DEAD)) {
	    ZqUnixSetMenubar(win, nullptr);
	}
	Tcl_Release(win);
    }
}

void UnlinkFromChain(ZqMenu *menuPtr)
{
    for (ZqMenu *m = menuPtr->masterMenuPtr; m; m = m->nextInstancePtr) {
	if (m->nextInstancePtr == menuPtr) {
	    m->nextInstancePtr = menuPtr->nextInstancePtr;
	    break;
	}
    }
    menuPtr->nextInstancePtr = nullptr;
}

/* ---- Creation ------------------------------------------------------------ */

/* Whether the creation words ask for -type menubar (so an internal window). */
bool WantsMenubar(Tcl_Size objc, Tcl_Obj *const objv[])
{
    static const char *const typeOption[] = {"-type", nullptr};
    for (Tcl_Size i = 2; i + 1 < objc; i++) {
	int index;
	if (Tcl_GetIndexFromObjStruct(nullptr, objv[i], typeOption, sizeof(char *), "option", 0,
		    &index)
		!= TCL_OK) {
	    continue;
	}
	Tcl_Size length;
	const char *value = Tcl_GetStringFromObj(objv[i + 1], &length);
	return length > 0 && std::strncmp(value, "menubar", length) == 0;
    }
    return false;
}

/* The menu's command went away (renamed to nothing): the window goes too. */
void MenuCmdDeletedProc(void *clientData)
{
    auto *menuPtr = static_cast<ZqMenu *>(clientData);
    ZqRecordCommandGone gone(menuPtr);
    menuPtr->widgetCmd = nullptr;
    if (menuPtr->win && !(menuPtr->menuFlags & ZQ_MENU_DELETION_PENDING)) {
	Zq_DestroyWindow(menuPtr->win);
    }
}

/* Null, with the error, when the window went while its command was made. */
ZqMenu *NewMenuRecord(Tcl_Interp *interp, Zq_Window *win)
{
    auto *menuPtr = static_cast<ZqMenu *>(Tcl_Alloc(sizeof(ZqMenu)));
    std::memset(menuPtr, 0, sizeof(ZqMenu));
    menuPtr->win = win;
    menuPtr->display = Zq_Display(win);
    menuPtr->interp = interp;
    menuPtr->widgetCmd = ZqCreateRecordCommand(interp, Zq_PathName(win), win, ZqMenuWidgetCmd,
	    menuPtr, MenuCmdDeletedProc);
    if (menuPtr->widgetCmd == nullptr) {
	Tcl_Free(menuPtr);
	return nullptr;
    }
    menuPtr->active = -1;
    menuPtr->masterMenuPtr = menuPtr;
    menuPtr->menuType = -1;
    menuPtr->relief = ZQ_RELIEF_RAISED;
    menuPtr->activeRelief = ZQ_RELIEF_RAISED;
    Tcl_InitHashTable(&menuPtr->entryTable, TCL_STRING_KEYS);
    return menuPtr;
}

/*
 * Points a waiting cascade entry at the new menu: a clone of it when the
 * entry belongs to a clone (made by ::zq::MenuDup, a script), else the
 * menu itself.
 */
void ReattachEntry(Tcl_Interp *interp, ZqMenu *menuPtr, ZqMenuEntry *mePtr, Tcl_Obj *path)
{
    Tcl_Obj *words[2] = {Tcl_NewStringObj("-menu", -1), path};
    ZqObjRef hold(words[0]);
    ZqMenu *owner = mePtr->menuPtr;
    if (menuPtr->masterMenuPtr == menuPtr && owner->masterMenuPtr != owner && owner->win) {
	Tcl_Obj *ownerPath = Zq_NewWindowObj(owner->win);
	ZqObjRef holdOwner(ownerPath);
	ZqObjRef cloneName(ZqMakeCloneName(interp, ownerPath, menuPtr));
	Tcl_Obj *normal = Tcl_NewStringObj("normal", -1);
	ZqObjRef holdNormal(normal);
	ZqPreserved keepOwner(owner);
	if (ZqCloneMenu(menuPtr, cloneName.get(), normal) == TCL_OK
		&& !(mePtr->entryFlags & ZQ_MENU_ENTRY_DELETED) && owner->win) {
	    words[1] = cloneName.get();
	    ZqApplyEntryOptions(mePtr, 2, words);
	}
    } else {
	ZqApplyEntryOptions(mePtr, 2, words);
    }
}

/* Cascades and toplevels that named the menu before it existed find it now. */
void ReattachWaiting(Tcl_Interp *interp, ZqMenu *menuPtr)
{
    ZqMenuReference *refPtr = menuPtr->menuRefPtr;
    Tcl_Obj *path = Zq_NewWindowObj(menuPtr->win);
    ZqObjRef holdPath(path);
    /* Cloning runs a script that may delete entries or menus: each is held. */
    std::vector<ZqMenuEntry *> waiting;
    for (ZqMenuEntry *mePtr = refPtr->parentEntryPtr; mePtr; mePtr = mePtr->nextCascadePtr) {
	Tcl_Preserve(mePtr);
	waiting.push_back(mePtr);
    }
    for (ZqMenuEntry *mePtr : waiting) {
	if (menuPtr->win != nullptr && !(mePtr->entryFlags & ZQ_MENU_ENTRY_DELETED)) {
	    ReattachEntry(interp, menuPtr, mePtr, path);
	}
	Tcl_Release(mePtr);
    }
    refPtr = menuPtr->menuRefPtr;
    if (menuPtr->win == nullptr || refPtr == nullptr) {
	return;
    }
    /* Each toplevel's clone runs ::zq::MenuDup too, which may destroy
     * toplevels and so free list nodes: the windows are taken and held first. */
    std::vector<Zq_Window *> tops;
    for (ZqTopLevelMenubarNode *node = refPtr->topLevelListPtr; node; node = node->nextPtr) {
	Tcl_Preserve(node->win);
	tops.push_back(node->win);
    }
    for (Zq_Window *top : tops) {
	if (!(top->flags & ZQ_ALREADY_DEAD) && menuPtr->win != nullptr
		&& !Tcl_InterpDeleted(interp)) {
	    Zq_SetWindowMenubar(interp, top, path, path);
	}
	Tcl_Release(top);
    }
    Tcl_ResetResult(interp);
}

} // namespace

/* ---- Entry points ----------------------------------------------------------- */

int ZqMenuPixels(const ZqMenu *menuPtr, Tcl_Obj *value)
{
    int pixels = 0;
    if (value == nullptr || menuPtr->win == nullptr
	    || Zq_GetPixelsFromObj(nullptr, menuPtr->win, value, &pixels) != TCL_OK) {
	return 0;
    }
    return ZqBoundWidgetPixels(pixels);
}

Zq_Font ZqMenuEntryFont(const ZqMenuEntry *mePtr)
{
    ZqMenu *menuPtr = mePtr->menuPtr;
    return Zq_GetFontFromObj(menuPtr->win, mePtr->fontPtr ? mePtr->fontPtr : menuPtr->fontPtr);
}

/*
 * Removes the entry at an index from the instance's array (renumbering the
 * rest, freeing the array when empty) and frees it when unused. The id row
 * is the caller's affair.
 */
void ZqRemoveEntryAt(ZqMenu *menuPtr, Tcl_Size index)
{
    ZqMenuEntry *mePtr = menuPtr->entries[index];
    std::memmove(&menuPtr->entries[index], &menuPtr->entries[index + 1],
	    sizeof(ZqMenuEntry *) * (menuPtr->numEntries - index - 1));
    menuPtr->numEntries--;
    Renumber(menuPtr, index);
    if (menuPtr->numEntries == 0) {
	Tcl_Free(menuPtr->entries);
	menuPtr->entries = nullptr;
	menuPtr->entryCapacity = 0;
    }
    ZqMenuEntriesChanged(menuPtr);
    if (menuPtr->active == index) {
	menuPtr->active = -1;
    } else if (menuPtr->active > index) {
	menuPtr->active--;
    }
    UntraceEntry(mePtr);
    mePtr->entryFlags |= ZQ_MENU_ENTRY_DELETED;
    ZqLetGoOfEntry(mePtr);
}

void ZqLetGoOfEntry(ZqMenuEntry *mePtr)
{
    Tcl_Preserve(mePtr->menuPtr);
    Tcl_EventuallyFree(mePtr, ZqFreeMenuEntry);
}

extern "C" {

Zq_OptionTable *ZqMenuOptionTable(void)
{
    return MenuTable();
}

int ZqConfigureMenuInstances(Tcl_Interp *interp, ZqMenu *menuPtr, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    ZqMenu *masterPtr = menuPtr->masterMenuPtr;
    /*
     * The entries' variable traces may destroy any instance, which then
     * leaves the chain: the instances are taken first and held, and one
     * that went is skipped (its teardown dropped its saved values).
     */
    std::vector<ZqMenu *> instances;
    for (ZqMenu *m = masterPtr; m; m = m->nextInstancePtr) {
	Tcl_Preserve(m);
	instances.push_back(m);
    }
    ZqPreserved keepMaster(masterPtr);
    int code = TCL_OK;
    for (ZqMenu *m : instances) {
	if (code == TCL_OK && m->win != nullptr) {
	    code = ConfigureInstance(interp, masterPtr, m, objc, objv);
	}
    }
    if (code == TCL_OK) {
	for (ZqMenu *m = masterPtr; m; m = m->nextInstancePtr) {
	    DropSavedOptions(m);
	}
    }
    for (ZqMenu *m : instances) {
	Tcl_Release(m);
    }
    return code;
}

ZqMenuEntry *ZqCreateMenuEntry(ZqMenu *menuPtr, Tcl_Size index, int kind)
{
    MenuThreadData &data = threadData;
    auto *mePtr = static_cast<ZqMenuEntry *>(Tcl_Alloc(sizeof(ZqMenuEntry)));
    std::memset(mePtr, 0, sizeof(ZqMenuEntry));
    mePtr->kind = kind;
    mePtr->menuPtr = menuPtr;
    mePtr->optionTable = data.entryTables[kind];
    mePtr->state = ZQ_ENTRY_DISABLED;
    mePtr->underline = INT_MIN;
    mePtr->compound = 3;
    mePtr->index = static_cast<int>(index);
    if (Zq_InitOptions(menuPtr->interp, mePtr, mePtr->optionTable, menuPtr->win) != TCL_OK) {
	Zq_FreeConfigOptions(mePtr, mePtr->optionTable, menuPtr->win);
	Tcl_Free(mePtr);
	return nullptr;
    }
    ReserveEntrySlot(menuPtr);
    std::memmove(&menuPtr->entries[index + 1], &menuPtr->entries[index],
	    sizeof(ZqMenuEntry *) * (menuPtr->numEntries - index));
    menuPtr->entries[index] = mePtr;
    menuPtr->numEntries++;
    Renumber(menuPtr, index);
    ZqMenuEntriesChanged(menuPtr);
    if (menuPtr->active >= index) {
	menuPtr->active++;
    }
    return mePtr;
}

int ZqApplyEntryOptions(ZqMenuEntry *mePtr, Tcl_Size objc, Tcl_Obj *const objv[])
{
    ZqMenu *menuPtr = mePtr->menuPtr;
    Tcl_Interp *interp = menuPtr->interp;
    /* An entry taken out by a script while it was held is never traced again. */
    if (mePtr->entryFlags & ZQ_MENU_ENTRY_DELETED) {
	return TCL_OK;
    }
    UntraceEntry(mePtr);
    if (menuPtr->win == nullptr) {
	TraceEntry(mePtr);
	return TCL_OK;
    }
    /* Writing the entry's variable runs traces, which may delete it or the menu. */
    ZqPreserved keepEntry(mePtr);
    ZqPreserved keepMenu(menuPtr);
    Zq_SavedOptions saved;
    if (Zq_SetOptions(interp, mePtr, mePtr->optionTable, objc, objv, menuPtr->win, &saved,
		nullptr)
	    != TCL_OK) {
	/* The variable keeps being followed though the words failed. */
	TraceEntry(mePtr);
	return TCL_ERROR;
    }
    int code = TCL_OK;
    if (mePtr->kind == ZQ_MENU_CASCADE && mePtr->namePtr
	    && IsRecursiveCascade(interp, menuPtr, Tcl_GetString(mePtr->namePtr))) {
	ZqSetError(interp, {"ZQ", "MENU", "RECURSION"}, "cannot add recursive cascade menu \"%s\"",
		Tcl_GetString(mePtr->namePtr));
	code = TCL_ERROR;
    } else {
	code = ZqFinishEntryConfig(mePtr);
    }
    if (mePtr->entryFlags & ZQ_MENU_ENTRY_DELETED) {
	Zq_FreeSavedOptions(&saved);
	ZqSetError(interp, {"ZQ", "MENU", "ENTRY_DELETED"},
		"menu entry was deleted while it was configured");
	return TCL_ERROR;
    }
    if (code != TCL_OK) {
	Tcl_InterpState error = Tcl_SaveInterpState(interp, TCL_ERROR);
	UntraceEntry(mePtr);
	Zq_RestoreSavedOptions(&saved);
	ZqFinishEntryConfig(mePtr);
	return Tcl_RestoreInterpState(interp, error);
    }
    Zq_FreeSavedOptions(&saved);
    ZqScheduleEntryGeometry(mePtr);
    return TCL_OK;
}

int ZqFinishEntryConfig(ZqMenuEntry *mePtr)
{
    mePtr->labelLength = 0;
    if (mePtr->labelPtr) {
	Tcl_GetStringFromObj(mePtr->labelPtr, &mePtr->labelLength);
    }
    mePtr->accelLength = 0;
    if (mePtr->accelPtr) {
	Tcl_GetStringFromObj(mePtr->accelPtr, &mePtr->accelLength);
    }
    if (mePtr->kind == ZQ_MENU_CASCADE) {
	HookCascade(mePtr);
    }
    MenuEntrySetupGCs(mePtr, mePtr->index);
    /* The names are read at each call: a script run by the first may configure the entry. */
    if (ReplaceImage(mePtr, mePtr->imagePtr, &ZqMenuEntry::image, ImageChanged) != TCL_OK
	    || ReplaceImage(mePtr, mePtr->selectImagePtr, &ZqMenuEntry::selectImage,
		       SelectImageChanged)
		    != TCL_OK) {
	return TCL_ERROR;
    }
    if (IsToggle(mePtr)) {
	SyncEntryVariable(mePtr);
	if (mePtr->entryFlags & ZQ_MENU_ENTRY_DELETED) {
	    return TCL_OK;
	}
    } else {
	mePtr->entryFlags &= ~ZQ_ENTRY_SELECTED;
    }
    return ZqpConfigureMenuEntry(mePtr);
}

/*
 * Frees an entry let go of (ZqLetGoOfEntry), and lets go of its menu. A
 * clone's cascade entry takes its submenu's clone down too, last: that
 * one's <Destroy> bindings may free the menu of the entry, which is held
 * until then.
 */
void ZqFreeMenuEntry(void *memPtr)
{
    auto *mePtr = static_cast<ZqMenuEntry *>(memPtr);
    ZqMenu *menuPtr = mePtr->menuPtr;
    if (menuPtr->postedCascade == mePtr) {
	ZqPostCascadeOf(menuPtr->interp, menuPtr, nullptr);
    }
    ZqMenu *clonedChild = nullptr;
    if (mePtr->kind == ZQ_MENU_CASCADE && mePtr->childMenuRefPtr) {
	ZqMenu *child = mePtr->childMenuRefPtr->menuPtr;
	ZqDetachCascadeEntry(mePtr);
	if (menuPtr->masterMenuPtr != menuPtr && child && child->masterMenuPtr != child) {
	    clonedChild = child;
	}
    }
    /* No script may run while the entry and its menu are taken down. */
    if (mePtr->image) {
	ZqFreeImageLater(mePtr->image);
    }
    if (mePtr->selectImage) {
	ZqFreeImageLater(mePtr->selectImage);
    }
    UntraceEntry(mePtr);
    if (mePtr->entryPtr) {
	Tcl_DeleteHashEntry(mePtr->entryPtr);
    }
    FreeEntryGCs(mePtr);
    Zq_FreeConfigOptions(mePtr, mePtr->optionTable, menuPtr->win);
    Tcl_Free(mePtr);
    if (clonedChild) {
	ZqTearDownMenuInstance(clonedChild);
    }
    Tcl_Release(menuPtr);
}

void ZqTearDownMenuInstance(ZqMenu *menuPtr)
{
    if (menuPtr->menuFlags & ZQ_MENU_DELETION_PENDING) {
	return;
    }
    ZqPreserved keep(menuPtr);
    menuPtr->menuFlags |= ZQ_MENU_DELETION_PENDING;
    if (menuPtr->menuRefPtr) {
	DetachFromToplevels(menuPtr->menuRefPtr);
    }
    if (menuPtr->masterMenuPtr == menuPtr) {
	while (ZqMenu *clone = menuPtr->nextInstancePtr) {
	    menuPtr->nextInstancePtr = clone->nextInstancePtr;
	    clone->nextInstancePtr = nullptr;
	    /*
	     * A clone being torn down already, or whose window is dying
	     * already, ends its teardown later, maybe after this menu was
	     * freed: it no longer names this menu as its master.
	     */
	    if ((clone->menuFlags & ZQ_MENU_DELETION_PENDING)
		    || (clone->win && (clone->win->flags & ZQ_ALREADY_DEAD))) {
		clone->masterMenuPtr = clone;
	    }
	    if (clone->win) {
		Zq_DestroyWindow(clone->win);
	    } else {
		ZqTearDownMenuInstance(clone);
	    }
	}
    }
    ReleaseReference(menuPtr);
    if (menuPtr->masterMenuPtr != menuPtr) {
	UnlinkFromChain(menuPtr);
    } else if (menuPtr->nextInstancePtr) {
	Tcl_Panic("Attempting to delete main menu when there are still clones");
    }
    for (Tcl_Size i = menuPtr->numEntries - 1; i >= 0; i--) {
	ZqMenuEntry *mePtr = menuPtr->entries[i];
	if (mePtr->entryPtr) {
	    Tcl_DeleteHashEntry(mePtr->entryPtr);
	    mePtr->entryPtr = nullptr;
	}
	menuPtr->numEntries = i;
	UntraceEntry(mePtr);
	mePtr->entryFlags |= ZQ_MENU_ENTRY_DELETED;
	ZqLetGoOfEntry(mePtr);
    }
    menuPtr->active = -1;
    Tcl_Free(menuPtr->entries);
    menuPtr->entries = nullptr;
    menuPtr->numEntries = 0;
    menuPtr->entryCapacity = 0;
    ZqFreeMenuLayout(menuPtr);
    FreeDrawResources(menuPtr);
    /* Destroyed while it was configured (by an entry's trace). */
    DropSavedOptions(menuPtr);
    Tcl_DeleteHashTable(&menuPtr->entryTable);
    Zq_FreeConfigOptions(menuPtr, MenuTable(), menuPtr->win);
    if (Zq_Window *win = menuPtr->win) {
	menuPtr->win = nullptr;
	/* From the window's own destruction there is nothing more to destroy. */
	if (!(win->flags & ZQ_ALREADY_DEAD)) {
	    Zq_DestroyWindow(win);
	}
    }
}

int ZqSetActiveMenuEntry(ZqMenu *menuPtr, Tcl_Size index)
{
    if (menuPtr->active >= 0 && menuPtr->active < menuPtr->numEntries) {
	ZqMenuEntry *mePtr = menuPtr->entries[menuPtr->active];
	if (mePtr->state == ZQ_ENTRY_ACTIVE) {
	    mePtr->state = ZQ_ENTRY_NORMAL;
	}
	ZqScheduleMenuRedraw(menuPtr, mePtr);
    }
    menuPtr->active = index;
    if (index >= 0 && index < menuPtr->numEntries) {
	ZqMenuEntry *mePtr = menuPtr->entries[index];
	mePtr->state = ZQ_ENTRY_ACTIVE;
	ZqScheduleMenuRedraw(menuPtr, mePtr);
    }
    return TCL_OK;
}

void ZqMenuWorldChanged(void *instanceData)
{
    auto *menuPtr = static_cast<ZqMenu *>(instanceData);
    if (menuPtr->win == nullptr) {
	return;
    }
    MenuSetupGCs(menuPtr);
    for (Tcl_Size i = 0; i < menuPtr->numEntries; i++) {
	MenuEntrySetupGCs(menuPtr->entries[i], i);
	ZqpConfigureMenuEntry(menuPtr->entries[i]);
    }
    ZqScheduleMenuGeometry(menuPtr);
}

/*
 * The class command: menu pathName ?-option value ...?. The window is a
 * top-level one unless the words ask for -type menubar.
 */
int ZqMenuCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "pathName ?-option value ...?");
	return TCL_ERROR;
    }
    MenuThreadData &data = MenuEnsureInit();
    Zq_Window *win = ZqCreateWidgetWindow(interp, objc, objv, "Menu",
	    WantsMenubar(objc, objv) ? nullptr : "");
    if (win == nullptr) {
	return TCL_ERROR;
    }
    ZqMenu *menuPtr = NewMenuRecord(interp, win);
    if (menuPtr == nullptr) {
	return TCL_ERROR;
    }
    Zq_SetClassProcs(win, &menuClass, menuPtr);
    Zq_CreateEventHandler(win, kMenuEventMask, ZqMenuEventProc, menuPtr);
    ZqPreserved keep(menuPtr);
    int code = Zq_InitOptions(interp, menuPtr, data.menuTable, win);
    if (code == TCL_OK) {
	ZqMenuReference *refPtr = ZqCreateMenuReference(interp, Zq_PathName(win));
	refPtr->menuPtr = menuPtr;
	menuPtr->menuRefPtr = refPtr;
	ZqpSetHelpMenu(menuPtr);
	code = ZqConfigureMenuInstances(interp, menuPtr, objc - 2, objv + 2);
    }
    if (code != TCL_OK) {
	Tcl_InterpState error = Tcl_SaveInterpState(interp, code);
	if (menuPtr->win) {
	    Zq_DestroyWindow(menuPtr->win);
	}
	code = Tcl_RestoreInterpState(interp, error);
    } else {
	/* Reattaching clones the menu by a script, which may destroy it. */
	ReattachWaiting(interp, menuPtr);
	if (menuPtr->win == nullptr) {
	    ZqSetError(interp, {"ZQ", "MENU", "DESTROYED"},
		    "menu \"%s\" was destroyed while it was made", Tcl_GetString(objv[1]));
	    code = TCL_ERROR;
	} else {
	    Tcl_SetObjResult(interp, Zq_NewWindowObj(win));
	}
    }
    return code;
}

void ZqpMenuThreadInit(void)
{
}

} // extern "C"
