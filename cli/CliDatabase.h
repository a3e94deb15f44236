#pragma once

#include <QString>

class CAdoConnection;

// Which database kestrin-cli opens: the one the window opens for this user
// (DataLocation: beside the program, or the user's data folder), or the one
// given with --database: a data link file (*.udl), a connection string
// (it holds "="), or an encrypted database file. A database file must
// exist: the command line never makes a new register.
class CliDatabase {
public:
    // Opens `connection` on the chosen database; `choice` empty for the
    // window's. False with `error` set when the choice names nothing; an
    // engine error has been reported by the connection (`error` empty then).
    static bool Open(CAdoConnection& connection, const QString& choice, QString& error);
};
