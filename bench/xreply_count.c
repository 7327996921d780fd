/*
 * xreply_count.c --
 *
 *	Preloaded into a client by the benchmarks: counts the requests that
 *	waited for a reply from the X server (every such request goes through
 *	Xlib's _XReply) and the protocol errors received (each goes through
 *	Xlib's _XError), and writes the reply count to $XREPLY_COUNT_FILE at
 *	exit. Loaded into the interpreter as well (`load FILE Xreplycount`),
 *	it adds the command `xreplies ?sync?`, which returns {replies errors}
 *	so far; with "sync" it first makes the server catch up without
 *	counting that round trip, so the errors of every request sent so far
 *	are in the figure.
 */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <tcl.h>

static unsigned long count;
static unsigned long errors;
static int quiet;
static Display *lastDisplay;

typedef int (*ReplyFn)(void *, void *, int, int);
typedef int (*ErrorFn)(void *, void *);

int _XReply(void *dpy, void *rep, int extra, int discard)
{
    static ReplyFn next;
    if (!next) next = (ReplyFn)dlsym(RTLD_NEXT, "_XReply");
    if (!quiet) count++;
    lastDisplay = dpy;
    return next(dpy, rep, extra, discard);
}

int _XError(void *dpy, void *rep)
{
    static ErrorFn next;
    if (!next) next = (ErrorFn)dlsym(RTLD_NEXT, "_XError");
    errors++;
    return next(dpy, rep);
}

/* xreplies ?sync?: {replies errors} so far. */
static int XrepliesCmd(void *cd, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    (void)cd;
    if (objc > 2 || (objc == 2 && strcmp(Tcl_GetString(objv[1]), "sync") != 0)) {
	Tcl_WrongNumArgs(interp, 1, objv, "?sync?");
	return TCL_ERROR;
    }
    if (objc == 2 && lastDisplay) {
	quiet = 1;
	XSync(lastDisplay, False);
	quiet = 0;
    }
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("%lu %lu", count, errors));
    return TCL_OK;
}

int Xreplycount_Init(Tcl_Interp *interp)
{
    if (Tcl_InitStubs(interp, "9.0", 0) == NULL) return TCL_ERROR;
    Tcl_CreateObjCommand2(interp, "xreplies", XrepliesCmd, NULL, NULL);
    return TCL_OK;
}

__attribute__((destructor)) static void report(void)
{
    const char *f = getenv("XREPLY_COUNT_FILE");
    FILE *out = f ? fopen(f, "w") : stderr;
    if (out) {
	fprintf(out, "%lu\n", count);
	if (f) fclose(out);
    }
}
