#pragma once

#include "cli/Command.h"
#include "cli/CommandContext.h"

#include <QStringList>

#include <memory>
#include <vector>

class QCommandLineParser;

// kestrin-cli: the register's export, import, registration and listing for
// scripts, through the same services and with the same words as the window.
// Run reads the global options, finds the command by its name, lets it
// check its arguments, opens the database when the command works on it,
// and gives the command's exit code (see ExitCode.h and --help).
class InvoiceCommandLine {
public:
    InvoiceCommandLine();
    ~InvoiceCommandLine();
    InvoiceCommandLine(const InvoiceCommandLine&) = delete;
    InvoiceCommandLine& operator=(const InvoiceCommandLine&) = delete;

    int Run(const QStringList& arguments);

private:
    int RunCommand(const QStringList& arguments);
    // The usage text of --help: what the program is, each command, the
    // exit codes and the choice of database.
    QString Description() const;
    // The options, and the command word, that --help lists and the parser accepts.
    void AddOptions(QCommandLineParser& parser) const;
    // The command called `name`; null when there is none.
    Command* CommandNamed(const QString& name) const;

    CommandContext m_context;
    // In the order of the usage text.
    std::vector<std::unique_ptr<Command>> m_commands;
};
