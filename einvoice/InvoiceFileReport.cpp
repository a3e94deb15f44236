/*
 * Turns a batch result into the clerk's report: each file becomes a row of its name, its invoice
 * numbers and a status text, each folder that could not be listed gets a row of its own, and a
 * summary built from Count closes it. PlainText and Csv lay out the same three columns, one joined
 * by tabs and one as CSV fields, so both outputs say the same. Status uses the file's kind for
 * files without invoices and InvoiceStatus for each invoice of a file that has them.
 */
#include "einvoice/InvoiceFileReport.h"

#include "einvoice/InvoiceFileList.h"
#include "text/CsvField.h"

#include <QFileInfo>

namespace {

using Kind = InvoiceFileBatch::InvoiceOutcome::Kind;

// A Failed outcome leaves the switch and is worded from its error below; an empty error gives the
// general "try again" text instead.
QString InvoiceStatus(const InvoiceFileBatch::InvoiceOutcome& outcome)
{
    // An invoice stored before is still told as such: the file kept now
    // does not make a second reimbursement of it any less of a duplicate.
    const QString attached = outcome.attached ? QStringLiteral("，已补存原件") : QString();
    switch (outcome.kind) {
    case Kind::Stored:
        return QStringLiteral("已登记");
    case Kind::AlreadyStored:
        return QStringLiteral("发票已存在,入库日期【%1】").arg(outcome.registered) + attached;
    case Kind::RepeatInBatch:
        return QStringLiteral("本批重复") + attached;
    case Kind::Failed:
        break;
    }
    return outcome.error.isEmpty() ? QStringLiteral("入库失败，请重新操作！")
                                   : QStringLiteral("入库失败：%1").arg(outcome.error);
}

} // namespace

// Only the last path component is shown, so "/a/b/x.pdf" gives "x.pdf".
QString InvoiceFileReport::FileName(const InvoiceFileBatch::FileResult& file)
{
    return QFileInfo(file.path).fileName();
}

// An empty invoices list gives an empty string; invoices numbered A and B give "A、B".
QString InvoiceFileReport::Numbers(const InvoiceFileBatch::FileResult& file)
{
    QStringList numbers;
    for (const auto& outcome : file.invoices)
        numbers << outcome.invoice.Number;
    return numbers.join(QStringLiteral("、"));
}

QString InvoiceFileReport::Status(const InvoiceFileBatch::FileResult& file)
{
    // Only the Invoices kind goes on to the per-invoice wording; SameFile shows its reason text as
    // it stands.
    switch (file.kind) {
    case InvoiceFileBatch::FileResult::Kind::Unreadable:
        return QStringLiteral("无法读取文件：%1").arg(file.reason);
    case InvoiceFileBatch::FileResult::Kind::NoQrCode:
        return QStringLiteral("未找到发票二维码");
    case InvoiceFileBatch::FileResult::Kind::SameFile:
        return file.reason;
    case InvoiceFileBatch::FileResult::Kind::Invoices:
        break;
    }
    // A single invoice gets its status without its number, since the number already stands in the
    // numbers column.
    if (file.invoices.size() == 1)
        return InvoiceStatus(file.invoices.first());
    // Several invoices in one file: each number with its own outcome.
    QStringList parts;
    // For example, invoice A stored now and invoice B met earlier in the batch give "A 已登记；B
    // 本批重复".
    for (const auto& outcome : file.invoices)
        parts << outcome.invoice.Number + QLatin1Char(' ') + InvoiceStatus(outcome);
    return parts.join(QStringLiteral("；"));
}

// Every file counts in `files` and then in one group: sameFiles, unrecognised (any kind but
// SameFile and Invoices), or, for Invoices, one count per invoice by its kind. `attached` is
// counted beside the kind, so an already stored invoice that got its file now counts in both
// alreadyStored and attached.
InvoiceFileReport::Counts InvoiceFileReport::Count(const InvoiceFileBatch::Result& result)
{
    Counts counts;
    counts.files = result.files.size();
    for (const auto& file : result.files) {
        if (file.kind == InvoiceFileBatch::FileResult::Kind::SameFile) {
            ++counts.sameFiles;
            continue;
        }
        if (file.kind != InvoiceFileBatch::FileResult::Kind::Invoices) {
            ++counts.unrecognised;
            continue;
        }
        for (const auto& outcome : file.invoices) {
            if (outcome.attached)
                ++counts.attached;
            switch (outcome.kind) {
            case Kind::Stored:
                ++counts.stored;
                break;
            case Kind::AlreadyStored:
                ++counts.alreadyStored;
                break;
            case Kind::RepeatInBatch:
                ++counts.repeats;
                break;
            case Kind::Failed:
                ++counts.failed;
                break;
            }
        }
    }
    return counts;
}

QString InvoiceFileReport::Summary(const InvoiceFileBatch::Result& result)
{
    const Counts counts = Count(result);
    // The first five counts appear even when they are zero; each part appended below appears only
    // when it applies.
    QString summary = QStringLiteral("共 %1 个文件：已登记 %2 张，已存在 %3 张，本批重复 %4 张，未识别 %5 个文件")
                          .arg(counts.files)
                          .arg(counts.stored)
                          .arg(counts.alreadyStored)
                          .arg(counts.repeats)
                          .arg(counts.unrecognised);
    if (counts.attached > 0)
        summary += QStringLiteral("，补存原件 %1 张").arg(counts.attached);
    if (counts.sameFiles > 0)
        summary += QStringLiteral("，已登记过的同一文件 %1 个").arg(counts.sameFiles);
    if (counts.failed > 0)
        summary += QStringLiteral("，入库失败 %1 张").arg(counts.failed);
    // Stopping and truncation are separated by "；" from the counts, as they say what was not
    // processed rather than what was.
    if (result.stopped)
        summary += QStringLiteral("；已停止，%1 个文件未处理").arg(result.filesLeft);
    if (result.truncated)
        summary += QStringLiteral("；文件过多，只处理了前 %1 个").arg(InvoiceFileList::kMaxFiles);
    if (!result.unreadableFolders.isEmpty())
        summary += QStringLiteral("；%1 个文件夹无法读取").arg(result.unreadableFolders.size());
    return summary;
}

QString InvoiceFileReport::UnreadableFolderStatus()
{
    return QStringLiteral("无法读取文件夹：没有读取权限，其中的文件未登记");
}

// Folder rows come after all file rows with an empty numbers column, and the summary is the last
// line; every line, the last included, ends with a newline.
QString InvoiceFileReport::PlainText(const InvoiceFileBatch::Result& result)
{
    QStringList lines;
    for (const auto& file : result.files)
        lines << QStringList{FileName(file), Numbers(file), Status(file)}.join(u'\t');
    for (const QString& folder : result.unreadableFolders)
        lines << QStringList{folder, QString(), UnreadableFolderStatus()}.join(u'\t');
    lines << Summary(result);
    return lines.join(u'\n') + u'\n';
}

// A header row comes first, then the same rows as PlainText with every field passed through
// CsvTextField. The summary fills the first column of the last row, and the two empty fields after
// it keep every row three fields wide.
QByteArray InvoiceFileReport::Csv(const InvoiceFileBatch::Result& result)
{
    QStringList lines{QStringList{CsvTextField(QStringLiteral("文件")), CsvTextField(QStringLiteral("发票号码")),
                                  CsvTextField(QStringLiteral("结果"))}
                          .join(u',')};
    for (const auto& file : result.files)
        lines << QStringList{CsvTextField(FileName(file)), CsvTextField(Numbers(file)), CsvTextField(Status(file))}.join(u',');
    for (const QString& folder : result.unreadableFolders)
        lines << QStringList{CsvTextField(folder), CsvTextField(QString()), CsvTextField(UnreadableFolderStatus())}.join(u',');
    lines << QStringList{CsvTextField(Summary(result)), CsvTextField(QString()), CsvTextField(QString())}.join(u',');
    // Rows are joined by CRLF, the last one ended by CRLF too, and the byte order mark goes before
    // the UTF-8 text.
    return QByteArray("\xEF\xBB\xBF") + lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}
