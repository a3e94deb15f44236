#pragma once

#include "cli/Command.h"
#include "cli/ListFormatter.h"

// list: the registered invoices in the order of their invoice day, as a
// table, CSV or JSON, streamed row by row.
class ListCommand : public Command {
public:
    QString Name() const override;
    QString Usage() const override;
    QStringList Options() const override;
    QString Parse(const CommandArguments& arguments) override;
    int Run(CommandContext& context) override;

private:
    QString m_from;
    QString m_to;
    ListFormatter::Format m_format = ListFormatter::Format::Table;
    bool m_bWithVoided = false;
    bool m_bMissingXml = false;
};
