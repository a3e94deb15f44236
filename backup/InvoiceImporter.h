#pragma once

#include "store/InvoiceLookup.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class BackupFileReader;
class CAdoConnection;

// Reads a backup file and stores the invoices that are not stored yet, all
// in one transaction. Nothing is stored unless every line of the file is
// well formed and holds valid values (BackupLineCheck): the first bad line
// is named, with its field and why. An invoice on several lines of one file
// is stored once; the later lines are counted as repeats.
//
// Use: ReadFile, which checks the whole file without touching the database;
// when it answers 0, Store, which takes the register's write lock once for
// the whole file, so a lock held by another program costs one wait and one
// answer (kBusy) rather than one per line. Each gives the result code.
class InvoiceImporter {
public:
    // Result codes, as the clerk is told them.
    static constexpr int kFormatError = 1; // a line has fewer than eleven fields
    static constexpr int kNoLines = 2;     // the file holds no line at all
    static constexpr int kAllStored = 3;   // every invoice is stored already
    static constexpr int kStored = 4;      // the new invoices were stored
    static constexpr int kStoreFailed = 5; // storing failed (Error says why); nothing was stored
    static constexpr int kOpenFailed = 6;  // the file cannot be opened or read
    static constexpr int kBadValue = 7;    // a line holds a value that is not valid
    static constexpr int kBusy = 8;        // another program holds the register
    static constexpr int kStopped = 9;     // stopped on request; nothing was stored

    // The longest line read, in characters: eleven fields and a remark fit
    // many times over.
    static constexpr qsizetype kMaxLineLength = 16 * 1024;
    // The largest file read: a register of a million invoices fits in well
    // under half of it. Larger files are refused before they are read, so
    // time and memory stay bounded.
    static constexpr qint64 kMaxFileSize = 256LL * 1024 * 1024;

    // Whether an invoice with that code and number is stored; Failed ends
    // the import (kStoreFailed) with the look-up's error.
    using Lookup = std::function<InvoiceLookup::Result(const QString& code, const QString& number)>;
    // The share of the work done, 0 to 50 per cent, when it changes.
    using Progress = std::function<void(int percent)>;

    explicit InvoiceImporter(CAdoConnection& connection);
    ~InvoiceImporter();
    InvoiceImporter(const InvoiceImporter&) = delete;
    InvoiceImporter& operator=(const InvoiceImporter&) = delete;

    // Reads and checks every line (the bar to 25 per cent). 0 when the whole
    // file is sound, else kFormatError or kBadValue (Problem names the line),
    // or kOpenFailed. The file stays open, and locked, for Store.
    int ReadFile(const QString& path, const Progress& progress);
    // Looks each invoice up with `isStored` (the connection's lookup when
    // empty; it must run on this connection, inside the transaction, so that
    // it sees the invoices stored by earlier lines) and stores the new ones,
    // all in one transaction (the bar from 25 to 50 per cent): kStored,
    // kBusy, kStoreFailed (Error says why), or, with nothing new,
    // kAllStored or kNoLines.
    int Store(const Lookup& isStored = {}, const Progress& progress = {});

    // Asks a running ReadFile or Store, from any thread, to stop at the next
    // line: Store then rolls its transaction back, so nothing is stored.
    void RequestStop() { m_stopRequested = true; }

    int32_t LinesRead() const { return m_nLines; }
    int32_t NewInvoices() const { return m_nNew; }
    // Lines whose invoice was stored before the import.
    int32_t Duplicates() const { return m_nDuplicates; }
    // Lines that repeat an invoice of an earlier line of the same file.
    int32_t Repeats() const { return m_nRepeats; }
    // For kFormatError and kBadValue: "第 12 行：开票日期 2019/13/45 无效".
    QString Problem() const { return m_strProblem; }
    // For kStoreFailed and kBusy: the engine's description.
    QString Error() const { return m_strError; }

private:
    int RefuseLine(int code, const QString& why);
    // Keeps `error` for Error(), with no invoice stored: the transaction is
    // rolled back as Store returns.
    int FailStore(const QString& error);

    CAdoConnection& m_connection;
    std::atomic<bool> m_stopRequested{false};
    std::unique_ptr<BackupFileReader> m_reader;
    QDate m_today;
    int32_t m_nLines = 0;
    int32_t m_nNew = 0;
    int32_t m_nDuplicates = 0;
    int32_t m_nRepeats = 0;
    QString m_strProblem;
    QString m_strError;
};
