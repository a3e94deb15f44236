/*
 * Drives backup export and import from the menu. Each action waits for earlier worker work, asks
 * for a folder or a backup file, remembers where it was, and runs the work behind a progress.
 * Export writes a new file into the folder and shows the result's message, its path and any
 * journal failure. Import reads and checks the file, pauses, stores it, and turns the importer's
 * counts into a message.
 */
#include "desk/BackupDesk.h"

#include "backup/BackupFileName.h"
#include "backup/BackupMessage.h"
#include "backup/InvoiceExporter.h"
#include "backup/InvoiceImporter.h"
#include "desk/DeskScreen.h"
#include "desk/DeskSettings.h"
#include "desk/DeskWorker.h"

#include <QDateTime>
#include <QDir>

#include <memory>
#include <thread>

namespace {

// What an import hands back from the worker.
struct ImportOutcome {
    // The importer's result, 0 when every line was taken. It is copied on the pool thread with the
    // counts and texts into this value, which the worker hands to the GUI thread.
    int code = 0;
    int32_t newInvoices = 0;
    int32_t duplicates = 0;
    int32_t repeats = 0;
    QString problem;
    QString error;
};

} // namespace

BackupDesk::BackupDesk(CAdoConnection& connection, DeskWorker& worker, DeskScreen& screen)
    : m_connection(connection), m_worker(worker), m_screen(screen)
{
}

int BackupDesk::Export()
{
    m_worker.Wait();
    const QString folder =
        m_screen.PickFolder(QStringLiteral("请选择路径:"), DeskSettings::LastFolder(DeskSettings::Folder::Backup));
    // A cancelled dialog writes nothing and leaves the remembered folder as it was.
    if (folder.isEmpty())
        return 0;
    DeskSettings::RememberFolderOf(DeskSettings::Folder::Backup, folder);
    return ExportTo(folder);
}

int BackupDesk::ExportTo(const QString& folder)
{
    // The file name is chosen on the GUI thread and captured by value, so the work only writes to
    // it.
    const QString path = BackupFileName::NewPathIn(folder);
    CAdoConnection& connection = m_connection;
    DeskScreen::ProgressRequest request;
    request.text = QStringLiteral("数据导出进行中，请稍后……");
    const InvoiceExporter::Result result = m_worker.RunBehind<InvoiceExporter::Result>(
        m_screen, request, [&connection, path](const DeskWorker::Task& task) {
            return InvoiceExporter::Export(connection, path, [&task](int percent) { task.Report(percent); });
        });
    // A failed query shows the engine's error first, then the export message as well.
    if (result.outcome == InvoiceExporter::Outcome::QueryFailed)
        m_screen.ShowError(result.error);
    const QString message = BackupMessage::ForExport(result);
    // The clerk is told where the file went, below the result.
    if (!message.isEmpty())
        m_screen.Prompt(message, result.path.isEmpty() ? QString()
                                                       : QStringLiteral("备份文件：") + QDir::toNativeSeparators(result.path));
    // The backup is whole; what the journal could not note of it is said
    // after it, so that the head missing beside it is explained.
    if (!result.journalError.isEmpty())
        m_screen.ShowError(QStringLiteral("备份文件已写好，但操作日志未能记下本次导出：") + result.journalError);
    // Zero when nothing could be written.
    return result.rowsWritten;
}

bool BackupDesk::Import()
{
    m_worker.Wait();
    const QString file = m_screen.PickOpenFile(DeskSettings::LastFolder(DeskSettings::Folder::Backup),
                                               QStringLiteral("备份文件 (Backup*.dat)"));
    if (file.isEmpty())
        return false;
    // Given a file, this remembers the folder that holds it.
    DeskSettings::RememberFolderOf(DeskSettings::Folder::Backup, file);
    // True whatever the code: a store that failed part way may still have changed the register.
    ImportFrom(file);
    return true;
}

int BackupDesk::ImportFrom(const QString& file)
{
    // Shared by the work and the progress's stop button, which may outlive
    // each other.
    const auto importer = std::make_shared<InvoiceImporter>(m_connection);
    // Copied, so the pool thread never reads the member.
    const std::chrono::milliseconds pause = m_importPause;
    DeskScreen::ProgressRequest request;
    request.text = QStringLiteral("数据导入进行中，请稍后……");
    // The stop button and the work each hold the importer, so whichever ends last frees it.
    request.stop = [importer] { importer->RequestStop(); };
    const ImportOutcome outcome = m_worker.RunBehind<ImportOutcome>(
        m_screen, request, [importer, file, pause](const DeskWorker::Task& task) {
            const auto report = [&task](int percent) { task.Report(percent); };
            int code = importer->ReadFile(file, report);
            // Storing happens only after the file was read and checked without error; otherwise
            // the read's code is the result.
            if (code == 0) {
                // Sleeps on the pool thread, so the progress keeps painting while the checked part
                // of the bar stays in view.
                std::this_thread::sleep_for(pause);
                code = importer->Store({}, report);
            }
            return ImportOutcome{code, importer->NewInvoices(), importer->Duplicates(), importer->Repeats(),
                                 importer->Problem(), importer->Error()};
        });
    if (outcome.code == InvoiceImporter::kStoreFailed)
        m_screen.ShowError(outcome.error);
    const QString message = BackupMessage::ForImport(outcome.code, outcome.newInvoices, outcome.duplicates,
                                                     outcome.repeats, outcome.problem);
    // An empty message shows no prompt.
    if (!message.isEmpty())
        m_screen.Prompt(message);
    return outcome.code;
}
