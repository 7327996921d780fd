/*
 * xreply_count.c --
 *
 *	Preloaded into a client by bench/startup.sh: counts the requests that
 *	waited for a reply from the X server (every such request goes through
 *	Xlib's _XReply) and writes the count to $XREPLY_COUNT_FILE at exit.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
static unsigned long count;
typedef int (*ReplyFn)(void *, void *, int, int);
int _XReply(void *dpy, void *rep, int extra, int discard)
{
    static ReplyFn next;
    if (!next) next = (ReplyFn)dlsym(RTLD_NEXT, "_XReply");
    count++;
    return next(dpy, rep, extra, discard);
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
