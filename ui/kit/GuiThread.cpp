#include "ui/kit/GuiThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace kit {

namespace {

// The calls that other threads hand to the GUI thread, in the order they
// were posted. The calls themselves travel through this queue under a
// standard mutex, and only a bare wake-up without arguments goes through
// Qt's event queue: the hand-over is then one that the thread sanitizer can
// see, whereas Qt's own queue works under locks inside a library built
// without it.
class GuiThreadInbox : public QObject {
    Q_OBJECT

public:
    static GuiThreadInbox* Instance(QCoreApplication* app)
    {
        static std::once_flag created;
        static GuiThreadInbox* inbox = nullptr;
        std::call_once(created, [app] {
            // Lives as long as the process: calls may be posted until the
            // very end, and nothing of it needs tearing down.
            inbox = new GuiThreadInbox;
            inbox->moveToThread(app->thread());
        });
        return inbox;
    }

    void Post(std::function<void()> fn)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_calls.push_back(std::move(fn));
        }
        // One wake-up per call, so that a call that runs a nested event
        // loop (a modal prompt) still lets the later ones run in order.
        QMetaObject::invokeMethod(this, "RunNext", Qt::QueuedConnection);
    }

private slots:
    void RunNext()
    {
        std::function<void()> fn;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (m_calls.empty())
                return;
            fn = std::move(m_calls.front());
            m_calls.pop_front();
        }
        fn();
    }

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_calls;
};

} // namespace

bool IsGuiThread()
{
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void PostToGuiThread(std::function<void()> fn)
{
    auto* app = QCoreApplication::instance();
    if (!app || !fn)
        return;
    // On the GUI thread nothing crosses threads: Qt's own queue will do.
    if (IsGuiThread()) {
        QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
        return;
    }
    GuiThreadInbox::Instance(app)->Post(std::move(fn));
}

void RunOnGuiThread(const std::function<void()>& fn)
{
    if (!fn)
        return;
    if (IsGuiThread()) {
        fn();
        return;
    }
    if (QCoreApplication::instance() == nullptr)
        return;
    std::mutex mutex;
    std::condition_variable ran;
    bool done = false;
    PostToGuiThread([&] {
        fn();
        const std::lock_guard<std::mutex> lock(mutex);
        done = true;
        ran.notify_one();
    });
    std::unique_lock<std::mutex> lock(mutex);
    ran.wait(lock, [&] { return done; });
}

void WaitProcessingEvents(const std::function<bool()>& done)
{
    constexpr int kPollMs = 5;
    if (!done || done())
        return;
    if (!IsGuiThread()) {
        while (!done())
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        return;
    }
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(kPollMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace kit

#include "GuiThread.moc"
