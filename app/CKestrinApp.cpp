#include "app/CKestrinApp.h"

#include "app/CKestrinWnd.h"
#include "app/GetModuleDirectory.h"
#include "store/Statements.h"
#include "ui/CJsAlertDlg.h"
#include "ui/kit/CPaintManagerUI.h"
#include "ui/kit/GuiThread.h"
#include "ui/kit/MessageBox.h"

#include <memory>

const QString g_strVersion = QStringLiteral("1.1");

namespace {

constexpr int kMainWindowWidth = 800;
constexpr int kMainWindowHeight = 572;

// The window that database errors are shown over, once there is one.
HWND g_hwndMessageOwner = nullptr;

// The engine's own text is English and names no consequence: the clerk
// reads first what failed, in Chinese, and the engine's text below it.
void ShowDatabaseError(const QString& detail)
{
    kit::RunOnGuiThread([&detail] {
        auto* dlg = new CJsAlertDlg;
        dlg->SetMessage(QStringLiteral("数据库操作失败，本次操作未完成。"), detail);
        if (dlg->Create(g_hwndMessageOwner, QStringLiteral("提示"), UI_WNDSTYLE_DIALOG, 0) == nullptr) {
            // No layout to show it with: the message is not lost.
            delete dlg;
            qWarning("Kestrin: %s", qUtf8Printable(detail));
            return;
        }
        dlg->CenterWindow();
        dlg->ShowModal();
    });
}

} // namespace

CKestrinApp::CKestrinApp() = default;

CKestrinApp::~CKestrinApp()
{
    m_connection.Close();
}

bool CKestrinApp::StartUp()
{
    // Database errors are shown in the program's own prompt from here on.
    CPaintManagerUI::SetResourcePath(CPaintManagerUI::GetInstancePath() + QStringLiteral("skin"));
    kit::SetMessageBoxHandler(ShowDatabaseError);

    OpenDatabase();

    auto window = std::make_unique<CKestrinWnd>(m_connection);
    window->Create(nullptr, QStringLiteral("KestrinWnd"), UI_WNDSTYLE_FRAME, 0, 0, 0, kMainWindowWidth,
                   kMainWindowHeight);
    g_hwndMessageOwner = window->GetHWND();
    window->CenterWindow();
    window->ShowModal();
    g_hwndMessageOwner = nullptr;
    return false;
}

void CKestrinApp::OpenDatabase()
{
    const QString folder = GetModuleDirectory();
    const QString connectionString = Statements::ConnectionString(folder + Statements::DatabaseFileName);
    // A data link file beside the program, when there is one, names another
    // database (a shared server); otherwise the encrypted file is used.
    m_connection.Open(QString(), QString(), folder + QStringLiteral("invoice.udl"), -1, connectionString);
}
