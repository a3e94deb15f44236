#include "query/QueryCondition.h"

#include "query/InvoiceColumns.h"
#include "query/InvoiceTypeName.h"
#include "store/Statements.h"

#include <QDate>
#include <QVariantList>

#include <string_view>

namespace {

std::u16string_view CodeUnits(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

// A LIKE pattern that finds `part` anywhere, its own % and _ taken as
// they are ('!' escapes them).
QString ContainsPattern(const QString& part)
{
    QString escaped;
    escaped.reserve(part.size() + 2);
    escaped += QLatin1Char('%');
    for (const QChar c : part) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('!'))
            escaped += QLatin1Char('!');
        escaped += c;
    }
    escaped += QLatin1Char('%');
    return escaped;
}

bool AllDigits(const QString& text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

bool QueryCondition::IsReversed() const
{
    // Code unit by code unit: dates written yyyy-mm-dd order by time.
    return !from.isEmpty() && !to.isEmpty() && CodeUnits(from) > CodeUnits(to);
}

bool QueryCondition::IsWholeNumber() const
{
    const QString digits = number.trimmed();
    return (digits.size() == 8 || digits.size() == 20) && AllDigits(digits);
}

QString QueryCondition::Statement(NumberMatch match, Dated dated) const
{
    const QString column = dateKind == DateKind::RegistrationDate ? QStringLiteral("INV_OPDATE")
                                                                  : QStringLiteral("INV_DATE");
    // The columns the list shows, not all twelve: a long result is read
    // whole before it is listed, and the others would only take memory.
    QString statement = QStringLiteral("Select %1 From INVOICE where INV_STATUS = '1'").arg(InvoiceColumns::SelectList());
    QVariantList values;
    if (!from.isEmpty()) {
        statement += QStringLiteral(" and %1 >= #%s#").arg(column);
        values << from;
    }
    if (!to.isEmpty()) {
        // A stored date may carry a time of day (an imported one can): the
        // whole last day belongs to the range.
        const QDate last = QDate::fromString(to, Qt::ISODate);
        if (last.isValid()) {
            statement += QStringLiteral(" and %1 < #%s#").arg(column);
            values << last.addDays(1).toString(Qt::ISODate);
        } else {
            statement += QStringLiteral(" and %1 <= #%s#").arg(column);
            values << to;
        }
    }
    switch (type) {
    case Type::All:
        break;
    case Type::Code:
        statement += QStringLiteral(" and INV_SUBTYPE = '%s'");
        values << typeCode;
        break;
    case Type::HandTyped:
        statement += QStringLiteral(" and (INV_SUBTYPE is null or INV_SUBTYPE = '')");
        break;
    case Type::Other: {
        statement += QStringLiteral(" and INV_SUBTYPE <> '' and INV_SUBTYPE not in (");
        bool first = true;
        for (const auto& [code, name] : InvoiceTypeName::Known()) {
            statement += first ? QStringLiteral("'%s'") : QStringLiteral(", '%s'");
            values << code;
            first = false;
        }
        statement += QLatin1Char(')');
        break;
    }
    }
    const QString digits = number.trimmed();
    if (!digits.isEmpty()) {
        if (match == NumberMatch::Whole) {
            statement += QStringLiteral(" and INV_NUMBER = '%s'");
            values << digits;
        } else {
            statement += QStringLiteral(" and (INV_NUMBER like '%s' escape '!' or INV_CODE like '%s' escape '!')");
            values << ContainsPattern(digits) << ContainsPattern(digits);
        }
    }
    const QString part = remark.trimmed();
    if (!part.isEmpty()) {
        // Lower case on both sides: "zhang" finds "Zhang" on either database.
        statement += QStringLiteral(" and lower(INV_BACKUP) like lower('%s') escape '!'");
        values << ContainsPattern(part);
    }
    if (inInvoiceDayOrder)
        statement += dated == Dated::Yes
                         ? QStringLiteral(" and INV_DATE is not null Order By INV_DATE, INV_NUMBER, INV_CODE")
                         : QStringLiteral(" and INV_DATE is null Order By INV_NUMBER, INV_CODE");
    return Statements::Format(statement, values);
}
