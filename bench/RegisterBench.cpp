// The query page over the register of an office's ten years (a million
// invoices by default, a tenth of them with a kept file; KESTRIN_BENCH_ROWS
// sets another count), each figure
// beside the sqlcipher shell running the same select on the same encrypted
// file in the same run:
//   WholeList / ShellWholeList       every invoice, shown in the list
//   WholeNumber / ShellWholeNumber   one invoice by its whole number
//   NumberPart / ShellNumberPart     a part of a number or code (LIKE)
// The program's memory with the whole list shown is the WholeList counters
// rss_mb (now) and peak_rss_mb; idle_rss_mb is before the first query. The shell's time is its run with the select
// less its run without it (the same start and key derivation), so it is the
// select's alone, its rows written to /dev/null.
// On 2 cores, 1,000,000 invoices, three lists a run, the shell's three
// first: before the list took its cells as stored and read ahead, WholeList
// 5,990 / 5,836 / 5,567 ms beside ShellWholeList 2,814 / 2,739 / 2,752 ms
// (2.1x). After, two runs on a machine whose speed drifted: WholeList
// 3,681 / 3,206 / 3,182 ms beside 2,804 / 2,768 / 2,808 ms (1.31x / 1.16x /
// 1.13x), and 3,000 / 2,381 / 2,307 ms beside 2,710 / 2,051 / 2,730 ms
// (1.11x / 1.16x / 0.85x); peak 272–362 MB. With the rows put in order
// while the vault is read, their marks looked up on both cores, the voiding
// read only where voided rows are listed, the rows in blocks and one heap
// for the list's threads, four runs on a noisy day: first lists 1,597 /
// 1,338 / 1,620 / 1,786 ms beside the runs' median shell 1,588 / 1,453 /
// 1,519 / 1,466 ms (1.01x / 0.92x / 1.07x / 1.22x), later lists 0.9x–1.1x;
// peak 264 MB, 273 MB from the second list on (it had risen to 410 MB).
// KESTRIN_BENCH_DB names a file to keep the register in between runs (it is
// filled only when missing). Built in CI, run by hand:
//   QT_QPA_PLATFORM=offscreen build/bench/register_bench
#include "app/CKestrinWnd.h"
#include "platform/ProcessHeap.h"
#include "bench/SampleInvoices.h"
#include "query/InvoiceQuery.h"
#include "store/CAdoConnection.h"
#include "store/InvoiceSchema.h"
#include "store/Statements.h"
#include "ui/kit/CListUI.h"
#include "ui/kit/CPaintManagerUI.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

int g_nRows = 1000000;
QString g_strDatabase;
CAdoConnection* g_pConnection = nullptr;
CKestrinWnd* g_pWindow = nullptr;
double g_idleRssMb = 0; // the program with its window shown, before any query

// One whole number in the middle of the register, and a part that several
// numbers and no code hold.
const QString kWholeNumber = QStringLiteral("00654321");
const QString kNumberPart = QStringLiteral("54321");

[[noreturn]] void Fail(const QString& why)
{
    std::fprintf(stderr, "%s\n", qPrintable(why));
    std::exit(1);
}

void FillRegister(CAdoConnection& connection)
{
    constexpr int kBatch = 50000;
    for (int first = 0; first < g_nRows; first += kBatch) {
        QStringList inserts;
        inserts.reserve(kBatch);
        for (int i = first; i < std::min(g_nRows, first + kBatch); ++i)
            inserts << SampleInvoiceInsert(i, i % 10 == 0 ? QStringLiteral("NULL") : SampleRemarkLiteral(i));
        if (!connection.ExecuteBatch(inserts))
            Fail("cannot store the invoices");
        std::fprintf(stderr, "\rstored %d of %d invoices", std::min(g_nRows, first + kBatch), g_nRows);
    }
    std::fprintf(stderr, "\n");
    // A seventh of them fully digital and a tenth with a kept file (every
    // second of those an XML): the list's 原件 column looks each row up.
    const QStringList vault = {
        QStringLiteral("UPDATE INVOICE SET INV_SUBTYPE = '32' WHERE rowid % 7 = 0"),
        QStringLiteral("INSERT INTO VAULT_FILE (VF_SHA256, VF_NAME, VF_TYPE, VF_SIZE, VF_TIME, VF_CONTENT) "
                       "SELECT 'f' || INV_NUMBER, INV_NUMBER || '.' || CASE WHEN rowid % 20 = 0 THEN 'xml' ELSE 'pdf' END, "
                       "CASE WHEN rowid % 20 = 0 THEN 'xml' ELSE 'pdf' END, 1, '2024-06-30 10:00:00', zeroblob(1) "
                       "FROM INVOICE WHERE rowid % 10 = 0"),
        QStringLiteral("INSERT INTO VAULT_LINK (VL_SHA256, VL_CODE, VL_NUMBER) "
                       "SELECT 'f' || INV_NUMBER, coalesce(INV_CODE, ''), INV_NUMBER FROM INVOICE WHERE rowid % 10 = 0"),
    };
    if (!connection.ExecuteBatch(vault))
        Fail("cannot keep the sample files: " + connection.LastError());
}

// Milliseconds the sqlcipher shell takes for `select` on the register.
double ShellMs(const QString& select)
{
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    if (shell.isEmpty())
        return -1;
    const auto run = [&](const QString& statement) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer clock;
        clock.start();
        process.start(shell, {g_strDatabase});
        process.write(QStringLiteral("PRAGMA key='%1';\nselect count(*) from config;\n%2\n")
                          .arg(Statements::DatabasePassword, statement)
                          .toUtf8());
        process.closeWriteChannel();
        process.waitForFinished(-1);
        return static_cast<double>(clock.nsecsElapsed()) / 1e6;
    };
    return std::max(0.0, run(select) - run(QString()));
}

void ShellBenchmark(benchmark::State& state, const QString& select)
{
    for (auto _ : state) {
        const double ms = ShellMs(select);
        if (ms < 0) {
            state.SkipWithError("the sqlcipher shell is not installed");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}

double RssMb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

void WholeList(benchmark::State& state)
{
    CKestrinWnd& window = *g_pWindow;
    auto* list = dynamic_cast<CListUI*>(window.FindControl(QStringLiteral("listdata")));
    for (auto _ : state) {
        window.RunQuery();
        // Let the view take the rows and draw them.
        QCoreApplication::processEvents();
    }
    const int shown = list != nullptr ? list->GetCount() : 0;
    if (shown != g_nRows)
        state.SkipWithError("not every invoice was listed");
    state.counters["rows"] = shown;
    state.counters["idle_rss_mb"] = g_idleRssMb;
    state.counters["rss_mb"] = RssMb("VmRSS:");
    state.counters["peak_rss_mb"] = RssMb("VmHWM:");
}

void ShellWholeList(benchmark::State& state)
{
    ShellBenchmark(state, QStringLiteral("select * from INVOICE where INV_STATUS = '1';"));
}

void Search(benchmark::State& state, const QString& number, size_t expected)
{
    QueryCondition condition;
    condition.number = number;
    QueryResultMap rows;
    for (auto _ : state)
        InvoiceQuery(*g_pConnection).Find(condition, rows);
    if (rows.size() != expected)
        state.SkipWithError("unexpected rows");
    state.counters["rows"] = static_cast<double>(rows.size());
}

// Numbers are the sample's index written with eight digits: the part is in
// every number whose index holds it.
size_t NumbersHolding(const QString& part)
{
    size_t count = 0;
    for (int i = 0; i < g_nRows; ++i)
        count += QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')).contains(part) ? 1 : 0;
    return count;
}

void WholeNumber(benchmark::State& state)
{
    Search(state, kWholeNumber, g_nRows > 654321 ? 1 : 0);
}

void ShellWholeNumber(benchmark::State& state)
{
    ShellBenchmark(state, QStringLiteral("select * from INVOICE where INV_STATUS = '1' and INV_NUMBER = '%1';")
                              .arg(kWholeNumber));
}

void NumberPart(benchmark::State& state)
{
    static const size_t expected = NumbersHolding(kNumberPart);
    Search(state, kNumberPart, expected);
}

void ShellNumberPart(benchmark::State& state)
{
    ShellBenchmark(state, QStringLiteral("select * from INVOICE where INV_STATUS = '1' and (INV_NUMBER like "
                                         "'%%1%' escape '!' or INV_CODE like '%%1%' escape '!');")
                              .arg(kNumberPart));
}

double Fastest(const std::vector<double>& times)
{
    return *std::min_element(times.begin(), times.end());
}

BENCHMARK(ShellWholeList)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(3)->ComputeStatistics("min", Fastest);
BENCHMARK(WholeList)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ComputeStatistics("min", Fastest);
BENCHMARK(ShellWholeNumber)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5)->ComputeStatistics("min", Fastest);
BENCHMARK(WholeNumber)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->ComputeStatistics("min", Fastest);
BENCHMARK(ShellNumberPart)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(3)->ComputeStatistics("min", Fastest);
BENCHMARK(NumberPart)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ComputeStatistics("min", Fastest);

} // namespace

int main(int argc, char** argv)
{
    // As the program starts.
    LimitHeaps();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The start page and its echo request stay on this machine.
    qputenv("KESTRIN_ECHO_TARGET", "127.0.0.1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    CPaintManagerUI::SetResourcePath(QStringLiteral(KESTRIN_SKIN_DIR));

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (qEnvironmentVariableIsSet("KESTRIN_BENCH_ROWS"))
        g_nRows = qEnvironmentVariableIntValue("KESTRIN_BENCH_ROWS");

    QTemporaryDir directory;
    g_strDatabase = qEnvironmentVariable("KESTRIN_BENCH_DB", directory.filePath(Statements::DatabaseFileName));
    const bool fill = !QFileInfo::exists(g_strDatabase);
    QString error;
    if (fill && !CreateInvoiceDatabase(g_strDatabase, &error))
        Fail("cannot create the database: " + error);
    CAdoConnection connection;
    if (!connection.Open(QString(), QString(), QString(), -1, Statements::ConnectionString(g_strDatabase)))
        Fail("cannot open the database");
    if (fill)
        FillRegister(connection);
    // A register kept from an earlier version gets its index as at start.
    UpgradeInvoiceSchema(connection);

    auto window = std::make_unique<CKestrinWnd>(connection);
    if (window->Create(nullptr, QStringLiteral("KestrinWnd"), UI_WNDSTYLE_FRAME, 0, 0, 0, 800, 572) == nullptr)
        Fail("cannot create the main window");
    window->ShowWindow(true, false);
    TNotifyUI toQueryPage;
    toQueryPage.sType = QStringLiteral("selectchanged");
    toQueryPage.pSender = window->FindControl(QStringLiteral("query"));
    window->Notify(toQueryPage);
    QCoreApplication::processEvents();

    g_pConnection = &connection;
    g_pWindow = window.get();
    g_idleRssMb = RssMb("VmRSS:");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    window->Close(1);
    for (int i = 0; i < 100 && window->GetHWND() != nullptr; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return 0;
}
