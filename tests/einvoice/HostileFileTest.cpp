/*
 * Feeds the invoice file batch files built to be hostile or odd, one per parameterized case, and
 * checks that each ends with its expected status while the INVOICE table stays empty. Each case
 * writes its file into the temporary database's folder through its make function. The test then
 * runs the batch on that one path and matches the start of the status InvoiceFileReport gives it.
 * The other tests drive whole runs: a file removed from the progress callback, a folder over the
 * file limit, a pipe link among invoices, and per-file time, stop and memory limits, where reader
 * processes and limits are set on the batch before Run.
 */
#include "einvoice/InvoiceFileBatch.h"
#include "einvoice/InvoiceFileList.h"
#include "einvoice/InvoiceFileReport.h"
#include "tests/einvoice/InvoiceFixtures.h"
#include "tests/support/TempInvoiceDatabase.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include <sys/stat.h>

using namespace InvoiceFixtures;

namespace {

// Hostile and odd files: each ends with its own line, and nothing is stored.
struct HostileCase {
    // Also the generated test's name, through the last argument of INSTANTIATE_TEST_SUITE_P, so it
    // may hold only letters, digits and underscores.
    const char* name;
    // Only a file name; the test joins it to the temporary database folder.
    const char* fileName;
    // Writes the file at the path given.
    std::function<bool(const QString& path)> make;
    // The file's line, or its start.
    QString status;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes; gtest finds it by
// argument-dependent lookup in this namespace.
void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.name;
}

// Wraps a byte maker as a path writer, so the bytes are built only when the case runs, not when
// the suite is instantiated.
std::function<bool(const QString&)> Data(std::function<QByteArray()> make)
{
    return [make](const QString& path) { return WriteFile(path, make()); };
}

// Encodes the image as PNG into a byte array through a QBuffer opened for writing.
QByteArray Png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A picture tiled edge to edge with QR codes that are no invoice's: every
// finder pattern ZXing meets could belong to any of the others.
QByteArray PngTiledWithQrCodes()
{
    // The tile is repeated 24 by 24 times below, which gives 576 codes in one picture.
    const QImage tile = QrImage(QStringLiteral("https://example.com/not-an-invoice"), 3);
    QImage image(tile.width() * 24, tile.height() * 24, QImage::Format_RGB32);
    QPainter painter(&image);
    // Steps by the tile's own size, so the tiles meet edge to edge and cover the whole image.
    for (int y = 0; y < image.height(); y += tile.height()) {
        for (int x = 0; x < image.width(); x += tile.width())
            painter.drawImage(x, y, tile);
    }
    // Releases the image from the painter before it is encoded.
    painter.end();
    return Png(image);
}

// An OFD of many blank 4000 x 4000 pictures, a few kilobytes each packed.
QByteArray OfdOfBlankHugePictures(int count)
{
    // One 4000 x 4000 picture is 16 megapixels, so two already pass the 32-megapixel total the
    // expected status names, and 40 give 640. A one-bit image filled with one value packs very
    // small.
    QImage blank(4000, 4000, QImage::Format_Mono);
    blank.fill(1);
    // Encoded once and stored under each of count names, so each picture adds only a few kilobytes
    // to the archive.
    const QByteArray png = Png(blank);
    // An OFD.xml with no data, so the pictures are all there is to read.
    QList<ZipEntry> entries{{QStringLiteral("OFD.xml"), OfdXml({})}};
    for (int i = 0; i < count; ++i)
        entries.append({QStringLiteral("Doc_0/Res/blank%1.png").arg(i), png});
    return Zip(entries);
}

QByteArray XmlWithAttributes(int count)
{
    // One empty EInvoice element carrying attributes a0, a1 and so on; the 100000 used below are
    // far over the 256 the expected status names.
    QByteArray xml("<?xml version=\"1.0\"?>\n<EInvoice");
    for (int i = 0; i < count; ++i)
        xml += " a" + QByteArray::number(i) + "=\"1\"";
    return xml + "/>";
}

bool MakeFifo(const QString& path)
{
    // Creates a named pipe that only the owner may read and write; true only when mkfifo returns
    // 0.
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

class HostileFileTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileFileTest, EndsWithItsLineAndStoresNothing)
{
    const HostileCase& c = GetParam();
    TempInvoiceDatabase database;
    ASSERT_TRUE(database.IsValid()) << database.Error().toStdString();
    const QString path = QDir(database.Directory()).filePath(QString::fromUtf8(c.fileName));
    // Stops the case if its file could not be made, before the batch runs on nothing.
    ASSERT_TRUE(c.make(path));

    // Empty remark, no stop flag and no progress callback: one path goes in, and exactly one file
    // result must come out.
    const InvoiceFileBatch::Result result = InvoiceFileBatch(database.Connection()).Run({path}, QString(), nullptr, {});
    ASSERT_EQ(result.files.size(), 1);
    const QString status = InvoiceFileReport::Status(result.files[0]);
    // Only the start is matched, because some cases give just the prefix and the rest of the
    // status comes from the reader's message.
    EXPECT_TRUE(status.startsWith(c.status)) << status.toStdString();
    // Whatever the status, a hostile file must store no invoice.
    EXPECT_TRUE(database.ReadRows(QStringLiteral("select * from INVOICE")).isEmpty());
}

// Each case pairs a file maker with the text InvoiceFileReport::Status must begin with.
INSTANTIATE_TEST_SUITE_P(
    Files, HostileFileTest,
    ::testing::Values(
        HostileCase{"EncryptedPdf", "locked.pdf", Data(EncryptedPdf),
                    QStringLiteral("无法读取文件：PDF 文件已加密，需要密码才能打开")},
        HostileCase{"TruncatedPdf", "cut.pdf", Data([] { return VectorPdf({DigitalPayload()}).left(400); }),
                    QStringLiteral("无法读取文件：")},
        HostileCase{"TwoThousandPages", "long.pdf", Data([] { return BlankPdf(2000, 210, 297); }),
                    QStringLiteral("无法读取文件：PDF 页数过多（2000 页，最多 200 页）")},
        HostileCase{"FiveMetrePage", "huge.pdf", Data([] { return BlankPdf(1, 5000, 5000); }),
                    QStringLiteral("无法读取文件：第 1 页过大")},
        // 40 MB of blanks in OFD.xml pack into some 40 KB.
        HostileCase{"OfdZipBomb", "bomb.ofd",
                    Data([] { return Zip({{QStringLiteral("OFD.xml"), QByteArray(40 * 1024 * 1024, ' ')}}); }),
                    QStringLiteral("无法读取文件：OFD 文件解压后过大")},
        HostileCase{"OfdWithoutQrOrData", "nothing.ofd", Data([] { return Zip({{QStringLiteral("OFD.xml"), OfdXml({})}}); }),
                    QStringLiteral("未找到发票二维码")},
        HostileCase{"XmlWithExternalEntity", "xxe.xml",
                    Data([] {
                        // Declares an external entity that would pull a local file into the
                        // invoice number; the expected status refuses the DTD instead of resolving
                        // it.
                        return QByteArray("<?xml version=\"1.0\"?>\n"
                                          "<!DOCTYPE EInvoice [<!ENTITY number SYSTEM \"file:///etc/hostname\">]>\n"
                                          "<EInvoice><TaxSupervisionInfo><InvoiceNumber>&number;</InvoiceNumber>"
                                          "<IssueTime>2024-12-05</IssueTime></TaxSupervisionInfo></EInvoice>");
                    }),
                    QStringLiteral("无法读取文件：含有文档类型定义或实体引用，不予读取")},
        HostileCase{"XmlEntityExpansion", "laughs.xml",
                    Data([] {
                        // Three levels of entities, each ten times the last: a is 10 characters, b
                        // 100, c 1000, and the ten c in the body 10000. The expected status
                        // refuses the DTD itself, whatever it would expand to.
                        return QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE EInvoice [<!ENTITY a \"aaaaaaaaaa\">"
                                          "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
                                          "<EInvoice>&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;</EInvoice>");
                    }),
                    QStringLiteral("无法读取文件：含有文档类型定义或实体引用，不予读取")},
        // Opened, a named pipe waits for a writer for ever.
        HostileCase{"NamedPipe", "hang.pdf", MakeFifo,
                    QStringLiteral("无法读取文件：不是普通文件（管道、设备等不予读取）")},
        HostileCase{"LinkToNamedPipe", "link.pdf",
                    [](const QString& path) {
                        // Makes the pipe under a .fifo name and a symbolic link at the case's
                        // path, so the reader must judge the link's target, not the link.
                        return MakeFifo(path + QStringLiteral(".fifo")) && QFile::link(path + QStringLiteral(".fifo"), path);
                    },
                    QStringLiteral("无法读取文件：不是普通文件（管道、设备等不予读取）")},
        HostileCase{"Device", "zero.png", [](const QString& path) { return QFile::link(QStringLiteral("/dev/zero"), path); },
                    QStringLiteral("无法读取文件：不是普通文件（管道、设备等不予读取）")},
        HostileCase{"HundredThousandAttributes", "attributes.xml", Data([] { return XmlWithAttributes(100000); }),
                    QStringLiteral("无法读取文件：XML 元素的属性过多（超过 256 个）")},
        HostileCase{"PngTiledWithQrCodes", "tiled.png", Data(PngTiledWithQrCodes), QStringLiteral("未找到发票二维码")},
        HostileCase{"OfdOfBlankHugePictures", "blank.ofd", Data([] { return OfdOfBlankHugePictures(40); }),
                    QStringLiteral("无法读取文件：OFD 文件中的图片过多或过大（合计超过 32 百万像素）")},
        HostileCase{"HundredMegabytes", "big.pdf",
                    [](const QString& path) {
                        QFile file(path);
                        // Writes a PDF header, then resizes the file to 100 MiB; only its size,
                        // 100 MB against the 32 MB named in the status, sets it apart.
                        return file.open(QIODevice::WriteOnly) && file.write("%PDF-1.7\n") > 0
                               && file.resize(100LL * 1024 * 1024);
                    },
                    QStringLiteral("无法读取文件：文件过大（100 MB，最大 32 MB）")}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

TEST(HostileBatchTest, FileThatVanishesWhileTheBatchRunsGetsItsLine)
{
    TempInvoiceDatabase database;
    ASSERT_TRUE(database.IsValid());
    const QString first = QDir(database.Directory()).filePath(QStringLiteral("1.pdf"));
    const QString second = QDir(database.Directory()).filePath(QStringLiteral("2.pdf"));
    ASSERT_TRUE(WriteFile(first, VectorPdf({DigitalPayload()})));
    ASSERT_TRUE(WriteFile(second, VectorPdf({CodedPayload()})));

    // The second file is taken away after it was listed, just before it is read.
    const InvoiceFileBatch::Result result = InvoiceFileBatch(database.Connection())
                                                .Run({database.Directory()}, QString(), nullptr,
                                                     [&](qsizetype index, qsizetype, const QString& path) {
                                                         // Progress indices start at 1, so index 2 is 2.pdf;
                                                         // removing it here leaves a path that listing found
                                                         // but reading cannot open.
                                                         if (index == 2)
                                                             QFile::remove(path);
                                                     });
    ASSERT_EQ(result.files.size(), 2);
    EXPECT_EQ(InvoiceFileReport::Status(result.files[0]), QStringLiteral("已登记"));
    // The removed file stays in the result with its own status instead of dropping out.
    EXPECT_EQ(InvoiceFileReport::Status(result.files[1]), QStringLiteral("无法读取文件：文件不存在或已被移走"));
}

TEST(HostileBatchTest, FolderOfTenThousandFilesIsCutAtTheBatchLimit)
{
    TempInvoiceDatabase database;
    ASSERT_TRUE(database.IsValid());
    QDir folder(database.Directory());
    ASSERT_TRUE(folder.mkpath(QStringLiteral("mail/deep")));
    for (int i = 0; i < 10000; ++i) {
        // Even i go into mail and odd i into mail/deep, 5000 files each, so listing must walk into
        // the subfolder; names are padded to five digits so name order is number order.
        const QString name = QStringLiteral("mail/%1/%2.xml").arg(i % 2 ? QStringLiteral("deep") : QString()).arg(i, 5, 10, QLatin1Char('0'));
        ASSERT_TRUE(WriteFile(folder.filePath(name), "<note>not an invoice</note>"));
    }
    const InvoiceFileBatch::Result result =
        InvoiceFileBatch(database.Connection()).Run({folder.filePath(QStringLiteral("mail"))}, QString(), nullptr, {});
    EXPECT_TRUE(result.truncated);
    // All 10000 files are notes, so only the cut shows: kMaxFiles results, the truncated flag, and
    // the summary naming 2000 as the limit.
    EXPECT_EQ(result.files.size(), InvoiceFileList::kMaxFiles);
    for (const auto& file : result.files)
        EXPECT_EQ(InvoiceFileReport::Status(file), QStringLiteral("未找到发票二维码"));
    EXPECT_TRUE(InvoiceFileReport::Summary(result).endsWith(QStringLiteral("；文件过多，只处理了前 2000 个")));
    EXPECT_TRUE(database.ReadRows(QStringLiteral("select * from INVOICE")).isEmpty());
}

// A link to a named pipe among the invoices of a dropped folder.
TEST(HostileBatchTest, LinkToNamedPipeInAFolderGetsItsLineAndTheRestIsRead)
{
    TempInvoiceDatabase database;
    ASSERT_TRUE(database.IsValid());
    QDir folder(database.Directory());
    ASSERT_TRUE(folder.mkpath(QStringLiteral("drop")));
    ASSERT_TRUE(MakeFifo(folder.filePath(QStringLiteral("pipe"))));
    // The link inside drop is named like a PDF but points at a pipe outside it.
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("pipe")), folder.filePath(QStringLiteral("drop/a.pdf"))));
    ASSERT_TRUE(WriteFile(folder.filePath(QStringLiteral("drop/b.pdf")), VectorPdf({DigitalPayload()})));

    const InvoiceFileBatch::Result result =
        InvoiceFileBatch(database.Connection()).Run({folder.filePath(QStringLiteral("drop"))}, QString(), nullptr, {});
    ASSERT_EQ(result.files.size(), 2);
    // a.pdf sorts first and gets its status without blocking the batch; b.pdf after it is still
    // registered.
    EXPECT_EQ(InvoiceFileReport::Status(result.files[0]), QStringLiteral("无法读取文件：不是普通文件（管道、设备等不予读取）"));
    EXPECT_EQ(InvoiceFileReport::Status(result.files[1]), QStringLiteral("已登记"));
}

// Many empty pages: each is rendered and searched three times, seconds in all.
QByteArray SlowPdf()
{
    // 200 A4 pages, the page maximum named by the two-thousand-page case, so the file is read,
    // slowly, instead of being refused for its page count.
    return BlankPdf(200, 210, 297);
}

// A file that takes longer than its budget is abandoned with its line; the
// next file gets a fresh reader.
TEST(HostileBatchTest, FileOverItsTimeBudgetIsAbandonedAndTheNextIsRead)
{
    TempInvoiceDatabase database;
    ASSERT_TRUE(database.IsValid());
    const QString slow = QDir(database.Directory()).filePath(QStringLiteral("1-slow.pdf"));
    const QString invoice = QDir(database.Directory()).filePath(QStringLiteral("2-invoice.pdf"));
    ASSERT_TRUE(WriteFile(slow, SlowPdf()));
    ASSERT_TRUE(WriteFile(invoice, VectorPdf({DigitalPayload()})));

    InvoiceFileBatch batch(database.Connection());
    InvoiceReaderLimits limits;
    // 300 ms is far below the seconds SlowPdf takes, so the first file runs out of time; its
    // status shows the budget as 0.3 seconds.
    limits.perFile = std::chrono::milliseconds(300);
    batch.SetReaderLimits(limits);
    // With one reader process, the invoice after the slow file can be read only once that reader
    // is given up and replaced.
    batch.SetReaderProcesses(1);
    const InvoiceFileBatch::Result result = batch.Run({slow, invoice}, QString(), nullptr, {});
    ASSERT_EQ(result.files.size(), 2);
    EXPECT_EQ(InvoiceFileReport::Status(result.files[0]), QStringLiteral("无法读取文件：读取超过 0.3 秒，已放弃此文件"));
    EXPECT_EQ(InvoiceFileReport::Status(result.files[1]), QStringLiteral("已登记"));
}

// 停止 while a slow file is being read ends the batch there, not after the file.
TEST(HostileBatchTest, StopAbandonsTheFileBeingRead)
{
    TempInvoiceDatabase database;
    ASSERT_TRUE(database.IsValid());
    const QString slow = QDir(database.Directory()).filePath(QStringLiteral("1-slow.pdf"));
    const QString invoice = QDir(database.Directory()).filePath(QStringLiteral("2-invoice.pdf"));
    ASSERT_TRUE(WriteFile(slow, SlowPdf()));
    ASSERT_TRUE(WriteFile(invoice, VectorPdf({DigitalPayload()})));

    std::atomic<bool> stop = false;
    // Sets the flag 300 ms in, while the single reader is still on the slow file.
    std::thread clerk([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop = true;
    });
    InvoiceFileBatch batch(database.Connection());
    batch.SetReaderProcesses(1);
    const InvoiceFileBatch::Result result = batch.Run({slow, invoice}, QString(), &stop, {});
    clerk.join();
    EXPECT_TRUE(result.stopped);
    EXPECT_TRUE(result.files.isEmpty());
    // Neither file is reported: the slow one is abandoned unfinished, and both count as left.
    EXPECT_EQ(result.filesLeft, 2);
    EXPECT_TRUE(database.ReadRows(QStringLiteral("select * from INVOICE")).isEmpty());
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// A picture whose decoding needs more than the reader's memory budget ends
// with its line; the batch goes on. Within the usual budget it is read.
TEST(HostileBatchTest, FileOverItsMemoryBudgetGetsItsLine)
{
    TempInvoiceDatabase database;
    ASSERT_TRUE(database.IsValid());
    // 30 megapixels of four bytes: some 120 MB decoded, more than the
    // budget below leaves beside the reader's own 80 MB.
    QImage huge(5500, 5500, QImage::Format_ARGB32);
    huge.fill(Qt::white);
    const QString picture = QDir(database.Directory()).filePath(QStringLiteral("1-huge.png"));
    const QString invoice = QDir(database.Directory()).filePath(QStringLiteral("2-invoice.pdf"));
    ASSERT_TRUE(WriteFile(picture, Png(huge)));
    ASSERT_TRUE(WriteFile(invoice, VectorPdf({DigitalPayload()})));

    InvoiceFileBatch batch(database.Connection());
    batch.SetReaderProcesses(1);
    // With the default limits the picture decodes and is searched; it simply holds no QR code.
    const InvoiceFileBatch::Result usual = batch.Run({picture}, QString(), nullptr, {});
    ASSERT_EQ(usual.files.size(), 1);
    EXPECT_EQ(InvoiceFileReport::Status(usual.files[0]), QStringLiteral("未找到发票二维码"));

    InvoiceReaderLimits limits;
    // 160 MiB is about 168 MB; less the reader's own 80 MB that leaves some 88 MB, below the 121
    // MB that 5500 x 5500 pixels of 4 bytes decode to.
    limits.memoryBytes = 160LL * 1024 * 1024;
    batch.SetReaderLimits(limits);
    // The same batch runs again under the new limits: the picture now fails, and the invoice after
    // it is still registered.
    const InvoiceFileBatch::Result result = batch.Run({picture, invoice}, QString(), nullptr, {});
    ASSERT_EQ(result.files.size(), 2);
    // Only the kind is checked; the test does not pin the wording of a memory failure.
    EXPECT_EQ(result.files[0].kind, InvoiceFileBatch::FileResult::Kind::Unreadable)
        << InvoiceFileReport::Status(result.files[0]).toStdString();
    EXPECT_EQ(InvoiceFileReport::Status(result.files[1]), QStringLiteral("已登记"));
}
#endif

} // namespace
