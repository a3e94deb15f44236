/*
 * Checks that OriginalsDesk lists an invoice's kept original files, previews them and saves them
 * unchanged. It also checks that a drop attaches a file only to the invoice the file itself
 * belongs to. The fixture fills the database in two ways: Register goes through InvoiceFileBatch
 * as the menu does, while KeepRaw and StoreDigital write vault files or invoice rows directly.
 * That lets broken files and voided invoices exist without being read. ScriptedScreen supplies the
 * save path, and an empty path stands for a cancelled dialog.
 */
#include "desk/OriginalsDesk.h"

#include "desk/DeskWorker.h"
#include "einvoice/InvoiceFileBatch.h"
#include "tests/desk/ScriptedScreen.h"
#include "tests/einvoice/InvoiceFixtures.h"
#include "tests/support/TempInvoiceDatabase.h"
#include "vault/InvoiceVault.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

using namespace InvoiceFixtures;

// Members are built in declaration order, so the database, worker and screen exist before m_desk
// is constructed from them.
class OriginalsDeskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_database.IsValid()) << m_database.Error().toStdString();
        ASSERT_TRUE(m_dir.isValid());
    }

    QString Write(const QString& name, const QByteArray& content)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(WriteFile(path, content));
        return path;
    }

    // Registers files as the menu does.
    void Register(const QStringList& paths)
    {
        InvoiceFileBatch batch(m_database.Connection());
        // One reader process and no progress callback. The assertion requires one file result for
        // every path given.
        batch.SetReaderProcesses(1);
        const InvoiceFileBatch::Result result = batch.Run(paths, QString(), nullptr, {});
        ASSERT_EQ(result.files.size(), paths.size());
    }

    // Keeps `content` as a file of the invoice, whatever it holds.
    void KeepRaw(const QString& name, const QByteArray& content, const QString& number)
    {
        VaultFile file;
        file.sha256 = InvoiceVault::Sha256Of(content);
        file.name = name;
        file.type = InvoiceVault::TypeOf(name);
        file.size = content.size();
        file.time = QStringLiteral("2024-12-06 09:00:00");
        InvoiceVault vault(m_database.Connection());
        bool alreadyKept = false;
        QString error;
        ASSERT_TRUE(vault.Keep(file, content, alreadyKept, error)) << error.toStdString();
        ASSERT_TRUE(vault.Link(file.sha256, QString(), number, error)) << error.toStdString();
    }

    // Inserts an invoice row directly, with an empty code, a fixed value and dates, and INV_VOIDED
    // set to 1 or 0 from `voided`.
    void StoreDigital(const QString& number, bool voided = false)
    {
        m_database.Run(QStringLiteral("INSERT INTO INVOICE(INV_CODE, INV_NUMBER, INV_VALUE, INV_DATE, INV_OPDATE, "
                                      "INV_STATUS, INV_SUBTYPE, INV_VOIDED) VALUES('', '%1', '1130.00', #2024-12-05#, "
                                      "#2024-12-06#, '1', '31', %2)")
                           .arg(number)
                           .arg(voided ? 1 : 0));
    }

    int KeptFiles() const { return int(m_database.ReadRows("select VF_SHA256 from VAULT_FILE").size()); }

    TempInvoiceDatabase m_database;
    QTemporaryDir m_dir;
    ScriptedScreen m_screen;
    DeskWorker m_worker;
    OriginalsDesk m_desk{m_database.Connection(), m_worker, m_screen};
};

TEST_F(OriginalsDeskTest, ListsLoadsAndSavesTheKeptFilesUnchanged)
{
    // A PDF and an XML of the same invoice. The listing is expected to give the PDF first and the
    // XML second.
    const QByteArray pdf = VectorPdf({DigitalPayload()});
    const QByteArray xml = EInvoiceXml(kDigitalNumber, QStringLiteral("2024-12-05"), QStringLiteral("1130"),
                                       QStringLiteral("01"));
    Register({Write("发票.pdf", pdf), Write("发票.xml", xml)});

    const OriginalsDesk::Listing listing = m_desk.FilesOf(QString(), kDigitalNumber);
    ASSERT_TRUE(listing.problem.isEmpty()) << listing.problem.toStdString();
    ASSERT_EQ(listing.files.size(), 2);
    EXPECT_EQ(listing.files[0].name, "发票.pdf");
    EXPECT_EQ(listing.files[1].type, "xml");

    const OriginalsDesk::Preview page = m_desk.Load(listing.files[0]);
    EXPECT_TRUE(page.problem.isEmpty()) << page.problem.toStdString();
    ASSERT_EQ(page.pages.size(), 1);
    // The PDF is rendered to one page image wider than 500 pixels. `content` still holds the
    // original bytes.
    EXPECT_GT(page.pages[0].width(), 500);
    EXPECT_EQ(page.content, pdf);

    const OriginalsDesk::Preview data = m_desk.Load(listing.files[1]);
    EXPECT_TRUE(data.problem.isEmpty()) << data.problem.toStdString();
    // An XML yields no page images; its invoice number and date are shown as text facts instead.
    EXPECT_TRUE(data.pages.isEmpty());
    EXPECT_TRUE(data.facts.contains(QStringLiteral("发票号码：") + kDigitalNumber)) << data.facts.join('|').toStdString();
    EXPECT_TRUE(data.facts.contains(QStringLiteral("开票日期：2024-12-05"))) << data.facts.join('|').toStdString();

    // Written byte for byte, with the mode the umask gives a new file.
    const mode_t before = ::umask(027);
    m_screen.saveFile = m_dir.filePath("out/另存.pdf");
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("out"));
    const QString saved = m_desk.SaveAs(page);
    ::umask(before);
    EXPECT_TRUE(saved.startsWith(QStringLiteral("已另存到"))) << saved.toStdString();
    QFile out(m_screen.saveFile);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), pdf);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(m_screen.saveFile).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    // The count includes hidden files, so any leftover temporary file from the save would raise it
    // above 1.
    EXPECT_EQ(QDir(m_dir.filePath("out")).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file left";

    // Cancelled: nothing written, nothing said.
    m_screen.saveFile.clear();
    // A cleared save path acts as a cancelled dialog: SaveAs returns an empty message.
    EXPECT_TRUE(m_desk.SaveAs(page).isEmpty());
}

TEST_F(OriginalsDeskTest, ABrokenOrHostileFileShowsWhyInsteadOfPages)
{
    StoreDigital(kDigitalNumber);
    struct Case {
        const char* name;
        QByteArray content;
        int pages;
        const char* problem;
    };
    // Each case names the expected number of page images and a fragment of the problem text. A
    // 25-page PDF is cut to 20 pages, while 12 pages of 1100×1100 are cut to 7. A 5000×5000 page
    // gives no images at all.
    const Case cases[] = {
        {"broken.pdf", QByteArray("%PDF-1.7\n1 0 obj << /Type /Catalog >>\ngarbage"), 0, "损坏"},
        {"locked.pdf", EncryptedPdf(), 0, "加密"},
        {"huge.pdf", BlankPdf(1, 5000, 5000), 0, "尺寸异常"},
        {"bundle.pdf", BlankPdf(25, 148, 210), 20, "只显示前 20 页"},
        {"posters.pdf", BlankPdf(12, 1100, 1100), 7, "只显示前 7 页"},
        {"photo.png", QByteArray("\x89PNG\r\n\x1a\nnot really"), 0, "图片"},
        {"empty.xml", QByteArray("<?xml version=\"1.0\"?><nothing/>"), 0, "发票"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is kept raw, so Load reads the bytes back from the vault, not from disk.
        KeepRaw(QString::fromLatin1(c.name), c.content, kDigitalNumber);
        VaultFile file;
        file.sha256 = InvoiceVault::Sha256Of(c.content);
        file.name = QString::fromLatin1(c.name);
        file.type = InvoiceVault::TypeOf(file.name);
        file.size = c.content.size();
        const OriginalsDesk::Preview preview = m_desk.Load(file);
        EXPECT_EQ(preview.pages.size(), c.pages);
        EXPECT_TRUE(preview.problem.contains(QString::fromUtf8(c.problem))) << preview.problem.toStdString();
        // The bytes can still be saved as they were kept.
        EXPECT_EQ(preview.content, c.content);
    }
}

TEST_F(OriginalsDeskTest, ADroppedFileIsAttachedOnlyToItsOwnLiveInvoice)
{
    const QString other = QStringLiteral("24112000000099999999");
    StoreDigital(kDigitalNumber);
    StoreDigital(other, true);
    const QString pdf = Write("本张.pdf", VectorPdf({DigitalPayload()}));

    // Another invoice's file: refused, nothing kept.
    const OriginalsDesk::Attached wrong = m_desk.Attach(QString(), other, Write("x.pdf", VectorPdf({DigitalPayload(
                                                                                           QStringLiteral("24112000000011111111"))})));
    EXPECT_FALSE(wrong.done);
    EXPECT_TRUE(wrong.message.contains(QStringLiteral("不是所选发票"))) << wrong.message.toStdString();
    EXPECT_EQ(KeptFiles(), 0);

    // A voided invoice is not registered again by a drop.
    const OriginalsDesk::Attached voided = m_desk.Attach(
        QString(), other, Write("作废.pdf", VectorPdf({DigitalPayload(other)})));
    EXPECT_FALSE(voided.done);
    EXPECT_TRUE(voided.message.contains(QStringLiteral("已作废"))) << voided.message.toStdString();
    EXPECT_EQ(KeptFiles(), 0);
    EXPECT_EQ(m_database.ReadRows(QStringLiteral("select * from INVOICE where INV_VOIDED = 1")).size(), 1);

    // The file matches the live invoice it is dropped on, so it is kept and listed under its
    // dropped name.
    const OriginalsDesk::Attached attached = m_desk.Attach(QString(), kDigitalNumber, pdf);
    EXPECT_TRUE(attached.done) << attached.message.toStdString();
    EXPECT_TRUE(attached.message.contains(QStringLiteral("已补存原件"))) << attached.message.toStdString();
    const OriginalsDesk::Listing listing = m_desk.FilesOf(QString(), kDigitalNumber);
    ASSERT_EQ(listing.files.size(), 1);
    EXPECT_EQ(listing.files[0].name, "本张.pdf");
    // Attaching adds no invoice row: the two rows are the ones StoreDigital inserted.
    EXPECT_EQ(m_database.ReadRows(QStringLiteral("select * from INVOICE")).size(), 2) << "nothing registered";

    // A file that is no invoice's file at all.
    const OriginalsDesk::Attached text = m_desk.Attach(QString(), kDigitalNumber, Write("说明.txt", "hello"));
    EXPECT_FALSE(text.done);
    EXPECT_FALSE(text.message.isEmpty());
}

} // namespace
