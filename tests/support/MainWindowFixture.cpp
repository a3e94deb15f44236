/*
 * Drives the real main window in tests. SetUp swaps in a recording sound player, sends opened
 * addresses to m_openedUrls, can install a skin without the browser, makes a fresh database and,
 * unless the test defers it, creates and shows the window. The helpers then act as a user would,
 * by typing, clicking and pressing keys. They answer the dialogs this raises through handlers
 * registered with kit::test::WhenWindowShown before the action. TearDown closes the window before
 * releasing the database, then restores the URL handler and the sound player.
 */
#include "tests/support/MainWindowFixture.h"

#include "app/ScanSoundPlayer.h"
#include "store/Statements.h"
#include "ui/kit/CLabelUI.h"
#include "ui/kit/CListUI.h"
#include "ui/kit/CPaintManagerUI.h"
#include "ui/kit/DesktopServices.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>

#include <memory>

namespace {

// Appends each requested tone to the vector it shares with the fixture's m_sounds, so the test can
// read the tones after the player has been handed over.
class RecordingSoundPlayer : public ScanSoundPlayer {
public:
    explicit RecordingSoundPlayer(std::shared_ptr<std::vector<ScanFeedback::Tone>> sounds)
        : m_sounds(std::move(sounds))
    {
    }
    void Play(ScanFeedback::Tone tone) override { m_sounds->push_back(tone); }

private:
    std::shared_ptr<std::vector<ScanFeedback::Tone>> m_sounds;
};

} // namespace

void MainWindowFixture::SetUp()
{
    // Installed before any window exists, so every tone the window asks for is recorded.
    ScanSoundPlayer::Replace(std::make_unique<RecordingSoundPlayer>(m_sounds));
    // Start pages and echo requests stay on this machine.
    qputenv("KESTRIN_ECHO_TARGET", "127.0.0.1");
    // Set before the optional skin copy, whose Install points the resource path at its own folder
    // afterwards.
    CPaintManagerUI::SetResourcePath(QStringLiteral(KESTRIN_SKIN_DIR));
    if (!m_withStartPage) {
        m_skinWithoutBrowser = std::make_unique<SkinWithoutBrowser>();
        ASSERT_TRUE(m_skinWithoutBrowser->Install());
    }
    // The handler keeps only the address text and reports success for each one.
    kit::SetOpenUrlHandler([this](const QString& url) {
        m_openedUrls << url;
        return true;
    });
    using Connect = TempInvoiceDatabase::Connect;
    // With a data link file, the database is left unopened here, so only the Open below, through
    // the link, opens it.
    m_database = std::make_unique<TempInvoiceDatabase>(m_provider,
                                                       m_openThroughDataLinkFile ? Connect::No : Connect::Yes);
    ASSERT_TRUE(m_database->IsValid()) << m_database->Error().toStdString();
    if (m_openThroughDataLinkFile) {
        const QDir folder(m_database->Directory());
        const QString link = folder.filePath(QStringLiteral("invoice.udl"));
        ASSERT_TRUE(WriteDataLinkFile(link, m_database->ConnectionString()));
        // No encrypted file lies there: only the data link file can open a database.
        ASSERT_TRUE(m_database->Connection().Open(
            QString(), QString(), link, -1,
            Statements::ConnectionString(folder.filePath(QStringLiteral("missing-") + Statements::DatabaseFileName))))
            << m_database->Messages().join(QLatin1Char('\n')).toStdString();
    }
    if (m_createWindowInSetUp)
        CreateWindow();
}

void MainWindowFixture::CreateWindow()
{
    // The window is given the fixture's CAdoConnection, so both work on the same open database.
    // ConfigureWindow runs before Create, so its seams are in place when the window is built.
    m_window = std::make_unique<TestKestrinWnd>(m_database->Connection());
    ConfigureWindow(*m_window);
    ASSERT_NE(m_window->Create(nullptr, QStringLiteral("KestrinWnd"), UI_WNDSTYLE_FRAME, 0, 0, 0, 800, 572),
              nullptr);
    m_window->CenterWindow();
    m_window->ShowWindow(true, true);
    kit::test::ProcessEvents(20);
    // Scan types into the window by its handle, so the window is given the keyboard focus here.
    kit::test::FocusWindow(Hwnd());
}

void MainWindowFixture::TearDown()
{
    // Only a created window has a handle to close. Waiting until the handle is gone makes the
    // window's end come before the database it uses is reset.
    if (m_window && m_window->GetHWND() != nullptr) {
        HWND hwnd = m_window->GetHWND();
        m_window->Close(1);
        kit::test::WaitForWindowGone(hwnd);
    }
    // The window is released before the database, because it holds the database's connection.
    m_window.reset();
    m_database.reset();
    kit::SetOpenUrlHandler({});
    ScanSoundPlayer::Replace(nullptr);
}

CControlUI* MainWindowFixture::Control(const QString& name) const
{
    return m_window->FindControl(name);
}

QString MainWindowFixture::Text(const QString& name) const
{
    const CControlUI* control = Control(name);
    // An unknown name gives empty text instead of a null dereference.
    return control != nullptr ? control->GetText() : QString();
}

void MainWindowFixture::Scan(const QString& payload)
{
    kit::test::TypeText(Hwnd(), payload);
    kit::test::PressKey(Hwnd(), VK_RETURN);
    // Events are processed after Enter, so the window has handled the keystrokes before the call
    // returns.
    kit::test::ProcessEvents();
}

bool MainWindowFixture::Click(const QString& controlName)
{
    const bool clicked = kit::test::Click(Control(controlName));
    kit::test::ProcessEvents();
    return clicked;
}

bool MainWindowFixture::TypeInto(const QString& controlName, const QString& text)
{
    return kit::test::TypeInto(Control(controlName), text);
}

DWORD MainWindowFixture::StateColor() const
{
    const auto* label = dynamic_cast<const CLabelUI*>(Control(QStringLiteral("textState")));
    // Returns 0 when the label is missing or is not a CLabelUI.
    return label != nullptr ? label->GetTextColor() : 0;
}

bool MainWindowFixture::WriteDataLinkFile(const QString& path, const QString& connectionString)
{
    // The WriteBom flag makes the encoder put the byte-order mark first, and each character then
    // takes two bytes.
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    const QByteArray bytes =
        encoder.encode(QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n")
                       + connectionString + QStringLiteral("\r\n"));
    QFile file(path);
    // Returns false when the file cannot be opened or when not every byte is written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QString MainWindowFixture::ClickAnsweringPrompt(const QString& controlName)
{
    // The prompt may outlive this call's interest in it: the flag, shared
    // with the handler, keeps a late prompt from writing into a gone frame.
    auto prompt = std::make_shared<QString>();
    auto listening = std::make_shared<bool>(true);
    // The handler is registered before the click, because the prompt can appear while the click is
    // being handled.
    kit::test::WhenWindowShown(QStringLiteral("CJsAlertDlg"), [prompt, listening](HWND dlg) {
        if (!*listening)
            return;
        auto* window = static_cast<WindowImplBase*>(CWindowWnd::FromHandle(dlg));
        *prompt = window->FindControl(QStringLiteral("TextName"))->GetText();
        kit::test::Click(dlg, QStringLiteral("ButtonConfirm"));
    });
    // Clearing the flag after the click makes any prompt shown later ignored, leaving the returned
    // text as it stood then.
    EXPECT_TRUE(Click(controlName)) << controlName.toStdString();
    *listening = false;
    // Empty when no prompt was shown during the click.
    return *prompt;
}

QString MainWindowFixture::Query(const QString& start, const QString& end)
{
    // Clearing first means an empty argument leaves a date field as the clear button set it, not
    // as the previous query left it.
    EXPECT_TRUE(Click("queryclearbtn"));
    if (!start.isEmpty()) {
        EXPECT_TRUE(TypeInto("startdate", start));
    }
    if (!end.isEmpty()) {
        EXPECT_TRUE(TypeInto("enddate", end));
    }
    return ClickAnsweringPrompt("querybtn");
}

CListUI& MainWindowFixture::List() const
{
    // Expects listdata to exist and to be a CListUI; the reference is to the window's own list.
    return *dynamic_cast<CListUI*>(Control("listdata"));
}

QStringList MainWindowFixture::Column(int column) const
{
    QStringList texts;
    // Gives the text in `column` for each row, in list order.
    for (int i = 0; i < List().GetCount(); ++i)
        texts << List().GetItemAt(i)->GetText(column);
    return texts;
}

QString MainWindowFixture::VoidRow(int row, Answer answer)
{
    // The row is clicked as a user would click it, and the selection is checked, because voiding
    // acts on whatever is selected.
    EXPECT_TRUE(kit::test::ClickListRow(&List(), row));
    EXPECT_EQ(List().GetCurSel(), row);
    return VoidSelection(answer);
}

QString MainWindowFixture::VoidSelection(Answer answer, bool byKey)
{
    // A single flag silences both handlers once the void has run, so a late dialog neither writes
    // nor clicks.
    auto listening = std::make_shared<bool>(true);
    auto question = std::make_shared<QString>();
    // Cleared first, so the test sees empty text when no question was asked.
    m_confirmQuestion.clear();
    kit::test::WhenWindowShown(QStringLiteral("CTextDlg"), [question, listening, answer](HWND dlg) {
        if (!*listening)
            return;
        auto* window = static_cast<WindowImplBase*>(CWindowWnd::FromHandle(dlg));
        *question = window->FindControl(QStringLiteral("TextName"))->GetText();
        // `answer` decides which button closes the reason dialog.
        kit::test::Click(dlg, answer == Answer::Confirm ? QStringLiteral("ButtonConfirm")
                                                        : QStringLiteral("ButtonCancel"));
    });
    QString prompt;
    // The Del key path does not go through ClickAnsweringPrompt, so it registers its own prompt
    // handler.
    if (byKey) {
        auto shown = std::make_shared<QString>();
        kit::test::WhenWindowShown(QStringLiteral("CJsAlertDlg"), [shown, listening](HWND dlg) {
            if (!*listening)
                return;
            auto* window = static_cast<WindowImplBase*>(CWindowWnd::FromHandle(dlg));
            *shown = window->FindControl(QStringLiteral("TextName"))->GetText();
            kit::test::Click(dlg, QStringLiteral("ButtonConfirm"));
        });
        kit::test::PressKey(Hwnd(), VK_DELETE);
        kit::test::ProcessEvents();
        prompt = *shown;
    } else {
        prompt = ClickAnsweringPrompt("querydeletebtn");
    }
    *listening = false;
    // The question is stored only after both handlers are silenced, so it holds the text from this
    // void alone.
    m_confirmQuestion = *question;
    return prompt;
}
