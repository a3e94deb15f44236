/*
 * Builds each row of a QueryResultMap straight from the record set's stored bytes, with no
 * QueryRow in between. Per-invoice columns are copied into the map's character blocks. Repeating
 * columns go through a per-column memory of the last value's bytes and a capped table of bytes
 * seen before, so a value met again is neither decoded nor formatted anew and gets back the token
 * kept the first time. Column places and memories are set up at the first appended row.
 */
#include "query/StoredRowAppender.h"

#include "query/InvoiceColumns.h"
#include "store/engine/Recordset.h"

#include <utility>

namespace {

using StoredRow = engine::RowCursor::StoredRow;

// Beyond this many distinct values (hostile data, or amounts over many
// years) a column keeps no more of them: a new one is decoded each time.
constexpr qsizetype kMaxKnownValues = 1 << 16;

} // namespace

StoredRowAppender::StoredRowAppender(QueryResultMap& rows)
    : m_rows(rows)
{
}

bool StoredRowAppender::Append(int32_t rowNumber, const engine::Recordset& recordset)
{
    const StoredRow& stored = recordset.CollectStored();
    const auto columns = InvoiceColumns::All();
    if (!m_places) {
        m_places = QueryColumnPlaces::Of(recordset);
        m_memory.resize(columns.size());
    }
    QueryResultMap::KeptRow row = QueryResultMap::EmptyRow();
    for (size_t i = 0; i < columns.size(); ++i) {
        const InvoiceColumn& column = columns[i];
        const int at = m_places->columns[i];
        if (column.text == nullptr || at < 0)
            continue;
        const StoredRow::Value& value = stored.values[static_cast<size_t>(at)];
        if (!QueryResultMap::Repeats(column.field)) {
            // A text value outside a date column is kept from its stored UTF-8 bytes; anything
            // else is first made a string through TextOf.
            row.texts[column.field] = value.isText && !value.dateColumn
                ? m_rows.KeepChars(stored.Text(value))
                : m_rows.KeepChars(QStringView(stored.TextOf(value)));
            continue;
        }
        const Kept kept = KeepRepeated(column, stored, value, m_memory[i]);
        row.texts[column.field] = kept.text;
        if (column.day != nullptr)
            (column.field == QueryResultMap::Date ? row.invoiceDay : row.registeredDay) = kept.day;
    }
    // A voided row (listed only when asked for) is rare: its texts are read
    // as they come.
    const int* voids = m_places->voidColumns;
    if (voids[QueryColumnPlaces::Voided] >= 0
        && stored.TextOf(stored.values[size_t(voids[QueryColumnPlaces::Voided])]) == QLatin1String("1")) {
        row.voided = true;
        const std::pair<QueryColumnPlaces::VoidColumn, QueryResultMap::Column> texts[] = {
            {QueryColumnPlaces::VoidedAt, QueryResultMap::VoidedAt},
            {QueryColumnPlaces::VoidedBy, QueryResultMap::VoidedBy},
            {QueryColumnPlaces::VoidReason, QueryResultMap::VoidReason}};
        for (const auto& [place, field] : texts) {
            if (voids[place] >= 0)
                row.texts[field] = m_rows.KeepText(field, stored.TextOf(stored.values[size_t(voids[place])]));
        }
    }
    // False when rowNumber is not above every row number held; the map then stays as it was.
    return m_rows.Append(rowNumber, row);
}

StoredRowAppender::Kept StoredRowAppender::KeepRepeated(const InvoiceColumn& column, const StoredRow& row,
                                                        const StoredRow::Value& value, ColumnMemory& memory)
{
    // A non-text value is decoded each time unless it is null; the null value is decoded once per
    // column and its Kept reused.
    if (!value.isText) {
        if (!value.value.IsNull())
            return KeepDecoded(column, value.value);
        if (!memory.null)
            memory.null = KeepDecoded(column, value.value);
        return *memory.null;
    }
    const QByteArrayView bytes = row.Text(value);
    // Neighbouring rows often share the value (a batch's code, its day).
    if (memory.lastKnown && bytes == QByteArrayView(memory.last))
        return memory.lastKept;
    Kept kept;
    // The lookup key wraps the row's bytes without copying them; only the insert below copies them
    // into a key of its own.
    const auto known = memory.known.constFind(QByteArray::fromRawData(bytes.data(), bytes.size()));
    if (known != memory.known.constEnd()) {
        kept = known.value();
    } else {
        kept = KeepDecoded(column, row.Decoded(value));
        // Past the cap a new value is still decoded and kept in the map, only not remembered here.
        if (memory.known.size() < kMaxKnownValues)
            memory.known.insert(bytes.toByteArray(), kept);
    }
    // The last value is remembered whether found or decoded, so the next row with the same bytes
    // stops at the comparison above.
    memory.last.assign(bytes.data(), static_cast<size_t>(bytes.size()));
    memory.lastKnown = true;
    memory.lastKept = kept;
    return kept;
}

StoredRowAppender::Kept StoredRowAppender::KeepDecoded(const InvoiceColumn& column, const engine::Variant& value)
{
    Kept kept;
    QString text = value.ToText();
    if (column.kind == InvoiceColumn::Kind::Day && value.IsDate())
        kept.day = value.ToDateTime().date();
    // The column's conversion runs before KeepText, so the map's table holds the converted text.
    if (column.fromStored != nullptr)
        text = column.fromStored(text);
    kept.text = m_rows.KeepText(column.field, text);
    return kept;
}
