/*
 * Runs InvoiceFileReader::Read over one generated file per case and checks the outcome and the
 * invoice numbers found, in order. Where a case gives an amount, it also checks the first
 * invoice's type, amount and date. Each case's bytes come from a generator in InvoiceFixtures and
 * are written under a temporary folder with the case's file name, so the reader sees the extension
 * as well as the content. An Unreadable outcome must also carry a reason.
 */
#include "einvoice/InvoiceFileReader.h"
#include "tests/einvoice/InvoiceFixtures.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace InvoiceFixtures;
using Outcome = EInvoiceReadResult::Outcome;

namespace {

// One parameter: the name gtest shows, the file name whose extension the reader sees, a generator
// for the file's bytes, and the expectations. numbers lists each distinct invoice expected, so a
// QR repeated on two pages counts once.
struct ReaderCase {
    const char* name;
    const char* fileName;
    std::function<QByteArray()> make;
    Outcome outcome;
    QStringList numbers;
    // Of the first invoice: type, amount and date as the stored row has them.
    QString type = QString();
    // An empty value skips the first-invoice checks, for cases that only compare numbers.
    QString value = QString();
    QString date = QString();
};

// Makes gtest print the case's name in failure messages instead of dumping the struct's bytes.
void PrintTo(const ReaderCase& c, std::ostream* os)
{
    *os << c.name;
}

// Encodes the image as PNG in memory; the case's file name supplies the .png extension the reader
// sees.
QByteArray PngOf(const QImage& image)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

const QString kOtherNumber = QStringLiteral("24112000000087654321");

class EInvoiceReaderTest : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(EInvoiceReaderTest, ReadsWhatTheFileHolds)
{
    const ReaderCase& c = GetParam();
    // The folder and the written file are removed when the folder leaves scope at the end of each
    // case.
    QTemporaryDir folder;
    const QString path = folder.filePath(QString::fromUtf8(c.fileName));
    ASSERT_TRUE(WriteFile(path, c.make()));

    const EInvoiceReadResult result = InvoiceFileReader::Read(path);
    EXPECT_EQ(result.GetOutcome(), c.outcome) << result.Reason().toStdString();
    QStringList numbers;
    for (const InvoiceRecord& invoice : result.Invoices())
        numbers << invoice.Number;
    EXPECT_EQ(numbers, c.numbers);
    // Found and NoInvoice may leave Reason empty; only Unreadable is required to explain itself.
    if (c.outcome == Outcome::Unreadable) {
        EXPECT_FALSE(result.Reason().isEmpty());
    }
    if (!result.Invoices().isEmpty() && !c.value.isEmpty()) {
        const InvoiceRecord& first = result.Invoices().first();
        // Every case that checks a value expects top type 01; the subtype, 31, 32 or 10, is what
        // tells the kinds apart.
        EXPECT_EQ(first.TopType, QStringLiteral("01"));
        EXPECT_EQ(first.SubType, c.type);
        EXPECT_EQ(first.Value, c.value);
        EXPECT_EQ(first.Date, c.date);
    }
}

const QString kDay = QStringLiteral("2024-12-05");

// The last argument names each instance after ReaderCase::name, so a test reads as
// Files/EInvoiceReaderTest.VectorQrPdf.
INSTANTIATE_TEST_SUITE_P(
    Files, EInvoiceReaderTest,
    ::testing::Values(
        ReaderCase{"VectorQrPdf", "invoice.pdf", [] { return VectorPdf({DigitalPayload()}); }, Outcome::Found,
                   {kDigitalNumber}, "31", "1130.00", kDay},
        ReaderCase{"ScanTurnedWithNoise", "scan.pdf", [] { return ScannedPdf(DigitalPayload()); }, Outcome::Found,
                   {kDigitalNumber}, "31", "1130.00", kDay},
        ReaderCase{"PhotoAtAnAngle", "photo.JPG", [] { return PhotoJpeg(DigitalPayload()); }, Outcome::Found,
                   {kDigitalNumber}, "31", "1130.00", kDay},
        ReaderCase{"SameQrOnTwoPages", "twice.pdf", [] { return VectorPdf({DigitalPayload(), DigitalPayload()}); },
                   Outcome::Found, {kDigitalNumber}},
        ReaderCase{"TwoInvoicesInOnePdf", "two.pdf",
                   [] { return VectorPdf({DigitalPayload(), QString(), DigitalPayload(kOtherNumber)}); },
                   Outcome::Found, {kDigitalNumber, kOtherNumber}},
        ReaderCase{"PdfWithoutQr", "letter.pdf", [] { return VectorPdf({QString()}); }, Outcome::NoInvoice, {}},
        ReaderCase{"QrThatIsNoInvoice", "shop.png", [] { return PngOf(QrImage(QStringLiteral("https://127.0.0.1/"), 4)); },
                   Outcome::NoInvoice, {}},
        ReaderCase{"BrokenPdf", "broken.pdf", [] { return QByteArray("%PDF-1.7\n1 0 obj\n<< /Type /Cat"); },
                   Outcome::Unreadable, {}},
        ReaderCase{"CodedInvoicePicture", "old.png", [] { return PngOf(QrImage(CodedPayload(), 3)); }, Outcome::Found,
                   {QStringLiteral("12345678")}, "10", "100.00", QStringLiteral("2023-10-10")},
        ReaderCase{"OfdWithQrPicture", "invoice.ofd", [] { return OfdWithQr(DigitalPayload()); }, Outcome::Found,
                   {kDigitalNumber}, "31", "1130.00", kDay},
        // The data give the same amount as the QR: the total with tax.
        ReaderCase{"OfdWithCustomDataOnly", "data.ofd",
                   [] { return OfdWithData(kDigitalNumber, QStringLiteral("2024年12月05日"), QStringLiteral("1000.00"),
                                           QStringLiteral("130.00")); },
                   Outcome::Found, {kDigitalNumber}, "31", "1130.00", kDay},
        ReaderCase{"OfdWithoutQrOrData", "empty.ofd", [] { return Zip({{QStringLiteral("OFD.xml"), OfdXml({})}}); },
                   Outcome::NoInvoice, {}},
        ReaderCase{"OfdThatIsNoZip", "fake.ofd", [] { return QByteArray("PK\x03\x04 not really a zip"); },
                   Outcome::Unreadable, {}},
        ReaderCase{"XmlGeneral", "invoice.xml",
                   [] { return EInvoiceXml(kDigitalNumber, QStringLiteral("2024-12-05 10:21:33"),
                                           QStringLiteral("1130.00"), QStringLiteral("01")); },
                   Outcome::Found, {kDigitalNumber}, "31", "1130.00", kDay},
        ReaderCase{"XmlSpecial", "special.xml",
                   [] { return EInvoiceXml(kDigitalNumber, QStringLiteral("2024-12-05"), QStringLiteral("1130"),
                                           QStringLiteral("02")); },
                   Outcome::Found, {kDigitalNumber}, "32", "1130.00", kDay},
        ReaderCase{"XmlWithBadNumber", "bad.xml",
                   [] { return EInvoiceXml(QStringLiteral("2411"), QStringLiteral("2024-12-05"), QStringLiteral("1130"),
                                           QStringLiteral("01")); },
                   Outcome::NoInvoice, {}},
        // Two halves of a number in two elements are no 20-digit number.
        ReaderCase{"XmlWithARepeatedNumber", "twice.xml",
                   [] {
                       // Ten digits in one InvoiceNumber element and ten in a second must come out
                       // Unreadable, not be joined into one 20-digit number.
                       return EInvoiceXml(QStringLiteral("2411200000"), kDay, QStringLiteral("1130"), QStringLiteral("01"))
                           .replace("</InvoiceNumber>", "</InvoiceNumber><InvoiceNumber>0012345678</InvoiceNumber>");
                   },
                   Outcome::Unreadable, {}},
        ReaderCase{"OtherXml", "pom.xml", [] { return QByteArray("<project><name>x</name></project>"); },
                   Outcome::NoInvoice, {}},
        ReaderCase{"UnknownKind", "notes.txt", [] { return QByteArray("hello"); }, Outcome::Unreadable, {}},
        ReaderCase{"EmptyFile", "empty.pdf", [] { return QByteArray(); }, Outcome::Unreadable, {}}),
    [](const ::testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

} // namespace
