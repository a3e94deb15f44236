#pragma once

#include "store/engine/EngineError.h"
#include "store/engine/RowCursor.h"
#include "store/engine/Variant.h"

#include <postgres_ext.h>

#include <QStringList>

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct pg_result;

namespace engine {

class PostgreSqlProvider;

// The rows of one statement as the server sends them, one result per row.
// It reads from its provider's connection until the last row, or until the
// provider needs the connection for something else and has it read the rest
// into memory (ReadRest). Every call holds the provider's stream lock.
class PostgreSqlStreamingCursor : public RowCursor {
public:
    PostgreSqlStreamingCursor(PostgreSqlProvider* provider, std::shared_ptr<std::recursive_mutex> lock);
    ~PostgreSqlStreamingCursor() override;
    PostgreSqlStreamingCursor(const PostgreSqlStreamingCursor&) = delete;
    PostgreSqlStreamingCursor& operator=(const PostgreSqlStreamingCursor&) = delete;

    const QStringList& Columns() const override { return m_columns; }
    bool Next(std::vector<Variant>& row) override;

    // Reads the first result: the columns and the first row, the end of a
    // statement without rows, or the statement's refusal (thrown).
    void Start();
    // Reads every row still to come into memory; a failure on the way is
    // kept and thrown where its row would have been handed over.
    void ReadRest() noexcept;

private:
    // The next row from the connection; false at the end of the rows.
    bool ReadRow(std::vector<Variant>& row);
    void Convert(const pg_result* result, std::vector<Variant>& row) const;
    // Reads what the statement has still to say (nothing after its last
    // result) and gives the connection back.
    void Finish();
    void End() noexcept;

    PostgreSqlProvider* m_provider; // while the rows come from its connection
    std::shared_ptr<std::recursive_mutex> m_lock;
    QStringList m_columns;
    std::vector<Oid> m_types;
    std::deque<std::vector<Variant>> m_rows; // read ahead of the reader
    std::optional<EngineError> m_error;
};

} // namespace engine
