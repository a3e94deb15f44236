#pragma once

#include "store/engine/EngineError.h"
#include "store/engine/Variant.h"

#include <libpq-fe.h>

#include <QString>

namespace engine {

// One result of libpq, freed on every way out, and the readings of a result
// that the provider and its streaming cursor share: a value as the engine
// holds it, the error a failed statement gives, the end of a COPY.
class PostgreSqlResult {
public:
    explicit PostgreSqlResult(PGresult* result)
        : m_result(result)
    {
    }
    ~PostgreSqlResult() { PQclear(m_result); }
    PostgreSqlResult(const PostgreSqlResult&) = delete;
    PostgreSqlResult& operator=(const PostgreSqlResult&) = delete;
    PGresult* Get() const { return m_result; }

    // The value in `row` and `column` of a column of server type `type`:
    // null, bytes, an integer, a real, a date, or the text the server wrote.
    static Variant Value(const PGresult* result, int row, int column, Oid type);
    // The server's own sentence for a failed statement; the connection's
    // message when the failure never reached the server (`result` null).
    static EngineError Error(const PGconn* connection, const PGresult* result);
    static QString ConnectionMessage(const PGconn* connection);
    // A COPY would leave the connection waiting for data; ends it and reads
    // on until the server is ready for the next statement.
    static void FinishCopy(PGconn* connection, ExecStatusType status);

private:
    PGresult* m_result;
};

} // namespace engine
