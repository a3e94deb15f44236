/*
 * Tests BackupFilePublisher, which has a backup written under a hidden temporary name in the
 * target folder and gives it its final name only on Publish. Each case works in a QTemporaryDir,
 * writing through a BackupFileWriter opened on TemporaryPath() between Begin and Publish. The
 * cases check that nothing named like a backup appears before publishing, that a taken name gets a
 * -2 or -3 suffix, that Discard or destruction removes the temporary file, that Begin clears stale
 * unheld temporaries, and that an unusable folder is reported.
 */
#include "backup/BackupFilePublisher.h"
#include "backup/BackupFileWriter.h"
#include "tests/backup/BackupTestFiles.h"

#include <QDateTime>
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
    // Stops at the first step that fails.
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
    // The pending file must not match Backup*.dat, so nothing looking for backups picks it up
    // early.
    EXPECT_TRUE(QDir(folder.path()).entryList({"Backup*.dat"}, QDir::Files).isEmpty()) << before.at(0).toStdString();
    EXPECT_TRUE(before.at(0).startsWith('.'));

    ASSERT_TRUE(publisher.Publish()) << publisher.ErrorString().toStdString();
    EXPECT_EQ(publisher.PublishedPath(), path);
    EXPECT_EQ(Entries(folder.path()), QStringList{"Backup20240305140709.dat"});
    // The writer ended the line with CRLF.
    EXPECT_EQ(ReadBytes(path), "a\r\n");
}

TEST(BackupFilePublisher, ATakenNameIsNeverWrittenIntoTheNextFileGetsANumber)
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("Backup20240305140709.dat");
    ASSERT_TRUE(WriteBytes(path, "first\r\n"));
    // The first round finds the plain name taken and gets -2; the second finds both taken and gets
    // -3.
    for (const QString& expected : {QStringLiteral("Backup20240305140709-2.dat"),
                                    QStringLiteral("Backup20240305140709-3.dat")}) {
        BackupFilePublisher publisher;
        ASSERT_TRUE(publisher.Begin(path));
        ASSERT_TRUE(WriteThrough(publisher, expected));
        ASSERT_TRUE(publisher.Publish());
        EXPECT_EQ(QFileInfo(publisher.PublishedPath()).fileName(), expected);
        EXPECT_EQ(ReadBytes(publisher.PublishedPath()), expected.toLatin1() + "\r\n");
    }
    // The file that was there first keeps its content, and three files exist in all.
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
    // Once discarded, there is nothing left to publish.
    EXPECT_FALSE(publisher.Publish());
}

// What a killed export left is cleared by a later one, but never a file
// another export is still writing, nor one of a moment ago.
TEST(BackupFilePublisher, TemporaryFilesAbandonedForAnHourAreRemovedByTheNextExport)
{
    QTemporaryDir folder;
    // Creates an empty file and sets its modification time that many seconds back.
    const auto age = [&](const QString& name, int seconds) {
        QFile file(QDir(folder.path()).filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.setFileTime(QDateTime::currentDateTime().addSecs(-seconds), QFileDevice::FileModificationTime);
    };
    // Two hours old and unheld: the only one expected to be removed.
    age(".Backup20240305140709-0000abcd.part", 7200);
    // A minute old, so kept.
    age(".Backup20240305140710-0000abce.part", 60);
    // Not a temporary file, so kept despite its age.
    age("Backup20240305140711.dat", 7200);
    age(".Backup20240305140712-0000abcf.part", 7200);
    BackupFileWriter busy;
    // Two hours old but still open in a writer, so kept.
    ASSERT_TRUE(busy.Open(QDir(folder.path()).filePath(".Backup20240305140712-0000abcf.part")));

    BackupFilePublisher publisher;
    // Begin does the clearing; Discard then removes this publisher's own temporary file, leaving
    // only what was there before.
    ASSERT_TRUE(publisher.Begin(QDir(folder.path()).filePath("Backup20240305150000.dat")));
    publisher.Discard();
    EXPECT_EQ(Entries(folder.path()), (QStringList{".Backup20240305140710-0000abce.part",
                                                   ".Backup20240305140712-0000abcf.part", "Backup20240305140711.dat"}));
}

TEST(BackupFilePublisher, AFolderThatCannotTakeAFileIsReported)
{
    BackupFilePublisher publisher;
    // The folder does not exist, so Begin fails and sets a message.
    EXPECT_FALSE(publisher.Begin("/nonexistent-folder/Backup20240305140709.dat"));
    EXPECT_FALSE(publisher.ErrorString().isEmpty());
}

} // namespace
