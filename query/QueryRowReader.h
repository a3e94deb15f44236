#pragma once

#include "query/QueryColumnPlaces.h"
#include "query/QueryRow.h"

#include <QHash>
#include <QString>

#include <optional>

namespace engine {
class Recordset;
}

// Reads the rows of a query as the result list shows them, column by column
// of the list's table (InvoiceColumns). A register holds few distinct days:
// the reader formats each once, not once per row. One reader reads the rows
// of one record set: it finds the columns at its first row.
class QueryRowReader {
public:
    QueryRow Read(const engine::Recordset& recordset);

private:
    QString DayText(const engine::Recordset& recordset, int column, QDate& day);

    std::optional<QueryColumnPlaces> m_places;

    QHash<qint64, QString> m_dayTexts;
};
