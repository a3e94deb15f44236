#pragma once

#include "vault/VaultFile.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class CAdoConnection;

// The vault's tables (VAULT_FILE, VAULT_LINK) on the caller's connection:
// a file is kept once per content, under its SHA-256, with the invoices it
// holds linked to it by code and number. Writes happen inside the caller's
// transaction; every failure is handed back with the engine's reason.
class InvoiceVault {
public:
    explicit InvoiceVault(CAdoConnection& connection);

    // pdf, ofd, xml or picture, told by the name's suffix.
    static QString TypeOf(const QString& fileName);
    static QString Sha256Of(const QByteArray& content);

    struct Found {
        bool ok = false;              // the database answered
        std::optional<VaultFile> file; // the file with that content, when kept
        QString error;
    };
    Found Find(const QString& sha256);

    // Stores the file's row with its bytes; `alreadyKept` tells a content
    // kept meanwhile (the key refused it) from other failures.
    bool Keep(const VaultFile& file, const QByteArray& content, bool& alreadyKept, QString& error);
    bool Link(const QString& sha256, const QString& code, const QString& number, QString& error);

    // The files of the invoice, in the order they were kept; nothing on failure.
    std::optional<QList<VaultFile>> FilesOf(const QString& code, const QString& number, QString& error);
    // The bytes of a kept file; nothing on failure or when it is not kept.
    std::optional<QByteArray> Content(const QString& sha256, QString& error);

private:
    CAdoConnection& m_connection;
};
