#include "registration/InvoiceRules.h"

#include <QRegularExpression>

namespace InvoiceRules {

namespace {

bool IsDigits(const QString& text, qsizetype length)
{
    if (text.size() != length)
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace

bool IsValidCode(const QString& code)
{
    return code.isEmpty() || IsDigits(code, 10) || IsDigits(code, 12);
}

bool IsValidNumber(const QString& number)
{
    return IsDigits(number, 8) || IsDigits(number, 20);
}

bool IsValidAmount(const QString& amount)
{
    static const QRegularExpression pattern(QStringLiteral("^-?[0-9]{1,15}(\\.[0-9]{1,2})?$"));
    return pattern.match(amount).hasMatch();
}

QDate EarliestInvoiceDate()
{
    return QDate(1994, 1, 1);
}

bool IsValidInvoiceDate(const QDate& date, const QDate& today)
{
    return date.isValid() && date >= EarliestInvoiceDate() && date <= today.addDays(1);
}

} // namespace InvoiceRules
