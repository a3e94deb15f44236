// A day at the desk: feedback after each scan for a clerk who is not
// looking, the keyboard alone, prompts, About and the names a screen reader
// reads.
#include "tests/support/MainWindowFixture.h"

#include "app/CKestrinApp.h"
#include "desk/DeskSettings.h"
#include "app/ScanSoundPlayer.h"
#include "store/Statements.h"
#include "tests/support/InvoiceValues.h"
#include "tests/support/KitTestSupport.h"
#include "ui/CJsAlertDlg.h"
#include "ui/kit/CControlUI.h"
#include "ui/kit/CListUI.h"
#include "ui/kit/DesktopServices.h"
#include "ui/kit/WindowApi.h"
#include "ui/kit/WindowWidget.h"

#include <QAccessible>
#include <QApplication>
#include <QDate>
#include <QTest>
#include <QWidget>

namespace {

using Tone = ScanFeedback::Tone;
using kit::test::ProcessEvents;

// Drives the main window through the fixture's helpers (Scan, TypeInto, Click, Notify) and checks
// what a clerk sees, hears and can reach: the result panel's text and colour, today's count, the
// tones recorded in m_sounds, tab order and shortcuts, the About prompt and the names given to a
// screen reader. SetUp switches scan sounds on before the fixture builds the window, and TearDown
// switches them on again after it is gone. kPayload is one well-formed scan used by several tests,
// so scanning it a second time in the same test is the duplicate case.
const QString kPayload = QStringLiteral("01,04,144031900111,12345678,1234.56,20240105,12345678901234567890");

class DeskTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        // Switched on before the fixture's own SetUp, so each scan in the test is expected to add
        // its tone to m_sounds.
        ScanSoundPlayer::SetEnabled(true);
        MainWindowFixture::SetUp();
    }
    void TearDown() override
    {
        MainWindowFixture::TearDown();
        // Switched on again after the window is gone, because the sound switch test turns sounds
        // off.
        ScanSoundPlayer::SetEnabled(true);
    }

    // Background colour of the result panel textState; the scan test compares it between outcomes
    // and waits for it to fall back to rest.
    DWORD PanelColor() const { return Control(QStringLiteral("textState"))->GetBkColor(); }

    // A key with modifiers, at whatever has the focus, as the keyboard sends it.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Falls back to the window itself when nothing holds the focus, so the key always has a
        // receiver.
        QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : Hwnd();
        QTest::keyClick(target, key, modifiers);
        // Processes events so that the window's reaction to the key is visible to the next check.
        ProcessEvents();
    }

    // A row registered on `day` (yyyy-mm-dd), as another desk or an earlier day stored it.
    void StoreRegisteredOn(const QString& number, const QString& day)
    {
        // Goes straight through the store's InsertInvoice statement and bypasses the window, so
        // the window can learn of the row only by reading the register; `day` fills the slot that
        // today's count reads.
        Database().Run(Statements::InsertInvoice, RegistrationValues({QStringLiteral("01"), QStringLiteral("04"), QStringLiteral("144031900111"),
                                           number, QStringLiteral("10.00"), QStringLiteral("2024-01-05"),
                                           QStringLiteral("123456"), QString(), day, 1, QString()}));
    }
};

// One scan of each outcome in turn: a new invoice, the same invoice again, and text that is no
// invoice; the tones must arrive in that order.
TEST_F(DeskTest, EachScanSaysWhichInvoiceLightsThePanelCountsAndSounds)
{
    Scan(kPayload);
    EXPECT_EQ(Window().State(), QStringLiteral("报销入库成功！"));
    // The state line comes first, then a second line with the invoice's number and amount; the gap
    // between number and amount is a full-width space.
    EXPECT_EQ(Text("textState"), QStringLiteral("报销入库成功！\n发票号码 12345678　金额 ¥1234.56"));
    const DWORD stored = PanelColor();
    EXPECT_EQ(Text("textToday"), QStringLiteral("今日已登记 1 张"));

    Scan(kPayload);
    // The duplicate's state names the date it was first stored, which changes from run to run, so
    // only its start is checked.
    EXPECT_TRUE(Window().State().startsWith(QStringLiteral("发票已存在,入库日期【")));
    EXPECT_TRUE(Text("textState").endsWith(QStringLiteral("\n发票号码 12345678　金额 ¥1234.56")));
    const DWORD duplicate = PanelColor();
    EXPECT_EQ(Text("textToday"), QStringLiteral("今日已登记 1 张")) << "a duplicate is no new invoice";

    Scan(QStringLiteral("not an invoice"));
    EXPECT_EQ(Text("textState"), QStringLiteral("二维码格式有误，解析失败！")) << "no invoice, no second line";
    EXPECT_EQ(PanelColor(), duplicate) << "red as the duplicate";

    EXPECT_NE(stored, duplicate);
    EXPECT_EQ(*m_sounds, (std::vector<Tone>{Tone::Stored, Tone::AlreadyStored, Tone::Refused}));

    // The light is for a moment only.
    const DWORD rest = 0xFFF3F6FA;
    // The lit colour must give way to the rest colour within 4000 ms.
    EXPECT_TRUE(kit::test::WaitUntil([&] { return PanelColor() == rest; }, 4000));
}

TEST_F(DeskTest, TodaysCountIsReadFromTheRegister)
{
    m_createWindowInSetUp = false;
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QString yesterday = QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    StoreRegisteredOn(QStringLiteral("00000001"), today);
    StoreRegisteredOn(QStringLiteral("00000002"), today);
    StoreRegisteredOn(QStringLiteral("00000003"), yesterday);
    // The window is built after the three rows exist, so its first count is the two stored today
    // and leaves out yesterday's.
    CreateWindow();
    EXPECT_EQ(Text("textToday"), QStringLiteral("今日已登记 2 张"));

    // Another desk stores one meanwhile: the next scan's count includes it.
    StoreRegisteredOn(QStringLiteral("00000004"), today);
    Scan(kPayload);
    // The count is 4: two earlier rows, the other desk's row and this scan's row. It is read again
    // from the register, not incremented from the 2 shown before.
    EXPECT_EQ(Text("textToday"), QStringLiteral("今日已登记 4 张"));
}

TEST_F(DeskTest, TheSoundSwitchSilencesScansAndIsRemembered)
{
    // Notifying menu_sound toggles the switch. The setting and the menu's text both follow it, and
    // a scan still stores the invoice but records no tone.
    kit::test::Notify(Window(), QStringLiteral("menu_sound"), QStringLiteral("menu_sound"));
    EXPECT_FALSE(DeskSettings::SoundsEnabled());
    EXPECT_EQ(CKestrinWnd::SoundSwitchText(), QStringLiteral("提示音：关"));
    Scan(kPayload);
    EXPECT_EQ(Window().State(), QStringLiteral("报销入库成功！"));
    EXPECT_TRUE(m_sounds->empty());

    // Switched back on. kPayload is now a duplicate, so AlreadyStored is the only tone recorded.
    kit::test::Notify(Window(), QStringLiteral("menu_sound"), QStringLiteral("menu_sound"));
    EXPECT_EQ(CKestrinWnd::SoundSwitchText(), QStringLiteral("提示音：开"));
    Scan(kPayload);
    EXPECT_EQ(*m_sounds, std::vector<Tone>{Tone::AlreadyStored});
}

TEST_F(DeskTest, ShortcutsWorkWhereverTheFocusIs)
{
    int folderPicks = 0;
    int filePicks = 0;
    auto previousFolder = kit::SetFolderPicker([&](HWND, const QString&) {
        ++folderPicks;
        return QString();
    });
    auto previousFile = kit::SetOpenFilePicker([&](HWND) {
        ++filePicks;
        return QString();
    });
    // One invoice is stored so that each query below has exactly one row to find.
    Scan(kPayload);

    // From inside a text field, as well as from the window.
    ASSERT_TRUE(TypeInto("editBackup", "abc"));
    // Ctrl+2 and Ctrl+1 switch tabs even while the backup field has the focus and holds text.
    Press(Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(Window().CurrentTab(), 1);
    Press(Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(Window().CurrentTab(), 0);
    kit::test::FocusWindow(Hwnd());
    Press(Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(Window().CurrentTab(), 1);

    // F5 runs the query; so does Enter, on the page and in a date field.
    EXPECT_EQ(List().GetCount(), 0);
    Press(Qt::Key_F5);
    // Each query finds the one stored invoice, and queryclearbtn empties the list again before the
    // next way of querying is tried.
    EXPECT_EQ(List().GetCount(), 1);
    Click("queryclearbtn");
    ASSERT_EQ(List().GetCount(), 0);
    kit::test::FocusWindow(Hwnd());
    Press(Qt::Key_Return);
    EXPECT_EQ(List().GetCount(), 1);
    Click("queryclearbtn");
    ASSERT_TRUE(TypeInto("startdate", "2024-01-01"));
    // Enter inside the start-date field also runs the query, and the one row is still found from
    // that start date.
    Press(Qt::Key_Return);
    EXPECT_EQ(List().GetCount(), 1);

    // F5 on the scan page is nothing.
    Press(Qt::Key_1, Qt::ControlModifier);
    // F5 on the scan page neither runs a query nor leaves the page.
    Press(Qt::Key_F5);
    EXPECT_EQ(Window().CurrentTab(), 0);

    Press(Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(folderPicks, 1);
    ASSERT_TRUE(TypeInto("editCode", ""));
    Press(Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(filePicks, 1);
    // The editing keys of a field stay the field's.
    ASSERT_TRUE(TypeInto("editCode", "123"));
    // Inside the field, Ctrl+A selects the field's own text instead of firing a window shortcut,
    // so Delete then leaves the field empty.
    Press(Qt::Key_A, Qt::ControlModifier);
    Press(Qt::Key_Delete);
    EXPECT_EQ(Text("editCode"), QString());

    kit::SetFolderPicker(previousFolder);
    kit::SetOpenFilePicker(previousFile);
}

TEST_F(DeskTest, AccessKeysPressTheirButtons)
{
    // Alt+S stores the typed invoice as 手工入库(S) does; Alt+C clears.
    ASSERT_TRUE(TypeInto("editCode", "144031900111"));
    ASSERT_TRUE(TypeInto("editNumber", "87654321"));
    ASSERT_TRUE(TypeInto("editValue", "10.00"));
    ASSERT_TRUE(TypeInto("controlDate", "2024-01-05"));
    // Alt+S stores the four typed fields as a manual entry, and Alt+C then empties them.
    Press(Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(Window().State(), QStringLiteral("报销入库成功！"));
    Press(Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(Text("editCode"), QString());
    // The page's own keys only: the query page's 清空(R) is not on this page.
    ASSERT_TRUE(TypeInto("editCode", "1"));
    // Alt+R belongs to the query page, so on the scan page it must leave the field's text alone.
    Press(Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(Text("editCode"), QStringLiteral("1"));
}

class DeskWithoutBrowserTest : public DeskTest {
protected:
    void SetUp() override
    {
        // Cleared before the base SetUp builds the window, so the window is made without its start
        // page.
        m_withStartPage = false;
        DeskTest::SetUp();
    }
};

TEST_F(DeskWithoutBrowserTest, TabReachesEveryButtonAndTheFormInOrder)
{
    kit::test::FocusWindow(Hwnd());
    QStringList visited;
    // Forty Tab presses. A name is kept only at its first visit, so visited holds the order in
    // which controls were first reached.
    for (int i = 0; i < 40; ++i) {
        Press(Qt::Key_Tab);
        const QString name = kit::test::FocusedControlName(Hwnd());
        if (!name.isEmpty() && !visited.contains(name))
            visited << name;
    }
    const QStringList scanPage{QStringLiteral("logo"),       QStringLiteral("scan"),       QStringLiteral("query"),
                               QStringLiteral("menubtn"),    QStringLiteral("minbtn"),     QStringLiteral("closebtn"),
                               QStringLiteral("editCode"),   QStringLiteral("editNumber"), QStringLiteral("editValue"),
                               QStringLiteral("controlDate"), QStringLiteral("editCheck"), QStringLiteral("editBackup"),
                               QStringLiteral("clearbtn"),   QStringLiteral("insertbtn")};
    // Names outside scanPage are dropped before the comparison: other stops are allowed, but every
    // listed control must be reached, in exactly this order.
    QStringList inOrder;
    for (const QString& name : visited)
        if (scanPage.contains(name))
            inOrder << name;
    EXPECT_EQ(inOrder, scanPage) << visited.join(u' ').toStdString();

    // Space presses the focused button; a button reached by Tab shows it.
    while (kit::test::FocusedControlName(Hwnd()) != QLatin1String("query"))
        Press(Qt::Key_Tab);
    // Space on the focused query tab button switches to tab 1.
    Press(Qt::Key_Space);
    EXPECT_EQ(Window().CurrentTab(), 1);
}

TEST_F(DeskTest, EscClosesAPromptWhileEnterAndSpaceDoNot)
{
    bool stayedAfterEnterAndSpace = false;
    QString first;
    QString second;
    // Runs when the About prompt opens. It reads both text lines, presses Enter and then Space,
    // lets events run for 50 ms, records whether the prompt is still visible, and finally presses
    // Escape.
    kit::test::WhenModalWindowShown(QStringLiteral("CJsAlertDlg"), [&](HWND dlg) {
        auto* prompt = static_cast<CJsAlertDlg*>(CWindowWnd::FromHandle(dlg));
        first = prompt->FindControl(QStringLiteral("TextName"))->GetText();
        second = prompt->FindControl(QStringLiteral("TextName1"))->GetText();
        EXPECT_EQ(prompt->FindControl(QStringLiteral("TitleText"))->GetText(), QStringLiteral("关于 Kestrin"));
        kit::test::PressKey(dlg, VK_RETURN);
        kit::test::PressKey(dlg, VK_SPACE);
        ProcessEvents(50);
        stayedAfterEnterAndSpace = kit::IsWindowVisible(dlg);
        kit::test::PressKey(dlg, VK_ESCAPE);
    });
    // One invoice is stored first so that About reports a count of 1.
    Scan(kPayload);
    kit::test::Notify(Window(), QStringLiteral("menu_about"), QStringLiteral("menu_about"));
    EXPECT_TRUE(stayedAfterEnterAndSpace);
    // After Escape, no CJsAlertDlg may remain.
    EXPECT_EQ(kit::test::FindWindow(QStringLiteral("CJsAlertDlg")), nullptr);
    EXPECT_TRUE(first.contains(QStringLiteral("V1.1"))) << first.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("已存发票 1 张"))) << second.toStdString();
}

TEST_F(DeskTest, EveryControlHasTheNameAClerkWouldRead)
{
    const std::pair<const char*, const char*> cases[] = {
        {"editCode", "发票代码"},  {"editValue", "发票金额"}, {"controlDate", "开票日期"},
        {"editBackup", "备注"},    {"insertbtn", "手工入库"}, {"clearbtn", "清空"},
        {"menubtn", "菜单"},       {"closebtn", "关闭"},     {"minbtn", "最小化"},
        {"scan", "扫码登记"},      {"logo", "访问 Kestrin 网站"},
    };
    // Each name is read through Qt's accessibility interface, as a screen reader would get it.
    for (const auto& [name, expected] : cases) {
        QWidget* widget = Control(QLatin1String(name))->GetWidget();
        ASSERT_NE(widget, nullptr) << name;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(accessible, nullptr) << name;
        EXPECT_EQ(accessible->text(QAccessible::Name), QString::fromUtf8(expected)) << name;
    }
    // The panel's name follows its text, so a screen reader reads the result.
    Scan(kPayload);
    QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(Control(QStringLiteral("textState"))->GetWidget());
    // The panel's name must now begin with the scan's state text.
    EXPECT_TRUE(panel->text(QAccessible::Name).startsWith(QStringLiteral("报销入库成功！")));
    EXPECT_EQ(panel->role(), QAccessible::StaticText);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(Control(QStringLiteral("insertbtn"))->GetWidget())->role(),
              QAccessible::Button);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(Control(QStringLiteral("editCode"))->GetWidget())->role(),
              QAccessible::EditableText);
}

} // namespace
