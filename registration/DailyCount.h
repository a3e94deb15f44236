#pragma once

#include <QDate>
#include <QString>

class CAdoConnection;

// How many invoices the register holds with a registration day: counted in
// the database, so that every desk and a restarted program agree.
class DailyCount {
public:
    struct Result {
        int count = -1; // -1 when the count could not be read
        QString error;  // then the engine's description
    };

    static Result RegisteredOn(CAdoConnection& connection, const QDate& day);
    // Every stored invoice, whatever its status.
    static Result AllStored(CAdoConnection& connection);
};
