#pragma once

#include "query/QueryRow.h"
#include "store/InvoiceLookup.h"

#include <QString>

class CAdoConnection;

// The query page's look-up of one invoice by code and number (the register's
// one look-up, InvoiceLookup), with the found row in the list's texts.
struct QueryLookup {
    using Outcome = InvoiceLookup::Outcome;
    Outcome outcome = Outcome::NotFound;
    // With Found: the stored invoice's texts, as the result list shows them.
    QueryRow row;
    // With Failed: the engine's description.
    QString error;

    static QueryLookup Find(CAdoConnection& connection, const QString& code, const QString& number);
};
