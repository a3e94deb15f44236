/*
 * Builds the clerk's message for an export result from its outcome and row counts; import results
 * are passed on to ImportResultText.
 */
#include "backup/BackupMessage.h"

#include "backup/ImportResultText.h"

QString BackupMessage::ForExport(const InvoiceExporter::Result& result)
{
    using Outcome = InvoiceExporter::Outcome;
    // The notes on skipped rows and left-out remarks are built before the outcome is looked at, so
    // a failed export reports them too.
    QString skipped;
    if (result.rowsSkipped > 0) {
        skipped = QStringLiteral("有%1条数据无法写入备份文件（%2），未导出！")
                      .arg(result.rowsSkipped)
                      .arg(result.skipReasons.join(QStringLiteral("；")));
    }
    if (result.remarksLeftOut > 0) {
        skipped += QStringLiteral("有%1条数据的备注无法写入备份文件（%2），这些发票已导出，但不含备注！")
                       .arg(result.remarksLeftOut)
                       .arg(result.remarkReasons.join(QStringLiteral("；")));
    }
    switch (result.outcome) {
    case Outcome::QueryFailed:
        return QString();
    case Outcome::FileFailed:
    case Outcome::ReadFailed:
        // An export is whole or absent: a failed one leaves no file.
        return QStringLiteral("导出失败：%1。未留下备份文件。").arg(result.error) + skipped;
    case Outcome::Done:
        break;
    }
    // A finished export that read no rows at all is told apart from one whose every row was
    // skipped; 5 written and 2 skipped gives the success text followed by the skipped note.
    if (result.rowsWritten == 0 && result.rowsSkipped == 0)
        return QStringLiteral("导出失败，未读取到有效数据！");
    if (result.rowsWritten == 0)
        return QStringLiteral("导出失败，") + skipped;
    return QStringLiteral("导出成功，共计导出%1条数据！").arg(result.rowsWritten) + skipped;
}

QString BackupMessage::ForImport(int code, int newInvoices, int duplicates, int repeats, const QString& problem)
{
    return ImportResultText::For(code, newInvoices, duplicates, repeats, problem);
}
