#include "app/CKestrinApp.h"

#include "app/CKestrinWnd.h"
#include "app/DatabaseProbe.h"
#include "app/ResourceDirectory.h"
#include "app/SingleWindowGuard.h"
#include "desk/DeskWorker.h"
#include "store/InvoiceSchema.h"
#include "store/Statements.h"
#include "ui/kit/CPaintManagerUI.h"
#include "ui/kit/MessageBox.h"
#include "ui/kit/ScreenMessageBox.h"

#include <QDir>

#include <memory>

const QString g_strVersion = QStringLiteral("1.1");

namespace {

constexpr int kMainWindowWidth = 800;
constexpr int kMainWindowHeight = 572;

} // namespace

void CKestrinApp::ShowPrompt(const QString& first, const QString& second) const
{
    CKestrinWnd::PromptOver(m_pWindow, first, second);
}

bool CKestrinApp::AskAtStart(const QString& question) const
{
    // What is missing above, the choice below it.
    const qsizetype split = question.indexOf(QLatin1String("\n\n"));
    DeskScreen::Question asked;
    asked.title = QStringLiteral("Kestrin 发票数据库");
    asked.text = split < 0 ? question : question.left(split);
    asked.detail = split < 0 ? QString() : question.mid(split + 2);
    asked.confirm = QStringLiteral("新建数据库");
    asked.confirmKey = u'N';
    asked.cancel = QStringLiteral("退出");
    asked.cancelKey = u'Q';
    asked.destructive = false;
    // No layout to show it with: the clerk is still asked, never quit on unasked.
    if (const std::optional<bool> answer = CKestrinWnd::AskOver(m_pWindow, asked))
        return *answer;
    return m_screenQuestion && m_screenQuestion(question);
}

void CKestrinApp::ShowDatabaseError(const QString& detail) const
{
    ShowPrompt(QStringLiteral("数据库操作失败，本次操作未完成。"), detail);
}

CKestrinApp::CKestrinApp() = default;

CKestrinApp::~CKestrinApp()
{
    m_connection.Close();
    // The handlers StartUp installed call into this object: the screen's
    // own come back before it goes.
    if (m_promptsInstalled) {
        kit::SetMessageBoxHandler(std::move(m_screenMessageBox));
        kit::SetQuestionHandler(std::move(m_screenQuestion));
    }
}

bool CKestrinApp::StartUp()
{
    // Layouts, images and the local start page: beside the program, or in
    // the shared data folder of an installed one. Database errors are shown
    // in the program's own prompt from here on.
    CPaintManagerUI::SetInstance(GetResourceDirectory());
    CPaintManagerUI::SetResourcePath(CPaintManagerUI::GetInstancePath() + QStringLiteral("skin"));
    // Questions (yes or no) in the desktop's own message box.
    kit::InstallScreenMessageBox();
    m_screenMessageBox = kit::SetMessageBoxHandler([this](const QString& detail) { ShowDatabaseError(detail); });
    m_screenQuestion = kit::SetQuestionHandler([this](const QString& question) { return AskAtStart(question); });
    m_promptsInstalled = true;

    m_location = DataLocation::ForThisProcess();

    // A second window on the same register would split the scanner's
    // keystrokes between two forms: the first program keeps the register.
    std::unique_ptr<CKestrinWnd> window;
    SingleWindowGuard guard(m_location.RegisterKey());
    guard.SetActivationHandler([&window] {
        if (window)
            window->BringToFront();
    });
    switch (guard.ClaimRegister()) {
    case SingleWindowGuard::Claim::Owner:
        break;
    case SingleWindowGuard::Claim::OtherActivated:
        return false;
    case SingleWindowGuard::Claim::OtherBusy:
        ShowPrompt(QStringLiteral("Kestrin 已经打开了这个发票数据库，但现在没有响应。"), QStringLiteral("请稍候再试。"));
        return false;
    }

    // Without a register there is nothing to work on: the clerk declined to
    // make one, or the file there cannot be read and was left as it is.
    // Decided before any window shows: a local file answers at once.
    if (!PrepareDatabase())
        return false;

    // The window is up before the database is opened: a slow server shows
    // as a window that says it is connecting, not as no window at all.
    window = std::make_unique<CKestrinWnd>(m_connection);
    window->SetDataLocation(m_location);
    window->DeferStartPage();
    window->Open(kMainWindowWidth, kMainWindowHeight);
    m_pWindow = window.get();
    window->ShowState(QStringLiteral("正在连接数据库…"), CKestrinWnd::kStateSuccess);

    const bool connected = ConnectDatabase();

    if (!window->IsOpen())
        return false;
    // Without a database the window still opens (its pages say why each
    // command fails), but the clerk is told at once rather than at the first scan.
    if (connected)
        window->ShowState(QString(), CKestrinWnd::kStateSuccess);
    else
        window->ShowState(QStringLiteral("未能打开发票数据库，请检查后重新启动程序。"), CKestrinWnd::kStateError);
    window->LoadStartPage();
    window->RunUntilClosed();
    m_pWindow = nullptr;
    return false;
}

bool CKestrinApp::OpenDatabase()
{
    return PrepareDatabase() && ConnectDatabase();
}

bool CKestrinApp::PrepareDatabase()
{
    if (m_location.DataFolder().isEmpty())
        m_location = DataLocation::ForThisProcess();
    const QString shownPath = QDir::toNativeSeparators(m_location.DatabaseFile());
    const DatabaseProbe::Result probe = DatabaseProbe::Probe(m_location);
    if (probe.state == DatabaseProbe::State::Missing) {
        const QString question = QStringLiteral("没有找到发票数据库：\n%1\n\n在这里新建一个空的发票数据库，还是退出？")
                                     .arg(shownPath);
        if (!kit::AskYesNo(question))
            return false;
        QString error;
        if (!m_location.CreateDatabase(&error)) {
            ShowPrompt(QStringLiteral("无法新建发票数据库，程序将退出。"), error);
            return false;
        }
    } else if (probe.state == DatabaseProbe::State::Unopenable) {
        // Never made new over: the file may be the office's only record.
        ShowPrompt(QStringLiteral("无法打开发票数据库：\n%1").arg(shownPath),
                   probe.reason + QStringLiteral("\n文件保持原样，没有任何改动。程序将退出。"));
        return false;
    }
    return true;
}

bool CKestrinApp::ConnectDatabase()
{
    // A data link file, when the location has one, names another database
    // (a shared server); otherwise the encrypted file is used. Why a
    // connection failed is shown in the program's message box.
    // Connecting runs on a worker, so that the window stays painted while
    // a server takes its time to answer (up to the connect timeout).
    CAdoConnection& connection = m_connection;
    const QString dataLinkFile = m_location.DataLinkFile();
    const QString connectionString = Statements::ConnectionString(m_location.DatabaseFile());
    QString upgradeError;
    const bool opened =
        DeskWorker().Run<bool>([&connection, &upgradeError, dataLinkFile, connectionString](const DeskWorker::Task&) {
            if (!connection.Open(QString(), QString(), dataLinkFile, -1, connectionString))
                return false;
            // A register of an earlier version gets what this one adds (who
            // registered, voiding, the journal) in one transaction; on a long
            // register that takes a moment. One that cannot be brought up to
            // date is not worked on: every change would miss its journal.
            const SchemaUpgradeResult upgrade = UpgradeInvoiceSchema(connection);
            if (!upgrade.done) {
                upgradeError = upgrade.error;
                connection.Close();
                return false;
            }
            return true;
        });
    if (!upgradeError.isEmpty())
        ShowPrompt(QStringLiteral("发票数据库未能升级到本版本，数据库保持原样，没有任何改动。"), upgradeError);
    else if (!opened)
        kit::ShowMessageBox(connection.LastError());
    return opened;
}
