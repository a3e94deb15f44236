/*
 * Reads one statement's rows from the provider's connection, one single-row result at a time.
 * Start reads the first result and the column names, and Next hands over rows kept in m_rows
 * before it reads from the connection, which it does only while m_provider is set. End clears
 * m_provider and hands the connection back, so later rows come from memory alone, and a kept
 * failure is thrown once those rows are used up.
 */
#include "store/engine/PostgreSqlStreamingCursor.h"

#include "store/engine/PostgreSqlProvider.h"
#include "store/engine/PostgreSqlResult.h"

#include <libpq-fe.h>

#include <utility>

namespace engine {

PostgreSqlStreamingCursor::PostgreSqlStreamingCursor(PostgreSqlProvider* provider,
                                                     std::shared_ptr<std::recursive_mutex> lock)
    : m_provider(provider), m_lock(std::move(lock))
{
}

PostgreSqlStreamingCursor::~PostgreSqlStreamingCursor()
{
    // The lock is shared, so it outlives the provider; m_provider is already null once the stream
    // has ended, so only an unfinished stream is abandoned.
    const std::lock_guard guard(*m_lock);
    if (m_provider)
        m_provider->AbandonStream(this);
}

bool PostgreSqlStreamingCursor::Next(std::vector<Variant>& row)
{
    const std::lock_guard guard(*m_lock);
    // Rows read earlier (the first row from Start, or the rest taken by ReadRest) go out before
    // anything more is read, so the order holds.
    if (!m_rows.empty()) {
        row = std::move(m_rows.front());
        m_rows.pop_front();
        return true;
    }
    if (m_provider)
        return ReadRow(row);
    // A failure kept by ReadRest is thrown once, after its earlier rows; the call after it returns
    // false.
    if (m_error) {
        const EngineError error = *m_error;
        m_error.reset();
        throw error;
    }
    return false;
}

void PostgreSqlStreamingCursor::Start()
{
    try {
        // Null means the statement gave no result at all, so only the connection's message can
        // explain it.
        PGresult* first = m_provider->NextStreamResult();
        if (!first)
            throw EngineError(PostgreSqlResult::ConnectionMessage(m_provider->m_connection));
        PostgreSqlResult result(first);
        const ExecStatusType status = PQresultStatus(first);
        switch (status) {
        case PGRES_SINGLE_TUPLE:
        case PGRES_TUPLES_OK: {
            const int columnCount = PQnfields(first);
            for (int c = 0; c < columnCount; ++c) {
                m_columns.append(QString::fromUtf8(PQfname(first, c)));
                m_types.push_back(PQftype(first, c));
            }
            // A first result of PGRES_TUPLES_OK rather than a single row means zero rows, so the
            // statement is read to its end at once.
            if (status == PGRES_SINGLE_TUPLE) {
                m_rows.emplace_back();
                Convert(first, m_rows.back());
            } else {
                Finish();
            }
            return;
        }
        case PGRES_COMMAND_OK:
            Finish();
            return;
        case PGRES_EMPTY_QUERY:
            Finish();
            throw EngineError(QStringLiteral("The statement is empty."));
        case PGRES_COPY_IN:
        case PGRES_COPY_OUT:
            // FinishCopy has already read the remaining results, so End is enough here, without
            // Finish.
            PostgreSqlResult::FinishCopy(m_provider->m_connection, status);
            End();
            throw EngineError(QStringLiteral("COPY is not supported."));
        default: {
            const EngineError error = PostgreSqlResult::Error(m_provider->m_connection, first);
            Finish();
            throw error;
        }
        }
    } catch (...) {
        // Any failure still hands the connection back, unless End already ran and cleared
        // m_provider.
        if (m_provider)
            End();
        throw;
    }
}

void PostgreSqlStreamingCursor::ReadRest() noexcept
{
    try {
        std::vector<Variant> row;
        // ReadRow clears m_provider at the end of the rows or on a failure, and that ends the
        // loop.
        while (m_provider && ReadRow(row))
            m_rows.push_back(std::move(row));
    } catch (const EngineError& error) {
        // Kept instead of thrown, since this is noexcept; Next throws it where the row would have
        // come.
        m_error = error;
    }
    if (m_provider)
        End();
}

bool PostgreSqlStreamingCursor::ReadRow(std::vector<Variant>& row)
{
    try {
        // Null means every result of the statement is read, so the stream ends without rows.
        PGresult* next = m_provider->NextStreamResult();
        if (!next) {
            End();
            return false;
        }
        PostgreSqlResult result(next);
        switch (PQresultStatus(next)) {
        case PGRES_SINGLE_TUPLE:
            Convert(next, row);
            return true;
        case PGRES_TUPLES_OK: // the end of the rows
            Finish();
            return false;
        default: {
            const EngineError error = PostgreSqlResult::Error(m_provider->m_connection, next);
            Finish();
            throw error;
        }
        }
    } catch (...) {
        if (m_provider)
            End();
        throw;
    }
}

void PostgreSqlStreamingCursor::Convert(const pg_result* result, std::vector<Variant>& row) const
{
    // Each single-row result holds its row at index 0; the caller's row is reused, only resized to
    // the column count.
    row.resize(m_types.size());
    for (size_t c = 0; c < m_types.size(); ++c)
        row[c] = PostgreSqlResult::Value(result, 0, static_cast<int>(c), m_types[c]);
}

void PostgreSqlStreamingCursor::Finish()
{
    // Drains what follows the last row, such as the closing result, so the connection is ready for
    // the next statement.
    while (PGresult* rest = m_provider->NextStreamResult())
        PQclear(rest);
    End();
}

void PostgreSqlStreamingCursor::End() noexcept
{
    // Cleared first, so Next and the destructor see the stream ended and leave the provider alone.
    PostgreSqlProvider* provider = std::exchange(m_provider, nullptr);
    provider->EndStream(this);
}

} // namespace engine
