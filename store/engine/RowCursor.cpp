#include "store/engine/RowCursor.h"

#include <utility>

namespace engine {

RowCursor::~RowCursor() = default;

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
