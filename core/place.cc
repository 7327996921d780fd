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
#include "errors.h"
#include "window.h"
#include "../x11/display.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

/* ---------------------------------------------------------------- */
/* Options                                                          */
/* ---------------------------------------------------------------- */

/*
 * The placer's options are parsed here with their rollback: the option
 * table machinery is not part of the library yet, and these eleven
 * options need only this much of it.
 */
enum PlaceOption {
    kAnchor, kBorderMode, kHeight, kIn, kRelHeight, kRelWidth, kRelX, kRelY,
    kWidth, kX, kY, kNumOptions
};
const char *const optionNames[] = {"-anchor", "-bordermode", "-height", "-in",
	"-relheight", "-relwidth", "-relx", "-rely", "-width", "-x", "-y", nullptr};
const char *const optionDefaults[] = {"nw", "inside", "", "", "", "", "0.0", "0.0",
	"", "0", "0"};
static_assert(sizeof(optionDefaults) / sizeof(optionDefaults[0]) == kNumOptions);

enum BorderMode { kInside, kIgnore, kOutside };
const char *const borderModeNames[] = {"inside", "ignore", "outside", nullptr};

constexpr int kUnsetSize = INT_MIN;

/* The values of the options; objs hold the words they came from. */
struct PlaceValues {
    Zq_Anchor anchor = ZQ_ANCHOR_NW;
    int borderMode = kInside;
    int x = 0, y = 0;
    double relX = 0.0, relY = 0.0;
    int width = kUnsetSize, height = kUnsetSize;
    double relWidth = NAN, relHeight = NAN;
    Zq_Window *inWindow = nullptr;
    Tcl_Obj *objs[kNumOptions] = {};
};

struct PlaceContainer;

struct PlaceContent {
    Zq_Window *window;
    PlaceContainer *containerPtr;
    PlaceContent *nextPtr;
    PlaceValues v;
};

struct PlaceContainer {
    Zq_Window *window;
    PlaceContent *contentPtr;
    int *abortPtr;
    int flags;
};

enum { kPlacementScheduled = 0x1 };

void SetObj(Tcl_Obj *&slot, Tcl_Obj *value)
{
    if (value) {
	Tcl_IncrRefCount(value);
    }
    if (slot) {
	Tcl_DecrRefCount(slot);
    }
    slot = value;
}

void FreeValues(PlaceValues &v)
{
    for (Tcl_Obj *&obj : v.objs) {
	SetObj(obj, nullptr);
    }
}

int ParseDouble(Tcl_Interp *interp, Tcl_Obj *value, const char *option, bool emptyOk,
	double *out)
{
    Tcl_Size len;
    Tcl_GetStringFromObj(value, &len);
    if (emptyOk && len == 0) {
	*out = NAN;
	return TCL_OK;
    }
    if (Tcl_GetDoubleFromObj(interp, value, out) != TCL_OK) {
	return TCL_ERROR;
    }
    if (!std::isfinite(*out)) {
	ZqSetError(interp, {"ZQ", "VALUE", "PLACE_REL"},
		"bad %s value \"%s\": must be a finite number", option + 1,
		Tcl_GetString(value));
	return TCL_ERROR;
    }
    return TCL_OK;
}

int ParseSize(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *value, bool emptyOk, int *out)
{
    Tcl_Size len;
    Tcl_GetStringFromObj(value, &len);
    if (emptyOk && len == 0) {
	*out = kUnsetSize;
	return TCL_OK;
    }
    return Zq_GetPixelsFromObj(interp, win, value, out);
}

/* Parses one option's value into v; the record is not touched. */
int ParseOption(Tcl_Interp *interp, Zq_Window *win, int index, Tcl_Obj *value, PlaceValues &v)
{
    switch (index) {
    case kAnchor:
	return Zq_GetAnchorFromObj(interp, value, &v.anchor);
    case kBorderMode:
	return Tcl_GetIndexFromObj(interp, value, borderModeNames, "bordermode", 0,
		&v.borderMode);
    case kHeight:
	return ParseSize(interp, win, value, true, &v.height);
    case kWidth:
	return ParseSize(interp, win, value, true, &v.width);
    case kX:
	return ParseSize(interp, win, value, false, &v.x);
    case kY:
	return ParseSize(interp, win, value, false, &v.y);
    case kRelHeight:
	return ParseDouble(interp, value, optionNames[index], true, &v.relHeight);
    case kRelWidth:
	return ParseDouble(interp, value, optionNames[index], true, &v.relWidth);
    case kRelX:
	return ParseDouble(interp, value, optionNames[index], false, &v.relX);
    case kRelY:
	return ParseDouble(interp, value, optionNames[index], false, &v.relY);
    case kIn: {
	Tcl_Size len;
	const char *name = Tcl_GetStringFromObj(value, &len);
	if (len == 0) {
	    v.inWindow = nullptr;
	    return TCL_OK;
	}
	v.inWindow = Zq_NameToWindow(interp, name, win);
	return v.inWindow ? TCL_OK : TCL_ERROR;
    }
    }
    return TCL_OK;
}

/*
 * Parses option-value words into a copy of the current values. Returns
 * the parsed values through out (references added) or an error with the
 * current values untouched; *inGiven says whether -in was among them.
 */
int ParseOptions(Tcl_Interp *interp, Zq_Window *win, const PlaceValues &current,
	Tcl_Size objc, Tcl_Obj *const objv[], PlaceValues &out, bool *inGiven)
{
    out = current;
    for (Tcl_Obj *obj : out.objs) {
	if (obj) {
	    Tcl_IncrRefCount(obj);
	}
    }
    *inGiven = false;
    for (Tcl_Size i = 0; i < objc; i += 2) {
	int index;
	const char *name = Tcl_GetString(objv[i]);
	if (Tcl_GetIndexFromObj(nullptr, objv[i], optionNames, "option", 0, &index) != TCL_OK) {
	    ZqSetError(interp, {"ZQ", "LOOKUP", "OPTION", name}, "unknown option \"%s\"", name);
	    FreeValues(out);
	    return TCL_ERROR;
	}
	if (i + 1 >= objc) {
	    ZqSetError(interp, {"ZQ", "VALUE_MISSING"}, "value for \"%s\" missing", name);
	    FreeValues(out);
	    return TCL_ERROR;
	}
	if (ParseOption(interp, win, index, objv[i + 1], out) != TCL_OK) {
	    FreeValues(out);
	    return TCL_ERROR;
	}
	SetObj(out.objs[index], objv[i + 1]);
	if (index == kIn) {
	    *inGiven = true;
	}
    }
    return TCL_OK;
}

Tcl_Obj *OptionValueObj(const PlaceValues &v, int index)
{
    if (index == kIn) {
	return Tcl_NewStringObj(v.inWindow ? v.inWindow->pathName : "", -1);
    }
    if (index == kAnchor) {
	return Tcl_NewStringObj(Zq_NameOfAnchor(v.anchor), -1);
    }
    if (index == kBorderMode) {
	return Tcl_NewStringObj(borderModeNames[v.borderMode], -1);
    }
    return v.objs[index] ? v.objs[index] : Tcl_NewStringObj(optionDefaults[index], -1);
}

/* The option information entry: name, database name, class, default, value. */
Tcl_Obj *OptionInfoObj(const PlaceValues &v, int index)
{
    Tcl_Obj *items[5] = {Tcl_NewStringObj(optionNames[index], -1), Tcl_NewObj(), Tcl_NewObj(),
	    Tcl_NewStringObj(optionDefaults[index], -1), OptionValueObj(v, index)};
    return Tcl_NewListObj(5, items);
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

PlaceContent *CreateContent(Zq_Window *win)
{
    int isNew;
    Tcl_HashEntry *e = Tcl_CreateHashEntry(&win->dispPtr->placeContents, win, &isNew);
    if (!isNew) {
	return static_cast<PlaceContent *>(Tcl_GetHashValue(e));
    }
    auto *c = new PlaceContent{win, nullptr, nullptr, {}};
    Tcl_SetHashValue(e, c);
    Zq_CreateEventHandler(win, StructureNotifyMask, ContentStructureProc, c);
    return c;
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
	Tcl_DoWhenIdle(PlaceContainerProc, c);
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

/* Ends maintenance when the container is not the parent, then unlinks. */
void Detach(PlaceContent *p)
{
    PlaceContainer *c = p->containerPtr;
    if (c && c->window != p->window->parentPtr) {
	Zq_UnmaintainGeometry(p->window, c->window);
    }
    Unlink(p);
}

void FreeContent(PlaceContent *p)
{
    Tcl_HashEntry *e = Tcl_FindHashEntry(&p->window->dispPtr->placeContents, p->window);
    if (e) {
	Tcl_DeleteHashEntry(e);
    }
    Zq_DeleteEventHandler(p->window, StructureNotifyMask, ContentStructureProc, p);
    FreeValues(p->v);
    delete p;
}

void PlaceRequestProc(void *clientData, Zq_Window *win)
{
    auto *p = static_cast<PlaceContent *>(clientData);
    bool widthFixed = p->v.width != kUnsetSize || !std::isnan(p->v.relWidth);
    bool heightFixed = p->v.height != kUnsetSize || !std::isnan(p->v.relHeight);
    if (widthFixed && heightFixed) {
	ZqDoConfigureNotify(win);
    } else if (p->containerPtr) {
	SchedulePlacement(p->containerPtr);
    }
}

void PlaceLostContentProc(void *clientData, Zq_Window *win)
{
    auto *p = static_cast<PlaceContent *>(clientData);
    if (p->containerPtr && p->containerPtr->window != win->parentPtr) {
	Zq_UnmaintainGeometry(win, p->containerPtr->window);
    }
    Zq_UnmapWindow(win);
    Unlink(p);
    FreeContent(p);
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

Area ReferenceArea(const PlaceValues &v, Zq_Window *c)
{
    int w = c->changes.width, h = c->changes.height;
    switch (v.borderMode) {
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
    *outerPtr = static_cast<int>(outer > INT_MAX ? INT_MAX : outer < INT_MIN ? INT_MIN : outer);
}

/* Where the window goes: x, y, width, height after anchor and border. */
void ComputeGeometry(PlaceContent *p, Zq_Window *c, int g[4])
{
    const PlaceValues &v = p->v;
    Zq_Window *win = p->window;
    int bw2 = 2 * win->changes.border_width;
    Area a = ReferenceArea(v, c);
    int x, y, outerW, outerH;
    Extent(v.x, v.relX, v.width, v.relWidth, a.x, a.width, win->reqWidth + bw2, &x, &outerW);
    Extent(v.y, v.relY, v.height, v.relHeight, a.y, a.height, win->reqHeight + bw2, &y, &outerH);
    switch (v.anchor) {
    case ZQ_ANCHOR_N: case ZQ_ANCHOR_S: case ZQ_ANCHOR_CENTER:
	x -= outerW / 2;
	break;
    case ZQ_ANCHOR_NE: case ZQ_ANCHOR_E: case ZQ_ANCHOR_SE:
	x -= outerW;
	break;
    default:
	break;
    }
    switch (v.anchor) {
    case ZQ_ANCHOR_W: case ZQ_ANCHOR_E: case ZQ_ANCHOR_CENTER:
	y -= outerH / 2;
	break;
    case ZQ_ANCHOR_SW: case ZQ_ANCHOR_S: case ZQ_ANCHOR_SE:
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
    c->flags &= ~kPlacementScheduled;
    if (c->window == nullptr) {
	return;
    }
    if (c->abortPtr) {
	*c->abortPtr = 1;
    }
    int abort = 0;
    c->abortPtr = &abort;
    Tcl_Preserve(c);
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
    Tcl_Release(c);
}

/* ---------------------------------------------------------------- */
/* Structure events                                                 */
/* ---------------------------------------------------------------- */

void ContentStructureProc(void *clientData, XEvent *eventPtr)
{
    auto *p = static_cast<PlaceContent *>(clientData);
    if (eventPtr->type == DestroyNotify) {
	if (p->containerPtr && p->containerPtr->window != p->window->parentPtr) {
	    Zq_UnmaintainGeometry(p->window, p->containerPtr->window);
	}
	Unlink(p);
	FreeContent(p);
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
	if (p->v.inWindow == c->window) {
	    p->v.inWindow = nullptr;
	    SetObj(p->v.objs[kIn], nullptr);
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
	Tcl_CancelIdleCall(PlaceContainerProc, c);
	c->flags &= ~kPlacementScheduled;
    }
    c->window = nullptr;
    if (c->abortPtr) {
	*c->abortPtr = 1;
    }
    Tcl_EventuallyFree(c, FreeContainer);
    ZqGeomReleaseContent(windows, dying, false, false);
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
int CheckRange(Tcl_Interp *interp, const PlaceValues &v, Zq_Window *c)
{
    Area a = ReferenceArea(v, c);
    const struct {
	int index;
	double value;
    } checks[] = {
	{kRelX, v.x + a.x + v.relX * a.width},
	{kRelY, v.y + a.y + v.relY * a.height},
	{kRelWidth, std::isnan(v.relWidth) ? 0.0 : (v.relWidth * a.width)},
	{kRelHeight, std::isnan(v.relHeight) ? 0.0 : (v.relHeight * a.height)},
    };
    for (const auto &check : checks) {
	if (std::fabs(check.value) >= static_cast<double>(INT_MAX) / 2) {
	    ZqSetError(interp, {"ZQ", "VALUE", "PLACE_RANGE"},
		    "bad %s value \"%s\": the window would lie outside the coordinate range",
		    optionNames[check.index] + 1, v.objs[check.index]
		    ? Tcl_GetString(v.objs[check.index]) : optionDefaults[check.index]);
	    return TCL_ERROR;
	}
    }
    return TCL_OK;
}

void Commit(PlaceContent *p, PlaceValues &parsed)
{
    FreeValues(p->v);
    p->v = parsed;
}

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
    PlaceValues parsed;
    bool inGiven;
    if (ParseOptions(interp, win, existing ? existing->v : PlaceValues{}, objc, objv,
	    parsed, &inGiven) != TCL_OK) {
	return TCL_ERROR;
    }
    Zq_Window *target;
    if (inGiven) {
	target = parsed.inWindow ? parsed.inWindow : win->parentPtr;
	if (CheckNewContainer(interp, win, target) != TCL_OK) {
	    FreeValues(parsed);
	    return TCL_ERROR;
	}
    } else {
	target = existing && existing->containerPtr ? existing->containerPtr->window
		: win->parentPtr;
    }
    if (target == nullptr || CheckRange(interp, parsed, target) != TCL_OK) {
	FreeValues(parsed);
	return target ? TCL_ERROR : TCL_OK;
    }
    PlaceContent *p = existing ? existing : CreateContent(win);
    Commit(p, parsed);
    if (p->containerPtr == nullptr || p->containerPtr->window != target) {
	if (PlaceContainer *old = p->containerPtr) {
	    if (old->window != win->parentPtr) {
		Zq_UnmaintainGeometry(win, old->window);
	    }
	    Unlink(p);
	}
	PlaceContainer *c = FindOrCreateContainer(target);
	p->nextPtr = c->contentPtr;
	c->contentPtr = p;
	p->containerPtr = c;
	Zq_ManageGeometry(win, &placerType, p);
    }
    win->maintainerPtr = target != win->parentPtr ? target : nullptr;
    if (p->v.inWindow == nullptr) {
	p->v.inWindow = target;
    }
    SchedulePlacement(p->containerPtr);
    return TCL_OK;
}

/* ---------------------------------------------------------------- */
/* The command                                                      */
/* ---------------------------------------------------------------- */

void ForgetContent(PlaceContent *p)
{
    Zq_Window *win = p->window;
    Detach(p);
    FreeContent(p);
    Zq_ManageGeometry(win, nullptr, nullptr);
    Zq_UnmapWindow(win);
}

Tcl_Obj *InfoObj(PlaceContent *p)
{
    const PlaceValues &v = p->v;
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
    Tcl_AppendPrintfToObj(s, " -anchor %s -bordermode %s", Zq_NameOfAnchor(v.anchor),
	    borderModeNames[v.borderMode]);
    return s;
}

int ConfigureInfo(Tcl_Interp *interp, PlaceContent *p, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (p == nullptr) {
	return TCL_OK;
    }
    if (objc == 0) {
	Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
	for (int i = 0; i < kNumOptions; i++) {
	    Tcl_ListObjAppendElement(nullptr, list, OptionInfoObj(p->v, i));
	}
	Tcl_SetObjResult(interp, list);
	return TCL_OK;
    }
    int index;
    const char *name = Tcl_GetString(objv[0]);
    if (Tcl_GetIndexFromObj(nullptr, objv[0], optionNames, "option", 0, &index) != TCL_OK) {
	ZqSetError(interp, {"ZQ", "LOOKUP", "OPTION", name}, "unknown option \"%s\"", name);
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, OptionInfoObj(p->v, index));
    return TCL_OK;
}

enum Subcommand { kConfigure, kContent, kForget, kInfo, kSlaves };
const char *const subcommandNames[] = {"configure", "content", "forget", "info", "slaves",
	nullptr};
const char *const advertisedNames[] = {"configure", "content", "forget", "info", nullptr};

int ContentList(Tcl_Interp *interp, Zq_Window *win)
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
    if (Tcl_GetIndexFromObj(nullptr, objv[1], subcommandNames, "option", 0, &index) != TCL_OK) {
	Tcl_GetIndexFromObj(interp, objv[1], advertisedNames, "option", 0, &index);
	return TCL_ERROR;
    }
    EnsureTables(win->dispPtr);
    PlaceContent *p = FindContent(win);
    if (index == kConfigure) {
	if (objc <= 4) {
	    return ConfigureInfo(interp, p, objc - 3, objv + 3);
	}
	return ConfigureContent(interp, win, objc - 3, objv + 3);
    }
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "pathName");
	return TCL_ERROR;
    }
    switch (index) {
    case kForget:
	if (p) {
	    ForgetContent(p);
	}
	return TCL_OK;
    case kInfo:
	if (p) {
	    Tcl_SetObjResult(interp, InfoObj(p));
	}
	return TCL_OK;
    default:
	return ContentList(interp, win);
    }
}
