/*
 * Table-driven tests of DateText's readers: ReadIso in both its UTF-16 and Latin-1 byte forms
 * under each TimeOfDay mode, ReadIsoDate on digits outside ASCII, and Read on the looser forms a
 * clerk types. Each case names the Reading expected and the date and time left in the out
 * parameters. The outputs start at 1999-01-01 01:02:03, so a case that expects QDate() or QTime()
 * passes only if the reader overwrote them.
 */
#include "text/DateText.h"

#include <gtest/gtest.h>

namespace {

using Reading = DateText::Reading;
using TimeOfDay = DateText::TimeOfDay;

// One ReadIso case: the input as ASCII bytes, the TimeOfDay form to read it in, and the Reading,
// date and time expected afterwards; time is an invalid QTime wherever no time of day is expected.
struct IsoCase {
    const char* text;
    TimeOfDay form;
    Reading reading;
    QDate date;
    QTime time;
};

class DateTextIso : public ::testing::TestWithParam<IsoCase> {};

// Each case is read from UTF-16 text and from Latin-1 bytes: both must agree.
TEST_P(DateTextIso, ReadsTheFixedForm)
{
    const IsoCase& c = GetParam();
    QDate date(1999, 1, 1);
    QTime time(1, 2, 3);
    EXPECT_EQ(DateText::ReadIso(QString::fromLatin1(c.text), c.form, date, time), c.reading);
    EXPECT_EQ(date, c.date);
    EXPECT_EQ(time, c.time);
    // Reseed before the byte read, so its results are checked on their own and are not left over
    // from the UTF-16 read.
    date = QDate(1999, 1, 1);
    time = QTime(1, 2, 3);
    EXPECT_EQ(DateText::ReadIso(QByteArrayView(c.text), c.form, date, time), c.reading);
    EXPECT_EQ(date, c.date);
    EXPECT_EQ(time, c.time);
}

// With TimeOfDay::None only the exact yyyy-mm-dd shape is read. A well-formed but impossible day
// (29 February 2025, month 13, year 0000) is NoSuchDay. Any change of shape (a one-digit month,
// slashes, a leading blank, a sign, a trailing time) is NotADate. Stored needs one blank and all
// of hh:mm:ss, where hour 24 or minute 60 is NoSuchDay. Typed takes a blank or an upper-case T, a
// two-digit hour and optional seconds.
INSTANTIATE_TEST_SUITE_P(
    Table, DateTextIso,
    ::testing::Values(
        IsoCase{"2025-02-28", TimeOfDay::None, Reading::Date, QDate(2025, 2, 28), QTime()},
        IsoCase{"2024-02-29", TimeOfDay::None, Reading::Date, QDate(2024, 2, 29), QTime()},
        IsoCase{"2025-02-29", TimeOfDay::None, Reading::NoSuchDay, QDate(), QTime()},
        IsoCase{"2025-13-01", TimeOfDay::None, Reading::NoSuchDay, QDate(), QTime()},
        IsoCase{"0000-01-01", TimeOfDay::None, Reading::NoSuchDay, QDate(), QTime()},
        IsoCase{"2025-2-28", TimeOfDay::None, Reading::NotADate, QDate(), QTime()},
        IsoCase{"2025/02/28", TimeOfDay::None, Reading::NotADate, QDate(), QTime()},
        IsoCase{" 2025-02-28", TimeOfDay::None, Reading::NotADate, QDate(), QTime()},
        IsoCase{"2025-02-2x", TimeOfDay::None, Reading::NotADate, QDate(), QTime()},
        IsoCase{"+025-02-28", TimeOfDay::None, Reading::NotADate, QDate(), QTime()},
        IsoCase{"", TimeOfDay::None, Reading::NotADate, QDate(), QTime()},
        IsoCase{"2025-02-28 07:08:09", TimeOfDay::None, Reading::NotADate, QDate(), QTime()},
        // As stored: the day, or the day and " hh:mm:ss".
        IsoCase{"2025-02-28", TimeOfDay::Stored, Reading::Date, QDate(2025, 2, 28), QTime()},
        IsoCase{"2025-02-28 07:08:09", TimeOfDay::Stored, Reading::Date, QDate(2025, 2, 28), QTime(7, 8, 9)},
        IsoCase{"2025-02-28 00:00:00", TimeOfDay::Stored, Reading::Date, QDate(2025, 2, 28), QTime(0, 0)},
        IsoCase{"2025-02-28 24:00:00", TimeOfDay::Stored, Reading::NoSuchDay, QDate(), QTime()},
        IsoCase{"2025-02-28 23:60:00", TimeOfDay::Stored, Reading::NoSuchDay, QDate(), QTime()},
        IsoCase{"2025-02-28T07:08:09", TimeOfDay::Stored, Reading::NotADate, QDate(), QTime()},
        IsoCase{"2025-02-28 07:08", TimeOfDay::Stored, Reading::NotADate, QDate(), QTime()},
        IsoCase{"2025-02-28 07-08-09", TimeOfDay::Stored, Reading::NotADate, QDate(), QTime()},
        // As typed: minutes, seconds if given, a blank or a 'T'.
        IsoCase{"2025-02-28 07:08", TimeOfDay::Typed, Reading::Date, QDate(2025, 2, 28), QTime(7, 8)},
        IsoCase{"2025-02-28T07:08:09", TimeOfDay::Typed, Reading::Date, QDate(2025, 2, 28), QTime(7, 8, 9)},
        IsoCase{"2025-02-28", TimeOfDay::Typed, Reading::Date, QDate(2025, 2, 28), QTime()},
        IsoCase{"2025-02-28 7:08", TimeOfDay::Typed, Reading::NotADate, QDate(), QTime()},
        IsoCase{"2025-02-28t07:08", TimeOfDay::Typed, Reading::NotADate, QDate(), QTime()},
        IsoCase{"2025-02-30 07:08", TimeOfDay::Typed, Reading::NoSuchDay, QDate(), QTime()}));

// Digits must be the ASCII '0' to '9' in either input form.
TEST(DateTextIso, TakesNoDigitOutsideAscii)
{
    QDate date;
    // Full-width digits look like a date but are not the fixed form.
    EXPECT_EQ(DateText::ReadIsoDate(QStringLiteral("２０２５-０２-２８"), date), Reading::NotADate);
    // A Latin-1 byte above 0x7F is no digit either.
    EXPECT_EQ(DateText::ReadIsoDate(QByteArrayView("2025-02-2\xb9"), date), Reading::NotADate);
}

// One Read case; the date is seeded to 1999-01-01, so an expected QDate() shows that Read cleared
// it.
struct TypedCase {
    const char* text;
    Reading reading;
    QDate date;
};

class DateTextTyped : public ::testing::TestWithParam<TypedCase> {};

TEST_P(DateTextTyped, ReadsWhatAClerkTypes)
{
    const TypedCase& c = GetParam();
    QDate date(1999, 1, 1);
    EXPECT_EQ(DateText::Read(QString::fromUtf8(c.text), date), c.reading);
    EXPECT_EQ(date, c.date);
}

// Read tolerates blanks around the text, takes '-', '/' or '.' between parts with one-digit month
// and day, and reads eight digits run together as yyyymmdd. Seven digits, or the month put first,
// is NotADate, and an impossible day is still NoSuchDay.
INSTANTIATE_TEST_SUITE_P(
    Table, DateTextTyped,
    ::testing::Values(TypedCase{"2025-02-28", Reading::Date, QDate(2025, 2, 28)},
                      TypedCase{" 2025/2/8 ", Reading::Date, QDate(2025, 2, 8)},
                      TypedCase{"2025.2.8", Reading::Date, QDate(2025, 2, 8)},
                      TypedCase{"20250228", Reading::Date, QDate(2025, 2, 28)},
                      TypedCase{"2025-02-30", Reading::NoSuchDay, QDate()},
                      TypedCase{"2025022", Reading::NotADate, QDate()},
                      TypedCase{"2/28/2025", Reading::NotADate, QDate()}));

} // namespace
