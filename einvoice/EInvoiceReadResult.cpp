#include "einvoice/EInvoiceReadResult.h"

#include "registration/ScanPayload.h"

EInvoiceReadResult EInvoiceReadResult::Unreadable(const QString& reason)
{
    EInvoiceReadResult result;
    result.m_bUnreadable = true;
    result.m_reason = reason;
    return result;
}

EInvoiceReadResult EInvoiceReadResult::NoInvoice()
{
    return {};
}

void EInvoiceReadResult::Add(const InvoiceRecord& invoice)
{
    for (const InvoiceRecord& known : m_invoices) {
        if (known.Code == invoice.Code && known.Number == invoice.Number)
            return;
    }
    m_invoices.append(invoice);
}

bool EInvoiceReadResult::AddPayloads(const QStringList& texts)
{
    bool any = false;
    for (const QString& text : texts) {
        InvoiceRecord invoice;
        if (ParseScanPayload(text, invoice)) {
            Add(invoice);
            any = true;
        }
    }
    return any;
}

EInvoiceReadResult::Outcome EInvoiceReadResult::GetOutcome() const
{
    if (!m_invoices.isEmpty())
        return Outcome::Found;
    return m_bUnreadable ? Outcome::Unreadable : Outcome::NoInvoice;
}
