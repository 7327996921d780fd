/*
 * standins_textextras.cc --
 *
 *	STAND-INS, to be deleted: weak definitions of the text functions that
 *	search, dump and undo call and that other units of the text widget
 *	have not provided yet, so that the library links meanwhile. The real
 *	definitions replace them as soon as they are linked in. None of these
 *	is ever meant to run: each ends the process.
 */

#include "text.h"

// The functions here hand their own names to Missing, which ends the process with that name in the
// message, so a call cannot carry on with a made-up result. The segment types at the end are data
// and give no such message: tags.cc compares their addresses to recognise toggles. The weak
// attribute lets a strong definition elsewhere win without a duplicate-symbol error.
#define ZQ_STANDIN __attribute__((weak))

namespace {
// Declared never to return, so the functions below that promise a value need no return statement.
// The unnamed namespace keeps it apart from the helper of the same name in standins_textindex.cc.
[[noreturn]] void Missing(const char *name)
{
    Tcl_Panic("text stand-in called: %s", name);
}
} // namespace

ZQ_STANDIN int TextDeleteRange(ZqSharedText *, ZqText *, const ZqTextIndex *,
	const ZqTextIndex *, int) { Missing("TextDeleteRange"); }
ZQ_STANDIN int TextInsertStrings(ZqSharedText *, ZqText *, Tcl_Interp *, Tcl_Size,
	Tcl_Obj *const *, const ZqTextIndex *, int) { Missing("TextInsertStrings"); }
ZQ_STANDIN Tcl_Size ZqBTreeEpoch(ZqTextBTree *) { Missing("ZqBTreeEpoch"); }
ZQ_STANDIN ZqTextLine *ZqBTreeFindLine(ZqTextBTree *, const ZqText *, Tcl_Size)
	{ Missing("ZqBTreeFindLine"); }
ZQ_STANDIN Tcl_Size ZqBTreeLinesTo(const ZqText *, ZqTextLine *) { Missing("ZqBTreeLinesTo"); }
ZQ_STANDIN ZqTextLine *ZqBTreeNextLine(const ZqText *, ZqTextLine *)
	{ Missing("ZqBTreeNextLine"); }
ZQ_STANDIN Tcl_Size ZqBTreeNumLines(ZqTextBTree *, const ZqText *) { Missing("ZqBTreeNumLines"); }
ZQ_STANDIN int ZqSharedTextIndexFromObj(Tcl_Interp *, ZqSharedText *, Tcl_Obj *,
	ZqTextIndex *) { Missing("ZqSharedTextIndexFromObj"); }
ZQ_STANDIN int ZqTextIndexCompare(const ZqTextIndex *, const ZqTextIndex *)
	{ Missing("ZqTextIndexCompare"); }
ZQ_STANDIN Tcl_Size ZqTextIndexCountChars(const ZqText *, const ZqTextIndex *,
	const ZqTextIndex *, int) { Missing("ZqTextIndexCountChars"); }
ZQ_STANDIN int ZqTextIndexElided(const ZqText *, const ZqTextIndex *, ZqTextElideState *)
	{ Missing("ZqTextIndexElided"); }
ZQ_STANDIN int ZqTextIndexForwChars(const ZqText *, const ZqTextIndex *, Tcl_Size,
	ZqTextIndex *, int) { Missing("ZqTextIndexForwChars"); }
ZQ_STANDIN const ZqTextIndex *ZqTextIndexFromObj(Tcl_Interp *, ZqText *, Tcl_Obj *)
	{ Missing("ZqTextIndexFromObj"); }
ZQ_STANDIN int ZqTextIndexFromObjNoCache(Tcl_Interp *, ZqText *, Tcl_Obj *, ZqTextIndex *)
	{ Missing("ZqTextIndexFromObjNoCache"); }
// standins_textwidget.cc defines this weakly too, but fills in the index; with no strong
// definition the linker keeps just one of the two.
ZQ_STANDIN ZqTextIndex *ZqTextMakeByteIndex(ZqTextBTree *, const ZqText *, Tcl_Size,
	Tcl_Size, ZqTextIndex *) { Missing("ZqTextMakeByteIndex"); }
ZQ_STANDIN void ZqTextMakeCharIndex(ZqTextBTree *, const ZqText *, Tcl_Size, Tcl_Size,
	ZqTextIndex *) { Missing("ZqTextMakeCharIndex"); }
ZQ_STANDIN Tcl_Obj *ZqTextNewIndexObj(ZqText *, const ZqTextIndex *)
	{ Missing("ZqTextNewIndexObj"); }
ZQ_STANDIN int ZqTextPrintIndex(const ZqText *, const ZqTextIndex *, char *)
	{ Missing("ZqTextPrintIndex"); }

// A const object at namespace scope is local to its file by default; extern gives it the external
// linkage that a weak symbol needs. The null members must not be called through.
ZQ_STANDIN extern const ZqSegType zqTextCharType = {"character", 0, nullptr, nullptr,
	nullptr, nullptr, nullptr, nullptr};
ZQ_STANDIN extern const ZqSegType zqTextToggleOnType = {"toggleOn", 0, nullptr, nullptr,
	nullptr, nullptr, nullptr, nullptr};
ZQ_STANDIN extern const ZqSegType zqTextToggleOffType = {"toggleOff", 1, nullptr, nullptr,
	nullptr, nullptr, nullptr, nullptr};
// Both mark types carry the name "mark", so only the address or the second member (0 here, 1 for
// the left one) tells them apart.
ZQ_STANDIN extern const ZqSegType zqTextRightMarkType = {"mark", 0, nullptr, nullptr,
	nullptr, nullptr, nullptr, nullptr};
ZQ_STANDIN extern const ZqSegType zqTextLeftMarkType = {"mark", 1, nullptr, nullptr,
	nullptr, nullptr, nullptr, nullptr};
ZQ_STANDIN extern const ZqSegType zqTextEmbImageType = {"image", 0, nullptr, nullptr,
	nullptr, nullptr, nullptr, nullptr};
ZQ_STANDIN extern const ZqSegType zqTextEmbWindowType = {"window", 0, nullptr, nullptr,
	nullptr, nullptr, nullptr, nullptr};
