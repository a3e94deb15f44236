/*
 * Tests CMenuWnd as opened from the main window's menu button: its placement and size, its shadow
 * window, the ways it closes, and the commands it sends back. The fixture extends
 * MainWindowFixture. It adds a CommandRecorder as a notifier of the main window's paint manager,
 * and it replaces the folder and file pickers with counters that return an empty string, so export
 * and import run without a real dialog. TearDown undoes each of these and resets the skin path.
 * UseMenuOfSize writes a one-button menu.xml into a temporary skin folder and points the resource
 * path at it, so the next menu is built from that layout.
 */
#include "tests/support/MainWindowFixture.h"

#include "ui/CMenuWnd.h"
#include "ui/CShadowWnd.h"
#include "ui/CJsAlertDlg.h"
#include "ui/kit/CControlUI.h"
#include "ui/kit/CPaintManagerUI.h"
#include "ui/kit/Compositor.h"
#include "ui/kit/DesktopServices.h"
#include "ui/kit/INotifyUI.h"
#include "ui/kit/WindowApi.h"
#include "ui/kit/WindowWidget.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

using kit::test::ProcessEvents;
using kit::test::WaitUntil;

// Records the menu commands that reach the main window: notifications
// whose type is an item name, with the name of their sender.
class CommandRecorder : public INotifyUI {
public:
    // Keeps only notifications whose type starts with menu_, paired with the sender's name, or
    // with an empty name when there is no sender.
    void Notify(TNotifyUI& msg) override
    {
        if (msg.sType.startsWith(QLatin1String("menu_")))
            commands.emplace_back(msg.sType, msg.pSender != nullptr ? msg.pSender->GetName() : QString());
    }
    std::vector<std::pair<QString, QString>> commands;
};

class MenuWndTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        Window().GetPaintManager()->AddNotifier(&m_recorder);
        // Each Set call returns the hook it replaced; the fixture keeps those hooks so TearDown
        // can restore them.
        m_previousFolderPicker = kit::SetFolderPicker([this](HWND, const QString&) {
            ++m_folderPickerCalls;
            return QString();
        });
        m_previousFilePicker = kit::SetOpenFilePicker([this](HWND) {
            ++m_filePickerCalls;
            return QString();
        });
    }

    void TearDown() override
    {
        Window().GetPaintManager()->RemoveNotifier(&m_recorder);
        kit::SetFolderPicker(m_previousFolderPicker);
        kit::SetOpenFilePicker(m_previousFilePicker);
        // Resets the resource path to the program's skin folder, undoing UseMenuOfSize or any test
        // that changed it.
        CPaintManagerUI::SetResourcePath(QStringLiteral(KESTRIN_SKIN_DIR));
        MainWindowFixture::TearDown();
    }

    // Opens the menu as the clerk does, with a click on the menu button.
    HWND OpenMenu()
    {
        // Clicks the menu button, waits for a MenuWnd window, and then waits up to 2 s for it to
        // take the focus. Returns null if no menu appeared, with a failed expectation already
        // recorded.
        EXPECT_TRUE(Click("menubtn"));
        HWND menu = kit::test::WaitForWindow(QStringLiteral("MenuWnd"));
        EXPECT_NE(menu, nullptr);
        if (menu != nullptr)
            WaitUntil([menu] { return kit::test::WindowHasFocus(menu); }, 2000);
        return menu;
    }

    // static_cast assumes the handle is a menu; the handles passed here all come from OpenMenu.
    static CMenuWnd* Menu(HWND hwnd) { return static_cast<CMenuWnd*>(CWindowWnd::FromHandle(hwnd)); }

    // Safe also for a window already gone: the handle is only compared.
    static bool IsGone(HWND hwnd)
    {
        // True once the handle no longer names a window, false if it still does after 3 s.
        return WaitUntil([hwnd] { return !kit::IsWindow(hwnd); }, 3000);
    }

    // A skin folder whose menu.xml makes a menu of the given size.
    void UseMenuOfSize(int width, int height)
    {
        // The temporary folder lives for the whole test; each call rewrites menu.xml with
        // Truncate, so the last size given is the one used.
        ASSERT_TRUE(m_skin.isValid());
        QFile layout(m_skin.filePath(QStringLiteral("menu.xml")));
        ASSERT_TRUE(layout.open(QIODevice::WriteOnly | QIODevice::Truncate));
        layout.write(QStringLiteral("<Window size=\"%1,%2\"><VerticalLayout>"
                                    "<Button name=\"menu_about\" text=\"about\" /></VerticalLayout></Window>")
                         .arg(width)
                         .arg(height)
                         .toUtf8());
        layout.close();
        CPaintManagerUI::SetResourcePath(m_skin.path());
    }

    CommandRecorder m_recorder;
    int m_folderPickerCalls = 0;
    int m_filePickerCalls = 0;
    QTemporaryDir m_skin;

private:
    kit::FolderPicker m_previousFolderPicker;
    kit::OpenFilePicker m_previousFilePicker;
};

TEST_F(MenuWndTest, OpensLeftOfTheClickOnTheMenuButtonWithItsShadowUnderIt)
{
    HWND hwnd = OpenMenu();
    ASSERT_NE(hwnd, nullptr);
    CMenuWnd* menu = Menu(hwnd);

    // GetMousePos gives the click in the main window's client coordinates; the menu's corner is
    // that point moved 120 px left, mapped to the screen.
    const QPoint click = Window().GetPaintManager()->GetMousePos();
    const QRect rect = menu->GetWindowRect();
    EXPECT_EQ(rect.topLeft(), Window().ClientToScreen(click - QPoint(120, 0)));
    // With the mask leaving an 8 px frame on each side, a 176x255 window shows a 160x239 rectangle
    // at (8,8).
    EXPECT_EQ(rect.size(), QSize(176, 255)) << "the size of menu.xml";
    EXPECT_TRUE(kit::test::WindowHasFocus(hwnd));
    // Only the inner part is the menu's; the frame belongs to the shadow.
    EXPECT_EQ(hwnd->mask().boundingRect(), QRect(8, 8, rect.width() - 16, rect.height() - 16));

    // The shadow covers exactly the menu's rectangle and has drawn at least once within 2 s.
    CShadowWnd* shadow = menu->GetShadow();
    ASSERT_NE(shadow, nullptr);
    EXPECT_TRUE(shadow->IsVisible());
    EXPECT_EQ(shadow->GetWindowRect(), rect);
    EXPECT_TRUE(WaitUntil([shadow] { return shadow->GetRedrawCount() >= 1; }, 2000));
    // The items the program's menu.xml must provide.
    for (const char* item : {"menu_export", "menu_import", "menu_archive", "menu_sound", "menu_about"})
        EXPECT_NE(menu->GetPaintManager()->FindControl(QLatin1String(item)), nullptr) << item;
}

TEST_F(MenuWndTest, WithoutACompositorTheMenuHasAPlainBorderAndNoShadow)
{
    // A probe that returns false makes the menu open without a shadow; the previous probe is put
    // back at the end.
    const kit::CompositorProbe previous = kit::SetCompositorProbe([] { return false; });
    HWND hwnd = OpenMenu();
    ASSERT_NE(hwnd, nullptr);
    CMenuWnd* menu = Menu(hwnd);
    EXPECT_EQ(menu->GetShadow(), nullptr);
    EXPECT_EQ(kit::test::FindWindow(QStringLiteral("UIShadow")), nullptr);
    // The visible part is the bordered inner panel.
    const QRect rect = menu->GetWindowRect();
    EXPECT_EQ(hwnd->mask().boundingRect(), QRect(8, 8, rect.width() - 16, rect.height() - 16));
    // The sound switch says how it stands now.
    EXPECT_EQ(menu->GetPaintManager()->FindControl(QStringLiteral("menu_sound"))->GetText(),
              CKestrinWnd::SoundSwitchText());
    // Escape still closes the menu in this mode.
    kit::test::PressKey(hwnd, VK_ESCAPE);
    EXPECT_TRUE(WaitUntil([hwnd] { return IsGone(hwnd); }, 2000));
    kit::SetCompositorProbe(previous);
}

TEST_F(MenuWndTest, EachItemSendsExactlyItsNameAndTheMainWindowRunsTheCommand)
{
    QString aboutText;
    // Each item is clicked in a freshly opened menu, since a click closes the menu. The about item
    // raises a CJsAlertDlg, so its confirming callback is registered before that menu opens.
    for (const char* item : {"menu_export", "menu_import", "menu_about"}) {
        SCOPED_TRACE(item);
        m_recorder.commands.clear();
        if (QLatin1String(item) == QLatin1String("menu_about")) {
            kit::test::WhenWindowShown(QStringLiteral("CJsAlertDlg"), [&aboutText](HWND dlg) {
                auto* prompt = static_cast<CJsAlertDlg*>(CWindowWnd::FromHandle(dlg));
                aboutText = prompt->FindControl(QStringLiteral("TextName"))->GetText();
                kit::test::Click(dlg, QStringLiteral("ButtonConfirm"));
            });
        }
        HWND menu = OpenMenu();
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(kit::test::Click(menu, QLatin1String(item)));
        // Sent asynchronously: the main window hears of it only after the
        // menu's own handling of the click is over.
        EXPECT_TRUE(m_recorder.commands.empty());

        EXPECT_TRUE(IsGone(menu));
        // Waits for the queued command, then lets events settle, so a duplicate command would show
        // up in the count.
        ASSERT_TRUE(WaitUntil([this] { return !m_recorder.commands.empty(); }, 3000));
        ProcessEvents(30);
        ASSERT_EQ(m_recorder.commands.size(), 1u);
        EXPECT_EQ(m_recorder.commands[0].first, QLatin1String(item));
        // The sender recorded is the menu button the menu was opened from, not the menu item.
        EXPECT_EQ(m_recorder.commands[0].second, QStringLiteral("menubtn"));
        EXPECT_EQ(kit::test::FindWindow(QStringLiteral("UIShadow")), nullptr);
    }
    // Export and import were each clicked once, so each picker ran once.
    EXPECT_EQ(m_folderPickerCalls, 1) << "export asks for a folder";
    EXPECT_EQ(m_filePickerCalls, 1) << "import asks for a file";
    EXPECT_TRUE(aboutText.contains(QStringLiteral("V1.1"))) << aboutText.toStdString();
}

TEST_F(MenuWndTest, EscapeClosesTheMenuAndItsShadowWithoutACommand)
{
    HWND menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    // The shadow handle is taken before Escape, while the menu object is still there to ask.
    HWND shadow = Menu(menu)->GetShadow()->GetHWND();

    kit::test::PressKey(menu, VK_ESCAPE);
    EXPECT_TRUE(IsGone(menu));
    EXPECT_TRUE(IsGone(shadow));
    ProcessEvents(30);
    EXPECT_TRUE(m_recorder.commands.empty());
    EXPECT_EQ(m_folderPickerCalls + m_filePickerCalls, 0);
}

TEST_F(MenuWndTest, LosingTheFocusToAnyOtherWindowClosesTheMenuWithoutACommand)
{
    struct Case {
        const char* what;
        std::function<void()> moveFocus;
    };
    const std::vector<Case> cases = {
        {"a click elsewhere on the main window",
         [this] { kit::test::ClickAt(Hwnd(), QPoint(400, 560)); }},
        {"a window of another kind",
         [] {
             // A plain QWidget that takes activation and focus, then closes; WA_DeleteOnClose
             // makes it delete itself.
             auto* other = new QWidget;
             other->setAttribute(Qt::WA_DeleteOnClose);
             other->resize(120, 80);
             other->show();
             other->activateWindow();
             other->setFocus();
             ProcessEvents(30);
             other->close();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND menu = OpenMenu();
        ASSERT_NE(menu, nullptr);
        HWND shadow = Menu(menu)->GetShadow()->GetHWND();
        c.moveFocus();
        EXPECT_TRUE(IsGone(menu));
        EXPECT_TRUE(IsGone(shadow));
        ProcessEvents(30);
        EXPECT_TRUE(m_recorder.commands.empty());
        // Gives the focus back to the main window before the next case opens a menu.
        kit::test::FocusWindow(Hwnd());
    }
}

TEST_F(MenuWndTest, FocusGivenToTheShadowComesBackAndTheMenuStaysOpen)
{
    HWND menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    // Moves the focus to the shadow by hand; the menu must take it back rather than close as it
    // does on a real loss of focus.
    kit::SetFocus(Menu(menu)->GetShadow()->GetHWND());
    ProcessEvents(50);
    ASSERT_TRUE(kit::IsWindow(menu));
    EXPECT_TRUE(WaitUntil([menu] { return kit::test::WindowHasFocus(menu); }, 2000));
    EXPECT_TRUE(Menu(menu)->IsVisible());
}

TEST_F(MenuWndTest, OtherKeysAndTheWheelDoNothingAndNeverReachTheScanner)
{
    HWND menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    // Typed text, several keys and one wheel notch must neither close the menu, send a command,
    // nor add to the main window's scan buffer.
    kit::test::TypeText(menu, QStringLiteral("a1,"));
    for (WPARAM key : {VK_RETURN, VK_SPACE, VK_DOWN, VK_TAB})
        kit::test::PressKey(menu, key);
    // One wheel notch down (-120), sent straight to the menu window.
    QWheelEvent wheel(QPointF(20, 20), menu->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(menu, &wheel);
    ProcessEvents(30);

    EXPECT_TRUE(kit::IsWindow(menu));
    EXPECT_TRUE(Menu(menu)->IsVisible());
    EXPECT_TRUE(m_recorder.commands.empty());
    EXPECT_TRUE(Window().ScanBuffer().isEmpty()) << Window().ScanBuffer().toStdString();
}

TEST_F(MenuWndTest, IsPlacedBackIntoTheWorkAreaAtTheRightAndBottomEdges)
{
    // The menu is pushed back so that it fits inside the work area. For example, a 160x120 menu
    // asked for at right-50 moves to right-160, so its right edge meets the work area's edge, and
    // right-1, bottom-1 gives right-160, bottom-120. A menu larger than the work area is expected
    // at (0,0).
    const QRect work = Window().GetWorkArea();
    const int right = work.x() + work.width();
    const int bottom = work.y() + work.height();
    struct Case {
        const char* what;
        QSize size;
        QPoint requested;
        QPoint expected;
    };
    const QSize small(160, 120);
    const QSize huge(work.width() + 40, work.height() + 30);
    const std::vector<Case> cases = {
        {"inside", small, work.topLeft() + QPoint(40, 30), work.topLeft() + QPoint(40, 30)},
        {"past the right edge", small, QPoint(right - 50, work.y() + 30), QPoint(right - 160, work.y() + 30)},
        {"past the bottom edge", small, QPoint(work.x() + 40, bottom - 20), QPoint(work.x() + 40, bottom - 120)},
        {"past both", small, QPoint(right - 1, bottom - 1), QPoint(right - 160, bottom - 120)},
        {"exactly at both", small, QPoint(right - 160, bottom - 120), QPoint(right - 160, bottom - 120)},
        {"larger than the work area", huge, work.topLeft() + QPoint(10, 10), QPoint(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseMenuOfSize(c.size.width(), c.size.height());
        // The menu is built directly rather than through the menu button, so the requested point
        // is exact; Close(1) removes it before the next size is tried.
        auto* menu = new CMenuWnd;
        ASSERT_TRUE(menu->Init(Control(QStringLiteral("menubtn")), c.requested));
        HWND hwnd = menu->GetHWND();
        EXPECT_EQ(menu->GetWindowRect(), QRect(c.expected, c.size));
        EXPECT_EQ(menu->GetShadow()->GetWindowRect(), QRect(c.expected, c.size));
        menu->Close(1);
        EXPECT_TRUE(IsGone(hwnd));
    }
}

// menu.xml is read again on every opening: after the skin changes, the second menu has the new
// size and has no menu_export.
TEST_F(MenuWndTest, EachOpeningBuildsANewMenuFromTheLayout)
{
    HWND first = OpenMenu();
    ASSERT_NE(first, nullptr);
    kit::test::PressKey(first, VK_ESCAPE);
    ASSERT_TRUE(IsGone(first));

    UseMenuOfSize(150, 100);
    // Refocuses the main window before the second click, since the first menu held the focus.
    kit::test::FocusWindow(Hwnd());
    HWND second = OpenMenu();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Menu(second)->GetWindowRect().size(), QSize(150, 100));
    EXPECT_EQ(Menu(second)->GetPaintManager()->FindControl(QStringLiteral("menu_export")), nullptr);
}

// With no menu.xml, Init fails, creates no window and leaves no shadow behind, and the object
// stays the caller's to delete, hence the unique_ptr. A null owner control makes Init fail too.
TEST_F(MenuWndTest, WithoutALayoutNothingOpensAndTheMenuStaysTheCallers)
{
    QTemporaryDir emptySkin;
    CPaintManagerUI::SetResourcePath(emptySkin.path());
    auto menu = std::make_unique<CMenuWnd>();
    EXPECT_FALSE(menu->Init(Control(QStringLiteral("menubtn")), QPoint(100, 100)));
    EXPECT_EQ(menu->GetHWND(), nullptr);
    EXPECT_TRUE(WaitUntil([] { return kit::test::FindWindow(QStringLiteral("UIShadow")) == nullptr; }, 2000));

    EXPECT_FALSE(CMenuWnd().Init(nullptr, QPoint(100, 100)));
}

} // namespace

namespace {

// A move only repositions the shadow. Three ResizeClient calls in a row give one redraw, and the
// final rectangle, picture and mask follow the last size, for example 210x170 with a 194x154 mask
// at (8,8).
TEST_F(MenuWndTest, TheShadowFollowsMovesWithoutRedrawAndRedrawsOncePerBurstOfSizeChanges)
{
    HWND hwnd = OpenMenu();
    ASSERT_NE(hwnd, nullptr);
    CMenuWnd* menu = Menu(hwnd);
    CShadowWnd* shadow = menu->GetShadow();
    ASSERT_NE(shadow, nullptr);
    ASSERT_TRUE(WaitUntil([shadow] { return shadow->GetRedrawCount() >= 1; }, 2000));
    // Lets any redraw still pending from opening finish, so the count taken next is a stable base.
    ProcessEvents(40);
    const int drawn = shadow->GetRedrawCount();

    const QPoint moved = menu->GetWindowRect().topLeft() - QPoint(30, 20);
    menu->MoveWindow(moved.x(), moved.y());
    ProcessEvents(60);
    EXPECT_EQ(shadow->GetWindowRect(), menu->GetWindowRect());
    EXPECT_EQ(shadow->GetWindowRect().topLeft(), moved);
    EXPECT_EQ(shadow->GetRedrawCount(), drawn) << "a move keeps the picture";

    // Three size changes before the timer can tick.
    menu->ResizeClient(190, 150);
    menu->ResizeClient(200, 160);
    menu->ResizeClient(210, 170);
    EXPECT_TRUE(WaitUntil([&] { return shadow->GetRedrawCount() > drawn; }, 2000));
    // Extra time, so that a second redraw, had one been queued, would be counted.
    ProcessEvents(60);
    EXPECT_EQ(shadow->GetRedrawCount(), drawn + 1);
    EXPECT_EQ(shadow->GetWindowRect(), QRect(moved, QSize(210, 170)));
    EXPECT_EQ(shadow->GetHWND()->grab().size(), QSize(210, 170));
    EXPECT_EQ(hwnd->mask().boundingRect(), QRect(8, 8, 210 - 16, 170 - 16));
}

} // namespace
