#pragma once

#include "backup/InvoiceExporter.h"

#include <QString>

// The clerk's words for the outcome of an export or an import, the same in
// every front end.
class BackupMessage {
public:
    // Empty when there is nothing to tell (a failed query has been reported
    // by the connection). A failed export has left no file.
    static QString ForExport(const InvoiceExporter::Result& result);
    // For an InvoiceImporter result code (ImportResultText); empty for a
    // code it does not know. `repeats` are lines repeating an earlier line's
    // invoice, `problem` names the first bad line.
    static QString ForImport(int code, int newInvoices, int duplicates, int repeats = 0,
                             const QString& problem = QString());
};
