/*
 * Tests the vault of original invoice files against each storage provider, each run on a fresh
 * temporary register. A registrar keeps a file byte for byte under its SHA-256 and links it to its
 * invoices. The same bytes are recognised again under another name, and a file can be attached to
 * an invoice that was stored earlier. Refusals and failures leave no half-written rows. The
 * journal's verification catches changed or missing file contents. A schema upgrade adds the vault
 * tables to a register that lacks them. A separate test covers saving a file to disk, which
 * overwrites only when asked.
 */
#include "registration/InvoiceRegistrar.h"
#include "store/InvoiceSchema.h"
#include "store/Journal.h"
#include "store/engine/Recordset.h"
#include "tests/support/ProviderParameters.h"
#include "tests/support/TempInvoiceDatabase.h"
#include "vault/InvoiceVault.h"
#include "vault/VaultFileWriter.h"
#include "vault/VaultRegistrar.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

// Only the number varies between invoices, so the same number always means the same invoice to the
// registrars.
InvoiceRecord Invoice(const QString& number)
{
    InvoiceRecord invoice;
    invoice.TopType = QStringLiteral("01");
    invoice.SubType = QStringLiteral("31");
    invoice.Number = number;
    invoice.Value = QStringLiteral("1130.00");
    invoice.Date = QStringLiteral("2024-12-05");
    return invoice;
}

// Every byte value, zeros among them, and enough of them that the server
// sends them in more than one piece.
QByteArray AwkwardBytes(qsizetype size)
{
    QByteArray bytes(size, '\0');
    // The first 256 bytes are 0 through 255 in order, so every byte value, zero included, appears
    // once the size reaches 256.
    for (qsizetype i = 0; i < 256 && i < size; ++i)
        bytes[i] = char(i);
    // A fixed seed of 7 makes the remaining bytes identical on every run and for both providers.
    QRandomGenerator random(7);
    for (qsizetype i = 256; i < size; ++i)
        bytes[i] = char(random.bounded(256));
    return bytes;
}

// Parameterised over engine::ProviderKind. SetUp builds a new TempInvoiceDatabase per test, so no
// test sees another's rows.
class VaultTest : public ::testing::TestWithParam<engine::ProviderKind> {
protected:
    void SetUp() override
    {
        m_database = std::make_unique<TempInvoiceDatabase>(GetParam());
        ASSERT_TRUE(m_database->IsValid()) << qPrintable(m_database->Error());
    }
    CAdoConnection& Connection() { return m_database->Connection(); }

    // Count reads column 0 of the first row as an integer. It closes the recordset before
    // returning, so the next query can open on the same connection.
    qint64 Count(const QString& query)
    {
        EXPECT_TRUE(Connection().OpenRecordset(query)) << qPrintable(Connection().LastError());
        const qint64 n = Connection().GetRecordset()->Collect(0).ToInteger();
        Connection().GetRecordset()->Close();
        return n;
    }

    // On failure the EXPECT records the error and an empty list is returned, so the caller's size
    // checks fail instead of crashing.
    QList<VaultFile> Files(const QString& number)
    {
        QString error;
        const auto files = InvoiceVault(Connection()).FilesOf(QString(), number, error);
        EXPECT_TRUE(files) << qPrintable(error);
        return files.value_or(QList<VaultFile>());
    }

    Journal::Verification Verify() { return Journal::Verify(Connection(), std::nullopt); }

    std::unique_ptr<TempInvoiceDatabase> m_database;
};

TEST_P(VaultTest, AFileIsKeptByteForByteOnceAndAttachedToAnInvoiceStoredBefore)
{
    // 3 MiB plus 17 bytes, a size that is not a round multiple, holding every byte value.
    const QByteArray pdf = AwkwardBytes(3 * 1024 * 1024 + 17);
    const QByteArray xml = "<?xml version=\"1.0\"?><EInvoice/>";
    VaultRegistrar registrar(Connection());
    const auto first = registrar.Register({QStringLiteral("发票.pdf"), pdf}, {{QStringLiteral("original_invoice.xml"), xml}},
                                          {Invoice(QStringLiteral("24112000000000000001"))});
    ASSERT_EQ(first.kind, VaultRegistrar::Result::Kind::Done) << qPrintable(first.error);
    ASSERT_EQ(first.invoices.size(), 1);
    EXPECT_EQ(first.invoices[0].registration.outcome, RegistrationResult::Outcome::Stored);

    const QList<VaultFile> files = Files(QStringLiteral("24112000000000000001"));
    ASSERT_EQ(files.size(), 2);
    // FilesOf's order is not relied on; the PDF and the XML are told apart by `type`.
    const VaultFile& kept = files[0].type == QLatin1String("pdf") ? files[0] : files[1];
    const VaultFile& carried = files[0].type == QLatin1String("pdf") ? files[1] : files[0];
    EXPECT_EQ(kept.name, QStringLiteral("发票.pdf"));
    EXPECT_EQ(kept.size, pdf.size());
    EXPECT_EQ(kept.sha256, InvoiceVault::Sha256Of(pdf));
    // The registered file has no parent. The XML carried along with it names the PDF's SHA-256 as
    // its parent, which ties the two together.
    EXPECT_TRUE(kept.parent.isEmpty());
    EXPECT_EQ(carried.type, QStringLiteral("xml"));
    EXPECT_EQ(carried.parent, kept.sha256);
    QString error;
    // Reading back by hash must return the exact bytes, zeros and high bytes included.
    EXPECT_EQ(InvoiceVault(Connection()).Content(kept.sha256, error), std::optional<QByteArray>(pdf)) << qPrintable(error);
    EXPECT_EQ(InvoiceVault(Connection()).Content(carried.sha256, error), std::optional<QByteArray>(xml));

    // The same bytes under another name: told when and as what, nothing kept.
    const auto renamed = registrar.Register({QStringLiteral("renamed.pdf"), pdf}, {},
                                            {Invoice(QStringLiteral("24112000000000000001"))});
    // The content is identical, so the new name is ignored. The result is SameFile, and no rows
    // are added: the count stays at 2.
    ASSERT_EQ(renamed.kind, VaultRegistrar::Result::Kind::SameFile);
    // The message embeds the first 16 characters of the stored time and the original file name,
    // "发票.pdf".
    EXPECT_EQ(VaultRegistrar::SameFileText(renamed.sameFile),
              QStringLiteral("同一文件已于%1登记（原文件名发票.pdf）").arg(kept.time.left(16)));
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM VAULT_FILE")), 2);

    // Scanned first, its file later: attached, journalled, the row untouched.
    ASSERT_EQ(InvoiceRegistrar(Connection()).Register(Invoice(QStringLiteral("24112000000000000002")), 1).outcome,
              RegistrationResult::Outcome::Stored);
    const auto attached = registrar.Register({QStringLiteral("scan.pdf"), "%PDF-1.4 other"}, {},
                                             {Invoice(QStringLiteral("24112000000000000002"))});
    ASSERT_EQ(attached.kind, VaultRegistrar::Result::Kind::Done) << qPrintable(attached.error);
    // AlreadyStored together with `attached` means the file was linked to the existing invoice row
    // rather than to a new one.
    EXPECT_EQ(attached.invoices[0].registration.outcome, RegistrationResult::Outcome::AlreadyStored);
    EXPECT_TRUE(attached.invoices[0].attached);
    EXPECT_EQ(Files(QStringLiteral("24112000000000000002")).size(), 1);
    // Attaching writes exactly one 'file-attached' journal entry. The invoice count stays at 2, so
    // the row was not duplicated.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM JOURNAL WHERE J_KIND = 'file-attached'")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM INVOICE")), 2);

    const Journal::Verification verified = Verify();
    EXPECT_TRUE(verified.ok) << qPrintable(verified.problem);
    // Three files are verified: the PDF, its XML, and the later scan.pdf.
    EXPECT_EQ(verified.files, 3);
}

// A file whose invoices are all refused is not kept, and one that cannot be
// kept leaves no invoice behind.
TEST_P(VaultTest, AttachingRegistersNothing)
{
    const QString live = QStringLiteral("24112000000000000001");
    const QString voided = QStringLiteral("24112000000000000002");
    ASSERT_EQ(InvoiceRegistrar(Connection()).Register(Invoice(live), 1).outcome, RegistrationResult::Outcome::Stored);
    ASSERT_EQ(InvoiceRegistrar(Connection()).Register(Invoice(voided), 1).outcome, RegistrationResult::Outcome::Stored);
    m_database->Run(QStringLiteral("UPDATE INVOICE SET INV_VOIDED = 1 WHERE INV_NUMBER = '%1'").arg(voided));
    const qint64 journalled = Count(QStringLiteral("SELECT count(*) FROM JOURNAL"));

    // The first number is voided and the second was never registered. Attach fails for both,
    // unlike Register, which would store the second.
    for (const QString& number : {voided, QStringLiteral("24112000000000000003")}) {
        SCOPED_TRACE(number.toStdString());
        const VaultRegistrar::Result refused =
            VaultRegistrar(Connection()).Attach({QStringLiteral("a.pdf"), number.toUtf8()}, {}, {Invoice(number)});
        EXPECT_EQ(refused.kind, VaultRegistrar::Result::Kind::Failed);
        EXPECT_FALSE(refused.error.isEmpty());
    }
    // No file is kept, the invoice rows and the voided flag are unchanged, and the journal has no
    // new entries.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM VAULT_FILE")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM INVOICE")), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM INVOICE WHERE INV_VOIDED = 1")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM JOURNAL")), journalled);

    const VaultRegistrar::Result attached =
        VaultRegistrar(Connection()).Attach({QStringLiteral("a.pdf"), QByteArray("pdf")}, {}, {Invoice(live)});
    ASSERT_EQ(attached.kind, VaultRegistrar::Result::Kind::Done) << qPrintable(attached.error);
    EXPECT_TRUE(attached.invoices.value(0).attached);
    EXPECT_EQ(Files(live).size(), 1);
}

TEST_P(VaultTest, NothingIsKeptOrRegisteredHalfway)
{
    InvoiceRecord refused = Invoice(QStringLiteral("24112000000000000003"));
    // A remark with a tab in it makes registering the invoice fail. The call as a whole still
    // reports Done, but with no invoice accepted the file is not kept.
    refused.Backup = QStringLiteral("备注\t带控制字符");
    const auto none = VaultRegistrar(Connection()).Register({QStringLiteral("a.xml"), "<a/>"}, {}, {refused});
    ASSERT_EQ(none.kind, VaultRegistrar::Result::Kind::Done);
    EXPECT_EQ(none.invoices[0].registration.outcome, RegistrationResult::Outcome::Failed);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM VAULT_FILE")), 0);

    // The vault refuses the file (a trigger-free way: its table is gone).
    m_database->Run(QStringLiteral("DROP TABLE VAULT_LINK"));
    const auto failed = VaultRegistrar(Connection()).Register({QStringLiteral("b.xml"), "<b/>"}, {},
                                                              {Invoice(QStringLiteral("24112000000000000004"))});
    // The failure undoes the invoice as well: neither an INVOICE row nor a VAULT_FILE row is left,
    // and the journal holds a single row.
    EXPECT_EQ(failed.kind, VaultRegistrar::Result::Kind::Failed);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM INVOICE")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM VAULT_FILE")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM JOURNAL")), 1);
}

TEST_P(VaultTest, JournalVerifyNamesAChangedOrRemovedFile)
{
    const QByteArray pdf = AwkwardBytes(4096);
    ASSERT_EQ(VaultRegistrar(Connection())
                  .Register({QStringLiteral("发票.pdf"), pdf}, {}, {Invoice(QStringLiteral("24112000000000000005"))})
                  .kind,
              VaultRegistrar::Result::Kind::Done);
    // Verification passes before any tampering, so the failures below come from the edits alone.
    ASSERT_TRUE(Verify().ok) << qPrintable(Verify().problem);
    const QString sha256 = InvoiceVault::Sha256Of(pdf);

    QByteArray changed = pdf;
    // Flipping the low bit of one byte keeps the size the same, so only the content hash can
    // reveal the change.
    changed[100] = char(changed[100] ^ 1);
    // There is only one file row, so the UPDATE needs no WHERE.
    m_database->Run(QStringLiteral("UPDATE VAULT_FILE SET VF_CONTENT = ?"), {engine::Variant::FromBytes(changed)});
    Journal::Verification verified = Verify();
    EXPECT_FALSE(verified.ok);
    // The problem text names the file by its stored name and by its original SHA-256.
    EXPECT_EQ(verified.problem, QStringLiteral("原件库中的文件“发票.pdf”（SHA-256 %1）的内容被改动过").arg(sha256));

    // Once the row is gone, verification reports a file that the journal knows about but the vault
    // no longer holds.
    m_database->Run(QStringLiteral("DELETE FROM VAULT_FILE"));
    verified = Verify();
    EXPECT_FALSE(verified.ok);
    EXPECT_TRUE(verified.problem.contains(QStringLiteral("原件不在原件库中"))) << qPrintable(verified.problem);
}

// A register of the version before the vault gets its tables in place, the
// upgrade journalled, and works with files at once.
TEST_P(VaultTest, TheUpgradeAddsTheVaultToARegisterWithoutIt)
{
    // A vault missing only its link table is completed by the upgrade, with the new table empty.
    m_database->Run(QStringLiteral("DROP TABLE VAULT_LINK"));
    QString error;
    ASSERT_TRUE(UpgradeInvoiceSchema(Connection(), &error)) << qPrintable(error);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM VAULT_LINK")), 0) << "a vault without its links is completed";
    m_database->Run(QStringLiteral("DROP TABLE VAULT_LINK"));
    m_database->Run(QStringLiteral("DROP TABLE VAULT_FILE"));
    // After both tables are dropped, the upgrade recreates them and writes its journal entries
    // under the upgrade reason, two in all across the two runs.
    ASSERT_TRUE(UpgradeInvoiceSchema(Connection(), &error)) << qPrintable(error);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM JOURNAL WHERE J_REASON = '登记簿升级：电子发票原件库'")), 2);
    // A third run on a complete schema leaves the journal at 3 rows in total.
    ASSERT_TRUE(UpgradeInvoiceSchema(Connection(), &error)) << qPrintable(error);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM JOURNAL")), 3);
    EXPECT_EQ(VaultRegistrar(Connection())
                  .Register({QStringLiteral("a.xml"), "<a/>"}, {}, {Invoice(QStringLiteral("24112000000000000006"))})
                  .kind,
              VaultRegistrar::Result::Kind::Done);
    // Registering and verifying both work straight after the upgrade, with no further step.
    EXPECT_TRUE(Verify().ok) << qPrintable(Verify().problem);
}

TEST(VaultFileWriterTest, SavingAsReplacesOnlyWhenTheClerkAgreed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("原件.pdf"));
    QString error;
    ASSERT_TRUE(VaultFileWriter::SaveAs(path, QByteArray("first"), false, error)) << qPrintable(error);
    // With overwrite false, an existing file is refused with an error and its content is left as
    // "first".
    EXPECT_FALSE(VaultFileWriter::SaveAs(path, QByteArray("second"), false, error));
    EXPECT_TRUE(error.contains(QStringLiteral("已存在"))) << qPrintable(error);
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "first");
    kept.close();
    ASSERT_TRUE(VaultFileWriter::SaveAs(path, QByteArray("third"), true, error)) << qPrintable(error);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "third");
    // Counting hidden files as well shows that replacing the file leaves exactly one file in the
    // folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file left";
    // A path inside a missing folder fails rather than creating the folder.
    EXPECT_FALSE(VaultFileWriter::SaveAs(dir.filePath(QStringLiteral("无此文件夹/a.pdf")), QByteArray("x"), false, error));
}

// Runs every VaultTest for each provider in kBothProviders, with ProviderName giving each instance
// its name.
INSTANTIATE_TEST_SUITE_P(Providers, VaultTest, kBothProviders, ProviderName);

} // namespace
