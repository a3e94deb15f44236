#pragma once

#include "store/engine/Provider.h"

#include <QByteArray>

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
    pg_conn* Connected(); // the open connection, opened again when it was lost
    pg_conn* Connect();
    void PrepareSession();
    QString RunCommand(const char* sql); // returns the command tag
    // Waits for the answer to the query just sent, at most the statement
    // timeout and the grace; the last result (null after a lost connection,
    // which then throws).
    pg_result* Answer();
    [[noreturn]] void GiveUp();

    pg_conn* m_connection = nullptr;
    bool m_open = false; // between Open and Close, even while the connection is lost
    bool m_inTransaction = false;
    Timeouts m_timeouts;
    std::vector<QByteArray> m_keywords;
    std::vector<QByteArray> m_values;
};

} // namespace engine
