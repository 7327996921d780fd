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

class ZqStartupTask {
public:
    /*
     * Runs work on a thread of its own, or here when no thread can be
     * started. Called once, and what work writes is seen by every Wait.
     */
    template <typename Work>
    void Start(Work work)
    {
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
