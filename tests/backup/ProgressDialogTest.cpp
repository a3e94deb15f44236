/*
 * Tests the progress dialog shown during an export. The fixture creates it with a message and an
 * observer that records each percent it is given. WhenWindowShown runs a callback once the modal
 * loop has shown the window. In the first test a worker thread moves the bar and closes the dialog
 * while ShowModal blocks the test thread. In the second the dialog is closed first, and the
 * worker's later calls must leave it alone.
 */
#include "tests/support/TestKestrinWnd.h"

#include "ui/kit/CControlUI.h"
#include "ui/kit/CPaintManagerUI.h"
#include "tests/support/KitTestSupport.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

class ProgressDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CPaintManagerUI::SetResourcePath(QStringLiteral(KESTRIN_SKIN_DIR));
        m_dialog.SetMessage(QStringLiteral("数据导出进行中，请稍后……"));
        ASSERT_NE(m_dialog.Create(nullptr, QStringLiteral("提示"), UI_WNDSTYLE_DIALOG, 0), nullptr);
        m_dialog.CenterWindow();
    }

    ObservedProgressDlg m_dialog{[this](int percent) { m_values.push_back(percent); }};
    std::vector<int> m_values;
};

TEST_F(ProgressDialogTest, AWorkerMovesTheBarAndClosesTheDialogWhileKeysDoNothing)
{
    QString text;
    bool openAfterKeys = false;
    std::thread worker;
    kit::test::WhenWindowShown(QStringLiteral("CProgressDlg"), [&](HWND window) {
        text = m_dialog.FindControl(QStringLiteral("TextName"))->GetText();
        // Return and Space are pressed before the worker starts; the dialog is still visible
        // afterwards, so neither key closes it.
        kit::test::PressKey(window, VK_RETURN);
        kit::test::PressKey(window, VK_SPACE);
        kit::test::ProcessEvents(20);
        openAfterKeys = m_dialog.IsVisible();
        // Started inside the callback while the modal loop runs, and joined after ShowModal
        // returns, since a std::thread must be joined before it is destroyed.
        worker = std::thread([this] {
            m_dialog.SetProgress(40);
            m_dialog.SetProgress(100);
            m_dialog.Close(1);
        });
    });
    const UINT result = m_dialog.ShowModal();
    worker.join();

    EXPECT_EQ(text, QStringLiteral("数据导出进行中，请稍后……"));
    EXPECT_TRUE(openAfterKeys);
    // ShowModal returns the code the worker passed to Close.
    EXPECT_EQ(result, 1u);
    EXPECT_EQ(m_values, (std::vector<int>{40, 100}));
    EXPECT_EQ(m_dialog.GetHWND(), nullptr);
    EXPECT_EQ(m_dialog.GetHWND(), nullptr);
}

TEST_F(ProgressDialogTest, ADialogTheClerkClosedIsNotTouchedByTheWorker)
{
    kit::test::WhenWindowShown(QStringLiteral("CProgressDlg"), [&](HWND window) {
        kit::test::Click(window, QStringLiteral("closebtn"));
    });
    m_dialog.ShowModal();
    EXPECT_EQ(m_dialog.GetHWND(), nullptr);

    // After the clerk closed the dialog, SetProgress and Close from a worker must record no value
    // and leave no window.
    std::thread worker([this] {
        m_dialog.SetProgress(50);
        m_dialog.Close(1);
    });
    worker.join();
    kit::test::ProcessEvents(20);
    EXPECT_TRUE(m_values.empty());
    EXPECT_EQ(m_dialog.GetHWND(), nullptr);
}

} // namespace
