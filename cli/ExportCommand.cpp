#include "cli/ExportCommand.h"

#include "backup/BackupFileName.h"
#include "backup/BackupMessage.h"
#include "backup/InvoiceExporter.h"
#include "cli/CommandArguments.h"
#include "cli/CommandContext.h"
#include "cli/ExitCode.h"

#include <QFileInfo>

QString ExportCommand::Name() const
{
    return QStringLiteral("export");
}

QString ExportCommand::Usage() const
{
    return QStringLiteral("  export DIR              把全部发票导出为 DIR 中的备份文件（与窗口导出的文件相同）\n");
}

QString ExportCommand::Parse(const CommandArguments& arguments)
{
    if (arguments.Words().size() != 1)
        return QStringLiteral("%1 需要一个参数").arg(Name());
    m_folder = arguments.Words().first();
    return QString();
}

int ExportCommand::Run(CommandContext& context)
{
    CliConsole& console = context.Console();
    if (!QFileInfo(m_folder).isDir()) {
        console.Err(QStringLiteral("备份路径不存在：%1").arg(m_folder));
        return kExitBadInput;
    }
    const QString path = BackupFileName::NewPathIn(m_folder);
    // The exporter writes a hidden file of its own and gives it a backup's
    // name only when the export is whole (a name of its own when one of the
    // same second exists): a failed export leaves nothing behind.
    const QString label = QStringLiteral("数据导出进行中");
    const InvoiceExporter::Result result = InvoiceExporter::Export(
        context.Connection(), path, [&console, &label](int percent) { console.Progress(label, percent); });
    const bool complete = result.outcome == InvoiceExporter::Outcome::Done && result.rowsWritten > 0;

    const QString message = BackupMessage::ForExport(result);
    switch (result.outcome) {
    case InvoiceExporter::Outcome::QueryFailed:
        context.ReportDatabaseError(result.error);
        return kExitDatabaseError;
    case InvoiceExporter::Outcome::ReadFailed:
        console.Err(message);
        return kExitDatabaseError;
    case InvoiceExporter::Outcome::FileFailed:
        console.Err(message);
        return kExitBadInput;
    case InvoiceExporter::Outcome::Done:
        break;
    }
    // Invoices left out, or written without their remark: the backup is
    // not the whole register, and a nightly script must notice.
    if (!complete || result.rowsSkipped > 0 || result.remarksLeftOut > 0) {
        console.Err(message);
        return context.WithDatabaseErrors(kExitRefused);
    }
    console.Out(message);
    console.Out(result.path.isEmpty() ? path : result.path);
    return context.WithDatabaseErrors(kExitDone);
}
