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
    // Registration with who and where: the values of InsertInvoice, then the
    // operating-system user, the desk, the database user and the time of day
    // (yyyy-MM-dd HH:mm:ss).
    static inline const QString InsertRegisteredInvoice = QStringLiteral(
        "INSERT INTO INVOICE(INV_TOPTYPE, INV_SUBTYPE, INV_CODE, INV_NUMBER, INV_VALUE, INV_DATE, INV_CHECKCODE, "
        "INV_CHECKBIT, INV_OPDATE, INV_STATUS, IS_AUTOSCAN, INV_BACKUP, INV_OPUSER, INV_OPDESK, INV_OPDBUSER, "
        "INV_OPTIME) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, '1', ?, ?, ?, ?, ?, ?)");
    // A voided invoice registered anew: the same values as
    // InsertRegisteredInvoice without code and number, then code, number.
    static inline const QString RegisterVoidedInvoiceAgain = QStringLiteral(
        "UPDATE INVOICE SET INV_TOPTYPE = ?, INV_SUBTYPE = ?, INV_VALUE = ?, INV_DATE = ?, INV_CHECKCODE = ?, "
        "INV_CHECKBIT = ?, INV_OPDATE = ?, INV_STATUS = '1', IS_AUTOSCAN = ?, INV_BACKUP = ?, INV_OPUSER = ?, "
        "INV_OPDESK = ?, INV_OPDBUSER = ?, INV_OPTIME = ?, INV_VOIDED = 0, INV_VOIDTIME = NULL, INV_VOIDBY = NULL, "
        "INV_VOIDREASON = NULL WHERE INV_CODE = ? AND INV_NUMBER = ? AND INV_VOIDED = 1");
    // A voided invoice met again in a backup: the line's eleven fields
    // without number and code (top type, sub type, amount, invoice date,
    // check code, status, check bit, registration day, auto-scan flag), the
    // remark (Null for none), user, desk, database user, time; code, number.
    static inline const QString ImportVoidedInvoiceAgain = QStringLiteral(
        "UPDATE INVOICE SET INV_TOPTYPE = ?, INV_SUBTYPE = ?, INV_VALUE = ?, INV_DATE = ?, INV_CHECKCODE = ?, "
        "INV_STATUS = ?, INV_CHECKBIT = ?, INV_OPDATE = ?, IS_AUTOSCAN = ?, INV_BACKUP = ?, INV_OPUSER = ?, "
        "INV_OPDESK = ?, INV_OPDBUSER = ?, INV_OPTIME = ?, INV_VOIDED = 0, INV_VOIDTIME = NULL, INV_VOIDBY = NULL, "
        "INV_VOIDREASON = NULL WHERE INV_CODE = ? AND INV_NUMBER = ? AND INV_VOIDED = 1");
    // Voiding: the time, who, the reason; code, number.
    static inline const QString VoidInvoice = QStringLiteral(
        "UPDATE INVOICE SET INV_VOIDED = 1, INV_VOIDTIME = ?, INV_VOIDBY = ?, INV_VOIDREASON = ? "
        "WHERE INV_CODE = ? AND INV_NUMBER = ? AND INV_VOIDED = 0");
    // Restoring a voided invoice: code, number.
    static inline const QString RestoreInvoice = QStringLiteral(
        "UPDATE INVOICE SET INV_VOIDED = 0, INV_VOIDTIME = NULL, INV_VOIDBY = NULL, INV_VOIDREASON = NULL "
        "WHERE INV_CODE = ? AND INV_NUMBER = ? AND INV_VOIDED = 1");
    // Correcting a remark: the remark; code, number.
    static inline const QString ChangeRemark =
        QStringLiteral("UPDATE INVOICE SET INV_BACKUP = ? WHERE INV_CODE = ? AND INV_NUMBER = ?");
    // Query: every registered invoice that is not voided; conditions may follow.
    static inline const QString SelectRegisteredInvoices =
        QStringLiteral("Select * From INVOICE where INV_STATUS = '1' and INV_VOIDED = 0");
    // Deletion of a listed invoice: code, number.
    static inline const QString DeleteInvoice =
        QStringLiteral("Delete * from INVOICE where INV_CODE = ? and INV_NUMBER = ?");
    // Every stored invoice that is not voided.
    static inline const QString SelectAllInvoices = QStringLiteral("Select * from invoice where INV_VOIDED = 0");
    // Export: the columns of a backup line, of every row, with INV_KEPT 1
    // for the rows SelectAllInvoices gives. The voided rows are read and
    // passed over so that the progress can count the whole table, which
    // the engine counts from an index instead of reading every row twice.
    static inline const QString SelectExportRows = QStringLiteral(
        "Select INV_TOPTYPE, INV_SUBTYPE, INV_NUMBER, INV_CODE, INV_VALUE, INV_DATE, INV_CHECKCODE, INV_STATUS, "
        "INV_CHECKBIT, INV_OPDATE, IS_AUTOSCAN, INV_BACKUP, "
        "CASE WHEN INV_VOIDED = 0 THEN 1 ELSE 0 END as INV_KEPT from invoice");
    static inline const QString CountExportRows = QStringLiteral("Select count(*) as N from invoice");
    // Registered invoices of one registration day, voided ones left out: the day.
    static inline const QString CountRegisteredOn =
        QStringLiteral("Select count(*) as INV_COUNT from INVOICE where INV_OPDATE = ? and INV_VOIDED = 0");
    static inline const QString CountStored =
        QStringLiteral("Select count(*) as INV_COUNT from INVOICE where INV_VOIDED = 0");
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
    // The same with who imported it: user, desk, database user, time after
    // the line's values (and its remark).
    static inline const QString InsertImportedInvoiceBy = QStringLiteral(
        "INSERT INTO INVOICE(INV_TOPTYPE, INV_SUBTYPE, INV_NUMBER, INV_CODE, INV_VALUE, INV_DATE, INV_CHECKCODE, "
        "INV_STATUS, INV_CHECKBIT, INV_OPDATE, IS_AUTOSCAN, INV_OPUSER, INV_OPDESK, INV_OPDBUSER, INV_OPTIME) "
        "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    static inline const QString InsertImportedInvoiceWithRemarkBy = QStringLiteral(
        "INSERT INTO INVOICE(INV_TOPTYPE, INV_SUBTYPE, INV_NUMBER, INV_CODE, INV_VALUE, INV_DATE, INV_CHECKCODE, "
        "INV_STATUS, INV_CHECKBIT, INV_OPDATE, IS_AUTOSCAN, INV_BACKUP, INV_OPUSER, INV_OPDESK, INV_OPDBUSER, "
        "INV_OPTIME) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Start page: the configuration row.
    static inline const QString SelectConfig = QStringLiteral("select * from config where id = 1");

    // The database file beside the program, and its connection string.
    static inline const QString DatabaseFileName = QStringLiteral("invoice.ss");
    static inline const QString DatabasePassword = QStringLiteral("wzqp");

    // The connection string for the database file at `databasePath`.
    static QString ConnectionString(const QString& databasePath);
};
