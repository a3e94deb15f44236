#pragma once

#include "registration/InvoiceRecord.h"
#include "store/DeskIdentity.h"
#include "store/InvoiceRowState.h"
#include "store/Journal.h"

#include <QString>

#include <optional>

class CAdoConnection;

// What became of one invoice record given to registration.
struct RegistrationResult {
    enum class Outcome {
        Stored,        // a new row, registered today
        AlreadyStored, // refused: stored before, on OpDate
        Failed,        // nothing stored; Error holds the engine's reason
        StoredAgain    // it was voided: registered anew, today, by this desk
    };

    Outcome outcome = Outcome::Failed;
    // The registration day of the stored row (empty when it has none).
    QString opDate;
    // When and by whom the invoice was registered: "yyyy-MM-dd HH:mm" and
    // "张三@财务-2" for the stored duplicate, or for StoredAgain the
    // earlier registration; just the day and an empty text for an invoice
    // registered before the register knew who and when.
    QString registeredAt;
    QString registeredBy;
    // With StoredAgain: when the invoice was voided (yyyy-MM-dd HH:mm) and why.
    QString voidedAt;
    QString voidReason;
    // The engine's description of the failure (may be empty); the refusal
    // when there is one.
    QString error;
    // Why the invoice was refused before the database was asked (a remark
    // with control characters, a check code a backup cannot carry), in the
    // clerk's words; empty otherwise. The outcome is then Failed.
    QString refusal;
};

// Registers invoice records exactly once: looks the invoice up by code and
// number (InvoiceLookup) and stores it with today's date unless it is there
// already. Another desk may store the same invoice between the look-up and
// the insert; the unique key then refuses the insert and the invoice counts
// as already stored, with that desk's date. An engine error is handed back
// in the result (RegistrationResult::error), never shown here.
class InvoiceRegistrar {
public:
    explicit InvoiceRegistrar(CAdoConnection& connection);

    // `autoScan` is 1 for a scanned invoice, 0 for a typed one. An invoice
    // whose remark, check code or check bit the register could not carry
    // into a backup unchanged is refused (RegistrationResult::refusal),
    // whichever way it came in. Nothing is inserted after a look-up the
    // database did not answer. The look-up, the insert (or, for a voided
    // invoice, its registration anew) and its journal entry of `kind`
    // (Registered, or FileRegistered for an e-invoice file) are one
    // transaction, with who and where of DeskIdentity.
    RegistrationResult Register(const InvoiceRecord& invoice, int autoScan,
                                Journal::Kind kind = Journal::Kind::Registered);
    // Why `invoice` must not be stored as it is; empty when it may.
    static QString RefusalOf(const InvoiceRecord& invoice);

    // The insert alone, dated today, journalled: Stored; AlreadyStored when
    // the unique key refused it (opDate is then not looked up); or Failed
    // with the engine's reason.
    RegistrationResult Insert(const InvoiceRecord& invoice, int autoScan);

    // As Register, inside the caller's transaction and with its journal
    // (started): never begins, commits or rolls back, and the entry carries
    // `reason`. `stored` receives the row as it stands afterwards, also for
    // an invoice stored before. AlreadyStored without `stored` means the
    // unique key refused the insert: the caller must roll back (the server
    // runs no more of that transaction) and may try again.
    RegistrationResult RegisterWithin(const InvoiceRecord& invoice, int autoScan, Journal::Kind kind,
                                      Journal::Appender& journal, const QString& reason,
                                      std::optional<InvoiceRowState>& stored);

private:
    // A failed result naming the refusal, or nothing for an invoice that may be stored.
    static std::optional<RegistrationResult> Refused(const InvoiceRecord& invoice);
    // Register's work in a transaction of its own; `insertOnly` skips the look-up.
    RegistrationResult Store(const InvoiceRecord& invoice, int autoScan, Journal::Kind kind, bool insertOnly);
    // The look-up, the change and its entry, in the caller's transaction.
    RegistrationResult StoreWithin(const InvoiceRecord& invoice, int autoScan, Journal::Kind kind, bool insertOnly,
                                   Journal::Appender& journal, const QString& reason,
                                   std::optional<InvoiceRowState>* stored);
    const DeskIdentity& Identity();

    CAdoConnection& m_connection;
    std::optional<DeskIdentity> m_identity;
};
