#pragma once

#include "backup/InvoiceExporter.h"

#include <QString>

// The clerk's words for the outcome of an export or an import, the same in
// every front end.
class BackupMessage {
public:
    // Empty when there is nothing to tell (a failed query has been reported
    // by the connection). With `partialFileKept`, a failure tells that the
    // lines written so far are usable; without, the file is gone.
    static QString ForExport(const InvoiceExporter::Result& result, bool partialFileKept = true);
    // For an InvoiceImporter result code; empty for a code it does not know.
    static QString ForImport(int code, int newInvoices, int duplicates);
};
