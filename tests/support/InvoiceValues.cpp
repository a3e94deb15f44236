/*
 * Turns a test's plain list of eleven invoice fields into what Statements::InsertInvoice needs,
 * either as bound values or as one statement text of literals, and recognises the duplicate
 * message for an invoice registered by this account and desk. Positions 5 and 8 are treated as
 * dates in both paths, and every other position as text.
 */
#include "tests/support/InvoiceValues.h"

#include "store/DeskIdentity.h"
#include "store/StatementValue.h"
#include "store/Statements.h"

#include <QRegularExpression>
#include <QStringList>

StatementValues RegistrationValues(const QVariantList& fields)
{
    StatementValues values;
    // A missing position reads as empty text through QVariantList::value, so a shorter list still
    // yields eleven values.
    for (int i = 0; i < 11; ++i) {
        const QString text = fields.value(i).toString();
        // A date text that StatementValue::Date cannot read becomes an empty engine::Variant
        // instead of stopping the list.
        if (i == 5 || i == 8)
            values.append(StatementValue::Date(text).value_or(engine::Variant()));
        else
            values.append(StatementValue::Text(text));
    }
    return values;
}

QString RegistrationText(const QVariantList& fields)
{
    // Dates as they are written, so that one that is none is the engine's to refuse.
    QStringList literals;
    for (int i = 0; i < 11; ++i) {
        QString text = fields.value(i).toString();
        // Each delimiter inside a value is doubled, so O'Neil becomes 'O''Neil'.
        if (i == 5 || i == 8)
            literals << QLatin1Char('#') + text.replace(QLatin1Char('#'), QStringLiteral("##")) + QLatin1Char('#');
        else
            literals << QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    }
    QString text = Statements::InsertInvoice;
    // Each literal takes the first ? still left, so the literals fill the markers in list order.
    for (const QString& literal : literals)
        text.replace(text.indexOf(QLatin1Char('?')), 1, literal);
    return text;
}

bool IsDuplicateRegisteredHere(const QString& message, const QDate& day)
{
    // The date is fixed to `day`, while the time matches any two-digit hour and minute. The desk
    // identity is escaped so that its characters match only themselves, and ^ with $ require the
    // whole message to match.
    const QRegularExpression form(QStringLiteral("^发票已存在,入库日期【%1 \\d{2}:\\d{2}，%2】$")
                                      .arg(day.toString(Qt::ISODate),
                                           QRegularExpression::escape(DeskIdentity::Local().Who())));
    return form.match(message).hasMatch();
}
