#pragma once

#include "query/QueryRow.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// The listed invoices, in the order shown, written for the accountant: an
// Excel workbook (Chinese headers, amounts as numbers with two decimals,
// dates as dates, a total row, the header row frozen) or a CSV file in UTF-8
// with a byte order mark, which Excel opens without garbled Chinese. The file
// is whole or absent: it is written beside its place and moved there only
// when complete, so an earlier file of that name survives a failure.
class InvoiceListExport {
public:
    enum class Format { Xlsx, Csv };
    // A listed row: its number in the result and its texts.
    using Row = std::pair<int32_t, QueryRow>;

    struct Result {
        bool ok = false;
        QString error; // a Chinese sentence for the clerk
    };

    // The rows to write, in the order shown: how many, and the i-th of
    // them, asked for as it is written, so a long list is never copied whole.
    struct Rows {
        size_t count = 0;
        std::function<Row(size_t)> at;
    };

    static Result Write(const QString& path, Format format, const Rows& rows);
    static Result Write(const QString& path, Format format, const std::vector<Row>& rows);

    // "发票清单_20261212.xlsx".
    static QString SuggestedFileName(const QDate& day, Format format);
    // The format a chosen file name asks for: .csv is CSV, anything else a workbook.
    static Format FormatOfPath(const QString& path);
    // The list's column headers, which both formats write first.
    static QStringList Headers();
    // The most rows a worksheet holds below its header and above the total.
    static constexpr int64_t kMaxWorkbookRows = 1048576 - 2;
};
