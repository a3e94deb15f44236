#pragma once

#include "registration/InvoiceRecord.h"

#include <QString>

// An invoice's values as an XML or OFD file states them in words rather
// than in a QR code. ToRecord makes the row a scan of the same invoice's QR
// would give: version "01", the tax-inclusive total for the fully digital
// e-invoices (types 31 and 32), whose QR carries that total, and the
// amount without tax for the older kinds, whose QR carries that.
struct InvoiceDataFields {
    QString type;      // "31", "32", or empty when the file does not say
    QString code;      // empty on a fully digital e-invoice
    QString number;
    QString date;      // "2024-12-05", "2024年12月05日", "20241205", with or without a time
    QString amount;    // without tax
    QString tax;
    QString total;     // with tax, when the file states it
    QString checkCode;

    // False when a value is missing or breaks the invoice rules: such a file
    // holds no invoice that could be registered.
    bool ToRecord(InvoiceRecord& invoice) const;
};
