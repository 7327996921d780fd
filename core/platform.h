/*
 * platform.h --
 *
 *	The platform functions the core calls and the X11 layer implements:
 *	grabs, the pointer, input focus and input contexts, the bell and the
 *	screen saver, the server's resource database, busy windows, the event
 *	source. The others with a slot in the exported tables (opening
 *	and closing displays, focus claims, the wrapper window) are in
 *	zqIntDecls.h, which this header includes.
 */

#ifndef ZQ_CORE_PLATFORM_H
#define ZQ_CORE_PLATFORM_H

#include "zqIntDecls.h"

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Grabs: the pointer for the window (with the events of eventMask) and the
 * keyboard, both asynchronous at the current time; each returns the X grab
 * status. The release calls undo them for the whole display.
 */
int ZqpGrabPointer(Zq_Window *win, int ownerEvents, unsigned long eventMask);
int ZqpGrabKeyboard(Zq_Window *win);
void ZqpUngrabPointer(ZqDisplay *dispPtr);
void ZqpUngrabKeyboard(ZqDisplay *dispPtr);

/* The pointer's root coordinates and the button and modifier state. */
unsigned int ZqpQueryPointer(Zq_Window *win, int *rootXPtr, int *rootYPtr);

/* A MappingNotify: Xlib and the display's keymap are brought up to date. */
void ZqpRefreshKeyboardMapping(ZqDisplay *dispPtr, XEvent *eventPtr);

/* The X input focus goes back to the window under the pointer. */
void ZqpFocusPointerRoot(ZqDisplay *dispPtr);

/*
 * Input contexts of the display's input method: created for a window
 * (adding the events the method filters to the window's mask), given the
 * focus, destroyed.
 */
void ZqpCreateInputContext(Zq_Window *win);
void ZqpFocusInputContext(Zq_Window *win);
void ZqpDestroyInputContext(Zq_Window *win);

/*
 * Busy windows: each takes the busy record's input-only window (null when
 * the record has none yet).
 */
void ZqpShowBusyWindow(Zq_Window *busyWindow);
void ZqpHideBusyWindow(Zq_Window *busyWindow);
void ZqpMakeTransparentWindowExist(Zq_Window *win, Window parent);
/* The X window under which the busy window of a held window is created. */
void ZqpGetBusyParent(Zq_Window *held, Zq_Window *reference, Window *parentIdPtr,
	Zq_Window *parent);

/*
 * Adds to the region the pixels of the rectangle whose alpha byte is not
 * zero. data points at the alpha byte of the first pixel; the strides are
 * in bytes.
 */
void ZqpBuildRegionFromAlphaData(Region region, unsigned int x, unsigned int y,
	unsigned int width, unsigned int height, const unsigned char *data,
	unsigned int pixelStride, unsigned int lineStride);

/*
 * Rings the display's bell; unless nice, also resets the screen saver.
 * Errors of the requests are swallowed.
 */
void ZqpBell(Zq_Window *win, int nice);
/* Resets the screen saver, as user input would. */
void ZqpResetScreenSaver(ZqDisplay *dispPtr);
/* Makes the connection synchronous (each request waits for its reply). */
void ZqpSynchronize(Zq_Window *win);

/*
 * Takes the interpreter's application name off its display's registry and
 * deletes its `send` command, exposed or hidden: for an application whose
 * start failed, whose interpreter may be gone soon.
 */
void ZqpForgetAppName(Tcl_Interp *interp);

/*
 * Appends the server's resource database (RESOURCE_MANAGER of the first
 * screen, at most 400,000 bytes) to textPtr; 0 when there is none.
 */
int ZqpGetResourceManager(Display *display, Tcl_DString *textPtr);

/* The event source: a display's connection became readable. */
void ZqpDisplayFileProc(void *clientData, int mask);
/* Moves the events Xlib has read into Tcl's event queue. */
void ZqpTransferXEvents(Display *display);
/* Carries out the pointer warp the display has pending. */
void ZqpWarpPointer(ZqDisplay *dispPtr);
/*
 * Opens the display's input method the first time it is asked for (it is
 * only used once a script turns input methods on) and listens for one to
 * appear when none is running; later calls do nothing.
 */
void ZqpOpenInputMethod(ZqDisplay *dispPtr);
/*
 * Reads the display's modifier roles (Meta, Alt, Mode_switch, Lock, the
 * modifier keycodes) unless they are current: opening a display leaves
 * them to the first key event or binding that needs them.
 */
void ZqpEnsureKeymapInfo(ZqDisplay *dispPtr);
/* Readies the display for its first Xft font; later calls do nothing. */
void ZqpPrepareFonts(ZqDisplay *dispPtr);
/*
 * Brings a top-level's recorded place (its changes) up to date when the
 * window manager's events did not give it; other windows are left alone.
 */
void ZqpUpdateToplevelPlace(Zq_Window *win);

#ifdef __cplusplus
}
#endif

#endif
