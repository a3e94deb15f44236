#pragma once

#include "store/engine/ProviderKind.h"

#include <QString>
#include <QStringList>

// Creates a new invoice database at `path`, encrypted with the program's
// password: tables INVOICE, config, JOURNAL (with its first entry) and the
// vault's VAULT_FILE and VAULT_LINK, the config row 1 with an empty
// address, an index on the invoice date, one on the invoice number (the
// query page's search by number) and a unique index on invoice code plus
// number. Never touches an existing file. On failure returns false,
// leaves no file behind and, when `error` is given, says why.
bool CreateInvoiceDatabase(const QString& path, QString* error = nullptr);

// Creates the same schema in the database a connection string names, all of
// it or nothing. For "Provider=PostgreSQL;..." the database must exist (the
// server's administrator makes it) and hold no table yet; one that does is
// refused and left untouched. For the file binding this is
// CreateInvoiceDatabase on the file the string names.
bool CreateInvoiceSchema(const QString& connectionString, QString* error = nullptr);

// The statements that build the schema in a new, empty database. Date
// columns are DATETIME in the file and timestamp on the server: both compare
// with the date parameters the statements' #...# literals become.
QStringList InvoiceSchemaStatements(engine::ProviderKind kind = engine::ProviderKind::SqlCipher);

class CAdoConnection;

// Brings a register made by an earlier version up to this one's schema, in
// one transaction: the index on the invoice number, the columns of who
// registered an invoice and of its voiding, the journal, whose first
// entries are one "schema-upgraded" and one "existing" per invoice already
// stored, and the vault's tables. A register that has all of it is only read. No row is changed or
// lost; a database that refuses (a read-only file, a server account without
// the right to alter tables, another program holding the lock) is left as it
// was and the upgrade not done, with the reason in Chinese: the program must
// not work on a register it could not bring up to date.
struct SchemaUpgradeResult {
    bool done = false;
    QString error;
};
SchemaUpgradeResult UpgradeInvoiceSchema(CAdoConnection& connection);
// As above, for callers of the earlier form: false, with the reason in
// `error` when given, when the upgrade was not done.
bool UpgradeInvoiceSchema(CAdoConnection& connection, QString* error);
QStringList InvoiceSchemaUpgradeStatements();
