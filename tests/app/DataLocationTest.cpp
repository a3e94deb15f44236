/*
 * Checks where DataLocation puts the register and its data link, and how a program at first start
 * treats the register. Each test builds a fake machine under a temporary folder with
 * DataLocation::Resolve. Cases cover portable and installed layouts, the making of a new encrypted
 * register and its key, the About text, and CKestrinApp's first start. Questions and message boxes
 * are captured, and the prompt dialog is read and clicked through. The last test checks where
 * skins are looked up.
 */
#include "app/CKestrinApp.h"
#include "app/DataLocation.h"
#include "app/GetModuleDirectory.h"
#include "store/Statements.h"
#include "tests/support/MessageBoxCapture.h"
#include "tests/support/KitTestSupport.h"
#include "ui/CJsAlertDlg.h"
#include "ui/kit/CControlUI.h"
#include "ui/kit/CPaintManagerUI.h"
#include "ui/kit/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A machine in a temporary folder: a program folder, the user's data and
// configuration folders and the administrator's /etc/kestrin.
class DataLocationTest : public ::testing::Test {
protected:
    // Reset replaces the temporary folder, so any path taken before a Reset points into a folder
    // that has been removed.
    QString Root() const { return m_root->path(); }
    // Ends with a slash, so a file name can be appended directly: Folder("dist") gives
    // "<root>/dist/".
    QString Folder(const QString& name) const { return Root() + u'/' + name + u'/'; }
    // A fresh, empty machine.
    void Reset() { m_root = std::make_unique<QTemporaryDir>(); }

    // Only the program folder and its writability change between cases; the user's data and
    // configuration folders and the administrator's folder are always the same paths under the
    // root.
    DataLocation::Folders Machine(const QString& program, bool writable) const
    {
        DataLocation::Folders folders;
        folders.program = program;
        folders.programWritable = writable;
        folders.dataHome = Folder(QStringLiteral("home/.local/share"));
        folders.configHome = Folder(QStringLiteral("home/.config/kestrin"));
        folders.systemConfig = Folder(QStringLiteral("etc/kestrin"));
        return folders;
    }

    void PutLink(const QString& folder)
    {
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile file(folder + QStringLiteral("invoice.udl"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The QFile is closed when it goes out of scope, so the link is complete on disk before
        // Resolve reads it.
        file.write("Provider=PostgreSQL;Host=127.0.0.1;Port=1;Database=kestrin\n");
    }

    // Made at construction, so a test that never calls Reset still has a root.
    std::unique_ptr<QTemporaryDir> m_root = std::make_unique<QTemporaryDir>();
};

struct LocationCase {
    const char* name;
    const char* program; // relative to the machine's root, or absolute
    bool writable;
    const char* linksAt; // folders holding an invoice.udl, comma separated
    DataLocation::Layout layout;
    const char* database; // relative to the root
    // database and link are both compared against Root() + "/" + the text, so an empty link stands
    // for "no link found".
    const char* link;     // relative to the root; empty for none
};

TEST_F(DataLocationTest, TheProgramFolderDecidesWhereTheRegisterAndItsLinkAre)
{
    using Layout = DataLocation::Layout;
    // Portable layout looks for a link only beside the program, installed layout only in the
    // user's or the administrator's folder, with the user's first; a program under /usr is
    // installed even when it is writable.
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
        // A fresh machine for each case, so links written for one case are not seen by the next.
        Reset();
        // An absolute program path such as "/usr/bin" is kept outside the root; a relative one is
        // made into a folder under it.
        const QString program = QString::fromUtf8(c.program).startsWith(u'/') ? QString::fromUtf8(c.program)
                                                                               : Folder(QString::fromUtf8(c.program));
        // SkipEmptyParts makes an empty linksAt write no link at all.
        for (const QString& folder : QString::fromUtf8(c.linksAt).split(u',', Qt::SkipEmptyParts))
            PutLink(Folder(folder));

        const DataLocation location = DataLocation::Resolve(Machine(program, c.writable));
        EXPECT_EQ(location.GetLayout(), c.layout);
        EXPECT_EQ(location.DatabaseFile(), Root() + u'/' + QString::fromUtf8(c.database));
        const QString link = QString::fromUtf8(c.link);
        EXPECT_EQ(location.DataLinkFile(), link.isEmpty() ? QString() : Root() + u'/' + link);
        // No case makes the register file, so the expected result is "missing" exactly when no
        // link was found.
        EXPECT_EQ(location.IsDatabaseMissing(), link.isEmpty());
    }
}

TEST_F(DataLocationTest, ANewRegisterIsEncryptedInAFolderOnlyTheUserCanReadAndIsNeverMadeTwice)
{
    const DataLocation location = DataLocation::Resolve(Machine(QStringLiteral("/usr/bin/"), true));
    QString error;
    ASSERT_TRUE(location.CreateDatabase(&error)) << error.toStdString();
    EXPECT_FALSE(location.IsDatabaseMissing());
    // Masks the group and other read and write bits; none of them may be set on the data folder.
    EXPECT_EQ(QFile::permissions(location.DataFolder()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup |
                                                            QFileDevice::WriteOther | QFileDevice::WriteGroup),
              QFileDevice::Permissions());

    QFile file(location.DatabaseFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // A plain SQLite file starts with this header; an encrypted one should not.
    EXPECT_FALSE(before.startsWith("SQLite format 3"));

    MessageBoxCapture messages;
    CAdoConnection connection;
    // Opens the new file through the program's own connection string, which carries its key; a
    // fresh register has one row in config.
    ASSERT_TRUE(connection.Open(QString(), QString(), QString(), -1,
                                Statements::ConnectionString(location.DatabaseFile())));
    EXPECT_TRUE(connection.OpenRecordset(QStringLiteral("select * from config")));
    EXPECT_EQ(connection.GetRecordCount(), 1);
    connection.Close();

    // A second CreateDatabase on an existing file fails and leaves every byte as it was.
    EXPECT_FALSE(location.CreateDatabase(&error));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

TEST_F(DataLocationTest, TheRegisterKeyIsTheSameBeforeAndAfterTheFolderExistsAndThroughALink)
{
    ASSERT_TRUE(QDir().mkpath(Folder(QStringLiteral("real"))));
    // "linked" is a symbolic link to "real", so both DataLocations name one data folder by two
    // different paths.
    ASSERT_TRUE(QFile::link(Folder(QStringLiteral("real")), Root() + QStringLiteral("/linked")));
    DataLocation::Folders machine = Machine(QStringLiteral("/usr/bin/"), true);
    machine.dataHome = Root() + QStringLiteral("/linked/share");
    const DataLocation throughLink = DataLocation::Resolve(machine);
    machine.dataHome = Folder(QStringLiteral("real/share"));
    const DataLocation direct = DataLocation::Resolve(machine);

    // Taken while the share folder does not exist yet; it is compared again after CreateDatabase
    // has made it.
    const QString before = throughLink.RegisterKey();
    EXPECT_EQ(direct.RegisterKey(), before);
    QString error;
    ASSERT_TRUE(throughLink.CreateDatabase(&error)) << error.toStdString();
    EXPECT_EQ(throughLink.RegisterKey(), before);
    EXPECT_EQ(direct.RegisterKey(), before);
}

TEST_F(DataLocationTest, AboutNamesTheRegisterInUse)
{
    const DataLocation installed = DataLocation::Resolve(Machine(QStringLiteral("/usr/bin/"), true));
    // An installed layout without a link describes the user data folder and the register's path.
    EXPECT_TRUE(installed.Describe().contains(QStringLiteral("用户数据文件夹")));
    EXPECT_TRUE(installed.Describe().contains(QStringLiteral("kestrin/invoice.ss")));

    PutLink(Folder(QStringLiteral("etc/kestrin")));
    const DataLocation server = DataLocation::Resolve(Machine(QStringLiteral("/usr/bin/"), true));
    EXPECT_TRUE(server.Describe().contains(QStringLiteral("etc/kestrin/invoice.udl")));
    // With a link, the text names the link file and the server's host, port and database.
    EXPECT_TRUE(server.Describe().contains(QStringLiteral("服务器 127.0.0.1:1 上的数据库 kestrin")))
        << server.Describe().toStdString();
    // A default-constructed DataLocation describes itself as empty text.
    EXPECT_TRUE(DataLocation().Describe().isEmpty());
}

// The first start of an installed program: the clerk is asked before a
// register is made in the empty data folder.
class FirstStartTest : public DataLocationTest {
protected:
    void SetUp() override
    {
        // Records each question and answers it with m_answer; the previous handler is restored in
        // TearDown so later tests are not affected.
        m_previous = kit::SetQuestionHandler([this](const QString& text) {
            m_questions << text;
            return m_answer;
        });
    }
    void TearDown() override { kit::SetQuestionHandler(m_previous); }

    // False by default, so a test that does not set it declines.
    bool m_answer = false;
    QStringList m_questions;
    kit::QuestionHandler m_previous;
    MessageBoxCapture m_messages;
};

TEST_F(FirstStartTest, AgreedTheRegisterIsMadeAndOpened)
{
    const DataLocation location = DataLocation::Resolve(Machine(QStringLiteral("/usr/bin/"), true));
    m_answer = true;
    CKestrinApp app;
    app.SetDataLocation(location);
    app.OpenDatabase();
    ASSERT_EQ(m_questions.size(), 1);
    // The one question names the file that would be made.
    EXPECT_TRUE(m_questions.first().contains(location.DatabaseFile())) << m_questions.first().toStdString();
    EXPECT_TRUE(QFile::exists(location.DatabaseFile()));
    EXPECT_TRUE(m_messages.Messages().isEmpty()) << m_messages.Messages().join('|').toStdString();
    // The register made after agreeing holds the INVOICE table.
    EXPECT_TRUE(app.Connection().OpenRecordset(QStringLiteral("select * from INVOICE")));
}

TEST_F(FirstStartTest, DeclinedNothingIsWrittenAndTheProgramQuits)
{
    const DataLocation location = DataLocation::Resolve(Machine(QStringLiteral("/usr/bin/"), true));
    CKestrinApp app;
    app.SetDataLocation(location);
    EXPECT_FALSE(app.OpenDatabase());
    EXPECT_EQ(m_questions.size(), 1);
    // Declining leaves no trace: not even the data folder is made.
    EXPECT_FALSE(QFileInfo::exists(location.DataFolder()));
    // No engine message about the file: the clerk chose to quit.
    EXPECT_TRUE(m_messages.Messages().isEmpty()) << m_messages.Messages().join('|').toStdString();
}

// A file that is there but cannot be read as our register is never made
// new over: the clerk is told so, in the program's prompt, and the program
// quits with the file as it was, byte for byte.
TEST_F(FirstStartTest, AFileThatCannotBeOpenedIsLeftAsItWasAndTheProgramQuits)
{
    // The prompt dialog loads its layout from the skin folder, so the path is set before any
    // prompt is shown.
    CPaintManagerUI::SetResourcePath(QStringLiteral(KESTRIN_SKIN_DIR));
    struct Case {
        const char* name;
        std::function<bool(const QString& path)> make;
        const char* reason;
    };
    // Runs the sqlcipher shell on the file with the script on standard input; closing the write
    // channel ends the shell at end of input. It succeeds only on exit code 0 within 20 seconds
    // and a non-empty file.
    const auto sqlcipher = [](const QString& path, const QString& script) {
        QProcess process;
        process.start(QStringLiteral("sqlcipher"), {path});
        process.write(script.toUtf8());
        process.closeWriteChannel();
        return process.waitForFinished(20000) && process.exitCode() == 0 && QFileInfo(path).size() > 0;
    };
    const Case cases[] = {
        {"not a database",
         [](const QString& path) {
             QFile file(path);
             // 300 copies of a text line make a file of several kilobytes that is not a database.
             return file.open(QIODevice::WriteOnly) && file.write(QByteArray("no register here\n").repeated(300)) > 0;
         },
         "密钥不对"},
        {"another key",
         [&](const QString& path) {
             // Encrypted, but with a key other than the register's.
             return sqlcipher(path, QStringLiteral("PRAGMA key = 'someone else';\ncreate table config(id integer);\n"));
         },
         "密钥不对"},
        {"a plain SQLite file",
         [&](const QString& path) { return sqlcipher(path, QStringLiteral("create table config(id integer);\n")); },
         "密钥不对"},
        {"an empty file",
         [](const QString& path) {
             QFile file(path);
             return file.open(QIODevice::WriteOnly);
         },
         "不是发票数据库"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        const DataLocation location = DataLocation::Resolve(Machine(QStringLiteral("/usr/bin/"), true));
        // The data folder is made first so the case's file can be placed there before the program
        // starts.
        ASSERT_TRUE(QDir().mkpath(location.DataFolder()));
        ASSERT_TRUE(c.make(location.DatabaseFile()));
        QFile before(location.DatabaseFile());
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        const QByteArray bytes = before.readAll();
        before.close();

        QString first;
        QString second;
        // When the prompt opens, both of its text lines are read and it is confirmed, so
        // OpenDatabase can return.
        kit::test::WhenModalWindowShown(QStringLiteral("CJsAlertDlg"), [&](HWND dlg) {
            auto* prompt = static_cast<CJsAlertDlg*>(CWindowWnd::FromHandle(dlg));
            first = prompt->FindControl(QStringLiteral("TextName"))->GetText();
            second = prompt->FindControl(QStringLiteral("TextName1"))->GetText();
            kit::test::Click(dlg, QStringLiteral("ButtonConfirm"));
        });
        CKestrinApp app;
        app.SetDataLocation(location);
        EXPECT_FALSE(app.OpenDatabase());
        // An unreadable file must never lead to the question that offers a new register.
        EXPECT_TRUE(m_questions.isEmpty()) << "never offered to make it new";
        EXPECT_TRUE(first.contains(location.DatabaseFile())) << first.toStdString();
        EXPECT_TRUE(second.contains(QString::fromUtf8(c.reason))) << second.toStdString();
        // Besides the reason, the second line must say that nothing was changed.
        EXPECT_TRUE(second.contains(QStringLiteral("没有任何改动"))) << second.toStdString();
        QFile after(location.DatabaseFile());
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), bytes);
        // No rollback journal may be left beside the file, so no write to it was begun.
        EXPECT_FALSE(QFileInfo::exists(location.DatabaseFile() + QStringLiteral("-journal")));
    }
}

TEST_F(FirstStartTest, AnExistingRegisterOrADataLinkIsOpenedWithoutAsking)
{
    const DataLocation location = DataLocation::Resolve(Machine(QStringLiteral("/usr/bin/"), true));
    QString error;
    ASSERT_TRUE(location.CreateDatabase(&error));
    CKestrinApp app;
    app.SetDataLocation(location);
    // An existing register is opened without a question and without any message.
    app.OpenDatabase();
    EXPECT_TRUE(m_questions.isEmpty());
    EXPECT_TRUE(m_messages.Messages().isEmpty());

    // A link to an unreachable server: the server's failure is shown, and
    // no file is offered in its place.
    PutLink(Folder(QStringLiteral("home/.config/kestrin")));
    // The register file is removed so that only the user's link to the server is left to open.
    QFile::remove(location.DatabaseFile());
    CKestrinApp linked;
    linked.SetDataLocation(DataLocation::Resolve(Machine(QStringLiteral("/usr/bin/"), true)));
    linked.OpenDatabase();
    EXPECT_TRUE(m_questions.isEmpty());
    // After the server fails, no register file is made in its place.
    EXPECT_FALSE(QFileInfo::exists(location.DatabaseFile()));
}

struct ResourceCase {
    const char* name;
    const char* skinAt; // relative to the root; empty for none
    const char* expected;
};

// ResourceDirectoryOf takes the program folder when a skin folder lies beside it, else the shared
// data folder when that holds one, and falls back to the program folder.
TEST_F(DataLocationTest, SkinsAndTheStartPageLieBesideTheProgramOrInTheSharedDataFolder)
{
    const ResourceCase cases[] = {
        {"portable folder", "prefix/bin", "prefix/bin/"},
        {"installed tree", "prefix/share/kestrin", "prefix/share/kestrin/"},
        {"nothing found", "", "prefix/bin/"},
    };
    for (const ResourceCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        ASSERT_TRUE(QDir().mkpath(root.path() + QStringLiteral("/prefix/bin")));
        // skinAt is empty for the case where no skin folder is made at all.
        if (*c.skinAt) {
            ASSERT_TRUE(QDir().mkpath(root.path() + u'/' + QString::fromUtf8(c.skinAt) + QStringLiteral("/skin")));
        }
        EXPECT_EQ(ResourceDirectoryOf(root.path() + QStringLiteral("/prefix/bin/")),
                  root.path() + u'/' + QString::fromUtf8(c.expected));
    }
}

} // namespace
