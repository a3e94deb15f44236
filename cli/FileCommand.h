#pragma once

#include "cli/Command.h"
#include "vault/VaultFile.h"

#include <QList>

#include <optional>

// file list|get|retention|purge: the original files kept for invoices,
// their names and sums or the files themselves; the retention period of
// kept files and the purge of those older than it.
class FileCommand : public Command {
public:
    QString Name() const override;
    QString Usage() const override;
    QStringList Options() const override;
    QString Parse(const CommandArguments& arguments) override;
    int Run(CommandContext& context) override;

private:
    // What is wrong with the sub-command and its words; empty when nothing.
    QString ParseWords(const CommandArguments& arguments) const;

    // The kept files of an invoice: their names, sizes and sums, or the
    // files themselves written into `folder`.
    int ListFiles(CommandContext& context, const QString& invoice) const;
    int GetFiles(CommandContext& context, const QString& invoice, const QString& folder) const;
    // The files kept for `invoice` (as InvoiceArgument takes it); nothing,
    // with the reason told and `exitCode` set, when there are none.
    std::optional<QList<VaultFile>> KeptFiles(CommandContext& context, const QString& invoice, int& exitCode) const;
    // The retention period: told, or set (journalled) when `years` is given.
    int Retention(CommandContext& context, const QString& years) const;
    int Purge(CommandContext& context) const;

    QStringList m_words; // the sub-command and its words
    QString m_reason;
    QString m_before;
};
