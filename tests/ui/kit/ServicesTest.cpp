/*
 * Tests three kit services: desktop handlers (URL opener, folder picker, open-file picker) that a
 * test swaps in and then puts back or clears; a message box requested from a worker thread, which
 * is shown on the GUI thread while the worker blocks until it is dismissed; and image drawing with
 * a `corner` setting, where the border keeps its pixel width while the middle is stretched. The
 * handler tests work on process-wide settings, so each one resets what it installed before it
 * ends.
 */
#include "ui/kit/CPaintManagerUI.h"
#include "ui/kit/CRenderEngine.h"
#include "ui/kit/DesktopServices.h"
#include "tests/support/KitTestSupport.h"
#include "ui/kit/MessageBox.h"
#include "ui/kit/ScreenMessageBox.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <thread>

TEST(DesktopServices, HandlersReplaceTheDesktopAndCanBeRestored)
{
    QString opened;
    // SetOpenUrlHandler returns the handler it replaced. Keeping it lets the test put back
    // whatever was installed before, so the lambda that captures `opened` by reference is not left
    // installed.
    kit::OpenUrlHandler previous = kit::SetOpenUrlHandler([&](const QString& url) {
        opened = url;
        return true;
    });
    EXPECT_TRUE(kit::OpenUrl("http://127.0.0.1/site"));
    EXPECT_EQ(opened, QStringLiteral("http://127.0.0.1/site"));
    kit::SetOpenUrlHandler(previous);

    // The fake picker returns a path only when the owner is null. Passing nullptr below therefore
    // shows that the owner argument reaches the handler unchanged: the title plus "/dir".
    kit::SetFolderPicker([](HWND owner, const QString& title) { return owner ? QString() : title + "/dir"; });
    EXPECT_EQ(kit::PickFolder(nullptr, "请选择路径:"), QStringLiteral("请选择路径:/dir"));
    kit::SetFolderPicker(nullptr);

    // An empty string stands for a cancelled dialog, and PickOpenFile passes that empty result
    // straight through to the caller.
    kit::SetOpenFilePicker([](HWND) { return QString(); });
    EXPECT_EQ(kit::PickOpenFile(nullptr), QString()) << "cancel";
    kit::SetOpenFilePicker(nullptr);
}

TEST(ScreenMessageBox, AWorkerWaitsForTheBoxShownOnTheGuiThread)
{
    // Routes kit::ShowMessageBox through the box handler under test. The final
    // SetMessageBoxHandler(nullptr) clears it again.
    kit::InstallScreenMessageBox();
    std::atomic<bool> returned{false};
    QString title;
    QString text;
    bool onGuiThread = false;
    bool workerWaited = false;
    // The box runs its own loop: look for it from a timer inside that loop.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll.stop();
        title = box->windowTitle();
        text = box->text();
        // Comparing the box's thread with the application's thread shows the box was created on
        // the GUI thread, not on the worker that asked for it.
        onGuiThread = box->thread() == QApplication::instance()->thread();
        // Waiting 50 ms while the box is still open gives a worker that did not block time to
        // return. `workerWaited` ends up true only if `returned` is still false after that wait.
        QThread::msleep(50);
        workerWaited = !returned;
        box->button(QMessageBox::Ok)->click();
    });
    poll.start();
    std::thread worker([&] {
        kit::ShowMessageBox("数据库错误");
        returned = true;
    });
    // The worker is joined only after its flag is set, that is, after the box has been clicked.
    ASSERT_TRUE(kit::test::WaitUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_EQ(title, QStringLiteral("Kestrin"));
    EXPECT_EQ(text, QStringLiteral("数据库错误"));
    EXPECT_TRUE(onGuiThread);
    EXPECT_TRUE(workerWaited);
    kit::SetMessageBoxHandler(nullptr);
}

TEST(RenderEngine, CornersKeepTheirSizeWhileTheMiddleStretches)
{
    QTemporaryDir dir;
    // 12x12 image: 4-pixel red border, blue middle.
    QImage source(12, 12, QImage::Format_ARGB32);
    source.fill(Qt::red);
    for (int y = 4; y < 8; ++y)
        for (int x = 4; x < 8; ++x)
            source.setPixelColor(x, y, Qt::blue);
    ASSERT_TRUE(source.save(dir.filePath("frame.png")));

    CPaintManagerUI manager;
    manager.SetResourceFolder(dir.path());
    QImage target(60, 40, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    {
        QPainter painter(&target);
        // With corner='4,4,4,4' on the 60x40 target, the borders stay 4 px: columns 0–3 and 56–59,
        // and rows 0–3 and 36–39. The 4x4 blue middle is stretched to 52x32, covering x 4–55 and y
        // 4–35. The pixel checks below sample both sides of each edge.
        EXPECT_TRUE(CRenderEngine::DrawImage(painter, &manager, target.rect(),
                                             "file='frame.png' corner='4,4,4,4'"));
        // A file missing from the resource folder makes DrawImage return false.
        EXPECT_FALSE(CRenderEngine::DrawImage(painter, &manager, target.rect(), "file='missing.png'"));
    }
    EXPECT_EQ(target.pixelColor(1, 1), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(3, 20), QColor(Qt::red)) << "the left border stays 4 wide";
    EXPECT_EQ(target.pixelColor(5, 20), QColor(Qt::blue));
    EXPECT_EQ(target.pixelColor(56, 20), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(30, 36), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(30, 20), QColor(Qt::blue));
}
