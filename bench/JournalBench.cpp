// What the journal costs, each figure beside a baseline in the same run:
//   RegisterJournalled / RegisterPlain   registration of N invoices one at a
//       time: look-up, insert, the entry, in one transaction each; beside
//       the look-up and a plain INSERT of the same rows without an entry
//   ImportJournalled / ImportPlain       import of a backup of N lines;
//       beside the same reading, checking, look-ups and plain INSERTs of the
//       same rows in one transaction without entries; ImportPlainWithWho
//       the same with the rows' who, desk and time columns filled, as the
//       importer's are
//   Verify / ReadOnly                    `journal verify` over a register of
//       M entries and invoices; beside reading both tables through the same
//       record sets without checking. peak_rss_mb is the process's peak
//       after the verification, rss_before_mb before it.
// N is KESTRIN_BENCH_ROWS (100,000), M is KESTRIN_BENCH_ENTRIES (1,000,000).
// Run by hand: build/bench/journal_bench
//
// Runs on 2 shared cores (RelWithDebInfo, encrypted file on local disk),
// the machine busy with other builds, so the wall times are noisy:
//   RegisterJournalled / RegisterPlain, 2,000 each a commit of its own, as
//     whole processes five times in turn: median 6.32 s / 5.49 s wall, 1.86 s
//     / 1.67 s CPU (1.10x, 1.12x); the disk's flushes dominate.
//   ImportJournalled / ImportPlain for 100,000 lines, pairs in turn on a
//     quieter machine: 1,727 / 1,324 ms, 1,797 / 1,349, 1,802 / 1,315
//     (1.30x to 1.37x) with an entry per thousand invoices; then, with the
//     member texts written straight into place, 2,698 / 2,148, 2,684 /
//     2,119, 2,560 / 2,200 (1.16x to 1.27x, the machine slower). On a quiet
//     machine, three runs: ImportJournalled 1,709 / 1,664 / 1,673 ms,
//     ImportPlain 1,320 / 1,294 / 1,325 (1.26x to 1.29x), ImportPlainWithWho
//     1,376 / 1,351 / 1,400: the rows' own columns cost about 5 %, the
//     shared entries about 22 %. An entry per invoice cost 2.4x: each was a
//     row as dear to insert as the invoice's own.
//   With each member one line of its fields (no length prefixes, no void
//     fields), written straight into the entry, three runs on a quiet
//     machine beside the tree before it (same run): ImportJournalled
//     1,708 / 1,773 / 1,767 ms (before 1,724 / 1,724 / 1,742), ImportPlain
//     1,391 / 1,415 / 1,404, ImportPlainWithWho 1,456 / 1,529 / 1,513: the
//     entries cost 1.16x to 1.17x beside the same import with the rows'
//     who columns, 1.23x to 1.26x beside the plain import. Without writing
//     members at all the importer took 1,540 / 1,615 ms: the entries
//     themselves are about 12 % of the import.
//   Verify 25.5 s, ReadOnly 15.6 s over 1,000,000 entries and invoices;
//     the process's peak 163 MB after it, 90 MB before (an earlier run).
#include "backup/BackupField.h"
#include "backup/BackupFileReader.h"
#include "backup/BackupLineCheck.h"
#include "backup/BackupLineParser.h"
#include "backup/ImportStatement.h"
#include "backup/InvoiceExporter.h"
#include "backup/InvoiceImporter.h"
#include "registration/InvoiceRegistrar.h"
#include "store/CAdoConnection.h"
#include "store/InvoiceLookup.h"
#include "store/InvoiceRowState.h"
#include "store/InvoiceSchema.h"
#include "store/Journal.h"
#include "store/StatementValue.h"
#include "store/Statements.h"
#include "store/engine/Recordset.h"
#include "text/Clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>

namespace {

int g_nRows = 100000;
int g_nEntries = 1000000;
QTemporaryDir* g_pDirectory = nullptr;
QString g_strBackup;
QString g_strLargeRegister;

[[noreturn]] void Fail(const QString& why)
{
    std::fprintf(stderr, "%s\n", qPrintable(why));
    std::exit(1);
}

QString Number(int n)
{
    return QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0'));
}

InvoiceRecord Invoice(int n)
{
    InvoiceRecord invoice;
    invoice.TopType = QStringLiteral("01");
    invoice.SubType = QStringLiteral("04");
    invoice.Code = QStringLiteral("1440319%1").arg(n / 1000, 5, 10, QLatin1Char('0'));
    invoice.Number = Number(n);
    invoice.Value = QStringLiteral("%1.%2").arg(n % 9000 + 10).arg(n % 100, 2, 10, QLatin1Char('0'));
    invoice.Date = QStringLiteral("2024-03-05");
    invoice.CheckCode = QStringLiteral("1234567890123456%1").arg(n % 10000, 4, 10, QLatin1Char('0'));
    invoice.Backup = n % 3 ? QStringLiteral("差旅 张三") : QString();
    return invoice;
}

// A new, empty register of this version.
QString NewRegister(const QString& name)
{
    const QString path = QDir(g_pDirectory->path()).filePath(name);
    QFile::remove(path);
    QString error;
    if (!CreateInvoiceDatabase(path, &error))
        Fail("cannot create a register: " + error);
    return path;
}

void Open(CAdoConnection& connection, const QString& path)
{
    if (!connection.Open(QString(), QString(), QString(), -1, Statements::ConnectionString(path)))
        Fail("cannot open the register: " + connection.LastError());
}

double PeakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void RegisterJournalled(benchmark::State& state)
{
    int stored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CAdoConnection connection;
        Open(connection, NewRegister(QStringLiteral("register.ss")));
        stored = 0;
        state.ResumeTiming();
        InvoiceRegistrar registrar(connection);
        for (int n = 0; n < g_nRows; ++n)
            stored += registrar.Register(Invoice(n), 1).outcome == RegistrationResult::Outcome::Stored ? 1 : 0;
    }
    if (stored != g_nRows)
        state.SkipWithError("not every invoice was stored");
    state.counters["rows"] = stored;
}

void RegisterPlain(benchmark::State& state)
{
    int stored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CAdoConnection connection;
        Open(connection, NewRegister(QStringLiteral("register.ss")));
        stored = 0;
        state.ResumeTiming();
        for (int n = 0; n < g_nRows; ++n) {
            const InvoiceRecord r = Invoice(n);
            if (InvoiceLookup::Find(connection, r.Code, r.Number).outcome != InvoiceLookup::Outcome::NotFound)
                continue;
            const StatementValues values = {
                StatementValue::Text(r.TopType),  StatementValue::Text(r.SubType), StatementValue::Text(r.Code),
                StatementValue::Text(r.Number),   StatementValue::Text(r.Value),   *StatementValue::Date(r.Date),
                StatementValue::Text(r.CheckCode), StatementValue::Text(r.CheckBit),
                StatementValue::Day(Clock::Today()), StatementValue::Text(QStringLiteral("1")),
                StatementValue::Text(r.Backup)};
            if (!connection.BeginTrans())
                break;
            stored += connection.ExecuteInsert(Statements::InsertInvoice, values) ? 1 : 0;
            connection.CommitTrans();
        }
    }
    if (stored != g_nRows)
        state.SkipWithError("not every invoice was stored");
    state.counters["rows"] = stored;
}

void ImportJournalled(benchmark::State& state)
{
    int stored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CAdoConnection connection;
        Open(connection, NewRegister(QStringLiteral("import.ss")));
        state.ResumeTiming();
        InvoiceImporter importer(connection);
        if (importer.ReadFile(g_strBackup, {}) == 0 && importer.Store() == InvoiceImporter::kStored)
            stored = importer.NewInvoices();
    }
    if (stored != g_nRows)
        state.SkipWithError("not every invoice was stored");
    state.counters["rows"] = stored;
}

// The importer's work without the journal: the file read and checked, then
// read again with a look-up and an insert per line, in one transaction.
// With `who`, each row also says who imported it, where and when, as the
// importer's rows do: what the journal costs beyond the rows' own columns.
void ImportWithoutJournal(benchmark::State& state, bool who)
{
    int stored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CAdoConnection connection;
        Open(connection, NewRegister(QStringLiteral("import.ss")));
        state.ResumeTiming();
        stored = 0;
        const QDate today = Clock::Today();
        const DeskIdentity identity = DeskIdentity::Current(connection);
        const StatementValues whoValues = {StatementValue::Text(identity.osUser), StatementValue::Text(identity.desk),
                                           StatementValue::Text(identity.dbUser),
                                           StatementValue::Text(Journal::TimeText(Clock::Now()))};
        QString line;
        QStringList fields;
        QStringList extra;
        QString remark;
        for (int pass = 0; pass < 2; ++pass) {
            BackupFileReader reader;
            reader.SetMaxLineLength(InvoiceImporter::kMaxLineLength);
            if (!reader.Open(g_strBackup))
                Fail("cannot read the backup");
            if (pass == 1 && !connection.BeginTrans())
                Fail("cannot begin");
            while (reader.ReadLine(line)) {
                if (!BackupLineParser::Parse(line, fields, extra)
                    || !BackupLineCheck::Check(fields, extra, remark, today).IsNone())
                    Fail("a line does not pass");
                if (pass == 0)
                    continue;
                if (InvoiceLookup::Find(connection, fields.at(BackupCode), fields.at(BackupNumber)).outcome
                    != InvoiceLookup::Outcome::NotFound)
                    continue;
                std::optional<StatementValues> values = ImportStatement::Values(fields, remark);
                if (!values)
                    continue;
                if (who) {
                    const bool withRemark = values->size() > BackupFieldCount;
                    *values << whoValues;
                    if (connection.ExecuteInsert(withRemark ? Statements::InsertImportedInvoiceWithRemarkBy
                                                            : Statements::InsertImportedInvoiceBy,
                                                 *values))
                        ++stored;
                } else if (connection.ExecuteInsert(ImportStatement::For(*values), *values)) {
                    ++stored;
                }
            }
        }
        connection.CommitTrans();
    }
    if (stored != g_nRows)
        state.SkipWithError("not every invoice was stored");
    state.counters["rows"] = stored;
}

void ImportPlain(benchmark::State& state)
{
    ImportWithoutJournal(state, false);
}

void ImportPlainWithWho(benchmark::State& state)
{
    ImportWithoutJournal(state, true);
}

void Verify(benchmark::State& state)
{
    CAdoConnection connection;
    Open(connection, g_strLargeRegister);
    const double before = PeakRssMb();
    Journal::Verification verification;
    for (auto _ : state)
        verification = Journal::Verify(connection, std::nullopt);
    if (!verification.ok)
        state.SkipWithError(qPrintable(verification.problem));
    state.counters["entries"] = double(verification.entries);
    state.counters["rows"] = double(verification.rows);
    state.counters["rss_before_mb"] = before;
    state.counters["peak_rss_mb"] = PeakRssMb();
}

void ReadOnly(benchmark::State& state)
{
    CAdoConnection connection;
    Open(connection, g_strLargeRegister);
    qint64 read = 0;
    for (auto _ : state) {
        read = 0;
        for (const QString& query : {QStringLiteral("SELECT * FROM JOURNAL ORDER BY J_SEQ"),
                                     QStringLiteral("SELECT * FROM INVOICE")}) {
            if (!connection.OpenForwardRecordset(query))
                Fail(connection.LastError());
            const auto recordset = connection.GetRecordset();
            const int columns = recordset->FieldCount();
            for (; !recordset->IsEOF(); recordset->MoveNext()) {
                for (int c = 0; c < columns; ++c)
                    benchmark::DoNotOptimize(recordset->Collect(c));
                ++read;
            }
            recordset->Close();
        }
    }
    state.counters["rows_read"] = double(read);
}

BENCHMARK(RegisterJournalled)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(RegisterPlain)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(ImportJournalled)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(ImportPlain)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(ImportPlainWithWho)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(Verify)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(ReadOnly)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// A register of `count` invoices with an entry each, written the way the
// import writes them but in one go.
void FillLargeRegister(int count)
{
    CAdoConnection connection;
    Open(connection, g_strLargeRegister);
    const DeskIdentity who = DeskIdentity::Current(connection);
    constexpr int kPerTransaction = 50000;
    for (int first = 0; first < count; first += kPerTransaction) {
        if (!connection.BeginTrans())
            Fail(connection.LastError());
        Journal::Appender journal(connection, who);
        QString error;
        if (!journal.Start(&error))
            Fail(error);
        for (int n = first; n < std::min(count, first + kPerTransaction); ++n) {
            const InvoiceRecord r = Invoice(n);
            const StatementValues values = {
                StatementValue::Text(r.TopType),   StatementValue::Text(r.SubType), StatementValue::Text(r.Code),
                StatementValue::Text(r.Number),    StatementValue::Text(r.Value),   *StatementValue::Date(r.Date),
                StatementValue::Text(r.CheckCode), StatementValue::Text(r.CheckBit),
                StatementValue::Day(QDate(2024, 6, 30)), StatementValue::Text(QStringLiteral("1")),
                StatementValue::Text(r.Backup),    StatementValue::Text(who.osUser), StatementValue::Text(who.desk),
                StatementValue::Text(who.dbUser),  StatementValue::Text(journal.Time())};
            if (!connection.ExecuteInsert(Statements::InsertRegisteredInvoice, values))
                Fail(connection.LastError());
            InvoiceRowState state;
            const InvoiceRowState::Field fields[] = {
                InvoiceRowState::TopType,   InvoiceRowState::SubType,  InvoiceRowState::Code,
                InvoiceRowState::Number,    InvoiceRowState::Value,    InvoiceRowState::Date,
                InvoiceRowState::CheckCode, InvoiceRowState::CheckBit, InvoiceRowState::OpDate,
                InvoiceRowState::AutoScan,  InvoiceRowState::Remark,   InvoiceRowState::OpUser,
                InvoiceRowState::OpDesk,    InvoiceRowState::OpDbUser, InvoiceRowState::OpTime};
            for (size_t i = 0; i < std::size(fields); ++i)
                state.Set(fields[i], values.at(qsizetype(i)));
            state.Set(InvoiceRowState::Status, QStringLiteral("1"));
            state.Set(InvoiceRowState::Voided, QStringLiteral("0"));
            if (!journal.Append(Journal::Kind::Registered, r.Code, r.Number, QString(), state.Text(), QString(), &error))
                Fail(error);
        }
        if (!journal.Flush(&error) || !connection.CommitTrans())
            Fail("cannot store the invoices: " + error + connection.LastError());
        std::fprintf(stderr, "\rstored %d of %d invoices", std::min(count, first + kPerTransaction), count);
    }
    std::fprintf(stderr, "\n");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (const int rows = qEnvironmentVariableIntValue("KESTRIN_BENCH_ROWS"); rows > 0)
        g_nRows = rows;
    if (const int entries = qEnvironmentVariableIntValue("KESTRIN_BENCH_ENTRIES"); entries > 0)
        g_nEntries = entries;
    QTemporaryDir directory;
    g_pDirectory = &directory;

    // The backup the imports read: the invoices of a register of N.
    {
        CAdoConnection connection;
        Open(connection, NewRegister(QStringLiteral("source.ss")));
        QList<StatementValues> rows;
        for (int n = 0; n < g_nRows; ++n) {
            const InvoiceRecord r = Invoice(n);
            rows.append({StatementValue::Text(r.TopType), StatementValue::Text(r.SubType), StatementValue::Text(r.Code),
                         StatementValue::Text(r.Number), StatementValue::Text(r.Value), *StatementValue::Date(r.Date),
                         StatementValue::Text(r.CheckCode), StatementValue::Text(r.CheckBit),
                         StatementValue::Day(QDate(2024, 6, 30)), StatementValue::Text(QStringLiteral("1")),
                         StatementValue::Text(r.Backup)});
        }
        if (!connection.ExecuteBatch(Statements::InsertInvoice, rows))
            Fail(connection.LastError());
        const auto exported =
            InvoiceExporter::Export(connection, QDir(directory.path()).filePath(QStringLiteral("Backup.dat")), {});
        if (exported.rowsWritten != g_nRows)
            Fail("cannot export the sample invoices: " + exported.error);
        g_strBackup = exported.path;
    }
    g_strLargeRegister = NewRegister(QStringLiteral("large.ss"));
    FillLargeRegister(g_nEntries);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
