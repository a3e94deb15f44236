#include "query/InvoiceListCsv.h"

#include "query/AmountText.h"
#include "query/InvoiceColumns.h"

#include <QStringList>

#include <optional>

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

bool StartsLikeFormula(const QString& text)
{
    if (text.isEmpty())
        return false;
    switch (text.front().unicode()) {
    case u'=': case u'+': case u'-': case u'@': case u'\t': case u'\r':
    case u'＝': case u'＋': case u'－': case u'＠':
        return true;
    default:
        return false;
    }
}

bool DigitsOnly(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString Quoted(const QString& field)
{
    if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"')) && !field.contains(QLatin1Char('\n'))
        && !field.contains(QLatin1Char('\r')))
        return field;
    return QLatin1Char('"') + QString(field).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString DayField(const QDate& day, const QString& shown)
{
    return day.isValid() ? day.toString(Qt::ISODate) : InvoiceListCsv::TextField(shown);
}

} // namespace

QString InvoiceListCsv::Head()
{
    return QChar(0xFEFF) + InvoiceColumns::Headers().join(QLatin1Char(',')) + kLineEnd;
}

QString InvoiceListCsv::Line(int32_t rowNumber, const QueryRow& row)
{
    QStringList fields;
    for (const InvoiceColumn& column : InvoiceColumns::All())
        fields << Field(column, rowNumber, row);
    return fields.join(QLatin1Char(',')) + kLineEnd;
}

QString InvoiceListCsv::Field(const InvoiceColumn& column, int32_t rowNumber, const QueryRow& row)
{
    switch (column.kind) {
    case InvoiceColumn::Kind::RowNumber:
        return QString::number(rowNumber);
    case InvoiceColumn::Kind::Amount:
        return AmountField(row.*column.text);
    case InvoiceColumn::Kind::Day:
        return DayField(row.*column.day, row.*column.text);
    case InvoiceColumn::Kind::Text:
        break;
    }
    return TextField(row.*column.text);
}

QString InvoiceListCsv::TextField(const QString& text)
{
    if (DigitsOnly(text))
        return Quoted(QStringLiteral("=\"%1\"").arg(text));
    if (StartsLikeFormula(text))
        return Quoted(QLatin1Char('\'') + text);
    return Quoted(text);
}

QString InvoiceListCsv::AmountField(const QString& stored)
{
    const std::optional<int64_t> fen = AmountText::ParseFen(stored);
    if (!fen)
        return TextField(stored);
    return AmountText::FromFen(*fen).remove(QLatin1Char(','));
}
