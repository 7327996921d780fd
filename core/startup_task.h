/*
 * startup_task.h --
 *
 *	Work that needs nothing of the application, started on a thread of its
 *	own while the process starts up, and waited for by whoever needs its
 *	result first.
 */

#ifndef ZQ_CORE_STARTUP_TASK_H
#define ZQ_CORE_STARTUP_TASK_H

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

/*
 * Opens /dev/null on each of the standard descriptors 0, 1 and 2 that is
 * closed. A process started with one closed would otherwise hand that
 * number to the first descriptor anything opens: a thread's socket while
 * Tcl checks the standard channels (which then looks open), and later a
 * file the script opens, whose channel then clashes with the standard one.
 * Calls no Tcl function.
 */
void ZqOpenClosedStandardDescriptors();

class ZqStartupTask {
public:
    /*
     * Runs work on a thread of its own, or here when no thread can be
     * started. Called once, and what work writes is seen by every Wait.
     * The standard descriptors are made open first, before the thread can
     * take one of their numbers.
     */
    template <typename Work>
    void Start(Work work)
    {
	ZqOpenClosedStandardDescriptors();
	try {
	    std::thread([this, work] {
		work();
		Finish();
	    }).detach();
	} catch (const std::system_error &) {
	    RunHere(work);
	}
    }
    /* Runs work here, in place of Start. */
    template <typename Work>
    void RunHere(Work work)
    {
	work();
	Finish();
    }
    /* Waits until the work has run. */
    void Wait()
    {
	std::unique_lock<std::mutex> lock(mutex_);
	done_.wait(lock, [this] { return finished_; });
    }

private:
    void Finish()
    {
	{
	    std::lock_guard<std::mutex> lock(mutex_);
	    finished_ = true;
	}
	done_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
};

#endif
