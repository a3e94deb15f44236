/*
 * Tests the backup line format, and whether export and import agree on it. BackupLineComposer
 * joins eleven values, plus an optional remark, with commas. BackupLineParser splits and trims a
 * line back into fields, and BackupValueCheck refuses values that would break a line.
 * BackupFileName and Dialect::StorageText fix the file name and the date text. One test chains
 * composer, writer, reader and parser through a real file; the last two hold the export's checks,
 * ComposedLineCheck and BackupLineCheck::Passes, to the import's full BackupLineCheck::Check on
 * the same lines.
 */
#include "backup/BackupField.h"
#include "backup/BackupFileName.h"
#include "backup/BackupFileReader.h"
#include "backup/BackupFileWriter.h"
#include "backup/BackupLineComposer.h"
#include "backup/BackupLineParser.h"
#include "backup/BackupValueCheck.h"
#include "backup/BackupLineCheck.h"
#include "backup/BackupRemark.h"
#include "backup/ComposedLineCheck.h"
#include "store/engine/Dialect.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <ostream>

namespace {

// A complete invoice in field order; tests copy it and replace single fields by index, such as
// BackupTopType at 0, BackupCheckBit at 8 and BackupAutoScan at 10.
const QStringList kInvoice = {"01",  "04", "00015045", "4200161350", "165106.00", "2016-05-01",
                              "48114255542168294433", "1", "DBFE", "2024-03-05", "1"};

TEST(BackupLineComposer, JoinsElevenValuesWithTenSeparators)
{
    EXPECT_EQ(BackupLineComposer::Compose(kInvoice),
              "01,04,00015045,4200161350,165106.00,2016-05-01,48114255542168294433,1,DBFE,2024-03-05,1");
    // A null value writes nothing between its separators: nulling the first, ninth and eleventh
    // fields gives a leading comma, two adjacent commas and a trailing comma.
    QStringList withNulls = kInvoice;
    withNulls[BackupTopType] = QString();
    withNulls[BackupCheckBit] = QString();
    withNulls[BackupAutoScan] = QString();
    EXPECT_EQ(BackupLineComposer::Compose(withNulls),
              ",04,00015045,4200161350,165106.00,2016-05-01,48114255542168294433,1,,2024-03-05,");
    // Missing values are written empty and values past the eleventh are dropped, so both calls
    // still give ten separators.
    EXPECT_EQ(BackupLineComposer::Compose({}), ",,,,,,,,,,");
    EXPECT_EQ(BackupLineComposer::Compose(kInvoice + QStringList{"extra"}),
              BackupLineComposer::Compose(kInvoice));
}

// accepted is Parse's return value; fields is what the output list must hold afterwards, empty
// when the line is rejected.
struct ParseCase {
    const char* name;
    QString line;
    bool accepted;
    QStringList fields;
};

void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

class BackupLineParserCases : public ::testing::TestWithParam<ParseCase> {};

TEST_P(BackupLineParserCases, SplitsOrRejects)
{
    const ParseCase& c = GetParam();
    // Starts with a stale entry, so the test also shows that Parse replaces the list on success
    // and clears it on rejection.
    QStringList fields{"stale"};
    EXPECT_EQ(BackupLineParser::Parse(c.line, fields), c.accepted);
    EXPECT_EQ(fields, c.fields);
}

// Blanks around fields and a trailing CR are trimmed, and values past the eleventh are left out of
// the list. A comma inside a value therefore shifts every later value one place and pushes the
// last two out. A line ending in its separator is rejected like a line of ten fields, so an empty
// last value cannot be written that way.
INSTANTIATE_TEST_SUITE_P(
    Table, BackupLineParserCases,
    ::testing::Values(
        ParseCase{"Plain", "a,b,n,c,v,d,k,1,,o,0", true, {"a", "b", "n", "c", "v", "d", "k", "1", "", "o", "0"}},
        ParseCase{"BlanksAroundFieldsAndLine", "  a , b ,n, c ,v,d ,k,1, ,o,0 \r",
                  true, {"a", "b", "n", "c", "v", "d", "k", "1", "", "o", "0"}},
        ParseCase{"CommaInsideAValueShifts", "a,b,n,c,v,x,y,d,k,1,,o,0",
                  true, {"a", "b", "n", "c", "v", "x", "y", "d", "k", "1", ""}},
        ParseCase{"TenFields", "a,b,n,c,v,d,k,1,,o", false, {}},
        ParseCase{"NullLastValueLeavesTen", "a,b,n,c,v,d,k,1,,o,", false, {}},
        ParseCase{"EmptyLine", "", false, {}},
        ParseCase{"BlankLine", " \t", false, {}}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// The third field is the number and the fourth the code, not the reverse; the column names must
// follow the same indices.
TEST(BackupLineParser, TakesCodeFromFieldFourAndNumberFromFieldThree)
{
    QStringList fields;
    ASSERT_TRUE(BackupLineParser::Parse(BackupLineComposer::Compose(kInvoice), fields));
    EXPECT_EQ(fields.at(BackupCode), "4200161350");
    EXPECT_EQ(fields.at(BackupNumber), "00015045");
    EXPECT_STREQ(kBackupColumnNames[BackupCode], "INV_CODE");
    EXPECT_STREQ(kBackupColumnNames[BackupNumber], "INV_NUMBER");
}

struct ValueCase {
    const char* name;
    QString value;
    BackupValueCheck::Problem problem;
};

void PrintTo(const ValueCase& c, std::ostream* os)
{
    *os << c.name;
}

class BackupValueCheckCases : public ::testing::TestWithParam<ValueCase> {};

TEST_P(BackupValueCheckCases, NamesTheProblem)
{
    const ValueCase& c = GetParam();
    EXPECT_EQ(BackupValueCheck::Check(c.value), c.problem);
    // Describe gives a message for each problem in the table and an empty one only for None.
    EXPECT_EQ(BackupValueCheck::Describe(c.problem).isEmpty(),
              c.problem == BackupValueCheck::Problem::None);
}

using Problem = BackupValueCheck::Problem;
// Characters up to U+00FF pass, and the apostrophe is left for the store to handle; U+0100 and
// above is WideCharacter. In the last row the wide character ahead of the comma decides the
// result.
INSTANTIATE_TEST_SUITE_P(
    Table, BackupValueCheckCases,
    ::testing::Values(
        ValueCase{"Empty", QString(), Problem::None},
        ValueCase{"Ascii", "165106.00", Problem::None},
        ValueCase{"ApostropheIsTheStoresBusiness", "O'Brien", Problem::None},
        ValueCase{"Latin1Top", QString::fromLatin1("caf\xE9\xFF"), Problem::None},
        ValueCase{"Comma", "1,5", Problem::Separator},
        ValueCase{"LineFeed", "a\nb", Problem::LineBreak},
        ValueCase{"CarriageReturn", "a\r", Problem::LineBreak},
        ValueCase{"Chinese", QStringLiteral("办公用品"), Problem::WideCharacter},
        ValueCase{"JustAboveLatin1", QString(QChar(0x100)), Problem::WideCharacter},
        ValueCase{"Euro", QStringLiteral("€5"), Problem::WideCharacter},
        ValueCase{"FirstProblemWins", QStringLiteral("发,"), Problem::WideCharacter}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

// CheckAll refuses a comma inside any single value, while CheckLine accepts the separators of a
// composed line yet still refuses a line break.
TEST(BackupValueCheck, ChecksEveryValueAndAllowsSeparatorsInALine)
{
    EXPECT_EQ(BackupValueCheck::CheckAll(kInvoice), Problem::None);
    QStringList bad = kInvoice;
    bad[BackupCheckCode] = "12,34";
    EXPECT_EQ(BackupValueCheck::CheckAll(bad), Problem::Separator);
    EXPECT_EQ(BackupValueCheck::CheckLine(BackupLineComposer::Compose(kInvoice)), Problem::None);
    EXPECT_EQ(BackupValueCheck::CheckLine(QStringLiteral("a,b\n")), Problem::LineBreak);
}

TEST(BackupDates, AreWrittenInOneFixedForm)
{
    // Midnight is written as the date alone, even with 500 ms, so milliseconds are ignored. One
    // nonzero second adds the time as hh:mm:ss. Invalid dates and times give a null string.
    const QDate day(2019, 1, 2);
    EXPECT_EQ(engine::Dialect::StorageText(day), "2019-01-02");
    EXPECT_EQ(engine::Dialect::StorageText(QDateTime(day, QTime(0, 0))), "2019-01-02");
    EXPECT_EQ(engine::Dialect::StorageText(QDateTime(day, QTime(0, 0, 0, 500))), "2019-01-02");
    EXPECT_EQ(engine::Dialect::StorageText(QDateTime(day, QTime(13, 5, 9))), "2019-01-02 13:05:09");
    EXPECT_EQ(engine::Dialect::StorageText(QDateTime(day, QTime(0, 0, 1))), "2019-01-02 00:00:01");
    EXPECT_TRUE(engine::Dialect::StorageText(QDate()).isNull());
    EXPECT_TRUE(engine::Dialect::StorageText(QDateTime()).isNull());
}

TEST(BackupFileName, NamesTheFileAfterTheLocalTime)
{
    // Backup, then yyyyMMddhhmmss, then .dat: 6 + 14 + 4 = 24 characters, on the 24-hour clock as
    // the 23:59:59 row shows.
    const QString name = BackupFileName::For(QDateTime(QDate(2024, 3, 5), QTime(4, 7, 9)));
    EXPECT_EQ(name, "Backup20240305040709.dat");
    EXPECT_EQ(name.size(), 24);
    EXPECT_EQ(BackupFileName::For(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59))),
              "Backup20241231235959.dat");
}

TEST(BackupFileName, JoinsWithExactlyOneSlash)
{
    const QString name = "Backup20240305040709.dat";
    // A trailing slash on the folder is not doubled, and an empty folder leaves the bare name.
    EXPECT_EQ(BackupFileName::Join("/home/clerk", name), "/home/clerk/" + name);
    EXPECT_EQ(BackupFileName::Join("/home/clerk/", name), "/home/clerk/" + name);
    EXPECT_EQ(BackupFileName::Join("/", name), "/" + name);
    EXPECT_EQ(BackupFileName::Join("", name), name);
}

// Lines made by the composer and the date helper come back field for field
// through a real file, dates and high Latin-1 characters included.
TEST(BackupFormat, LinesRoundTripThroughAFile)
{
    // Midnight and non-midnight times, a leap day among them, feed both the date field and the
    // operation-date field.
    const QDateTime dates[] = {
        QDateTime(QDate(2019, 1, 2), QTime(0, 0)),
        QDateTime(QDate(2016, 12, 31), QTime(23, 59, 58)),
        QDateTime(QDate(2000, 2, 29), QTime(9, 0, 1)),
        QDateTime(QDate(1999, 10, 10), QTime(12, 0)),
    };
    // Every character from 0x80 to 0xFF; each must survive as a single Latin-1 byte.
    QString highBytes;
    for (char16_t c = 0x80; c <= 0xFF; ++c)
        highBytes += QChar(c);

    QList<QStringList> written;
    for (const QDateTime& date : dates) {
        QStringList values = kInvoice;
        values[BackupDate] = engine::Dialect::StorageText(date.date());
        values[BackupOpDate] = engine::Dialect::StorageText(date);
        values[BackupValue] = highBytes;
        ASSERT_EQ(BackupValueCheck::CheckAll(values), Problem::None);
        written << values;
    }
    // An invalid date gives a null string, written and read back as an empty field alongside an
    // empty first field.
    QStringList empties = kInvoice;
    empties[BackupTopType] = QString();
    empties[BackupDate] = engine::Dialect::StorageText(QDate());
    written << empties;

    QTemporaryDir dir;
    const QString path = BackupFileName::Join(dir.path(), BackupFileName::For(dates[1]));
    BackupFileWriter writer;
    ASSERT_TRUE(writer.Open(path));
    for (const QStringList& values : written)
        ASSERT_TRUE(writer.WriteLine(BackupLineComposer::Compose(values)));
    ASSERT_TRUE(writer.Close());

    BackupFileReader reader;
    ASSERT_TRUE(reader.Open(path));
    QList<QStringList> read;
    QString line;
    while (reader.ReadLine(line)) {
        QStringList fields;
        ASSERT_TRUE(BackupLineParser::Parse(line, fields)) << line.toStdString();
        read << fields;
    }
    EXPECT_EQ(read, written);
    // The second row's operation date keeps its time down to the second.
    EXPECT_EQ(read.at(1).at(BackupOpDate), "2016-12-31 23:59:58");
}

// The export's check of a line from its values gives what the import makes
// of the composed line's text (split, then checked), and the bytes it writes
// are that text's: trimmed values, a last field lost to a line ending in
// its separator, a refused remark, and values the import refuses.
TEST(ComposedLineCheck, GivesWhatTheImportMakesOfTheComposedLine)
{
    const QDate today(2024, 6, 30);
    // Returns a copy of the invoice with one value replaced.
    const auto with = [](int field, const QString& value) {
        QStringList values = kInvoice;
        values[field] = value;
        return values;
    };
    // Each case pairs values with a remark. They cover blanks that the parser trims, an empty or
    // blank last field that the line loses, a non-breaking space, and values the import refuses.
    // They also cover a tab in a remark and a remark one character over kMaxLength.
    const struct {
        QStringList values;
        QString remark;
    } cases[] = {
        {kInvoice, QString()},
        {kInvoice, QStringLiteral("张三")},
        {with(BackupNumber, QStringLiteral(" 00015045 ")), QString()},
        {with(BackupTopType, QStringLiteral("  01")), QStringLiteral("李四")},
        {with(BackupAutoScan, QString()), QString()},
        {with(BackupAutoScan, QStringLiteral("  ")), QString()},
        {with(BackupAutoScan, QString()), QStringLiteral("王五")},
        {with(BackupAutoScan, QStringLiteral("1\u00A0")), QString()},
        {with(BackupValue, QStringLiteral("abc")), QStringLiteral("张三")},
        {with(BackupCode, QString()), QString()},
        {with(BackupDate, QStringLiteral("2016-02-30")), QString()},
        {with(BackupCheckBit, QStringLiteral("a\u0001")), QString()},
        {kInvoice, QStringLiteral("a\tb")},
        {kInvoice, QString(BackupRemark::kMaxLength + 1, QChar(0x4E00))},
    };
    // One checker serves all cases, so remark verdicts it remembers carry over from case to case
    // and round to round.
    ComposedLineCheck check(today);
    for (const auto& example : cases) {
        SCOPED_TRACE(example.values.join(QLatin1Char('|')).toStdString() + " / " + example.remark.toStdString());
        ASSERT_EQ(BackupValueCheck::CheckAll(example.values), BackupValueCheck::Problem::None);
        const QString line = BackupLineComposer::Compose(example.values, example.remark);
        QStringList fields;
        QStringList extra;
        QString remark;
        QString importRule;
        int importField = -1;
        // A line the parser rejects is what the import reports with its short-line rule against
        // the last field, BackupAutoScan.
        if (!BackupLineParser::Parse(line, fields, extra)) {
            importRule = QStringLiteral("字段不全");
            importField = BackupAutoScan;
        } else {
            const BackupLineCheck::Problem problem = BackupLineCheck::Check(fields, extra, remark, today);
            importRule = problem.rule;
            importField = problem.field;
        }
        // Twice: the second time the remark's verdict comes from memory.
        for (int round = 0; round < 2; ++round) {
            // EncodedRemark gives the remark's field form, and Check judges the values and that
            // field together; field and rule must match the import's on the parsed line.
            const QString encoded = check.EncodedRemark(example.remark);
            const BackupLineCheck::Problem problem = check.Check(example.values, encoded);
            EXPECT_EQ(problem.field, importField);
            EXPECT_EQ(problem.rule.toStdString(), importRule.toStdString());
            // The leading x shows that AppendFileLine appends; what it adds must be the composed
            // line in Latin-1 followed by CR LF.
            QByteArray bytes = "x";
            BackupLineComposer::AppendFileLine(bytes, example.values, encoded);
            EXPECT_EQ(bytes, "x" + line.toLatin1() + "\r\n");
        }
    }
}

// The export's quick check on bytes lets a line through only when the
// import's full check would, and lets the usual lines through: an edge of
// each rule on either side, and forms the full check takes but leaves to it.
TEST(BackupLineCheck, PassesOnlyLinesTheFullCheckTakes)
{
    // today fixes the date limits: 2024-07-01 passes and 2024-07-02 fails, so a date may lie at
    // most one day after today.
    const QDate today(2024, 6, 30);
    // Field -1 leaves the invoice unchanged. Every other row moves one field just across a rule's
    // edge. For example, 15 integer digits with two decimals pass and 16 digits fail. A 10-digit
    // code passes and an 11-digit one fails, and a 64-byte check code passes while 65 bytes fail.
    const struct {
        int field;
        QByteArray value;
        bool passes;
    } cases[] = {
        {-1, QByteArray(), true},
        {BackupValue, "-0.5", true},
        {BackupValue, "123456789012345.99", true},
        {BackupValue, "1234567890123456", false},
        {BackupValue, "1.", false},
        {BackupValue, ".5", false},
        {BackupValue, "1.234", false},
        {BackupValue, "-", false},
        {BackupValue, "", true},
        {BackupDate, "2016-02-29", true},
        {BackupDate, "2016-02-30", false},
        {BackupDate, "1993-12-31", false},
        {BackupDate, "2024-07-01", true},
        {BackupDate, "2024-07-02", false},
        {BackupDate, "2024-06-30 12:00:00", true},
        {BackupDate, "2024-06-30 24:00:00", false},
        {BackupDate, "2024/6/30", false}, // taken, but by the full check only
        {BackupOpDate, "1993-12-31", false},
        {BackupOpDate, "", true},
        {BackupCode, "", false},
        {BackupCode, "14403190011", false},
        {BackupCode, "1440319001", true},
        {BackupNumber, "0001504a", false},
        {BackupNumber, "000150450", false},
        {BackupTopType, "0a", false},
        {BackupTopType, "", true},
        {BackupTopType, " 01", false},
        {BackupAutoScan, "2", false},
        {BackupAutoScan, "", false},
        {BackupCheckBit, "\xe9", false},
        {BackupCheckBit, "a,b", false},
        {BackupCheckCode, "AB CD", true},
        {BackupCheckCode, "ABCD ", false},
        {BackupOpDate, "2024-06-30 00:00:00", true},
        {BackupCheckCode, QByteArray(64, '7'), true},
        {BackupCheckCode, QByteArray(65, '7'), false},
    };
    // Passes works on views of Latin-1 bytes, as the export sees them; the bytes array owns that
    // data so the views stay valid during the call.
    const auto passes = [&today](const QStringList& values) {
        std::array<QByteArray, BackupFieldCount> bytes;
        std::array<QByteArrayView, BackupFieldCount> fields;
        for (int i = 0; i < BackupFieldCount; ++i) {
            bytes[i] = values.at(i).toLatin1();
            fields[i] = bytes[i];
        }
        return BackupLineCheck::Passes(fields, today);
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(std::to_string(example.field) + " " + example.value.toStdString());
        QStringList values = kInvoice;
        if (example.field >= 0)
            values[example.field] = QString::fromLatin1(example.value);
        EXPECT_EQ(passes(values), example.passes);
        QString remark;
        // Only one direction is checked: whatever Passes lets through, Check must accept, while a
        // row Passes refuses may still be taken by Check, like the slashed date.
        if (passes(values)) {
            EXPECT_TRUE(BackupLineCheck::Check(values, QStringList(), remark, today).IsNone());
        }
    }
    // A fully digital e-invoice: no code, a number of 20 digits.
    QStringList digital = kInvoice;
    digital[BackupCode].clear();
    digital[BackupNumber] = QStringLiteral("24442000000012345678");
    EXPECT_TRUE(passes(digital));
}

} // namespace
