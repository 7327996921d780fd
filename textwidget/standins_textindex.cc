/*
 * standins_textindex.cc --
 *
 *	STAND-INS, to be deleted: weak definitions of the display functions
 *	that the indices and marks call and that the display unit of the text
 *	widget has not provided yet, so that the library links meanwhile. The
 *	real definitions replace them as soon as they are linked in. Those
 *	that must never run end the process; reporting a change does nothing
 *	and a character box answers "not visible".
 */

#include "text.h"

#define ZQ_STANDIN __attribute__((weak))

namespace {
[[noreturn]] void Missing(const char *name)
{
    Tcl_Panic("text stand-in called: %s", name);
}
} // namespace

ZQ_STANDIN void ZqTextChanged(ZqSharedText *, ZqText *, const ZqTextIndex *,
	const ZqTextIndex *) {}
ZQ_STANDIN int ZqTextCharBbox(ZqText *, const ZqTextIndex *, int *, int *, int *,
	int *, int *, int *) { return -1; }
ZQ_STANDIN void ZqTextDisplayLineBounds(ZqText *, ZqTextIndex *, int, int *)
	{ Missing("ZqTextDisplayLineBounds"); }
ZQ_STANDIN void ZqTextIndexAtX(ZqText *, int, ZqTextIndex *)
	{ Missing("ZqTextIndexAtX"); }
ZQ_STANDIN void ZqTextPixelToIndex(ZqText *, int, int, ZqTextIndex *, int *)
	{ Missing("ZqTextPixelToIndex"); }
ZQ_STANDIN int ZqTextWalkDownPixels(ZqText *, ZqTextIndex *, int)
	{ Missing("ZqTextWalkDownPixels"); }
