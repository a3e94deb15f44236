#pragma once

#include "einvoice/EInvoiceReadResult.h"

#include <QByteArray>
#include <QList>

// Reads the invoice of an OFD file (GB/T 33190: a zip of XML documents and
// resources). The tax platform's OFD carries the invoice's QR code as a
// picture under Doc_0/Res/, which is decoded like a scan. Without one the
// stated values are read: the CustomData entries of OFD.xml (发票号码,
// 开票日期, 合计金额, 合计税额, ...) or, in older e-invoices,
// Doc_0/Attachs/original_invoice.xml. The zip is read within limits on its
// entries and on what they unpack to, so a zip bomb is refused early.
class OfdInvoiceReader {
public:
    static constexpr int kMaxEntries = 2000;
    // No part of an invoice's OFD unpacks to more than this ...
    static constexpr qint64 kMaxEntryBytes = 16LL * 1024 * 1024;
    // ... nor all parts read together.
    static constexpr qint64 kMaxTotalBytes = 64LL * 1024 * 1024;
    // The pictures looked at hold at most this many pixels together: a QR
    // picture, a seal, a page's background at print resolution.
    static constexpr qint64 kMaxPicturePixels = 32LL * 1000 * 1000;

    // The XML files the OFD attaches (Doc_0/Attachs/*.xml) travel with the
    // result as its attachments.
    static EInvoiceReadResult Read(const QByteArray& ofd);

private:
    // The invoices of the parts read out of the zip.
    static EInvoiceReadResult Read(const QByteArray& documentRoot, const QByteArray& originalInvoice,
                                   const QList<QByteArray>& pictures);
};
