#include "store/engine/PostgreSqlProvider.h"

#include "store/engine/Dialect.h"
#include "store/engine/EngineError.h"
#include "store/engine/PostgreSqlResult.h"
#include "store/engine/PostgreSqlStreamingCursor.h"
#include "store/engine/PostgreSqlTypes.h"

#include <libpq-fe.h>

#include <cerrno>
#include <chrono>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <poll.h>

namespace engine {
namespace {

EngineError ClosedError()
{
    return EngineError(QStringLiteral("Operation is not allowed when the object is closed."));
}

QString FirstValue(const ConnectionString& connection, std::initializer_list<const char*> keywords)
{
    for (const char* keyword : keywords) {
        const QString name = QLatin1String(keyword);
        if (connection.Contains(name))
            return connection.Value(name);
    }
    return QString();
}

// A "$1" left in the statement's own text would silently take the value of
// one of its literals; such a statement is refused, as the file binding
// refuses markers it has no value for. Double-quoted names are skipped.
bool HasOwnParameterMarker(const QString& sql)
{
    bool quoted = false;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('$') && i + 1 < sql.size() && sql.at(i + 1).isDigit())
            return true;
    }
    return false;
}

// Parameters as libpq takes them: texts in UTF-8 with their types.
class BoundParameters {
public:
    explicit BoundParameters(const QList<Variant>& parameters)
    {
        for (const Variant& value : parameters) {
            switch (value.GetType()) {
            case Variant::Type::Null:
                Add(PostgreSqlType::kUnknown, QByteArray());
                break;
            case Variant::Type::Text:
                Add(PostgreSqlType::kUnknown, value.ToText().toUtf8());
                break;
            case Variant::Type::Integer:
                Add(PostgreSqlType::kInt8, QByteArray::number(value.ToInteger()));
                break;
            case Variant::Type::Real:
                Add(PostgreSqlType::kFloat8, QByteArray::number(value.ToReal(), 'g', 17));
                break;
            case Variant::Type::DateTime:
                Add(PostgreSqlType::kTimestamp,
                    Dialect::StorageText(value.ToDateTime()).toUtf8());
                break;
            case Variant::Type::Bytes:
                // Sent as they are, in the binary format: no escaping, and
                // no zero byte ends them early.
                Add(PostgreSqlType::kBytea, value.ToBytes(), kBinaryFormat);
                break;
            }
            m_null.push_back(value.IsNull());
        }
        for (size_t i = 0; i < m_values.size(); ++i) {
            m_pointers.push_back(m_null[i] ? nullptr : m_values[i].constData());
            m_lengths.push_back(static_cast<int>(m_values[i].size()));
        }
    }

    int Count() const { return static_cast<int>(m_values.size()); }
    const Oid* Types() const { return m_types.data(); }
    const char* const* Values() const { return m_pointers.data(); }
    // Lengths and formats matter only for a binary value; without one
    // libpq is given none, as before.
    const int* Lengths() const { return m_binary ? m_lengths.data() : nullptr; }
    const int* Formats() const { return m_binary ? m_formats.data() : nullptr; }

private:
    static constexpr int kTextFormat = 0;
    static constexpr int kBinaryFormat = 1;

    void Add(Oid type, QByteArray value, int format = kTextFormat)
    {
        m_types.push_back(type);
        m_values.push_back(std::move(value));
        m_formats.push_back(format);
        m_binary = m_binary || format == kBinaryFormat;
    }

    std::vector<Oid> m_types;
    std::vector<QByteArray> m_values;
    std::vector<int> m_lengths;
    std::vector<int> m_formats;
    bool m_binary = false;
    std::vector<bool> m_null;
    std::vector<const char*> m_pointers;
};

void IgnoreNotice(void*, const char*)
{
}

} // namespace

PostgreSqlProvider::~PostgreSqlProvider()
{
    Close();
}

PostgreSqlProvider::Timeouts PostgreSqlProvider::TimeoutsOf(const ConnectionString& connection)
{
    // Zero would mean "wait for ever" to libpq and the server: a desk that
    // can hang on a silent server is never what an office wants.
    const auto seconds = [&connection](const char* keyword, int fallback) {
        bool ok = false;
        const int value = FirstValue(connection, {keyword}).trimmed().toInt(&ok);
        return ok && value > 0 ? value : fallback;
    };
    Timeouts timeouts;
    timeouts.connectSeconds = seconds("Connect Timeout", DefaultConnectTimeoutSeconds);
    timeouts.statementSeconds = seconds("Statement Timeout", DefaultStatementTimeoutSeconds);
    timeouts.keepaliveSeconds = seconds("Keepalive Time", DefaultKeepaliveSeconds);
    return timeouts;
}

void PostgreSqlProvider::Open(const ConnectionString& connection)
{
    const std::lock_guard lock(*m_streamLock);
    Close();
    m_timeouts = TimeoutsOf(connection);
    const int keepalive = m_timeouts.keepaliveSeconds;
    const std::pair<const char*, QString> settings[] = {
        {"host", FirstValue(connection, {"Host", "Server", "Data Source"})},
        {"port", FirstValue(connection, {"Port"})},
        {"dbname", FirstValue(connection, {"Database", "Initial Catalog"})},
        {"user", FirstValue(connection, {"User ID"})},
        {"password", FirstValue(connection, {"Password"})},
        {"sslmode", FirstValue(connection, {"SSL Mode"})},
        {"connect_timeout", QString::number(m_timeouts.connectSeconds)},
        // A server that vanished from the network (cable, power, route) is
        // found by keepalive probes while the desk waits, and by the TCP
        // user timeout while data it sent stays unacknowledged.
        {"keepalives", QStringLiteral("1")},
        {"keepalives_idle", QString::number(keepalive)},
        {"keepalives_interval", QStringLiteral("5")},
        {"keepalives_count", QStringLiteral("3")},
        {"tcp_user_timeout", QString::number((keepalive + 15) * 1000)},
        {"options", QStringLiteral("-c statement_timeout=%1").arg(m_timeouts.statementSeconds * 1000)},
        {"client_encoding", QStringLiteral("UTF8")},
        {"application_name", QStringLiteral("kestrin")},
    };
    m_keywords.clear();
    m_values.clear();
    for (const auto& [keyword, value] : settings) {
        if (value.isEmpty())
            continue;
        m_keywords.emplace_back(keyword);
        m_values.push_back(value.toUtf8());
    }
    m_connection = Connect();
    m_open = true;
}

PGconn* PostgreSqlProvider::Connect()
{
    std::vector<const char*> keywordPointers;
    std::vector<const char*> valuePointers;
    for (size_t i = 0; i < m_keywords.size(); ++i) {
        keywordPointers.push_back(m_keywords[i].constData());
        valuePointers.push_back(m_values[i].constData());
    }
    keywordPointers.push_back(nullptr);
    valuePointers.push_back(nullptr);

    // expand_dbname 0: a database name is a name, never a connection string.
    PGconn* opened = PQconnectdbParams(keywordPointers.data(), valuePointers.data(), 0);
    if (!opened)
        throw EngineError(QStringLiteral("out of memory"));
    if (PQstatus(opened) != CONNECTION_OK) {
        QString message = PostgreSqlResult::ConnectionMessage(opened);
        PQfinish(opened);
        if (message.contains(QLatin1String("timeout expired")))
            message = QStringLiteral("数据库服务器在 %1 秒内没有应答，无法连接（%2）")
                          .arg(m_timeouts.connectSeconds)
                          .arg(message);
        throw EngineError(message);
    }
    PQsetNoticeProcessor(opened, IgnoreNotice, nullptr);
    // Answers are awaited with a limit (Answer), never by blocking in libpq.
    PQsetnonblocking(opened, 1);
    // PrepareSession runs on m_connection; Connect is only called while
    // there is none.
    m_connection = opened;
    try {
        PrepareSession();
    } catch (...) {
        // A server that gave up during PrepareSession has freed it already.
        if (m_connection)
            PQfinish(m_connection);
        m_connection = nullptr;
        throw;
    }
    return opened;
}

void PostgreSqlProvider::PrepareSession()
{
    // Dates are read back in the one form ParseServerDate knows.
    RunCommand("SET DateStyle TO ISO");
    // Bytes in the one form BytesValue reads, whatever the server's default.
    RunCommand("SET bytea_output TO hex");
}

void PostgreSqlProvider::Create(const ConnectionString& connection)
{
    const std::lock_guard lock(*m_streamLock);
    Open(connection);
    try {
        const char* query = "SELECT string_agg(tablename, ', ' ORDER BY tablename) FROM pg_catalog.pg_tables "
                            "WHERE schemaname = current_schema()";
        if (!PQsendQuery(m_connection, query))
            throw EngineError(PostgreSqlResult::ConnectionMessage(m_connection));
        PostgreSqlResult result(Answer());
        if (PQresultStatus(result.Get()) != PGRES_TUPLES_OK)
            throw PostgreSqlResult::Error(m_connection, result.Get());
        if (!PQgetisnull(result.Get(), 0, 0))
            throw EngineError(QStringLiteral("Database '%1' already holds tables (%2); it was left untouched.")
                                  .arg(QString::fromUtf8(PQdb(m_connection)),
                                       QString::fromUtf8(PQgetvalue(result.Get(), 0, 0))));
    } catch (...) {
        Close();
        throw;
    }
}

void PostgreSqlProvider::Close() noexcept
{
    const std::lock_guard lock(*m_streamLock);
    // A cursor still streaming keeps its rows: they are read before the
    // connection goes.
    SettleStream();
    if (m_connection) {
        PQfinish(m_connection);
        m_connection = nullptr;
    }
    m_open = false;
    m_inTransaction = false;
}

PGconn* PostgreSqlProvider::Connected()
{
    if (!m_open)
        throw ClosedError();
    if (m_connection && PQstatus(m_connection) == CONNECTION_OK)
        return m_connection;
    if (m_inTransaction)
        throw EngineError(QStringLiteral(
            "The connection to the server was lost; the transaction under way was rolled back."));
    if (m_connection) {
        PQfinish(m_connection);
        m_connection = nullptr;
    }
    m_connection = Connect();
    return m_connection;
}

void PostgreSqlProvider::GiveUp()
{
    // The server may still be working on the statement, or be stopped: its
    // answer can no longer be told from the next one's. The connection goes;
    // the server ends the statement (and rolls back its transaction) when it
    // sees the connection closed.
    if (m_connection) {
        PQfinish(m_connection);
        m_connection = nullptr;
    }
    const bool lostTransaction = std::exchange(m_inTransaction, false);
    throw EngineError(QStringLiteral("数据库服务器在 %1 秒内没有应答，操作没有完成%2。请检查网络和数据库服务器后重试。")
                          .arg(m_timeouts.statementSeconds + AnswerGraceSeconds)
                          .arg(lostTransaction ? QStringLiteral("，本次操作的全部修改都未保存") : QString()));
}

PostgreSqlProvider::Clock::time_point PostgreSqlProvider::AnswerDeadline() const
{
    return Clock::now() + std::chrono::seconds(m_timeouts.statementSeconds + AnswerGraceSeconds);
}

void PostgreSqlProvider::WaitForSocket(short events, Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0)
        GiveUp();
    pollfd socket{PQsocket(m_connection), events, 0};
    if (::poll(&socket, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
        throw EngineError(PostgreSqlResult::ConnectionMessage(m_connection));
}

void PostgreSqlProvider::Flush(Clock::time_point deadline)
{
    // Whatever of the query libpq could not send at once.
    for (int pending; (pending = PQflush(m_connection)) != 0;) {
        if (pending < 0)
            throw EngineError(PostgreSqlResult::ConnectionMessage(m_connection));
        WaitForSocket(POLLOUT | POLLIN, deadline);
        if (!PQconsumeInput(m_connection))
            throw EngineError(PostgreSqlResult::ConnectionMessage(m_connection));
    }
}

void PostgreSqlProvider::AwaitResult(Clock::time_point deadline)
{
    while (PQisBusy(m_connection)) {
        WaitForSocket(POLLIN, deadline);
        if (!PQconsumeInput(m_connection))
            throw EngineError(PostgreSqlResult::ConnectionMessage(m_connection));
    }
}

PGresult* PostgreSqlProvider::Answer()
{
    const Clock::time_point deadline = AnswerDeadline();
    Flush(deadline);
    PGresult* last = nullptr;
    try {
        for (;;) {
            AwaitResult(deadline);
            PGresult* next = PQgetResult(m_connection);
            if (!next)
                break;
            const ExecStatusType status = PQresultStatus(next);
            PQclear(last);
            last = next;
            if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT)
                break;
        }
    } catch (...) {
        PQclear(last);
        throw;
    }
    if (!last)
        throw EngineError(PostgreSqlResult::ConnectionMessage(m_connection));
    return last;
}

QString PostgreSqlProvider::RunCommand(const char* sql)
{
    if (!PQsendQuery(m_connection, sql))
        throw EngineError(PostgreSqlResult::ConnectionMessage(m_connection));
    PostgreSqlResult result(Answer());
    if (PQresultStatus(result.Get()) != PGRES_COMMAND_OK)
        throw PostgreSqlResult::Error(m_connection, result.Get());
    return QString::fromUtf8(PQcmdStatus(result.Get()));
}

void PostgreSqlProvider::SendStatement(PGconn* connection, const TranslatedStatement& translated)
{
    if (HasOwnParameterMarker(translated.Sql()))
        throw EngineError(QStringLiteral("No value given for one or more required parameters."));
    const QByteArray sql = translated.Sql([](int index) { return QStringLiteral("$%1").arg(index); }).toUtf8();
    const BoundParameters parameters(translated.Parameters());

    if (!PQsendQueryParams(connection, sql.constData(), parameters.Count(), parameters.Types(),
                           parameters.Values(), parameters.Lengths(), parameters.Formats(), 0))
        throw EngineError(PostgreSqlResult::ConnectionMessage(connection));
}

StatementResult PostgreSqlProvider::Run(const TranslatedStatement& translated)
{
    const std::lock_guard lock(*m_streamLock);
    SettleStream();
    PGconn* connection = Connected();
    SendStatement(connection, translated);
    PostgreSqlResult result(Answer());
    const ExecStatusType status = PQresultStatus(result.Get());
    StatementResult outcome;
    switch (status) {
    case PGRES_TUPLES_OK: {
        outcome.ReturnsRows = true;
        const int columnCount = PQnfields(result.Get());
        std::vector<Oid> types;
        for (int c = 0; c < columnCount; ++c) {
            outcome.Columns.append(QString::fromUtf8(PQfname(result.Get(), c)));
            types.push_back(PQftype(result.Get(), c));
        }
        const int rowCount = PQntuples(result.Get());
        outcome.Rows.reserve(static_cast<size_t>(rowCount));
        for (int r = 0; r < rowCount; ++r) {
            std::vector<Variant> row;
            row.reserve(static_cast<size_t>(columnCount));
            for (int c = 0; c < columnCount; ++c)
                row.push_back(PostgreSqlResult::Value(result.Get(), r, c, types[static_cast<size_t>(c)]));
            outcome.Rows.push_back(std::move(row));
        }
        return outcome;
    }
    case PGRES_COMMAND_OK:
        outcome.RowsAffected = QByteArray(PQcmdTuples(result.Get())).toLongLong();
        return outcome;
    case PGRES_EMPTY_QUERY:
        throw EngineError(QStringLiteral("The statement is empty."));
    case PGRES_COPY_IN:
    case PGRES_COPY_OUT:
        PostgreSqlResult::FinishCopy(connection, status);
        throw EngineError(QStringLiteral("COPY is not supported."));
    default:
        throw PostgreSqlResult::Error(connection, result.Get());
    }
}

std::unique_ptr<RowCursor> PostgreSqlProvider::OpenCursor(const TranslatedStatement& translated)
{
    const std::lock_guard lock(*m_streamLock);
    SettleStream();
    PGconn* connection = Connected();
    // The rows come as fast as the reader takes them: the server's timeout
    // would cut a slow reader off. The wait for each row is limited instead.
    RunCommand("SET statement_timeout TO 0");
    auto cursor = std::make_unique<PostgreSqlStreamingCursor>(this, m_streamLock);
    m_stream = cursor.get();
    try {
        SendStatement(connection, translated);
        if (!PQsetSingleRowMode(connection))
            throw EngineError(PostgreSqlResult::ConnectionMessage(connection));
        Flush(AnswerDeadline());
    } catch (...) {
        // Nothing was sent, or the connection failed: there is no stream.
        EndStream(cursor.get());
        throw;
    }
    cursor->Start();
    return cursor;
}

void PostgreSqlProvider::SettleStream()
{
    if (m_stream)
        m_stream->ReadRest();
}

PGresult* PostgreSqlProvider::NextStreamResult()
{
    if (!m_connection)
        throw EngineError(QStringLiteral("The connection to the server was lost."));
    AwaitResult(AnswerDeadline());
    return PQgetResult(m_connection);
}

void PostgreSqlProvider::EndStream(PostgreSqlStreamingCursor* cursor) noexcept
{
    if (m_stream == cursor)
        m_stream = nullptr;
    if (!m_connection || PQstatus(m_connection) != CONNECTION_OK)
        return;
    try {
        RunCommand(QStringLiteral("SET statement_timeout TO %1").arg(m_timeouts.statementSeconds * 1000).toUtf8().constData());
    } catch (const EngineError&) {
        // A session whose timeout cannot be set back is not used again: the
        // next statement connects anew, with the timeout in its options.
        PQfinish(m_connection);
        m_connection = nullptr;
    }
}

void PostgreSqlProvider::AbandonStream(PostgreSqlStreamingCursor* cursor) noexcept
{
    if (m_stream != cursor)
        return;
    m_stream = nullptr;
    if (m_inTransaction) {
        // The transaction lives on the connection: the rows are read and dropped.
        try {
            while (PGresult* rest = NextStreamResult())
                PQclear(rest);
        } catch (const EngineError&) {
        }
        EndStream(cursor);
        return;
    }
    // Reading the rest would take as long as reading it all; a new session
    // for the next statement is quicker, and the server stops the statement
    // when it sees this one closed.
    if (m_connection) {
        PQfinish(m_connection);
        m_connection = nullptr;
    }
}

void PostgreSqlProvider::BeginTransaction()
{
    const std::lock_guard lock(*m_streamLock);
    SettleStream();
    Connected();
    RunCommand("BEGIN");
    m_inTransaction = true;
}

void PostgreSqlProvider::CommitTransaction()
{
    const std::lock_guard lock(*m_streamLock);
    SettleStream();
    if (!m_open)
        throw ClosedError();
    // Whatever COMMIT answers, the transaction is over.
    const bool wasInTransaction = std::exchange(m_inTransaction, false);
    if (wasInTransaction && (!m_connection || PQstatus(m_connection) != CONNECTION_OK))
        throw EngineError(QStringLiteral(
            "The connection to the server was lost; the transaction under way was rolled back."));
    // The server answers COMMIT of a transaction that an error has spoilt with
    // a rollback and no error; that is a failure to store, and is reported.
    if (RunCommand("COMMIT") == QLatin1String("ROLLBACK"))
        throw EngineError(QStringLiteral(
            "The transaction was rolled back, because one of its statements failed; nothing of it was stored."));
}

void PostgreSqlProvider::RollbackTransaction()
{
    const std::lock_guard lock(*m_streamLock);
    SettleStream();
    if (!m_open)
        throw ClosedError();
    m_inTransaction = false;
    // A lost connection took its transaction with it: nothing is left to undo.
    if (!m_connection || PQstatus(m_connection) != CONNECTION_OK)
        return;
    RunCommand("ROLLBACK");
}

} // namespace engine
