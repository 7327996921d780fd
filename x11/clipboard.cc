/*
 * clipboard.cc --
 *
 *	The clipboard: the CLIPBOARD selection owned on each display by one
 *	hidden window of the process, holding text per target type that is
 *	served through ordinary selection handlers; and the `clipboard`
 *	command. The hidden window is also the requestor of every retrieval.
 */

#include "selection.h"
#include "../core/subcommand.h"

#include "errors.h"
#include "../core/hooks.h"

#include <cstring>
#include <iterator>
#include <string>

/* One appended string of a clipboard target. */
struct ZqClipBuffer {
    // A private copy made by Zq_ClipboardAppend, stored with its terminating null; length leaves
    // that null out.
    char *text;
    Tcl_Size length;
    ZqClipBuffer *next;
};

/* One type on the clipboard with its strings in append order. */
struct ZqClipTarget {
    Atom type;
    // Fixed by the first append for the type; an append that names another format is refused.
    Atom format;
    ZqClipBuffer *firstBuffer;
    // The tail, kept so that an append need not walk the list. It is null exactly when firstBuffer
    // is null.
    ZqClipBuffer *lastBuffer;
    ZqClipTarget *next;
};

namespace {

/* Serves a target's buffers as one byte sequence; not terminated here. */
Tcl_Size ClipHandler(void *clientData, Tcl_Size offset, char *buffer, Tcl_Size maxBytes)
{
    auto *target = static_cast<ZqClipTarget *>(clientData);
    Tcl_Size copied = 0;
    // The offset counts from the start of all strings joined. With "abc" then "defg", offset 4 and
    // maxBytes 2, the first string is skipped, leaving offset 1, and "ef" is copied from the
    // second.
    for (ZqClipBuffer *b = target->firstBuffer; b && copied < maxBytes; b = b->next) {
	// An offset equal to the length belongs to the next string, so the test is not a plain
	// greater-than; empty strings are passed over the same way.
	if (offset >= b->length) {
	    offset -= b->length;
	    continue;
	}
	Tcl_Size n = b->length - offset;
	if (n > maxBytes - copied) {
	    n = maxBytes - copied;
	}
	std::memcpy(buffer + copied, b->text + offset, n);
	copied += n;
	// Only the first string copied from can start in its middle; the ones after it are read from
	// their beginning.
	offset = 0;
    }
    return copied;
}

/*
 * The name of the application whose data the clipboard holds; empty once
 * that application is gone.
 */
Tcl_Size ClipAppHandler(void *clientData, Tcl_Size offset, char *buffer, Tcl_Size maxBytes)
{
    // The writer is looked up at each request rather than bound at registration, so a forgotten
    // application shows up as an empty name.
    ZqMainInfo *writer = ZqSelState(static_cast<ZqDisplay *>(clientData))->clipboardWriter;
    const char *name = writer ? writer->winPtr->nameUid : "";
    Tcl_Size length = static_cast<Tcl_Size>(std::strlen(name));
    if (offset >= length) {
	return 0;
    }
    Tcl_Size n = length - offset < maxBytes ? length - offset : maxBytes;
    std::memcpy(buffer, name + offset, n);
    // With n equal to maxBytes the null lands at buffer[maxBytes], so the caller must provide one
    // byte beyond maxBytes.
    buffer[n] = '\0';
    return n;
}

Tcl_Size ClipWindowHandler(void *, Tcl_Size, char *buffer, Tcl_Size)
{
    std::strcpy(buffer, ".");
    return 1;
}

// Losing the selection clears only the flag. The strings and the writer stay, so a later append by
// the same application claims the selection again and adds to the old strings.
void ClipLostProc(void *clientData)
{
    ZqSelState(static_cast<ZqDisplay *>(clientData))->clipboardOwned = 0;
}

// The caller must already have taken the target off the display's list, since nothing here unlinks
// it.
void FreeTarget(ZqDisplay *d, ZqClipTarget *target)
{
    ZqSelDisplay *sel = ZqSelState(d);
    for (ZqClipBuffer *b = target->firstBuffer; b;) {
	ZqClipBuffer *next = b->next;
	Tcl_Free(b->text);
	Tcl_Free(b);
	b = next;
    }
    // The handler holds the target as its client data, so it has to go before the target's memory
    // does.
    Zq_DeleteSelHandler(sel->clipboardWindow, sel->atomClipboard, target->type);
    Tcl_Free(target);
}

void TakeOwnership(ZqDisplay *d)
{
    ZqSelDisplay *sel = ZqSelState(d);
    if (!sel->clipboardOwned) {
	Zq_OwnSelection(sel->clipboardWindow, sel->atomClipboard, ClipLostProc, d);
	sel->clipboardOwned = 1;
    }
}

/* Receive procedure of `clipboard get`: gathers the portions, already text. */
int GatherPortion(void *clientData, Tcl_Interp *, const char *portion)
{
    Tcl_DStringAppend(static_cast<Tcl_DString *>(clientData), portion, -1);
    return TCL_OK;
}

/* Reads option pairs for append and get; returns the next index or -1. */
Tcl_Size ParseClipOptions(Tcl_Interp *interp, Tcl_Size i, Tcl_Size objc,
	Tcl_Obj *const objv[], const char *const *names, Tcl_Obj **values, bool dashDash)
{
    // Parsing stops at the first word without a leading dash. Each value is stored at the index
    // its option has in names, so the caller's values array must be as long as that table.
    while (i < objc && Tcl_GetString(objv[i])[0] == '-') {
	if (dashDash && std::strcmp(Tcl_GetString(objv[i]), "--") == 0) {
	    return i + 1;
	}
	int index = 0;
	if (Tcl_GetIndexFromObj(interp, objv[i], names, "option", 0, &index) != TCL_OK) {
	    return -1;
	}
	if (i + 1 >= objc) {
	    ZqSetError(interp, {"ZQ", "CLIPBOARD", "VALUE"}, "value for \"%s\" missing",
		    Tcl_GetString(objv[i]));
	    return -1;
	}
	// An option given twice keeps its last value.
	values[index] = objv[i + 1];
	i += 2;
    }
    return i;
}

Zq_Window *WindowOf(Tcl_Interp *interp, Zq_Window *mainWin, Tcl_Obj *path)
{
    return path ? Zq_NameToWindow(interp, Tcl_GetString(path), mainWin) : mainWin;
}

int AppendCmd(Zq_Window *mainWin, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    // The order here fixes the meaning of values: 0 is the window, 1 the format and 2 the type.
    static const char *const names[] = {"-displayof", "-format", "-type", nullptr};
    Tcl_Obj *values[3] = {nullptr, nullptr, nullptr};
    Tcl_Size i = 2;
    // With a single argument the word is always data, even with a leading dash: "clipboard append
    // -x" stores "-x" and needs no "--".
    if (objc != 3) {
	i = ParseClipOptions(interp, 2, objc, objv, names, values, true);
	if (i < 0) {
	    return TCL_ERROR;
	}
    }
    // Exactly one word must remain. "clipboard append -type STRING" uses both words as an option
    // pair, leaves none and gets the usage message.
    if (objc - i != 1) {
	Tcl_WrongNumArgs(interp, 2, objv, "?-option value ...? data");
	return TCL_ERROR;
    }
    Zq_Window *win = WindowOf(interp, mainWin, values[0]);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    Atom format = values[1] ? Zq_InternAtom(win, Tcl_GetString(values[1])) : XA_STRING;
    Atom type = values[2] ? Zq_InternAtom(win, Tcl_GetString(values[2])) : XA_STRING;
    return Zq_ClipboardAppend(interp, win, type, format, Tcl_GetString(objv[i]));
}

int ClearCmd(Zq_Window *mainWin, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *win = mainWin;
    if (objc != 2) {
	Tcl_Size length = 0;
	const char *word = objc == 4 ? Tcl_GetStringFromObj(objv[2], &length) : "";
	// Any abbreviation of at least two characters is accepted, so "-d" works but a lone "-" does
	// not.
	if (objc != 4 || length < 2 || std::strncmp(word, "-displayof", length) != 0) {
	    Tcl_WrongNumArgs(interp, 2, objv, "?-displayof window?");
	    return TCL_ERROR;
	}
	win = Zq_NameToWindow(interp, Tcl_GetString(objv[3]), mainWin);
	if (win == nullptr) {
	    return TCL_ERROR;
	}
    }
    return Zq_ClipboardClear(interp, win);
}

int GetCmd(Zq_Window *mainWin, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    static const char *const names[] = {"-displayof", "-type", nullptr};
    Tcl_Obj *values[2] = {nullptr, nullptr};
    Tcl_Size i = ParseClipOptions(interp, 2, objc, objv, names, values, false);
    if (i < 0) {
	return TCL_ERROR;
    }
    if (objc - i > 1) {
	Tcl_WrongNumArgs(interp, 2, objv, "?-option value ...?");
	return TCL_ERROR;
    }
    Zq_Window *win = WindowOf(interp, mainWin, values[0]);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    // The atoms must exist before atomClipboard is read below; atomMultiple being None marks a
    // display whose atoms are not set up yet.
    if (ZqSelState(win->dispPtr)->atomMultiple == None) {
	ZqSelInit(win);
    }
    // A trailing word wins over the option: "clipboard get -type A B" asks for B.
    Tcl_Obj *typeName = i < objc ? objv[i] : values[1];
    Atom type = typeName ? Zq_InternAtom(win, Tcl_GetString(typeName)) : XA_STRING;
    /* Retrieval decodes what other clients send, a character split between
     * portions included, so the portions join as they come. */
    Tcl_DString text;
    Tcl_DStringInit(&text);
    int code = Zq_GetSelection(interp, win, ZqSelState(win->dispPtr)->atomClipboard, type,
	    GatherPortion, &text);
    // On failure the portions gathered so far are dropped, leaving the interpreter's result to the
    // error.
    if (code == TCL_OK) {
	Tcl_DStringResult(interp, &text);
    }
    Tcl_DStringFree(&text);
    return code;
}

typedef int(SubCmd)(Zq_Window *mainWin, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);

struct SubRow {
    const char *name;
    SubCmd *proc;
};

// Each procedure receives the whole command line, with its own arguments starting at index 2.
const SubRow subcommands[] = {
	{"append", AppendCmd}, {"clear", ClearCmd}, {"get", GetCmd}, {nullptr, nullptr}};
static_assert(std::size(subcommands) == 4, "three subcommands and the end mark");

} // namespace

// Must run while mainPtr->winPtr is still valid. It drops the pointer before it can dangle but
// keeps the strings and the ownership; the next append from any application then finds a different
// writer and starts afresh.
void ZqClipForgetApplication(ZqMainInfo *mainPtr)
{
    ZqDisplay *d = mainPtr->winPtr->dispPtr;
    ZqSelDisplay *sel = ZqSelState(d);
    if (sel->clipboardWriter == mainPtr) {
	sel->clipboardWriter = nullptr;
    }
}

int ZqClipboardCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    return ZqDispatchSubcommand(static_cast<Zq_Window *>(clientData), interp, objc, objv,
	    subcommands);
}

extern "C" {

/*
 * Creates the display's hidden clipboard window: a never-mapped,
 * override-redirect top-level of its own, with the two fixed handlers.
 */
int ZqClipInit(Tcl_Interp *, ZqDisplay *d)
{
    ZqSelDisplay *sel = ZqSelState(d);
    // The old list is overwritten, not freed, so this may run only while the display has no
    // targets.
    sel->clipboardOwned = 0;
    sel->clipboardWriter = nullptr;
    sel->clipboardTargets = nullptr;
    Zq_Window *win = ZqAllocWindow(d, DefaultScreen(d->connection), nullptr);
    // Keeps the window record's memory valid until the matching release in ZqClipCleanup.
    Tcl_Preserve(win);
    win->flags |= ZQ_TOP_LEVEL | ZQ_HAS_WRAPPER | ZQ_WM_MANAGED | ZQ_TOP_HIERARCHY;
    ZqWmNewWindow(win);
    // Set before the window is made, so that window managers leave it alone from the start.
    win->atts.override_redirect = True;
    win->dirtyAtts |= CWOverrideRedirect;
    Zq_MakeWindowExist(win);
    sel->clipboardWindow = win;
    // The handlers below are registered under these atoms, so they must be set up first.
    if (sel->atomMultiple == None) {
	ZqSelInit(win);
    }
    Zq_CreateSelHandler(win, sel->atomClipboard, sel->atomApplication, ClipAppHandler, d,
	    XA_STRING);
    Zq_CreateSelHandler(win, sel->atomClipboard, sel->atomWindow, ClipWindowHandler, d,
	    XA_STRING);
    return TCL_OK;
}

/* Empties the clipboard and takes it for the window's application. */
int Zq_ClipboardClear(Tcl_Interp *interp, Zq_Window *win)
{
    ZqDisplay *d = win->dispPtr;
    ZqSelDisplay *sel = ZqSelState(d);
    if (sel->clipboardWindow == nullptr) {
	ZqClipInit(interp, d);
    }
    // Each target is unlinked before it is freed, so the list never leads to freed memory.
    while (ZqClipTarget *target = sel->clipboardTargets) {
	sel->clipboardTargets = target->next;
	FreeTarget(d, target);
    }
    TakeOwnership(d);
    sel->clipboardWriter = win->mainPtr;
    return TCL_OK;
}

/* Appends text for one type; a type keeps the format of its first append. */
int Zq_ClipboardAppend(Tcl_Interp *interp, Zq_Window *win, Atom type, Atom format,
	const char *buffer)
{
    ZqDisplay *d = win->dispPtr;
    ZqSelDisplay *sel = ZqSelState(d);
    // Strings of two applications are never mixed: when B appends after A, A's contents are
    // cleared first. The same branch creates the hidden window on first use.
    if (sel->clipboardWriter != win->mainPtr || sel->clipboardWindow == nullptr) {
	Zq_ClipboardClear(interp, win);
    } else {
	TakeOwnership(d);
    }
    ZqClipTarget *target = sel->clipboardTargets;
    while (target && target->type != type) {
	target = target->next;
    }
    if (target && target->format != format) {
	ZqSetError(interp, {"ZQ", "CLIPBOARD", "FORMAT_MISMATCH"},
		"format \"%s\" does not match current format \"%s\" for %s",
		Zq_GetAtomName(win, format), Zq_GetAtomName(win, target->format),
		Zq_GetAtomName(win, type));
	return TCL_ERROR;
    }
    if (target == nullptr) {
	target = static_cast<ZqClipTarget *>(Tcl_Alloc(sizeof(ZqClipTarget)));
	*target = ZqClipTarget{type, format, nullptr, nullptr, sel->clipboardTargets};
	sel->clipboardTargets = target;
	// One handler per type is enough: later appends only lengthen the list that ClipHandler walks.
	Zq_CreateSelHandler(sel->clipboardWindow, sel->atomClipboard, type, ClipHandler,
		target, format);
    }
    auto *b = static_cast<ZqClipBuffer *>(Tcl_Alloc(sizeof(ZqClipBuffer)));
    // The text ends at its first null byte; the copy below takes one byte more to include that
    // null.
    b->length = static_cast<Tcl_Size>(std::strlen(buffer));
    b->text = static_cast<char *>(Tcl_Alloc(b->length + 1));
    std::memcpy(b->text, buffer, b->length + 1);
    b->next = nullptr;
    if (target->lastBuffer) {
	target->lastBuffer->next = b;
    } else {
	target->firstBuffer = b;
    }
    target->lastBuffer = b;
    return TCL_OK;
}

/*
 * Frees the clipboard's contents and handlers and destroys its window
 * when the display closes.
 */
void ZqClipCleanup(ZqDisplay *d)
{
    ZqSelDisplay *sel = ZqSelState(d);
    Zq_Window *clipWin = sel->clipboardWindow;
    if (clipWin == nullptr) {
	return;
    }
    // Targets go first because FreeTarget still needs clipboardWindow to remove their handlers.
    while (ZqClipTarget *target = sel->clipboardTargets) {
	sel->clipboardTargets = target->next;
	FreeTarget(d, target);
    }
    Zq_DeleteSelHandler(clipWin, sel->atomClipboard, sel->atomApplication);
    Zq_DeleteSelHandler(clipWin, sel->atomClipboard, sel->atomWindow);
    Zq_DestroyWindow(clipWin);
    Tcl_Release(clipWin);
    // Makes a second cleanup return early, and tells Zq_ClipboardClear that a window must be
    // created again.
    sel->clipboardWindow = nullptr;
    ZqSelState(d)->clipboardWriter = nullptr;
    ZqSelState(d)->clipboardOwned = 0;
}

} // extern "C"
