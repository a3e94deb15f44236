#pragma once

#include "query/QueryRow.h"

#include <QString>

#include <cstdint>

struct InvoiceColumn;

// The invoice list as CSV, one writer for the window's list export and the
// command line, so a file opens the same in a spreadsheet program however it
// was made: UTF-8 with a byte order mark (Excel and WPS read the Chinese
// right), lines ending in CR LF, fields quoted as RFC 4180 asks.
//
// Two things a spreadsheet program would do to a plain CSV are prevented:
// - A text that starts like a formula (= + - @, their full-width forms, a
//   tab or a carriage return) gets an apostrophe in front, so a remark can
//   never run as one.
// - A text of digits alone (codes, numbers, check codes) is written as the
//   formula ="02020202". Excel, WPS and Google Sheets read a plain digit
//   field as a number, dropping leading zeros and rounding 20 digits to
//   2.5E+19; the formula's value is the text itself, exactly. A tab in front
//   would also keep the digits, but it stays in the cell, so the value no
//   longer matches the invoice number typed elsewhere (look-ups, filters).
//   The formula holds nothing but the digits, so it cannot run anything.
// Amounts are plain numbers ("165106.00") and dates yyyy-mm-dd, which every
// spreadsheet program reads as numbers and dates.
class InvoiceListCsv {
public:
    // The byte order mark and the header line.
    static QString Head();
    // One listed row, ending in CR LF.
    static QString Line(int32_t rowNumber, const QueryRow& row);
    // One list column's field of a row.
    static QString Field(const InvoiceColumn& column, int32_t rowNumber, const QueryRow& row);
    // One text field, guarded and quoted as above.
    static QString TextField(const QString& text);
    // An amount as a plain number; a text that is no amount as a text field.
    static QString AmountField(const QString& stored);
};
