#pragma once

#include "einvoice/EInvoiceReadResult.h"

#include <QString>

// Reads the invoices of one file, whichever kind it is: PDF, OFD, XML or a
// picture, told by its name's suffix. The file is read into memory once,
// within a size limit, so a file that changes or vanishes meanwhile gives
// one clear reason and the readers never see half of it.
class InvoiceFileReader {
public:
    // An invoice's file is some kilobytes to a few megabytes; a scan at
    // print resolution stays well below this.
    static constexpr qint64 kMaxFileBytes = 32LL * 1024 * 1024;

    // True for the suffixes this reader knows (pdf, ofd, xml, png, jpg,
    // jpeg, bmp, tif, tiff), in any case.
    static bool IsInvoiceFileName(const QString& fileName);
    // The name filters of the suffixes, e.g. for a file dialog: "*.pdf" ...
    static QStringList NameFilters();

    static EInvoiceReadResult Read(const QString& path);
};
