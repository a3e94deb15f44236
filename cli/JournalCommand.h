#pragma once

#include "cli/Command.h"
#include "cli/ListFormatter.h"
#include "store/Journal.h"

// journal verify|list: the check of the journal's chain (and of every
// invoice and kept file against it), and the journal's entries, filtered.
class JournalCommand : public Command {
public:
    QString Name() const override;
    QString Usage() const override;
    QStringList Options() const override;
    QString Parse(const CommandArguments& arguments) override;
    int Run(CommandContext& context) override;

private:
    int Verify(CommandContext& context) const;
    int List(CommandContext& context) const;

    bool m_bVerify = false;
    QString m_headFile;
    Journal::Filter m_filter;
    ListFormatter::Format m_format = ListFormatter::Format::Table;
};
