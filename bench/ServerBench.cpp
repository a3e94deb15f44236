// A register on a PostgreSQL server on loopback (the tests' throwaway
// cluster), each figure beside psql doing the same work in the same run:
//   ExportProgram / ExportCopy    100,000 invoices into a backup file (the
//                                 program's export) beside psql's
//                                 "\copy (select * from invoice) to … csv"
//   ImportProgram / ImportCopy    that file into an empty table (the
//                                 program's import: a check and a lookup per
//                                 line, then every insert in one transaction)
//                                 beside psql's "\copy invoice from … csv"
//   ListStreamed / ListWhole      the whole list of a million invoices read
//   ListPsql                      by the query, streamed as the program reads
//                                 it; read whole, as the binding did before;
//                                 and psql's select of the same rows
// The list's counters: first_row_ms (when the first row reached the
// reader) and rss_growth_mb (the most the process grew while reading).
// Both sides connect inside the timing. Run by hand:
//   build/bench/server_bench
#include "backup/InvoiceExporter.h"
#include "backup/InvoiceImporter.h"
#include "bench/SampleInvoices.h"
#include "query/InvoiceQuery.h"
#include "store/CAdoConnection.h"
#include "store/InvoiceSchema.h"
#include "store/Statements.h"
#include "store/engine/Connection.h"
#include "tests/support/PostgreSqlServer.h"
#include "tests/support/TempInvoiceDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// kBackupInvoices sizes the `stored` register, and every export and import pass must account for
// exactly that many rows. kListInvoices sizes the `listed` register that the three list benchmarks
// read in full.
constexpr int kBackupInvoices = 100000;
constexpr int kListInvoices = 1000000;

// There are twelve columns, listed in the order that Fill's SELECT yields its values and that
// ImportCopy's \copy maps the fields of each CSV line. Both uses depend on this single order.
const QString kColumns = QStringLiteral(
    "INV_TOPTYPE, INV_SUBTYPE, INV_NUMBER, INV_CODE, INV_VALUE, INV_DATE, INV_CHECKCODE, INV_STATUS, "
    "INV_CHECKBIT, INV_OPDATE, IS_AUTOSCAN, INV_BACKUP");

// Ends the process at once with status 1 and runs no benchmark shutdown. It is used where a failed
// setup step or helper leaves nothing sensible to measure.
[[noreturn]] void Fail(const QString& why)
{
    std::fprintf(stderr, "%s\n", qPrintable(why));
    std::exit(1);
}

// Owns the temporary directory, so both files are removed when main's block ends. The three
// database fields hold names returned by CreateDatabase, not connections.
struct ServerData {
    QTemporaryDir directory;
    QString stored;     // kBackupInvoices invoices
    QString empty;      // imported into, emptied before each import
    QString listed;     // kListInvoices invoices
    QString backupFile; // the program's export of `stored`
    QString outputFile;
};

// Set only while RunSpecifiedBenchmarks runs, and reset before `data` goes out of scope. The
// benchmarks dereference it without a check.
ServerData* g_pData = nullptr;

PostgreSqlServer& Cluster()
{
    return PostgreSqlServer::Instance();
}

// Runs SQL through the cluster's own administration path rather than CAdoConnection. On failure it
// quotes the first 80 characters of the SQL together with the server's output.
void Administer(const QString& database, const QString& sql)
{
    QString output;
    if (!Cluster().Administer(database, sql, &output))
        Fail(QStringLiteral("%1: %2").arg(sql.left(80), output));
}

// A database made as kestrin-initdb makes it, on the cluster.
QString NewRegister()
{
    // CreateDatabase signals failure with an empty name and explains it in `error`.
    QString error;
    const QString name = Cluster().CreateDatabase(&error);
    if (name.isEmpty())
        Fail("cannot create a database: " + error);
    CAdoConnection connection;
    if (!connection.Open(QString(), QString(), QString(), -1, Cluster().ConnectionString(name)))
        Fail("cannot open the new database");
    for (const QString& statement : InvoiceSchemaStatements(engine::ProviderKind::PostgreSql))
        if (!connection.Execute(statement))
            Fail("cannot create the tables");
    return name;
}

// Invoices 0 … count-1 as SampleInvoiceInsert gives them, written by the
// server itself: a million single inserts would take minutes.
void Fill(const QString& database, int count, bool everyRemark)
{
    // generate_series(0, count-1) is inclusive, so it makes exactly `count` rows. Trace for i =
    // 12345: number 00012345, code 1440319 followed by 00012, value 2355.50, date 2022-10-26,
    // check code 112345. Since 12345 % 10 is 5, the remark is kept and ends in 26. With
    // everyRemark true, "NOT true" means the remark is never NULL.
    Administer(database, QStringLiteral(
        "INSERT INTO invoice(%1) SELECT '01', '10', lpad(i::text, 8, '0'), "
        "'1440319' || lpad((i / 1000)::text, 5, '0'), (10 + i % 5000)::text || '.50', "
        "make_date(2019 + i % 6, 1 + i % 12, 1 + i % 28), (100000 + i % 900000)::text, '1', '', "
        "timestamp '2024-06-30', '1', CASE WHEN i % 10 = 0 AND NOT %3 THEN NULL ELSE '报销人 ' || (i % 97) END "
        "FROM generate_series(0, %2) AS i").arg(kColumns).arg(count - 1).arg(everyRemark ? "true" : "false"));
}

// psql as the administrator on the server's socket, its rows thrown away.
void RunPsql(const QString& database, const QString& command)
{
    // Looked up once per process. If psql is not found, the path is empty, the start fails, and
    // waitForFinished returns false, which ends in Fail.
    static const QString psql = QStandardPaths::findExecutable(QStringLiteral("psql"));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removes every PG-prefixed variable so the caller's libpq settings cannot override the host,
    // port, user and database given on the command line.
    for (const QString& name : environment.keys()) {
        if (name.startsWith(QLatin1String("PG")))
            environment.remove(name);
    }
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(environment);
    // The rows are discarded, so ListPsql times fetching the data and not writing it out.
    process.setStandardOutputFile(QProcess::nullDevice());
    // -X skips the user's psqlrc. With ON_ERROR_STOP=1, a failing command gives a nonzero exit
    // code, which the check below turns into Fail.
    process.start(psql, {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                         QStringLiteral("-h"), Cluster().SocketDirectory(), QStringLiteral("-p"),
                         QString::number(Cluster().Port()), QStringLiteral("-U"), PostgreSqlServer::AdminUser,
                         QStringLiteral("-d"), database, QStringLiteral("-c"), command});
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        Fail(QStringLiteral("psql: %1: %2").arg(command.left(80), QString::fromLocal8Bit(process.readAllStandardError())));
}

bool Open(CAdoConnection& connection, const QString& database)
{
    return connection.Open(QString(), QString(), QString(), -1, Cluster().ConnectionString(database));
}

// Parses a line such as "VmRSS:  123456 kB" into 123456 / 1024 ≈ 120.6 MB. It returns -1 when the
// file or the line is missing.
double RssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// Removing the previous output is left out of the timing, but connecting is timed. Only the result
// of the last pass is checked, after the loop.
void ExportProgram(benchmark::State& state)
{
    InvoiceExporter::Result result;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(g_pData->outputFile);
        state.ResumeTiming();
        CAdoConnection connection;
        if (!Open(connection, g_pData->stored))
            state.SkipWithError("cannot open the database");
        result = InvoiceExporter::Export(connection, g_pData->outputFile, [](int) {});
    }
    if (result.outcome != InvoiceExporter::Outcome::Done || result.rowsWritten != kBackupInvoices)
        state.SkipWithError("not every invoice was written");
}

void ExportCopy(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(g_pData->outputFile);
        state.ResumeTiming();
        RunPsql(g_pData->stored, QStringLiteral("\\copy (select * from invoice) to '%1' with csv")
                                        .arg(g_pData->outputFile));
    }
}

// TRUNCATE runs outside the timing so that each pass imports into an empty table, just as the
// first pass does.
void ImportProgram(benchmark::State& state)
{
    int code = 0;
    int32_t stored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Administer(g_pData->empty, QStringLiteral("TRUNCATE invoice"));
        state.ResumeTiming();
        CAdoConnection connection;
        if (!Open(connection, g_pData->empty))
            state.SkipWithError("cannot open the database");
        InvoiceImporter importer(connection);
        code = importer.ReadFile(g_pData->backupFile, [](int) {});
        // Store runs only when ReadFile returned 0. Otherwise `code` keeps the read failure, and
        // the check after the loop reports it.
        if (code == 0)
            code = importer.Store();
        stored = importer.NewInvoices();
    }
    if (code != InvoiceImporter::kStored || stored != kBackupInvoices)
        state.SkipWithError("not every invoice was stored");
}

void ImportCopy(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Administer(g_pData->empty, QStringLiteral("TRUNCATE invoice"));
        state.ResumeTiming();
        // The backup file was made with every remark present, so each line has a field for every
        // one of the twelve columns named here.
        RunPsql(g_pData->empty, QStringLiteral("\\copy invoice(%1) from '%2' with (format csv, encoding 'latin1')")
                                       .arg(kColumns, g_pData->backupFile));
    }
}

// The clock and the baseline RSS are both taken before connecting, so first_row_ms includes
// opening the connection.
void ListStreamed(benchmark::State& state)
{
    double firstRowMs = 0;
    double growthMb = 0;
    int32_t rows = 0;
    for (auto _ : state) {
        const double before = RssMb();
        double most = before;
        QElapsedTimer clock;
        clock.start();
        CAdoConnection connection;
        if (!Open(connection, g_pData->listed))
            state.SkipWithError("cannot open the database");
        rows = 0;
        InvoiceQuery(connection).Stream(QueryCondition(), [&](int32_t, const QueryRow& row) {
            if (rows++ == 0)
                firstRowMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            // RSS is sampled once every 50,000 rows, which is 20 samples over a million rows. A
            // peak that falls between samples is not seen.
            if (rows % 50000 == 0)
                most = std::max(most, RssMb());
            // Keeps the compiler from discarding the row access, so every row counts as read.
            benchmark::DoNotOptimize(row.Number.size());
            // Returning true asks Stream for the next row.
            return true;
        });
        growthMb = std::max(growthMb, most - before);
    }
    if (rows != kListInvoices)
        state.SkipWithError("not every invoice was listed");
    state.counters["first_row_ms"] = firstRowMs;
    state.counters["rss_growth_mb"] = growthMb;
}

// Run returns every row at once, so a single RSS reading afterwards covers the whole result held
// in memory.
void ListWhole(benchmark::State& state)
{
    double growthMb = 0;
    size_t rows = 0;
    for (auto _ : state) {
        const double before = RssMb();
        engine::Connection connection;
        connection.Open(Cluster().ConnectionString(g_pData->listed));
        const engine::StatementResult result = connection.Run(Statements::SelectRegisteredInvoices);
        growthMb = std::max(growthMb, RssMb() - before);
        rows = result.Rows.size();
    }
    if (rows != kListInvoices)
        state.SkipWithError("not every invoice was listed");
    state.counters["rss_growth_mb"] = growthMb;
}

// Runs the same statement as ListWhole, with the output discarded by RunPsql.
void ListPsql(benchmark::State& state)
{
    for (auto _ : state) {
        RunPsql(g_pData->listed, Statements::SelectRegisteredInvoices);
    }
}

// Export and import repeat until at least three seconds of real time have passed. Real time is
// used because most of the work happens in the server and in psql, not in this process's CPU.
BENCHMARK(ExportProgram)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(ExportCopy)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(ImportProgram)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(ImportCopy)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
// Each million-row read runs once per repetition, and there are three repetitions.
BENCHMARK(ListStreamed)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(ListWhole)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(ListPsql)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();

} // namespace

// The order matters: the cluster check, then three fresh registers, then filling, then the backup
// file written by the program's own exporter, which both import benchmarks then read. The cluster
// stops only after `data`'s scope ends.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!Cluster().IsRunning())
        Fail("the PostgreSQL server: " + Cluster().Error());
    {
        ServerData data;
        data.backupFile = data.directory.filePath(QStringLiteral("Backup.dat"));
        data.outputFile = data.directory.filePath(QStringLiteral("output.dat"));
        data.stored = NewRegister();
        data.empty = NewRegister();
        data.listed = NewRegister();
        // Every backup line then has its remark, as psql's copy wants the
        // same fields on every line.
        Fill(data.stored, kBackupInvoices, true);
        Fill(data.listed, kListInvoices, false);
        // Refreshes the planner statistics and visibility information after the bulk insert,
        // before any list pass is timed.
        Administer(data.listed, QStringLiteral("VACUUM ANALYZE invoice"));
        {
            CAdoConnection connection;
            if (!Open(connection, data.stored))
                Fail("cannot open the database");
            // Passes an empty progress callback.
            if (InvoiceExporter::Export(connection, data.backupFile, {}).rowsWritten != kBackupInvoices)
                Fail("cannot export the invoices");
        }
        g_pData = &data;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        g_pData = nullptr;
    }
    Cluster().Stop();
    return 0;
}
