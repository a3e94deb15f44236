// 100 one-page invoice PDFs (a vector QR laid out as on a printed invoice),
// each benchmark beside the same files in the same run:
//   RegisterFiles      the program's batch (InvoiceFileBatch, as the window
//                      and kestrin-cli register-files run it): files read,
//                      rendered and decoded in reader processes, one per
//                      core, each invoice looked up and stored in order in a
//                      fresh encrypted database
//   OneFileAtATime     the baseline: the same files read and decoded in this
//                      process one after another, each stored before the
//                      next is read (the batch as it was before the readers)
//   PdftoppmZbarimg    the command-line pipeline: pdftoppm -r 150 renders
//                      each file to PNG, zbarimg decodes it (nothing stored)
// Run by hand: build/bench/einvoice_bench
#include "einvoice/InvoiceFileBatch.h"
#include "einvoice/InvoiceFileReader.h"
#include "einvoice/InvoiceFileReport.h"
#include "registration/InvoiceRegistrar.h"
#include "tests/einvoice/InvoiceFixtures.h"
#include "tests/support/TempInvoiceDatabase.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

constexpr int kFiles = 100;

[[noreturn]] void Fail(const QString& why)
{
    std::fprintf(stderr, "%s\n", qPrintable(why));
    std::exit(1);
}

struct InvoicePdfs {
    QTemporaryDir directory;
    QStringList files;

    InvoicePdfs()
    {
        for (int i = 0; i < kFiles; ++i) {
            const QString number = QStringLiteral("241120000000%1").arg(i, 8, 10, QLatin1Char('0'));
            const QString path = QDir(directory.path()).filePath(QStringLiteral("invoice%1.pdf").arg(i, 3, 10, QLatin1Char('0')));
            if (!InvoiceFixtures::WriteFile(path, InvoiceFixtures::VectorPdf({InvoiceFixtures::DigitalPayload(number)})))
                Fail(QStringLiteral("cannot write %1").arg(path));
            files << path;
        }
    }
};

InvoicePdfs& Pdfs()
{
    static InvoicePdfs pdfs;
    return pdfs;
}

double MaxRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

void RegisterFiles(benchmark::State& state)
{
    const QStringList files = Pdfs().files;
    for (auto _ : state) {
        state.PauseTiming();
        auto database = std::make_unique<TempInvoiceDatabase>(engine::ProviderKind::SqlCipher);
        if (!database->IsValid())
            Fail(database->Error());
        state.ResumeTiming();
        const InvoiceFileBatch::Result result = InvoiceFileBatch(database->Connection()).Run(files, QString(), nullptr, {});
        state.PauseTiming();
        if (InvoiceFileReport::Count(result).stored != kFiles)
            Fail(InvoiceFileReport::Summary(result));
        database.reset();
        state.ResumeTiming();
    }
    state.counters["files"] = kFiles;
    state.counters["max_rss_mb"] = MaxRssMb();
}

void OneFileAtATime(benchmark::State& state)
{
    const QStringList files = Pdfs().files;
    for (auto _ : state) {
        state.PauseTiming();
        auto database = std::make_unique<TempInvoiceDatabase>(engine::ProviderKind::SqlCipher);
        if (!database->IsValid())
            Fail(database->Error());
        state.ResumeTiming();
        InvoiceRegistrar registrar(database->Connection());
        int stored = 0;
        for (const QString& file : files) {
            const EInvoiceReadResult read = InvoiceFileReader::Read(file);
            for (const InvoiceRecord& invoice : read.Invoices())
                stored += registrar.Register(invoice, 1).outcome == RegistrationResult::Outcome::Stored ? 1 : 0;
        }
        state.PauseTiming();
        if (stored != kFiles)
            Fail(QStringLiteral("one at a time stored %1 of %2").arg(stored).arg(kFiles));
        database.reset();
        state.ResumeTiming();
    }
    state.counters["files"] = kFiles;
}

void PdftoppmZbarimg(benchmark::State& state)
{
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (pdftoppm.isEmpty() || zbarimg.isEmpty()) {
        state.SkipWithError("pdftoppm or zbarimg missing (poppler-utils, zbar-tools)");
        return;
    }
    QTemporaryDir work;
    const QString script = QStringLiteral(
        "for f in \"$@\"; do pdftoppm -r 150 -png \"$f\" \"%1/page\" && zbarimg -q \"%1\"/page-1.png; done")
                               .arg(work.path());
    for (auto _ : state) {
        QProcess shell;
        shell.start(QStringLiteral("bash"), QStringList{QStringLiteral("-c"), script, QStringLiteral("bash")} + Pdfs().files);
        if (!shell.waitForFinished(600000))
            Fail(QStringLiteral("pipeline did not finish"));
        const int decoded = QString::fromUtf8(shell.readAllStandardOutput()).count(QStringLiteral("QR-Code:"));
        if (decoded != kFiles)
            Fail(QStringLiteral("pipeline decoded %1 of %2").arg(decoded).arg(kFiles));
    }
    state.counters["files"] = kFiles;
}

BENCHMARK(OneFileAtATime)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(RegisterFiles)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(PdftoppmZbarimg)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Pdfs();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
