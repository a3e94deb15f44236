#pragma once

#include "cli/Command.h"

// rekey: gives the encrypted register (the one --database names) a key read
// from the terminal, writes the data link file that names it, and
// journals the change in the register.
class RekeyCommand : public Command {
public:
    QString Name() const override;
    QString Usage() const override;
    QString Parse(const CommandArguments& arguments) override;
    // Re-keying works on the file itself, which must not be open meanwhile.
    bool UsesOpenRegister() const override { return false; }
    int Run(CommandContext& context) override;

private:
    QString m_databaseChoice; // as --database
};
