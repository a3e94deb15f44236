/*
 * Tests CShadowWnd on its own, shown with the menu's frame image and checked through its grabbed
 * picture and its redraw count. Open creates and shows the window and waits for the first redraw,
 * so each test starts from a drawn state. TearDown closes the window only when the UIShadow window
 * found is still this test's.
 */
#include "ui/CShadowWnd.h"
#include "ui/kit/CPaintManagerUI.h"
#include "tests/support/KitTestSupport.h"
#include "ui/kit/WindowWidget.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

using kit::test::ProcessEvents;
using kit::test::WaitUntil;

// The frame image as the menu uses it, in the attribute form that SetImage takes.
const QString kMenuFrame = QStringLiteral("file='menu_bk.png' corner='40,8,8,8'");

// A shadow window on its own, shown without activation as the menu shows it.
class ShadowWndTest : public ::testing::Test {
protected:
    void SetUp() override { CPaintManagerUI::SetResourcePath(QStringLiteral(KESTRIN_SKIN_DIR)); }

    void TearDown() override
    {
        if (m_hwnd != nullptr && kit::test::FindWindow(QStringLiteral("UIShadow")) == m_hwnd) {
            m_shadow->Close(1);
            kit::test::WaitForWindowGone(m_hwnd);
        }
    }

    CShadowWnd& Open(const QString& image, const QRect& rc)
    {
        m_shadow = new CShadowWnd;
        m_shadow->SetImage(image);
        m_hwnd = m_shadow->Create(nullptr, QString(), UI_WNDSTYLE_SHADOW, WS_EX_TOOLWINDOW | WS_EX_LAYERED,
                                  rc.x(), rc.y(), rc.width(), rc.height());
        EXPECT_NE(m_hwnd, nullptr);
        m_shadow->ShowWindow(true, false);
        EXPECT_TRUE(WaitUntil([this] { return m_shadow->GetRedrawCount() >= 1; }, 2000));
        ProcessEvents(30);
        return *m_shadow;
    }

    // Converts the grab to ARGB32, so qAlpha reads each pixel's alpha directly.
    QImage Picture() const { return m_hwnd->grab().toImage().convertToFormat(QImage::Format_ARGB32); }

    CShadowWnd* m_shadow = nullptr;
    HWND m_hwnd = nullptr;
};

// Alpha rises from near 0 at the outer corner, through a translucent margin, to opaque white at
// (88,72) in a 176x145 window.
TEST_F(ShadowWndTest, ShowsTheFrameImageWithItsOwnAlphaOverTheWholeWindow)
{
    Open(kMenuFrame, QRect(100, 100, 176, 145));
    const QImage picture = Picture();
    ASSERT_EQ(picture.size(), QSize(176, 145));
    EXPECT_LT(qAlpha(picture.pixel(0, 0)), 8) << "the outer corner fades out";
    const QRgb margin = picture.pixel(4, 70);
    EXPECT_GT(qAlpha(margin), 8);
    EXPECT_LT(qAlpha(margin), 200) << "the frame is translucent";
    EXPECT_LT(qAlpha(picture.pixel(1, 70)), qAlpha(margin)) << "and fades outwards";
    EXPECT_EQ(picture.pixel(88, 72), qRgba(255, 255, 255, 255)) << "under the menu it is opaque";
}

TEST_F(ShadowWndTest, SeveralSizeChangesWithinOneTickGiveOneRedrawAndMovesNone)
{
    CShadowWnd& shadow = Open(kMenuFrame, QRect(100, 100, 176, 145));
    const int drawn = shadow.GetRedrawCount();

    // SWP_NOMOVE keeps the position, so only the size changes; three changes before the timer
    // ticks coalesce into one redraw at the last size, 240x170.
    shadow.SetWindowPos(QRect(0, 0, 200, 150), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    shadow.SetWindowPos(QRect(0, 0, 220, 160), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    shadow.SetWindowPos(QRect(0, 0, 240, 170), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(WaitUntil([&] { return shadow.GetRedrawCount() > drawn; }, 2000));
    ProcessEvents(60);
    EXPECT_EQ(shadow.GetRedrawCount(), drawn + 1);
    EXPECT_EQ(shadow.GetWindowRect(), QRect(100, 100, 240, 170));
    EXPECT_EQ(Picture().size(), QSize(240, 170));
    EXPECT_EQ(Picture().pixel(120, 85), qRgba(255, 255, 255, 255));

    // A pure move with SWP_NOSIZE sets the position to (300,200) but keeps the 240x170 size and
    // the redraw count.
    shadow.SetWindowPos(QRect(300, 200, 0, 0), SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ProcessEvents(60);
    EXPECT_EQ(shadow.GetWindowRect(), QRect(300, 200, 240, 170));
    EXPECT_EQ(shadow.GetRedrawCount(), drawn + 1);
}

// There is no redraw while the window is minimised; restoring it gives exactly one.
TEST_F(ShadowWndTest, AMinimisedShadowIsRedrawnOnlyOnceRestored)
{
    CShadowWnd& shadow = Open(kMenuFrame, QRect(100, 100, 176, 145));
    const int drawn = shadow.GetRedrawCount();

    shadow.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
    ASSERT_TRUE(WaitUntil([&] { return shadow.IsMinimized(); }, 2000));
    ProcessEvents(60);
    EXPECT_EQ(shadow.GetRedrawCount(), drawn);

    shadow.SendMessage(WM_SYSCOMMAND, SC_RESTORE);
    EXPECT_TRUE(WaitUntil([&] { return shadow.GetRedrawCount() == drawn + 1; }, 2000));
}

// With no image found the window is still drawn, but every pixel has alpha 0.
TEST_F(ShadowWndTest, AMissingImageLeavesTheWindowFullyTransparent)
{
    Open(QStringLiteral("file='no_such_image.png' corner='40,8,8,8'"), QRect(100, 100, 120, 90));
    const QImage picture = Picture();
    ASSERT_FALSE(picture.isNull());
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ASSERT_EQ(qAlpha(picture.pixel(x, y)), 0) << x << "," << y;
}

} // namespace
