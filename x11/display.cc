/*
 * display.cc --
 *
 *	Opening and closing the X display connections of a thread, with the
 *	input method that comes and goes while a connection is open.
 */

#include "../core/display.h"
#include "early_display.h"
#include "selection_state.h"

#include "../core/platform.h"
#include "../core/event.h"
#include "../core/hooks.h"
#include "../resources/xft_font.h"

#include <X11/extensions/Xrender.h>
#include <cstring>

namespace {

/* The two input styles the toolkit can serve, in order of preference. */
constexpr XIMStyle kStylePosition = XIMPreeditPosition | XIMStatusNothing;
constexpr XIMStyle kStyleNothing = XIMPreeditNothing | XIMStatusNothing;

void IMInstantiateProc(Display *display, XPointer clientData, XPointer);

/* A server that reports no physical size counts as 75 dots per inch. */
void FixScreenSize(Display *display)
{
    Screen *screen = DefaultScreenOfDisplay(display);
    if (screen->mwidth <= 0) {
	screen->mwidth = static_cast<int>(screen->width * 25.4 / 75.0);
    }
    if (screen->mheight <= 0) {
	screen->mheight = static_cast<int>(screen->height * 25.4 / 75.0);
    }
}

void RegisterInstantiateCallback(ZqDisplay *dispPtr)
{
    XRegisterIMInstantiateCallback(dispPtr->connection, nullptr, nullptr, nullptr,
	    IMInstantiateProc, reinterpret_cast<XPointer>(dispPtr));
}

void CloseIM(ZqDisplay *dispPtr)
{
    XCloseIM(dispPtr->inputMethod);
    dispPtr->inputMethod = nullptr;
    dispPtr->imGeneration++;
}

/* The server destroyed the input method: wait for the next one. */
void IMDestroyProc(XIM, XPointer clientData, XPointer)
{
    auto *dispPtr = reinterpret_cast<ZqDisplay *>(clientData);
    dispPtr->inputMethod = nullptr;
    dispPtr->imGeneration++;
    RegisterInstantiateCallback(dispPtr);
}

/* Picks preedit-position when offered, else preedit-nothing, else 0. */
XIMStyle ChooseStyle(const XIMStyles *styles)
{
    XIMStyle choice = 0;
    for (unsigned short i = 0; i < styles->count_styles; i++) {
	if (styles->supported_styles[i] == kStylePosition) {
	    return kStylePosition;
	}
	if (styles->supported_styles[i] == kStyleNothing) {
	    choice = kStyleNothing;
	}
    }
    return choice;
}

void OpenIM(ZqDisplay *dispPtr)
{
    dispPtr->imGeneration++;
    dispPtr->inputMethod = XOpenIM(dispPtr->connection, nullptr, nullptr, nullptr);
    if (dispPtr->inputMethod == nullptr) {
	return;
    }
    XIMCallback destroy;
    destroy.callback = IMDestroyProc;
    destroy.client_data = reinterpret_cast<XPointer>(dispPtr);
    XIMStyles *styles = nullptr;
    if (XSetIMValues(dispPtr->inputMethod, XNDestroyCallback, &destroy, nullptr) != nullptr
	    || XGetIMValues(dispPtr->inputMethod, XNQueryInputStyle, &styles, nullptr) != nullptr
	    || styles == nullptr) {
	CloseIM(dispPtr);
	return;
    }
    XIMStyle style = ChooseStyle(styles);
    XFree(styles);
    if (style == 0) {
	CloseIM(dispPtr);
	return;
    }
    dispPtr->inputStyle = style;
    if (style & XIMPreeditPosition) {
	char **missing = nullptr;
	int missingCount = 0;
	char *defaultString = nullptr;
	dispPtr->preeditFontSet = XCreateFontSet(dispPtr->connection,
		"-*-*-*-R-Normal--14-130-75-75-*-*", &missing, &missingCount,
		&defaultString);
	if (missing) {
	    XFreeStringList(missing);
	}
    }
}

/*
 * An input method became available: open it, unless one is open already
 * (Xlib calls this at once on registration when the display's method is
 * available, and opening again would drop the open method and font set),
 * and stop listening.
 */
void IMInstantiateProc(Display *display, XPointer clientData, XPointer)
{
    auto *dispPtr = reinterpret_cast<ZqDisplay *>(clientData);
    if (dispPtr->inputMethod == nullptr) {
	OpenIM(dispPtr);
    }
    XUnregisterIMInstantiateCallback(display, nullptr, nullptr, nullptr,
	    IMInstantiateProc, clientData);
}

} // namespace

extern "C" {

void ZqpOpenInputMethod(ZqDisplay *dispPtr)
{
    if (dispPtr->flags & ZQ_DISPLAY_IM_TRIED) {
	return;
    }
    dispPtr->flags |= ZQ_DISPLAY_IM_TRIED;
    /* Xlib's locale set-up is made here, at the first use of input methods,
     * not at display open: nothing else reads the modifiers. */
    XSetLocaleModifiers("");
    OpenIM(dispPtr);
    /*
     * Listen for an input method only while none is open: the destroy
     * callback of an open method starts listening again, and registering
     * while one is open costs Xlib a second parse of the compose tables.
     */
    if (dispPtr->inputMethod == nullptr) {
	RegisterInstantiateCallback(dispPtr);
    }
}

/*
 * Render's display record is made before Xft's so that, closing, Xft's
 * clean-up runs first and frees its glyphs while Render's record is there:
 * the other way round Render is asked for anew, one more round trip.
 */
void ZqpPrepareFonts(ZqDisplay *dispPtr)
{
    if (dispPtr->flags & ZQ_DISPLAY_FONTS_READY) {
	return;
    }
    dispPtr->flags |= ZQ_DISPLAY_FONTS_READY;
    int eventBase = 0, errorBase = 0;
    XRenderQueryExtension(dispPtr->connection, &eventBase, &errorBase);
}

ZqDisplay *ZqpOpenDisplay(const char *displayName)
{
    /* The fonts will be needed: their configuration loads while the
     * connection is made and the script library is read. */
    ZqpStartFontConfig();
    Display *display = ZqpConnectDisplay(displayName);
    if (display == nullptr) {
	return nullptr;
    }
    auto *dispPtr = static_cast<ZqDisplay *>(Tcl_Alloc(sizeof(ZqDisplay)));
    std::memset(dispPtr, 0, sizeof(ZqDisplay));
    dispPtr->connection = display;
    Tcl_CreateFileHandler(ConnectionNumber(display), TCL_READABLE,
	    ZqpDisplayFileProc, dispPtr);
    FixScreenSize(display);
    /* The modifier roles are read when first needed (ZqpEnsureKeymapInfo). */
    dispPtr->keymapStale = 1;
    return dispPtr;
}

void ZqpCloseDisplay(ZqDisplay *dispPtr)
{
    ZqSendCleanup(dispPtr);
    ZqWmCleanup(dispPtr);
    ZqDropDelayedMotion(dispPtr);
    Tcl_Free(dispPtr->modifierKeycodes);
    dispPtr->modifierKeycodes = nullptr;
    dispPtr->modifierKeycodeCount = 0;
    if (dispPtr->preeditFontSet) {
	XFreeFontSet(dispPtr->connection, dispPtr->preeditFontSet);
	dispPtr->preeditFontSet = nullptr;
    }
    if (dispPtr->inputMethod) {
	XCloseIM(dispPtr->inputMethod);
	dispPtr->inputMethod = nullptr;
    }
    if (dispPtr->connection) {
	/* Only a display that tried input methods can have registered the
	 * callback; unregistering otherwise would load Xlib's locale tables. */
	if (dispPtr->flags & ZQ_DISPLAY_IM_TRIED) {
	    XUnregisterIMInstantiateCallback(dispPtr->connection, nullptr, nullptr,
		    nullptr, IMInstantiateProc, reinterpret_cast<XPointer>(dispPtr));
	}
	Tcl_DeleteFileHandler(ConnectionNumber(dispPtr->connection));
	/* XCloseDisplay makes the server catch up itself, errors reported:
	 * a sync of our own before it would be one more round trip. */
	XCloseDisplay(dispPtr->connection);
    }
    ZqSelStateFree(dispPtr);
}

} // extern "C"
