#pragma once

#include "store/engine/StatementResult.h"
#include "store/engine/Variant.h"

#include <QStringList>

#include <vector>

namespace engine {

// The rows of one query handed over one at a time, front to back: a reader
// of a long result holds one row, not the whole result. A provider that
// cannot stream gives a cursor over its whole result (WholeResultCursor).
class RowCursor {
public:
    virtual ~RowCursor();

    virtual const QStringList& Columns() const = 0;
    // Puts the next row's values into `row` (one per column) and returns
    // true; false once every row has been handed over. A failure of the
    // database while reading is an EngineError.
    virtual bool Next(std::vector<Variant>& row) = 0;
};

// A cursor over a result already read whole; each row is let go as it is
// handed over.
class WholeResultCursor : public RowCursor {
public:
    explicit WholeResultCursor(StatementResult result);

    const QStringList& Columns() const override { return m_result.Columns; }
    bool Next(std::vector<Variant>& row) override;

private:
    StatementResult m_result;
    size_t m_next = 0;
};

} // namespace engine
