#pragma once

#include "store/engine/Provider.h"

#include <QByteArray>

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

struct pg_conn;
struct pg_result;

namespace engine {

// The binding to a database on a PostgreSQL server, through libpq. The
// connection string's keywords map to libpq's:
//   Host (or Server, Data Source)   host name, address or socket folder
//   Port                            port
//   Database (or Initial Catalog)   database name
//   User ID, Password               the login
//   Connect Timeout                 seconds to wait for the server to take the
//                                   connection (5 when absent, 0 or not a number)
//   Statement Timeout               seconds a statement may take (10 when absent,
//                                   0 or not a number); the server cancels it then
//   Keepalive Time                  seconds of silence before TCP keepalive probes
//                                   (10 when absent); a peer gone from the network
//                                   is noticed within this and about 15 s more
//   SSL Mode                        libpq's sslmode
// Values are passed as they are, never spliced into a libpq string.
//
// No call waits for the server without limit: a statement whose answer does
// not come within its timeout and a few seconds more (a server that is
// stopped, or a network that swallows packets) ends with an error, the
// connection is dropped, and the next statement connects anew.
//
// Literals arrive as parameters: text ones untyped, so the server gives them
// the type of what they are compared with or stored in, exactly as it would
// a quoted literal; dates as timestamps. Date, timestamp and timestamp with
// time zone columns come back as dates (the last in the session's time zone);
// integers as integers; other values as the server writes them.
//
// Statements run one at a time outside a transaction (each commits on its
// own). A connection the server dropped is opened again before the next
// statement, unless a transaction was under way: that one is lost, and says so.
//
// A cursor streams its rows: the server sends them one at a time (libpq's
// single-row mode) and the reader holds one, so a long result neither waits
// for its last row nor needs the memory of all of them. The statement runs
// without the server's statement timeout, which would count the time the
// reader spends between rows; instead every row must come within the
// timeout and the grace. While a cursor streams, the connection is its own:
// another statement (or Close) first reads the cursor's remaining rows into
// the cursor, which then hands them over from memory.
class PostgreSqlStreamingCursor;

class PostgreSqlProvider : public Provider {
public:
    PostgreSqlProvider() = default;
    ~PostgreSqlProvider() override;
    PostgreSqlProvider(const PostgreSqlProvider&) = delete;
    PostgreSqlProvider& operator=(const PostgreSqlProvider&) = delete;

    ProviderKind Kind() const override { return ProviderKind::PostgreSql; }
    void Open(const ConnectionString& connection) override;
    // Opens the database (the server's administrator has made it) and refuses
    // it when its schema already holds a table.
    void Create(const ConnectionString& connection) override;
    void Close() noexcept override;
    bool IsOpen() const override { return m_open; }

    StatementResult Run(const TranslatedStatement& statement) override;
    std::unique_ptr<RowCursor> OpenCursor(const TranslatedStatement& statement) override;

    void BeginTransaction() override;
    void CommitTransaction() override;
    void RollbackTransaction() override;

    static constexpr int DefaultConnectTimeoutSeconds = 5;
    static constexpr int DefaultStatementTimeoutSeconds = 10;
    static constexpr int DefaultKeepaliveSeconds = 10;
    // How long past the statement timeout the client waits for the server's
    // answer (its cancellation included) before it gives the server up.
    static constexpr int AnswerGraceSeconds = 3;

    // The timeouts a connection string asks for, with their defaults.
    struct Timeouts {
        int connectSeconds = DefaultConnectTimeoutSeconds;
        int statementSeconds = DefaultStatementTimeoutSeconds;
        int keepaliveSeconds = DefaultKeepaliveSeconds;
    };
    static Timeouts TimeoutsOf(const ConnectionString& connection);

private:
    friend class PostgreSqlStreamingCursor;
    using Clock = std::chrono::steady_clock;

    // The statement's text for libpq, its parameters sent with it; refuses a
    // statement that holds a parameter marker of its own.
    void SendStatement(pg_conn* connection, const TranslatedStatement& statement);
    // The streaming cursor reads its remaining rows into memory and lets the
    // connection go; called before anything else uses the connection.
    void SettleStream();
    // The stream's next result (one row, its end or an error) within the
    // timeout and the grace; null once the statement's results are all read.
    pg_result* NextStreamResult();
    // The stream has been read to its end (or failed): the connection serves
    // statements again, with the server's statement timeout back on.
    void EndStream(PostgreSqlStreamingCursor* cursor) noexcept;
    // A stream let go before its end: its rows are not wanted.
    void AbandonStream(PostgreSqlStreamingCursor* cursor) noexcept;

    pg_conn* Connected(); // the open connection, opened again when it was lost
    pg_conn* Connect();
    void PrepareSession();
    QString RunCommand(const char* sql); // returns the command tag
    // Waits for the answer to the query just sent, at most the statement
    // timeout and the grace; the last result (null after a lost connection,
    // which then throws).
    pg_result* Answer();
    // Waits until libpq holds a whole result (or knows there is none left),
    // at most until `deadline`; gives the server up after it.
    void AwaitResult(Clock::time_point deadline);
    void Flush(Clock::time_point deadline);
    void WaitForSocket(short events, Clock::time_point deadline);
    Clock::time_point AnswerDeadline() const;
    [[noreturn]] void GiveUp();

    pg_conn* m_connection = nullptr;
    bool m_open = false; // between Open and Close, even while the connection is lost
    bool m_inTransaction = false;
    Timeouts m_timeouts;
    std::vector<QByteArray> m_keywords;
    std::vector<QByteArray> m_values;
    // Taken by every call that uses the connection and by the streaming
    // cursor, which reads outside the Connection's turn; shared, so a cursor
    // outliving the provider still finds it.
    std::shared_ptr<std::recursive_mutex> m_streamLock = std::make_shared<std::recursive_mutex>();
    PostgreSqlStreamingCursor* m_stream = nullptr; // the cursor the connection serves, if any
};

} // namespace engine
