#include "query/InvoiceQuery.h"

#include "query/KeptFileMarks.h"
#include "query/QueryRowReader.h"
#include "store/CAdoConnection.h"
#include "store/StatementValue.h"
#include "store/engine/EngineError.h"

InvoiceQuery::InvoiceQuery(CAdoConnection& connection)
    : m_connection(connection)
{
}

InvoiceQuery::Result InvoiceQuery::Find(const QString& from, const QString& to, QueryResultMap& rows)
{
    QueryCondition condition;
    condition.from = from;
    condition.to = to;
    return Find(condition, rows);
}

InvoiceQuery::Result InvoiceQuery::Find(const QueryCondition& condition, QueryResultMap& rows)
{
    rows.clear();
    // The whole result is read before it is shown: its files are looked up
    // once for all rows rather than by the select for each.
    QueryCondition read = condition;
    read.originalsMarkedLater = true;
    Result result = Stream(read, [&rows](int32_t rowNumber, const QueryRow& row) {
        rows.Append(rowNumber, row);
        return true;
    });
    if (result.outcome == Outcome::Found && !KeptFileMarks(m_connection).Fill(rows, result.error))
        result.outcome = Outcome::ReadFailed;
    // A result cut short by a failed read is no result.
    if (result.outcome == Outcome::ReadFailed)
        rows.clear();
    if (result.outcome == Outcome::Found)
        rows.OrderByInvoiceDay();
    return result;
}

InvoiceQuery::Result InvoiceQuery::Stream(const QueryCondition& condition, const RowSink& sink)
{
    if (condition.IsReversed())
        return {Outcome::ReversedRange, {}};
    if (const QString problem = condition.DateProblem(); !problem.isEmpty())
        return {Outcome::QueryFailed, problem};
    if (condition.IsWholeNumber()) {
        const Result whole = Run(condition, QueryCondition::NumberMatch::Whole, sink);
        if (whole.outcome != Outcome::NothingFound)
            return whole;
    }
    return Run(condition, QueryCondition::NumberMatch::Part, sink);
}

InvoiceQuery::Result InvoiceQuery::Run(const QueryCondition& condition, QueryCondition::NumberMatch match,
                                       const RowSink& sink)
{
    int32_t rowNumber = 0;
    if (!condition.inInvoiceDayOrder)
        return Run(condition.Statement(match), sink, rowNumber);
    // The dated rows in order, then the undated ones, numbered on.
    const Result dated = Run(condition.Statement(match, QueryCondition::Dated::Yes), sink, rowNumber);
    if (dated.outcome != Outcome::Found && dated.outcome != Outcome::NothingFound)
        return dated;
    const Result undated = Run(condition.Statement(match, QueryCondition::Dated::No), sink, rowNumber);
    if (undated.outcome == Outcome::NothingFound)
        return dated;
    return undated;
}

InvoiceQuery::Result InvoiceQuery::Run(const QueryCondition::Bound& statement, const RowSink& sink,
                                       int32_t& rowNumber)
{
    Result result;
    result.outcome = Outcome::QueryFailed;
    if (!m_connection.OpenForwardRecordset(statement.text, statement.values)) {
        result.error = m_connection.LastError();
        return result;
    }
    const std::shared_ptr<engine::Recordset> recordset = m_connection.GetRecordset();
    if (!recordset)
        return result;

    try {
        if (recordset->IsEOF()) {
            recordset->Close();
            result.outcome = Outcome::NothingFound;
            return result;
        }

        QueryRowReader reader;
        for (; !recordset->IsEOF(); recordset->MoveNext()) {
            if (!sink(rowNumber, reader.Read(*recordset)))
                break;
            ++rowNumber;
        }
        recordset->Close();
        result.outcome = Outcome::Found;
        return result;
    } catch (const engine::EngineError& error) {
        recordset->Close();
        result.outcome = Outcome::ReadFailed;
        result.error = error.Description();
        return result;
    }
}
