#include "desk/DeskWorker.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <thread>

namespace {

bool OnGuiThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Progress and the result reach the GUI thread in the order the work made
// them, the result last, and Wait returns only after the result came.
TEST(DeskWorkerTest, ProgressThenTheResultArriveOnTheGuiThreadInOrder)
{
    QStringList seen;
    bool allOnGuiThread = true;
    std::thread::id workerThread;
    DeskWorker worker;
    worker.Start<QString>(
        [&workerThread](const DeskWorker::Task& task) {
            workerThread = std::this_thread::get_id();
            for (int percent : {10, 50, 100})
                task.Report(percent);
            return QStringLiteral("done");
        },
        [&](int percent) {
            allOnGuiThread = allOnGuiThread && OnGuiThread();
            seen << QString::number(percent);
        },
        [&](QString result) {
            allOnGuiThread = allOnGuiThread && OnGuiThread();
            seen << result;
        });
    EXPECT_TRUE(worker.IsRunning());
    worker.Wait();
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(seen, QStringList({"10", "50", "100", "done"}));
    EXPECT_TRUE(allOnGuiThread);
    EXPECT_NE(workerThread, std::this_thread::get_id());
}

// Starting again waits for the running work; so does the worker's end.
TEST(DeskWorkerTest, ANewStartAndTheEndWaitForTheRunningWork)
{
    QStringList results;
    {
        DeskWorker worker;
        for (int n = 1; n <= 3; ++n) {
            worker.Start<int>(
                [n](const DeskWorker::Task&) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    return n;
                },
                {}, [&results](int value) { results << QString::number(value); });
        }
    }
    EXPECT_EQ(results, QStringList({"1", "2", "3"}));
}

// A slow step is told once, a quick one never; a stop reaches the work.
TEST(DeskWorkerTest, RunTellsASlowStepAndPassesAStopOn)
{
    DeskWorker worker;
    int slowTold = 0;
    EXPECT_EQ(worker.Run<int>([](const DeskWorker::Task&) { return 7; }, [&] { ++slowTold; }), 7);
    EXPECT_EQ(slowTold, 0);

    worker.Start<bool>(
        [](const DeskWorker::Task& task) {
            while (!task.StopRequested())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return true;
        },
        {}, {});
    QTimer::singleShot(DeskWorker::kSlowStepMs + 200, [&worker] { worker.RequestStop(); });
    worker.Wait([&] { ++slowTold; });
    EXPECT_EQ(slowTold, 1);
}

} // namespace
