#include "cli/ListFormatter.h"

#include "query/InvoiceListCsv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <vector>

namespace {

// The headers of the window's result list.
const char* const kHeaders[] = {"序号", "发票代码", "发票号码", "金额", "开票日期", "入库日期", "发票类型", "备注", "校验码"};
// Keys of the JSON objects, in the same order.
const char* const kKeys[] = {"row", "code", "number", "value", "date", "opDate", "type", "backup", "checkCode"};

QStringList Cells(int32_t rowNumber, const QueryRow& row)
{
    return {QString::number(rowNumber), row.Code,     row.Number, row.Value,    row.Date,
            row.OpDate,                 row.TypeName, row.Backup, row.CheckCode};
}

QStringList Headers()
{
    QStringList headers;
    for (const char* header : kHeaders)
        headers << QString::fromUtf8(header);
    return headers;
}

// The window's list export writes the same CSV: one writer for both.
QByteArray Csv(const QueryResultMap& rows)
{
    QString text = InvoiceListCsv::Head();
    for (const auto& [number, row] : rows)
        text += InvoiceListCsv::Line(number, row);
    return text.toUtf8();
}

QByteArray Json(const QueryResultMap& rows)
{
    QJsonArray array;
    for (const auto& [number, row] : rows) {
        const QStringList cells = Cells(number, row);
        QJsonObject object;
        object.insert(QLatin1String(kKeys[0]), number);
        for (qsizetype i = 1; i < cells.size(); ++i)
            object.insert(QLatin1String(kKeys[i]), cells.at(i));
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

// Columns a terminal shows a character in: two for the wide East Asian ranges.
int DisplayWidth(const QString& text)
{
    int width = 0;
    for (const char32_t c : text.toUcs4()) {
        const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                          (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                          (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                          (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
        width += wide ? 2 : 1;
    }
    return width;
}

// A table goes to a terminal: a control or format character stored before
// such remarks were refused (an escape, U+202E) is shown as its code
// instead of acting on the terminal or turning the line around.
QStringList Visible(QStringList cells)
{
    for (QString& cell : cells) {
        QString shown;
        bool changed = false;
        for (const char32_t c : cell.toUcs4()) {
            const QChar::Category category = QChar::category(c);
            if (category == QChar::Other_Control || category == QChar::Other_Format) {
                shown += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
                changed = true;
            } else {
                shown += QString::fromUcs4(&c, 1);
            }
        }
        if (changed)
            cell = shown;
    }
    return cells;
}

QByteArray Table(const QueryResultMap& rows)
{
    std::vector<QStringList> lines;
    lines.reserve(rows.size() + 1);
    lines.push_back(Headers());
    for (const auto& [number, row] : rows)
        lines.push_back(Visible(Cells(number, row)));
    std::vector<int> widths(lines.front().size(), 0);
    for (const QStringList& cells : lines) {
        for (qsizetype i = 0; i < cells.size(); ++i)
            widths[i] = std::max(widths[i], DisplayWidth(cells.at(i)));
    }
    QByteArray out;
    for (const QStringList& cells : lines) {
        QString text;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            text += cells.at(i);
            if (i + 1 < cells.size())
                text += QString(widths[i] - DisplayWidth(cells.at(i)) + 2, QLatin1Char(' '));
        }
        out += text.toUtf8() + '\n';
    }
    return out;
}

} // namespace

bool ListFormatter::ParseFormat(const QString& name, Format& format)
{
    if (name == QLatin1String("table"))
        format = Format::Table;
    else if (name == QLatin1String("csv"))
        format = Format::Csv;
    else if (name == QLatin1String("json"))
        format = Format::Json;
    else
        return false;
    return true;
}

QByteArray ListFormatter::Write(const QueryResultMap& rows, Format format)
{
    switch (format) {
    case Format::Csv:
        return Csv(rows);
    case Format::Json:
        return Json(rows);
    case Format::Table:
        break;
    }
    return Table(rows);
}
