#include "store/engine/SqlCipherProvider.h"

#include "store/engine/Dialect.h"
#include "store/engine/EngineError.h"

#include <sqlcipher/sqlite3.h>

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <utility>

namespace engine {
namespace {

const QString kDataSource = QStringLiteral("Data Source");
const QString kPassword = QStringLiteral("Jet OLEDB:Database Password");
// An office's own key, in a data link file: "Provider=SQLCipher;Data Source=…;Password=…".
const QString kOfficePassword = QStringLiteral("Password");

} // namespace

QString SqlCipherProvider::KeyOf(const ConnectionString& connection)
{
    return connection.Contains(kPassword) ? connection.Value(kPassword) : connection.Value(kOfficePassword);
}

namespace {

void RunKeyPragma(sqlite3* db, const char* pragma, const QString& key)
{
    QString quoted = key;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    const QByteArray sql = QStringLiteral("PRAGMA %1 = '%2'").arg(QLatin1String(pragma), quoted).toUtf8();
    char* message = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = QString::fromUtf8(message ? message : "");
        sqlite3_free(message);
        throw EngineError(text);
    }
}

// Frees a prepared statement on every way out.
class StatementGuard {
public:
    StatementGuard() = default;
    explicit StatementGuard(sqlite3_stmt* statement) : m_statement(statement) {}
    ~StatementGuard() { sqlite3_finalize(m_statement); }
    StatementGuard(const StatementGuard&) = delete;
    StatementGuard& operator=(const StatementGuard&) = delete;
    sqlite3_stmt** Address() { return &m_statement; }
    sqlite3_stmt* Get() const { return m_statement; }
    sqlite3_stmt* Release() { return std::exchange(m_statement, nullptr); }

private:
    sqlite3_stmt* m_statement = nullptr;
};

// Leaves a kept statement ready for its next run on every way out: no
// longer holding its read lock, its values let go.
class StatementReset {
public:
    explicit StatementReset(sqlite3_stmt* statement) : m_statement(statement) {}
    ~StatementReset()
    {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    StatementReset(const StatementReset&) = delete;
    StatementReset& operator=(const StatementReset&) = delete;

private:
    sqlite3_stmt* m_statement;
};

bool IsDateColumn(const char* declaredType)
{
    if (!declaredType)
        return false;
    const QByteArray type = QByteArray(declaredType).toUpper();
    return type.contains("DATE") || type.contains("TIME");
}

Variant ReadValue(sqlite3_value* value, bool dateColumn)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
        return Variant();
    case SQLITE_INTEGER:
        return Variant::FromInteger(sqlite3_value_int64(value));
    case SQLITE_FLOAT:
        return Variant::FromReal(sqlite3_value_double(value));
    case SQLITE_BLOB: {
        // The pointer comes first: asking for it may convert the value,
        // changing what the size says.
        const auto* data = static_cast<const char*>(sqlite3_value_blob(value));
        return Variant::FromBytes(QByteArray(data, sqlite3_value_bytes(value)));
    }
    default:
        return RowCursor::StoredRow::TextValue(
            QByteArrayView(reinterpret_cast<const char*>(sqlite3_value_text(value)), sqlite3_value_bytes(value)),
            dateColumn);
    }
}

void Bind(sqlite3_stmt* statement, int index, const Variant& value)
{
    switch (value.GetType()) {
    case Variant::Type::Null:
        sqlite3_bind_null(statement, index);
        break;
    case Variant::Type::Integer:
        sqlite3_bind_int64(statement, index, value.ToInteger());
        break;
    case Variant::Type::Real:
        sqlite3_bind_double(statement, index, value.ToReal());
        break;
    case Variant::Type::Bytes: {
        const QByteArray bytes = value.ToBytes();
        sqlite3_bind_blob64(statement, index, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()),
                            SQLITE_TRANSIENT);
        break;
    }
    case Variant::Type::DateTime:
    case Variant::Type::Text: {
        const QByteArray utf8 = value.IsDate() ? Dialect::StorageText(value.ToDateTime()).toUtf8()
                                               : value.ToText().toUtf8();
        sqlite3_bind_text(statement, index, utf8.constData(), static_cast<int>(utf8.size()),
                          SQLITE_TRANSIENT);
        break;
    }
    }
}

// The extended code tells a unique key's refusal from other constraints.
EngineError::Kind KindOf(int extendedCode)
{
    switch (extendedCode) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        return EngineError::Kind::UniqueViolation;
    default:
        break;
    }
    switch (extendedCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return EngineError::Kind::Busy;
    default:
        return EngineError::Kind::Other;
    }
}

// Waits for a lock another connection holds, for up to the busy timeout.
// SQLite's own wait tries ever more rarely, at last every 100 ms; a desk that
// writes at a steady pace can then hold the lock at every try, though it is
// free often in between. Short tries at irregular intervals find those
// moments.
int WaitForLock(void*, int attempt)
{
    thread_local std::chrono::steady_clock::time_point since;
    thread_local std::minstd_rand jitter(std::random_device{}());
    const auto now = std::chrono::steady_clock::now();
    if (attempt == 0)
        since = now;
    if (now - since >= std::chrono::milliseconds(SqlCipherProvider::BusyTimeoutMilliseconds))
        return 0;
    std::this_thread::sleep_for(std::chrono::microseconds(500 + jitter() % 2500));
    return 1;
}

bool IsBlank(const char* text)
{
    for (; *text; ++text) {
        if (!QChar::isSpace(static_cast<unsigned char>(*text)))
            return false;
    }
    return true;
}

// The last error of `db` in the words the clerk reads.
EngineError LastErrorOf(sqlite3* db)
{
    const int code = db ? sqlite3_errcode(db) : SQLITE_MISUSE;
    const EngineError::Kind kind = KindOf(db ? sqlite3_extended_errcode(db) : SQLITE_MISUSE);
    // The clerk cannot act on "database is locked"; this says what happens.
    if (kind == EngineError::Kind::Busy)
        return EngineError(QStringLiteral("另一个程序正在使用发票库，等待 %1 秒后仍未让出，操作没有完成。请稍后再试！")
                               .arg(SqlCipherProvider::BusyTimeoutMilliseconds / 1000),
                           kind);
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
    const int systemError = db ? sqlite3_system_errno(db) : 0;
    if ((code == SQLITE_FULL || code == SQLITE_IOERR)
        && (systemError == ENOSPC || systemError == EFBIG || code == SQLITE_FULL))
        return EngineError(QStringLiteral("发票库文件写不下了（磁盘已满或超出文件大小限制），本次操作没有保存，已有的数据不受影响。（%1）")
                               .arg(message),
                           kind);
    return EngineError(message, kind);
}

// The names of a stepped statement's columns, which of them hold dates, and
// the values each column has handed over. A register's columns repeat their
// values (a batch's code, the days, the amounts, the people reimbursed): a
// value whose stored bytes were read before is handed over again, sharing
// its text, instead of being converted anew. A column that mostly holds
// new values (numbers, check codes) stops keeping them.
class ResultColumns {
public:
    explicit ResultColumns(sqlite3_stmt* statement)
    {
        const int count = sqlite3_column_count(statement);
        m_columns.resize(static_cast<size_t>(count));
        for (int c = 0; c < count; ++c) {
            m_names.append(QString::fromUtf8(sqlite3_column_name(statement, c)));
            m_columns[static_cast<size_t>(c)].date = IsDateColumn(sqlite3_column_decltype(statement, c));
        }
    }

    const QStringList& Names() const { return m_names; }

    // With `rowHoldsLast` the row holds the values read last by this
    // reader: a column whose stored value is still the same keeps the value
    // it holds, neither looked up nor copied again. Neighbouring rows of a
    // register share many (a batch's code and day, the person, the desk).
    void Read(sqlite3_stmt* statement, std::vector<Variant>& row, bool rowHoldsLast = false)
    {
        // Every column call takes the connection's lock; holding it for the
        // whole row makes those takes cheap re-entries.
        sqlite3_mutex* lock = sqlite3_db_mutex(sqlite3_db_handle(statement));
        sqlite3_mutex_enter(lock);
        const std::unique_ptr<sqlite3_mutex, decltype(&sqlite3_mutex_leave)> leave(lock, &sqlite3_mutex_leave);
        rowHoldsLast = rowHoldsLast && row.size() == m_columns.size();
        row.resize(m_columns.size());
        for (size_t c = 0; c < m_columns.size(); ++c)
            ReadKnown(statement, static_cast<int>(c), m_columns[c], row[c], rowHoldsLast);
    }

    // The row's texts as stored, copied into the row's one buffer: nothing
    // is decoded, looked up or allocated per value once the buffer has grown.
    void ReadStored(sqlite3_stmt* statement, RowCursor::StoredRow& row)
    {
        sqlite3_mutex* lock = sqlite3_db_mutex(sqlite3_db_handle(statement));
        sqlite3_mutex_enter(lock);
        const std::unique_ptr<sqlite3_mutex, decltype(&sqlite3_mutex_leave)> leave(lock, &sqlite3_mutex_leave);
        row.texts.clear();
        row.values.resize(m_columns.size());
        for (size_t c = 0; c < m_columns.size(); ++c) {
            const int index = static_cast<int>(c);
            RowCursor::StoredRow::Value& value = row.values[c];
            // The column's value read under the lock held here: one take of
            // the lock per value, where each column call takes it again.
            sqlite3_value* stored = sqlite3_column_value(statement, index);
            if (sqlite3_value_type(stored) != SQLITE_TEXT) {
                value.isText = false;
                value.value = ReadValue(stored, m_columns[c].date);
                continue;
            }
            const auto* data = reinterpret_cast<const char*>(sqlite3_value_text(stored));
            value.isText = true;
            value.dateColumn = m_columns[c].date;
            value.from = static_cast<qsizetype>(row.texts.size());
            value.size = sqlite3_value_bytes(stored);
            // Most values of a row are texts, row after row: an empty value
            // is left as it is rather than assigned again.
            if (!value.value.IsNull())
                value.value = Variant();
            row.texts.append(data, static_cast<size_t>(value.size));
        }
    }

private:
    // Values kept per column; a column that fills them with fewer than half
    // of its reads found there stops keeping any.
    static constexpr qsizetype kMaxKnownValues = 1 << 14;

    struct Column {
        bool date = false;
        bool keeping = true;
        qint64 reads = 0;
        qint64 found = 0;
        QHash<QByteArray, Variant> known; // by stored bytes
        // The text read last, when the last value was a text.
        QByteArray last;
        bool lastText = false;
    };

    static void ReadKnown(sqlite3_stmt* statement, int index, Column& column, Variant& into, bool holdsLast)
    {
        // One call of the statement a column: the value's own readers take
        // no lock, and the connection's is held for the whole row (Read).
        sqlite3_value* stored = sqlite3_column_value(statement, index);
        const int type = sqlite3_value_type(stored);
        if (type == SQLITE_NULL) {
            if (!holdsLast || !into.IsNull())
                into = Variant();
            column.lastText = false;
            return;
        }
        if (type != SQLITE_TEXT) {
            into = ReadValue(stored, column.date);
            column.lastText = false;
            return;
        }
        const auto* data = reinterpret_cast<const char*>(sqlite3_value_text(stored));
        const int size = sqlite3_value_bytes(stored);
        const QByteArrayView bytes(data, size);
        if (holdsLast && column.lastText && bytes == QByteArrayView(column.last))
            return;
        column.last.resize(size);
        std::memcpy(column.last.data(), data, static_cast<size_t>(size));
        column.lastText = true;
        if (!column.keeping) {
            into = RowCursor::StoredRow::TextValue(QByteArrayView(data, size), column.date);
            return;
        }
        ++column.reads;
        const auto known = column.known.constFind(QByteArray::fromRawData(data, size));
        if (known != column.known.constEnd()) {
            ++column.found;
            into = known.value();
            return;
        }
        into = RowCursor::StoredRow::TextValue(QByteArrayView(data, size), column.date);
        if (column.known.size() < kMaxKnownValues) {
            column.known.insert(QByteArray(data, size), into);
        } else if (column.found * 2 < column.reads) {
            column.keeping = false;
            column.known = {};
        }
    }

    QStringList m_names;
    std::vector<Column> m_columns;
};

// Steps its own statement one row per Next. A connection closed meanwhile
// stays alive (as SQLite's zombie) until the statement is finalized here.
class SqlCipherCursor : public RowCursor {
public:
    SqlCipherCursor(sqlite3_stmt* statement, bool onRow)
        : m_statement(statement), m_columns(statement), m_onRow(onRow)
    {
    }
    ~SqlCipherCursor() override { sqlite3_finalize(m_statement); }
    SqlCipherCursor(const SqlCipherCursor&) = delete;
    SqlCipherCursor& operator=(const SqlCipherCursor&) = delete;

    const QStringList& Columns() const override { return m_columns.Names(); }

    bool Next(std::vector<Variant>& row) override
    {
        if (!m_onRow)
            return false;
        // The record set hands the same row back each time, holding what was
        // read into it last; a row of another size is filled whole.
        m_columns.Read(m_statement, row, &row == m_lastRow);
        m_lastRow = &row;
        Step();
        return true;
    }

    bool HandsOverStoredTexts() const override { return true; }

    bool NextStored(StoredRow& row) override
    {
        if (!m_onRow)
            return false;
        m_columns.ReadStored(m_statement, row);
        Step();
        return true;
    }

private:
    void Step()
    {
        const int rc = sqlite3_step(m_statement);
        m_onRow = rc == SQLITE_ROW;
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw LastErrorOf(sqlite3_db_handle(m_statement));
    }

    sqlite3_stmt* m_statement;
    ResultColumns m_columns;
    bool m_onRow;
    const std::vector<Variant>* m_lastRow = nullptr;
};

} // namespace

SqlCipherProvider::~SqlCipherProvider()
{
    Close();
}

void SqlCipherProvider::Open(const ConnectionString& connection)
{
    const QString path = connection.Value(kDataSource);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        throw EngineError(QStringLiteral("Could not find file '%1'.").arg(path));
    OpenFile(path, KeyOf(connection));
}

void SqlCipherProvider::Create(const ConnectionString& connection)
{
    const QString path = connection.Value(kDataSource);
    if (path.isEmpty())
        throw EngineError(QStringLiteral("No database file was named."));
    // Claiming the name with an exclusive create means no existing file, nor
    // one made at the same moment by someone else, is ever taken over. SQLite
    // reads an empty file as an empty database. The register is its owner's
    // alone (SQLite gives its journal the same mode).
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        if (QFileInfo::exists(path))
            throw EngineError(QStringLiteral("Database '%1' already exists.").arg(path));
        throw EngineError(QStringLiteral("Cannot create database '%1': %2").arg(path, file.errorString()));
    }
    file.close();
    try {
        OpenFile(path, KeyOf(connection));
    } catch (...) {
        QFile::remove(path);
        throw;
    }
}

void SqlCipherProvider::OpenFile(const QString& path, const QString& key)
{
    Close();
    const QByteArray name = QFile::encodeName(path);
    const int rc = sqlite3_open_v2(name.constData(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db))
                                     : QStringLiteral("out of memory");
        Close();
        throw EngineError(QStringLiteral("Could not open file '%1': %2").arg(path, message));
    }
    sqlite3_busy_handler(m_db, WaitForLock, nullptr);
    sqlite3_extended_result_codes(m_db, 0);

    try {
        if (!key.isEmpty())
            RunKeyPragma(m_db, "key", key);
        // The key is only tried at the first read: a wrong one (or a file that
        // is no database) shows here.
        RunPlain("SELECT count(*) FROM sqlite_master");
    } catch (const EngineError&) {
        Close();
        if (m_lastErrorCode == SQLITE_NOTADB)
            throw EngineError(QStringLiteral("Not a valid password, or '%1' is not a database.").arg(path));
        throw;
    }
}

void SqlCipherProvider::Close() noexcept
{
    m_statements.Clear();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void SqlCipherProvider::RunPlain(const char* sql)
{
    StatementGuard statement;
    if (sqlite3_prepare_v2(m_db, sql, -1, statement.Address(), nullptr) != SQLITE_OK)
        ThrowLastError();
    int rc = SQLITE_ROW;
    while (statement.Get() && (rc = sqlite3_step(statement.Get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        ThrowLastError();
}

void SqlCipherProvider::ThrowLastError()
{
    m_lastErrorCode = m_db ? sqlite3_errcode(m_db) : SQLITE_MISUSE;
    throw LastErrorOf(m_db);
}

void SqlCipherProvider::ChangeKey(const QString& newKey)
{
    if (!m_db)
        throw EngineError(QStringLiteral("Operation is not allowed when the object is closed."));
    if (newKey.isEmpty())
        throw EngineError(QStringLiteral("新密钥不能为空：发票库不能以不加密的方式保存。"));
    RunKeyPragma(m_db, "rekey", newKey);
    // Read again with the new key, so a key that did not take shows here.
    RunPlain("SELECT count(*) FROM sqlite_master");
}

StatementResult SqlCipherProvider::Run(const TranslatedStatement& translated)
{
    if (!m_db)
        throw EngineError(QStringLiteral("Operation is not allowed when the object is closed."));

    const QByteArray sql = translated.Sql().toUtf8();
    sqlite3_stmt* statement = m_statements.Find(sql);
    if (!statement)
        statement = Prepare(sql);
    const StatementReset reset(statement);

    BindAll(statement, translated);

    const int changesBefore = sqlite3_total_changes(m_db);
    int rc = sqlite3_step(statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        ThrowLastError();

    // Only now are the columns known: a kept statement is prepared anew at
    // its first step when the schema has changed since.
    StatementResult result;
    ResultColumns columns(statement);
    result.ReturnsRows = !columns.Names().isEmpty();
    result.Columns = columns.Names();
    for (; rc == SQLITE_ROW; rc = sqlite3_step(statement)) {
        std::vector<Variant> row;
        columns.Read(statement, row);
        result.Rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE)
        ThrowLastError();
    result.RowsAffected = result.ReturnsRows ? -1 : sqlite3_total_changes(m_db) - changesBefore;
    return result;
}

void SqlCipherProvider::BindAll(sqlite3_stmt* statement, const TranslatedStatement& translated)
{
    const auto& parameters = translated.Parameters();
    if (sqlite3_bind_parameter_count(statement) != parameters.size())
        throw EngineError(QStringLiteral("No value given for one or more required parameters."));
    for (int i = 0; i < parameters.size(); ++i)
        Bind(statement, i + 1, parameters.at(i));
}

std::unique_ptr<RowCursor> SqlCipherProvider::OpenCursor(const TranslatedStatement& translated)
{
    if (!m_db)
        throw EngineError(QStringLiteral("Operation is not allowed when the object is closed."));
    StatementGuard guard(PrepareOwn(translated.Sql().toUtf8()));
    BindAll(guard.Get(), translated);
    // The first step runs here, so that a statement the database refuses
    // fails where it is opened, as a whole read would.
    const int rc = sqlite3_step(guard.Get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        ThrowLastError();
    return std::make_unique<SqlCipherCursor>(guard.Release(), rc == SQLITE_ROW);
}

sqlite3_stmt* SqlCipherProvider::Prepare(const QByteArray& sql)
{
    sqlite3_stmt* statement = PrepareOwn(sql);
    m_statements.Keep(sql, statement);
    return statement;
}

sqlite3_stmt* SqlCipherProvider::PrepareOwn(const QByteArray& sql)
{
    StatementGuard guard;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.constData(), static_cast<int>(sql.size()), guard.Address(), &tail)
        != SQLITE_OK)
        ThrowLastError();
    if (!guard.Get())
        throw EngineError(QStringLiteral("The statement is empty."));
    if (tail && !IsBlank(tail))
        throw EngineError(QStringLiteral("Characters found after end of SQL statement."));
    return guard.Release();
}

void SqlCipherProvider::BeginTransaction()
{
    if (!m_db)
        throw EngineError(QStringLiteral("Operation is not allowed when the object is closed."));
    // Taking the write lock at once avoids a deadlock between two connections
    // that both read first and then want to write.
    RunPlain("BEGIN IMMEDIATE");
}

void SqlCipherProvider::CommitTransaction()
{
    if (!m_db)
        throw EngineError(QStringLiteral("Operation is not allowed when the object is closed."));
    RunPlain("COMMIT");
}

void SqlCipherProvider::RollbackTransaction()
{
    if (!m_db)
        throw EngineError(QStringLiteral("Operation is not allowed when the object is closed."));
    RunPlain("ROLLBACK");
}

} // namespace engine
