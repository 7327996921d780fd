/*
 * keyboard.cc --
 *
 *	The X half of keyboard handling: text and keysyms of key events (with
 *	or without an input context), the modifier roles of the keyboard, key
 *	codes for generated key events, the input method's caret spot and the
 *	moving of the X input focus.
 */

#include "../core/display.h"
#include "../core/errors.h"
#include "../core/outside_text.h"
#include "../core/platform.h"
#include "focus_change.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <cstring>
#include <string>

namespace {

constexpr int kLookupRoom = 199;

/* The keysym of a key code at a level of XKB group 0 (NoSymbol past 255). */
KeySym LevelKeysym(Display *display, unsigned int keycode, int level)
{
    if (keycode > 255) {
	return NoSymbol;
    }
    return XkbKeycodeToKeysym(display, static_cast<KeyCode>(keycode), 0, level);
}

/*
 * Looks up the text through the window's input context into dsPtr. The
 * input method may be another client, or a compose file, and may commit any
 * bytes: they are decoded into well-formed text.
 */
Tcl_Size LookupWithContext(Zq_Window *win, ZqKeyEvent *kePtr, Tcl_DString *dsPtr)
{
    Tcl_DStringSetLength(dsPtr, kLookupRoom);
    Status status = 0;
    int length = Xutf8LookupString(win->inputContext, &kePtr->keyEvent,
	    Tcl_DStringValue(dsPtr), kLookupRoom, &kePtr->keysym, &status);
    if (status == XBufferOverflow) {
	Tcl_DStringSetLength(dsPtr, length);
	length = Xutf8LookupString(win->inputContext, &kePtr->keyEvent,
		Tcl_DStringValue(dsPtr), length, &kePtr->keysym, &status);
    }
    if (status != XLookupChars && status != XLookupBoth) {
	length = 0;
    }
    std::string text = ZqDecodeText("utf-8",
	    {Tcl_DStringValue(dsPtr), static_cast<std::string::size_type>(length)});
    Tcl_DStringSetLength(dsPtr, 0);
    Tcl_DStringAppend(dsPtr, text.data(), static_cast<Tcl_Size>(text.size()));
    return Tcl_DStringLength(dsPtr);
}

/* Looks up the text without input context; one byte is taken as Latin-1. */
Tcl_Size LookupPlain(ZqKeyEvent *kePtr, Tcl_DString *dsPtr)
{
    char buffer[kLookupRoom + 1];
    int length = XLookupString(&kePtr->keyEvent, buffer, kLookupRoom,
	    &kePtr->keysym, nullptr);
    if (length < 0) {
	length = 0;
    }
    buffer[length] = '\0';
    Tcl_DStringSetLength(dsPtr, 0);
    if (length == 1) {
	char utf[8];
	Tcl_Size n = Tcl_UniCharToUtf(static_cast<unsigned char>(buffer[0]), utf);
	Tcl_DStringAppend(dsPtr, utf, n);
    } else {
	Tcl_DStringAppend(dsPtr, buffer, length);
    }
    return Tcl_DStringLength(dsPtr);
}

/* The Lock row's role: 1 caps lock, 2 shift lock, 0 neither. */
int LockRole(Display *display, const XModifierKeymap *map)
{
    for (int i = 0; i < map->max_keypermod; i++) {
	KeyCode code = map->modifiermap[LockMapIndex * map->max_keypermod + i];
	if (code == 0) {
	    continue;
	}
	KeySym sym = LevelKeysym(display, code, 0);
	if (sym == XK_Caps_Lock) {
	    return 1;
	}
	if (sym == XK_Shift_Lock) {
	    return 2;
	}
    }
    return 0;
}

void AddModifierKeycode(ZqDisplay *dispPtr, KeyCode code, Tcl_WideInt &room)
{
    for (Tcl_WideInt i = 0; i < dispPtr->modifierKeycodeCount; i++) {
	if (dispPtr->modifierKeycodes[i] == code) {
	    return;
	}
    }
    if (dispPtr->modifierKeycodeCount >= room) {
	room *= 2;
	dispPtr->modifierKeycodes = static_cast<unsigned char *>(
		Tcl_Realloc(dispPtr->modifierKeycodes, room));
    }
    dispPtr->modifierKeycodes[dispPtr->modifierKeycodeCount++] = code;
}

/* Whether a keysym is an upper-case Latin-1 letter. */
bool IsUpperLatin1(KeySym sym)
{
    return (sym >= 0x41 && sym <= 0x5A) || (sym >= 0xC0 && sym <= 0xD6)
	    || (sym >= 0xD8 && sym <= 0xDE);
}

/* Where the server's focus lies for an application. */
enum class FocusPlace {
    kElsewhere,
    kOwnWindow,	     /* on one of its own windows */
    kInsideOwnWindow /* on a window of another client or application inside one of them */
};

/* Walks up from the server's focus window until a window of the target's application is met. */
FocusPlace XFocusPlace(Zq_Window *win)
{
    Display *display = win->display;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    for (bool first = true; focus != None && focus != PointerRoot; first = false) {
	Zq_Window *found = Zq_IdToWindow(display, focus);
	if (found && found->mainPtr == win->mainPtr) {
	    return first ? FocusPlace::kOwnWindow : FocusPlace::kInsideOwnWindow;
	}
	Window root = None, parent = None, *children = nullptr;
	unsigned int count = 0;
	if (!XQueryTree(display, focus, &root, &parent, &children, &count)) {
	    return FocusPlace::kElsewhere;
	}
	if (children) {
	    XFree(children);
	}
	if (parent == root) {
	    return FocusPlace::kElsewhere;
	}
	focus = parent;
    }
    return FocusPlace::kElsewhere;
}

} // namespace

bool ZqXFocusWithApplication(Zq_Window *win)
{
    switch (XFocusPlace(win)) {
    case FocusPlace::kOwnWindow: return true;
    case FocusPlace::kInsideOwnWindow: return !ZqFocusSafeApp(win) || ZqFocusTakeUserClick(win);
    default: return false;
    }
}

extern "C" {

const char *ZqpGetString(Zq_Window *win, XEvent *eventPtr, Tcl_DString *dsPtr)
{
    auto *kePtr = reinterpret_cast<ZqKeyEvent *>(eventPtr);
    if (kePtr->text) {
	Tcl_DStringSetLength(dsPtr, kePtr->textLength);
	std::memcpy(Tcl_DStringValue(dsPtr), kePtr->text, kePtr->textLength + 1);
	return Tcl_DStringValue(dsPtr);
    }
    Tcl_Size length = 0;
    if (eventPtr->type != KeyPress) {
	Tcl_DStringSetLength(dsPtr, 0);
    } else if ((win->dispPtr->flags & ZQ_DISPLAY_INPUT_METHODS) && win->inputContext) {
	length = LookupWithContext(win, kePtr, dsPtr);
    } else {
	length = LookupPlain(kePtr, dsPtr);
    }
    kePtr->text = static_cast<char *>(Tcl_Alloc(length + 1));
    std::memcpy(kePtr->text, Tcl_DStringValue(dsPtr), length + 1);
    kePtr->textLength = length;
    return Tcl_DStringValue(dsPtr);
}

KeySym ZqpGetKeySym(ZqDisplay *dispPtr, XEvent *eventPtr)
{
    auto *kePtr = reinterpret_cast<ZqKeyEvent *>(eventPtr);
    XKeyEvent *key = &eventPtr->xkey;
    if (key->keycode > 255) {
	return NoSymbol;
    }
    ZqpEnsureKeymapInfo(dispPtr);
    if (eventPtr->type == KeyPress && (dispPtr->flags & ZQ_DISPLAY_INPUT_METHODS)) {
	if (kePtr->text == nullptr) {
	    Zq_Window *win = Zq_IdToWindow(key->display, key->window);
	    if (win) {
		Tcl_DString scratch;
		Tcl_DStringInit(&scratch);
		ZqpGetString(win, eventPtr, &scratch);
		Tcl_DStringFree(&scratch);
	    }
	}
	if (kePtr->text) {
	    return kePtr->keysym;
	}
    }
    int group = (key->state & dispPtr->modeSwitchMask) ? 2 : 0;
    bool shiftDown = key->state & ShiftMask;
    bool shift = shiftDown || ((key->state & LockMask) && dispPtr->lockRole != 0);
    KeySym sym = LevelKeysym(key->display, key->keycode, group + (shift ? 1 : 0));
    if (!shift) {
	return sym;
    }
    if (sym != NoSymbol) {
	if (shiftDown || dispPtr->lockRole == 2) {
	    return sym;
	}
	if (dispPtr->lockRole == 1 && IsUpperLatin1(sym)) {
	    return sym;
	}
    }
    return LevelKeysym(key->display, key->keycode, group);
}

void ZqpRefreshKeyboardMapping(ZqDisplay *dispPtr, XEvent *eventPtr)
{
    XRefreshKeyboardMapping(&eventPtr->xmapping);
    dispPtr->keymapStale = 1;
}

void ZqpEnsureKeymapInfo(ZqDisplay *dispPtr)
{
    if (dispPtr->keymapStale) {
	ZqpInitKeymapInfo(dispPtr);
    }
}

void ZqpInitKeymapInfo(ZqDisplay *dispPtr)
{
    Display *display = dispPtr->connection;
    dispPtr->keymapStale = 0;
    XModifierKeymap *map = XGetModifierMapping(display);
    dispPtr->lockRole = LockRole(display, map);
    dispPtr->modeSwitchMask = dispPtr->metaMask = dispPtr->altMask = 0;
    Tcl_Free(dispPtr->modifierKeycodes);
    Tcl_WideInt room = 20;
    dispPtr->modifierKeycodes = static_cast<unsigned char *>(Tcl_Alloc(room));
    dispPtr->modifierKeycodeCount = 0;
    for (int row = 0; row < 8; row++) {
	for (int i = 0; i < map->max_keypermod; i++) {
	    KeyCode code = map->modifiermap[row * map->max_keypermod + i];
	    if (code == 0) {
		continue;
	    }
	    KeySym sym = LevelKeysym(display, code, 0);
	    unsigned int bit = 1u << row;
	    if (sym == XK_Mode_switch) {
		dispPtr->modeSwitchMask |= bit;
	    } else if (sym == XK_Meta_L || sym == XK_Meta_R) {
		dispPtr->metaMask |= bit;
	    } else if (sym == XK_Alt_L || sym == XK_Alt_R) {
		dispPtr->altMask |= bit;
	    }
	    AddModifierKeycode(dispPtr, code, room);
	}
    }
    XFreeModifiermap(map);
}

void ZqpSetKeycodeAndState(Zq_Window *win, KeySym keysym, XEvent *eventPtr)
{
    Display *display = win->display;
    ZqpEnsureKeymapInfo(win->dispPtr);
    KeyCode code = 0;
    if (keysym != NoSymbol) {
	code = XKeysymToKeycode(display, keysym);
	if (code != 0) {
	    const unsigned int extra[4] = {0, ShiftMask, win->dispPtr->modeSwitchMask,
		    ShiftMask | win->dispPtr->modeSwitchMask};
	    for (int index = 0; index < 4; index++) {
		eventPtr->xkey.keycode = code;
		if (XLookupKeysym(&eventPtr->xkey, index) == keysym) {
		    eventPtr->xkey.state |= extra[index];
		    break;
		}
	    }
	}
    }
    int minCode = 0, maxCode = 0;
    XDisplayKeycodes(display, &minCode, &maxCode);
    int clamped = code < minCode ? minCode : (code > maxCode ? maxCode : code);
    eventPtr->xkey.keycode = static_cast<unsigned int>(clamped);
}

void Zq_SetCaretPos(Zq_Window *win, int x, int y, int height)
{
    ZqDisplay *dispPtr = win->dispPtr;
    if (dispPtr->caretWindow == win && dispPtr->caretX == x && dispPtr->caretY == y
	    && dispPtr->caretHeight == height) {
	return;
    }
    dispPtr->caretWindow = win;
    dispPtr->caretX = x;
    dispPtr->caretY = y;
    dispPtr->caretHeight = height;
    if ((dispPtr->flags & ZQ_DISPLAY_INPUT_METHODS) && (dispPtr->inputStyle & XIMPreeditPosition)
	    && win->inputContext) {
	XPoint spot;
	spot.x = static_cast<short>(x);
	spot.y = static_cast<short>(y + height);
	XVaNestedList preedit = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
	XSetICValues(win->inputContext, XNPreeditAttributes, preedit, nullptr);
	XFree(preedit);
    }
}

/*
 * Gives the window the X focus and returns the serial of the change, or 0
 * when there was none. Unforced (and always for a safe interpreter's
 * application), only when the X focus already lies with its application.
 */
Tcl_WideUInt ZqpChangeFocus(Zq_Window *win, int force)
{
    if (win->atts.override_redirect) {
	return 0;
    }
    Display *display = win->display;
    bool forced = force && !ZqFocusSafeApp(win);
    XGrabServer(display);
    if (!forced && !ZqXFocusWithApplication(win)) {
	XUngrabServer(display);
	XFlush(display);
	return 0;
    }
    if (win->window == None) {
	Tcl_Panic("ChangeXFocus got null X window");
    }
    {
	ZqXErrorScope swallow(display);
	XSetInputFocus(display, win->window, RevertToParent, CurrentTime);
    }
    Tcl_WideUInt serial = NextRequest(display);
    XNoOp(display);
    XUngrabServer(display);
    XFlush(display);
    return serial;
}

} // extern "C"
