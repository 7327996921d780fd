/*
 * idle_queue.cc --
 *
 *	A per-thread list of idle calls with an index by (procedure, client
 *	data), run from one Tcl idle handler; and the per-thread set of the
 *	geometry calls queued with Tcl's own idle list.
 */

#include "idle_queue.h"

#include "open_table.h"

#include <cstdint>
#include <deque>
#include <unordered_set>

namespace {

struct Key {
    Tcl_IdleProc *proc;
    void *clientData;
    bool operator==(const Key &) const = default;
};

/* Mixed into the low bits an open table uses: client data are aligned addresses. */
size_t HashKey(const Key &k)
{
    uint64_t h = reinterpret_cast<uintptr_t>(k.clientData) * 0x9E3779B97F4A7C15ULL;
    h ^= reinterpret_cast<uintptr_t>(k.proc) * 0xC2B2AE3D27D4EB4FULL;
    return static_cast<size_t>(h ^ (h >> 29));
}

struct KeyHash {
    size_t operator()(const Key &k) const { return HashKey(k); }
};

/* A queued call; a cancelled one keeps its place with a null procedure. */
struct Call {
    Tcl_IdleProc *proc;
    void *clientData;
};

/* The index entry of a queued call: its key and its ticket. Free while proc is null. */
struct Entry {
    Tcl_IdleProc *proc;
    void *clientData;
    uint64_t ticket;
};

struct EntryOps {
    static bool Empty(const Entry &e) { return e.proc == nullptr; }
    static size_t Hash(const Key &k) { return HashKey(k); }
    static size_t Hash(const Entry &e) { return HashKey(Key{e.proc, e.clientData}); }
    static bool Holds(const Entry &e, const Key &k)
    {
	return e.proc == k.proc && e.clientData == k.clientData;
    }
};

/*
 * The calls in queue order, numbered by tickets that only grow: the call
 * at the front has ticket "head". Those below "passEnd" belong to the pass
 * under way (a pass nested in one of its calls through "update" takes up
 * the rest of them); the others wait for the next pass. Nothing is
 * allocated per call but the deque's blocks.
 */
struct Queue {
    std::deque<Call> calls;
    uint64_t head = 0;
    uint64_t passEnd = 0;
    size_t waiting = 0; /* calls at or after passEnd not cancelled */
    ZqOpenTable<Entry, EntryOps, 50> index;
    bool scheduled = false;
};

/* The geometry calls queued and neither run nor cancelled yet. */
std::unordered_set<Key, KeyHash> &GeometryCalls()
{
    thread_local std::unordered_set<Key, KeyHash> calls;
    return calls;
}

Queue &ThreadQueue()
{
    thread_local Queue queue;
    return queue;
}

void RunQueue(void *)
{
    Queue &q = ThreadQueue();
    q.scheduled = false;
    q.passEnd = q.head + q.calls.size();
    q.waiting = 0;
    while (q.head < q.passEnd) {
	Call call = q.calls.front();
	q.calls.pop_front();
	q.head++;
	if (call.proc == nullptr) {
	    continue;
	}
	q.index.Erase(*q.index.Find(Key{call.proc, call.clientData}));
	call.proc(call.clientData);
    }
}

/* Drops cancelled calls from the back that no pass has taken: their tickets come again. */
void TrimCancelled(Queue &q)
{
    while (!q.calls.empty() && q.calls.back().proc == nullptr
	    && q.head + q.calls.size() > q.passEnd) {
	q.calls.pop_back();
    }
}

} // namespace

void ZqQueueIdleCall(Tcl_IdleProc *proc, void *clientData)
{
    Queue &q = ThreadQueue();
    Entry &entry = q.index.FindOrAdd(Key{proc, clientData});
    if (entry.proc != nullptr) {
	return;
    }
    entry = Entry{proc, clientData, q.head + q.calls.size()};
    q.calls.push_back(Call{proc, clientData});
    q.waiting++;
    if (!q.scheduled) {
	q.scheduled = true;
	Tcl_DoWhenIdle(RunQueue, nullptr);
    }
}

void ZqCancelIdleCall(Tcl_IdleProc *proc, void *clientData)
{
    Queue &q = ThreadQueue();
    Entry *entry = q.index.Find(Key{proc, clientData});
    if (entry == nullptr) {
	return;
    }
    uint64_t ticket = entry->ticket;
    q.calls[ticket - q.head].proc = nullptr;
    q.index.Erase(*entry);
    if (ticket >= q.passEnd) {
	q.waiting--;
    }
    TrimCancelled(q);
    /* Nothing left to run: give back Tcl's idle handler too (Tcl frees none at exit). */
    if (q.scheduled && q.waiting == 0) {
	q.scheduled = false;
	Tcl_CancelIdleCall(RunQueue, nullptr);
    }
}

void ZqGeometryWhenIdle(Tcl_IdleProc *proc, void *clientData)
{
    Tcl_DoWhenIdle(proc, clientData);
    GeometryCalls().insert(Key{proc, clientData});
}

void ZqCancelGeometryIdle(Tcl_IdleProc *proc, void *clientData)
{
    Tcl_CancelIdleCall(proc, clientData);
    ZqGeometryWorkDone(proc, clientData);
}

void ZqGeometryWorkDone(Tcl_IdleProc *proc, void *clientData)
{
    GeometryCalls().erase(Key{proc, clientData});
}

bool ZqGeometryWorkPending()
{
    return !GeometryCalls().empty();
}
