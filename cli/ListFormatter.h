#pragma once

#include "query/QueryResultMap.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// Writes a query result in the list's columns (row number first) as an
// aligned table, as CSV (the window's list export's, see InvoiceListCsv) or
// as a JSON array of objects.
class ListFormatter {
public:
    enum class Format { Table, Csv, Json };

    // False for a name that is not "table", "csv" or "json".
    static bool ParseFormat(const QString& name, Format& format);
    static QByteArray Write(const QueryResultMap& rows, Format format);
};
