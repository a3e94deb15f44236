#include "desk/DeskWorker.h"

#include <QEventLoop>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

// Runs the calls posted to the GUI thread, one per wake-up. The wake-up is
// a queued call by name, which carries nothing: the call itself waits in
// the worker's queue under its mutex.
class DeskWorker::Inbox : public QObject {
    Q_OBJECT

public:
    explicit Inbox(DeskWorker& worker) : m_worker(worker) {}
    void Wake() { QMetaObject::invokeMethod(this, "RunNext", Qt::QueuedConnection); }

private slots:
    void RunNext() { m_worker.RunNextPosted(); }

private:
    DeskWorker& m_worker;
};

void DeskWorker::Task::Report(int percent) const
{
    DeskWorker* worker = m_worker;
    worker->Post([worker, percent] {
        if (worker->m_onProgress)
            worker->m_onProgress(percent);
    });
}

void DeskWorker::Task::Describe(qsizetype index, qsizetype total, const QString& name) const
{
    DeskWorker* worker = m_worker;
    worker->Post([worker, index, total, name] {
        if (worker->m_onDescribe)
            worker->m_onDescribe(index, total, name);
    });
}

DeskWorker::DeskWorker() : m_inbox(std::make_unique<Inbox>(*this))
{
}

DeskWorker::~DeskWorker()
{
    Wait();
}

void DeskWorker::RequestStop()
{
    if (m_stop)
        m_stop->store(true);
}

void DeskWorker::Post(HandOver call)
{
    {
        const std::lock_guard lock(m_mutex);
        m_posted.push_back(std::move(call));
    }
    // One wake-up per call, so that a call that runs a nested event loop
    // (a modal prompt) still lets the later ones run in order.
    m_inbox->Wake();
}

void DeskWorker::RunNextPosted()
{
    HandOver call;
    {
        const std::lock_guard lock(m_mutex);
        if (m_posted.empty())
            return;
        call = std::move(m_posted.front());
        m_posted.pop_front();
    }
    call();
}

void DeskWorker::StartWork(std::function<HandOver(const Task&)> work, std::function<void(int percent)> onProgress)
{
    Wait();
    m_running = true;
    m_onProgress = std::move(onProgress);
    m_stop = std::make_shared<std::atomic<bool>>(false);
    {
        const std::lock_guard lock(m_mutex);
        m_pending = std::move(work);
    }
    const Task task(this, m_stop);
    // One piece of work at a time, each on a thread started for it: they
    // all use the desk's one connection.
    m_pool = std::make_unique<QThreadPool>();
    m_pool->setMaxThreadCount(1);
    m_future = QtConcurrent::run(m_pool.get(), [this, task] {
        std::function<HandOver(const Task&)> taken;
        {
            const std::lock_guard lock(m_mutex);
            taken = std::move(m_pending);
        }
        HandOver handOver = taken(task);
        // The owner waits for this call before it goes, so `this` is still there.
        Post([this, handOver = std::move(handOver)] {
            handOver();
            m_running = false;
            if (m_waitLoop != nullptr)
                m_waitLoop->quit();
        });
    });
}

void DeskWorker::Wait(std::function<void()> onSlow)
{
    if (m_running) {
        QTimer slow;
        if (onSlow) {
            slow.setSingleShot(true);
            QObject::connect(&slow, &QTimer::timeout, std::move(onSlow));
            slow.start(kSlowStepMs);
        }
        QEventLoop loop;
        QEventLoop* outer = std::exchange(m_waitLoop, &loop);
        // A result handed over between the check and the loop quits no loop.
        if (m_running)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        m_waitLoop = outer;
        // A wait nested in an outer one: the outer ends as well once it runs again.
        if (outer != nullptr && !m_running)
            outer->quit();
    }
    // The work has posted its last call; it ends right after, and its
    // thread with the pool.
    m_future.waitForFinished();
    m_pool.reset();
}

#include "DeskWorker.moc"
