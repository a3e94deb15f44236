#pragma once

#include <QEventLoop>

#include <functional>
#include <thread>
#include <utility>

// Runs one piece of work (an export, an import, a batch of files) on a
// thread of its own, away from the window. The work never calls into the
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

    // Runs `work` on a new thread, after waiting for the previous task.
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

    // Runs `work` on a new thread and returns its result once it has been
    // handed over; meanwhile the windows are painted and take no input.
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
    // Returns once the result has been handed over and the thread has ended.
    void Wait();

private:
    // `work` returns what hands its result over on the GUI thread.
    void StartThread(std::function<std::function<void()>(const Progress&)> work,
                     std::function<void(int percent)> onProgress);
    void Deliver(const std::function<void()>& handOver);

    std::thread m_thread;
    bool m_bRunning = false;
    // The innermost Wait's loop, ended when the result has been handed over.
    QEventLoop* m_pWaitLoop = nullptr;
};
