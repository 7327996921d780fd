/*
 * systray.cc --
 *
 *	System-tray icons by the freedesktop system-tray protocol: the command
 *	"::zq::systray::_systray pathName ?option value ...?" and the command
 *	of each icon it makes (configure, cget, balloon, cancel, bbox, docked,
 *	orientation).
 *
 *	An icon is an icon window (a top-level that is never shown; scripts
 *	bind to it), a drawing window (a top-level child made when the icon
 *	docks, whose window-manager wrapper the tray manager embeds) and the
 *	tray manager, the owner of the selection _NET_SYSTEM_TRAY_S<screen>.
 *
 *	Sections: the record and its options; protocol messages; the drawing
 *	window and docking; image size and drawing; event handlers; balloons,
 *	orientation and bbox; the commands.
 */

#include "platform_services.h"
#include "systray.h"
#include "zqIntDecls.h"
#include "../core/errors.h"
#include "../core/focus.h"
#include "../core/preserve.h"
#include "../core/record_command.h"
#include "../core/script_guard.h"
#include "../resources/image.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

/* ---- The record and its options --------------------------------------------- */

/* Bits of ZqTrayIcon.flags. */
constexpr int kRedrawPending = 1;
constexpr int kArgbWindow = 2;
constexpr int kClearPending = 4;

/* Change-mask bits of the option table, and the force bit of configure. */
constexpr int kMaskImage = 1;
constexpr int kMaskRedraw = 2;
constexpr int kMaskDock = 4;
constexpr int kMaskClass = 8;
constexpr int kForceSet = 16;

/* Opcodes of _NET_SYSTEM_TRAY_OPCODE. */
constexpr long kRequestDock = 0;
constexpr long kBeginMessage = 1;
constexpr long kCancelMessage = 2;

/* Bytes of balloon text carried by one _NET_SYSTEM_TRAY_MESSAGE_DATA. */
constexpr int kMessageChunk = 20;

struct ZqTrayIcon {
    Zq_Window *iconWindow;
    Zq_Window *drawingWindow;
    Window wrapperId;
    Window dockedManager;
    Window manager;
    Zq_OptionTable *optionTable;
    Tcl_Interp *interp;
    Tcl_Command command;
    Zq_Image image;
    Zq_Image drawImage;
    Zq_PhotoHandle photo;
    Pixmap pixmap;
    GC gc;
    XImage *ximage;
    Visual *visual;
    Colormap colormap;
    Atom atomManager;
    Atom atomTraySelection;
    Atom atomXembedInfo;
    Atom atomMessageData;
    Atom atomOpcode;
    Atom atomOrientation;
    Atom atomVisual;
    int flags;
    unsigned changes; /* counts configurations and dropped pixels: a drawing that ran a script checks it */
    int32_t messageCounter;
    char shape;
    int x, y, width, height;
    int imageWidth, imageHeight;
    int requestedWidth, requestedHeight;
    char visible;
    char docked;
    char gone; /* the icon window died: the record lives on only while held */
    char *imageOption;
    char *classOption;
};

#define ICON_FIELD(f) offsetof(ZqTrayIcon, f)

const Zq_OptionSpec trayOptionSpecs[] = {
	{ZQ_OPTION_STRING, "-image", "image", "Image", nullptr, -1, ICON_FIELD(imageOption),
		ZQ_OPTION_NULL_OK, nullptr, kMaskImage | kMaskRedraw},
	{ZQ_OPTION_STRING, "-class", "class", "Class", "TrayIcon", -1, ICON_FIELD(classOption),
		0, nullptr, kMaskClass},
	{ZQ_OPTION_BOOLEAN, "-docked", "docked", "Docked", "1", -1, ICON_FIELD(docked),
		0x40, nullptr, kMaskRedraw | kMaskDock},
	{ZQ_OPTION_BOOLEAN, "-shape", "shape", "Shape", "0", -1, ICON_FIELD(shape),
		0x40, nullptr, kMaskImage | kMaskRedraw},
	{ZQ_OPTION_BOOLEAN, "-visible", "visible", "Visible", "1", -1, ICON_FIELD(visible),
		0x40, nullptr, kMaskRedraw | kMaskDock},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, -1, -1, 0, nullptr, 0},
};

bool ZqpTrayIconUpdate(ZqTrayIcon *icon, int mask);
void ZqpTrayIconImageChanged(void *clientData, int x, int y, int width, int height,
	int imageWidth, int imageHeight);
void ZqpTrayIconEvent(void *clientData, XEvent *eventPtr);
void ZqpTrayIconWrapperEvent(void *clientData, XEvent *eventPtr);
void ZqpTrayIconDisplay(void *clientData);

Display *IconDisplay(const ZqTrayIcon *icon)
{
    return Zq_Display(icon->iconWindow);
}

/* Reads a 32-bit property of one item from a foreign window; false if none. */
bool ReadOneItem(Display *display, Window window, Atom property, Atom type, long *valuePtr)
{
    ZqXErrorScope guard(display);
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    int status = XGetWindowProperty(display, window, property, 0, 1, False, type,
	    &actualType, &format, &count, &after, &data);
    bool found = status == Success && data != nullptr && format == 32 && count == 1;
    if (found) {
	*valuePtr = reinterpret_cast<long *>(data)[0];
    }
    if (data) {
	XFree(data);
    }
    return found;
}

/* ---- Protocol messages ------------------------------------------------------ */

/* Sends one tray message to a manager; a vanished manager is not an error. */
void SendTrayMessage(ZqTrayIcon *icon, Window destination, XClientMessageEvent &message)
{
    message.type = ClientMessage;
    message.display = IconDisplay(icon);
    XSendEvent(IconDisplay(icon), destination, True,
	    StructureNotifyMask | SubstructureNotifyMask, reinterpret_cast<XEvent *>(&message));
}

XClientMessageEvent OpcodeMessage(ZqTrayIcon *icon, long opcode, long a, long b, long c)
{
    XClientMessageEvent message{};
    message.window = icon->wrapperId;
    message.message_type = icon->atomOpcode;
    message.format = 32;
    message.data.l[0] = CurrentTime;
    message.data.l[1] = opcode;
    message.data.l[2] = a;
    message.data.l[3] = b;
    message.data.l[4] = c;
    return message;
}

void SendDockRequest(ZqTrayIcon *icon)
{
    ZqXErrorScope guard(IconDisplay(icon));
    XClientMessageEvent message = OpcodeMessage(icon, kRequestDock,
	    static_cast<long>(icon->wrapperId), 0, 0);
    message.window = icon->manager;
    SendTrayMessage(icon, icon->manager, message);
    XFlush(IconDisplay(icon));
}

/* _XEMBED_INFO on the wrapper: version 0 and the mapped flag from -visible. */
void WriteXembedInfo(ZqTrayIcon *icon)
{
    if (icon->wrapperId == None) {
	return;
    }
    long info[2] = {0, icon->visible ? 1 : 0};
    ZqXErrorScope guard(IconDisplay(icon));
    XChangeProperty(IconDisplay(icon), icon->wrapperId, icon->atomXembedInfo,
	    icon->atomXembedInfo, 32, PropModeReplace,
	    reinterpret_cast<unsigned char *>(info), 2);
    XFlush(IconDisplay(icon));
}

void SendIconEvent(ZqTrayIcon *icon, const char *name)
{
    Zq_SendVirtualEvent(icon->iconWindow, name, nullptr);
}

/*
 * Gives the icon's window (the icon window or a drawing window) its class.
 * The first window of a class may source the class's library file, whose
 * scripts can destroy this window, the icon or the whole application:
 * returns whether the window survived; icon->gone tells about the icon.
 */
bool SetClassSurvives(ZqTrayIcon *icon, Zq_Window *win, const char *className)
{
    ZqScriptGuard guard(icon->interp, win, icon);
    guard.SetClass(className);
    return guard.WindowAlive();
}

/* Takes the size of -image as if the whole image had changed. */
void ApplyImageSize(ZqTrayIcon *icon)
{
    if (icon->image) {
	int width = 0, height = 0;
	Zq_SizeOfImage(icon->image, &width, &height);
	ZqpTrayIconImageChanged(icon, 0, 0, width, height, width, height);
    }
}

/* ---- The drawing window and docking ----------------------------------------- */

/*
 * The ARGB visual the manager offers in _NET_SYSTEM_TRAY_VISUAL, kept in
 * the record with a colormap for it; null when the manager offers none or
 * one that is not 32-bit 8-8-8-8.
 */
void ChooseVisual(ZqTrayIcon *icon)
{
    if (icon->colormap != None) {
	Zq_FreeColormap(IconDisplay(icon), icon->colormap);
	icon->colormap = None;
    }
    icon->visual = nullptr;
    long id = 0;
    if (!ReadOneItem(IconDisplay(icon), icon->manager, icon->atomVisual, XA_VISUALID, &id)) {
	return;
    }
    char text[32];
    std::snprintf(text, sizeof(text), "%lu", static_cast<unsigned long>(id) & 0xFFFFFFFFUL);
    int depth = 0;
    Colormap colormap = None;
    Visual *visual = Zq_GetVisual(nullptr, icon->iconWindow, text, &depth, &colormap);
    if (visual == nullptr) {
	return;
    }
    if (depth == 32 && visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00
	    && visual->blue_mask == 0xFF) {
	icon->visual = visual;
	icon->colormap = colormap;
    } else if (colormap != None) {
	Zq_FreeColormap(IconDisplay(icon), colormap);
    }
}

/* The background of the drawing window: transparent, or its parent's. */
void SetDrawingBackground(ZqTrayIcon *icon, Zq_Window *win)
{
    if (icon->visual) {
	Zq_SetWindowBackground(icon->drawingWindow, 0);
    } else {
	Zq_SetWindowBackgroundPixmap(win, ParentRelative);
    }
}

/*
 * Makes the drawing window, withdrawn, with an override-redirect wrapper
 * for the manager to embed. A window that cannot be made goes to the
 * background-error handler and leaves the icon without a drawing window.
 * Returns false only when the scripts its class loaded or its bindings
 * destroyed the new window (and perhaps the icon): the icon then has no
 * drawing window.
 */
bool CreateDrawingWindow(ZqTrayIcon *icon)
{
    Tcl_Interp *interp = icon->interp;
    Tcl_InterpState state = Tcl_SaveInterpState(interp, TCL_OK);
    Zq_Window *win = Zq_CreateWindow(interp, icon->iconWindow, Zq_Name(icon->iconWindow), "");
    if (win == nullptr) {
	ZqBackgroundError(interp, TCL_ERROR);
	Tcl_RestoreInterpState(interp, state);
	return true;
    }
    Tcl_RestoreInterpState(interp, state);
    /* The window is the icon's only once it survived its class: until
     * then the icon's destruction must not reach for it. */
    if (!SetClassSurvives(icon, win, icon->classOption)) {
	return false;
    }
    icon->drawingWindow = win;
    Zq_CreateEventHandler(win, ButtonPressMask | ButtonReleaseMask | EnterWindowMask | LeaveWindowMask | PointerMotionMask | ExposureMask | StructureNotifyMask,
	    ZqpTrayIconEvent, icon);
    if (icon->visual) {
	Zq_SetWindowVisual(win, icon->visual, 32, icon->colormap);
	icon->flags |= kArgbWindow;
    } else {
	icon->flags &= ~kArgbWindow;
    }
    SetDrawingBackground(icon, win);
    /* Making it exist and mapping it run its bindings, which may destroy it (and the icon). */
    ZqPreserved keepWin(win);
    Zq_MakeWindowExist(win);
    if (win->flags & ZQ_ALREADY_DEAD) {
	return false;
    }
    ZqpWmSetState(win, WithdrawnState);
    Zq_Window *wrapper = ZqpGetWrapperWindow(win);
    if (wrapper == nullptr) {
	Zq_MapWindow(win);
	if (win->flags & ZQ_ALREADY_DEAD) {
	    return false;
	}
	wrapper = ZqpGetWrapperWindow(win);
    }
    if (wrapper) {
	XSetWindowAttributes atts{};
	atts.override_redirect = True;
	Zq_ChangeWindowAttributes(wrapper, CWOverrideRedirect, &atts);
	Zq_CreateEventHandler(wrapper, StructureNotifyMask, ZqpTrayIconWrapperEvent, icon);
	SetDrawingBackground(icon, wrapper);
	icon->wrapperId = Zq_WindowId(wrapper);
    }
    ApplyImageSize(icon);
    return true;
}

void DestroyDrawingWindow(ZqTrayIcon *icon)
{
    if (icon->drawingWindow) {
	Zq_DestroyWindow(icon->drawingWindow);
    }
}

/*
 * Docks to the current manager. False when scripts destroyed the icon
 * (a binding to the old drawing window's <Destroy>) or the new drawing
 * window (see CreateDrawingWindow).
 */
bool Dock(ZqTrayIcon *icon)
{
    ChooseVisual(icon);
    bool wantArgb = icon->visual != nullptr;
    if (icon->drawingWindow && ((icon->flags & kArgbWindow) != 0) != wantArgb) {
	DestroyDrawingWindow(icon);
	if (icon->gone) {
	    return false;
	}
    }
    if (icon->drawingWindow == nullptr && !CreateDrawingWindow(icon)) {
	return false;
    }
    if (icon->drawingWindow) {
	icon->dockedManager = icon->manager;
	SendIconEvent(icon, "IconCreate");
	WriteXembedInfo(icon);
	SendDockRequest(icon);
    }
    return true;
}

/*
 * Docks or undocks as -docked and the manager say. False when docking lost
 * the drawing window to its class's scripts; the caller checks whether the
 * icon itself survived.
 */
bool UpdateDockState(ZqTrayIcon *icon)
{
    if (icon->dockedManager == None) {
	if (icon->manager != None && icon->docked) {
	    return Dock(icon);
	} else if (icon->drawingWindow) {
	    WriteXembedInfo(icon);
	}
    } else if (icon->docked) {
	WriteXembedInfo(icon);
    } else {
	DestroyDrawingWindow(icon);
	icon->wrapperId = None;
	icon->dockedManager = None;
    }
    return true;
}

void EventuallyRedraw(ZqTrayIcon *icon)
{
    if (!(icon->flags & kRedrawPending)) {
	icon->flags |= kRedrawPending;
	Tcl_DoWhenIdle(ZqpTrayIconDisplay, icon);
    }
}

void CancelRedraw(ZqTrayIcon *icon)
{
    if (icon->flags & kRedrawPending) {
	Tcl_CancelIdleCall(ZqpTrayIconDisplay, icon);
    }
    icon->flags &= ~kRedrawPending;
}

/*
 * Acts on the changes named by the mask bits (image, redraw, dock, class).
 * Setting a class may load scripts, and destroying the drawing window runs
 * its <Destroy> bindings: returns false, having stopped there, when such
 * scripts destroyed the icon or the drawing window being made. The caller
 * holds the icon.
 */
bool ZqpTrayIconUpdate(ZqTrayIcon *icon, int mask)
{
    icon->changes++;
    if ((mask & kMaskClass) && icon->drawingWindow
	    && !SetClassSurvives(icon, icon->drawingWindow, icon->classOption)) {
	return false;
    }
    if ((mask & kMaskDock) && (!UpdateDockState(icon) || icon->gone)) {
	return false;
    }
    if (mask & kMaskImage) {
	ApplyImageSize(icon);
    }
    if ((mask & kMaskRedraw) && icon->dockedManager != None && icon->drawingWindow) {
	EventuallyRedraw(icon);
    }
    return true;
}

/* ---- Image size and drawing ------------------------------------------------- */

void DropPixels(ZqTrayIcon *icon)
{
    icon->changes++;
    if (icon->ximage) {
	XDestroyImage(icon->ximage);
	icon->ximage = nullptr;
    }
    if (icon->pixmap != None) {
	XFreePixmap(IconDisplay(icon), icon->pixmap);
	icon->pixmap = None;
    }
}

/*
 * The change procedure of -image (and the step that applies its size):
 * keeps the image size, asks for it as the drawing window's size and
 * schedules a redraw while docked.
 */
void ZqpTrayIconImageChanged(void *clientData, int x, int y, int width, int height,
	int imageWidth, int imageHeight)
{
    auto *icon = static_cast<ZqTrayIcon *>(clientData);
    if (imageWidth != icon->imageWidth || imageHeight != icon->imageHeight) {
	DropPixels(icon);
	if (imageWidth < icon->imageWidth || imageHeight < icon->imageHeight) {
	    icon->flags |= kClearPending;
	}
	icon->imageWidth = imageWidth;
	icon->imageHeight = imageHeight;
    }
    if (x == 0 && y == 0 && width == imageWidth && height == imageHeight) {
	icon->photo = nullptr;
    }
    Zq_Window *win = icon->drawingWindow;
    if (win == nullptr) {
	icon->requestedWidth = icon->requestedHeight = 0;
	return;
    }
    /* The drawing window's <Configure> bindings run at once: they may destroy it or the icon. */
    ZqPreserved keepIcon(icon), keepWin(win);
    auto gone = [&] { return icon->drawingWindow != win || (win->flags & ZQ_ALREADY_DEAD); };
    if (imageWidth != icon->requestedWidth || imageHeight != icon->requestedHeight) {
	Zq_SetMinimumRequestSize(win, imageWidth, imageHeight);
	if (gone()) {
	    return;
	}
	Zq_GeometryRequest(win, imageWidth, imageHeight);
	if (gone()) {
	    return;
	}
	Zq_SetGrid(win, 1, 1, imageWidth, imageHeight);
	icon->requestedWidth = imageWidth;
	icon->requestedHeight = imageHeight;
    }
    if (icon->dockedManager != None) {
	EventuallyRedraw(icon);
    }
}

void IgnoreImageChange(void *, int, int, int, int, int, int) {}

/* The part of the image shown in the window, centred both ways. */
struct CenteredArea {
    int srcX, srcY, dstX, dstY, width, height;
};

CenteredArea CenterImage(const ZqTrayIcon *icon)
{
    CenteredArea a{};
    auto center = [](int window, int image, int &src, int &dst) {
	if (window < image) {
	    src = (image - window) / 2;
	    dst = 0;
	} else {
	    src = 0;
	    dst = (window - image) / 2;
	}
    };
    center(icon->width, icon->imageWidth, a.srcX, a.dstX);
    center(icon->height, icon->imageHeight, a.srcY, a.dstY);
    a.width = std::min(icon->width, icon->imageWidth);
    a.height = std::min(icon->height, icon->imageHeight);
    return a;
}

/*
 * Gets the instance an image that is no photo is drawn from. The image
 * type's procedures may run scripts: false when they destroyed the icon or
 * its drawing window, or drew meanwhile (the caller holds the icon).
 */
bool GetDrawImage(ZqTrayIcon *icon, Zq_Window *win)
{
    ZqPreserved keepWin(win);
    Tcl_InterpState state = Tcl_SaveInterpState(icon->interp, TCL_OK);
    Zq_Image image = Zq_GetImage(icon->interp, win, icon->imageOption, IgnoreImageChange,
	    nullptr);
    Tcl_RestoreInterpState(icon->interp, state);
    if (icon->gone || icon->drawingWindow != win || (win->flags & ZQ_ALREADY_DEAD)
	    || icon->drawImage != nullptr) {
	if (image) {
	    ZqFreeImageLater(image);
	}
	return false;
    }
    icon->drawImage = image;
    return true;
}

/* Gets what ARGB drawing needs: pixmap, photo or draw image, XImage, GC. */
bool PrepareArgb(ZqTrayIcon *icon)
{
    Zq_Window *win = icon->drawingWindow;
    Display *display = Zq_Display(win);
    if (icon->imageWidth <= 0 || icon->imageHeight <= 0) {
	return false;
    }
    if (icon->pixmap == None) {
	icon->pixmap = XCreatePixmap(display, Zq_WindowId(win),
		static_cast<unsigned>(icon->imageWidth), static_cast<unsigned>(icon->imageHeight), 32);
    }
    if (icon->photo == nullptr && icon->imageOption) {
	icon->photo = Zq_FindPhoto(icon->interp, icon->imageOption);
    }
    if (icon->photo == nullptr && icon->drawImage == nullptr && icon->imageOption
	    && !GetDrawImage(icon, win)) {
	return false;
    }
    if (icon->photo && icon->ximage == nullptr) {
	icon->ximage = XGetImage(display, icon->pixmap, 0, 0,
		static_cast<unsigned>(icon->imageWidth), static_cast<unsigned>(icon->imageHeight),
		AllPlanes, ZPixmap);
    }
    if (icon->gc == nullptr) {
	XGCValues values{};
	values.function = GXcopy;
	values.plane_mask = AllPlanes;
	values.foreground = 0;
	values.background = 0;
	icon->gc = Zq_GetGC(win, GCFunction | GCPlaneMask | GCForeground | GCBackground, &values);
    }
    return true;
}

/* Copies the photo's pixels into the pixmap as 0xAARRGGBB. */
void PutPhotoPixels(ZqTrayIcon *icon)
{
    Zq_PhotoImageBlock block{};
    Zq_PhotoGetImage(icon->photo, &block);
    if (icon->ximage == nullptr || block.pixelPtr == nullptr) {
	return;
    }
    int width = std::min(block.width, icon->imageWidth);
    int height = std::min(block.height, icon->imageHeight);
    for (int y = 0; y < height; y++) {
	const unsigned char *row = block.pixelPtr + static_cast<ptrdiff_t>(y) * block.pitch;
	for (int x = 0; x < width; x++) {
	    const unsigned char *p = row + static_cast<ptrdiff_t>(x) * block.pixelSize;
	    unsigned long alpha = block.offset[3] != 0 ? p[block.offset[3]] : 0;
	    unsigned long pixel = (alpha << 24) | (static_cast<unsigned long>(p[block.offset[0]]) << 16)
		    | (static_cast<unsigned long>(p[block.offset[1]]) << 8) | p[block.offset[2]];
	    XPutPixel(icon->ximage, x, y, pixel);
	}
    }
    XPutImage(IconDisplay(icon), icon->pixmap, icon->gc, icon->ximage, 0, 0, 0, 0,
	    static_cast<unsigned>(icon->imageWidth), static_cast<unsigned>(icon->imageHeight));
}

/*
 * Draws an area of an image of the icon; false when its type's display ran
 * a script that destroyed the icon or its drawing window, or configured the
 * icon or its image (the pixmap and the area may be gone; the change asked
 * for a redraw). The caller holds the icon.
 */
bool DrawIconImage(ZqTrayIcon *icon, Zq_Image image, const CenteredArea &area, Drawable d)
{
    Zq_Window *win = icon->drawingWindow;
    unsigned changes = icon->changes;
    ZqScriptGuard guard(icon->interp, win);
    guard.KeepResult();
    guard.RedrawImage(image, area.srcX, area.srcY, area.width, area.height, d, area.dstX,
	    area.dstY);
    return guard.Alive() && !icon->gone && icon->drawingWindow == win
	    && icon->changes == changes;
}

/* Draws into the icon's pixmap and shows it; false as DrawIconImage. */
bool DrawArgb(ZqTrayIcon *icon, const CenteredArea &area)
{
    if (!PrepareArgb(icon)) {
	return false;
    }
    Display *display = IconDisplay(icon);
    Window window = Zq_WindowId(icon->drawingWindow);
    if (icon->flags & kClearPending) {
	XClearWindow(display, window);
	icon->flags &= ~kClearPending;
    }
    if (icon->photo) {
	PutPhotoPixels(icon);
    } else {
	XFillRectangle(display, icon->pixmap, icon->gc, 0, 0,
		static_cast<unsigned>(icon->imageWidth), static_cast<unsigned>(icon->imageHeight));
	CenteredArea whole{0, 0, 0, 0, icon->imageWidth, icon->imageHeight};
	if (icon->drawImage && !DrawIconImage(icon, icon->drawImage, whole, icon->pixmap)) {
	    return false;
	}
    }
    if (area.width > 0 && area.height > 0) {
	XCopyArea(display, icon->pixmap, window, icon->gc, area.srcX, area.srcY,
		static_cast<unsigned>(area.width), static_cast<unsigned>(area.height),
		area.dstX, area.dstY);
    }
    return true;
}

/* Draws straight onto the drawing window; false as DrawIconImage. */
bool DrawPlain(ZqTrayIcon *icon, const CenteredArea &area)
{
    Window window = Zq_WindowId(icon->drawingWindow);
    XClearWindow(IconDisplay(icon), window);
    if (icon->image && icon->visible && area.width > 0 && area.height > 0) {
	return DrawIconImage(icon, icon->image, area, window);
    }
    return true;
}

/* Idle redraw of the drawing window. */
void ZqpTrayIconDisplay(void *clientData)
{
    auto *icon = static_cast<ZqTrayIcon *>(clientData);
    CenteredArea area = CenterImage(icon);
    icon->flags &= ~kRedrawPending;
    if (icon->drawingWindow == nullptr || !icon->docked
	    || Zq_WindowId(icon->drawingWindow) == None) {
	return;
    }
    /* For the scripts getting and drawing the image may run. */
    ZqPreserved keep(icon);
    unsigned changes = icon->changes;
    bool drawn = (icon->flags & kArgbWindow) ? DrawArgb(icon, area) : DrawPlain(icon, area);
    if (drawn) {
	XFlush(IconDisplay(icon));
    } else if (icon->changes != changes && !icon->gone && icon->drawingWindow) {
	/* Configured meanwhile: drawn anew with what the change left. */
	EventuallyRedraw(icon);
    }
}

/* ---- Event handlers --------------------------------------------------------- */

/*
 * Pointer events of the drawing window are given to the icon window, so
 * that bindings on the icon's path name fire; they carry the generated-grab
 * mark like the crossing events the toolkit makes itself.
 */
void ZqpTrayIconForwardEvent(ZqTrayIcon *icon, XEvent *eventPtr)
{
    if (!icon->visible || Zq_WindowId(icon->iconWindow) == None) {
	return;
    }
    XEvent copy = *eventPtr;
    Window target = Zq_WindowId(icon->iconWindow);
    copy.xany.window = target;
    switch (copy.type) {
    case ButtonPress:
    case ButtonRelease:
	copy.xbutton.subwindow = target;
	break;
    case MotionNotify:
	copy.xmotion.subwindow = target;
	break;
    default:
	copy.xcrossing.subwindow = target;
	break;
    }
    copy.xany.send_event = static_cast<Bool>(ZQ_GRAB_EVENT_MARK);
    Zq_HandleEvent(&copy);
}

void DrawingWindowDestroyed(ZqTrayIcon *icon)
{
    if (icon->dockedManager != None) {
	SendIconEvent(icon, "IconDestroy");
    }
    CancelRedraw(icon);
    icon->requestedWidth = icon->requestedHeight = 0;
    icon->drawingWindow = nullptr;
    icon->wrapperId = None;
    icon->dockedManager = None;
}

void DrawingWindowConfigured(ZqTrayIcon *icon, const XConfigureEvent &event)
{
    SendIconEvent(icon, "IconConfigure");
    if (event.width != icon->width || event.height != icon->height) {
	icon->width = event.width;
	icon->height = event.height;
	icon->flags |= kClearPending;
	if (icon->dockedManager != None) {
	    EventuallyRedraw(icon);
	}
    }
}

/* The drawing window's handler: exposure, structure and pointer events. */
void ZqpTrayIconEvent(void *clientData, XEvent *eventPtr)
{
    auto *icon = static_cast<ZqTrayIcon *>(clientData);
    switch (eventPtr->type) {
    case Expose:
	if (eventPtr->xexpose.count == 0 && icon->dockedManager != None) {
	    EventuallyRedraw(icon);
	}
	break;
    case DestroyNotify:
	DrawingWindowDestroyed(icon);
	break;
    case ConfigureNotify:
	DrawingWindowConfigured(icon, eventPtr->xconfigure);
	break;
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
    case EnterNotify:
    case LeaveNotify: {
	ZqPreserved keep(icon);
	ZqpTrayIconForwardEvent(icon, eventPtr);
	break;
    }
    default:
	break;
    }
}

/* The wrapper's handler: the manager let the wrapper go to the root. */
void ZqpTrayIconWrapperEvent(void *clientData, XEvent *eventPtr)
{
    auto *icon = static_cast<ZqTrayIcon *>(clientData);
    if (eventPtr->type != ReparentNotify || icon->drawingWindow == nullptr) {
	return;
    }
    Zq_Window *win = icon->drawingWindow;
    if (eventPtr->xreparent.parent != RootWindow(Zq_Display(win), Zq_ScreenNumber(win))) {
	return;
    }
    ZqpWmSetState(win, WithdrawnState);
    if (icon->dockedManager != None) {
	SendIconEvent(icon, "IconDestroy");
    }
    icon->dockedManager = None;
}

/*
 * Sees every X event: the death of the manager, and the MANAGER
 * announcement of a new one on the root window. The announcement is passed
 * on, so that every icon of the thread hears of the new manager and docks
 * again, not only the first one asked.
 */
int ZqpTrayIconGenericHandler(void *clientData, XEvent *eventPtr)
{
    auto *icon = static_cast<ZqTrayIcon *>(clientData);
    if (eventPtr->xany.display != IconDisplay(icon)) {
	return 0;
    }
    if (eventPtr->type == DestroyNotify) {
	Window gone = eventPtr->xdestroywindow.window;
	if (gone == icon->manager) {
	    icon->manager = None;
	}
	if (gone == icon->dockedManager && gone != None) {
	    icon->dockedManager = None;
	    icon->wrapperId = None;
	    /* Its <Destroy> bindings may destroy the icon too. */
	    ZqPreserved keep(icon);
	    DestroyDrawingWindow(icon);
	}
    } else if (eventPtr->type == ClientMessage
	    && eventPtr->xclient.message_type == icon->atomManager
	    && static_cast<Atom>(eventPtr->xclient.data.l[1]) == icon->atomTraySelection) {
	/*
	 * Any client can send an announcement; only the selection's owner
	 * is taken for the manager, so icons never dock into a window that
	 * merely claims to be one.
	 */
	Window announced = static_cast<Window>(eventPtr->xclient.data.l[2]);
	if (announced == None
		|| XGetSelectionOwner(IconDisplay(icon), icon->atomTraySelection) != announced) {
	    return 0;
	}
	icon->manager = announced;
	ZQU_AddInput(IconDisplay(icon), icon->manager, StructureNotifyMask);
	if (icon->dockedManager == None) {
	    ZqPreserved keep(icon);
	    ZqpTrayIconUpdate(icon, kMaskDock);
	}
    }
    return 0;
}

/* Frees everything the icon holds, then the record (later, if preserved). */
void FreeIcon(ZqTrayIcon *icon)
{
    Display *display = IconDisplay(icon);
    /* No script runs while the icon is taken down: the image types free later. */
    if (icon->drawImage) {
	ZqFreeImageLater(icon->drawImage);
	icon->drawImage = nullptr;
    }
    DropPixels(icon);
    if (icon->gc) {
	Zq_FreeGC(display, icon->gc);
	icon->gc = nullptr;
    }
    if (icon->image) {
	ZqFreeImageLater(icon->image);
	icon->image = nullptr;
    }
    if (icon->colormap != None) {
	Zq_FreeColormap(display, icon->colormap);
	icon->colormap = None;
    }
    if (icon->optionTable) {
	Zq_FreeConfigOptions(icon, icon->optionTable, icon->iconWindow);
	Zq_DeleteOptionTable(icon->optionTable);
	icon->optionTable = nullptr;
    }
    ZqEventuallyFreeRecord(icon, TCL_DYNAMIC);
}

/* The icon window's handler: its death takes the whole icon. */
void ZqpTrayIconDestroyEvent(void *clientData, XEvent *eventPtr)
{
    if (eventPtr->type != DestroyNotify) {
	return;
    }
    auto *icon = static_cast<ZqTrayIcon *>(clientData);
    icon->gone = 1;
    Zq_DeleteGenericHandler(ZqpTrayIconGenericHandler, icon);
    if (icon->drawingWindow) {
	icon->visible = 0;
	CancelRedraw(icon);
	DestroyDrawingWindow(icon);
    }
    CancelRedraw(icon);
    if (icon->command) {
	Tcl_Command command = icon->command;
	icon->command = nullptr;
	Tcl_DeleteCommandFromToken(icon->interp, command);
    }
    FreeIcon(icon);
}

/* ---- Balloons, orientation and bbox ----------------------------------------- */

/* Sends a balloon message; its id, or 0 when the icon is not docked. */
int32_t ZqpTrayIconBalloon(ZqTrayIcon *icon, Tcl_Obj *textObj, long timeout)
{
    if (icon->dockedManager == None) {
	return 0;
    }
    if (icon->messageCounter < 1) {
	icon->messageCounter = 0;
    }
    int32_t id = ++icon->messageCounter;
    Tcl_DString utf8;
    Tcl_Encoding encoding = Tcl_GetEncoding(nullptr, "utf-8");
    Tcl_Size length;
    const char *source = Tcl_GetStringFromObj(textObj, &length);
    const char *text = Tcl_UtfToExternalDString(encoding, source, length, &utf8);
    Tcl_Size bytes = Tcl_DStringLength(&utf8);
    Tcl_FreeEncoding(encoding);

    Display *display = IconDisplay(icon);
    ZqXErrorScope guard(display);
    XClientMessageEvent begin = OpcodeMessage(icon, kBeginMessage, timeout,
	    static_cast<long>(bytes), id);
    SendTrayMessage(icon, icon->dockedManager, begin);
    XSync(display, False);
    for (Tcl_Size offset = 0; offset < bytes; offset += kMessageChunk) {
	XClientMessageEvent data{};
	data.window = icon->wrapperId;
	data.message_type = icon->atomMessageData;
	data.format = 8;
	std::memcpy(data.data.b, text + offset,
		static_cast<size_t>(std::min<Tcl_Size>(kMessageChunk, bytes - offset)));
	SendTrayMessage(icon, icon->dockedManager, data);
	XSync(display, False);
    }
    Tcl_DStringFree(&utf8);
    return id;
}

void ZqpTrayIconCancelBalloon(ZqTrayIcon *icon, int32_t id)
{
    if (icon->dockedManager == None) {
	return;
    }
    if (icon->messageCounter < 0) {
	icon->messageCounter = 0;
    }
    ZqXErrorScope guard(IconDisplay(icon));
    XClientMessageEvent cancel = OpcodeMessage(icon, kCancelMessage, id, 0, 0);
    SendTrayMessage(icon, icon->dockedManager, cancel);
    XFlush(IconDisplay(icon));
}

/* The manager's orientation: 0 horizontal, 1 vertical, -1 unknown. */
int ZqpTrayIconOrientation(ZqTrayIcon *icon)
{
    long value = -1;
    if (icon->wrapperId == None || icon->dockedManager == None
	    || !ReadOneItem(IconDisplay(icon), icon->dockedManager, icon->atomOrientation,
		    XA_CARDINAL, &value)) {
	return -1;
    }
    return static_cast<int>(value);
}

/* ---- The commands ----------------------------------------------------------- */

/*
 * The error of a configure or creation whose scripts (a class's library
 * file, a <Destroy> binding) destroyed the icon (named by its path) or the
 * drawing window being made, {ZQ SYSTRAY DESTROYED}. Returns TCL_ERROR.
 */
int DestroyedMeanwhileError(Tcl_Interp *interp, const std::string &path, bool iconGone)
{
    if (iconGone) {
	ZqSetError(interp, {"ZQ", "SYSTRAY", "DESTROYED"},
		"tray icon \"%s\" was destroyed while it was configured", path.c_str());
    } else {
	ZqSetError(interp, {"ZQ", "SYSTRAY", "DESTROYED"},
		"the drawing window of tray icon \"%s\" was destroyed while it was made",
		path.c_str());
    }
    return TCL_ERROR;
}

/*
 * configure ?option? ?value option value ...?, with extra mask bits. The
 * caller holds the icon: when this fails, icon->gone says whether the icon
 * was destroyed meanwhile.
 */
int ZqpTrayIconConfigure(ZqTrayIcon *icon, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[], int extraMask)
{
    if (objc <= 1 && !(extraMask & kForceSet)) {
	Tcl_Obj *info = Zq_GetOptionInfo(interp, icon, icon->optionTable,
		objc == 1 ? objv[0] : nullptr, icon->iconWindow);
	if (info == nullptr) {
	    return TCL_ERROR;
	}
	Tcl_SetObjResult(interp, info);
	return TCL_OK;
    }
    Zq_SavedOptions saved;
    int mask = 0;
    if (Zq_SetOptions(interp, icon, icon->optionTable, objc, objv, icon->iconWindow,
		&saved, &mask)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    mask |= extraMask;
    if (mask & kMaskImage) {
	Zq_Image image = nullptr;
	if (icon->imageOption) {
	    /* The image type's procedures may run scripts that destroy the icon. */
	    std::string path(Zq_PathName(icon->iconWindow));
	    image = Zq_GetImage(interp, icon->iconWindow, icon->imageOption,
		    ZqpTrayIconImageChanged, icon);
	    if (icon->gone) {
		if (image) {
		    ZqFreeImageLater(image);
		}
		Zq_FreeSavedOptions(&saved);
		return DestroyedMeanwhileError(interp, path, true);
	    }
	    if (image == nullptr) {
		Zq_RestoreSavedOptions(&saved);
		return TCL_ERROR;
	    }
	}
	/* The old uses go without running scripts: the configuration goes on. */
	if (icon->image) {
	    ZqFreeImageLater(icon->image);
	}
	if (icon->drawImage) {
	    ZqFreeImageLater(icon->drawImage);
	    icon->drawImage = nullptr;
	}
	icon->image = image;
	icon->photo = nullptr;
    }
    Zq_FreeSavedOptions(&saved);
    /* The window's name is copied now: scripts run by the update may free it. */
    std::string path(Zq_PathName(icon->iconWindow));
    if (!ZqpTrayIconUpdate(icon, mask)) {
	return DestroyedMeanwhileError(interp, path, icon->gone);
    }
    return TCL_OK;
}

using IconSubcommand = int (*)(ZqTrayIcon *, Tcl_Interp *, Tcl_Size, Tcl_Obj *const[]);

int ConfigureSub(ZqTrayIcon *icon, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    return ZqpTrayIconConfigure(icon, interp, objc - 2, objv + 2, 0);
}

int CgetSub(ZqTrayIcon *icon, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "option");
	return TCL_ERROR;
    }
    Tcl_Obj *value = Zq_GetOptionValue(interp, icon, icon->optionTable, objv[2],
	    icon->iconWindow);
    if (value == nullptr) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, value);
    return TCL_OK;
}

int BalloonSub(ZqTrayIcon *icon, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    long timeout = 0;
    if (objc < 3 || objc > 4) {
	Tcl_WrongNumArgs(interp, 2, objv, "message ?timeout?");
	return TCL_ERROR;
    }
    if (objc == 4 && Tcl_GetLongFromObj(interp, objv[3], &timeout) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Tcl_NewWideIntObj(ZqpTrayIconBalloon(icon, objv[2], timeout)));
    return TCL_OK;
}

int CancelSub(ZqTrayIcon *icon, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    int id = 0;
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "messageId");
	return TCL_ERROR;
    }
    if (Tcl_GetIntFromObj(interp, objv[2], &id) != TCL_OK) {
	return TCL_ERROR;
    }
    if (id != 0) {
	ZqpTrayIconCancelBalloon(icon, id);
    }
    return TCL_OK;
}

int BboxSub(ZqTrayIcon *icon, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    int box[4] = {0, 0, 0, 0};
    if (icon->dockedManager != None && icon->drawingWindow) {
	Zq_GetRootCoords(icon->drawingWindow, &icon->x, &icon->y);
	box[0] = icon->x;
	box[1] = icon->y;
	box[2] = icon->x + icon->width - 1;
	box[3] = icon->y + icon->height - 1;
    }
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (int v : box) {
	Tcl_ListObjAppendElement(nullptr, list, Tcl_NewIntObj(v));
    }
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

int DockedSub(ZqTrayIcon *icon, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(icon->dockedManager != None));
    return TCL_OK;
}

int OrientationSub(ZqTrayIcon *icon, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    const char *name = "none";
    if (icon->dockedManager != None && icon->wrapperId != None) {
	switch (ZqpTrayIconOrientation(icon)) {
	case 0: name = "horizontal"; break;
	case 1: name = "vertical"; break;
	default: name = "unknown"; break;
	}
    }
    Tcl_SetObjResult(interp, Tcl_NewStringObj(name, -1));
    return TCL_OK;
}

struct IconSubcommandRow {
    const char *name;
    IconSubcommand proc;
};

const IconSubcommandRow iconSubcommands[] = {
	{"configure", ConfigureSub},
	{"cget", CgetSub},
	{"balloon", BalloonSub},
	{"cancel", CancelSub},
	{"bbox", BboxSub},
	{"docked", DockedSub},
	{"orientation", OrientationSub},
	{nullptr, nullptr},
};

/* pathName subcommand ?args?: the icon's command. */
int ZqpTrayIconObjCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    auto *icon = static_cast<ZqTrayIcon *>(clientData);
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "subcommand ?args?");
	return TCL_ERROR;
    }
    int index = 0;
    if (Tcl_GetIndexFromObjStruct(interp, objv[1], iconSubcommands, sizeof(IconSubcommandRow),
		"subcommand", 0, &index)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    ZqPreserved keep(icon);
    return iconSubcommands[index].proc(icon, interp, objc, objv);
}

/* The icon's command went away (renamed to nothing): the icon goes too. */
void ZqpTrayIconDeleteCmd(void *clientData)
{
    auto *icon = static_cast<ZqTrayIcon *>(clientData);
    ZqRecordCommandGone gone(icon);
    bool iconLives = icon->command != nullptr && !icon->gone;
    /* The token is dead now, also for an icon already going. */
    icon->command = nullptr;
    if (iconLives) {
	Zq_DestroyWindow(icon->iconWindow);
    }
}

/* Selects StructureNotify on the root windows a manager announces itself on. */
void WatchRootWindows(Zq_Window *win)
{
    Display *display = Zq_Display(win);
    int screens[3] = {Zq_ScreenNumber(win), 0, DefaultScreen(display)};
    for (int screen : screens) {
	ZQU_AddInput(display, RootWindow(display, screen), StructureNotifyMask);
    }
}

void InternAtoms(ZqTrayIcon *icon)
{
    Zq_Window *win = icon->iconWindow;
    char selection[48];
    std::snprintf(selection, sizeof(selection), "_NET_SYSTEM_TRAY_S%d", Zq_ScreenNumber(win));
    icon->atomTraySelection = Zq_InternAtom(win, selection);
    icon->atomManager = Zq_InternAtom(win, "MANAGER");
    icon->atomXembedInfo = Zq_InternAtom(win, "_XEMBED_INFO");
    icon->atomMessageData = Zq_InternAtom(win, "_NET_SYSTEM_TRAY_MESSAGE_DATA");
    icon->atomOpcode = Zq_InternAtom(win, "_NET_SYSTEM_TRAY_OPCODE");
    icon->atomOrientation = Zq_InternAtom(win, "_NET_SYSTEM_TRAY_ORIENTATION");
    icon->atomVisual = Zq_InternAtom(win, "_NET_SYSTEM_TRAY_VISUAL");
}

/* Undoes a creation that failed after the icon window was made. */
int CreationFailed(ZqTrayIcon *icon)
{
    Zq_DeleteEventHandler(icon->iconWindow, StructureNotifyMask, ZqpTrayIconDestroyEvent, icon);
    Zq_DeleteGenericHandler(ZqpTrayIconGenericHandler, icon);
    if (icon->optionTable) {
	Zq_FreeConfigOptions(icon, icon->optionTable, icon->iconWindow);
	Zq_DeleteOptionTable(icon->optionTable);
	icon->optionTable = nullptr;
    }
    if (icon->image) {
	ZqFreeImageLater(icon->image);
	icon->image = nullptr;
    }
    /* Freeing the icon still asks its window for the display. */
    Zq_Window *win = icon->iconWindow;
    Tcl_Preserve(win);
    Zq_DestroyWindow(win);
    FreeIcon(icon);
    Tcl_Release(win);
    return TCL_ERROR;
}

/*
 * ::zq::systray::_systray pathName ?option value ...?: makes a tray icon.
 * Without options the icon docks at the first update of its dock state.
 */
int ZqpTrayIconCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 2 || objc % 2 != 0) {
	Tcl_WrongNumArgs(interp, 1, objv, "pathName ?option value ...?");
	return TCL_ERROR;
    }
    Zq_Window *mainWindow = Zq_MainWindow(interp);
    if (mainWindow == nullptr) {
	return TCL_ERROR;
    }
    auto *icon = static_cast<ZqTrayIcon *>(Tcl_AttemptAlloc(sizeof(ZqTrayIcon)));
    if (icon == nullptr) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("running out of memory", -1));
	return TCL_ERROR;
    }
    std::memset(static_cast<void *>(icon), 0, sizeof(ZqTrayIcon));
    icon->iconWindow = Zq_CreateWindowFromPath(interp, mainWindow, Tcl_GetString(objv[1]), "");
    if (icon->iconWindow == nullptr) {
	Tcl_Free(icon);
	return TCL_ERROR;
    }
    /* Scripts that setting a class runs may destroy the icon: held to the end. */
    ZqPreserved keep(icon);
    /* Virtual and forwarded events find the icon window by its X id. */
    Zq_MakeWindowExist(icon->iconWindow);
    WatchRootWindows(icon->iconWindow);
    Zq_CreateEventHandler(icon->iconWindow, StructureNotifyMask, ZqpTrayIconDestroyEvent, icon);
    icon->interp = interp;
    icon->optionTable = Zq_CreateOptionTable(interp, trayOptionSpecs);
    std::string path(Zq_PathName(icon->iconWindow));
    if (!SetClassSurvives(icon, icon->iconWindow, "TrayIcon")) {
	return DestroyedMeanwhileError(interp, path, true);
    }
    if (Zq_InitOptions(interp, icon, icon->optionTable, icon->iconWindow) != TCL_OK) {
	return CreationFailed(icon);
    }
    InternAtoms(icon);
    Display *display = Zq_Display(icon->iconWindow);
    icon->manager = XGetSelectionOwner(display, icon->atomTraySelection);
    if (icon->manager != None) {
	ZQU_AddInput(display, icon->manager, StructureNotifyMask);
    }
    Zq_CreateGenericHandler(ZqpTrayIconGenericHandler, icon);
    if (objc > 2 && ZqpTrayIconConfigure(icon, interp, objc - 2, objv + 2, kMaskImage | kMaskDock | kForceSet) != TCL_OK) {
	return icon->gone ? TCL_ERROR : CreationFailed(icon);
    }
    /* A class file loaded by the options may have deleted the interpreter:
     * a command made in it now would never be freed. */
    if (Tcl_InterpDeleted(interp)) {
	DestroyedMeanwhileError(interp, path, true);
	return CreationFailed(icon);
    }
    /* Delete traces of a command of the name may destroy the icon. */
    icon->command = ZqCreateRecordCommand(interp, path.c_str(), icon->iconWindow,
	    ZqpTrayIconObjCmd, icon, ZqpTrayIconDeleteCmd);
    if (icon->command == nullptr) {
	return icon->gone ? TCL_ERROR : CreationFailed(icon);
    }
    Tcl_SetObjResult(interp, Tcl_NewStringObj(Zq_PathName(icon->iconWindow), -1));
    return TCL_OK;
}

} // namespace

/*
 * Adds event-mask bits to a window of another client, keeping the mask this
 * client already selected there; a window that vanished is no error.
 */
extern "C" ZQ_EXPORT void ZQU_AddInput(Display *display, Window window, long mask)
{
    if (window == None) {
	return;
    }
    ZqXErrorScope swallow(Zq_CreateErrorHandler(display, BadWindow, -1, -1, nullptr, nullptr));
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes)) {
	XSelectInput(display, window, attributes.your_event_mask | mask);
    }
}

int ZqpSysTrayInit(Tcl_Interp *interp)
{
    ZqCreatePlainCommand(interp, "::zq::systray::_systray", ZqpTrayIconCmd);
    return TCL_OK;
}
