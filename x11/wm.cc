/*
 * wm.cc --
 *
 *	Window-manager records of top-levels: creation and destruction, the
 *	wrapper window that the window manager sees, the properties published
 *	at the first map, the deferred geometry update that sizes and places
 *	the wrapper, and the bounded waits for the window manager.
 *
 *	Sections: tracing; records; wrapper; publication; geometry update;
 *	waits; map and unmap; container watch; dead windows and clean-up.
 */

#include "wm.h"
#include "../core/int_limits.h"
#include "../core/x_limits.h"

#include "../core/display.h"
#include "../core/errors.h"
#include "../core/idle_queue.h"
#include "../core/preserve.h"
#include "../core/window.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

/* The window manager gets 2 seconds to answer each request. */
constexpr int kWaitSeconds = 2;

Display *Dpy(Zq_Window *win)
{
    return win->display;
}

Window WrapperId(ZqWmInfo *wmPtr)
{
    return wmPtr->wrapperPtr ? wmPtr->wrapperPtr->window : None;
}

/* Text in the system encoding, for WM_CLASS (of type STRING). */
struct SystemText {
    Tcl_DString ds;
    explicit SystemText(const char *utf)
    {
	Tcl_UtfToExternalDString(nullptr, utf, -1, &ds);
    }
    ~SystemText() { Tcl_DStringFree(&ds); }
    char *get() { return Tcl_DStringValue(&ds); }
};

/*
 * Strings in an encoding, kept until the end of the scope; a string that
 * holds a character the encoding lacks gets the encoding's stand-in.
 */
class EncodedList {
public:
    EncodedList(const char *encodingName, const char *const *strings, std::size_t count)
	: encoding_(Tcl_GetEncoding(nullptr, encodingName)), texts_(count)
    {
	for (std::size_t i = 0; i < count; i++) {
	    Tcl_UtfToExternalDString(encoding_, strings[i], -1, &texts_[i]);
	    pointers_.push_back(Tcl_DStringValue(&texts_[i]));
	}
    }
    ~EncodedList()
    {
	for (Tcl_DString &ds : texts_) {
	    Tcl_DStringFree(&ds);
	}
	Tcl_FreeEncoding(encoding_);
    }
    EncodedList(const EncodedList &) = delete;
    EncodedList &operator=(const EncodedList &) = delete;
    char **data() { return pointers_.data(); }
    int size() const { return static_cast<int>(pointers_.size()); }

private:
    Tcl_Encoding encoding_;
    std::vector<Tcl_DString> texts_;
    std::vector<char *> pointers_;
};

/*
 * Writes a text property of the wrapper as the ICCCM wants it: STRING
 * (Latin-1) when Latin-1 holds every string, COMPOUND_TEXT otherwise; the
 * strings apart by a null byte, and one after the last when terminated.
 * Xlib makes the choice and the bytes; when it cannot (no converter for the
 * locale), the strings go as Latin-1 with a stand-in for what it lacks.
 */
void PublishText(Zq_Window *win, Atom property, const char *const *strings, std::size_t count,
	bool terminated = false)
{
    XTextProperty text;
    EncodedList utf8("utf-8", strings, count);
    if (Xutf8TextListToTextProperty(Dpy(win), utf8.data(), utf8.size(), XStdICCTextStyle,
		&text)
	    < Success) {
	EncodedList latin1("iso8859-1", strings, count);
	if (!XStringListToTextProperty(latin1.data(), latin1.size(), &text)) {
	    return;
	}
    }
    std::string bytes(reinterpret_cast<const char *>(text.value), text.nitems);
    XFree(text.value);
    if (terminated) {
	bytes.push_back('\0');
    }
    /* What one request carries: its length in 4-byte units less a 6-unit header. */
    long maxUnits = XExtendedMaxRequestSize(Dpy(win));
    maxUnits = (maxUnits ? maxUnits : XMaxRequestSize(Dpy(win))) - 6;
    bytes.resize(std::min(bytes.size(), static_cast<std::size_t>(maxUnits) * 4));
    XChangeProperty(Dpy(win), WrapperId(win->wmInfoPtr), property, text.encoding, 8,
	    PropModeReplace, reinterpret_cast<const unsigned char *>(bytes.data()),
	    static_cast<int>(bytes.size()));
}

} // namespace

/* ---------------------------------------------------------------- */
/* Tracing                                                           */

bool ZqWmTracing(const ZqDisplay *dispPtr)
{
    return dispPtr && (dispPtr->flags & ZQ_DISPLAY_WM_TRACE);
}

void ZqWmTrace(const ZqDisplay *dispPtr, const char *format, ...)
{
    if (!ZqWmTracing(dispPtr)) {
	return;
    }
    va_list ap;
    va_start(ap, format);
    std::vfprintf(stdout, format, ap);
    va_end(ap);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

Zq_Window *ZqWmTopOf(Zq_Window *win)
{
    while (win && !(win->flags & ZQ_TOP_HIERARCHY)) {
	win = win->parentPtr;
    }
    return win;
}

/* ---------------------------------------------------------------- */
/* Records                                                           */

extern "C" void ZqWmNewWindow(Zq_Window *win)
{
    auto *wmPtr = static_cast<ZqWmInfo *>(Tcl_Alloc(sizeof(ZqWmInfo)));
    std::memset(static_cast<void *>(wmPtr), 0, sizeof(ZqWmInfo));
    wmPtr->winPtr = win;
    wmPtr->reparent = None;
    wmPtr->hints.flags = InputHint | StateHint;
    wmPtr->hints.input = True;
    wmPtr->hints.initial_state = NormalState;
    wmPtr->minWidth = wmPtr->minHeight = 1;
    wmPtr->widthInc = wmPtr->heightInc = 1;
    wmPtr->minAspect = {1, 1};
    wmPtr->maxAspect = {1, 1};
    wmPtr->reqGridWidth = wmPtr->reqGridHeight = -1;
    wmPtr->gravity = NorthWestGravity;
    wmPtr->width = wmPtr->height = -1;
    wmPtr->x = win->changes.x;
    wmPtr->y = win->changes.y;
    wmPtr->parentWidth = win->changes.width + 2 * win->changes.border_width;
    wmPtr->parentHeight = win->changes.height + 2 * win->changes.border_width;
    wmPtr->configWidth = wmPtr->configHeight = -1;
    wmPtr->vRoot = None;
    wmPtr->attributes = {1.0, false, false, false};
    wmPtr->reqState = {1.0, false, false, false};
    wmPtr->flags = WM_NEVER_MAPPED;
    wmPtr->nextPtr = win->dispPtr->wmRecords;
    win->dispPtr->wmRecords = wmPtr;
    win->wmInfoPtr = wmPtr;
    ZqWmUpdateVRootGeometry(wmPtr);
    ZqWmRegisterGeometry(win);
}

void ZqWmUpdateVRootGeometry(ZqWmInfo *wmPtr)
{
    Zq_Window *win = wmPtr->winPtr;
    wmPtr->flags &= ~WM_VROOT_OFFSET_STALE;
    if (wmPtr->vRoot != None) {
	Window root;
	int x = 0, y = 0;
	unsigned int w = 0, hgt = 0, bd = 0, depth = 0;
	Status status;
	{
	    ZqXErrorScope guard(win->display);
	    status = XGetGeometry(win->display, wmPtr->vRoot, &root, &x, &y, &w, &hgt, &bd,
		    &depth);
	}
	ZqWmTrace(win->dispPtr, "UpdateVRootGeometry: x = %d, y = %d, width = %d, "
				"height = %d, status = %d",
		x, y, w, hgt, status);
	if (status) {
	    wmPtr->vRootX = x;
	    wmPtr->vRootY = y;
	    wmPtr->vRootWidth = static_cast<int>(w);
	    wmPtr->vRootHeight = static_cast<int>(hgt);
	    return;
	}
	wmPtr->vRoot = None;
    }
    Screen *screen = ScreenOfDisplay(win->display, win->screenNum);
    wmPtr->vRootX = wmPtr->vRootY = 0;
    wmPtr->vRootWidth = WidthOfScreen(screen);
    wmPtr->vRootHeight = HeightOfScreen(screen);
}

/* ---------------------------------------------------------------- */
/* Wrapper                                                           */

namespace {

/*
 * Makes the top-level window's X window exist under its wrapper's callers,
 * which are halfway through their work on the wm record: the <Configure>
 * it was owed since before goes through the queue, as those of a top-level
 * window's wrapper do, so that no binding runs under them.
 */
void MakeTopLevelExist(Zq_Window *win)
{
    bool owed = win->flags & ZQ_NEED_CONFIG_NOTIFY;
    win->flags &= ~ZQ_NEED_CONFIG_NOTIFY;
    Zq_MakeWindowExist(win);
    if (!owed || win->window == None) {
	return;
    }
    XEvent event{};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.serial = LastKnownRequestProcessed(win->display);
    event.xconfigure.display = win->display;
    event.xconfigure.event = win->window;
    event.xconfigure.window = win->window;
    event.xconfigure.x = win->changes.x;
    event.xconfigure.y = win->changes.y;
    event.xconfigure.width = win->changes.width;
    event.xconfigure.height = win->changes.height;
    event.xconfigure.border_width = win->changes.border_width;
    event.xconfigure.override_redirect = win->atts.override_redirect;
    Zq_QueueWindowEvent(&event, TCL_QUEUE_TAIL);
}

} // namespace

void ZqWmCreateWrapper(Zq_Window *win)
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    if (wmPtr == nullptr || wmPtr->wrapperPtr) {
	return;
    }
    if (win->window == None) {
	MakeTopLevelExist(win);
    }
    Zq_Window *wrapper = ZqAllocWindow(win->dispPtr, win->screenNum, nullptr);
    wrapper->visual = win->visual;
    wrapper->depth = win->depth;
    wrapper->atts.colormap = win->atts.colormap;
    wrapper->changes.x = win->changes.x;
    wrapper->changes.y = win->changes.y;
    wrapper->changes.width = win->changes.width;
    wrapper->changes.height = win->changes.height;
    wrapper->atts.event_mask |= StructureNotifyMask | FocusChangeMask;
    wrapper->atts.override_redirect = win->atts.override_redirect;
    /* Windows outside any application (the clipboard's) have none to hold. */
    wrapper->mainPtr = win->mainPtr;
    if (wrapper->mainPtr) {
	wrapper->mainPtr->refCount++;
    }
    wrapper->wmInfoPtr = wmPtr;
    wmPtr->wrapperPtr = wrapper;

    Window parent = (win->flags & ZQ_EMBEDDED) ? ZqUnixContainerId(win)
					       : RootWindow(win->display, win->screenNum);
    wrapper->window = XCreateWindow(win->display, parent,
	    ZqXCoord(wrapper->changes.x), ZqXCoord(wrapper->changes.y),
	    ZqXSize(wrapper->changes.width), ZqXSize(wrapper->changes.height),
	    ZqXBorderWidth(wrapper->changes.border_width), wrapper->depth,
	    InputOutput, wrapper->visual,
	    wrapper->dirtyAtts | CWBorderPixel | CWOverrideRedirect, &wrapper->atts);
    int isNew = 0;
    Tcl_HashEntry *entry = Tcl_CreateHashEntry(&win->dispPtr->windowTable,
	    reinterpret_cast<const char *>(wrapper->window), &isNew);
    Tcl_SetHashValue(entry, wrapper);
    wrapper->dirtyAtts = 0;
    wrapper->dirtyChanges = 0;
    XReparentWindow(win->display, win->window, wrapper->window, 0, 0);
    Zq_CreateEventHandler(wrapper, StructureNotifyMask | PropertyChangeMask,
	    ZqWmTopLevelEventProc, wmPtr);
}

/* ---------------------------------------------------------------- */
/* Publication                                                       */

void ZqWmPublishHints(Zq_Window *win)
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    if (wmPtr->flags & WM_NEVER_MAPPED) {
	return;
    }
    XSetWMHints(Dpy(win), WrapperId(wmPtr), &wmPtr->hints);
}

namespace {

void PublishUtf8(Zq_Window *win, const char *property, const char *text)
{
    XChangeProperty(Dpy(win), WrapperId(win->wmInfoPtr), Zq_InternAtom(win, property),
	    Zq_InternAtom(win, "UTF8_STRING"), 8, PropModeReplace,
	    reinterpret_cast<const unsigned char *>(text),
	    static_cast<int>(std::strlen(text)));
}

} // namespace

void ZqWmPublishTitle(Zq_Window *win)
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    if (wmPtr->wrapperPtr == nullptr) {
	return;
    }
    const char *title = wmPtr->title ? wmPtr->title : win->nameUid;
    if (title == nullptr) {
	title = "";
    }
    PublishText(win, XA_WM_NAME, &title, 1);
    PublishUtf8(win, "_NET_WM_NAME", title);
    if (wmPtr->iconName) {
	PublishText(win, XA_WM_ICON_NAME, &wmPtr->iconName, 1);
	PublishUtf8(win, "_NET_WM_ICON_NAME", wmPtr->iconName);
    }
}

void ZqWmPublishIcon(Zq_Window *win)
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    long *data = wmPtr->iconDataPtr;
    int size = wmPtr->iconDataSize;
    if (data == nullptr) {
	data = static_cast<long *>(win->dispPtr->defaultIcon);
	size = win->dispPtr->defaultIconSize;
    }
    if (data == nullptr || wmPtr->wrapperPtr == nullptr) {
	return;
    }
    XChangeProperty(Dpy(win), WrapperId(wmPtr), Zq_InternAtom(win, "_NET_WM_ICON"),
	    XA_CARDINAL, 32, PropModeReplace,
	    reinterpret_cast<unsigned char *>(data), size);
}

void ZqWmPublishProtocols(Zq_Window *win)
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    if (wmPtr->wrapperPtr == nullptr) {
	return;
    }
    Atom deleteAtom = Zq_InternAtom(win, "WM_DELETE_WINDOW");
    Atom pingAtom = Zq_InternAtom(win, "_NET_WM_PING");
    std::vector<Atom> atoms{deleteAtom, pingAtom};
    for (ZqWmProtocolHandler *p = wmPtr->protPtr; p; p = p->nextPtr) {
	if (p->protocol != deleteAtom && p->protocol != pingAtom) {
	    atoms.push_back(p->protocol);
	}
    }
    XChangeProperty(Dpy(win), WrapperId(wmPtr), Zq_InternAtom(win, "WM_PROTOCOLS"),
	    XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char *>(atoms.data()),
	    static_cast<int>(atoms.size()));
}

void ZqWmPublishCommand(Zq_Window *win)
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    if (wmPtr->wrapperPtr == nullptr || wmPtr->cmdArgv == nullptr) {
	return;
    }
    /* Session managers read each argument as a null-terminated string. */
    PublishText(win, XA_WM_COMMAND, wmPtr->cmdArgv, static_cast<std::size_t>(wmPtr->cmdArgc),
	    true);
}

void ZqWmPublishClientMachine(Zq_Window *win)
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    if (wmPtr->wrapperPtr == nullptr || wmPtr->clientMachine == nullptr) {
	return;
    }
    PublishText(win, XA_WM_CLIENT_MACHINE, &wmPtr->clientMachine, 1);
    long pid = static_cast<long>(getpid());
    XChangeProperty(Dpy(win), WrapperId(wmPtr), Zq_InternAtom(win, "_NET_WM_PID"),
	    XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char *>(&pid), 1);
}

/*
 * Writes _NET_WM_WINDOW_OPACITY from the requested alpha. Opacity asked for
 * before the wrapper existed is sent here at the first map.
 */
void ZqWmPublishOpacity(Zq_Window *win)
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    if (wmPtr->wrapperPtr == nullptr) {
	return;
    }
    long opacity = static_cast<long>(static_cast<unsigned long>(
	    wmPtr->reqState.alpha * 4294967295.0));
    XChangeProperty(Dpy(win), WrapperId(wmPtr),
	    Zq_InternAtom(win, "_NET_WM_WINDOW_OPACITY"), XA_CARDINAL, 32,
	    PropModeReplace, reinterpret_cast<unsigned char *>(&opacity), 1);
    wmPtr->attributes.alpha = wmPtr->reqState.alpha;
    wmPtr->alphaPending = false;
}

namespace {

void PublishNetState(Zq_Window *win)
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    std::vector<Atom> atoms;
    if (wmPtr->reqState.topmost) {
	atoms.push_back(Zq_InternAtom(win, "_NET_WM_STATE_ABOVE"));
    }
    if (wmPtr->reqState.zoomed) {
	atoms.push_back(Zq_InternAtom(win, "_NET_WM_STATE_MAXIMIZED_VERT"));
	atoms.push_back(Zq_InternAtom(win, "_NET_WM_STATE_MAXIMIZED_HORZ"));
    }
    if (wmPtr->reqState.fullscreen) {
	atoms.push_back(Zq_InternAtom(win, "_NET_WM_STATE_FULLSCREEN"));
    }
    wmPtr->ownNetStateSerial = NextRequest(Dpy(win));
    XChangeProperty(Dpy(win), WrapperId(wmPtr), Zq_InternAtom(win, "_NET_WM_STATE"),
	    XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char *>(atoms.data()),
	    static_cast<int>(atoms.size()));
}

/* Converts a pixel size to grid units of the record. */
int ToGrid(int value, int reqSize, int reqGrid, int inc)
{
    return ZqClampToInt(reqGrid + (static_cast<long long>(value) - reqSize) / inc);
}

} // namespace

int ZqWmGridToPixels(int reqSize, int units, int reqGrid, int inc)
{
    return ZqSatAdd(reqSize, ZqSatMul(ZqClampToInt(static_cast<long long>(units) - reqGrid), inc));
}

void ZqWmSetTransientFor(Zq_Window *win)
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    Zq_Window *container = wmPtr->containerPtr;
    if (container == nullptr || container->wmInfoPtr == nullptr) {
	return;
    }
    ZqWmCreateWrapper(container);
    XSetTransientForHint(Dpy(win), WrapperId(wmPtr), WrapperId(container->wmInfoPtr));
}

void ZqWmGetMaxSize(ZqWmInfo *wmPtr, int *maxWidth, int *maxHeight)
{
    Zq_Window *win = wmPtr->winPtr;
    Screen *screen = ScreenOfDisplay(win->display, win->screenNum);
    if (wmPtr->maxWidth > 0) {
	*maxWidth = wmPtr->maxWidth;
    } else {
	*maxWidth = WidthOfScreen(screen) - 15;
	if (wmPtr->gridWin) {
	    *maxWidth = ToGrid(*maxWidth, win->reqWidth, wmPtr->reqGridWidth,
		    wmPtr->widthInc);
	}
    }
    if (wmPtr->maxHeight > 0) {
	*maxHeight = wmPtr->maxHeight;
    } else {
	*maxHeight = HeightOfScreen(screen) - 30;
	if (wmPtr->gridWin) {
	    *maxHeight = ToGrid(*maxHeight, win->reqHeight, wmPtr->reqGridHeight,
		    wmPtr->heightInc);
	}
    }
}

/* ---------------------------------------------------------------- */
/* Geometry update                                                   */

namespace {

void UpdateGeometryIdle(void *clientData);

/* Publishes WM_NORMAL_HINTS for the size the update settled on. */
void PublishSizeHints(Zq_Window *win, int newWidth, int newHeight)
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    XSizeHints *hints = XAllocSizeHints();
    if (hints == nullptr) {
	return;
    }
    int maxWidth = 0, maxHeight = 0;
    ZqWmGetMaxSize(wmPtr, &maxWidth, &maxHeight);
    if (wmPtr->gridWin) {
	/* The base size is the requested size less the requested grid units. */
	int baseWidth = ZqWmGridToPixels(win->reqWidth, 0, wmPtr->reqGridWidth, wmPtr->widthInc);
	int baseHeight = ZqWmGridToPixels(ZqSatAdd(win->reqHeight, wmPtr->menuHeight), 0,
		wmPtr->reqGridHeight, wmPtr->heightInc);
	baseWidth = baseWidth < 0 ? 0 : baseWidth;
	baseHeight = baseHeight < 0 ? 0 : baseHeight;
	hints->base_width = baseWidth;
	hints->base_height = baseHeight;
	hints->min_width = ZqSatAdd(baseWidth, ZqSatMul(wmPtr->minWidth, wmPtr->widthInc));
	hints->min_height = ZqSatAdd(baseHeight, ZqSatMul(wmPtr->minHeight, wmPtr->heightInc));
	hints->max_width = ZqSatAdd(baseWidth, ZqSatMul(maxWidth, wmPtr->widthInc));
	hints->max_height = ZqSatAdd(baseHeight, ZqSatMul(maxHeight, wmPtr->heightInc));
    } else {
	hints->min_width = wmPtr->minWidth;
	hints->min_height = wmPtr->minHeight;
	hints->max_width = maxWidth;
	hints->max_height = maxHeight;
	hints->base_width = hints->base_height = 0;
    }
    hints->width_inc = wmPtr->widthInc;
    hints->height_inc = wmPtr->heightInc;
    hints->min_aspect.x = wmPtr->minAspect.x;
    hints->min_aspect.y = wmPtr->minAspect.y;
    hints->max_aspect.x = wmPtr->maxAspect.x;
    hints->max_aspect.y = wmPtr->maxAspect.y;
    hints->win_gravity = wmPtr->gravity;
    hints->flags = wmPtr->sizeHintsFlags | PMinSize | PResizeInc | PWinGravity;
    if (wmPtr->flags & WM_WIDTH_NOT_RESIZABLE) {
	hints->max_width = hints->min_width = newWidth;
	hints->flags |= PMaxSize;
    }
    if (wmPtr->flags & WM_HEIGHT_NOT_RESIZABLE) {
	hints->max_height = hints->min_height = ZqSatAdd(newHeight, wmPtr->menuHeight);
	hints->flags |= PMaxSize;
    }
    XSetWMNormalHints(win->display, WrapperId(wmPtr), hints);
    XFree(hints);
}

/*
 * One dimension of steps 2 to 4 of the update, no larger than X can make
 * a window: a position measured from the far edge counts with it.
 */
int SettleSize(ZqWmInfo *wmPtr, int recorded, int req, int reqGrid, int inc,
	int minSize, int maxSize)
{
    int size;
    bool gridded = wmPtr->gridWin != nullptr;
    if (recorded == -1) {
	size = req;
    } else if (gridded) {
	size = ZqWmGridToPixels(req, recorded, reqGrid, inc);
    } else {
	size = recorded;
    }
    size = size < 1 ? 1 : size;
    int lo = gridded ? ZqWmGridToPixels(req, minSize, reqGrid, inc) : minSize;
    int hi = gridded ? (maxSize > 0 ? ZqWmGridToPixels(req, maxSize, reqGrid, inc) : 0)
		     : maxSize;
    if (size < lo) {
	size = lo;
    } else if (hi > 0 && size > hi) {
	size = hi;
    }
    return ZqXStoredSize(size);
}

void WaitForConfigureNotify(Zq_Window *win, unsigned long serial);

/*
 * Whether the frame (the wrapper itself without one) already sits where a
 * request at x, y of the wrapper's current size puts it: its near corner
 * there, or its far corner where the wrapper's would be when the position
 * is measured from a far edge (the published gravity).
 */
bool AlreadyPlaced(ZqWmInfo *wmPtr, int x, int y)
{
    ZqWmUpdateFrame(wmPtr);
    const XWindowChanges &wrapper = wmPtr->wrapperPtr->changes;
    long long frameX = static_cast<long long>(wrapper.x) - wmPtr->xInParent;
    long long frameY = static_cast<long long>(wrapper.y) - wmPtr->yInParent;
    if (wmPtr->flags & WM_NEGATIVE_X) {
	frameX += wmPtr->parentWidth - wrapper.width;
    }
    if (wmPtr->flags & WM_NEGATIVE_Y) {
	frameY += wmPtr->parentHeight - wrapper.height;
    }
    return frameX == x && frameY == y;
}

/* Step 9: the wrapper request; false when no request was made. */
bool ReconfigureWrapper(Zq_Window *win, int x, int y, int width, int height)
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    Zq_Window *wrapper = wmPtr->wrapperPtr;
    if (wmPtr->flags & WM_MOVE_PENDING) {
	if (width == wrapper->changes.width && height == wrapper->changes.height
		&& AlreadyPlaced(wmPtr, x, y)) {
	    wmPtr->flags &= ~WM_MOVE_PENDING;
	    return false;
	}
	wmPtr->configWidth = width;
	wmPtr->configHeight = height;
	ZqWmTrace(win->dispPtr, "UpdateGeometryInfo moving to %d %d, resizing to %dx%d,",
		x, y, width, height);
	XMoveResizeWindow(win->display, wrapper->window, ZqXCoord(x), ZqXCoord(y),
		ZqXSize(width), ZqXSize(height));
    } else if (width != wmPtr->configWidth || height != wmPtr->configHeight) {
	if (width == wrapper->changes.width && height == wrapper->changes.height) {
	    return false;
	}
	wmPtr->configWidth = width;
	wmPtr->configHeight = height;
	ZqWmTrace(win->dispPtr, "UpdateGeometryInfo resizing %p to %d x %d",
		reinterpret_cast<void *>(wrapper->window), width, height);
	XResizeWindow(win->display, wrapper->window, ZqXSize(width), ZqXSize(height));
    } else if (wmPtr->menubar && (wmPtr->menubar->changes.width != wrapper->changes.width || wmPtr->menubar->changes.height != wmPtr->menuHeight)) {
	/* The menubar's bindings run; the callers hold the window. */
	Zq_MoveResizeWindow(wmPtr->menubar, 0, 0, wrapper->changes.width, wmPtr->menuHeight);
	if ((win->flags & ZQ_ALREADY_DEAD) || win->wmInfoPtr != wmPtr
		|| wmPtr->wrapperPtr != wrapper) {
	    return false;
	}
	XResizeWindow(win->display, wrapper->window, ZqXSize(width), ZqXSize(height));
    } else {
	return false;
    }
    return true;
}

/*
 * The wrapper's position for one measured from the right or bottom edge of
 * the virtual root: the root's size less the distance and the wrapper's
 * size, saturated. The frame a window manager adds is its to count: the
 * window gravity published with such a position tells it to keep the
 * frame's far corner where the wrapper's would be.
 */
int FromFarEdge(int rootSize, int distance, int wrapperSize)
{
    return ZqClampToInt(static_cast<long long>(rootSize) - distance - wrapperSize);
}

/* The window gravity that matches the edges the position is measured from. */
int GravityOfPosition(int flags)
{
    bool fromRight = flags & WM_NEGATIVE_X;
    if (flags & WM_NEGATIVE_Y) {
	return fromRight ? SouthEastGravity : SouthWestGravity;
    }
    return fromRight ? NorthEastGravity : NorthWestGravity;
}

void UpdateGeometryInfo(Zq_Window *win)
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    wmPtr->flags &= ~WM_UPDATE_PENDING;
    if (wmPtr->wrapperPtr == nullptr) {
	ZqWmCreateWrapper(win);
    }
    int width = SettleSize(wmPtr, wmPtr->width, win->reqWidth, wmPtr->reqGridWidth,
	    wmPtr->widthInc, wmPtr->minWidth, wmPtr->maxWidth);
    int height = SettleSize(wmPtr, wmPtr->height, win->reqHeight, wmPtr->reqGridHeight,
	    wmPtr->heightInc, wmPtr->minHeight, wmPtr->maxHeight);
    int x = wmPtr->x;
    int y = wmPtr->y;
    if (wmPtr->flags & WM_NEGATIVE_X) {
	x = FromFarEdge(wmPtr->vRootWidth, wmPtr->x, width);
    }
    if (wmPtr->flags & WM_NEGATIVE_Y) {
	y = FromFarEdge(wmPtr->vRootHeight, wmPtr->y, ZqSatAdd(height, wmPtr->menuHeight));
    }
    if (int gravity = GravityOfPosition(wmPtr->flags); gravity != wmPtr->gravity) {
	wmPtr->gravity = gravity;
	wmPtr->flags |= WM_UPDATE_SIZE_HINTS;
    }
    if ((width != win->changes.width || height != win->changes.height)
	    && !wmPtr->gridWin && !(wmPtr->sizeHintsFlags & (PMinSize | PMaxSize))) {
	wmPtr->flags |= WM_UPDATE_SIZE_HINTS;
    }
    if (wmPtr->flags & WM_UPDATE_SIZE_HINTS) {
	wmPtr->flags &= ~WM_UPDATE_SIZE_HINTS;
	PublishSizeHints(win, width, height);
    }
    if (win->flags & ZQ_BOTH_HALVES) {
	/* The container lives here: it takes the request as its own. */
	wmPtr->x = wmPtr->y = 0;
	wmPtr->flags &= ~(WM_NEGATIVE_X | WM_NEGATIVE_Y);
	if (Zq_Window *container = Zq_GetOtherWindow(win)) {
	    Zq_GeometryRequest(container, width, ZqSatAdd(height, wmPtr->menuHeight));
	}
	return;
    }
    unsigned long serial = NextRequest(win->display);
    height = ZqXStoredSize(ZqSatAdd(height, wmPtr->menuHeight));
    if (!ReconfigureWrapper(win, x, y, width, height)) {
	return;
    }
    if (!(wmPtr->flags & WM_ABOUT_TO_MAP)) {
	WaitForConfigureNotify(win, serial);
    }
}

void UpdateGeometryIdle(void *clientData)
{
    auto *win = static_cast<Zq_Window *>(clientData);
    ZqGeometryWorkDone(UpdateGeometryIdle, win);
    ZqPreserved keep(win);
    UpdateGeometryInfo(win);
}

} // namespace

void ZqWmScheduleUpdate(ZqWmInfo *wmPtr, bool sizeHints)
{
    if (sizeHints) {
	wmPtr->flags |= WM_UPDATE_SIZE_HINTS;
    }
    if (!(wmPtr->flags & (WM_UPDATE_PENDING | WM_NEVER_MAPPED))) {
	ZqGeometryWhenIdle(UpdateGeometryIdle, wmPtr->winPtr);
	wmPtr->flags |= WM_UPDATE_PENDING;
    }
}

/*
 * Cancels a scheduled update and runs it now. Waiting for the window
 * manager runs bindings: the caller checks afterwards whether the window
 * died.
 */
void ZqWmUpdateNow(Zq_Window *win)
{
    ZqPreserved keep(win);
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    if (wmPtr->flags & WM_UPDATE_PENDING) {
	ZqCancelGeometryIdle(UpdateGeometryIdle, win);
    }
    UpdateGeometryInfo(win);
}

/* ---------------------------------------------------------------- */
/* Waits                                                             */

namespace {

/*
 * What a wait looks for. The window is held by the waiter: the events let
 * through run bindings, which may destroy it (and free its window-manager
 * record), so the record is found again from the window at every event.
 */
struct WaitRestrict {
    Zq_Window *win;
    int type;
    XEvent *eventPtr;
    bool found;
    /* A reparenting of the wrapper ends the wait as well. */
    bool orReparent;
    /* A watched frame (None: none) that is unmapped or destroyed ends it too. */
    Window frame;
};

Zq_RestrictAction WaitRestrictProc(void *clientData, XEvent *eventPtr)
{
    auto *info = static_cast<WaitRestrict *>(clientData);
    ZqWmInfo *wmPtr = info->win->wmInfoPtr;
    if ((info->win->flags & ZQ_ALREADY_DEAD) || wmPtr == nullptr) {
	return ZQ_DEFER_EVENT; /* the wait is over: the event loop gets them */
    }
    if (info->frame != None && eventPtr->xany.window == info->frame
	    && eventPtr->xany.display == info->win->display
	    && (eventPtr->type == UnmapNotify || eventPtr->type == DestroyNotify)) {
	*info->eventPtr = *eventPtr;
	info->found = true;
	return ZQ_PROCESS_EVENT;
    }
    if (eventPtr->type == ReparentNotify) {
	if (info->orReparent && eventPtr->xreparent.window == WrapperId(wmPtr)
		&& eventPtr->xany.display == info->win->display) {
	    *info->eventPtr = *eventPtr;
	    info->found = true;
	}
	return ZQ_PROCESS_EVENT;
    }
    /* A virtual root named before the reparenting counts for it. */
    if (eventPtr->type == PropertyNotify
	    && ZqWmIsVirtualRootProperty(info->win, eventPtr->xproperty.atom)) {
	return ZQ_PROCESS_EVENT;
    }
    Window w = eventPtr->xany.window;
    if ((w != WrapperId(wmPtr) && w != wmPtr->reparent)
	    || eventPtr->xany.display != info->win->display) {
	return ZQ_DEFER_EVENT;
    }
    if (eventPtr->type == info->type) {
	*info->eventPtr = *eventPtr;
	info->found = true;
	return ZQ_PROCESS_EVENT;
    }
    if (eventPtr->type == ConfigureNotify || eventPtr->type == MapNotify
	    || eventPtr->type == UnmapNotify) {
	return ZQ_PROCESS_EVENT;
    }
    return ZQ_DEFER_EVENT;
}

/* The end of a wait that starts now. */
Tcl_Time WaitDeadline()
{
    Tcl_Time deadline;
    Tcl_GetTime(&deadline);
    deadline.sec += kWaitSeconds;
    return deadline;
}

/*
 * Waits until the deadline (2 seconds from now by default) for one event of
 * the type on the wrapper, or with orReparent for a reparenting of the
 * wrapper too, or for the unmapping or destruction of a watched frame
 * (frame not None); stops early when the window died. The caller holds the
 * window preserved.
 */
bool WaitForEvent(Zq_Window *win, int type, XEvent *eventPtr, Tcl_Time deadline = WaitDeadline(),
	bool orReparent = false, Window frame = None)
{
    WaitRestrict info{win, type, eventPtr, false, orReparent, frame};
    void *oldArg = nullptr;
    Zq_RestrictProc *oldProc = Zq_RestrictEvents(WaitRestrictProc, &info, &oldArg);
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    while (!info.found && !(win->flags & ZQ_ALREADY_DEAD) && win->wmInfoPtr == wmPtr) {
	if (ZqUnixDoOneXEvent(&deadline) == 0) {
	    break;
	}
    }
    Zq_RestrictEvents(oldProc, oldArg, &oldArg);
    return info.found;
}

/* The caller holds the window preserved (see ZqWmUpdateNow). */
void WaitForConfigureNotify(Zq_Window *win, unsigned long serial)
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    for (;;) {
	XEvent event;
	wmPtr->flags |= WM_SYNC_PENDING;
	bool found = WaitForEvent(win, ConfigureNotify, &event);
	if ((win->flags & ZQ_ALREADY_DEAD) || win->wmInfoPtr != wmPtr) {
	    return; /* a binding destroyed or forgot it: wmPtr is freed */
	}
	wmPtr->flags &= ~WM_SYNC_PENDING;
	if (!found) {
	    ZqWmTrace(win->dispPtr, "WaitForConfigureNotify giving up on %s", win->pathName);
	    break;
	}
	if (static_cast<long>(event.xany.serial - serial) >= 0) {
	    break;
	}
    }
    ZqWmMoveSettled(wmPtr);
    ZqWmTrace(win->dispPtr, "WaitForConfigureNotify finished with %s, serial %ld",
	    win->pathName, static_cast<long>(serial));
}

} // namespace

bool ZqWmWaitForMapNotify(Zq_Window *win, bool mapped)
{
    ZqPreserved keep(win);
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    while (((win->flags & ZQ_MAPPED) != 0) != mapped) {
	XEvent event;
	wmPtr->flags |= WM_SYNC_PENDING;
	bool found = WaitForEvent(win, mapped ? MapNotify : UnmapNotify, &event);
	if ((win->flags & ZQ_ALREADY_DEAD) || win->wmInfoPtr != wmPtr) {
	    return false; /* a binding destroyed or forgot it: wmPtr is freed */
	}
	wmPtr->flags &= ~WM_SYNC_PENDING;
	if (!found) {
	    ZqWmTrace(win->dispPtr, "WaitForMapNotify giving up on %s", win->pathName);
	    break;
	}
    }
    ZqWmMoveSettled(wmPtr);
    ZqWmTrace(win->dispPtr, "WaitForMapNotify finished with %s (winPtr %p, wmPtr %p)",
	    win->pathName, static_cast<void *>(win), static_cast<void *>(wmPtr));
    return true;
}

namespace {

/* What the window manager's WM_STATE on the wrapper says. */
enum class WmStateMark {
    Absent,
    Withdrawn,
    Managed
};

WmStateMark ReadWmState(Zq_Window *win)
{
    Atom wmState = Zq_InternAtom(win, "WM_STATE");
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    ZqXErrorScope guard(win->display);
    if (XGetWindowProperty(win->display, WrapperId(win->wmInfoPtr), wmState, 0, 1, False,
		AnyPropertyType, &type, &format, &count, &after, &data)
	    != Success) {
	return WmStateMark::Absent;
    }
    WmStateMark mark = WmStateMark::Managed;
    if (type == None) {
	mark = WmStateMark::Absent;
    } else if (format == 32 && count == 1 && *reinterpret_cast<long *>(data) == WithdrawnState) {
	mark = WmStateMark::Withdrawn;
    }
    if (data) XFree(data);
    return mark;
}

/*
 * The frame of a wrapper withdrawn while its manager had framed it without
 * marking it managed (no WM_STATE). A manager that marks windows marks this
 * one while it takes it, before it handles the withdrawal, and the server
 * reports the manager's requests in their order: so when the frame, shown
 * as the withdrawal began, is hidden or destroyed before any change of
 * WM_STATE is seen, the manager is one that never marks windows and has let
 * the wrapper go (it keeps it in the hidden frame). This client's event mask
 * on the frame is put back once the wait is over.
 */
struct FrameWatch {
    Display *display = nullptr;
    Window frame = None; /* None: nothing watched */
    long oldMask = 0;	 /* this client's events on the frame before the watch */
    bool hidden = false; /* its unmapping or destruction was seen */
    bool marked = false; /* WM_STATE was seen present or changed meanwhile */

    FrameWatch() = default;
    FrameWatch(const FrameWatch &) = delete;
    FrameWatch &operator=(const FrameWatch &) = delete;
    ~FrameWatch()
    {
	if (frame != None) {
	    ZqXErrorScope guard(display);
	    XSelectInput(display, frame, oldMask);
	}
    }
};

/*
 * Starts watching the frame of the wrapper, which is about to be withdrawn,
 * when it sits in a frame that is shown and carries no WM_STATE.
 */
void WatchFrame(Zq_Window *win, FrameWatch &watch)
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    if (wmPtr->reparent == None || ReadWmState(win) != WmStateMark::Absent) {
	return;
    }
    ZqWmUpdateFrame(wmPtr);
    Window frame = wmPtr->reparent;
    XWindowAttributes atts;
    ZqXErrorScope guard(win->display);
    if (frame == None || !XGetWindowAttributes(win->display, frame, &atts)
	    || atts.map_state == IsUnmapped) {
	return;
    }
    XSelectInput(win->display, frame, atts.your_event_mask | StructureNotifyMask);
    watch.display = win->display;
    watch.frame = frame;
    watch.oldMask = atts.your_event_mask;
}

/* Notes what an event the wait for the manager's release ended on says of the frame watched. */
void NoteWatchedEvent(Zq_Window *win, FrameWatch &watch, const XEvent &event)
{
    if (event.type == PropertyNotify && event.xproperty.atom == Zq_InternAtom(win, "WM_STATE")) {
	watch.marked = true;
    } else if (watch.frame != None && event.xany.window == watch.frame
	    && (event.type == UnmapNotify || event.type == DestroyNotify)) {
	watch.hidden = true;
    }
}

/*
 * Whether the window manager has reached what the wait asks: taken the
 * wrapper (WM_STATE says managed) or, with managed false, let it go
 * (WM_STATE says withdrawn, or is gone while the wrapper sits in no frame,
 * or in the frame watched, hidden unmarked). A manager that has framed the
 * wrapper but not yet written WM_STATE is still taking it: it writes
 * WM_STATE, then lets the unmapped wrapper go and erases its net state on
 * the way.
 */
bool WmStateReached(Zq_Window *win, bool managed, FrameWatch *watch)
{
    WmStateMark mark = ReadWmState(win);
    if (managed) {
	return mark == WmStateMark::Managed;
    }
    if (watch != nullptr && mark != WmStateMark::Absent) {
	watch->marked = true;
    }
    bool frameLetGo = watch != nullptr && watch->hidden && !watch->marked;
    return mark == WmStateMark::Withdrawn
	    || (mark == WmStateMark::Absent && (win->wmInfoPtr->reparent == None || frameLetGo));
}

/*
 * Waits, within the bound of one wait, until the window manager holds the
 * wrapper as managed or, with managed false, has let it go (see
 * WmStateReached; watch, when given, is the frame watched). Until it has let
 * the unmapped wrapper go it may still act on the window: what is written
 * for the next map (its net state) could be undone. Without a window
 * manager there is no WM_STATE and no frame: its release needs no wait, and
 * its taking must not be waited for.
 */
[[nodiscard]] bool WaitForWmState(Zq_Window *win, bool managed, FrameWatch *watch = nullptr)
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    Tcl_Time deadline = WaitDeadline();
    Window frame = watch != nullptr ? watch->frame : None;
    while (!WmStateReached(win, managed, watch)) {
	XEvent event;
	wmPtr->flags |= WM_SYNC_PENDING;
	bool found = WaitForEvent(win, PropertyNotify, &event, deadline, true, frame);
	if ((win->flags & ZQ_ALREADY_DEAD) || win->wmInfoPtr != wmPtr) {
	    return false; /* a binding destroyed or forgot it: wmPtr is freed */
	}
	wmPtr->flags &= ~WM_SYNC_PENDING;
	if (!found) {
	    ZqWmTrace(win->dispPtr, "WaitForWmState giving up on %s", win->pathName);
	    break;
	}
	if (watch != nullptr) {
	    NoteWatchedEvent(win, *watch, event);
	    if (watch->hidden && !watch->marked) {
		ZqWmTrace(win->dispPtr, "WaitForWmState: the frame of %s hidden unmarked",
			win->pathName);
	    }
	}
    }
    return true;
}

} // namespace

bool ZqWmWithdraw(Zq_Window *win)
{
    ZqPreserved keep(win);
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    FrameWatch watch;
    WatchFrame(win, watch);
    if (!XWithdrawWindow(win->display, WrapperId(wmPtr), win->screenNum)) {
	return false;
    }
    if (ZqWmWaitForMapNotify(win, false) && !(win->flags & ZQ_ALREADY_DEAD)
	    && win->wmInfoPtr == wmPtr) {
	/* The last act: the callers check the window themselves. */
	static_cast<void>(WaitForWmState(win, false, &watch));
    }
    return true;
}

bool ZqWmMapOnceAndWithdraw(Zq_Window *win)
{
    ZqPreserved keep(win);
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    if (wmPtr == nullptr) {
	return false; /* bindings run by its old manager's letting go forgot it */
    }
    auto alive = [win, wmPtr] {
	return !(win->flags & ZQ_ALREADY_DEAD) && win->wmInfoPtr == wmPtr;
    };
    ZqWmMapWindow(win);
    if (!alive()) {
	return false;
    }
    /* A manager that reparented the wrapper is there to take the map. */
    if (wmPtr->reparent != None && !WaitForWmState(win, true)) {
	return false;
    }
    ZqWmWithdraw(win);
    return alive();
}

/* ---------------------------------------------------------------- */
/* Map and unmap                                                     */

namespace {

/* Everything the first map publishes, before the window is shown. */
void PublishFirstMap(Zq_Window *win)
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    wmPtr->flags &= ~WM_NEVER_MAPPED;
    ZqWmCreateWrapper(win);
    ZqWmSetClass(win);
    ZqWmPublishTitle(win);
    ZqWmPublishIcon(win);
    if (wmPtr->alphaPending) {
	ZqWmPublishOpacity(win);
    }
    if (Zq_Window *container = wmPtr->containerPtr) {
	if (!(container->flags & ZQ_MAPPED)) {
	    wmPtr->withdrawn = true;
	    wmPtr->hints.initial_state = WithdrawnState;
	}
	ZqWmSetTransientFor(win);
    }
    wmPtr->flags |= WM_UPDATE_SIZE_HINTS;
    ZqWmPublishHints(win);
    ZqWmPublishProtocols(win);
    ZqWmPublishCommand(win);
    ZqWmPublishClientMachine(win);
}

} // namespace

/* Maps the wrapper and waits for it; bindings run meanwhile may destroy win. */
extern "C" void ZqWmMapWindow(Zq_Window *win)
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    if (wmPtr == nullptr) {
	return;
    }
    ZqPreserved keep(win);
    if (wmPtr->flags & WM_NEVER_MAPPED) {
	PublishFirstMap(win);
    }
    if (wmPtr->hints.initial_state == WithdrawnState) {
	return;
    }
    if (wmPtr->iconFor) {
	ZqWmUpdateNow(win);
	return;
    }
    wmPtr->flags |= WM_ABOUT_TO_MAP;
    ZqWmUpdateNow(win);
    if ((win->flags & ZQ_ALREADY_DEAD) || win->wmInfoPtr != wmPtr) {
	return;
    }
    wmPtr->flags &= ~WM_ABOUT_TO_MAP;
    PublishNetState(win);
    XMapWindow(win->display, WrapperId(wmPtr));
    if (wmPtr->hints.initial_state == NormalState) {
	ZqWmWaitForMapNotify(win, true);
    }
}

extern "C" void ZqWmUnmapWindow(Zq_Window *win)
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    if (wmPtr == nullptr || wmPtr->wrapperPtr == nullptr) {
	return;
    }
    XUnmapWindow(win->display, WrapperId(wmPtr));
    ZqWmWaitForMapNotify(win, false);
}

extern "C" void ZqWmSetClass(Zq_Window *win)
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    if (wmPtr == nullptr || (wmPtr->flags & WM_NEVER_MAPPED) || win->classUid == nullptr
	    || wmPtr->wrapperPtr == nullptr) {
	return;
    }
    SystemText name(win->nameUid ? win->nameUid : "");
    SystemText cls(win->classUid);
    XClassHint hint;
    hint.res_name = name.get();
    hint.res_class = cls.get();
    XSetClassHint(win->display, WrapperId(wmPtr), &hint);
}

/* ---------------------------------------------------------------- */
/* Container watch                                                   */

namespace {

void ContainerWatchProc(void *clientData, XEvent *eventPtr)
{
    auto *win = static_cast<Zq_Window *>(clientData);
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    if (wmPtr == nullptr || wmPtr->containerPtr == nullptr) {
	return;
    }
    if (eventPtr->type == UnmapNotify) {
	wmPtr->hints.initial_state = WithdrawnState;
	wmPtr->withdrawn = true;
	if (!(wmPtr->flags & WM_NEVER_MAPPED)) {
	    ZqWmWithdraw(win);
	}
    } else if (eventPtr->type == MapNotify && !(wmPtr->flags & WM_WITHDRAWN)) {
	ZqpWmSetState(win, NormalState);
    }
}

} // namespace

void ZqWmAddContainerWatch(Zq_Window *win, Zq_Window *container)
{
    Zq_CreateEventHandler(container, StructureNotifyMask, ContainerWatchProc, win);
}

void ZqWmRemoveContainerWatch(Zq_Window *win, Zq_Window *container)
{
    Zq_DeleteEventHandler(container, StructureNotifyMask, ContainerWatchProc, win);
}

/* ---------------------------------------------------------------- */
/* Dead windows and clean-up                                         */

namespace {

void FreeProtocolProc(void *ptr)
{
    Tcl_Free(ptr);
}

void ReleaseHandlers(ZqWmInfo *wmPtr)
{
    while (ZqWmProtocolHandler *p = wmPtr->protPtr) {
	wmPtr->protPtr = p->nextPtr;
	ZqWmFreeProtocolHandler(p);
    }
}

void UnlinkRecord(ZqWmInfo *wmPtr)
{
    ZqDisplay *dispPtr = wmPtr->winPtr->dispPtr;
    for (ZqWmInfo **link = &dispPtr->wmRecords; *link; link = &(*link)->nextPtr) {
	if (*link == wmPtr) {
	    *link = wmPtr->nextPtr;
	    return;
	}
    }
}

void FreeTexts(ZqWmInfo *wmPtr)
{
    Tcl_Free(wmPtr->title);
    Tcl_Free(wmPtr->iconName);
    Tcl_Free(wmPtr->iconDataPtr);
    Tcl_Free(wmPtr->leaderName);
    Tcl_Free(wmPtr->cmdArgv);
    Tcl_Free(wmPtr->clientMachine);
    for (Tcl_Obj **photos : {&wmPtr->iconPhotos, &wmPtr->defaultIconPhotos}) {
	if (*photos != nullptr) {
	    Tcl_DecrRefCount(*photos);
	    *photos = nullptr;
	}
    }
    wmPtr->title = wmPtr->iconName = wmPtr->leaderName = wmPtr->clientMachine = nullptr;
    wmPtr->iconDataPtr = nullptr;
    wmPtr->cmdArgv = nullptr;
}

/* Steps 10 and 11: the transient relations of a dying top-level. */
void DropTransientLinks(Zq_Window *win)
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    for (ZqWmInfo *w = win->dispPtr->wmRecords; w; w = w->nextPtr) {
	if (w->containerPtr != win) {
	    continue;
	}
	wmPtr->numTransients--;
	ZqWmRemoveContainerWatch(w->winPtr, win);
	w->containerPtr = nullptr;
	if (!(w->flags & WM_NEVER_MAPPED) && w->wrapperPtr) {
	    XDeleteProperty(win->display, w->wrapperPtr->window,
		    Zq_InternAtom(win, "WM_TRANSIENT_FOR"));
	}
    }
    if (Zq_Window *container = wmPtr->containerPtr) {
	if (container->wmInfoPtr) {
	    container->wmInfoPtr->numTransients--;
	}
	ZqWmRemoveContainerWatch(win, container);
	wmPtr->containerPtr = nullptr;
    }
}

/*
 * The last step of letting a top-level window's record go: its menubar,
 * whose <Destroy> bindings may run anything, goes before the wrapper that
 * holds its X window. The wrapper has no path, no bindings and no record
 * any more: nothing but this function reaches it, and its destruction runs
 * no script.
 */
void DestroyMenubarAndWrapper(Zq_Window *menubar, Zq_Window *wrapper)
{
    ZqPreserved keepWrapper(wrapper);
    if (menubar) {
	Zq_DestroyWindow(menubar);
    }
    if (wrapper) {
	Zq_DestroyWindow(wrapper);
    }
}

} // namespace

void ZqWmFreeProtocolHandler(ZqWmProtocolHandler *p)
{
    Tcl_EventuallyFree(p, FreeProtocolProc);
}

extern "C" void ZqWmDeadWindow(Zq_Window *win)
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    if (wmPtr == nullptr) {
	return;
    }
    UnlinkRecord(wmPtr);
    if (wmPtr->hints.flags & IconPixmapHint) {
	Zq_FreeBitmap(win->display, wmPtr->hints.icon_pixmap);
    }
    if (wmPtr->hints.flags & IconMaskHint) {
	Zq_FreeBitmap(win->display, wmPtr->hints.icon_mask);
    }
    if (Zq_Window *icon = wmPtr->icon; icon && icon->wmInfoPtr) {
	icon->wmInfoPtr->iconFor = nullptr;
	icon->wmInfoPtr->withdrawn = true;
    }
    if (Zq_Window *other = wmPtr->iconFor; other && other->wmInfoPtr) {
	other->wmInfoPtr->icon = nullptr;
	other->wmInfoPtr->hints.flags &= ~IconWindowHint;
	ZqWmPublishHints(other);
    }
    Zq_Window *menubar = ZqWmTakeMenubar(wmPtr);
    Zq_Window *wrapper = wmPtr->wrapperPtr;
    if (wrapper) {
	if (win->window != None) {
	    /* Another client may have destroyed the wrapper and this window in it. */
	    ZqXErrorScope guard(win->display);
	    XUnmapWindow(win->display, win->window);
	    XReparentWindow(win->display, win->window,
		    RootWindow(win->display, win->screenNum), 0, 0);
	}
	wmPtr->wrapperPtr = nullptr;
	wrapper->wmInfoPtr = nullptr;
	Zq_DeleteEventHandler(wrapper, StructureNotifyMask | PropertyChangeMask,
		ZqWmTopLevelEventProc, wmPtr);
    }
    ReleaseHandlers(wmPtr);
    if (wmPtr->flags & WM_UPDATE_PENDING) {
	ZqCancelGeometryIdle(UpdateGeometryIdle, win);
    }
    DropTransientLinks(win);
    FreeTexts(wmPtr);
    Tcl_Free(wmPtr);
    win->wmInfoPtr = nullptr;
    DestroyMenubarAndWrapper(menubar, wrapper);
}

extern "C" void ZqWmCleanup(ZqDisplay *dispPtr)
{
    while (ZqWmInfo *wmPtr = dispPtr->wmRecords) {
	dispPtr->wmRecords = wmPtr->nextPtr;
	FreeTexts(wmPtr);
	Zq_Window *menubar = ZqWmTakeMenubar(wmPtr);
	Zq_Window *wrapper = wmPtr->wrapperPtr;
	if (wrapper) {
	    wmPtr->wrapperPtr = nullptr;
	    wrapper->wmInfoPtr = nullptr;
	}
	if (wmPtr->flags & WM_UPDATE_PENDING) {
	    ZqCancelGeometryIdle(UpdateGeometryIdle, wmPtr->winPtr);
	}
	ReleaseHandlers(wmPtr);
	Tcl_Free(wmPtr);
	DestroyMenubarAndWrapper(menubar, wrapper);
    }
    Tcl_Free(dispPtr->defaultIcon);
    dispPtr->defaultIcon = nullptr;
    dispPtr->defaultIconSize = 0;
}
