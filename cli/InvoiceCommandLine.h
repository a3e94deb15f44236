#pragma once

#include "cli/CliConsole.h"
#include "cli/ListFormatter.h"
#include "query/InvoiceQuery.h"
#include "store/CAdoConnection.h"
#include "store/Journal.h"
#include "vault/VaultFile.h"

#include <QStringList>

#include <cstdio>
#include <optional>

// kestrin-cli: the register's export, import, registration and listing for
// scripts, through the same services and with the same words as the window.
// Run parses the arguments, opens the database and gives the exit code
// (see ExitCode.h and --help).
class InvoiceCommandLine {
public:
    InvoiceCommandLine();
    ~InvoiceCommandLine();
    InvoiceCommandLine(const InvoiceCommandLine&) = delete;
    InvoiceCommandLine& operator=(const InvoiceCommandLine&) = delete;

    int Run(const QStringList& arguments);

private:
    int RunCommand(const QStringList& arguments);
    int Export(const QString& folder);
    int Import(const QString& path);
    int Register(const QStringList& payloads);
    // Registers the invoices of e-invoice files and folders; one line per file.
    int RegisterFiles(const QStringList& paths, const QString& remark);
    int List(const QString& from, const QString& to, const QString& format, bool withVoided, bool missingXml);
    // void, restore (with the reason) or remark (with the new remark).
    int Change(const QString& command, const QStringList& invoices, const QString& text);
    // "CODE,NUMBER", ",NUMBER", or a NUMBER that only one invoice has.
    bool ResolveInvoice(const QString& argument, InvoiceQuery::InvoiceKey& key, int& exitCode);
    // The kept files of an invoice: their names, sizes and sums, or the
    // files themselves written into `folder`.
    int ListFiles(const QString& invoice);
    int GetFiles(const QString& invoice, const QString& folder);
    // The files kept for `invoice` (as ResolveInvoice takes it); nothing,
    // with the reason told and `exitCode` set, when there are none.
    std::optional<QList<VaultFile>> KeptFiles(const QString& invoice, int& exitCode);
    int VerifyJournal(const QString& headFile);
    // The archive packages of the invoices registered from `from` to `to`
    // (yyyy-mm-dd, checked), written into `folder`; the check of packages.
    int ExportArchive(const QString& from, const QString& to, const QString& folder);
    int VerifyArchive(const QString& folder);
    // The retention period of kept files: told, or set (journalled) when
    // `years` is given; the purge of files older than it.
    int Retention(const QString& years, const QString& reason);
    int Purge(const QString& before, const QString& reason);
    int ListJournal(const Journal::Filter& filter, ListFormatter::Format format);
    // Gives the encrypted register (`choice` as --database) a key read from
    // the terminal and writes the data link file that names it.
    int Rekey(const QString& choice);

    // The message and code of one payload.
    int RegisterOne(const QString& payload);
    // Payloads of standard input, one a line, each handed to RegisterOne.
    int RegisterStandardInput();
    // Tells the engine's `description` on standard error, one line, and
    // marks the run as one with a database error.
    void ReportDatabaseError(const QString& description);
    // `code`, raised to the database error when one was reported meanwhile.
    int WithDatabaseErrors(int code) const;

    CliConsole m_console;
    CAdoConnection m_connection;
    bool m_bDatabaseError = false;
};
