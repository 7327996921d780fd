/*
 * emb_window.cc --
 *
 *	Windows embedded in a text: the one-byte "window" segment type with
 *	one client record per peer (a window can be in one place only, so
 *	each peer has its own), the `window` subcommand, the geometry manager
 *	named "text", and the layout, placing and hiding of window chunks.
 *
 *	Sections: options and clients; the geometry manager and events;
 *	segment procedures; chunks; the subcommand; entry points.
 */

#include "text.h"
#include "text_widget.h"

#include "../core/errors.h"
#include "../core/geometry.h"
#include "../core/option_table.h"
#include "../core/script_guard.h"
#include "../core/widget_command.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

/* ---- Options and clients ---------------------------------------------------- */

#define WIN_OBJ(field) offsetof(ZqTextEmbWindow, field)

constexpr int kOneByte = 0x40;

const char *const alignNames[] = {"baseline", "bottom", "center", "top", nullptr};

const Zq_OptionSpec windowOptionSpecs[] = {
	{ZQ_OPTION_STRING_TABLE, "-align", nullptr, nullptr, "center",
		-1, WIN_OBJ(align), 0, alignNames, 0},
	{ZQ_OPTION_STRING, "-create", nullptr, nullptr, nullptr,
		WIN_OBJ(create), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-padx", nullptr, nullptr, "0",
		WIN_OBJ(padXObj), -1, ZQ_OPTION_NEG_OK, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-pady", nullptr, nullptr, "0",
		WIN_OBJ(padYObj), -1, ZQ_OPTION_NEG_OK, nullptr, 0},
	{ZQ_OPTION_BOOLEAN, "-stretch", nullptr, nullptr, "0",
		-1, WIN_OBJ(stretch), kOneByte, nullptr, 0},
	{ZQ_OPTION_WINDOW, "-window", nullptr, nullptr, nullptr,
		-1, WIN_OBJ(win), ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, -1, 0, nullptr, 0},
};

int Pixels(Zq_Window *win, Tcl_Obj *value)
{
    int pixels = 0;
    if (value && win) {
	Zq_GetPixelsFromObj(nullptr, win, value, &pixels);
    }
    return ZqTextBoundPixels(pixels);
}

ZqTextEmbWinClient *FindClient(ZqTextSegment *seg, const ZqText *textPtr)
{
    for (ZqTextEmbWinClient *c = seg->body.ew.clients; c; c = c->next) {
	if (c->textPtr == textPtr) {
	    return c;
	}
    }
    return nullptr;
}

ZqTextEmbWinClient *NewClient(ZqTextSegment *seg, ZqText *textPtr)
{
    auto *client = static_cast<ZqTextEmbWinClient *>(Tcl_Alloc(sizeof(ZqTextEmbWinClient)));
    std::memset(client, 0, sizeof(ZqTextEmbWinClient));
    client->textPtr = textPtr;
    client->parent = seg;
    client->next = seg->body.ew.clients;
    seg->body.ew.clients = client;
    return client;
}

void UnlinkClient(ZqTextEmbWinClient *client)
{
    ZqTextSegment *seg = client->parent;
    for (ZqTextEmbWinClient **p = &seg->body.ew.clients; *p; p = &(*p)->next) {
	if (*p == client) {
	    *p = client->next;
	    return;
	}
    }
}

/* Loads the segment's window field with this peer's window. */
void LoadWindow(ZqTextSegment *seg, const ZqText *textPtr)
{
    ZqTextEmbWinClient *client = FindClient(seg, textPtr);
    seg->body.ew.win = client ? client->win : nullptr;
}

/* Hides a window the text no longer shows. */
void HideWindow(ZqText *textPtr, Zq_Window *win)
{
    if (textPtr->win && Zq_Parent(win) == textPtr->win) {
	Zq_UnmapWindow(win);
    } else if (textPtr->win) {
	Zq_UnmaintainGeometry(win, textPtr->win);
    }
}

ZqTextIndex SegmentIndex(ZqTextSegment *seg)
{
    ZqTextIndex index;
    index.tree = seg->body.ew.sharedTextPtr->tree;
    index.linePtr = seg->body.ew.linePtr;
    index.byteIndex = ZqTextSegmentOffset(seg, index.linePtr, seg->body.ew.lastOffset);
    seg->body.ew.lastOffset = index.byteIndex;
    index.textPtr = nullptr;
    return index;
}

/* Invalidates the segment's place in every peer and marks its line for measuring. */
void InvalidateSegment(ZqTextSegment *seg)
{
    ZqSharedText *shared = seg->body.ew.sharedTextPtr;
    ZqTextIndex index = SegmentIndex(seg);
    ZqTextChanged(shared, nullptr, &index, &index);
    ZqTextMarkLinesUnmeasured(shared, nullptr, index.linePtr, 0, ZQ_TEXT_INVALIDATE_ONLY);
}

/*
 * Whether a window may be embedded in the text: its parent is the text or
 * an ancestor up to the nearest top of a hierarchy, and it is neither the
 * text nor the top of a hierarchy.
 */
bool CanEmbed(const ZqText *textPtr, Zq_Window *win)
{
    if (win == textPtr->win || Zq_IsTopLevel(win)) {
	return false;
    }
    for (Zq_Window *a = textPtr->win; a; a = Zq_Parent(a)) {
	if (a == Zq_Parent(win)) {
	    return true;
	}
	if (Zq_IsTopLevel(a)) {
	    return false;
	}
    }
    return false;
}

void EmbWinStructureProc(void *clientData, XEvent *eventPtr);
void EmbWinRequestProc(void *clientData, Zq_Window *win);
void EmbWinLostContentProc(void *clientData, Zq_Window *win);
void EmbWinDelayedUnmap(void *clientData);
void EmbWinRunCreate(void *clientData);

/* Puts the client's -create script at the end of its peer's queue and on the idle queue. */
void EnqueueCreate(ZqTextEmbWinClient *client)
{
    ZqText *textPtr = client->textPtr;
    client->createPending = 1;
    client->queueNext = nullptr;
    client->queuePrev = textPtr->createQueueTail;
    if (textPtr->createQueueTail) {
	textPtr->createQueueTail->queueNext = client;
    } else {
	textPtr->createQueue = client;
    }
    textPtr->createQueueTail = client;
    Tcl_DoWhenIdle(EmbWinRunCreate, client);
}

/*
 * Takes the client's -create script off both queues, when it is queued.
 * Runs no script.
 */
void DequeueCreate(ZqTextEmbWinClient *client)
{
    if (!client->createPending) {
	return;
    }
    ZqText *textPtr = client->textPtr;
    client->createPending = 0;
    Tcl_CancelIdleCall(EmbWinRunCreate, client);
    (client->queuePrev ? client->queuePrev->queueNext : textPtr->createQueue) = client->queueNext;
    (client->queueNext ? client->queueNext->queuePrev : textPtr->createQueueTail) = client->queuePrev;
    client->queuePrev = client->queueNext = nullptr;
    if (textPtr->createQueue == nullptr && ZqTextMetricsPending(textPtr)) {
	/* A line-metric pass that ended waiting for the windows goes on. */
	ZqTextKeepMeasuring(textPtr);
    }
}

/*
 * Frees a client record that is already unlinked. The -create runner may
 * hold it across its script, so the memory goes through Tcl_EventuallyFree.
 */
void FreeClient(ZqTextEmbWinClient *client)
{
    Tcl_CancelIdleCall(EmbWinDelayedUnmap, client);
    DequeueCreate(client);
    client->freed = 1;
    Tcl_EventuallyFree(client, TCL_DYNAMIC);
}

const Zq_GeomMgr textGeomType = {"text", EmbWinRequestProc, EmbWinLostContentProc};

/* The embedded-window client (of any text) that holds the window, or null. */
ZqTextEmbWinClient *TextHolder(const Zq_Window *win)
{
    if (win->geomMgrPtr != &textGeomType) {
	return nullptr;
    }
    return static_cast<ZqTextEmbWinClient *>(win->geomData);
}

/*
 * Removes the window's name from the shared table as the client lets go of
 * the window, when the name names the client's segment and no other peer's
 * client of that segment holds the window now (the name names it too).
 */
void ForgetName(ZqTextEmbWinClient *client, Zq_Window *win)
{
    if (Zq_PathName(win) == nullptr) {
	return; /* destroyed: its structure handler took the name out */
    }
    ZqTextSegment *seg = client->parent;
    ZqTextEmbWinClient *holder = TextHolder(win);
    if (holder && holder != client && holder->parent == seg) {
	return;
    }
    Tcl_HashTable *table = &seg->body.ew.sharedTextPtr->windowTable;
    Tcl_HashEntry *h = Tcl_FindHashEntry(table, Zq_PathName(win));
    if (h && Tcl_GetHashValue(h) == seg) {
	Tcl_DeleteHashEntry(h);
    }
}

/*
 * After a hand-over that left the window elsewhere, or a window already
 * dying: a client that still names the window drops what AdoptWindow set
 * up for it and shows nothing in its place. A client freed meanwhile was
 * cleaned up by whoever freed it (segment deletion, a peer going, another
 * manager taking the window); one that let go of the window, or saw it
 * destroyed, by its release or its structure handler.
 */
void UndoAdopt(ZqTextEmbWinClient *client, Zq_Window *win)
{
    if (client->freed || client->win != win) {
	return;
    }
    ZqTextSegment *seg = client->parent;
    Zq_DeleteEventHandler(win, StructureNotifyMask, EmbWinStructureProc, client);
    ForgetName(client, win);
    client->win = nullptr;
    if (seg->body.ew.win == win) {
	seg->body.ew.win = nullptr;
    }
}

/*
 * The client takes the window: watched and named in the table, then managed
 * by "text". The old manager's lost-content procedure runs last and may run
 * scripts (the window's Unmap bindings): they may delete the segment,
 * destroy the text, a peer or the window, or give the window to another
 * holder (another segment, another peer, another manager). Returns whether
 * the client still holds the window afterwards; when not, the client (which
 * may be freed) holds nothing in its place.
 */
[[nodiscard]] bool AdoptWindow(ZqTextEmbWinClient *client, Zq_Window *win)
{
    ZqTextSegment *seg = client->parent;
    client->win = win;
    seg->body.ew.win = win;
    Zq_CreateEventHandler(win, StructureNotifyMask, EmbWinStructureProc, client);
    int isNew;
    Tcl_HashEntry *h = Tcl_CreateHashEntry(&seg->body.ew.sharedTextPtr->windowTable,
	    Zq_PathName(win), &isNew);
    Tcl_SetHashValue(h, seg);
    ZqPreserved keepClient(client);
    ZqPreserved keepWin(win);
    bool held = ZqManageGeometry(win, &textGeomType, client) && !client->freed
	    && client->win == win;
    if (!held) {
	UndoAdopt(client, win);
    }
    return held;
}

/* Lets go of the client's window without destroying it. */
void ReleaseWindow(ZqTextEmbWinClient *client, Zq_Window *win)
{
    ForgetName(client, win);
    Zq_DeleteEventHandler(win, StructureNotifyMask, EmbWinStructureProc, client);
    ZqGeomLetGo(win, &textGeomType, client);
    client->win = nullptr;
    HideWindow(client->textPtr, win);
}

/*
 * Windows of deleted segments and dropped peers, preserved, that wait to be
 * destroyed until the text is whole again (ZqTextDestroyLeftWindows).
 */
std::vector<Zq_Window *> &LeftWindows()
{
    thread_local std::vector<Zq_Window *> windows;
    return windows;
}

/*
 * Frees a client. Its window, watched and managed no longer, is destroyed
 * later: segments are deleted in the middle of walks over the tree, and
 * destroying a window runs its Destroy bindings, which may change the text.
 */
void DestroyClient(ZqTextEmbWinClient *client)
{
    if (Zq_Window *win = client->win) {
	ForgetName(client, win);
	Zq_DeleteEventHandler(win, StructureNotifyMask, EmbWinStructureProc, client);
	ZqGeomLetGo(win, &textGeomType, client);
	client->win = nullptr;
	Tcl_Preserve(win);
	LeftWindows().push_back(win);
    }
    FreeClient(client);
}

/* ---- The geometry manager and events ------------------------------------------- */

void EmbWinStructureProc(void *clientData, XEvent *eventPtr)
{
    auto *client = static_cast<ZqTextEmbWinClient *>(clientData);
    if (eventPtr->type != DestroyNotify || client->win == nullptr) {
	return;
    }
    ZqTextSegment *seg = client->parent;
    ForgetName(client, client->win);
    client->win = nullptr;
    seg->body.ew.win = nullptr;
    InvalidateSegment(seg);
}

void EmbWinRequestProc(void *clientData, Zq_Window *)
{
    InvalidateSegment(static_cast<ZqTextEmbWinClient *>(clientData)->parent);
}

/*
 * Another manager took the window: the client lets go of it and is freed
 * before the window is hidden, since hiding runs the window's bindings,
 * which may delete the segment or destroy the text.
 */
void EmbWinLostContentProc(void *clientData, Zq_Window *win)
{
    auto *client = static_cast<ZqTextEmbWinClient *>(clientData);
    ZqTextSegment *seg = client->parent;
    ZqText *textPtr = client->textPtr;
    Zq_DeleteEventHandler(win, StructureNotifyMask, EmbWinStructureProc, client);
    ForgetName(client, win);
    client->win = nullptr;
    seg->body.ew.win = nullptr;
    UnlinkClient(client);
    FreeClient(client);
    InvalidateSegment(seg);
    HideWindow(textPtr, win);
}

void EmbWinDelayedUnmap(void *clientData)
{
    auto *client = static_cast<ZqTextEmbWinClient *>(clientData);
    if (!client->displayed && client->win) {
	HideWindow(client->textPtr, client->win);
    }
}

/* ---- Segment procedures ------------------------------------------------------------ */

/*
 * Deletes a window segment; its windows are destroyed once the text is
 * whole again (DestroyClient). A caller that holds the segment across
 * scripts (they may delete it) finds it marked deleted; the memory goes
 * through Tcl_EventuallyFree.
 */
int DeleteEmbWin(ZqTextSegment *seg, ZqTextLine *, int)
{
    ZqTextEmbWindow *ew = &seg->body.ew;
    ew->deleted = 1;
    while (ZqTextEmbWinClient *client = ew->clients) {
	ew->clients = client->next;
	DestroyClient(client);
    }
    ew->win = nullptr;
    Zq_FreeConfigOptions(ew, ew->optionTable, nullptr);
    Tcl_EventuallyFree(seg, TCL_DYNAMIC);
    return 0;
}

ZqTextSegment *NoteEmbWinLine(ZqTextSegment *seg, ZqTextLine *line)
{
    seg->body.ew.linePtr = line;
    return seg;
}

void EmbWinCheckProc(ZqTextSegment *seg, ZqTextLine *)
{
    if (seg->nextPtr == nullptr) {
	Tcl_Panic("EmbWinCheckProc: embedded window is last segment in line");
    }
    if (seg->size != 1) {
	Tcl_Panic("EmbWinCheckProc: embedded window has size %td",
		static_cast<ptrdiff_t>(seg->size));
    }
}

/* ---- Chunks --------------------------------------------------------------------------- */

void EmbWinBox(ZqText *textPtr, ZqTextDispChunk *chunk, Tcl_Size, int y, int lineHeight,
	int baseline, int *xPtr, int *yPtr, int *widthPtr, int *heightPtr)
{
    auto *seg = static_cast<ZqTextSegment *>(chunk->clientData);
    ZqTextEmbWindow *ew = &seg->body.ew;
    ZqTextEmbWinClient *client = FindClient(seg, textPtr);
    Zq_Window *win = client ? client->win : nullptr;
    int width = win ? Zq_ReqWidth(win) : 0;
    int height = win ? Zq_ReqHeight(win) : 0;
    int padX = Pixels(textPtr->win, ew->padXObj);
    int padY = Pixels(textPtr->win, ew->padYObj);
    if (ew->stretch) {
	height = ew->align == ZQ_TEXT_ALIGN_BASELINE ? baseline - padY : lineHeight - 2 * padY;
    }
    *xPtr = chunk->x + padX;
    *widthPtr = width;
    *heightPtr = height;
    switch (ew->align) {
    case ZQ_TEXT_ALIGN_BASELINE: *yPtr = y + baseline - height; break;
    case ZQ_TEXT_ALIGN_BOTTOM: *yPtr = y + lineHeight - height - padY; break;
    case ZQ_TEXT_ALIGN_CENTER: *yPtr = y + (lineHeight - height) / 2; break;
    default: *yPtr = y + padY; break;
    }
}

void DrawEmbWin(ZqText *textPtr, ZqTextDispChunk *chunk, int x, int, int lineHeight,
	int baseline, Display *, Drawable, int screenY)
{
    auto *seg = static_cast<ZqTextSegment *>(chunk->clientData);
    ZqTextEmbWinClient *client = FindClient(seg, textPtr);
    if (client == nullptr || client->win == nullptr) {
	return;
    }
    Zq_Window *win = client->win;
    if (x + chunk->width <= 0) {
	HideWindow(textPtr, win);
	return;
    }
    int bx, by, width, height;
    EmbWinBox(textPtr, chunk, 0, screenY, lineHeight, baseline, &bx, &by, &width, &height);
    int windowX = x + bx - chunk->x;
    client->displayed = 1;
    if (Zq_Parent(win) == textPtr->win) {
	if (Zq_X(win) != windowX || Zq_Y(win) != by || Zq_Width(win) != width
		|| Zq_Height(win) != height) {
	    /*
	     * Its bindings run at once and may destroy it, delete the segment
	     * or give the window away: it is shown only while the client still
	     * holds it. The display loop checks for the text.
	     */
	    ZqPreserved keep(win);
	    Zq_MoveResizeWindow(win, windowX, by, width, height);
	    if (!ZqGeomManagedBy(win, &textGeomType, client)) {
		return;
	    }
	}
	Zq_MapWindow(win);
    } else {
	Zq_MaintainGeometry(win, textPtr->win, windowX, by, width, height);
    }
}

void ForgetEmbWin(ZqText *textPtr, ZqTextDispChunk *chunk)
{
    auto *seg = static_cast<ZqTextSegment *>(chunk->clientData);
    ZqTextEmbWinClient *client = FindClient(seg, textPtr);
    if (client == nullptr || client->chunkCount == 0) {
	return;
    }
    if (--client->chunkCount == 0) {
	client->displayed = 0;
	Tcl_CancelIdleCall(EmbWinDelayedUnmap, client);
	Tcl_DoWhenIdle(EmbWinDelayedUnmap, client);
    }
}

/* The -create script with %W (the text, as a list element) and %% replaced. */
std::string SubstituteCreate(const char *script, const char *path)
{
    std::string result;
    for (const char *p = script; *p; p++) {
	if (p[0] == '%' && p[1] == 'W') {
	    int flags = 0;
	    Tcl_Size size = Tcl_ScanElement(path, &flags);
	    std::string quoted(size + 1, '\0');
	    size = Tcl_ConvertElement(path, quoted.data(), flags | TCL_DONT_USE_BRACES);
	    result.append(quoted.data(), size);
	    p++;
	} else if (p[0] == '%' && p[1] == '%') {
	    result += '%';
	    p++;
	} else {
	    result += *p;
	}
    }
    return result;
}

/*
 * Adopts the window a -create script named; an error is left in the
 * interpreter. A window that an embedded-window segment already holds, in
 * this text, a peer or another text, is refused: taking it would leave
 * that holder's place empty, and its own -create script taking it back
 * would start a fight that never settles.
 */
int AdoptCreated(ZqTextEmbWinClient *client, const char *name)
{
    ZqText *textPtr = client->textPtr;
    Tcl_Interp *interp = textPtr->interp;
    Zq_Window *win = Zq_NameToWindow(interp, name, textPtr->win);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    if (!CanEmbed(textPtr, win)) {
	ZqSetError(interp, {"ZQ", "GEOMETRY", "HIERARCHY"}, "can't embed %s relative to %s",
		Zq_PathName(win), Zq_PathName(textPtr->win));
	return TCL_ERROR;
    }
    if (ZqTextEmbWinClient *holder = TextHolder(win); holder && holder != client) {
	ZqSetError(interp, {"ZQ", "TEXT", "WINDOW_EMBEDDED"},
		"can't embed %s relative to %s: already embedded in %s", Zq_PathName(win),
		Zq_PathName(textPtr->win), Zq_PathName(holder->textPtr->win));
	return TCL_ERROR;
    }
    if (AdoptWindow(client, win)) {
	InvalidateSegment(client->parent);
    }
    return TCL_OK;
}

/*
 * Runs a peer's -create script; errors become background errors. The
 * script may destroy the text, delete the segment or change the text,
 * which is why it never runs inside a layout: the client is held across
 * it and nothing is touched when it was let go of meanwhile. A created
 * window is adopted and its line laid out again. Returns what is left of
 * the text, which the caller holds.
 */
[[nodiscard]] ZqTextLeft RunCreate(ZqTextEmbWinClient *client)
{
    DequeueCreate(client);
    ZqText *textPtr = client->textPtr;
    ZqTextSegment *seg = client->parent;
    ZqTextWatch watch(textPtr);
    if (textPtr->win == nullptr || (textPtr->flags & ZQ_TEXT_DESTROYED)
	    || client->win || seg->body.ew.create == nullptr) {
	return watch.Left();
    }
    Tcl_Interp *interp = textPtr->interp;
    std::string script = SubstituteCreate(Tcl_GetString(seg->body.ew.create),
	    Zq_PathName(textPtr->win));
    ZqScriptGuard guard(interp, nullptr, client);
    client->createRunning = 1;
    int code = guard.Eval(script.c_str());
    client->createRunning = 0;
    if (!guard.InterpAlive()) {
	return ZqTextLeft::kGone;
    }
    if (!client->freed && textPtr->win && !(textPtr->flags & ZQ_TEXT_DESTROYED)
	    && client->win == nullptr) {
	if (code != TCL_OK || AdoptCreated(client, Tcl_GetString(Tcl_GetObjResult(interp))) != TCL_OK) {
	    ZqBackgroundError(interp, TCL_ERROR);
	}
    } else if (code != TCL_OK) {
	ZqBackgroundError(interp, code);
    }
    return watch.Left();
}

/* The idle call of a queued -create script; the text is held across it. */
void EmbWinRunCreate(void *clientData)
{
    auto *client = static_cast<ZqTextEmbWinClient *>(clientData);
    ZqText *textPtr = client->textPtr;
    TextHold(textPtr);
    static_cast<void>(RunCreate(client));
    TextRelease(textPtr);
}

/*
 * Queues the -create script of a peer that shows the segment without a
 * window; the first layout leaves the place empty and the adopted window
 * makes the line be laid out again.
 */
void QueueCreate(ZqText *textPtr, ZqTextSegment *seg)
{
    if (textPtr->win == nullptr || (textPtr->flags & ZQ_TEXT_DESTROYED)) {
	return;
    }
    ZqTextEmbWinClient *client = FindClient(seg, textPtr);
    if (client == nullptr) {
	client = NewClient(seg, textPtr);
    }
    /* A script that lays its own line out (see, sync, update) does not run itself again. */
    if (!client->createPending && !client->createRunning) {
	EnqueueCreate(client);
    }
}

int EmbWinLayoutProc(ZqText *textPtr, ZqTextIndex *, ZqTextSegment *seg, Tcl_Size offset,
	int maxX, Tcl_Size, int noCharsYet, int wrapMode, ZqTextDispChunk *chunk)
{
    if (offset != 0) {
	Tcl_Panic("Non-zero offset in EmbWinLayoutProc");
    }
    ZqTextEmbWindow *ew = &seg->body.ew;
    LoadWindow(seg, textPtr);
    if (ew->win == nullptr && ew->create) {
	QueueCreate(textPtr, seg);
    }
    int width = 0, height = 0;
    if (ew->win) {
	width = Zq_ReqWidth(ew->win) + 2 * Pixels(textPtr->win, ew->padXObj);
	height = Zq_ReqHeight(ew->win) + 2 * Pixels(textPtr->win, ew->padYObj);
    }
    if (!noCharsYet && width > maxX - chunk->x && wrapMode != ZQ_TEXT_WRAP_NONE) {
	return 0;
    }
    int padY = Pixels(textPtr->win, ew->padYObj);
    chunk->displayProc = DrawEmbWin;
    chunk->undisplayProc = ForgetEmbWin;
    chunk->measureProc = nullptr;
    chunk->bboxProc = EmbWinBox;
    chunk->numBytes = 1;
    chunk->width = width;
    chunk->breakIndex = 1;
    chunk->clientData = seg;
    if (ew->align == ZQ_TEXT_ALIGN_BASELINE) {
	chunk->minAscent = height - padY;
	chunk->minDescent = padY;
	chunk->minHeight = 0;
    } else {
	chunk->minAscent = 0;
	chunk->minDescent = 0;
	chunk->minHeight = height;
    }
    if (ZqTextEmbWinClient *client = FindClient(seg, textPtr)) {
	client->chunkCount++;
    }
    return 1;
}

/* ---- The subcommand ---------------------------------------------------------------------- */

/*
 * Lets go of the client's old window for a new one. Unmapping the old
 * window runs its bindings, which may delete the segment, let go of the
 * client, destroy the text or the new window, or give the client a window
 * of its -create script: returns whether the new window may still be
 * adopted, and loads it into the segment again.
 */
bool ReleaseForNewWindow(ZqText *textPtr, ZqTextSegment *seg, ZqTextEmbWinClient *client,
	Zq_Window *oldWin, Zq_Window *newWin)
{
    ZqPreserved keepSeg(seg);
    ZqPreserved keepClient(client);
    ZqPreserved keepNew(newWin);
    ReleaseWindow(client, oldWin);
    if (seg->body.ew.deleted || client->freed || textPtr->win == nullptr
	    || (textPtr->flags & ZQ_TEXT_DESTROYED)) {
	return false;
    }
    if (client->win) {
	/*
	 * The bindings laid the text out, and the -create script filled the
	 * empty place: the client keeps that window, which it watches and
	 * manages, rather than leave it held by nobody that knows of it.
	 */
	seg->body.ew.win = client->win;
	return false;
    }
    if (newWin && (newWin->flags & ZQ_ALREADY_DEAD)) {
	newWin = nullptr;
    }
    seg->body.ew.win = newWin;
    return true;
}

/*
 * Applies options to a window segment for one peer; a changed -window is
 * released and the new one, which must be embeddable, is adopted. The
 * bindings run on the way (the old window's, the new one's old manager's)
 * may delete the segment, destroy the text or the new window, or leave
 * the window elsewhere: the new window is then not embedded, and the call
 * fails with {ZQ GEOMETRY LOST}.
 */
int ConfigureEmbWin(ZqText *textPtr, ZqTextSegment *seg, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Tcl_Interp *interp = textPtr->interp;
    ZqTextEmbWindow *ew = &seg->body.ew;
    ZqTextEmbWinClient *client = FindClient(seg, textPtr);
    LoadWindow(seg, textPtr);
    Zq_Window *oldWin = ew->win;
    if (Zq_SetOptions(interp, ew, ew->optionTable, objc, objv, textPtr->win, nullptr,
		nullptr)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    Zq_Window *newWin = ew->win;
    if (newWin == oldWin) {
	return TCL_OK;
    }
    std::string name = newWin ? Zq_PathName(newWin) : "";
    if (oldWin && client && !ReleaseForNewWindow(textPtr, seg, client, oldWin, newWin)) {
	return newWin ? ZqGeomLostError(interp, "embed", name.c_str()) : TCL_OK;
    }
    if (newWin == nullptr) {
	return TCL_OK;
    }
    if (ew->win == nullptr) {
	return ZqGeomLostError(interp, "embed", name.c_str()); /* the old one's bindings destroyed it */
    }
    if (!CanEmbed(textPtr, ew->win)) {
	ZqSetError(interp, {"ZQ", "GEOMETRY", "HIERARCHY"}, "can't embed %s in %s",
		Zq_PathName(ew->win), Zq_PathName(textPtr->win));
	ew->win = nullptr;
	if (client) {
	    client->win = nullptr;
	}
	return TCL_ERROR;
    }
    if (client == nullptr) {
	client = NewClient(seg, textPtr);
    }
    if (!AdoptWindow(client, ew->win)) {
	return ZqGeomLostError(interp, "embed", name.c_str());
    }
    return TCL_OK;
}

/* The window segment at an index word, or null with the error set. */
ZqTextSegment *WindowAt(Tcl_Interp *interp, ZqText *textPtr, Tcl_Obj *word)
{
    const ZqTextIndex *index = ZqTextIndexFromObj(interp, textPtr, word);
    if (index == nullptr) {
	return nullptr;
    }
    Tcl_Size offset;
    ZqTextSegment *seg = ZqTextIndexSegment(index, &offset);
    if (seg == nullptr || seg->typePtr != &zqTextEmbWindowType) {
	ZqSetError(interp, {"ZQ", "TEXT", "NO_WINDOW"}, "no embedded window at index \"%s\"",
		Tcl_GetString(word));
	return nullptr;
    }
    return seg;
}

/*
 * Takes a window segment that failed to be made out of the text again,
 * unless the bindings its configuration ran deleted it already or gave a
 * peer's client of it a window (deleting it would destroy that window).
 * Scripts may have laid it out meanwhile, so its place is invalidated
 * first.
 */
void RemoveNewSegment(ZqTextSegment *seg)
{
    ZqTextEmbWindow *ew = &seg->body.ew;
    if (ew->deleted) {
	return;
    }
    for (ZqTextEmbWinClient *c = ew->clients; c; c = c->next) {
	if (c->win) {
	    return;
	}
    }
    ZqSharedText *shared = ew->sharedTextPtr;
    InvalidateSegment(seg);
    ZqTextIndex index = SegmentIndex(seg), after;
    ZqTextIndexForwBytes(nullptr, &index, 1, &after);
    TextReplayNoteDelete(shared, &index, &after);
    ZqBTreeDeleteRange(shared->tree, &index, &after);
    shared->stateEpoch++;
}

int CreateWindowSegment(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    ZqTextIndex index;
    if (ZqTextIndexFromObjNoCache(interp, textPtr, objv[3], &index) != TCL_OK) {
	return TCL_ERROR;
    }
    ZqSharedText *shared = textPtr->sharedTextPtr;
    ZqTextBTree *tree = shared->tree;
    Tcl_Size numLines = ZqBTreeNumLines(tree, textPtr);
    if (numLines > 0 && ZqBTreeLinesTo(textPtr, index.linePtr) == numLines) {
	ZqTextMakeByteIndex(tree, textPtr, numLines - 1, ZQ_TEXT_LINE_END, &index);
    }
    ZqTextSegment *seg = ZqTextAllocSegment(&zqTextEmbWindowType, 1, sizeof(ZqTextEmbWindow));
    ZqTextEmbWindow *ew = &seg->body.ew;
    ew->sharedTextPtr = shared;
    ew->linePtr = index.linePtr;
    ew->lastOffset = index.byteIndex;
    ew->align = ZQ_TEXT_ALIGN_CENTER;
    ew->optionTable = ZqThreadOptionTable<windowOptionSpecs>(interp);
    ZqTextEmbWinClient *client = NewClient(seg, textPtr);
    ZqPreserved keepClient(client);
    ZqPreserved keepSeg(seg);
    ZqTextChanged(shared, nullptr, &index, &index);
    ZqBTreeAddSegment(seg, &index);
    shared->stateEpoch++;
    TextReplayNoteSegment(shared, &index);
    if (ConfigureEmbWin(textPtr, seg, objc - 4, objv + 4) != TCL_OK) {
	RemoveNewSegment(seg);
	return TCL_ERROR;
    }
    ZqTextMarkLinesUnmeasured(shared, nullptr, ew->linePtr, 0, ZQ_TEXT_INVALIDATE_ONLY);
    TextRecordEmbedUndo(textPtr, "window", &index, objc - 4, objv + 4);
    return TCL_OK;
}

int WindowNames(ZqText *textPtr, Tcl_Interp *interp)
{
    Tcl_Obj *names = Tcl_NewObj();
    Tcl_HashSearch search;
    Tcl_HashTable *table = &textPtr->sharedTextPtr->windowTable;
    for (Tcl_HashEntry *h = Tcl_FirstHashEntry(table, &search); h; h = Tcl_NextHashEntry(&search)) {
	Tcl_ListObjAppendElement(nullptr, names,
		Tcl_NewStringObj(static_cast<const char *>(Tcl_GetHashKey(table, h)), -1));
    }
    Tcl_SetObjResult(interp, names);
    return TCL_OK;
}

/* window names */
int WindowNamesCmd(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    return WindowNames(textPtr, interp);
}

/* window cget index option */
int WindowCgetCmd(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const objv[])
{
    ZqTextSegment *seg = WindowAt(interp, textPtr, objv[3]);
    if (seg == nullptr) {
	return TCL_ERROR;
    }
    ZqTextEmbWindow *ew = &seg->body.ew;
    LoadWindow(seg, textPtr);
    return ZqOptionValueResult(interp, ew, ew->optionTable, objv[4], textPtr->win);
}

/* window configure index ?option? ?value option value ...? */
int WindowConfigureCmd(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    ZqTextSegment *seg = WindowAt(interp, textPtr, objv[3]);
    if (seg == nullptr) {
	return TCL_ERROR;
    }
    ZqTextEmbWindow *ew = &seg->body.ew;
    if (objc > 5) {
	InvalidateSegment(seg);
	return ConfigureEmbWin(textPtr, seg, objc - 4, objv + 4);
    }
    LoadWindow(seg, textPtr);
    return ZqOptionInfoResult(interp, ew, ew->optionTable, objc == 5 ? objv[4] : nullptr,
	    textPtr->win);
}

} // namespace

bool ZqTextIsWindowChunk(const ZqTextDispChunk *chunkPtr)
{
    return chunkPtr->displayProc == DrawEmbWin;
}

/* ---- Entry points --------------------------------------------------------------------------- */

const ZqSegType zqTextEmbWindowType = {"window", 0, nullptr, DeleteEmbWin, NoteEmbWinLine,
	nullptr, EmbWinLayoutProc, EmbWinCheckProc};

int ZqTextWindowCmd(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    static const ZqSubcommandRow<ZqText> rows[] = {
	    {"cget", WindowCgetCmd, 5, 5, "index option"},
	    {"configure", WindowConfigureCmd, 4, -1, "index ?-option value ...?"},
	    {"create", CreateWindowSegment, 4, -1, "index ?-option value ...?"},
	    {"names", WindowNamesCmd, 3, 3, nullptr},
	    {nullptr, nullptr},
    };
    return ZqDispatchWord(textPtr, interp, objc, objv, 2, rows, "window option");
}

int ZqTextWindowIndex(ZqText *textPtr, const char *name, ZqTextIndex *indexPtr)
{
    if (textPtr == nullptr) {
	return 1;
    }
    Tcl_HashEntry *h = Tcl_FindHashEntry(&textPtr->sharedTextPtr->windowTable, name);
    if (h == nullptr) {
	return 1;
    }
    *indexPtr = SegmentIndex(static_cast<ZqTextSegment *>(Tcl_GetHashValue(h)));
    return ZqTextIndexClamp(textPtr, indexPtr, 1) ? 1 : 0;
}

Tcl_Size ZqTextNewCreateRound(ZqText *textPtr)
{
    return ++textPtr->createRound;
}

bool ZqTextCreatesQueued(const ZqText *textPtr)
{
    return textPtr->createQueue != nullptr;
}

ZqTextLeft ZqTextRunQueuedCreates(ZqText *textPtr, Tcl_Size round, bool *ranPtr)
{
    ZqTextLeft left = ZqTextLeft::kIntact;
    for (;;) {
	/* The scripts change the queue: it is read again after each. */
	ZqTextEmbWinClient *client = textPtr->createQueue;
	while (client && client->ranRound == round) {
	    client = client->queueNext;
	}
	if (client == nullptr) {
	    return left;
	}
	client->ranRound = round;
	*ranPtr = true;
	switch (RunCreate(client)) {
	case ZqTextLeft::kGone: return ZqTextLeft::kGone;
	case ZqTextLeft::kChanged: left = ZqTextLeft::kChanged; break;
	case ZqTextLeft::kIntact: break;
	}
	/* The script's result is no answer of the command that ran it. */
	Tcl_ResetResult(textPtr->interp);
    }
}

void ZqTextEmbWinRemoveClient(Tcl_HashEntry *hPtr, ZqTextEmbWinClient *client)
{
    if (hPtr) {
	Tcl_DeleteHashEntry(hPtr);
    }
    UnlinkClient(client);
    DestroyClient(client);
}

int ZqTextDestroyLeftWindows(Tcl_Interp *interp, int code)
{
    std::vector<Zq_Window *> &windows = LeftWindows();
    if (windows.empty()) {
	return code;
    }
    Tcl_InterpState state = Tcl_SaveInterpState(interp, code);
    /* Their bindings may delete more segments, which add to the list. */
    while (!windows.empty()) {
	Zq_Window *win = windows.front();
	windows.erase(windows.begin());
	if (!(win->flags & ZQ_ALREADY_DEAD)) {
	    Zq_DestroyWindow(win);
	}
	Tcl_Release(win);
    }
    return Tcl_RestoreInterpState(interp, state);
}

void ZqTextEmbWinDropPeer(ZqText *textPtr)
{
    ZqTextBTree *tree = textPtr->sharedTextPtr->tree;
    for (ZqTextLine *line = ZqBTreeFindLine(tree, nullptr, 0); line;
	    line = ZqBTreeNextLine(nullptr, line)) {
	for (ZqTextSegment *seg = line->segPtr; seg; seg = seg->nextPtr) {
	    if (seg->typePtr != &zqTextEmbWindowType) {
		continue;
	    }
	    if (ZqTextEmbWinClient *client = FindClient(seg, textPtr)) {
		ZqTextEmbWinRemoveClient(nullptr, client);
	    }
	}
    }
}
