#pragma once

#include <QString>

#include <cstdint>

// The clerk's message for the outcome of an import (InvoiceImporter codes).
class ImportResultText {
public:
    // `repeats`: lines that repeat an invoice of an earlier line of the file;
    // `problem`: the line named by a format or value error. Empty for a code
    // that has no message.
    static QString For(int code, int32_t newInvoices, int32_t duplicates, int32_t repeats = 0,
                       const QString& problem = QString());
};
