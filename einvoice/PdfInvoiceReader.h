#pragma once

#include "einvoice/EInvoiceReadResult.h"

#include <QByteArray>

// Reads the invoices of a PDF: every page is rendered with Poppler and its
// QR code decoded, the top-left corner first (where every Chinese invoice
// has it, and a small picture decodes fast), then the whole page. A PDF of
// several invoices gives each; the same QR on two pages is one invoice.
// Encrypted and broken files, too many pages and pages too large to render
// are refused with the reason, before anything large is rendered.
class PdfInvoiceReader {
public:
    // More pages than any bundle of invoices a clerk hands in.
    static constexpr int kMaxPages = 200;
    // A page side longer than this (A0 is 1189 mm) is no invoice.
    static constexpr double kMaxPageSideMm = 1200.0;

    static EInvoiceReadResult Read(const QByteArray& pdf);
};
