#include "einvoice/InvoiceFileBatch.h"
#include "einvoice/InvoiceFileList.h"
#include "einvoice/InvoiceFileReport.h"
#include "tests/einvoice/InvoiceFixtures.h"
#include "tests/support/TempInvoiceDatabase.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using namespace InvoiceFixtures;

namespace {

// Hostile and odd files: each ends with its own line, and nothing is stored.
struct HostileCase {
    const char* name;
    const char* fileName;
    // Writes the file at the path given.
    std::function<bool(const QString& path)> make;
    // The file's line, or its start.
    QString status;
};

void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.name;
}

std::function<bool(const QString&)> Data(std::function<QByteArray()> make)
{
    return [make](const QString& path) { return WriteFile(path, make()); };
}

class HostileFileTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileFileTest, EndsWithItsLineAndStoresNothing)
{
    const HostileCase& c = GetParam();
    TempInvoiceDatabase database;
    ASSERT_TRUE(database.IsValid()) << database.Error().toStdString();
    const QString path = QDir(database.Directory()).filePath(QString::fromUtf8(c.fileName));
    ASSERT_TRUE(c.make(path));

    const InvoiceFileBatch::Result result = InvoiceFileBatch(database.Connection()).Run({path}, QString(), nullptr, {});
    ASSERT_EQ(result.files.size(), 1);
    const QString status = InvoiceFileReport::Status(result.files[0]);
    EXPECT_TRUE(status.startsWith(c.status)) << status.toStdString();
    EXPECT_TRUE(database.ReadRows(QStringLiteral("select * from INVOICE")).isEmpty());
}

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
                        return QByteArray("<?xml version=\"1.0\"?>\n"
                                          "<!DOCTYPE EInvoice [<!ENTITY number SYSTEM \"file:///etc/hostname\">]>\n"
                                          "<EInvoice><TaxSupervisionInfo><InvoiceNumber>&number;</InvoiceNumber>"
                                          "<IssueTime>2024-12-05</IssueTime></TaxSupervisionInfo></EInvoice>");
                    }),
                    QStringLiteral("无法读取文件：含有文档类型定义或实体引用，不予读取")},
        HostileCase{"XmlEntityExpansion", "laughs.xml",
                    Data([] {
                        return QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE EInvoice [<!ENTITY a \"aaaaaaaaaa\">"
                                          "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
                                          "<EInvoice>&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;</EInvoice>");
                    }),
                    QStringLiteral("无法读取文件：含有文档类型定义或实体引用，不予读取")},
        HostileCase{"HundredMegabytes", "big.pdf",
                    [](const QString& path) {
                        QFile file(path);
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
                                                         if (index == 2)
                                                             QFile::remove(path);
                                                     });
    ASSERT_EQ(result.files.size(), 2);
    EXPECT_EQ(InvoiceFileReport::Status(result.files[0]), QStringLiteral("已登记"));
    EXPECT_EQ(InvoiceFileReport::Status(result.files[1]), QStringLiteral("无法读取文件：文件不存在或已被移走"));
}

TEST(HostileBatchTest, FolderOfTenThousandFilesIsCutAtTheBatchLimit)
{
    TempInvoiceDatabase database;
    ASSERT_TRUE(database.IsValid());
    QDir folder(database.Directory());
    ASSERT_TRUE(folder.mkpath(QStringLiteral("mail/deep")));
    for (int i = 0; i < 10000; ++i) {
        const QString name = QStringLiteral("mail/%1/%2.xml").arg(i % 2 ? QStringLiteral("deep") : QString()).arg(i, 5, 10, QLatin1Char('0'));
        ASSERT_TRUE(WriteFile(folder.filePath(name), "<note>not an invoice</note>"));
    }
    const InvoiceFileBatch::Result result =
        InvoiceFileBatch(database.Connection()).Run({folder.filePath(QStringLiteral("mail"))}, QString(), nullptr, {});
    EXPECT_TRUE(result.truncated);
    EXPECT_EQ(result.files.size(), InvoiceFileList::kMaxFiles);
    for (const auto& file : result.files)
        EXPECT_EQ(InvoiceFileReport::Status(file), QStringLiteral("未找到发票二维码"));
    EXPECT_TRUE(InvoiceFileReport::Summary(result).endsWith(QStringLiteral("；文件过多，只处理了前 2000 个")));
    EXPECT_TRUE(database.ReadRows(QStringLiteral("select * from INVOICE")).isEmpty());
}

} // namespace
