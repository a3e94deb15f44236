#pragma once

#include "einvoice/InvoiceFileBatch.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The clerk's words for a batch of files, the same in the window and on the
// command line: one line per file (its name, its invoice numbers, what
// became of them) and a summary.
class InvoiceFileReport {
public:
    struct Counts {
        qsizetype files = 0;
        qsizetype stored = 0;        // invoices registered now
        qsizetype alreadyStored = 0; // invoices stored before
        qsizetype repeats = 0;       // invoices met earlier in the batch
        qsizetype unrecognised = 0;  // files without an invoice, or unreadable
        qsizetype failed = 0;        // invoices the database refused
        qsizetype attached = 0;      // invoices stored before that got this file now
        qsizetype sameFiles = 0;     // files whose content was kept already
    };

    static QString FileName(const InvoiceFileBatch::FileResult& file);
    // The numbers of the file's invoices, joined by "、".
    static QString Numbers(const InvoiceFileBatch::FileResult& file);
    // 已登记, 发票已存在,入库日期【D】, 本批重复 (each perhaps with "，已补存原件"),
    // 未找到发票二维码, 无法读取文件：reason, 同一文件已于… ...
    static QString Status(const InvoiceFileBatch::FileResult& file);
    // The line of a folder whose files could not be listed.
    static QString UnreadableFolderStatus();

    static Counts Count(const InvoiceFileBatch::Result& result);
    static QString Summary(const InvoiceFileBatch::Result& result);

    // Name, numbers and status of each file separated by tabs, then the summary.
    static QString PlainText(const InvoiceFileBatch::Result& result);
    // A CSV file of the lines (UTF-8 with a byte order mark, so that a
    // spreadsheet shows the Chinese), the summary in the last row.
    static QByteArray Csv(const InvoiceFileBatch::Result& result);
};
