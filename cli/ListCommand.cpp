/*
 * Runs the list command. Parse checks the words and options, and keeps the dates, the format and
 * the two flags. Run builds a QueryCondition from them and streams each matching invoice through a
 * ListFormatter straight to standard output. The query's outcome then picks the exit code and
 * decides whether the text is ended with Finish.
 */
#include "cli/ListCommand.h"

#include "cli/CommandArguments.h"
#include "cli/CommandContext.h"
#include "cli/CommandDates.h"
#include "cli/CommandOptions.h"
#include "cli/ExitCode.h"
#include "query/InvoiceQuery.h"

QString ListCommand::Name() const
{
    return QStringLiteral("list");
}

QString ListCommand::Usage() const
{
    return QStringLiteral("  list                    按开票日期列出已登记的发票；--voided 连同已作废的发票；\n"
                          "                          --missing-xml 只列出未保存 XML 原件的数电发票\n");
}

QStringList ListCommand::Options() const
{
    return {CommandOptions::kFrom, CommandOptions::kTo, CommandOptions::kFormat, CommandOptions::kVoided,
            CommandOptions::kMissingXml};
}

QString ListCommand::Parse(const CommandArguments& arguments)
{
    QString problem;
    // The words are checked first, then each date that is set, in turn; only the first of these
    // problems is kept.
    if (!arguments.Words().isEmpty())
        problem = QStringLiteral("list 不接受其他参数");
    for (const QString& date : {CommandOptions::kFrom, CommandOptions::kTo}) {
        if (arguments.IsSet(date) && problem.isEmpty())
            problem = CommandDates::ListDateProblem(arguments.Value(date));
    }
    // An unknown format is told before any other problem.
    const QString format = arguments.Value(CommandOptions::kFormat);
    // A bad format replaces any earlier problem. When parsing fails, m_format keeps its table
    // default, because ParseFormat leaves it untouched.
    if (!ListFormatter::ParseFormat(format, m_format))
        problem = QStringLiteral("未知的输出格式：%1").arg(format);
    m_from = arguments.Value(CommandOptions::kFrom);
    m_to = arguments.Value(CommandOptions::kTo);
    m_bWithVoided = arguments.IsSet(CommandOptions::kVoided);
    m_bMissingXml = arguments.IsSet(CommandOptions::kMissingXml);
    return problem;
}

int ListCommand::Run(CommandContext& context)
{
    CliConsole& console = context.Console();
    QueryCondition condition;
    condition.from = m_from;
    condition.to = m_to;
    condition.inInvoiceDayOrder = true;
    condition.includeVoided = m_bWithVoided;
    condition.missingXml = m_bMissingXml;
    // Each row goes out as it is read: the list of a whole register never
    // stands in memory.
    ListFormatter formatter(m_format, [&console](const QByteArray& piece) {
        console.OutRaw(piece);
        return true;
    });
    // This must come before the first Add, since the header is written along with the first row.
    formatter.ShowVoiding(m_bWithVoided);
    // Each row reaches Add, with its row number, in the order the query reads it.
    const InvoiceQuery::Result result = InvoiceQuery(context.Connection()).Stream(
        condition, [&formatter](int32_t rowNumber, const QueryRow& row) { return formatter.Add(rowNumber, row); });
    switch (result.outcome) {
    case InvoiceQuery::Outcome::ReversedRange:
        console.Err(QStringLiteral("日期有误，截止日期不能早于起始日期！"));
        return kExitBadInput;
    case InvoiceQuery::Outcome::QueryFailed:
        context.ReportDatabaseError(result.error);
        return kExitDatabaseError;
    case InvoiceQuery::Outcome::ReadFailed:
        // The rows before the failure are out already; the text is not
        // ended, so that nobody takes it for a whole list.
        console.Err(QStringLiteral("数据库错误：%1").arg(result.error));
        return kExitDatabaseError;
    case InvoiceQuery::Outcome::NothingFound:
        // Scripts still get a well-formed, empty result.
        formatter.Finish();
        console.Err(QStringLiteral("未查询到符合条件的发票信息！"));
        return kExitDone;
    case InvoiceQuery::Outcome::Found:
        break;
    }
    // This writes the last partial table block, or the JSON array's closing bracket.
    formatter.Finish();
    return kExitDone;
}
