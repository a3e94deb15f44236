#pragma once

#include "store/engine/PreparedStatementCache.h"
#include "store/engine/Provider.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// The binding to an SQLCipher (encrypted SQLite) file. "Data Source" names the
// file, "Jet OLEDB:Database Password" (the program's own string) or
// "Password" (an office's data link file) is its key. The handle is opened in
// serialized mode, so it may be used from any thread, and waits up to five
// seconds for a lock held by another connection before giving up.
class SqlCipherProvider : public Provider {
public:
    SqlCipherProvider() = default;
    ~SqlCipherProvider() override;
    SqlCipherProvider(const SqlCipherProvider&) = delete;
    SqlCipherProvider& operator=(const SqlCipherProvider&) = delete;

    // The key a connection string gives the file: the built-in key's
    // keyword, else an office's "Password".
    static QString KeyOf(const ConnectionString& connection);

    ProviderKind Kind() const override { return ProviderKind::SqlCipher; }
    void Open(const ConnectionString& connection) override;
    void Create(const ConnectionString& connection) override;
    void Close() noexcept override;
    bool IsOpen() const override { return m_db != nullptr; }

    StatementResult Run(const TranslatedStatement& statement) override;
    // Steps a statement of its own, not a kept one: another run of the same
    // text while the rows are read must not reset it.
    std::unique_ptr<RowCursor> OpenCursor(const TranslatedStatement& statement) override;

    void BeginTransaction() override;
    void CommitTransaction() override;
    void RollbackTransaction() override;

    // Encrypts the open file with `newKey` from now on (SQLCipher's rekey,
    // which rewrites every page in one transaction). An empty key is refused.
    void ChangeKey(const QString& newKey);

    static constexpr int BusyTimeoutMilliseconds = 5000;

private:
    void OpenFile(const QString& path, const QString& key);
    void RunPlain(const char* sql);
    // Prepares one whole statement and keeps it in the cache.
    sqlite3_stmt* Prepare(const QByteArray& sql);
    // Prepares one whole statement for the caller, who finalizes it.
    sqlite3_stmt* PrepareOwn(const QByteArray& sql);
    void BindAll(sqlite3_stmt* statement, const TranslatedStatement& translated);
    [[noreturn]] void ThrowLastError();

    sqlite3* m_db = nullptr;
    PreparedStatementCache m_statements;
    int m_lastErrorCode = 0;
};

} // namespace engine
