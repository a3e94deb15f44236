#pragma once

#include <QString>
#include <QStringList>

class CommandArguments;
class CommandContext;

// One command of kestrin-cli ("list", "void", the "file" family ...): its
// name, its lines of the usage text, the options it reads, the check of its
// arguments and its run. A command object serves one run of the program:
// Parse keeps what it needs of the arguments, Run uses it.
class Command {
public:
    Command() = default;
    virtual ~Command() = default;
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    // The word that chooses the command on the command line.
    virtual QString Name() const = 0;
    // Its lines of the usage text, each ended by a line feed.
    virtual QString Usage() const = 0;
    // The names of the options it reads (see CommandOptions).
    virtual QStringList Options() const { return {}; }
    // Takes the command's words and options; what is wrong with them, as
    // told before "（见 --help）", or empty when they are right.
    virtual QString Parse(const CommandArguments& arguments) = 0;
    // False for a command that needs no open register: one that works on
    // files alone, or on the register's file itself.
    virtual bool UsesOpenRegister() const { return true; }
    // Does the work on a parsed command; the exit code (ExitCode.h).
    virtual int Run(CommandContext& context) = 0;
};
