#pragma once

#include "registration/InvoiceRecord.h"
#include "text/Clock.h"

#include <QDate>
#include <QString>

// Reads the comma-separated payload that a keyboard-wedge scanner types from
// an invoice's QR code. Returns false, leaving `invoice` untouched, when the
// payload is not one: no comma, fewer than seven fields, a control character
// in a field, a version or type that is not two digits, a check code or
// check bit that is not Latin-1 letters and digits, or a value that breaks
// the invoice rules (code, number, amount, a real date from the earliest
// invoice date to the day after `today`). A fully digital e-invoice has no
// code and is recognised by its 20-digit number instead. The payload is
// read as NormalizeScanPayload gives it. On success `invoice` holds the
// scanned fields and nothing else.
bool ParseScanPayload(const QString& payload, InvoiceRecord& invoice, const QDate& today = Clock::Today());

// The payload as the scanner meant it when an input method in Chinese mode
// stood between the scanner and the program: full-width letters, digits and
// punctuation (U+FF01 to U+FF5E, among them the comma "，" and the full stop
// "．") become their ASCII forms, and the ideographic full stop "。" becomes
// ".", so "01，04，…，100。00" reads as "01,04,…,100.00".
QString NormalizeScanPayload(const QString& payload);

// A fully digital e-invoice carries no invoice code; its number has exactly
// 20 decimal digits.
bool IsDigitalInvoiceNumber(const QString& number);
