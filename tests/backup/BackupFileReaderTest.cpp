/*
 * Tests BackupFileReader against files written byte for byte. A table of small files checks line
 * splitting, text encoding, Size and the character count. Separate tests cover long lines, many
 * lines, and files that cannot be opened or are held by someone else. Each test writes its bytes
 * into a QTemporaryDir with WriteBytes, opens a reader, then calls ReadLine until it returns
 * false. The expected counts take CharactersRead to count only the characters of returned lines,
 * without their line ends.
 */
#include "backup/BackupFileReader.h"
#include "backup/BackupFileWriter.h"
#include "tests/backup/BackupTestFiles.h"

#include <QStringList>
#include <QTemporaryDir>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Drains the reader until ReadLine returns false, so the list ends at end of file or at a failure,
// whichever comes first; callers check HasFailed separately.
QStringList ReadAllLines(BackupFileReader& reader)
{
    QStringList lines;
    QString line;
    while (reader.ReadLine(line))
        lines << line;
    return lines;
}

// One table row: name labels the test instance, bytes go into the file unchanged, and expected is
// the exact list of lines the reader must return.
struct ReadCase {
    const char* name;
    QByteArray bytes;
    QStringList expected;
};

// Lets gtest print a failing row by its name instead of dumping the raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class BackupFileReaderLines : public ::testing::TestWithParam<ReadCase> {};

TEST_P(BackupFileReaderLines, YieldsTheLinesOfTheFile)
{
    const ReadCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath("lines.dat");
    ASSERT_TRUE(WriteBytes(path, c.bytes));

    BackupFileReader reader;
    ASSERT_TRUE(reader.Open(path)) << reader.ErrorString().toStdString();
    // Size is the file's byte count, line ends and any leading mark included.
    EXPECT_EQ(reader.Size(), c.bytes.size());
    EXPECT_EQ(ReadAllLines(reader), c.expected);
    EXPECT_FALSE(reader.HasFailed());

    // Line ends are not counted: in the CrLf row, a,b and c,d give 6 characters from 10 bytes.
    qint64 characters = 0;
    for (const QString& line : c.expected)
        characters += line.size();
    EXPECT_EQ(reader.CharactersRead(), characters);
}

// Each row pins one rule. A CR is dropped only directly before an LF, and a last line without a
// line end is still returned. A line end at the very end adds no empty line, so an extra one adds
// only the blank line it closes. Bytes are read as Latin-1, one character each, NUL included,
// unless the file starts with the three-byte mark. In that case the file is read as UTF-8 and
// broken sequences become U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Table, BackupFileReaderLines,
    ::testing::Values(
        ReadCase{"CrLf", "a,b\r\nc,d\r\n", {"a,b", "c,d"}},
        ReadCase{"LfAlone", "a,b\nc,d\n", {"a,b", "c,d"}},
        ReadCase{"MixedLineEnds", "a\r\nb\nc\r\n", {"a", "b", "c"}},
        ReadCase{"LastLineWithoutLineEnd", "a\r\nb", {"a", "b"}},
        ReadCase{"BlankLineInside", "a\r\n\r\nb\r\n", {"a", "", "b"}},
        ReadCase{"ExtraLineEndAtEnd", "a\r\nb\r\n\r\n", {"a", "b", ""}},
        ReadCase{"OnlyALineEnd", "\r\n", {""}},
        ReadCase{"EmptyFile", "", {}},
        ReadCase{"CrNotBeforeLfStaysInTheLine", "a\rb\r\nc\r", {"a\rb", "c\r"}},
        ReadCase{"BlanksKeptForTheParser", "  a , b  \r\n", {"  a , b  "}},
        ReadCase{"ByteOrderMarkSkippedAndTheFileReadAsUtf8", "\xEF\xBB\xBF" "a\xC3\xA9\r\nb\xE4\xB8\xAD",
                 {QStringLiteral("aé"), QStringLiteral("b中")}},
        ReadCase{"OnlyAByteOrderMark", "\xEF\xBB\xBF", {}},
        ReadCase{"BrokenUtf8AfterAMarkIsReplaced", "\xEF\xBB\xBF" "a\xFF\n", {QStringLiteral("a\uFFFD")}},
        ReadCase{"AMarkAfterTheStartIsText", "a\n\xEF\xBB\xBF" "b\n", {"a", QString::fromLatin1("\xEF\xBB\xBF" "b")}},
        ReadCase{"HighBytesAreLatin1", "\x80\xA0\xE9\xFF\r\n", {QString::fromLatin1("\x80\xA0\xE9\xFF")}},
        ReadCase{"NulByteIsACharacter", QByteArray("a\0b\n", 4), {QString(QChar(u'a')) + QChar(0) + QChar(u'b')}}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// Lines longer than the read chunk, and a CR LF split across two chunks.
TEST(BackupFileReader, ReadsLinesAcrossChunkBoundaries)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("long.dat");
    // The first line is one byte short of 65536, so its CR sits at offset 65535 and its LF at
    // 65536, on either side of that boundary; the second line is several times longer.
    const QByteArray longLine(65535, 'x');
    const QByteArray hugeLine(300000, 'y');
    ASSERT_TRUE(WriteBytes(path, longLine + "\r\n" + hugeLine + "\r\nz"));

    BackupFileReader reader;
    ASSERT_TRUE(reader.Open(path));
    EXPECT_EQ(ReadAllLines(reader),
              (QStringList{QString::fromLatin1(longLine), QString::fromLatin1(hugeLine), "z"}));
    // 65535 + 300000 + 1 characters: the two CR LF pairs add nothing.
    EXPECT_EQ(reader.CharactersRead(), longLine.size() + hugeLine.size() + 1);
}

TEST(BackupFileReader, ReadsAHundredThousandLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("many.dat");
    QByteArray bytes;
    // The third field of each line carries its index i, so the loop below can confirm that lines
    // come back in file order.
    constexpr int kLines = 100000;
    for (int i = 0; i < kLines; ++i)
        bytes += "01,04," + QByteArray::number(i) + ",4200161350,165.00,2016-05-01,4811,1,,2024-01-02,1\r\n";
    ASSERT_TRUE(WriteBytes(path, bytes));

    BackupFileReader reader;
    ASSERT_TRUE(reader.Open(path));
    QString line;
    int count = 0;
    bool ordered = true;
    while (reader.ReadLine(line)) {
        // section(',', 2, 2) picks the third field, which must equal the running count if no line
        // was lost or reordered.
        ordered = ordered && line.section(',', 2, 2) == QString::number(count);
        ++count;
    }
    EXPECT_EQ(count, kLines);
    EXPECT_TRUE(ordered);
    // Each line loses its two-byte CR LF, so the count is the file size less 2 per line.
    EXPECT_EQ(reader.CharactersRead(), bytes.size() - 2 * kLines);
}

TEST(BackupFileReader, RefusesWhatCannotBeOpened)
{
    QTemporaryDir dir;
    BackupFileReader reader;
    // A missing file, a directory and an empty path all fail; the first two must also leave a
    // message in ErrorString.
    EXPECT_FALSE(reader.Open(dir.filePath("missing.dat")));
    EXPECT_FALSE(reader.ErrorString().isEmpty());
    EXPECT_FALSE(reader.Open(dir.path()));
    EXPECT_FALSE(reader.ErrorString().isEmpty());
    EXPECT_FALSE(reader.Open(QString()));
    QString line;
    // After nothing but failed opens, ReadLine still returns false.
    EXPECT_FALSE(reader.ReadLine(line));
}

// flock conflicts between separate open file descriptions, so a second
// descriptor in this process stands in for another program.
TEST(BackupFileReader, RefusesAFileAnotherProgramHoldsLocked)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("held.dat");
    ASSERT_TRUE(WriteBytes(path, "a\r\n"));
    // A second open() has its own open file description, so a shared non-blocking flock held on it
    // must make Open fail; once it is closed, the same reader opens the file.
    const int other = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_SH | LOCK_NB), 0);

    BackupFileReader reader;
    EXPECT_FALSE(reader.Open(path));
    EXPECT_FALSE(reader.ErrorString().isEmpty());

    ::close(other);
    EXPECT_TRUE(reader.Open(path)) << reader.ErrorString().toStdString();
}

TEST(BackupFileReader, RefusesAFileBeingWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("busy.dat");
    BackupFileWriter writer;
    // While the writer holds the file open the reader must refuse it, and only after Close
    // succeeds may it open.
    ASSERT_TRUE(writer.Open(path));

    BackupFileReader reader;
    EXPECT_FALSE(reader.Open(path));
    ASSERT_TRUE(writer.Close());
    EXPECT_TRUE(reader.Open(path));
}

} // namespace
