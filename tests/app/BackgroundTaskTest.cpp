#include "app/BackgroundTask.h"

#include "ui/kit/GuiThread.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <thread>

namespace {

// Progress and the result reach the GUI thread in the order the work made
// them, the result last, and Wait returns only after the result came.
TEST(BackgroundTaskTest, ProgressThenTheResultArriveOnTheGuiThreadInOrder)
{
    QStringList seen;
    bool allOnGuiThread = true;
    std::thread::id workerThread;
    BackgroundTask task;
    task.Start<QString>(
        [&workerThread](const BackgroundTask::Progress& progress) {
            workerThread = std::this_thread::get_id();
            for (int percent : {10, 50, 100})
                progress(percent);
            return QStringLiteral("done");
        },
        [&](int percent) {
            allOnGuiThread = allOnGuiThread && kit::IsGuiThread();
            seen << QString::number(percent);
        },
        [&](const QString& result) {
            allOnGuiThread = allOnGuiThread && kit::IsGuiThread();
            seen << result;
        });
    EXPECT_TRUE(task.IsRunning());
    task.Wait();
    EXPECT_FALSE(task.IsRunning());
    EXPECT_EQ(seen, QStringList({"10", "50", "100", "done"}));
    EXPECT_TRUE(allOnGuiThread);
    EXPECT_NE(workerThread, std::this_thread::get_id());
}

// Starting again waits for the running task; so does the task's end.
TEST(BackgroundTaskTest, ANewStartAndTheEndWaitForTheRunningTask)
{
    QStringList results;
    {
        BackgroundTask task;
        for (int n = 1; n <= 3; ++n) {
            task.Start<int>(
                [n](const BackgroundTask::Progress&) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    return n;
                },
                {}, [&results](const int& value) { results << QString::number(value); });
        }
    }
    EXPECT_EQ(results, QStringList({"1", "2", "3"}));
}

} // namespace
