#include "store/engine/RowCursor.h"

#include <utility>

namespace engine {

RowCursor::~RowCursor() = default;

bool RowCursor::NextStored(StoredRow& row)
{
    std::vector<Variant> values;
    if (!Next(values))
        return false;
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
    row = std::move(m_result.Rows[m_next]);
    m_result.Rows[m_next] = {};
    ++m_next;
    return true;
}

} // namespace engine
