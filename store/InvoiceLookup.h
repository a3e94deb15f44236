#pragma once

#include <QString>

#include <memory>

class CAdoConnection;

namespace engine {
class Recordset;
}

// The one look-up of a stored invoice by its code and number, used by
// registration, the query page and the import alike.
class InvoiceLookup {
public:
    enum class Outcome {
        Found,    // `row` holds the stored invoice
        NotFound, // the database answered: no such invoice
        Failed    // the database did not answer; `error` says why
    };

    struct Result {
        Outcome outcome = Outcome::Failed;
        // With Found: a record set of the stored row alone, open on it and
        // independent of the connection, which is free for the next statement.
        std::shared_ptr<const engine::Recordset> row;
        // With Failed: the engine's description.
        QString error;
    };

    static Result Find(CAdoConnection& connection, const QString& code, const QString& number);
};
