#pragma once

#include "cli/CliConsole.h"
#include "store/CAdoConnection.h"

#include <QString>

// What the commands of one run share: the console, the register they work
// on, and whether a database error was told meanwhile, which raises the
// exit code of whatever else the command did.
class CommandContext {
public:
    CommandContext() = default;
    ~CommandContext();
    CommandContext(const CommandContext&) = delete;
    CommandContext& operator=(const CommandContext&) = delete;

    CliConsole& Console() { return m_console; }
    CAdoConnection& Connection() { return m_connection; }

    // Opens the register (`choice` as --database) and brings one of an
    // earlier version up to date; false, with the reason told, when it
    // cannot be worked on.
    bool OpenRegister(const QString& choice);

    // Tells the engine's `description` on standard error, one line, and
    // marks the run as one with a database error.
    void ReportDatabaseError(const QString& description);
    // `code`, raised to the database error when one was reported meanwhile.
    int WithDatabaseErrors(int code) const;

private:
    CliConsole m_console;
    CAdoConnection m_connection;
    bool m_bDatabaseError = false;
};
