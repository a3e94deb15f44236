#pragma once

#include <QDate>
#include <QString>

// The value rules every invoice meets before it is stored, whether a
// scanner typed it, a clerk keyed it in or a file held it.
namespace InvoiceRules {

// Empty (a fully digital e-invoice) or 10 or 12 decimal digits.
bool IsValidCode(const QString& code);
// 8 decimal digits, or 20 for a fully digital e-invoice.
bool IsValidNumber(const QString& number);
// A decimal number with at most two decimals, a leading minus allowed for
// red-letter invoices; no exponent, no blanks, at most 15 digits before the
// point, so that every amount is exact in fen.
bool IsValidAmount(const QString& amount);
// The first day an invoice of these kinds can carry.
QDate EarliestInvoiceDate();
// From EarliestInvoiceDate() to the day after `today` (a desk whose clock
// is a little behind the issuer's still takes a fresh invoice).
bool IsValidInvoiceDate(const QDate& date, const QDate& today);

} // namespace InvoiceRules
