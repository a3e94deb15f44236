/*
 * Turns the current row of a record set into a QueryRow, one result-list column at a time as
 * InvoiceColumns lists them. The column places are found at the first Read and reused, so one
 * reader serves one record set. Day columns go through DayText, which also fills the row's date
 * and reuses each formatted day text from a table keyed by the stored moment.
 */
#include "query/QueryRowReader.h"

#include "query/InvoiceColumns.h"
#include "store/engine/Recordset.h"

#include <utility>

namespace {

// Beyond this many distinct days (hostile data) a day is formatted anew.
constexpr qsizetype kMaxDayTexts = 1 << 16;

// The record set reads one row at a time: the text it hands over is the
// row's only copy once the set moves on.
QString Text(const engine::Recordset& recordset, int column)
{
    return recordset.Value(column).ToText();
}

} // namespace

QString QueryRowReader::DayText(const engine::Recordset& recordset, int column, QDate& day)
{
    const engine::Variant& value = recordset.Value(column);
    if (value.IsNull())
        return QString();
    // A value that is neither null nor a date is shown as its text and leaves `day` as it was.
    if (!value.IsDate())
        return Text(recordset, column);
    const QDateTime when = value.ToDateTime();
    day = when.date();
    // The key is the whole moment in milliseconds, so two values of one day at different times are
    // formatted and kept separately.
    const qint64 key = when.toMSecsSinceEpoch();
    const auto known = m_dayTexts.constFind(key);
    if (known != m_dayTexts.constEnd())
        return *known;
    const QString text = value.ToText();
    // Once the table is full a new day is still formatted and returned, only not remembered.
    if (m_dayTexts.size() < kMaxDayTexts)
        m_dayTexts.insert(key, text);
    return text;
}

QueryRow QueryRowReader::Read(const engine::Recordset& recordset)
{
    const auto columns = InvoiceColumns::All();
    if (!m_places)
        m_places = QueryColumnPlaces::Of(recordset);
    const QueryColumnPlaces& places = *m_places;
    QueryRow row;
    for (size_t i = 0; i < columns.size(); ++i) {
        const InvoiceColumn& column = columns[i];
        if (column.text == nullptr)
            continue;
        const int at = places.columns[i];
        // A list column the record set does not carry stays empty in every row.
        if (at < 0)
            continue;
        if (column.kind == InvoiceColumn::Kind::Day)
            row.*column.text = DayText(recordset, at, row.*column.day);
        else if (column.fromStored != nullptr)
            row.*column.text = column.fromStored(Text(recordset, at));
        else
            row.*column.text = Text(recordset, at);
    }
    const int* voids = places.voidColumns;
    // A row counts as voided only when its voided column reads exactly "1"; any other text, or no
    // such column, leaves Voided false and the three void texts empty.
    if (voids[QueryColumnPlaces::Voided] >= 0 && Text(recordset, voids[QueryColumnPlaces::Voided]) == QLatin1String("1")) {
        row.Voided = true;
        const std::pair<QueryColumnPlaces::VoidColumn, QString QueryRow::*> texts[] = {
            {QueryColumnPlaces::VoidedAt, &QueryRow::VoidedAt},
            {QueryColumnPlaces::VoidedBy, &QueryRow::VoidedBy},
            {QueryColumnPlaces::VoidReason, &QueryRow::VoidReason}};
        for (const auto& [place, text] : texts) {
            if (voids[place] >= 0)
                row.*text = Text(recordset, voids[place]);
        }
    }
    return row;
}
