/*
 * Validates the fields of one backup line in two ways. Check takes decoded strings and returns the
 * first rule broken as a Problem: the field's index, a message showing the value, and a rule text
 * without the value. Passes applies the same rules to raw bytes as a plain yes or no, but it
 * accepts only printable ASCII and the stored date form. A line it refuses may therefore still
 * pass Check, for example one dated 2024/3/5. IsDate and DayOf try the stored form through
 * DateText first, then the Windows program's forms through regular expressions.
 */
#include "backup/BackupLineCheck.h"

#include "backup/BackupField.h"
#include "backup/BackupRemark.h"
#include "registration/InvoiceRules.h"
#include "text/DateText.h"

#include <QDate>
#include <QRegularExpression>

namespace {

// Values are cut to this many characters in messages, with an ellipsis after.
constexpr qsizetype kShownLength = 32;
constexpr qsizetype kDigitalInvoiceNumberLength = 20;

// What a field holds that no field may: a control character, or a
// character above U+00FF, which only a file read as UTF-8 gives and which
// the register could never write to a backup again.
enum class Unfit { None, Control, Wide };

// Scans left to right, and the first unfit character decides, so a control character reports
// Control even when a wide one comes after it.
Unfit FirstUnfitCharacter(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // C0 controls, DEL and the C1 range 0x80 to 0x9F all count as control; 0xA0 to 0xFF are
        // Latin-1 characters and are allowed.
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            return Unfit::Control;
        if (u > 0xFF)
            return Unfit::Wide;
    }
    return Unfit::None;
}

BackupLineCheck::Problem Refuse(int field, const QString& value, const QString& reason)
{
    BackupLineCheck::Problem problem;
    problem.field = field;
    // why names the field and shows the value. rule joins the field name and the reason without
    // the value, so problems of one kind share a single rule text, e.g. 发票号码应为 8 位或 20 位数字.
    problem.why = QStringLiteral("%1 %2 %3")
                      .arg(BackupLineCheck::FieldName(field), BackupLineCheck::Shown(value), reason);
    problem.rule = BackupLineCheck::FieldName(field) + reason;
    return problem;
}

BackupLineCheck::Problem RefuseEmpty(int field)
{
    BackupLineCheck::Problem problem;
    problem.field = field;
    problem.why = QStringLiteral("%1为空").arg(BackupLineCheck::FieldName(field));
    // An empty value has nothing to show, so the message and the rule are the same text.
    problem.rule = problem.why;
    return problem;
}

} // namespace

namespace {

// The form this program writes, "yyyy-mm-dd" with an optional " hh:mm:ss",
// read by DateText without a regular expression: an export checks two
// dates per line.
template <typename Text>
DateText::Reading ReadStoredForm(const Text& text, QDate& day)
{
    QTime time;
    return DateText::ReadIso(text, DateText::TimeOfDay::Stored, day, time);
}

// The day a date text that IsDate accepts names. The Windows program's
// backups may carry yyyy-m-d, yyyy/m/d and m/d/yyyy as well.
QDate DayOf(const QString& text)
{
    // The stored form is tried without a regex first. The patterns are anchored at the start only,
    // so a trailing time is ignored; "3/5/2024 2:30 PM" gives year 2024, month 3, day 5.
    if (QDate day; ReadStoredForm(QStringView(text), day) == DateText::Reading::Date)
        return day;
    static const QRegularExpression yearFirst(QStringLiteral("^(\\d{4})[-/](\\d{1,2})[-/](\\d{1,2})"));
    static const QRegularExpression yearLast(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})"));
    if (const auto match = yearFirst.match(text); match.hasMatch())
        return QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (const auto match = yearLast.match(text); match.hasMatch())
        return QDate(match.captured(3).toInt(), match.captured(1).toInt(), match.captured(2).toInt());
    return QDate();
}

} // namespace

bool BackupLineCheck::IsDate(const QString& text)
{
    QDate storedDay;
    // When DateText recognises the stored form at all, its verdict stands: a stored-form text
    // naming an impossible day is refused, not retried against the looser patterns.
    if (const auto stored = ReadStoredForm(QStringView(text), storedDay); stored != DateText::Reading::NotADate)
        return stored == DateText::Reading::Date;
    // Year first with - or /, or month/day/year with /. Either may be followed by h:mm or h:mm:ss
    // and an optional AM/PM marker.
    static const QRegularExpression form(QStringLiteral(
        "^(?:(\\d{4})[-/](\\d{1,2})[-/](\\d{1,2})|(\\d{1,2})/(\\d{1,2})/(\\d{4}))"
        "(?: +(\\d{1,2}):(\\d{2})(?::(\\d{2}))?(?: *([AaPp][Mm]))?)?$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return false;
    // Group 1 is captured only in the year-first branch, and that decides which groups hold year,
    // month and day; 12/31/2023 gives year 2023, month 12, day 31.
    const bool yearFirst = match.hasCaptured(1);
    const int year = match.captured(yearFirst ? 1 : 6).toInt();
    const int month = match.captured(yearFirst ? 2 : 4).toInt();
    const int day = match.captured(yearFirst ? 3 : 5).toInt();
    if (!QDate::isValid(year, month, day))
        return false;
    if (!match.hasCaptured(7))
        return true;
    const int hour = match.captured(7).toInt();
    const int minute = match.captured(8).toInt();
    const int second = match.hasCaptured(9) ? match.captured(9).toInt() : 0;
    const bool twelveHour = match.hasCaptured(10);
    // With AM/PM the hour must lie between 1 and 12, otherwise between 0 and 23; both "13:05 PM"
    // and "0:30 AM" are refused.
    if (twelveHour ? (hour < 1 || hour > 12) : hour > 23)
        return false;
    return minute <= 59 && second <= 59;
}

BackupLineCheck::Problem BackupLineCheck::Check(const QStringList& fields, const QStringList& extra,
                                                QString& remark, const QDate& today)
{
    remark.clear();
    // fields must hold at least BackupFieldCount values. Character and length checks run over
    // every field before any content rule, so an unfit character in a late field is reported ahead
    // of a format problem in an earlier one.
    for (int field = 0; field < BackupFieldCount; ++field) {
        const QString& value = fields.at(field);
        switch (FirstUnfitCharacter(value)) {
        case Unfit::Control:
            return Refuse(field, value, QStringLiteral("含有控制字符"));
        case Unfit::Wide:
            return Refuse(field, value, QStringLiteral("含有汉字等无法写入备份文件的字符"));
        case Unfit::None:
            break;
        }
        if (value.size() > kMaxFieldLength)
            return Refuse(field, value, QStringLiteral("超过 %1 个字符").arg(kMaxFieldLength));
    }

    // The rules a scan and a typed invoice meet (InvoiceRules).
    const QString& number = fields.at(BackupNumber);
    const QString& code = fields.at(BackupCode);
    // The number is checked before the code, because an empty code is allowed only beside a
    // 20-digit number. An 8-digit number with an empty code is refused as an empty code.
    if (number.isEmpty())
        return RefuseEmpty(BackupNumber);
    if (!InvoiceRules::IsValidNumber(number))
        return Refuse(BackupNumber, number, QStringLiteral("应为 8 位或 20 位数字"));
    // A fully digital e-invoice has no code; its number has 20 digits.
    if (code.isEmpty() && number.size() != kDigitalInvoiceNumberLength)
        return RefuseEmpty(BackupCode);
    if (!InvoiceRules::IsValidCode(code))
        return Refuse(BackupCode, code, QStringLiteral("应为 10 位或 12 位数字"));
    // These three may be empty; when present, IsDigits tests them against their own length, not a
    // fixed width.
    for (const int field : {int(BackupTopType), int(BackupSubType), int(BackupStatus)}) {
        if (!fields.at(field).isEmpty() && !InvoiceRules::IsDigits(fields.at(field), fields.at(field).size()))
            return Refuse(field, fields.at(field), QStringLiteral("应为数字"));
    }
    const QString& value = fields.at(BackupValue);
    if (!value.isEmpty() && !InvoiceRules::IsValidAmount(value))
        return Refuse(BackupValue, value, QStringLiteral("不是有效的金额"));
    // Both dates must first read as dates before DayOf is used for the range checks below.
    for (const int field : {int(BackupDate), int(BackupOpDate)}) {
        if (!fields.at(field).isEmpty() && !IsDate(fields.at(field)))
            return Refuse(field, fields.at(field), QStringLiteral("无效"));
    }
    const QString& date = fields.at(BackupDate);
    // The invoice date must fall inside InvoiceRules' range; the message gives tomorrow as the
    // upper end.
    if (!date.isEmpty() && !InvoiceRules::IsValidInvoiceDate(DayOf(date), today))
        return Refuse(BackupDate, date,
                      QStringLiteral("不在 %1 到 %2 之间")
                          .arg(InvoiceRules::EarliestInvoiceDate().toString(Qt::ISODate),
                               today.addDays(1).toString(Qt::ISODate)));
    // No invoice was registered before the first one was issued; the
    // engine takes no date before the year 100 at all.
    const QString& opDate = fields.at(BackupOpDate);
    // Only a lower bound applies here; the registration date is not compared with today.
    if (!opDate.isEmpty() && DayOf(opDate) < InvoiceRules::EarliestInvoiceDate())
        return Refuse(BackupOpDate, opDate,
                      QStringLiteral("早于 %1").arg(InvoiceRules::EarliestInvoiceDate().toString(Qt::ISODate)));
    const QString& autoScan = fields.at(BackupAutoScan);
    // Exactly "0" or "1". Unlike the other optional fields, an empty scan flag is refused.
    if (autoScan != u"0" && autoScan != u"1")
        return Refuse(BackupAutoScan, autoScan, QStringLiteral("应为 0 或 1"));

    // Only the first extra field is read as the remark; any further ones are not looked at.
    if (!extra.isEmpty()) {
        QString why;
        if (BackupRemark::Decode(extra.at(0), remark, why) == BackupRemark::Outcome::Invalid) {
            Problem problem;
            problem.field = BackupRemarkField;
            problem.why = why;
            problem.rule = why;
            return problem;
        }
    }
    // Reached only when every rule above held.
    return Problem();
}

namespace {

// The quick check's reading of each rule of Check, for fields already known
// to be printable ASCII without commas or blanks at either end (so trimmed,
// free of control and wide characters).

bool AreDigits(QByteArrayView text, qsizetype length)
{
    // The length must match first, so an empty view passes only when the length asked for is 0.
    if (text.size() != length)
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// IsDate in the form this program writes only, with the day it names.
bool ReadPlainDate(QByteArrayView text, QDate& day)
{
    return ReadStoredForm(text, day) == DateText::Reading::Date;
}

} // namespace

bool BackupLineCheck::Passes(const std::array<QByteArrayView, BackupFieldCount>& fields, const QDate& today)
{
    // Any byte outside space to tilde, or a comma, fails here. Latin-1 letters that Check allows
    // are refused by Passes.
    for (const QByteArrayView field : fields) {
        if (field.size() > kMaxFieldLength)
            return false;
        for (const char c : field) {
            if (c < ' ' || c > '~' || c == ',')
                return false;
        }
        // Inner blanks (a date's time of day) are the field's own; the
        // import would trim blanks at either end.
        if (!field.isEmpty() && (field.front() == ' ' || field.back() == ' '))
            return false;
    }
    const QByteArrayView number = fields[BackupNumber];
    const QByteArrayView code = fields[BackupCode];
    if (!AreDigits(number, 8) && !AreDigits(number, kDigitalInvoiceNumberLength))
        return false;
    // With an empty code the number must have 20 digits; otherwise the code must be 10 or 12
    // digits. An empty code beside an 8-digit number gives false.
    if (code.isEmpty() ? number.size() != kDigitalInvoiceNumberLength : !AreDigits(code, 10) && !AreDigits(code, 12))
        return false;
    // Empty values need no separate test here: AreDigits of an empty view at length 0 is true.
    for (const int field : {int(BackupTopType), int(BackupSubType), int(BackupStatus)}) {
        if (!AreDigits(fields[field], fields[field].size()))
            return false;
    }
    if (!fields[BackupValue].isEmpty() && !InvoiceRules::IsValidAmount(fields[BackupValue]))
        return false;
    QDate day;
    // Only the stored yyyy-mm-dd form counts in this check; the Windows program's other date forms
    // make Passes false even where Check accepts them.
    if (!fields[BackupDate].isEmpty()
        && (!ReadPlainDate(fields[BackupDate], day) || !InvoiceRules::IsValidInvoiceDate(day, today)))
        return false;
    if (!fields[BackupOpDate].isEmpty()
        && (!ReadPlainDate(fields[BackupOpDate], day) || day < InvoiceRules::EarliestInvoiceDate()))
        return false;
    const QByteArrayView autoScan = fields[BackupAutoScan];
    // Compared as bytes; Passes does not look at the remark field at all.
    return autoScan == "0" || autoScan == "1";
}

QString BackupLineCheck::FieldName(int field)
{
    // BackupRemarkField equals BackupFieldCount, so the remark has a name too; any other index
    // gets a 1-based ordinal, e.g. 12 gives 第 13 个字段.
    switch (field) {
    case BackupTopType:
        return QStringLiteral("发票种类");
    case BackupSubType:
        return QStringLiteral("发票子类");
    case BackupNumber:
        return QStringLiteral("发票号码");
    case BackupCode:
        return QStringLiteral("发票代码");
    case BackupValue:
        return QStringLiteral("金额");
    case BackupDate:
        return QStringLiteral("开票日期");
    case BackupCheckCode:
        return QStringLiteral("校验码");
    case BackupStatus:
        return QStringLiteral("状态");
    case BackupCheckBit:
        return QStringLiteral("校验位");
    case BackupOpDate:
        return QStringLiteral("登记日期");
    case BackupAutoScan:
        return QStringLiteral("扫描标记");
    case BackupRemarkField:
        return QStringLiteral("备注");
    default:
        return QStringLiteral("第 %1 个字段").arg(field + 1);
    }
}

QString BackupLineCheck::Shown(const QString& value)
{
    QString shown;
    // Only the first 32 characters are shown, with control characters written as \xNN; a tab shows
    // as \x09.
    for (const QChar c : QStringView(value).left(kShownLength)) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            shown += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    if (value.size() > kShownLength)
        shown += QStringLiteral("…");
    // An empty value is shown as （空） instead of leaving a gap in the message.
    if (value.isEmpty())
        shown = QStringLiteral("（空）");
    return shown;
}
