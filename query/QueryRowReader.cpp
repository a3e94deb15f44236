#include "query/QueryRowReader.h"

#include "query/InvoiceColumns.h"
#include "store/engine/Recordset.h"

namespace {

// Beyond this many distinct days (hostile data) a day is formatted anew.
constexpr qsizetype kMaxDayTexts = 1 << 16;

// The record set reads one row at a time: the text it hands over is the
// row's only copy once the set moves on.
QString Text(const engine::Recordset& recordset, int column)
{
    const engine::Variant& value = recordset.Value(column);
    return value.IsNull() ? QString() : value.ToText();
}

} // namespace

QString QueryRowReader::DayText(const engine::Recordset& recordset, int column, QDate& day)
{
    const engine::Variant& value = recordset.Value(column);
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
    const auto columns = InvoiceColumns::All();
    if (!m_ordinals) {
        m_ordinals.emplace();
        const QStringList names = recordset.FieldNames();
        for (const InvoiceColumn& column : columns) {
            const bool read = column.storedColumn != nullptr
                && (!InvoiceColumns::IsComputed(column)
                    || names.contains(QLatin1String(column.storedColumn), Qt::CaseInsensitive));
            m_ordinals->push_back(read ? recordset.ColumnOrdinal(QLatin1String(column.storedColumn)) : -1);
        }
        const char* const voidColumns[] = {"INV_VOIDED", "INV_VOIDTIME", "INV_VOIDBY", "INV_VOIDREASON"};
        for (int i = 0; i < 4; ++i) {
            if (names.contains(QLatin1String(voidColumns[i]), Qt::CaseInsensitive))
                m_voidOrdinals[i] = recordset.ColumnOrdinal(QLatin1String(voidColumns[i]));
        }
    }
    QueryRow row;
    for (size_t i = 0; i < columns.size(); ++i) {
        const InvoiceColumn& column = columns[i];
        if (column.text == nullptr)
            continue;
        const int at = (*m_ordinals)[i];
        if (at < 0)
            continue;
        if (column.kind == InvoiceColumn::Kind::Day)
            row.*column.text = DayText(recordset, at, row.*column.day);
        else if (column.fromStored != nullptr)
            row.*column.text = column.fromStored(Text(recordset, at));
        else
            row.*column.text = Text(recordset, at);
    }
    if (m_voidOrdinals[0] >= 0 && Text(recordset, m_voidOrdinals[0]) == QLatin1String("1")) {
        row.Voided = true;
        if (m_voidOrdinals[1] >= 0)
            row.VoidedAt = Text(recordset, m_voidOrdinals[1]);
        if (m_voidOrdinals[2] >= 0)
            row.VoidedBy = Text(recordset, m_voidOrdinals[2]);
        if (m_voidOrdinals[3] >= 0)
            row.VoidReason = Text(recordset, m_voidOrdinals[3]);
    }
    return row;
}
