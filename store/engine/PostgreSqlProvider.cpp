#include "store/engine/PostgreSqlProvider.h"

#include "store/engine/Dialect.h"
#include "store/engine/EngineError.h"

#include <libpq-fe.h>

#include <QRegularExpression>

#include <cerrno>
#include <chrono>
#include <deque>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <poll.h>

namespace engine {
namespace {

// Type identifiers of the server's built-in types (fixed in its catalogue).
constexpr Oid kUnknownType = 0;
constexpr Oid kByteaType = 17;
constexpr Oid kInt8Type = 20;
constexpr Oid kInt2Type = 21;
constexpr Oid kInt4Type = 23;
constexpr Oid kOidType = 26;
constexpr Oid kFloat4Type = 700;
constexpr Oid kFloat8Type = 701;
constexpr Oid kDateType = 1082;
constexpr Oid kTimestampType = 1114;
constexpr Oid kTimestampTzType = 1184;

const char* const kUniqueViolation = "23505";
const char* const kBusyStates[] = {"40001", "40P01", "55P03"}; // serialization, deadlock, lock not available
const char* const kQueryCanceled = "57014"; // the statement timeout, among others

EngineError ClosedError()
{
    return EngineError(QStringLiteral("Operation is not allowed when the object is closed."));
}

// Frees a result on every way out.
class ResultGuard {
public:
    explicit ResultGuard(PGresult* result)
        : m_result(result)
    {
    }
    ~ResultGuard() { PQclear(m_result); }
    ResultGuard(const ResultGuard&) = delete;
    ResultGuard& operator=(const ResultGuard&) = delete;
    PGresult* Get() const { return m_result; }

private:
    PGresult* m_result;
};

QString ConnectionMessage(const PGconn* connection)
{
    return QString::fromUtf8(PQerrorMessage(connection)).trimmed();
}

EngineError::Kind KindOf(const char* sqlState)
{
    if (!sqlState)
        return EngineError::Kind::Other;
    if (qstrcmp(sqlState, kUniqueViolation) == 0)
        return EngineError::Kind::UniqueViolation;
    for (const char* busy : kBusyStates) {
        if (qstrcmp(sqlState, busy) == 0)
            return EngineError::Kind::Busy;
    }
    return EngineError::Kind::Other;
}

// The server's own sentence for a failed statement; the connection's message
// when the failure never reached the server.
EngineError ResultError(const PGconn* connection, const PGresult* result)
{
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    QString description = primary && *primary ? QString::fromUtf8(primary) : ConnectionMessage(connection);
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    if (state && qstrcmp(state, kQueryCanceled) == 0)
        description = QStringLiteral("数据库服务器没有在规定时间内完成这项操作，已取消，没有保存任何修改（%1）")
                          .arg(description);
    return EngineError(description, KindOf(result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr));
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

// A date as the server writes it in the ISO style: "yyyy-mm-dd", for
// timestamps followed by " hh:mm:ss", a fraction and, with a time zone, the
// offset. The fraction is dropped (dates carry whole seconds) and so is the
// offset (the time is the session's wall clock time).
std::optional<QDateTime> ParseServerDate(const QString& text)
{
    // The two forms a date and a timestamp without fraction take: read
    // without the pattern, as a long result holds two per row.
    if (const auto plain = Dialect::ParseStorageText(text))
        return plain;
    static const QRegularExpression pattern(QStringLiteral(
        "^([0-9]{4}-[0-9]{2}-[0-9]{2})(?: ([0-9]{2}:[0-9]{2}:[0-9]{2})(?:\\.[0-9]+)?)?"
        "(?:[+-][0-9]{2}(?::[0-9]{2}){0,2})?$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    QString storage = match.captured(1);
    if (match.hasCaptured(2))
        storage += QLatin1Char(' ') + match.captured(2);
    return Dialect::ParseStorageText(storage);
}

// A bytea column in the server's hex output ("\\x" and two digits a byte),
// decoded straight from the result: a file of some megabytes is never
// widened to a text first.
Variant BytesValue(const char* text, int length)
{
    if (length < 2 || text[0] != '\\' || text[1] != 'x')
        return Variant::FromText(QString::fromUtf8(text, length));
    return Variant::FromBytes(QByteArray::fromHex(QByteArray::fromRawData(text + 2, length - 2)));
}

Variant ReadValue(const PGresult* result, int row, int column, Oid type)
{
    if (PQgetisnull(result, row, column))
        return Variant();
    if (type == kByteaType)
        return BytesValue(PQgetvalue(result, row, column), PQgetlength(result, row, column));
    const QString text = QString::fromUtf8(PQgetvalue(result, row, column), PQgetlength(result, row, column));
    bool ok = false;
    switch (type) {
    case kInt2Type:
    case kInt4Type:
    case kInt8Type:
    case kOidType:
        if (const qint64 value = text.toLongLong(&ok); ok)
            return Variant::FromInteger(value);
        break;
    case kFloat4Type:
    case kFloat8Type:
        if (const double value = text.toDouble(&ok); ok)
            return Variant::FromReal(value);
        break;
    case kDateType:
    case kTimestampType:
    case kTimestampTzType:
        if (const auto date = ParseServerDate(text))
            return Variant::FromDateTime(*date);
        break; // infinity and dates before the common era stay text
    default:
        break;
    }
    return Variant::FromText(text);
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
                Add(kUnknownType, QByteArray());
                break;
            case Variant::Type::Text:
                Add(kUnknownType, value.ToText().toUtf8());
                break;
            case Variant::Type::Integer:
                Add(kInt8Type, QByteArray::number(value.ToInteger()));
                break;
            case Variant::Type::Real:
                Add(kFloat8Type, QByteArray::number(value.ToReal(), 'g', 17));
                break;
            case Variant::Type::DateTime:
                Add(kTimestampType,
                    Dialect::StorageText(value.ToDateTime()).toUtf8());
                break;
            case Variant::Type::Bytes:
                // Sent as they are, in the binary format: no escaping, and
                // no zero byte ends them early.
                Add(kByteaType, value.ToBytes(), kBinaryFormat);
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

// A COPY would leave the connection waiting for data; end it and read on
// until the server is ready for the next statement.
void FinishCopy(PGconn* connection, ExecStatusType status)
{
    if (status == PGRES_COPY_IN)
        PQputCopyEnd(connection, "COPY is not supported");
    if (status == PGRES_COPY_OUT) {
        char* buffer = nullptr;
        while (PQgetCopyData(connection, &buffer, 0) > 0)
            PQfreemem(buffer);
    }
    while (PGresult* rest = PQgetResult(connection))
        PQclear(rest);
}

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
        QString message = ConnectionMessage(opened);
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
            throw EngineError(ConnectionMessage(m_connection));
        ResultGuard result(Answer());
        if (PQresultStatus(result.Get()) != PGRES_TUPLES_OK)
            throw ResultError(m_connection, result.Get());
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
        throw EngineError(ConnectionMessage(m_connection));
}

void PostgreSqlProvider::Flush(Clock::time_point deadline)
{
    // Whatever of the query libpq could not send at once.
    for (int pending; (pending = PQflush(m_connection)) != 0;) {
        if (pending < 0)
            throw EngineError(ConnectionMessage(m_connection));
        WaitForSocket(POLLOUT | POLLIN, deadline);
        if (!PQconsumeInput(m_connection))
            throw EngineError(ConnectionMessage(m_connection));
    }
}

void PostgreSqlProvider::AwaitResult(Clock::time_point deadline)
{
    while (PQisBusy(m_connection)) {
        WaitForSocket(POLLIN, deadline);
        if (!PQconsumeInput(m_connection))
            throw EngineError(ConnectionMessage(m_connection));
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
        throw EngineError(ConnectionMessage(m_connection));
    return last;
}

QString PostgreSqlProvider::RunCommand(const char* sql)
{
    if (!PQsendQuery(m_connection, sql))
        throw EngineError(ConnectionMessage(m_connection));
    ResultGuard result(Answer());
    if (PQresultStatus(result.Get()) != PGRES_COMMAND_OK)
        throw ResultError(m_connection, result.Get());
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
        throw EngineError(ConnectionMessage(connection));
}

StatementResult PostgreSqlProvider::Run(const TranslatedStatement& translated)
{
    const std::lock_guard lock(*m_streamLock);
    SettleStream();
    PGconn* connection = Connected();
    SendStatement(connection, translated);
    ResultGuard result(Answer());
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
                row.push_back(ReadValue(result.Get(), r, c, types[static_cast<size_t>(c)]));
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
        FinishCopy(connection, status);
        throw EngineError(QStringLiteral("COPY is not supported."));
    default:
        throw ResultError(connection, result.Get());
    }
}

// The rows of one statement as the server sends them, one result per row.
// It reads from its provider's connection until the last row, or until the
// provider needs the connection for something else and has it read the rest
// into memory (ReadRest). Every call holds the provider's stream lock.
class PostgreSqlStreamingCursor : public RowCursor {
public:
    PostgreSqlStreamingCursor(PostgreSqlProvider* provider, std::shared_ptr<std::recursive_mutex> lock)
        : m_provider(provider), m_lock(std::move(lock))
    {
    }
    ~PostgreSqlStreamingCursor() override
    {
        const std::lock_guard guard(*m_lock);
        if (m_provider)
            m_provider->AbandonStream(this);
    }
    PostgreSqlStreamingCursor(const PostgreSqlStreamingCursor&) = delete;
    PostgreSqlStreamingCursor& operator=(const PostgreSqlStreamingCursor&) = delete;

    const QStringList& Columns() const override { return m_columns; }

    bool Next(std::vector<Variant>& row) override
    {
        const std::lock_guard guard(*m_lock);
        if (!m_rows.empty()) {
            row = std::move(m_rows.front());
            m_rows.pop_front();
            return true;
        }
        if (m_provider)
            return ReadRow(row);
        if (m_error) {
            const EngineError error = *m_error;
            m_error.reset();
            throw error;
        }
        return false;
    }

    // Reads the first result: the columns and the first row, the end of a
    // statement without rows, or the statement's refusal (thrown).
    void Start()
    {
        try {
            PGresult* first = m_provider->NextStreamResult();
            if (!first)
                throw EngineError(ConnectionMessage(m_provider->m_connection));
            ResultGuard result(first);
            const ExecStatusType status = PQresultStatus(first);
            switch (status) {
            case PGRES_SINGLE_TUPLE:
            case PGRES_TUPLES_OK: {
                const int columnCount = PQnfields(first);
                for (int c = 0; c < columnCount; ++c) {
                    m_columns.append(QString::fromUtf8(PQfname(first, c)));
                    m_types.push_back(PQftype(first, c));
                }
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
                FinishCopy(m_provider->m_connection, status);
                End();
                throw EngineError(QStringLiteral("COPY is not supported."));
            default: {
                const EngineError error = ResultError(m_provider->m_connection, first);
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

    // Reads every row still to come into memory; a failure on the way is
    // kept and thrown where its row would have been handed over.
    void ReadRest() noexcept
    {
        try {
            std::vector<Variant> row;
            while (m_provider && ReadRow(row))
                m_rows.push_back(std::move(row));
        } catch (const EngineError& error) {
            m_error = error;
        }
        if (m_provider)
            End();
    }

private:
    // The next row from the connection; false at the end of the rows.
    bool ReadRow(std::vector<Variant>& row)
    {
        try {
            PGresult* next = m_provider->NextStreamResult();
            if (!next) {
                End();
                return false;
            }
            ResultGuard result(next);
            switch (PQresultStatus(next)) {
            case PGRES_SINGLE_TUPLE:
                Convert(next, row);
                return true;
            case PGRES_TUPLES_OK: // the end of the rows
                Finish();
                return false;
            default: {
                const EngineError error = ResultError(m_provider->m_connection, next);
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

    void Convert(const PGresult* result, std::vector<Variant>& row) const
    {
        row.resize(m_types.size());
        for (size_t c = 0; c < m_types.size(); ++c)
            row[c] = ReadValue(result, 0, static_cast<int>(c), m_types[c]);
    }

    // Reads what the statement has still to say (nothing after its last
    // result) and gives the connection back.
    void Finish()
    {
        while (PGresult* rest = m_provider->NextStreamResult())
            PQclear(rest);
        End();
    }

    void End() noexcept
    {
        PostgreSqlProvider* provider = std::exchange(m_provider, nullptr);
        provider->EndStream(this);
    }

    PostgreSqlProvider* m_provider; // while the rows come from its connection
    std::shared_ptr<std::recursive_mutex> m_lock;
    QStringList m_columns;
    std::vector<Oid> m_types;
    std::deque<std::vector<Variant>> m_rows; // read ahead of the reader
    std::optional<EngineError> m_error;
};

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
            throw EngineError(ConnectionMessage(connection));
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
