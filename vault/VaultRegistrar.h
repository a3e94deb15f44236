#pragma once

#include "registration/InvoiceRecord.h"
#include "registration/InvoiceRegistrar.h"
#include "vault/VaultFile.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class CAdoConnection;

// Registers the invoices of one e-invoice file and keeps the file in the
// vault, in one transaction with their journal entries: a process killed
// meanwhile leaves neither a kept file without its invoices nor an invoice
// registered from a file that was not kept. A file whose content is kept
// already is not registered again (SameFile). An invoice stored before (a
// scan, another file of it) gets the file attached, journalled as
// file-attached. The XML files an OFD carries are kept as files of their
// own, linked to the same invoices.
class VaultRegistrar {
public:
    struct Input {
        QString name; // without a folder
        QByteArray content;
    };

    struct InvoiceResult {
        RegistrationResult registration;
        // Stored before; this file was kept and linked to it now.
        bool attached = false;
    };

    struct Result {
        enum class Kind {
            Done,     // invoices holds what became of each
            SameFile, // the content is kept already: sameFile, nothing done
            Failed    // nothing done; error says why
        };
        Kind kind = Kind::Failed;
        QList<InvoiceResult> invoices;
        VaultFile sameFile;
        QString error;
    };

    explicit VaultRegistrar(CAdoConnection& connection);

    // `invoices` as read from the file, each with its remark.
    // `sha256` is the file's when the caller has it already (a file of up
    // to 32 MB need not be hashed twice); empty: computed here.
    Result Register(const Input& file, const QList<Input>& attachments, const QList<InvoiceRecord>& invoices,
                    const QString& sha256 = QString());
    // Keeps the file for invoices that are stored and live, registering
    // none: an invoice that is not (or is voided) fails the whole file,
    // and nothing is kept.
    Result Attach(const Input& file, const QList<Input>& attachments, const QList<InvoiceRecord>& invoices,
                  const QString& sha256 = QString());

    // 同一文件已于yyyy-MM-dd HH:mm登记（原文件名…）
    static QString SameFileText(const VaultFile& kept);

private:
    // One try; `again` is set when another desk got in between and the
    // whole file is to be tried once more.
    Result Run(const Input& file, const QList<Input>& attachments, const QList<InvoiceRecord>& invoices,
               const QString& sha256, bool attachOnly);
    Result Attempt(const Input& file, const QString& sha256, const QList<Input>& attachments,
                   const QList<InvoiceRecord>& invoices, bool attachOnly, bool& again);

    CAdoConnection& m_connection;
    InvoiceRegistrar m_registrar;
    std::optional<DeskIdentity> m_identity;
};
