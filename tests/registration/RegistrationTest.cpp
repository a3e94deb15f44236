/*
 * Drives registration on the scan page through MainWindowFixture. Invoices are typed into the form
 * with TypeInvoice or arrive as scanner key bursts. Tests check the window's state text and
 * colour, which field has the focus, and the stored INVOICE rows. The key bursts come either
 * through Scan or through TypeText with chosen pauses, since the window tells a scanner from a
 * clerk by the pace of keys. ScanSequenceTest replays tables of keystrokes across both pages and
 * expects at most the last good scan to be stored.
 */
#include "tests/support/MainWindowFixture.h"
#include "tests/support/InvoiceValues.h"

#include "store/engine/Variant.h"
#include "ui/kit/KeyBurst.h"

#include <QDate>

namespace {

// ARGB colours StateColor is compared with: red follows a refusal or a duplicate, green a stored
// invoice.
constexpr DWORD kRed = 0xFFFF0000;
constexpr DWORD kGreen = 0xFF008000;

const QString kStored = QStringLiteral("报销入库成功！");
const QString kScanRejected = QStringLiteral("二维码格式有误，解析失败！");

class RegistrationTest : public MainWindowFixture {
protected:
    // Code and number go into the SQL unescaped.
    QList<QMap<QString, engine::Variant>> Rows(const QString& code, const QString& number)
    {
        return Database().ReadRows(
            QStringLiteral("select * from INVOICE where INV_CODE = '%1' and INV_NUMBER = '%2'").arg(code, number));
    }

    int RowCount() { return static_cast<int>(Database().ReadRows("select * from INVOICE").size()); }

    void TypeInvoice(const QString& code, const QString& number, const QString& value, const QString& date,
                     const QString& check = {}, const QString& remark = {})
    {
        // Empty texts are skipped, so a field left empty keeps whatever it held; the loops click
        // clearbtn first for that reason.
        const std::pair<const char*, QString> fields[] = {{"editCode", code},   {"editNumber", number},
                                                          {"editValue", value}, {"controlDate", date},
                                                          {"editCheck", check}, {"editBackup", remark}};
        for (const auto& [name, text] : fields) {
            if (!text.isEmpty()) {
                ASSERT_TRUE(TypeInto(name, text)) << name;
            }
        }
    }
};

struct ScannedInvoice {
    const char* payload;
    const char* code;
    const char* number;
    const char* value;
    const char* date;
    const char* checkCode;
    const char* checkBit;
};

// The check code is the last six characters of the long field, such as 380258 from
// 85342965681116380258. An empty field gives an empty check code, and the field after it, when
// present, is the check bit. The fourth payload has an empty code and a 20-digit number.
const ScannedInvoice kPayloads[] = {
    {"01,10,011001605111,80100798,64.9,20161018,85342965681116380258", "011001605111", "80100798", "64.9",
     "2016-10-18", "380258", ""},
    {"01,04,4200161350,00015045,165106.00,20160501,48114255542168294433,DBFE,", "4200161350", "00015045",
     "165106.00", "2016-05-01", "294433", "DBFE"},
    {"01,01,1200154130,03630024,94339.62,20160621,,9335,", "1200154130", "03630024", "94339.62", "2016-06-21", "",
     "9335"},
    {"01,32,,23442000000014209621,112,20230215,,74AE", "", "23442000000014209621", "112", "2023-02-15", "",
     "74AE"},
};

TEST_F(RegistrationTest, ScannedInvoicesAreStoredOnceThenRefusedWithTheirDay)
{
    // A typed invoice first: the scan after it must still reach the window.
    TypeInvoice("144031900111", "00000001", "10.00", "2024-03-01");
    ASSERT_TRUE(Click("insertbtn"));
    ASSERT_EQ(Window().State(), kStored);

    for (const ScannedInvoice& s : kPayloads) {
        SCOPED_TRACE(s.payload);
        Scan(s.payload);
        EXPECT_EQ(Window().State(), kStored);
        EXPECT_EQ(StateColor(), kGreen);
        EXPECT_EQ(Text("editCode"), s.code);
        EXPECT_EQ(Text("editNumber"), s.number);
        EXPECT_EQ(Text("controlDate"), s.date);
        EXPECT_EQ(Text("editCheck"), s.checkCode);

        const auto rows = Rows(s.code, s.number);
        ASSERT_EQ(rows.size(), 1);
        const auto& row = rows.first();
        EXPECT_EQ(row["INV_TOPTYPE"].ToText(), "01");
        EXPECT_EQ(row["INV_VALUE"].ToText(), s.value);
        EXPECT_EQ(row["INV_DATE"].ToDateTime().date(), QDate::fromString(s.date, Qt::ISODate));
        EXPECT_EQ(row["INV_CHECKCODE"].ToText(), s.checkCode);
        EXPECT_EQ(row["INV_CHECKBIT"].ToText(), s.checkBit);
        // The registration day is stored as today at midnight UTC.
        EXPECT_EQ(row["INV_OPDATE"].ToDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0), Qt::UTC));
        EXPECT_EQ(row["INV_STATUS"].ToText(), "1");
        // IS_AUTOSCAN is "1" for scanned invoices and "0" for typed ones.
        EXPECT_EQ(row["IS_AUTOSCAN"].ToText(), "1");
        EXPECT_EQ(row["INV_BACKUP"].ToText(), "");

        Scan(s.payload);
        // The second scan of the same payload is refused as a duplicate registered today, and no
        // second row appears.
        EXPECT_TRUE(IsDuplicateRegisteredHere(Window().State(), QDate::currentDate())) << qPrintable(Window().State());
        EXPECT_EQ(StateColor(), kRed);
        EXPECT_EQ(Rows(s.code, s.number).size(), 1);
    }
    EXPECT_TRUE(Database().Messages().isEmpty()) << Database().Messages().join('\n').toStdString();
}

TEST_F(RegistrationTest, ATypedInvoiceIsStoredWithItsRemarkAndApostrophesAsTyped)
{
    // The check code and the remark carry apostrophes and SQL-like text that must be stored
    // verbatim.
    TypeInvoice("144031900111", "00000001", "1000", "2024-03-01", "ab'c", "O'Brien -- 'x'); drop");
    ASSERT_TRUE(Click("insertbtn"));
    EXPECT_EQ(Window().State(), kStored);
    const auto rows = Rows("144031900111", "00000001");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first()["INV_BACKUP"].ToText(), "O'Brien -- 'x'); drop");
    EXPECT_EQ(rows.first()["INV_CHECKCODE"].ToText(), "ab'c");
    EXPECT_EQ(rows.first()["INV_VALUE"].ToText(), "1000");
    EXPECT_EQ(rows.first()["IS_AUTOSCAN"].ToText(), "0");
    // A typed invoice stores no top type and no check bit.
    EXPECT_EQ(rows.first()["INV_TOPTYPE"].ToText(), "");
    EXPECT_EQ(rows.first()["INV_CHECKBIT"].ToText(), "");

    ASSERT_TRUE(Click("insertbtn"));
    EXPECT_TRUE(IsDuplicateRegisteredHere(Window().State(), QDate::currentDate())) << qPrintable(Window().State());
    EXPECT_EQ(RowCount(), 1);
}

TEST_F(RegistrationTest, EachBadFieldShowsItsOwnMessageTakesTheCursorAndStoresNothing)
{
    struct Case {
        const char* code;
        const char* number;
        const char* value;
        const char* date;
        const char* message;
        const char* focus;
    };
    // The form takes dates up to the day after today, so two days ahead is refused; the nullptr
    // case uses it.
    const QString tomorrowButOne = QDate::currentDate().addDays(2).toString(Qt::ISODate);
    const Case cases[] = {
        {"", "", "", "", "发票代码不能为空！", "editCode"},
        {"", "12345678", "1.00", "2024-03-01", "发票代码不能为空！", "editCode"},
        {"144031900111", "", "1.00", "2024-03-01", "发票号码不能为空！", "editNumber"},
        {"144031900111", "12345678", "", "2024-03-01", "发票金额不能为空！", "editValue"},
        {"144031900111", "12345678", "1.00", "", "开票日期不能为空！", "controlDate"},
        {"14403190011", "12345678", "1.00", "2024-03-01", "发票代码应为10位或12位数字！", "editCode"},
        {"144031900111", "1234567", "1.00", "2024-03-01", "发票号码应为8位或20位数字！", "editNumber"},
        {"144031900111", "1234567X", "1.00", "2024-03-01", "发票号码应为8位或20位数字！", "editNumber"},
        {"144031900111", "12345678", "1.001", "2024-03-01", "发票金额应为数字，最多两位小数！", "editValue"},
        {"144031900111", "12345678", "1e308", "2024-03-01", "发票金额应为数字，最多两位小数！", "editValue"},
        {"144031900111", "12345678", "NaN", "2024-03-01", "发票金额应为数字，最多两位小数！", "editValue"},
        {"144031900111", "12345678", "1.00", "2019-13-45", "开票日期有误", "controlDate"},
        {"144031900111", "12345678", "1.00", "2025-02-30", "开票日期有误，2025-02-30 这一天不存在！", "controlDate"},
        {"144031900111", "12345678", "1.00", "1993-12-31", "开票日期有误", "controlDate"},
        {"144031900111", "12345678", "1.00", nullptr, "开票日期有误", "controlDate"},
    };
    for (const Case& c : cases) {
        const QString date = c.date != nullptr ? QString::fromUtf8(c.date) : tomorrowButOne;
        SCOPED_TRACE(std::string(c.message) + " " + c.code + "/" + c.number + "/" + c.value + "/" + date.toStdString());
        ASSERT_TRUE(Click("clearbtn"));
        TypeInvoice(c.code, c.number, c.value, date);
        // Enter in the form stores as the button does.
        ASSERT_TRUE(kit::test::FocusControl(Control("editCheck")));
        kit::test::PressKey(Hwnd(), VK_RETURN);
        // startsWith, because some messages go on past the expected prefix, as the out-of-range
        // date message names its range.
        EXPECT_TRUE(Window().State().startsWith(QString::fromUtf8(c.message))) << Window().State().toStdString();
        EXPECT_EQ(StateColor(), kRed);
        EXPECT_TRUE(kit::test::ControlHasFocus(Control(c.focus)));
        EXPECT_EQ(Text("editNumber"), c.number); // the clerk's input stays for correction
    }
    EXPECT_EQ(RowCount(), 0);

    // Editing takes the message away; Enter in a field then stores.
    ASSERT_TRUE(Click("clearbtn"));
    TypeInvoice("144031900111", "12345678", "1.00", "2024-03-01");
    // TypeInto adds to the field's text, making the value 1.00X; the backspace below makes it 1.00
    // again.
    ASSERT_TRUE(TypeInto("editValue", "X"));
    kit::test::PressKey(Hwnd(), VK_RETURN);
    ASSERT_FALSE(Window().State().isEmpty());
    kit::test::PressKey(Hwnd(), VK_BACK);
    EXPECT_EQ(Window().State(), "");
    kit::test::PressKey(Hwnd(), VK_RETURN);
    EXPECT_EQ(Window().State(), kStored);
    EXPECT_EQ(Rows("144031900111", "12345678").size(), 1);
}

TEST_F(RegistrationTest, ATypedDigitalInvoiceNeedsNoCode)
{
    // An empty code is accepted with a 20-digit number.
    TypeInvoice("", "23442000000014209621", "112", "2023-02-15");
    ASSERT_TRUE(Click("insertbtn"));
    EXPECT_EQ(Window().State(), kStored);
    EXPECT_EQ(Rows("", "23442000000014209621").size(), 1);
}

TEST_F(RegistrationTest, APayloadWithoutARealDateIsRefusedAsUnreadable)
{
    // 2016101 has seven digits and 55556666 names no real day. Both are refused as unreadable
    // before the database is asked.
    Scan("01,10,011001605111,80100798,64.9,2016101,85342965681116380258");
    EXPECT_EQ(Window().State(), kScanRejected);
    EXPECT_EQ(StateColor(), kRed);
    Scan("01,10,011001605111,80100798,64.9,55556666,85342965681116380258");
    EXPECT_EQ(Window().State(), kScanRejected);
    EXPECT_TRUE(Database().Messages().isEmpty());
    EXPECT_EQ(RowCount(), 0);
}

// A sequence of scans, each typed on a page, after an optional pause. Only
// the last good scan may be stored, exactly as typed.
struct ScanStep {
    // 0 is the scan page, 1 the query page.
    int page;
    const char* keys;
    // Milliseconds of events processed before the keys are typed; 1100 is long enough to cut a
    // burst in two.
    int pauseBeforeMs = 0;
};

struct ScanSequence {
    const char* name;
    std::vector<ScanStep> steps;
    // The scan that must be stored, or null when none may be.
    const ScannedInvoice* stored;
};

const ScannedInvoice kSpecial = kPayloads[1];
const ScannedInvoice kSmall{"01,10,011001605126,80100816,10,20161018,85342965681116380258", "011001605126",
                            "80100816", "10", "2016-10-18", "380258", ""};
// The trailing newline ends the scan as Enter would.
const std::string kSpecialScan = std::string(kSpecial.payload) + "\n";

class ScanSequenceTest : public RegistrationTest, public ::testing::WithParamInterface<ScanSequence> {};

TEST_P(ScanSequenceTest, StoresOnlyTheLastGoodScanExactlyAsTyped)
{
    for (const ScanStep& step : GetParam().steps) {
        // Switches tab only when needed, so consecutive steps on one page keep its state.
        if (Window().CurrentTab() != step.page) {
            ASSERT_TRUE(Click(step.page == 0 ? "scan" : "query"));
        }
        kit::test::FocusWindow(Hwnd());
        if (step.pauseBeforeMs > 0)
            kit::test::ProcessEvents(step.pauseBeforeMs);
        kit::test::TypeText(Hwnd(), QString::fromUtf8(step.keys));
        kit::test::ProcessEvents();
        // A Tab inside a scan never moves the focus into the form.
        EXPECT_TRUE(kit::test::WindowHasFocus(Hwnd()));
        EXPECT_FALSE(kit::test::ControlHasFocus(Control("editCode")));
    }
    // No keys are left pending once the sequence ends.
    EXPECT_EQ(Window().ScanBuffer(), "");
    const ScannedInvoice* stored = GetParam().stored;
    // With nothing to store, the last state must be the parse failure.
    if (stored == nullptr) {
        EXPECT_EQ(RowCount(), 0);
        EXPECT_EQ(Window().State(), kScanRejected);
        return;
    }
    EXPECT_EQ(Window().State(), kStored);
    EXPECT_EQ(StateColor(), kGreen);
    ASSERT_EQ(RowCount(), 1);
    const auto rows = Rows(stored->code, stored->number);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first()["INV_TOPTYPE"].ToText(), "01");
    EXPECT_EQ(rows.first()["INV_VALUE"].ToText(), stored->value);
    EXPECT_EQ(rows.first()["INV_DATE"].ToDateTime().date(), QDate::fromString(stored->date, Qt::ISODate));
    EXPECT_EQ(rows.first()["INV_CHECKCODE"].ToText(), stored->checkCode);
    EXPECT_EQ(rows.first()["INV_CHECKBIT"].ToText(), stored->checkBit);
    EXPECT_EQ(rows.first()["IS_AUTOSCAN"].ToText(), "1");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScanSequenceTest,
    ::testing::Values(
        ScanSequence{"AQueryPageScanThenAScanPageScan",
                     {{1, "01,10,011001605111,80100798,64.9,20161018,85342965681116380258\n"},
                      {0, kSpecialScan.c_str()}},
                     &kSpecial},
        ScanSequence{"ACutOffScanThenAGoodOne", {{0, "01,10,\n"}, {0, "01,10,011001605126,80100816,10,20161018,85342965681116380258\n"}}, &kSmall},
        ScanSequence{"ATwentyOneDigitNumberThenAGoodOne",
                     {{0, "01,32,,234420000000142096210,112,20230215,,74AE\n"}, {0, kSpecialScan.c_str()}},
                     &kSpecial},
        ScanSequence{"AbcThenAGoodOne", {{0, "abc\n"}, {0, kSpecialScan.c_str()}}, &kSpecial},
        ScanSequence{"AbcWithoutEnterThenAPauseThenAGoodOne", {{0, "abc"}, {0, kSpecialScan.c_str(), 1100}},
                     &kSpecial},
        ScanSequence{"ATabInsideAScanThenAGoodOne",
                     {{0, "01,04,4200161350,0001\t5045,165106.00,20160501,48114255542168294433,DBFE,\n"},
                      {0, kSpecialScan.c_str()}},
                     &kSpecial},
        ScanSequence{"APauseInsideAScanGivesTwoFailedHalves",
                     {{0, "01,04,4200161350,00015045,"}, {0, "165106.00,20160501,48114255542168294433,DBFE,\n", 1100}},
                     nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A remark that would turn text around or reach a terminal as an escape is
// refused with its reason, and the clerk's input stays for correction.
TEST_F(RegistrationTest, ARemarkWithAFormatCharacterIsRefusedWithItsReason)
{
    // U+202E, a text direction override, sits inside the remark.
    TypeInvoice("144031900111", "00000001", "1000", "2024-03-01", {}, QStringLiteral("张三\u202Eevil"));
    ASSERT_TRUE(Click("insertbtn"));
    EXPECT_EQ(Window().State(),
              QStringLiteral("备注含有控制字符（如换行、制表符、终端转义或文字方向控制符），请改正后重新入库！"));
    EXPECT_EQ(StateColor(), kRed);
    EXPECT_EQ(RowCount(), 0);
    EXPECT_EQ(Text("editBackup"), QStringLiteral("张三\u202Eevil"));
}

TEST_F(RegistrationTest, AScanTypedIntoAFieldIsRegisteredWithTheRemarkTypedBeforeIt)
{
    // The remark is typed into its field before the scan arrives.
    ASSERT_TRUE(TypeInto("editBackup", QStringLiteral("张三 差旅")));
    // The clerk's typing and the scanner's burst are told apart by their pace.
    kit::test::ProcessEvents(300);
    kit::test::TypeText(Hwnd(), QString::fromUtf8(kSpecialScan.c_str()));
    kit::test::ProcessEvents();

    EXPECT_EQ(Window().State(), kStored);
    const auto rows = Rows(kSpecial.code, kSpecial.number);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first()["INV_BACKUP"].ToText(), QStringLiteral("张三 差旅"));
    EXPECT_EQ(rows.first()["IS_AUTOSCAN"].ToText(), "1");
    EXPECT_EQ(Text("editBackup"), QStringLiteral("张三 差旅"));
    EXPECT_EQ(Text("editNumber"), kSpecial.number);

    // The remark went with that invoice: the next scan does not take it again.
    kit::test::FocusWindow(Hwnd());
    // A second scan stores an empty remark, so the remark belongs to one invoice only.
    Scan(kSmall.payload);
    EXPECT_EQ(Window().State(), kStored);
    EXPECT_EQ(Rows(kSmall.code, kSmall.number).first()["INV_BACKUP"].ToText(), "");

    // A scan into a field the clerk was typing a code into.
    ASSERT_TRUE(Click("clearbtn"));
    // A half-typed code in editCode does not stop the scan from being registered; the three rows
    // are the two earlier scans and this one.
    ASSERT_TRUE(TypeInto("editCode", "1440"));
    kit::test::ProcessEvents(300);
    kit::test::TypeText(Hwnd(), QStringLiteral("01,04,4200161350,00015046,5.00,20160501,1\n"));
    EXPECT_EQ(Window().State(), kStored);
    EXPECT_EQ(Rows("4200161350", "00015046").size(), 1);
    EXPECT_EQ(RowCount(), 3);
}

TEST_F(RegistrationTest, KeysTypedByHandIntoAFieldNeverRegister)
{
    // Typed slowly, a whole payload is text of the field, and Enter there
    // stores the form (which refuses it) rather than scanning.
    ASSERT_TRUE(kit::test::FocusControl(Control("editBackup")));
    for (const QChar c : QStringLiteral("01,04,4200161350,00015045,1.00,20160501,1")) {
        kit::test::TypeText(Hwnd(), QString(c));
        // Each key follows the last after more than the scanner gap, so every key counts as the
        // clerk's typing.
        kit::test::ProcessEvents(kit::KeyBurst::kScannerGap + 30);
    }
    kit::test::PressKey(Hwnd(), VK_RETURN);
    EXPECT_EQ(Text("editBackup"), "01,04,4200161350,00015045,1.00,20160501,1");
    // Enter stores the form, which is refused for its empty code, and no scan is left buffered.
    EXPECT_EQ(Window().State(), "发票代码不能为空！");
    EXPECT_EQ(Window().ScanBuffer(), "");
    EXPECT_EQ(RowCount(), 0);
}

} // namespace
