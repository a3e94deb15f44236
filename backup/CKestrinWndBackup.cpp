/*
 * Runs backup export and import from the main window on a worker thread behind a modal progress
 * dialog. StartExport and StartImport wait for any earlier worker, ask for a folder or file, and
 * hand a thread procedure to RunBackupWorker. RunBackupWorker shows the dialog until it closes and
 * then waits for the worker again. RunExport and RunImport run on that worker, move the bar
 * through MoveBar and CloseProgress, which act only while g_bProgressOpen is 1, and end with a
 * prompt.
 */
#include "app/CKestrinWnd.h"

#include "backup/BackupFileName.h"
#include "backup/ImportPause.h"
#include "backup/ImportResultText.h"
#include "backup/InvoiceExporter.h"
#include "backup/InvoiceImporter.h"
#include "store/CAdoConnection.h"
#include "ui/CProgressDlg.h"
#include "ui/kit/DesktopServices.h"
#include "ui/kit/GuiThread.h"

#include <QDateTime>

namespace {

// The worker's touches of the progress dialog. The flag says whether the
// dialog is still open; the dialog drops what reaches it after it closed.
void MoveBar(CProgressDlg* dialog, int percent)
{
    if (dialog != nullptr && g_bProgressOpen.load() == 1)
        dialog->SetProgress(percent);
}

void CloseProgress(CProgressDlg* dialog)
{
    // Setting 100 before closing shows the bar full even when the last step reported less.
    MoveBar(dialog, 100);
    if (dialog != nullptr && g_bProgressOpen.load() == 1)
        dialog->Close(1);
}

// The thread procedures only cast their parameter back to the window that RunBackupWorker passed
// in and run its export or import.
unsigned ExportThreadProc(void* param)
{
    static_cast<CKestrinWnd*>(param)->RunExport();
    return 0;
}

unsigned ImportThreadProc(void* param)
{
    static_cast<CKestrinWnd*>(param)->RunImport();
    return 0;
}

QString ExportMessage(const InvoiceExporter::Result& result)
{
    using Outcome = InvoiceExporter::Outcome;
    QString skipped;
    if (result.rowsSkipped > 0) {
        skipped = QStringLiteral("有%1条数据无法写入备份文件（%2），未导出！")
                      .arg(result.rowsSkipped)
                      .arg(result.skipReasons.join(QStringLiteral("；")));
    }
    if (result.remarksLeftOut > 0) {
        skipped += QStringLiteral("有%1条数据的备注无法写入备份文件（%2），这些发票已导出，但不含备注！")
                       .arg(result.remarksLeftOut)
                       .arg(result.remarkReasons.join(QStringLiteral("；")));
    }
    switch (result.outcome) {
    case Outcome::QueryFailed:
        return QString();
    case Outcome::FileFailed:
    case Outcome::ReadFailed: {
        return QStringLiteral("导出失败：%1。未留下备份文件。").arg(result.error) + skipped;
    }
    case Outcome::Done:
        break;
    }
    if (result.rowsWritten == 0 && result.rowsSkipped == 0)
        return QStringLiteral("导出失败，未读取到有效数据！");
    if (result.rowsWritten == 0)
        return QStringLiteral("导出失败，") + skipped;
    return QStringLiteral("导出成功，共计导出%1条数据！").arg(result.rowsWritten) + skipped;
}

} // namespace

void CKestrinWnd::StartExport()
{
    // Waiting first keeps a previous worker from still reading m_strBackupDir when it is replaced
    // below.
    m_backupWorker.Wait();
    const QString folder = kit::PickFolder(GetHWND(), QStringLiteral("请选择路径:"));
    if (folder.isEmpty())
        return;
    m_strBackupDir = folder;
    RunBackupWorker(QStringLiteral("数据导出进行中，请稍后……"), ExportThreadProc);
}

int CKestrinWnd::RunExport()
{
    // The file name comes from the current time, joined to the folder that StartExport stored.
    const QString path =
        BackupFileName::Join(m_strBackupDir, BackupFileName::For(QDateTime::currentDateTime()));
    CProgressDlg* dialog = m_pProgressDlg;
    bool closeAsked = false;
    // closeAsked records whether the exporter reported 100 percent, which has already closed the
    // dialog, so it is not closed a second time.
    const InvoiceExporter::Result result =
        InvoiceExporter::Export(m_connection, path, [dialog, &closeAsked](int percent) {
            if (percent < 100) {
                MoveBar(dialog, percent);
            } else {
                CloseProgress(dialog);
                closeAsked = true;
            }
        });
    // The last row closes the dialog; an empty table or an export that
    // ended early leaves it open until now.
    if (!closeAsked)
        CloseProgress(dialog);
    const QString message = ExportMessage(result);
    if (!message.isEmpty())
        Prompt(message);
    return result.rowsWritten;
}

void CKestrinWnd::StartImport()
{
    m_backupWorker.Wait();
    const QString file = kit::PickOpenFile(GetHWND());
    if (file.isEmpty())
        return;
    m_strImportFile = file;
    RunBackupWorker(QStringLiteral("数据导入进行中，请稍后……"), ImportThreadProc);
}

int CKestrinWnd::RunImport()
{
    CProgressDlg* dialog = m_pProgressDlg;
    InvoiceImporter importer(m_connection);
    const auto moveBar = [dialog](int percent) { MoveBar(dialog, percent); };
    // Storing starts only when the whole file was read without error (code 0), after the pause
    // that ImportPause::Sleep makes; any other code goes straight to the prompt.
    int code = importer.ReadFile(m_strImportFile, moveBar);
    if (code == 0) {
        ImportPause::Sleep();
        // Store is given InvoiceExists as its test of whether an invoice's code and number are
        // already stored.
        code = importer.Store(
            [this](const QString& code, const QString& number) { return InvoiceExists(code, number); }, moveBar);
    }
    CloseProgress(dialog);
    Prompt(ImportResultText::For(code, importer.NewInvoices(), importer.Duplicates(), importer.Repeats(),
                                 importer.Problem()));
    return code;
}

bool CKestrinWnd::InvoiceExists(QString code, QString number)
{
    return InvoiceImporter::IsStored(m_connection, code, number);
}

void CKestrinWnd::ShowImportResult(int code, int newInvoices, int duplicates)
{
    const QString message = ImportResultText::For(code, newInvoices, duplicates);
    if (!message.isEmpty())
        Prompt(message);
}

void CKestrinWnd::RunBackupWorker(const QString& progressText, unsigned (*threadProc)(void*))
{
    // m_pProgressDlg is set before the worker starts because RunExport and RunImport copy it on
    // entry.
    m_pProgressDlg = new CProgressDlg;
    m_pProgressDlg->SetMessage(progressText);
    m_pProgressDlg->Create(GetHWND(), QStringLiteral("提示"), UI_WNDSTYLE_DIALOG, 0);
    m_pProgressDlg->CenterWindow();
    // The flag is set before the worker starts, so the worker's first MoveBar already reaches the
    // dialog.
    g_bProgressOpen = 1;
    m_backupWorker.Start([this, threadProc] { threadProc(this); });
    m_pProgressDlg->ShowModal();
    // The dialog is gone (also when its window could not be made).
    g_bProgressOpen = 0;
    // The clerk may have closed the dialog early. The worker still uses the
    // one database connection, so the window takes no commands until it has
    // ended and its message has been dismissed.
    m_backupWorker.Wait();
    delete m_pProgressDlg;
    m_pProgressDlg = nullptr;
}
