#pragma once

#include "store/Journal.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

class CAdoConnection;
class InvoiceRowState;
class JournalEntryReader;

namespace engine {
class Recordset;
} // namespace engine

// Checks a register against its journal, in one consistent view, and stops
// at the first problem (see Journal::Verify, which runs it): the chain of
// entries, then every invoice row against the last entry of its invoice,
// then the invoices the journal knows that have no row, then the vault.
// What the journal says is kept as pairs of 64-bit hashes, a few dozen
// bytes per invoice and per file, never as the texts themselves.
class JournalVerifier {
public:
    JournalVerifier(CAdoConnection& connection, const std::optional<Journal::Head>& expected);
    Journal::Verification Run();

private:
    // The last state the journal records of one invoice.
    struct InvoiceKey {
        quint64 key1;
        quint64 key2;
        quint64 state;
        qint64 seq;
        bool seen;
    };
    // One file entry of the journal that names a kept file, or its purge.
    struct FileKey {
        quint64 key1;
        quint64 key2;
        qint64 seq;
        bool seen;
        bool purged;
    };

    // Each step answers the first problem, in the clerk's words, or empty.
    QString CheckChain();
    // The entry against the one before it (`seq`, `previous` its hash) and
    // the expected head; sets `expectedSeen` on reaching the head's entry.
    QString EntryProblem(const Journal::Entry& entry, const JournalEntryReader& reader, qint64 seq,
                         const QString& previous, bool& expectedSeen) const;
    void NoteFiles(const Journal::Entry& entry);
    // False when a batch entry's members cannot be read.
    bool NoteInvoices(const Journal::Entry& entry);
    // Keeps the last state of each invoice, sorted by its key.
    void KeepLastStates();
    QString CheckRows();
    // Marks the row's invoice seen when it is what the journal says.
    QString RowProblem(const InvoiceRowState& row);
    QString CheckNoneMissing();
    // The invoice of entry `seq` that has no row: the entry's own, or the
    // first member of a batch entry that is not stored.
    QString MissingInvoiceName(qint64 seq);
    QString CheckVault();
    QString CheckKeptFiles();
    // One kept file against its SHA-256, its size and the journal's entries
    // of it; marks those entries seen.
    QString KeptFileProblem(const engine::Recordset& row);
    QString CheckNamedFilesKept() const;
    QString CheckLinks();

    CAdoConnection& m_connection;
    std::optional<Journal::Head> m_expected;
    Journal::Verification m_result;
    std::vector<InvoiceKey> m_invoices;
    // The files the journal says were kept, by their SHA-256.
    std::vector<FileKey> m_files;
};
