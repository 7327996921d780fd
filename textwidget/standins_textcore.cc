/*
 * standins_textcore.cc --
 *
 *	STAND-INS, to be deleted: weak definitions of the functions that the
 *	B-tree, segments and tags call and that other units of the text
 *	widget have not provided yet, so that the library links meanwhile.
 *	The real definitions replace them as soon as they are linked in.
 */

#include "text.h"

#define ZQ_STANDIN __attribute__((weak))

ZQ_STANDIN void ZqTextMarkLinesUnmeasured(ZqSharedText *, ZqText *,
	ZqTextLine *, Tcl_Size, int)
{
}

ZQ_STANDIN int LayoutCharSeg(ZqText *, ZqTextIndex *, ZqTextSegment *,
	Tcl_Size, int, Tcl_Size, int, int, ZqTextDispChunk *)
{
    return -1;
}

ZQ_STANDIN int ZqTextIndexOfMark(ZqText *, const char *, ZqTextIndex *)
{
    return TCL_ERROR;
}

ZQ_STANDIN void QueueRepick(ZqText *)
{
}

/* Without a display engine no point lies over a character. */
ZQ_STANDIN void ZqTextPixelToIndex(ZqText *textPtr, int, int,
	ZqTextIndex *indexPtr, int *nearest)
{
    ZqTextMakeByteIndex(textPtr->sharedTextPtr->tree, textPtr, 0, 0, indexPtr);
    if (nearest) {
	*nearest = 1;
    }
}
