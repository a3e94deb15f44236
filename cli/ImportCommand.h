#pragma once

#include "cli/Command.h"

// import FILE: a backup file read into the register by the window's rules.
class ImportCommand : public Command {
public:
    QString Name() const override;
    QString Usage() const override;
    QString Parse(const CommandArguments& arguments) override;
    int Run(CommandContext& context) override;

private:
    QString m_path;
};
