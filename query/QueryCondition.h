#pragma once

#include "store/CAdoConnection.h"

#include <QString>

// What the clerk asks the query page for: a range of invoice dates or of
// registration dates, a kind of invoice, a part of a number or code, a part
// of the remark. Empty texts ask for nothing. Statement() turns it into one
// statement of the program's dialect with a ? marker for every value, and
// the values, which the engine binds as they are.
struct QueryCondition {
    enum class DateKind { InvoiceDate, RegistrationDate };
    enum class Type { All, Code, HandTyped, Other };
    // How the number text is matched: a whole invoice number is looked up by
    // the number's index, anything else as a part of number or code.
    enum class NumberMatch { Whole, Part };

    DateKind dateKind = DateKind::InvoiceDate;
    QString from; // yyyy-mm-dd, as the date field gives it
    QString to;
    Type type = Type::All;
    QString typeCode; // with Type::Code: the stored INV_SUBTYPE
    QString number;   // digits of an invoice number or code, whole or in part
    QString remark;   // part of the remark
    // Rows in the clerk's order (invoice day, then number and code, undated
    // last) from the database itself, for a reader that writes each row as
    // it comes; the window reads the whole result and orders it faster in
    // memory (QueryResultMap::OrderByInvoiceDay).
    bool inInvoiceDayOrder = false;
    // The 原件 column read without looking up each row's files: the reader
    // puts the marks in for the whole result afterwards (KeptFileMarks).
    bool originalsMarkedLater = false;
    // Voided invoices are left out unless asked for; they come with their
    // voiding (QueryRow::Voided and the rest).
    bool includeVoided = false;
    // Only fully digital invoices (type 31, 32) whose XML the register does
    // not keep.
    bool missingXml = false;
    // With inInvoiceDayOrder: the statement of the dated rows or of the
    // undated ones. Each walks an index in order rather than sorting the
    // whole result, which the encrypted file does in memory.
    enum class Dated { Yes, No };

    // True when `from` lies after `to` (both given): nothing is queried.
    bool IsReversed() const;

    // Whether `number` can be a whole invoice number: 8 digits (paper and
    // older electronic invoices) or 20 (fully digital ones), as the invoice
    // rules have it (InvoiceRules::IsValidNumber).
    bool IsWholeNumber() const;

    // Why `from` or `to` cannot be compared as a date; empty when both can.
    QString DateProblem() const;

    struct Bound {
        QString text;
        StatementValues values;
    };
    // The statement; a date that is no date (see DateProblem) is left out.
    Bound Statement(NumberMatch match, Dated dated = Dated::Yes) const;
};
