#include "backup/InvoiceExporter.h"
#include "query/InvoiceQuery.h"
#include "store/InvoiceSchema.h"
#include "store/Statements.h"
#include "tests/backup/BackupTestFiles.h"
#include "tests/einvoice/InvoiceFixtures.h"
#include "tests/support/TempInvoiceDatabase.h"

#include <QDir>
#include <QProcess>

#include <csv.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;

    QStringList OutLines() const { return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
    QStringList ErrLines() const { return err.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
};

CliRun RunCli(const QStringList& arguments, const QByteArray& input = QByteArray())
{
    QProcess process;
    process.start(QStringLiteral(KESTRIN_CLI), arguments);
    CliRun run;
    if (!process.waitForStarted(10000))
        return run;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QString Payload(const QString& code, const QString& number)
{
    return QStringLiteral("01,10,%1,%2,64.90,20161018,85342965681116380258").arg(code, number);
}

// Every stored invoice, each row as the texts of the columns a backup file
// carries (not the remark), in one order.
QStringList AllRows(const TempInvoiceDatabase& database)
{
    QStringList rows;
    for (const auto& row : database.ReadRows(QStringLiteral("select * from INVOICE"))) {
        QStringList cells;
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            if (it.key() != QLatin1String("INV_ID") && it.key() != QLatin1String("INV_BACKUP"))
                cells << it.key() + QLatin1Char('=') + (it.value().IsNull() ? QStringLiteral("<null>") : it.value().ToText());
        }
        rows << cells.join(QLatin1Char('|'));
    }
    rows.sort();
    return rows;
}

// One kestrin-cli run with its output thrown away, and the most memory it
// held: the resident set's peak as the kernel counted it for that process.
struct MeasuredRun {
    int exitCode = -1;
    double peakMb = 0;
};

MeasuredRun RunCliMeasured(const QStringList& arguments)
{
    std::vector<QByteArray> words{QByteArray(KESTRIN_CLI)};
    for (const QString& argument : arguments)
        words.push_back(argument.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    MeasuredRun run;
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::execv(argv.front(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child)
        return run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return run;
}

class KestrinCliTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_database.IsValid()) << m_database.Error().toStdString(); }

    QStringList On(const TempInvoiceDatabase& database) const
    {
        return {QStringLiteral("--database"), database.Path()};
    }

    void Store(const QString& code, const QString& number, const QString& date, const QString& backup) const
    {
        m_database.Run(Statements::Format(Statements::InsertInvoiceWithDate,
                                          {"01", "10", code, number, "12.50", date, "654321", "", "2024-06-30", 0,
                                           backup}));
    }

    TempInvoiceDatabase m_database{engine::ProviderKind::SqlCipher};
};

TEST_F(KestrinCliTest, ExportThenImportIntoAFreshDatabaseGivesTheSameRows)
{
    Store("440019000011", "00000001", "2019-01-01", QStringLiteral("差旅"));
    Store("440019000021", "00000002", "2019-06-15", QStringLiteral("会议 'B'"));
    Store("440019000031", "00000003", "2019-12-31", QString());
    const QString folder = m_database.Directory() + QStringLiteral("/backup");
    ASSERT_TRUE(QDir().mkpath(folder));

    const CliRun exported = RunCli(On(m_database) << QStringLiteral("export") << folder);
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    const QStringList files = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Backup\\d{14}\\.dat$")).match(files.first()).hasMatch());
    EXPECT_EQ(exported.OutLines().first(), QStringLiteral("导出成功，共计导出3条数据！"));
    const QString backupFile = QDir(folder).filePath(files.first());

    // The same bytes the window's exporter writes.
    const QString windowFile = m_database.Directory() + QStringLiteral("/window.dat");
    ASSERT_EQ(InvoiceExporter::Export(m_database.Connection(), windowFile, {}).rowsWritten, 3);
    EXPECT_EQ(ReadBytes(backupFile), ReadBytes(windowFile));

    TempInvoiceDatabase fresh(engine::ProviderKind::SqlCipher);
    ASSERT_TRUE(fresh.IsValid());
    const CliRun imported = RunCli(On(fresh) << QStringLiteral("import") << backupFile);
    EXPECT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    EXPECT_EQ(imported.OutLines(), QStringList(QStringLiteral("成功导入3条数据！")));
    EXPECT_EQ(AllRows(fresh).join('\n').toStdString(), AllRows(m_database).join('\n').toStdString());

    // Again: every invoice is there already, in the window's words.
    const CliRun again = RunCli(On(fresh) << QStringLiteral("import") << backupFile);
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.ErrLines(), QStringList(QStringLiteral("文件中的发票信息都已存在，请勿重复导入！")));
}

TEST_F(KestrinCliTest, RegisterFromStandardInputAnswersEachLine)
{
    ASSERT_EQ(RunCli(On(m_database) << QStringLiteral("register") << Payload("011001605111", "80100798")).exitCode, 0);
    const QString today = m_database.ReadRows(QStringLiteral("select * from INVOICE")).first().value("INV_OPDATE").ToText();

    const QByteArray input = (Payload("011001605111", "80100798") + QStringLiteral("\r\n") +
                              Payload("011001605111", "80100799") + QStringLiteral("\n\n") +
                              QStringLiteral("01,10,only,four\n"))
                                 .toUtf8();
    const CliRun run = RunCli(On(m_database) << QStringLiteral("register") << QStringLiteral("-"), input);
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_EQ(run.OutLines(), QStringList({QStringLiteral("发票已存在,入库日期【%1】").arg(today),
                                           QStringLiteral("报销入库成功！"),
                                           QStringLiteral("二维码格式有误，解析失败！")}));
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    EXPECT_EQ(m_database.ReadRows(QStringLiteral("select * from INVOICE")).size(), 2);
}

TEST_F(KestrinCliTest, AnOverlongLineIsRefusedWithoutBeingStored)
{
    const QByteArray input = QByteArray(1 << 20, '1') + '\n' + Payload("011001605111", "80100798").toUtf8() + '\n';
    const CliRun run = RunCli(On(m_database) << QStringLiteral("register") << QStringLiteral("-"), input);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.OutLines(), QStringList({QStringLiteral("二维码格式有误，解析失败！"), QStringLiteral("报销入库成功！")}));
}

// libcsv hands over fields and row ends; rows collects them.
void OnField(void* text, size_t length, void* data)
{
    auto* rows = static_cast<QList<QStringList>*>(data);
    rows->last() << QString::fromUtf8(static_cast<const char*>(text), static_cast<qsizetype>(length));
}

void OnRowEnd(int, void* data)
{
    static_cast<QList<QStringList>*>(data)->append(QStringList());
}

QList<QStringList> ReadCsv(const QByteArray& bytes)
{
    QList<QStringList> rows{QStringList()};
    csv_parser parser;
    csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI);
    const bool parsed = csv_parse(&parser, bytes.constData(), static_cast<size_t>(bytes.size()), OnField, OnRowEnd,
                                  &rows) == static_cast<size_t>(bytes.size()) &&
                        csv_fini(&parser, OnField, OnRowEnd, &rows) == 0;
    csv_free(&parser);
    if (!parsed)
        return {};
    rows.removeLast(); // the row begun after the last row end
    return rows;
}

TEST_F(KestrinCliTest, ListAsCsvReadsBackAsTheQueryRows)
{
    Store("440019000011", "00000001", "2019-01-01", QStringLiteral("差旅, 住宿"));
    Store("440019000021", "00000002", "2019-06-15", QStringLiteral("\"会议\""));
    Store("440019000031", "00000003", "2019-12-31", QString());
    Store("440019000041", "00000004", "2020-01-01", QString());

    const CliRun run = RunCli(On(m_database) << QStringLiteral("list") << QStringLiteral("--from")
                                             << QStringLiteral("2019-01-01") << QStringLiteral("--to")
                                             << QStringLiteral("2019-12-31") << QStringLiteral("--format")
                                             << QStringLiteral("csv"));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QList<QStringList> csv = ReadCsv(run.out.toUtf8());
    ASSERT_EQ(csv.size(), 4) << run.out.toStdString();
    EXPECT_EQ(csv.first().first(), QStringLiteral("序号"));

    QueryResultMap rows;
    ASSERT_EQ(InvoiceQuery(m_database.Connection()).Find("2019-01-01", "2019-12-31", rows).outcome,
              InvoiceQuery::Outcome::Found);
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& [number, row] : rows) {
        const QStringList expected = {QString::number(number), row.Code,     row.Number, row.Value,    row.Date,
                                      row.OpDate,              row.TypeName, row.Backup, row.CheckCode};
        EXPECT_EQ(csv.at(number + 1), expected);
    }
}

TEST_F(KestrinCliTest, AWrongDatabaseGivesExitThreeAndOneLine)
{
    const QString garbage = m_database.Directory() + QStringLiteral("/garbage.ss");
    ASSERT_TRUE(WriteBytes(garbage, QByteArray(4096, 'x')));
    for (const QString& database : {m_database.Directory() + QStringLiteral("/missing.ss"), garbage,
                                    m_database.Directory() + QStringLiteral("/missing.udl")}) {
        SCOPED_TRACE(database.toStdString());
        const CliRun run = RunCli({QStringLiteral("--database"), database, QStringLiteral("list")});
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_EQ(run.ErrLines().size(), 1) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    // Nothing was made where there was no database.
    EXPECT_FALSE(QFile::exists(m_database.Directory() + QStringLiteral("/missing.ss")));
}

TEST_F(KestrinCliTest, BadInputGivesExitTwo)
{
    const QString missingFile = m_database.Directory() + QStringLiteral("/missing.dat");
    const QStringList cases[] = {
        {QStringLiteral("list"), QStringLiteral("--from"), QStringLiteral("2019-12-31"), QStringLiteral("--to"),
         QStringLiteral("2019-01-01")},
        {QStringLiteral("list"), QStringLiteral("--from"), QStringLiteral("2019-02-30")},
        {QStringLiteral("list"), QStringLiteral("--format"), QStringLiteral("xml")},
        {QStringLiteral("import"), missingFile},
        {QStringLiteral("export"), m_database.Directory() + QStringLiteral("/no-such-folder")},
        {QStringLiteral("frobnicate")},
        {},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const CliRun run = RunCli(On(m_database) + arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.ErrLines().size(), 1) << run.err.toStdString();
    }
}

// An office gives its register a key of its own: afterwards the file opens
// through the data link file the command wrote, and no longer with the
// program's built-in key; a second re-key goes through that data link file.
// A refused key leaves the file as it was.
TEST_F(KestrinCliTest, RekeyGivesTheFileAKeyOfItsOwnAndWritesTheDataLinkFile)
{
    const QString file = m_database.Directory() + QStringLiteral("/office.ss");
    const QString dataLink = m_database.Directory() + QStringLiteral("/office.udl");
    QString error;
    ASSERT_TRUE(CreateInvoiceDatabase(file, &error)) << error.toStdString();
    const QStringList onFile{QStringLiteral("--database"), file};
    const QStringList onDataLink{QStringLiteral("--database"), dataLink};
    ASSERT_EQ(RunCli(onFile + QStringList{QStringLiteral("register"), Payload("440019000011", "00000001")}).exitCode, 0);

    const CliRun tooShort = RunCli(onFile + QStringList{QStringLiteral("rekey")}, "short\n");
    EXPECT_EQ(tooShort.exitCode, 2);
    EXPECT_FALSE(QFile::exists(dataLink));
    EXPECT_EQ(RunCli(onFile + QStringList{QStringLiteral("list")}).exitCode, 0) << "the built-in key still opens it";

    const CliRun rekeyed = RunCli(onFile + QStringList{QStringLiteral("rekey")}, "office-key-1\n");
    ASSERT_EQ(rekeyed.exitCode, 0) << rekeyed.err.toStdString();
    EXPECT_EQ(QFile::permissions(dataLink) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    EXPECT_EQ(RunCli(onFile + QStringList{QStringLiteral("list")}).exitCode, 3);
    const CliRun listed = RunCli(onDataLink + QStringList{QStringLiteral("list"), QStringLiteral("--format"),
                                                          QStringLiteral("csv")});
    EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    EXPECT_TRUE(listed.out.contains(QStringLiteral("00000001")));

    ASSERT_EQ(RunCli(onDataLink + QStringList{QStringLiteral("rekey")}, "office-key-2\n").exitCode, 0);
    QFile text(dataLink);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_TRUE(text.readAll().contains("office-key-2"));
    EXPECT_EQ(RunCli(onDataLink + QStringList{QStringLiteral("list")}).exitCode, 0);
    EXPECT_FALSE(QFile::exists(dataLink + QStringLiteral(".new")));
}

// A disk that fills up part-way: the export fails and leaves no file behind.
TEST_F(KestrinCliTest, AFailedExportLeavesNothingHalfWritten)
{
    for (int i = 0; i < 40; ++i)
        Store(QStringLiteral("4400191%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')),
              "2019-01-01", QStringLiteral("备注"));
    const QString folder = m_database.Directory() + QStringLiteral("/backup");
    ASSERT_TRUE(QDir().mkpath(folder));

    FileSizeLimit limit(1000); // the child process inherits it
    ASSERT_TRUE(limit.IsActive());
    const CliRun run = RunCli(On(m_database) << QStringLiteral("export") << folder);
    limit.Lift();

    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("导出失败："))) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("完整可用")));
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A mixed batch of files: each file's line, the summary, and the exit code
// of the worst outcome.
TEST_F(KestrinCliTest, RegisterFilesReportsEachFileAndStoresEachInvoiceOnce)
{
    using namespace InvoiceFixtures;
    const QDir folder(m_database.Directory());
    ASSERT_TRUE(folder.mkpath(QStringLiteral("in/sub")));
    ASSERT_TRUE(WriteFile(folder.filePath(QStringLiteral("in/a.pdf")), VectorPdf({DigitalPayload()})));
    ASSERT_TRUE(WriteFile(folder.filePath(QStringLiteral("in/sub/b.xml")),
                          EInvoiceXml(kDigitalNumber, QStringLiteral("2024-12-05"), QStringLiteral("1130.00"),
                                      QStringLiteral("01"))));
    const CliRun first = RunCli(On(m_database) << QStringLiteral("register-files") << QStringLiteral("--remark")
                                               << QStringLiteral("李四") << folder.filePath(QStringLiteral("in")));
    EXPECT_EQ(first.exitCode, 1) << first.err.toStdString(); // the XML repeats the PDF
    EXPECT_EQ(first.OutLines(),
              QStringList({folder.filePath(QStringLiteral("in/a.pdf")) + QStringLiteral("\t%1\t已登记").arg(kDigitalNumber),
                           folder.filePath(QStringLiteral("in/sub/b.xml")) + QStringLiteral("\t%1\t本批重复").arg(kDigitalNumber),
                           QStringLiteral("共 2 个文件：已登记 1 张，已存在 0 张，本批重复 1 张，未识别 0 个文件")}));
    const auto rows = m_database.ReadRows(QStringLiteral("select * from INVOICE"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value("INV_BACKUP").ToText(), QStringLiteral("李四"));
    const QString today = rows[0].value("INV_OPDATE").ToText();

    ASSERT_TRUE(WriteFile(folder.filePath(QStringLiteral("new.ofd")), OfdWithQr(CodedPayload())));
    ASSERT_TRUE(WriteFile(folder.filePath(QStringLiteral("cut.pdf")), VectorPdf({CodedPayload()}).left(200)));
    const CliRun mixed = RunCli(On(m_database) << QStringLiteral("register-files")
                                               << folder.filePath(QStringLiteral("in/a.pdf"))
                                               << folder.filePath(QStringLiteral("new.ofd"))
                                               << folder.filePath(QStringLiteral("cut.pdf")));
    EXPECT_EQ(mixed.exitCode, 2) << mixed.err.toStdString(); // an unreadable file is bad input
    const QStringList lines = mixed.OutLines();
    ASSERT_EQ(lines.size(), 4) << mixed.out.toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("\t发票已存在,入库日期【%1】").arg(today))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("\t12345678\t已登记"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral("\t\t无法读取文件："))) << lines[2].toStdString();
    EXPECT_EQ(lines[3], QStringLiteral("共 3 个文件：已登记 1 张，已存在 1 张，本批重复 0 张，未识别 1 个文件"));
    EXPECT_EQ(m_database.ReadRows(QStringLiteral("select * from INVOICE")).size(), 2);

    const CliRun stored = RunCli(On(m_database) << QStringLiteral("register-files")
                                                << folder.filePath(QStringLiteral("new.ofd")));
    EXPECT_EQ(stored.exitCode, 1);
    EXPECT_EQ(RunCli(On(m_database) << QStringLiteral("register-files")).exitCode, 2);
}

} // namespace

// A register of years: the list and the export read one row at a time and
// write it out as they go, so their memory does not grow with the register
// (whole, a list of this size took over 200 MB and its JSON over 500 MB).
TEST_F(KestrinCliTest, ListAndExportOfALargeRegisterStayInBoundedMemory)
{
    constexpr int kInvoices = 300000;
    m_database.Run(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
        "INSERT INTO INVOICE(INV_TOPTYPE, INV_SUBTYPE, INV_CODE, INV_NUMBER, INV_VALUE, INV_DATE, INV_CHECKCODE, "
        "INV_CHECKBIT, INV_OPDATE, INV_STATUS, IS_AUTOSCAN, INV_BACKUP) "
        "SELECT '01', '10', printf('1440319%05d', i / 1000), printf('%08d', i), (10 + i % 5000) || '.50', "
        "printf('%04d-%02d-%02d', 2019 + i % 6, 1 + i % 12, 1 + i % 28), 100000 + i % 900000, '', "
        "'2024-06-30', '1', '1', '报销人 ' || (i % 97) FROM n").arg(kInvoices - 1));
    const QString folder = m_database.Directory() + QStringLiteral("/backup");
    ASSERT_TRUE(QDir().mkpath(folder));
    constexpr double kMaxMb = 100;

    for (const char* format : {"table", "json", "csv"}) {
        const MeasuredRun listed = RunCliMeasured(On(m_database) << QStringLiteral("list") << QStringLiteral("--format")
                                                                 << QString::fromLatin1(format));
        EXPECT_EQ(listed.exitCode, 0) << format;
        EXPECT_LT(listed.peakMb, kMaxMb) << format;
    }
    const MeasuredRun exported = RunCliMeasured(On(m_database) << QStringLiteral("export") << folder);
    EXPECT_EQ(exported.exitCode, 0);
    EXPECT_LT(exported.peakMb, kMaxMb);
    const QStringList files = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QFile backup(QDir(folder).filePath(files.first()));
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    qint64 lines = 0;
    while (!backup.atEnd())
        lines += backup.readLine().endsWith('\n') ? 1 : 0;
    EXPECT_EQ(lines, kInvoices);
}
