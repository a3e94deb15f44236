#include "query/InvoiceQuery.h"

#include "query/KeptFileMarks.h"
#include "query/QueryRowReader.h"
#include "query/StoredRowAppender.h"
#include "query/WorkBeside.h"
#include "store/CAdoConnection.h"
#include "store/StatementValue.h"
#include "store/engine/EngineError.h"

#include <future>
#include <optional>

// Takes the rows of each statement of a query, one record set after another.
class InvoiceQuery::RowTaker {
public:
    virtual ~RowTaker() = default;
    // Whether the record sets are opened to hand their texts over as stored.
    virtual bool ReadsStored() const = 0;
    // A new record set begins.
    virtual void Begin() = 0;
    // The set's current row; false to stop reading.
    virtual bool Take(int32_t rowNumber, const engine::Recordset& recordset) = 0;
};

class InvoiceQuery::QueryRowTaker : public RowTaker {
public:
    explicit QueryRowTaker(const RowSink& sink) : m_sink(sink) {}
    bool ReadsStored() const override { return false; }
    void Begin() override { m_reader.emplace(); }
    bool Take(int32_t rowNumber, const engine::Recordset& recordset) override
    {
        return m_sink(rowNumber, m_reader->Read(recordset));
    }

private:
    const RowSink& m_sink;
    std::optional<QueryRowReader> m_reader;
};

// The window's list reads a million rows: their texts go into the result
// map as stored, with no row of texts made for each.
class InvoiceQuery::StoredRowTaker : public RowTaker {
public:
    explicit StoredRowTaker(QueryResultMap& rows) : m_rows(rows) {}
    bool ReadsStored() const override { return true; }
    void Begin() override { m_appender.emplace(m_rows); }
    bool Take(int32_t rowNumber, const engine::Recordset& recordset) override
    {
        m_appender->Append(rowNumber, recordset);
        return true;
    }

private:
    QueryResultMap& m_rows;
    std::optional<StoredRowAppender> m_appender;
};

InvoiceQuery::InvoiceQuery(CAdoConnection& connection, size_t readVaultWholeFrom)
    : m_connection(connection), m_readVaultWholeFrom(readVaultWholeFrom)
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
    StoredRowTaker taker(rows);
    Result result = Read(read, taker);
    if (result.outcome == Outcome::Found && !MarkAndOrder(rows, result.error))
        result.outcome = Outcome::ReadFailed;
    // A result cut short by a failed read is no result.
    if (result.outcome == Outcome::ReadFailed)
        rows.clear();
    return result;
}

bool InvoiceQuery::MarkAndOrder(QueryResultMap& rows, QString& error)
{
    KeptFileMarks marks(m_connection, m_readVaultWholeFrom);
    // A long result's rows are put in order on another core while the vault
    // is read on this one: the one waits on memory, the other on the
    // database, and the reading of the vault leaves the rows alone.
    std::future<void> ordered;
    if (marks.ReadsWhole(rows.size()))
        ordered = StartBeside([&rows] { rows.OrderByInvoiceDay(); });
    const bool marksRead = marks.Read(rows, error);
    if (ordered.valid())
        ordered.get();
    else
        rows.OrderByInvoiceDay();
    if (marksRead)
        marks.Mark(rows);
    return marksRead;
}

InvoiceQuery::Result InvoiceQuery::Stream(const QueryCondition& condition, const RowSink& sink)
{
    QueryRowTaker taker(sink);
    return Read(condition, taker);
}

InvoiceQuery::Result InvoiceQuery::Read(const QueryCondition& condition, RowTaker& taker)
{
    if (condition.IsReversed())
        return {Outcome::ReversedRange, {}};
    if (const QString problem = condition.DateProblem(); !problem.isEmpty())
        return {Outcome::QueryFailed, problem};
    if (condition.IsWholeNumber()) {
        const Result whole = Run(condition, QueryCondition::NumberMatch::Whole, taker);
        if (whole.outcome != Outcome::NothingFound)
            return whole;
    }
    return Run(condition, QueryCondition::NumberMatch::Part, taker);
}

InvoiceQuery::Result InvoiceQuery::Run(const QueryCondition& condition, QueryCondition::NumberMatch match,
                                       RowTaker& taker)
{
    int32_t rowNumber = 0;
    if (!condition.inInvoiceDayOrder)
        return Run(condition.Statement(match), taker, rowNumber);
    // The dated rows in order, then the undated ones, numbered on.
    const Result dated = Run(condition.Statement(match, QueryCondition::Dated::Yes), taker, rowNumber);
    if (dated.outcome != Outcome::Found && dated.outcome != Outcome::NothingFound)
        return dated;
    const Result undated = Run(condition.Statement(match, QueryCondition::Dated::No), taker, rowNumber);
    if (undated.outcome == Outcome::NothingFound)
        return dated;
    return undated;
}

InvoiceQuery::Result InvoiceQuery::Run(const QueryCondition::Bound& statement, RowTaker& taker,
                                       int32_t& rowNumber)
{
    Result result;
    result.outcome = Outcome::QueryFailed;
    const bool opened = taker.ReadsStored() ? m_connection.OpenStoredRecordset(statement.text, statement.values)
                                            : m_connection.OpenForwardRecordset(statement.text, statement.values);
    if (!opened) {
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

        taker.Begin();
        for (; !recordset->IsEOF(); recordset->MoveNext()) {
            if (!taker.Take(rowNumber, *recordset))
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
