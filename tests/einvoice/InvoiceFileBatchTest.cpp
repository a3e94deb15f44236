/*
 * Runs the invoice file batch end to end on files written into a temporary database folder. It
 * then checks each file's status from InvoiceFileReport, the INVOICE rows, and the originals kept
 * in VAULT_FILE. The fixture writes files, runs a batch with an optional remark and reads those
 * tables back. The tests cover one invoice in three formats dropped twice, a file added to an
 * invoice scanned earlier, and a batch of mixed results with its summary and CSV. They also cover
 * a stop pressed mid-batch and several reader processes whose results still come back in input
 * order.
 */
#include "einvoice/InvoiceFileBatch.h"
#include "einvoice/InvoiceFileReport.h"
#include "registration/InvoiceRegistrar.h"
#include "registration/ScanPayload.h"
#include "store/Journal.h"
#include "tests/einvoice/InvoiceFixtures.h"
#include "tests/support/InvoiceValues.h"
#include "tests/support/TempInvoiceDatabase.h"
#include "text/Clock.h"

#include <QDate>
#include <QDir>

#include <gtest/gtest.h>

using namespace InvoiceFixtures;
using Kind = InvoiceFileBatch::InvoiceOutcome::Kind;
using FileKind = InvoiceFileBatch::FileResult::Kind;

namespace {

class InvoiceFileBatchTest : public ::testing::Test {
protected:
    // Every test needs the database; an ASSERT failing in SetUp keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(m_database.IsValid()) << m_database.Error().toStdString(); }

    QString Write(const QString& name, const QByteArray& data) const
    {
        const QString path = QDir(m_database.Directory()).filePath(name);
        // Creates missing parent folders so names like a/invoice.pdf work; EXPECT rather than
        // ASSERT, which gtest allows only in functions returning void.
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(WriteFile(path, data));
        return path;
    }

    InvoiceFileBatch::Result Run(const QStringList& paths, const QString& remark = QString())
    {
        // Each call builds a fresh batch on the same connection, with no stop flag and no progress
        // callback.
        return InvoiceFileBatch(m_database.Connection()).Run(paths, remark, nullptr, {});
    }

    QList<QMap<QString, engine::Variant>> Rows() const
    {
        return m_database.ReadRows(QStringLiteral("select * from INVOICE"));
    }

    QStringList Statuses(const InvoiceFileBatch::Result& result) const
    {
        QStringList statuses;
        for (const auto& file : result.files)
            statuses << InvoiceFileReport::Status(file);
        return statuses;
    }

    // The names of the kept files, sorted.
    QStringList KeptNames() const
    {
        QStringList names;
        for (const auto& row : m_database.ReadRows(QStringLiteral("select VF_NAME from VAULT_FILE")))
            names << row.first().ToText();
        // Sorted here because the query has no order by.
        names.sort();
        return names;
    }
    // When the file of that name was kept, yyyy-MM-dd HH:mm.
    QString KeptTime(const QString& name) const
    {
        // The first 16 characters of VF_TIME, the form the same-file status shows; the name is
        // spliced into the SQL, so it must hold no quote.
        return m_database.ReadRows(QStringLiteral("select VF_TIME from VAULT_FILE where VF_NAME = '%1'").arg(name))
            .first().first().ToText().left(16);
    }

    TempInvoiceDatabase m_database;
};

// The same invoice as PDF, OFD and XML: one row, all three files kept under
// it. The same files again, one of them renamed, are known by their content.
TEST_F(InvoiceFileBatchTest, SameInvoiceInThreeFilesIsStoredOnceWithEachFileKept)
{
    const QByteArray pdf = VectorPdf({DigitalPayload()});
    const QStringList files{
        Write(QStringLiteral("a/invoice.pdf"), pdf),
        Write(QStringLiteral("a/invoice.ofd"), OfdWithData(kDigitalNumber, QStringLiteral("2024年12月05日"),
                                                           QStringLiteral("1000.00"), QStringLiteral("130.00"))),
        Write(QStringLiteral("a/invoice.xml"), EInvoiceXml(kDigitalNumber, QStringLiteral("2024-12-05 10:21:33"),
                                                           QStringLiteral("1130.00"), QStringLiteral("01")))};
    // The folder is given, not its files, so the batch lists it itself; the remark goes with the
    // invoice stored.
    const InvoiceFileBatch::Result first = Run({QDir(m_database.Directory()).filePath(QStringLiteral("a"))},
                                               QStringLiteral("张三 差旅"));
    ASSERT_EQ(first.files.size(), 3);
    // A folder's files come sorted by name: the OFD first.
    EXPECT_EQ(first.files[0].path, files[1]);
    // Only the first file registers; the other two find the invoice already in this batch and have
    // their originals added.
    EXPECT_EQ(Statuses(first), (QStringList{QStringLiteral("已登记"), QStringLiteral("本批重复，已补存原件"),
                                            QStringLiteral("本批重复，已补存原件")}));

    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["INV_NUMBER"].ToText(), kDigitalNumber);
    // A digital invoice has no code.
    EXPECT_EQ(rows[0]["INV_CODE"].ToText(), QString());
    EXPECT_EQ(rows[0]["INV_SUBTYPE"].ToText(), QStringLiteral("31"));
    // The OFD's 1000.00 plus its 130.00 gives 1130.00, the same total the XML carries.
    EXPECT_EQ(rows[0]["INV_VALUE"].ToText(), QStringLiteral("1130.00"));
    EXPECT_EQ(rows[0]["IS_AUTOSCAN"].ToText(), QStringLiteral("1"));
    EXPECT_EQ(rows[0]["INV_BACKUP"].ToText(), QStringLiteral("张三 差旅"));
    EXPECT_EQ(KeptNames(), (QStringList{QStringLiteral("invoice.ofd"), QStringLiteral("invoice.pdf"),
                                        QStringLiteral("invoice.xml")}));

    // files[1] is the OFD, and renamed.pdf holds invoice.pdf's bytes, so both must be known by
    // content, not by name.
    const InvoiceFileBatch::Result again = Run({files[1], Write(QStringLiteral("b/renamed.pdf"), pdf)});
    ASSERT_EQ(again.files.size(), 2);
    for (const auto& file : again.files) {
        EXPECT_EQ(file.kind, FileKind::SameFile);
        EXPECT_EQ(InvoiceFileReport::Numbers(file), kDigitalNumber);
    }
    // Each status names the kept file it matches, with that file's time and original name.
    EXPECT_EQ(Statuses(again),
              (QStringList{QStringLiteral("同一文件已于%1登记（原文件名invoice.ofd）").arg(KeptTime(QStringLiteral("invoice.ofd"))),
                           QStringLiteral("同一文件已于%1登记（原文件名invoice.pdf）").arg(KeptTime(QStringLiteral("invoice.pdf")))}));
    EXPECT_EQ(Rows().size(), 1);
    EXPECT_EQ(KeptNames().size(), 3);
    // Same files are counted apart, and every invoice tally stays 0.
    EXPECT_EQ(InvoiceFileReport::Summary(again),
              QStringLiteral("共 2 个文件：已登记 0 张，已存在 0 张，本批重复 0 张，未识别 0 个文件，已登记过的同一文件 2 个"));
}

// An invoice scanned first gets its file later; an OFD keeps the XML it
// carries, within the attachments' limit.
TEST_F(InvoiceFileBatchTest, AFileOfAScannedInvoiceIsAttachedAndAnOfdKeepsItsXml)
{
    InvoiceRecord scanned;
    ASSERT_TRUE(ParseScanPayload(DigitalPayload(), scanned));
    // Stores the invoice as a scan first, so the file batch finds it registered and only attaches
    // the file.
    ASSERT_EQ(InvoiceRegistrar(m_database.Connection()).Register(scanned, 1).outcome, RegistrationResult::Outcome::Stored);
    const QByteArray xml = EInvoiceXml(kDigitalNumber, QStringLiteral("2024-12-05"), QStringLiteral("1130.00"),
                                       QStringLiteral("01"));
    // An OFD with no page data and two attachments: the invoice's XML and 12 MiB of blanks.
    const InvoiceFileBatch::Result result = Run({Write(QStringLiteral("invoice.ofd"),
                                                       Zip({{QStringLiteral("OFD.xml"), OfdXml({})},
                                                            {QStringLiteral("Doc_0/Attachs/original_invoice.xml"), xml},
                                                            // Far larger than an invoice's XML: left out.
                                                            {QStringLiteral("Doc_0/Attachs/padding.xml"),
                                                             QByteArray(12 * 1024 * 1024, ' ')}}))});
    ASSERT_EQ(result.files.size(), 1);
    // The duplicate named as a scan names it: when and by whom, then the file kept.
    QString status = Statuses(result)[0];
    EXPECT_TRUE(status.endsWith(QStringLiteral("，已补存原件"))) << qPrintable(status);
    // Cuts off the suffix for the added file, so the rest can be checked as the duplicate text a
    // scan would get, dated today.
    status.chop(QStringLiteral("，已补存原件").size());
    EXPECT_TRUE(IsDuplicateRegisteredHere(status, Clock::Today())) << qPrintable(status);
    EXPECT_EQ(InvoiceFileReport::Count(result).attached, 1);
    EXPECT_EQ(Rows().size(), 1);
    // The OFD and the XML it carries are kept; the padding is not.
    EXPECT_EQ(KeptNames(), (QStringList{QStringLiteral("invoice.ofd"), QStringLiteral("original_invoice.xml")}));
    const auto carried = m_database.ReadRows(
        QStringLiteral("select VF_PARENT from VAULT_FILE where VF_NAME = 'original_invoice.xml'"));
    ASSERT_EQ(carried.size(), 1);
    // The carried XML is kept under a parent file.
    EXPECT_FALSE(carried[0].first().ToText().isEmpty());
    const auto entries = m_database.ReadRows(QStringLiteral("select J_KIND from JOURNAL order by J_SEQ"));
    EXPECT_EQ(entries.last().first().ToText(), QStringLiteral("file-attached"));
    // Attaching is the journal's last entry, and the whole journal must still verify after it.
    const Journal::Verification verified = Journal::Verify(m_database.Connection(), std::nullopt);
    EXPECT_TRUE(verified.ok) << qPrintable(verified.problem);
}

TEST_F(InvoiceFileBatchTest, MixedBatchReportsEachFile)
{
    Run({Write(QStringLiteral("old.png"), OfdWithQr(CodedPayload()))}); // not a picture: stores nothing
    ASSERT_EQ(Rows().size(), 0);
    // Registers the coded invoice so that again.pdf below finds it already stored.
    Run({Write(QStringLiteral("stored.ofd"), OfdWithQr(CodedPayload()))});
    ASSERT_EQ(Rows().size(), 1);

    // Five outcomes in one batch: stored earlier, new, no QR code, cut to 300 bytes, and never
    // written.
    const InvoiceFileBatch::Result result =
        Run({Write(QStringLiteral("again.pdf"), VectorPdf({CodedPayload()})),
             Write(QStringLiteral("new.pdf"), VectorPdf({DigitalPayload()})),
             Write(QStringLiteral("letter.pdf"), VectorPdf({QString()})),
             Write(QStringLiteral("broken.pdf"), VectorPdf({DigitalPayload()}).left(300)),
             QDir(m_database.Directory()).filePath(QStringLiteral("missing.pdf"))});
    ASSERT_EQ(result.files.size(), 5);
    const QStringList statuses = Statuses(result);
    EXPECT_TRUE(statuses[0].startsWith(QStringLiteral("发票已存在,入库日期【"))) << statuses[0].toStdString();
    EXPECT_TRUE(statuses[0].endsWith(QStringLiteral("，已补存原件"))) << statuses[0].toStdString();
    EXPECT_EQ(statuses[1], QStringLiteral("已登记"));
    EXPECT_EQ(statuses[2], QStringLiteral("未找到发票二维码"));
    EXPECT_TRUE(statuses[3].startsWith(QStringLiteral("无法读取文件："))) << statuses[3].toStdString();
    EXPECT_EQ(statuses[4], QStringLiteral("无法读取文件：文件不存在或已被移走"));
    EXPECT_EQ(Rows().size(), 2);
    // Three files go unrecognized (letter.pdf, broken.pdf and missing.pdf), and again.pdf gives
    // the one attached original.
    EXPECT_EQ(InvoiceFileReport::Summary(result),
              QStringLiteral("共 5 个文件：已登记 1 张，已存在 1 张，本批重复 0 张，未识别 3 个文件，补存原件 1 张"));
    const QByteArray csv = InvoiceFileReport::Csv(result);
    // Written as the invoice list is: an invoice number stays text, all
    // twenty digits of it, when a spreadsheet program opens the file.
    EXPECT_TRUE(csv.startsWith("\xEF\xBB\xBF文件,发票号码,结果\r\n")) << csv.left(40).constData();
    // The number is written as a quoted ="..." formula, its inner quotes doubled as CSV requires.
    EXPECT_TRUE(csv.contains(QStringLiteral("new.pdf,\"=\"\"%1\"\"\",已登记\r\n").arg(kDigitalNumber).toUtf8()))
        << csv.constData();
}

TEST_F(InvoiceFileBatchTest, StopAbandonsTheFileAtHandAndKeepsWhatWasStored)
{
    const QStringList files{Write(QStringLiteral("1.xml"), EInvoiceXml(kDigitalNumber, QStringLiteral("2024-12-05"),
                                                                       QStringLiteral("1130.00"), QStringLiteral("01"))),
                            Write(QStringLiteral("2.pdf"), VectorPdf({DigitalPayload(QStringLiteral("24112000000087654321"))})),
                            Write(QStringLiteral("3.pdf"), VectorPdf({CodedPayload()}))};
    std::atomic<bool> stop = false;
    QStringList seen;
    const InvoiceFileBatch::Result result = InvoiceFileBatch(m_database.Connection())
                                                .Run(files, QString(), &stop,
                                                     [&](qsizetype index, qsizetype total, const QString& path) {
                                                         // Records each file as it is taken up, as
                                                         // index/total name, with the index counting from 1.
                                                         seen << QStringLiteral("%1/%2 %3").arg(index).arg(total).arg(
                                                             QFileInfo(path).fileName());
                                                         // The clerk presses stop as the second file is taken up.
                                                         if (index == 2)
                                                             stop = true;
                                                     });
    // Stopping at index 2 means the third file is never taken up.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("1/3 1.xml"), QStringLiteral("2/3 2.pdf")}));
    EXPECT_TRUE(result.stopped);
    // The first file may or may not have been read and stored by then; what
    // was stored is reported, the rest is left.
    EXPECT_EQ(result.files.size() + result.filesLeft, 3);
    // At most the first file can be stored, and each stored file gives exactly one row.
    EXPECT_LE(result.files.size(), 1);
    EXPECT_EQ(Rows().size(), result.files.size());
    EXPECT_TRUE(InvoiceFileReport::Summary(result).endsWith(
        QStringLiteral("；已停止，%1 个文件未处理").arg(result.filesLeft)));
}

// Files are read several at once, but reported and registered in their order.
TEST_F(InvoiceFileBatchTest, ManyFilesReadAtOnceAreReportedInTheirOrder)
{
    QStringList files;
    QStringList numbers;
    for (int i = 0; i < 12; ++i) {
        // A twelve-digit prefix and eight padded digits give 20-digit numbers,
        // 24112000000000000000 up to 24112000000000000011.
        const QString number = QStringLiteral("241120000000%1").arg(i, 8, 10, QLatin1Char('0'));
        numbers << number;
        // Slow and quick files mixed, so that answers come out of order.
        files << (i % 3 == 0 ? Write(QStringLiteral("%1.pdf").arg(i, 2, 10, QLatin1Char('0')), VectorPdf({QString(), DigitalPayload(number)}))
                             : Write(QStringLiteral("%1.xml").arg(i, 2, 10, QLatin1Char('0')),
                                     EInvoiceXml(number, QStringLiteral("2024-12-05"), QStringLiteral("1.00"), QStringLiteral("01"))));
    }
    InvoiceFileBatch batch(m_database.Connection());
    // Three readers at once; files 0, 3, 6 and 9 are two-page PDFs with a blank first page, the
    // rest XML, so answers can finish out of order.
    batch.SetReaderProcesses(3);
    const InvoiceFileBatch::Result result = batch.Run(files, QString(), nullptr, {});
    ASSERT_EQ(result.files.size(), files.size());
    // Results must follow the input order, each with its own number and registered.
    for (qsizetype i = 0; i < files.size(); ++i) {
        EXPECT_EQ(result.files[i].path, files[i]);
        EXPECT_EQ(InvoiceFileReport::Numbers(result.files[i]), numbers[i]);
        EXPECT_EQ(InvoiceFileReport::Status(result.files[i]), QStringLiteral("已登记"));
    }
    EXPECT_EQ(Rows().size(), files.size());
}

} // namespace
