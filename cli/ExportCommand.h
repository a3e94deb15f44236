#pragma once

#include "cli/Command.h"

// export DIR: the whole register as a backup file in DIR, the same file as
// the window's export writes.
class ExportCommand : public Command {
public:
    QString Name() const override;
    QString Usage() const override;
    QString Parse(const CommandArguments& arguments) override;
    int Run(CommandContext& context) override;

private:
    QString m_folder;
};
