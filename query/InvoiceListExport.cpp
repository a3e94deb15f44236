/*
 * Writes the invoice list to a file in either format and, on failure, reports a Chinese reason.
 * Both writers pull rows one at a time through Rows::at, add every row that is not voided to an
 * AmountTotal, and end with a total row. The CSV goes through QSaveFile, which replaces the target
 * only on commit. The workbook is written by libxlsxwriter into a PartialFile beside the target
 * and renamed over it once closed; on any earlier return the PartialFile's destructor unlinks that
 * file.
 */
#include "query/InvoiceListExport.h"

#include "query/AmountText.h"
#include "query/InvoiceColumns.h"
#include "query/InvoiceListCsv.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QRandomGenerator>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

InvoiceListExport::Result Failed(const QString& why)
{
    return {false, why};
}

InvoiceListExport::Result WriteCsv(const QString& path, const InvoiceListExport::Rows& rows)
{
    // QSaveFile leaves the target untouched until commit, and a write that failed makes commit
    // fail, so a short file never takes the target's place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Failed(QStringLiteral("无法写入文件：%1").arg(file.errorString()));
    QString text = InvoiceListCsv::Head();
    AmountTotal total;
    for (size_t i = 0; i < rows.count; ++i) {
        const auto [rowNumber, row] = rows.at(i);
        // A voided invoice (listed when asked for) is in no total.
        if (!row.Voided)
            total.Add(row.Value);
        text += InvoiceListCsv::Line(rowNumber, row);
        // Written in pieces, so a long list never doubles in memory.
        if (text.size() > 1 << 20) {
            file.write(text.toUtf8());
            text.clear();
        }
    }
    // The total's four cells, then one empty cell for each further column.
    text += QStringLiteral("合计,%1 张,,%2%3\r\n")
                .arg(total.Rows())
                .arg(total.Overflowed() ? QString() : AmountText::FromFen(total.Fen()).remove(QLatin1Char(',')))
                .arg(QString(std::max(0, InvoiceColumns::Count() - 4), QLatin1Char(',')));
    // Whatever is left, the total line included, is written last. With 10 columns the total line
    // ends in six further empty cells (10 - 4), and an overflowed total leaves its amount cell
    // empty.
    file.write(text.toUtf8());
    if (!file.commit())
        return Failed(QStringLiteral("无法写入文件：%1").arg(file.errorString()));
    return {true, {}};
}

// The workbook's file while it is written: a name of our own beside the
// target, taken before the library writes there, removed unless kept. It is
// made as QSaveFile makes the CSV: a new list gets the mode the user's umask
// gives new files (0644 with umask 022), a list written over an earlier one
// keeps that one's mode. (QTemporaryFile would make it 0600.)
class PartialFile {
public:
    PartialFile(const QFileInfo& target, QString& error)
    {
        for (int attempt = 0; attempt < 100 && m_name.isEmpty(); ++attempt) {
            const QByteArray candidate = QFile::encodeName(target.absoluteDir().filePath(
                QStringLiteral(".%1.%2").arg(target.fileName()).arg(QRandomGenerator::global()->generate(), 8, 16,
                                                                   QLatin1Char('0'))));
            const int fd = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0) {
                if (errno == EEXIST)
                    continue;
                error = QString::fromLocal8Bit(std::strerror(errno));
                return;
            }
            // When the target exists as a regular file, its permission bits (setuid, setgid and
            // sticky included) are copied, so the renamed result keeps them.
            struct stat earlier {};
            if (::stat(QFile::encodeName(target.absoluteFilePath()).constData(), &earlier) == 0
                && S_ISREG(earlier.st_mode))
                ::fchmod(fd, earlier.st_mode & 07777);
            ::close(fd);
            m_name = candidate;
        }
        // Reached with no name and no error only when all 100 names were taken.
        if (m_name.isEmpty() && error.isEmpty())
            error = QStringLiteral("没有可用的临时文件名");
    }
    ~PartialFile()
    {
        // Unless Keep was called after the rename, the partial file is removed, so a failed export
        // leaves nothing beside the target.
        if (!m_kept && !m_name.isEmpty())
            ::unlink(m_name.constData());
    }
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    bool IsOpen() const { return !m_name.isEmpty(); }
    QByteArray Name() const { return m_name; }
    void Keep() { m_kept = true; }

private:
    QByteArray m_name;
    bool m_kept = false;
};

lxw_datetime ExcelDay(const QDate& day)
{
    lxw_datetime value{};
    value.year = day.year();
    value.month = day.month();
    value.day = day.day();
    return value;
}

QByteArray Utf8(const QString& text)
{
    return text.toUtf8();
}

InvoiceListExport::Result WriteXlsx(const QString& path, const InvoiceListExport::Rows& rows)
{
    // Checked before anything is created: one row for the header and one for the total leave
    // 1,048,574 invoice rows.
    if (static_cast<int64_t>(rows.count) > InvoiceListExport::kMaxWorkbookRows)
        return Failed(QStringLiteral("列表共 %1 张，超出 Excel 工作表的行数上限，请缩小查询范围或导出为 CSV。")
                          .arg(rows.count));
    const QFileInfo target(path);
    QString reason;
    PartialFile partial(target, reason);
    if (!partial.IsOpen())
        return Failed(QStringLiteral("无法写入文件：%1").arg(reason));
    const QByteArray partialName = partial.Name();
    // The library's temporary files go in the target's directory rather than the system one.
    const QByteArray tmpDir = QFile::encodeName(target.absolutePath());

    lxw_workbook_options options{};
    // Rows go to disk as they are written: a long list needs little memory.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tmpDir.constData());
    options.use_zip64 = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(partialName.constData(), &options);
    if (workbook == nullptr)
        return Failed(QStringLiteral("无法创建 Excel 文件。"));
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, Utf8(QStringLiteral("发票清单")).constData());

    lxw_format* header = workbook_add_format(workbook);
    format_set_bold(header);
    format_set_bg_color(header, 0xF1F4F9);
    format_set_border(header, LXW_BORDER_THIN);
    lxw_format* money = workbook_add_format(workbook);
    format_set_num_format(money, "#,##0.00");
    lxw_format* day = workbook_add_format(workbook);
    format_set_num_format(day, "yyyy-mm-dd");
    format_set_align(day, LXW_ALIGN_LEFT);
    lxw_format* totalText = workbook_add_format(workbook);
    format_set_bold(totalText);
    format_set_top(totalText, LXW_BORDER_THIN);
    lxw_format* totalMoney = workbook_add_format(workbook);
    format_set_bold(totalMoney);
    format_set_top(totalMoney, LXW_BORDER_THIN);
    format_set_num_format(totalMoney, "#,##0.00");

    // Widths in characters: a 20-digit number, a long type name, the remark.
    const auto columns = InvoiceColumns::All();
    for (lxw_col_t column = 0; column < columns.size(); ++column)
        worksheet_set_column(sheet, column, column, columns[column].workbookWidth, nullptr);
    // Freezes the header row so it stays in view while the list scrolls.
    worksheet_freeze_panes(sheet, 1, 0);

    const QStringList headers = InvoiceListExport::Headers();
    for (lxw_col_t column = 0; column < headers.size(); ++column)
        worksheet_write_string(sheet, 0, column, Utf8(headers.at(column)).constData(), header);

    // An empty text is left as a blank cell rather than written as an empty string.
    const auto text = [sheet](lxw_row_t row, lxw_col_t column, const QString& value) {
        if (!value.isEmpty())
            worksheet_write_string(sheet, row, column, Utf8(value).constData(), nullptr);
    };
    AmountTotal total;
    lxw_row_t excelRow = 1;
    for (size_t i = 0; i < rows.count; ++i) {
        const auto [rowNumber, row] = rows.at(i);
        for (lxw_col_t column = 0; column < columns.size(); ++column) {
            const InvoiceColumn& at = columns[column];
            switch (at.kind) {
            case InvoiceColumn::Kind::RowNumber:
                worksheet_write_number(sheet, excelRow, column, rowNumber, nullptr);
                break;
            case InvoiceColumn::Kind::Amount: {
                const std::optional<int64_t> fen = AmountText::ParseFen(row.*at.text);
                // A voided invoice is still written but left out of the total; an amount that does
                // not parse reaches the total as an empty optional.
                if (!row.Voided)
                    total.Add(fen);
                if (fen)
                    worksheet_write_number(sheet, excelRow, column, double(*fen) / 100.0, money);
                else
                    text(excelRow, column, row.*at.text);
                break;
            }
            case InvoiceColumn::Kind::Day:
                if (const QDate& date = row.*at.day; date.isValid()) {
                    lxw_datetime value = ExcelDay(date);
                    worksheet_write_datetime(sheet, excelRow, column, &value, day);
                } else {
                    text(excelRow, column, row.*at.text);
                }
                break;
            case InvoiceColumn::Kind::Text:
                text(excelRow, column, row.*at.text);
                break;
            }
        }
        ++excelRow;
    }
    worksheet_write_string(sheet, excelRow, 0, Utf8(QStringLiteral("合计")).constData(), totalText);
    worksheet_write_string(sheet, excelRow, 1, Utf8(QStringLiteral("%1 张").arg(total.Rows())).constData(), totalText);
    worksheet_write_string(sheet, excelRow, 2, "", totalText);
    // The total is summed exactly in fen; the cell holds that sum.
    if (!total.Overflowed())
        worksheet_write_number(sheet, excelRow, 3, double(total.Fen()) / 100.0, totalMoney);

    // Closing writes the whole workbook into the partial file and frees the library's objects;
    // only then is the file complete.
    const lxw_error closed = workbook_close(workbook);
    if (closed != LXW_NO_ERROR)
        return Failed(QStringLiteral("无法写入 Excel 文件：%1").arg(QString::fromUtf8(lxw_strerror(closed))));
    // The rename replaces an earlier file of that name in one step, so a reader sees either the
    // old list or the new one, never a mix.
    if (std::rename(partialName.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return Failed(QStringLiteral("无法写入文件：%1").arg(target.absoluteFilePath()));
    // The file is kept only once it bears the target's name, so the destructor does not unlink the
    // finished list.
    partial.Keep();
    return {true, {}};
}

} // namespace

InvoiceListExport::Result InvoiceListExport::Write(const QString& path, Format format, const Rows& rows)
{
    return format == Format::Csv ? WriteCsv(path, rows) : WriteXlsx(path, rows);
}

InvoiceListExport::Result InvoiceListExport::Write(const QString& path, Format format, const std::vector<Row>& rows)
{
    // The vector is read through a lambda that holds it by reference and copies one row per call;
    // the vector outlives the call because writing happens before Write returns.
    return Write(path, format, Rows{rows.size(), [&rows](size_t i) { return rows[i]; }});
}

QString InvoiceListExport::SuggestedFileName(const QDate& day, Format format)
{
    return QStringLiteral("发票清单_%1.%2")
        .arg(day.toString(QStringLiteral("yyyyMMdd")), format == Format::Csv ? QStringLiteral("csv") : QStringLiteral("xlsx"));
}

InvoiceListExport::Format InvoiceListExport::FormatOfPath(const QString& path)
{
    return path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive) ? Format::Csv : Format::Xlsx;
}

QStringList InvoiceListExport::Headers()
{
    return InvoiceColumns::Headers();
}
