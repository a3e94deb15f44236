#include "backup/BackupMessage.h"

#include "backup/InvoiceImporter.h"

QString BackupMessage::ForExport(const InvoiceExporter::Result& result, bool partialFileKept)
{
    using Outcome = InvoiceExporter::Outcome;
    QString skipped;
    if (result.rowsSkipped > 0) {
        skipped = QStringLiteral("有%1条数据无法写入备份文件（%2），未导出！")
                      .arg(result.rowsSkipped)
                      .arg(result.skipReasons.join(QStringLiteral("；")));
    }
    switch (result.outcome) {
    case Outcome::QueryFailed:
        return QString();
    case Outcome::FileFailed:
    case Outcome::ReadFailed: {
        QString text = QStringLiteral("导出失败：%1。").arg(result.error);
        if (partialFileKept && result.rowsWritten > 0)
            text += QStringLiteral("已写入备份文件的%1条数据完整可用。").arg(result.rowsWritten);
        return text + skipped;
    }
    case Outcome::Done:
        break;
    }
    if (result.rowsWritten == 0 && result.rowsSkipped == 0)
        return QStringLiteral("导出失败，未读取到有效数据！");
    if (result.rowsWritten == 0)
        return QStringLiteral("导出失败，") + skipped;
    return QStringLiteral("导出成功，共计导出%1条数据！").arg(result.rowsWritten) + skipped;
}

QString BackupMessage::ForImport(int code, int newInvoices, int duplicates)
{
    switch (code) {
    case InvoiceImporter::kFormatError:
        return QStringLiteral("备份文件格式有误，导入失败！");
    case InvoiceImporter::kNoLines:
        return QStringLiteral("解析文件有误，未找到正确的发票信息！");
    case InvoiceImporter::kAllStored:
        return QStringLiteral("文件中的发票信息都已存在，请勿重复导入！");
    case InvoiceImporter::kStored:
        return duplicates == 0
            ? QStringLiteral("成功导入%1条数据！").arg(newInvoices)
            : QStringLiteral("成功导入%1条数据,有%2条数据在系统中已经存在！").arg(newInvoices).arg(duplicates);
    case InvoiceImporter::kStoreFailed:
        return QStringLiteral("操作数据库出错，请重新尝试！");
    case InvoiceImporter::kOpenFailed:
        return QStringLiteral("打开备份文件失败！");
    default:
        return QString();
    }
}
