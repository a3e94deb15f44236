#pragma once

#include "query/QueryRow.h"

#include <QString>

class CAdoConnection;

namespace engine {
class Recordset;
}

// Finds one invoice by code and number, without a window.
struct InvoiceLookup {
    enum class Outcome { Found, NotFound, Failed };
    Outcome outcome = Outcome::NotFound;
    // The stored invoice's texts, as the result list shows them.
    QueryRow row;
    // The engine's reason, when it failed.
    QString error;

    static InvoiceLookup Find(CAdoConnection& connection, const QString& code, const QString& number);
};

// The texts of the record set's current row, as the result list shows them.
QueryRow ReadQueryRow(const engine::Recordset& recordset);
