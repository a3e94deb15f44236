#include "app/BackgroundTask.h"

#include "ui/kit/GuiThread.h"

BackgroundTask::~BackgroundTask()
{
    Wait();
}

void BackgroundTask::StartThread(std::function<std::function<void()>(const Progress&)> work,
                                 std::function<void(int percent)> onProgress)
{
    Wait();
    m_bRunning = true;
    m_thread = std::thread([this, work = std::move(work), onProgress = std::move(onProgress)] {
        const Progress progress = [&onProgress](int percent) {
            kit::PostToGuiThread([onProgress, percent] {
                if (onProgress)
                    onProgress(percent);
            });
        };
        std::function<void()> handOver = work(progress);
        // The owner waits for this call before it goes, so `this` is still there.
        kit::PostToGuiThread([this, handOver = std::move(handOver)] { Deliver(handOver); });
    });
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
    if (m_bRunning) {
        QEventLoop loop;
        QEventLoop* outer = std::exchange(m_pWaitLoop, &loop);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        m_pWaitLoop = outer;
        // A wait nested in an outer one: the outer ends as well once it runs again.
        if (outer != nullptr && !m_bRunning)
            outer->quit();
    }
    // The thread has posted its last call; it ends right after.
    if (m_thread.joinable())
        m_thread.join();
}
