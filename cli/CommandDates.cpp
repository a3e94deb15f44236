/*
 * Reads command arguments as dates through DateText and turns its readings into messages for the
 * user, optional date-times or days.
 */
#include "cli/CommandDates.h"

#include "text/DateText.h"

#include <QTime>

QString CommandDates::ListDateProblem(const QString& text)
{
    QDate date;
    // NoSuchDay is text of the right form that names no calendar day, such as 2023-02-30; anything
    // else falls to the format message.
    switch (DateText::ReadIsoDate(text, date)) {
    case DateText::Reading::Date:
        return QString();
    case DateText::Reading::NoSuchDay:
        return QStringLiteral("日期有误，%1 这一天不存在").arg(text);
    case DateText::Reading::NotADate:
        break;
    }
    return QStringLiteral("日期格式有误，应为 yyyy-mm-dd：%1").arg(text);
}

std::optional<QDateTime> CommandDates::JournalTime(const QString& text, bool end)
{
    const QString trimmed = text.trimmed();
    QDate day;
    QTime time;
    if (DateText::ReadIso(trimmed, DateText::TimeOfDay::Typed, day, time) != DateText::Reading::Date)
        return std::nullopt;
    // A day alone stands for 00:00:00 as a start and 23:59:59 as an end.
    if (time.isNull())
        return QDateTime(day, end ? QTime(23, 59, 59) : QTime(0, 0));
    // "yyyy-mm-dd hh:mm" names a whole minute: to its last second as an end.
    constexpr qsizetype kWithoutSeconds = 16;
    // Sixteen characters is the length of "yyyy-mm-dd hh:mm"; an end of "2024-05-01 10:30" becomes
    // 10:30:59.
    if (end && trimmed.size() == kWithoutSeconds)
        time = QTime(time.hour(), time.minute(), 59);
    return QDateTime(day, time);
}

QDate CommandDates::Day(const QString& text)
{
    QDate day;
    // Text that is not a valid day gives a null QDate.
    return DateText::ReadIsoDate(text, day) == DateText::Reading::Date ? day : QDate();
}
