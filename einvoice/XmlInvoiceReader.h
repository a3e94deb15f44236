#pragma once

#include "einvoice/EInvoiceReadResult.h"

#include <QByteArray>

// Reads the XML document of a fully digital e-invoice (root EInvoice): the
// number and issue time of TaxSupervisionInfo, the tax-inclusive total of
// EInvoiceData/BasicInformation and the kind from the header's
// GeneralOrSpecialVAT label (01 普通 → 31, 02 专用 → 32). The document has no
// QR code; its invoice is the row a scan of the printed QR would give.
class XmlInvoiceReader {
public:
    static EInvoiceReadResult Read(const QByteArray& document);
};
