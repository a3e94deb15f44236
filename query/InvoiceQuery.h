#pragma once

#include "query/KeptFileMarks.h"
#include "query/QueryCondition.h"
#include "query/QueryResultMap.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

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
        QueryFailed,   // the query could not be opened (error says why)
        ReadFailed     // a row could not be read (error says why); no row is kept
    };

    struct Result {
        Outcome outcome = Outcome::NothingFound;
        QString error;
    };

    // A list of `readVaultWholeFrom` rows or more reads the links of every
    // kept file for its 原件 marks, a shorter one its own (KeptFileMarks).
    explicit InvoiceQuery(CAdoConnection& connection, size_t readVaultWholeFrom = KeptFileMarks::kReadWholeFrom);

    // Fills `rows` (emptied first, so that a large new result reuses what the
    // old one held) with the invoices dated from `from` to `to`, yyyy-mm-dd
    // texts used as they are; an empty text leaves that side open.
    Result Find(const QString& from, const QString& to, QueryResultMap& rows);

    // The same for every condition of the query page. A whole invoice number
    // is looked up by the number's index first; when no invoice has it as
    // its number, it is searched as a part of numbers and codes.
    Result Find(const QueryCondition& condition, QueryResultMap& rows);

    // Hands each row over as it is read, numbered from 0, keeping none: the
    // memory of a long result stays that of one row. The sink returns false
    // to stop reading (the result is then Found). Rows already handed over
    // stay handed over when a later one cannot be read (ReadFailed).
    using RowSink = std::function<bool(int32_t rowNumber, const QueryRow& row)>;
    Result Stream(const QueryCondition& condition, const RowSink& sink);

    // An invoice's identity: its code (empty for a fully digital one) and number.
    struct InvoiceKey {
        QString code;
        QString number;
    };

private:
    class RowTaker;
    class QueryRowTaker;
    class StoredRowTaker;

    Result Read(const QueryCondition& condition, RowTaker& taker);
    Result Run(const QueryCondition& condition, QueryCondition::NumberMatch match, RowTaker& taker);
    // Hands the statement's rows over numbered from `rowNumber` on, which
    // is left past the last.
    Result Run(const QueryCondition::Bound& statement, RowTaker& taker, int32_t& rowNumber);

    // Puts in the 原件 marks of the rows read and their clerk's order; false
    // with `error` when the vault cannot be read.
    bool MarkAndOrder(QueryResultMap& rows, QString& error);

    CAdoConnection& m_connection;
    size_t m_readVaultWholeFrom;
};
