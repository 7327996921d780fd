/*
 * selection_state.h --
 *
 *	The per-display state of selections, the clipboard and send: owned
 *	selections, the atoms they use, the clipboard's window and targets,
 *	the communication window. Made on first use, freed with the display.
 */

#ifndef ZQ_X11_SELECTION_STATE_H
#define ZQ_X11_SELECTION_STATE_H

#include "../core/display.h"

struct ZqSelOwnership;
struct ZqClipTarget;

struct ZqSelDisplay {
    struct ZqSelOwnership *ownedSelections;
    Atom atomMultiple; /* None until ZqSelInit */
    Atom atomIncr;
    Atom atomTargets;
    Atom atomTimestamp;
    Atom atomText;
    Atom atomCompoundText;
    Atom atomApplication;
    Atom atomWindow;
    Atom atomClipboard;
    Atom atomUtf8String;
    Atom atomAtomPair;

    Zq_Window *clipboardWindow;
    int clipboardOwned;
    ZqMainInfo *clipboardWriter;
    struct ZqClipTarget *clipboardTargets;

    Zq_Window *commWindow;
    Atom atomComm;
    Atom atomRegistry;
    Atom atomAppName;
};

/* The display's state, made (zeroed) on first use. */
ZqSelDisplay *ZqSelState(ZqDisplay *dispPtr);

/* Frees the display's state when the display closes. */
void ZqSelStateFree(ZqDisplay *dispPtr);

#endif
