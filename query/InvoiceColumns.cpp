/*
 * One table describes every list column: its header, its column in INVOICE, its kind, its slot in
 * the result map and its QueryRow member. The functions read that table to build the header list
 * and the SELECT list, and to give each cell's text from a QueryRow or a QueryResultMap. Amounts
 * are shown reformatted; text and day columns are shown as held.
 */
#include "query/InvoiceColumns.h"

#include "query/AmountText.h"
#include "query/InvoiceTypeName.h"
#include "query/KeptOriginals.h"

namespace {

using Kind = InvoiceColumn::Kind;
using Field = QueryResultMap::Column;

// A new column: a row here, a QueryRow member and a result map slot for its
// text, and a header item in the layout.
const InvoiceColumn kColumns[] = {
    {u"序号", nullptr, "row", Kind::RowNumber, Field::ColumnCount, nullptr, nullptr, 8, nullptr},
    {u"发票代码", "INV_CODE", "code", Kind::Text, Field::Code, &QueryRow::Code, nullptr, 14, nullptr},
    {u"发票号码", "INV_NUMBER", "number", Kind::Text, Field::Number, &QueryRow::Number, nullptr, 24, nullptr},
    {u"金额", "INV_VALUE", "value", Kind::Amount, Field::Value, &QueryRow::Value, nullptr, 14, nullptr},
    {u"开票日期", "INV_DATE", "date", Kind::Day, Field::Date, &QueryRow::Date, &QueryRow::InvoiceDay, 12, nullptr},
    {u"入库日期", "INV_OPDATE", "opDate", Kind::Day, Field::OpDate, &QueryRow::OpDate, &QueryRow::RegisteredDay, 12,
     nullptr},
    {u"发票类型", "INV_SUBTYPE", "type", Kind::Text, Field::TypeName, &QueryRow::TypeName, nullptr, 28,
     &InvoiceTypeName::ForSubType},
    {u"备注", "INV_BACKUP", "backup", Kind::Text, Field::Backup, &QueryRow::Backup, nullptr, 24, nullptr},
    {u"校验码", "INV_CHECKCODE", "checkCode", Kind::Text, Field::CheckCode, &QueryRow::CheckCode, nullptr, 10,
     nullptr},
    {u"登记人", "INV_OPUSER", "operator", Kind::Text, Field::Operator, &QueryRow::Operator, nullptr, 12, nullptr},
    {u"登记台", "INV_OPDESK", "desk", Kind::Text, Field::Desk, &QueryRow::Desk, nullptr, 14, nullptr},
    {u"登记时间", "INV_OPTIME", "opTime", Kind::Text, Field::OpTime, &QueryRow::OpTime, nullptr, 20, nullptr},
    {u"原件", KeptOriginals::kColumn, "originals", Kind::Text, Field::Originals, &QueryRow::Originals, nullptr, 12,
     &KeptOriginals::Shown},
};

} // namespace

// The order of the table is the column index used by At and Shown.
std::span<const InvoiceColumn> InvoiceColumns::All()
{
    return kColumns;
}

// A negative or too-large index gives nullptr rather than reading past the table.
const InvoiceColumn* InvoiceColumns::At(int index)
{
    return index >= 0 && index < Count() ? &kColumns[index] : nullptr;
}

QStringList InvoiceColumns::Headers()
{
    QStringList headers;
    for (const InvoiceColumn& column : All())
        headers << QString::fromUtf16(column.header);
    return headers;
}

// The row-number column has no stored column and is left out. The computed originals column is
// replaced by a KeptOriginals expression, KindExpression when originalsLater is set. The list
// starts "INV_CODE, INV_NUMBER, INV_VALUE".
QString InvoiceColumns::SelectList(bool originalsLater)
{
    QStringList stored;
    for (const InvoiceColumn& column : All()) {
        if (column.storedColumn == nullptr)
            continue;
        // The one column that INVOICE does not hold is computed with the row.
        if (!IsComputed(column))
            stored << QLatin1String(column.storedColumn);
        else
            stored << (originalsLater ? KeptOriginals::KindExpression() : KeptOriginals::SelectExpression());
    }
    return stored.join(QStringLiteral(", "));
}

// True only for the entry whose storedColumn is KeptOriginals::kColumn, the originals column.
bool InvoiceColumns::IsComputed(const InvoiceColumn& column)
{
    return column.storedColumn == KeptOriginals::kColumn;
}

// The row number comes from the caller. Amounts go through AmountText::Shown, so "1234.5" shows as
// "1,234.50"; text and day columns return the member unchanged.
QString InvoiceColumns::Shown(const InvoiceColumn& column, int32_t rowNumber, const QueryRow& row)
{
    switch (column.kind) {
    case Kind::RowNumber:
        return QString::number(rowNumber);
    case Kind::Amount:
        return AmountText::Shown(row.*column.text);
    case Kind::Text:
    case Kind::Day:
        break;
    }
    return row.*column.text;
}

// Reads the same cells from the result map by field; a column index outside the table gives an
// empty text.
QString InvoiceColumns::Shown(const QueryResultMap& rows, size_t index, int column)
{
    const InvoiceColumn* at = At(column);
    if (at == nullptr)
        return QString();
    switch (at->kind) {
    case Kind::RowNumber:
        return QString::number(rows.RowNumber(index));
    case Kind::Amount:
        return AmountText::Shown(rows.Text(index, at->field));
    case Kind::Text:
    case Kind::Day:
        break;
    }
    return rows.Text(index, at->field);
}

// Amounts are given as stored, without the grouping that Shown adds.
QString InvoiceColumns::CommandLineText(const InvoiceColumn& column, int32_t rowNumber, const QueryRow& row)
{
    return column.kind == Kind::RowNumber ? QString::number(rowNumber) : row.*column.text;
}
