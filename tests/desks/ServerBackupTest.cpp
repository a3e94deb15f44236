// Export and import at a desk whose register lies on the PostgreSQL server.
#include "tests/desks/ServerDeskFixture.h"

#include "backup/BackupField.h"
#include "store/Statements.h"
#include "tests/support/InvoiceValues.h"
#include "store/engine/Connection.h"
#include "store/engine/Variant.h"
#include "tests/support/KitTestSupport.h"

#include <QDir>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using ServerBackupTest = ServerDeskFixture;

const QString kStoreFailed = QStringLiteral("操作数据库出错，请重新尝试！");

// Every column but the remark (backup files do not carry it) as the program
// reads it, row by row in number order: comparable across the bindings.
QList<QStringList> Texts(const TempInvoiceDatabase& database)
{
    QList<QStringList> rows;
    for (const auto& row : database.ReadRows(QStringLiteral("select * from INVOICE order by INV_NUMBER"))) {
        QStringList texts;
        for (const char* column : kBackupColumnNames) {
            const engine::Variant value = row.value(QLatin1String(column));
            texts << (value.IsNull() ? QStringLiteral("<null>") : value.ToText());
        }
        rows << texts;
    }
    return rows;
}

// An export from the server moves the register, whole, into a fresh
// database on the server or into a desk's encrypted file.
TEST_F(ServerBackupTest, AnExportImportedIntoAFreshDatabaseGivesBackTheSameInvoices)
{
    StoreInvoicesOfEveryShape();
    ASSERT_EQ(Export(), QStringList{QStringLiteral("导出成功，共计导出3条数据！")});
    ASSERT_EQ(BackupFiles().size(), 1);
    const QString file = QDir(ExportFolder()).filePath(BackupFiles().at(0));
    const QList<QStringList> exported = Texts(Database());
    ASSERT_EQ(exported.size(), 3);
    EXPECT_EQ(exported.at(1).at(BackupDate), "<null>");

    for (const engine::ProviderKind kind : {engine::ProviderKind::PostgreSql, engine::ProviderKind::SqlCipher}) {
        SCOPED_TRACE(kind == engine::ProviderKind::PostgreSql ? "into the server" : "into a file");
        TempInvoiceDatabase fresh(kind);
        ASSERT_TRUE(fresh.IsValid()) << fresh.Error().toStdString();
        EXPECT_EQ(ImportThroughWindowOn(fresh, file), QStringList{QStringLiteral("成功导入3条数据！")});

        EXPECT_EQ(Texts(fresh), exported);
        EXPECT_TRUE(fresh.Messages().isEmpty()) << fresh.Messages().join('\n').toStdString();
    }
    EXPECT_TRUE(Database().Messages().isEmpty()) << Database().Messages().join('\n').toStdString();
}

// The import checks the whole file, then looks each invoice up and stores the
// new ones in one transaction. Another desk registers one of them meanwhile:
// its row, not yet committed, is invisible to the lookup; it is committed
// while the import's insert waits for it at the unique key. None of the
// file's invoices is stored.
TEST_F(ServerBackupTest, AnInvoiceAnotherDeskRegistersDuringTheImportStoresNothingOfTheFile)
{
    const QStringList first = Invoice(1);
    engine::Connection otherDesk;
    otherDesk.Open(Database().ConnectionString());
    otherDesk.BeginTrans();
    otherDesk.Execute(Statements::InsertInvoice, RegistrationValues({first[BackupTopType], first[BackupSubType], first[BackupCode], first[BackupNumber], first[BackupValue],
         first[BackupDate], first[BackupCheckCode], first[BackupCheckBit], QStringLiteral("2024-06-01"), 1,
         QStringLiteral("another desk")}));
    // The other desk commits once the import has checked the file and is
    // storing: the import has looked invoice 1 up (not there yet) and its
    // insert waits for the other desk's row, which then refuses it.
    std::atomic<bool> checked = false;
    std::atomic<bool> committedAfterReading = false;
    Window().SetBarObserver([&](int percent) {
        // Near a quarter: every line has been read and checked.
        if (percent >= 20)
            checked = true;
    });
    std::thread otherCommits([&] {
        for (int i = 0; i < 200 && !checked; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        committedAfterReading = checked.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        otherDesk.CommitTrans();
    });
    QByteArray lines;
    for (int n = 1; n <= 8; ++n)
        lines += Line(Invoice(n));
    const QStringList prompts = Import(WriteImportFile(lines));
    otherCommits.join();
    Window().SetBarObserver({});

    ASSERT_TRUE(committedAfterReading);
    EXPECT_EQ(prompts, QStringList{kStoreFailed});
    const auto rows = Database().ReadRows(QStringLiteral("select * from INVOICE"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.at(0).value("INV_BACKUP").ToText(), "another desk");
    EXPECT_EQ(Database().Messages().size(), 1) << "the server's refusal comes first";

    // Imported again, the file's other invoices arrive and the one
    // registered elsewhere counts as a duplicate.
    Database().MessageBoxes().Clear();
    EXPECT_EQ(Import(WriteImportFile(lines)), QStringList{QStringLiteral("成功导入7条数据,有1条数据在系统中已经存在！")});
    EXPECT_EQ(CountInvoices(), 8);
    EXPECT_TRUE(Database().Messages().isEmpty()) << Database().Messages().join('\n').toStdString();
}

TEST_F(ServerBackupTest, AnInvoiceTheServerRefusesStoresNothingOfTheFile)
{
    // Only the second line has a remark, and the server's table has lost
    // that column.
    Database().Run(QStringLiteral("ALTER TABLE INVOICE DROP COLUMN INV_BACKUP"));
    QByteArray remarked = Line(Invoice(2));
    remarked.replace("\r\n", ",u:a\r\n");
    EXPECT_EQ(Import(WriteImportFile(Line(Invoice(1)) + remarked + Line(Invoice(3)))), QStringList{kStoreFailed});
    EXPECT_EQ(CountInvoices(), 0);
    EXPECT_EQ(Database().Messages().size(), 1);
}

} // namespace
