/*
 * Tests the main window through a fixture that builds it, feeding it kit notifications, typed
 * characters and raw WM_CHAR messages, then checking its controls, tab page, scan buffer and state
 * text. SendNotify delivers a notification as if a named control sent it, and CurrentPage reads
 * the selection of the "switch" tab layout. The scan tests check that characters typed outside an
 * edit box collect in the window's scan buffer. An Enter, a long pause or a page switch ends that
 * scan. The last test builds its own window on a connection that failed to open, outside the
 * fixture.
 */
#include "tests/support/MainWindowFixture.h"

#include "app/CKestrinApp.h"
#include "store/DataLocation.h"
#include "store/Statements.h"
#include "tests/support/MessageBoxCapture.h"
#include "ui/kit/CLabelUI.h"
#include "ui/kit/CPaintManagerUI.h"
#include "ui/kit/CTabLayoutUI.h"
#include "tests/support/KitTestSupport.h"

#include <QGuiApplication>
#include <QScreen>

#include <tuple>

namespace {

using kit::test::ProcessEvents;

// Adds two shortcuts to MainWindowFixture; the fixture supplies the window, its controls and the
// typing helpers.
class KestrinWndTest : public MainWindowFixture {
protected:
    // A notification as the kit would deliver it, from a control of that name.
    void SendNotify(const QString& type, const QString& senderName)
    {
        kit::test::Notify(Window(), type, senderName);
    }

    int CurrentPage() const
    {
        // The static_cast relies on "switch" being a tab layout; the tests below show page 0 is
        // the scan page and page 1 the query page.
        return static_cast<CTabLayoutUI*>(Control(QStringLiteral("switch")))->GetCurSel();
    }
};

TEST_F(KestrinWndTest, OpensCentredAtItsSize)
{
    const QRect rect = Window().GetWindowRect();
    // 800 by 572 is also the size the database-less test below passes to Create.
    EXPECT_EQ(rect.size(), QSize(800, 572));
    const QRect work = Window().GetWorkArea();
    // Centring is allowed one pixel of slack per axis, because an odd difference between work area
    // and window cannot be split evenly.
    EXPECT_LE(std::abs(rect.center().x() - work.center().x()), 1);
    EXPECT_LE(std::abs(rect.center().y() - work.center().y()), 1);
    EXPECT_EQ(Text("titleText"), "Kestrin");
}

TEST_F(KestrinWndTest, EveryControlTheProgramUsesIsInTheLayout)
{
    for (const char* name :
         {"switch", "scan", "query", "clearbtn", "insertbtn", "querybtn", "queryclearbtn", "querydeletebtn",
          "menubtn", "minbtn", "closebtn", "logo", "editCode", "editNumber", "editValue", "editCheck",
          "editBackup", "controlDate", "textState", "startdate", "enddate", "listdata", "titleText",
          "webBrowser"}) {
        // Streaming the name makes a failure report which control the layout lacks.
        EXPECT_NE(Control(QLatin1String(name)), nullptr) << name;
    }
}

TEST_F(KestrinWndTest, ClickNamesAndTypesMatchInAnyLetterCase)
{
    // "CLICK" and "ClearBtn" differ from "click" and "clearbtn" only in letter case, so an emptied
    // field shows that both are compared without case.
    ASSERT_TRUE(TypeInto("editCode", "144031900111"));
    SendNotify("CLICK", "ClearBtn");
    EXPECT_EQ(Text("editCode"), "");

    SendNotify("Click", "LOGO");
    // The logo's URL lands in the fixture's m_openedUrls, so the test can count it without a
    // browser opening.
    EXPECT_EQ(m_openedUrls.size(), 1);
}

TEST_F(KestrinWndTest, PageNamesMatchOnlyAsWritten)
{
    // "Query" differs in case from the page button "query", so page 0 stays selected, while below
    // the type "SELECTCHANGED" in capitals still matches.
    SendNotify("SelectChanged", "Query");
    EXPECT_EQ(CurrentPage(), 0);
    // The window's own CurrentTab must move in step with the layout's selection.
    EXPECT_EQ(Window().CurrentTab(), 0);

    SendNotify("SELECTCHANGED", "query");
    EXPECT_EQ(CurrentPage(), 1);
    EXPECT_EQ(Window().CurrentTab(), 1);
}

TEST_F(KestrinWndTest, SwitchingPagesClearsOnlyOnARealChange)
{
    ASSERT_TRUE(TypeInto("editCode", "144031900111"));
    ASSERT_TRUE(Click("scan")); // already shown
    // Clicking the page already shown is no change, so the typed code survives.
    EXPECT_EQ(Text("editCode"), "144031900111");

    ASSERT_TRUE(Click("query"));
    EXPECT_EQ(CurrentPage(), 1);
    ASSERT_TRUE(Click("scan"));
    EXPECT_EQ(CurrentPage(), 0);
    // Only a real change, query and then back to scan, empties the edit box.
    EXPECT_EQ(Text("editCode"), "");
}

TEST_F(KestrinWndTest, TypedCharactersGoToTheScanBufferUnlessAnEditBoxHasThem)
{
    // No edit box has focus here, so the characters, commas included, land in the scan buffer.
    kit::test::TypeText(Hwnd(), "01,10");
    EXPECT_EQ(Window().ScanBuffer(), "01,10");

    // TypeInto focuses the edit box, so these characters go into the box and the buffer keeps
    // "01,10".
    ASSERT_TRUE(TypeInto("editValue", "12.5"));
    EXPECT_EQ(Text("editValue"), "12.5");
    EXPECT_EQ(Window().ScanBuffer(), "01,10");

    // A click on a button gives the keys back to the window.
    ASSERT_TRUE(Click("clearbtn"));
    kit::test::TypeText(Hwnd(), ",x");
    // Only the tail is checked, because the buffer may still hold earlier characters; it must not
    // have picked up the edit box's "12.5".
    EXPECT_TRUE(Window().ScanBuffer().endsWith(",x"));
    EXPECT_FALSE(Window().ScanBuffer().contains("12.5"));
}

TEST_F(KestrinWndTest, EveryEnterEndsTheScanAndAFailedOneIsDropped)
{
    Scan("abc");
    // "abc" cannot be parsed, so the failure message appears in the expected colour and the buffer
    // is emptied rather than kept.
    EXPECT_EQ(Window().State(), "二维码格式有误，解析失败！");
    EXPECT_EQ(StateColor(), 0xFFFF0000u);
    EXPECT_EQ(Window().ScanBuffer(), "");
    kit::test::TypeText(Hwnd(), "de");
    // The next characters start from an empty buffer.
    EXPECT_EQ(Window().ScanBuffer(), "de");

    // Switching pages drops a scan under way.
    ASSERT_TRUE(Click("query"));
    EXPECT_EQ(Window().ScanBuffer(), "");
}

TEST_F(KestrinWndTest, ScanCharactersMoreThanASecondApartStartANewScan)
{
    kit::test::TypeText(Hwnd(), "01,10");
    // Waiting 100 ms beyond kPauseBetweenScans puts the gap clearly past the limit, so "ab" starts
    // a new scan and "01,10" is dropped.
    kit::test::ProcessEvents(int(ScanBuffer::kPauseBetweenScans.count()) + 100);
    kit::test::TypeText(Hwnd(), "ab");
    EXPECT_EQ(Window().ScanBuffer(), "ab");
}

TEST_F(KestrinWndTest, ScannedBytesKeepTheirCodeWithoutSignExtension)
{
    // 0xE9 and 0x80 have the high bit set and would turn negative as a signed char; the expected
    // text takes them as code points U+00E9 and U+0080.
    Window().SendMessage(WM_CHAR, 0x41, 0);
    Window().SendMessage(WM_CHAR, 0xE9, 0);
    Window().SendMessage(WM_CHAR, 0x80, 0);
    EXPECT_EQ(Window().ScanBuffer(), QString::fromUtf16(u"A\u00e9\u0080"));
}

TEST_F(KestrinWndTest, CloseButtonDestroysTheWindow)
{
    HWND hwnd = Hwnd();
    ASSERT_TRUE(Click("closebtn"));
    // The window goes away asynchronously, so the test waits for its handle to disappear.
    EXPECT_TRUE(kit::test::WaitForWindowGone(hwnd));
}

TEST_F(KestrinWndTest, MinimiseButtonMinimises)
{
    ASSERT_TRUE(Click("minbtn"));
    EXPECT_TRUE(kit::test::WaitUntil([this] { return Window().IsMinimized(); }, 2000));
}

TEST_F(KestrinWndTest, AboutBoxShowsTheVersionAndClosesOnlyOnItsConfirmButton)
{
    // A long data folder, with a part longer than a line by itself.
    const QString dataHome = QStringLiteral("/srv/clerk/share/finance-department/desk-02/") + QString(60, u'x');
    // Only program and dataHome are set; Resolve derives from them the register path that the
    // about box shows.
    DataLocation::Folders installed;
    installed.program = QStringLiteral("/usr/bin/");
    installed.dataHome = dataHome;
    Window().SetDataLocation(DataLocation::Resolve(installed));
    QString first;
    bool stillOpenAfterKeys = false;
    QRect firstRect;
    QRect secondRect;
    int firstNeeds = 0;
    int firstUnwrapped = 0;
    int secondNeeds = 0;
    // SendNotify below returns only after the box closes, so every check on the dialog happens in
    // this handler, which then closes it.
    kit::test::WhenWindowShown(QStringLiteral("CJsAlertDlg"), [&](HWND dlg) {
        auto* window = static_cast<WindowImplBase*>(CWindowWnd::FromHandle(dlg));
        first = window->FindControl(QStringLiteral("TextName"))->GetText();
        // Every line of both texts has its room, one below the other.
        for (auto [name, rect, needs] : {std::tuple{"TextName", &firstRect, &firstNeeds},
                                         std::tuple{"TextName1", &secondRect, &secondNeeds}}) {
            const auto* label = dynamic_cast<CLabelUI*>(window->FindControl(QLatin1String(name)));
            ASSERT_NE(label, nullptr);
            *rect = label->GetPos();
            *needs = label->WrappedTextHeight(rect->width());
            // The height at a width of 100000 is the unwrapped baseline, taken for the first label
            // only, to show that the path really wrapped.
            if (needs == &firstNeeds)
                firstUnwrapped = label->WrappedTextHeight(100000);
        }
        // Return and Space come before the confirm click; the box must ignore them.
        kit::test::PressKey(dlg, VK_RETURN);
        kit::test::PressKey(dlg, VK_SPACE);
        kit::test::ProcessEvents(20);
        // A null from FromHandle would mean the dialog object is already gone, so it is tested
        // before visibility.
        stillOpenAfterKeys = CWindowWnd::FromHandle(dlg) != nullptr && window->IsVisible();
        kit::test::Click(dlg, QStringLiteral("ButtonConfirm"));
    });
    SendNotify("menu_about", "menubtn"); // returns when the box is closed
    EXPECT_TRUE(first.contains("V1.1")) << first.toStdString();
    // The register file is invoice.ss under kestrin in the data home.
    EXPECT_TRUE(first.contains(dataHome + "/kestrin/invoice.ss")) << first.toStdString();
    EXPECT_TRUE(stillOpenAfterKeys);
    EXPECT_GE(firstRect.height(), firstNeeds);
    EXPECT_GE(secondRect.height(), secondNeeds);
    // The long path is wrapped onto lines of its own (the second text holds
    // the journal's head, whose hash wraps differently from run to run).
    EXPECT_GT(firstNeeds, firstUnwrapped) << "the path takes lines of its own";
    // The first text must end above the second's top, so they do not overlap.
    EXPECT_LE(firstRect.bottom(), secondRect.top());
}

TEST(KestrinWndWithoutDatabase, OneDatabaseMessageThenTheWindowWorks)
{
    MessageBoxCapture messages;
    CAdoConnection connection;
    // A path in a folder that does not exist makes Open fail without any message box of its own.
    EXPECT_FALSE(connection.Open(QString(), QString(), QString(), -1,
                                 Statements::ConnectionString(QStringLiteral("/nonexistent/invoice.ss"))));
    // The application object shows why; the connection keeps it.
    EXPECT_FALSE(connection.LastError().isEmpty());
    EXPECT_TRUE(messages.Messages().isEmpty());

    // The skin folder is set before Create so that the window can load its layout.
    CPaintManagerUI::SetResourcePath(QStringLiteral(KESTRIN_SKIN_DIR));
    CKestrinWnd window(connection);
    ASSERT_NE(window.Create(nullptr, QStringLiteral("KestrinWnd"), UI_WNDSTYLE_FRAME, 0, 0, 0, 800, 572),
              nullptr);
    window.ShowWindow();
    kit::test::FocusWindow(window.GetHWND());
    // A scan that parses, so the state reports the failed insert instead of a format error.
    kit::test::TypeText(window.GetHWND(), "01,10,011001605111,80100798,64.9,20161018,85342965681116380258");
    kit::test::PressKey(window.GetHWND(), VK_RETURN);
    EXPECT_EQ(window.State(), "入库失败，请重新操作！");
    // Closing and then waiting for the handle lets the window be destroyed before it and the
    // connection leave scope.
    window.Close(1);
    kit::test::WaitForWindowGone(window.GetHWND());
}

} // namespace
