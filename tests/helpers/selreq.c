/*
 * selreq.c --
 *
 *	A selection requestor for the tests, for what xclip and xsel cannot
 *	do: MULTIPLE requests, requests without a property, and an INCR
 *	transfer whose requestor stops reading.
 *	  selreq multiple SELECTION TARGET ...  one line per pair: target, property, value
 *	  selreq noprop SELECTION TARGET        the reply's property and value
 *	  selreq stall SELECTION TARGET         reads the INCR announcement, then stops
 *	  selreq hold SELECTION SECONDS         owns the selection and never answers
 *	  selreq serve SELECTION CHUNK ...      owns it and answers UTF8_STRING by INCR
 *	                                        with the chunks (\xHH escapes), then an
 *	                                        empty chunk; prints "done" at the end
 *	  selreq give SELECTION BYTES           owns it ("owned") and answers one request
 *	                                        with the bytes (\xHH escapes) as
 *	                                        UTF8_STRING at once; prints "done"
 *	  selreq atom NAME                      interns the name (\xHH escapes); prints
 *	                                        the atom's number
 *	  selreq app NAME WORDS SECONDS         an application another toolkit could
 *	                                        write: WORDS (\xHH escapes) as its
 *	                                        ZQ_APPLICATION property, NAME (escapes)
 *	                                        entered in the root's registry; prints
 *	                                        "ready" and lives SECONDS
 *	  selreq put WINDOW PROPERTY BYTES      appends the bytes (\xHH escapes) to a
 *	                                        window's property, of type STRING
 */

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static Display *display;
static Window window;

static Atom Intern(const char *name)
{
    return XInternAtom(display, name, False);
}

/* Waits for the SelectionNotify of a request, up to 10 seconds. */
static int WaitNotify(XSelectionEvent *out)
{
    for (int i = 0; i < 1000; i++) {
	XEvent ev;
	while (XPending(display)) {
	    XNextEvent(display, &ev);
	    if (ev.type == SelectionNotify) {
		*out = ev.xselection;
		return 1;
	    }
	}
	usleep(10000);
    }
    return 0;
}

static void PrintProperty(Atom property)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = NULL;
    if (property == None || XGetWindowProperty(display, window, property, 0, 100000, False, AnyPropertyType, &type, &format, &count, &after, &data) != Success) {
	printf("{}\n");
	return;
    }
    char *typeName = type ? XGetAtomName(display, type) : NULL;
    if (format == 8) {
	printf("%s {%.*s}\n", typeName ? typeName : "None", (int)count, (char *)data);
    } else {
	printf("%s %lu\n", typeName ? typeName : "None", count);
    }
    if (typeName) {
	XFree(typeName);
    }
    if (data) {
	XFree(data);
    }
}

static int Multiple(Atom selection, int n, char **targets)
{
    long *pairs = calloc(2 * n, sizeof(long));
    for (int i = 0; i < n; i++) {
	char name[32];
	snprintf(name, sizeof(name), "SELREQ_%d", i);
	pairs[2 * i] = Intern(targets[i]);
	pairs[2 * i + 1] = Intern(name);
    }
    Atom param = Intern("SELREQ_PARAM");
    XChangeProperty(display, window, param, Intern("ATOM_PAIR"), 32, PropModeReplace,
	    (unsigned char *)pairs, 2 * n);
    XConvertSelection(display, selection, Intern("MULTIPLE"), param, window, CurrentTime);
    XSelectionEvent ev;
    if (!WaitNotify(&ev) || ev.property == None) {
	printf("refused\n");
	return 1;
    }
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = NULL;
    XGetWindowProperty(display, window, param, 0, 100000, False, AnyPropertyType, &type,
	    &format, &count, &after, &data);
    long *back = (long *)data;
    for (unsigned long i = 0; i + 1 < count; i += 2) {
	char *prop = back[i + 1] ? XGetAtomName(display, back[i + 1]) : NULL;
	printf("%s %s ", targets[i / 2], prop ? prop : "None");
	PrintProperty(back[i + 1]);
	if (prop) {
	    XFree(prop);
	}
    }
    XFree(data);
    free(pairs);
    return 0;
}

static int NoProperty(Atom selection, Atom target)
{
    XConvertSelection(display, selection, target, None, window, CurrentTime);
    XSelectionEvent ev;
    if (!WaitNotify(&ev)) {
	printf("timeout\n");
	return 1;
    }
    char *name = ev.property ? XGetAtomName(display, ev.property) : NULL;
    printf("%s ", name ? name : "None");
    if (name) {
	XFree(name);
    }
    PrintProperty(ev.property);
    return 0;
}

static int Stall(Atom selection, Atom target)
{
    Atom property = Intern("SELREQ_STALL");
    XConvertSelection(display, selection, target, property, window, CurrentTime);
    XSelectionEvent ev;
    if (!WaitNotify(&ev)) {
	printf("timeout\n");
	return 1;
    }
    PrintProperty(ev.property);
    fflush(stdout);
    /* Never delete the property: the owner must give up on its own. */
    sleep(7);
    return 0;
}

/* Takes the selection and tells the test so on standard output. */
static void Own(Atom selection)
{
    XSetSelectionOwner(display, selection, window, CurrentTime);
    XSync(display, False);
    printf("owned\n");
    fflush(stdout);
}

static int Hold(Atom selection, int seconds)
{
    Own(selection);
    sleep(seconds);
    return 0;
}

/* Decodes \xHH escapes of a chunk argument into at most room bytes. */
static int Unescape(const char *in, char *out, int room)
{
    int n = 0;
    while (*in && n < room) {
	if (in[0] == '\\' && in[1] == 'x' && in[2] && in[3]) {
	    char hex[3] = {in[2], in[3], 0};
	    out[n++] = (char)strtol(hex, NULL, 16);
	    in += 4;
	} else {
	    out[n++] = *in++;
	}
    }
    return n;
}

/* Waits for the requestor to delete the property, up to 10 seconds. */
static int WaitDelete(Window requestor, Atom property)
{
    for (int i = 0; i < 1000; i++) {
	XEvent ev;
	while (XPending(display)) {
	    XNextEvent(display, &ev);
	    if (ev.type == PropertyNotify && ev.xproperty.window == requestor
		    && ev.xproperty.atom == property && ev.xproperty.state == PropertyDelete) {
		return 1;
	    }
	}
	usleep(10000);
    }
    return 0;
}

static int Serve(Atom selection, int n, char **chunks)
{
    Own(selection);
    Atom utf8 = Intern("UTF8_STRING");
    XEvent ev;
    do {
	XNextEvent(display, &ev);
    } while (ev.type != SelectionRequest);
    XSelectionRequestEvent req = ev.xselectionrequest;
    XSelectInput(display, req.requestor, PropertyChangeMask);
    long total = 0;
    XChangeProperty(display, req.requestor, req.property, Intern("INCR"), 32,
	    PropModeReplace, (unsigned char *)&total, 1);
    XSelectionEvent reply = {SelectionNotify, 0, True, display, req.requestor,
	    req.selection, req.target, req.property, req.time};
    XSendEvent(display, req.requestor, False, 0, (XEvent *)&reply);
    XFlush(display);
    if (!WaitDelete(req.requestor, req.property)) {
	return 1;
    }
    for (int i = 0; i <= n; i++) {
	char buffer[4096];
	int length = i < n ? Unescape(chunks[i], buffer, sizeof(buffer)) : 0;
	XChangeProperty(display, req.requestor, req.property, utf8, 8, PropModeReplace,
		(unsigned char *)buffer, length);
	XFlush(display);
	if (!WaitDelete(req.requestor, req.property)) {
	    return 1;
	}
    }
    printf("done\n");
    return 0;
}

/* Answers the first request for the selection with the bytes, whole. */
static int Give(Atom selection, const char *bytes)
{
    Own(selection);
    XEvent ev;
    do {
	XNextEvent(display, &ev);
    } while (ev.type != SelectionRequest);
    XSelectionRequestEvent req = ev.xselectionrequest;
    char buffer[4096];
    int length = Unescape(bytes, buffer, sizeof(buffer));
    XChangeProperty(display, req.requestor, req.property, Intern("UTF8_STRING"), 8,
	    PropModeReplace, (unsigned char *)buffer, length);
    XSelectionEvent reply = {SelectionNotify, 0, True, display, req.requestor,
	    req.selection, req.target, req.property, req.time};
    XSendEvent(display, req.requestor, False, 0, (XEvent *)&reply);
    XSync(display, False);
    printf("done\n");
    return 0;
}

/* Appends escaped bytes to a property of type STRING. */
static void Put(Window target, const char *property, const char *bytes)
{
    char buffer[4096];
    int length = Unescape(bytes, buffer, sizeof(buffer));
    XChangeProperty(display, target, Intern(property), XA_STRING, 8, PropModeAppend,
	    (unsigned char *)buffer, length);
    XSync(display, False);
}

static int InternEscaped(const char *name)
{
    char buffer[4096];
    int length = Unescape(name, buffer, sizeof(buffer) - 1);
    buffer[length] = 0;
    printf("%lu\n", (unsigned long)XInternAtom(display, buffer, False));
    return 0;
}

/* An application entered in the registry, with bytes of its own choosing. */
static int App(const char *name, const char *words, int seconds)
{
    char entry[4200];
    int length = snprintf(entry, 32, "%lx ", (unsigned long)window);
    length += Unescape(name, entry + length, (int)sizeof(entry) - length - 1);
    entry[length++] = 0;
    char buffer[4096];
    int n = Unescape(words, buffer, sizeof(buffer));
    XChangeProperty(display, window, Intern("ZQ_APPLICATION"), XA_STRING, 8, PropModeReplace,
	    (unsigned char *)buffer, n);
    XChangeProperty(display, DefaultRootWindow(display), Intern("InterpRegistry"), XA_STRING,
	    8, PropModePrepend, (unsigned char *)entry, length);
    XSync(display, False);
    printf("ready\n");
    fflush(stdout);
    sleep(seconds);
    return 0;
}

int main(int argc, char **argv)
{
    int least = argc > 1 && strcmp(argv[1], "atom") == 0 ? 3 : 4;
    if (argc < least || (display = XOpenDisplay(NULL)) == NULL) {
	fprintf(stderr, "usage: selreq multiple|noprop|stall SELECTION TARGET ...\n");
	return 2;
    }
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, window, PropertyChangeMask);
    Atom selection = Intern(argv[2]);
    int code = 2;
    if (strcmp(argv[1], "multiple") == 0) {
	code = Multiple(selection, argc - 3, argv + 3);
    } else if (strcmp(argv[1], "noprop") == 0) {
	code = NoProperty(selection, Intern(argv[3]));
    } else if (strcmp(argv[1], "hold") == 0) {
	code = Hold(selection, atoi(argv[3]));
    } else if (strcmp(argv[1], "serve") == 0) {
	code = Serve(selection, argc - 3, argv + 3);
    } else if (strcmp(argv[1], "give") == 0) {
	code = Give(selection, argv[3]);
    } else if (strcmp(argv[1], "atom") == 0) {
	code = InternEscaped(argv[2]);
    } else if (strcmp(argv[1], "app") == 0 && argc == 5) {
	code = App(argv[2], argv[3], atoi(argv[4]));
    } else if (strcmp(argv[1], "put") == 0 && argc == 5) {
	Window target = strcmp(argv[2], "root") == 0 ? DefaultRootWindow(display)
						     : strtoul(argv[2], NULL, 0);
	Put(target, argv[3], argv[4]);
	code = 0;
    } else if (strcmp(argv[1], "stall") == 0) {
	code = Stall(selection, Intern(argv[3]));
    }
    XCloseDisplay(display);
    return code;
}
