/*
 * Builds the connection string for a database file, putting the path and the password each through
 * ConnectionString::QuoteValue.
 */
#include "store/Statements.h"

#include "store/engine/ConnectionString.h"

QString Statements::ConnectionString(const QString& databasePath)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Persist Security Info=False;"
                          "Jet OLEDB:Database Password=%2")
        .arg(engine::ConnectionString::QuoteValue(databasePath),
             engine::ConnectionString::QuoteValue(DatabasePassword));
}
