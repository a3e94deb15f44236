#include "app/CKestrinWnd.h"

#include "app/DeskSettings.h"

#include "backup/BackupFileName.h"
#include "backup/BackupMessage.h"
#include "backup/InvoiceExporter.h"
#include "backup/InvoiceImporter.h"
#include "store/CAdoConnection.h"
#include "store/InvoiceLookup.h"
#include "ui/kit/MessageBox.h"
#include "ui/CProgressDlg.h"
#include "ui/kit/DesktopServices.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <memory>
#include <thread>

namespace {

// The touches of the progress dialog by the worker's progress and result,
// on the GUI thread. The flag says whether the dialog is still open.
void MoveBar(CProgressDlg* dialog, int percent)
{
    if (dialog != nullptr && g_bProgressOpen.load() == 1)
        dialog->SetProgress(percent);
}

void CloseProgress(CProgressDlg* dialog)
{
    MoveBar(dialog, 100);
    if (dialog != nullptr && g_bProgressOpen.load() == 1)
        dialog->Close(1);
}

// What an import worker hands back to the window.
struct ImportOutcome {
    int code = 0;
    int32_t newInvoices = 0;
    int32_t duplicates = 0;
    int32_t repeats = 0;
    QString problem;
    QString error;
};

} // namespace

void CKestrinWnd::StartExport()
{
    m_backgroundTask.Wait();
    const QString folder = kit::PickFolder(GetHWND(), QStringLiteral("请选择路径:"), DeskSettings::LastFolder(DeskSettings::Folder::Backup));
    if (folder.isEmpty())
        return;
    m_strBackupDir = folder;
    DeskSettings::RememberFolderOf(DeskSettings::Folder::Backup, folder);
    RunExport();
}

int CKestrinWnd::RunExport()
{
    const QString path =
        BackupFileName::Join(m_strBackupDir, BackupFileName::For(QDateTime::currentDateTime()));
    CAdoConnection& connection = m_connection;
    const InvoiceExporter::Result result = RunBackupWorker<InvoiceExporter::Result>(
        QStringLiteral("数据导出进行中，请稍后……"), [&connection, path](const BackgroundTask::Progress& progress) {
            return InvoiceExporter::Export(connection, path, progress);
        });
    if (result.outcome == InvoiceExporter::Outcome::QueryFailed)
        kit::ShowMessageBox(result.error);
    const QString message = BackupMessage::ForExport(result);
    // The clerk is told where the file went, below the result.
    if (!message.isEmpty())
        Prompt(message, result.path.isEmpty() ? QString()
                                              : QStringLiteral("备份文件：") + QDir::toNativeSeparators(result.path));
    return result.rowsWritten;
}

void CKestrinWnd::StartImport()
{
    m_backgroundTask.Wait();
    const QString file =
        kit::PickOpenFile(GetHWND(), DeskSettings::LastFolder(DeskSettings::Folder::Backup), QStringLiteral("备份文件 (Backup*.dat)"));
    if (file.isEmpty())
        return;
    DeskSettings::RememberFolderOf(DeskSettings::Folder::Backup, file);
    m_strImportFile = file;
    RunImport();
}

int CKestrinWnd::RunImport()
{
    const QString file = m_strImportFile;
    // Shared by the worker and the dialog's stop button, which may outlive
    // each other.
    const auto importer = std::make_shared<InvoiceImporter>(m_connection);
    const std::chrono::milliseconds pause = ImportPauseLength();
    const ImportOutcome outcome = RunBackupWorker<ImportOutcome>(
        QStringLiteral("数据导入进行中，请稍后……"),
        [importer, file, pause](const BackgroundTask::Progress& progress) {
            // The importer's own look-up: the worker calls nothing of the window.
            int code = importer->ReadFile(file, progress);
            if (code == 0) {
                std::this_thread::sleep_for(pause);
                code = importer->Store({}, progress);
            }
            return ImportOutcome{code, importer->NewInvoices(), importer->Duplicates(), importer->Repeats(),
                                 importer->Problem(), importer->Error()};
        },
        [importer] { importer->RequestStop(); });
    if (outcome.code == InvoiceImporter::kStoreFailed)
        kit::ShowMessageBox(outcome.error);
    UpdateTodayCount();
    const QString message = BackupMessage::ForImport(outcome.code, outcome.newInvoices, outcome.duplicates,
                                                     outcome.repeats, outcome.problem);
    if (!message.isEmpty())
        Prompt(message);
    return outcome.code;
}

bool CKestrinWnd::InvoiceExists(QString code, QString number)
{
    return InvoiceLookup::Find(m_connection, code, number).outcome == InvoiceLookup::Outcome::Found;
}

void CKestrinWnd::ShowImportResult(int code, int newInvoices, int duplicates)
{
    const QString message = BackupMessage::ForImport(code, newInvoices, duplicates);
    if (!message.isEmpty())
        Prompt(message);
}

CProgressDlg* CKestrinWnd::NewProgressDialog()
{
    return new CProgressDlg;
}

template <typename Result>
Result CKestrinWnd::RunBackupWorker(const QString& progressText,
                                    std::function<Result(const BackgroundTask::Progress&)> work,
                                    std::function<void()> stop)
{
    m_pProgressDlg = NewProgressDialog();
    m_pProgressDlg->SetMessage(progressText);
    m_pProgressDlg->SetStopAction(std::move(stop));
    m_pProgressDlg->Create(GetHWND(), QStringLiteral("提示"), UI_WNDSTYLE_DIALOG, 0);
    m_pProgressDlg->CenterWindow();
    g_bProgressOpen = 1;

    // Progress and the result arrive on this thread, in order, while the
    // dialog runs; only they touch the dialog, and only while it is open.
    CProgressDlg* dialog = m_pProgressDlg;
    auto closeAsked = std::make_shared<bool>(false);
    Result result{};
    m_backgroundTask.Start<Result>(
        std::move(work),
        [dialog, closeAsked](int percent) {
            if (percent < 100) {
                MoveBar(dialog, percent);
            } else {
                CloseProgress(dialog);
                *closeAsked = true;
            }
        },
        [dialog, closeAsked, &result](const Result& value) {
            // The last row of an export closes the dialog; an empty table,
            // an import or an export that ended early leave it open until now.
            if (!*closeAsked)
                CloseProgress(dialog);
            result = value;
        });
    m_pProgressDlg->ShowModal();
    // The dialog is gone (also when its window could not be made).
    g_bProgressOpen = 0;
    // The clerk may have closed the dialog early. The worker still uses the
    // one database connection, so the window takes no commands until its
    // result has come; its message is shown after that.
    m_backgroundTask.Wait();
    delete m_pProgressDlg;
    m_pProgressDlg = nullptr;
    return result;
}
