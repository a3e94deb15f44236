// What keeping the original files costs, each figure beside a baseline in
// the same run, on N one-page invoice PDFs (KESTRIN_BENCH_FILES, 1,000):
//   KeepFiles      the invoices of each file registered and the file kept
//                  (VaultRegistrar, one transaction a file, as the file
//                  batch does once a file is read)
//   RegisterOnly   the same invoices registered without keeping the file
//                  (InvoiceRegistrar, one transaction an invoice: the batch
//                  before the vault)
//   RegisterFiles  the whole batch as the window runs it: files read and
//                  decoded in reader processes, registered and kept
// The register's size per 1,000 files and the PDFs' own size are counters
// of KeepFiles. Then a register of M kept files (KESTRIN_BENCH_ARCHIVE_FILES,
// 10,000):
//   ArchiveExport  the package of all of them (ArchiveExporter)
//   CopyPackage    the baseline: cp -r of the package it wrote
//   ArchiveVerify  the package checked (ArchiveVerifier)
//   Sha256sumCheck the baseline: sha256sum -c of its manifest
// The decoding is the reader's and does not change with the vault: the
// invoices of the first two come from the QR payload each PDF carries.
// Run by hand: build/bench/vault_bench
//
// One run (2 shared cores, RelWithDebInfo, the machine otherwise quiet):
//   RegisterOnly 1,640 ms, KeepFiles 2,608 ms for 1,000 PDFs of 14 KB:
//     keeping a file costs about 1 ms; RegisterFiles 9,075 ms (reading and
//     decoding dominate: the vault adds about a tenth)
//   the register grows 16.5 MB per 1,000 such PDFs (14.0 MB of files)
//   ArchiveExport 3,123 ms, CopyPackage 757 ms for 10,000 files
//   ArchiveVerify 594 ms, Sha256sumCheck 632 ms
#include "archive/ArchiveExporter.h"
#include "archive/ArchiveVerifier.h"
#include "einvoice/InvoiceFileBatch.h"
#include "einvoice/InvoiceFileReport.h"
#include "registration/InvoiceRegistrar.h"
#include "registration/ScanPayload.h"
#include "tests/einvoice/InvoiceFixtures.h"
#include "tests/support/TempInvoiceDatabase.h"
#include "vault/VaultRegistrar.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

int g_nFiles = 1000;
int g_nArchiveFiles = 10000;

[[noreturn]] void Fail(const QString& why)
{
    std::fprintf(stderr, "%s\n", qPrintable(why));
    std::exit(1);
}

struct InvoiceFile {
    QString path;
    QByteArray content;
    InvoiceRecord invoice;
};

// `count` PDFs, each of its own invoice; `first` numbers them apart.
std::vector<InvoiceFile> MakeFiles(const QString& folder, int count, int first)
{
    std::vector<InvoiceFile> files;
    files.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const QString number = QStringLiteral("2411200000%1").arg(first + i, 10, 10, QLatin1Char('0'));
        const QString payload = InvoiceFixtures::DigitalPayload(number);
        InvoiceFile file;
        file.path = QDir(folder).filePath(QStringLiteral("invoice%1.pdf").arg(first + i, 6, 10, QLatin1Char('0')));
        file.content = InvoiceFixtures::VectorPdf({payload});
        if (!InvoiceFixtures::WriteFile(file.path, file.content) || !ParseScanPayload(payload, file.invoice))
            Fail(QStringLiteral("cannot make %1").arg(file.path));
        files.push_back(std::move(file));
    }
    return files;
}

std::vector<InvoiceFile>& Files()
{
    static QTemporaryDir folder;
    static std::vector<InvoiceFile> files = MakeFiles(folder.path(), g_nFiles, 0);
    return files;
}

std::unique_ptr<TempInvoiceDatabase> NewRegister()
{
    auto database = std::make_unique<TempInvoiceDatabase>(engine::ProviderKind::SqlCipher);
    if (!database->IsValid())
        Fail(database->Error());
    return database;
}

// Every file kept with its invoice through the vault.
void KeepAll(CAdoConnection& connection, const std::vector<InvoiceFile>& files)
{
    VaultRegistrar vault(connection);
    for (const InvoiceFile& file : files) {
        const VaultRegistrar::Result result =
            vault.Register({QFileInfo(file.path).fileName(), file.content}, {}, {file.invoice});
        if (result.kind != VaultRegistrar::Result::Kind::Done)
            Fail(QStringLiteral("not kept: %1 %2").arg(file.path, result.error));
    }
}

void KeepFiles(benchmark::State& state)
{
    const std::vector<InvoiceFile>& files = Files();
    qint64 pdfBytes = 0;
    for (const InvoiceFile& file : files)
        pdfBytes += file.content.size();
    double registerMb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto database = NewRegister();
        state.ResumeTiming();
        KeepAll(database->Connection(), files);
        state.PauseTiming();
        registerMb = QFileInfo(database->Path()).size() / 1048576.0;
        database.reset();
        state.ResumeTiming();
    }
    state.counters["files"] = double(files.size());
    state.counters["register_mb_per_1000"] = registerMb * 1000 / double(files.size());
    state.counters["pdf_mb_per_1000"] = pdfBytes / 1048576.0 * 1000 / double(files.size());
}

void RegisterOnly(benchmark::State& state)
{
    const std::vector<InvoiceFile>& files = Files();
    for (auto _ : state) {
        state.PauseTiming();
        auto database = NewRegister();
        state.ResumeTiming();
        InvoiceRegistrar registrar(database->Connection());
        for (const InvoiceFile& file : files) {
            if (registrar.Register(file.invoice, 1).outcome != RegistrationResult::Outcome::Stored)
                Fail(QStringLiteral("not stored: %1").arg(file.path));
        }
        state.PauseTiming();
        database.reset();
        state.ResumeTiming();
    }
    state.counters["files"] = double(files.size());
}

void RegisterFiles(benchmark::State& state)
{
    QStringList paths;
    for (const InvoiceFile& file : Files())
        paths << file.path;
    for (auto _ : state) {
        state.PauseTiming();
        auto database = NewRegister();
        state.ResumeTiming();
        const InvoiceFileBatch::Result result = InvoiceFileBatch(database->Connection()).Run(paths, QString(), nullptr, {});
        state.PauseTiming();
        if (InvoiceFileReport::Count(result).stored != paths.size())
            Fail(InvoiceFileReport::Summary(result));
        database.reset();
        state.ResumeTiming();
    }
    state.counters["files"] = double(paths.size());
}

// The register of M kept files and the package written from it.
struct Archive {
    QTemporaryDir work;
    std::unique_ptr<TempInvoiceDatabase> database;
    QString packages;
    int exports = 0;

    Archive()
    {
        database = NewRegister();
        QDir().mkpath(work.filePath(QStringLiteral("pdfs")));
        // Made and kept a thousand at a time: the PDFs need not all be held.
        for (int first = 0; first < g_nArchiveFiles; first += 1000) {
            const int count = std::min(1000, g_nArchiveFiles - first);
            KeepAll(database->Connection(), MakeFiles(work.filePath(QStringLiteral("pdfs")), count, 1000000 + first));
        }
    }

    // A package into a folder of its own: the exporter never writes over one.
    QString Export()
    {
        const QString folder = work.filePath(QStringLiteral("package%1").arg(++exports));
        QDir().mkpath(folder);
        const QDate today = QDate::currentDate();
        const ArchiveExporter::Result result =
            ArchiveExporter::Export(database->Connection(), today.addDays(-1), today, folder);
        if (result.outcome != ArchiveExporter::Outcome::Done || result.files != g_nArchiveFiles)
            Fail(QStringLiteral("archive export: %1 (%2 files)").arg(result.error).arg(result.files));
        packages = folder;
        return folder;
    }
};

Archive& TheArchive()
{
    static Archive archive;
    return archive;
}

void RunShell(const QString& script, const QStringList& arguments)
{
    QProcess shell;
    shell.start(QStringLiteral("bash"), QStringList{QStringLiteral("-c"), script, QStringLiteral("bash")} + arguments);
    if (!shell.waitForFinished(-1) || shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0)
        Fail(QStringLiteral("shell failed: %1").arg(QString::fromUtf8(shell.readAllStandardError())));
}

void ArchiveExport(benchmark::State& state)
{
    Archive& archive = TheArchive();
    for (auto _ : state)
        archive.Export();
    state.counters["files"] = g_nArchiveFiles;
}

void CopyPackage(benchmark::State& state)
{
    Archive& archive = TheArchive();
    if (archive.packages.isEmpty())
        archive.Export();
    int copies = 0;
    for (auto _ : state)
        RunShell(QStringLiteral("cp -r \"$1\" \"$2\""),
                 {archive.packages, archive.work.filePath(QStringLiteral("copy%1").arg(++copies))});
    state.counters["files"] = g_nArchiveFiles;
}

void ArchiveVerify(benchmark::State& state)
{
    Archive& archive = TheArchive();
    if (archive.packages.isEmpty())
        archive.Export();
    for (auto _ : state) {
        const ArchiveVerifier::Result result = ArchiveVerifier::Verify(archive.packages);
        if (!result.ok)
            Fail(QStringLiteral("archive verify found problems"));
    }
    state.counters["files"] = g_nArchiveFiles;
}

void Sha256sumCheck(benchmark::State& state)
{
    Archive& archive = TheArchive();
    if (archive.packages.isEmpty())
        archive.Export();
    for (auto _ : state)
        RunShell(QStringLiteral("cd \"$1\"/* && sha256sum --quiet -c SHA256SUMS"), {archive.packages});
    state.counters["files"] = g_nArchiveFiles;
}

} // namespace

BENCHMARK(RegisterOnly)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(KeepFiles)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(RegisterFiles)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(ArchiveExport)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(CopyPackage)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(ArchiveVerify)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(Sha256sumCheck)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (const int files = qEnvironmentVariableIntValue("KESTRIN_BENCH_FILES"); files > 0)
        g_nFiles = files;
    if (const int files = qEnvironmentVariableIntValue("KESTRIN_BENCH_ARCHIVE_FILES"); files > 0)
        g_nArchiveFiles = files;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
