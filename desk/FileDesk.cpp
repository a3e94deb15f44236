/*
 * Turns chosen or dropped invoice paths into one registration batch. PickAndRegister gets paths
 * from the open dialog, remembers their folder and hands them to Register. Register confirms the
 * batch remark with the clerk, then runs InvoiceFileBatch on the worker behind a per-file progress
 * request. ChosenText builds the line that describes the selection in that remark prompt. Nothing
 * runs, and an empty optional comes back, when no path is given, the worker is already running or
 * the clerk cancels the remark.
 */
#include "desk/FileDesk.h"

#include "desk/DeskScreen.h"
#include "desk/DeskSettings.h"
#include "desk/DeskWorker.h"
#include "einvoice/InvoiceFileReader.h"

#include <QFileInfo>

FileDesk::FileDesk(CAdoConnection& connection, DeskWorker& worker, DeskScreen& screen)
    : m_connection(connection), m_worker(worker), m_screen(screen)
{
}

QString FileDesk::ChosenText(const QStringList& paths)
{
    // A single path is named by its own file name, with the folder wording when it is a directory;
    // any other count, zero included, gives the count, so two paths give 2.
    if (paths.size() == 1) {
        const QFileInfo info(paths.first());
        return info.isDir() ? QStringLiteral("文件夹：%1（含子文件夹）").arg(info.fileName())
                            : QStringLiteral("文件：%1").arg(info.fileName());
    }
    return QStringLiteral("已选择 %1 个文件或文件夹").arg(paths.size());
}

std::optional<InvoiceFileBatch::Result> FileDesk::PickAndRegister(const QString& typedRemark)
{
    const QStringList paths = m_screen.PickOpenFiles(
        QStringLiteral("选择发票文件"),
        QStringLiteral("发票文件 (%1);;所有文件 (*)").arg(InvoiceFileReader::NameFilters().join(QLatin1Char(' '))),
        DeskSettings::LastFolder(DeskSettings::Folder::InvoiceFiles));
    if (paths.isEmpty())
        return std::nullopt;
    // Only the first path's folder is remembered, so the next dialog opens where this choice
    // began.
    DeskSettings::RememberFolderOf(DeskSettings::Folder::InvoiceFiles, paths.first());
    return Register(paths, typedRemark);
}

std::optional<InvoiceFileBatch::Result> FileDesk::Register(const QStringList& paths, const QString& typedRemark)
{
    // A new batch is refused while the worker is still running other work.
    if (paths.isEmpty() || m_worker.IsRunning())
        return std::nullopt;
    QString remark = typedRemark;
    if (!m_screen.AskBatchRemark(ChosenText(paths), remark))
        return std::nullopt;

    DeskScreen::ProgressRequest request;
    request.title = QStringLiteral("正在登记发票文件");
    request.perFile = true;
    DeskWorker& worker = m_worker;
    request.stop = [&worker] { worker.RequestStop(); };
    CAdoConnection& connection = m_connection;
    // paths and remark are copied into the task and only the connection is shared by reference;
    // the task's stop flag and Describe connect the batch's per-file callback to the progress
    // request.
    return m_worker.RunBehind<InvoiceFileBatch::Result>(
        m_screen, request, [&connection, paths, remark](const DeskWorker::Task& task) {
            return InvoiceFileBatch(connection).Run(
                paths, remark, task.StopFlag(), [&task](qsizetype index, qsizetype total, const QString& path) {
                    // Each file reports its index, the total and only its file name, not the full
                    // path.
                    task.Describe(index, total, QFileInfo(path).fileName());
                });
        });
}
