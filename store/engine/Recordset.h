#pragma once

#include "store/engine/EngineConstants.h"
#include "store/engine/RowCursor.h"
#include "store/engine/StatementResult.h"
#include "store/engine/Variant.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace engine {

class Connection;

// The rows of one query. With a client cursor (the default) they are
// fetched whole when the set opens, so RecordCount is exact at once. A
// server cursor opened forward-only reads each row as MoveNext reaches it,
// holding one row at a time; its RecordCount is -1, as the count is not known
// before the last row. Read a row by column name (any letter case) with
// Collect until IsEOF, moving on with MoveNext. Every misuse (reading a
// closed set, reading past the end, an unknown column) is an EngineError.
class Recordset {
public:
    Recordset() = default;
    static std::shared_ptr<Recordset> FromResult(StatementResult result);

    // adUseServer with adOpenForwardOnly streams the rows; any other
    // combination reads them whole.
    void SetCursorLocation(int location) { m_cursorLocation = location; }
    // A set opened after SetStoredTexts(true) streams its rows as a
    // forward-only one does and hands their values over as stored
    // (CollectStored) rather than as Variants: Collect is then refused. On
    // an encrypted file its rows are read ahead on another thread
    // (ReadAheadCursor): the connection serves nothing else until the set
    // closes.
    void SetStoredTexts(bool stored) { m_storedTexts = stored; }

    // Runs `source` on `connection`. Refused while the set is open. A
    // statement that returns no rows runs and leaves the set closed.
    void Open(const QString& source, const std::shared_ptr<Connection>& connection,
              int cursorType = adOptionUnspecified, int lockType = adOptionUnspecified,
              int options = adCmdText);
    // The same with `values` bound to the source's ? markers, in order.
    void Open(const QString& source, const QList<Variant>& values, const std::shared_ptr<Connection>& connection,
              int cursorType = adOptionUnspecified, int lockType = adOptionUnspecified);
    void Close() noexcept; // closing a closed set does nothing
    int State() const { return m_open ? adStateOpen : adStateClosed; }

    bool IsEOF() const;
    Variant Collect(const QString& column) const;
    // The same by the column's place (from 0), for a reader that looks its
    // columns up once with ColumnOrdinal rather than by name on every row.
    Variant Collect(int ordinal) const;
    // The same value in place, valid until the set moves or closes: a reader
    // of many rows takes its text without a copy of the value.
    const Variant& Value(int ordinal) const;
    // The place of the first column named `column` in any case; an unknown
    // name is an EngineError.
    int ColumnOrdinal(const QString& column) const;
    // The current row of a set opened with SetStoredTexts, whose texts are
    // its StoredRow::Text (valid until MoveNext).
    const RowCursor::StoredRow& CollectStored() const;
    void MoveNext();
    qint64 RecordCount() const;
    int FieldCount() const;
    QStringList FieldNames() const;

private:
    void RequireOpen() const;
    void Load(StatementResult result);
    bool IsStreaming() const { return m_cursor != nullptr; }
    const std::vector<Variant>& CurrentRow() const;
    const QStringList& Columns() const;
    // Index of the first column named `column` in any case, -1 for none.
    qsizetype ColumnIndex(const QString& column) const;

    int m_cursorLocation = adUseClient;
    bool m_storedTexts = false;
    bool m_open = false;
    StatementResult m_result;
    size_t m_position = 0;
    // A forward-only set's cursor and the row it is on.
    std::unique_ptr<RowCursor> m_cursor;
    std::vector<Variant> m_row;
    RowCursor::StoredRow m_storedRow;
    bool m_readsStored = false; // opened with SetStoredTexts(true)
    bool m_onRow = false;
    // Names already looked up, as the reader wrote them: a reader asks for
    // the same few columns on every row.
    mutable QHash<QString, qsizetype> m_columnIndexes;
};

} // namespace engine
