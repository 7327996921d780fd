/*
 * send.cc --
 *
 *	`send` and the application registry. Every application registers its
 *	name in the "InterpRegistry" property of the root window; each thread
 *	has one hidden communication window per display on which requests and
 *	replies arrive appended to its "Comm" property. Applications of the
 *	same thread are served directly.
 *
 *	Sections: records; the registry; the communication window; receiving;
 *	registering names; the send command; the diagnostic command.
 */

#include "../core/display.h"
#include "selection_state.h"

#include "../core/errors.h"
#include "../core/script_guard.h"
#include "../core/hooks.h"
#include "../core/outside_text.h"
#include "../core/record_command.h"
#include "../core/subcommand.h"

#include <X11/Xatom.h>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

/* --- Records ---------------------------------------------------------- */

/* One interpreter with a `send` command; the command's client data. */
struct RegisteredInterp {
    char *name; /* owned; null until registered */
    Tcl_Interp *interp;
    ZqDisplay *dispPtr;
    RegisteredInterp *next;
    Tcl_Command command; /* the `send` command; null in a deleted interpreter */
};

/* A `send` waiting for its reply, on the stack of the waiting call. */
struct PendingCommand {
    int serial;
    ZqDisplay *dispPtr;
    std::string target;
    Window commWindow;
    Tcl_Interp *interp;
    int code;
    std::string result;
    std::string errorInfo, errorCode;
    bool hasErrorInfo, hasErrorCode;
    bool gotResponse;
    PendingCommand *next;
};

struct SendThreadData {
    PendingCommand *pending;
    RegisteredInterp *interps;
};

Tcl_ThreadDataKey sendDataKey;

/* Process-wide: numbers the requests of every thread. */
std::atomic<int> requestSerial{0};

constexpr long kPropertyUnits = 100000;
constexpr long kWaitSeconds = 2;

/* What every application reads of the registry: all it may ever hold. */
constexpr size_t kRegistryBytes = kPropertyUnits * 4;

/* The longest application name, in bytes: the room a file name has, for
 * the default name is the tail of the script's path. */
constexpr size_t kMaxAppNameBytes = 255;

SendThreadData *GetSendData()
{
    return static_cast<SendThreadData *>(
	    Tcl_GetThreadData(&sendDataKey, sizeof(SendThreadData)));
}

void EnsureCommWindow(ZqDisplay *d);

/* --- The registry ------------------------------------------------------ */

/* An opened copy of the registry property. */
struct NameRegistry {
    ZqDisplay *dispPtr;
    bool locked;
    bool modified;
    bool whole;	      /* the property was read to its end */
    std::string data; /* entries "id name", each ended by a NUL */
};

Window RegistryRoot(ZqDisplay *d)
{
    return RootWindow(d->connection, 0);
}

NameRegistry RegOpen(ZqDisplay *d, bool lock)
{
    ZqSelDisplay *sel = ZqSelState(d);
    EnsureCommWindow(d);
    NameRegistry reg{d, lock, false, true, {}};
    Display *display = d->connection;
    ZqXErrorScope swallow(display);
    if (lock) {
	XGrabServer(display);
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    int status = XGetWindowProperty(display, RegistryRoot(d), sel->atomRegistry, 0,
	    kPropertyUnits, False, XA_STRING, &type, &format, &count, &after, &data);
    if (status == Success && type == XA_STRING && format == 8) {
	reg.data.assign(reinterpret_cast<char *>(data), count);
	reg.whole = after == 0;
	if (!reg.whole) {
	    /* The entry cut by the limit is no entry. */
	    size_t end = reg.data.rfind('\0');
	    reg.data.resize(end == std::string::npos ? 0 : end + 1);
	} else if (!reg.data.empty() && reg.data.back() != '\0') {
	    reg.data.push_back('\0');
	}
    } else if (status != Success || type != None) {
	XDeleteProperty(display, RegistryRoot(d), sel->atomRegistry);
	XSync(display, False);
    }
    if (data) {
	XFree(data);
    }
    return reg;
}

/*
 * Writes a changed registry back and releases the server. A registry read
 * only in part is never written back: that would drop the entries past the
 * part read, which belong to other applications.
 */
void RegClose(NameRegistry &reg)
{
    ZqDisplay *d = reg.dispPtr;
    Display *display = d->connection;
    ZqXErrorScope swallow(display);
    if (reg.modified && !reg.locked) {
	Tcl_Panic("The name registry was modified without being locked!");
    }
    if (reg.modified && reg.whole) {
	XChangeProperty(display, RegistryRoot(d), ZqSelState(d)->atomRegistry, XA_STRING, 8,
		PropModeReplace, reinterpret_cast<const unsigned char *>(reg.data.data()),
		static_cast<int>(reg.data.size()));
    }
    if (reg.locked) {
	XUngrabServer(display);
    }
    XFlush(display);
}

/* Calls f(offset, length, id text, name) for every entry until it returns false. */
template <typename F>
void ForEachEntry(const std::string &data, F f)
{
    size_t pos = 0;
    while (pos < data.size()) {
	size_t end = data.find('\0', pos);
	if (end == std::string::npos) {
	    end = data.size();
	}
	std::string_view entry(data.data() + pos, end - pos);
	size_t space = entry.find_first_of(" \t\n\r\f\v");
	std::string_view name = space == std::string_view::npos ? std::string_view()
								: entry.substr(space + 1);
	std::string_view id = entry.substr(0, space);
	if (!f(pos, end + 1 - pos, id, name, space != std::string_view::npos)) {
	    return;
	}
	pos = end + 1;
    }
}

Window ParseId(std::string_view text)
{
    std::string s(text);
    char *end = nullptr;
    unsigned long id = std::strtoul(s.c_str(), &end, 16);
    return end == s.c_str() ? 0 : id;
}

/*
 * Whether a registry entry's name is the name a script gave. Other
 * clients register any bytes; a name stands for what `winfo interps`
 * lists, its decoded text.
 */
bool ListedAs(std::string_view entryName, std::string_view name)
{
    return entryName == name || ZqDecodeText("utf-8", entryName) == name;
}

Window RegFindName(const NameRegistry &reg, std::string_view name)
{
    Window found = 0;
    ForEachEntry(reg.data, [&](size_t, size_t, std::string_view id, std::string_view n, bool hasName) {
	if (hasName && ListedAs(n, name)) {
	    found = ParseId(id);
	    if (found != 0) {
		return false;
	    }
	}
	return true;
    });
    return found;
}

void RegDeleteName(NameRegistry &reg, std::string_view name)
{
    ForEachEntry(reg.data, [&](size_t pos, size_t length, std::string_view, std::string_view n, bool hasName) {
	if (hasName && ListedAs(n, name)) {
	    reg.data.erase(pos, length);
	    reg.modified = true;
	    return false;
	}
	return true;
    });
}

/*
 * Whether an application of that name still lives behind the window: its
 * "ZQ_APPLICATION" property lists the name; without the property, with
 * the legacy flag, an unmapped 1x1 window counts as an old application.
 */
bool ValidateName(ZqDisplay *d, std::string_view name, Window id, bool legacy)
{
    Display *display = d->connection;
    ZqXErrorScope swallow(display);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    int status = XGetWindowProperty(display, id, ZqSelState(d)->atomAppName, 0,
	    kPropertyUnits, False, XA_STRING, &type, &format, &count, &after, &data);
    bool live = false;
    if (status != Success || type != None) {
	if (status == Success && type == XA_STRING && format == 8) {
	    /* Another client's bytes: decoded before the list parser reads them. */
	    std::string text = ZqDecodeText("utf-8", {reinterpret_cast<char *>(data), count});
	    std::string wanted = ZqDecodeText("utf-8", name);
	    Tcl_Size n = 0;
	    const char **words = nullptr;
	    if (Tcl_SplitList(nullptr, text.c_str(), &n, &words) == TCL_OK) {
		for (Tcl_Size i = 0; i < n && !live; i++) {
		    live = wanted == words[i];
		}
		Tcl_Free(words);
	    }
	}
    } else if (legacy) {
	XWindowAttributes atts;
	live = XGetWindowAttributes(display, id, &atts) && atts.width == 1
		&& atts.height == 1 && atts.map_state == IsUnmapped;
    }
    if (data) {
	XFree(data);
    }
    return live;
}

/* Drops the entries of applications that died; calls onLive(name) for the others. */
template <typename F>
void RegKeepLive(NameRegistry &reg, F onLive)
{
    std::string kept;
    ForEachEntry(reg.data, [&](size_t pos, size_t length, std::string_view id, std::string_view name, bool) {
	if (ValidateName(reg.dispPtr, name, ParseId(id), true)) {
	    onLive(name);
	    kept.append(reg.data, pos, length);
	} else {
	    reg.modified = true;
	}
	return true;
    });
    reg.data.swap(kept);
}

/* Rewrites the names registered by the thread on the communication window. */
void UpdateCommNames(ZqDisplay *d)
{
    ZqSelDisplay *sel = ZqSelState(d);
    if (sel->commWindow == nullptr) {
	return;
    }
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (RegisteredInterp *ri = GetSendData()->interps; ri; ri = ri->next) {
	if (ri->name && ri->dispPtr == d) {
	    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(ri->name, -1));
	}
    }
    Tcl_Size length = 0;
    const char *text = Tcl_GetStringFromObj(list, &length);
    XChangeProperty(d->connection, sel->commWindow->window, sel->atomAppName, XA_STRING, 8,
	    PropModeReplace, reinterpret_cast<const unsigned char *>(text),
	    static_cast<int>(length));
    Tcl_DecrRefCount(list);
}

/* --- Receiving ---------------------------------------------------------- */

/*
 * Whether the server is safe to take commands from: access control on and
 * every entry a server-interpreted localuser entry naming the user this
 * process runs as. Entries naming other users or groups let them connect
 * and send scripts in our name, so they make the server insecure.
 */
bool ServerSecure(Display *display)
{
    int count = 0;
    Bool enabled = False;
    XHostAddress *hosts = XListHosts(display, &count, &enabled);
    bool secure = enabled;
    for (int i = 0; i < count && secure; i++) {
	if (hosts[i].family != FamilyServerInterpreted) {
	    secure = false;
	    break;
	}
	auto *si = reinterpret_cast<XServerInterpretedAddress *>(hosts[i].address);
	std::string type(si->type, si->typelength);
	std::string value(si->value, si->valuelength);
	struct passwd *pw = type == "localuser" ? getpwnam(value.c_str()) : nullptr;
	secure = pw != nullptr && pw->pw_uid == geteuid();
    }
    if (hosts) {
	XFree(hosts);
    }
    return secure;
}

/* The fields of one request or reply: letter to value. */
struct Message {
    std::string fields[26];
    bool present[26] = {};
};

/* Reads the "-x value" lines after a header, from pos; moves pos on. */
Message ParseLines(const std::string &data, size_t &pos)
{
    Message m;
    while (pos < data.size() && data[pos] == '-') {
	size_t end = data.find('\0', pos);
	if (end == std::string::npos) {
	    end = data.size();
	}
	std::string_view line(data.data() + pos, end - pos);
	pos = end + 1;
	if (line.size() < 2 || line[1] < 'a' || line[1] > 'z') {
	    continue;
	}
	size_t space = line.find(' ', 2);
	int slot = line[1] - 'a';
	m.present[slot] = true;
	/* Another application's bytes: scripts, results and errors are decoded. */
	m.fields[slot] = space == std::string_view::npos ? ""
							 : ZqDecodeText("utf-8", line.substr(space + 1));
    }
    return m;
}

PendingCommand *FindPending(int serial)
{
    for (PendingCommand *p = GetSendData()->pending; p; p = p->next) {
	if (p->serial == serial && !p->gotResponse) {
	    return p;
	}
    }
    return nullptr;
}

void HandleReply(const Message &m)
{
    if (!m.present['s' - 'a']) {
	return;
    }
    const std::string &serialText = m.fields['s' - 'a'];
    char *end = nullptr;
    long serial = std::strtol(serialText.c_str(), &end, 10);
    if (end == serialText.c_str()) {
	return;
    }
    PendingCommand *p = FindPending(static_cast<int>(serial));
    if (p == nullptr) {
	return;
    }
    p->code = m.present['c' - 'a'] ? std::atoi(m.fields['c' - 'a'].c_str()) : 0;
    p->result = m.fields['r' - 'a'];
    if (p->code == TCL_ERROR) {
	p->hasErrorInfo = m.present['i' - 'a'];
	p->errorInfo = m.fields['i' - 'a'];
	p->hasErrorCode = m.present['e' - 'a'];
	p->errorCode = m.fields['e' - 'a'];
    }
    p->gotResponse = true;
}

RegisteredInterp *FindRegistered(ZqDisplay *d, std::string_view name)
{
    for (RegisteredInterp *ri = GetSendData()->interps; ri; ri = ri->next) {
	if (ri->name && ri->dispPtr == d && name == ri->name) {
	    return ri;
	}
    }
    return nullptr;
}

/* Evaluates a received script; fills the reply's result fields. */
int EvalReceived(ZqDisplay *d, const Message &m, std::string &reply)
{
    RegisteredInterp *ri = FindRegistered(d, m.fields['n' - 'a']);
    if (ri == nullptr) {
	reply += "receiver never heard of interpreter \"" + m.fields['n' - 'a'] + "\"";
	reply.push_back('\0');
	return TCL_ERROR;
    }
    Tcl_Interp *interp = ri->interp;
    ZqScriptGuard guard(interp, nullptr, ri);
    const std::string &script = m.fields['s' - 'a'];
    int code = guard.Eval(script.c_str(), static_cast<Tcl_Size>(script.size()));
    reply += Tcl_GetStringResult(interp);
    reply.push_back('\0');
    if (code == TCL_ERROR) {
	if (Tcl_Obj *info = guard.GetVar("errorInfo")) {
	    reply += std::string("-i ") + Tcl_GetString(info);
	    reply.push_back('\0');
	}
	if (Tcl_Obj *ec = guard.GetVar("errorCode")) {
	    reply += std::string("-e ") + Tcl_GetString(ec);
	    reply.push_back('\0');
	}
    }
    Tcl_ResetResult(interp);
    return code;
}

void HandleCommand(ZqDisplay *d, const Message &m)
{
    if (!m.present['n' - 'a'] || !m.present['s' - 'a']) {
	return;
    }
    Window sender = 0;
    std::string serialText;
    if (m.present['r' - 'a']) {
	const std::string &r = m.fields['r' - 'a'];
	char *end = nullptr;
	sender = std::strtoul(r.c_str(), &end, 16);
	if (end == r.c_str() || *end != ' ') {
	    sender = 0;
	} else {
	    serialText = end + 1;
	}
    }
    std::string reply;
    if (sender) {
	reply.append("\0r\0-s ", 6);
	reply += serialText;
	reply.push_back('\0');
	reply += "-r ";
    }
    int code;
    if (ServerSecure(d->connection)) {
	code = EvalReceived(d, m, reply);
    } else {
	reply += "X server insecure (must use xauth-style authorization); command ignored";
	reply.push_back('\0');
	code = TCL_ERROR;
    }
    if (sender == 0) {
	return;
    }
    if (code != TCL_OK) {
	reply += "-c " + std::to_string(code);
	reply.push_back('\0');
    }
    Display *display = d->connection;
    {
	ZqXErrorScope swallow(display);
	XChangeProperty(display, sender, ZqSelState(d)->atomComm, XA_STRING, 8, PropModeAppend,
		reinterpret_cast<const unsigned char *>(reply.data()),
		static_cast<int>(reply.size()));
    }
    XFlush(display);
}

/*
 * Reads the whole "Comm" property and deletes it in one request: the read
 * deletes only when nothing is left over, so a larger read follows until
 * the server had no more bytes than were read.
 */
bool TakeCommProperty(ZqDisplay *d, std::string &out)
{
    ZqSelDisplay *sel = ZqSelState(d);
    Display *display = d->connection;
    long units = kPropertyUnits;
    for (;;) {
	Atom type = None;
	int format = 0;
	unsigned long count = 0, after = 0;
	unsigned char *data = nullptr;
	if (XGetWindowProperty(display, sel->commWindow->window, sel->atomComm, 0, units, True,
		    AnyPropertyType, &type, &format, &count, &after, &data)
		!= Success) {
	    return false;
	}
	bool whole = after == 0;
	bool text = type == XA_STRING && format == 8;
	if (whole && text) {
	    out.assign(reinterpret_cast<char *>(data), count);
	}
	if (data) {
	    XFree(data);
	}
	if (whole) {
	    return text;
	}
	units = static_cast<long>((count * (format / 8) + after + 3) / 4 + 1);
    }
}

/* PropertyNotify on the communication window: requests and replies. */
void SendEventProc(void *clientData, XEvent *eventPtr)
{
    auto *d = static_cast<ZqDisplay *>(clientData);
    ZqSelDisplay *sel = ZqSelState(d);
    const XPropertyEvent &ev = eventPtr->xproperty;
    if (ev.type != PropertyNotify || ev.atom != sel->atomComm || ev.state != PropertyNewValue
	    || sel->commWindow == nullptr) {
	return;
    }
    std::string data;
    if (!TakeCommProperty(d, data)) {
	return;
    }
    size_t pos = 0;
    while (pos < data.size()) {
	size_t end = data.find('\0', pos);
	if (end == std::string::npos) {
	    end = data.size();
	}
	std::string_view word(data.data() + pos, end - pos);
	pos = end + 1;
	if (word == "c") {
	    HandleCommand(d, ParseLines(data, pos));
	} else if (word == "r") {
	    HandleReply(ParseLines(data, pos));
	}
    }
}

/* --- The communication window -------------------------------------------- */

void EnsureCommWindow(ZqDisplay *d)
{
    ZqSelDisplay *sel = ZqSelState(d);
    if (sel->commWindow) {
	return;
    }
    Zq_Window *win = ZqAllocWindow(d, DefaultScreen(d->connection), nullptr);
    Tcl_Preserve(win);
    win->flags |= ZQ_TOP_LEVEL | ZQ_HAS_WRAPPER | ZQ_WM_MANAGED | ZQ_TOP_HIERARCHY;
    ZqWmNewWindow(win);
    win->atts.override_redirect = True;
    win->dirtyAtts |= CWOverrideRedirect;
    Zq_CreateEventHandler(win, PropertyChangeMask, SendEventProc, d);
    Zq_MakeWindowExist(win);
    sel->commWindow = win;
    sel->atomComm = Zq_InternAtom(win, "Comm");
    sel->atomRegistry = Zq_InternAtom(win, "InterpRegistry");
    sel->atomAppName = Zq_InternAtom(win, "ZQ_APPLICATION");
}

/* --- Registering names ---------------------------------------------------- */

void SendDeleteProc(void *clientData);
int SendCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[]);

RegisteredInterp *FindByInterp(Tcl_Interp *interp)
{
    for (RegisteredInterp *ri = GetSendData()->interps; ri; ri = ri->next) {
	if (ri->interp == interp) {
	    return ri;
	}
    }
    return nullptr;
}

/*
 * Makes the interpreter's registration, with its `send` command, unless it
 * has one. The delete traces of a command of that name run first, while
 * the window is held and before anything is made, so no script can reach
 * the new record. A deleted interpreter takes no command; its name goes
 * with the application's failed start (ZqpForgetAppName). False, with the
 * error, when the window or the interpreter went meanwhile.
 */
bool Register(Tcl_Interp *interp, Zq_Window *win)
{
    if (FindByInterp(interp)) {
	return true;
    }
    bool withCommand = !Tcl_InterpDeleted(interp);
    if (withCommand && !ZqClearCommandName(interp, "send", win)) {
	return false;
    }
    if (FindByInterp(interp)) {
	return true; /* a trace registered it meanwhile */
    }
    auto *ri = static_cast<RegisteredInterp *>(Tcl_Alloc(sizeof(RegisteredInterp)));
    *ri = RegisteredInterp{nullptr, interp, win->dispPtr, GetSendData()->interps, nullptr};
    GetSendData()->interps = ri;
    if (withCommand) {
	ri->command = Tcl_CreateObjCommand2(interp, "send", SendCmd, ri, SendDeleteProc);
    }
    if (ri->command && Tcl_IsSafe(interp)) {
	Tcl_HideCommand(interp, "send", "send");
    }
    return true;
}

/* Whether a candidate name is taken; stale entries are removed. */
bool NameInUse(NameRegistry &reg, const std::string &candidate)
{
    ZqDisplay *d = reg.dispPtr;
    Window id = RegFindName(reg, candidate);
    if (id == 0) {
	return false;
    }
    bool ours = id == ZqSelState(d)->commWindow->window;
    bool inUse = ours ? FindRegistered(d, candidate) != nullptr
		      : ValidateName(d, candidate, id, true);
    if (!inUse) {
	RegDeleteName(reg, candidate);
    }
    return inUse;
}

/* The name cut to kMaxAppNameBytes, never inside a character. */
std::string ShortenedName(const char *name)
{
    std::string_view text(name);
    size_t end = std::min(text.size(), kMaxAppNameBytes);
    while (end < text.size() && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
	end--;
    }
    return std::string(text.substr(0, end));
}

/*
 * Puts the name's entry in front of the registry when the registry, with
 * it, stays within what every application reads; entries of applications
 * that died make room first. Otherwise the name is not entered (other
 * processes cannot reach the application) so that no entry of another
 * application is pushed out of reach or lost.
 */
void RegEnterName(NameRegistry &reg, const std::string &name)
{
    char id[32];
    std::snprintf(id, sizeof(id), "%lx ", ZqSelState(reg.dispPtr)->commWindow->window);
    std::string entry = id + name;
    entry.push_back('\0');
    if (reg.whole && reg.data.size() + entry.size() > kRegistryBytes) {
	RegKeepLive(reg, [](std::string_view) {});
    }
    if (!reg.whole || reg.data.size() + entry.size() > kRegistryBytes) {
	return;
    }
    reg.data.insert(0, entry);
    reg.modified = true;
}

bool DisplayIsOpen(ZqDisplay *d)
{
    for (ZqDisplay *p = ZqGetDisplayList(); p; p = p->next) {
	if (p == d) {
	    return true;
	}
    }
    return false;
}

/* The interpreter lost its `send` command: its name leaves the registry. */
void SendDeleteProc(void *clientData)
{
    auto *ri = static_cast<RegisteredInterp *>(clientData);
    ZqDisplay *d = ri->dispPtr;
    bool live = d && DisplayIsOpen(d) && ZqSelState(d)->commWindow;
    if (live && ri->name) {
	NameRegistry reg = RegOpen(d, true);
	RegDeleteName(reg, ri->name);
	RegClose(reg);
    }
    for (RegisteredInterp **link = &GetSendData()->interps; *link; link = &(*link)->next) {
	if (*link == ri) {
	    *link = ri->next;
	    break;
	}
    }
    Tcl_Free(ri->name);
    ri->name = nullptr;
    ri->interp = nullptr;
    if (live) {
	UpdateCommNames(d);
    }
    Tcl_EventuallyFree(ri, TCL_DYNAMIC);
}

/* --- The send command ------------------------------------------------------ */

int SendErrorProc(void *clientData, XErrorEvent *)
{
    auto *p = static_cast<PendingCommand *>(clientData);
    p->code = TCL_ERROR;
    p->result = "no application named \"" + p->target + "\"";
    p->gotResponse = true;
    return 0;
}

/* Lets through only property changes of the thread's communication windows. */
Zq_RestrictAction SendRestrictProc(void *, XEvent *eventPtr)
{
    if (eventPtr->type != PropertyNotify) {
	return ZQ_DEFER_EVENT;
    }
    for (ZqDisplay *d = ZqGetDisplayList(); d; d = d->next) {
	if (ZqSelState(d)->commWindow && eventPtr->xany.display == d->connection
		&& eventPtr->xproperty.window == ZqSelState(d)->commWindow->window) {
	    return ZQ_PROCESS_EVENT;
	}
    }
    return ZQ_DEFER_EVENT;
}

/* Sends to an interpreter of this thread directly. */
int SendLocal(Tcl_Interp *interp, RegisteredInterp *target, const std::string &script)
{
    Tcl_Interp *other = target->interp;
    ZqScriptGuard guard(other, nullptr, target);
    int code = guard.Eval(script.c_str(), static_cast<Tcl_Size>(script.size()));
    if (other != interp) {
	if (code == TCL_ERROR) {
	    Tcl_ResetResult(interp);
	    Tcl_Obj *info = guard.GetVar("errorInfo");
	    Tcl_AddErrorInfo(interp, info ? Tcl_GetString(info) : "");
	    Tcl_Obj *ec = guard.GetVar("errorCode");
	    Tcl_SetObjErrorCode(interp, ec ? Tcl_DuplicateObj(ec) : Tcl_NewStringObj("NONE", -1));
	}
	Tcl_SetObjResult(interp, Tcl_GetObjResult(other));
	Tcl_ResetResult(other);
    }
    return code;
}

void AddSeconds(Tcl_Time &t, long seconds)
{
    t.sec += seconds;
}

/* Waits for the reply of a pending command; checks the target every 2 s. */
void WaitForReply(PendingCommand &p)
{
    void *previousArg = nullptr;
    Zq_RestrictProc *previous = Zq_RestrictEvents(SendRestrictProc, nullptr, &previousArg);
    Tcl_Time deadline;
    Tcl_GetTime(&deadline);
    AddSeconds(deadline, kWaitSeconds);
    while (!p.gotResponse) {
	if (ZqUnixDoOneXEvent(&deadline)) {
	    continue;
	}
	if (ValidateName(p.dispPtr, p.target, p.commWindow, false)) {
	    AddSeconds(deadline, kWaitSeconds);
	    continue;
	}
	p.code = TCL_ERROR;
	p.result = ValidateName(p.dispPtr, p.target, p.commWindow, true)
		? "target application died or uses a Zq version before 4.0"
		: "target application died";
	p.gotResponse = true;
    }
    Zq_RestrictEvents(previous, previousArg, nullptr);
}

int FinishSend(Tcl_Interp *interp, PendingCommand &p)
{
    SendThreadData *tsd = GetSendData();
    if (tsd->pending != &p) {
	Tcl_Panic("Zq_SendCmd: corrupted send stack");
    }
    tsd->pending = p.next;
    if (p.hasErrorInfo) {
	Tcl_ResetResult(interp);
	Tcl_AddErrorInfo(interp, p.errorInfo.c_str());
    }
    if (p.hasErrorCode) {
	Tcl_SetObjErrorCode(interp, Tcl_NewStringObj(p.errorCode.c_str(), -1));
    }
    Tcl_SetObjResult(interp, Tcl_NewStringObj(p.result.c_str(), -1));
    return p.code;
}

/* Sends the script to an application of another thread or process. */
int SendRemote(Tcl_Interp *interp, ZqDisplay *d, const std::string &name,
	const std::string &script, bool async)
{
    ZqSelDisplay *sel = ZqSelState(d);
    NameRegistry reg = RegOpen(d, false);
    Window target = RegFindName(reg, name);
    RegClose(reg);
    if (target == 0) {
	ZqSetError(interp, {"ZQ", "LOOKUP", "APPLICATION", name.c_str()},
		"no application named \"%s\"", name.c_str());
	return TCL_ERROR;
    }
    int serial = ++requestSerial;
    std::string request("\0c\0-n ", 6);
    request += name;
    request.push_back('\0');
    if (!async) {
	char line[64];
	std::snprintf(line, sizeof(line), "-r %lx %d", sel->commWindow->window, serial);
	request += line;
	request.push_back('\0');
    }
    request += "-s " + script;
    request.push_back('\0');

    PendingCommand p{};
    p.serial = serial;
    p.dispPtr = d;
    p.target = name;
    p.commWindow = target;
    p.interp = interp;
    SendThreadData *tsd = GetSendData();
    if (!async) {
	p.next = tsd->pending;
	tsd->pending = &p;
    }
    /* Without a procedure the handler swallows the error of a dead target. */
    {
	ZqXErrorScope watch(Zq_CreateErrorHandler(d->connection, -1, -1, -1,
		async ? nullptr : SendErrorProc, async ? nullptr : &p));
	XChangeProperty(d->connection, target, ZqSelState(d)->atomComm, XA_STRING, 8, PropModeAppend,
		reinterpret_cast<const unsigned char *>(request.data()),
		static_cast<int>(request.size()));
	if (!async) {
	    /* A closed handler no longer calls its procedure: hear the error first. */
	    XSync(d->connection, False);
	}
    }
    if (async) {
	XFlush(d->connection);
	Tcl_ResetResult(interp);
	return TCL_OK;
    }
    WaitForReply(p);
    return FinishSend(interp, p);
}

int SendCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    enum Option {
	kAsync,
	kDisplayof,
	kEnd
    };
    struct Row {
	const char *name;
	Option option;
    };
    static const Row options[] = {
	    {"-async", kAsync}, {"-displayof", kDisplayof}, {"--", kEnd}, {nullptr, kEnd}};
    Zq_Window *win = Zq_MainWindow(interp);
    bool async = false;
    Tcl_Size i = 1;
    while (i + 1 < objc && Tcl_GetString(objv[i])[0] == '-') {
	int row = 0;
	if (Tcl_GetIndexFromObjStruct(interp, objv[i], options, sizeof(Row), "option", 0, &row)
		!= TCL_OK) {
	    return TCL_ERROR;
	}
	i++;
	Option index = options[row].option;
	if (index == kEnd) {
	    break;
	}
	if (index == kAsync) {
	    async = true;
	    continue;
	}
	win = win ? Zq_NameToWindow(interp, Tcl_GetString(objv[i]), win) : nullptr;
	if (win == nullptr) {
	    return TCL_ERROR;
	}
	i++;
    }
    if (objc - i < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "?-option value ...? interpName arg ?arg ...?");
	return TCL_ERROR;
    }
    if (win == nullptr) {
	return TCL_ERROR;
    }
    std::string name = Tcl_GetString(objv[i]);
    std::string script = Tcl_GetString(objv[i + 1]);
    for (Tcl_Size k = i + 2; k < objc; k++) {
	script += ' ';
	script += Tcl_GetString(objv[k]);
    }
    ZqDisplay *d = win->dispPtr;
    EnsureCommWindow(d);
    if (RegisteredInterp *local = FindRegistered(d, name)) {
	return SendLocal(interp, local, script);
    }
    return SendRemote(interp, d, name, script, async);
}

/* --- The diagnostic command -------------------------------------------------- */

Window TestWindowId(ZqDisplay *d, const char *word)
{
    if (std::strcmp(word, "root") == 0) {
	return RegistryRoot(d);
    }
    if (std::strcmp(word, "comm") == 0) {
	return ZqSelState(d)->commWindow->window;
    }
    return std::strtoul(word, nullptr, 0);
}

int TestProp(Tcl_Interp *interp, ZqDisplay *d, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Window id = TestWindowId(d, Tcl_GetString(objv[2]));
    Atom prop = XInternAtom(d->connection, Tcl_GetString(objv[3]), False);
    if (objc == 5) {
	std::string value = Tcl_GetString(objv[4]);
	if (value.empty()) {
	    XDeleteProperty(d->connection, id, prop);
	} else {
	    for (char &c : value) {
		c = c == '\n' ? '\0' : c;
	    }
	    XChangeProperty(d->connection, id, prop, XA_STRING, 8, PropModeReplace,
		    reinterpret_cast<const unsigned char *>(value.data()),
		    static_cast<int>(value.size()));
	}
	XSync(d->connection, False);
	return TCL_OK;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(d->connection, id, prop, 0, kPropertyUnits, False, XA_STRING,
		&type, &format, &count, &after, &data)
		    == Success
	    && type == XA_STRING) {
	std::string text(reinterpret_cast<char *>(data), count);
	for (char &c : text) {
	    c = c == '\0' ? '\n' : c;
	}
	text = ZqDecodeText("utf-8", text);
	Tcl_SetObjResult(interp, Tcl_NewStringObj(text.data(), static_cast<Tcl_Size>(text.size())));
    }
    if (data) {
	XFree(data);
    }
    return TCL_OK;
}

/* testsend bogus: a registry property of the wrong type. */
int TestBogusCmd(ZqDisplay *d, Tcl_Interp *, Tcl_Size, Tcl_Obj *const[])
{
    long items[6] = {};
    const char *text = "This is bogus information";
    for (int k = 0; k < 6; k++) {
	std::memcpy(&items[k], text + 4 * k, 4);
    }
    XChangeProperty(d->connection, RegistryRoot(d), ZqSelState(d)->atomRegistry, XA_INTEGER, 32,
	    PropModeReplace, reinterpret_cast<const unsigned char *>(items), 6);
    XSync(d->connection, False);
    return TCL_OK;
}

/* testsend serial: the serial the next request will carry. */
int TestSerialCmd(ZqDisplay *, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    Tcl_SetObjResult(interp, Tcl_NewIntObj(requestSerial.load() + 1));
    return TCL_OK;
}

/* testsend prop window name ?value?: reads or writes a raw STRING property. */
int TestPropCmd(ZqDisplay *d, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 4 && objc != 5) {
	Tcl_WrongNumArgs(interp, 1, objv, "prop window name ?value ?");
	return TCL_ERROR;
    }
    return TestProp(interp, d, objc, objv);
}

} // namespace

extern "C" {

/*
 * Registers the window's application under the name, or under the name
 * with " #2", " #3"... when it is taken; creates the interpreter's `send`
 * command on first use. Returns the name registered (owned here), or the
 * name asked for, unregistered, when the window or the interpreter went
 * while a command called `send` was deleted.
 */
const char *Zq_SetAppName(Zq_Window *win, const char *name)
{
    Tcl_Interp *interp = win->mainPtr->interp;
    std::string base = ShortenedName(name);
    if (!Register(interp, win)) {
	return Zq_GetUid(base.c_str());
    }
    ZqDisplay *d = win->dispPtr;
    EnsureCommWindow(d);
    NameRegistry reg = RegOpen(d, true);
    RegisteredInterp *ri = FindByInterp(interp);
    if (ri->name) {
	RegDeleteName(reg, ri->name);
	Tcl_Free(ri->name);
	ri->name = nullptr;
    }
    ri->dispPtr = d;
    std::string candidate = base;
    for (int n = 2; NameInUse(reg, candidate); n++) {
	candidate = base + " #" + std::to_string(n);
    }
    RegEnterName(reg, candidate);
    RegClose(reg);
    ri->name = static_cast<char *>(Tcl_Alloc(candidate.size() + 1));
    std::memcpy(ri->name, candidate.c_str(), candidate.size() + 1);
    UpdateCommNames(d);
    return ri->name;
}

void ZqpForgetAppName(Tcl_Interp *interp)
{
    RegisteredInterp *ri = FindByInterp(interp);
    if (ri == nullptr) {
	return;
    }
    if (ri->command) {
	Tcl_DeleteCommandFromToken(interp, ri->command);
    } else {
	SendDeleteProc(ri);
    }
}

int ZqGetInterpNames(Tcl_Interp *interp, Zq_Window *win)
{
    NameRegistry reg = RegOpen(win->dispPtr, true);
    Tcl_Obj *result = Tcl_NewListObj(0, nullptr);
    RegKeepLive(reg, [&](std::string_view name) {
	std::string text = ZqDecodeText("utf-8", name);
	Tcl_ListObjAppendElement(nullptr, result,
		Tcl_NewStringObj(text.data(), static_cast<Tcl_Size>(text.size())));
    });
    RegClose(reg);
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

void ZqSendCleanup(ZqDisplay *d)
{
    ZqSelDisplay *sel = ZqSelState(d);
    Zq_Window *win = sel->commWindow;
    if (win == nullptr) {
	return;
    }
    Zq_DeleteEventHandler(win, PropertyChangeMask, SendEventProc, d);
    Zq_DestroyWindow(win);
    Tcl_Release(win);
    sel->commWindow = nullptr;
}

/* Diagnostics: bogus registry data, raw STRING properties, the next serial. */
int ZqpTestsendCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    static const ZqSubcommandRow<ZqDisplay> rows[] = {
	    {"bogus", TestBogusCmd},
	    {"prop", TestPropCmd},
	    {"serial", TestSerialCmd},
	    {nullptr, nullptr},
    };
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "option ?arg ...?");
	return TCL_ERROR;
    }
    int index = 0;
    if (Tcl_GetIndexFromObjStruct(interp, objv[1], rows, sizeof(rows[0]), "option", 0, &index)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    Zq_Window *win = Zq_MainWindow(interp);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    EnsureCommWindow(win->dispPtr);
    return rows[index].proc(win->dispPtr, interp, objc, objv);
}

} // extern "C"
