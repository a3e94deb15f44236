#include "desk/DeskWorker.h"
#include "desk/ScanDesk.h"
#include "registration/RegistrationMessage.h"
#include "tests/desk/ScriptedScreen.h"
#include "tests/support/ScannedInvoice.h"
#include "tests/support/TempInvoiceDatabase.h"

#include <gtest/gtest.h>

#include <QDate>

namespace {

class ScanDeskTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_database.IsValid()) << m_database.Error().toStdString(); }

    QString StoredRemark(const ScannedInvoice& invoice) const
    {
        const auto rows = m_database.ReadRows(
            QStringLiteral("Select INV_BACKUP from INVOICE where INV_NUMBER = '%1'").arg(invoice.number));
        return rows.size() == 1 ? rows.first().value(QStringLiteral("INV_BACKUP")).ToText() : QStringLiteral("<none>");
    }

    TempInvoiceDatabase m_database;
    ScriptedScreen m_screen;
    DeskWorker m_worker;
    ScanDesk m_desk{m_database.Connection(), m_worker, m_screen};
};

const ScannedInvoice kFirst{QStringLiteral("044001900111"), QStringLiteral("12345678")};

// A scan stores the invoice, fills the form and counts it; the same scan
// again is refused, naming the day it was stored, and counts nothing.
TEST_F(ScanDeskTest, AScanIsStoredOnceAndRefusedAfterwards)
{
    ASSERT_EQ(m_desk.TodayCount(), 0);
    const ScanDesk::Outcome stored = m_desk.Scan(kFirst.Payload(), QString());
    EXPECT_FALSE(stored.error) << stored.state.toStdString();
    EXPECT_TRUE(stored.stored);
    EXPECT_EQ(stored.formChange, ScanDesk::Outcome::Form::Fill);
    EXPECT_EQ(stored.form.Number, kFirst.number);
    EXPECT_EQ(stored.feedback->tone, ScanFeedback::Tone::Stored);
    EXPECT_EQ(m_desk.TodayCount(), 1);

    const ScanDesk::Outcome again = m_desk.Scan(kFirst.Payload(), QString());
    EXPECT_TRUE(again.error);
    EXPECT_FALSE(again.stored);
    EXPECT_EQ(again.feedback->tone, ScanFeedback::Tone::AlreadyStored);
    EXPECT_TRUE(again.state.contains(QDate::currentDate().toString(Qt::ISODate))) << again.state.toStdString();
    EXPECT_EQ(m_desk.State(), again.state);
    EXPECT_EQ(m_desk.TodayCount(), 1);
}

// The remark typed for the next scan survives a scan that is no invoice and
// goes with the next good one; after that it belongs to that invoice only.
TEST_F(ScanDeskTest, ATypedRemarkWaitsThroughARejectedScanForTheNextInvoice)
{
    m_desk.RemarkEdited(true, false);
    const ScanDesk::Outcome rejected = m_desk.Scan(QStringLiteral("https://example.com/not-an-invoice"), QStringLiteral("张三"));
    EXPECT_EQ(rejected.state, RegistrationMessage::ScanRejected());
    EXPECT_EQ(rejected.formChange, ScanDesk::Outcome::Form::Clear);
    EXPECT_EQ(rejected.form.Backup, QStringLiteral("张三"));

    EXPECT_FALSE(m_desk.Scan(kFirst.Payload(), QStringLiteral("张三")).error);
    EXPECT_EQ(StoredRemark(kFirst), QStringLiteral("张三"));

    // The field still shows 张三, but as the last invoice's remark.
    const ScannedInvoice second{kFirst.code, QStringLiteral("12345679")};
    EXPECT_FALSE(m_desk.Scan(second.Payload(), QStringLiteral("张三")).error);
    EXPECT_TRUE(StoredRemark(second).isEmpty()) << StoredRemark(second).toStdString();
}

// Keys of a scan that landed in the remark field are not the clerk's remark.
TEST_F(ScanDeskTest, AScanThatLandedInTheRemarkFieldIsNoRemark)
{
    m_desk.RemarkEdited(true, false);
    m_desk.RemarkEdited(false, false);
    EXPECT_EQ(m_desk.TypedRemark(QStringLiteral("李四")), QStringLiteral("李四"));
    m_desk.Scan(kFirst.Payload(), QStringLiteral("李四"));
    m_desk.RemarkEdited(true, true); // a scanner's burst, not typing
    EXPECT_TRUE(m_desk.TypedRemark(QStringLiteral("01,04,")).isEmpty());
}

// A typed invoice with a problem names the field and stores nothing; a good
// one is stored with its check code and remark.
TEST_F(ScanDeskTest, ATypedInvoiceIsCheckedThenStored)
{
    const ScanDesk::Outcome wrong =
        m_desk.Submit({kFirst.code, QStringLiteral("1234"), QStringLiteral("10.00"), QStringLiteral("2024-01-05"),
                       QStringLiteral("2024-01-05")},
                      QString(), QString());
    EXPECT_TRUE(wrong.error);
    EXPECT_EQ(wrong.focus, InvoiceFormCheck::Field::Number);
    EXPECT_FALSE(wrong.feedback.has_value());
    EXPECT_EQ(m_desk.TodayCount(), 0);

    const ScanDesk::Outcome stored = m_desk.Submit(
        {kFirst.code, kFirst.number, QStringLiteral("10.00"), QStringLiteral("2024-01-05"), QStringLiteral("2024-01-05")},
        QStringLiteral("123456"), QStringLiteral("王五"));
    EXPECT_FALSE(stored.error) << stored.state.toStdString();
    EXPECT_EQ(StoredRemark(kFirst), QStringLiteral("王五"));
}

// What a burst typed into a field is: a payload (also after keys typed by
// hand), typing, or a long code that is no invoice.
TEST_F(ScanDeskTest, ABurstInAFieldIsAScanWhenItEndsInAPayloadOrIsLong)
{
    struct Case {
        QString typed;
        bool scan;
        qsizetype start;
    };
    const QString payload = kFirst.Payload();
    const Case cases[] = {
        {payload, true, 0},
        {QStringLiteral("张三") + payload, true, 2},
        {QStringLiteral("12345678"), false, 0},
        {QStringLiteral("https://example.com/a/long/code/that/is/no/invoice"), true, 0},
    };
    for (const Case& c : cases) {
        const ScanDesk::FieldBurst burst = m_desk.ReadFieldBurst(c.typed);
        EXPECT_EQ(burst.scan, c.scan) << c.typed.toStdString();
        EXPECT_EQ(burst.payloadStart, c.start) << c.typed.toStdString();
    }
}

} // namespace
