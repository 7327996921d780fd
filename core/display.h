/*
 * display.h --
 *
 *	The record of one open display connection of a thread. Every
 *	subsystem reads it; the X11 layer builds it and closes it.
 */

#ifndef ZQ_CORE_DISPLAY_H
#define ZQ_CORE_DISPLAY_H

#include "zq.h"

#ifdef __cplusplus
extern "C" {
#endif

struct ZqErrorHandlerRec;
struct ZqSelDisplay;
struct ZqStressedCmap;
struct ZqColormapRec;
struct ZqWmInfo;
struct ZqGCRecord;

/* Bits of ZqDisplay.flags. */
#define ZQ_DISPLAY_MOTION_COLLAPSE 0x2
#define ZQ_DISPLAY_INPUT_METHODS 0x4
#define ZQ_DISPLAY_IM_TRIED 0x8	    /* the input method was asked for */
#define ZQ_DISPLAY_FONTS_READY 0x10 /* ZqpPrepareFonts ran */
#define ZQ_DISPLAY_WM_TRACE 0x100

struct ZqDisplay {
    Display *connection;
    ZqDisplay *next;
    char *name;
    Time latestTimestamp;

    int bordersReady;
    Tcl_HashTable borders;

    int atomsReady;
    Tcl_HashTable atomByName;
    Tcl_HashTable nameByAtom;
    /* Decoded names of atoms other clients named with stray bytes. */
    Tcl_HashTable decodedAtomNames;

    int keymapStale;
    unsigned int modeSwitchMask;
    unsigned int metaMask;
    unsigned int altMask;
    int lockRole;
    Tcl_WideInt modifierKeycodeCount;
    unsigned char *modifierKeycodes;

    int bitmapsReady;
    int bitmapSerial;
    Tcl_HashTable bitmapByName;
    Tcl_HashTable bitmapById;
    Tcl_HashTable bitmapByData;

    int colorsReady;
    struct ZqStressedCmap *stressedColormaps;
    Tcl_HashTable colorByName;
    Tcl_HashTable colorByValue;

    int cursorsReady;
    Tcl_HashTable cursorByName;
    Tcl_HashTable cursorByData;
    Tcl_HashTable cursorById;
    char cursorNameBuffer[20];
    Font cursorFont;
    /* The server font the fonts' GCs name, loaded with the first font. */
    Font fixedFont;

    struct ZqErrorHandlerRec *errorHandlers;
    int deletedHandlerCount;

    XEvent *delayedMotion;
    Zq_Window *implicitFocusWindow;
    Zq_Window *focusWindow;

    Tcl_HashTable gcByValue;
    Tcl_HashTable gcById;
    int gcState;
    struct ZqGCRecord *gcIdleNewest; /* released GCs kept for reuse (resources/gc.cc) */
    struct ZqGCRecord *gcIdleOldest;
    int gcIdleCount;

    Tcl_HashTable maintainedWindows;
    int maintainReady;

    Zq_Window *grabWindow;
    Zq_Window *requestedGrabWindow;
    Zq_Window *buttonGrabWindow;
    Zq_Window *pointerWindow;
    int grabFlags;

    int gridReady;
    Tcl_HashTable gridTable;

    int imageSerial;

    int packReady;
    Tcl_HashTable packTable;

    int placeReady;
    Tcl_HashTable placeContainers;
    Tcl_HashTable placeContents;

    struct ZqSelDisplay *selectionState; /* x11/selection_state.h */

    struct ZqWmInfo *wmRecords;
    struct ZqColormapRec *colormaps;

    XIM inputMethod;
    unsigned long inputStyle;
    XFontSet preeditFontSet;

    Tcl_HashTable windowTable;
    Tcl_WideInt applicationCount;

    Zq_Window *warpWindow;
    Zq_Window *warpMainWindow;
    int warpX;
    int warpY;

    int flags;

    Zq_Window *caretWindow;
    int caretX;
    int caretY;
    int caretHeight;

    int defaultIconSize;
    void *defaultIcon;

    int imGeneration;
};

/*
 * A key event with the text the keyboard code looked up for it. The extra
 * fields lie inside the space of the XEvent union, so every copy of the
 * event carries them. text is owned (Tcl_Alloc) and null until looked up.
 */
typedef struct ZqKeyEvent {
    XKeyEvent keyEvent;
    char *text;
    Tcl_Size textLength;
    KeySym keysym;
} ZqKeyEvent;

#ifdef __cplusplus
static_assert(sizeof(ZqKeyEvent) <= sizeof(XEvent), "ZqKeyEvent fits in an XEvent");
}
#endif

#endif
