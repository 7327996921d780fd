/*
 * standins_textwidget.cc --
 *
 *	STAND-INS, to be deleted: weak, do-nothing definitions of the text
 *	functions other units of the text widget own and have not delivered
 *	yet, so that the widget half links. Each real definition replaces its
 *	stand-in at link time; this file goes once all of them exist.
 */

#include "text.h"

#include <cstring>

// These definitions answer with a fixed neutral value, copy an index unchanged or do nothing, so
// callers keep running where the ones in standins_textextras.cc would stop the process. Commands
// and index parsing report failure, movements stay where they are, and display calls have no
// effect. They keep no state between calls, and many leave their output arguments unwritten, so a
// caller must look at the result first. The strong definitions in tags.cc take over the tag
// functions when both are linked.
#define STANDIN __attribute__((weak))

/* Tags and tag bindings. */
STANDIN ZqTextTag *TextMakeTag(ZqText *, const char *, int *) { return nullptr; }
STANDIN void TextFreeTag(ZqText *, ZqTextTag *) {}
STANDIN void TextRemoveTag(ZqText *, ZqTextTag *) {}
STANDIN void TextTagBindProc(void *, XEvent *) {}
// The error comes without a message, since the interpreter's result is not touched.
STANDIN int ZqTextTagCmd(ZqText *, Tcl_Interp *, Tcl_Size, Tcl_Obj *const[]) { return TCL_ERROR; }

/* Indices, index arithmetic and marks. */
STANDIN int ZqTextGetIndex(Tcl_Interp *, ZqText *, const char *, ZqTextIndex *) { return TCL_ERROR; }
// The distance is ignored: going back 3 bytes from byte 7 leaves the target at byte 7. The target
// is still written, so callers can read it afterwards.
STANDIN int ZqTextIndexBackBytes(const ZqText *, const ZqTextIndex *s, Tcl_Size, ZqTextIndex *d)
{
    *d = *s;
    return 0;
}
STANDIN int ZqTextIndexForwBytes(const ZqText *, const ZqTextIndex *s, Tcl_Size, ZqTextIndex *d)
{
    *d = *s;
    return 0;
}
STANDIN ZqTextIndex *ZqTextMakeByteIndex(ZqTextBTree *tree, const ZqText *, Tcl_Size,
	Tcl_Size byteIndex, ZqTextIndex *indexPtr)
{
    *indexPtr = {tree, nullptr, byteIndex, nullptr};
    return indexPtr;
}
// Writes the terminator so that the buffer holds an empty string of the returned length 0; it
// needs room for at least one byte.
STANDIN int ZqTextPrintIndex(const ZqText *, const ZqTextIndex *, char *s) { s[0] = 0; return 0; }
STANDIN ZqTextSegment *ZqTextSetMark(ZqText *, const char *, ZqTextIndex *) { return nullptr; }
// Null is what ParseIndex in tags.cc takes as a failed parse, so it leaves its own target unset.
STANDIN const ZqTextIndex *ZqTextIndexFromObj(Tcl_Interp *, ZqText *, Tcl_Obj *) { return nullptr; }
// A new object per call, not null, because RangeResult in tags.cc puts the result straight into a
// list.
STANDIN Tcl_Obj *ZqTextNewIndexObj(ZqText *, const ZqTextIndex *) { return Tcl_NewObj(); }
// Zero means equal, so a caller testing for >= 0, as TagAddRemove does, sees an empty range and
// stops.
STANDIN int ZqTextIndexCompare(const ZqTextIndex *, const ZqTextIndex *) { return 0; }
STANDIN ZqTextSegment *ZqTextIndexSegment(const ZqTextIndex *, Tcl_Size *) { return nullptr; }
STANDIN int ZqTextIndexForwChars(const ZqText *, const ZqTextIndex *s, Tcl_Size, ZqTextIndex *d,
	int)
{
    *d = *s;
    return 0;
}
STANDIN int ZqTextIndexBackChars(const ZqText *, const ZqTextIndex *s, Tcl_Size, ZqTextIndex *d,
	int)
{
    *d = *s;
    return 0;
}
STANDIN Tcl_Size ZqTextIndexCountChars(const ZqText *, const ZqTextIndex *, const ZqTextIndex *,
	int) { return 0; }
STANDIN int ZqTextIndexClamp(const ZqText *, ZqTextIndex *, int) { return 0; }
// The index is left as the caller had it, so it must not be uninitialised if it is read
// afterwards.
STANDIN void ZqTextMarkIndex(ZqText *, ZqTextSegment *, ZqTextIndex *) {}
STANDIN int ZqTextMarkCmd(ZqText *, Tcl_Interp *, Tcl_Size, Tcl_Obj *const[]) { return TCL_ERROR; }

/* Display, metrics, view and chunks. */
STANDIN int zqTextDebug = 0;
STANDIN void ZqTextChanged(ZqSharedText *, ZqText *, const ZqTextIndex *, const ZqTextIndex *) {}
STANDIN void RedrawTagRange(ZqSharedText *, ZqText *, const ZqTextIndex *, const ZqTextIndex *,
	ZqTextTag *, int) {}
STANDIN void RedrawTextRect(ZqText *, int, int, int, int) {}
STANDIN void RelayoutText(ZqText *, int) {}
STANDIN void ZqTextCreateDInfo(ZqText *) {}
STANDIN void ZqTextFreeDInfo(ZqText *) {}
STANDIN Tcl_Size ZqTextMeasureLines(ZqText *, Tcl_Size, Tcl_Size endLine, Tcl_Size) { return endLine; }
STANDIN int ZqTextMeasureLogicalLine(ZqText *, ZqTextLine *, int, const ZqTextIndex *, int)
{
    return 1;
}
STANDIN int ZqTextMetricsPending(ZqText *) { return 0; }
STANDIN int ZqTextXviewCmd(ZqText *, Tcl_Interp *, Tcl_Size, Tcl_Obj *const[]) { return TCL_ERROR; }
STANDIN int ZqTextYviewCmd(ZqText *, Tcl_Interp *, Tcl_Size, Tcl_Obj *const[]) { return TCL_ERROR; }
STANDIN int ZqTextSeeCmd(ZqText *, Tcl_Interp *, Tcl_Size, Tcl_Obj *const[]) { return TCL_ERROR; }
STANDIN int ZqTextScanCmd(ZqText *, Tcl_Interp *, Tcl_Size, Tcl_Obj *const[]) { return TCL_ERROR; }
STANDIN void ZqTextSetTopIndex(ZqText *, const ZqTextIndex *, int) {}
STANDIN void ZqTextDisplayLineBounds(ZqText *, ZqTextIndex *, int, int *xPtr)
{
    // The x output is optional, hence the null check; the index itself is not moved to a line
    // boundary.
    if (xPtr) *xPtr = 0;
}
STANDIN int ZqTextPixelsAbove(ZqText *, const ZqTextIndex *) { return 0; }
// The -1 reports that there is no box, and none of the six outputs is written.
STANDIN int ZqTextCharBbox(ZqText *, const ZqTextIndex *, int *, int *, int *, int *, int *,
	int *) { return -1; }
STANDIN int ZqTextDisplayLineInfo(ZqText *, const ZqTextIndex *, int *, int *, int *, int *,
	int *) { return 0; }
STANDIN Tcl_Obj *ZqTextLocaleAt(ZqText *, const ZqTextIndex *) { return nullptr; }

/* Needed by embedded images and windows. */
STANDIN Tcl_Size ZqTextSegmentOffset(const ZqTextSegment *, const ZqTextLine *) { return 0; }
STANDIN void ZqTextMarkLinesUnmeasured(ZqSharedText *, ZqText *, ZqTextLine *, Tcl_Size, int) {}
STANDIN int ZqTextIndexFromObjNoCache(Tcl_Interp *, ZqText *, Tcl_Obj *, ZqTextIndex *)
{
    return TCL_ERROR;
}
