/* Unit tests of the idle queue (core/idle_queue.cc) and of erasing from the open table it indexes with. */

#include <gtest/gtest.h>

#include "idle_queue.h"
#include "open_table.h"

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace {

std::vector<int> ran;
int clientValues[64];

void *Client(int n)
{
    return &clientValues[n];
}

int Number(void *clientData)
{
    return static_cast<int>(static_cast<int *>(clientData) - clientValues);
}

void Note(void *clientData)
{
    ran.push_back(Number(clientData));
}

/* Runs one of Tcl's idle passes; false when no idle handler was queued. */
bool IdlePass()
{
    return Tcl_DoOneEvent(TCL_IDLE_EVENTS | TCL_DONT_WAIT) != 0;
}

TEST(IdleQueue, RunsInQueueOrderOnceAndSkipsCancelledCalls)
{
    ran.clear();
    for (int n : {1, 2, 3, 1, 4, 2}) {
	ZqQueueIdleCall(Note, Client(n));
    }
    ZqCancelIdleCall(Note, Client(3));
    ZqCancelIdleCall(Note, Client(9));
    EXPECT_TRUE(IdlePass());
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 4}));
    /* Cancelling every waiting call gives back Tcl's idle handler. */
    ZqQueueIdleCall(Note, Client(5));
    ZqCancelIdleCall(Note, Client(5));
    EXPECT_FALSE(IdlePass());
}

/* Call 10 queues itself again and 11; 12 cancels 13; 14 runs a nested pass after queuing 15. */
void Acting(void *clientData)
{
    int n = Number(clientData);
    ran.push_back(n);
    if (n == 10 && std::count(ran.begin(), ran.end(), 10) == 1) {
	ZqQueueIdleCall(Acting, Client(10));
	ZqQueueIdleCall(Acting, Client(11));
    } else if (n == 12) {
	ZqCancelIdleCall(Acting, Client(13));
    } else if (n == 14) {
	ZqQueueIdleCall(Acting, Client(15));
	IdlePass();
    }
}

TEST(IdleQueue, CallsQueuedInAPassWaitForTheNext)
{
    ran.clear();
    ZqQueueIdleCall(Acting, Client(10));
    EXPECT_TRUE(IdlePass());
    EXPECT_EQ(ran, (std::vector<int>{10}));
    EXPECT_TRUE(IdlePass());
    EXPECT_EQ(ran, (std::vector<int>{10, 10, 11}));
}

TEST(IdleQueue, ANestedPassTakesUpTheRestOfThePass)
{
    ran.clear();
    for (int n : {12, 13, 14, 16}) {
	ZqQueueIdleCall(Acting, Client(n));
    }
    EXPECT_TRUE(IdlePass());
    /* The nested pass ran 16, then 15: nothing is left. */
    EXPECT_EQ(ran, (std::vector<int>{12, 14, 16, 15}));
    EXPECT_FALSE(IdlePass());
}

/* The queue against a model list, under random queuing, cancelling and passes. */
TEST(IdleQueue, AgreesWithAModelList)
{
    std::mt19937 random(7);
    std::vector<int> model;
    ran.clear();
    for (int step = 0; step < 20000; step++) {
	int n = static_cast<int>(random() % 64);
	switch (random() % 8) {
	case 0:
	    IdlePass();
	    ASSERT_EQ(ran, model) << "step " << step;
	    ran.clear();
	    model.clear();
	    break;
	case 1:
	case 2:
	    ZqCancelIdleCall(Note, Client(n));
	    model.erase(std::remove(model.begin(), model.end(), n), model.end());
	    break;
	default:
	    ZqQueueIdleCall(Note, Client(n));
	    if (std::find(model.begin(), model.end(), n) == model.end()) {
		model.push_back(n);
	    }
	    break;
	}
    }
    IdlePass();
    EXPECT_EQ(ran, model);
}

struct IntSlot {
    int key; /* 0: free */
};

/* Every key hashes to one of four homes at the array's end and start, so probe runs are long and wrap round. */
struct IntOps {
    static bool Empty(const IntSlot &s) { return s.key == 0; }
    static size_t Hash(int key) { return static_cast<size_t>(62 + key % 4); }
    static size_t Hash(const IntSlot &s) { return Hash(s.key); }
    static bool Holds(const IntSlot &s, int key) { return s.key == key; }
};

TEST(OpenTable, EraseKeepsEveryOtherKeyFindable)
{
    ZqOpenTable<IntSlot, IntOps> table;
    std::set<int> model;
    std::mt19937 random(3);
    for (int step = 0; step < 5000; step++) {
	int key = 1 + static_cast<int>(random() % 40);
	if (random() % 2) {
	    table.FindOrAdd(key).key = key;
	    model.insert(key);
	} else if (IntSlot *slot = table.Find(key)) {
	    table.Erase(*slot);
	    model.erase(key);
	}
	for (int k = 1; k <= 40; k++) {
	    IntSlot *slot = table.Find(k);
	    ASSERT_EQ(slot != nullptr, model.count(k) == 1) << "key " << k << " step " << step;
	}
    }
}

} // namespace
