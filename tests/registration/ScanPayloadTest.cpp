/*
 * Table-driven checks of ParseScanPayload, which turns a scanned comma-separated invoice text into
 * an InvoiceRecord, plus direct checks of InvoiceRules::IsValidAmount. Each accepted payload is
 * parsed into a record preloaded with stale OpDate and Backup values, then compared field by field
 * with an expected record built by Invoice. Each rejected payload must return false and leave a
 * sentinel Code unchanged. Every parse gets the same fixed kToday, so the date limits do not
 * depend on the clock. The amount checks run each string through both the text and the byte
 * overload, so the two overloads are held to one set of answers.
 */
#include "registration/InvoiceRules.h"
#include "registration/ScanPayload.h"

#include <gtest/gtest.h>

namespace {

// Fixed reference day for the date window: 20261213, one day later, is accepted and 20261214 is
// rejected, so changing this value moves both of those table rows.
const QDate kToday(2026, 12, 12);

// One accepted case. The name becomes the test's suffix through the lambda that ends the
// instantiation, so it must be unique and made only of letters, digits or underscores.
struct Accepted {
    const char* name;
    QString payload;
    InvoiceRecord expected;
};

// Builds the expected record from the eight parsed fields in payload order, with Date already in
// yyyy-MM-dd form. OpDate and Backup stay as a fresh InvoiceRecord holds them.
InvoiceRecord Invoice(QString top, QString sub, QString code, QString number, QString value,
                      QString date, QString checkCode, QString checkBit)
{
    InvoiceRecord r;
    r.TopType = top;
    r.SubType = sub;
    r.Code = code;
    r.Number = number;
    r.Value = value;
    r.Date = date;
    r.CheckCode = checkCode;
    r.CheckBit = checkBit;
    return r;
}

// Also compares OpDate and Backup, so a passing case shows that the parser replaced the stale
// values the test set beforehand.
void ExpectSame(const InvoiceRecord& a, const InvoiceRecord& b)
{
    EXPECT_EQ(a.TopType, b.TopType);
    EXPECT_EQ(a.SubType, b.SubType);
    EXPECT_EQ(a.Code, b.Code);
    EXPECT_EQ(a.Number, b.Number);
    EXPECT_EQ(a.Value, b.Value);
    EXPECT_EQ(a.Date, b.Date);
    EXPECT_EQ(a.CheckCode, b.CheckCode);
    EXPECT_EQ(a.CheckBit, b.CheckBit);
    EXPECT_EQ(a.OpDate, b.OpDate);
    EXPECT_EQ(a.Backup, b.Backup);
}

class AcceptedPayloads : public ::testing::TestWithParam<Accepted> {};

TEST_P(AcceptedPayloads, FillTheInvoice)
{
    InvoiceRecord invoice;
    // Stale values that a successful parse must reset to what a fresh record holds, since the
    // expected records never set them.
    invoice.Backup = "stale remark";
    invoice.OpDate = "2000-01-01";
    // ASSERT stops the case here, because comparing the fields after a failed parse would only add
    // noise.
    ASSERT_TRUE(ParseScanPayload(GetParam().payload, invoice, kToday));
    ExpectSame(invoice, GetParam().expected);
}

// Rules traced from the rows. The check code keeps its last six characters (85342965681116380258
// gives 380258, ABCDEFGH gives CDEFGH) or all of a shorter one (9335). An eighth field is the
// check bit, but with a ninth field the check bit stays empty. Blanks and a trailing carriage
// return are trimmed. An empty code passes with a twenty-digit number.
INSTANTIATE_TEST_SUITE_P(
    Table, AcceptedPayloads,
    ::testing::Values(
        Accepted{"SevenFields", "01,10,011001605111,80100798,64.9,20161018,85342965681116380258",
                 Invoice("01", "10", "011001605111", "80100798", "64.9", "2016-10-18", "380258", "")},
        Accepted{"EightFieldsClosingComma",
                 "01,04,4200161350,00015045,165106.00,20160501,48114255542168294433,DBFE,",
                 Invoice("01", "04", "4200161350", "00015045", "165106.00", "2016-05-01", "294433", "DBFE")},
        Accepted{"EmptyCheckCode", "01,01,1200154130,03630024,94339.62,20160621,,9335,",
                 Invoice("01", "01", "1200154130", "03630024", "94339.62", "2016-06-21", "", "9335")},
        Accepted{"NineFieldsNoCheckBit", "01,04,4200161350,00015045,1.00,20160501,ABCDEFGH,DBFE,X,",
                 Invoice("01", "04", "4200161350", "00015045", "1.00", "2016-05-01", "CDEFGH", "")},
        Accepted{"ShortCheckCodeKeptWhole", "01,04,4200161350,00015045,1.00,20160501,9335",
                 Invoice("01", "04", "4200161350", "00015045", "1.00", "2016-05-01", "9335", "")},
        Accepted{"BlanksAndCarriageReturnTrimmed",
                 " 01 , 04 ,4200161350 , 00015045,1.00 ,20160501, 123456789 ,AB \r",
                 Invoice("01", "04", "4200161350", "00015045", "1.00", "2016-05-01", "456789", "AB")},
        Accepted{"RedLetterNegativeAmount", "01,04,4200161350,00015045,-64.90,20160501,123456",
                 Invoice("01", "04", "4200161350", "00015045", "-64.90", "2016-05-01", "123456", "")},
        Accepted{"EarliestDate", "01,04,4200161350,00015045,1,19940101,123456",
                 Invoice("01", "04", "4200161350", "00015045", "1", "1994-01-01", "123456", "")},
        Accepted{"TomorrowsDate", "01,04,4200161350,00015045,1,20261213,123456",
                 Invoice("01", "04", "4200161350", "00015045", "1", "2026-12-13", "123456", "")},
        Accepted{"DigitalInvoiceWithoutCode", "01,32,,23442000000014209621,112,20230215,,74AE",
                 Invoice("01", "32", "", "23442000000014209621", "112", "2023-02-15", "", "74AE")},
        Accepted{"DigitalSpecialInvoice", "01,31,,23442000000014209622,1000.00,20231130,,",
                 Invoice("01", "31", "", "23442000000014209622", "1000.00", "2023-11-30", "", "")},
        // Typed through an input method left in Chinese mode, or in its
        // full-width mode: the same invoice.
        Accepted{"ChineseCommasAndFullStop",
                 QStringLiteral("01，04，044031900111，11111111，100。00，20240115，12345678901234567890，AB12"),
                 Invoice("01", "04", "044031900111", "11111111", "100.00", "2024-01-15", "567890", "AB12")},
        Accepted{"FullWidthThroughout",
                 QStringLiteral("０１，３２，，２３４４２０００００００１４２０９６２１，１１２．５０，２０２３０２１５，，７４ＡＥ"),
                 Invoice("01", "32", "", "23442000000014209621", "112.50", "2023-02-15", "", "74AE")},
        Accepted{"Latin1LettersInTheCheckBit", QStringLiteral("01,04,4200161350,00015045,1.00,20160501,123456,\u00C9t\u00E9"),
                 Invoice("01", "04", "4200161350", "00015045", "1.00", "2016-05-01", "123456", QStringLiteral("\u00C9t\u00E9"))}),
    [](const auto& info) { return std::string(info.param.name); });

// A payload the parser must refuse. As in Accepted, its name serves as the test suffix.
struct Rejected {
    const char* name;
    QString payload;
};

class RejectedPayloads : public ::testing::TestWithParam<Rejected> {};

TEST_P(RejectedPayloads, LeaveTheInvoiceAlone)
{
    InvoiceRecord invoice;
    // Sentinel showing that a refused payload does not overwrite Code.
    invoice.Code = "untouched";
    EXPECT_FALSE(ParseScanPayload(GetParam().payload, invoice, kToday));
    EXPECT_EQ(invoice.Code, "untouched");
}

// Limits traced from the rows. A payload needs at least seven fields; six fail, even with a
// closing comma. A code of 10 or 12 digits passes and one of 11 fails. A number of 8 or 20 digits
// passes, while 9 or 21 fail. An empty code fails with an 8-digit number. An amount takes at most
// two decimals and no exponent or NaN. A date must be eight digits forming a real day from
// 19940101 to kToday plus one. The check bit allows letters and digits up to 64 characters. Text
// in front of the top type fails, and so does a tab inside a field.
INSTANTIATE_TEST_SUITE_P(
    Table, RejectedPayloads,
    ::testing::Values(Rejected{"Empty", ""},
                      Rejected{"NoComma", "0110011001605111"},
                      Rejected{"SixFields", "01,10,011001605111,80100798,64.9,20161018"},
                      Rejected{"SixFieldsAndClosingComma", "01,10,011001605111,80100798,64.9,20161018,"},
                      Rejected{"EmptyCode", "01,10,,80100798,64.9,20161018,853429"},
                      Rejected{"BlankCode", "01,10,  ,80100798,64.9,20161018,853429"},
                      Rejected{"NoCodeNineteenDigits", "01,32,,2344200000001420962,112,20230215,,74AE"},
                      Rejected{"NoCodeTwentyOneDigits", "01,32,,234420000000142096210,112,20230215,,74AE"},
                      Rejected{"NoCodeTwentyWithLetter", "01,32,,2344200000001420962X,112,20230215,,74AE"},
                      Rejected{"ChineseCheckBit", QStringLiteral("01,04,044031900111,11111111,100.00,20240115,12345678901234567890,中文")},
                      Rejected{"CheckBitWithPunctuation", "01,04,044031900111,11111111,100.00,20240115,123456,A-B"},
                      Rejected{"CheckBitOverSixtyFourCharacters",
                               "01,04,044031900111,11111111,100.00,20240115,123456," + QString(65, 'A')},
                      Rejected{"ChineseCheckCode", QStringLiteral("01,04,044031900111,11111111,100.00,20240115,校验码")},
                      Rejected{"ReplacementCharacterInTheCheckCode",
                               QStringLiteral("01,04,044031900111,11111111,100.00,20240115,1\uFFFD")},
                      Rejected{"FullWidthButStillNoInvoice", QStringLiteral("０１，０４，１２３")},
                      Rejected{"CodeOfElevenDigits", "01,04,42001613501,00015045,1.00,20160501,123456"},
                      Rejected{"CodeWithLetter", "01,04,420016135X,00015045,1.00,20160501,123456"},
                      Rejected{"NumberOfTwentyOneDigits", "01,10,011001605111,801007981234567890123,64.9,20161018,1"},
                      Rejected{"NumberOfNineDigits", "01,10,011001605111,801007981,64.9,20161018,1"},
                      Rejected{"TwoPayloadsRunTogether",
                               "01,10,011001605111,80100798,64.9,20161018,8534296568111638025801,04,4200161350,"
                               "00015045,165106.00,20160501,48114255542168294433,DBFE,"},
                      Rejected{"CutOffPayloadInFront", "01,10,01,10,011001605126,80100816,10,20161018,8534"},
                      Rejected{"LeftoverTextInFrontOfTopType", "abc01,04,4200161350,00015045,1.00,20160501,1"},
                      Rejected{"AmountWithThreeDecimals", "01,04,4200161350,00015045,1.001,20160501,1"},
                      Rejected{"AmountWithExponent", "01,04,4200161350,00015045,1e308,20160501,1"},
                      Rejected{"AmountNaN", "01,04,4200161350,00015045,NaN,20160501,1"},
                      Rejected{"AmountEmpty", "01,04,4200161350,00015045,,20160501,1"},
                      Rejected{"DateOfSevenCharacters", "01,04,4200161350,00015045,1.00,2016051,1"},
                      Rejected{"DateNotDigits", "01,04,4200161350,00015045,1.00,abcdefgh,1"},
                      Rejected{"ImpossibleDate", "01,04,4200161350,00015045,1.00,55556666,1"},
                      Rejected{"DateBeforeTheEarliest", "01,04,4200161350,00015045,1.00,19931231,1"},
                      Rejected{"DateAfterTomorrow", "01,04,4200161350,00015045,1.00,20261214,1"},
                      Rejected{"TabInsideAField", "01,04,4200161350,00015045,1.00,20160501,12\t3456"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

// The amount rule holds to the text's very end: a line break after the
// digits is not part of an amount.
TEST(InvoiceRules, ATrailingLineBreakIsNotPartOfAnAmount)
{
    // The same digits without the break pass, so the failures below come from the line break
    // alone.
    EXPECT_TRUE(InvoiceRules::IsValidAmount(QStringLiteral("1.00")));
    EXPECT_FALSE(InvoiceRules::IsValidAmount(QStringLiteral("1.00\n")));
    EXPECT_FALSE(InvoiceRules::IsValidAmount(QStringLiteral("100\n")));
}

// One rule, whether the amount comes as text (a scan, the form) or as a
// backup line's bytes.
TEST(InvoiceRules, AnAmountFollowsOneRuleAsTextAndAsBytes)
{
    // The table shows these limits: up to 15 integer digits (123456789012345.99 passes,
    // 1234567890123456 fails), an optional leading minus, and an optional point with digits on
    // both sides followed by one or two decimals.
    const struct {
        const char* amount;
        bool valid;
    } cases[] = {
        {"1", true},           {"0.5", true},      {"-1.00", true},  {"123456789012345.99", true},
        {"", false},           {"-", false},       {"1.", false},    {".5", false},
        {"1.000", false},      {"--1", false},     {"1e5", false},   {" 1", false},
        {"1,00", false},       {"1.0.0", false},   {"1.-1", false},  {"1234567890123456", false},
        {"\xef\xbc\x91", false}, // a full-width 1
    };
    for (const auto& [amount, valid] : cases) {
        // Each row is checked once as decoded UTF-8 text and once as raw bytes. The amount is
        // streamed into the failure message so that a failing row names its input.
        EXPECT_EQ(InvoiceRules::IsValidAmount(QString::fromUtf8(amount)), valid) << amount;
        EXPECT_EQ(InvoiceRules::IsValidAmount(QByteArrayView(amount)), valid) << amount;
    }
}
