#include "query/QueryCondition.h"

#include "query/InvoiceColumns.h"
#include "query/InvoiceTypeName.h"
#include "query/KeptOriginals.h"
#include "registration/InvoiceRules.h"
#include "store/StatementValue.h"

#include <QDate>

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

} // namespace

bool QueryCondition::IsReversed() const
{
    // Code unit by code unit: dates written yyyy-mm-dd order by time.
    return !from.isEmpty() && !to.isEmpty() && CodeUnits(from) > CodeUnits(to);
}

bool QueryCondition::IsWholeNumber() const
{
    return InvoiceRules::IsValidNumber(number.trimmed());
}

QString QueryCondition::DateProblem() const
{
    for (const QString* date : {&from, &to}) {
        if (!date->isEmpty() && !StatementValue::Date(*date))
            return StatementValue::NotADate(*date);
    }
    return QString();
}

QueryCondition::Bound QueryCondition::Statement(NumberMatch match, Dated dated) const
{
    const QString column = dateKind == DateKind::RegistrationDate ? QStringLiteral("INV_OPDATE")
                                                                  : QStringLiteral("INV_DATE");
    // The columns the list shows, not all twelve: a long result is read
    // whole before it is listed, and the others would only take memory.
    // The voiding is read only where voided rows are listed: the readers
    // take a row without those columns as not voided.
    QString statement = QStringLiteral("Select %1").arg(InvoiceColumns::SelectList(originalsMarkedLater));
    statement += includeVoided ? QStringLiteral(", INV_VOIDED, INV_VOIDTIME, INV_VOIDBY, INV_VOIDREASON From INVOICE "
                                                "where INV_STATUS = '1'")
                               : QStringLiteral(" From INVOICE where INV_STATUS = '1' and INV_VOIDED = 0");
    StatementValues values;
    if (const auto first = StatementValue::Date(from)) {
        statement += QStringLiteral(" and %1 >= ?").arg(column);
        values << *first;
    }
    if (const auto last = StatementValue::Date(to)) {
        // A stored date may carry a time of day (an imported one can): the
        // whole last day belongs to the range, unless a time of day was asked.
        const QDateTime until = last->ToDateTime();
        if (until.time() == QTime(0, 0)) {
            statement += QStringLiteral(" and %1 < ?").arg(column);
            values << StatementValue::Day(until.date().addDays(1));
        } else {
            statement += QStringLiteral(" and %1 <= ?").arg(column);
            values << *last;
        }
    }
    switch (type) {
    case Type::All:
        break;
    case Type::Code:
        statement += QStringLiteral(" and INV_SUBTYPE = ?");
        values << StatementValue::Text(typeCode);
        break;
    case Type::HandTyped:
        statement += QStringLiteral(" and (INV_SUBTYPE is null or INV_SUBTYPE = '')");
        break;
    case Type::Other: {
        statement += QStringLiteral(" and INV_SUBTYPE <> '' and INV_SUBTYPE not in (");
        bool first = true;
        for (const auto& [code, name] : InvoiceTypeName::Known()) {
            statement += first ? QStringLiteral("?") : QStringLiteral(", ?");
            values << StatementValue::Text(code);
            first = false;
        }
        statement += QLatin1Char(')');
        break;
    }
    }
    const QString digits = number.trimmed();
    if (!digits.isEmpty()) {
        if (match == NumberMatch::Whole) {
            statement += QStringLiteral(" and INV_NUMBER = ?");
            values << StatementValue::Text(digits);
        } else {
            statement += QStringLiteral(" and (INV_NUMBER like ? escape '!' or INV_CODE like ? escape '!')");
            const engine::Variant pattern = StatementValue::Text(ContainsPattern(digits));
            values << pattern << pattern;
        }
    }
    if (missingXml)
        statement += KeptOriginals::MissingXmlCondition();
    const QString part = remark.trimmed();
    if (!part.isEmpty()) {
        // Lower case on both sides: "zhang" finds "Zhang" on either database.
        statement += QStringLiteral(" and lower(INV_BACKUP) like lower(?) escape '!'");
        values << StatementValue::Text(ContainsPattern(part));
    }
    if (inInvoiceDayOrder)
        statement += dated == Dated::Yes
                         ? QStringLiteral(" and INV_DATE is not null Order By INV_DATE, INV_NUMBER, INV_CODE")
                         : QStringLiteral(" and INV_DATE is null Order By INV_NUMBER, INV_CODE");
    return {statement, values};
}
