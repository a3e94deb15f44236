#pragma once

#include "desk/DeskScreen.h"

#include <QFuture>
#include <QThreadPool>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

// Runs a desk's background work (a registration, a query, an export or
// import, a batch of files) on a pool thread, one piece at a time, away
// from the GUI thread. The work never calls into a window: it reports
// progress and hands its result over as values, which reach the GUI thread
// in the order they were made, the result last.
//
// What crosses between the threads (the work itself, progress, the result)
// goes through a standard mutex, and only an empty wake-up through Qt's
// queue; each piece of work gets a pool of its own, so its thread starts
// after the work was handed over. Qt is built without the thread
// sanitizer, whose view of Qt's own locks is blind: it sees every one of
// these hand-overs.
//
// Waiting keeps the GUI thread's events going with user input held back,
// so the windows paint and take no new command. The owner waits for the
// work before the next starts and before it goes, so no work outlives what
// it uses. Use on the GUI thread only.
class DeskWorker {
public:
    // What the work is given: where to report progress, and whether the
    // clerk asked it to stop.
    class Task {
    public:
        // A whole percentage, 0 to 100; any thread.
        void Report(int percent) const;
        // The step now under way (the file being read), for a progress
        // that shows it; any thread.
        void Describe(qsizetype index, qsizetype total, const QString& name) const;
        bool StopRequested() const { return m_stop->load(); }
        // For services that watch a flag of their own.
        const std::atomic<bool>* StopFlag() const { return m_stop.get(); }

    private:
        friend class DeskWorker;
        Task(DeskWorker* worker, std::shared_ptr<std::atomic<bool>> stop) : m_worker(worker), m_stop(std::move(stop)) {}
        DeskWorker* m_worker;
        std::shared_ptr<std::atomic<bool>> m_stop;
    };

    // A step that takes longer than this is told to the clerk (onSlow).
    static constexpr int kSlowStepMs = 400;

    DeskWorker();
    // Waits for running work.
    ~DeskWorker();
    DeskWorker(const DeskWorker&) = delete;
    DeskWorker& operator=(const DeskWorker&) = delete;

    // Starts `work` after waiting for the previous one. `onProgress` and
    // then `onResult` run on the GUI thread.
    template <typename Result>
    void Start(std::function<Result(const Task&)> work, std::function<void(int percent)> onProgress,
               std::function<void(Result)> onResult)
    {
        StartWork(
            [work = std::move(work), onResult = std::move(onResult)](const Task& task) {
                auto result = std::make_shared<Result>(work(task));
                return std::function<void()>([onResult, result] {
                    if (onResult)
                        onResult(std::move(*result));
                });
            },
            std::move(onProgress));
    }

    // Runs `work` and returns its result once it has been handed over;
    // meanwhile the windows are painted and take no input. `onSlow` runs on
    // the GUI thread when the work takes longer than kSlowStepMs.
    template <typename Result>
    Result Run(std::function<Result(const Task&)> work, std::function<void()> onSlow = {},
               std::function<void(int percent)> onProgress = {})
    {
        std::optional<Result> result;
        Start<Result>(std::move(work), std::move(onProgress), [&result](Result value) { result = std::move(value); });
        Wait(std::move(onSlow));
        return std::move(*result);
    }

    // Runs `work` behind a progress the screen shows until the result
    // comes. The last percentage closes it (Finish fills the bar); so does the result of work that
    // ended early. The clerk may close it sooner: the work still uses the
    // one connection, so its result is waited for all the same.
    template <typename Result>
    Result RunBehind(DeskScreen& screen, const DeskScreen::ProgressRequest& request,
                     std::function<Result(const Task&)> work)
    {
        const std::unique_ptr<DeskScreen::Progress> progress = screen.OpenProgress(request);
        std::optional<Result> result;
        Start<Result>(
            std::move(work),
            [&progress](int percent) {
                if (percent < 100)
                    progress->Move(percent);
                else
                    progress->Finish();
            },
            [&progress, &result](Result value) {
                progress->Finish();
                result = std::move(value);
            });
        m_onDescribe = [&progress](qsizetype index, qsizetype total, const QString& name) {
            progress->Describe(index, total, name);
        };
        progress->Hold();
        Wait();
        m_onDescribe = {};
        return std::move(*result);
    }

    // Asks running work to stop; it sees StopRequested from now on.
    void RequestStop();
    // True from Start until the result has been handed over.
    bool IsRunning() const { return m_running; }
    // Returns once the result has been handed over and the work has ended.
    void Wait(std::function<void()> onSlow = {});

private:
    using HandOver = std::function<void()>;
    class Inbox;
    void StartWork(std::function<HandOver(const Task&)> work, std::function<void(int percent)> onProgress);
    // Any thread: queues `call` for the GUI thread.
    void Post(HandOver call);
    void RunNextPosted();

    // Lives on the GUI thread; wakes it for posted calls.
    std::unique_ptr<Inbox> m_inbox;
    std::unique_ptr<QThreadPool> m_pool;
    QFuture<void> m_future;
    std::shared_ptr<std::atomic<bool>> m_stop;
    bool m_running = false;
    std::function<void(int percent)> m_onProgress;
    std::function<void(qsizetype index, qsizetype total, const QString& name)> m_onDescribe;
    class QEventLoop* m_waitLoop = nullptr;

    std::mutex m_mutex;
    std::deque<HandOver> m_posted;
    // The work for the pool thread, handed over under m_mutex.
    std::function<HandOver(const Task&)> m_pending;
};
