/*
 * font_cache.cc --
 *
 *	The per-application font cache and named fonts: descriptions become
 *	shared, reference-counted font records, unused ones are purged at
 *	idle time, and a change of a named font re-creates its fonts in place
 *	and tells every window that the world changed. Also the "font" value
 *	type that caches a font in an interpreter value.
 *
 *	Sections: the value type; application state; description parsing;
 *	allocation; release and purge; named fonts; world change.
 */

#include "font.h"
#include "font_objtype.h"
#include "xft_font.h"

#include "errors.h"
#include "obj_ref.h"
#include "../core/preserve.h"

#include <cmath>
#include <cstring>
#include <string>

/* ---- The value type ---------------------------------------------------- */

namespace {

// Declared ahead because zqFontObjType names both procedures; their bodies come later, as they
// rely on helpers that themselves use the type.
void FreeFontRep(Tcl_Obj *obj);
void DupFontRep(Tcl_Obj *src, Tcl_Obj *dup);

// Frees the memory of the record alone. Callers get here only after ZqpDeleteFont has run for the
// record, in the purge or in Zq_FreeFont.
void FreeRecord(ZqFont *fontPtr)
{
    Tcl_Free(fontPtr);
}

} // namespace

// There is no procedure to rebuild the string, so code that stores this type must leave the
// value's string valid. StoreRep and ClearRepFont therefore never invalidate it.
const Tcl_ObjType zqFontObjType = {
	"font", FreeFontRep, DupFontRep, nullptr, nullptr, TCL_OBJTYPE_V0};

namespace {

// Returns null both for a value of another type and for a font value whose record was cleared. In
// the second case infoPtr still receives the application state stored in the value.
ZqFont *RepFont(Tcl_Obj *obj, ZqFontInfo **infoPtr)
{
    Tcl_ObjInternalRep *rep = Tcl_FetchInternalRep(obj, &zqFontObjType);
    if (rep == nullptr) {
	if (infoPtr) *infoPtr = nullptr;
	return nullptr;
    }
    if (infoPtr) *infoPtr = static_cast<ZqFontInfo *>(rep->twoPtrValue.ptr2);
    return static_cast<ZqFont *>(rep->twoPtrValue.ptr1);
}

// Takes no reference itself: a caller that stores a record must have raised valueRefs for it.
// Storing first frees the value's previous internal form, which drops any reference that one still
// held.
void StoreRep(Tcl_Obj *obj, ZqFont *fontPtr, ZqFontInfo *fiPtr)
{
    Tcl_ObjInternalRep rep;
    rep.twoPtrValue.ptr1 = fontPtr;
    rep.twoPtrValue.ptr2 = fiPtr;
    Tcl_StoreInternalRep(obj, &zqFontObjType, &rep);
}

/* Drops one value reference; the record goes when nothing else holds it. */
void DropValueRef(ZqFont *fontPtr)
{
    // Three things keep a record alive: values, its place in the cache and callers holding the
    // font. A cached record stays even at zero value references, since the purge is what takes it
    // out of its chain.
    if (--fontPtr->valueRefs <= 0 && fontPtr->cacheEntry == nullptr
	    && fontPtr->resourceRefs <= 0) {
	FreeRecord(fontPtr);
    }
}

void FreeFontRep(Tcl_Obj *obj)
{
    ZqFont *fontPtr = RepFont(obj, nullptr);
    if (fontPtr) {
	DropValueRef(fontPtr);
    }
    obj->typePtr = nullptr;
}

void DupFontRep(Tcl_Obj *src, Tcl_Obj *dup)
{
    ZqFontInfo *fiPtr;
    ZqFont *fontPtr = RepFont(src, &fiPtr);
    // A value may carry the type with no record, after a failed open for instance; the copy then
    // gets the same empty form and no count changes.
    if (fontPtr) {
	fontPtr->valueRefs++;
    }
    StoreRep(dup, fontPtr, fiPtr);
}

/* Forgets the value's font without dropping its reference (the caller
 * does that) and without touching its string. */
void ClearRepFont(Tcl_Obj *obj)
{
    Tcl_ObjInternalRep *rep = Tcl_FetchInternalRep(obj, &zqFontObjType);
    // With the pointer still in place, freeing this internal form later would drop the same
    // reference a second time.
    if (rep) rep->twoPtrValue.ptr1 = nullptr;
}

/* ---- Application state ------------------------------------------------- */

void FontWorldChangedIdleProc(void *clientData)
{
    ZqFontWorldChangedIdle(clientData);
}

void PurgeIdleProc(void *clientData)
{
    ZqFreeReleasedFonts(clientData);
}

// Compares addresses only and never reads through mainPtr, so it can be asked about an application
// whose record has already been freed.
bool MainInfoAlive(ZqMainInfo *mainPtr)
{
    for (ZqMainInfo *m = ZqGetMainInfoList(); m; m = m->nextPtr) {
	if (m == mainPtr) return true;
    }
    return false;
}

/*
 * Takes every record still used by a caller out of the dying cache: it
 * keeps its platform font until the caller frees it.
 */
void DetachRemainingFonts(ZqFontInfo *fiPtr)
{
    // Runs after ZqFreeReleasedFonts, so the records left here all have resourceRefs above zero.
    // Clearing fontInfo is what makes Zq_FreeFont delete such a font at once instead of queueing a
    // purge on freed state.
    Tcl_HashSearch search;
    for (Tcl_HashEntry *e = Tcl_FirstHashEntry(&fiPtr->cache, &search); e;
	    e = Tcl_NextHashEntry(&search)) {
	for (auto *f = static_cast<ZqFont *>(Tcl_GetHashValue(e)); f;) {
	    // Read before the link is cleared below, or the rest of the chain would be lost.
	    ZqFont *next = f->next;
	    f->cacheEntry = nullptr;
	    f->namedEntry = nullptr;
	    f->fontInfo = nullptr;
	    f->next = nullptr;
	    f = next;
	}
    }
}

void FreeNamedFonts(ZqFontInfo *fiPtr)
{
    Tcl_HashSearch search;
    for (Tcl_HashEntry *e = Tcl_FirstHashEntry(&fiPtr->namedFonts, &search); e;
	    e = Tcl_NextHashEntry(&search)) {
	Tcl_Free(Tcl_GetHashValue(e));
    }
    Tcl_DeleteHashTable(&fiPtr->namedFonts);
}

/* Frees the application's font state (from ZqFontPkgFree or when the
 * interpreter goes first). */
void FreeFontInfo(void *clientData, Tcl_Interp *)
{
    // The order matters. The purge reads named font entries through LeaveNamedFont, so the named
    // fonts go after it, and the surviving records must be detached before the tables their entry
    // pointers refer to are deleted.
    auto *fiPtr = static_cast<ZqFontInfo *>(clientData);
    Tcl_CancelIdleCall(PurgeIdleProc, fiPtr);
    ZqFreeReleasedFonts(fiPtr);
    DetachRemainingFonts(fiPtr);
    Tcl_DeleteHashTable(&fiPtr->cache);
    FreeNamedFonts(fiPtr);
    // A pending idle call would otherwise run later with a pointer to freed state.
    Tcl_CancelIdleCall(FontWorldChangedIdleProc, fiPtr);
    // The application may be gone already, or ZqFontPkgFree may have cleared its pointer, so the
    // field is reset only if it still names this state.
    if (MainInfoAlive(fiPtr->mainInfo) && fiPtr->mainInfo->fontInfo == fiPtr) {
	fiPtr->mainInfo->fontInfo = nullptr;
    }
    Tcl_Free(fiPtr);
}

// The address in the key keeps the states of several applications in one interpreter apart; a
// state at address 4096 gets the key "ZqFontInfo:4096".
std::string AssocKey(ZqFontInfo *fiPtr)
{
    return "ZqFontInfo:" + std::to_string(reinterpret_cast<uintptr_t>(fiPtr));
}

} // namespace

extern "C" void ZqFontPkgInit(ZqMainInfo *mainPtr)
{
    auto *fiPtr = static_cast<ZqFontInfo *>(Tcl_Alloc(sizeof(ZqFontInfo)));
    // Zeroing also clears both pending flags, so the first release or font change can queue its
    // idle call.
    std::memset(fiPtr, 0, sizeof(ZqFontInfo));
    Tcl_InitHashTable(&fiPtr->cache, TCL_STRING_KEYS);
    Tcl_InitHashTable(&fiPtr->namedFonts, TCL_STRING_KEYS);
    fiPtr->mainInfo = mainPtr;
    mainPtr->fontInfo = fiPtr;
    /*
     * The state also goes with the interpreter, for applications torn
     * down without ZqFontPkgFree.
     */
    if (mainPtr->interp) {
	Tcl_SetAssocData(mainPtr->interp, AssocKey(fiPtr).c_str(), FreeFontInfo, fiPtr);
    }
    ZqpFontPkgInit(mainPtr);
}

extern "C" void ZqFontPkgFree(ZqMainInfo *mainPtr)
{
    ZqFontInfo *fiPtr = mainPtr->fontInfo;
    // Nothing is left to do when the state already went with the interpreter, since FreeFontInfo
    // then cleared this pointer.
    if (fiPtr == nullptr) {
	return;
    }
    mainPtr->fontInfo = nullptr;
    if (mainPtr->interp) {
	// Deleting the association calls FreeFontInfo, so the state is freed exactly once. Calling it
	// directly here would leave the interpreter with a pointer to freed memory.
	Tcl_DeleteAssocData(mainPtr->interp, AssocKey(fiPtr).c_str());
    } else {
	FreeFontInfo(fiPtr, nullptr);
    }
}

// Creates the state on first use, so callers need not check that ZqFontPkgInit has run.
ZqFontInfo *ZqGetFontInfo(ZqMainInfo *mainPtr)
{
    if (mainPtr->fontInfo == nullptr) {
	ZqFontPkgInit(mainPtr);
    }
    return mainPtr->fontInfo;
}

/* ---- Description parsing ----------------------------------------------- */

namespace {

// The order must match AttributeOption: the index found in this table is used directly as the enum
// value, and StateTableError gets its option name from here.
const char *const attributeOptions[] = {
	"-family", "-size", "-weight", "-slant", "-underline", "-overstrike", nullptr};
enum AttributeOption {
    kFamily,
    kSize,
    kWeight,
    kSlant,
    kUnderline,
    kOverstrike
};

/* The message of a word missing from a state table, naming the choices. */
int StateTableError(Tcl_Interp *interp, const char *option, const ZqFontStateMap *map,
	const char *word)
{
    // Joins the words up to the row with a null word. Two words a and b give "a, or b"; three give
    // "a, b, or c".
    std::string choices = map[0].word;
    for (int i = 1; map[i].word; i++) {
	choices += map[i + 1].word ? ", " : ", or ";
	choices += map[i].word;
    }
    ZqSetError(interp, {"ZQ", "LOOKUP", option, word}, "bad %s value \"%s\": must be %s",
	    option, word, choices.c_str());
    return TCL_ERROR;
}

// Changes one field, and only once its value has parsed, so a bad value leaves that field as it
// was.
int ApplyAttribute(Tcl_Interp *interp, int index, Tcl_Obj *value, ZqFontAttributes *fa)
{
    int n;
    switch (index) {
    case kFamily:
	fa->family = Zq_GetUid(Tcl_GetString(value));
	return TCL_OK;
    case kSize:
	if (Tcl_GetIntFromObj(interp, value, &n) != TCL_OK) return TCL_ERROR;
	fa->size = n;
	return TCL_OK;
    case kWeight:
    case kSlant: {
	const ZqFontStateMap *map = index == kWeight ? zqWeightMap : zqSlantMap;
	n = ZqFontStateNum(map, Tcl_GetString(value));
	// The weight and slant tables report an unknown word with a negative number, while 0 is a real
	// state (normal, roman).
	if (n < 0) {
	    return StateTableError(interp, attributeOptions[index], map, Tcl_GetString(value));
	}
	(index == kWeight ? fa->weight : fa->slant) = n;
	return TCL_OK;
    }
    // Only underline and overstrike remain here, and both take a boolean.
    default:
	if (Tcl_GetBooleanFromObj(interp, value, &n) != TCL_OK) return TCL_ERROR;
	(index == kUnderline ? fa->underline : fa->overstrike) = n;
	return TCL_OK;
    }
}

int ApplyStyle(Tcl_Interp *interp, const char *word, ZqFontAttributes *fa)
{
    int n;
    // The tables are tried in turn, and their "not found" numbers differ: -1 for weight and slant,
    // 0 for underline and overstrike. Hence the different tests. Styles add up over several calls,
    // and a later weight or slant replaces an earlier one.
    if ((n = ZqFontStateNum(zqWeightMap, word)) != -1) {
	fa->weight = n;
    } else if ((n = ZqFontStateNum(zqSlantMap, word)) != -1) {
	fa->slant = n;
    } else if (ZqFontStateNum(zqUnderlineMap, word) != 0) {
	fa->underline = 1;
    } else if (ZqFontStateNum(zqOverstrikeMap, word) != 0) {
	fa->overstrike = 1;
    } else {
	ZqSetError(interp, {"ZQ", "LOOKUP", "FONT_STYLE", word},
		"unknown font style \"%s\"", word);
	return TCL_ERROR;
    }
    return TCL_OK;
}

/* {family ?size? ?style ...?} */
int ParseListForm(Tcl_Interp *interp, Tcl_Obj *copy, ZqFontAttributes *fa)
{
    Tcl_Size objc;
    Tcl_Obj **objv;
    const char *s = Tcl_GetString(copy);
    // The list parser gets no interpreter, so a malformed list and an empty one both end in the
    // same "does not exist" message.
    if (Tcl_ListObjGetElements(nullptr, copy, &objc, &objv) != TCL_OK || objc < 1) {
	ZqSetError(interp, {"ZQ", "LOOKUP", "FONT", s}, "font \"%s\" does not exist", s);
	return TCL_ERROR;
    }
    fa->family = Zq_GetUid(Tcl_GetString(objv[0]));
    if (objc >= 2) {
	int size;
	if (Tcl_GetIntFromObj(interp, objv[1], &size) != TCL_OK) return TCL_ERROR;
	fa->size = size;
    }
    Tcl_Size styleCount = objc > 2 ? objc - 2 : 0;
    Tcl_Obj **styles = objv + 2;
    // With exactly three elements the third is itself a list of styles, so {Times 12 {bold
    // italic}} and {Times 12 bold italic} give the same result. With four or more, each element
    // from the third on is one style.
    if (objc == 3 && Tcl_ListObjGetElements(interp, objv[2], &styleCount, &styles) != TCL_OK) {
	return TCL_ERROR;
    }
    for (Tcl_Size i = 0; i < styleCount; i++) {
	if (ApplyStyle(interp, Tcl_GetString(styles[i]), fa) != TCL_OK) return TCL_ERROR;
    }
    return TCL_OK;
}

int ParseOptionList(Tcl_Interp *interp, Tcl_Obj *copy, ZqFontAttributes *fa)
{
    Tcl_Size objc;
    Tcl_Obj **objv;
    if (Tcl_ListObjGetElements(interp, copy, &objc, &objv) != TCL_OK) {
	return TCL_ERROR;
    }
    return ZqConfigureFontAttributes(interp, objc, objv, fa);
}

enum DescriptionKind {
    kXlfd,
    kOptionList,
    kListForm
};

// Judges by the character before the second dash. In "-family Times -size 12" it is a space, so
// this is an option list; in "-adobe-times-medium" it is a letter, so it is taken as an XLFD.
// "-family Times" has no second dash and is an option list, and "Times 12" is the list form.
DescriptionKind ClassifyDescription(const char *s)
{
    if (s[0] == '*' || (s[0] == '-' && s[1] == '*')) return kXlfd;
    if (s[0] != '-') return kListForm;
    const char *second = std::strchr(s + 1, '-');
    if (second == nullptr) return kOptionList;
    // The search started one past the leading dash, so there is always a character before the one
    // found.
    unsigned char before = static_cast<unsigned char>(second[-1]);
    return (before == ' ' || before == '\t' || before == '\n' || before == '\r'
		   || before == '\f' || before == '\v')
	    ? kOptionList
	    : kXlfd;
}

/* Parses a description into attributes (all zero at the start). */
int ParseDescription(Tcl_Interp *interp, const char *s, ZqFontAttributes *fa)
{
    std::memset(fa, 0, sizeof(*fa));
    // Parsing as a list changes a value's internal form, so it works on a private copy made from
    // the string.
    ZqObjRef copy(Tcl_NewStringObj(s, -1));
    switch (ClassifyDescription(s)) {
    case kXlfd:
	if (ZqParseXLFD(s, fa, nullptr) == 0) return TCL_OK;
	// A dash inside a family name misleads the classification: "-family Foo-Bar" looks like an
	// XLFD. When that parse fails the option list and then the list form are tried, each from
	// zeroed attributes so that nothing of a failed attempt remains.
	std::memset(fa, 0, sizeof(*fa));
	if (ParseOptionList(interp, copy.get(), fa) == TCL_OK) return TCL_OK;
	std::memset(fa, 0, sizeof(*fa));
	return ParseListForm(interp, copy.get(), fa);
    case kOptionList:
	return ParseOptionList(interp, copy.get(), fa);
    default:
	return ParseListForm(interp, copy.get(), fa);
    }
}

} // namespace

// Attributes that are not named keep the values they had. The pairs are applied one by one, so on
// an error those before the bad one have already changed fa; a caller that needs all or nothing
// must pass a copy.
int ZqConfigureFontAttributes(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[],
	ZqFontAttributes *fa)
{
    for (Tcl_Size i = 0; i < objc; i += 2) {
	int index;
	if (Tcl_GetIndexFromObj(interp, objv[i], attributeOptions, "option", TCL_EXACT,
		    &index)
		!= TCL_OK) {
	    return TCL_ERROR;
	}
	// Tested after the name lookup, so an unknown option at the end is reported as a bad option,
	// not as a missing value.
	if (i + 1 == objc) {
	    ZqSetError(interp, {"ZQ", "FONT", "NO_ATTRIBUTE"},
		    "value for \"%s\" option missing", Tcl_GetString(objv[i]));
	    return TCL_ERROR;
	}
	if (ApplyAttribute(interp, index, objv[i + 1], fa) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    return TCL_OK;
}

/* ---- Allocation -------------------------------------------------------- */

namespace {

/* The generic tab and underline values, computed over the platform's. */
void ComputeGenericMetrics(ZqFont *fontPtr)
{
    // Needs the record's screen, attributes and platform metrics, so it runs after these are set.
    // A tab is eight times the width of "0": 7 pixels give 56. The widest character stands in when
    // "0" has no width, and the step is never 0.
    int width = 0;
    Zq_MeasureChars(fontPtr, "0", 1, -1, 0, &width);
    if (width == 0) width = fontPtr->metrics.widest;
    fontPtr->tabStep = width == 0 ? 1 : 8 * width;

    // The underline starts halfway down the descent, is a tenth of the font's pixel size thick and
    // is cut to stay inside the descent. With descent 5 and size -40 the offset is 2 and the
    // thickness 4; as 2 + 4 exceeds 5, the thickness becomes 3.
    int descent = fontPtr->metrics.descent;
    fontPtr->underlineOffset = descent / 2;
    double size = fontPtr->attributes.size;
    double pixels = size < 0 ? -size : size * ZqScreenPixelsPerPoint(fontPtr->screen);
    fontPtr->underlineThickness = static_cast<int>(pixels / 10 + 0.5);
    if (fontPtr->underlineThickness == 0) fontPtr->underlineThickness = 1;
    if (fontPtr->underlineOffset + fontPtr->underlineThickness > descent) {
	fontPtr->underlineThickness = descent - fontPtr->underlineOffset;
	// No room exists below the baseline, so the line moves up by one pixel and keeps a thickness
	// of 1.
	if (descent == 0) {
	    fontPtr->underlineOffset = -1;
	    fontPtr->underlineThickness = 1;
	}
    }
}

/* Asks the platform for a new font for the description (steps 4 to 7). */
ZqFont *OpenNewFont(Tcl_Interp *interp, Zq_Window *win, ZqFontInfo *fiPtr,
	const char *s, Tcl_HashEntry **namedEntryPtr)
{
    *namedEntryPtr = Tcl_FindHashEntry(&fiPtr->namedFonts, s);
    ZqFont *fontPtr;
    // A named font wins over a platform font or description spelled the same. Its use count is
    // raised before the open and taken back on failure, so it equals the number of records that
    // refer to it.
    if (*namedEntryPtr) {
	auto *nf = static_cast<ZqNamedFont *>(Tcl_GetHashValue(*namedEntryPtr));
	nf->useCount++;
	fontPtr = ZqpOpenFontByAttributes(nullptr, win, &nf->attributes);
	if (fontPtr == nullptr) nf->useCount--;
    } else {
	fontPtr = ZqpOpenFontByName(win, s);
	if (fontPtr) return fontPtr;
	ZqFontAttributes fa;
	// The parser has already left its own message, so the general one below is not set over it.
	if (ParseDescription(interp, s, &fa) != TCL_OK) return nullptr;
	fontPtr = ZqpOpenFontByAttributes(nullptr, win, &fa);
    }
    if (fontPtr == nullptr) {
	ZqSetError(interp, {"ZQ", "FONT", "INTERNAL_PROBLEM"},
		"failed to allocate font due to internal system font engine problem");
    }
    return fontPtr;
}

/* A font of the entry's chain for the window's screen, or null. */
ZqFont *FindOnScreen(Tcl_HashEntry *entry, Screen *screen)
{
    for (auto *f = static_cast<ZqFont *>(Tcl_GetHashValue(entry)); f; f = f->next) {
	if (f->screen == screen) return f;
    }
    return nullptr;
}

} // namespace

extern "C" {

// Looks first in the value, then in the cache, and opens a font last. Success adds a resource
// reference, which the caller gives back with Zq_FreeFont or Zq_FreeFontFromObj; null means a
// failed open.
Zq_Font Zq_AllocFontFromObj(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *obj)
{
    ZqFontInfo *fiPtr = ZqGetFontInfo(win->mainPtr);
    Screen *screen = Zq_Screen(win);
    ZqFontInfo *repInfo;
    ZqFont *old = RepFont(obj, &repInfo);
    Tcl_HashEntry *cacheEntry = nullptr;
    int isNew = 0;
    // A record from another application is not used, because its entry lies in another cache. Its
    // reference is dropped when the internal form is freed below.
    if (old && repInfo == fiPtr) {
	if (old->cacheEntry != nullptr && old->screen == screen) {
	    old->resourceRefs++;
	    return old;
	}
	// The description is right and only the screen differs, so the entry is kept and the string
	// need not be looked up again.
	if (old->cacheEntry != nullptr) cacheEntry = old->cacheEntry;
	ClearRepFont(obj);
	DropValueRef(old);
    }
    if (cacheEntry == nullptr) {
	// The string is fetched before the internal form is freed, since that form may be the only
	// source it can be made from.
	const char *s = Tcl_GetString(obj);
	Tcl_FreeInternalRep(obj);
	StoreRep(obj, nullptr, fiPtr);
	cacheEntry = Tcl_CreateHashEntry(&fiPtr->cache, s, &isNew);
	if (isNew) Tcl_SetHashValue(cacheEntry, nullptr);
    }
    if (ZqFont *f = FindOnScreen(cacheEntry, screen)) {
	f->resourceRefs++;
	f->valueRefs++;
	StoreRep(obj, f, fiPtr);
	return f;
    }

    Tcl_HashEntry *namedEntry;
    // Taken from the table because the path that reuses the old record's entry never fetched the
    // value's string.
    const char *key = static_cast<const char *>(Tcl_GetHashKey(&fiPtr->cache, cacheEntry));
    ZqFont *fontPtr = OpenNewFont(interp, win, fiPtr, key, &namedEntry);
    if (fontPtr == nullptr) {
	// Only an entry made by this call is removed; an older one still has records for other
	// screens.
	if (isNew) Tcl_DeleteHashEntry(cacheEntry);
	return nullptr;
    }
    fontPtr->resourceRefs = 1;
    fontPtr->valueRefs = 1;
    fontPtr->cacheEntry = cacheEntry;
    fontPtr->namedEntry = namedEntry;
    fontPtr->screen = screen;
    fontPtr->colormap = Zq_Colormap(win);
    fontPtr->visual = win->visual;
    fontPtr->fontInfo = fiPtr;
    fontPtr->next = static_cast<ZqFont *>(Tcl_GetHashValue(cacheEntry));
    Tcl_SetHashValue(cacheEntry, fontPtr);
    // Comes after the fields above are filled in, as the underline thickness is computed from the
    // record's screen.
    ComputeGenericMetrics(fontPtr);
    StoreRep(obj, fontPtr, fiPtr);
    return fontPtr;
}

Zq_Font Zq_GetFont(Tcl_Interp *interp, Zq_Window *win, const char *description)
{
    // Once this temporary value is gone, the resource reference taken for the caller keeps the
    // font open.
    ZqObjRef obj(Tcl_NewStringObj(description, -1));
    return Zq_AllocFontFromObj(interp, win, obj.get());
}

// Adds no resource reference: the font must already have been allocated for this application and
// screen, and a missing one is a panic, not an error return. A value pointing elsewhere is
// redirected to the record found in the cache.
Zq_Font Zq_GetFontFromObj(Zq_Window *win, Tcl_Obj *obj)
{
    ZqFontInfo *fiPtr = ZqGetFontInfo(win->mainPtr);
    Screen *screen = Zq_Screen(win);
    ZqFontInfo *repInfo;
    ZqFont *old = RepFont(obj, &repInfo);
    if (old && repInfo == fiPtr && old->cacheEntry && old->screen == screen) {
	return old;
    }
    Tcl_HashEntry *entry = Tcl_FindHashEntry(&fiPtr->cache, Tcl_GetString(obj));
    ZqFont *fontPtr = entry ? FindOnScreen(entry, screen) : nullptr;
    if (fontPtr == nullptr) {
	Tcl_Panic("Zq_GetFontFromObj called with non-existent font!");
    }
    // The old reference is dropped by hand here, so the pointer is cleared first; in the other
    // branch freeing the internal form does both.
    if (old && repInfo == fiPtr) {
	ClearRepFont(obj);
	DropValueRef(old);
    } else {
	Tcl_FreeInternalRep(obj);
    }
    fontPtr->valueRefs++;
    StoreRep(obj, fontPtr, fiPtr);
    return fontPtr;
}

/* ---- Release and purge ------------------------------------------------- */

void Zq_FreeFont(Zq_Font font)
{
    // Null is accepted. The last release only queues a purge, so a font asked for again before
    // idle time is found in the cache and not reopened.
    if (font == nullptr || --font->resourceRefs > 0) {
	return;
    }
    ZqFontInfo *fiPtr = font->fontInfo;
    if (fiPtr == nullptr) {
	/* Its application is gone: nothing purges it later. */
	ZqpDeleteFont(font);
	if (font->valueRefs <= 0) FreeRecord(font);
	return;
    }
    // The flag keeps it to one queued purge however many fonts are released before it runs.
    if (!fiPtr->purgePending) {
	fiPtr->purgePending = 1;
	Tcl_DoWhenIdle(PurgeIdleProc, fiPtr);
    }
}

// Gives back the resource reference from Zq_AllocFontFromObj; the value keeps its own reference to
// the record.
void Zq_FreeFontFromObj(Zq_Window *win, Tcl_Obj *obj)
{
    Zq_FreeFont(Zq_GetFontFromObj(win, obj));
}

const char *Zq_NameOfFont(Zq_Font font)
{
    // A record outside the cache has no key left to return. Otherwise the string belongs to the
    // cache table and lasts no longer than the entry.
    if (font->cacheEntry == nullptr) {
	return "";
    }
    ZqFontInfo *fiPtr = font->fontInfo;
    return static_cast<const char *>(Tcl_GetHashKey(&fiPtr->cache, font->cacheEntry));
}

Font Zq_FontId(Zq_Font font)
{
    return font->serverFont;
}

void Zq_GetFontMetrics(Zq_Font font, Zq_FontMetrics *fmPtr)
{
    fmPtr->ascent = font->metrics.ascent;
    fmPtr->descent = font->metrics.descent;
    fmPtr->linespace = font->metrics.ascent + font->metrics.descent;
}

} // extern "C"

namespace {

/* A released record leaves its named font; a delete-pending named font
 * goes with its last record. */
void LeaveNamedFont(ZqFont *fontPtr)
{
    Tcl_HashEntry *namedEntry = fontPtr->namedEntry;
    if (namedEntry == nullptr) return;
    auto *nf = static_cast<ZqNamedFont *>(Tcl_GetHashValue(namedEntry));
    // Compares the count before it is lowered: 1 means this was the last record, while 2 leaves
    // one user and the named font stays.
    if (nf->useCount-- <= 1 && nf->deleteRequested) {
	Tcl_DeleteHashEntry(namedEntry);
	Tcl_Free(nf);
    }
}

} // namespace

void ZqFreeReleasedFonts(void *clientData)
{
    auto *fiPtr = static_cast<ZqFontInfo *>(clientData);
    fiPtr->purgePending = 0;
    Tcl_HashSearch search;
    for (Tcl_HashEntry *e = Tcl_FirstHashEntry(&fiPtr->cache, &search); e;
	    e = Tcl_NextHashEntry(&search)) {
	// The link points at the slot holding the current record, first the hash value itself and then
	// a next field, so the head and later records are unlinked the same way. With A in use and B
	// released, the link moves to A's next field, which then receives B's successor.
	ZqFont **link = reinterpret_cast<ZqFont **>(&Tcl_GetHashValue(e));
	while (ZqFont *f = *link) {
	    if (f->resourceRefs > 0) {
		link = &f->next;
		continue;
	    }
	    // Must come before namedEntry is cleared, as it finds the named font through that field.
	    LeaveNamedFont(f);
	    *link = f->next;
	    f->next = nullptr;
	    f->cacheEntry = nullptr;
	    f->namedEntry = nullptr;
	    ZqpDeleteFont(f);
	    // A value may still point here. The record then stays without a platform font, and its
	    // null cacheEntry makes the next lookup through that value go back to the cache.
	    if (f->valueRefs <= 0) FreeRecord(f);
	}
	if (Tcl_GetHashValue(e) == nullptr) {
	    // Tcl allows deleting the entry a search has just returned, so the walk can go on.
	    Tcl_DeleteHashEntry(e);
	}
    }
}

/* ---- Named fonts ------------------------------------------------------- */

namespace {

void ScheduleWorldChange(ZqFontInfo *fiPtr)
{
    if (!fiPtr->worldChangePending) {
	fiPtr->worldChangePending = 1;
	Tcl_DoWhenIdle(FontWorldChangedIdleProc, fiPtr);
    }
}

} // namespace

int ZqCreateNamedFont(Tcl_Interp *interp, Zq_Window *win, const char *name,
	const ZqFontAttributes *fa)
{
    ZqFontInfo *fiPtr = ZqGetFontInfo(win->mainPtr);
    int isNew;
    Tcl_HashEntry *entry = Tcl_CreateHashEntry(&fiPtr->namedFonts, name, &isNew);
    if (!isNew) {
	auto *nf = static_cast<ZqNamedFont *>(Tcl_GetHashValue(entry));
	// A font whose deletion is pending still has its entry because records use it. Creating it
	// again revives that entry with the new attributes and reopens those records.
	if (!nf->deleteRequested) {
	    ZqSetError(interp, {"ZQ", "FONT", "EXISTS"}, "named font \"%s\" already exists", name);
	    return TCL_ERROR;
	}
	nf->attributes = *fa;
	nf->deleteRequested = 0;
	if (nf->useCount > 0) ZqUpdateDependentFonts(fiPtr, win, entry);
	return TCL_OK;
    }
    auto *nf = static_cast<ZqNamedFont *>(Tcl_Alloc(sizeof(ZqNamedFont)));
    nf->useCount = 0;
    nf->deleteRequested = 0;
    nf->attributes = *fa;
    Tcl_SetHashValue(entry, nf);
    return TCL_OK;
}

int ZqDeleteNamedFont(Tcl_Interp *interp, Zq_Window *win, const char *name)
{
    ZqFontInfo *fiPtr = ZqGetFontInfo(win->mainPtr);
    Tcl_HashEntry *entry = Tcl_FindHashEntry(&fiPtr->namedFonts, name);
    if (entry == nullptr) {
	ZqSetError(interp, {"ZQ", "LOOKUP", "FONT", name}, "named font \"%s\" does not exist", name);
	return TCL_ERROR;
    }
    auto *nf = static_cast<ZqNamedFont *>(Tcl_GetHashValue(entry));
    // Records still refer to the entry, so it is only marked; LeaveNamedFont frees it when the
    // last one is purged. Until then the name can be created again.
    if (nf->useCount != 0) {
	nf->deleteRequested = 1;
    } else {
	Tcl_DeleteHashEntry(entry);
	Tcl_Free(nf);
    }
    return TCL_OK;
}

// Reopens each dependent record in place, so font pointers held by callers and values stay valid
// while the metrics behind them change. The windows hear of it later, from the idle call.
void ZqUpdateDependentFonts(ZqFontInfo *fiPtr, Zq_Window *win, Tcl_HashEntry *namedEntry)
{
    auto *nf = static_cast<ZqNamedFont *>(Tcl_GetHashValue(namedEntry));
    if (nf->useCount == 0) {
	return;
    }
    Tcl_HashSearch search;
    for (Tcl_HashEntry *e = Tcl_FirstHashEntry(&fiPtr->cache, &search); e;
	    e = Tcl_NextHashEntry(&search)) {
	for (auto *f = static_cast<ZqFont *>(Tcl_GetHashValue(e)); f; f = f->next) {
	    // The reopened record takes the platform's values: give it the
	    // generic tab step and underline, as a newly opened font gets.
	    if (f->namedEntry == namedEntry && ZqpOpenFontByAttributes(f, win, &nf->attributes)) {
		ComputeGenericMetrics(f);
	    }
	}
    }
    ScheduleWorldChange(fiPtr);
}

/* ---- World change ------------------------------------------------------ */

void ZqFontWorldChangedIdle(void *clientData)
{
    auto *fiPtr = static_cast<ZqFontInfo *>(clientData);
    // Cleared before the windows are told, so a font change made by one of their procedures queues
    // another round.
    fiPtr->worldChangePending = 0;
    ZqMainInfo *mainPtr = fiPtr->mainInfo;
    // The application or its main window may have gone since the call was queued.
    if (MainInfoAlive(mainPtr) && mainPtr->winPtr) {
	ZqPropagateWorldChanged(mainPtr->winPtr);
    }
}

/*
 * Runs the class world-changed procedures parents first, then queues the
 * virtual event to each window after those of its descendants.
 */
void ZqPropagateWorldChanged(Zq_Window *win)
{
    // The procedures called below may destroy the window, and its flags are still read afterwards.
    // For a parent P with child C the order is P's procedure, C's procedure, C's event, P's event.
    ZqPreserved keep(win);
    const Zq_ClassProcs *procs = win->classProcsPtr;
    // The size is checked before worldChangedProc is read, since a shorter record may not contain
    // that field.
    if (procs && procs->size > 8 && procs->worldChangedProc) {
	procs->worldChangedProc(win->instanceData);
    }
    for (Zq_Window *child = win->childList; child && !(win->flags & ZQ_ALREADY_DEAD);) {
	// Held over the recursive call, because the child's flags and sibling link are read after its
	// procedures have run.
	ZqPreserved keep(child);
	if (!(child->flags & ZQ_ALREADY_DEAD)) ZqPropagateWorldChanged(child);
	Zq_Window *next = (child->flags & ZQ_ALREADY_DEAD) ? nullptr : child->nextPtr;
	child = next;
    }
    if (!(win->flags & ZQ_ALREADY_DEAD)) {
	ZqFontSendWorldChanged(win);
    }
}

/* Tells the window's bindings that its fonts changed. */
void ZqFontSendWorldChanged(Zq_Window *win)
{
    Zq_SendVirtualEvent(win, "ZqWorldChanged", Tcl_NewStringObj("FontChanged", -1));
}
