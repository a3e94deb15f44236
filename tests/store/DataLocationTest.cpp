/*
 * Checks how DataLocation::Resolve picks a layout, a database file and a data link from a set of
 * folders, and how the result behaves. CreateDatabase must make an encrypted register once, in a
 * folder only the owner can use. RegisterKey must not change with symlinks or with the folder
 * being created, and Describe must name the register in use. Each test builds its machine through
 * the fixture and resolves it afresh, so the files put there before Resolve decide the outcome.
 */
#include "store/DataLocation.h"
#include "store/CAdoConnection.h"
#include "store/Statements.h"
#include "tests/store/DataLocationFixture.h"
#include "tests/support/MessageBoxCapture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// linksAt may name several folders, so one case can check which of the program folder, the user's
// configuration and etc/kestrin wins.
struct LocationCase {
    const char* name;
    const char* program; // relative to the machine's root, or absolute
    bool writable;
    const char* linksAt; // folders holding an invoice.udl, comma separated
    DataLocation::Layout layout;
    const char* database; // relative to the root
    const char* link;     // relative to the root; empty for none
};

TEST_F(DataLocationTest, TheProgramFolderDecidesWhereTheRegisterAndItsLinkAre)
{
    using Layout = DataLocation::Layout;
    const LocationCase cases[] = {
        {"portable folder", "dist", true, "", Layout::Portable, "dist/invoice.ss", ""},
        {"portable folder with a link beside", "dist", true, "dist,home/.config/kestrin,etc/kestrin",
         Layout::Portable, "dist/invoice.ss", "dist/invoice.udl"},
        {"portable folder ignores the user's and the office's links", "dist", true,
         "home/.config/kestrin,etc/kestrin", Layout::Portable, "dist/invoice.ss", ""},
        {"folder the user cannot write", "opt/kestrin", false, "", Layout::Installed,
         "home/.local/share/kestrin/invoice.ss", ""},
        {"under /usr, even when writable (root)", "/usr/bin", true, "", Layout::Installed,
         "home/.local/share/kestrin/invoice.ss", ""},
        {"installed: the office's link", "/usr/bin", true, "etc/kestrin", Layout::Installed,
         "home/.local/share/kestrin/invoice.ss", "etc/kestrin/invoice.udl"},
        {"installed: the user's link wins", "/usr/bin", true, "home/.config/kestrin,etc/kestrin",
         Layout::Installed, "home/.local/share/kestrin/invoice.ss", "home/.config/kestrin/invoice.udl"},
        {"installed: a link beside the program is not looked at", "opt/kestrin", false, "opt/kestrin",
         Layout::Installed, "home/.local/share/kestrin/invoice.ss", ""},
    };
    for (const LocationCase& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        // An absolute program path such as /usr/bin is used as is, which tests the rule for system
        // folders without needing to write there; any other path lands inside the temporary root.
        const QString program = QString::fromUtf8(c.program).startsWith(u'/') ? QString::fromUtf8(c.program)
                                                                               : Folder(QString::fromUtf8(c.program));
        for (const QString& folder : QString::fromUtf8(c.linksAt).split(u',', Qt::SkipEmptyParts))
            PutLink(Folder(folder));

        // The links are written before Resolve, so every expectation below depends on what Resolve
        // finds on disk at this point.
        const DataLocation location = DataLocation::Resolve(Machine(program, c.writable));
        EXPECT_EQ(location.GetLayout(), c.layout);
        EXPECT_EQ(location.DatabaseFile(), Root() + u'/' + QString::fromUtf8(c.database));
        const QString link = QString::fromUtf8(c.link);
        EXPECT_EQ(location.DataLinkFile(), link.isEmpty() ? QString() : Root() + u'/' + link);
        // These cases create no invoice.ss, so the register counts as present only when a link was
        // found.
        EXPECT_EQ(location.IsDatabaseMissing(), link.isEmpty());
    }
}

TEST_F(DataLocationTest, ANewRegisterIsEncryptedInAFolderOnlyTheUserCanReadAndIsNeverMadeTwice)
{
    const DataLocation location = DataLocation::Resolve(Machine(QStringLiteral("/usr/bin/"), true));
    QString error;
    ASSERT_TRUE(location.CreateDatabase(&error)) << error.toStdString();
    EXPECT_FALSE(location.IsDatabaseMissing());
    // Masks out the group and other read and write bits; an empty result means only the owner has
    // those rights.
    EXPECT_EQ(QFile::permissions(location.DataFolder()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup |
                                                            QFileDevice::WriteOther | QFileDevice::WriteGroup),
              QFileDevice::Permissions());

    QFile file(location.DatabaseFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // A plain SQLite file begins with this header, so its absence shows the file was not written
    // as plain SQLite.
    EXPECT_FALSE(before.startsWith("SQLite format 3"));

    MessageBoxCapture messages;
    CAdoConnection connection;
    // The first four arguments are left empty or -1; the connection string built by Statements
    // names the file.
    ASSERT_TRUE(connection.Open(QString(), QString(), QString(), -1,
                                Statements::ConnectionString(location.DatabaseFile())));
    EXPECT_TRUE(connection.OpenRecordset(QStringLiteral("select * from config")));
    EXPECT_EQ(connection.GetRecordCount(), 1);
    connection.Close();

    // A second create must fail, and the bytes read afterwards must equal those read before, so an
    // existing register is never overwritten.
    EXPECT_FALSE(location.CreateDatabase(&error));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

TEST_F(DataLocationTest, TheRegisterKeyIsTheSameBeforeAndAfterTheFolderExistsAndThroughALink)
{
    ASSERT_TRUE(QDir().mkpath(Folder(QStringLiteral("real"))));
    // A symlink to the real folder, so the same data folder can be reached by two paths.
    ASSERT_TRUE(QFile::link(Folder(QStringLiteral("real")), Root() + QStringLiteral("/linked")));
    DataLocation::Folders machine = Machine(QStringLiteral("/usr/bin/"), true);
    machine.dataHome = Root() + QStringLiteral("/linked/share");
    const DataLocation throughLink = DataLocation::Resolve(machine);
    machine.dataHome = Folder(QStringLiteral("real/share"));
    const DataLocation direct = DataLocation::Resolve(machine);

    // Read once while the share folder does not exist yet and again after CreateDatabase; both
    // resolutions must give the same key each time.
    const QString before = throughLink.RegisterKey();
    EXPECT_EQ(direct.RegisterKey(), before);
    QString error;
    ASSERT_TRUE(throughLink.CreateDatabase(&error)) << error.toStdString();
    EXPECT_EQ(throughLink.RegisterKey(), before);
    EXPECT_EQ(direct.RegisterKey(), before);
}

TEST_F(DataLocationTest, AboutNamesTheRegisterInUse)
{
    // An installed layout with no link: Describe must hold a fixed phrase and the register's path
    // under kestrin.
    const DataLocation installed = DataLocation::Resolve(Machine(QStringLiteral("/usr/bin/"), true));
    EXPECT_TRUE(installed.Describe().contains(QStringLiteral("用户数据文件夹")));
    EXPECT_TRUE(installed.Describe().contains(QStringLiteral("kestrin/invoice.ss")));

    // With a link under etc/kestrin, Describe names the link file and the server database it
    // points to instead of a local register.
    PutLink(Folder(QStringLiteral("etc/kestrin")));
    const DataLocation server = DataLocation::Resolve(Machine(QStringLiteral("/usr/bin/"), true));
    EXPECT_TRUE(server.Describe().contains(QStringLiteral("etc/kestrin/invoice.udl")));
    EXPECT_TRUE(server.Describe().contains(QStringLiteral("服务器 127.0.0.1:1 上的数据库 kestrin")))
        << server.Describe().toStdString();
    // A default-constructed DataLocation has nothing to describe.
    EXPECT_TRUE(DataLocation().Describe().isEmpty());
}

} // namespace
