#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

// Ends the test process with a failure when the scope it guards has not finished within the limit,
// so that code which hangs fails its test instead of holding up the whole run. (A thread stuck in an
// endless loop cannot be stopped, so the process ends at once, and the test runner reports the
// failure with the text printed here.)
class TimeLimit
{
public:
    TimeLimit(std::string whatRuns, std::chrono::seconds limit)
        : what(std::move(whatRuns)), watchdog([this, limit] { watch(limit); })
    {
    }

    ~TimeLimit()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            finished = true;
        }
        wakeUp.notify_one();
        watchdog.join();
    }

    TimeLimit(const TimeLimit&) = delete;
    TimeLimit& operator=(const TimeLimit&) = delete;

private:
    void watch(std::chrono::seconds limit)
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (wakeUp.wait_for(lock, limit, [this] { return finished; }))
            return;
        std::printf("\nFAILED: %s did not finish within %lld s\n", what.c_str(), static_cast<long long>(limit.count()));
        std::fflush(stdout);
        std::_Exit(EXIT_FAILURE);
    }

    const std::string what;
    std::mutex mutex;
    std::condition_variable wakeUp;
    bool finished = false;
    std::thread watchdog;
};
