#pragma once

#include <QDate>
#include <QString>

// The texts of one listed invoice, in the order of the result list's columns
// 1 to 8, and the two dates as dates (invalid when the row has none), which
// sorting and the workbook use.
struct QueryRow {
    QString Code;
    QString Number;
    QString Value;
    QString Date;
    QString OpDate;
    QString TypeName;
    QString Backup;
    QString CheckCode;
    QDate InvoiceDay;
    QDate RegisteredDay;
};
