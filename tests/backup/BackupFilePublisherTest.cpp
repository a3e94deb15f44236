#include "backup/BackupFilePublisher.h"
#include "backup/BackupFileWriter.h"
#include "tests/backup/BackupTestFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

bool WriteThrough(BackupFilePublisher& publisher, const QString& line)
{
    BackupFileWriter writer;
    return writer.Open(publisher.TemporaryPath()) && writer.WriteLine(line) && writer.Close();
}

TEST(BackupFilePublisher, TheFileAppearsUnderItsNameOnlyWhenPublished)
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("Backup20240305140709.dat");
    BackupFilePublisher publisher;
    ASSERT_TRUE(publisher.Begin(path)) << publisher.ErrorString().toStdString();
    ASSERT_TRUE(WriteThrough(publisher, "a"));
    // Before publishing only the hidden temporary file is there, and it is
    // not named like a backup.
    const QStringList before = Entries(folder.path());
    ASSERT_EQ(before.size(), 1);
    EXPECT_TRUE(QDir(folder.path()).entryList({"Backup*.dat"}, QDir::Files).isEmpty()) << before.at(0).toStdString();
    EXPECT_TRUE(before.at(0).startsWith('.'));

    ASSERT_TRUE(publisher.Publish()) << publisher.ErrorString().toStdString();
    EXPECT_EQ(publisher.PublishedPath(), path);
    EXPECT_EQ(Entries(folder.path()), QStringList{"Backup20240305140709.dat"});
    EXPECT_EQ(ReadBytes(path), "a\r\n");
}

TEST(BackupFilePublisher, ATakenNameIsNeverWrittenIntoTheNextFileGetsANumber)
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("Backup20240305140709.dat");
    ASSERT_TRUE(WriteBytes(path, "first\r\n"));
    for (const QString& expected : {QStringLiteral("Backup20240305140709-2.dat"),
                                    QStringLiteral("Backup20240305140709-3.dat")}) {
        BackupFilePublisher publisher;
        ASSERT_TRUE(publisher.Begin(path));
        ASSERT_TRUE(WriteThrough(publisher, expected));
        ASSERT_TRUE(publisher.Publish());
        EXPECT_EQ(QFileInfo(publisher.PublishedPath()).fileName(), expected);
        EXPECT_EQ(ReadBytes(publisher.PublishedPath()), expected.toLatin1() + "\r\n");
    }
    EXPECT_EQ(ReadBytes(path), "first\r\n");
    EXPECT_EQ(Entries(folder.path()).size(), 3);
}

TEST(BackupFilePublisher, DiscardingOrGoingOutOfScopeLeavesNothing)
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("Backup20240305140709.dat");
    {
        BackupFilePublisher publisher;
        ASSERT_TRUE(publisher.Begin(path));
        ASSERT_TRUE(WriteThrough(publisher, "a"));
    }
    EXPECT_TRUE(Entries(folder.path()).isEmpty());
    BackupFilePublisher publisher;
    ASSERT_TRUE(publisher.Begin(path));
    publisher.Discard();
    EXPECT_TRUE(Entries(folder.path()).isEmpty());
    EXPECT_FALSE(publisher.Publish());
}

TEST(BackupFilePublisher, AFolderThatCannotTakeAFileIsReported)
{
    BackupFilePublisher publisher;
    EXPECT_FALSE(publisher.Begin("/nonexistent-folder/Backup20240305140709.dat"));
    EXPECT_FALSE(publisher.ErrorString().isEmpty());
}

} // namespace
