/*
 * Tests the monthly archive export, its verifier, the retention purge and the journal check on
 * both database providers, plus a suite that tampers with one exported package. Each ArchiveTest
 * case gets a fresh temporary database and an empty archive folder; invoices are registered with
 * the clock fixed to a chosen time, and Export then writes the requested range as one folder per
 * month. Packages are checked by reading their files back, through ArchiveVerifier, and by running
 * coreutils sha256sum on the manifest. ArchiveTamperTest exports one December package per suite;
 * each case copies it, alters it one way and expects exactly one matching problem line.
 */
#include "archive/ArchiveExporter.h"
#include "archive/ArchiveVerifier.h"
#include "query/InvoiceChanges.h"
#include "store/Journal.h"
#include "store/engine/Recordset.h"
#include "tests/support/ProviderParameters.h"
#include "tests/support/TempInvoiceDatabase.h"
#include "text/Clock.h"
#include "vault/InvoiceVault.h"
#include "vault/VaultRegistrar.h"
#include "vault/VaultRetention.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

// Every invoice made here carries the same value and the date 2026-11-02, so tests tell them apart
// by number, and the month they land in comes from the registration time: c, registered
// 2026-12-03, ends up in the 2026-12 package.
InvoiceRecord Invoice(const QString& number, const QString& type = QStringLiteral("31"))
{
    InvoiceRecord invoice;
    invoice.TopType = QStringLiteral("01");
    invoice.SubType = type;
    invoice.Number = number;
    invoice.Value = QStringLiteral("1130.00");
    invoice.Date = QStringLiteral("2026-11-02");
    return invoice;
}

QDateTime At(const QString& text)
{
    // Text not in this exact format gives an invalid QDateTime.
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file yields empty bytes, so the comparison that uses it fails rather
    // than the test stopping.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // A failed ASSERT inside a void helper returns from the helper only; the calling test carries
    // on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
    file.write(content);
}

// Every file under `folder`, relative, sorted.
QStringList FilesUnder(const QString& folder)
{
    QStringList files;
    // Hidden files are included so a leftover dot file or staging folder content would show up in
    // the listing; relative paths let listings of different roots be compared.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// sha256sum -c in the package: what coreutils makes of the manifest.
int Sha256sumCheck(const QString& package)
{
    QProcess process;
    process.setWorkingDirectory(package);
    // Run inside the package so the manifest's relative paths resolve; --strict turns malformed
    // lines into a failure and --quiet drops the per-file OK lines, leaving the exit code as the
    // result.
    process.start(QStringLiteral("sha256sum"), {QStringLiteral("--check"), QStringLiteral("--strict"),
                                                QStringLiteral("--quiet"), ArchiveVerifier::ManifestName()});
    // A timeout or a crash gives -1, which no sha256sum exit code can be taken for.
    if (!process.waitForFinished(60000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

class ArchiveTest : public ::testing::TestWithParam<engine::ProviderKind> {
protected:
    void SetUp() override
    {
        // A new database per test, of the provider this instance was parameterised with.
        m_database = std::make_unique<TempInvoiceDatabase>(GetParam());
        ASSERT_TRUE(m_database->IsValid()) << qPrintable(m_database->Error());
        m_target = m_database->Directory() + QStringLiteral("/archive");
        ASSERT_TRUE(QDir().mkpath(m_target));
    }
    CAdoConnection& Connection() { return m_database->Connection(); }

    // Registers `invoice` from a file (and its carried files) on `day`.
    void Register(const QString& when, const VaultRegistrar::Input& file, const QList<VaultRegistrar::Input>& carried,
                  const InvoiceRecord& invoice)
    {
        // The fixed clock lasts only for this registration and is gone when the helper returns.
        Clock::Fixed clock(At(when));
        const auto result = VaultRegistrar(Connection()).Register(file, carried, {invoice});
        // A failed assert ends only this helper, but gtest still marks the test failed.
        ASSERT_EQ(result.kind, VaultRegistrar::Result::Kind::Done) << qPrintable(result.error);
    }

    ArchiveExporter::Result Export(const QString& from, const QString& to)
    {
        return ArchiveExporter::Export(Connection(), QDate::fromString(from, Qt::ISODate),
                                       QDate::fromString(to, Qt::ISODate), m_target);
    }

    Journal::Verification VerifyJournal() { return Journal::Verify(Connection(), std::nullopt); }

    std::unique_ptr<TempInvoiceDatabase> m_database;
    QString m_target;
};

TEST_P(ArchiveTest, MonthsArePackagedWithAManifestThatVerifiesAndNothingIsOverwritten)
{
    // November: a 数电 invoice with its PDF only, one with its XML too
    // (voided later); December: one more. Outside the range: one more.
    Register(QStringLiteral("2026-11-20 09:00:00"), {QStringLiteral("a.pdf"), "%PDF-a"}, {},
             Invoice(QStringLiteral("26110000000000000001")));
    // b comes with a carried XML, so only a is left without one.
    Register(QStringLiteral("2026-11-21 09:00:00"), {QStringLiteral("b.pdf"), "%PDF-b"},
             {{QStringLiteral("b.xml"), "<EInvoice>b</EInvoice>"}}, Invoice(QStringLiteral("26110000000000000002")));
    Register(QStringLiteral("2026-12-03 10:00:00"), {QStringLiteral("c.xml"), "<EInvoice>c</EInvoice>"}, {},
             Invoice(QStringLiteral("26120000000000000003")));
    Register(QStringLiteral("2027-01-02 10:00:00"), {QStringLiteral("d.xml"), "<EInvoice>d</EInvoice>"}, {},
             Invoice(QStringLiteral("27010000000000000004")));
    // Voiding invoice 2 must show up later as voided="true" in its exported metadata; the empty
    // first element of the pair is left blank.
    const auto voided = InvoiceChanges(Connection()).Void({{QString(), QStringLiteral("26110000000000000002")}},
                                                          QStringLiteral("重复报销"));
    ASSERT_TRUE(voided.done) << qPrintable(voided.error);

    // The range picks a, b and c (registered Nov 20, Nov 21, Dec 3) and leaves d (Jan 2027): 3
    // invoices, 4 files (a.pdf, b.pdf, b.xml, c.xml), and 1 without XML, namely a.
    const ArchiveExporter::Result result = Export(QStringLiteral("2026-11-01"), QStringLiteral("2026-12-31"));
    ASSERT_EQ(result.outcome, ArchiveExporter::Outcome::Done) << qPrintable(result.error);
    EXPECT_TRUE(result.journalError.isEmpty()) << qPrintable(result.journalError);
    EXPECT_EQ(result.invoices, 3);
    EXPECT_EQ(result.files, 4);
    EXPECT_EQ(result.missingXml, 1);
    EXPECT_EQ(QDir(m_target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("2026-11"), QStringLiteral("2026-12")}))
        << "the months, and no staging folder left";

    const QString november = m_target + QStringLiteral("/2026-11");
    // Three kept files (a.pdf, b.pdf, b.xml), two invoice metadata files, and two package files,
    // index.csv and the manifest.
    EXPECT_EQ(FilesUnder(november).size(), 3 + 2 + 2) << qPrintable(FilesUnder(november).join(u'\n'));
    // KeptFilePath turns a hash and a stored name into the path inside the package; the bytes
    // there must equal the registered content.
    EXPECT_EQ(ReadAll(november + QLatin1Char('/') + ArchiveExporter::KeptFilePath(InvoiceVault::Sha256Of("%PDF-b"),
                                                                                  QStringLiteral("b.pdf"))),
              QByteArray("%PDF-b"));

    // The index: BOM, a header and a line per invoice; only the one without
    // its XML is marked.
    const QByteArray indexBytes = ReadAll(november + QStringLiteral("/index.csv"));
    // The index opens with the UTF-8 byte order mark.
    ASSERT_TRUE(indexBytes.startsWith("\xEF\xBB\xBF"));
    const QString index = QString::fromUtf8(indexBytes);
    // Lines end in CRLF; November gives a header plus one line per invoice, 3 in all, in the order
    // invoice 1 then invoice 2.
    const QStringList lines = index.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].contains(QStringLiteral("26110000000000000001")) && lines[1].contains(ArchiveExporter::MissingXmlMark()))
        << qPrintable(lines[1]);
    EXPECT_TRUE(lines[2].contains(QStringLiteral("26110000000000000002")) && !lines[2].contains(ArchiveExporter::MissingXmlMark()))
        << qPrintable(lines[2]);

    // The metadata of the voided one, read back.
    QFile metadata(november + QStringLiteral("/invoices/26110000000000000002.xml"));
    ASSERT_TRUE(metadata.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&metadata);
    QStringList fileNames;
    QString voidedValue;
    // Stops on a parse error, which readNext reports as Invalid, or at the end of the document.
    while (xml.readNext() != QXmlStreamReader::Invalid && !xml.atEnd()) {
        if (xml.isStartElement() && xml.name() == QLatin1String("voided"))
            voidedValue = xml.attributes().value(QLatin1String("value")).toString();
        if (xml.isStartElement() && xml.name() == QLatin1String("file"))
            fileNames << xml.attributes().value(QLatin1String("name")).toString();
    }
    EXPECT_FALSE(xml.hasError()) << qPrintable(xml.errorString());
    EXPECT_EQ(voidedValue, QStringLiteral("true"));
    fileNames.sort();
    // A voided invoice is still exported, with both its files listed.
    EXPECT_EQ(fileNames, (QStringList{QStringLiteral("b.pdf"), QStringLiteral("b.xml")}));

    // Verify on the archive folder walks both month packages.
    const ArchiveVerifier::Result verified = ArchiveVerifier::Verify(m_target);
    EXPECT_TRUE(verified.ok) << qPrintable(verified.problems.join(u'\n') + verified.error);
    EXPECT_EQ(verified.packages, 2);
    EXPECT_EQ(Sha256sumCheck(november), 0);
    EXPECT_EQ(Sha256sumCheck(m_target + QStringLiteral("/2026-12")), 0);

    // Journalled; exporting again touches nothing.
    EXPECT_TRUE(VerifyJournal().ok) << qPrintable(VerifyJournal().problem);
    const QStringList before = FilesUnder(m_target);
    // December to January overlaps the existing 2026-12 package, so the whole export is refused,
    // naming that month, and the 2027-01 package for d is not written either: the listing is
    // unchanged and still holds two entries.
    const ArchiveExporter::Result again = Export(QStringLiteral("2026-12-01"), QStringLiteral("2027-01-31"));
    EXPECT_EQ(again.outcome, ArchiveExporter::Outcome::PackageExists);
    EXPECT_TRUE(again.error.contains(QStringLiteral("2026-12"))) << qPrintable(again.error);
    EXPECT_EQ(FilesUnder(m_target), before);
    EXPECT_EQ(QDir(m_target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);

    // Nothing was registered in 2025, so there is nothing to package.
    EXPECT_EQ(Export(QStringLiteral("2025-01-01"), QStringLiteral("2025-12-31")).outcome,
              ArchiveExporter::Outcome::NothingFound);
}

// A kept file changed in the database is never packaged as the original,
// and the export that meets it leaves nothing in the folder.
TEST_P(ArchiveTest, AFailedExportLeavesNothingBehind)
{
    Register(QStringLiteral("2026-11-20 09:00:00"), {QStringLiteral("a.pdf"), "%PDF-a"}, {},
             Invoice(QStringLiteral("26110000000000000001")));
    Register(QStringLiteral("2026-12-20 09:00:00"), {QStringLiteral("b.pdf"), "%PDF-b"}, {},
             Invoice(QStringLiteral("26120000000000000002")));
    // b.pdf's stored bytes no longer match the hash it was registered under, which export catches
    // while packaging December.
    m_database->Run(QStringLiteral("UPDATE VAULT_FILE SET VF_CONTENT = ? WHERE VF_NAME = 'b.pdf'"),
                    {engine::Variant::FromBytes("%PDF-B")});
    const ArchiveExporter::Result result = Export(QStringLiteral("2026-11-01"), QStringLiteral("2026-12-31"));
    EXPECT_EQ(result.outcome, ArchiveExporter::Outcome::DatabaseFailed);
    EXPECT_TRUE(result.error.contains(QStringLiteral("b.pdf"))) << qPrintable(result.error);
    // November, written first, is gone as well, so a failure in any month leaves the target empty.
    EXPECT_TRUE(QDir(m_target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << "not even November, which was whole";
}

// Stored names are the register's, not the package's: whatever they hold,
// the file lands inside files/ under a name sha256sum reads back.
TEST_P(ArchiveTest, HostileStoredNamesStayInsideThePackage)
{
    // 300 of these characters take 900 bytes in UTF-8, well past the 255-byte file name limit
    // checked below.
    const QString longName = QString(300, QChar(u'长')) + QStringLiteral(".pdf");
    // Parent-folder steps, a bare "..", a newline and a backslash, and an unpaired surrogate
    // (0xD800) are names the file system or sha256sum's line format cannot take as they stand.
    const QList<QString> names = {QStringLiteral("../x.pdf"), QStringLiteral("a/../../b.pdf"), QStringLiteral(".."),
                                  QStringLiteral("line\nbreak\\back.pdf"), QStringLiteral("emoji😀") + QChar(0xD800) + QStringLiteral(".pdf"), longName};
    int n = 0;
    for (const QString& name : names) {
        ++n;
        // Distinct content per file gives each its own hash and kept entry; invoice numbers run
        // from ...101 to ...106.
        Register(QStringLiteral("2026-11-20 09:00:00"), {name, QByteArray("content ") + QByteArray::number(n)}, {},
                 Invoice(QStringLiteral("2611000000000000010%1").arg(n)));
    }
    const ArchiveExporter::Result result = Export(QStringLiteral("2026-11-01"), QStringLiteral("2026-11-30"));
    ASSERT_EQ(result.outcome, ArchiveExporter::Outcome::Done) << qPrintable(result.error);
    // A name like ../x.pdf followed as a path would climb out of the package toward the database
    // folder; nothing may appear there.
    EXPECT_EQ(QDir(m_database->Directory()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).contains(QStringLiteral("x.pdf")), false);
    const QString package = m_target + QStringLiteral("/2026-11");
    const QStringList files = FilesUnder(package);
    // Each of the six names becomes exactly one files/ entry of sixteen hex characters, a dash and
    // a name without slashes.
    EXPECT_EQ(files.filter(QRegularExpression(QStringLiteral("^files/[0-9a-f]{16}-[^/]+$"))).size(), names.size())
        << qPrintable(files.join(u'\n'));
    for (const QString& file : files)
        EXPECT_LE(QFileInfo(file).fileName().toUtf8().size(), 255) << qPrintable(file);
    EXPECT_EQ(FilesUnder(m_target).size(), files.size()) << "nothing outside the month's folder";
    EXPECT_TRUE(ArchiveVerifier::Verify(package).ok);
    EXPECT_EQ(Sha256sumCheck(package), 0);
}

TEST_P(ArchiveTest, PurgeKeepsTheRetentionPeriodAndJournalVerifyTellsPurgedFromDeleted)
{
    Register(QStringLiteral("2026-01-10 09:00:00"), {QStringLiteral("old.pdf"), "%PDF-old"}, {},
             Invoice(QStringLiteral("26010000000000000001")));
    Register(QStringLiteral("2026-06-10 09:00:00"), {QStringLiteral("young.pdf"), "%PDF-young"}, {},
             Invoice(QStringLiteral("26060000000000000002")));
    VaultRetention retention(Connection());
    QString error;
    // The period starts at 30 years.
    EXPECT_EQ(retention.Years(error), std::optional<int>(30));

    // 2040: fourteen years on, inside the thirty years.
    Clock::Fixed clock(At(QStringLiteral("2040-03-01 08:00:00")));
    // In 2040 old.pdf, kept 2026-01-10, is 14 years old, under 30, so the purge is refused and
    // names it.
    VaultRetention::PurgeResult refused = retention.Purge(QDate(2027, 1, 1), QStringLiteral("到期清理"));
    ASSERT_EQ(refused.outcome, VaultRetention::PurgeResult::Outcome::TooYoung) << qPrintable(refused.error);
    EXPECT_EQ(refused.tooYoung.name, QStringLiteral("old.pdf"));

    ASSERT_TRUE(retention.SetYears(14, QStringLiteral("按新规定"), error)) << qPrintable(error);
    EXPECT_EQ(retention.Years(error), std::optional<int>(14));
    // The older file is fourteen years old; the younger one is not yet.
    refused = retention.Purge(QDate(2027, 1, 1), QStringLiteral("到期清理"));
    // Under 14 years the range before 2027-01-01 takes in both files; old.pdf (2026-01-10) has
    // reached 14 years but young.pdf (2026-06-10) is only 13 years 8 months old, so the purge is
    // refused as a whole.
    ASSERT_EQ(refused.outcome, VaultRetention::PurgeResult::Outcome::TooYoung);
    EXPECT_EQ(refused.tooYoung.name, QStringLiteral("young.pdf")) << "the first too young is named, none purged";
    // The refused purge removed nothing: the journal still counts two files.
    EXPECT_EQ(VerifyJournal().files, 2);

    // Before 2026-03-01 covers only old.pdf, now past 14 years, so exactly that file is purged.
    const VaultRetention::PurgeResult purged = retention.Purge(QDate(2026, 3, 1), QStringLiteral("到期清理"));
    ASSERT_EQ(purged.outcome, VaultRetention::PurgeResult::Outcome::Purged) << qPrintable(purged.error);
    ASSERT_EQ(purged.files.size(), 1);
    EXPECT_EQ(purged.files[0].sha256, InvoiceVault::Sha256Of("%PDF-old"));
    // FilesOf returns an optional list; the purged file's invoice has none left.
    EXPECT_TRUE(InvoiceVault(Connection()).FilesOf(QString(), QStringLiteral("26010000000000000001"), error)->isEmpty());
    Journal::Verification verified = VerifyJournal();
    EXPECT_TRUE(verified.ok) << qPrintable(verified.problem);
    EXPECT_EQ(verified.files, 1);
    // A second identical purge finds nothing to do.
    EXPECT_EQ(retention.Purge(QDate(2026, 3, 1), QStringLiteral("到期清理")).outcome,
              VaultRetention::PurgeResult::Outcome::Nothing);

    // A file deleted without its purge is still caught.
    m_database->Run(QStringLiteral("DELETE FROM VAULT_LINK"));
    // Emptying both tables behind the journal's back leaves young.pdf recorded as kept but absent,
    // which verify reports.
    m_database->Run(QStringLiteral("DELETE FROM VAULT_FILE"));
    verified = VerifyJournal();
    EXPECT_FALSE(verified.ok);
    EXPECT_TRUE(verified.problem.contains(QStringLiteral("原件不在原件库中"))) << qPrintable(verified.problem);
}

TEST_P(ArchiveTest, AFileSlippedBackInAfterItsPurgeIsNamed)
{
    // Registered in 2000 and purged in 2040, forty years on, past the default 30.
    Register(QStringLiteral("2000-01-10 09:00:00"), {QStringLiteral("old.pdf"), "%PDF-old"}, {},
             Invoice(QStringLiteral("00010000000000000001")));
    Clock::Fixed clock(At(QStringLiteral("2040-03-01 08:00:00")));
    ASSERT_EQ(VaultRetention(Connection()).Purge(QDate(2001, 1, 1), QStringLiteral("到期清理")).outcome,
              VaultRetention::PurgeResult::Outcome::Purged);
    // The purged row put back exactly: same hash, name, type, time and content; 8 is the byte
    // length of "%PDF-old".
    const QList<engine::Variant> values = {
        engine::Variant::FromText(InvoiceVault::Sha256Of("%PDF-old")), engine::Variant::FromText(QStringLiteral("old.pdf")),
        engine::Variant::FromText(QStringLiteral("pdf")), engine::Variant::FromInteger(8),
        engine::Variant::FromText(QStringLiteral("2000-01-10 09:00:00")), engine::Variant::FromBytes("%PDF-old")};
    m_database->Run(QStringLiteral("INSERT INTO VAULT_FILE (VF_SHA256, VF_NAME, VF_TYPE, VF_SIZE, VF_TIME, VF_CONTENT) "
                                   "VALUES (?, ?, ?, ?, ?, ?)"),
                    values);
    // The journal records the file as purged yet it is present again, and the problem says so.
    const Journal::Verification verified = VerifyJournal();
    EXPECT_FALSE(verified.ok);
    EXPECT_TRUE(verified.problem.contains(QStringLiteral("清除"))) << qPrintable(verified.problem);
}

// Every TEST_P above runs once per provider in kBothProviders.
INSTANTIATE_TEST_SUITE_P(Providers, ArchiveTest, kBothProviders, ProviderName);

// The verifier against a real package tampered with, one way per case.
class ArchiveTamperTest : public ::testing::Test {
protected:
    // Built once for the suite and exported straight into the database folder, so the package sits
    // at Directory()/2026-12.
    static void SetUpTestSuite()
    {
        s_database = new TempInvoiceDatabase(engine::ProviderKind::SqlCipher);
        ASSERT_TRUE(s_database->IsValid()) << qPrintable(s_database->Error());
        {
            Clock::Fixed clock(At(QStringLiteral("2026-12-03 10:00:00")));
            ASSERT_EQ(VaultRegistrar(s_database->Connection())
                          .Register({QStringLiteral("c.pdf"), "%PDF-c"}, {{QStringLiteral("c.xml"), "<c/>"}},
                                    {Invoice(QStringLiteral("26120000000000000003"))})
                          .kind,
                      VaultRegistrar::Result::Kind::Done);
        }
        const auto result = ArchiveExporter::Export(s_database->Connection(), QDate(2026, 12, 1), QDate(2026, 12, 31),
                                                    s_database->Directory());
        ASSERT_EQ(result.outcome, ArchiveExporter::Outcome::Done) << qPrintable(result.error);
    }
    static void TearDownTestSuite()
    {
        delete s_database;
        s_database = nullptr;
    }
    // A fresh copy of the package in a folder of its own.
    QString Copy()
    {
        // The copy goes into this test's own temporary folder, so cases do not see each other's
        // changes.
        const QString source = s_database->Directory() + QStringLiteral("/2026-12");
        const QString copy = m_folder.path() + QStringLiteral("/2026-12");
        // Copied file by file, creating each parent folder first.
        for (const QString& file : FilesUnder(source)) {
            QDir().mkpath(QFileInfo(copy + QLatin1Char('/') + file).path());
            QFile::copy(source + QLatin1Char('/') + file, copy + QLatin1Char('/') + file);
        }
        return copy;
    }
    static TempInvoiceDatabase* s_database;
    // Removed with its contents when the fixture is destroyed.
    QTemporaryDir m_folder;
};
TempInvoiceDatabase* ArchiveTamperTest::s_database = nullptr;

TEST_F(ArchiveTamperTest, EveryChangeIsNamed)
{
    // Path inside the package of the kept c.pdf.
    const QString kept = ArchiveExporter::KeptFilePath(InvoiceVault::Sha256Of("%PDF-c"), QStringLiteral("c.pdf"));
    const QString manifest = ArchiveVerifier::ManifestName();
    struct Case {
        const char* what;
        std::function<void(const QString&)> tamper;
        QString named; // a text every problem line must hold one of
    };
    const QList<Case> cases = {
        {"one byte changed",
         [&](const QString& p) {
             QByteArray bytes = ReadAll(p + u'/' + kept);
             // Flips the lowest bit of the third byte: same length, different hash.
             bytes[2] = char(bytes[2] ^ 1);
             WriteAll(p + u'/' + kept, bytes);
         },
         kept + QStringLiteral("：内容已改动")},
        {"a file deleted", [&](const QString& p) { QFile::remove(p + QStringLiteral("/index.csv")); },
         QStringLiteral("index.csv：缺少")},
        {"a file added", [&](const QString& p) { WriteAll(p + QStringLiteral("/files/extra.pdf"), "x"); },
         QStringLiteral("files/extra.pdf：不在清单中")},
        {"a malformed line",
         [&](const QString& p) { WriteAll(p + u'/' + manifest, ReadAll(p + u'/' + manifest) + "not a line\n"); },
         manifest + QStringLiteral("：第 5 行格式有误")},
        {"a path out of the package",
         [&](const QString& p) {
             // Sixty-four a's make a well-formed hash field, so the line passes the format check
             // and the path is what gets refused.
             WriteAll(p + u'/' + manifest, ReadAll(p + u'/' + manifest) + QByteArray(64, 'a') + "  ../2026-11/x\n");
         },
         QStringLiteral("指向档案包之外")},
        {"an absolute path",
         [&](const QString& p) {
             // Absolute paths are refused the same way as relative ones that climb out.
             WriteAll(p + u'/' + manifest, ReadAll(p + u'/' + manifest) + QByteArray(64, 'a') + "  /etc/passwd\n");
         },
         QStringLiteral("指向档案包之外")},
        {"a line without end", [&](const QString& p) { WriteAll(p + u'/' + manifest, QByteArray(100000, 'f')); },
         QStringLiteral("过长")},
        {"a link in place of a file",
         [&](const QString& p) {
             // The link points at the suite's original index.csv with identical content, so only
             // the kind of file can give it away.
             QFile::remove(p + QStringLiteral("/index.csv"));
             QFile::link(s_database->Directory() + QStringLiteral("/2026-12/index.csv"), p + QStringLiteral("/index.csv"));
         },
         QStringLiteral("index.csv：不是普通文件")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy per case, checked clean before it is altered.
        const QString package = Copy();
        ASSERT_TRUE(ArchiveVerifier::Verify(m_folder.path()).ok);
        c.tamper(package);
        const ArchiveVerifier::Result result = ArchiveVerifier::Verify(m_folder.path());
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.error.isEmpty()) << qPrintable(result.error);
        EXPECT_EQ(result.problems.filter(c.named).size(), 1) << qPrintable(result.problems.join(u'\n'));
        // Removing the package leaves the folder empty for the next case's copy.
        QDir(package).removeRecursively();
    }
    // A missing folder is an error, not a list of problems.
    EXPECT_FALSE(ArchiveVerifier::Verify(m_folder.path() + QStringLiteral("/none")).error.isEmpty());
    // After the loop the folder holds no package, which is also an error.
    EXPECT_FALSE(ArchiveVerifier::Verify(m_folder.path()).error.isEmpty()) << "a folder without packages";
}

} // namespace
