#pragma once

#include "query/QueryColumnPlaces.h"
#include "query/QueryResultMap.h"
#include "store/engine/RowCursor.h"

#include <QByteArray>
#include <QDate>
#include <QHash>

#include <optional>
#include <string>
#include <vector>

struct InvoiceColumn;

namespace engine {
class Recordset;
}

// Appends the rows of a record set that hands its values over as stored
// (CAdoConnection::OpenStoredRecordset) to a result map, as QueryRowReader
// would read them, without making a text per cell: a register's columns
// repeat (a batch's code, the days, the amounts, the people), so each
// column remembers the stored bytes it has met and the text kept for them,
// and a number or check code is copied straight into the map's characters.
// One appender reads the rows of one record set: it finds the columns at
// its first row.
class StoredRowAppender {
public:
    explicit StoredRowAppender(QueryResultMap& rows);

    // The set's current row, under `rowNumber` (see QueryResultMap::Append).
    bool Append(int32_t rowNumber, const engine::Recordset& recordset);

private:
    struct Kept {
        QueryResultMap::Kept text = 0;
        QDate day;
    };
    // What a column has kept for the stored values met so far.
    struct ColumnMemory {
        std::string last;
        bool lastKnown = false;
        Kept lastKept;
        std::optional<Kept> null;
        QHash<QByteArray, Kept> known; // by stored bytes
    };

    Kept KeepRepeated(const InvoiceColumn& column, const engine::RowCursor::StoredRow& row,
                      const engine::RowCursor::StoredRow::Value& value, ColumnMemory& memory);
    // The text kept for a value met for the first time.
    Kept KeepDecoded(const InvoiceColumn& column, const engine::Variant& value);

    QueryResultMap& m_rows;
    std::optional<QueryColumnPlaces> m_places;
    std::vector<ColumnMemory> m_memory; // one per column of the list's table
};
