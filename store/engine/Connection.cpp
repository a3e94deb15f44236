/*
 * Holds one provider, chosen from the connection string, and passes statements and transactions to
 * it under one mutex. Open and Create first resolve a data link file, then build the provider
 * through ProviderFactory. A set m_provider is the open state: the setters refuse while it is set,
 * and Close clears it. Statements are translated by Dialect before the lock is taken, so only the
 * provider call is serialised.
 */
#include "store/engine/Connection.h"

#include "store/engine/ConnectionString.h"
#include "store/engine/DataLinkFile.h"
#include "store/engine/Dialect.h"
#include "store/engine/EngineError.h"
#include "store/engine/ProviderFactory.h"
#include "store/engine/Recordset.h"
#include "store/engine/RowCursor.h"

#include <QDir>
#include <QFileInfo>

namespace engine {
namespace {

// Key names looked up in the parsed connection string.
const QString kFileName = QStringLiteral("File Name");
const QString kProvider = QStringLiteral("Provider");
const QString kUserId = QStringLiteral("User ID");
const QString kPassword = QStringLiteral("Password");
const QString kDataSource = QStringLiteral("Data Source");

EngineError ClosedError()
{
    return EngineError(QStringLiteral("Operation is not allowed when the object is closed."));
}

// The connection string with a data link file read in its place.
ConnectionString Resolve(const QString& text)
{
    ConnectionString parsed = ConnectionString::Parse(text);
    // Without a File Name key the text is already the connection string.
    if (!parsed.Contains(kFileName))
        return parsed;
    const QString dataLinkFile = parsed.Value(kFileName);
    // The data link file's string replaces the original entirely, so any other keys in the
    // original text are dropped.
    parsed = ConnectionString::Parse(DataLinkFile::ReadConnectionString(dataLinkFile));
    // Only one level of indirection is allowed, which also stops a file from naming itself.
    if (parsed.Contains(kFileName))
        throw EngineError(QStringLiteral("A data link file may not name another data link file."));
    // An encrypted file named without a folder lies beside its data link
    // file, wherever the program was started from.
    const QString source = parsed.Value(kDataSource);
    // For example, a data link file /srv/reg/r.udl with Data Source=reg.db gives /srv/reg/reg.db;
    // other providers keep a relative source as it was given.
    if (!source.isEmpty() && QFileInfo(source).isRelative()
        && ProviderFactory::KindOf(parsed.Value(kProvider)) == ProviderKind::SqlCipher)
        parsed.SetValue(kDataSource, QFileInfo(dataLinkFile).dir().filePath(source));
    return parsed;
}

} // namespace

Connection::Connection() = default;

Connection::~Connection()
{
    // Closing on destruction releases the provider even when the owner never called Close.
    Close();
}

void Connection::SetConnectionString(const QString& connectionString)
{
    std::lock_guard lock(m_mutex);
    // A new string would no longer describe the open provider, so it is refused while the
    // connection is open.
    if (m_provider)
        throw EngineError(QStringLiteral("Operation is not allowed when the object is open."));
    m_connectionString = connectionString;
}

void Connection::Open(const QString& connectionString, const QString& userId, const QString& password,
                      int /*options*/)
{
    std::lock_guard lock(m_mutex);
    if (m_provider)
        throw EngineError(QStringLiteral("Operation is not allowed when the object is open."));
    // An empty argument keeps the string set earlier by SetConnectionString.
    if (!connectionString.isEmpty())
        m_connectionString = connectionString;
    ConnectionString parsed = Resolve(m_connectionString);
    // The user and password arguments fill in only keys the string leaves out; values written in
    // the string win.
    if (!userId.isEmpty() && !parsed.Contains(kUserId))
        parsed.SetValue(kUserId, userId);
    if (!password.isEmpty() && !parsed.Contains(kPassword))
        parsed.SetValue(kPassword, password);
    auto provider = ProviderFactory::Create(parsed.Value(kProvider));
    provider->Open(parsed);
    // m_provider is set only after the provider's Open returns, so an open that throws leaves the
    // connection closed and able to try again.
    m_provider = std::move(provider);
}

void Connection::Create(const QString& connectionString)
{
    std::lock_guard lock(m_mutex);
    if (m_provider)
        throw EngineError(QStringLiteral("Operation is not allowed when the object is open."));
    m_connectionString = connectionString;
    const ConnectionString parsed = Resolve(m_connectionString);
    auto provider = ProviderFactory::Create(parsed.Value(kProvider));
    provider->Create(parsed);
    // As in Open, the provider is kept only once Create has returned.
    m_provider = std::move(provider);
}

void Connection::Close() noexcept
{
    std::lock_guard lock(m_mutex);
    // A second call, or a call on a connection never opened, does nothing.
    if (m_provider) {
        m_provider->Close();
        m_provider.reset();
    }
}

int Connection::State() const
{
    std::lock_guard lock(m_mutex);
    return m_provider ? adStateOpen : adStateClosed;
}

ProviderKind Connection::GetProviderKind() const
{
    std::lock_guard lock(m_mutex);
    if (!m_provider)
        throw ClosedError();
    return m_provider->Kind();
}

// Takes no lock itself; every caller holds m_mutex while it uses the returned provider.
Provider& Connection::OpenProvider()
{
    if (!m_provider)
        throw ClosedError();
    return *m_provider;
}

StatementResult Connection::Run(const QString& statement, const QList<Variant>& values)
{
    // Translation uses no connection state, so it runs before the lock and keeps the lock short.
    const TranslatedStatement translated = Dialect::Translate(statement, values);
    std::lock_guard lock(m_mutex);
    return OpenProvider().Run(translated);
}

std::unique_ptr<RowCursor> Connection::OpenCursor(const QString& statement, const QList<Variant>& values)
{
    const TranslatedStatement translated = Dialect::Translate(statement, values);
    std::lock_guard lock(m_mutex);
    return OpenProvider().OpenCursor(translated);
}

std::shared_ptr<Recordset> Connection::Execute(const QString& statement, qint64* recordsAffected,
                                               int /*options*/)
{
    return Execute(statement, QList<Variant>(), recordsAffected);
}

std::shared_ptr<Recordset> Connection::Execute(const QString& statement, const QList<Variant>& values,
                                               qint64* recordsAffected)
{
    StatementResult result = Run(statement, values);
    // A null recordsAffected skips the count; Command documents it as -1 for a query.
    if (recordsAffected)
        *recordsAffected = result.RowsAffected;
    // The record set is built from the finished result after the lock is released.
    return Recordset::FromResult(std::move(result));
}

void Connection::BeginTrans()
{
    std::lock_guard lock(m_mutex);
    // No transaction state is kept here; nesting or a commit without a begin is left to the
    // provider.
    OpenProvider().BeginTransaction();
}

void Connection::CommitTrans()
{
    std::lock_guard lock(m_mutex);
    OpenProvider().CommitTransaction();
}

void Connection::RollbackTrans()
{
    std::lock_guard lock(m_mutex);
    OpenProvider().RollbackTransaction();
}

} // namespace engine
