#pragma once

#include "registration/InvoiceRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What a reader found in one file: the invoices (each once, in the order
// found), or why there is none.
class EInvoiceReadResult {
public:
    enum class Outcome {
        Found,      // Invoices() holds at least one invoice
        NoInvoice,  // the file was read but holds no invoice's code or data
        Unreadable  // the file could not be read; Reason() says why
    };

    static EInvoiceReadResult Unreadable(const QString& reason);
    static EInvoiceReadResult NoInvoice();

    // Adds an invoice unless one with the same code and number is there
    // already (the same QR on two pages is one invoice).
    void Add(const InvoiceRecord& invoice);
    // Reads each decoded QR text as a scanner payload; texts that are no
    // invoice's payload (another QR on the page) are passed over. True when
    // at least one text was an invoice's payload.
    bool AddPayloads(const QStringList& texts);

    // A file carried inside the one read (the XML an OFD attaches), kept
    // beside it in the vault.
    struct Attachment {
        QString name;     // its name inside the file: Doc_0/Attachs/original_invoice.xml
        QByteArray content;
    };
    // What the attachments carried by a result may hold together: an
    // invoice's XML is some kilobytes, and the result must fit one frame.
    static constexpr qsizetype kMaxAttachmentBytes = 4 * 1024 * 1024;
    static constexpr qsizetype kMaxAttachments = 100;
    // Keeps `attachment` unless the attachments would grow past their limits.
    void AddAttachment(const Attachment& attachment);
    const QList<Attachment>& Attachments() const { return m_attachments; }

    // Hex SHA-256 of the bytes the reader decoded, for the batch to make
    // sure that what it keeps is what was read; empty when not read.
    const QString& ContentSha256() const { return m_contentSha256; }
    void SetContentSha256(const QString& sha256) { m_contentSha256 = sha256; }

    Outcome GetOutcome() const;
    const QList<InvoiceRecord>& Invoices() const { return m_invoices; }
    const QString& Reason() const { return m_reason; }

    // The result as bytes, as a reader process hands it to the batch, and
    // back; nothing when the bytes are not such a result.
    QByteArray ToBytes() const;
    static std::optional<EInvoiceReadResult> FromBytes(const QByteArray& bytes);

private:
    QList<InvoiceRecord> m_invoices;
    QString m_reason;
    QString m_contentSha256;
    QList<Attachment> m_attachments;
    bool m_bUnreadable = false;
};
