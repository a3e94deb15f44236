/*
 * Implements the archive subcommand in two forms: export writes archive packages of the invoices
 * registered in a date range into an existing folder through ArchiveExporter, and verify checks
 * packages against their manifests through ArchiveVerifier. Parse must run before Run. It stores
 * the mode, the folder and both dates in members, and returns an error message, or an empty string
 * when the input is usable. UsesOpenRegister tells the caller that only export needs the
 * register's connection. Run picks one of the two paths, and each path turns its result into
 * console lines and an exit code.
 */
#include "cli/ArchiveCommand.h"

#include "archive/ArchiveExporter.h"
#include "archive/ArchiveVerifier.h"
#include "cli/CommandArguments.h"
#include "cli/CommandContext.h"
#include "cli/CommandDates.h"
#include "cli/CommandOptions.h"
#include "cli/ExitCode.h"
#include "text/VisibleText.h"

#include <QFileInfo>

QString ArchiveCommand::Name() const
{
    return QStringLiteral("archive");
}

QString ArchiveCommand::Usage() const
{
    return QStringLiteral(
        "  archive export --from yyyy-mm-dd --to yyyy-mm-dd DIR\n"
        "                          把这段登记日期内登记的发票（含已作废的）导出为电子档案：\n"
        "                          DIR 中每月一个文件夹（如 2026-12），含原件、每张发票的元数据\n"
        "                          XML、索引 index.csv 和可用 sha256sum -c 核对的清单 SHA256SUMS；\n"
        "                          已有的月份文件夹不会被覆盖\n"
        "  archive verify DIR      按清单核对电子档案包（或含多个月份包的文件夹），列出改动、\n"
        "                          缺少和多出的文件\n");
}

QStringList ArchiveCommand::Options() const
{
    return {CommandOptions::kFrom, CommandOptions::kTo};
}

// words[0] is the mode and words[1] the folder. QStringList::value returns an empty string past
// the end. Verify is decided first, so dates given to verify are ignored. Example: "archive export
// out --from 2026-01-01 --to 2026-01-31" passes with two words. The first date problem is
// returned, checking --from before --to.
QString ArchiveCommand::Parse(const CommandArguments& arguments)
{
    const QStringList& words = arguments.Words();
    const QString what = words.value(0);
    m_bVerify = what == QLatin1String("verify");
    m_folder = words.value(1);
    m_from = arguments.Value(CommandOptions::kFrom);
    m_to = arguments.Value(CommandOptions::kTo);
    if (m_bVerify)
        return words.size() != 2 ? QStringLiteral("archive verify 需要一个文件夹") : QString();
    if (what != QLatin1String("export"))
        return QStringLiteral("archive 需要 export 或 verify");
    if (words.size() != 2)
        return QStringLiteral("archive export 需要一个文件夹");
    if (!arguments.IsSet(CommandOptions::kFrom) || !arguments.IsSet(CommandOptions::kTo))
        return QStringLiteral("archive export 需要 --from 和 --to 登记日期");
    if (const QString problem = CommandDates::ListDateProblem(m_from); !problem.isEmpty())
        return problem;
    return CommandDates::ListDateProblem(m_to);
}

bool ArchiveCommand::UsesOpenRegister() const
{
    return !m_bVerify;
}

int ArchiveCommand::Run(CommandContext& context)
{
    return m_bVerify ? Verify(context) : Export(context);
}

// The target folder must already exist. The exporter creates the month folders inside it.
int ArchiveCommand::Export(CommandContext& context) const
{
    CliConsole& console = context.Console();
    if (!QFileInfo(m_folder).isDir()) {
        console.Err(QStringLiteral("文件夹“%1”不存在").arg(m_folder));
        return kExitBadInput;
    }
    const QString label = QStringLiteral("电子档案导出进行中");
    const ArchiveExporter::Result result
        = ArchiveExporter::Export(context.Connection(), CommandDates::Day(m_from), CommandDates::Day(m_to), m_folder,
                                  [&console, &label](int percent) { console.Progress(label, percent); });
    // NothingFound gives a refusal. Range, package-exists and file failures count as bad input,
    // and a database failure goes through the context's database reporting.
    switch (result.outcome) {
    case ArchiveExporter::Outcome::Done:
        break;
    case ArchiveExporter::Outcome::NothingFound:
        console.Err(result.error);
        return kExitRefused;
    case ArchiveExporter::Outcome::BadRange:
    case ArchiveExporter::Outcome::PackageExists:
    case ArchiveExporter::Outcome::FileFailed:
        console.Err(result.error + QStringLiteral("；未写出任何电子档案"));
        return kExitBadInput;
    case ArchiveExporter::Outcome::DatabaseFailed:
        context.ReportDatabaseError(result.error + QStringLiteral("；未写出任何电子档案"));
        return kExitDatabaseError;
    }
    // Each package path is printed wrapped in VisibleText.
    for (const QString& package : result.packages)
        console.Out(VisibleText(package));
    QString summary = QStringLiteral("已导出电子档案：%1 张发票，%2 个原件").arg(result.invoices).arg(result.files);
    if (result.missingXml > 0)
        summary += QStringLiteral("；其中 %1 张数电发票%2").arg(result.missingXml).arg(ArchiveExporter::MissingXmlMark());
    console.Out(summary);
    // Checked after the summary is printed, so the packages have been written and reported, yet
    // the exit code is still a database error.
    if (!result.journalError.isEmpty()) {
        context.ReportDatabaseError(result.journalError);
        return kExitDatabaseError;
    }
    return kExitDone;
}

int ArchiveCommand::Verify(CommandContext& context) const
{
    CliConsole& console = context.Console();
    const ArchiveVerifier::Result result = ArchiveVerifier::Verify(m_folder);
    // A non-empty error means the folder could not be checked at all. This is distinct from
    // mismatches, which appear in problems.
    if (!result.error.isEmpty()) {
        console.Err(result.error);
        return kExitBadInput;
    }
    for (const QString& problem : result.problems)
        console.Err(problem);
    // Every problem is printed before the count, and a failed check exits as refused rather than
    // as bad input.
    if (!result.ok) {
        console.Err(QStringLiteral("电子档案核对发现 %1 处问题（%2 个档案包）").arg(result.problemCount).arg(result.packages));
        return kExitRefused;
    }
    console.Out(QStringLiteral("电子档案完好：%1 个档案包，%2 个文件与清单相符").arg(result.packages).arg(result.files));
    return kExitDone;
}
