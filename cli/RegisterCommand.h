#pragma once

#include "cli/Command.h"

// register PAYLOAD...: scanner payloads registered as the scan box does;
// "-" reads them from standard input, one a line.
class RegisterCommand : public Command {
public:
    QString Name() const override;
    QString Usage() const override;
    QString Parse(const CommandArguments& arguments) override;
    int Run(CommandContext& context) override;

private:
    // The message and code of one payload.
    static int RegisterOne(CommandContext& context, const QString& payload);
    // Payloads of standard input, one a line, each handed to RegisterOne.
    static int RegisterStandardInput(CommandContext& context);

    QStringList m_payloads;
};
