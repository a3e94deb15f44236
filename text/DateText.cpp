/*
 * Parses dates two ways: Read matches a clerk's typed date against two regular expressions, while
 * ReadIso checks the one fixed layout character by character, for UTF-16 and Latin-1 input alike
 * through one template. Both answer NotADate when the shape does not fit and NoSuchDay when the
 * numbers name no real day or time, and both leave `date` null unless the answer is Date.
 */
#include "text/DateText.h"

#include <QRegularExpression>

DateText::Reading DateText::Read(const QString& text, QDate& date)
{
    date = QDate();
    // \z anchors at the very end of the text. The two separators need not match each other, so
    // "2025-2.28" also fits. Each expression is built once and reused.
    static const QRegularExpression separated(QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})\\z"));
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})\\z"));
    const QString trimmed = text.trimmed();
    QRegularExpressionMatch match = separated.match(trimmed);
    if (!match.hasMatch())
        match = compact.match(trimmed);
    if (!match.hasMatch())
        return Reading::NotADate;
    // The shape fits, but QDate may still refuse: "2025/2/30" and "20251301" both give NoSuchDay.
    const QDate day(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (!day.isValid())
        return Reading::NoSuchDay;
    date = day;
    return Reading::Date;
}

namespace {

// The code of the character at `i`, from UTF-16 text or Latin-1 bytes.
char16_t CodeAt(QStringView text, qsizetype i)
{
    return text.at(i).unicode();
}

char16_t CodeAt(QByteArrayView text, qsizetype i)
{
    // The byte is widened as unsigned, so one above 127 becomes its Latin-1 code rather than a
    // negative value.
    return static_cast<unsigned char>(text.at(i));
}

template <typename Text>
bool ReadDigits(Text text, qsizetype at, qsizetype count, int& value)
{
    value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = CodeAt(text, i);
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
    }
    return true;
}

constexpr qsizetype kDayLength = 10;    // yyyy-mm-dd
constexpr qsizetype kMinuteLength = 16; // yyyy-mm-dd hh:mm
constexpr qsizetype kSecondLength = 19; // yyyy-mm-dd hh:mm:ss

template <typename Text>
DateText::Reading ReadIsoText(Text text, DateText::TimeOfDay form, QDate& date, QTime& time)
{
    using Reading = DateText::Reading;
    using TimeOfDay = DateText::TimeOfDay;
    date = QDate();
    time = QTime();
    const qsizetype size = text.size();
    // The length alone picks the form: 10 for a day, 19 for Stored, 16 or 19 for Typed. Any other
    // length, and any time when form is None, gives NotADate before a character is looked at.
    const bool sizeFits = size == kDayLength || (form == TimeOfDay::Stored && size == kSecondLength)
        || (form == TimeOfDay::Typed && (size == kMinuteLength || size == kSecondLength));
    if (!sizeFits)
        return Reading::NotADate;
    int year = 0;
    int month = 0;
    int day = 0;
    // Fixed positions: hyphens at 4 and 7, digits at 0–3, 5–6 and 8–9.
    if (CodeAt(text, 4) != u'-' || CodeAt(text, 7) != u'-' || !ReadDigits(text, 0, 4, year)
        || !ReadDigits(text, 5, 2, month) || !ReadDigits(text, 8, 2, day))
        return Reading::NotADate;
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (size > kDayLength) {
        // Position 10 separates day and time: a blank, or 'T' for Typed only. Then come digits at
        // 11–12 and 14–15 around a colon at 13, and with 19 characters a colon at 16 and digits at
        // 17–18.
        const char16_t blank = CodeAt(text, kDayLength);
        const bool blankFits = blank == u' ' || (form == TimeOfDay::Typed && blank == u'T');
        if (!blankFits || CodeAt(text, 13) != u':' || !ReadDigits(text, 11, 2, hour)
            || !ReadDigits(text, 14, 2, minute))
            return Reading::NotADate;
        if (size == kSecondLength && (CodeAt(text, 16) != u':' || !ReadDigits(text, 17, 2, second)))
            return Reading::NotADate;
    }
    // Ranges are checked only now: "2025-02-30" or hour 25 gives NoSuchDay, with `date` and `time`
    // still null from the start.
    if (!QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second))
        return Reading::NoSuchDay;
    date = QDate(year, month, day);
    // A day alone leaves `time` null rather than midnight.
    if (size > kDayLength)
        time = QTime(hour, minute, second);
    return Reading::Date;
}

} // namespace

DateText::Reading DateText::ReadIso(QStringView text, TimeOfDay form, QDate& date, QTime& time)
{
    return ReadIsoText(text, form, date, time);
}

DateText::Reading DateText::ReadIso(QByteArrayView latin1, TimeOfDay form, QDate& date, QTime& time)
{
    return ReadIsoText(latin1, form, date, time);
}

DateText::Reading DateText::ReadIsoDate(QStringView text, QDate& date)
{
    QTime none;
    return ReadIsoText(text, TimeOfDay::None, date, none);
}

DateText::Reading DateText::ReadIsoDate(QByteArrayView latin1, QDate& date)
{
    QTime none;
    return ReadIsoText(latin1, TimeOfDay::None, date, none);
}
