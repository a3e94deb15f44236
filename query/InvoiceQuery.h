#pragma once

#include "query/QueryCondition.h"
#include "query/QueryResultMap.h"

#include <QString>


class CAdoConnection;

// The registered invoices (status '1') whose invoice date lies in a range,
// and the deletion of one invoice, without windows. Rows come by invoice
// date, then number, and are numbered from 0 in that order.
class InvoiceQuery {
public:
    enum class Outcome {
        Found,         // at least one row was read
        ReversedRange, // the start lies after the end; nothing was queried
        NothingFound,  // no invoice matches
        QueryFailed,   // the query could not be opened; the connection reported why
        ReadFailed     // a row could not be read (Error says why); no row is kept
    };

    struct Result {
        Outcome outcome = Outcome::NothingFound;
        QString error;
    };

    explicit InvoiceQuery(CAdoConnection& connection);

    // Fills `rows` (emptied first, so that a large new result reuses what the
    // old one held) with the invoices dated from `from` to `to`, yyyy-mm-dd
    // texts used as they are; an empty text leaves that side open.
    Result Find(const QString& from, const QString& to, QueryResultMap& rows);

    // The same for every condition of the query page. A whole invoice number
    // is looked up by the number's index first; when no invoice has it as
    // its number, it is searched as a part of numbers and codes.
    Result Find(const QueryCondition& condition, QueryResultMap& rows);

    // Deletes every stored invoice with this code and number. True when the
    // statement ran (also when there was nothing to delete); a failure has
    // been reported by the connection.
    bool Delete(const QString& code, const QString& number);

private:
    Result Run(const QString& statement, QueryResultMap& rows);

    CAdoConnection& m_connection;
};
