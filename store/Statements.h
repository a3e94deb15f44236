#pragma once

#include <QString>

// Every statement text the program sends to the database. Values are never
// written into them: each ? marker takes the next of the values given with
// the statement (CAdoConnection), which the engine binds as they are.
//
//   connection.OpenRecordset(Statements::SelectInvoiceByCodeAndNumber,
//                            {engine::Variant::FromText(code), engine::Variant::FromText(number)});
class Statements {
public:
    // Look-up of one invoice: code, number.
    static inline const QString SelectInvoiceByCodeAndNumber =
        QStringLiteral("Select * from INVOICE where INV_CODE = ? and INV_NUMBER = ?");
    // Registration: top type, sub type, code, number, amount, invoice date
    // (Null for none), check code, check bit, registration date, auto-scan
    // flag ("1" scanned, "0" typed), remark.
    static inline const QString InsertInvoice = QStringLiteral(
        "INSERT INTO INVOICE(INV_TOPTYPE, INV_SUBTYPE, INV_CODE, INV_NUMBER, INV_VALUE, INV_DATE, INV_CHECKCODE, "
        "INV_CHECKBIT, INV_OPDATE, INV_STATUS, IS_AUTOSCAN, INV_BACKUP) "
        "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, '1', ?, ?)");
    // Query: every registered invoice; conditions may follow.
    static inline const QString SelectRegisteredInvoices =
        QStringLiteral("Select * From INVOICE where INV_STATUS = '1'");
    // Deletion of a listed invoice: code, number.
    static inline const QString DeleteInvoice =
        QStringLiteral("Delete * from INVOICE where INV_CODE = ? and INV_NUMBER = ?");
    // Export: every stored invoice.
    static inline const QString SelectAllInvoices = QStringLiteral("Select * from invoice");
    static inline const QString CountAllInvoices = QStringLiteral("Select count(*) as N from invoice");
    // Registered invoices of one registration day: the day.
    static inline const QString CountRegisteredOn =
        QStringLiteral("Select count(*) as INV_COUNT from INVOICE where INV_OPDATE = ?");
    static inline const QString CountStored = QStringLiteral("Select count(*) as INV_COUNT from INVOICE");
    // Import: the eleven fields of a backup line, in the line's order (the
    // two dates Null when the line has none); and with the remark of its
    // twelfth field. Without a remark the column is left out, as in the
    // Windows program's import.
    static inline const QString InsertImportedInvoice = QStringLiteral(
        "INSERT INTO INVOICE(INV_TOPTYPE, INV_SUBTYPE, INV_NUMBER, INV_CODE, INV_VALUE, INV_DATE, INV_CHECKCODE, "
        "INV_STATUS, INV_CHECKBIT, INV_OPDATE, IS_AUTOSCAN) "
        "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    static inline const QString InsertImportedInvoiceWithRemark = QStringLiteral(
        "INSERT INTO INVOICE(INV_TOPTYPE, INV_SUBTYPE, INV_NUMBER, INV_CODE, INV_VALUE, INV_DATE, INV_CHECKCODE, "
        "INV_STATUS, INV_CHECKBIT, INV_OPDATE, IS_AUTOSCAN, INV_BACKUP) "
        "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Start page: the configuration row.
    static inline const QString SelectConfig = QStringLiteral("select * from config where id = 1");

    // The database file beside the program, and its connection string.
    static inline const QString DatabaseFileName = QStringLiteral("invoice.ss");
    static inline const QString DatabasePassword = QStringLiteral("wzqp");

    // The connection string for the database file at `databasePath`.
    static QString ConnectionString(const QString& databasePath);
};
