/*
 * Registers invoice files as one batch on the background task, whether they were picked in the
 * open dialog or dropped on the window. Both ways end in RegisterFiles. It asks CFileBatchDlg
 * whether to go on, starts InvoiceFileBatch on the worker and runs a modal progress dialog until
 * the result closes it. The worker records the current file in a shared FileProgress, and the
 * window's thread reads it back under the same mutex. After the worker ends, today's count is
 * refreshed and the rows for files and folders are shown.
 */
#include "app/CKestrinWnd.h"

#include "desk/DeskSettings.h"

#include "einvoice/InvoiceFileBatch.h"
#include "einvoice/InvoiceFileReader.h"
#include "einvoice/InvoiceFileReport.h"
#include "ui/CFileBatchDlg.h"
#include "ui/CFileProgressDlg.h"
#include "ui/CFileResultDlg.h"
#include "ui/kit/DropFiles.h"
#include "ui/kit/FileServices.h"
#include "ui/kit/GuiThread.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <memory>
#include <mutex>

namespace {

// Which file the worker is at, handed from its thread to the window's.
struct FileProgress {
    // Guards the three fields below. The worker writes them and the progress callback reads them,
    // both under this lock.
    std::mutex mutex;
    qsizetype index = 0;
    qsizetype total = 0;
    QString name;
};

// One path is named as a file or as a folder with its subfolders. Several paths are only counted,
// e.g. three give 已选择 3 个文件或文件夹.
QString ChosenText(const QStringList& paths)
{
    if (paths.size() == 1) {
        const QFileInfo info(paths.first());
        return info.isDir() ? QStringLiteral("文件夹：%1（含子文件夹）").arg(info.fileName())
                            : QStringLiteral("文件：%1").arg(info.fileName());
    }
    return QStringLiteral("已选择 %1 个文件或文件夹").arg(paths.size());
}

// One row per file, then one per unreadable folder with an empty numbers column. The suggested CSV
// name carries a timestamp in the last list folder, and saving the CSV remembers its folder.
CFileResultDlg::Content ResultContent(const InvoiceFileBatch::Result& result)
{
    CFileResultDlg::Content content;
    for (const InvoiceFileBatch::FileResult& file : result.files)
        content.rows << QStringList{InvoiceFileReport::FileName(file), InvoiceFileReport::Numbers(file),
                                    InvoiceFileReport::Status(file)};
    for (const QString& folder : result.unreadableFolders)
        content.rows << QStringList{folder, QString(), InvoiceFileReport::UnreadableFolderStatus()};
    content.summary = InvoiceFileReport::Summary(result);
    content.plainText = InvoiceFileReport::PlainText(result);
    content.csv = InvoiceFileReport::Csv(result);
    content.suggestedCsvPath = QDir(DeskSettings::LastFolder(DeskSettings::Folder::Lists))
                                   .filePath(QStringLiteral("发票登记结果%1.csv")
                                                 .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"))));
    content.csvSaved = [](const QString& path) { DeskSettings::RememberFolderOf(DeskSettings::Folder::Lists, path); };
    return content;
}

} // namespace

// The reader's name filters become one space-separated entry, followed by an all-files entry. Only
// the first chosen path's folder is remembered.
void CKestrinWnd::StartFileImport()
{
    QStringList filters;
    for (const QString& filter : InvoiceFileReader::NameFilters())
        filters << filter;
    const QStringList paths = kit::PickOpenFiles(
        GetHWND(), QStringLiteral("选择发票文件"),
        QStringLiteral("发票文件 (%1);;所有文件 (*)").arg(filters.join(QLatin1Char(' '))),
        DeskSettings::LastFolder(DeskSettings::Folder::InvoiceFiles));
    if (paths.isEmpty())
        return;
    DeskSettings::RememberFolderOf(DeskSettings::Folder::InvoiceFiles, paths.first());
    RegisterFiles(paths);
}

void CKestrinWnd::OnDropFiles(const QStringList& paths)
{
    // Handled once the drop has ended: the batch's dialogs run their own loops.
    kit::PostToGuiThread([this, paths] { RegisterFiles(paths); });
}

void CKestrinWnd::RegisterFiles(const QStringList& paths)
{
    // Nothing starts with no paths or while another task holds the background worker.
    if (paths.isEmpty() || m_backgroundTask.IsRunning())
        return;
    // Only a remark the clerk typed is offered, and the batch dialog may change it.
    QString remark = TypedRemark();
    if (!CFileBatchDlg::Ask(GetHWND(), ChosenText(paths), remark))
        return;

    // The stop flag and the dialog live on this stack frame and are referenced by the worker and
    // the callbacks, so the Wait below must come before returning.
    std::atomic<bool> stop = false;
    auto progress = std::make_shared<FileProgress>();
    CFileProgressDlg dialog(stop);
    if (dialog.Create(GetHWND(), QStringLiteral("正在登记发票文件"), UI_WNDSTYLE_DIALOG, 0) == nullptr)
        return;
    dialog.CenterWindow();

    CAdoConnection& connection = m_connection;
    InvoiceFileBatch::Result result;
    bool haveResult = false;
    m_backgroundTask.Start<InvoiceFileBatch::Result>(
        [&connection, paths, remark, &stop, progress](const BackgroundTask::Progress& report) {
            return InvoiceFileBatch(connection).Run(
                paths, remark, &stop, [&report, progress](qsizetype index, qsizetype total, const QString& path) {
                    {
                        std::lock_guard lock(progress->mutex);
                        progress->index = index;
                        progress->total = total;
                        progress->name = QFileInfo(path).fileName();
                    }
                    // The percent counts files begun: the 4th of 4 files reports (4-1)*100/4 = 75.
                    report(static_cast<int>((index - 1) * 100 / total));
                });
        },
        [&dialog, progress](int) {
            std::lock_guard lock(progress->mutex);
            dialog.ShowFile(progress->index, progress->total, progress->name);
        },
        [&dialog, &result, &haveResult](const InvoiceFileBatch::Result& value) {
            result = value;
            haveResult = true;
            dialog.Close(1);
        });
    dialog.ShowModal();
    // The dialog closes only with the result; the worker has ended by then
    // or ends now, before anything it used goes.
    m_backgroundTask.Wait();
    // Refreshed whether or not a result came.
    UpdateTodayCount();
    if (haveResult)
        CFileResultDlg::Show(GetHWND(), ResultContent(result));
}
