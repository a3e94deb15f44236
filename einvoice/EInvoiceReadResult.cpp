/*
 * Holds what a reader found in one file and turns it into bytes and back. Invoices are kept once
 * per code and number, attachments only within a byte and count limit, and the unreadable flag and
 * reason ride alongside. ToBytes writes a fixed order: flag, reason, invoice count, each invoice's
 * travelling fields, hash, attachment count, then each attachment's name and content. FromBytes
 * must read that same order, and refuses bad counts, stream errors, oversized attachments or
 * leftover bytes.
 */
#include "einvoice/EInvoiceReadResult.h"

#include "registration/ScanPayload.h"

#include <QDataStream>
#include <QIODevice>

namespace {

// The fields of a read invoice, in the order they travel.
QList<QString InvoiceRecord::*> TravellingFields()
{
    // This order is the byte format for both ToBytes and FromBytes, so reordering or adding a
    // field changes what a reader process and the batch must agree on.
    return {&InvoiceRecord::TopType, &InvoiceRecord::SubType, &InvoiceRecord::Code,   &InvoiceRecord::Number,
            &InvoiceRecord::Value,   &InvoiceRecord::Date,    &InvoiceRecord::CheckCode, &InvoiceRecord::CheckBit};
}

// More invoices than any file a clerk hands in; bounds what a broken
// reader's bytes could make the batch allocate.
constexpr qint32 kMaxTravellingInvoices = 10000;

} // namespace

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
    // Only code and number are compared, so a later copy with other fields differing is dropped
    // and the first one found stays.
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

void EInvoiceReadResult::AddAttachment(const Attachment& attachment)
{
    // The total includes the new attachment: with 3 MiB kept and 2 MiB arriving, 5 MiB exceeds the
    // 4 MiB limit and the new one is not kept.
    qsizetype total = attachment.content.size();
    for (const Attachment& kept : m_attachments)
        total += kept.content.size();
    if (total <= kMaxAttachmentBytes && m_attachments.size() < kMaxAttachments)
        m_attachments.append(attachment);
}

EInvoiceReadResult::Outcome EInvoiceReadResult::GetOutcome() const
{
    // Found wins even when the unreadable flag was set.
    if (!m_invoices.isEmpty())
        return Outcome::Found;
    return m_bUnreadable ? Outcome::Unreadable : Outcome::NoInvoice;
}

QByteArray EInvoiceReadResult::ToBytes() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << m_bUnreadable << m_reason << static_cast<qint32>(m_invoices.size());
    for (const InvoiceRecord& invoice : m_invoices) {
        for (QString InvoiceRecord::*field : TravellingFields())
            out << invoice.*field;
    }
    out << m_contentSha256 << static_cast<qint32>(m_attachments.size());
    for (const Attachment& attachment : m_attachments)
        out << attachment.name << attachment.content;
    return bytes;
}

std::optional<EInvoiceReadResult> EInvoiceReadResult::FromBytes(const QByteArray& bytes)
{
    QDataStream in(bytes);
    EInvoiceReadResult result;
    qint32 count = 0;
    in >> result.m_bUnreadable >> result.m_reason >> count;
    // The count is bounded before the loop, so corrupt bytes cannot make it append more than the
    // limit allows.
    if (in.status() != QDataStream::Ok || count < 0 || count > kMaxTravellingInvoices)
        return std::nullopt;
    for (qint32 i = 0; i < count; ++i) {
        InvoiceRecord invoice;
        for (QString InvoiceRecord::*field : TravellingFields())
            in >> invoice.*field;
        result.m_invoices.append(invoice);
    }
    qint32 attachments = 0;
    in >> result.m_contentSha256 >> attachments;
    if (in.status() != QDataStream::Ok || attachments < 0 || attachments > kMaxAttachments)
        return std::nullopt;
    qsizetype attachedBytes = 0;
    for (qint32 i = 0; i < attachments; ++i) {
        Attachment attachment;
        in >> attachment.name >> attachment.content;
        // The running sum is checked after each read, so the result is refused as soon as the
        // attachments together pass the limit.
        attachedBytes += attachment.content.size();
        if (in.status() != QDataStream::Ok || attachedBytes > kMaxAttachmentBytes)
            return std::nullopt;
        result.m_attachments.append(attachment);
    }
    // Bytes left over mean the input is not exactly what ToBytes wrote.
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return std::nullopt;
    return result;
}
