#pragma once

#include "backup/BackupField.h"
#include "text/Clock.h"

#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QStringList>

#include <array>

// The value rules of an invoice read from a backup line, the same a scan
// and a typed invoice meet (InvoiceRules): digits where the invoice has
// digits, lengths that fit the register, real dates and amounts, no control
// characters. A line that
// breaks one is refused before anything is stored, so a hostile or damaged
// file cannot put a NUL byte or a megabyte into the register.
class BackupLineCheck {
public:
    // The longest text of any one field, in characters.
    static constexpr qsizetype kMaxFieldLength = 64;

    struct Problem {
        int field = -1; // BackupField index, BackupRemarkField for the remark; -1: none
        QString why;    // e.g. "开票日期 2019/13/45 无效"
        QString rule;   // the same without the value, e.g. "开票日期无效"
        bool IsNone() const { return field < 0; }
    };

    // Checks the eleven fields of BackupField order; `extra` holds the
    // fields after the eleventh as read (the remark, if any, is the first).
    // On success `remark` holds the decoded remark (empty when none).
    // The invoice date may lie from the first invoice date to the day after
    // `today`.
    static Problem Check(const QStringList& fields, const QStringList& extra, QString& remark,
                         const QDate& today = Clock::Today());

    // True only when Check would find nothing wrong with `fields` (eleven,
    // read as Latin-1, no field after them), for the usual line: every
    // field printable ASCII without commas or blanks at either end, dates
    // in the yyyy-mm-dd form. Any other line gives false and is Check's to decide:
    // the export asks this first of every line, for a fraction of the cost.
    static bool Passes(const std::array<QByteArrayView, BackupFieldCount>& fields, const QDate& today);

    // The clerk's name of a field, e.g. "开票日期".
    static QString FieldName(int field);
    // A field's text as shown in a message: control characters as \xNN,
    // cut short after a few dozen characters.
    static QString Shown(const QString& value);
    // True for yyyy-m-d, yyyy/m/d and m/d/yyyy naming a real day, with an
    // optional time of day (h:mm or h:mm:ss, optionally AM/PM).
    static bool IsDate(const QString& text);
};
