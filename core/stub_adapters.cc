/*
 * stub_adapters.cc --
 *
 *	Small functions that stand in slots of the exported function tables.
 */

#include "zqIntDecls.h"

extern "C" {

int ZqStubNoOp(void)
{
    return 0;
}

int ZqPutImage(unsigned long *, int, Display *display, Drawable d, GC gc,
	XImage *image, int srcX, int srcY, int destX, int destY,
	unsigned int width, unsigned int height)
{
    return XPutImage(display, d, gc, image, srcX, srcY, destX, destY, width, height);
}

/* The idle time with every negative result made -1. */
long ZqCompatGetUserInactiveTime(Display *display)
{
    long idle = Zq_GetUserInactiveTime(display);
    return idle < 0 ? -1 : idle;
}

} // extern "C"
