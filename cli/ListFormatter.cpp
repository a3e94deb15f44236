/*
 * Turns invoice rows into a table, CSV or JSON text and hands it on through PieceOutput. Add
 * writes the opening on its first call, then each row: JSON objects joined by commas, CSV lines
 * from InvoiceListCsv with the voiding's fields appended, or table rows gathered into blocks that
 * WriteTableBlock pads to shared column widths. Finish writes what is still held plus the closing,
 * or the opening alone when no row came. The fields m_first, m_rowWritten, m_block and m_widths
 * carry this state between calls, so Finish must come last.
 */
#include "cli/ListFormatter.h"

#include "cli/PieceOutput.h"
#include "query/InvoiceColumns.h"
#include "text/VisibleText.h"
#include "query/InvoiceListCsv.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace {

// There is one text per column of InvoiceColumns::All, in that order; JsonObject relies on this to
// pair each cell with its column by index.
QStringList Cells(int32_t rowNumber, const QueryRow& row)
{
    QStringList cells;
    for (const InvoiceColumn& column : InvoiceColumns::All())
        cells << InvoiceColumns::CommandLineText(column, rowNumber, row);
    return cells;
}

// The voiding's columns: header, JSON key.
constexpr std::pair<const char16_t*, const char*> kVoidColumns[] = {
    {u"作废", "voided"}, {u"作废时间", "voidedAt"}, {u"作废人", "voidedBy"}, {u"作废原因", "voidReason"}};

QStringList VoidCells(const QueryRow& row)
{
    // An invoice that is not voided gets an empty cell rather than a "no" text.
    return {row.Voided ? QStringLiteral("是") : QString(), row.VoidedAt, row.VoidedBy, row.VoidReason};
}

QStringList VoidHeaders()
{
    QStringList headers;
    for (const auto& [header, key] : kVoidColumns)
        headers << QString::fromUtf16(header);
    return headers;
}

// One object of the array, as an indented QJsonDocument writes it inside
// the array: four spaces deeper, no line end after its closing brace.
QByteArray JsonObject(int32_t rowNumber, const QStringList& cells, const QStringList& voidCells)
{
    QJsonObject object;
    // voidCells is empty when the voiding is not shown, so no void key is added then.
    for (qsizetype i = 0; i < voidCells.size(); ++i)
        object.insert(QLatin1String(kVoidColumns[i].second), voidCells.at(i));
    const auto columns = InvoiceColumns::All();
    for (size_t i = 0; i < columns.size(); ++i) {
        const QLatin1String key(columns[i].key);
        // The row number goes in as a JSON number; every other column goes in as a string.
        if (columns[i].kind == InvoiceColumn::Kind::RowNumber)
            object.insert(key, rowNumber);
        else
            object.insert(key, cells.at(qsizetype(i)));
    }
    // QJsonObject keeps its keys sorted, so the keys in the written object do not follow the
    // column order.
    QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    text.chop(1); // its line end
    // Every line, the first included, gets four spaces: "{\n    \"a\": 1\n}" becomes "    {\n
    // \"a\": 1\n    }".
    QByteArray indented = "    ";
    indented.reserve(text.size() + 64);
    for (const char c : std::as_const(text)) {
        indented += c;
        if (c == '\n')
            indented += "    ";
    }
    return indented;
}

// Columns a terminal shows a character in: two for the wide East Asian ranges.
int DisplayWidth(const QString& text)
{
    int width = 0;
    for (const char32_t c : text.toUcs4()) {
        // Anything outside these ranges counts as one column, combining marks included; for
        // example, "发票A" is 2+2+1 = 5.
        const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                          (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                          (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                          (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
        width += wide ? 2 : 1;
    }
    return width;
}

// A table goes to a terminal: a control or format character stored before
// such remarks were refused is shown as its code.
QStringList Visible(QStringList cells)
{
    for (QString& cell : cells)
        cell = VisibleText(cell);
    return cells;
}

} // namespace

ListFormatter::ListFormatter(Format format, Output output)
    : m_format(format), m_out(std::move(output))
{
}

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
    QByteArray text;
    ListFormatter formatter(format, [&text](const QByteArray& piece) {
        text += piece;
        return true;
    });
    for (const auto& [number, row] : rows)
        formatter.Add(number, row);
    formatter.Finish();
    return text;
}

bool ListFormatter::Add(int32_t rowNumber, const QueryRow& row)
{
    // The opening is written lazily here, so a ShowVoiding call made before the first Add decides
    // the headers.
    if (m_first) {
        m_first = false;
        if (m_format == Format::Json)
            m_out.Append("[\n");
        else if (m_format == Format::Csv)
            m_out.Append(CsvHead().toUtf8());
        else
            AddCells(Headers());
    }
    const QStringList cells = Cells(rowNumber, row);
    const QStringList voidCells = m_voiding ? VoidCells(row) : QStringList();
    if (m_format == Format::Json) {
        // The separator goes before every object but the first, so no trailing comma is left and
        // Finish can close the array with "\n]".
        if (m_rowWritten)
            m_out.Append(",\n");
        m_rowWritten = true;
        m_out.Append(JsonObject(rowNumber, cells, voidCells));
    } else if (m_format == Format::Csv) {
        // The window's list export writes the same lines: one writer for both.
        QString line = InvoiceListCsv::Line(rowNumber, row);
        if (m_voiding) {
            // The line ends in "\r\n". Those two characters are cut, the void fields are appended
            // through TextField, and the line end is restored.
            line.chop(2); // its line end
            for (const QString& cell : voidCells)
                line += QLatin1Char(',') + InvoiceListCsv::TextField(cell);
            line += QStringLiteral("\r\n");
        }
        m_out.Append(line.toUtf8());
    } else {
        // The table shows the visible forms of the cells; JSON and CSV get the stored text.
        AddCells(Visible(cells + voidCells));
    }
    // Text goes out here only once a full piece has gathered; smaller amounts wait for later rows
    // or for Finish.
    return m_out.Emit(false);
}

QStringList ListFormatter::Headers() const
{
    return m_voiding ? InvoiceColumns::Headers() + VoidHeaders() : InvoiceColumns::Headers();
}

QString ListFormatter::CsvHead() const
{
    QString head = InvoiceListCsv::Head();
    if (m_voiding) {
        head.chop(2);
        head += QLatin1Char(',') + VoidHeaders().join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return head;
}

void ListFormatter::AddCells(const QStringList& cells)
{
    m_block.push_back(cells);
    // The header counts as one of the first block's rows, so the first block holds the header plus
    // 4095 rows.
    if (m_block.size() == kTableBlockRows)
        WriteTableBlock();
}

void ListFormatter::WriteTableBlock()
{
    for (const QStringList& cells : m_block) {
        // Widths only grow. Earlier blocks are already written, so a wider cell in a later block
        // widens that block and every block after it, never the lines already out.
        m_widths.resize(std::max<size_t>(m_widths.size(), static_cast<size_t>(cells.size())), 0);
        for (qsizetype i = 0; i < cells.size(); ++i)
            m_widths[i] = std::max(m_widths[i], DisplayWidth(cells.at(i)));
    }
    for (const QStringList& cells : m_block) {
        QString text;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            text += cells.at(i);
            if (i + 1 < cells.size())
                text += QString(m_widths[i] - DisplayWidth(cells.at(i)) + 2, QLatin1Char(' '));
        }
        m_out.Append(text.toUtf8() + '\n');
    }
    m_block.clear();
}

bool ListFormatter::Finish()
{
    if (m_first) {
        // No row: still a well-formed text.
        m_first = false;
        if (m_format == Format::Json) {
            // It returns early so the closing "\n]\n" below is not added a second time.
            m_out.Append("[\n]\n");
            return m_out.Emit(true);
        }
        if (m_format == Format::Csv)
            m_out.Append(CsvHead().toUtf8());
        else
            AddCells(Headers());
    }
    if (m_format == Format::Json)
        m_out.Append("\n]\n");
    if (m_format == Format::Table)
        WriteTableBlock();
    return m_out.Emit(true);
}
