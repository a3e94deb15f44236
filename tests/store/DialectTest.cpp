/*
 * Exercises engine::Dialect::Translate, which turns statement text into SQL with ? markers plus a
 * list of Variant parameters. Date literals between # signs and text literals between apostrophes
 * become parameters, DELETE * FROM is rewritten, quoted names pass through, and malformed literals
 * throw an EngineError with a description. StorageText and ParseStorageText are checked too: they
 * give dates the fixed text form in which they are stored.
 */
#include "store/engine/Dialect.h"
#include "store/engine/EngineError.h"

#include <gtest/gtest.h>

using engine::Dialect;
using engine::EngineError;
using engine::Variant;

namespace {

QDateTime At(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0)
{
    return QDateTime(QDate(y, m, d), QTime(hh, mm, ss), Qt::UTC);
}

struct DateCase {
    const char* literal;
    QDateTime expected;
};

} // namespace

TEST(DialectTest, DateLiteralFormsBecomeDateParameters)
{
    // Slash forms with the year last are read month first, so #1/2/2019# is 2 January, while
    // dotted forms are day first, so #2.1.2019# is also 2 January. Spaces inside the hashes are
    // ignored, PM adds twelve hours (3:04:05 PM is 15:04:05), and 12 AM is midnight.
    const DateCase cases[] = {
        {"#2019-1-2#", At(2019, 1, 2)},
        {"#2019-01-02#", At(2019, 1, 2)},
        {"#2019/1/2#", At(2019, 1, 2)},
        {"#1/2/2019#", At(2019, 1, 2)}, // month first
        {"#12/31/2019#", At(2019, 12, 31)},
        {"#2.1.2019#", At(2019, 1, 2)}, // day first with dots
        {"# 2019-01-02 #", At(2019, 1, 2)},
        {"#2019-01-02 10:30#", At(2019, 1, 2, 10, 30)},
        {"#2019/1/2 9:05:07#", At(2019, 1, 2, 9, 5, 7)},
        {"#1/2/2019 3:04:05 PM#", At(2019, 1, 2, 15, 4, 5)},
        {"#1/2/2019 12:00:00 AM#", At(2019, 1, 2)},
        {"#2020-02-29#", At(2020, 2, 29)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.literal);
        // The literal sits between other SQL, so the test also checks that only the literal is
        // replaced and that the surrounding text, including x = 1, is kept.
        const auto statement =
            Dialect::Translate(QStringLiteral("select * from t where d >= %1 and x = 1").arg(QLatin1String(c.literal)));
        EXPECT_EQ(statement.Sql(), QStringLiteral("select * from t where d >= ? and x = 1"));
        ASSERT_EQ(statement.Parameters().size(), 1);
        // Exactly one parameter: the date, as a date Variant rather than text.
        EXPECT_EQ(statement.Parameters().at(0), Variant::FromDateTime(c.expected));
    }
}

TEST(DialectTest, EmptyOrInvalidDateLiteralIsAnErrorWithDescription)
{
    // These must be refused: empty literals, impossible dates (month 13, 30 February), two-digit
    // years, hour 24, PM after hour 13, unclosed or doubled hashes, an apostrophe inside, a stray
    // second #, and non-ASCII digits.
    const char* statements[] = {
        "insert into t values(##)",
        "insert into t values(#  #)",
        "insert into t values(#2019-13-45#)",
        "insert into t values(#2019-02-30#)",
        "insert into t values(#abc#)",
        "insert into t values(#19-1-2#)",
        "insert into t values(#2019-01-02 24:00#)",
        "insert into t values(#2019-01-02 13:00 PM#)",
        "insert into t values(#2019-01-02)",      // never closed
        "insert into t values(#2019-01-##02#)",   // holds a '#'
        "insert into t values(#2019'-01-02#)",    // an apostrophe is no part of a date
        "insert into t values(#2019-01-02#, #)",
        "select * from t where d = #２０１９-01-02#", // only ASCII digits
    };
    for (const char* text : statements) {
        SCOPED_TRACE(text);
        try {
            Dialect::Translate(QString::fromUtf8(text));
            ADD_FAILURE() << "accepted";
        } catch (const EngineError& error) {
            EXPECT_FALSE(error.Description().isEmpty());
        }
    }
}

TEST(DialectTest, TextLiteralsBecomeParametersWithDoubledApostrophesUndone)
{
    // A doubled apostrophe inside text stands for one apostrophe, so '' alone is the empty text
    // and '''' is a single apostrophe; a # inside text is text, not a date.
    const auto statement = Dialect::Translate(
        QStringLiteral("insert into t values('O''Brien', 'a#b#', '', '''', 'x'' or ''1''=''1')"));
    EXPECT_EQ(statement.Sql(), QStringLiteral("insert into t values(?, ?, ?, ?, ?)"));
    const QList<Variant> expected = {
        Variant::FromText(QStringLiteral("O'Brien")), Variant::FromText(QStringLiteral("a#b#")),
        Variant::FromText(QString()), Variant::FromText(QStringLiteral("'")),
        Variant::FromText(QStringLiteral("x' or '1'='1")),
    };
    // The last value, though shaped like SQL, stays a single text parameter and never reaches the
    // statement text.
    EXPECT_EQ(statement.Parameters(), expected);
}

TEST(DialectTest, UnterminatedTextIsAnError)
{
    EXPECT_THROW(Dialect::Translate(QStringLiteral("select * from t where a = 'x")), EngineError);
    // The second case ends with a doubled apostrophe, which is an escaped quote, so the literal is
    // still open.
    EXPECT_THROW(Dialect::Translate(QStringLiteral("select * from t where a = 'x''")), EngineError);
}

TEST(DialectTest, DeleteStarFromBecomesDeleteFrom)
{
    // The rewrite uppercases the keywords, collapses the spacing and also works with no space
    // before FROM; other statements keep their text.
    EXPECT_EQ(Dialect::Translate(QStringLiteral("Delete * from INVOICE where INV_CODE='1'")).Sql(),
              QStringLiteral("DELETE FROM INVOICE where INV_CODE=?"));
    EXPECT_EQ(Dialect::Translate(QStringLiteral("  delete  *FROM invoice")).Sql(),
              QStringLiteral("DELETE FROM invoice"));
    EXPECT_EQ(Dialect::Translate(QStringLiteral("Select * from invoice")).Sql(),
              QStringLiteral("Select * from invoice"));
    // Only the statement's own words are rewritten, never a value.
    const auto insert = Dialect::Translate(QStringLiteral("insert into t values('Delete * from x')"));
    EXPECT_EQ(insert.Parameters().at(0), Variant::FromText(QStringLiteral("Delete * from x")));
}

TEST(DialectTest, QuotedNamesPassThroughUntouched)
{
    // Double-quoted and bracketed names may hold ' or #, and neither may start a literal there.
    const auto statement = Dialect::Translate(QStringLiteral("select \"a'b\", [c#d] from t"));
    EXPECT_EQ(statement.Sql(), QStringLiteral("select \"a'b\", [c#d] from t"));
    EXPECT_TRUE(statement.Parameters().isEmpty());
}

TEST(DialectTest, EachBindingWritesItsOwnParameterMarkers)
{
    const auto statement = Dialect::Translate(QStringLiteral("select * from t where a = 'x' and d < #2019-1-2#"));
    // Sql takes a function from a 1-based parameter index to its marker, so one translation can be
    // written out for bindings that number their markers.
    EXPECT_EQ(statement.Sql([](int index) { return QStringLiteral("$%1").arg(index); }),
              QStringLiteral("select * from t where a = $1 and d < $2"));
}

// Statements whose values are all "?" markers skip the literal scan; they
// must come out as the scanned ones would, markers counted the same way.
TEST(DialectTest, MarkedStatementsKeepTheirTextAndCountTheirValues)
{
    const QList<Variant> two = {Variant::FromText(QStringLiteral("a")), Variant::FromInteger(7)};
    // Passing values says the statement already uses ? markers; the number of markers must match
    // the number of values.
    const auto statement = Dialect::Translate(QStringLiteral("insert into t (a, b) values (?, ?)"), two);
    EXPECT_EQ(statement.Sql(), QStringLiteral("insert into t (a, b) values (?, ?)"));
    EXPECT_EQ(statement.Sql([](int index) { return QStringLiteral("$%1").arg(index); }),
              QStringLiteral("insert into t (a, b) values ($1, $2)"));
    // Here LeadingSql returns the text up to the first marker.
    EXPECT_EQ(statement.LeadingSql(), QStringLiteral("insert into t (a, b) values ("));
    ASSERT_EQ(statement.Parameters().size(), 2);
    EXPECT_EQ(statement.Parameters().at(1).ToInteger(), 7);
    // One value for two markers, or two values for one marker, both throw.
    EXPECT_THROW(Dialect::Translate(QStringLiteral("select * from t where a = ? and b = ?"), {two.first()}),
                 EngineError);
    EXPECT_THROW(Dialect::Translate(QStringLiteral("select * from t where a = ?"), two), EngineError);
    // A marked statement that deletes everything is still rewritten.
    EXPECT_EQ(Dialect::Translate(QStringLiteral("Delete * from t where a = ?"), {two.first()}).Sql(),
              QStringLiteral("DELETE FROM t where a = ?"));
}

TEST(DialectTest, StoredDatesAreTextThatSortsInTimeOrder)
{
    EXPECT_EQ(Dialect::StorageText(At(2019, 1, 2)), QStringLiteral("2019-01-02"));
    EXPECT_EQ(Dialect::StorageText(At(2019, 1, 2, 7, 8, 9)), QStringLiteral("2019-01-02 07:08:09"));
    EXPECT_EQ(Dialect::ParseStorageText(QStringLiteral("2019-01-02 07:08:09")), At(2019, 1, 2, 7, 8, 9));
    EXPECT_EQ(Dialect::ParseStorageText(QStringLiteral("2019-01-02")), At(2019, 1, 2));
    // Parsing accepts only zero-padded fields, exactly one space before the time and real calendar
    // dates; a T separator, trailing spaces, hour 24, a sign, slashes and stray letters all fail.
    EXPECT_FALSE(Dialect::ParseStorageText(QStringLiteral("2019-1-2")).has_value());
    EXPECT_FALSE(Dialect::ParseStorageText(QStringLiteral("2019-02-30")).has_value());
    for (const char* text : {"2019-01-02T07:08:09", "2019-01-02 7:08:09 ", "2019-01-02 24:00:00", "2019-01-02 ",
                             "+019-01-02", "2019/01/02", "2019-01-0x", "2019-01-02 07:08:0x"})
        EXPECT_FALSE(Dialect::ParseStorageText(QString::fromLatin1(text)).has_value()) << text;
    // Because every field is zero-padded, comparing the texts orders dates in time: 2019-09-30
    // sorts before 2019-10-01, and a day with no time sorts before the same day at 00:00:01.
    EXPECT_LT(Dialect::StorageText(At(2019, 9, 30)), Dialect::StorageText(At(2019, 10, 1)));
    EXPECT_LT(Dialect::StorageText(At(2019, 10, 1)), Dialect::StorageText(At(2019, 10, 1, 0, 0, 1)));
}
