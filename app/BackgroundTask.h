#pragma once

#include <QEventLoop>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

// Runs one piece of work (an export, an import, a batch of files, a query)
// on the task's worker thread, away from the window. One thread serves
// every piece of work of the task's owner: memory a piece of work allocated
// and the window later let go is then reused by the next piece, as the C
// library keeps freed memory with the thread that allocated it. The work never calls into the
// window: it reports progress and hands its result over as values, which
// reach the GUI thread as queued calls (kit::PostToGuiThread) in the order
// they were made, the result last. The thread's start and join and the
// queue's hand-overs are all visible to the thread sanitizer.
//
// The owner waits for the task before it starts the next one and before it
// goes, so no worker outlives what it uses. Waiting keeps the GUI thread's
// events going, user input held back, so the windows take no new command.
// Use on the GUI thread only.
class BackgroundTask {
public:
    // Called by the work, on its thread, with a whole percentage.
    using Progress = std::function<void(int percent)>;

    BackgroundTask() = default;
    // Waits for a running task.
    ~BackgroundTask();
    BackgroundTask(const BackgroundTask&) = delete;
    BackgroundTask& operator=(const BackgroundTask&) = delete;

    // Runs `work` on the worker thread, after waiting for the previous task.
    // `onProgress` and then `onResult` run on the GUI thread.
    template <typename Result>
    void Start(std::function<Result(const Progress&)> work, std::function<void(int percent)> onProgress,
               std::function<void(const Result&)> onResult)
    {
        StartThread(
            [work = std::move(work), onResult = std::move(onResult)](const Progress& progress) {
                Result result = work(progress);
                return std::function<void()>([onResult, result = std::move(result)] { onResult(result); });
            },
            std::move(onProgress));
    }

    // Runs `work` on the worker thread and returns its result once it has
    // been handed over; meanwhile the windows are painted and take no input.
    template <typename Result>
    Result RunAndWait(std::function<Result()> work)
    {
        Result result{};
        Start<Result>([work = std::move(work)](const Progress&) { return work(); }, {},
                      [&result](const Result& value) { result = value; });
        Wait();
        return result;
    }

    // True from Start until the result has been handed over.
    bool IsRunning() const { return m_bRunning; }
    // Returns once the result has been handed over; the work and what it
    // captured are gone by then.
    void Wait();

private:
    // `work` returns what hands its result over on the GUI thread.
    void StartThread(std::function<std::function<void()>(const Progress&)> work,
                     std::function<void(int percent)> onProgress);
    void Deliver(const std::function<void()>& handOver);
    void RunWorker();

    // Started with the first piece of work, ended by the owner's going.
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // The next piece of work for the worker (the progress report bound in);
    // it returns its hand-over.
    std::function<std::function<void()>()> m_next;
    bool m_bStopping = false;
    bool m_bRunning = false;
    // The innermost Wait's loop, ended when the result has been handed over.
    QEventLoop* m_pWaitLoop = nullptr;
};
