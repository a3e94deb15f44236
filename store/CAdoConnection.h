#pragma once

#include "store/engine/Recordset.h"
#include "store/engine/Variant.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

namespace engine {
class Command;
class Connection;
class EngineError;
} // namespace engine

// The program's one database connection. Every engine error raised inside an
// operation is caught there, kept as LastError and turned into a false
// result; the connection shows nothing. Services hand the description on
// in their results, and the front end tells the clerk.
//
// Statements are written in the program's dialect (see engine::Dialect),
// each value as a ? marker with the value given, in order, in `values`: the
// values are bound as they are and never become part of the text.
//
// Reading a query: OpenRecordset, then GetRecordset; while !IsEOF(), read
// columns with Collect(name) (skip IsNull() values, else ToText()), MoveNext;
// finally Close the record set before the next OpenRecordset.
//
// One thread at a time may use it; that thread need not be the one that
// opened it.
// The values of a statement's ? markers, in order.
using StatementValues = QList<engine::Variant>;

class CAdoConnection {
public:
    CAdoConnection();
    ~CAdoConnection();
    CAdoConnection(const CAdoConnection&) = delete;
    CAdoConnection& operator=(const CAdoConnection&) = delete;

    // Opens the database. When `dataLinkFile` names an existing file, the
    // connection string is read from it; otherwise `connectionString` is used.
    bool Open(const QString& userId, const QString& password, const QString& dataLinkFile, int options,
              const QString& connectionString);
    void Close();
    // True from a successful Open until Close.
    bool IsOpen() const;
    // True when the open database lives on a server (PostgreSQL), false for
    // the encrypted file or a closed connection.
    bool IsServer() const;
    // The server's name for the account this connection logged in with;
    // empty for the encrypted file.
    const QString& ServerUser() const { return m_strServerUser; }
    bool Execute(const QString& statement, const StatementValues& values = {});
    // As Execute, for an insert of rows: one that stores no row at all (a
    // trigger or rule on the server dropped it without an error) is an
    // error as well, so that nobody is told of a row that is not there.
    bool ExecuteInsert(const QString& statement, const StatementValues& values = {});
    // As ExecuteInsert; a unique key's refusal (the row is stored already,
    // perhaps by another desk a moment ago) also sets `alreadyStored`, for
    // the caller to tell in its own words.
    bool ExecuteInsert(const QString& statement, const StatementValues& values, bool& alreadyStored);
    bool ExecuteInsert(const QString& statement, bool& alreadyStored) { return ExecuteInsert(statement, {}, alreadyStored); }
    bool OpenRecordset(const QString& query, const StatementValues& values = {});
    // As OpenRecordset, for a long result read once from front to back: the
    // rows are read as MoveNext reaches them, one held at a time, and the
    // record count is -1 (not known before the end).
    bool OpenForwardRecordset(const QString& query, const StatementValues& values = {});
    // As OpenForwardRecordset, for a reader that takes the values as the
    // database stores them: read each row with CollectStored, not Collect.
    bool OpenStoredRecordset(const QString& query, const StatementValues& values = {});
    // All statements in one transaction: every one of them is stored, or none.
    bool ExecuteBatch(const QStringList& statements);
    // One statement run once for each set of values, in one transaction.
    bool ExecuteBatch(const QString& statement, const QList<StatementValues>& rows);
    std::shared_ptr<engine::Recordset> GetRecordset();

    // A transaction around several calls of the operations above. Begin
    // takes the register's write lock at once (waiting at most the lock
    // time), so nothing inside waits again. When `busy` is given, another
    // program holding the lock sets it, for the caller to tell in its own
    // words. Rollback keeps LastError: it follows an error already met.
    bool BeginTrans(bool* busy = nullptr);
    bool CommitTrans();
    void RollbackTrans();

    // Rows of the last opened result, or rows changed by the last Execute.
    int32_t GetRecordCount() const { return m_nRecordCount; }
    // Columns of the last opened result.
    int32_t GetFieldCount() const { return m_nFieldCount; }
    // The description of the last engine error met: the reason of the last
    // false result, for callers to give as a value.
    const QString& LastError() const { return m_strLastError; }

private:
    enum class Rows { Any, AtLeastOne };
    bool RunStatement(const QString& statement, const StatementValues& values, Rows rows, bool* alreadyStored);
    bool OpenRecordsetWith(const QString& query, const StatementValues& values, int cursorLocation, int cursorType,
                           int lockType, bool storedTexts = false);
    bool RunBatch(qsizetype count, const std::function<void(engine::Connection&, qsizetype)>& run);
    void KeepError(const engine::EngineError& error);

    int32_t m_nRecordCount = 0;
    int32_t m_nFieldCount = 0;
    std::shared_ptr<engine::Connection> m_pConnection;
    std::shared_ptr<engine::Command> m_pCommand;
    std::shared_ptr<engine::Recordset> m_pRecordset;
    QString m_strLastError;
    QString m_strServerUser;
};
