#include "cli/JournalFormatter.h"

#include "text/VisibleText.h"

#include "text/CsvField.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

namespace {

constexpr qsizetype kPieceBytes = 64 * 1024;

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
    , m_output(std::move(output))
{
}

bool JournalFormatter::Add(const Journal::Entry& entry)
{
    const QStringList cells = Cells(entry);
    if (m_first) {
        m_first = false;
        if (m_format == ListFormatter::Format::Json)
            m_pending += "[\n";
        else if (m_format == ListFormatter::Format::Csv)
            m_pending += (QChar(0xFEFF) + Headers().join(QLatin1Char(',')) + QStringLiteral("\r\n")).toUtf8();
        else
            m_pending += Headers().mid(0, 9).join(QStringLiteral("  ")).toUtf8() + "  内容\n";
    }
    if (m_format == ListFormatter::Format::Json) {
        static const char* const keys[] = {"seq",    "time",   "kind",   "osUser", "desk",  "dbUser",
                                           "code",   "number", "reason", "before", "after", "hash"};
        QJsonObject object;
        object.insert(QStringLiteral("seq"), entry.seq);
        for (qsizetype i = 1; i < cells.size(); ++i)
            object.insert(QLatin1String(keys[i]), cells.at(i));
        object.insert(QStringLiteral("kindKey"), Journal::KindKey(entry.kind));
        if (m_entryWritten)
            m_pending += ",\n";
        m_entryWritten = true;
        QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
        m_pending += "    " + text;
    } else if (m_format == ListFormatter::Format::Csv) {
        QStringList fields;
        fields << cells.at(0);
        for (qsizetype i = 1; i < cells.size(); ++i)
            fields << CsvTextField(cells.at(i));
        m_pending += (fields.join(QLatin1Char(',')) + QStringLiteral("\r\n")).toUtf8();
    } else {
        // The state texts are long: the table names what changed instead,
        // the reason, or the export's file.
        QStringList shown = cells.mid(0, 9);
        for (QString& cell : shown)
            cell = cell.isEmpty() ? QStringLiteral("-") : VisibleText(cell);
        QString content;
        if (!Journal::IsInvoiceKind(entry.kind))
            content = entry.after;
        m_pending += (shown.join(QStringLiteral("  ")) + QStringLiteral("  ") + VisibleText(content)).toUtf8() + '\n';
    }
    return Emit(false);
}

bool JournalFormatter::Finish()
{
    if (m_first) {
        m_first = false;
        if (m_format == ListFormatter::Format::Json) {
            m_pending += "[\n]\n";
            return Emit(true);
        }
        if (m_format == ListFormatter::Format::Csv)
            m_pending += (QChar(0xFEFF) + Headers().join(QLatin1Char(',')) + QStringLiteral("\r\n")).toUtf8();
        else
            m_pending += Headers().mid(0, 9).join(QStringLiteral("  ")).toUtf8() + "  内容\n";
        return Emit(true);
    }
    if (m_format == ListFormatter::Format::Json)
        m_pending += "\n]\n";
    return Emit(true);
}

bool JournalFormatter::Emit(bool force)
{
    if (m_pending.isEmpty() || (!force && m_pending.size() < kPieceBytes))
        return m_ok;
    if (m_ok)
        m_ok = m_output(m_pending);
    m_pending.clear();
    return m_ok;
}
