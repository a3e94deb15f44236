#pragma once

#include "store/CAdoConnection.h"

#include <QDate>
#include <QVariantList>

// The values of Statements::InsertInvoice from a test's plain list: top type,
// sub type, code, number, amount, invoice date, check code, check bit,
// registration date, auto-scan flag, remark. Dates are texts in any form a
// date is accepted in ("" or " " for none); the rest is taken as text.
StatementValues RegistrationValues(const QVariantList& fields);

// The same invoice as one statement text in the program's dialect, every
// value a literal ('text', #date#, Null for no date): for tests of what the
// engine still takes as text (batches, statements a file brings).
QString RegistrationText(const QVariantList& fields);

// Whether `message` is the duplicate message of an invoice this process's
// account and desk registered on `day`: "发票已存在,入库日期【yyyy-MM-dd
// HH:mm，user@desk】", at any minute of that day.
bool IsDuplicateRegisteredHere(const QString& message, const QDate& day);
