#include "query/QueryRowReader.h"

#include "query/InvoiceTypeName.h"
#include "store/engine/Recordset.h"

namespace {

// Beyond this many distinct days (hostile data) a day is formatted anew.
constexpr qsizetype kMaxDayTexts = 1 << 16;

const QString kCode = QStringLiteral("INV_CODE");
const QString kNumber = QStringLiteral("INV_NUMBER");
const QString kValue = QStringLiteral("INV_VALUE");
const QString kDate = QStringLiteral("INV_DATE");
const QString kOpDate = QStringLiteral("INV_OPDATE");
const QString kBackup = QStringLiteral("INV_BACKUP");
const QString kCheckCode = QStringLiteral("INV_CHECKCODE");
const QString kSubType = QStringLiteral("INV_SUBTYPE");

// The record set reads one row at a time: the text it hands over is the
// row's only copy once the set moves on.
QString Text(const engine::Recordset& recordset, int column)
{
    const engine::Variant value = recordset.Collect(column);
    return value.IsNull() ? QString() : value.ToText();
}

} // namespace

QString QueryRowReader::DayText(const engine::Recordset& recordset, int column, QDate& day)
{
    const engine::Variant value = recordset.Collect(column);
    if (value.IsNull())
        return QString();
    if (!value.IsDate())
        return Text(recordset, column);
    const QDateTime when = value.ToDateTime();
    day = when.date();
    const qint64 key = when.toMSecsSinceEpoch();
    const auto known = m_dayTexts.constFind(key);
    if (known != m_dayTexts.constEnd())
        return *known;
    const QString text = value.ToText();
    if (m_dayTexts.size() < kMaxDayTexts)
        m_dayTexts.insert(key, text);
    return text;
}

QueryRow QueryRowReader::Read(const engine::Recordset& recordset)
{
    if (!m_columns) {
        m_columns = Columns{recordset.ColumnOrdinal(kCode),   recordset.ColumnOrdinal(kNumber),
                            recordset.ColumnOrdinal(kValue),  recordset.ColumnOrdinal(kDate),
                            recordset.ColumnOrdinal(kOpDate), recordset.ColumnOrdinal(kBackup),
                            recordset.ColumnOrdinal(kCheckCode), recordset.ColumnOrdinal(kSubType)};
    }
    const Columns& at = *m_columns;
    QueryRow row;
    row.Code = Text(recordset, at.code);
    row.Number = Text(recordset, at.number);
    row.Value = Text(recordset, at.value);
    row.Date = DayText(recordset, at.date, row.InvoiceDay);
    row.OpDate = DayText(recordset, at.opDate, row.RegisteredDay);
    row.Backup = Text(recordset, at.backup);
    row.CheckCode = Text(recordset, at.checkCode);
    row.TypeName = InvoiceTypeName::ForSubType(Text(recordset, at.subType));
    return row;
}
