#pragma once

#include "store/DeskIdentity.h"
#include "store/Journal.h"

#include <QString>

#include <optional>

class CAdoConnection;

// One change of the register and its journal entries, as one transaction.
// Begin takes the register's write lock (CAdoConnection::BeginTrans) and
// starts the journal's appender (on a server, the journal's lock); the
// change appends its entries through Journal(); Commit writes the entries
// still waiting and commits. Every way out before Commit (an error, a
// refusal, nothing left to change) rolls back when the object goes, so no
// early return leaves a transaction open or half of a change stored.
//
// Each step answers nothing when it went well, else its failure: the
// message to hand on, which is the engine's description and so may be
// empty (the caller words that case as it always has).
class JournalledTransaction {
public:
    JournalledTransaction(CAdoConnection& connection, DeskIdentity identity);
    // Rolls back unless committed or rolled back already.
    ~JournalledTransaction();
    JournalledTransaction(const JournalledTransaction&) = delete;
    JournalledTransaction& operator=(const JournalledTransaction&) = delete;

    // BeginTransaction, then StartJournal: the usual start of a change.
    [[nodiscard]] std::optional<QString> Begin();
    // The transaction alone, for work that must come before the journal
    // can be started (a schema upgrade first makes the journal's table) or
    // that writes nothing (a consistent view to read).
    [[nodiscard]] std::optional<QString> BeginTransaction();
    // Starts the appender inside the transaction begun; on a failure (the
    // journal could not be locked or read) the transaction is rolled back.
    [[nodiscard]] std::optional<QString> StartJournal();
    // Whether the transaction could not begin because another program holds
    // the register's write lock.
    bool Busy() const { return m_busy; }

    ::Journal::Appender& Journal() { return m_journal; }

    // Writes the entries still waiting and commits. On a failure nothing of
    // the change is stored.
    [[nodiscard]] std::optional<QString> Commit();
    // Undoes the change now; nothing happens when it was never begun or is over.
    void Rollback();

private:
    CAdoConnection& m_connection;
    ::Journal::Appender m_journal;
    bool m_open = false;
    bool m_busy = false;
};
