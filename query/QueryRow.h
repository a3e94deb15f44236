#pragma once

#include <QDate>
#include <QString>

// The texts of one listed invoice, in the order of the result list's columns
// 1 to 8, and the two dates as dates (invalid when the row has none), which
// sorting and the workbook use.
struct QueryRow {
    QString Code;
    QString Number;
    QString Value;
    QString Date;
    QString OpDate;
    QString TypeName;
    QString Backup;
    QString CheckCode;
    // Who registered it, at which desk, when (yyyy-MM-dd HH:mm:ss); empty
    // for invoices registered before the register recorded them.
    QString Operator;
    QString Desk;
    QString OpTime;
    // The mark of its kept original files (KeptOriginals::Shown).
    QString Originals;
    // A voided invoice (listed only when asked for): when, by whom, why.
    bool Voided = false;
    QString VoidedAt;
    QString VoidedBy;
    QString VoidReason;
    QDate InvoiceDay;
    QDate RegisteredDay;
};
