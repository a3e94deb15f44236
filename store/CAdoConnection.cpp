/*
 * Wraps one engine connection together with a command and a record set. Open creates all three,
 * the statement, record-set and batch methods reuse them, and Close releases them. The public
 * operations catch engine errors, store the description through KeepError and return false. The
 * record-set member is both the current result and the mark of a successful open, since IsOpen and
 * Close test it.
 */
#include "store/CAdoConnection.h"

#include "store/engine/Command.h"
#include "store/engine/Connection.h"
#include "store/engine/EngineError.h"

#include <QFileInfo>

namespace {

// A missing object (after a failed open) raises an error without a description.
template <typename T>
T& Require(const std::shared_ptr<T>& object)
{
    // Reached when a failed or absent Open left the member null, so the caller's catch returns
    // false instead of dereferencing null.
    if (!object)
        throw engine::EngineError();
    return *object;
}

} // namespace

void CAdoConnection::KeepError(const engine::EngineError& error)
{
    m_strLastError = error.Description();
}

CAdoConnection::CAdoConnection() = default;

CAdoConnection::~CAdoConnection()
{
    Close();
}

bool CAdoConnection::Open(const QString& userId, const QString& password, const QString& dataLinkFile,
                          int options, const QString& connectionString)
{
    // A connection opened before is closed first, so a second Open reconnects rather than keeping
    // the old session.
    if (m_pConnection && m_pConnection->State() != engine::adStateClosed)
        m_pConnection->Close();

    try {
        // A failed open leaves neither record set nor command behind.
        m_pRecordset.reset();
        m_pCommand.reset();
        m_pConnection = std::make_shared<engine::Connection>();

        // The data link file is used only when it exists, and then userId and password are not
        // passed on.
        if (!dataLinkFile.isEmpty() && QFileInfo::exists(dataLinkFile)) {
            m_pConnection->SetConnectionString(QStringLiteral("File Name=") + dataLinkFile);
            m_pConnection->Open(QString(), QString(), QString(), options);
        } else {
            m_pConnection->SetConnectionString(connectionString);
            m_pConnection->Open(QString(), userId, password, options);
        }
        // Open can return without raising and still leave the connection closed. That counts as a
        // failure with a fixed message, and no record set is created, so IsOpen stays false.
        if (m_pConnection->State() == engine::adStateClosed) {
            m_strLastError = QStringLiteral("连接失败!");
            return false;
        }

        m_pRecordset = std::make_shared<engine::Recordset>();
        m_pCommand = std::make_shared<engine::Command>();
        // Cleared so that a previous server's user does not linger; for other providers it stays
        // empty.
        m_strServerUser.clear();
        if (m_pConnection->GetProviderKind() == engine::ProviderKind::PostgreSql) {
            // Who the server knows this desk as, for the journal.
            const engine::StatementResult user = m_pConnection->Run(QStringLiteral("SELECT current_user AS U"));
            if (!user.Rows.empty() && !user.Rows.front().empty())
                m_strServerUser = user.Rows.front().front().ToText();
        }
        return true;
    } catch (const engine::EngineError& error) {
        KeepError(error);
        return false;
    }
}

bool CAdoConnection::IsOpen() const
{
    return m_pConnection && m_pRecordset && m_pConnection->State() != engine::adStateClosed;
}

bool CAdoConnection::IsServer() const
{
    try {
        // GetProviderKind may raise here; the error is not kept, because this is a query and not
        // an operation.
        return IsOpen() && m_pConnection->GetProviderKind() == engine::ProviderKind::PostgreSql;
    } catch (const engine::EngineError&) {
        return false;
    }
}

void CAdoConnection::Close()
{
    m_strServerUser.clear();
    // Only a successful Open leaves a record set, so only then are the record set and the
    // connection closed in the engine before they are released.
    if (m_pRecordset) {
        if (m_pRecordset->State() != engine::adStateClosed)
            m_pRecordset->Close();
        m_pRecordset.reset();
        m_pCommand.reset();
        if (m_pConnection && m_pConnection->State() != engine::adStateClosed)
            m_pConnection->Close();
    }
    // Objects left over (after a failed open) simply go.
    m_pRecordset.reset();
    m_pCommand.reset();
    m_pConnection.reset();
}

bool CAdoConnection::Execute(const QString& statement, const StatementValues& values)
{
    return RunStatement(statement, values, Rows::Any, nullptr);
}

bool CAdoConnection::ExecuteInsert(const QString& statement, const StatementValues& values)
{
    return RunStatement(statement, values, Rows::AtLeastOne, nullptr);
}

bool CAdoConnection::ExecuteInsert(const QString& statement, const StatementValues& values, bool& alreadyStored)
{
    alreadyStored = false;
    return RunStatement(statement, values, Rows::AtLeastOne, &alreadyStored);
}

bool CAdoConnection::RunStatement(const QString& statement, const StatementValues& values, Rows rows,
                                  bool* alreadyStored)
{
    try {
        engine::Command& command = Require(m_pCommand);
        // The command is bound to the current connection on every call, because Open replaces the
        // connection object.
        command.SetActiveConnection(m_pConnection);
        command.SetCommandText(statement);
        command.SetParameters(values);
        qint64 affected = 0;
        // The command's result replaces the record-set member, so a result opened earlier is no
        // longer reachable through GetRecordset.
        m_pRecordset = command.Execute(&affected, engine::adCmdText);
        m_nRecordCount = static_cast<int32_t>(affected);
        // Thrown inside the try so that the catch below zeroes the count and keeps this message
        // like any engine error.
        if (rows == Rows::AtLeastOne && affected == 0)
            throw engine::EngineError(QStringLiteral("数据库没有保存这条数据（插入了 0 行，可能被数据库中的触发器或规则拦下）"));
        return true;
    } catch (const engine::EngineError& error) {
        m_nRecordCount = 0;
        // Only callers that passed a flag learn of a duplicate key; the error is kept either way.
        if (alreadyStored != nullptr && error.IsUniqueViolation())
            *alreadyStored = true;
        KeepError(error);
        return false;
    }
}

bool CAdoConnection::OpenRecordset(const QString& query, const StatementValues& values)
{
    return OpenRecordsetWith(query, values, engine::adUseClient, engine::adOpenDynamic, engine::adLockOptimistic);
}

bool CAdoConnection::OpenForwardRecordset(const QString& query, const StatementValues& values)
{
    return OpenRecordsetWith(query, values, engine::adUseServer, engine::adOpenForwardOnly, engine::adLockReadOnly);
}

bool CAdoConnection::OpenStoredRecordset(const QString& query, const StatementValues& values)
{
    return OpenRecordsetWith(query, values, engine::adUseServer, engine::adOpenForwardOnly, engine::adLockReadOnly, true);
}

bool CAdoConnection::OpenRecordsetWith(const QString& query, const StatementValues& values, int cursorLocation,
                                       int cursorType, int lockType, bool storedTexts)
{
    // Zeroed first so that a failed open reports no fields or rows left over from the previous
    // result.
    m_nFieldCount = 0;
    m_nRecordCount = 0;
    try {
        engine::Recordset& recordset = Require(m_pRecordset);
        recordset.SetCursorLocation(cursorLocation);
        recordset.SetStoredTexts(storedTexts);
        // The cursor location and the stored-text mode are set before Open, so they apply to this
        // query.
        recordset.Open(query, values, m_pConnection, cursorType, lockType);
        m_nFieldCount = recordset.FieldCount();
        m_nRecordCount = static_cast<int32_t>(recordset.RecordCount());
        return true;
    } catch (const engine::EngineError& error) {
        KeepError(error);
        return false;
    }
}

bool CAdoConnection::ExecuteBatch(const QStringList& statements)
{
    return RunBatch(statements.size(), [&statements](engine::Connection& connection, qsizetype i) {
        connection.Execute(statements.at(i), nullptr, engine::adCmdText);
    });
}

bool CAdoConnection::ExecuteBatch(const QString& statement, const QList<StatementValues>& rows)
{
    return RunBatch(rows.size(), [&statement, &rows](engine::Connection& connection, qsizetype i) {
        connection.Execute(statement, rows.at(i));
    });
}

bool CAdoConnection::RunBatch(qsizetype count, const std::function<void(engine::Connection&, qsizetype)>& run)
{
    try {
        engine::Connection& connection = Require(m_pConnection);
        connection.BeginTrans();
        // For example, with three statements where the second fails, the first is rolled back, the
        // third never runs, and the error reaches the outer catch.
        try {
            for (qsizetype i = 0; i < count; ++i)
                run(connection, i);
            connection.CommitTrans();
        } catch (const engine::EngineError&) {
            try {
                connection.RollbackTrans();
            } catch (const engine::EngineError&) {
                // A transaction that could not be undone was never begun, or
                // the engine has already undone it; the first error is the one to keep.
            }
            // Rethrown so that the outer catch keeps the statement's error, not the rollback's.
            throw;
        }
        return true;
    } catch (const engine::EngineError& error) {
        KeepError(error);
        return false;
    }
}

std::shared_ptr<engine::Recordset> CAdoConnection::GetRecordset()
{
    return m_pRecordset;
}

bool CAdoConnection::BeginTrans(bool* busy)
{
    if (busy != nullptr)
        *busy = false;
    try {
        Require(m_pConnection).BeginTrans();
        return true;
    } catch (const engine::EngineError& error) {
        // busy is set only when the lock is held elsewhere; any other failure leaves it false.
        if (busy != nullptr && error.IsBusy())
            *busy = true;
        KeepError(error);
        return false;
    }
}

bool CAdoConnection::CommitTrans()
{
    try {
        Require(m_pConnection).CommitTrans();
        return true;
    } catch (const engine::EngineError& error) {
        // A failed commit is rolled back so the connection does not stay inside the transaction.
        // RollbackTrans keeps no error, so LastError names the commit's failure.
        RollbackTrans();
        KeepError(error);
        return false;
    }
}

void CAdoConnection::RollbackTrans()
{
    try {
        Require(m_pConnection).RollbackTrans();
    } catch (const engine::EngineError&) {
        // Nothing to undo: the engine has undone it already, or it never began.
    }
}
