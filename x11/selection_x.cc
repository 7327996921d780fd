/*
 * selection_x.cc --
 *
 *	Selections over X: retrieving a selection another client owns,
 *	answering other clients' requests for selections this process owns,
 *	and the incremental (INCR) transfer both ways.
 *
 *	Sections: text conversion; retrieval (requestor side); incremental
 *	reception; answering requests (owner side); sending INCR chunks.
 */

#include "selection.h"

#include "errors.h"
#include "../core/outside_text.h"
#include "../core/preserve.h"
#include "../core/script_guard.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr long kPropertyUnits = 100000; /* 32-bit units per property read */
constexpr int kTickMs = 1000;
constexpr int kIdleTicks = 5;

/* One retrieval in progress, on the stack of the waiting call. */
struct Retrieval {
    Tcl_Interp *interp;
    Zq_Window *window; /* the display's clipboard window */
    Atom selection, property, target;
    Zq_SelectionReceiveProc *proc;
    void *clientData;
    int result; /* -1 while pending */
    Tcl_TimerToken timer;
    int idleTicks;
    Tcl_EncodingState encodingState;
    int encodingFlags;
    std::string leftover; /* an incomplete character of the last chunk */
    Retrieval *next;
};

/* One conversion of an answer: where the next INCR chunk starts. */
struct Conversion {
    long offset; /* -2 closing chunk due, -1 finished */
    Tcl_EncodingState state;
    std::string pending; /* a character cut at the previous chunk */
};

/* One SelectionRequest being answered with incremental conversions. */
struct IncrAnswer {
    Zq_Window *owner;
    Atom selection;
    std::vector<Atom> pairs; /* target, property, target, property ... */
    std::vector<Conversion> conversions;
    int incrCount;
    Tcl_TimerToken timer;
    int idleTicks;
    Window requestor;
    Time time;
    IncrAnswer *next;
};

struct XferThreadData {
    Retrieval *retrievals;
    IncrAnswer *answers;
};

Tcl_ThreadDataKey xferDataKey;

XferThreadData *GetXferData()
{
    return static_cast<XferThreadData *>(
	    Tcl_GetThreadData(&xferDataKey, sizeof(XferThreadData)));
}

/* --- Text conversion --------------------------------------------------- */

/* The encoding used for a text type of the display, or null for none. */
const char *EncodingFor(ZqDisplay *d, Atom type)
{
    ZqSelDisplay *sel = ZqSelState(d);
    if (type == sel->atomUtf8String) {
	return "utf-8";
    }
    if (type == sel->atomCompoundText) {
	return "iso2022";
    }
    if (type == XA_STRING) {
	return "iso8859-1";
    }
    return nullptr;
}

bool IsTextType(ZqDisplay *d, Atom type)
{
    ZqSelDisplay *sel = ZqSelState(d);
    return type == XA_STRING || type == sel->atomText || type == sel->atomUtf8String
	    || type == sel->atomCompoundText;
}

/* Items of a 32-bit property as text: atom names or hexadecimal numbers. */
std::string ItemsToText(Zq_Window *win, Atom type, const unsigned char *data,
	unsigned long count, int format)
{
    Tcl_DString ds;
    Tcl_DStringInit(&ds);
    char number[24];
    for (unsigned long i = 0; i < count; i++) {
	if (format == 8) {
	    std::snprintf(number, sizeof(number), "0x%x", data[i]);
	    Tcl_DStringAppendElement(&ds, number);
	    continue;
	}
	long item = reinterpret_cast<const long *>(data)[i];
	if (type == XA_ATOM) {
	    Tcl_DStringAppendElement(&ds, Zq_GetAtomName(win, static_cast<Atom>(item)));
	} else {
	    std::snprintf(number, sizeof(number), "0x%x", static_cast<unsigned>(item));
	    Tcl_DStringAppendElement(&ds, number);
	}
    }
    Tcl_DStringAppend(&ds, " ", 1);
    std::string text(Tcl_DStringValue(&ds), Tcl_DStringLength(&ds));
    Tcl_DStringFree(&ds);
    return text;
}

/*
 * A text as 32-bit items: interned atoms for the type ATOM, numbers
 * otherwise. False when the text is not a list.
 */
bool TextToItems(Zq_Window *win, Atom type, const char *text, std::vector<long> &items)
{
    Tcl_Size count = 0;
    const char **words = nullptr;
    if (Tcl_SplitList(nullptr, text, &count, &words) != TCL_OK) {
	return false;
    }
    for (Tcl_Size i = 0; i < count; i++) {
	items.push_back(type == XA_ATOM
			? static_cast<long>(Zq_InternAtom(win, words[i]))
			: std::strtol(words[i], nullptr, 0));
    }
    Tcl_Free(words);
    return true;
}

/* The contents of a window property, released with XFree. */
struct Property {
    bool ok = false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;

    Property(Display *display, Window window, Atom property, Bool remove, Atom reqType)
    {
	ok = XGetWindowProperty(display, window, property, 0, kPropertyUnits, remove,
		     reqType, &type, &format, &count, &after, &data)
		== Success;
    }
    ~Property()
    {
	if (data) {
	    XFree(data);
	}
    }
    Property(const Property &) = delete;
    Property &operator=(const Property &) = delete;
};

/* --- Retrieval (requestor side) ------------------------------------------ */

void Finish(Retrieval *r, int code)
{
    r->result = code;
}

void FailRetrieval(Retrieval *r, std::initializer_list<const char *> code,
	const std::string &message)
{
    ZqSetError(r->interp, code, "%s", message.c_str());
    Finish(r, TCL_ERROR);
}

/* Hands one portion to the receive procedure, the interpreter preserved. */
int Deliver(Retrieval *r, const std::string &text)
{
    ZqPreserved keep(r->interp);
    return r->proc(r->clientData, r->interp, text.c_str());
}

void RetrievalTick(void *clientData)
{
    auto *r = static_cast<Retrieval *>(clientData);
    r->timer = nullptr;
    if (r->result != -1) {
	return;
    }
    if (++r->idleTicks < kIdleTicks) {
	r->timer = Tcl_CreateTimerHandler(kTickMs, RetrievalTick, r);
	return;
    }
    FailRetrieval(r, {"ZQ", "SELECTION", "IGNORED"}, "selection owner didn't respond");
}

/*
 * The property a new retrieval asks for: the selection's own atom, unless
 * a retrieval still waiting on the same window uses it, so that a nested
 * retrieval cannot overwrite the data of the one it interrupted.
 */
Atom ChooseProperty(Zq_Window *window, Atom selection)
{
    auto inUse = [window](Atom property) {
	for (Retrieval *r = GetXferData()->retrievals; r; r = r->next) {
	    if (r->window == window && r->property == property) {
		return true;
	    }
	}
	return false;
    };
    if (!inUse(selection)) {
	return selection;
    }
    std::string name = "ZQ_SELECTION_";
    name += Zq_GetAtomName(window, selection);
    for (int n = 2;; n++) {
	Atom atom = Zq_InternAtom(window, (name + "_" + std::to_string(n)).c_str());
	if (!inUse(atom)) {
	    return atom;
	}
    }
}

/* Decodes one INCR text chunk after the leftover bytes and delivers it. */
void ReceiveTextChunk(Retrieval *r, const char *encodingName, const unsigned char *data,
	unsigned long count)
{
    std::string input = std::move(r->leftover);
    r->leftover.clear();
    input.append(reinterpret_cast<const char *>(data), count);
    int flags = r->encodingFlags;
    if (count == 0) {
	flags |= TCL_ENCODING_END; /* flush a character cut at the end */
    }
    std::string text;
    Tcl_Size used = ZqConvertText(true, encodingName, input.data(),
	    static_cast<Tcl_Size>(input.size()), flags, &r->encodingState, text);
    r->encodingFlags &= ~TCL_ENCODING_START;
    r->leftover.assign(input, static_cast<size_t>(used), std::string::npos);
    int code = text.empty() ? TCL_OK : Deliver(r, text);
    if (code != TCL_OK) {
	Finish(r, code);
    } else if (count == 0) {
	Finish(r, TCL_OK);
    }
}

/* PropertyNotify on the requestor window during an incremental reception. */
void ReceiveIncrProc(void *clientData, XEvent *eventPtr)
{
    auto *r = static_cast<Retrieval *>(clientData);
    const XPropertyEvent &ev = eventPtr->xproperty;
    if (ev.atom != r->property || ev.state != PropertyNewValue || r->result != -1) {
	return;
    }
    Zq_Window *win = r->window;
    ZqDisplay *d = win->dispPtr;
    Property prop(win->display, win->window, r->property, True, AnyPropertyType);
    if (!prop.ok || prop.type == None) {
	return;
    }
    r->idleTicks = 0;
    if (prop.after != 0) {
	FailRetrieval(r, {"ZQ", "SELECTION", "SIZE"}, "selection property too large");
	return;
    }
    if (IsTextType(d, prop.type)) {
	if (prop.format != 8) {
	    FailRetrieval(r, {"ZQ", "SELECTION", "FORMAT"},
		    "bad format for string selection: wanted \"8\", got \""
			    + std::to_string(prop.format) + "\"");
	    return;
	}
	const char *enc = EncodingFor(d, prop.type);
	ReceiveTextChunk(r, enc ? enc : "iso8859-1", prop.data, prop.count);
	return;
    }
    if (prop.count == 0) {
	Finish(r, TCL_OK);
	return;
    }
    if (prop.format != 8 && prop.format != 32) {
	FailRetrieval(r, {"ZQ", "SELECTION", "FORMAT"},
		"bad format for selection: wanted \"32\" or \"8\", got \""
			+ std::to_string(prop.format) + "\"");
	return;
    }
    int code = Deliver(r, ItemsToText(win, prop.type, prop.data, prop.count, prop.format));
    if (code != TCL_OK) {
	Finish(r, code);
    }
}

/* Runs an incremental reception to its end. */
void ReceiveIncremental(Retrieval *r)
{
    Zq_Window *win = r->window;
    r->idleTicks = 0;
    Zq_CreateEventHandler(win, PropertyChangeMask, ReceiveIncrProc, r);
    XDeleteProperty(win->display, win->window, r->property);
    /* The events' scripts may destroy the window: its handlers then went with it. */
    ZqScriptGuard guard(Zq_Interp(win), win);
    while (r->result == -1) {
	guard.DoOneEvent(0);
    }
    if (guard.WindowAlive()) {
	Zq_DeleteEventHandler(win, PropertyChangeMask, ReceiveIncrProc, r);
    }
}

/* Reads the property a SelectionNotify announced and delivers its value. */
void ReceiveProperty(Retrieval *r)
{
    Zq_Window *win = r->window;
    ZqDisplay *d = win->dispPtr;
    ZqSelDisplay *sel = ZqSelState(d);
    Property prop(win->display, win->window, r->property, False, AnyPropertyType);
    if (!prop.ok || prop.type == None) {
	return;
    }
    if (prop.after != 0) {
	FailRetrieval(r, {"ZQ", "SELECTION", "SIZE"}, "selection property too large");
	return;
    }
    const char *text = reinterpret_cast<const char *>(prop.data);
    if (prop.type == sel->atomIncr) {
	ReceiveIncremental(r);
	return;
    }
    if (IsTextType(d, prop.type)) {
	if (prop.format != 8) {
	    FailRetrieval(r, {"ZQ", "SELECTION", "FORMAT"},
		    "bad format for string selection: wanted \"8\", got \""
			    + std::to_string(prop.format) + "\"");
	    return;
	}
	/* Another client's bytes, even of UTF8_STRING, are decoded: they may hold
	 * stray bytes and NULs that would make an ill-formed string. */
	const char *enc = EncodingFor(d, prop.type);
	Finish(r, Deliver(r, ZqDecodeText(enc ? enc : "iso8859-1", {text, prop.count})));
	return;
    }
    if (prop.format != 8 && prop.format != 32) {
	FailRetrieval(r, {"ZQ", "SELECTION", "FORMAT"},
		"bad format for selection: wanted \"32\" or \"8\", got \""
			+ std::to_string(prop.format) + "\"");
	return;
    }
    Finish(r, Deliver(r, ItemsToText(win, prop.type, prop.data, prop.count, prop.format)));
}

void OnSelectionNotify(Zq_Window *win, const XSelectionEvent &ev)
{
    for (Retrieval *r = GetXferData()->retrievals; r; r = r->next) {
	if (r->window != win || r->selection != ev.selection || r->target != ev.target
		|| r->result != -1) {
	    continue;
	}
	if (ev.property == None) {
	    FailRetrieval(r, {"ZQ", "SELECTION", "NONE"},
		    std::string(Zq_GetAtomName(win, r->selection))
			    + " selection doesn't exist or form \""
			    + Zq_GetAtomName(win, r->target) + "\" not defined");
	    return;
	}
	if (ev.property == r->property) {
	    ReceiveProperty(r);
	    return;
	}
    }
}

/* --- Answering requests (owner side) ------------------------------------- */

enum class Outcome {
    Stored,
    Incremental,
    Refused,
    Fatal
};

/* Stores a value shorter than a portion in the requestor's property. */
Outcome StoreValue(Zq_Window *owner, Window requestor, Atom property, Atom type,
	const char *data, Tcl_Size length)
{
    ZqDisplay *d = owner->dispPtr;
    ZqSelDisplay *sel = ZqSelState(d);
    Display *display = owner->display;
    if (type == sel->atomUtf8String || type == XA_STRING || type == sel->atomCompoundText) {
	/* Encoded even for UTF8_STRING, as the incremental path does: a NUL is
	 * held as two bytes inside the interpreter and goes out as one. */
	std::string bytes;
	Tcl_EncodingState state = nullptr;
	ZqConvertText(false, EncodingFor(d, type), data, length,
		TCL_ENCODING_START | TCL_ENCODING_END, &state, bytes);
	XChangeProperty(display, requestor, property, type, 8, PropModeReplace,
		reinterpret_cast<const unsigned char *>(bytes.data()),
		static_cast<int>(bytes.size()));
	return Outcome::Stored;
    }
    std::vector<long> items;
    if (!TextToItems(owner, type, std::string(data, length).c_str(), items)) {
	return Outcome::Fatal;
    }
    XChangeProperty(display, requestor, property, type, 32, PropModeReplace,
	    reinterpret_cast<const unsigned char *>(items.data()),
	    static_cast<int>(items.size()));
    return Outcome::Stored;
}

/*
 * The total length of a handler's value that filled its first portion.
 * Returns -1 when the handler was deleted while being asked.
 */
long IncrementalTotal(ZqSelHandler *h)
{
    char buffer[ZQ_SEL_PORTION + 1];
    long total = ZQ_SEL_PORTION;
    for (Tcl_Size offset = ZQ_SEL_PORTION;; offset += ZQ_SEL_PORTION) {
	Tcl_Size count = ZqSelCallHandler(h, offset, buffer, ZQ_SEL_PORTION);
	if (count == -2) {
	    return -1;
	}
	if (count > 0) {
	    total += count;
	}
	if (count < ZQ_SEL_PORTION) {
	    return total;
	}
    }
}

/* Converts one target of a request into the requestor's property. */
Outcome ConvertPair(ZqSelOwnership *o, Window requestor, Atom target, Atom property,
	Conversion &conv, int &incrCount)
{
    Zq_Window *owner = o->owner;
    char buffer[ZQ_SEL_PORTION + 1];
    Tcl_Size count;
    Atom type = None;
    ZqSelHandler *h = ZqSelFindHandler(owner, o->selection, target);
    if (h) {
	type = h->format;
	count = ZqSelCallHandler(h, 0, buffer, ZQ_SEL_PORTION);
    } else {
	count = ZqSelDefaultSelection(o, target, buffer, ZQ_SEL_PORTION, &type);
    }
    if (count < 0) {
	return Outcome::Refused;
    }
    if (count < ZQ_SEL_PORTION || h == nullptr) {
	return StoreValue(owner, requestor, property, type, buffer, count);
    }
    long total = IncrementalTotal(h);
    if (total < 0) {
	return Outcome::Refused;
    }
    conv.offset = 0;
    incrCount++;
    XChangeProperty(owner->display, requestor, property,
	    ZqSelState(owner->dispPtr)->atomIncr, 32, PropModeReplace, reinterpret_cast<const unsigned char *>(&total), 1);
    return Outcome::Incremental;
}

/* The target/property pairs of a request; false when MULTIPLE is unreadable. */
bool ReadPairs(Zq_Window *owner, const XSelectionRequestEvent &req, Atom property,
	std::vector<Atom> &pairs)
{
    ZqDisplay *d = owner->dispPtr;
    ZqSelDisplay *sel = ZqSelState(d);
    if (req.target != sel->atomMultiple) {
	pairs = {req.target, property};
	return true;
    }
    Property prop(owner->display, req.requestor, req.property, False, sel->atomAtomPair);
    if (!prop.ok || prop.after != 0 || prop.format != 32 || prop.count == 0) {
	return false;
    }
    const long *items = reinterpret_cast<const long *>(prop.data);
    for (unsigned long i = 0; i + 1 < prop.count; i += 2) {
	pairs.push_back(static_cast<Atom>(items[i]));
	pairs.push_back(static_cast<Atom>(items[i + 1]));
    }
    return true;
}

void IncrTick(void *clientData)
{
    auto *a = static_cast<IncrAnswer *>(clientData);
    a->timer = nullptr;
    if (++a->idleTicks >= kIdleTicks) {
	a->incrCount = 0;
	return;
    }
    a->timer = Tcl_CreateTimerHandler(kTickMs, IncrTick, a);
}

/* Serves the incremental conversions of an answer until they end. */
void RunIncremental(IncrAnswer &a)
{
    Display *display = a.owner->display;
    XSelectInput(display, a.requestor, PropertyChangeMask);
    a.timer = Tcl_CreateTimerHandler(kTickMs, IncrTick, &a);
    a.next = GetXferData()->answers;
    GetXferData()->answers = &a;
}

/*
 * The loop runs any script, which may destroy the owner: it stays held, and
 * its destruction drops its handlers, which ends the conversions.
 */
void FinishIncremental(IncrAnswer &a)
{
    ZqPreserved holdOwner(a.owner);
    Display *display = a.owner->display;
    while (a.incrCount > 0) {
	Tcl_DoOneEvent(0);
    }
    if (a.timer) {
	Tcl_DeleteTimerHandler(a.timer);
    }
    {
	ZqXErrorScope swallow(display);
	XSelectInput(display, a.requestor, NoEventMask);
    }
    for (IncrAnswer **link = &GetXferData()->answers; *link; link = &(*link)->next) {
	if (*link == &a) {
	    *link = a.next;
	    break;
	}
    }
}

/* Answers a SelectionRequest; X errors of a vanishing requestor are swallowed. */
void AnswerRequest(Zq_Window *win, const XSelectionRequestEvent &req)
{
    Display *display = win->display;
    IncrAnswer a{};
    {
	ZqXErrorScope swallow(display);
	XSelectionEvent reply{};
	reply.type = SelectionNotify;
	reply.send_event = True;
	reply.display = req.display;
	reply.requestor = req.requestor;
	reply.selection = req.selection;
	reply.target = req.target;
	reply.time = req.time;
	reply.property = req.property != None ? req.property : req.target;

	a.selection = req.selection;
	a.requestor = req.requestor;
	ZqSelOwnership *o = ZqSelFindOwnership(win->dispPtr, req.selection);
	bool multiple = req.target == ZqSelState(win->dispPtr)->atomMultiple;
	if (o == nullptr || !ReadPairs(o ? o->owner : win, req, reply.property, a.pairs)) {
	    reply.property = None;
	    o = nullptr;
	}
	if (o) {
	    a.owner = o->owner;
	    a.time = o->time;
	    a.conversions.resize(a.pairs.size() / 2, Conversion{-1, nullptr, {}});
	    for (size_t i = 0; i < a.conversions.size(); i++) {
		Outcome out = ConvertPair(o, req.requestor, a.pairs[2 * i], a.pairs[2 * i + 1],
			a.conversions[i], a.incrCount);
		if (out == Outcome::Fatal) {
		    reply.property = None;
		    XSendEvent(display, req.requestor, False, 0,
			    reinterpret_cast<XEvent *>(&reply));
		    return;
		}
		if (out == Outcome::Refused) {
		    a.pairs[2 * i + 1] = None;
		}
	    }
	    if (a.incrCount > 0) {
		RunIncremental(a);
	    }
	    if (multiple) {
		std::vector<long> items(a.pairs.begin(), a.pairs.end());
		XChangeProperty(display, req.requestor, req.property,
			ZqSelState(win->dispPtr)->atomAtomPair, 32, PropModeReplace,
			reinterpret_cast<const unsigned char *>(items.data()),
			static_cast<int>(items.size()));
	    } else {
		reply.property = a.pairs[1];
	    }
	}
	XSendEvent(display, req.requestor, False, 0, reinterpret_cast<XEvent *>(&reply));
    }
    if (a.incrCount > 0 || a.timer) {
	FinishIncremental(a);
    }
}

/* --- Sending INCR chunks ------------------------------------------------- */

/* Writes the next chunk of one incremental conversion. */
void SendChunk(IncrAnswer &a, size_t index)
{
    Conversion &conv = a.conversions[index];
    Atom target = a.pairs[2 * index];
    Atom property = a.pairs[2 * index + 1];
    ZqSelHandler *h = ZqSelFindHandler(a.owner, a.selection, target);
    if (h == nullptr) {
	a.pairs[2 * index + 1] = None;
	conv.offset = -1;
	a.incrCount--;
	return;
    }
    char buffer[ZQ_SEL_PORTION + 1];
    Tcl_Size fresh = 0;
    Tcl_Size length = 0;
    if (conv.offset != -2) {
	Tcl_Size pendingLength = static_cast<Tcl_Size>(conv.pending.size());
	std::memcpy(buffer, conv.pending.data(), pendingLength);
	fresh = ZqSelCallHandler(h, conv.offset, buffer + pendingLength,
		ZQ_SEL_PORTION - pendingLength);
	if (fresh == -2) {
	    return;
	}
	fresh = fresh < 0 ? 0 : fresh;
	length = pendingLength + fresh;
    }
    buffer[length] = '\0';
    Display *display = a.owner->display;
    ZqDisplay *d = a.owner->dispPtr;
    {
	ZqXErrorScope swallow(display);
	if (const char *enc = EncodingFor(d, h->format)) {
	    int flags = (conv.offset == 0 ? TCL_ENCODING_START : 0)
		    | (length < ZQ_SEL_PORTION ? TCL_ENCODING_END : 0);
	    std::string bytes;
	    Tcl_Size used = ZqConvertText(false, enc, buffer, length, flags, &conv.state, bytes);
	    if (length - used > 3) {
		Tcl_Panic("selection conversion left too many bytes unconverted");
	    }
	    conv.pending.assign(buffer + used, length - used);
	    XChangeProperty(display, a.requestor, property, h->format, 8, PropModeReplace,
		    reinterpret_cast<const unsigned char *>(bytes.data()),
		    static_cast<int>(bytes.size()));
	} else {
	    std::vector<long> items;
	    TextToItems(a.owner, h->format, buffer, items);
	    XChangeProperty(display, a.requestor, property, h->format, 32, PropModeReplace,
		    reinterpret_cast<const unsigned char *>(items.data()),
		    static_cast<int>(items.size()));
	}
    }
    if (length >= ZQ_SEL_PORTION) {
	conv.offset += fresh;
    } else if (length == 0) {
	conv.offset = -1;
	a.incrCount--;
    } else {
	conv.offset = -2;
    }
}

} // namespace

extern "C" {

/*
 * Retrieves a selection that no window of this process owns: asks the
 * owner to convert it into a property of the clipboard window and runs
 * the event loop until the value arrived, failed or the owner went quiet.
 */
int ZqSelGetSelection(Tcl_Interp *interp, Zq_Window *win, Atom selection, Atom target,
	Zq_SelectionReceiveProc *proc, void *clientData)
{
    ZqDisplay *d = win->dispPtr;
    ZqSelDisplay *sel = ZqSelState(d);
    if (sel->clipboardWindow == nullptr) {
	int code = ZqClipInit(interp, d);
	if (code != TCL_OK) {
	    return code;
	}
    }
    Retrieval r{};
    r.interp = interp;
    r.window = sel->clipboardWindow;
    r.selection = selection;
    r.property = ChooseProperty(r.window, selection);
    r.target = target;
    r.proc = proc;
    r.clientData = clientData;
    r.result = -1;
    r.encodingFlags = TCL_ENCODING_START;
    XferThreadData *tsd = GetXferData();
    r.next = tsd->retrievals;
    tsd->retrievals = &r;

    Display *display = win->display;
    XDeleteProperty(display, r.window->window, r.property);
    XConvertSelection(display, selection, target, r.property, r.window->window, CurrentTime);
    r.timer = Tcl_CreateTimerHandler(kTickMs, RetrievalTick, &r);
    while (r.result == -1) {
	Tcl_DoOneEvent(0);
    }
    if (r.timer) {
	Tcl_DeleteTimerHandler(r.timer);
    }
    for (Retrieval **link = &tsd->retrievals; *link; link = &(*link)->next) {
	if (*link == &r) {
	    *link = r.next;
	    break;
	}
    }
    return r.result;
}

void ZqSelEventProc(Zq_Window *win, XEvent *eventPtr)
{
    switch (eventPtr->type) {
    case SelectionClear:
	ZqSelClearEvent(win, eventPtr);
	break;
    case SelectionRequest:
	if (ZqSelState(win->dispPtr)->atomMultiple == None) {
	    ZqSelInit(win);
	}
	AnswerRequest(win, eventPtr->xselectionrequest);
	break;
    case SelectionNotify:
	OnSelectionNotify(win, eventPtr->xselection);
	break;
    default:
	break;
    }
}

/* A requestor deleted a property: the next INCR chunk of that pair is due. */
void ZqSelPropProc(XEvent *eventPtr)
{
    const XPropertyEvent &ev = eventPtr->xproperty;
    if (ev.state != PropertyDelete) {
	return;
    }
    for (IncrAnswer *a = GetXferData()->answers; a; a = a->next) {
	if (a->requestor != ev.window) {
	    continue;
	}
	for (size_t i = 0; i < a->conversions.size(); i++) {
	    if (a->pairs[2 * i + 1] == ev.atom && a->conversions[i].offset != -1) {
		a->idleTicks = 0;
		SendChunk(*a, i);
		return;
	    }
	}
    }
}

} // extern "C"
