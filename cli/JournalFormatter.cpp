/*
 * Turns journal entries into table, CSV or JSON text and hands it to an output in pieces as each
 * entry arrives. WriteStart writes the start once, on the first Add or on Finish, whichever comes
 * first. Add appends one entry's line or object, and Finish closes the JSON array and emits with
 * the final flag. Cells fixes the column order that Headers names, and the CSV and JSON forms both
 * rely on it.
 */
#include "cli/JournalFormatter.h"

#include "cli/PieceOutput.h"
#include "text/VisibleText.h"
#include "text/CsvField.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

namespace {

// Twelve headers in the same order as Cells; the table shows only the first nine.
const QStringList& Headers()
{
    static const QStringList headers = {QStringLiteral("序号"),   QStringLiteral("时间"),     QStringLiteral("类别"),
                                        QStringLiteral("用户"),   QStringLiteral("登记台"),   QStringLiteral("数据库用户"),
                                        QStringLiteral("发票代码"), QStringLiteral("发票号码"), QStringLiteral("原因"),
                                        QStringLiteral("变更前"), QStringLiteral("变更后"),   QStringLiteral("散列")};
    return headers;
}

QStringList Cells(const Journal::Entry& entry)
{
    return {QString::number(entry.seq), entry.time,  Journal::KindName(entry.kind), entry.osUser,
            entry.desk,                 entry.dbUser, entry.code,                   entry.number,
            entry.reason,               entry.before, entry.after,                  entry.hash};
}

} // namespace

JournalFormatter::JournalFormatter(ListFormatter::Format format, ListFormatter::Output output)
    : m_format(format)
    , m_out(std::move(output))
{
}

bool JournalFormatter::Add(const Journal::Entry& entry)
{
    const QStringList cells = Cells(entry);
    WriteStart();
    if (m_format == ListFormatter::Format::Json) {
        static const char* const keys[] = {"seq",    "time",   "kind",   "osUser", "desk",  "dbUser",
                                           "code",   "number", "reason", "before", "after", "hash"};
        QJsonObject object;
        // seq is stored as a JSON number; the loop starts at 1, so the other eleven cells, kind as
        // its display name, become strings keyed by position.
        object.insert(QStringLiteral("seq"), entry.seq);
        for (qsizetype i = 1; i < cells.size(); ++i)
            object.insert(QLatin1String(keys[i]), cells.at(i));
        // kindKey carries the kind's key beside the display name stored under kind.
        object.insert(QStringLiteral("kindKey"), Journal::KindKey(entry.kind));
        // The separator goes before each entry but the first, so the array never has a trailing
        // comma.
        if (m_entryWritten)
            m_out.Append(",\n");
        m_entryWritten = true;
        QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
        m_out.Append("    " + text);
    } else if (m_format == ListFormatter::Format::Csv) {
        QStringList fields;
        // The sequence number is written bare; every other cell goes through CsvTextField.
        fields << cells.at(0);
        for (qsizetype i = 1; i < cells.size(); ++i)
            fields << CsvTextField(cells.at(i));
        // Rows end in CRLF, as the header row does.
        m_out.Append((fields.join(QLatin1Char(',')) + QStringLiteral("\r\n")).toUtf8());
    } else {
        // The state texts are long: the table names what changed instead,
        // the reason, or the export's file.
        QStringList shown = cells.mid(0, 9);
        // Empty cells show "-" so every row keeps nine visible columns.
        for (QString& cell : shown)
            cell = cell.isEmpty() ? QStringLiteral("-") : VisibleText(cell);
        QString content;
        // The last column holds the before and after years for a retention change, the before text
        // for a purge, the after text for other non-invoice kinds, and nothing for invoice kinds.
        if (entry.kind == Journal::Kind::RetentionSet)
            content = QStringLiteral("%1 年 → %2 年").arg(entry.before, entry.after);
        else if (entry.kind == Journal::Kind::FilePurged)
            content = entry.before; // the file that went
        else if (!Journal::IsInvoiceKind(entry.kind))
            content = entry.after;
        m_out.Append((shown.join(QStringLiteral("  ")) + QStringLiteral("  ") + VisibleText(content)).toUtf8() + '\n');
    }
    // The result of Emit is returned, and List's callback passes it back to Journal::List.
    return m_out.Emit(false);
}

bool JournalFormatter::Finish()
{
    WriteStart();
    if (m_format == ListFormatter::Format::Json)
        m_out.Append(m_entryWritten ? "\n]\n" : "]\n");
    return m_out.Emit(true);
}

void JournalFormatter::WriteStart()
{
    if (!m_first)
        return;
    m_first = false;
    if (m_format == ListFormatter::Format::Json)
        m_out.Append("[\n");
    else if (m_format == ListFormatter::Format::Csv)
        m_out.Append((QChar(0xFEFF) + Headers().join(QLatin1Char(',')) + QStringLiteral("\r\n")).toUtf8());
    else
        m_out.Append(Headers().mid(0, 9).join(QStringLiteral("  ")).toUtf8() + "  内容\n");
}
