/*
 * traymgr.c --
 *
 *	A small system-tray manager for the tests. It owns the selection
 *	_NET_SYSTEM_TRAY_S<screen>, announces itself with MANAGER on the root
 *	window, docks icons (reparents them into slots of its window) and
 *	prints one line for everything it receives. Like the trays of desktops
 *	it decides the size of its icons: an icon that resizes itself is put
 *	back to the size of its slot. The lines:
 *	  manager WINDOW                    after each announcement
 *	  dock ICON VERSION FLAGS SLOT      a dock request (VERSION none: no _XEMBED_INFO)
 *	  xembed ICON VERSION FLAGS         _XEMBED_INFO of a docked icon changed
 *	  begin ICON TIMEOUT LENGTH ID      a balloon message begins
 *	  data ICON {TEXT}                  one piece of balloon text (20 bytes, NULs cut)
 *	  cancel ICON ID                    a balloon message is cancelled
 *	  gone ICON                         a docked icon was destroyed
 *	Commands on standard input, one a line:
 *	  restart       lets every icon go to the root, destroys the manager
 *	                window and announces a new one
 *	  orientation N sets _NET_SYSTEM_TRAY_ORIENTATION (N none: removes it)
 *	  geometry      prints "geometry X Y" of the manager window on the root
 *	  quit          lets the icons go and ends
 *	Options: -screen N, -visual argb|default|none, -orientation N, -slot PIXELS.
 */

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <unistd.h>

#define MAX_ICONS 16
#define MANAGER_X 100
#define MANAGER_Y 50

static Display *display;
static int screen;
static Window root, manager;
static Atom selectionAtom, managerAtom, opcodeAtom, dataAtom, xembedAtom, visualAtom,
	orientationAtom;
static const char *visualKind = "none";
static long orientation = -1;
static int slot = 24;
static Window icons[MAX_ICONS];
static int numIcons;

static Atom Intern(const char *name)
{
    return XInternAtom(display, name, False);
}

static int IgnoreErrors(Display *d, XErrorEvent *e)
{
    (void)d;
    (void)e;
    return 0;
}

static void SetOrientation(void)
{
    if (orientation < 0) {
	XDeleteProperty(display, manager, orientationAtom);
    } else {
	XChangeProperty(display, manager, orientationAtom, XA_CARDINAL, 32, PropModeReplace,
		(unsigned char *)&orientation, 1);
    }
}

static void SetVisual(void)
{
    XVisualInfo info;
    long id;
    if (strcmp(visualKind, "argb") == 0) {
	if (!XMatchVisualInfo(display, screen, 32, TrueColor, &info)) {
	    return;
	}
	id = (long)info.visualid;
    } else if (strcmp(visualKind, "default") == 0) {
	id = (long)XVisualIDFromVisual(DefaultVisual(display, screen));
    } else {
	return;
    }
    XChangeProperty(display, manager, visualAtom, XA_VISUALID, 32, PropModeReplace,
	    (unsigned char *)&id, 1);
}

/* A new manager window, the selection, and the MANAGER announcement. */
static void Announce(void)
{
    XSetWindowAttributes atts;
    atts.override_redirect = True;
    atts.background_pixel = BlackPixel(display, screen);
    atts.event_mask = SubstructureNotifyMask | StructureNotifyMask;
    manager = XCreateWindow(display, root, MANAGER_X, MANAGER_Y, (unsigned)(slot * MAX_ICONS),
	    (unsigned)slot, 0, CopyFromParent, InputOutput, CopyFromParent,
	    CWOverrideRedirect | CWBackPixel | CWEventMask, &atts);
    SetVisual();
    SetOrientation();
    XMapWindow(display, manager);
    XSetSelectionOwner(display, selectionAtom, manager, CurrentTime);

    XEvent ev;
    memset(&ev, 0, sizeof(ev));
    ev.xclient.type = ClientMessage;
    ev.xclient.window = root;
    ev.xclient.message_type = managerAtom;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = CurrentTime;
    ev.xclient.data.l[1] = (long)selectionAtom;
    ev.xclient.data.l[2] = (long)manager;
    XSendEvent(display, root, False, StructureNotifyMask, &ev);
    XSync(display, False);
    printf("manager %lu\n", manager);
}

/* Reads _XEMBED_INFO of an icon; 0 when it has none. */
static int ReadXembed(Window icon, long *version, long *flags)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = NULL;
    int found = 0;
    if (XGetWindowProperty(display, icon, xembedAtom, 0, 2, False, xembedAtom, &type, &format,
		&count, &after, &data)
		    == Success
	    && data && format == 32 && count == 2) {
	*version = ((long *)data)[0];
	*flags = ((long *)data)[1];
	found = 1;
    }
    if (data) {
	XFree(data);
    }
    return found;
}

static int FindIcon(Window icon)
{
    for (int i = 0; i < numIcons; i++) {
	if (icons[i] == icon) {
	    return i;
	}
    }
    return -1;
}

static void Dock(Window icon)
{
    long version, flags;
    int found = ReadXembed(icon, &version, &flags);
    int index = FindIcon(icon);
    if (index < 0 && numIcons < MAX_ICONS) {
	index = numIcons++;
	icons[index] = icon;
    }
    XSelectInput(display, icon, PropertyChangeMask | StructureNotifyMask);
    XAddToSaveSet(display, icon);
    XReparentWindow(display, icon, manager, index * slot, 0);
    XResizeWindow(display, icon, (unsigned)slot, (unsigned)slot);
    if (!found || (flags & 1)) {
	XMapWindow(display, icon);
    }
    XSync(display, False);
    if (found) {
	printf("dock %lu %ld %ld %d\n", icon, version, flags, index);
    } else {
	printf("dock %lu none none %d\n", icon, index);
    }
}

static void Forget(Window icon)
{
    int index = FindIcon(icon);
    if (index >= 0) {
	icons[index] = icons[--numIcons];
    }
}

/* Lets every docked icon go to the root, as a manager does when it ends. */
static void ReleaseIcons(void)
{
    for (int i = 0; i < numIcons; i++) {
	XUnmapWindow(display, icons[i]);
	XReparentWindow(display, icons[i], root, 0, 0);
	XRemoveFromSaveSet(display, icons[i]);
    }
    numIcons = 0;
    XSync(display, False);
}

static void PrintText(const char *bytes, int length)
{
    putchar('{');
    for (int i = 0; i < length && bytes[i]; i++) {
	unsigned char c = (unsigned char)bytes[i];
	if (c < 0x20 || c >= 0x7f || c == '{' || c == '}' || c == '\\') {
	    printf("\\x%02x", c);
	} else {
	    putchar(c);
	}
    }
    putchar('}');
}

static void ClientMessageEvent(XClientMessageEvent *e)
{
    if (e->message_type == opcodeAtom) {
	switch (e->data.l[1]) {
	case 0:
	    Dock((Window)e->data.l[2]);
	    break;
	case 1:
	    printf("begin %lu %ld %ld %ld\n", e->window, e->data.l[2], e->data.l[3], e->data.l[4]);
	    break;
	case 2:
	    printf("cancel %lu %ld\n", e->window, e->data.l[2]);
	    break;
	default:
	    printf("opcode %lu %ld\n", e->window, e->data.l[1]);
	    break;
	}
    } else if (e->message_type == dataAtom) {
	printf("data %lu ", e->window);
	PrintText(e->data.b, 20);
	putchar('\n');
    }
}

static void HandleEvent(XEvent *ev)
{
    long version, flags;
    switch (ev->type) {
    case ClientMessage:
	ClientMessageEvent(&ev->xclient);
	break;
    case PropertyNotify:
	if (ev->xproperty.atom == xembedAtom && FindIcon(ev->xproperty.window) >= 0
		&& ReadXembed(ev->xproperty.window, &version, &flags)) {
	    printf("xembed %lu %ld %ld\n", ev->xproperty.window, version, flags);
	    if (flags & 1) {
		XMapWindow(display, ev->xproperty.window);
	    } else {
		XUnmapWindow(display, ev->xproperty.window);
	    }
	}
	break;
    case ConfigureNotify:
	if (ev->xconfigure.event == ev->xconfigure.window
		&& FindIcon(ev->xconfigure.window) >= 0
		&& (ev->xconfigure.width != slot || ev->xconfigure.height != slot)) {
	    XResizeWindow(display, ev->xconfigure.window, (unsigned)slot, (unsigned)slot);
	    XSync(display, False);
	}
	break;
    case DestroyNotify:
	if (ev->xdestroywindow.event == ev->xdestroywindow.window
		&& FindIcon(ev->xdestroywindow.window) >= 0) {
	    Forget(ev->xdestroywindow.window);
	    printf("gone %lu\n", ev->xdestroywindow.window);
	}
	break;
    default:
	break;
    }
}

/* One command line; returns 0 to end. */
static int Command(char *line)
{
    line[strcspn(line, "\r\n")] = '\0';
    if (strcmp(line, "restart") == 0) {
	ReleaseIcons();
	XDestroyWindow(display, manager);
	XSync(display, False);
	Announce();
    } else if (strncmp(line, "orientation ", 12) == 0) {
	orientation = strcmp(line + 12, "none") == 0 ? -1 : atol(line + 12);
	SetOrientation();
	XSync(display, False);
	printf("orientation %ld\n", orientation);
    } else if (strcmp(line, "geometry") == 0) {
	int x, y;
	Window child;
	XTranslateCoordinates(display, manager, root, 0, 0, &x, &y, &child);
	printf("geometry %d %d\n", x, y);
    } else if (strcmp(line, "quit") == 0) {
	ReleaseIcons();
	return 0;
    }
    return 1;
}

static void ParseOptions(int argc, char **argv)
{
    for (int i = 1; i + 1 < argc; i += 2) {
	if (strcmp(argv[i], "-screen") == 0) {
	    screen = atoi(argv[i + 1]);
	} else if (strcmp(argv[i], "-visual") == 0) {
	    visualKind = argv[i + 1];
	} else if (strcmp(argv[i], "-orientation") == 0) {
	    orientation = atol(argv[i + 1]);
	} else if (strcmp(argv[i], "-slot") == 0) {
	    slot = atoi(argv[i + 1]);
	}
    }
}

int main(int argc, char **argv)
{
    display = XOpenDisplay(NULL);
    if (display == NULL) {
	fprintf(stderr, "traymgr: cannot open display\n");
	return 1;
    }
    screen = DefaultScreen(display);
    ParseOptions(argc, argv);
    setvbuf(stdout, NULL, _IOLBF, 0);
    setvbuf(stdin, NULL, _IONBF, 0);
    XSetErrorHandler(IgnoreErrors);
    root = RootWindow(display, screen);
    char name[40];
    snprintf(name, sizeof(name), "_NET_SYSTEM_TRAY_S%d", screen);
    selectionAtom = Intern(name);
    managerAtom = Intern("MANAGER");
    opcodeAtom = Intern("_NET_SYSTEM_TRAY_OPCODE");
    dataAtom = Intern("_NET_SYSTEM_TRAY_MESSAGE_DATA");
    xembedAtom = Intern("_XEMBED_INFO");
    visualAtom = Intern("_NET_SYSTEM_TRAY_VISUAL");
    orientationAtom = Intern("_NET_SYSTEM_TRAY_ORIENTATION");
    Announce();

    int xfd = ConnectionNumber(display);
    char line[256];
    for (;;) {
	while (XPending(display)) {
	    XEvent ev;
	    XNextEvent(display, &ev);
	    HandleEvent(&ev);
	}
	fd_set fds;
	FD_ZERO(&fds);
	FD_SET(xfd, &fds);
	FD_SET(0, &fds);
	if (select(xfd + 1, &fds, NULL, NULL, NULL) < 0) {
	    continue;
	}
	if (FD_ISSET(0, &fds)) {
	    if (fgets(line, sizeof(line), stdin) == NULL || !Command(line)) {
		break;
	    }
	}
    }
    XDestroyWindow(display, manager);
    XCloseDisplay(display);
    return 0;
}
