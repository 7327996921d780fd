/*
 * wm_cmd_state.cc --
 *
 *	The wm subcommands that change a top-level's state (normal, iconic,
 *	withdrawn), relate top-levels (transient, icon window, stacking),
 *	give it an icon image or badge, install protocol handlers, turn
 *	frames into top-levels and back, and the tracing switch.
 *
 *	Sections: states; relations; icons; protocols; manage and forget;
 *	stacking and tracing.
 */

#include "wm.h"

#include "../core/class_library.h"
#include "../core/script_guard.h"
#include "../core/commands.h"
#include "../core/display.h"
#include "../core/errors.h"
#include "../core/geometry.h"
#include "../core/modules.h"
#include "../core/obj_ref.h"
#include "../core/window.h"
#include "../core/record_command.h"

#include <X11/Xatom.h>

#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

int CommunicationError(Tcl_Interp *interp, const char *what)
{
    ZqSetError(interp, {"ZQ", "WM", "COMMUNICATION"},
	    "couldn't send %s message to window manager", what);
    return TCL_ERROR;
}

const char *PathOf(Zq_Window *win)
{
    return win->pathName ? win->pathName : "";
}

} // namespace

/* ---------------------------------------------------------------- */
/* States                                                            */

int ZqWmDeiconifyCmd(Zq_Window *win, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    if (objc != 3) {
	return ZqWmUsage(interp, objv, "window");
    }
    if (wmPtr->iconFor) {
	ZqSetError(interp, {"ZQ", "WM", "DEICONIFY", "ICON"},
		"can't deiconify %s: it is an icon for %s", Tcl_GetString(objv[2]),
		PathOf(wmPtr->iconFor));
	return TCL_ERROR;
    }
    if (win->flags & ZQ_EMBEDDED) {
	ZqSetError(interp, {"ZQ", "WM", "DEICONIFY", "EMBEDDED"},
		"can't deiconify %s: it is an embedded window", win->pathName);
	return TCL_ERROR;
    }
    wmPtr->flags &= ~WM_WITHDRAWN;
    ZqpWmSetState(win, NormalState);
    return TCL_OK;
}

int ZqWmIconifyCmd(Zq_Window *win, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    if (objc != 3) {
	return ZqWmUsage(interp, objv, "window");
    }
    if (win->atts.override_redirect) {
	ZqSetError(interp, {"ZQ", "WM", "ICONIFY", "OVERRIDE_REDIRECT"},
		"can't iconify \"%s\": override-redirect flag is set", win->pathName);
	return TCL_ERROR;
    }
    if (wmPtr->containerPtr) {
	ZqSetError(interp, {"ZQ", "WM", "ICONIFY", "TRANSIENT"},
		"can't iconify \"%s\": it is a transient", win->pathName);
	return TCL_ERROR;
    }
    if (wmPtr->iconFor) {
	ZqSetError(interp, {"ZQ", "WM", "ICONIFY", "ICON"},
		"can't iconify \"%s\": it is an icon for \"%s\"", win->pathName,
		PathOf(wmPtr->iconFor));
	return TCL_ERROR;
    }
    if (win->flags & ZQ_EMBEDDED) {
	ZqSetError(interp, {"ZQ", "WM", "ICONIFY", "EMBEDDED"},
		"can't iconify \"%s\": it is an embedded window", win->pathName);
	return TCL_ERROR;
    }
    if (!ZqpWmSetState(win, IconicState)) {
	return CommunicationError(interp, "iconify");
    }
    return TCL_OK;
}

int ZqWmWithdrawCmd(Zq_Window *win, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    if (objc != 3) {
	return ZqWmUsage(interp, objv, "window");
    }
    if (wmPtr->iconFor) {
	ZqSetError(interp, {"ZQ", "WM", "WITHDRAW", "ICON"},
		"can't withdraw %s: it is an icon for %s", Tcl_GetString(objv[2]),
		PathOf(wmPtr->iconFor));
	return TCL_ERROR;
    }
    wmPtr->flags |= WM_WITHDRAWN;
    if (!ZqpWmSetState(win, WithdrawnState)) {
	return CommunicationError(interp, "withdraw");
    }
    return TCL_OK;
}

namespace {

const char *StateName(Zq_Window *win)
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    ZqWmUpdateNetState(wmPtr);
    if (wmPtr->iconFor) return "icon";
    if (wmPtr->withdrawn) return "withdrawn";
    if (wmPtr->flags & WM_HIDDEN) return "iconic";
    if ((win->flags & ZQ_MAPPED) || ((wmPtr->flags & WM_NEVER_MAPPED) && wmPtr->hints.initial_state == NormalState)) {
	return "normal";
    }
    return "iconic";
}

} // namespace

int ZqWmStateCmd(Zq_Window *win, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    struct Row {
	const char *name;
	int state;
    };
    static const Row states[] = {{"iconic", IconicState}, {"normal", NormalState},
	    {"withdrawn", WithdrawnState}, {nullptr, 0}};
    if (objc == 3) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj(StateName(win), -1));
	return TCL_OK;
    }
    if (objc != 4) {
	return ZqWmUsage(interp, objv, "window ?state?");
    }
    if (wmPtr->iconFor) {
	ZqSetError(interp, {"ZQ", "WM", "STATE", "ICON"},
		"can't change state of %s: it is an icon for %s", Tcl_GetString(objv[2]),
		PathOf(wmPtr->iconFor));
	return TCL_ERROR;
    }
    int index = 0;
    if (Tcl_GetIndexFromObjStruct(interp, objv[3], states, sizeof(Row), "argument", 0, &index)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    int state = states[index].state;
    if (state == IconicState) {
	if (win->atts.override_redirect) {
	    ZqSetError(interp, {"ZQ", "WM", "STATE", "OVERRIDE_REDIRECT"},
		    "can't iconify \"%s\": override-redirect flag is set", win->pathName);
	    return TCL_ERROR;
	}
	if (wmPtr->containerPtr) {
	    ZqSetError(interp, {"ZQ", "WM", "STATE", "TRANSIENT"},
		    "can't iconify \"%s\": it is a transient", win->pathName);
	    return TCL_ERROR;
	}
	if (!ZqpWmSetState(win, IconicState)) {
	    return CommunicationError(interp, "iconify");
	}
    } else if (state == NormalState) {
	wmPtr->flags &= ~WM_WITHDRAWN;
	ZqpWmSetState(win, NormalState);
    } else {
	wmPtr->flags |= WM_WITHDRAWN;
	if (!ZqpWmSetState(win, WithdrawnState)) {
	    return CommunicationError(interp, "withdraw");
	}
    }
    return TCL_OK;
}

/* ---------------------------------------------------------------- */
/* Relations                                                         */

namespace {

void DropContainer(Zq_Window *win)
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    Zq_Window *container = wmPtr->containerPtr;
    if (container == nullptr) {
	return;
    }
    if (container->wmInfoPtr) {
	container->wmInfoPtr->numTransients--;
    }
    ZqWmRemoveContainerWatch(win, container);
    wmPtr->containerPtr = nullptr;
}

} // namespace

int ZqWmTransientCmd(Zq_Window *win, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    if (objc == 3) {
	if (wmPtr->containerPtr) {
	    Tcl_SetObjResult(interp, Tcl_NewStringObj(PathOf(wmPtr->containerPtr), -1));
	}
	return TCL_OK;
    }
    if (objc != 4) {
	return ZqWmUsage(interp, objv, "window ?window?");
    }
    if (ZqWmIsEmpty(objv[3])) {
	DropContainer(win);
	if (ZqWmMappedBefore(wmPtr)) {
	    XDeleteProperty(win->display, wmPtr->wrapperPtr->window,
		    Zq_InternAtom(win, "WM_TRANSIENT_FOR"));
	}
	return TCL_OK;
    }
    Zq_Window *container = nullptr;
    if (ZqGetWindowFromObj(interp, win, objv[3], &container) != TCL_OK) {
	return TCL_ERROR;
    }
    container = ZqWmTopOf(container);
    if (!ZqWmMakeExist(interp, win, container)) {
	return TCL_ERROR;
    }
    if (wmPtr->iconFor) {
	ZqSetError(interp, {"ZQ", "WM", "TRANSIENT", "ICON"},
		"can't make \"%s\" a transient: it is an icon for %s",
		Tcl_GetString(objv[2]), PathOf(wmPtr->iconFor));
	return TCL_ERROR;
    }
    ZqWmCreateWrapper(container);
    ZqWmInfo *cPtr = container->wmInfoPtr;
    if (cPtr && cPtr->iconFor) {
	ZqSetError(interp, {"ZQ", "WM", "TRANSIENT", "ICON"},
		"can't make \"%s\" a container: it is an icon for %s",
		Tcl_GetString(objv[3]), PathOf(cPtr->iconFor));
	return TCL_ERROR;
    }
    for (Zq_Window *w = container; w && w->wmInfoPtr; w = w->wmInfoPtr->containerPtr) {
	if (w == win) {
	    ZqSetError(interp, {"ZQ", "WM", "TRANSIENT", "SELF"},
		    "can't set \"%s\" as container: would cause management loop",
		    PathOf(container));
	    return TCL_ERROR;
	}
    }
    if (container != wmPtr->containerPtr) {
	DropContainer(win);
	if (cPtr) cPtr->numTransients++;
	ZqWmAddContainerWatch(win, container);
	wmPtr->containerPtr = container;
    }
    if (!ZqWmMappedBefore(wmPtr)) {
	return TCL_OK;
    }
    if (container->flags & ZQ_MAPPED) {
	ZqWmSetTransientFor(win);
    } else if (!ZqpWmSetState(win, WithdrawnState)) {
	return CommunicationError(interp, "withdraw");
    }
    return TCL_OK;
}

namespace {

/* The old icon window loses its role and stays withdrawn. */
void ReleaseIconWindow(ZqWmInfo *wmPtr)
{
    Zq_Window *icon = wmPtr->icon;
    if (icon == nullptr) {
	return;
    }
    if (ZqWmInfo *iPtr = icon->wmInfoPtr) {
	iPtr->iconFor = nullptr;
	iPtr->withdrawn = true;
	iPtr->hints.initial_state = WithdrawnState;
    }
    wmPtr->icon = nullptr;
}

} // namespace

int ZqWmIconwindowCmd(Zq_Window *win, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    if (objc == 3) {
	if (wmPtr->icon) {
	    Tcl_SetObjResult(interp, Tcl_NewStringObj(PathOf(wmPtr->icon), -1));
	}
	return TCL_OK;
    }
    if (objc != 4) {
	return ZqWmUsage(interp, objv, "window ?pathName?");
    }
    if (ZqWmIsEmpty(objv[3])) {
	wmPtr->hints.flags &= ~IconWindowHint;
	ReleaseIconWindow(wmPtr);
	ZqWmPublishHints(win);
	return TCL_OK;
    }
    Zq_Window *icon = nullptr;
    if (ZqGetWindowFromObj(interp, win, objv[3], &icon) != TCL_OK) {
	return TCL_ERROR;
    }
    /* Made before anything is checked: the bindings this runs may change it all. */
    if (!ZqWmMakeExist(interp, win, icon)) {
	return TCL_ERROR;
    }
    if (!(icon->flags & ZQ_TOP_LEVEL) || icon->wmInfoPtr == nullptr) {
	ZqSetError(interp, {"ZQ", "WM", "ICONWINDOW", "INNER"},
		"can't use %s as icon window: not at top level", Tcl_GetString(objv[3]));
	return TCL_ERROR;
    }
    ZqWmInfo *iPtr = icon->wmInfoPtr;
    if (iPtr->iconFor) {
	ZqSetError(interp, {"ZQ", "WM", "ICONWINDOW", "ICON"},
		"%s is already an icon for %s", Tcl_GetString(objv[3]), PathOf(iPtr->iconFor));
	return TCL_ERROR;
    }
    ReleaseIconWindow(wmPtr);
    XSetWindowAttributes atts{};
    atts.event_mask = icon->atts.event_mask & ~ButtonPressMask;
    Zq_ChangeWindowAttributes(icon, CWEventMask, &atts);
    ZqWmCreateWrapper(icon);
    wmPtr->hints.icon_window = iPtr->wrapperPtr->window;
    wmPtr->hints.flags |= IconWindowHint;
    wmPtr->icon = icon;
    iPtr->iconFor = win;
    if (!iPtr->withdrawn && ZqWmMappedBefore(iPtr)) {
	if (!ZqWmWithdraw(icon)) {
	    return CommunicationError(interp, "withdraw");
	}
	if ((win->flags & ZQ_ALREADY_DEAD) || win->wmInfoPtr != wmPtr) {
	    return TCL_OK; /* the wait ran bindings that destroyed the window */
	}
    }
    ZqWmPublishHints(win);
    return TCL_OK;
}

/* ---------------------------------------------------------------- */
/* Icons                                                             */

bool ZqWmIconItemCount(const int *sizes, std::size_t numImages, long maxItems,
	std::size_t *countPtr)
{
    /* Counted in 64 bits: width × height of large images overflows int. */
    unsigned long long count = 0;
    for (std::size_t i = 0; i < numImages; i++) {
	long long w = sizes[2 * i], h = sizes[2 * i + 1];
	if (w < 0 || h < 0) {
	    return false;
	}
	count += 2ULL + static_cast<unsigned long long>(w) * static_cast<unsigned long long>(h);
	if (count > static_cast<unsigned long long>(maxItems)) {
	    return false;
	}
    }
    /* The count is kept in an int and the array's size in bytes in a size_t. */
    if (count > static_cast<unsigned long long>(std::numeric_limits<int>::max())
	    || count > std::numeric_limits<std::size_t>::max() / sizeof(long)) {
	return false;
    }
    *countPtr = static_cast<std::size_t>(count);
    return true;
}

long *ZqWmPackIconImage(const Zq_PhotoImageBlock &block, long *out)
{
    *out++ = block.width;
    *out++ = block.height;
    for (int y = 0; y < block.height; y++) {
	const unsigned char *row = block.pixelPtr + static_cast<std::ptrdiff_t>(y) * block.pitch;
	for (int x = 0; x < block.width; x++) {
	    const unsigned char *p = row + static_cast<std::ptrdiff_t>(x) * block.pixelSize;
	    unsigned long pixel = (static_cast<unsigned long>(p[block.offset[3]]) << 24)
		    | (static_cast<unsigned long>(p[block.offset[0]]) << 16)
		    | (static_cast<unsigned long>(p[block.offset[1]]) << 8)
		    | p[block.offset[2]];
	    *out++ = static_cast<long>(pixel);
	}
    }
    return out;
}

namespace {

/*
 * The most items one _NET_WM_ICON property request can carry: the
 * request's length in 4-byte units, less its 6-unit header.
 */
long MaxIconItems(Display *display)
{
    long max = XExtendedMaxRequestSize(display);
    if (max == 0) {
	max = XMaxRequestSize(display);
    }
    return max - 6;
}

/*
 * Makes the icon data of the photo images objv[first..objc) and gives it
 * to win, or with isDefault to the display as its default icon, as
 * "wm iconphoto" does. Returns TCL_OK or TCL_ERROR with the message set.
 */
int SetIconPhotos(Zq_Window *win, Tcl_Interp *interp, bool isDefault, Tcl_Size first,
	Tcl_Size objc, Tcl_Obj *const objv[])
{
    std::vector<int> sizes;
    for (Tcl_Size i = first; i < objc; i++) {
	Zq_PhotoHandle photo = Zq_FindPhoto(interp, Tcl_GetString(objv[i]));
	if (photo == nullptr) {
	    ZqSetError(interp, {"ZQ", "WM", "ICONPHOTO", "PHOTO"},
		    "can't use \"%s\" as iconphoto: not a photo image", Tcl_GetString(objv[i]));
	    return TCL_ERROR;
	}
	int w = 0, h = 0;
	Zq_PhotoGetSize(photo, &w, &h);
	sizes.push_back(w);
	sizes.push_back(h);
    }
    std::size_t count = 0;
    if (!ZqWmIconItemCount(sizes.data(), sizes.size() / 2, MaxIconItems(win->display),
		&count)) {
	ZqSetError(interp, {"ZQ", "WM", "ICONPHOTO", "SIZE"},
		"iconphoto is too large to send to the window manager");
	return TCL_ERROR;
    }
    auto *data = static_cast<long *>(Tcl_AttemptAlloc(count * sizeof(long)));
    if (data == nullptr) {
	return TCL_ERROR;
    }
    std::memset(data, 0, count * sizeof(long));
    long *out = data;
    for (Tcl_Size i = first; i < objc; i++) {
	Zq_PhotoHandle photo = Zq_FindPhoto(interp, Tcl_GetString(objv[i]));
	Zq_PhotoImageBlock block{};
	if (photo) {
	    Zq_PhotoGetImage(photo, &block);
	}
	std::size_t index = static_cast<std::size_t>(i - first);
	if (photo == nullptr || block.width != sizes[2 * index]
		|| block.height != sizes[2 * index + 1]) {
	    /* It vanished or changed size since the first pass. */
	    Tcl_Free(data);
	    ZqSetError(interp, {"ZQ", "WM", "ICONPHOTO", "IMAGE"},
		    "failed to create an iconphoto with image \"%s\"", Tcl_GetString(objv[i]));
	    return TCL_ERROR;
	}
	out = ZqWmPackIconImage(block, out);
    }
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    Tcl_Free(wmPtr->iconDataPtr);
    wmPtr->iconDataPtr = nullptr;
    wmPtr->iconDataSize = 0;
    if (isDefault) {
	Tcl_Free(win->dispPtr->defaultIcon);
	win->dispPtr->defaultIcon = data;
	win->dispPtr->defaultIconSize = static_cast<int>(count);
    } else {
	wmPtr->iconDataPtr = data;
	wmPtr->iconDataSize = static_cast<int>(count);
    }
    if (ZqWmMappedBefore(wmPtr)) {
	ZqWmPublishIcon(win);
    }
    return TCL_OK;
}

/*
 * Where the photos of the window, or with isDefault of the default icon,
 * are remembered; null when the application has no main window left.
 */
Tcl_Obj **PhotosSlot(Zq_Window *win, Tcl_Interp *interp, bool isDefault)
{
    if (!isDefault) {
	return &win->wmInfoPtr->iconPhotos;
    }
    Zq_Window *mainWin = Zq_MainWindow(interp);
    if (mainWin == nullptr || mainWin->wmInfoPtr == nullptr) {
	return nullptr;
    }
    return &mainWin->wmInfoPtr->defaultIconPhotos;
}

void RememberPhotos(Zq_Window *win, Tcl_Interp *interp, bool isDefault, Tcl_Obj *images)
{
    Tcl_IncrRefCount(images);
    Tcl_Obj **slot = PhotosSlot(win, interp, isDefault);
    if (slot == nullptr) {
	Tcl_DecrRefCount(images);
	return;
    }
    if (*slot != nullptr) {
	Tcl_DecrRefCount(*slot);
    }
    *slot = images;
}

/* The photos remembered for a top-level, or for "-default"; empty when none. */
Tcl_Obj *RememberedPhotos(Zq_Window *win, Tcl_Interp *interp, bool isDefault)
{
    Tcl_Obj **slot = PhotosSlot(win, interp, isDefault);
    return slot != nullptr && *slot != nullptr ? *slot : Tcl_NewObj();
}

/*
 * Once a badge was set the library's badge code is loaded: it draws the
 * badges again over the new photos of the window, or of the windows that
 * show the default icon. A badge that cannot be drawn never fails the
 * command: its errors are dropped and the result kept.
 */
void RedrawBadges(Tcl_Interp *interp, const char *which)
{
    static const char kChanged[] = "::zq::icons::PhotosChanged";
    if (Tcl_FindCommand(interp, kChanged, nullptr, TCL_GLOBAL_ONLY) == nullptr) {
	return;
    }
    Tcl_Obj *words[] = {Tcl_NewStringObj(kChanged, -1), Tcl_NewStringObj(which, -1)};
    ZqObjRef cmd(Tcl_NewListObj(2, words));
    ZqScriptGuard guard(interp);
    guard.KeepResult();
    guard.Eval(cmd.get());
}

/* The top-level named by the word, as the wm command finds it. */
int TopLevelOf(Tcl_Interp *interp, Tcl_Obj *word, Zq_Window **winPtr)
{
    Zq_Window *mainWin = Zq_MainWindow(interp);
    if (mainWin == nullptr || ZqGetWindowFromObj(interp, mainWin, word, winPtr) != TCL_OK) {
	return TCL_ERROR;
    }
    Zq_Window *win = *winPtr;
    if (!(win->flags & ZQ_TOP_LEVEL) || win->wmInfoPtr == nullptr) {
	ZqSetError(interp, {"ZQ", "LOOKUP", "TOPLEVEL", win->pathName},
		"window \"%s\" isn't a top-level window", win->pathName);
	return TCL_ERROR;
    }
    return TCL_OK;
}

/* ::zq::icons::_photos window|-default: the photos "wm iconphoto" last got. */
int PhotosCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "window|-default");
	return TCL_ERROR;
    }
    bool isDefault = std::string_view(Tcl_GetString(objv[1])) == "-default";
    Zq_Window *win = nullptr;
    if (!isDefault && TopLevelOf(interp, objv[1], &win) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, RememberedPhotos(win, interp, isDefault));
    return TCL_OK;
}

/*
 * ::zq::icons::_show window image ?image ...?: gives the window an icon
 * made of the images, as "wm iconphoto" does, without remembering them:
 * the badge code shows its badged copies this way. A safe interpreter
 * may do so only while its parent lets it call wm.
 */
int ShowCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "window image ?image ...?");
	return TCL_ERROR;
    }
    if (Tcl_IsSafe(interp) && !ZqIsCoreCommand(interp, "::wm", ZqWmCmd)) {
	ZqSetError(interp, {"ZQ", "SAFE", "ICONPHOTO"},
		"setting an icon not accessible in a safe interpreter");
	return TCL_ERROR;
    }
    Zq_Window *win = nullptr;
    if (TopLevelOf(interp, objv[1], &win) != TCL_OK) {
	return TCL_ERROR;
    }
    return SetIconPhotos(win, interp, false, 2, objc, objv);
}

} // namespace

int ZqWmIconphotoCmd(Zq_Window *win, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc < 4) {
	return ZqWmUsage(interp, objv, "window ?-default? image1 ?image2 ...?");
    }
    bool isDefault = std::string_view(Tcl_GetString(objv[3])) == "-default";
    Tcl_Size first = isDefault ? 4 : 3;
    if (first >= objc) {
	return ZqWmUsage(interp, objv, "window ?-default? image1 ?image2 ...?");
    }
    if (SetIconPhotos(win, interp, isDefault, first, objc, objv) != TCL_OK) {
	return TCL_ERROR;
    }
    RememberPhotos(win, interp, isDefault, Tcl_NewListObj(objc - first, objv + first));
    RedrawBadges(interp, isDefault ? "-default" : PathOf(win));
    return TCL_OK;
}

void ZqWmIconPhotoInit(Tcl_Interp *interp)
{
    ZqCreatePlainCommand(interp, "::zq::icons::_photos", PhotosCmd);
    ZqCreatePlainCommand(interp, "::zq::icons::_show", ShowCmd);
}

/*
 * wm iconbadge: the library's badge code draws the badge. Its file loads
 * the first time a badge is set; a procedure the application defined in
 * its place is called instead.
 */
int ZqWmIconbadgeCmd(Zq_Window *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    static const char kBadge[] = "::zq::icons::IconBadge";
    if (objc < 4) {
	return ZqWmUsage(interp, objv, "window badge");
    }
    ZqScriptGuard guard(interp);
    if (Tcl_FindCommand(interp, kBadge, nullptr, TCL_GLOBAL_ONLY) == nullptr
	    && guard.SourceLibrary("icons.tcl") != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_Obj *cmd = Tcl_NewListObj(0, nullptr);
    ZqObjRef ref(cmd);
    Tcl_ListObjAppendElement(nullptr, cmd, Tcl_NewStringObj(kBadge, -1));
    Tcl_ListObjAppendElement(nullptr, cmd, objv[2]);
    Tcl_ListObjAppendElement(nullptr, cmd, objv[3]);
    return guard.Eval(cmd, 0) == TCL_OK ? TCL_OK : TCL_ERROR;
}

/* ---------------------------------------------------------------- */
/* Protocols                                                         */

int ZqWmProtocolCmd(Zq_Window *win, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    if (objc > 5) {
	return ZqWmUsage(interp, objv, "window ?name? ?command?");
    }
    if (objc == 3) {
	Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
	for (ZqWmProtocolHandler *p = wmPtr->protPtr; p; p = p->nextPtr) {
	    Tcl_ListObjAppendElement(nullptr, list,
		    Tcl_NewStringObj(Zq_GetAtomName(win, p->protocol), -1));
	}
	Tcl_SetObjResult(interp, list);
	return TCL_OK;
    }
    Atom protocol = Zq_InternAtom(win, Tcl_GetString(objv[3]));
    if (objc == 4) {
	for (ZqWmProtocolHandler *p = wmPtr->protPtr; p; p = p->nextPtr) {
	    if (p->protocol == protocol) {
		Tcl_SetObjResult(interp, Tcl_NewStringObj(p->command, -1));
		break;
	    }
	}
	return TCL_OK;
    }
    if (std::string_view(Tcl_GetString(objv[3])) == "_NET_WM_PING") {
	ZqSetError(interp, {"ZQ", "WM", "PROTOCOL", "RESERVED"},
		"may not alter handling of that protocol");
	return TCL_ERROR;
    }
    for (ZqWmProtocolHandler **link = &wmPtr->protPtr; *link; link = &(*link)->nextPtr) {
	if ((*link)->protocol == protocol) {
	    ZqWmProtocolHandler *p = *link;
	    *link = p->nextPtr;
	    ZqWmFreeProtocolHandler(p);
	    break;
	}
    }
    Tcl_Size length = 0;
    const char *command = Tcl_GetStringFromObj(objv[4], &length);
    if (length > 0) {
	auto *p = static_cast<ZqWmProtocolHandler *>(Tcl_Alloc(
		offsetof(ZqWmProtocolHandler, command) + static_cast<size_t>(length) + 1));
	p->protocol = protocol;
	p->interp = interp;
	std::memcpy(p->command, command, static_cast<size_t>(length) + 1);
	p->nextPtr = wmPtr->protPtr;
	wmPtr->protPtr = p;
    }
    if (ZqWmMappedBefore(wmPtr)) {
	ZqWmPublishProtocols(win);
    }
    return TCL_OK;
}

/* ---------------------------------------------------------------- */
/* Manage and forget                                                 */

namespace {

/*
 * Whether manage goes on after bindings ran: the window lives and is a
 * top-level with a record (one they forgot and managed again themselves
 * has a new one). Otherwise they destroyed it, or forgot it and perhaps
 * gave it to another manager: TCL_ERROR with {ZQ GEOMETRY LOST}.
 */
bool ManageGoesOn(Tcl_Interp *interp, Zq_Window *win, const std::string &name, int *code)
{
    if (!(win->flags & ZQ_ALREADY_DEAD) && (win->flags & ZQ_TOP_LEVEL)
	    && win->wmInfoPtr != nullptr) {
	return true;
    }
    *code = ZqGeomLostError(interp, "manage", name.c_str());
    return false;
}

} // namespace

int ZqWmManageCmd(Zq_Window *win, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    if (win->flags & ZQ_TOP_LEVEL) {
	return TCL_OK;
    }
    if (!(win->flags & kWmManageableMark)) {
	ZqSetError(interp, {"ZQ", "WM", "MANAGE"},
		"window \"%s\" is not manageable: must be a frame, labelframe or toplevel",
		win->pathName);
	return TCL_ERROR;
    }
    std::string name = win->pathName;
    ZqFocusAddToplevel(win);
    /* Unmapping runs the window's bindings, which may destroy it (the caller holds it). */
    Zq_UnmapWindow(win);
    if (win->flags & ZQ_ALREADY_DEAD) {
	return ZqGeomLostError(interp, "manage", name.c_str());
    }
    win->flags |= ZQ_TOP_LEVEL | ZQ_HAS_WRAPPER | ZQ_WM_MANAGED | ZQ_TOP_HIERARCHY;
    if (win->wmInfoPtr == nullptr) {
	/*
	 * Its old geometry manager lets go of it, and its first map runs its
	 * bindings: either may destroy it, forget it or give it to another
	 * manager (forgetting it first).
	 */
	ZqWmNewWindow(win);
	int code = TCL_OK;
	if (!ManageGoesOn(interp, win, name, &code)) {
	    return code;
	}
	/* Publishes the properties; the map at idle (ZqRetypeFrame) then shows it. */
	bool mapped = ZqWmMapOnceAndWithdraw(win);
	if (!ManageGoesOn(interp, win, name, &code) || !mapped) {
	    return code;
	}
    }
    win->flags &= ~ZQ_MAPPED;
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    if (win->window != None && wmPtr && wmPtr->wrapperPtr) {
	XWindowAttributes atts;
	XGetWindowAttributes(win->display, win->window, &atts);
	XReparentWindow(win->display, win->window, wmPtr->wrapperPtr->window, atts.x, atts.y);
    }
    ZqModulesTopLevelChanged(win);
    return TCL_OK;
}

int ZqWmForgetCmd(Zq_Window *win, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    if (!(win->flags & ZQ_TOP_LEVEL) || !(win->flags & kWmManageableMark)) {
	return TCL_OK;
    }
    /* Neither has a parent to fall back into. */
    if (win->mainPtr && win->mainPtr->winPtr == win) {
	ZqSetError(interp, {"ZQ", "WM", "FORGET", "MAIN"},
		"can't forget \"%s\": it is the main window", win->pathName);
	return TCL_ERROR;
    }
    if (win->flags & ZQ_EMBEDDED) {
	ZqSetError(interp, {"ZQ", "WM", "FORGET", "EMBEDDED"},
		"can't forget \"%s\": it is an embedded window", win->pathName);
	return TCL_ERROR;
    }
    /*
     * Its X window goes back under its parent's, which is made first when
     * the parent was never shown: left at the root it would show there and
     * be stacked against windows of another parent. Making it runs the
     * parent's owed <Configure> bindings, which may destroy or forget the
     * window themselves (the caller holds it).
     */
    if (win->window != None && win->parentPtr && win->parentPtr->window == None) {
	Zq_MakeWindowExist(win->parentPtr);
	if ((win->flags & ZQ_ALREADY_DEAD) || !(win->flags & ZQ_TOP_LEVEL)) {
	    return TCL_OK;
	}
    }
    ZqFocusRemoveToplevel(win);
    Zq_UnmapWindow(win);
    if (win->flags & ZQ_ALREADY_DEAD) {
	return TCL_OK;
    }
    /* Its menubar goes too, whose <Destroy> bindings may destroy the window (held by the caller). */
    ZqWmDeadWindow(win);
    if (win->flags & ZQ_ALREADY_DEAD) {
	return TCL_OK;
    }
    win->flags &= ~(ZQ_TOP_LEVEL | ZQ_HAS_WRAPPER | ZQ_WM_MANAGED | ZQ_TOP_HIERARCHY);
    if (win->window != None && win->parentPtr && win->parentPtr->window != None) {
	XWindowAttributes atts;
	XGetWindowAttributes(win->display, win->window, &atts);
	XReparentWindow(win->display, win->window, win->parentPtr->window, atts.x, atts.y);
    }
    Zq_ManageGeometry(win, nullptr, nullptr);
    ZqModulesTopLevelChanged(win);
    return TCL_OK;
}

/* ---------------------------------------------------------------- */
/* Stacking and tracing                                              */

int ZqWmStackorderCmd(Zq_Window *win, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc == 3) {
	Zq_Window **order = ZqWmStackorderToplevel(win);
	if (order == nullptr) {
	    return TCL_ERROR;
	}
	Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
	for (Zq_Window **w = order; *w; w++) {
	    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(PathOf(*w), -1));
	}
	Tcl_Free(order);
	Tcl_SetObjResult(interp, list);
	return TCL_OK;
    }
    if (objc != 5) {
	return ZqWmUsage(interp, objv, "window ?isabove|isbelow window?");
    }
    Zq_Window *other = nullptr;
    if (ZqGetWindowFromObj(interp, win, objv[4], &other) != TCL_OK) {
	return TCL_ERROR;
    }
    if (!(other->flags & ZQ_TOP_LEVEL)) {
	ZqSetError(interp, {"ZQ", "WM", "STACK", "TOPLEVEL"},
		"window \"%s\" isn't a top-level window", PathOf(other));
	return TCL_ERROR;
    }
    for (Zq_Window *w : {win, other}) {
	if (!(w->flags & ZQ_MAPPED)) {
	    ZqSetError(interp, {"ZQ", "WM", "STACK", "MAPPED"},
		    "window \"%s\" isn't mapped", PathOf(w));
	    return TCL_ERROR;
	}
    }
    Zq_Window **order = ZqWmStackorderToplevel(win->mainPtr->winPtr);
    if (order == nullptr) {
	ZqSetError(interp, {"ZQ", "WM", "COMMUNICATION"}, "ZqWmStackorderToplevel failed");
	return TCL_ERROR;
    }
    int winIndex = -1, otherIndex = -1;
    for (int i = 0; order[i]; i++) {
	if (order[i] == win) winIndex = i;
	if (order[i] == other) otherIndex = i;
    }
    Tcl_Free(order);
    struct Row {
	const char *name;
	bool above;
    };
    static const Row relations[] = {{"isabove", true}, {"isbelow", false}, {nullptr, false}};
    int index = 0;
    if (Tcl_GetIndexFromObjStruct(interp, objv[3], relations, sizeof(Row), "argument", 0,
		&index)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    bool result = relations[index].above ? winIndex > otherIndex : winIndex < otherIndex;
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(result));
    return TCL_OK;
}

int ZqWmTracingCmd(Zq_Window *mainWin, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    ZqDisplay *dispPtr = mainWin->dispPtr;
    if (objc == 2) {
	Tcl_SetObjResult(interp, Tcl_NewBooleanObj(dispPtr->flags & ZQ_DISPLAY_WM_TRACE));
	return TCL_OK;
    }
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "?boolean?");
	return TCL_ERROR;
    }
    int flag = 0;
    if (Tcl_GetBooleanFromObj(interp, objv[2], &flag) != TCL_OK) {
	return TCL_ERROR;
    }
    dispPtr->flags = flag ? dispPtr->flags | ZQ_DISPLAY_WM_TRACE
			  : dispPtr->flags & ~ZQ_DISPLAY_WM_TRACE;
    return TCL_OK;
}
