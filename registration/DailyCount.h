#pragma once

#include <QDate>

class CAdoConnection;

// How many invoices the register holds with a registration day: counted in
// the database, so that every desk and a restarted program agree.
class DailyCount {
public:
    // -1 when the count could not be read (the engine has reported why).
    static int RegisteredOn(CAdoConnection& connection, const QDate& day);
    // Every stored invoice, whatever its status; -1 when unreadable.
    static int AllStored(CAdoConnection& connection);
};
