#pragma once

#include "cli/Command.h"

// register-files PATH...: the invoices of e-invoice files, folders searched
// through; one line per file, then the summary.
class RegisterFilesCommand : public Command {
public:
    QString Name() const override;
    QString Usage() const override;
    QStringList Options() const override;
    QString Parse(const CommandArguments& arguments) override;
    int Run(CommandContext& context) override;

private:
    QStringList m_paths;
    QString m_remark;
};
