#include "backup/InvoiceExporter.h"
#include "query/InvoiceListExport.h"
#include "query/InvoiceQuery.h"
#include "store/InvoiceDatabaseKey.h"
#include "store/InvoiceSchema.h"
#include "store/Statements.h"
#include "tests/support/InvoiceValues.h"
#include "tests/backup/BackupTestFiles.h"
#include "tests/einvoice/InvoiceFixtures.h"
#include "tests/support/TempInvoiceDatabase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csv.h>
#include "tests/support/CliRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

namespace {

// As RunCli, as an ordinary user when the tests run as root (to whom every
// folder is readable): nobody's ids, on a database made writable for them.
// The program runs from a copy in a folder of its own that nobody may enter:
// the build folder can be where only root reaches (a checkout under /root).
CliRun RunCliAsOrdinaryUser(const QStringList& arguments)
{
    if (::geteuid() != 0)
        return RunCli(arguments);
    CliRun run;
    QTemporaryDir copyFolder;
    const QString program = copyFolder.filePath(QStringLiteral("kestrin-cli"));
    const QString reader = copyFolder.filePath(QStringLiteral("kestrin-invoice-reader")); // looked for beside it
    if (!copyFolder.isValid() || !QFile::copy(QStringLiteral(KESTRIN_CLI), program)
        || !QFile::copy(QStringLiteral(KESTRIN_INVOICE_READER), reader)
        || ::chmod(QFile::encodeName(copyFolder.path()).constData(), 0755) != 0
        || ::chmod(QFile::encodeName(program).constData(), 0755) != 0
        || ::chmod(QFile::encodeName(reader).constData(), 0755) != 0) {
        run.err = QStringLiteral("could not copy the programs for the ordinary user");
        return run;
    }
    QProcess process;
    process.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                         QStringLiteral("--clear-groups"), program}
                                                 + arguments);
    if (!process.waitForStarted(10000) || !process.waitForFinished(60000)) {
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
            // Who stored a row and when differs between a register and one
            // its backup was imported into.
            static const QStringList skipped = {"INV_ID", "INV_BACKUP", "INV_OPUSER", "INV_OPDESK", "INV_OPDBUSER",
                                                "INV_OPTIME"};
            if (!skipped.contains(it.key()))
                cells << it.key() + QLatin1Char('=') + (it.value().IsNull() ? QStringLiteral("<null>") : it.value().ToText());
        }
        rows << cells.join(QLatin1Char('|'));
    }
    rows.sort();
    return rows;
}

// A program run on a pseudo-terminal of its own (its controlling terminal,
// so Ctrl-C typed there interrupts it), read and typed on through the
// master side.
class PseudoTerminalRun {
public:
    PseudoTerminalRun(const char* program, const QStringList& arguments)
    {
        if (::openpty(&m_master, &m_terminal, nullptr, nullptr, nullptr) != 0)
            return;
        std::vector<QByteArray> words{QByteArray(program)};
        for (const QString& argument : arguments)
            words.push_back(QFile::encodeName(argument));
        std::vector<char*> argv;
        for (QByteArray& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(m_master);
            if (::login_tty(m_terminal) != 0)
                ::_exit(127);
            ::execv(program, argv.data());
            ::_exit(127);
        }
    }
    ~PseudoTerminalRun()
    {
        if (m_pid > 0 && !m_exited) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_master >= 0)
            ::close(m_master);
        if (m_terminal >= 0)
            ::close(m_terminal);
    }
    PseudoTerminalRun(const PseudoTerminalRun&) = delete;
    PseudoTerminalRun& operator=(const PseudoTerminalRun&) = delete;

    bool Started() const { return m_pid > 0; }
    QByteArray Output() const { return m_output; }

    bool WaitForOutput(const QString& text)
    {
        const QByteArray wanted = text.toUtf8();
        for (int waited = 0; waited < 20000 && !m_output.contains(wanted); waited += 50) {
            pollfd ready{m_master, POLLIN, 0};
            if (::poll(&ready, 1, 50) == 1) {
                char buffer[512];
                const ssize_t got = ::read(m_master, buffer, sizeof buffer);
                if (got <= 0)
                    break;
                m_output.append(buffer, got);
            }
        }
        return m_output.contains(wanted);
    }
    bool EchoIsOff() const
    {
        termios settings{};
        return ::tcgetattr(m_terminal, &settings) == 0 && (settings.c_lflag & ECHO) == 0;
    }
    void Type(const char* keys) { [[maybe_unused]] const ssize_t n = ::write(m_master, keys, std::strlen(keys)); }
    int WaitForExit()
    {
        int status = -1;
        for (int waited = 0; waited < 20000; waited += 20) {
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_exited = true;
                return status;
            }
            // The master side is drained, so the program never blocks on output.
            char buffer[512];
            pollfd ready{m_master, POLLIN, 0};
            if (::poll(&ready, 1, 20) == 1 && ::read(m_master, buffer, sizeof buffer) > 0)
                continue;
        }
        return status;
    }

private:
    int m_master = -1;
    int m_terminal = -1;
    pid_t m_pid = -1;
    bool m_exited = false;
    QByteArray m_output;
};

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
        m_database.Run(Statements::InsertInvoice, RegistrationValues({"01", "10", code, number, "12.50", date, "654321", "", "2024-06-30", 0,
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
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.dat")}, QDir::Files);
    ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Backup\\d{14}\\.dat$")).match(files.first()).hasMatch());
    // The journal's head beside it.
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(files.first() + QStringLiteral(".journal"))));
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
    // When and by whom, as the duplicate names them.
    const auto stored = m_database.ReadRows(QStringLiteral("select * from INVOICE")).first();
    const QString today = stored.value("INV_OPTIME").ToText().left(16) + QStringLiteral("，")
        + stored.value("INV_OPUSER").ToText() + QLatin1Char('@') + stored.value("INV_OPDESK").ToText();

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

// The command line's CSV is the window's list export, byte for byte (less
// the total line the clerk's file ends with): the byte order mark, digits
// kept as text, a remark that looks like a formula guarded. It parses as
// strict RFC 4180 CSV, in the database's order.
TEST_F(KestrinCliTest, ListAsCsvIsTheWindowsListExport)
{
    Store("440019000011", "00000001", "2019-01-01", QStringLiteral("差旅, 住宿"));
    Store("440019000021", "00000002", "2019-06-15", QStringLiteral("\"会议\""));
    Store("040019000031", "00000003", "2019-12-31", QStringLiteral("=HYPERLINK(\"x\")"));
    Store("440019000041", "00000004", "2020-01-01", QString());

    const CliRun run = RunCli(On(m_database) << QStringLiteral("list") << QStringLiteral("--from")
                                             << QStringLiteral("2019-01-01") << QStringLiteral("--to")
                                             << QStringLiteral("2019-12-31") << QStringLiteral("--format")
                                             << QStringLiteral("csv"));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QByteArray out = run.outBytes;

    QueryResultMap rows;
    ASSERT_EQ(InvoiceQuery(m_database.Connection()).Find("2019-01-01", "2019-12-31", rows).outcome,
              InvoiceQuery::Outcome::Found);
    std::vector<InvoiceListExport::Row> shown;
    for (const auto& [number, row] : rows)
        shown.emplace_back(number, row);
    const QString windowFile = m_database.Directory() + QStringLiteral("/list.csv");
    ASSERT_TRUE(InvoiceListExport::Write(windowFile, InvoiceListExport::Format::Csv, shown).ok);
    const QByteArray window = ReadBytes(windowFile);
    EXPECT_EQ(out.toStdString(), window.left(window.lastIndexOf("合计")).toStdString());

    ASSERT_TRUE(out.startsWith("\xEF\xBB\xBF"));
    const QList<QStringList> csv = ReadCsv(out.mid(3));
    ASSERT_EQ(csv.size(), 4) << run.out.toStdString();
    EXPECT_EQ(csv.first().first(), QStringLiteral("序号"));
    EXPECT_EQ(csv.at(3).mid(1, 2), QStringList({"=\"040019000031\"", "=\"00000003\""}));
    EXPECT_EQ(csv.at(3).at(7), QStringLiteral("'=HYPERLINK(\"x\")"));
    EXPECT_EQ(csv.at(1).at(7), QStringLiteral("差旅, 住宿"));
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

// A re-key killed after the re-encryption and before the data link file's
// rename leaves the new key only in "office.udl.new". The natural retry
// finds it there, opens the file with it and finishes the rename, never
// deleting it unread and without asking for another key.
TEST_F(KestrinCliTest, RekeyFinishesAnInterruptedRekeyFromTheKeyLeftAside)
{
    const QString file = m_database.Directory() + QStringLiteral("/office.ss");
    const QString dataLink = m_database.Directory() + QStringLiteral("/office.udl");
    const QString aside = dataLink + QStringLiteral(".new");
    QString error;
    ASSERT_TRUE(CreateInvoiceDatabase(file, &error)) << error.toStdString();
    const QStringList onFile{QStringLiteral("--database"), file};
    ASSERT_EQ(RunCli(onFile + QStringList{QStringLiteral("register"), Payload("440019000011", "00000001")}).exitCode, 0);
    // The state the killed run left behind.
    ASSERT_TRUE(InvoiceDatabaseKey::WriteDataLinkFile(aside, InvoiceDatabaseKey::DataLinkText(file, "office-key-1"), &error));
    ASSERT_TRUE(InvoiceDatabaseKey::Rekey(file, Statements::DatabasePassword, "office-key-1", &error));

    const CliRun retry = RunCli(onFile + QStringList{QStringLiteral("rekey")}, "office-key-2\n");
    EXPECT_EQ(retry.exitCode, 0) << retry.err.toStdString();
    EXPECT_TRUE(retry.out.contains(QStringLiteral("已完成"))) << retry.out.toStdString();
    EXPECT_FALSE(QFile::exists(aside));
    const CliRun listed = RunCli({QStringLiteral("--database"), dataLink, QStringLiteral("list")});
    EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    EXPECT_TRUE(listed.out.contains(QStringLiteral("00000001")));
    EXPECT_TRUE(ReadBytes(dataLink).contains("office-key-1"));

    // A ".new" file whose key opens nothing is a run that stopped before the
    // re-encryption: read, found stale, replaced by this run's.
    ASSERT_TRUE(InvoiceDatabaseKey::WriteDataLinkFile(aside, InvoiceDatabaseKey::DataLinkText(file, "never-used"), &error));
    const CliRun again = RunCli({QStringLiteral("--database"), dataLink, QStringLiteral("rekey")}, "office-key-3\n");
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(InvoiceDatabaseKey::Opens(file, "office-key-3"));
    EXPECT_FALSE(QFile::exists(aside));
}

// Refusals before anything is changed, each with a true message: the file
// still opens as before, no ".new" file is left, a data link file naming a
// server or another register is kept byte for byte (the desk stays on it).
TEST_F(KestrinCliTest, RekeyRefusesWhatItCannotFinishAndChangesNothing)
{
    const QString file = m_database.Directory() + QStringLiteral("/invoice.ss");
    const QString dataLink = m_database.Directory() + QStringLiteral("/invoice.udl");
    ASSERT_EQ(file, m_database.Path());
    m_database.Connection().Close();
    const QByteArray serverLink = "[oledb]\nProvider=PostgreSQL;Host=127.0.0.1;Port=1;Database=kestrin;User ID=clerk\n";
    const QByteArray otherFileLink = InvoiceDatabaseKey::DataLinkText("other.ss", "office-key-9").toUtf8();
    const struct {
        const char* name;
        std::function<void()> arrange;
        int exitCode;
        QString says;
    } cases[] = {
        {"the data link file's name is a folder", [&] { QDir().mkdir(dataLink); }, 3, QStringLiteral("不是文件")},
        {"the data link file names the server", [&] { WriteBytes(dataLink, serverLink); }, 2,
         QStringLiteral("服务器")},
        {"the data link file names another file", [&] { WriteBytes(dataLink, otherFileLink); }, 2,
         QStringLiteral("另一个数据库")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const QByteArray before = QFileInfo(dataLink).isFile() ? ReadBytes(dataLink) : QByteArray();
        const CliRun run = RunCli({QStringLiteral("--database"), file, QStringLiteral("rekey")}, "office-key-1\n");
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.says)) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("数据库未改动"))) << run.err.toStdString();
        EXPECT_TRUE(InvoiceDatabaseKey::Opens(file, Statements::DatabasePassword));
        EXPECT_FALSE(QFile::exists(dataLink + QStringLiteral(".new")));
        if (QFileInfo(dataLink).isFile()) {
            EXPECT_EQ(ReadBytes(dataLink), before);
        }
        QDir().rmdir(dataLink);
        QFile::remove(dataLink);
    }
}

// A backup and a new register hold every invoice: made for their owner
// alone, whatever the umask, while lists for colleagues keep the umask.
TEST_F(KestrinCliTest, BackupsAndNewRegistersAreTheirOwnersAlone)
{
    Store("440019000011", "00000001", "2019-01-01", QString());
    const QString folder = m_database.Directory() + QStringLiteral("/backup");
    ASSERT_TRUE(QDir().mkpath(folder));
    const mode_t previous = ::umask(022); // inherited by the programs run
    const CliRun exported = RunCli(On(m_database) << QStringLiteral("export") << folder);
    const QString fresh = m_database.Directory() + QStringLiteral("/new.ss");
    QProcess initDb;
    initDb.start(QStringLiteral(KESTRIN_INITDB), {fresh});
    const bool made = initDb.waitForFinished(60000) && initDb.exitCode() == 0;
    ::umask(previous);

    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    // The backup and the journal's head beside it, nothing else.
    const QFileInfoList backups = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    ASSERT_EQ(backups.size(), 2);
    EXPECT_EQ(backups.last().fileName(), backups.first().fileName() + QStringLiteral(".journal"));
    const auto mode = [](const QString& path) {
        struct stat status {};
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : mode_t(0);
    };
    for (const QFileInfo& backup : backups)
        EXPECT_EQ(mode(backup.filePath()), 0600u) << qPrintable(backup.fileName());
    ASSERT_TRUE(made) << initDb.readAllStandardError().constData();
    EXPECT_EQ(mode(fresh), 0600u);
}

// Ctrl-C at a key prompt ends the program and gives the terminal its echo
// back. The programs run on a pseudo-terminal of their own, as in a shell.
TEST(KeyPromptTest, CtrlCAtTheKeyPromptRestoresTheTerminal)
{
    QTemporaryDir folder;
    QString error;
    const QString existing = folder.filePath("invoice.ss");
    ASSERT_TRUE(CreateInvoiceDatabase(existing, &error)) << error.toStdString();
    const struct {
        const char* program;
        QStringList arguments;
    } cases[] = {
        {KESTRIN_CLI, {"--database", existing, "rekey"}},
        {KESTRIN_INITDB, {"--key", folder.filePath("office.ss")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        PseudoTerminalRun run(c.program, c.arguments);
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(run.WaitForOutput("：")) << run.Output().constData(); // the prompt
        ASSERT_TRUE(run.EchoIsOff());
        run.Type("\x03");
        const int status = run.WaitForExit();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
        EXPECT_FALSE(run.EchoIsOff()) << "the terminal is left without echo";
    }
    EXPECT_FALSE(QFile::exists(folder.filePath("office.ss")));
    EXPECT_TRUE(InvoiceDatabaseKey::Opens(existing, Statements::DatabasePassword));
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
                           folder.filePath(QStringLiteral("in/sub/b.xml")) + QStringLiteral("\t%1\t本批重复，已补存原件").arg(kDigitalNumber),
                           QStringLiteral("共 2 个文件：已登记 1 张，已存在 0 张，本批重复 1 张，未识别 0 个文件，补存原件 1 张")}));
    const auto rows = m_database.ReadRows(QStringLiteral("select * from INVOICE"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value("INV_BACKUP").ToText(), QStringLiteral("李四"));

    ASSERT_TRUE(WriteFile(folder.filePath(QStringLiteral("new.ofd")), OfdWithQr(CodedPayload())));
    ASSERT_TRUE(WriteFile(folder.filePath(QStringLiteral("cut.pdf")), VectorPdf({CodedPayload()}).left(200)));
    const CliRun mixed = RunCli(On(m_database) << QStringLiteral("register-files")
                                               << folder.filePath(QStringLiteral("in/a.pdf"))
                                               << folder.filePath(QStringLiteral("new.ofd"))
                                               << folder.filePath(QStringLiteral("cut.pdf")));
    EXPECT_EQ(mixed.exitCode, 2) << mixed.err.toStdString(); // an unreadable file is bad input
    const QStringList lines = mixed.OutLines();
    ASSERT_EQ(lines.size(), 4) << mixed.out.toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("\t%1\t同一文件已于").arg(kDigitalNumber))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("登记（原文件名a.pdf）"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("\t12345678\t已登记"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral("\t\t无法读取文件："))) << lines[2].toStdString();
    EXPECT_EQ(lines[3], QStringLiteral("共 3 个文件：已登记 1 张，已存在 0 张，本批重复 0 张，未识别 1 个文件，已登记过的同一文件 1 个"));
    EXPECT_EQ(m_database.ReadRows(QStringLiteral("select * from INVOICE")).size(), 2);

    const CliRun stored = RunCli(On(m_database) << QStringLiteral("register-files")
                                                << folder.filePath(QStringLiteral("new.ofd")));
    EXPECT_EQ(stored.exitCode, 1);
    EXPECT_EQ(RunCli(On(m_database) << QStringLiteral("register-files")).exitCode, 2);
}

// The files an invoice was registered from come out as they went in, under
// their names, their owner's alone, never over a file that is there.
TEST_F(KestrinCliTest, FileGetWritesTheKeptFilesOutUnchanged)
{
    using namespace InvoiceFixtures;
    const QDir folder(m_database.Directory());
    const QByteArray pdf = VectorPdf({DigitalPayload()});
    const QByteArray xml = EInvoiceXml(kDigitalNumber, QStringLiteral("2024-12-05"), QStringLiteral("1130.00"),
                                       QStringLiteral("01"));
    ASSERT_TRUE(WriteFile(folder.filePath(QStringLiteral("发票.pdf")), pdf));
    ASSERT_TRUE(WriteFile(folder.filePath(QStringLiteral("发票.xml")), xml));
    ASSERT_EQ(RunCli(On(m_database) << QStringLiteral("register-files") << folder.filePath(QStringLiteral("发票.pdf"))
                                    << folder.filePath(QStringLiteral("发票.xml")))
                  .exitCode,
              1); // the XML repeats the PDF's invoice

    const CliRun listed = RunCli(On(m_database) << QStringLiteral("file") << QStringLiteral("list") << kDigitalNumber);
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    const QStringList lines = listed.OutLines();
    ASSERT_EQ(lines.size(), 2) << listed.out.toStdString();
    const QString pdfSum = QString::fromLatin1(QCryptographicHash::hash(pdf, QCryptographicHash::Sha256).toHex());
    EXPECT_TRUE(lines.join(u'\n').contains(QStringLiteral("发票.pdf\t%1\t%2\tpdf\t").arg(pdf.size()).arg(pdfSum)))
        << listed.out.toStdString();

    ASSERT_TRUE(folder.mkpath(QStringLiteral("out")));
    const QString out = folder.filePath(QStringLiteral("out"));
    ASSERT_TRUE(WriteFile(QDir(out).filePath(QStringLiteral("发票.xml")), "mine"));
    const CliRun got = RunCli(On(m_database) << QStringLiteral("file") << QStringLiteral("get") << kDigitalNumber << out);
    ASSERT_EQ(got.exitCode, 0) << got.err.toStdString();
    const auto read = [&out](const QString& name) {
        QFile file(QDir(out).filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_EQ(read(QStringLiteral("发票.pdf")), pdf);
    EXPECT_EQ(read(QStringLiteral("发票-2.xml")), xml);
    EXPECT_EQ(read(QStringLiteral("发票.xml")), QByteArray("mine"));
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(QDir(out).filePath(QStringLiteral("发票.pdf"))).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    const CliRun unknown = RunCli(On(m_database) << QStringLiteral("file") << QStringLiteral("get")
                                                 << QStringLiteral("99999999") << out);
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_EQ(RunCli(On(m_database) << QStringLiteral("file") << QStringLiteral("get") << kDigitalNumber).exitCode, 2);
}

// The fully digital invoices whose XML the register does not keep, until it does.
TEST_F(KestrinCliTest, ListMissingXmlNamesFullyDigitalInvoicesWithoutTheirXml)
{
    using namespace InvoiceFixtures;
    const QDir folder(m_database.Directory());
    Store("440019000011", "00000001", "2019-01-01", QString()); // a paper invoice needs no XML
    ASSERT_TRUE(WriteFile(folder.filePath(QStringLiteral("发票.pdf")), VectorPdf({DigitalPayload()})));
    ASSERT_TRUE(WriteFile(folder.filePath(QStringLiteral("发票.xml")),
                          EInvoiceXml(kDigitalNumber, QStringLiteral("2024-12-05"), QStringLiteral("1130.00"),
                                      QStringLiteral("01"))));
    ASSERT_EQ(RunCli(On(m_database) << QStringLiteral("register-files") << folder.filePath(QStringLiteral("发票.pdf")))
                  .exitCode,
              0);
    const QStringList missing = On(m_database) << QStringLiteral("list") << QStringLiteral("--missing-xml")
                                               << QStringLiteral("--format") << QStringLiteral("csv");
    const CliRun before = RunCli(missing);
    ASSERT_EQ(before.exitCode, 0) << before.err.toStdString();
    const QList<QStringList> rows = ReadCsv(before.outBytes.mid(3));
    ASSERT_EQ(rows.size(), 2) << before.out.toStdString();
    EXPECT_EQ(rows.at(1).at(2), QStringLiteral("=\"%1\"").arg(kDigitalNumber));
    EXPECT_EQ(rows.at(1).last(), QStringLiteral("有（缺少XML）"));

    ASSERT_EQ(RunCli(On(m_database) << QStringLiteral("register-files") << folder.filePath(QStringLiteral("发票.xml")))
                  .exitCode,
              1); // attached to the invoice stored before
    const CliRun after = RunCli(missing);
    EXPECT_EQ(after.exitCode, 0);
    EXPECT_EQ(ReadCsv(after.outBytes.mid(3)).size(), 1) << after.out.toStdString();
}

// Output that never arrived is no success: a full disk, /dev/full.
TEST_F(KestrinCliTest, AFailedWriteToStandardOutputIsAnError)
{
    Store("440019000011", "00000001", "2019-01-01", QStringLiteral("差旅"));
    const QStringList cases[] = {
        {QStringLiteral("list")},
        {QStringLiteral("list"), QStringLiteral("--format"), QStringLiteral("csv")},
        {QStringLiteral("register"), Payload("011001605111", "80100798")},
        {QStringLiteral("--help")},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const CliRun run = RunCli(On(m_database) + arguments, {}, [](QProcess& process) {
            process.setStandardOutputFile(QStringLiteral("/dev/full"));
        });
        EXPECT_EQ(run.exitCode, 4);
        EXPECT_TRUE(run.err.contains(QStringLiteral("无法写入标准输出"))) << run.err.toStdString();
    }
}

// Under `ulimit -f` the kernel ends a process that writes past the limit
// with SIGXFSZ unless it ignores it; kestrin-cli reports the failed write
// like any other, and an export leaves no half-written file.
TEST_F(KestrinCliTest, AFileSizeLimitGivesAnErrorNotASignal)
{
    for (int i = 0; i < 400; ++i)
        Store(QStringLiteral("4400191%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')),
              "2019-01-01", QStringLiteral("备注"));
    const QString folder = m_database.Directory() + QStringLiteral("/backup");
    ASSERT_TRUE(QDir().mkpath(folder));
    const CliRun whole = RunCli(On(m_database) << QStringLiteral("export") << folder);
    ASSERT_EQ(whole.exitCode, 0) << whole.err.toStdString();
    const QString backup = QDir(folder).filePath(QDir(folder).entryList({QStringLiteral("*.dat")}, QDir::Files).first());
    // Kept under another name: the limited export must add nothing beside it.
    ASSERT_TRUE(QFile::rename(backup, backup + QStringLiteral(".keep")));
    ASSERT_TRUE(QFile::remove(backup + QStringLiteral(".journal")));

    const auto limited = [](rlim_t bytes, const QString& output) {
        return [bytes, output](QProcess& process) {
            if (!output.isEmpty())
                process.setStandardOutputFile(output);
            process.setChildProcessModifier([bytes] {
                std::signal(SIGXFSZ, SIG_DFL); // as in a shell: the default ends the process
                rlimit limit{};
                ::getrlimit(RLIMIT_FSIZE, &limit);
                limit.rlim_cur = bytes;
                ::setrlimit(RLIMIT_FSIZE, &limit);
            });
        };
    };

    const CliRun exported = RunCli(On(m_database) << QStringLiteral("export") << folder, {}, limited(4096, {}));
    EXPECT_EQ(exported.exitCode, 2) << "-1 is a signal";
    EXPECT_TRUE(exported.err.startsWith(QStringLiteral("导出失败："))) << exported.err.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList(QFileInfo(backup).fileName() + ".keep"));

    const QString listed = m_database.Directory() + QStringLiteral("/list.txt");
    const CliRun list = RunCli(On(m_database) << QStringLiteral("list"), {}, limited(4096, listed));
    EXPECT_EQ(list.exitCode, 4) << "-1 is a signal";
    EXPECT_TRUE(list.err.contains(QStringLiteral("无法写入标准输出"))) << list.err.toStdString();

    TempInvoiceDatabase fresh(engine::ProviderKind::SqlCipher);
    ASSERT_TRUE(fresh.IsValid());
    fresh.Connection().Close();
    const auto size = static_cast<rlim_t>(QFileInfo(fresh.Path()).size());
    const CliRun imported = RunCli(On(fresh) << QStringLiteral("import") << backup + QStringLiteral(".keep"), {},
                                   limited(size + 4096, {}));
    EXPECT_EQ(imported.exitCode, 3) << "-1 is a signal";
    EXPECT_FALSE(imported.err.isEmpty());
    EXPECT_EQ(fresh.ReadRows(QStringLiteral("select * from INVOICE")).size(), 0);
}

// Whatever comes in through a payload is stored only when a backup can
// carry it again; an input method's full-width forms are read as meant.
TEST_F(KestrinCliTest, APayloadIsStoredOnlyWhenEveryBackupCanCarryIt)
{
    const CliRun chinese = RunCli(On(m_database) << QStringLiteral("register")
                                                 << QStringLiteral("01,04,044031900111,11111111,100.00,20240115,"
                                                                   "12345678901234567890,中文"));
    EXPECT_EQ(chinese.exitCode, 1);
    EXPECT_EQ(chinese.OutLines(), QStringList(QStringLiteral("二维码格式有误，解析失败！")));

    const CliRun fullWidth = RunCli(On(m_database) << QStringLiteral("register")
                                                   << QStringLiteral("01，04，044031900111，11111111，１００。００，"
                                                                     "20240115，12345678901234567890，ＡＢ"));
    EXPECT_EQ(fullWidth.exitCode, 0) << fullWidth.out.toStdString();
    const auto rows = m_database.ReadRows(QStringLiteral("select * from INVOICE"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value("INV_VALUE").ToText(), QStringLiteral("100.00"));
    EXPECT_EQ(rows.first().value("INV_CHECKBIT").ToText(), QStringLiteral("AB"));

    // A NUL or bytes that are no UTF-8 make a line no payload; the next line is read on.
    const QByteArray input = QByteArray("01,04,044031900111,12121212,1.00,20240115,1") + '\0' + ",2\n"
                           + "01,04,044031900111,12121213,1.00,20240115,1\xff\n"
                           + "01,04,044031900111,12121214,1.00,20240115,1\n";
    const CliRun piped = RunCli(On(m_database) << QStringLiteral("register") << QStringLiteral("-"), input);
    EXPECT_EQ(piped.exitCode, 1);
    EXPECT_EQ(piped.OutLines(), QStringList({QStringLiteral("二维码格式有误，解析失败！"),
                                             QStringLiteral("二维码格式有误，解析失败！"),
                                             QStringLiteral("报销入库成功！")}));
    EXPECT_EQ(piped.ErrLines(), QStringList({QStringLiteral("第1行含有空字符（NUL）"),
                                             QStringLiteral("第2行不是有效的 UTF-8 文字")}));
    EXPECT_EQ(m_database.ReadRows(QStringLiteral("select * from INVOICE")).size(), 2);

    const QString folder = m_database.Directory() + QStringLiteral("/backup");
    ASSERT_TRUE(QDir().mkpath(folder));
    const CliRun exported = RunCli(On(m_database) << QStringLiteral("export") << folder);
    EXPECT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    EXPECT_EQ(exported.OutLines().first(), QStringLiteral("导出成功，共计导出2条数据！"));
}

// Terminal escapes and bidirectional overrides in a remark are refused on
// the command line as on the form; a remark stored before that an export
// cannot carry makes the export's exit code say so.
TEST_F(KestrinCliTest, RemarksWithControlCharactersAreRefusedAndAnIncompleteExportFails)
{
    using namespace InvoiceFixtures;
    const QString xml = m_database.Directory() + QStringLiteral("/file.xml");
    ASSERT_TRUE(WriteFile(xml, EInvoiceXml(kDigitalNumber, QStringLiteral("2024-12-05"), QStringLiteral("1130.00"),
                                           QStringLiteral("01"))));
    for (const QString& remark : {QStringLiteral("A\x1b[31mRED\x1b]0;t\a\nx\r\u202Eevil"), QStringLiteral("张三\u202E"),
                                  QStringLiteral("a\u0085b")}) {
        const CliRun run = RunCli(On(m_database) << QStringLiteral("register-files") << QStringLiteral("--remark")
                                                 << remark << xml);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("--remark 有误：备注含有控制字符"))) << run.err.toStdString();
    }
    EXPECT_EQ(m_database.ReadRows(QStringLiteral("select * from INVOICE")).size(), 0);

    // A row from before the rule, its remark with an escape.
    Store("440019000011", "00000001", "2019-01-01", QStringLiteral("A\x1b[31mRED"));
    const QString folder = m_database.Directory() + QStringLiteral("/backup");
    ASSERT_TRUE(QDir().mkpath(folder));
    const CliRun exported = RunCli(On(m_database) << QStringLiteral("export") << folder);
    EXPECT_EQ(exported.exitCode, 1);
    EXPECT_TRUE(exported.err.contains(QStringLiteral("不含备注"))) << exported.err.toStdString();

    // The table for the terminal shows the escape instead of obeying it.
    const CliRun listed = RunCli(On(m_database) << QStringLiteral("list"));
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_FALSE(listed.out.contains(QChar(0x1b)));
    EXPECT_TRUE(listed.out.contains(QStringLiteral("A\\u001b[31mRED"))) << listed.out.toStdString();
}

TEST_F(KestrinCliTest, AListFromADayThatDoesNotExistIsRefusedAsSuch)
{
    const CliRun run = RunCli(On(m_database) << QStringLiteral("list") << QStringLiteral("--from")
                                             << QStringLiteral("2025-02-30"));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.ErrLines(), QStringList(QStringLiteral("日期有误，2025-02-30 这一天不存在（见 --help）")));
}

// A named pipe waits for a writer for ever once opened: it gets its line
// at once instead.
TEST_F(KestrinCliTest, RegisterFilesRefusesANamedPipe)
{
    const QString fifo = QDir(m_database.Directory()).filePath(QStringLiteral("hang.pdf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const CliRun run = RunCli(On(m_database) << QStringLiteral("register-files") << fifo);
    EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
    EXPECT_EQ(run.OutLines().value(0), fifo + QStringLiteral("		无法读取文件：不是普通文件（管道、设备等不予读取）"));
}

// A folder whose files cannot be listed is named on a line of its own, and
// the batch is bad input, whether it was met inside a folder or named.
TEST_F(KestrinCliTest, RegisterFilesNamesEachUnreadableFolder)
{
    using namespace InvoiceFixtures;
    const QDir folder(m_database.Directory());
    ASSERT_TRUE(folder.mkpath(QStringLiteral("inv/locked")));
    ASSERT_TRUE(WriteFile(folder.filePath(QStringLiteral("inv/a.pdf")), VectorPdf({DigitalPayload()})));
    ASSERT_TRUE(WriteFile(folder.filePath(QStringLiteral("inv/locked/b.pdf")), VectorPdf({CodedPayload()})));
    // Open to the ordinary user the command runs as, all but the locked folder.
    for (const QString& path : {folder.path(), folder.filePath(QStringLiteral("inv"))})
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0777), 0);
    for (const QString& path : folder.entryList(QDir::Files))
        ASSERT_EQ(::chmod(QFile::encodeName(folder.filePath(path)).constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder.filePath(QStringLiteral("inv/a.pdf"))).constData(), 0644), 0);
    const QString locked = folder.filePath(QStringLiteral("inv/locked"));
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);

    const CliRun inside = RunCliAsOrdinaryUser(On(m_database) << QStringLiteral("register-files")
                                                              << folder.filePath(QStringLiteral("inv")));
    EXPECT_EQ(inside.exitCode, 2) << inside.err.toStdString();
    EXPECT_EQ(inside.OutLines(),
              QStringList({folder.filePath(QStringLiteral("inv/a.pdf")) + QStringLiteral("	%1	已登记").arg(kDigitalNumber),
                           locked + QStringLiteral("		无法读取文件夹：没有读取权限，其中的文件未登记"),
                           QStringLiteral("共 1 个文件：已登记 1 张，已存在 0 张，本批重复 0 张，未识别 0 个文件；1 个文件夹无法读取")}));

    const CliRun named = RunCliAsOrdinaryUser(On(m_database) << QStringLiteral("register-files") << locked);
    EXPECT_EQ(named.exitCode, 2) << named.err.toStdString();
    EXPECT_EQ(named.OutLines(),
              QStringList({locked + QStringLiteral("		无法读取文件夹：没有读取权限，其中的文件未登记"),
                           QStringLiteral("共 0 个文件：已登记 0 张，已存在 0 张，本批重复 0 张，未识别 0 个文件；1 个文件夹无法读取")}));
    ::chmod(QFile::encodeName(locked).constData(), 0700);
}

} // namespace

// A register of years: the list and the export read one row at a time and
// write it out as they go, so their memory does not grow with the register
// (whole, a list of this size took over 200 MB and its JSON over 500 MB).
TEST_F(KestrinCliTest, ListAndExportOfALargeRegisterStayInBoundedMemory)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers' shadow memory and quarantine are most of what such a
    // process holds: the plain build measures the program.
    GTEST_SKIP() << "memory is measured without the sanitizers";
#endif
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
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.dat")}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QFile backup(QDir(folder).filePath(files.first()));
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    qint64 lines = 0;
    while (!backup.atEnd())
        lines += backup.readLine().endsWith('\n') ? 1 : 0;
    EXPECT_EQ(lines, kInvoices);
}
