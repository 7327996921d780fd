/*
 * option_db.cc --
 *
 *	The option database: per application a tree of X-resource-style
 *	patterns, loaded on first use from RESOURCE_MANAGER or ~/.Xdefaults,
 *	and per thread the search stacks that answer lookups for the last
 *	window asked about. Also the `option` command.
 *
 *	Sections: element arrays; thread state and the search stacks; the
 *	tree (adding, freeing, loading); option text and files; lookups;
 *	window hooks; the `option` command.
 */

#include "option_db.h"

#include "errors.h"
#include "exit_handlers.h"
#include "outside_text.h"
#include "platform.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

/*
 * One pattern element. Nodes hold an array of children, leaves a value.
 * Search stacks hold copies of elements, so a node's child array must not
 * move or vanish while a stack still holds a copy of that node: every
 * change to the tree resets the search state first.
 */
struct ZqOptionArray;
struct ZqOptionElement {
    Zq_Uid nameUid;
    union {
	ZqOptionArray *arrayPtr; /* node: its children */
	Zq_Uid valueUid;	 /* leaf: its value */
    } u;
    int priority; /* level << 24 plus the serial number */
    int flags;
};

/*
 * A growable array of elements; the elements follow the header. The tree
 * and the stacks never leave this file, so they use the C library's
 * allocator, which memory checkers see into.
 */
struct ZqOptionArray {
    int arraySize;
    int numUsed;
};

namespace {

/* Element flags; together they are also the index of an element's stack. */
constexpr int kClass = 0x1;
constexpr int kNode = 0x2;
constexpr int kWildcard = 0x4;
constexpr int kNumStacks = 8;

constexpr int kRootArraySize = 20;
constexpr int kNodeArraySize = 5;
constexpr int kStackSize = 10;
constexpr int kInitialLevels = 5;
constexpr size_t kMaxFieldLength = 100;

/* ---------------------------------------------------------------------- */
/* Element arrays                                                          */

void *Reallocate(void *block, size_t bytes)
{
    void *result = std::realloc(block, bytes);
    if (result == nullptr) {
	Tcl_Panic("unable to allocate %zu bytes for the option database", bytes);
    }
    return result;
}

void *Allocate(size_t bytes)
{
    return Reallocate(nullptr, bytes);
}

ZqOptionElement *Elements(ZqOptionArray *arrayPtr)
{
    return reinterpret_cast<ZqOptionElement *>(arrayPtr + 1);
}

size_t ArrayBytes(int size)
{
    return sizeof(ZqOptionArray) + static_cast<size_t>(size) * sizeof(ZqOptionElement);
}

ZqOptionArray *NewArray(int size)
{
    auto *arrayPtr = static_cast<ZqOptionArray *>(Allocate(ArrayBytes(size)));
    arrayPtr->arraySize = size;
    arrayPtr->numUsed = 0;
    return arrayPtr;
}

/* Appends a copy of the element, doubling the array when it is full. */
void Append(ZqOptionArray *&arrayPtr, const ZqOptionElement &element)
{
    if (arrayPtr->numUsed >= arrayPtr->arraySize) {
	int newSize = 2 * arrayPtr->arraySize;
	arrayPtr = static_cast<ZqOptionArray *>(
		Reallocate(arrayPtr, ArrayBytes(newSize)));
	arrayPtr->arraySize = newSize;
    }
    Elements(arrayPtr)[arrayPtr->numUsed++] = element;
}

/* Frees an array and, recursively, the child arrays of its nodes. */
void FreeArray(ZqOptionArray *arrayPtr)
{
    ZqOptionElement *els = Elements(arrayPtr);
    for (int i = 0; i < arrayPtr->numUsed; i++) {
	if (els[i].flags & kNode) {
	    FreeArray(els[i].u.arrayPtr);
	}
    }
    std::free(arrayPtr);
}

/* ---------------------------------------------------------------------- */
/* Thread state and the search stacks                                      */

/* One level of the search state: an ancestor of the cached window. */
struct StackLevel {
    Zq_Window *winPtr;
    int bases[kNumStacks]; /* stack sizes when the level was pushed */
};

struct OptionThreadData {
    int initialized;
    ZqOptionArray *stacks[kNumStacks];
    Zq_Window *cachedWindow;
    StackLevel *levels;
    int numLevels;
    int curLevel;
    int serial;
    ZqOptionElement defaultMatch;
};

Tcl_ThreadDataKey optionDataKey;

OptionThreadData *ThreadData()
{
    return static_cast<OptionThreadData *>(
	    Tcl_GetThreadData(&optionDataKey, sizeof(OptionThreadData)));
}

void FreeThreadState(void *clientData)
{
    auto *tsd = static_cast<OptionThreadData *>(clientData);
    for (ZqOptionArray *&stack : tsd->stacks) {
	std::free(stack);
	stack = nullptr;
    }
    std::free(tsd->levels);
    tsd->levels = nullptr;
    tsd->cachedWindow = nullptr;
    tsd->initialized = 0;
}

OptionThreadData *InitThreadState()
{
    OptionThreadData *tsd = ThreadData();
    if (tsd->initialized) {
	return tsd;
    }
    tsd->initialized = 1;
    for (ZqOptionArray *&stack : tsd->stacks) {
	stack = NewArray(kStackSize);
    }
    tsd->numLevels = kInitialLevels;
    tsd->levels = static_cast<StackLevel *>(
	    Allocate(kInitialLevels * sizeof(StackLevel)));
    std::memset(tsd->levels, 0, kInitialLevels * sizeof(StackLevel));
    tsd->curLevel = -1;
    tsd->serial = 0;
    tsd->cachedWindow = nullptr;
    tsd->defaultMatch = ZqOptionElement{nullptr, {nullptr}, -1, 0};
    ZqCreateThreadExitHandler(FreeThreadState, tsd);
    return tsd;
}

/* Marks the windows of the levels first..curLevel as off the stacks. */
void DropLevelsFrom(OptionThreadData *tsd, int first)
{
    for (int j = first; j <= tsd->curLevel; j++) {
	if (tsd->levels[j].winPtr) {
	    tsd->levels[j].winPtr->optionLevel = -1;
	}
    }
}

/*
 * Forgets all search state: no window is on the stacks any more and the
 * next lookup rebuilds from the tree. Needed whenever the tree changes,
 * since the stacks hold copies of its node elements.
 */
void ResetSearchState(OptionThreadData *tsd)
{
    if (!tsd->initialized) {
	return;
    }
    DropLevelsFrom(tsd, 1);
    tsd->curLevel = -1;
    tsd->cachedWindow = nullptr;
}

void CutStacksTo(OptionThreadData *tsd, int level)
{
    for (int i = 0; i < kNumStacks; i++) {
	tsd->stacks[i]->numUsed = tsd->levels[level].bases[i];
    }
}

/* Pushes the elements of the array onto the stacks of their flags. */
void PushChildren(OptionThreadData *tsd, ZqOptionArray *arrayPtr, bool leaf)
{
    for (int i = 0; i < arrayPtr->numUsed; i++) {
	const ZqOptionElement &el = Elements(arrayPtr)[i];
	if (leaf || (el.flags & (kNode | kWildcard))) {
	    Append(tsd->stacks[el.flags], el);
	}
    }
}

void LoadDefaults(Zq_Window *win);

ZqOptionArray *&RootArray(ZqMainInfo *mainPtr)
{
    return mainPtr->optionRoot->u.arrayPtr;
}

/* Makes sure the application has a database, loading the defaults first. */
void EnsureDatabase(Zq_Window *win)
{
    if (win->mainPtr->optionRoot == nullptr) {
	LoadDefaults(win);
    }
}

/* Pushes the matching children of the node stacks for a new level. */
void VisitNodeStacks(OptionThreadData *tsd, Zq_Window *win, bool leaf)
{
    const StackLevel &level = tsd->levels[tsd->curLevel];
    const StackLevel &previous = tsd->levels[tsd->curLevel - 1];
    for (int idx : {kWildcard | kNode | kClass, kWildcard | kNode,
		 kNode | kClass, kNode}) {
	int start = (idx & kWildcard) ? 0 : previous.bases[idx];
	int end = level.bases[idx];
	Zq_Uid id = (idx & kClass) ? win->classUid : win->nameUid;
	for (int i = start; i < end; i++) {
	    /* Pushing may move this very stack: index afresh each time. */
	    ZqOptionElement el = Elements(tsd->stacks[idx])[i];
	    if (el.nameUid == id) {
		PushChildren(tsd, el.u.arrayPtr, leaf);
	    }
	}
    }
}

/*
 * Builds the search state for the window: the levels of its ancestors,
 * then its own. With leaf the window's exact leaves are collected too.
 */
void SetupStacks(Zq_Window *win, bool leaf)
{
    EnsureDatabase(win);
    OptionThreadData *tsd = InitThreadState();
    int level = 1;
    if (win->parentPtr != nullptr) {
	if (win->parentPtr->optionLevel == -1 || tsd->cachedWindow == nullptr) {
	    SetupStacks(win->parentPtr, false);
	}
	level = static_cast<int>(win->parentPtr->optionLevel) + 1;
    }
    if (tsd->curLevel >= level) {
	DropLevelsFrom(tsd, level);
	tsd->curLevel = level - 1;
	CutStacksTo(tsd, level);
    }
    tsd->curLevel = level;
    win->optionLevel = level;
    if (level == 1 && (tsd->cachedWindow == nullptr || tsd->cachedWindow->mainPtr != win->mainPtr)) {
	for (ZqOptionArray *stack : tsd->stacks) {
	    stack->numUsed = 0;
	}
	PushChildren(tsd, RootArray(win->mainPtr), false);
    }
    if (tsd->curLevel >= tsd->numLevels) {
	int newCount = 2 * tsd->numLevels;
	tsd->levels = static_cast<StackLevel *>(
		Reallocate(tsd->levels, newCount * sizeof(StackLevel)));
	tsd->numLevels = newCount;
    }
    StackLevel &current = tsd->levels[tsd->curLevel];
    current.winPtr = win;
    tsd->stacks[0]->numUsed = 0;
    tsd->stacks[kClass]->numUsed = 0;
    for (int i = 0; i < kNumStacks; i++) {
	current.bases[i] = tsd->stacks[i]->numUsed;
    }
    VisitNodeStacks(tsd, win, leaf);
    tsd->cachedWindow = win;
}

/* ---------------------------------------------------------------------- */
/* The tree                                                                */

void FreeTree(ZqMainInfo *mainPtr)
{
    if (mainPtr->optionRoot == nullptr) {
	return;
    }
    FreeArray(RootArray(mainPtr));
    std::free(mainPtr->optionRoot);
    mainPtr->optionRoot = nullptr;
}

/* Finds the element of that name and flags in the array, or null. */
ZqOptionElement *FindElement(ZqOptionArray *arrayPtr, Zq_Uid name, int flags)
{
    ZqOptionElement *els = Elements(arrayPtr);
    for (int i = 0; i < arrayPtr->numUsed; i++) {
	if (els[i].nameUid == name && els[i].flags == flags) {
	    return &els[i];
	}
    }
    return nullptr;
}

/* Whether a first field without "*" names the application. */
bool NamesApplication(Zq_Window *win, Zq_Uid field)
{
    Zq_Window *mainWin = win->mainPtr->winPtr;
    return mainWin != nullptr
	    && (field == mainWin->nameUid || field == mainWin->classUid);
}

/* Adds the leaf to the array, or updates one of the same name and flags. */
void AddLeaf(ZqOptionArray *&arrayPtr, Zq_Uid name, int flags,
	const char *value, int priority)
{
    Zq_Uid valueUid = Zq_GetUid(value);
    ZqOptionElement *existing = FindElement(arrayPtr, name, flags);
    if (existing == nullptr) {
	ZqOptionElement leaf{name, {nullptr}, priority, flags};
	leaf.u.valueUid = valueUid;
	Append(arrayPtr, leaf);
    } else if (priority > existing->priority) {
	existing->u.valueUid = valueUid;
	existing->priority = priority;
    }
}

/* ---------------------------------------------------------------------- */
/* Option text and files                                                   */

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsOctal(char c)
{
    return c >= '0' && c <= '7';
}

/* Skips a comment up to and past its newline (backslash-newline continues). */
const char *SkipComment(const char *src, int &lineNum)
{
    while (*src != '\0' && *src != '\n') {
	if (src[0] == '\\' && src[1] == '\n') {
	    src += 2;
	    lineNum++;
	} else {
	    src++;
	}
    }
    if (*src == '\n') {
	src++;
	lineNum++;
    }
    return src;
}

/* Reads a pattern up to its colon; returns null at a newline or the end. */
const char *ReadPattern(const char *src, int &lineNum, std::string &pattern)
{
    while (*src != ':') {
	if (*src == '\0' || *src == '\n') {
	    return nullptr;
	}
	if (src[0] == '\\' && src[1] == '\n') {
	    src += 2;
	    lineNum++;
	    continue;
	}
	pattern += *src++;
    }
    while (!pattern.empty() && IsBlank(pattern.back())) {
	pattern.pop_back();
    }
    return src + 1;
}

/* Reads a value with its escapes; returns null at the end of the text. */
const char *ReadValue(const char *src, int &lineNum, std::string &value)
{
    while (*src != '\n') {
	if (*src == '\0') {
	    return nullptr;
	}
	if (*src != '\\') {
	    value += *src++;
	    continue;
	}
	char next = src[1];
	if (next == ' ' || next == '\t' || next == '\\') {
	    value += next;
	    src += 2;
	} else if (next == '\n') {
	    src += 2;
	    lineNum++;
	} else if (next == 'n') {
	    value += '\n';
	    src += 2;
	} else if (next >= '0' && next <= '3' && IsOctal(src[2]) && IsOctal(src[3])) {
	    value += static_cast<char>(((next - '0') << 6) | ((src[2] - '0') << 3)
		    | (src[3] - '0'));
	    src += 4;
	} else {
	    value += *src++;
	}
    }
    lineNum++;
    return src + 1;
}

/*
 * Parses option text and adds each entry at the priority. The first error
 * stops the parse; the entries before it stay.
 */
int AddFromString(Tcl_Interp *interp, Zq_Window *win, const char *src,
	int priority)
{
    int lineNum = 1;
    while (*src != '\0') {
	while (IsBlank(*src)) {
	    src++;
	}
	if (*src == '#' || *src == '!') {
	    src = SkipComment(src, lineNum);
	    continue;
	}
	if (*src == '\n') {
	    src++;
	    lineNum++;
	    continue;
	}
	if (*src == '\0') {
	    break;
	}
	std::string pattern, value;
	src = ReadPattern(src, lineNum, pattern);
	if (src == nullptr) {
	    ZqSetError(interp, {"ZQ", "OPTIONDB", "COLON"},
		    "missing colon on line %d", lineNum);
	    return TCL_ERROR;
	}
	while (IsBlank(*src)) {
	    src++;
	}
	if (*src == '\0') {
	    ZqSetError(interp, {"ZQ", "OPTIONDB", "VALUE"},
		    "missing value on line %d", lineNum);
	    return TCL_ERROR;
	}
	src = ReadValue(src, lineNum, value);
	if (src == nullptr) {
	    ZqSetError(interp, {"ZQ", "OPTIONDB", "NEWLINE"},
		    "missing newline on line %d", lineNum);
	    return TCL_ERROR;
	}
	Zq_AddOption(win, pattern.c_str(), value.c_str(), priority);
    }
    return TCL_OK;
}

/* Sets the result to a file error with the system's reason, given an interpreter. */
void FileError(Tcl_Interp *interp, const char *what, const char *fileName)
{
    if (interp != nullptr) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("%s \"%s\": %s", what, fileName, Tcl_PosixError(interp)));
    }
}

/*
 * Reads an option file (UTF-8) and adds its entries at the priority. The
 * interpreter may be null (the start-up defaults): errors are then only
 * returned, not described.
 */
int ReadOptionFile(Tcl_Interp *interp, Zq_Window *win, const char *fileName,
	int priority)
{
    if (interp != nullptr && Tcl_IsSafe(interp)) {
	ZqSetError(interp, {"ZQ", "SAFE", "OPTION_FILE"},
		"can't read options from a file in a safe interpreter");
	return TCL_ERROR;
    }
    Tcl_DString expanded, native;
    if (Tcl_FSTildeExpand(interp, fileName, &expanded) != TCL_OK) {
	return TCL_ERROR;
    }
    const char *realName = Tcl_TranslateFileName(interp,
	    Tcl_DStringValue(&expanded), &native);
    Tcl_DStringFree(&expanded);
    if (realName == nullptr) {
	return TCL_ERROR;
    }
    Tcl_Channel chan = Tcl_OpenFileChannel(nullptr, realName, "r", 0);
    Tcl_DStringFree(&native);
    if (chan == nullptr) {
	FileError(interp, "couldn't open", fileName);
	return TCL_ERROR;
    }
    Tcl_SetChannelOption(nullptr, chan, "-encoding", "utf-8");
    Tcl_Obj *contents = Tcl_NewObj();
    Tcl_IncrRefCount(contents);
    if (Tcl_ReadChars(chan, contents, -1, 0) == TCL_IO_FAILURE) {
	Tcl_DecrRefCount(contents);
	FileError(interp, "error reading file", fileName);
	Tcl_Close(nullptr, chan);
	return TCL_ERROR;
    }
    Tcl_Close(nullptr, chan);
    int code = AddFromString(interp, win, Tcl_GetString(contents), priority);
    Tcl_DecrRefCount(contents);
    return code;
}

/* The RESOURCE_MANAGER text of the display's first screen, or false. */
bool ResourceManagerText(Display *display, std::string &text)
{
    Tcl_DString buffer;
    Tcl_DStringInit(&buffer);
    bool found = ZqpGetResourceManager(display, &buffer) != 0;
    if (found) {
	/* Whatever client set it may have written any bytes. */
	text = ZqDecodeText("utf-8", {Tcl_DStringValue(&buffer), static_cast<size_t>(Tcl_DStringLength(&buffer))});
    }
    Tcl_DStringFree(&buffer);
    return found;
}

/*
 * Creates the application's database and fills it from RESOURCE_MANAGER
 * or else ~/.Xdefaults. Errors of either source are ignored.
 */
void LoadDefaults(Zq_Window *win)
{
    InitThreadState();
    ZqMainInfo *mainPtr = win->mainPtr;
    mainPtr->optionRoot = static_cast<ZqOptionElement *>(
	    Allocate(sizeof(ZqOptionElement)));
    *mainPtr->optionRoot = ZqOptionElement{nullptr, {nullptr}, 0, kNode};
    RootArray(mainPtr) = NewArray(kRootArraySize);

    /* No interpreter takes the errors: making one costs more than all
     * the rest of the start-up's option work. */
    std::string text;
    if (ResourceManagerText(win->display, text)) {
	AddFromString(nullptr, win, text.c_str(), ZQ_USER_DEFAULT_PRIO);
    } else {
	ReadOptionFile(nullptr, win, "~/.Xdefaults", ZQ_USER_DEFAULT_PRIO);
    }
}

/* ---------------------------------------------------------------------- */
/* Lookups                                                                 */

/* Scans the first `end` leaves of a stack for a better match. */
void ScanLeaves(ZqOptionArray *stack, int end, Zq_Uid id,
	const ZqOptionElement *&best)
{
    ZqOptionElement *els = Elements(stack);
    for (int i = 0; i < end; i++) {
	if (els[i].nameUid == id && els[i].priority > best->priority) {
	    best = &els[i];
	}
    }
}

/*
 * The masquerade lookup "Class.option": answers as if the window's class
 * were Class, from what was collected for the window's parent.
 */
const ZqOptionElement *MasqueradeLookup(OptionThreadData *tsd, Zq_Window *win,
	const char *name, const char *dot, const char *className)
{
    const StackLevel &level = tsd->levels[tsd->curLevel];
    const StackLevel &previous = tsd->levels[tsd->curLevel - 1];
    const ZqOptionElement *best = &tsd->defaultMatch;
    Zq_Uid nameId = Zq_GetUid(dot + 1);
    Zq_Uid classId = className ? Zq_GetUid(className) : nullptr;
    ScanLeaves(tsd->stacks[0], level.bases[0], nameId, best);
    ScanLeaves(tsd->stacks[kWildcard], level.bases[kWildcard], nameId, best);
    if (className) {
	ScanLeaves(tsd->stacks[kClass], level.bases[kClass], classId, best);
	ScanLeaves(tsd->stacks[kWildcard | kClass],
		level.bases[kWildcard | kClass], classId, best);
    }
    Zq_Uid masqClass = Zq_GetUid(std::string(name, dot).c_str());
    for (int idx : {kNode, kWildcard | kNode, kNode | kClass,
		 kWildcard | kNode | kClass}) {
	int start = (idx & kWildcard) ? 0 : previous.bases[idx];
	Zq_Uid id = (idx & kClass) ? masqClass : win->nameUid;
	ZqOptionElement *nodes = Elements(tsd->stacks[idx]);
	for (int i = start; i < level.bases[idx]; i++) {
	    if (nodes[i].nameUid != id) {
		continue;
	    }
	    ZqOptionArray *children = nodes[i].u.arrayPtr;
	    for (int k = 0; k < children->numUsed; k++) {
		const ZqOptionElement &leaf = Elements(children)[k];
		if (leaf.flags & kNode) {
		    continue;
		}
		Zq_Uid want = ((leaf.flags & kClass) && className) ? classId : nameId;
		if (leaf.nameUid == want && leaf.priority > best->priority) {
		    best = &leaf;
		}
	    }
	}
    }
    return best;
}

/* ---------------------------------------------------------------------- */
/* The `option` command                                                    */

int AddSubcmd(Zq_Window *mainWin, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc != 4 && objc != 5) {
	Tcl_WrongNumArgs(interp, 2, objv, "pattern value ?priority?");
	return TCL_ERROR;
    }
    int priority = ZQ_INTERACTIVE_PRIO;
    if (objc == 5) {
	priority = ZqParsePriority(interp, Tcl_GetString(objv[4]));
	if (priority < 0) {
	    return TCL_ERROR;
	}
    }
    Zq_AddOption(mainWin, Tcl_GetString(objv[2]), Tcl_GetString(objv[3]), priority);
    return TCL_OK;
}

int ClearSubcmd(Zq_Window *mainWin, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 2, objv, nullptr);
	return TCL_ERROR;
    }
    ResetSearchState(ThreadData());
    FreeTree(mainWin->mainPtr);
    return TCL_OK;
}

int GetSubcmd(Zq_Window *mainWin, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc != 5) {
	Tcl_WrongNumArgs(interp, 2, objv, "window name class");
	return TCL_ERROR;
    }
    Zq_Window *win = Zq_NameToWindow(interp, Tcl_GetString(objv[2]), mainWin);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    Zq_Uid value = Zq_GetOption(win, Tcl_GetString(objv[3]), Tcl_GetString(objv[4]));
    if (value != nullptr) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj(value, -1));
    }
    return TCL_OK;
}

int ReadfileSubcmd(Zq_Window *mainWin, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc != 3 && objc != 4) {
	Tcl_WrongNumArgs(interp, 2, objv, "fileName ?priority?");
	return TCL_ERROR;
    }
    int priority = ZQ_INTERACTIVE_PRIO;
    if (objc == 4) {
	priority = ZqParsePriority(interp, Tcl_GetString(objv[3]));
	if (priority < 0) {
	    return TCL_ERROR;
	}
    }
    return ReadOptionFile(interp, mainWin, Tcl_GetString(objv[2]), priority);
}

typedef int(SubcmdProc)(Zq_Window *mainWin, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);

struct Subcommand {
    const char *name;
    SubcmdProc *proc;
};

const Subcommand optionSubcommands[] = {
	{"add", AddSubcmd},
	{"clear", ClearSubcmd},
	{"get", GetSubcmd},
	{"readfile", ReadfileSubcmd},
	{nullptr, nullptr},
};

/* Priority words: the first letter picks the word, which the value prefixes. */
struct PriorityWord {
    const char *word;
    int priority;
};

const PriorityWord priorityWords[] = {
	{"widgetDefault", ZQ_WIDGET_DEFAULT_PRIO},
	{"startupFile", ZQ_STARTUP_FILE_PRIO},
	{"userDefault", ZQ_USER_DEFAULT_PRIO},
	{"interactive", ZQ_INTERACTIVE_PRIO},
};

int ParsePriorityValue(const char *word)
{
    if (word[0] == '\0') {
	return -1;
    }
    for (const PriorityWord &p : priorityWords) {
	if (word[0] == p.word[0]) {
	    return std::strncmp(word, p.word, std::strlen(word)) == 0 ? p.priority : -1;
	}
    }
    if (!std::isdigit(static_cast<unsigned char>(word[0]))) {
	return -1;
    }
    char *end = nullptr;
    errno = 0;
    unsigned long value = std::strtoul(word, &end, 0);
    if (*end != '\0' || errno != 0 || value > ZQ_MAX_PRIO) {
	return -1;
    }
    return static_cast<int>(value);
}

} // namespace

/* ---------------------------------------------------------------------- */
/* Exported functions                                                      */

int ZqParsePriority(Tcl_Interp *interp, const char *word)
{
    int priority = ParsePriorityValue(word);
    if (priority < 0) {
	ZqSetError(interp, {"ZQ", "VALUE", "PRIORITY"},
		"bad priority level \"%s\": must be widgetDefault, startupFile, "
		"userDefault, interactive, or a number between 0 and 100",
		word);
    }
    return priority;
}

int ZqOptionCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    auto *mainWin = static_cast<Zq_Window *>(clientData);
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "cmd arg ?arg ...?");
	return TCL_ERROR;
    }
    int index = 0;
    if (Tcl_GetIndexFromObjStruct(interp, objv[1], optionSubcommands,
		sizeof(Subcommand), "option", 0, &index)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    return optionSubcommands[index].proc(mainWin, interp, objc, objv);
}

extern "C" {

void Zq_AddOption(Zq_Window *win, const char *name, const char *value, int priority)
{
    EnsureDatabase(win);
    OptionThreadData *tsd = InitThreadState();
    ResetSearchState(tsd);
    priority = std::clamp(priority, 0, ZQ_MAX_PRIO);
    priority = (priority << 24) + tsd->serial++;

    ZqOptionArray **arrayPtrPtr = &RootArray(win->mainPtr);
    bool firstField = true;
    const char *p = name;
    while (true) {
	int flags = 0;
	if (*p == '*') {
	    flags |= kWildcard;
	    p++;
	}
	const char *start = p;
	while (*p != '\0' && *p != '.' && *p != '*') {
	    p++;
	}
	std::string field(start, std::min(static_cast<size_t>(p - start), kMaxFieldLength));
	if (std::isupper(static_cast<unsigned char>(field[0]))) {
	    flags |= kClass;
	}
	Zq_Uid fieldUid = Zq_GetUid(field.c_str());
	if (*p == '\0') {
	    AddLeaf(*arrayPtrPtr, fieldUid, flags, value, priority);
	    return;
	}
	if (firstField && !(flags & kWildcard) && !NamesApplication(win, fieldUid)) {
	    return;
	}
	flags |= kNode;
	ZqOptionElement *node = FindElement(*arrayPtrPtr, fieldUid, flags);
	if (node == nullptr) {
	    ZqOptionElement fresh{fieldUid, {nullptr}, priority, flags};
	    fresh.u.arrayPtr = NewArray(kNodeArraySize);
	    Append(*arrayPtrPtr, fresh);
	    node = &Elements(*arrayPtrPtr)[(*arrayPtrPtr)->numUsed - 1];
	}
	arrayPtrPtr = &node->u.arrayPtr;
	if (*p == '.') {
	    p++;
	}
	firstField = false;
    }
}

Zq_Uid Zq_GetOption(Zq_Window *win, const char *name, const char *className)
{
    OptionThreadData *tsd = ThreadData();
    if (!tsd->initialized || win != tsd->cachedWindow) {
	SetupStacks(win, true);
    }
    const char *dot = std::strchr(name, '.');
    const ZqOptionElement *best = &tsd->defaultMatch;
    if (dot != nullptr) {
	best = MasqueradeLookup(tsd, win, name, dot, className);
    } else {
	Zq_Uid nameId = Zq_GetUid(name);
	ScanLeaves(tsd->stacks[0], tsd->stacks[0]->numUsed, nameId, best);
	ScanLeaves(tsd->stacks[kWildcard], tsd->stacks[kWildcard]->numUsed, nameId, best);
	if (className != nullptr) {
	    Zq_Uid classId = Zq_GetUid(className);
	    ScanLeaves(tsd->stacks[kClass], tsd->stacks[kClass]->numUsed, classId, best);
	    ScanLeaves(tsd->stacks[kWildcard | kClass],
		    tsd->stacks[kWildcard | kClass]->numUsed, classId, best);
	}
    }
    return best->u.valueUid;
}

void ZqOptionDeadWindow(Zq_Window *win)
{
    OptionThreadData *tsd = ThreadData();
    if (tsd->initialized && win->optionLevel != -1) {
	ResetSearchState(tsd);
    }
    ZqMainInfo *mainPtr = win->mainPtr;
    if (mainPtr != nullptr && mainPtr->winPtr == win) {
	FreeTree(mainPtr);
    }
}

void ZqOptionClassChanged(Zq_Window *win)
{
    OptionThreadData *tsd = ThreadData();
    if (!tsd->initialized || win->optionLevel == -1) {
	return;
    }
    for (int i = 1; i <= tsd->curLevel; i++) {
	if (tsd->levels[i].winPtr != win) {
	    continue;
	}
	DropLevelsFrom(tsd, i);
	tsd->curLevel = i - 1;
	CutStacksTo(tsd, i);
	tsd->cachedWindow = i > 1 ? tsd->levels[i - 1].winPtr : nullptr;
	return;
    }
}

} // extern "C"
