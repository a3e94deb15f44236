#pragma once

#include "query/QueryResultMap.h"
#include "query/QueryRow.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <span>

// One column of the invoice list, as the query page, the sort, the CSV and
// workbook files and the command line all see it. The table below is the
// one place that says which columns there are and how each is shown; the
// page's layout gives only the header's look (width, alignment).
struct InvoiceColumn {
    // How a column's value is read, shown, sorted and written.
    enum class Kind {
        RowNumber, // the row's key in the result: a number, not stored
        Text,      // shown as stored; sorted code unit by code unit
        Amount,    // shown "165,106.00", sorted and written as a number
        Day        // shown as read, sorted and written as a date
    };

    const char16_t* header;      // the list's header, also the files'
    const char* storedColumn;    // the INVOICE column read, null for the row number
    const char* key;             // the command line's JSON key
    Kind kind;
    QueryResultMap::Column field; // where the result map keeps the text
    QString QueryRow::*text;      // the row's text (null for the row number)
    QDate QueryRow::*day;         // with Kind::Day: the text's date
    double workbookWidth;         // in characters
    // Turns the stored value into the text the list shows (the type code
    // into its name); null when the stored text is shown.
    QString (*fromStored)(const QString& stored);
};

class InvoiceColumns {
public:
    static std::span<const InvoiceColumn> All();
    static int Count() { return static_cast<int>(All().size()); }
    // The column at `index`, or null outside the table.
    static const InvoiceColumn* At(int index);

    static QStringList Headers();
    // The INVOICE columns a query reads, comma-separated. With
    // `originalsLater` the 原件 column only tells the kinds of invoice apart
    // (KeptOriginals::KindExpression), its files looked up afterwards.
    static QString SelectList(bool originalsLater = false);
    // Whether the column is computed by the list's query rather than
    // stored in INVOICE: a statement of its own (the look-up of one
    // invoice) may leave it out.
    static bool IsComputed(const InvoiceColumn& column);

    // What the list shows in a cell.
    static QString Shown(const InvoiceColumn& column, int32_t rowNumber, const QueryRow& row);
    static QString Shown(const QueryResultMap& rows, size_t index, int column);
    // The command line's cell: the texts as stored, the amount too.
    static QString CommandLineText(const InvoiceColumn& column, int32_t rowNumber, const QueryRow& row);
};
