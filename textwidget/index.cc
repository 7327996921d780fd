/*
 * index.cc --
 *
 *	The index grammar of the text widget: parsing index strings (a base
 *	form followed by modifiers) into ZqTextIndex records, and the
 *	"textindex" object type that caches a parsed index in a value.
 *
 * Sections:
 *	1. The "textindex" object type and the value entry points
 *	2. Base forms
 *	3. Modifiers
 *	4. ParseTextIndex
 */

#include "index_util.h"
#include "errors.h"
#include "../core/int_limits.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

/* --- 1. The "textindex" object type and the value entry points -------------- */

static void FreeTextIndexInternalRep(Tcl_Obj *objPtr);
static void DupTextIndexInternalRep(Tcl_Obj *srcPtr, Tcl_Obj *copyPtr);

const Tcl_ObjType zqTextIndexType = {
	"textindex",
	FreeTextIndexInternalRep,
	DupTextIndexInternalRep,
	nullptr, /* the string is always kept */
	nullptr, /* nothing converts to it on demand */
	TCL_OBJTYPE_V0};

/* The cached copy and the state epoch it was parsed in. */
static ZqTextIndex *CachedIndex(Tcl_Obj *objPtr, Tcl_Size *epochPtr)
{
    const Tcl_ObjInternalRep *irPtr =
	    Tcl_FetchInternalRep(objPtr, &zqTextIndexType);
    if (irPtr == nullptr) {
	return nullptr;
    }
    *epochPtr = static_cast<Tcl_Size>(
	    reinterpret_cast<intptr_t>(irPtr->twoPtrValue.ptr2));
    return static_cast<ZqTextIndex *>(irPtr->twoPtrValue.ptr1);
}

/*
 * Stores a copy of the index in the value; a copy with a widget holds one
 * reference on the widget record.
 */
static ZqTextIndex *StoreIndex(Tcl_Obj *objPtr, const ZqTextIndex *indexPtr,
	Tcl_Size epoch)
{
    ZqTextIndex *copyPtr =
	    static_cast<ZqTextIndex *>(Tcl_Alloc(sizeof(ZqTextIndex)));
    *copyPtr = *indexPtr;
    if (copyPtr->textPtr) {
	TextHold(copyPtr->textPtr);
    }
    Tcl_ObjInternalRep ir;
    ir.twoPtrValue.ptr1 = copyPtr;
    ir.twoPtrValue.ptr2 = reinterpret_cast<void *>(
	    static_cast<intptr_t>(epoch));
    Tcl_StoreInternalRep(objPtr, &zqTextIndexType, &ir);
    return copyPtr;
}

static void FreeTextIndexInternalRep(Tcl_Obj *objPtr)
{
    Tcl_Size epoch;
    ZqTextIndex *indexPtr = CachedIndex(objPtr, &epoch);
    if (indexPtr == nullptr) {
	return;
    }
    if (indexPtr->textPtr) {
	TextRelease(indexPtr->textPtr);
    }
    Tcl_Free(indexPtr);
    objPtr->typePtr = nullptr;
}

static void DupTextIndexInternalRep(Tcl_Obj *srcPtr, Tcl_Obj *copyPtr)
{
    Tcl_Size epoch = 0;
    ZqTextIndex *indexPtr = CachedIndex(srcPtr, &epoch);
    if (indexPtr) {
	StoreIndex(copyPtr, indexPtr, epoch);
    }
}

/*
 * The index the value names for the widget: the cached copy while the text
 * has not changed since it was parsed for this widget, otherwise parsed
 * afresh (and cached when the form allows). The pointer lives only until
 * the value's representation changes; callers copy the index at once.
 * Null with the error in the interpreter.
 */
const ZqTextIndex *ZqTextIndexFromObj(Tcl_Interp *interp, ZqText *textPtr,
	Tcl_Obj *objPtr)
{
    ZqSharedText *sharedTextPtr = textPtr->sharedTextPtr;
    Tcl_Size epoch = 0;
    ZqTextIndex *cached = CachedIndex(objPtr, &epoch);
    if (cached && cached->textPtr == textPtr
	    && epoch == sharedTextPtr->stateEpoch) {
	return cached;
    }
    ZqTextIndex index;
    int canCache = 0;
    if (ParseTextIndex(interp, nullptr, textPtr, Tcl_GetString(objPtr),
		&index, &canCache)
	    != TCL_OK) {
	return nullptr;
    }
    index.textPtr = canCache ? textPtr : nullptr;
    return StoreIndex(objPtr, &index,
	    canCache ? sharedTextPtr->stateEpoch : 0);
}

int ZqTextIndexFromObjNoCache(Tcl_Interp *interp, ZqText *textPtr,
	Tcl_Obj *objPtr, ZqTextIndex *indexPtr)
{
    return ParseTextIndex(interp, nullptr, textPtr, Tcl_GetString(objPtr),
	    indexPtr, nullptr);
}

int ZqSharedTextIndexFromObj(Tcl_Interp *interp, ZqSharedText *sharedTextPtr,
	Tcl_Obj *objPtr, ZqTextIndex *indexPtr)
{
    return ParseTextIndex(interp, sharedTextPtr, nullptr,
	    Tcl_GetString(objPtr), indexPtr, nullptr);
}

extern "C" int ZqTextGetIndex(Tcl_Interp *interp, ZqText *textPtr,
	const char *string, ZqTextIndex *indexPtr)
{
    return ParseTextIndex(interp, nullptr, textPtr, string, indexPtr, nullptr);
}

/*
 * A new value whose string is the index's text form; it caches the index
 * for the widget while the text does not change.
 */
Tcl_Obj *ZqTextNewIndexObj(ZqText *textPtr, const ZqTextIndex *indexPtr)
{
    char buffer[30];
    int length = ZqTextPrintIndex(textPtr, indexPtr, buffer);
    return ZqTextNewIndexObjWithText(textPtr, indexPtr, buffer, length);
}

/*
 * As ZqTextNewIndexObj, for a caller that already knows the text form (a
 * search walking a long line knows the character offset without counting
 * from the start of the line again).
 */
Tcl_Obj *ZqTextNewIndexObjWithText(ZqText *textPtr, const ZqTextIndex *indexPtr,
	const char *text, Tcl_Size length)
{
    Tcl_Obj *objPtr = Tcl_NewStringObj(text, length);
    ZqTextIndex copy = *indexPtr;
    bool inRange = ZqTextIndexClamp(textPtr, &copy, 1) == 0;
    copy.textPtr = inRange ? textPtr : nullptr;
    StoreIndex(objPtr, &copy,
	    inRange ? textPtr->sharedTextPtr->stateEpoch : 0);
    return objPtr;
}

/* --- 2. Base forms ---------------------------------------------------------- */

namespace {

/* What the parser works on. */
struct IndexParse {
    ZqSharedText *sharedTextPtr;
    ZqText *textPtr;	/* null: the whole text, no marks */
    const char *string; /* the whole index as passed */
    ZqTextIndex *indexPtr;
    bool canCache = false;
};

enum class Parsed {
    Ok,
    Bad,
    Error
};

} // namespace

static bool IsSpace(char c)
{
    return isspace(static_cast<unsigned char>(c)) != 0;
}

static const char *SkipSpace(const char *p)
{
    while (*p && IsSpace(*p)) {
	p++;
    }
    return p;
}

/* End of a word: the next white space, "+", "-" or the end. */
static const char *WordEnd(const char *p)
{
    while (*p && !IsSpace(*p) && *p != '+' && *p != '-') {
	p++;
    }
    return p;
}

/*
 * A number read with strtol in base 0; false when none is there. Line,
 * character and count numbers are 64-bit: past that range they become the
 * largest value either way (never the smallest, so a count can always be
 * negated), which lands on the text's first or last position.
 */
static bool ReadNumber(const char *p, Tcl_Size *valuePtr, const char **endPtr)
{
    char *end;
    long long value = strtoll(p, &end, 0);
    if (end == p) {
	return false;
    }
    *valuePtr = static_cast<Tcl_Size>(std::max(value, -LLONG_MAX));
    *endPtr = end;
    return true;
}

/* Whether word (of length len) is a non-empty prefix of name. */
static bool IsPrefix(const char *word, size_t len, const char *name)
{
    return len > 0 && strncmp(word, name, len) == 0 && len <= strlen(name);
}

/* The widget's end: byte 0 of its end line. */
static void SetEnd(IndexParse &ip)
{
    ZqTextMakeByteIndex(ip.sharedTextPtr->tree, ip.textPtr,
	    ZqBTreeNumLines(ip.sharedTextPtr->tree, ip.textPtr), 0,
	    ip.indexPtr);
}

/* The tag named by the text before the dot, or null. */
static ZqTextTag *FindTag(IndexParse &ip, const std::string &name)
{
    if (ip.textPtr && name == "sel") {
	return ip.textPtr->selTagPtr;
    }
    Tcl_HashEntry *hPtr =
	    Tcl_FindHashEntry(&ip.sharedTextPtr->tagTable, name.c_str());
    return hPtr ? static_cast<ZqTextTag *>(Tcl_GetHashValue(hPtr)) : nullptr;
}

/*
 * The first or last position of the tag within the widget's range. A tag
 * still on at the widget's end (its stretch runs past the last line the
 * widget shows) has its last position at the widget's end.
 */
static Parsed TagBoundary(Tcl_Interp *interp, IndexParse &ip,
	ZqTextTag *tagPtr, bool first)
{
    ZqTextBTree *tree = ip.sharedTextPtr->tree;
    ZqTextIndex start{}, end{};
    ZqTextMakeByteIndex(tree, ip.textPtr, 0, 0, &start);
    ZqTextMakeByteIndex(tree, ip.textPtr, ZqBTreeNumLines(tree, ip.textPtr),
	    0, &end);
    bool on = ZqBTreeIsTagged(&start, tagPtr) != 0;
    bool found = on;
    if (first && on) {
	*ip.indexPtr = start;
	return Parsed::Ok;
    }
    ZqTextTagSearch search;
    ZqBTreeStartTagSearch(&start, &end, tagPtr, &search);
    while (ZqBTreeNextTag(&search)) {
	found = true;
	on = search.segPtr->typePtr == &zqTextToggleOnType;
	*ip.indexPtr = search.curIndex;
	if (first) {
	    return Parsed::Ok;
	}
    }
    if (!found) {
	const char *name = tagPtr->textPtr ? "sel" : tagPtr->name;
	ZqSetError(interp, {"ZQ", "LOOKUP", "TEXT_INDEX", name},
		"text doesn't contain any characters tagged with \"%s\"", name);
	return Parsed::Error;
    }
    if (on) {
	*ip.indexPtr = end;
    }
    return Parsed::Ok;
}

/*
 * The tag form "tag.first" / "tag.last" (the last dot decides). Sets *pPtr
 * to where the modifiers start; Bad when the string is not of this form.
 */
static Parsed ParseTagForm(Tcl_Interp *interp, IndexParse &ip,
	const char **pPtr)
{
    const char *dot = strrchr(ip.string, '.');
    if (dot == nullptr) {
	return Parsed::Bad;
    }
    bool first;
    if (strncmp(dot + 1, "last", 4) == 0) {
	first = false;
    } else if (strncmp(dot + 1, "first", 5) == 0) {
	first = true;
    } else {
	return Parsed::Bad;
    }
    ZqTextTag *tagPtr = FindTag(ip, std::string(ip.string, dot));
    if (tagPtr == nullptr) {
	return Parsed::Bad;
    }
    Parsed result = TagBoundary(interp, ip, tagPtr, first);
    *pPtr = dot + (first ? 6 : 5);
    return result;
}

/* "@x,y": the character at a point of the window. */
static Parsed ParsePixelForm(IndexParse &ip, const char **pPtr)
{
    const char *p = *pPtr + 1;
    Tcl_Size x, y;
    if (ip.textPtr == nullptr || !ReadNumber(p, &x, &p) || *p != ',') {
	return Parsed::Bad;
    }
    if (!ReadNumber(p + 1, &y, &p)) {
	return Parsed::Bad;
    }
    ZqTextPixelToIndex(ip.textPtr, ZqClampToInt(x), ZqClampToInt(y), ip.indexPtr,
	    nullptr);
    *pPtr = p;
    return Parsed::Ok;
}

/* "line.char" or "line.end"; lines count from 1. */
static Parsed ParseLineCharForm(IndexParse &ip, const char **pPtr)
{
    const char *p = *pPtr;
    Tcl_Size line, charIndex;
    if (!ReadNumber(p, &line, &p) || *p != '.') {
	return Parsed::Bad;
    }
    p++;
    if (strncmp(p, "end", 3) == 0) {
	/* The final newline, found by segment sizes, not characters. */
	ZqTextMakeByteIndex(ip.sharedTextPtr->tree, ip.textPtr, line - 1,
		ZQ_TEXT_LINE_END, ip.indexPtr);
	p += 3;
    } else if (ReadNumber(p, &charIndex, &p)) {
	ZqTextMakeCharIndex(ip.sharedTextPtr->tree, ip.textPtr, line - 1,
		charIndex, ip.indexPtr);
    } else {
	return Parsed::Bad;
    }
    ip.canCache = true;
    *pPtr = p;
    return Parsed::Ok;
}

/* A base word: an embedded window, end, a mark or an embedded image. */
static Parsed ParseBaseWord(IndexParse &ip, const char **pPtr)
{
    const char *p = *pPtr;
    const char *end = WordEnd(p);
    std::string word(p, end);
    *pPtr = end;
    if (ip.textPtr && word[0] == '.'
	    && ZqTextWindowIndex(ip.textPtr, word.c_str(), ip.indexPtr) == 0) {
	return Parsed::Ok;
    }
    if (word[0] == 'e' && IsPrefix(word.c_str(), word.size(), "end")) {
	SetEnd(ip);
	ip.canCache = true;
	return Parsed::Ok;
    }
    if (ip.textPtr == nullptr) {
	return Parsed::Bad;
    }
    if (ZqTextIndexOfMark(ip.textPtr, word.c_str(), ip.indexPtr) == TCL_OK
	    || ZqTextImageIndex(ip.textPtr, word.c_str(), ip.indexPtr) == 0) {
	return Parsed::Ok;
    }
    return Parsed::Bad;
}

/* The base form at the start of the string; *pPtr is where modifiers start. */
static Parsed ParseBase(Tcl_Interp *interp, IndexParse &ip, const char **pPtr)
{
    Parsed result = ParseTagForm(interp, ip, pPtr);
    if (result != Parsed::Bad) {
	return result;
    }
    *pPtr = ip.string;
    if (ip.string[0] == '@') {
	return ParsePixelForm(ip, pPtr);
    }
    if (isdigit(static_cast<unsigned char>(ip.string[0]))
	    || ip.string[0] == '-') {
	return ParseLineCharForm(ip, pPtr);
    }
    return ParseBaseWord(ip, pPtr);
}

/* --- 3. Modifiers ----------------------------------------------------------- */

namespace {
enum class Sub {
    Plain,
    AnyChars,
    Visible
};
}

/*
 * Reads an optional submodifier at the start of a word of length len:
 * "any" over at most 3 characters, "display" over at most 7. On a match
 * returns its length in *usedPtr.
 */
static Sub ReadSubmodifier(const char *word, size_t len, size_t *usedPtr)
{
    if (word[0] == 'a') {
	size_t n = len < 3 ? len : 3;
	if (strncmp(word, "any", n) == 0) {
	    *usedPtr = n;
	    return Sub::AnyChars;
	}
    } else if (word[0] == 'd') {
	size_t n = len < 7 ? len : 7;
	if (strncmp(word, "display", n) == 0) {
	    *usedPtr = n;
	    return Sub::Visible;
	}
    }
    return Sub::Plain;
}

/* Moves to the next visible position (nothing when it is visible). */
static void ToVisible(const ZqText *textPtr, ZqTextIndex *indexPtr)
{
    ZqTextIndexForwChars(textPtr, indexPtr, 0, indexPtr,
	    ZQ_COUNT_DISPLAY_INDICES);
}

/* "+N display lines" / "-N display lines". */
static void MoveDisplayLines(ZqText *textPtr, ZqTextIndex *indexPtr,
	bool minus, Tcl_Size count)
{
    if (ZqTextIndexElided(textPtr, indexPtr, nullptr)) {
	ToVisible(textPtr, indexPtr);
    }
    if (count == 0) {
	return;
    }
    bool backward = (minus && count > 0) || (!minus && count < 0);
    Tcl_Size steps = count < 0 ? -count : count;
    int xOffset = 0;
    if (!backward) {
	ZqTextDisplayLineBounds(textPtr, indexPtr, 1, &xOffset);
	while (steps-- > 0) {
	    ZqTextDisplayLineBounds(textPtr, indexPtr, 1, nullptr);
	    ZqTextIndex before = *indexPtr;
	    ZqTextIndexForwChars(textPtr, indexPtr, 1, indexPtr,
		    ZQ_COUNT_DISPLAY_INDICES);
	    /*
	     * Past the last line no display line follows; when the last
	     * newline is elided, the end lies in the display line just left.
	     */
	    if (ZqTextIndexCompare(&before, indexPtr) == 0
		    || ZqBTreeLinesTo(textPtr, indexPtr->linePtr)
			    >= ZqBTreeNumLines(textPtr->sharedTextPtr->tree, textPtr)) {
		break;
	    }
	}
    } else {
	ZqTextDisplayLineBounds(textPtr, indexPtr, 0, &xOffset);
	while (steps-- > 0) {
	    ZqTextDisplayLineBounds(textPtr, indexPtr, 0, nullptr);
	    ZqTextIndex before = *indexPtr;
	    ZqTextIndexBackChars(textPtr, indexPtr, 1, indexPtr,
		    ZQ_COUNT_DISPLAY_INDICES);
	    if (ZqTextIndexCompare(&before, indexPtr) == 0) {
		xOffset = 0;
		break;
	    }
	}
    }
    ZqTextDisplayLineBounds(textPtr, indexPtr, 0, nullptr);
    ZqTextIndexAtX(textPtr, xOffset, indexPtr);
}

/* "+N unit" / "-N unit": chars, indices or lines, with a submodifier. */
static Parsed ApplyCount(IndexParse &ip, const char **pPtr)
{
    const char *p = *pPtr;
    bool minus = *p == '-';
    Tcl_Size count;
    if (!ReadNumber(SkipSpace(p + 1), &count, &p)) {
	return Parsed::Bad;
    }
    p = SkipSpace(p);
    const char *end = WordEnd(p);
    if (end == p) {
	return Parsed::Bad;
    }
    size_t used = 0;
    Sub sub = ReadSubmodifier(p, end - p, &used);
    if (sub != Sub::Plain) {
	if (static_cast<size_t>(end - p) > used) {
	    p += used;
	} else {
	    p = SkipSpace(end);
	    end = WordEnd(p);
	    if (end == p) {
		return Parsed::Bad;
	    }
	}
    }
    size_t len = end - p;
    *pPtr = end;
    ZqTextIndex *indexPtr = ip.indexPtr;
    if (*p == 'c' && IsPrefix(p, len, "chars")) {
	int type = sub == Sub::AnyChars ? ZQ_COUNT_CHARS
		: sub == Sub::Visible	? ZQ_COUNT_DISPLAY_CHARS
					: ZQ_COUNT_INDICES;
	if (minus) {
	    ZqTextIndexBackChars(ip.textPtr, indexPtr, count, indexPtr, type);
	} else {
	    ZqTextIndexForwChars(ip.textPtr, indexPtr, count, indexPtr, type);
	}
    } else if (*p == 'i' && IsPrefix(p, len, "indices")) {
	int type = sub == Sub::Visible ? ZQ_COUNT_DISPLAY_INDICES
				       : ZQ_COUNT_INDICES;
	if (minus) {
	    ZqTextIndexBackChars(ip.textPtr, indexPtr, count, indexPtr, type);
	} else {
	    ZqTextIndexForwChars(ip.textPtr, indexPtr, count, indexPtr, type);
	}
    } else if (*p == 'l' && IsPrefix(p, len, "lines")) {
	if (sub == Sub::Visible && ip.textPtr) {
	    MoveDisplayLines(ip.textPtr, indexPtr, minus, count);
	} else {
	    Tcl_Size line = ZqSatAddWide(ZqBTreeLinesTo(ip.textPtr, indexPtr->linePtr),
		    minus ? -count : count);
	    ZqTextMakeByteIndex(ip.sharedTextPtr->tree, ip.textPtr,
		    line < 0 ? 0 : line, indexPtr->byteIndex, indexPtr);
	}
    } else {
	return Parsed::Bad;
    }
    return Parsed::Ok;
}

bool ZqTextIndexAtWordChar(const ZqTextIndex *indexPtr)
{
    Tcl_Size offset = 0;
    const ZqTextSegment *segPtr = ZqTextIndexSegment(indexPtr, &offset);
    if (segPtr == nullptr) {
	return false;
    }
    if (!ZqSegIsChars(segPtr)) {
	return segPtr->size > 0;
    }
    int ch = 0;
    Tcl_UtfToUniChar(ZqSegChars(segPtr) + offset, &ch);
    return Tcl_UniCharIsWordChar(ch) != 0;
}

/* "wordend": past the word at the index, or one position on. */
static void MoveToWordEnd(const ZqText *stepText, int type, ZqTextIndex *indexPtr)
{
    if (!ZqTextIndexAtWordChar(indexPtr)) {
	ZqTextIndexForwChars(stepText, indexPtr, 1, indexPtr, type);
	return;
    }
    while (ZqTextIndexAtWordChar(indexPtr)) {
	ZqTextIndex next;
	if (ZqTextIndexForwChars(stepText, indexPtr, 1, &next, type)
		|| next.linePtr != indexPtr->linePtr) {
	    *indexPtr = next;
	    return;
	}
	*indexPtr = next;
    }
}

/* "wordstart": back to the first character of the word at the index. */
static void MoveToWordStart(const ZqText *stepText, int type, ZqTextIndex *indexPtr)
{
    if (!ZqTextIndexAtWordChar(indexPtr)) {
	return;
    }
    while (indexPtr->byteIndex > 0) {
	ZqTextIndex prev;
	ZqTextIndexBackChars(stepText, indexPtr, 1, &prev, type);
	if (prev.linePtr != indexPtr->linePtr
		|| ZqTextIndexCompare(&prev, indexPtr) == 0
		|| !ZqTextIndexAtWordChar(&prev)) {
	    return;
	}
	*indexPtr = prev;
    }
}

/* A word modifier: linestart, lineend, wordstart, wordend. */
static Parsed ApplyWord(IndexParse &ip, const char **pPtr)
{
    const char *p = *pPtr;
    const char *run = p;
    while (*run && isalnum(static_cast<unsigned char>(*run))) {
	run++;
    }
    size_t runLen = run - p;
    Sub sub = Sub::Plain;
    const char *word = p;
    const char *end = run;
    if (runLen > 0 && (*p == 'a' || *p == 'd')) {
	size_t used = 0;
	sub = ReadSubmodifier(p, runLen, &used);
	if (sub == Sub::Plain) {
	    return Parsed::Bad;
	}
	word = runLen > used ? p + used : SkipSpace(run);
	end = WordEnd(word);
    }
    size_t len = end - word;
    *pPtr = end;
    if (len < 5) {
	return Parsed::Bad;
    }
    bool display = sub == Sub::Visible && ip.textPtr;
    ZqTextIndex *indexPtr = ip.indexPtr;
    const ZqText *stepText = display ? ip.textPtr : nullptr;
    int type = display ? ZQ_COUNT_DISPLAY_INDICES : ZQ_COUNT_INDICES;
    if (*word == 'w' && strncmp(word, "wordend", len) == 0 && len <= 7) {
	if (display) {
	    ToVisible(ip.textPtr, indexPtr);
	}
	MoveToWordEnd(stepText, type, indexPtr);
    } else if (*word == 'w' && strncmp(word, "wordstart", len) == 0
	    && len <= 9) {
	if (display) {
	    ToVisible(ip.textPtr, indexPtr);
	}
	MoveToWordStart(stepText, type, indexPtr);
    } else if (*word == 'l' && strncmp(word, "lineend", len) == 0
	    && len <= 7) {
	if (display) {
	    ZqTextDisplayLineBounds(ip.textPtr, indexPtr, 1, nullptr);
	} else {
	    indexPtr->byteIndex = ZqTextLineBytes(indexPtr->linePtr) - 1;
	}
    } else if (*word == 'l' && strncmp(word, "linestart", len) == 0
	    && len <= 9) {
	if (display) {
	    ZqTextDisplayLineBounds(ip.textPtr, indexPtr, 0, nullptr);
	} else {
	    indexPtr->byteIndex = 0;
	}
    } else {
	return Parsed::Bad;
    }
    return Parsed::Ok;
}

/* Applies the modifiers from p to the end of the string. */
static Parsed ApplyModifiers(IndexParse &ip, const char *p)
{
    for (;;) {
	p = SkipSpace(p);
	if (*p == '\0') {
	    return Parsed::Ok;
	}
	Parsed result = (*p == '+' || *p == '-') ? ApplyCount(ip, &p)
						 : ApplyWord(ip, &p);
	if (result != Parsed::Ok) {
	    return result;
	}
    }
}

/* --- 4. ParseTextIndex ------------------------------------------------------ */

/*
 * Parses an index string for the widget (or, with a null widget, for the
 * shared text as a whole, without marks, embedded windows and images or
 * the selection). *canCachePtr (may be null) tells whether the result may
 * be cached until the text changes. On error the message and error code
 * are in the interpreter.
 */
int ParseTextIndex(Tcl_Interp *interp, ZqSharedText *sharedTextPtr,
	ZqText *textPtr, const char *string, ZqTextIndex *indexPtr,
	int *canCachePtr)
{
    if (canCachePtr) {
	*canCachePtr = 0;
    }
    if (textPtr) {
	sharedTextPtr = textPtr->sharedTextPtr;
	if (ZqTextIndexOfMark(textPtr, string, indexPtr) == TCL_OK
		|| ZqTextWindowIndex(textPtr, string, indexPtr) == 0
		|| ZqTextImageIndex(textPtr, string, indexPtr) == 0) {
	    return TCL_OK;
	}
    }
    IndexParse ip{sharedTextPtr, textPtr, string, indexPtr};
    indexPtr->tree = sharedTextPtr->tree;
    indexPtr->linePtr = nullptr;
    indexPtr->textPtr = nullptr;
    const char *p = string;
    Parsed result = ParseBase(interp, ip, &p);
    if (result == Parsed::Ok) {
	result = ApplyModifiers(ip, p);
    }
    if (result == Parsed::Error) {
	return TCL_ERROR;
    }
    if (result == Parsed::Bad) {
	ZqSetError(interp, {"ZQ", "TEXT", "BAD_INDEX"},
		"bad text index \"%s\"", string);
	return TCL_ERROR;
    }
    if (canCachePtr) {
	*canCachePtr = ip.canCache;
    }
    if (indexPtr->linePtr == nullptr) {
	Tcl_Panic("Bad index created");
    }
    indexPtr->textPtr = nullptr;
    ZqTextIndexClamp(textPtr, indexPtr, 0);
    return TCL_OK;
}
