#pragma once

#include "tests/support/PostgreSqlServer.h"
#include "tests/support/TempInvoiceDatabase.h"

#include <QString>

// Puts a trigger on the register's INVOICE table that drops, without an
// error, every insert of the invoice numbered `number`: the statement
// succeeds and stores no row, as a server's audit or filter trigger may do.
// False, with `error` set, when the trigger could not be made.
inline bool DropInsertsOfNumber(TempInvoiceDatabase& database, const QString& number, QString& error)
{
    if (database.Kind() == engine::ProviderKind::PostgreSql) {
        const QString sql = QStringLiteral(
            "CREATE FUNCTION drop_number() RETURNS trigger AS $$ BEGIN "
            "IF NEW.inv_number = '%1' THEN RETURN NULL; END IF; RETURN NEW; END $$ LANGUAGE plpgsql; "
            "CREATE TRIGGER drop_number BEFORE INSERT ON invoice FOR EACH ROW EXECUTE FUNCTION drop_number();")
                                .arg(number);
        return PostgreSqlServer::Instance().Administer(database.DatabaseName(), sql, &error);
    }
    // The engine lifts literals out as parameters, which a trigger cannot
    // hold: the number waits in a table of its own.
    try {
        database.Run(QStringLiteral("CREATE TABLE dropped_number (number TEXT)"));
        database.Run(QStringLiteral("INSERT INTO dropped_number (number) VALUES ('%1')").arg(number));
        database.Run(QStringLiteral("CREATE TRIGGER drop_number BEFORE INSERT ON INVOICE "
                                    "WHEN NEW.INV_NUMBER IN (SELECT number FROM dropped_number) "
                                    "BEGIN SELECT RAISE(IGNORE); END"));
        return true;
    } catch (const std::exception& failure) {
        error = QString::fromUtf8(failure.what());
        return false;
    }
}
