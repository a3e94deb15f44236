#include "desk/BackupDesk.h"
#include "desk/DeskWorker.h"
#include "desk/FileDesk.h"
#include "desk/ScanDesk.h"
#include "tests/desk/ScriptedScreen.h"
#include "tests/einvoice/InvoiceFixtures.h"
#include "tests/support/ScannedInvoice.h"
#include "tests/support/TempInvoiceDatabase.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>

namespace {

using namespace InvoiceFixtures;

// One desk's register with its worker and a scripted screen.
struct Desk {
    TempInvoiceDatabase database;
    ScriptedScreen screen;
    DeskWorker worker;
    ScanDesk scan{database.Connection(), worker, screen};
    BackupDesk backup{database.Connection(), worker, screen};
    FileDesk files{database.Connection(), worker, screen};

    int Stored() const { return database.ReadRows(QStringLiteral("Select INV_NUMBER from INVOICE")).size(); }
};

ScannedInvoice Numbered(int n)
{
    return {QStringLiteral("044001900111"), QStringLiteral("1234567%1").arg(n)};
}

// A backup written by one desk is read by another: the bar reaches 100,
// the clerk is told where the file went and how many invoices came in.
TEST(BackupDeskTest, ABackupExportedAtOneDeskIsImportedAtAnother)
{
    Desk from;
    for (int n = 1; n <= 3; ++n)
        ASSERT_TRUE(from.scan.Scan(Numbered(n).Payload(), QString()).stored);
    QTemporaryDir folder;
    from.screen.folder = folder.path();
    EXPECT_EQ(from.backup.Export(), 3);
    ASSERT_EQ(from.screen.prompts.size(), 1);
    EXPECT_TRUE(from.screen.prompts.first().contains(QStringLiteral("备份文件："))) << from.screen.prompts.first().toStdString();
    EXPECT_EQ(from.screen.bar.back(), 100);
    // The backup, and the journal's head beside it.
    const QStringList written = QDir(folder.path()).entryList({QStringLiteral("*.dat")}, QDir::Files);
    ASSERT_EQ(written.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(QDir(folder.path()).filePath(written.first() + QStringLiteral(".journal"))));

    Desk to;
    to.backup.SetImportPause(std::chrono::milliseconds(0));
    to.screen.openFile = QDir(folder.path()).filePath(written.first());
    EXPECT_TRUE(to.backup.Import());
    EXPECT_EQ(to.Stored(), 3);
    ASSERT_EQ(to.screen.prompts.size(), 1);
    EXPECT_TRUE(to.screen.prompts.first().contains(QStringLiteral("3"))) << to.screen.prompts.first().toStdString();
}

// 停止 on the import's progress stores nothing; a cancelled pick does nothing.
TEST(BackupDeskTest, AStoppedImportStoresNothingAndACancelledPickNothingAtAll)
{
    Desk from;
    ASSERT_TRUE(from.scan.Scan(Numbered(1).Payload(), QString()).stored);
    QTemporaryDir folder;
    ASSERT_EQ(from.backup.ExportTo(folder.path()), 1);

    Desk to;
    EXPECT_FALSE(to.backup.Import());
    EXPECT_TRUE(to.screen.prompts.isEmpty());

    to.screen.whileProgress = [](const DeskScreen::ProgressRequest& request) {
        ASSERT_TRUE(request.stop);
        request.stop();
    };
    to.backup.ImportFrom(QDir(folder.path()).filePath(QDir(folder.path()).entryList(QDir::Files).first()));
    EXPECT_EQ(to.Stored(), 0);
    EXPECT_EQ(to.screen.prompts.size(), 1);
}

// A batch of files is registered with the remark the clerk confirmed, each
// file shown as it is read; a batch the clerk cancels reads nothing.
TEST(FileDeskTest, FilesAreRegisteredWithTheConfirmedRemarkAndShownOneByOne)
{
    Desk desk;
    const QString first = QDir(desk.database.Directory()).filePath(QStringLiteral("a.xml"));
    ASSERT_TRUE(WriteFile(first, EInvoiceXml(kDigitalNumber, QStringLiteral("2024-12-05"), QStringLiteral("1130"),
                                             QStringLiteral("01"))));

    desk.screen.batchAnswer = false;
    EXPECT_FALSE(desk.files.Register({first}, QString()).has_value());
    EXPECT_EQ(desk.Stored(), 0);

    desk.screen.batchAnswer = true;
    desk.screen.editRemark = [](QString& remark) {
        EXPECT_EQ(remark, QStringLiteral("张三"));
        remark = QStringLiteral("差旅 张三");
    };
    const std::optional<InvoiceFileBatch::Result> result = desk.files.Register({first}, QStringLiteral("张三"));
    ASSERT_TRUE(result.has_value());
    ASSERT_EQ(result->files.size(), 1u);
    EXPECT_EQ(desk.screen.steps, QStringList{QStringLiteral("1/1 a.xml")});
    const auto rows = desk.database.ReadRows(QStringLiteral("Select INV_BACKUP from INVOICE"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value(QStringLiteral("INV_BACKUP")).ToText(), QStringLiteral("差旅 张三"));
}

} // namespace
