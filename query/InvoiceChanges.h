#pragma once

#include "query/InvoiceQuery.h"

#include <QString>
#include <QStringList>

#include <vector>

class CAdoConnection;

// The changes a clerk may make to registered invoices: voiding (the invoice
// stays in the register, hidden from lists and left out of totals, with who,
// when and why), restoring a voided one, and correcting a remark. Each call
// is one transaction with its journal entries: all of it is done, or
// nothing. An invoice that is not in the register fails the whole call.
class InvoiceChanges {
public:
    explicit InvoiceChanges(CAdoConnection& connection);

    struct Result {
        bool done = false;
        // Invoices changed; those already in the state asked for are
        // skipped and not counted.
        int changed = 0;
        QString error;
        // The error is an invoice that is not in the register.
        bool notFound = false;
    };

    // `reason` is required: not empty, no control characters, at most 200
    // characters (ReasonRefusal).
    Result Void(const std::vector<InvoiceQuery::InvoiceKey>& invoices, const QString& reason);
    Result Restore(const std::vector<InvoiceQuery::InvoiceKey>& invoices, const QString& reason);
    // Only the remark; refused as at registration (RemarkRefusal).
    Result ChangeRemark(const InvoiceQuery::InvoiceKey& invoice, const QString& remark);

    // Why a remark cannot be stored, in the clerk's words; empty when it can.
    static QString RemarkRefusal(const QString& remark);
    // Why a reason for voiding or restoring will not do; empty when it will.
    static QString ReasonRefusal(const QString& reason);
    // The reasons offered for voiding: 重复报销, 登记错误, 发票已红冲, 退票, 其他.
    static QStringList VoidReasons();

    static constexpr int kMaxReasonLength = 200;

private:
    enum class Change { Void, Restore, Remark };
    Result Apply(Change change, const std::vector<InvoiceQuery::InvoiceKey>& invoices, const QString& text);

    CAdoConnection& m_connection;
};
