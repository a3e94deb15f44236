/*
 * Implements journal verify and journal list. Parse checks the sub-command and every filter
 * option, then keeps the mode, the head file, the output format and a ready Journal::Filter, so
 * Run only dispatches. Verify checks the journal against an optional head file and prints counts.
 * List streams each entry through a JournalFormatter into the console's raw output.
 */
#include "cli/JournalCommand.h"

#include "cli/CommandArguments.h"
#include "cli/CommandContext.h"
#include "cli/CommandDates.h"
#include "cli/CommandOptions.h"
#include "cli/ExitCode.h"
#include "cli/JournalFormatter.h"

#include <optional>

namespace {

// Why the options of journal list do not fit; empty when they do.
QString FilterProblem(const CommandArguments& arguments)
{
    // Both ends are checked here with false as the second argument; FilterOf later reads --to with
    // true.
    for (const QString& time : {CommandOptions::kFrom, CommandOptions::kTo}) {
        if (arguments.IsSet(time) && !CommandDates::JournalTime(arguments.Value(time), false))
            return QStringLiteral("时间格式有误，应为 yyyy-mm-dd 或 \"yyyy-mm-dd hh:mm:ss\"：%1")
                .arg(arguments.Value(time));
    }
    if (arguments.IsSet(CommandOptions::kKind) && !Journal::KindFromText(arguments.Value(CommandOptions::kKind)))
        return QStringLiteral("未知的日志类别：%1").arg(arguments.Value(CommandOptions::kKind));
    return QString();
}

// The filter of journal list, of options that FilterProblem has accepted.
Journal::Filter FilterOf(const CommandArguments& arguments)
{
    Journal::Filter filter;
    filter.osUser = arguments.Value(CommandOptions::kOperator);
    if (arguments.IsSet(CommandOptions::kFrom))
        filter.from = *CommandDates::JournalTime(arguments.Value(CommandOptions::kFrom), false);
    if (arguments.IsSet(CommandOptions::kTo))
        filter.to = *CommandDates::JournalTime(arguments.Value(CommandOptions::kTo), true);
    // NUMBER, or CODE,NUMBER (",NUMBER" for an invoice without a code).
    const QString invoice = arguments.Value(CommandOptions::kInvoice).trimmed();
    if (const qsizetype comma = invoice.indexOf(QLatin1Char(',')); comma >= 0) {
        filter.code = invoice.left(comma).trimmed();
        filter.number = invoice.mid(comma + 1).trimmed();
    } else {
        filter.number = invoice;
    }
    if (arguments.IsSet(CommandOptions::kKind))
        filter.kind = Journal::KindFromText(arguments.Value(CommandOptions::kKind));
    return filter;
}

} // namespace

QString JournalCommand::Name() const
{
    return QStringLiteral("journal");
}

QString JournalCommand::Usage() const
{
    return QStringLiteral(
        "  journal verify [--head FILE]\n"
        "                          核对日志链、每张发票和原件库中每个文件的 SHA-256；\n"
        "                          --head 为导出时写在备份旁的 .journal 文件\n"
        "  journal list [--operator U] [--from T] [--to T] [--invoice NUMBER] [--kind K]\n"
        "                          列出日志（T 为 yyyy-mm-dd 或 \"yyyy-mm-dd hh:mm:ss\"）\n");
}

QStringList JournalCommand::Options() const
{
    return {CommandOptions::kFrom,    CommandOptions::kTo,   CommandOptions::kFormat, CommandOptions::kOperator,
            CommandOptions::kInvoice, CommandOptions::kKind, CommandOptions::kHead};
}

QString JournalCommand::Parse(const CommandArguments& arguments)
{
    const QStringList& words = arguments.Words();
    // value(0) gives an empty text when there are no words, which then fails the sub-command
    // check.
    const QString what = words.value(0);
    QString problem;
    // The filter's options are checked for verify too, as they always were.
    if (words.size() != 1 || (what != QLatin1String("verify") && what != QLatin1String("list")))
        problem = QStringLiteral("journal 需要 verify 或 list");
    else
        problem = FilterProblem(arguments);
    // An unknown format is told before any other problem.
    const QString format = arguments.Value(CommandOptions::kFormat);
    // This check runs last and overwrites an earlier problem, so with two faults the format's is
    // shown; m_format receives the parsed format.
    if (!ListFormatter::ParseFormat(format, m_format))
        problem = QStringLiteral("未知的输出格式：%1").arg(format);
    if (!problem.isEmpty())
        return problem;
    // These members are set only after every check passed, so a failed Parse leaves them as they
    // were.
    m_bVerify = what == QLatin1String("verify");
    m_headFile = arguments.Value(CommandOptions::kHead);
    m_filter = FilterOf(arguments);
    return QString();
}

int JournalCommand::Run(CommandContext& context)
{
    return m_bVerify ? Verify(context) : List(context);
}

int JournalCommand::Verify(CommandContext& context) const
{
    CliConsole& console = context.Console();
    std::optional<Journal::Head> expected;
    // Without --head, expected stays empty and the check runs on the journal alone.
    if (!m_headFile.isEmpty()) {
        QString error;
        expected = Journal::ReadHeadFile(m_headFile, &error);
        if (!expected) {
            console.Err(error);
            return kExitBadInput;
        }
    }
    const Journal::Verification verification = Journal::Verify(context.Connection(), expected);
    if (!verification.ok) {
        console.Err(QStringLiteral("日志核对未通过：%1").arg(verification.problem));
        // The failure and the pass both go through WithDatabaseErrors before being returned.
        return context.WithDatabaseErrors(kExitRefused);
    }
    console.Out(QStringLiteral("日志核对通过：%1 条日志，%2 张发票，%3 个原件")
                    .arg(verification.entries)
                    .arg(verification.rows)
                    .arg(verification.files));
    return context.WithDatabaseErrors(kExitDone);
}

int JournalCommand::List(CommandContext& context) const
{
    CliConsole& console = context.Console();
    // The sink writes each piece raw and always reports success; a failed write shows up later,
    // when Run finishes the console output.
    JournalFormatter formatter(m_format, [&console](const QByteArray& piece) {
        console.OutRaw(piece);
        return true;
    });
    const QString error = Journal::List(context.Connection(), m_filter,
                                        [&formatter](const Journal::Entry& entry) { return formatter.Add(entry); });
    if (!error.isEmpty()) {
        context.ReportDatabaseError(error);
        return kExitDatabaseError;
    }
    // Finish writes the start even when no entry came, so an empty list still prints its header or
    // an empty JSON array.
    formatter.Finish();
    return kExitDone;
}
