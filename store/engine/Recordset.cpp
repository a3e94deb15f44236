/*
 * Holds a query's rows in one of two ways: a whole StatementResult read by index through
 * m_position, or a cursor that keeps only the current row in m_row or m_storedRow. IsStreaming,
 * which is true when m_cursor is set, decides which of the two every reader consults. Open streams
 * for a server forward-only cursor or for stored texts, and otherwise runs the statement whole and
 * hands the result to Load. Reads check IsEOF first, which also requires an open set, then fetch
 * the row with CurrentRow and the column with ColumnOrdinal. Close clears the read state so the
 * set can be opened again; the cursor settings survive it.
 */
#include "store/engine/Recordset.h"

#include "store/engine/Connection.h"
#include "store/engine/EngineError.h"
#include "store/engine/ReadAheadCursor.h"
#include "store/engine/RowCursor.h"

namespace engine {
namespace {

EngineError NoCurrentRecord()
{
    return EngineError(QStringLiteral(
        "Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a current record."));
}

EngineError UnknownColumn(const QString& column)
{
    return EngineError(QStringLiteral(
        "Item cannot be found in the collection corresponding to the requested name or ordinal. (%1)").arg(column));
}

} // namespace

std::shared_ptr<Recordset> Recordset::FromResult(StatementResult result)
{
    auto recordset = std::make_shared<Recordset>();
    // With no rows m_open stays false, so State reports the set closed.
    if (result.ReturnsRows)
        recordset->Load(std::move(result));
    return recordset;
}

void Recordset::Load(StatementResult result)
{
    m_result = std::move(result);
    m_position = 0;
    // The new result may order its columns differently, so cached lookups from the last result
    // would point at wrong places.
    m_columnIndexes.clear();
    m_open = true;
}

void Recordset::Open(const QString& source, const std::shared_ptr<Connection>& connection,
                     int cursorType, int lockType, int /*options*/)
{
    // The options are ignored; this opens with no bound values.
    Open(source, QList<Variant>(), connection, cursorType, lockType);
}

void Recordset::Open(const QString& source, const QList<Variant>& values,
                     const std::shared_ptr<Connection>& connection, int cursorType, int /*lockType*/)
{
    if (m_open)
        throw EngineError(QStringLiteral("Operation is not allowed when the object is open."));
    if (!connection)
        throw EngineError(QStringLiteral(
            "The connection cannot be used to perform this operation. It is either closed or invalid in this context."));
    // Stored texts always stream, whatever the location: a client cursor with SetStoredTexts(true)
    // still takes this branch.
    if ((m_cursorLocation == adUseServer && cursorType == adOpenForwardOnly) || m_storedTexts) {
        std::unique_ptr<RowCursor> cursor = connection->OpenCursor(source, values);
        // A statement without columns returns no rows: the cursor is destroyed on return and the
        // set stays closed, as on the whole path.
        if (cursor->Columns().isEmpty())
            return;
        if (m_storedTexts) {
            // A reader of stored texts reads a long result and does work of
            // its own on each row: the rows are read ahead meanwhile.
            if (cursor->HandsOverStoredTexts())
                cursor = std::make_unique<ReadAheadCursor>(std::move(cursor));
            // The first row is read now so IsEOF can answer from m_onRow before any MoveNext.
            m_onRow = cursor->NextStored(m_storedRow);
        } else {
            // Reading into a local first means a throwing Next leaves m_row as it was and the set
            // still closed.
            std::vector<Variant> row;
            m_onRow = cursor->Next(row);
            m_row = std::move(row);
        }
        m_readsStored = m_storedTexts;
        m_cursor = std::move(cursor);
        m_columnIndexes.clear();
        // Marked open only after the first read succeeded.
        m_open = true;
        return;
    }
    StatementResult result = connection->Run(source, values);
    if (result.ReturnsRows)
        Load(std::move(result));
}

void Recordset::Close() noexcept
{
    m_open = false;
    m_result = StatementResult();
    m_position = 0;
    m_cursor.reset();
    m_row.clear();
    m_storedRow = {};
    m_readsStored = false;
    m_onRow = false;
    m_columnIndexes.clear();
}

const std::vector<Variant>& Recordset::CurrentRow() const
{
    if (m_readsStored)
        throw EngineError(QStringLiteral("Operation is not allowed on a record set that hands over stored values."));
    // Callers check IsEOF first, so m_position is below Rows.size() here.
    return IsStreaming() ? m_row : m_result.Rows[m_position];
}

const QStringList& Recordset::Columns() const
{
    return IsStreaming() ? m_cursor->Columns() : m_result.Columns;
}

void Recordset::RequireOpen() const
{
    if (!m_open)
        throw EngineError(QStringLiteral("Operation is not allowed when the object is closed."));
}

bool Recordset::IsEOF() const
{
    RequireOpen();
    // E.g. three rows: after three MoveNext calls m_position is 3 and this is true; an empty
    // result is EOF at once.
    return IsStreaming() ? !m_onRow : m_position >= m_result.Rows.size();
}

Variant Recordset::Collect(const QString& column) const
{
    if (IsEOF())
        throw NoCurrentRecord();
    // ColumnOrdinal throws for an unknown name before the row is indexed.
    return CurrentRow()[static_cast<size_t>(ColumnOrdinal(column))];
}

Variant Recordset::Collect(int ordinal) const
{
    return Value(ordinal);
}

const Variant& Recordset::Value(int ordinal) const
{
    if (IsEOF())
        throw NoCurrentRecord();
    const std::vector<Variant>& row = CurrentRow();
    // Negative or past-end ordinals both throw, e.g. 5 on a three-column row gives "(5)".
    if (ordinal < 0 || static_cast<size_t>(ordinal) >= row.size())
        throw UnknownColumn(QString::number(ordinal));
    return row[static_cast<size_t>(ordinal)];
}

const RowCursor::StoredRow& Recordset::CollectStored() const
{
    if (IsEOF())
        throw NoCurrentRecord();
    // Checked after EOF, so a set at its end reports no current record first.
    if (!m_readsStored)
        throw EngineError(QStringLiteral("Operation is not allowed on a record set that hands over Variants."));
    return m_storedRow;
}

int Recordset::ColumnOrdinal(const QString& column) const
{
    // Without this, a closed set would report an unknown column, since its columns are empty.
    RequireOpen();
    const qsizetype index = ColumnIndex(column);
    if (index < 0)
        throw UnknownColumn(column);
    return static_cast<int>(index);
}

qsizetype Recordset::ColumnIndex(const QString& column) const
{
    // Keyed by the name exactly as written: "Amount" and "AMOUNT" get separate entries that hold
    // the same index.
    const auto known = m_columnIndexes.constFind(column);
    if (known != m_columnIndexes.constEnd())
        return known.value();
    qsizetype index = -1;
    const QStringList& columns = Columns();
    // Stops at the first match, so among duplicate names the first wins.
    for (qsizetype i = 0; i < columns.size() && index < 0; ++i) {
        if (columns.at(i).compare(column, Qt::CaseInsensitive) == 0)
            index = i;
    }
    // Misses are not cached, so an unknown name is scanned again on every call.
    if (index >= 0)
        m_columnIndexes.insert(column, index);
    return index;
}

void Recordset::MoveNext()
{
    if (IsEOF())
        throw NoCurrentRecord();
    if (IsStreaming()) {
        m_onRow = false; // stays so when the read fails
        // If the read throws, m_onRow stays false and the set reads as EOF rather than repeating
        // the old row.
        m_onRow = m_readsStored ? m_cursor->NextStored(m_storedRow) : m_cursor->Next(m_row);
    }
    else
        ++m_position;
}

qint64 Recordset::RecordCount() const
{
    RequireOpen();
    return IsStreaming() ? -1 : static_cast<qint64>(m_result.Rows.size());
}

int Recordset::FieldCount() const
{
    RequireOpen();
    return static_cast<int>(Columns().size());
}

QStringList Recordset::FieldNames() const
{
    RequireOpen();
    return Columns();
}

} // namespace engine
