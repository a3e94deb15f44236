/*
 * Runs the command-line tool as a child process against a temporary SqlCipher database and checks
 * the exit codes and text of archive export and verify, file purge and retention, and journal list
 * and verify. Two invoices are registered in-process under fixed clocks, one in December 2026 and
 * one in May 1990. The runs build on each other: the repeated export meets the first one's
 * package, and verify runs before and after the index is altered. Exit code 0 is success, 1 a
 * refused purge or failed check, and 2 rejected input or an export whose package already exists.
 */
#include "archive/ArchiveExporter.h"
#include "tests/support/TempInvoiceDatabase.h"
#include "text/Clock.h"
#include "vault/VaultRegistrar.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include "tests/support/CliRun.h"

#include <gtest/gtest.h>

namespace {

// kestrin-cli's archive and retention commands as a process: what a nightly
// script sees of them, in words and exit codes.
TEST(ArchiveCliTest, ExportVerifyAndPurgeTellTheirOutcome)
{
    TempInvoiceDatabase database(engine::ProviderKind::SqlCipher);
    ASSERT_TRUE(database.IsValid()) << qPrintable(database.Error());
    // One file kept now, one kept long ago (past any retention period).
    const auto keep = [&database](const QDate& day, const QString& number, const QString& name) {
        // The fixed clock stamps the registration at 10:00 on `day`, the time that export and
        // purge go by later.
        Clock::Fixed clock(QDateTime(day, QTime(10, 0)));
        InvoiceRecord invoice;
        invoice.TopType = QStringLiteral("01");
        invoice.SubType = QStringLiteral("32");
        invoice.Number = number;
        invoice.Value = QStringLiteral("88.00");
        invoice.Date = day.toString(Qt::ISODate);
        // The file's bytes are its name in UTF-8 and there are no carried files; only the result
        // kind is returned, for the caller to assert on.
        return VaultRegistrar(database.Connection()).Register({name, name.toUtf8()}, {}, {invoice}).kind;
    };
    ASSERT_EQ(keep(QDate(2026, 12, 3), QStringLiteral("26120000000000000009"), QStringLiteral("票.pdf")),
              VaultRegistrar::Result::Kind::Done);
    ASSERT_EQ(keep(QDate(1990, 5, 1), QStringLiteral("90050000000000000001"), QStringLiteral("旧.pdf")),
              VaultRegistrar::Result::Kind::Done);
    // Closed before any CLI run; from here on the database is reached only through child
    // processes.
    database.Connection().Close();
    // Commands that need the database get this prefix; archive verify works on a folder alone and
    // runs without it.
    const QStringList on = {QStringLiteral("--database"), database.Path()};
    const QString folder = database.Directory() + QStringLiteral("/archive");
    ASSERT_TRUE(QDir().mkpath(folder));
    // December 2026 takes in only the 票.pdf invoice, registered on the 3rd; the 1990 one lies
    // outside.
    const QStringList exportArguments = on + QStringList{QStringLiteral("archive"), QStringLiteral("export"),
                                                         QStringLiteral("--from"), QStringLiteral("2026-12-01"),
                                                         QStringLiteral("--to"), QStringLiteral("2026-12-31"), folder};

    CliRun run = RunCli(exportArguments);
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_TRUE(run.out.contains(folder + QStringLiteral("/2026-12"))) << qPrintable(run.out);
    // That invoice came with a PDF and no XML, so the output carries the missing-XML mark.
    EXPECT_TRUE(run.out.contains(ArchiveExporter::MissingXmlMark())) << qPrintable(run.out);
    // The same export again meets the existing 2026-12 package and is turned away with exit code
    // 2.
    run = RunCli(exportArguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("已经存在"))) << qPrintable(run.err);

    run = RunCli({QStringLiteral("archive"), QStringLiteral("verify"), folder});
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    // Appending one byte changes index.csv's hash, so the next verify exits 1 and names that path.
    QFile index(folder + QStringLiteral("/2026-12/index.csv"));
    ASSERT_TRUE(index.open(QIODevice::Append));
    index.write("x");
    index.close();
    run = RunCli({QStringLiteral("archive"), QStringLiteral("verify"), folder});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("2026-12/index.csv：内容已改动"))) << qPrintable(run.err);

    // Bad input is named before anything is done.
    const struct {
        QStringList arguments;
        const char* named;
    } badInput[] = {
        {on + QStringList{QStringLiteral("archive"), QStringLiteral("export"), QStringLiteral("--from"),
                          QStringLiteral("2026-02-30"), QStringLiteral("--to"), QStringLiteral("2026-12-31"), folder},
         "2026-02-30"},
        {on + QStringList{QStringLiteral("archive"), QStringLiteral("export"), folder}, "--from"},
        {{QStringLiteral("archive"), QStringLiteral("verify"), folder + QStringLiteral("/none")}, "不存在"},
        {on + QStringList{QStringLiteral("file"), QStringLiteral("retention"), QStringLiteral("0"),
                          QStringLiteral("--reason"), QStringLiteral("试")},
         "保管期限"},
        {on + QStringList{QStringLiteral("file"), QStringLiteral("purge"), QStringLiteral("--reason"),
                          QStringLiteral("试")},
         "--before"},
    };
    // Each case must exit 2 and name the offending piece: an impossible date, a missing --from, a
    // folder that does not exist, a retention of 0 years, a purge with no --before.
    for (const auto& bad : badInput) {
        run = RunCli(bad.arguments);
        EXPECT_EQ(run.exitCode, 2) << qPrintable(bad.arguments.join(u' '));
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(bad.named))) << qPrintable(run.err);
    }

    // Before 2027-01-01 covers 票.pdf, kept 2026-12-03 and inside the 30-year period, so the purge
    // is refused with exit 1, naming the file and the period.
    run = RunCli(on + QStringList{QStringLiteral("file"), QStringLiteral("purge"), QStringLiteral("--before"),
                                  QStringLiteral("2027-01-01"), QStringLiteral("--reason"), QStringLiteral("到期")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("票.pdf")) && run.err.contains(QStringLiteral("30 年")))
        << qPrintable(run.err);
    // Before 1991-01-01 covers only 旧.pdf, kept 1990-05-01 and past 30 years, so it is purged and
    // counted as one.
    run = RunCli(on + QStringList{QStringLiteral("file"), QStringLiteral("purge"), QStringLiteral("--before"),
                                  QStringLiteral("1991-01-01"), QStringLiteral("--reason"), QStringLiteral("到期")});
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_TRUE(run.out.contains(QStringLiteral("旧.pdf")) && run.out.contains(QStringLiteral("已清除 1 个")))
        << qPrintable(run.out);

    // Setting retention takes a reason; reading back shows 14 years and the retention-set entry
    // records 30 to 14.
    run = RunCli(on + QStringList{QStringLiteral("file"), QStringLiteral("retention"), QStringLiteral("14"),
                                  QStringLiteral("--reason"), QStringLiteral("新规定")});
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    run = RunCli(on + QStringList{QStringLiteral("file"), QStringLiteral("retention")});
    EXPECT_TRUE(run.out.contains(QStringLiteral("14 年"))) << qPrintable(run.out);
    run = RunCli(on + QStringList{QStringLiteral("journal"), QStringLiteral("list"), QStringLiteral("--kind"),
                                  QStringLiteral("retention-set")});
    EXPECT_TRUE(run.out.contains(QStringLiteral("30 年 → 14 年"))) << qPrintable(run.out);

    run = RunCli(on + QStringList{QStringLiteral("journal"), QStringLiteral("list"), QStringLiteral("--kind"),
                                  QStringLiteral("archive-exported")});
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_TRUE(run.out.contains(QStringLiteral("2026-12（1 张发票，1 个原件）"))) << qPrintable(run.out);
    // The journal still verifies after the export, the purge and the retention change.
    run = RunCli(on + QStringList{QStringLiteral("journal"), QStringLiteral("verify")});
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
}

} // namespace
