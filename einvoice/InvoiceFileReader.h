#pragma once

#include "einvoice/EInvoiceReadResult.h"

#include <QByteArray>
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

    // Reads and decodes the file in this process, with no bound on the time
    // it takes: the batch calls it in a reader process of its own.
    // The result carries the SHA-256 of the bytes read (ContentSha256).
    static EInvoiceReadResult Read(const QString& path);
    // Hex SHA-256 of `content`, lower case.
    static QString Sha256Of(const QByteArray& content);
    // Reads a regular file whole, within kMaxFileBytes; anything else (a
    // folder, a named pipe, a device, a link to one) is refused without
    // waiting. Empty on success, else the reason for the clerk.
    static QString ReadRegularFile(const QString& path, QByteArray& content);
};
