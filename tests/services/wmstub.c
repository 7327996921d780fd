/*
 * wmstub.c --
 *
 *	A scripted stand-in window manager for the tests: it reparents every
 *	top-level into a frame with known offsets (5 pixels left, 25 above),
 *	placed by the client's window gravity,
 *	answers configure requests with the ICCCM's synthetic ConfigureNotify,
 *	pings each new client once and reports the answer. Options:
 *	  -ignore-configure   never answer a configure request
 *	  -vroot              put frames inside a virtual root at -200,-100
 *	                      (3000x2000) named by __SWM_ROOT on each client
 *	  -no-synthetic       never send the synthetic ConfigureNotify, which
 *	                      the ICCCM lets a manager leave out after a resize
 *	  -slow-manage        take half a second to finish managing a new
 *	                      client (WM_STATE Normal, its window mapped once
 *	                      more, "managed 0x..." printed); a client that
 *	                      unmaps it meanwhile is shown again, and the stub
 *	                      prints "managed 0x... early" and handles nothing
 *	                      more until a line comes on its standard input.
 *	                      An unmapped client is let go as the ICCCM says
 *	                      (back to the root, its _NET_WM_STATE erased as
 *	                      the freedesktop hints ask, WM_STATE deleted,
 *	                      "withdrawn 0x..." printed).
 *	  -late-state         grant the _NET_WM_STATE a new client asks for
 *	                      (written back), then stay busy a fifth of a
 *	                      second before writing WM_STATE Normal, as a
 *	                      loaded manager may; an unmapped client is let
 *	                      go as with -slow-manage
 *	It prints "ready" once it manages the screen and one line per event
 *	worth checking ("pong 0x..."; with -no-synthetic, "configured 0x..."
 *	once it has answered a configure request).
 */

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#define OFFSET_X 5
#define OFFSET_Y 25
#define MAX_CLIENTS 64

typedef struct {
    Window client;
    Window frame;
    int unmapSeen;
} Client;

static Display *dpy;
static Window root;
static Window parentOfFrames;
static Client clients[MAX_CLIENTS];
static int ignoreConfigure;
static int noSynthetic;
static int slowManage;
static int lateState;

static Client *FindClient(Window w)
{
    for (int i = 0; i < MAX_CLIENTS; i++) {
	if (clients[i].client == w || (clients[i].frame == w && w != None)) {
	    return &clients[i];
	}
    }
    return NULL;
}

static void SendConfigure(Client *c)
{
    XWindowAttributes fa, ca;
    if (noSynthetic
	    || !XGetWindowAttributes(dpy, c->frame, &fa)
	    || !XGetWindowAttributes(dpy, c->client, &ca)) {
	return;
    }
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(dpy, c->client, root, 0, 0, &x, &y, &child);
    XEvent ev;
    memset(&ev, 0, sizeof(ev));
    ev.xconfigure.type = ConfigureNotify;
    ev.xconfigure.event = c->client;
    ev.xconfigure.window = c->client;
    ev.xconfigure.x = x;
    ev.xconfigure.y = y;
    ev.xconfigure.width = ca.width;
    ev.xconfigure.height = ca.height;
    XSendEvent(dpy, c->client, False, StructureNotifyMask, &ev);
}

/*
 * Where the frame goes relative to the place the client asked for, by the
 * window gravity of its WM_NORMAL_HINTS (ICCCM 4.1.2.3): the frame's point
 * of that gravity lands where the client's would be.
 */
static void GravityShift(Window client, int *dx, int *dy)
{
    XSizeHints hints;
    long supplied = 0;
    int gravity = NorthWestGravity;
    if (XGetWMNormalHints(dpy, client, &hints, &supplied) && (hints.flags & PWinGravity)) {
	gravity = hints.win_gravity;
    }
    int column = (gravity - 1) % 3; /* 0 west, 1 middle, 2 east */
    int row = (gravity - 1) / 3;    /* 0 north, 1 middle, 2 south */
    *dx = -column * OFFSET_X;
    *dy = -row * (OFFSET_Y + OFFSET_X) / 2;
    if (gravity == StaticGravity) {
	*dx = -OFFSET_X;
	*dy = -OFFSET_Y;
    } else if (gravity < NorthWestGravity || gravity > SouthEastGravity) {
	*dx = *dy = 0;
    }
}

static void Ping(Window client)
{
    XEvent ev;
    memset(&ev, 0, sizeof(ev));
    ev.xclient.type = ClientMessage;
    ev.xclient.window = client;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = (long)XInternAtom(dpy, "_NET_WM_PING", False);
    ev.xclient.data.l[1] = CurrentTime;
    ev.xclient.data.l[2] = (long)client;
    XSendEvent(dpy, client, False, 0, &ev);
}

static Bool SeeUnmap(Display *d, XEvent *ev, XPointer arg)
{
    (void)d;
    Client *c = (Client *)arg;
    if (ev->type == UnmapNotify && ev->xunmap.window == c->client) {
	c->unmapSeen = 1;
    }
    return False; /* looks at the queue, takes nothing from it */
}

/* Whether the client unmapped its window within half a second. */
static int UnmappedSoon(Client *c)
{
    XEvent ev;
    c->unmapSeen = 0;
    for (int i = 0; i < 100 && !c->unmapSeen; i++) {
	XSync(dpy, False);
	XCheckIfEvent(dpy, &ev, SeeUnmap, (XPointer)c);
	if (!c->unmapSeen) {
	    usleep(5000);
	}
    }
    return c->unmapSeen;
}

/*
 * The late half of managing a new client with -slow-manage: WM_STATE
 * Normal and the window mapped once more, as a manager does that shows a
 * window in a later step.
 */
static void FinishManage(Client *c)
{
    int early = UnmappedSoon(c);
    long state[2] = {NormalState, None};
    Atom wmState = XInternAtom(dpy, "WM_STATE", False);
    XChangeProperty(dpy, c->client, wmState, wmState, 32, PropModeReplace,
	    (unsigned char *)state, 2);
    XMapWindow(dpy, c->client);
    XSync(dpy, False);
    printf("managed 0x%lx%s\n", (unsigned long)c->client, early ? " early" : "");
    fflush(stdout);
    if (early) {
	char line[64];
	if (fgets(line, sizeof(line), stdin) == NULL) {
	    return;
	}
    }
}

/*
 * The late steps of managing a new client with -late-state: the states
 * it asked for are granted at once, WM_STATE comes after a busy moment in
 * which the manager handles nothing, so the client's window is shown in
 * its frame before it is marked managed.
 */
static void GrantThenMarkLate(Client *c)
{
    Atom netState = XInternAtom(dpy, "_NET_WM_STATE", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = NULL;
    if (XGetWindowProperty(dpy, c->client, netState, 0, 64, False, XA_ATOM, &type, &format,
		&count, &after, &data)
	    == Success) {
	XChangeProperty(dpy, c->client, netState, XA_ATOM, 32, PropModeReplace,
		data ? data : (unsigned char *)"", format == 32 ? (int)count : 0);
	if (data) XFree(data);
    }
    XSync(dpy, False);
    usleep(200000);
    long state[2] = {NormalState, None};
    Atom wmState = XInternAtom(dpy, "WM_STATE", False);
    XChangeProperty(dpy, c->client, wmState, wmState, 32, PropModeReplace,
	    (unsigned char *)state, 2);
    XSync(dpy, False);
}

/* Lets an unmapped client go (ICCCM 4.1.4) with -slow-manage or -late-state. */
static void Release(Client *c)
{
    XWindowAttributes fa;
    memset(&fa, 0, sizeof(fa));
    XGetWindowAttributes(dpy, c->frame, &fa);
    XUnmapWindow(dpy, c->client);
    XReparentWindow(dpy, c->client, root, fa.x, fa.y);
    XRemoveFromSaveSet(dpy, c->client);
    XDeleteProperty(dpy, c->client, XInternAtom(dpy, "_NET_WM_STATE", False));
    XDeleteProperty(dpy, c->client, XInternAtom(dpy, "WM_STATE", False));
    XDestroyWindow(dpy, c->frame);
    XSync(dpy, False);
    printf("withdrawn 0x%lx\n", (unsigned long)c->client);
    fflush(stdout);
    c->client = c->frame = None;
}

static void Manage(Window w)
{
    Client *c = FindClient(w);
    if (c) {
	XMapWindow(dpy, c->client);
	XMapWindow(dpy, c->frame);
	return;
    }
    c = FindClient(None);
    if (c == NULL) {
	XMapWindow(dpy, w);
	return;
    }
    XWindowAttributes wa;
    XGetWindowAttributes(dpy, w, &wa);
    c->client = w;
    int dx = 0, dy = 0;
    GravityShift(w, &dx, &dy);
    c->frame = XCreateSimpleWindow(dpy, parentOfFrames, wa.x + dx, wa.y + dy,
	    (unsigned)wa.width + 2 * OFFSET_X, (unsigned)wa.height + OFFSET_Y + OFFSET_X,
	    0, 0, 0);
    XSelectInput(dpy, c->frame, SubstructureRedirectMask | SubstructureNotifyMask);
    if (parentOfFrames != root) {
	XChangeProperty(dpy, w, XInternAtom(dpy, "__SWM_ROOT", False), XA_WINDOW, 32,
		PropModeReplace, (unsigned char *)&parentOfFrames, 1);
    }
    /* The client outlives this manager: back to the root when it ends. */
    XAddToSaveSet(dpy, w);
    XReparentWindow(dpy, w, c->frame, OFFSET_X, OFFSET_Y);
    XMapWindow(dpy, w);
    XMapWindow(dpy, c->frame);
    XSync(dpy, False);
    SendConfigure(c);
    Ping(w);
    if (slowManage) {
	FinishManage(c);
    } else if (lateState) {
	GrantThenMarkLate(c);
    }
}

static void Configure(XConfigureRequestEvent *req)
{
    Client *c = FindClient(req->window);
    if (ignoreConfigure && c) {
	return;
    }
    XWindowChanges ch;
    ch.x = req->x;
    ch.y = req->y;
    ch.width = req->width;
    ch.height = req->height;
    ch.border_width = req->border_width;
    ch.sibling = req->above;
    ch.stack_mode = req->detail;
    if (c == NULL) {
	XConfigureWindow(dpy, req->window, (unsigned)req->value_mask, &ch);
	return;
    }
    unsigned int mask = (unsigned)req->value_mask & (CWWidth | CWHeight);
    XConfigureWindow(dpy, c->client, mask, &ch);
    XWindowAttributes ca;
    XGetWindowAttributes(dpy, c->client, &ca);
    XWindowChanges fc;
    int dx = 0, dy = 0;
    GravityShift(c->client, &dx, &dy);
    fc.x = req->x + dx;
    fc.y = req->y + dy;
    fc.width = ca.width + 2 * OFFSET_X;
    fc.height = ca.height + OFFSET_Y + OFFSET_X;
    unsigned int fmask = CWWidth | CWHeight | ((unsigned)req->value_mask & (CWX | CWY));
    if (req->value_mask & CWStackMode) {
	fc.stack_mode = req->detail;
	fmask |= CWStackMode;
    }
    XConfigureWindow(dpy, c->frame, fmask, &fc);
    XSync(dpy, False);
    SendConfigure(c);
    if (noSynthetic) {
	/* The client hears of the frame from nothing else. */
	printf("configured 0x%lx\n", (unsigned long)c->client);
	fflush(stdout);
    }
}

static void Unmanage(Window w, int destroyed)
{
    Client *c = FindClient(w);
    if (c == NULL || c->client != w) {
	return;
    }
    if (destroyed) {
	XDestroyWindow(dpy, c->frame);
	c->client = c->frame = None;
    } else if (slowManage || lateState) {
	Release(c);
    } else {
	XUnmapWindow(dpy, c->frame);
    }
}

/* A client may destroy its window while the manager still acts on it. */
static int IgnoreError(Display *d, XErrorEvent *error)
{
    (void)d;
    (void)error;
    return 0;
}

int main(int argc, char **argv)
{
    int vroot = 0;
    for (int i = 1; i < argc; i++) {
	if (strcmp(argv[i], "-ignore-configure") == 0) ignoreConfigure = 1;
	else if (strcmp(argv[i], "-vroot") == 0) vroot = 1;
	else if (strcmp(argv[i], "-no-synthetic") == 0) noSynthetic = 1;
	else if (strcmp(argv[i], "-slow-manage") == 0) slowManage = 1;
	else if (strcmp(argv[i], "-late-state") == 0) lateState = 1;
    }
    dpy = XOpenDisplay(NULL);
    if (dpy == NULL) {
	fprintf(stderr, "wmstub: cannot open display\n");
	return 1;
    }
    XSetErrorHandler(IgnoreError);
    root = DefaultRootWindow(dpy);
    parentOfFrames = root;
    if (vroot) {
	parentOfFrames = XCreateSimpleWindow(dpy, root, -200, -100, 3000, 2000, 0, 0, 0);
	XMapWindow(dpy, parentOfFrames);
	XSelectInput(dpy, parentOfFrames, SubstructureRedirectMask | SubstructureNotifyMask);
    }
    XSelectInput(dpy, root, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(dpy, False);
    printf("ready\n");
    fflush(stdout);
    Atom ping = XInternAtom(dpy, "_NET_WM_PING", False);
    for (;;) {
	XEvent ev;
	XNextEvent(dpy, &ev);
	switch (ev.type) {
	case MapRequest:
	    Manage(ev.xmaprequest.window);
	    break;
	case ConfigureRequest:
	    Configure(&ev.xconfigurerequest);
	    break;
	case UnmapNotify:
	    Unmanage(ev.xunmap.window, 0);
	    break;
	case DestroyNotify:
	    Unmanage(ev.xdestroywindow.window, 1);
	    break;
	case ClientMessage:
	    if ((Atom)ev.xclient.data.l[0] == ping && ev.xclient.window == root) {
		printf("pong 0x%lx\n", (unsigned long)ev.xclient.data.l[2]);
		fflush(stdout);
	    }
	    break;
	default:
	    break;
	}
    }
}
