#pragma once

#include "query/QueryRow.h"

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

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

    // Places of the list's stored columns in the record set, in table order
    // (-1 for the row number, which is not stored).
    std::optional<std::vector<int>> m_ordinals;
    // INV_VOIDED, INV_VOIDTIME, INV_VOIDBY, INV_VOIDREASON; -1 when the
    // query did not read them.
    int m_voidOrdinals[4] = {-1, -1, -1, -1};

    QHash<qint64, QString> m_dayTexts;
};
