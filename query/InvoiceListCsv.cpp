/*
 * Builds the CSV text of the invoice list. Head gives the byte order mark and the header line, and
 * Line joins one field per table column. Field picks each field's form from the column's kind:
 * guarded text, a plain amount or an ISO date.
 */
#include "query/InvoiceListCsv.h"

#include "query/AmountText.h"
#include "query/InvoiceColumns.h"
#include "text/CsvField.h"

#include <QStringList>

#include <optional>

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

QString DayField(const QDate& day, const QString& shown)
{
    // A date that parsed is written yyyy-mm-dd; one that did not falls back to its shown text,
    // guarded like any other text.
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
    return CsvTextField(text);
}

QString InvoiceListCsv::AmountField(const QString& stored)
{
    // A parsed amount loses only its grouping commas, so "165,106.00" becomes "165106.00"; a text
    // that is no amount is kept as a guarded text field.
    const std::optional<int64_t> fen = AmountText::ParseFen(stored);
    if (!fen)
        return TextField(stored);
    return AmountText::FromFen(*fen).remove(QLatin1Char(','));
}
