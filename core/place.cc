/*
 * place.cc --
 *
 *	The placer: the `place` command and its geometry manager. Each
 *	content window sits at an absolute and/or relative position and size
 *	inside its container; content windows are independent of each other
 *	and the placer never asks its container for a size.
 *
 *	Sections: options; records; placement; structure events; configure;
 *	the command.
 */

#include "geometry.h"
#include "idle_queue.h"
#include "option_table.h"
#include "errors.h"
#include "preserve.h"
#include "subcommand.h"
#include "window.h"
#include "display.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

/* ---------------------------------------------------------------- */
/* Options                                                          */
/* ---------------------------------------------------------------- */

enum BorderMode {
    kInside,
    kIgnore,
    kOutside
};
const char *const borderModeNames[] = {"inside", "ignore", "outside", nullptr};

/* An unset -width or -height; an unset -relwidth or -relheight is NaN. */
constexpr int kUnsetSize = INT_MIN;

/* Change bit of -in: configure then checks and adopts the new container. */
enum {
    kInChanged = 0x1
};

struct PlaceContainer;

/*
 * One placed window. The option fields are filled by the option table
 * below; the object slots keep the words the values came from.
 */
struct PlaceContent {
    Zq_Window *window;
    Zq_Window *inWindow;
    PlaceContainer *containerPtr;
    PlaceContent *nextPtr;
    Zq_OptionTable *optionTable;
    int x, y;
    Tcl_Obj *xObj, *yObj;
    double relX, relY;
    Tcl_Obj *relXObj, *relYObj;
    int width, height;
    Tcl_Obj *widthObj, *heightObj;
    double relWidth, relHeight;
    Tcl_Obj *relWidthObj, *relHeightObj;
    int anchor;
    int borderMode;
    bool retired; /* out of the table, freed once no caller holds it */
};

struct PlaceContainer {
    Zq_Window *window;
    PlaceContent *contentPtr;
    int *abortPtr;
    int flags;
};

enum {
    kPlacementScheduled = 0x1
};

#define PLACE_OFF(field) offsetof(PlaceContent, field)

constexpr int kSizeFlags = ZQ_OPTION_NULL_OK | ZQ_OPTION_NEG_OK;

const Zq_OptionSpec placeOptSpec[] = {
	{ZQ_OPTION_ANCHOR, "-anchor", nullptr, nullptr, "nw",
		-1, PLACE_OFF(anchor), 0, nullptr, 0},
	{ZQ_OPTION_STRING_TABLE, "-bordermode", nullptr, nullptr, "inside",
		-1, PLACE_OFF(borderMode), 0, borderModeNames, 0},
	{ZQ_OPTION_PIXELS, "-height", nullptr, nullptr, nullptr,
		PLACE_OFF(heightObj), PLACE_OFF(height), kSizeFlags, nullptr, 0},
	{ZQ_OPTION_WINDOW, "-in", nullptr, nullptr, "",
		-1, PLACE_OFF(inWindow), ZQ_OPTION_NULL_OK, nullptr, kInChanged},
	{ZQ_OPTION_DOUBLE, "-relheight", nullptr, nullptr, nullptr,
		PLACE_OFF(relHeightObj), PLACE_OFF(relHeight), ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_DOUBLE, "-relwidth", nullptr, nullptr, nullptr,
		PLACE_OFF(relWidthObj), PLACE_OFF(relWidth), ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_DOUBLE, "-relx", nullptr, nullptr, "0.0",
		PLACE_OFF(relXObj), PLACE_OFF(relX), 0, nullptr, 0},
	{ZQ_OPTION_DOUBLE, "-rely", nullptr, nullptr, "0.0",
		PLACE_OFF(relYObj), PLACE_OFF(relY), 0, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-width", nullptr, nullptr, nullptr,
		PLACE_OFF(widthObj), PLACE_OFF(width), kSizeFlags, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-x", nullptr, nullptr, "0",
		PLACE_OFF(xObj), PLACE_OFF(x), ZQ_OPTION_NEG_OK, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-y", nullptr, nullptr, "0",
		PLACE_OFF(yObj), PLACE_OFF(y), ZQ_OPTION_NEG_OK, nullptr, 0},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, -1, 0, nullptr, 0},
};

bool WidthFixed(const PlaceContent *p)
{
    return p->width != kUnsetSize || !std::isnan(p->relWidth);
}

bool HeightFixed(const PlaceContent *p)
{
    return p->height != kUnsetSize || !std::isnan(p->relHeight);
}

/* ---------------------------------------------------------------- */
/* Records                                                          */
/* ---------------------------------------------------------------- */

void PlaceRequestProc(void *clientData, Zq_Window *win);
void PlaceLostContentProc(void *clientData, Zq_Window *win);
void ContentStructureProc(void *clientData, XEvent *eventPtr);
void ContainerStructureProc(void *clientData, XEvent *eventPtr);
void PlaceContainerProc(void *clientData);

const Zq_GeomMgr placerType = {"place", PlaceRequestProc, PlaceLostContentProc};

void EnsureTables(ZqDisplay *dispPtr)
{
    if (!dispPtr->placeReady) {
	Tcl_InitHashTable(&dispPtr->placeContents, TCL_ONE_WORD_KEYS);
	Tcl_InitHashTable(&dispPtr->placeContainers, TCL_ONE_WORD_KEYS);
	dispPtr->placeReady = 1;
    }
}

PlaceContent *FindContent(Zq_Window *win)
{
    EnsureTables(win->dispPtr);
    Tcl_HashEntry *e = Tcl_FindHashEntry(&win->dispPtr->placeContents, win);
    return e ? static_cast<PlaceContent *>(Tcl_GetHashValue(e)) : nullptr;
}

/* A new record with every option at its default, or null on error. */
PlaceContent *CreateContent(Tcl_Interp *interp, Zq_Window *win)
{
    auto *p = new PlaceContent{};
    p->window = win;
    p->optionTable = ZqThreadOptionTable<placeOptSpec>(interp);
    p->width = p->height = kUnsetSize;
    p->relWidth = p->relHeight = NAN;
    if (Zq_InitOptions(interp, p, p->optionTable, win) != TCL_OK) {
	Zq_FreeConfigOptions(p, p->optionTable, win);
	delete p;
	return nullptr;
    }
    int isNew;
    Tcl_HashEntry *e = Tcl_CreateHashEntry(&win->dispPtr->placeContents, win, &isNew);
    Tcl_SetHashValue(e, p);
    Zq_CreateEventHandler(win, StructureNotifyMask, ContentStructureProc, p);
    return p;
}

PlaceContainer *FindOrCreateContainer(Zq_Window *win)
{
    int isNew;
    Tcl_HashEntry *e = Tcl_CreateHashEntry(&win->dispPtr->placeContainers, win, &isNew);
    if (!isNew) {
	return static_cast<PlaceContainer *>(Tcl_GetHashValue(e));
    }
    auto *c = new PlaceContainer{win, nullptr, nullptr, 0};
    Tcl_SetHashValue(e, c);
    Zq_CreateEventHandler(win, StructureNotifyMask, ContainerStructureProc, c);
    return c;
}

void SchedulePlacement(PlaceContainer *c)
{
    if (!(c->flags & kPlacementScheduled)) {
	c->flags |= kPlacementScheduled;
	ZqGeometryWhenIdle(PlaceContainerProc, c);
    }
}

void Unlink(PlaceContent *p)
{
    PlaceContainer *c = p->containerPtr;
    if (c == nullptr) {
	return;
    }
    PlaceContent **link = &c->contentPtr;
    while (*link && *link != p) {
	link = &(*link)->nextPtr;
    }
    if (*link == nullptr) {
	Tcl_Panic("UnlinkContent couldn't find content to unlink");
    }
    *link = p->nextPtr;
    if (c->abortPtr) {
	*c->abortPtr = 1;
    }
    if (p->window->maintainerPtr == c->window) {
	p->window->maintainerPtr = nullptr;
    }
    p->containerPtr = nullptr;
    p->nextPtr = nullptr;
}

void DeleteContent(void *memPtr)
{
    delete static_cast<PlaceContent *>(memPtr);
}

/* The record leaves the table and its window; it is freed once no caller holds it. */
void FreeContent(PlaceContent *p)
{
    if (p->retired) {
	return;
    }
    p->retired = true;
    Tcl_HashEntry *e = Tcl_FindHashEntry(&p->window->dispPtr->placeContents, p->window);
    if (e) {
	Tcl_DeleteHashEntry(e);
    }
    Zq_DeleteEventHandler(p->window, StructureNotifyMask, ContentStructureProc, p);
    Zq_FreeConfigOptions(p, p->optionTable, p->window);
    Tcl_EventuallyFree(p, DeleteContent);
}

/* Takes the record out of its container and frees it, then hides the window there. */
void DropContent(PlaceContent *p)
{
    PlaceContainer *c = p->containerPtr;
    Zq_Window *win = p->window, *cwin = c ? c->window : nullptr;
    Unlink(p);
    FreeContent(p);
    if (cwin != nullptr && cwin != win->parentPtr) {
	(void)ZqUnmaintainGeometry(win, cwin);
    }
}

void PlaceRequestProc(void *clientData, Zq_Window *win)
{
    auto *p = static_cast<PlaceContent *>(clientData);
    if (WidthFixed(p) && HeightFixed(p)) {
	ZqDoConfigureNotify(win);
    } else if (p->containerPtr) {
	SchedulePlacement(p->containerPtr);
    }
}

/* Another manager took the window (the hand-over holds it and the record). */
void PlaceLostContentProc(void *clientData, Zq_Window *win)
{
    DropContent(static_cast<PlaceContent *>(clientData));
    if (!(win->flags & ZQ_ALREADY_DEAD)) {
	Zq_UnmapWindow(win);
    }
}

/* ---------------------------------------------------------------- */
/* Placement                                                        */
/* ---------------------------------------------------------------- */

/* Rounds half away from zero, clamped to the int range. */
int RoundToInt(double value)
{
    double r = value > 0 ? value + 0.5 : value - 0.5;
    if (!(r < static_cast<double>(INT_MAX))) {
	return INT_MAX;
    }
    if (!(r > static_cast<double>(INT_MIN))) {
	return INT_MIN;
    }
    return static_cast<int>(r);
}

struct Area {
    int x, y, width, height;
};

Area ReferenceArea(int borderMode, Zq_Window *c)
{
    int w = c->changes.width, h = c->changes.height;
    switch (borderMode) {
    case kInside:
	return {c->internalBorderLeft, c->internalBorderTop,
		w - c->internalBorderLeft - c->internalBorderRight,
		h - c->internalBorderTop - c->internalBorderBottom};
    case kOutside: {
	int b = c->changes.border_width;
	return {-b, -b, w + 2 * b, h + 2 * b};
    }
    default:
	return {0, 0, w, h};
    }
}

/* One extent along an axis: position x and outer size from the options. */
void Extent(int offset, double rel, int size, double relSize, int origin, int areaSize,
	int natural, int *posPtr, int *outerPtr)
{
    double x1 = static_cast<double>(offset) + origin + rel * areaSize;
    int x = RoundToInt(x1);
    double edge = x1 + relSize * areaSize;
    long long outer;
    if (size != kUnsetSize) {
	outer = size;
	if (!std::isnan(relSize)) {
	    outer += static_cast<long long>(RoundToInt(edge)) - x;
	}
    } else if (!std::isnan(relSize)) {
	outer = static_cast<long long>(RoundToInt(edge)) - x;
    } else {
	outer = natural;
    }
    *posPtr = x;
    *outerPtr = static_cast<int>(outer > INT_MAX ? INT_MAX : outer < INT_MIN ? INT_MIN
									     : outer);
}

/* Where the window goes: x, y, width, height after anchor and border. */
void ComputeGeometry(PlaceContent *p, Zq_Window *c, int g[4])
{
    const PlaceContent &v = *p;
    Zq_Window *win = p->window;
    int bw2 = 2 * win->changes.border_width;
    Area a = ReferenceArea(v.borderMode, c);
    int x, y, outerW, outerH;
    Extent(v.x, v.relX, v.width, v.relWidth, a.x, a.width, win->reqWidth + bw2, &x, &outerW);
    Extent(v.y, v.relY, v.height, v.relHeight, a.y, a.height, win->reqHeight + bw2, &y, &outerH);
    switch (v.anchor) {
    case ZQ_ANCHOR_N:
    case ZQ_ANCHOR_S:
    case ZQ_ANCHOR_CENTER:
	x -= outerW / 2;
	break;
    case ZQ_ANCHOR_NE:
    case ZQ_ANCHOR_E:
    case ZQ_ANCHOR_SE:
	x -= outerW;
	break;
    default:
	break;
    }
    switch (v.anchor) {
    case ZQ_ANCHOR_W:
    case ZQ_ANCHOR_E:
    case ZQ_ANCHOR_CENTER:
	y -= outerH / 2;
	break;
    case ZQ_ANCHOR_SW:
    case ZQ_ANCHOR_S:
    case ZQ_ANCHOR_SE:
	y -= outerH;
	break;
    default:
	break;
    }
    g[0] = x;
    g[1] = y;
    g[2] = outerW - bw2 < 1 ? 1 : outerW - bw2;
    g[3] = outerH - bw2 < 1 ? 1 : outerH - bw2;
}

void PlaceContainerProc(void *clientData)
{
    auto *c = static_cast<PlaceContainer *>(clientData);
    ZqGeometryWorkDone(PlaceContainerProc, c);
    c->flags &= ~kPlacementScheduled;
    if (c->window == nullptr) {
	return;
    }
    if (c->abortPtr) {
	*c->abortPtr = 1;
    }
    int abort = 0;
    c->abortPtr = &abort;
    ZqPreserved keep(c);
    /* A handler may unlink or free the current window: check before advancing. */
    for (PlaceContent *p = c->contentPtr; p && !abort; p = abort ? nullptr : p->nextPtr) {
	Zq_Window *win = p->window, *cwin = c->window;
	int g[4];
	ComputeGeometry(p, cwin, g);
	if (cwin == win->parentPtr) {
	    if (g[0] != win->changes.x || g[1] != win->changes.y
		    || g[2] != win->changes.width || g[3] != win->changes.height) {
		Zq_MoveResizeWindow(win, g[0], g[1], g[2], g[3]);
	    }
	    if (abort) {
		break;
	    }
	    if (cwin->flags & ZQ_MAPPED) {
		Zq_MapWindow(win);
	    }
	} else {
	    Zq_MaintainGeometry(win, cwin, g[0], g[1], g[2], g[3]);
	}
    }
    if (c->abortPtr == &abort) {
	c->abortPtr = nullptr;
    }
}

/* ---------------------------------------------------------------- */
/* Structure events                                                 */
/* ---------------------------------------------------------------- */

void ContentStructureProc(void *clientData, XEvent *eventPtr)
{
    auto *p = static_cast<PlaceContent *>(clientData);
    if (eventPtr->type == DestroyNotify) {
	DropContent(p);
    }
}

void FreeContainer(void *memPtr)
{
    delete static_cast<PlaceContainer *>(memPtr);
}

/*
 * The container dies: its content stays placed but without a container.
 * Its -in no longer names the dead window, and it is no longer the
 * content's maintaining container.
 */
void ContainerDestroyed(PlaceContainer *c)
{
    std::vector<Zq_Window *> windows;
    PlaceContent *next;
    for (PlaceContent *p = c->contentPtr; p; p = next) {
	next = p->nextPtr;
	windows.push_back(p->window);
	if (p->inWindow == c->window) {
	    p->inWindow = nullptr;
	}
	p->containerPtr = nullptr;
	p->nextPtr = nullptr;
    }
    c->contentPtr = nullptr;
    Zq_Window *dying = c->window;
    Tcl_HashEntry *e = Tcl_FindHashEntry(&c->window->dispPtr->placeContainers, c->window);
    if (e) {
	Tcl_DeleteHashEntry(e);
    }
    if (c->flags & kPlacementScheduled) {
	ZqCancelGeometryIdle(PlaceContainerProc, c);
	c->flags &= ~kPlacementScheduled;
    }
    c->window = nullptr;
    if (c->abortPtr) {
	*c->abortPtr = 1;
    }
    Tcl_EventuallyFree(c, FreeContainer);
    ZqGeomReleaseContent(windows, dying, false);
}

void ContainerStructureProc(void *clientData, XEvent *eventPtr)
{
    auto *c = static_cast<PlaceContainer *>(clientData);
    switch (eventPtr->type) {
    case DestroyNotify:
	ContainerDestroyed(c);
	break;
    case UnmapNotify: {
	std::vector<Zq_Window *> windows;
	for (PlaceContent *p = c->contentPtr; p; p = p->nextPtr) {
	    windows.push_back(p->window);
	}
	ZqGeomUnmapAll(windows);
	break;
    }
    case MapNotify:
    case ConfigureNotify:
	if (c->contentPtr) {
	    SchedulePlacement(c);
	}
	break;
    default:
	break;
    }
}

/* ---------------------------------------------------------------- */
/* Configure                                                        */
/* ---------------------------------------------------------------- */

/* Checks a new -in container; the error names the content and W. */
int CheckNewContainer(Tcl_Interp *interp, Zq_Window *win, Zq_Window *w)
{
    for (Zq_Window *a = w; a; a = a->parentPtr) {
	if (a == win->parentPtr) {
	    if (w == win) {
		ZqSetError(interp, {"ZQ", "GEOMETRY", "LOOP"},
			"can't place \"%s\" relative to itself", win->pathName);
		return TCL_ERROR;
	    }
	    if (ZqGeomWouldLoop(win, w)) {
		ZqGeomLoopError(interp, win->pathName, w);
		return TCL_ERROR;
	    }
	    return TCL_OK;
	}
	if (a->flags & ZQ_TOP_HIERARCHY) {
	    break;
	}
    }
    ZqSetError(interp, {"ZQ", "GEOMETRY", "HIERARCHY"}, "can't place \"%s\" relative to \"%s\"",
	    win->pathName, w->pathName);
    return TCL_ERROR;
}

/*
 * Refuses relative values that put the window outside the coordinate
 * range with the container's current size.
 */
int CheckRange(Tcl_Interp *interp, const PlaceContent *p, Zq_Window *c)
{
    Area a = ReferenceArea(p->borderMode, c);
    const double relX = p->relX * a.width, relY = p->relY * a.height;
    /* A position is blamed on the larger of its two parts. */
    const bool xIsRel = std::fabs(relX) > std::fabs(static_cast<double>(p->x));
    const bool yIsRel = std::fabs(relY) > std::fabs(static_cast<double>(p->y));
    const struct {
	const char *name;
	double value;
	Tcl_Obj *word;
    } checks[] = {
	    {xIsRel ? "relx" : "x", static_cast<double>(p->x) + a.x + relX,
		    xIsRel ? p->relXObj : p->xObj},
	    {yIsRel ? "rely" : "y", static_cast<double>(p->y) + a.y + relY,
		    yIsRel ? p->relYObj : p->yObj},
	    {"relwidth", std::isnan(p->relWidth) ? 0.0 : (p->relWidth * a.width), p->relWidthObj},
	    {"relheight", std::isnan(p->relHeight) ? 0.0 : (p->relHeight * a.height),
		    p->relHeightObj},
    };
    for (const auto &check : checks) {
	if (std::fabs(check.value) >= static_cast<double>(INT_MAX) / 2) {
	    ZqSetError(interp, {"ZQ", "VALUE", "PLACE_RANGE"},
		    "bad %s value \"%s\": the window would lie outside the coordinate range",
		    check.name, check.word ? Tcl_GetString(check.word) : "");
	    return TCL_ERROR;
	}
    }
    return TCL_OK;
}

/*
 * The container the new option values ask for, after checking it: a new
 * -in (empty means the parent), else the current container, else the
 * parent.
 */
int ChooseContainer(Tcl_Interp *interp, PlaceContent *p, bool inGiven, Zq_Window **targetPtr)
{
    Zq_Window *win = p->window;
    if (!inGiven) {
	*targetPtr = p->containerPtr ? p->containerPtr->window : win->parentPtr;
	return TCL_OK;
    }
    *targetPtr = p->inWindow ? p->inWindow : win->parentPtr;
    return CheckNewContainer(interp, win, *targetPtr);
}

/*
 * The error for a window that bindings run on the way destroyed or took;
 * a record they left in no container lets go of the window and goes.
 */
int LostError(Tcl_Interp *interp, PlaceContent *p, const std::string &name)
{
    if (!p->retired && p->containerPtr == nullptr) {
	ZqGeomLetGo(p->window, &placerType, p);
	FreeContent(p);
    }
    return ZqGeomLostError(interp, "place", name.c_str());
}

/*
 * Puts the content into the target's list unless it is there already; it
 * is in the list while its old manager lets go of it. Leaving the old
 * container and the old manager run bindings (the caller holds the
 * record, the window and the target): when they destroy the window or the
 * target, take the window or place it themselves, the window is left
 * unplaced and TCL_ERROR returned.
 */
int Adopt(Tcl_Interp *interp, PlaceContent *p, Zq_Window *target)
{
    Zq_Window *win = p->window;
    if (p->containerPtr == nullptr || p->containerPtr->window != target) {
	/* A window its bindings destroy loses its name. */
	std::string name = Zq_PathName(win);
	/* A dying target (its <Destroy> bindings run) takes no new content. */
	if ((win->flags & ZQ_ALREADY_DEAD) || (target->flags & ZQ_ALREADY_DEAD)) {
	    return LostError(interp, p, name);
	}
	Zq_Window *oldCwin = p->containerPtr ? p->containerPtr->window : nullptr;
	Unlink(p);
	PlaceContainer *c = FindOrCreateContainer(target);
	p->nextPtr = c->contentPtr;
	c->contentPtr = p;
	p->containerPtr = c;
	win->maintainerPtr = target != win->parentPtr ? target : nullptr;
	/* Letting go of the old manager or container runs bindings. */
	bool ours = ZqTakeFromOldHolder(win, oldCwin, target, &placerType, p);
	if (!ours || p->retired || p->containerPtr != c || (target->flags & ZQ_ALREADY_DEAD)) {
	    if (!p->retired && p->containerPtr == c) {
		Unlink(p);
	    }
	    return LostError(interp, p, name);
	}
    }
    win->maintainerPtr = target != win->parentPtr ? target : nullptr;
    if (p->inWindow == nullptr) {
	p->inWindow = target;
    }
    return TCL_OK;
}

/*
 * Applies option-value words to a window, placing it. Any error leaves
 * the options as they were; a window placed by this very call and
 * refused is not placed at all.
 */
int ConfigureContent(Tcl_Interp *interp, Zq_Window *win, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (win->flags & ZQ_TOP_HIERARCHY) {
	ZqSetError(interp, {"ZQ", "GEOMETRY", "TOPLEVEL"},
		"can't use placer on top-level window \"%s\"; use wm command instead",
		win->pathName);
	return TCL_ERROR;
    }
    EnsureTables(win->dispPtr);
    PlaceContent *existing = FindContent(win);
    PlaceContent *p = existing ? existing : CreateContent(interp, win);
    if (p == nullptr) {
	return TCL_ERROR;
    }
    Zq_SavedOptions saved;
    int mask = 0;
    if (Zq_SetOptions(interp, p, p->optionTable, objc, objv, win, &saved, &mask) != TCL_OK) {
	if (!existing) {
	    FreeContent(p);
	}
	return TCL_ERROR;
    }
    Zq_Window *target = nullptr;
    if (ChooseContainer(interp, p, mask & kInChanged, &target) != TCL_OK
	    || (target && CheckRange(interp, p, target) != TCL_OK)) {
	Zq_RestoreSavedOptions(&saved);
	if (!existing) {
	    FreeContent(p);
	}
	return TCL_ERROR;
    }
    Zq_FreeSavedOptions(&saved);
    if (target == nullptr) {
	return TCL_OK;
    }
    ZqPreserved keepP(p), keepWin(win), keepTarget(target);
    if (Adopt(interp, p, target) != TCL_OK) {
	return TCL_ERROR;
    }
    SchedulePlacement(p->containerPtr);
    return TCL_OK;
}

/* ---------------------------------------------------------------- */
/* The command                                                      */
/* ---------------------------------------------------------------- */

/* Hiding the window runs its bindings: the record has gone first. */
void ForgetContent(PlaceContent *p)
{
    Zq_Window *win = p->window;
    ZqPreserved keepWin(win);
    ZqGeomLetGo(win, &placerType, p);
    DropContent(p);
    if (!(win->flags & ZQ_ALREADY_DEAD)) {
	Zq_UnmapWindow(win);
    }
}

Tcl_Obj *InfoObj(PlaceContent *p)
{
    const PlaceContent &v = *p;
    Tcl_Obj *s = Tcl_NewObj();
    if (p->containerPtr) {
	Tcl_AppendToObj(s, "-in ", -1);
	Tcl_Obj *name = Tcl_NewStringObj(p->containerPtr->window->pathName, -1);
	Tcl_Obj *list = Tcl_NewListObj(1, &name);
	Tcl_IncrRefCount(list);
	Tcl_AppendObjToObj(s, list);
	Tcl_DecrRefCount(list);
	Tcl_AppendToObj(s, " ", -1);
    }
    auto dbl = [](double d) {
	Tcl_Obj *o = ZqGeomFormatDouble(d);
	Tcl_IncrRefCount(o);
	return o;
    };
    Tcl_Obj *rx = dbl(v.relX), *ry = dbl(v.relY);
    Tcl_AppendPrintfToObj(s, "-x %d -relx %s -y %d -rely %s", v.x, Tcl_GetString(rx), v.y,
	    Tcl_GetString(ry));
    Tcl_DecrRefCount(rx);
    Tcl_DecrRefCount(ry);
    auto size = [s](const char *name, int value) {
	if (value == kUnsetSize) {
	    Tcl_AppendPrintfToObj(s, " %s {}", name);
	} else {
	    Tcl_AppendPrintfToObj(s, " %s %d", name, value);
	}
    };
    auto rel = [s, &dbl](const char *name, double value) {
	if (std::isnan(value)) {
	    Tcl_AppendPrintfToObj(s, " %s {}", name);
	} else {
	    Tcl_Obj *o = dbl(value);
	    Tcl_AppendPrintfToObj(s, " %s %s", name, Tcl_GetString(o));
	    Tcl_DecrRefCount(o);
	}
    };
    size("-width", v.width);
    rel("-relwidth", v.relWidth);
    size("-height", v.height);
    rel("-relheight", v.relHeight);
    Tcl_AppendPrintfToObj(s, " -anchor %s -bordermode %s",
	    Zq_NameOfAnchor(static_cast<Zq_Anchor>(v.anchor)),
	    borderModeNames[v.borderMode]);
    return s;
}

/* The option information of one option or of all; empty when not placed. */
int ConfigureInfo(Tcl_Interp *interp, PlaceContent *p, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (p == nullptr) {
	return TCL_OK;
    }
    Tcl_Obj *info = Zq_GetOptionInfo(interp, p, p->optionTable, objc ? objv[0] : nullptr,
	    p->window);
    if (info == nullptr) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, info);
    return TCL_OK;
}

/* "place configure window ?option? ?value option value ...?" */
int ConfigureCmd(Zq_Window *win, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc <= 4) {
	return ConfigureInfo(interp, FindContent(win), objc - 3, objv + 3);
    }
    return ConfigureContent(interp, win, objc - 3, objv + 3);
}

int ForgetCmd(Zq_Window *win, Tcl_Interp *, Tcl_Size, Tcl_Obj *const[])
{
    if (PlaceContent *p = FindContent(win)) {
	ForgetContent(p);
    }
    return TCL_OK;
}

int InfoCmd(Zq_Window *win, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    if (PlaceContent *p = FindContent(win)) {
	Tcl_SetObjResult(interp, InfoObj(p));
    }
    return TCL_OK;
}

/* "place content window" (also "slaves", kept for old scripts and not advertised). */
int ContentCmd(Zq_Window *win, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    EnsureTables(win->dispPtr);
    Tcl_HashEntry *e = Tcl_FindHashEntry(&win->dispPtr->placeContainers, win);
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    if (e) {
	auto *c = static_cast<PlaceContainer *>(Tcl_GetHashValue(e));
	for (PlaceContent *p = c->contentPtr; p; p = p->nextPtr) {
	    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(p->window->pathName, -1));
	}
    }
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

const ZqSubcommandRow<Zq_Window> subcommands[] = {
	{"configure", ConfigureCmd},
	{"content", ContentCmd, 3, 3, "pathName"},
	{"forget", ForgetCmd, 3, 3, "pathName"},
	{"info", InfoCmd, 3, 3, "pathName"},
	{"slaves", ContentCmd, 3, 3, "pathName"},
	{nullptr, nullptr},
};
const char *const advertised[] = {"configure", "content", "forget", "info", nullptr};

} // namespace

int ZqPlaceCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    auto *mainWin = static_cast<Zq_Window *>(clientData);
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "option|pathName args");
	return TCL_ERROR;
    }
    if (Tcl_GetString(objv[1])[0] == '.') {
	Zq_Window *win = Zq_NameToWindow(interp, Tcl_GetString(objv[1]), mainWin);
	return win ? ConfigureContent(interp, win, objc - 2, objv + 2) : TCL_ERROR;
    }
    Zq_Window *win = Zq_NameToWindow(interp, Tcl_GetString(objv[2]), mainWin);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    int index;
    if (ZqLookupSubcommand(interp, objv[1], subcommands, advertised, &index) != TCL_OK) {
	return TCL_ERROR;
    }
    EnsureTables(win->dispPtr);
    return ZqRunSubcommand(win, interp, objc, objv, subcommands[index]);
}
