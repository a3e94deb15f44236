#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QString>

// The value rules every invoice meets before it is stored, whether a
// scanner typed it, a clerk keyed it in or a file held it.
namespace InvoiceRules {

// Exactly `length` ASCII decimal digits (full-width digits are not).
bool IsDigits(const QString& text, qsizetype length);

// Empty (a fully digital e-invoice) or 10 or 12 decimal digits.
bool IsValidCode(const QString& code);
// 8 decimal digits, or 20 for a fully digital e-invoice.
bool IsValidNumber(const QString& number);
// A decimal number with at most two decimals, a leading minus allowed for
// red-letter invoices; no exponent, no blanks, at most 15 digits before the
// point, so that every amount is exact in fen.
bool IsValidAmount(const QString& amount);
// The same rule over a stored field's bytes (a backup line's).
bool IsValidAmount(QByteArrayView amount);
// Letters and digits of Latin-1 only (what a backup file can carry), as
// the check code and the check bit of a QR payload are; empty is.
bool IsLatin1Alphanumeric(const QString& text);
// The first day an invoice of these kinds can carry.
QDate EarliestInvoiceDate();
// From EarliestInvoiceDate() to the day after `today` (a desk whose clock
// is a little behind the issuer's still takes a fresh invoice).
bool IsValidInvoiceDate(const QDate& date, const QDate& today);

// Why a text cannot be stored in the check code or check bit column of a
// register that is backed up: a backup line carries one byte per character
// and has no escapes, so a control character, a comma, a character above
// U+00FF or more than kMaxStoredFieldLength characters would make every
// later export leave the invoice out. Empty when the text can be stored.
QString StoredFieldProblem(const QString& text);
constexpr qsizetype kMaxStoredFieldLength = 64;

// The longest remark, in characters (what a backup line carries).
constexpr qsizetype kMaxRemarkLength = 500;
// Why a clerk's remark cannot be stored: longer than kMaxRemarkLength, or
// holding control or format characters (C0, C1, bidirectional overrides
// such as U+202E, zero-width characters), which would reach terminals and
// exported lists as escapes or turn text around. Empty when it can.
QString RemarkProblem(const QString& remark);

} // namespace InvoiceRules
