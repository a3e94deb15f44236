#include "registration/InvoiceFormCheck.h"
#include "registration/InvoiceRegistrar.h"
#include "registration/RegistrationMessage.h"
#include "store/Statements.h"
#include "tests/support/InvoiceValues.h"
#include "store/engine/Connection.h"
#include "store/engine/Variant.h"
#include "tests/support/InsertDroppingTrigger.h"
#include "tests/support/ProviderParameters.h"
#include "tests/support/TempInvoiceDatabase.h"
#include "text/Clock.h"

#include <QDate>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using Outcome = RegistrationResult::Outcome;

InvoiceRecord Typed(const QString& code, const QString& number, const QString& date)
{
    InvoiceRecord r;
    r.Code = code;
    r.Number = number;
    r.Value = QStringLiteral("64.9");
    r.Date = date;
    r.CheckCode = QStringLiteral("380258");
    return r;
}

// A row registered on another day, before the case runs.
QString StoredOn(const QString& code, const QString& number, const QString& opDate)
{
    return RegistrationText({"01", "10", code, number, "64.9", "2016-10-18", "380258", "", opDate, 1, ""});
}

QString LocaleDate(int year, int month, int day)
{
    return engine::Variant::FromDate(QDate(year, month, day)).ToText();
}

class InvoiceRegistrarTest : public ::testing::TestWithParam<engine::ProviderKind> {
protected:
    void SetUp() override
    {
        m_database = std::make_unique<TempInvoiceDatabase>(GetParam());
        ASSERT_TRUE(m_database->IsValid()) << m_database->Error().toStdString();
    }

    int Rows(const QString& code, const QString& number) const
    {
        return static_cast<int>(m_database
                                    ->ReadRows(QStringLiteral("select * from INVOICE where INV_CODE = '%1' and "
                                                              "INV_NUMBER = '%2'")
                                                   .arg(code, number))
                                    .size());
    }

    std::unique_ptr<TempInvoiceDatabase> m_database;
};

struct Case {
    const char* name;
    InvoiceRecord invoice;
    Outcome outcome;
    QString opDate;       // expected, when already stored
    int rowsAfter;        // rows with the invoice's code and number afterwards
    int messages;         // engine errors reported
    QString clerkText;    // the words every front end shows
};

TEST_P(InvoiceRegistrarTest, RegistersEachInvoiceOnce)
{
    const QString today = engine::Variant::FromDate(QDate::currentDate()).ToText();
    m_database->Run(StoredOn(QStringLiteral("011001605111"), QStringLiteral("80100798"), QStringLiteral("2020-01-02")));
    m_database->Run(QStringLiteral("INSERT INTO INVOICE(INV_CODE, INV_NUMBER, INV_VALUE, INV_STATUS) "
                                   "VALUES('011001605222', '80100799', '1.5', '1')"));

    const Case cases[] = {
        {"new", Typed("044001900111", "12345678", "2019-03-04"), Outcome::Stored, QString(), 1, 0,
         QStringLiteral("报销入库成功！")},
        {"stored on another day", Typed("011001605111", "80100798", "2016-10-18"), Outcome::AlreadyStored,
         LocaleDate(2020, 1, 2), 1, 0, QStringLiteral("发票已存在,入库日期【%1】").arg(LocaleDate(2020, 1, 2))},
        {"same number, other code", Typed("011001605999", "80100798", "2016-10-18"), Outcome::Stored, QString(), 1,
         0, QStringLiteral("报销入库成功！")},
        {"stored without a registration day", Typed("011001605222", "80100799", "2016-10-18"),
         Outcome::AlreadyStored, QString(), 1, 0, QStringLiteral("发票已存在,入库日期【】")},
        {"no invoice date (one blank)", Typed("", "24442000000012345678", " "), Outcome::Stored, QString(), 1, 0,
         QStringLiteral("报销入库成功！")},
        // An empty date is no date: refused with its reason, nothing asked of the engine.
        {"engine failure", Typed("044001900333", "87654321", ""), Outcome::Failed, QString(), 0, 1,
         QStringLiteral("入库失败，请重新操作！")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_database->MessageBoxes().Clear();
        InvoiceRegistrar registrar(m_database->Connection());
        const RegistrationResult result = registrar.Register(c.invoice, 1);
        EXPECT_EQ(result.outcome, c.outcome);
        if (c.outcome == Outcome::AlreadyStored) {
            EXPECT_EQ(result.opDate, c.opDate);
        }
        EXPECT_EQ(Rows(c.invoice.Code, c.invoice.Number), c.rowsAfter);
        EXPECT_EQ(RegistrationMessage::For(result), c.clerkText);
        // The reason is handed back, never shown from here.
        EXPECT_TRUE(m_database->Messages().isEmpty()) << m_database->Messages().join('\n').toStdString();
        EXPECT_EQ(result.error.isEmpty(), c.messages == 0) << result.error.toStdString();
        // Registering it again is always refused as a duplicate of today's or the earlier row.
        if (c.outcome == Outcome::Stored) {
            const RegistrationResult again = registrar.Register(c.invoice, 1);
            EXPECT_EQ(again.outcome, Outcome::AlreadyStored);
            EXPECT_EQ(again.opDate, today);
            EXPECT_EQ(Rows(c.invoice.Code, c.invoice.Number), 1);
        }
    }
}

// Another desk stores the same invoice between this desk's lookup and its
// insert: the lookup finds nothing, the insert waits for the other desk's
// transaction and meets the unique key. The result is "already stored" on
// the other desk's day, with no engine error reported.
TEST_P(InvoiceRegistrarTest, TheDeskThatLosesTheRaceGetsAlreadyStored)
{
    engine::Connection other;
    other.Open(m_database->ConnectionString());
    other.BeginTrans();
    other.Execute(StoredOn(QStringLiteral("011001605111"), QStringLiteral("80100798"), QStringLiteral("2020-01-02")));
    std::atomic<bool> committed = false;
    std::thread otherDesk([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        committed = true;
        other.CommitTrans();
    });

    const bool committedBefore = committed;
    const RegistrationResult result = InvoiceRegistrar(m_database->Connection())
                                          .Register(Typed("011001605111", "80100798", "2016-10-18"), 1);
    const bool committedAfter = committed;
    otherDesk.join();

    ASSERT_FALSE(committedBefore) << "the lookup must run while the other desk's row is uncommitted";
    EXPECT_TRUE(committedAfter) << "the insert waits for the other desk";
    EXPECT_EQ(result.outcome, Outcome::AlreadyStored);
    EXPECT_EQ(result.opDate, LocaleDate(2020, 1, 2));
    EXPECT_TRUE(m_database->Messages().isEmpty()) << m_database->Messages().join('\n').toStdString();
    EXPECT_EQ(Rows(QStringLiteral("011001605111"), QStringLiteral("80100798")), 1);
}

// A remark, check code or check bit that the register could not carry into
// a backup unchanged is refused before the database is asked, in words the
// clerk can act on, whichever way the invoice came in.
TEST_P(InvoiceRegistrarTest, ValuesABackupCannotCarryAreRefusedBeforeStoring)
{
    struct Refused {
        const char* name;
        QString remark;
        QString checkCode;
        QString checkBit;
        QString clerkText;
    };
    const QString control = QStringLiteral("备注含有控制字符（如换行、制表符、终端转义或文字方向控制符），请改正后重新入库！");
    const Refused cases[] = {
        {"terminal escape", QStringLiteral("A\x1b[31mRED"), {}, {}, control},
        {"line break", QStringLiteral("张三\n李四"), {}, {}, control},
        {"tab", QStringLiteral("张三\t"), {}, {}, control},
        {"C1 control", QStringLiteral("a\u0085b"), {}, {}, control},
        {"right-to-left override", QStringLiteral("\u202Eevil"), {}, {}, control},
        {"zero-width space", QStringLiteral("a\u200Bb"), {}, {}, control},
        {"overlong remark", QString(501, QChar(0x4E00)), {}, {}, QStringLiteral("备注超过 500 个字，请改正后重新入库！")},
        {"Chinese check code", {}, QStringLiteral("中文"), {}, QStringLiteral("校验码含有汉字等无法写入备份文件的字符，请改正后重新入库！")},
        {"comma in the check code", {}, QStringLiteral("12,34"), {}, QStringLiteral("校验码含有逗号，请改正后重新入库！")},
        {"Chinese check bit", {}, {}, QStringLiteral("中文"), QStringLiteral("校验位含有汉字等无法写入备份文件的字符，请改正后重新入库！")},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        InvoiceRecord invoice = Typed(QStringLiteral("044001900111"), QStringLiteral("12345678"), QStringLiteral("2019-03-04"));
        invoice.Backup = c.remark;
        if (!c.checkCode.isNull())
            invoice.CheckCode = c.checkCode;
        invoice.CheckBit = c.checkBit;
        const RegistrationResult result = InvoiceRegistrar(m_database->Connection()).Register(invoice, 0);
        EXPECT_EQ(result.outcome, Outcome::Failed);
        EXPECT_EQ(RegistrationMessage::For(result), c.clerkText);
        EXPECT_EQ(Rows(invoice.Code, invoice.Number), 0);
    }
    // What a clerk writes as a remark still goes in.
    InvoiceRecord remarked = Typed(QStringLiteral("044001900111"), QStringLiteral("12345678"), QStringLiteral("2019-03-04"));
    remarked.Backup = QStringLiteral("O'Brien 出差（北京）👍 \u00E9");
    remarked.CheckCode = QStringLiteral("ab'c");
    EXPECT_EQ(InvoiceRegistrar(m_database->Connection()).Register(remarked, 0).outcome, Outcome::Stored);
    EXPECT_TRUE(m_database->Messages().isEmpty()) << m_database->Messages().join('\n').toStdString();
}

// A trigger that drops the row without an error: the insert "succeeds" and
// stores nothing. The clerk must not be told it was stored.
TEST_P(InvoiceRegistrarTest, AnInsertThatStoresNoRowIsAFailure)
{
    QString error;
    ASSERT_TRUE(DropInsertsOfNumber(*m_database, QStringLiteral("12345678"), error)) << error.toStdString();
    const InvoiceRecord invoice = Typed(QStringLiteral("044001900111"), QStringLiteral("12345678"), QStringLiteral("2019-03-04"));
    const RegistrationResult result = InvoiceRegistrar(m_database->Connection()).Register(invoice, 1);
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_EQ(RegistrationMessage::For(result), QStringLiteral("入库失败，请重新操作！"));
    EXPECT_EQ(Rows(invoice.Code, invoice.Number), 0);
    EXPECT_TRUE(result.error.contains(QStringLiteral("插入了 0 行"))) << result.error.toStdString();

    // Other invoices are stored as before.
    const InvoiceRecord other = Typed(QStringLiteral("044001900111"), QStringLiteral("12345679"), QStringLiteral("2019-03-04"));
    EXPECT_EQ(InvoiceRegistrar(m_database->Connection()).Register(other, 1).outcome, Outcome::Stored);
}

// The day an invoice is registered on, and the latest invoice date the form
// takes, are the program's clock's: a clock fixed a second before midnight
// gives that day, on both engines.
TEST_P(InvoiceRegistrarTest, TheProgramsClockGivesTheRegistrationDay)
{
    const Clock::Fixed clock(QDateTime(QDate(2021, 2, 3), QTime(23, 59, 59)));
    const InvoiceRecord invoice = Typed(QStringLiteral("044001900111"), QStringLiteral("12345678"),
                                        QStringLiteral("2021-02-04"));
    InvoiceRegistrar registrar(m_database->Connection());
    ASSERT_EQ(registrar.Register(invoice, 1).outcome, Outcome::Stored);
    const RegistrationResult again = registrar.Register(invoice, 1);
    EXPECT_EQ(again.outcome, Outcome::AlreadyStored);
    EXPECT_EQ(again.opDate, LocaleDate(2021, 2, 3));

    InvoiceFormTexts form{invoice.Code, invoice.Number, invoice.Value, invoice.Date, invoice.Date};
    EXPECT_TRUE(InvoiceFormCheck::Check(form).IsNone());
    form.Date = form.TypedDate = QStringLiteral("2021-02-05");
    EXPECT_EQ(InvoiceFormCheck::Check(form).field, InvoiceFormCheck::Field::Date);
}

// A connection that never opened: the look-up fails, and the result is a
// failure that the front end tells; nothing is shown from here.
TEST(InvoiceRegistrarWithoutDatabase, FailsWithOneReport)
{
    MessageBoxCapture messages;
    CAdoConnection closed;
    const RegistrationResult result = InvoiceRegistrar(closed).Register(Typed("1", "2", "2019-01-01"), 0);
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_TRUE(result.refusal.isEmpty());
    EXPECT_TRUE(messages.Messages().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Providers, InvoiceRegistrarTest, kBothProviders, ProviderName);

} // namespace
