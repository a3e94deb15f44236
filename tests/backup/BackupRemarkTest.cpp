/*
 * Tests how a free-text remark travels as a twelfth field after the eleven invoice values.
 * BackupLineComposer writes it through BackupRemark::Encode using only ASCII, and BackupLineParser
 * hands it back in its extra list. BackupRemark::Decode then returns the text, or says why it was
 * refused. One test splits our line at commas as the Windows program does, and shows its first
 * eleven fields are unchanged.
 */
#include "backup/BackupField.h"
#include "backup/BackupLineComposer.h"
#include "backup/BackupLineParser.h"
#include "backup/BackupRemark.h"
#include "text/SplitFields.h"

#include <gtest/gtest.h>

namespace {

QStringList Fields()
{
    // Eleven valid invoice values, with an empty ninth field.
    return {"01", "04", "10000001", "144031900111", "101.50", "2024-03-05", "123456", "1", "", "2024-04-01", "1"};
}

TEST(BackupRemark, ChineseRemarksWithSeparatorsComeBackUnchangedInAnAsciiField)
{
    // Blanks, commas, a percent sign, text that already looks like an encoded field, and a
    // character outside the Basic Multilingual Plane must all come back exactly.
    const QString remarks[] = {
        QStringLiteral("张三 午餐"),
        QStringLiteral("李四,王五；出差 100%"),
        QStringLiteral("u:%E4 看似编码"),
        QStringLiteral("😀 emoji"),
        QStringLiteral("a"),
    };
    for (const QString& remark : remarks) {
        SCOPED_TRACE(remark.toStdString());
        const QString line = BackupLineComposer::Compose(Fields(), remark);
        // Every character of the composed line is below 0x80.
        for (const QChar c : line)
            ASSERT_LT(c.unicode(), 0x80);
        QStringList fields;
        QStringList extra;
        ASSERT_TRUE(BackupLineParser::Parse(line, fields, extra));
        EXPECT_EQ(fields, Fields());
        // The remark takes exactly one extra field, so none of its commas remain separators.
        ASSERT_EQ(extra.size(), 1);
        QString decoded;
        QString why;
        EXPECT_EQ(BackupRemark::Decode(extra.at(0), decoded, why), BackupRemark::Outcome::Remark) << why.toStdString();
        EXPECT_EQ(decoded, remark);
    }
}

TEST(BackupRemark, NoRemarkWritesTheElevenFieldsOfTheWindowsProgram)
{
    // With no remark the line is the eleven values joined by commas, with no twelfth field.
    EXPECT_EQ(BackupLineComposer::Compose(Fields(), QString()), Fields().join(QLatin1Char(',')));
}

// The Windows program splits a line at "," and keeps the first eleven
// fields: a line of ours with a remark gives it the very same invoice.
TEST(BackupRemark, AReaderThatKeepsElevenFieldsReadsTheSameInvoiceFromOurLine)
{
    const QString line = BackupLineComposer::Compose(Fields(), QStringLiteral("张三,报销"));
    QStringList windowsFields;
    ASSERT_TRUE(SplitFields(line, QStringLiteral(","), windowsFields, 1));
    // A reader that splits at every comma finds exactly twelve fields, the first eleven being the
    // invoice.
    ASSERT_EQ(windowsFields.size(), 12) << "the remark must not add separators";
    EXPECT_EQ(windowsFields.mid(0, 11), Fields());
    QStringList eleven;
    ASSERT_TRUE(BackupLineParser::Parse(line, eleven));
    EXPECT_EQ(eleven, Fields());
}

TEST(BackupRemark, BrokenOrHostileFieldsAreRefusedWithAReason)
{
    struct Case {
        const char* field;
        BackupRemark::Outcome outcome;
    };
    // A field without the lowercase u: prefix is Foreign, not a remark, and u: alone is an empty
    // remark. Anything after the prefix that is not acceptable text is Invalid, and only Invalid
    // fills why.
    const Case cases[] = {
        {"", BackupRemark::Outcome::Foreign},
        {"extra", BackupRemark::Outcome::Foreign},
        {"U:41", BackupRemark::Outcome::Foreign},
        {"u:", BackupRemark::Outcome::Remark},
        {"u:%E4%B8", BackupRemark::Outcome::Invalid},     // cut-off UTF-8
        {"u:%FF%FE", BackupRemark::Outcome::Invalid},     // not UTF-8
        {"u:%4", BackupRemark::Outcome::Invalid},         // cut-off escape
        {"u:%G1", BackupRemark::Outcome::Invalid},        // not hexadecimal
        {"u:a b", BackupRemark::Outcome::Invalid},        // unencoded blank
        {"u:%00", BackupRemark::Outcome::Invalid},        // NUL
        {"u:a%0Ab", BackupRemark::Outcome::Invalid},      // line break
        {"u:%E2%80%AE", BackupRemark::Outcome::Invalid},  // right-to-left override
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        QString remark;
        QString why;
        EXPECT_EQ(BackupRemark::Decode(QString::fromLatin1(c.field), remark, why), c.outcome);
        EXPECT_EQ(why.isEmpty(), c.outcome != BackupRemark::Outcome::Invalid);
    }
    QString remark;
    QString why;
    // kMaxLength characters is the longest remark accepted; one more, or a 10 MiB field, is
    // Invalid.
    const QString longest(BackupRemark::kMaxLength, QChar(0x4E00));
    EXPECT_EQ(BackupRemark::Decode(BackupRemark::Encode(longest), remark, why), BackupRemark::Outcome::Remark);
    EXPECT_EQ(BackupRemark::Decode(BackupRemark::Encode(longest + u'x'), remark, why),
              BackupRemark::Outcome::Invalid);
    EXPECT_EQ(BackupRemark::Decode(QStringLiteral("u:") + QString(10 * 1024 * 1024, u'a'), remark, why),
              BackupRemark::Outcome::Invalid);
}

} // namespace
