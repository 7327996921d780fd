/*
 * standins_textcore.cc --
 *
 *	STAND-INS, to be deleted once the display units of the text widget
 *	provide these functions: no line metrics and no character chunks.
 */

#include "text.h"

void ZqTextMarkLinesUnmeasured(ZqSharedText *, ZqText *, ZqTextLine *,
	Tcl_Size, int)
{
}

int LayoutCharSeg(ZqText *, ZqTextIndex *, ZqTextSegment *, Tcl_Size, int,
	Tcl_Size, int, int, ZqTextDispChunk *)
{
    return -1;
}
