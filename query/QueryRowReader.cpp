#include "query/QueryRowReader.h"

#include "query/InvoiceTypeName.h"
#include "store/engine/Recordset.h"

namespace {

// Beyond this many distinct values a column is not one of few values
// (numbers, check codes, hostile data): texts are kept as read.
constexpr qsizetype kMaxSharedTexts = 1 << 16;

const QString kCode = QStringLiteral("INV_CODE");
const QString kNumber = QStringLiteral("INV_NUMBER");
const QString kValue = QStringLiteral("INV_VALUE");
const QString kDate = QStringLiteral("INV_DATE");
const QString kOpDate = QStringLiteral("INV_OPDATE");
const QString kBackup = QStringLiteral("INV_BACKUP");
const QString kCheckCode = QStringLiteral("INV_CHECKCODE");
const QString kSubType = QStringLiteral("INV_SUBTYPE");

// A text of its own, not sharing the record set's: the whole set is freed
// once read, and memory no kept text lies in goes back to the system.
QString Text(const engine::Recordset& recordset, const QString& column)
{
    const engine::Variant value = recordset.Collect(column);
    if (value.IsNull())
        return QString();
    const QString text = value.ToText();
    return QString(text.constData(), text.size());
}

} // namespace

QString QueryRowReader::Shared(QString text)
{
    if (text.isEmpty())
        return QString();
    const auto known = m_texts.constFind(text);
    if (known != m_texts.constEnd())
        return *known;
    if (m_texts.size() < kMaxSharedTexts)
        m_texts.insert(text);
    return text;
}

QString QueryRowReader::DayText(const engine::Recordset& recordset, const QString& column, QDate& day)
{
    const engine::Variant value = recordset.Collect(column);
    if (value.IsNull())
        return QString();
    if (!value.IsDate())
        return Shared(Text(recordset, column));
    const QDateTime when = value.ToDateTime();
    day = when.date();
    const qint64 key = when.toMSecsSinceEpoch();
    const auto known = m_dayTexts.constFind(key);
    if (known != m_dayTexts.constEnd())
        return *known;
    const QString text = value.ToText();
    if (m_dayTexts.size() < kMaxSharedTexts)
        m_dayTexts.insert(key, text);
    return text;
}

QueryRow QueryRowReader::Read(const engine::Recordset& recordset)
{
    QueryRow row;
    row.Code = Shared(Text(recordset, kCode));
    row.Number = Text(recordset, kNumber);
    row.Value = Shared(Text(recordset, kValue));
    row.Date = DayText(recordset, kDate, row.InvoiceDay);
    row.OpDate = DayText(recordset, kOpDate, row.RegisteredDay);
    row.Backup = Shared(Text(recordset, kBackup));
    row.CheckCode = Text(recordset, kCheckCode);
    row.TypeName = InvoiceTypeName::ForSubType(Text(recordset, kSubType));
    return row;
}
