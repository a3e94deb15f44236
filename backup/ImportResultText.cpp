/*
 * Maps an InvoiceImporter result code and its counts to the clerk's message, or to an empty text
 * for an unknown code.
 */
#include "backup/ImportResultText.h"

#include "backup/InvoiceImporter.h"

QString ImportResultText::For(int code, int32_t newInvoices, int32_t duplicates, int32_t repeats,
                              const QString& problem)
{
    // The line that stopped the import, on a line of its own.
    const QString where = problem.isEmpty() ? QString() : QLatin1Char('\n') + problem;
    // The repeats note follows only the kAllStored and kStored texts, just as `where` follows only
    // the format and value errors.
    const QString repeated =
        repeats > 0 ? QStringLiteral("文件中有%1行与前面的行是同一张发票，只导入一次。").arg(repeats) : QString();
    switch (code) {
    case InvoiceImporter::kFormatError:
        return QStringLiteral("备份文件格式有误，导入失败！") + where;
    case InvoiceImporter::kBadValue:
        return QStringLiteral("备份文件内容有误，导入失败，未导入任何数据！") + where;
    case InvoiceImporter::kNoLines:
        return QStringLiteral("解析文件有误，未找到正确的发票信息！");
    case InvoiceImporter::kAllStored:
        return QStringLiteral("文件中的发票信息都已存在，请勿重复导入！") + repeated;
    case InvoiceImporter::kStored:
        // With duplicates, the count of existing invoices is named too: 10 new, 2 duplicates and 1
        // repeat give the longer text ending in the one-repeat sentence.
        return (duplicates == 0
                    ? QStringLiteral("成功导入%1条数据！").arg(newInvoices)
                    : QStringLiteral("成功导入%1条数据,有%2条数据在系统中已经存在！").arg(newInvoices).arg(duplicates))
            + repeated;
    case InvoiceImporter::kStoreFailed:
        return QStringLiteral("操作数据库出错，请重新尝试！");
    case InvoiceImporter::kOpenFailed:
        return QStringLiteral("打开备份文件失败！");
    case InvoiceImporter::kBusy:
        return QStringLiteral("另一个程序正在使用发票库，导入未进行，未导入任何数据。请稍后再试！");
    case InvoiceImporter::kStopped:
        return QStringLiteral("导入已停止，未导入任何数据。");
    default:
        return QString();
    }
}
