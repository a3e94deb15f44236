#pragma once

#include "store/engine/Recordset.h"
#include "store/engine/Variant.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace engine {
class Command;
class Connection;
class EngineError;
} // namespace engine

// The program's one database connection. Every engine error raised inside an
// operation is caught there, reported once with the engine's description
// (through the reporter the front end installed, see ErrorReporter), kept as
// LastError and turned into a false result.
//
// Reading a query: OpenRecordset, then GetRecordset; while !IsEOF(), read
// columns with Collect(name) (skip IsNull() values, else ToText()), MoveNext;
// finally Close the record set before the next OpenRecordset.
//
// One thread at a time may use it; that thread need not be the one that
// opened it.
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
    bool Execute(const QString& statement);
    // As Execute, for an insert of rows: one that stores no row at all (a
    // trigger or rule on the server dropped it without an error) is an
    // error as well, so that nobody is told of a row that is not there.
    bool ExecuteInsert(const QString& statement);
    // As ExecuteInsert, except that a unique key's refusal (the row is stored
    // already, perhaps by another desk a moment ago) is not shown: it gives
    // false with `alreadyStored` set, for the caller to tell in its own words.
    bool ExecuteInsert(const QString& statement, bool& alreadyStored);
    bool OpenRecordset(const QString& query);
    // As OpenRecordset, for a long result read once from front to back: the
    // rows are read as MoveNext reaches them, one held at a time, and the
    // record count is -1 (not known before the end).
    bool OpenForwardRecordset(const QString& query);
    // All statements in one transaction: every one of them is stored, or none.
    bool ExecuteBatch(const QStringList& statements);
    std::shared_ptr<engine::Recordset> GetRecordset();

    // A transaction around several calls of the operations above. Begin
    // takes the register's write lock at once (waiting at most the lock
    // time), so nothing inside waits again. When `busy` is given, another
    // program holding the lock is not shown: it gives false with `busy` set,
    // for the caller to tell in its own words. Other errors are shown as
    // everywhere. Rollback shows nothing: it follows an error already shown.
    bool BeginTrans(bool* busy = nullptr);
    bool CommitTrans();
    void RollbackTrans();

    // Rows of the last opened result, or rows changed by the last Execute.
    int32_t GetRecordCount() const { return m_nRecordCount; }
    // Columns of the last opened result.
    int32_t GetFieldCount() const { return m_nFieldCount; }
    // The description of the last engine error met, for callers that give
    // the reason of a failure as a value.
    const QString& LastError() const { return m_strLastError; }

private:
    enum class Rows { Any, AtLeastOne };
    bool RunStatement(const QString& statement, Rows rows, bool* alreadyStored);
    bool OpenRecordsetWith(const QString& query, int cursorLocation, int cursorType, int lockType);
    void ShowError(const engine::EngineError& error);

    int32_t m_nRecordCount = 0;
    int32_t m_nFieldCount = 0;
    std::shared_ptr<engine::Connection> m_pConnection;
    std::shared_ptr<engine::Command> m_pCommand;
    std::shared_ptr<engine::Recordset> m_pRecordset;
    QString m_strLastError;
};
