#include "app/BackgroundTask.h"

#include "ui/kit/GuiThread.h"

BackgroundTask::~BackgroundTask()
{
    Wait();
    {
        std::lock_guard lock(m_mutex);
        m_bStopping = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void BackgroundTask::StartThread(std::function<std::function<void()>(const Progress&)> work,
                                 std::function<void(int percent)> onProgress)
{
    Wait();
    m_bRunning = true;
    {
        std::lock_guard lock(m_mutex);
        m_next = [work = std::move(work), onProgress = std::move(onProgress)] {
            const Progress progress = [&onProgress](int percent) {
                kit::PostToGuiThread([onProgress, percent] {
                    if (onProgress)
                        onProgress(percent);
                });
            };
            return work(progress);
        };
    }
    m_wake.notify_one();
    if (!m_thread.joinable())
        m_thread = std::thread([this] { RunWorker(); });
}

void BackgroundTask::RunWorker()
{
    for (;;) {
        std::function<std::function<void()>()> work;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_bStopping || m_next; });
            if (!m_next)
                return;
            work = std::exchange(m_next, nullptr);
        }
        std::function<void()> handOver = work();
        // What the work captured goes here, before the owner hears it is done.
        work = nullptr;
        // The owner waits for this call before it goes, so `this` is still there.
        kit::PostToGuiThread([this, handOver = std::move(handOver)] { Deliver(handOver); });
    }
}

void BackgroundTask::Deliver(const std::function<void()>& handOver)
{
    handOver();
    m_bRunning = false;
    if (m_pWaitLoop != nullptr)
        m_pWaitLoop->quit();
}

void BackgroundTask::Wait()
{
    if (!m_bRunning)
        return;
    QEventLoop loop;
    QEventLoop* outer = std::exchange(m_pWaitLoop, &loop);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    m_pWaitLoop = outer;
    // A wait nested in an outer one: the outer ends as well once it runs again.
    if (outer != nullptr && !m_bRunning)
        outer->quit();
}
