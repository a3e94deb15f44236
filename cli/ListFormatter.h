#pragma once

#include "cli/PieceOutput.h"
#include "query/QueryResultMap.h"
#include "query/QueryRow.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

// Writes a query result in the list's columns (row number first) as an
// aligned table, as CSV (the window's list export's, see InvoiceListCsv) or
// as a JSON array of objects, a row at a time: the text goes out in pieces
// of some tens of kilobytes as the rows come, so a million rows never stand
// in memory.
//
// A table's columns are as wide as the widest cell of the rows written so
// far: the rows are aligned in blocks, each block at least as wide as the
// one before. A result of up to a block is aligned exactly as a whole.
class ListFormatter {
public:
    enum class Format { Table, Csv, Json };
    // Takes each piece of the text; false when it could not be written,
    // which makes every later Add and Finish false as well.
    using Output = PieceOutput::Sink;

    // Rows aligned together in a table.
    static constexpr size_t kTableBlockRows = 4096;

    ListFormatter(Format format, Output output);

    // False for a name that is not "table", "csv" or "json".
    static bool ParseFormat(const QString& name, Format& format);
    // The whole text of `rows` at once.
    static QByteArray Write(const QueryResultMap& rows, Format format);

    // Adds the voiding's columns after the list's (作废, 作废时间, 作废人,
    // 作废原因), for a list that shows voided invoices too. Before the first Add.
    void ShowVoiding(bool show) { m_voiding = show; }

    bool Add(int32_t rowNumber, const QueryRow& row);
    // Writes what is still held and the end of the text (the header alone
    // for no rows at all). False when any piece could not be written.
    bool Finish();

private:
    QStringList Headers() const;
    QString CsvHead() const;
    void AddCells(const QStringList& cells);
    void WriteTableBlock();

    Format m_format;
    PieceOutput m_out;
    bool m_first = true;
    bool m_rowWritten = false;
    bool m_voiding = false;
    // A table's rows not yet written, and the widths so far.
    std::vector<QStringList> m_block;
    std::vector<int> m_widths;
};
