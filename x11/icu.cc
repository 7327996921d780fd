/*
 * icu.cc --
 *
 *	Where grapheme clusters and words begin and end in a string, through
 *	ICU's break iterators. ICU's common library is loaded by its system
 *	name through the dynamic loader (system paths only, never the current
 *	directory), once per process, on the first call of a command, and stays
 *	loaded: commands in several interpreters and threads may use it at any
 *	time. The commands exist when the loader would find the library with
 *	its entry points, which is read from the file without loading it.
 */

#include "icu.h"

#include "../core/errors.h"
#include "../core/script_guard.h"
#include "build_config.h"
#include "library_probe.h"
#include "../core/record_command.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>

namespace {

typedef void UBreakIterator;
typedef int UErrorCode;
enum {
    kIcuCharacter = 0,
    kIcuWord = 1,
    kIcuDone = -1
};
/* ICU's status for a resource that cannot be found: the library failed to load. */
constexpr UErrorCode kIcuMissingResource = 2;

struct IcuEntryPoints {
    UBreakIterator *(*open)(int, const char *, const unsigned short *, int, UErrorCode *);
    void (*close)(UBreakIterator *);
    int (*preceding)(UBreakIterator *, int);
    int (*following)(UBreakIterator *, int);
    int (*previous)(UBreakIterator *);
    int (*next)(UBreakIterator *);
    void (*setText)(UBreakIterator *, const unsigned short *, int, UErrorCode *);
    int (*canonicalize)(const char *, char *, int, UErrorCode *);
};

IcuEntryPoints icu;
bool icuLoaded = false;
bool icuFound = false;	 /* The commands exist (the library may load later). */
int icuFoundVersion = 0; /* The version found, 0 when it was loaded to be found. */
std::once_flag icuProbeOnce;
std::once_flag icuLoadOnce;

/* Flags of the five commands. */
enum : unsigned {
    kWord = 1,
    kForwards = 4,
    kWordEnd = 8
};

struct BoundaryCommand {
    const char *name;
    unsigned flags;
};
const BoundaryCommand boundaryCommands[] = {
	{"::zq::startOfCluster", 0},
	{"::zq::startOfNextWord", kWord | kForwards},
	{"::zq::startOfPreviousWord", kWord},
	{"::zq::endOfCluster", kForwards},
	{"::zq::endOfWord", kWord | kForwards | kWordEnd},
};

/* The interpreter's own word procedures, used for the locale "tcl8". */
const char *CompatFunction(unsigned flags)
{
    switch (flags) {
    case kWord: return "tcl_startOfPreviousWord";
    case kWord | kForwards: return "tcl_startOfNextWord";
    case kWord | kForwards | kWordEnd: return "tcl_endOfWord";
    default: return nullptr;
    }
}

void *Resolve(void *handle, const char *name, const char *suffix)
{
    char full[64];
    std::snprintf(full, sizeof full, "%s%s", name, suffix);
    return dlsym(handle, full);
}

template <typename Fn>
void Bind(Fn &slot, void *handle, const char *name, const char *suffix)
{
    slot = reinterpret_cast<Fn>(Resolve(handle, name, suffix));
}

/* Binds the entry points of one version; false (and closed) when one is missing. */
bool TryVersion(int version)
{
    char file[32];
    std::snprintf(file, sizeof file, "libicuuc.so.%d", version);
    void *handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return false;
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, "_%d", version);
    if (Resolve(handle, "ubrk_open", suffix) == nullptr) suffix[0] = '\0';
    Bind(icu.open, handle, "ubrk_open", suffix);
    Bind(icu.close, handle, "ubrk_close", suffix);
    Bind(icu.preceding, handle, "ubrk_preceding", suffix);
    Bind(icu.following, handle, "ubrk_following", suffix);
    Bind(icu.previous, handle, "ubrk_previous", suffix);
    Bind(icu.next, handle, "ubrk_next", suffix);
    Bind(icu.setText, handle, "ubrk_setText", suffix);
    Bind(icu.canonicalize, handle, "uloc_canonicalize", suffix);
    icuLoaded = icu.open && icu.close && icu.preceding && icu.following
	    && icu.previous && icu.next && icu.setText;
    if (!icuLoaded) dlclose(handle);
    return icuLoaded;
}

/* The versions to try in order: the one built against first, then 79 down to 59. */
template <typename Try>
bool ForEachVersion(Try tryVersion)
{
    if (ZQ_ICU_BUILD_VERSION > 0 && tryVersion(ZQ_ICU_BUILD_VERSION)) return true;
    for (int version = 79; version >= 59; version--) {
	if (version != ZQ_ICU_BUILD_VERSION && tryVersion(version)) return true;
    }
    return false;
}

/* Loads the library: the version found first, else the first that loads. */
void LoadIcu()
{
    if (icuFoundVersion > 0 && TryVersion(icuFoundVersion)) return;
    ForEachVersion(TryVersion);
}

/*
 * Whether the loader would find one version's library defining the entry
 * points (with the version suffix, or all without it); Unknown when the
 * search cannot be followed here.
 */
ZqProbeResult ProbeVersion(int version)
{
    static const char *const names[] = {"ubrk_open", "ubrk_close", "ubrk_preceding",
	    "ubrk_following", "ubrk_previous", "ubrk_next", "ubrk_setText"};
    char file[32];
    std::snprintf(file, sizeof file, "libicuuc.so.%d", version);
    std::string suffixed[std::size(names)];
    const char *symbols[std::size(names)];
    for (size_t i = 0; i < std::size(names); i++) {
	suffixed[i] = std::string(names[i]) + "_" + std::to_string(version);
	symbols[i] = suffixed[i].c_str();
    }
    ZqProbeResult found = ZqProbeLibrary(file, symbols);
    return found == ZqProbeResult::Lacking ? ZqProbeLibrary(file, names) : found;
}

/* Decides whether the commands exist, loading the library only where it must. */
void FindIcu()
{
    bool unknown = false;
    icuFound = ForEachVersion([&unknown](int version) {
	ZqProbeResult found = ProbeVersion(version);
	unknown = found == ZqProbeResult::Unknown;
	if (found == ZqProbeResult::Present) icuFoundVersion = version;
	return found == ZqProbeResult::Present || unknown;
    });
    if (unknown) {
	icuFoundVersion = 0;
	std::call_once(icuLoadOnce, LoadIcu);
	icuFound = icuLoaded;
    }
}

int CallCompat(Tcl_Interp *interp, const char *proc, Tcl_Obj *const objv[])
{
    Tcl_Obj *words[3] = {Tcl_NewStringObj(proc, -1), objv[1], objv[2]};
    for (Tcl_Obj *w : words)
	Tcl_IncrRefCount(w);
    int code = ZqScriptGuard(interp).EvalWords(3, words);
    for (Tcl_Obj *w : words)
	Tcl_DecrRefCount(w);
    return code;
}

/* UTF-16 offset of character index, pairs counting once. */
int CharToUnit(const unsigned short *text, int units, Tcl_Size index)
{
    int u = 0;
    for (Tcl_Size i = 0; i < index && u < units; i++) {
	u += (text[u] >= 0xD800 && text[u] <= 0xDBFF && u + 1 < units) ? 2 : 1;
    }
    return u;
}

Tcl_Size UnitToChar(const unsigned short *text, int unit)
{
    Tcl_Size chars = 0;
    for (int u = 0; u < unit; chars++) {
	u += (text[u] >= 0xD800 && text[u] <= 0xDBFF) ? 2 : 1;
    }
    return chars;
}

/* The search of steps forwards or backwards, then the word test. */
int Search(UBreakIterator *it, unsigned flags, const unsigned short *text, int units,
	int offset)
{
    bool word = flags & kWord;
    int result;
    if (flags & kForwards) {
	if (word && offset < 0) offset = 0;
	result = icu.following(it, offset);
	if (word && result >= units) return kIcuDone;
    } else if (offset > 0) {
	if (!word && offset < units) {
	    offset += (text[offset] >= 0xD800 && text[offset] <= 0xDBFF) ? 2 : 1;
	}
	result = icu.preceding(it, offset > units ? units : offset);
	if (word && result == 0) return 0;
    } else {
	result = offset;
    }
    if (!word || result == kIcuDone) return result;
    bool space = result >= units || result < 0 ? true : Tcl_UniCharIsSpace(text[result]);
    if (!(flags & kWordEnd) && space) {
	result = (flags & kForwards) ? icu.next(it) : icu.previous(it);
	if ((flags & kForwards) && result >= units) return kIcuDone;
	return result;
    }
    if ((flags & kWordEnd) && !space) {
	result = icu.next(it);
	return result >= units ? kIcuDone : result;
    }
    if (!(flags & kForwards) && result == 0) return kIcuDone;
    return result;
}

int GetIndex(Tcl_Obj *obj, Tcl_Size end, Tcl_Size *indexPtr)
{
    Tcl_Size length;
    Tcl_GetStringFromObj(obj, &length);
    if (length == 0) {
	*indexPtr = -1;
	return TCL_OK;
    }
    return Tcl_GetIntForIndex(nullptr, obj, end, indexPtr);
}

int BoundaryCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    auto flags = static_cast<unsigned>(reinterpret_cast<uintptr_t>(clientData));
    if (objc < 3 || objc > 4) {
	Tcl_WrongNumArgs(interp, 1, objv, "str start ?locale?");
	return TCL_ERROR;
    }
    std::call_once(icuLoadOnce, LoadIcu);
    char locale[128] = "";
    if (objc == 4) {
	const char *word = Tcl_GetString(objv[3]);
	if (strcasecmp(word, "tcl8") == 0) {
	    if (const char *proc = CompatFunction(flags)) return CallCompat(interp, proc, objv);
	} else if (icu.canonicalize) {
	    UErrorCode status = 0;
	    icu.canonicalize(word, locale, sizeof locale, &status);
	    locale[sizeof locale - 1] = '\0';
	} else {
	    std::snprintf(locale, sizeof locale, "%s", word);
	}
    }
    Tcl_DString ds;
    Tcl_Size bytes;
    const char *str = Tcl_GetStringFromObj(objv[1], &bytes);
    Tcl_DStringInit(&ds);
    const unsigned short *text = Tcl_UtfToChar16DString(str, bytes, &ds);
    int units = static_cast<int>(Tcl_DStringLength(&ds) / 2);
    Tcl_Size chars = Tcl_NumUtfChars(str, bytes);
    Tcl_Size index;
    if (GetIndex(objv[2], chars - 1, &index) != TCL_OK) {
	Tcl_DStringFree(&ds);
	ZqSetError(interp, {"ZQ", "ICU", "INDEX"}, "bad index \"%s\": must be "
						   "integer?[+-]integer?, end?[+-]integer?, or \"\"",
		Tcl_GetString(objv[2]));
	return TCL_ERROR;
    }
    UErrorCode status = icuLoaded ? 0 : kIcuMissingResource;
    UBreakIterator *it = !icuLoaded ? nullptr : icu.open((flags & kWord) ? kIcuWord : kIcuCharacter, locale[0] ? locale : nullptr, nullptr, 0, &status);
    if (status <= 0 && it) icu.setText(it, text, units, &status);
    if (status > 0 || it == nullptr) {
	if (it) icu.close(it);
	Tcl_DStringFree(&ds);
	ZqSetError(interp, {"ZQ", "ICU", "CANNOTOPEN"},
		"cannot open ICU iterator, errorcode: %d", status);
	return TCL_ERROR;
    }
    int offset = index >= chars ? units : index > 0 ? CharToUnit(text, units, index)
						    : static_cast<int>(index);
    int result = Search(it, flags, text, units, offset);
    icu.close(it);
    if (result != kIcuDone && result >= 0) {
	Tcl_SetObjResult(interp, Tcl_NewWideIntObj(UnitToChar(text, result)));
    } else {
	Tcl_ResetResult(interp);
    }
    Tcl_DStringFree(&ds);
    return TCL_OK;
}

} // namespace

int ZqpIcuInit(Tcl_Interp *interp)
{
    std::call_once(icuProbeOnce, FindIcu);
    if (!icuFound) {
	return TCL_OK;
    }
    for (const BoundaryCommand &cmd : boundaryCommands) {
	ZqCreatePlainCommand(interp, cmd.name, BoundaryCmd,
		reinterpret_cast<void *>(static_cast<uintptr_t>(cmd.flags)));
    }
    return TCL_OK;
}
