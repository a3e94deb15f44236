// The desk as a clerk works it: the installed program under Xvfb with a
// window manager, typed into by xdotool through the X server at a
// scanner's pace (2 ms a key, then Return) and a hand's, clicked with the
// mouse. Results are read from the register and from the desk log.
#include "tests/einvoice/InvoiceFixtures.h"
#include "tests/support/TempInvoiceDatabase.h"
#include "tests/x11/XDesk.h"

#include <QDate>
#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Points of the main window (800 x 572), from its layout.
struct Point {
    int x;
    int y;
};
constexpr Point kScanTab{376, 28};
constexpr Point kQueryTab{486, 28};
constexpr Point kNumberField{225, 175};
constexpr Point kDateField{200, 259};
constexpr Point kCheckField{225, 301};
constexpr Point kRemarkField{225, 343};
constexpr Point kClearButton{86, 494};
constexpr Point kStartPage{570, 300};
constexpr Point kSearchNumber{136, 144};
constexpr Point kFirstRow{300, 263};
constexpr Point kShowVoided{617, 522};

QString Payload(const QString& number, const QString& separator = QStringLiteral(","))
{
    return QStringList{QStringLiteral("01"), QStringLiteral("04"), QStringLiteral("044031900111"), number,
                       QStringLiteral("100.00"), QStringLiteral("20240115"), QStringLiteral("12345678901234567890")}
        .join(separator);
}

class DeskX11Test : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_db.IsValid()) << m_db.Error().toStdString();
        m_desk = std::make_unique<XDesk>(m_db.Directory());
        QString error;
        ASSERT_TRUE(m_desk->Start(&error)) << error.toStdString();
    }

    void TearDown() override
    {
        // What the desk showed, to tell a failure's story.
        if (HasFailure() && m_desk)
            for (const QString& line : m_desk->Log())
                if (!line.startsWith(QStringLiteral("edited")))
                    std::fprintf(stderr, "desk: %s\n", qUtf8Printable(line));
    }

    XDesk& Desk() { return *m_desk; }
    void Click(Point p) { m_desk->Click(p.x, p.y); }

    // The last text the desk showed in a control ("textState", "queryState",
    // "textToday") or typed into a field, and whether a control is enabled.
    QString Shown(const QString& control)
    {
        Desk().Settle();
        QString shown;
        for (const QString& line : Desk().Log()) {
            const QStringList parts = line.split(u'\t');
            if (parts.size() >= 3 && (parts[0] == u"text" || parts[0] == u"edited") && parts[1] == control)
                shown = parts.mid(2).join(u'\t');
        }
        return shown;
    }
    bool Enabled(const QString& control)
    {
        Desk().Settle();
        bool enabled = true;
        for (const QString& line : Desk().Log()) {
            const QStringList parts = line.split(u'\t');
            if (parts.size() == 3 && parts[0] == u"enabled" && parts[1] == control)
                enabled = parts[2] == u"1";
        }
        return enabled;
    }
    // Whether a prompt's text was shown since log line `from`.
    bool PromptShownSince(int from, const QString& text)
    {
        Desk().Settle();
        const QStringList log = Desk().Log();
        for (qsizetype i = from; i < log.size(); ++i)
            if (log[i].startsWith(QStringLiteral("text\tTextName")) && log[i].contains(text))
                return true;
        return false;
    }

    // Whether `control` showed a text containing `text` since log line `from`.
    bool ShownSince(int from, const QString& control, const QString& text)
    {
        Desk().Settle();
        const QStringList log = Desk().Log();
        const QString prefix = QStringLiteral("text\t%1\t").arg(control);
        for (qsizetype i = from; i < log.size(); ++i)
            if (log[i].startsWith(prefix) && log[i].contains(text))
                return true;
        return false;
    }

    // The stored invoice with that number: its remark, or no value.
    std::optional<QString> Stored(const QString& number)
    {
        Desk().Settle();
        const auto rows = m_db.ReadRows(
            QStringLiteral("select INV_BACKUP from INVOICE where INV_NUMBER = '%1'").arg(number));
        if (rows.isEmpty())
            return std::nullopt;
        return rows.first().value(QStringLiteral("INV_BACKUP")).ToText();
    }
    int RowCount() { return static_cast<int>(m_db.ReadRows(QStringLiteral("select * from INVOICE")).size()); }
    int Voided()
    {
        Desk().Settle();
        return static_cast<int>(m_db.ReadRows(QStringLiteral("select * from INVOICE where INV_VOIDED = 1")).size());
    }

    TempInvoiceDatabase m_db{TempInvoiceDatabase::Connect::No};
    std::unique_ptr<XDesk> m_desk;
};

const QString kStored = QStringLiteral("报销入库成功！");
const QString kRejected = QStringLiteral("二维码格式有误，解析失败！");

// Wherever the keyboard focus is, a scan is registered; a field keeps what
// the clerk typed, and a remark typed just before goes with the scan.
TEST_F(DeskX11Test, AScanIsRegisteredWhereverTheFocusIs)
{
    struct Place {
        const char* name;
        std::function<void(DeskX11Test&)> go;
        QString remark; // stored with the scan
    };
    const Place places[] = {
        {"the window after Ctrl+1", [](DeskX11Test& t) { t.Desk().Key(QStringLiteral("ctrl+1")); }, {}},
        {"备注 holding a name typed by hand",
         [](DeskX11Test& t) {
             t.Click(kRemarkField);
             t.Desk().Type(QStringLiteral("Zhang San"));
         },
         QStringLiteral("Zhang San")},
        {"发票号码 holding the last scan's number", [](DeskX11Test& t) { t.Click(kNumberField); }, {}},
        {"the middle of 备注",
         [](DeskX11Test& t) {
             t.Click(kClearButton);
             t.Click(kRemarkField);
             t.Desk().Type(QStringLiteral("Li Si"));
             t.Desk().Key(QStringLiteral("Left Left"));
         },
         QStringLiteral("Li Si")},
        // The form shows the last scan's remark there: it is no remark the
        // clerk typed for the next invoice.
        {"备注 holding the last scan's remark", [](DeskX11Test& t) { t.Click(kRemarkField); }, {}},
        {"the date field", [](DeskX11Test& t) { t.Click(kDateField); }, {}},
        {"a button pressed with the mouse", [](DeskX11Test& t) { t.Click(kClearButton); }, {}},
        {"the start page after a click", [](DeskX11Test& t) { t.Click(kStartPage); }, {}},
    };
    int number = 10000001;
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        place.go(*this);
        Desk().Settle();
        const QString scanned = QString::number(number++);
        Desk().Scan(Payload(scanned));
        EXPECT_EQ(Stored(scanned), std::optional<QString>(place.remark));
        EXPECT_TRUE(Shown(QStringLiteral("textState")).startsWith(kStored)) << Shown(QStringLiteral("textState")).toStdString();
        EXPECT_EQ(Shown(QStringLiteral("editNumber")), scanned);
    }
    EXPECT_EQ(RowCount(), static_cast<int>(std::size(places)));
}

// A code that is no invoice's, scanned into the form, is refused: its Enter
// never stores what the form still holds from the scan before.
TEST_F(DeskX11Test, ACodeThatIsNoInvoiceScannedIntoAFieldIsRefused)
{
    Desk().Scan(Payload(QStringLiteral("10000011")));
    ASSERT_TRUE(Shown(QStringLiteral("textState")).startsWith(kStored));
    Click(kNumberField);
    Desk().Scan(QStringLiteral("https://inv-veri.example.cn/verify?id=77ab3c9e0d21"));
    EXPECT_TRUE(Shown(QStringLiteral("textState")).startsWith(kRejected)) << Shown(QStringLiteral("textState")).toStdString();
    EXPECT_EQ(RowCount(), 1);
}

// Scanners that end a payload with a line feed instead of Return.
TEST_F(DeskX11Test, AScanEndedByALineFeedIsRegisteredInAField)
{
    Click(kRemarkField);
    Desk().Type(QStringLiteral("Wang Wu"));
    Desk().Settle();
    Desk().TypeScannerText(Payload(QStringLiteral("10000021")) + u'\n');
    EXPECT_EQ(Stored(QStringLiteral("10000021")), std::optional<QString>(QStringLiteral("Wang Wu")));
}

// On the query page a scan only looks the invoice up, also from a search box,
// which keeps what the clerk typed there.
TEST_F(DeskX11Test, AScanIntoASearchBoxLooksTheInvoiceUp)
{
    Desk().Scan(Payload(QStringLiteral("10000031")));
    Desk().Key(QStringLiteral("ctrl+2"));
    Click(kSearchNumber);
    Desk().Type(QStringLiteral("1000"));
    Desk().Scan(Payload(QStringLiteral("10000031")));
    EXPECT_TRUE(Shown(QStringLiteral("queryState")).startsWith(QStringLiteral("该发票已于【")))
        << Shown(QStringLiteral("queryState")).toStdString();
    EXPECT_EQ(Shown(QStringLiteral("searchnumber")), QStringLiteral("1000"));
    EXPECT_TRUE(Enabled(QStringLiteral("querydeletebtn")));

    // An invoice not stored: nothing is left selected to delete.
    Desk().Scan(Payload(QStringLiteral("10000032")));
    EXPECT_EQ(Shown(QStringLiteral("queryState")), QStringLiteral("该发票尚未报销入库"));
    EXPECT_FALSE(Enabled(QStringLiteral("querydeletebtn")));
    EXPECT_EQ(RowCount(), 1);
}

// After a click on the start page the keyboard still reaches the window.
TEST_F(DeskX11Test, TheStartPageNeverKeepsTheKeyboard)
{
    Click(kStartPage);
    Desk().Key(QStringLiteral("ctrl+2"));
    Desk().Scan(Payload(QStringLiteral("10000041")));
    EXPECT_EQ(Shown(QStringLiteral("queryState")), QStringLiteral("该发票尚未报销入库"));
}

// Prompts by keyboard alone, and a scan while one is open: it neither
// answers the prompt nor is lost without a word.
TEST_F(DeskX11Test, PromptsAnswerTheKeyboardButNeverAScan)
{
    Desk().Scan(Payload(QStringLiteral("10000051")));
    Desk().Scan(Payload(QStringLiteral("10000052")));
    ASSERT_EQ(RowCount(), 2);
    EXPECT_EQ(Shown(QStringLiteral("textToday")), QStringLiteral("今日已登记 2 张"));
    Desk().Key(QStringLiteral("ctrl+2"));
    Desk().Key(QStringLiteral("F5"));
    Click(kFirstRow);
    ASSERT_TRUE(Enabled(QStringLiteral("querydeletebtn")));

    // A scan while the void dialog is open.
    int from = Desk().Log().size();
    Desk().Key(QStringLiteral("Delete"));
    ASSERT_TRUE(PromptShownSince(from, QStringLiteral("作废发票")));
    Desk().Scan(Payload(QStringLiteral("10000053")));
    EXPECT_TRUE(Shown(QStringLiteral("queryState")).contains(QStringLiteral("提示窗口未关闭")))
        << Shown(QStringLiteral("queryState")).toStdString();
    EXPECT_EQ(RowCount(), 2);
    // Esc, which no scanner sends, cancels.
    Desk().Key(QStringLiteral("Escape"));
    Desk().Settle();
    EXPECT_EQ(Voided(), 0);

    // Alt and the button's letter press it, with the first reason listed.
    from = Desk().Log().size();
    Desk().Key(QStringLiteral("Delete"));
    ASSERT_TRUE(PromptShownSince(from, QStringLiteral("作废发票")));
    Desk().Key(QStringLiteral("alt+v"));
    Desk().Settle();
    EXPECT_EQ(RowCount(), 2); // kept in the register, voided
    EXPECT_EQ(Voided(), 1);
    EXPECT_EQ(Shown(QStringLiteral("textToday")), QStringLiteral("今日已登记 1 张"));

    // Scanned again, the voided invoice is stored anew and the panel says so.
    Desk().Key(QStringLiteral("ctrl+1"));
    Desk().Scan(Payload(QStringLiteral("10000051")));
    EXPECT_TRUE(Shown(QStringLiteral("textState")).contains(QStringLiteral("本次重新入库")))
        << Shown(QStringLiteral("textState")).toStdString();
    EXPECT_EQ(Voided(), 0);
}

// Many invoices are voided only with their count typed; a remark is
// corrected from the query page.
TEST_F(DeskX11Test, ManyInvoicesAreVoidedWithTheirCountTypedAndARemarkIsCorrected)
{
    for (int i = 1; i <= 6; ++i)
        Desk().Scan(Payload(QStringLiteral("1000008%1").arg(i)));
    ASSERT_EQ(RowCount(), 6);
    Desk().Key(QStringLiteral("ctrl+2"));
    Desk().Key(QStringLiteral("F5"));
    Click(kFirstRow);
    Desk().Key(QStringLiteral("ctrl+a"));

    // Without the count the dialog stays and says why.
    int from = Desk().Log().size();
    Desk().Key(QStringLiteral("Delete"));
    ASSERT_TRUE(PromptShownSince(from, QStringLiteral("作废所选的6张发票")));
    Desk().Key(QStringLiteral("alt+v"));
    Desk().Settle();
    EXPECT_EQ(Voided(), 0);
    EXPECT_TRUE(ShownSince(from, QStringLiteral("TextProblem"), QStringLiteral("请输入所选的张数 6")));
    // The count's field is the last before the buttons.
    Desk().Key(QStringLiteral("Tab"));
    Desk().Key(QStringLiteral("Tab"));
    Desk().Type(QStringLiteral("6"), 80);
    Desk().Key(QStringLiteral("alt+v"));
    Desk().Settle();
    EXPECT_EQ(Voided(), 6);
    EXPECT_EQ(Shown(QStringLiteral("textToday")), QStringLiteral("今日已登记 0 张"));

    // Shown again on request, one restored, its remark corrected.
    Click(kShowVoided);
    Click(kFirstRow);
    from = Desk().Log().size();
    Desk().Key(QStringLiteral("Delete"));
    ASSERT_TRUE(PromptShownSince(from, QStringLiteral("恢复发票")));
    Desk().Type(QStringLiteral("wu zuo fei"), 80);
    Desk().Key(QStringLiteral("alt+r"));
    Desk().Settle();
    EXPECT_EQ(Voided(), 5);
    Click(kFirstRow);
    Desk().Key(QStringLiteral("alt+m"));
    Desk().Settle();
    Desk().Key(QStringLiteral("ctrl+a"));
    Desk().Type(QStringLiteral("Zhang San"), 80);
    Desk().Key(QStringLiteral("alt+s"));
    EXPECT_EQ(Stored(QStringLiteral("10000081")), QStringLiteral("Zhang San"));
}

// An invoice typed into the form and stored with Enter says so.
TEST_F(DeskX11Test, EnterInTheFormStoresTheTypedInvoiceAndSaysSo)
{
    const std::pair<Point, QString> fields[] = {
        {{225, 133}, QStringLiteral("044031900111")},
        {kNumberField, QStringLiteral("10000061")},
        {{225, 217}, QStringLiteral("88.50")},
        {kCheckField, QStringLiteral("123456")},
        // Enter in the date field, which tidies its text as Enter leaves it.
        {kDateField, QStringLiteral("2024-1-15")},
    };
    for (const auto& [point, text] : fields) {
        Click(point);
        Desk().Type(text, 80);
    }
    Desk().Key(QStringLiteral("Return"));
    EXPECT_TRUE(Stored(QStringLiteral("10000061")).has_value());
    EXPECT_TRUE(Shown(QStringLiteral("textState")).startsWith(kStored)) << Shown(QStringLiteral("textState")).toStdString();
}

// A payload typed while an input method is in Chinese mode: full-width
// commas.
TEST_F(DeskX11Test, AScanWithChinesePunctuationIsRegistered)
{
    Desk().AddKey(247, QStringLiteral("0x100ff0c"));
    Desk().Settle();
    Desk().Scan(Payload(QStringLiteral("10000071"), QStringLiteral("，")));
    EXPECT_TRUE(Stored(QStringLiteral("10000071")).has_value());
}

} // namespace

// A file registered from the command line while the desk is open: on the
// query page its row opens the original with a double click.
TEST_F(DeskX11Test, ADoubleClickOnARowRegisteredFromAFileShowsTheOriginal)
{
    const QString number = QStringLiteral("24112000000055550001");
    const QString file = QDir(m_db.Directory()).filePath(QStringLiteral("发票.xml"));
    ASSERT_TRUE(InvoiceFixtures::WriteFile(
        file, InvoiceFixtures::EInvoiceXml(number, QStringLiteral("2024-12-05"), QStringLiteral("1130.00"),
                                           QStringLiteral("01"))));
    QProcess cli;
    cli.setWorkingDirectory(m_db.Directory());
    cli.start(QDir(m_db.Directory()).filePath(QStringLiteral("kestrin-cli")),
              {QStringLiteral("register-files"), file});
    ASSERT_TRUE(cli.waitForFinished(60000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();

    Desk().Key(QStringLiteral("ctrl+2"));
    Desk().Key(QStringLiteral("F5"));
    Desk().Settle();
    const int from = Desk().Log().size();
    Desk().DoubleClick(kFirstRow.x, kFirstRow.y);
    EXPECT_TRUE(ShownSince(from, QStringLiteral("textFacts"), number));
    EXPECT_TRUE(ShownSince(from, QStringLiteral("textFacts"), QStringLiteral("1,130.00")));
}
