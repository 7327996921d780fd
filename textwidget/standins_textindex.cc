/*
 * standins_textindex.cc --
 *
 *	STAND-INS, to be deleted: weak definitions of the text functions that
 *	the indices and marks call and that other units of the text widget
 *	have not provided yet, so that the library links meanwhile. The real
 *	definitions replace them as soon as they are linked in. Those that
 *	must never run end the process; lookups that can answer "not found"
 *	do so.
 */

#include "text.h"

#define ZQ_STANDIN __attribute__((weak))

namespace {
[[noreturn]] void Missing(const char *name)
{
    Tcl_Panic("text stand-in called: %s", name);
}
} // namespace

ZQ_STANDIN void TextHold(ZqText *textPtr) { textPtr->refCount++; }
ZQ_STANDIN Tcl_Size TextRelease(ZqText *textPtr) { return --textPtr->refCount; }
ZQ_STANDIN void ZqBTreeAddSegment(ZqTextSegment *, ZqTextIndex *)
	{ Missing("ZqBTreeAddSegment"); }
ZQ_STANDIN ZqTextLine *ZqBTreeFindLine(ZqTextBTree *, const ZqText *, Tcl_Size)
	{ Missing("ZqBTreeFindLine"); }
ZQ_STANDIN ZqTextLine *ZqBTreeFindPixelLine(ZqTextBTree *, const ZqText *, int,
	int *) { Missing("ZqBTreeFindPixelLine"); }
ZQ_STANDIN int ZqBTreeIsTagged(const ZqTextIndex *, ZqTextTag *)
	{ Missing("ZqBTreeIsTagged"); }
ZQ_STANDIN Tcl_Size ZqBTreeLinesTo(const ZqText *, ZqTextLine *)
	{ Missing("ZqBTreeLinesTo"); }
ZQ_STANDIN ZqTextLine *ZqBTreeNextLine(const ZqText *, ZqTextLine *)
	{ Missing("ZqBTreeNextLine"); }
ZQ_STANDIN ZqTextLine *ZqBTreePreviousLine(const ZqText *, ZqTextLine *)
	{ Missing("ZqBTreePreviousLine"); }
ZQ_STANDIN int ZqBTreeNextTag(ZqTextTagSearch *) { Missing("ZqBTreeNextTag"); }
ZQ_STANDIN Tcl_Size ZqBTreeNumLines(ZqTextBTree *, const ZqText *)
	{ Missing("ZqBTreeNumLines"); }
ZQ_STANDIN void ZqBTreeRemoveSegment(ZqTextSegment *, ZqTextLine *)
	{ Missing("ZqBTreeRemoveSegment"); }
ZQ_STANDIN void ZqBTreeStartTagSearch(const ZqTextIndex *, const ZqTextIndex *,
	ZqTextTag *, ZqTextTagSearch *) { Missing("ZqBTreeStartTagSearch"); }
ZQ_STANDIN int ZqBTreeTotalPixels(ZqTextBTree *, const ZqText *)
	{ Missing("ZqBTreeTotalPixels"); }
ZQ_STANDIN void ZqTextChanged(ZqSharedText *, ZqText *, const ZqTextIndex *,
	const ZqTextIndex *) {}
ZQ_STANDIN int ZqTextCharBbox(ZqText *, const ZqTextIndex *, int *, int *, int *,
	int *, int *, int *) { return -1; }
ZQ_STANDIN void ZqTextDisplayLineBounds(ZqText *, ZqTextIndex *, int, int *)
	{ Missing("ZqTextDisplayLineBounds"); }
ZQ_STANDIN void ZqTextFreeElideState(ZqTextElideState *)
	{ Missing("ZqTextFreeElideState"); }
ZQ_STANDIN int ZqTextImageIndex(ZqText *, const char *, ZqTextIndex *) { return 1; }
ZQ_STANDIN int ZqTextWindowIndex(ZqText *, const char *, ZqTextIndex *) { return 1; }
ZQ_STANDIN void ZqTextIndexAtX(ZqText *, int, ZqTextIndex *)
	{ Missing("ZqTextIndexAtX"); }
ZQ_STANDIN int ZqTextIndexElided(const ZqText *, const ZqTextIndex *,
	ZqTextElideState *) { Missing("ZqTextIndexElided"); }
ZQ_STANDIN void ZqTextPixelToIndex(ZqText *, int, int, ZqTextIndex *, int *)
	{ Missing("ZqTextPixelToIndex"); }
ZQ_STANDIN int ZqTextWalkDownPixels(ZqText *, ZqTextIndex *, int)
	{ Missing("ZqTextWalkDownPixels"); }
ZQ_STANDIN extern const ZqSegType zqTextCharType = {
    "character", 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
ZQ_STANDIN extern const ZqSegType zqTextToggleOnType = {
    "toggleOn", 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
ZQ_STANDIN extern const ZqSegType zqTextToggleOffType = {
    "toggleOff", 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
