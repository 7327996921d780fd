/*
 * idle_queue.cc --
 *
 *	A per-thread list of idle calls with an index by (procedure, client
 *	data), run from one Tcl idle handler; and the per-thread set of the
 *	geometry calls queued with Tcl's own idle list.
 */

#include "idle_queue.h"

#include <functional>
#include <list>
#include <unordered_map>
#include <unordered_set>

namespace {

struct Call {
    Tcl_IdleProc *proc;
    void *clientData;
    std::list<Call> *owner; /* the list the call is in now */
};

struct Key {
    Tcl_IdleProc *proc;
    void *clientData;
    bool operator==(const Key &) const = default;
};

struct KeyHash {
    size_t operator()(const Key &k) const
    {
	size_t h = std::hash<void *>()(reinterpret_cast<void *>(k.proc));
	return h ^ (std::hash<void *>()(k.clientData) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    }
};

struct Queue {
    std::list<Call> pending;
    std::list<Call> running; /* the calls of the pass under way */
    std::unordered_map<Key, std::list<Call>::iterator, KeyHash> index;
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
    q.running.splice(q.running.end(), q.pending);
    for (Call &c : q.running) {
	c.owner = &q.running;
    }
    while (!q.running.empty()) {
	Call call = q.running.front();
	q.index.erase(Key{call.proc, call.clientData});
	q.running.pop_front();
	call.proc(call.clientData);
    }
}

} // namespace

void ZqQueueIdleCall(Tcl_IdleProc *proc, void *clientData)
{
    Queue &q = ThreadQueue();
    Key key{proc, clientData};
    if (q.index.count(key) != 0) {
	return;
    }
    q.pending.push_back(Call{proc, clientData, &q.pending});
    q.index.emplace(key, std::prev(q.pending.end()));
    if (!q.scheduled) {
	q.scheduled = true;
	Tcl_DoWhenIdle(RunQueue, nullptr);
    }
}

void ZqCancelIdleCall(Tcl_IdleProc *proc, void *clientData)
{
    Queue &q = ThreadQueue();
    auto found = q.index.find(Key{proc, clientData});
    if (found == q.index.end()) {
	return;
    }
    std::list<Call>::iterator it = found->second;
    it->owner->erase(it);
    q.index.erase(found);
    /* Nothing left to run: give back Tcl's idle handler too (Tcl frees none at exit). */
    if (q.scheduled && q.pending.empty()) {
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
