/*
 * Supplies the default behaviour cursors share. NextStored is built on Next, so every value
 * arrives already decoded. StoredRow's helpers turn stored UTF-8 into the same Variant Next would
 * give. WholeResultCursor hands out an already-read result one row at a time.
 */
#include "store/engine/RowCursor.h"

#include "store/engine/Dialect.h"

#include <utility>

namespace engine {

RowCursor::~RowCursor() = default;

Variant RowCursor::StoredRow::TextValue(QByteArrayView utf8, bool dateColumn)
{
    const QString text = QString::fromUtf8(utf8);
    if (dateColumn) {
        // A date column's text that does not parse stays a text.
        if (const auto date = Dialect::ParseStorageText(text))
            return Variant::FromDateTime(*date);
    }
    return Variant::FromText(text);
}

Variant RowCursor::StoredRow::Decoded(const Value& value) const
{
    return value.isText ? TextValue(Text(value), value.dateColumn) : value.value;
}

QString RowCursor::StoredRow::TextOf(const Value& value) const
{
    // A plain text skips the Variant; a date column goes through Decoded, so a parsed date is
    // printed as a date.
    return value.isText && !value.dateColumn ? QString::fromUtf8(Text(value)) : Decoded(value).ToText();
}

bool RowCursor::NextStored(StoredRow& row)
{
    std::vector<Variant> values;
    if (!Next(values))
        return false;
    // No value refers to the buffer, since each is marked isText false.
    row.texts.clear();
    row.values.resize(values.size());
    for (size_t c = 0; c < values.size(); ++c) {
        row.values[c].isText = false;
        row.values[c].value = std::move(values[c]);
    }
    return true;
}

WholeResultCursor::WholeResultCursor(StatementResult result)
    : m_result(std::move(result))
{
}

bool WholeResultCursor::Next(std::vector<Variant>& row)
{
    if (m_next >= m_result.Rows.size())
        return false;
    // The slot is emptied as the row is handed over, releasing it. Once m_next passes the end,
    // every later call returns false.
    row = std::move(m_result.Rows[m_next]);
    m_result.Rows[m_next] = {};
    ++m_next;
    return true;
}

} // namespace engine
