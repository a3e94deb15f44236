/*
 * Runs the import command. Parse keeps the one file path, and Run reads that backup with an
 * InvoiceImporter, stores it only when reading gave 0, and turns the importer's end code into the
 * process's exit code. Progress goes to the console under one label from reading through storing.
 * The message built from the importer's counts goes to standard output only when the exit code is
 * kExitDone, otherwise to standard error.
 */
#include "cli/ImportCommand.h"

#include "backup/BackupMessage.h"
#include "backup/InvoiceImporter.h"
#include "cli/CommandArguments.h"
#include "cli/CommandContext.h"
#include "cli/ExitCode.h"

namespace {

// The exit code of an import that ended with `code`.
int ExitCodeOf(int code, const InvoiceImporter& importer)
{
    // A stored import with any duplicate is a partial refusal: with 2 duplicates the exit code is
    // kExitRefused even though the code says the rest was stored.
    switch (code) {
    case InvoiceImporter::kStored:
        return importer.Duplicates() == 0 ? kExitDone : kExitRefused;
    case InvoiceImporter::kAllStored:
        return kExitRefused;
    case InvoiceImporter::kStoreFailed:
    case InvoiceImporter::kBusy:
        return kExitDatabaseError;
    default: // the file: unreadable, not a backup, empty
        return kExitBadInput;
    }
}

} // namespace

QString ImportCommand::Name() const
{
    return QStringLiteral("import");
}

QString ImportCommand::Usage() const
{
    return QStringLiteral("  import FILE             导入备份文件（与窗口导入的规则相同）\n");
}

QString ImportCommand::Parse(const CommandArguments& arguments)
{
    if (arguments.Words().size() != 1)
        return QStringLiteral("%1 需要一个参数").arg(Name());
    m_path = arguments.Words().first();
    return QString();
}

int ImportCommand::Run(CommandContext& context)
{
    CliConsole& console = context.Console();
    const QString label = QStringLiteral("数据导入进行中");
    InvoiceImporter importer(context.Connection());
    // The clerk is not there to watch the bar: no pause between reading and storing.
    const auto progress = [&console, &label](int percent) { console.Progress(label, percent); };
    int code = importer.ReadFile(m_path, progress);
    // A non-zero read code skips the store, so the message and exit code describe the reading
    // failure.
    if (code == 0)
        code = importer.Store({}, progress);
    // Sent whatever happened, so the bar always ends at 100 even after a failed read.
    console.Progress(label, 100);
    if (code == InvoiceImporter::kStoreFailed)
        context.ReportDatabaseError(importer.Error());

    const QString message = BackupMessage::ForImport(code, importer.NewInvoices(), importer.Duplicates(),
                                                     importer.Repeats(), importer.Problem());
    // The mapped code goes through the context's WithDatabaseErrors, after any store failure has
    // been reported to that context.
    const int exitCode = context.WithDatabaseErrors(ExitCodeOf(code, importer));
    if (exitCode == kExitDone)
        console.Out(message);
    else
        console.Err(message);
    return exitCode;
}
