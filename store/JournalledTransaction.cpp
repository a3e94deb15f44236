/*
 * Keeps one register transaction and the journal's appender together, so both begin, end and fail
 * as one. Begin opens the engine transaction and then starts the appender, and Commit flushes the
 * waiting entries before committing. m_open records whether a transaction is live, so Rollback,
 * which every failure path and the destructor call, reaches the connection at most once.
 */
#include "store/JournalledTransaction.h"

#include "store/CAdoConnection.h"

#include <utility>

JournalledTransaction::JournalledTransaction(CAdoConnection& connection, DeskIdentity identity)
    : m_connection(connection)
    , m_journal(connection, std::move(identity))
{
}

JournalledTransaction::~JournalledTransaction()
{
    // Does nothing once Commit or an earlier Rollback has cleared m_open.
    Rollback();
}

std::optional<QString> JournalledTransaction::Begin()
{
    if (std::optional<QString> failure = BeginTransaction())
        return failure;
    return StartJournal();
}

std::optional<QString> JournalledTransaction::BeginTransaction()
{
    // BeginTrans fills m_busy so that Busy() can tell a held write lock from other failures;
    // m_open stays false, so nothing is rolled back.
    if (!m_connection.BeginTrans(&m_busy))
        return m_connection.LastError();
    m_open = true;
    return std::nullopt;
}

std::optional<QString> JournalledTransaction::StartJournal()
{
    QString error;
    if (m_journal.Start(&error))
        return std::nullopt;
    Rollback();
    return error;
}

std::optional<QString> JournalledTransaction::Commit()
{
    QString error;
    // The entries are written inside the transaction, before the commit, so the register and its
    // journal are stored together or not at all.
    if (!m_journal.Flush(&error)) {
        Rollback();
        return error;
    }
    // A commit that fails has rolled back already (CAdoConnection::CommitTrans).
    m_open = false;
    if (!m_connection.CommitTrans())
        return m_connection.LastError();
    return std::nullopt;
}

void JournalledTransaction::Rollback()
{
    // std::exchange clears m_open before the rollback runs, so a second call or the destructor
    // does nothing.
    if (std::exchange(m_open, false))
        m_connection.RollbackTrans();
}
