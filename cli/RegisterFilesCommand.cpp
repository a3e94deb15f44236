/*
 * Registers the invoices of the given files and folders. Parse takes the paths and a trimmed
 * remark, checked by InvoiceRules. Run hands both to InvoiceFileBatch and shows its progress. It
 * then prints one tab-separated line per file and per folder that could not be listed, followed by
 * the summary. The exit code is the largest that any file, a truncated result or an unreadable
 * folder calls for.
 */
#include "cli/RegisterFilesCommand.h"

#include "cli/CommandArguments.h"
#include "cli/CommandContext.h"
#include "cli/CommandOptions.h"
#include "cli/ExitCode.h"
#include "einvoice/InvoiceFileBatch.h"
#include "einvoice/InvoiceFileReport.h"
#include "registration/InvoiceRules.h"

#include <algorithm>

namespace {

// The exit code that the registering of one file calls for.
int ExitCodeOf(const InvoiceFileBatch::FileResult& file)
{
    // An unreadable file is bad input outright; its invoices are not looked at.
    if (file.kind == InvoiceFileBatch::FileResult::Kind::Unreadable)
        return kExitBadInput;
    int exitCode = kExitDone;
    if (file.kind == InvoiceFileBatch::FileResult::Kind::NoQrCode)
        exitCode = std::max<int>(exitCode, kExitRefused);
    // Each invoice can raise the code: Failed raises it to a database error, and any kind other
    // than Stored or Failed raises it to refused. The largest code wins.
    for (const InvoiceFileBatch::InvoiceOutcome& outcome : file.invoices) {
        if (outcome.kind == InvoiceFileBatch::InvoiceOutcome::Kind::Failed)
            exitCode = std::max<int>(exitCode, kExitDatabaseError);
        else if (outcome.kind != InvoiceFileBatch::InvoiceOutcome::Kind::Stored)
            exitCode = std::max<int>(exitCode, kExitRefused);
    }
    return exitCode;
}

} // namespace

QString RegisterFilesCommand::Name() const
{
    return QStringLiteral("register-files");
}

QString RegisterFilesCommand::Usage() const
{
    return QStringLiteral("  register-files PATH...  登记电子发票文件（PDF、OFD、XML、图片），文件夹逐层查找；\n"
                          "                          --remark 为每张发票加备注（如报销人）\n");
}

QStringList RegisterFilesCommand::Options() const
{
    return {CommandOptions::kRemark};
}

QString RegisterFilesCommand::Parse(const CommandArguments& arguments)
{
    if (arguments.Words().isEmpty())
        return QStringLiteral("register-files 需要文件或文件夹");
    m_paths = arguments.Words();
    // The remark is trimmed before the check, so a remark of spaces alone is checked as empty.
    m_remark = arguments.Value(CommandOptions::kRemark).trimmed();
    if (const QString problem = InvoiceRules::RemarkProblem(m_remark); !problem.isEmpty())
        return QStringLiteral("--remark 有误：%1").arg(problem);
    return QString();
}

int RegisterFilesCommand::Run(CommandContext& context)
{
    CliConsole& console = context.Console();
    const QString label = QStringLiteral("正在读取发票文件");
    const InvoiceFileBatch::Result result = InvoiceFileBatch(context.Connection()).Run(
        m_paths, m_remark, nullptr, [&console, &label](qsizetype index, qsizetype total, const QString&) {
            // The percentage uses integer division: file 3 of 12 shows 25.
            console.Progress(label, static_cast<int>(index * 100 / total));
        });
    int exitCode = kExitDone;
    for (const InvoiceFileBatch::FileResult& file : result.files) {
        console.Out(QStringList{file.path, InvoiceFileReport::Numbers(file), InvoiceFileReport::Status(file)}.join(
            QLatin1Char('\t')));
        exitCode = std::max(exitCode, ExitCodeOf(file));
    }
    // Even when every listed file was stored, a truncated result does not end as done.
    if (result.truncated)
        exitCode = std::max<int>(exitCode, kExitRefused);
    // A folder that could not be listed may hold invoices: bad input, named.
    for (const QString& folder : result.unreadableFolders) {
        // The middle column, where a file's numbers go, stays empty, so the line keeps the same
        // three tab-separated fields as the file lines.
        console.Out(QStringList{folder, QString(), InvoiceFileReport::UnreadableFolderStatus()}.join(QLatin1Char('\t')));
        exitCode = std::max<int>(exitCode, kExitBadInput);
    }
    console.Out(InvoiceFileReport::Summary(result));
    // The code found here passes through WithDatabaseErrors last, after all output is written.
    return context.WithDatabaseErrors(exitCode);
}
