/*
 * wm.h --
 *
 *	The window-manager record of a top-level and the functions shared by
 *	the window-manager files: records and mapping (wm.cc), wrapper events
 *	and services (wm_events.cc, wm_services.cc) and the wm command
 *	(wm_cmd.cc, wm_cmd_state.cc).
 */

#ifndef ZQ_X11_WM_H
#define ZQ_X11_WM_H

#include "zqIntDecls.h"
#include "../core/focus.h"

#include <cstddef>

/* One protocol handler; the command lives in the same allocation. */
struct ZqWmProtocolHandler {
    Atom protocol;
    ZqWmProtocolHandler *nextPtr;
    Tcl_Interp *interp;
    char command[1];
};

/* The attributes the window manager reports and the program asks for. */
struct ZqWmAttributes {
    double alpha;
    bool topmost;
    bool zoomed;
    bool fullscreen;
};

struct ZqWmInfo {
    Zq_Window *winPtr;
    Window reparent;
    char *title;
    char *iconName;
    XWMHints hints;
    char *leaderName;
    Zq_Window *containerPtr;
    Zq_Window *icon;
    Zq_Window *iconFor;
    bool withdrawn;
    Zq_Window *wrapperPtr;
    Zq_Window *menubar;
    int menuHeight;
    int sizeHintsFlags;
    int minWidth, minHeight;
    int maxWidth, maxHeight;
    Zq_Window *gridWin;
    int widthInc, heightInc;
    struct {
	int x, y;
    } minAspect, maxAspect;
    int reqGridWidth, reqGridHeight;
    /* The window gravity published: the corner the position is measured from. */
    int gravity;
    int width, height;
    int x, y;
    int parentWidth, parentHeight;
    int xInParent, yInParent;
    /* While WM_FRAME_STALE: the wrapper's position that x and y agree with. */
    int placedX, placedY;
    int configWidth, configHeight;
    Window vRoot;
    int vRootX, vRootY, vRootWidth, vRootHeight;
    ZqWmAttributes attributes;
    ZqWmAttributes reqState;
    ZqWmProtocolHandler *protPtr;
    Tcl_WideInt cmdArgc;
    const char **cmdArgv;
    char *clientMachine;
    int flags;
    int numTransients;
    int iconDataSize;
    long *iconDataPtr;
    /* The photo images last given to "wm iconphoto" (a list), or null; in
     * the record of an application's main window also those given with
     * -default in that application (image names belong to its interpreter). */
    Tcl_Obj *iconPhotos;
    Tcl_Obj *defaultIconPhotos;
    ZqWmInfo *nextPtr;
    /* The opacity asked for before the wrapper existed, sent at first map. */
    bool alphaPending;
    /*
     * The request that last wrote _NET_WM_STATE from the states asked for
     * (at each map): the change it makes reports nothing, as only a window
     * manager grants or clears a state.
     */
    unsigned long ownNetStateSerial;
};

/* Flags of ZqWmInfo. */
enum : int {
    WM_NEVER_MAPPED = 0x1,
    WM_UPDATE_PENDING = 0x2,
    WM_NEGATIVE_X = 0x4,
    WM_NEGATIVE_Y = 0x8,
    WM_UPDATE_SIZE_HINTS = 0x10,
    WM_SYNC_PENDING = 0x20,
    WM_VROOT_OFFSET_STALE = 0x40,
    WM_ABOUT_TO_MAP = 0x100,
    WM_MOVE_PENDING = 0x200,
    WM_COLORMAPS_EXPLICIT = 0x400,
    WM_ADDED_TOPLEVEL_COLORMAP = 0x800,
    WM_WIDTH_NOT_RESIZABLE = 0x1000,
    WM_HEIGHT_NOT_RESIZABLE = 0x2000,
    WM_WITHDRAWN = 0x4000,
    WM_HIDDEN = 0x8000,
    /* The frame's place and size and the position (x, y) wait to be asked. */
    WM_FRAME_STALE = 0x10000,
    /* ... reparent holds the wrapper's parent, not yet the frame. */
    WM_FRAME_UNWALKED = 0x20000,
    /* ... the wrapper's root position (its changes) is not known either. */
    WM_ROOT_POSITION_STALE = 0x40000,
    /* _NET_WM_STATE changed since it was last read. */
    WM_NET_STATE_STALE = 0x80000,
};

/*
 * Window-record mark of windows that `wm manage` may turn into top-levels
 * (frames, labelframes, toplevel widgets). zq.h names this bit
 * ZQ_WM_MANAGE_OK; ZQ_WM_MANAGED is the "managed by the window manager"
 * mark that every top-level carries.
 */
constexpr unsigned int kWmManageableMark = ZQ_WM_MANAGE_OK;

/* Writes a trace line when the display's window-manager tracing is on. */
void ZqWmTrace(const ZqDisplay *dispPtr, const char *format, ...)
	__attribute__((format(printf, 2, 3)));
bool ZqWmTracing(const ZqDisplay *dispPtr);

/* Records and mapping (wm.cc). */
void ZqWmCreateWrapper(Zq_Window *win);
void ZqWmScheduleUpdate(ZqWmInfo *wmPtr, bool sizeHints);
void ZqWmUpdateNow(Zq_Window *win);
void ZqWmUpdateVRootGeometry(ZqWmInfo *wmPtr);
bool ZqWmWaitForMapNotify(Zq_Window *win, bool mapped);
/*
 * Withdraws a mapped top-level: asks for it, then waits until the wrapper is
 * unmapped and the window manager has let it go (WM_STATE withdrawn, or gone
 * with the wrapper out of its frame), each wait bounded. False when the
 * request could not be sent. Bindings run meanwhile may destroy the window.
 */
bool ZqWmWithdraw(Zq_Window *win);
/*
 * Maps a new top-level once, so that the window manager sees the wrapper
 * and its properties, and withdraws it again; returns once the manager has
 * let it go, so that a map asked for afterwards is a new one. A manager
 * that reparented the wrapper is first waited for until it has taken the
 * map (WM_STATE set): one still taking it may show the window again after
 * the withdrawal and handle the withdrawal later, leaving it unmapped for
 * good. Each wait is bounded; with no manager nothing waits. Bindings run
 * meanwhile: false when they destroyed the window or took it from the
 * window manager, or when it had no window-manager record to begin with
 * (bindings that ran before forgot it).
 */
[[nodiscard]] bool ZqWmMapOnceAndWithdraw(Zq_Window *win);
void ZqWmPublishHints(Zq_Window *win);
void ZqWmPublishTitle(Zq_Window *win);
void ZqWmPublishIcon(Zq_Window *win);
void ZqWmPublishProtocols(Zq_Window *win);
void ZqWmPublishCommand(Zq_Window *win);
void ZqWmPublishClientMachine(Zq_Window *win);
void ZqWmPublishOpacity(Zq_Window *win);
void ZqWmSetTransientFor(Zq_Window *win);
void ZqWmAddContainerWatch(Zq_Window *win, Zq_Window *container);
void ZqWmRemoveContainerWatch(Zq_Window *win, Zq_Window *container);
void ZqWmFreeProtocolHandler(ZqWmProtocolHandler *p);
/* The effective maximum size, in grid units when gridded. */
void ZqWmGetMaxSize(ZqWmInfo *wmPtr, int *maxWidth, int *maxHeight);
/*
 * A size in grid units as pixels: the requested size plus the units beyond
 * the requested grid size times the increment, saturated to the int range.
 */
int ZqWmGridToPixels(int reqSize, int units, int reqGrid, int inc);

/* Wrapper events and services (wm_events.cc, wm_services.cc). */
void ZqWmTopLevelEventProc(void *clientData, XEvent *eventPtr);
/*
 * What the wrapper's events leave to be asked when someone needs it: the
 * frame a window manager put the wrapper in (its id, place and size), the
 * position reported for the top-level, and the wrapper's own root position
 * when no event gave it. Asks the server only while WM_FRAME_STALE is set.
 */
void ZqWmUpdateFrame(ZqWmInfo *wmPtr);
/* The top-level's root position, asked for when events did not give it. */
inline void ZqWmUpdateRootPosition(ZqWmInfo *wmPtr)
{
    if (wmPtr->flags & WM_ROOT_POSITION_STALE) {
	ZqWmUpdateFrame(wmPtr);
    }
}
/* Reads _NET_WM_STATE when it changed since it was last read. */
void ZqWmUpdateNetState(ZqWmInfo *wmPtr);
/*
 * A move the program asked for is over (WM_MOVE_PENDING is cleared): where
 * the wrapper now sits agrees with the position asked for.
 */
void ZqWmMoveSettled(ZqWmInfo *wmPtr);
/* Whether the property names the virtual root a window manager uses. */
bool ZqWmIsVirtualRootProperty(Zq_Window *win, Atom property);
void ZqWmNetStateMessage(Zq_Window *win, Atom state, bool add);
int ZqWmSetWindowTypes(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *types);
Tcl_Obj *ZqWmGetWindowTypes(Zq_Window *win);
void ZqWmRegisterGeometry(Zq_Window *win);
/*
 * Lets go of the record's menubar and returns it (null when there is none).
 * The caller destroys it once it uses the record no more: its <Destroy>
 * bindings may run anything.
 */
Zq_Window *ZqWmTakeMenubar(ZqWmInfo *wmPtr);

/* The top-level of a window: the nearest ancestor-or-self at the top of a hierarchy. */
Zq_Window *ZqWmTopOf(Zq_Window *win);

/* The wm command (wm_cmd.cc, wm_cmd_state.cc). */
int ZqWmCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[]);

typedef int(ZqWmSubProc)(Zq_Window *win, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);

/* Helpers of the wm subcommands: whether the top-level was ever mapped ... */
inline bool ZqWmMappedBefore(const ZqWmInfo *wmPtr)
{
    return !(wmPtr->flags & WM_NEVER_MAPPED);
}

/*
 * Makes other's X window exist for the wm subcommand on win, which the wm
 * command holds. The <Configure> this sends to other (or to its parents)
 * runs bindings at once: false, with the error set, when they destroyed
 * either window or took win from the window manager.
 */
bool ZqWmMakeExist(Tcl_Interp *interp, Zq_Window *win, Zq_Window *other);

/* ... "wrong # args" after "wm subcommand", returning TCL_ERROR ... */
inline int ZqWmUsage(Tcl_Interp *interp, Tcl_Obj *const objv[], const char *usage)
{
    Tcl_WrongNumArgs(interp, 2, objv, usage);
    return TCL_ERROR;
}

/* ... and whether a word is the empty string. */
inline bool ZqWmIsEmpty(Tcl_Obj *obj)
{
    Tcl_Size length = 0;
    Tcl_GetStringFromObj(obj, &length);
    return length == 0;
}
ZqWmSubProc ZqWmDeiconifyCmd, ZqWmForgetCmd, ZqWmIconbadgeCmd, ZqWmIconifyCmd,
	ZqWmIconphotoCmd, ZqWmIconwindowCmd, ZqWmManageCmd, ZqWmProtocolCmd,
	ZqWmStackorderCmd, ZqWmStateCmd, ZqWmTransientCmd, ZqWmWithdrawCmd;
int ZqWmTracingCmd(Zq_Window *mainWin, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);
/* The commands the badge code of the script library asks about icon photos. */
void ZqWmIconPhotoInit(Tcl_Interp *interp);

/* Embedding (embed.cc): the container record's half when it is ours. */
bool ZqEmbedHasRecord(Zq_Window *win);
/*
 * The container window of an embedded window and the root window of the
 * container's screen; false without a record.
 */
bool ZqEmbedContainerWindow(Zq_Window *win, Window *parentPtr, Window *rootPtr);

/*
 * Size of the _NET_WM_ICON array of images of the given sizes: 2 items per
 * image plus one per pixel, counted in 64 bits. Fails (returns false) when
 * the count exceeds maxItems (what one X property request can carry), an
 * int, or an allocation's size.
 */
bool ZqWmIconItemCount(const int *sizes, std::size_t numImages, long maxItems,
	std::size_t *countPtr);

/* Packs one image into _NET_WM_ICON items; returns the end of what it wrote. */
long *ZqWmPackIconImage(const Zq_PhotoImageBlock &block, long *out);

#endif
