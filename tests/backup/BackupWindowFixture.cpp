/*
 * Test fixture that drives the main window's export and import through its menu and answers their
 * dialogs. SetUp installs folder and file pickers returning m_folderAnswer and m_fileAnswer before
 * the base fixture creates the window; TearDown removes them after the base is torn down. Export
 * and Import send a menu notification while a PromptAnswerer polls for the alert dialog, records
 * its text and confirms it. Other helpers store invoices through the window's own connection,
 * write import files into a scratch folder and list the backup files in the export folder.
 */
#include "tests/backup/BackupWindowFixture.h"

#include "backup/BackupField.h"
#include "backup/ImportStatement.h"
#include "store/Statements.h"
#include "tests/backup/BackupTestFiles.h"
#include "ui/CProgressDlg.h"
#include "ui/kit/CControlUI.h"
#include "ui/kit/DesktopServices.h"
#include "tests/support/KitTestSupport.h"

#include <QDir>
#include <QTimer>

// Every 5 ms looks for an alert window. When one is up, it records the TextName control's text,
// runs onShown, clicks ButtonConfirm, then waits for the window to close so the same alert is not
// recorded twice.
PromptAnswerer::PromptAnswerer(std::function<void()> onShown)
    : m_timer(new QTimer), m_onShown(std::move(onShown))
{
    m_timer->setInterval(5);
    QObject::connect(m_timer, &QTimer::timeout, [this] {
        HWND prompt = kit::test::FindWindow(QStringLiteral("CJsAlertDlg"));
        if (prompt == nullptr)
            return;
        auto* window = static_cast<WindowImplBase*>(CWindowWnd::FromHandle(prompt));
        m_texts << window->FindControl(QStringLiteral("TextName"))->GetText();
        if (m_onShown)
            m_onShown();
        kit::test::Click(prompt, QStringLiteral("ButtonConfirm"));
        kit::test::WaitForWindowGone(prompt);
    });
    m_timer->start();
}

// The timer is owned here, and deleting it stops the polling.
PromptAnswerer::~PromptAnswerer()
{
    delete m_timer;
}

void BackupWindowFixture::SetUp()
{
    ASSERT_TRUE(m_exportDir.isValid());
    ASSERT_TRUE(m_scratchDir.isValid());
    m_folderAnswer = m_exportDir.path();
    // The lambdas read the members when called, so a test can change the answers after SetUp.
    kit::SetFolderPicker([this](HWND, const QString&) { return m_folderAnswer; });
    kit::SetOpenFilePicker([this](HWND) { return m_fileAnswer; });
    // Export and import are about the window's own threads: no browser.
    m_withStartPage = false;
    MainWindowFixture::SetUp();
}

void BackupWindowFixture::TearDown()
{
    // The window is torn down first, so no dialog can reach a picker after it is cleared.
    MainWindowFixture::TearDown();
    kit::SetOpenFilePicker({});
    kit::SetFolderPicker({});
}

void BackupWindowFixture::Store(const QStringList& fields, const QString& remark)
{
    // Dates go in as dates, or as Null when there is none.
    // Through the window's connection (idle between commands): opening a
    // connection of its own per row would cost a key derivation each time.
    const auto values = ImportStatement::Values(fields, remark);
    ASSERT_TRUE(values.has_value());
    const bool stored = Database().Connection().Execute(ImportStatement::For(*values), *values);
    ASSERT_TRUE(stored) << Database().Connection().LastError().toStdString();
}

void SendMenuItem(CKestrinWnd& window, const QString& item)
{
    kit::test::Notify(window, item, item);
}

void BackupWindowFixture::ConfigureWindow(TestKestrinWnd& window)
{
    // A short pause keeps imports quick, and every progress percent the bar is given is recorded
    // in m_barValues.
    window.SetImportPause(std::chrono::milliseconds(kTestPauseMs));
    window.SetBarObserver([this](int percent) { m_barValues.push_back(percent); });
}

QStringList BackupWindowFixture::Export(const std::function<void()>& onPrompt)
{
    PromptAnswerer prompts(onPrompt);
    // Texts are read while prompts still exists, so they include each alert answered during the
    // export.
    SendMenuItem(Window(), QStringLiteral("menu_export"));
    return prompts.Texts();
}

QStringList BackupWindowFixture::Import(const QString& file)
{
    return Import(Window(), file);
}

QStringList BackupWindowFixture::Import(CKestrinWnd& window, const QString& file)
{
    // The file picker will return this path when the import asks for a file.
    m_fileAnswer = file;
    PromptAnswerer prompts;
    SendMenuItem(window, QStringLiteral("menu_import"));
    return prompts.Texts();
}

QStringList BackupWindowFixture::ImportThroughWindowOn(TempInvoiceDatabase& database, const QString& file, int times)
{
    // A separate window on another database, created and closed within this call; each of the
    // times imports adds its alert texts.
    TestKestrinWnd window(database.Connection());
    ConfigureWindow(window);
    if (window.Create(nullptr, QStringLiteral("KestrinWnd"), UI_WNDSTYLE_FRAME, 0, 0, 0, 800, 572) == nullptr) {
        ADD_FAILURE() << "no main window on the database";
        return {};
    }
    window.ShowWindow();
    QStringList prompts;
    for (int i = 0; i < times; ++i)
        prompts += Import(window, file);
    window.Close(1);
    kit::test::WaitForWindowGone(window.GetHWND());
    return prompts;
}

void BackupWindowFixture::StoreInvoicesOfEveryShape()
{
    // Three shapes: the first invoice with a remark; one without date, both types and with
    // auto-scan 0; and one whose check code holds a quote, a hash and an accented letter, with a
    // timed operation date.
    QStringList undated = Invoice(2);
    undated[BackupDate].clear();
    undated[BackupTopType].clear();
    undated[BackupSubType].clear();
    undated[BackupAutoScan] = QStringLiteral("0");
    QStringList unusual = Invoice(3);
    unusual[BackupCheckCode] = QStringLiteral("12'34 é#");
    unusual[BackupCheckBit] = QStringLiteral("12345");
    unusual[BackupOpDate] = QStringLiteral("2024-04-01 13:45:10");
    Store(Invoice(1), QStringLiteral("中文备注"));
    Store(undated);
    Store(unusual);
}

QStringList BackupWindowFixture::BackupFiles() const
{
    QDir folder(m_exportDir.path());
    // Sorted by name, which orders the files by their fixed-width timestamps.
    return folder.entryList({QStringLiteral("Backup*.dat")}, QDir::Files, QDir::Name);
}

QString BackupWindowFixture::WriteImportFile(const QByteArray& bytes)
{
    // The counter gives each scratch file its own name.
    const QString path = m_scratchDir.filePath(QStringLiteral("import%1.dat").arg(++m_nScratchFiles));
    EXPECT_TRUE(WriteBytes(path, bytes));
    return path;
}

int BackupWindowFixture::CountInvoices()
{
    return static_cast<int>(Database().ReadRows(QStringLiteral("select * from INVOICE")).size());
}

QStringList BackupWindowFixture::Invoice(int n)
{
    // Adding n to 10000000 keeps the number at eight digits for small n; the value becomes 100 + n
    // with .50.
    const QString number = QStringLiteral("%1").arg(10000000 + n);
    return {QStringLiteral("01"),        QStringLiteral("04"),   number,
            QStringLiteral("144031900111"), QStringLiteral("%1.50").arg(100 + n),
            QStringLiteral("2024-03-05"), QStringLiteral("12345678901234567890"),
            QStringLiteral("1"),         QString(),              QStringLiteral("2024-04-01"),
            QStringLiteral("1")};
}

QByteArray BackupWindowFixture::Line(const QStringList& fields)
{
    // Joins the values without any check or remark, in Latin-1, ending in CR LF.
    return fields.join(QLatin1Char(',')).toLatin1() + "\r\n";
}
