/*
 * Runs CKestrinApp against data locations prepared by DataLocationTest and checks when the clerk
 * is asked before a register is made, and what is shown when an existing file cannot be opened.
 * The fixture replaces the question handler with one that records every question and answers with
 * m_answer, which is no by default. MessageBoxCapture collects the messages shown, and TearDown
 * puts the earlier handler back. The last test checks ResourceDirectoryOf on its own, using
 * temporary folder trees.
 */
#include "app/CKestrinApp.h"
#include "app/ResourceDirectory.h"
#include "store/DataLocation.h"
#include "tests/store/DataLocationFixture.h"
#include "tests/support/KitTestSupport.h"
#include "tests/support/MessageBoxCapture.h"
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

namespace {

// The first start of an installed program: the clerk is asked before a
// register is made in the empty data folder.
class FirstStartTest : public DataLocationTest {
protected:
    void SetUp() override
    {
        // Each question is recorded and answered with m_answer, so a test that wants to agree sets
        // m_answer before OpenDatabase.
        m_previous = kit::SetQuestionHandler([this](const QString& text) {
            m_questions << text;
            return m_answer;
        });
    }
    void TearDown() override { kit::SetQuestionHandler(m_previous); }

    // False by default, so a test that never sets it declines.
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
    // Exactly one question is asked, it names the file to be made, and agreeing creates that file
    // without any message.
    EXPECT_TRUE(m_questions.first().contains(location.DatabaseFile())) << m_questions.first().toStdString();
    EXPECT_TRUE(QFile::exists(location.DatabaseFile()));
    EXPECT_TRUE(m_messages.Messages().isEmpty()) << m_messages.Messages().join('|').toStdString();
    // The new register already holds the INVOICE table.
    EXPECT_TRUE(app.Connection().OpenRecordset(QStringLiteral("select * from INVOICE")));
}

TEST_F(FirstStartTest, DeclinedNothingIsWrittenAndTheProgramQuits)
{
    const DataLocation location = DataLocation::Resolve(Machine(QStringLiteral("/usr/bin/"), true));
    CKestrinApp app;
    app.SetDataLocation(location);
    // Declining makes OpenDatabase return false, and not even the data folder is created.
    EXPECT_FALSE(app.OpenDatabase());
    EXPECT_EQ(m_questions.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(location.DataFolder()));
    // No engine message about the file: the clerk chose to quit.
    EXPECT_TRUE(m_messages.Messages().isEmpty()) << m_messages.Messages().join('|').toStdString();
}

// A file that is there but cannot be read as our register is never made
// new over: the clerk is told so, in the program's prompt, and the program
// quits with the file as it was, byte for byte.
TEST_F(FirstStartTest, AFileThatCannotBeOpenedIsLeftAsItWasAndTheProgramQuits)
{
    // Points the kit at the skin folder so that the CJsAlertDlg prompt can be built from its skin.
    CPaintManagerUI::SetResourcePath(QStringLiteral(KESTRIN_SKIN_DIR));
    struct Case {
        const char* name;
        std::function<bool(const QString& path)> make;
        const char* reason;
    };
    // Runs the sqlcipher command-line tool on the file with the script fed through standard input.
    // It counts as success only if it finishes within 20 s with exit code 0 and leaves a non-empty
    // file.
    const auto sqlcipher = [](const QString& path, const QString& script) {
        QProcess process;
        process.start(QStringLiteral("sqlcipher"), {path});
        process.write(script.toUtf8());
        process.closeWriteChannel();
        return process.waitForFinished(20000) && process.exitCode() == 0 && QFileInfo(path).size() > 0;
    };
    // Four files the program must refuse: plain text, a database made with another key, an unkeyed
    // SQLite file and a zero-length file. The first three are expected to give the 密钥不对 reason and
    // the empty file 不是发票数据库.
    const Case cases[] = {
        {"not a database",
         [](const QString& path) {
             QFile file(path);
             return file.open(QIODevice::WriteOnly) && file.write(QByteArray("no register here\n").repeated(300)) > 0;
         },
         "密钥不对"},
        {"another key",
         [&](const QString& path) {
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
        ASSERT_TRUE(QDir().mkpath(location.DataFolder()));
        ASSERT_TRUE(c.make(location.DatabaseFile()));
        QFile before(location.DatabaseFile());
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        // The file's bytes are read before the start so they can be compared afterwards.
        const QByteArray bytes = before.readAll();
        before.close();

        QString first;
        QString second;
        // Reads both lines of the prompt and clicks its confirm button, which lets OpenDatabase
        // return.
        kit::test::WhenModalWindowShown(QStringLiteral("CJsAlertDlg"), [&](HWND dlg) {
            auto* prompt = static_cast<CJsAlertDlg*>(CWindowWnd::FromHandle(dlg));
            first = prompt->FindControl(QStringLiteral("TextName"))->GetText();
            second = prompt->FindControl(QStringLiteral("TextName1"))->GetText();
            kit::test::Click(dlg, QStringLiteral("ButtonConfirm"));
        });
        CKestrinApp app;
        app.SetDataLocation(location);
        EXPECT_FALSE(app.OpenDatabase());
        EXPECT_TRUE(m_questions.isEmpty()) << "never offered to make it new";
        EXPECT_TRUE(first.contains(location.DatabaseFile())) << first.toStdString();
        EXPECT_TRUE(second.contains(QString::fromUtf8(c.reason))) << second.toStdString();
        EXPECT_TRUE(second.contains(QStringLiteral("没有任何改动"))) << second.toStdString();
        QFile after(location.DatabaseFile());
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), bytes);
        // No -journal file may be left beside it either, so no write to the file was even begun.
        EXPECT_FALSE(QFileInfo::exists(location.DatabaseFile() + QStringLiteral("-journal")));
    }
}

TEST_F(FirstStartTest, AnExistingRegisterOrADataLinkIsOpenedWithoutAsking)
{
    const DataLocation location = DataLocation::Resolve(Machine(QStringLiteral("/usr/bin/"), true));
    QString error;
    // With a register made beforehand, OpenDatabase must ask nothing and show no message.
    ASSERT_TRUE(location.CreateDatabase(&error));
    CKestrinApp app;
    app.SetDataLocation(location);
    app.OpenDatabase();
    EXPECT_TRUE(m_questions.isEmpty());
    EXPECT_TRUE(m_messages.Messages().isEmpty());

    // A link to an unreachable server: the server's failure is shown, and
    // no file is offered in its place.
    PutLink(Folder(QStringLiteral("home/.config/kestrin")));
    QFile::remove(location.DatabaseFile());
    CKestrinApp linked;
    linked.SetDataLocation(DataLocation::Resolve(Machine(QStringLiteral("/usr/bin/"), true)));
    linked.OpenDatabase();
    EXPECT_TRUE(m_questions.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(location.DatabaseFile()));
}

struct ResourceCase {
    const char* name;
    const char* skinAt; // relative to the root; empty for none
    const char* expected;
};

TEST(ResourceDirectoryTest, SkinsAndTheStartPageLieBesideTheProgramOrInTheSharedDataFolder)
{
    // Each case creates a skin folder under skinAt and resolves from the program folder
    // prefix/bin/. When there is no skin folder at all, the program folder itself is the answer.
    const ResourceCase cases[] = {
        {"portable folder", "prefix/bin", "prefix/bin/"},
        {"installed tree", "prefix/share/kestrin", "prefix/share/kestrin/"},
        {"nothing found", "", "prefix/bin/"},
    };
    for (const ResourceCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        ASSERT_TRUE(QDir().mkpath(root.path() + QStringLiteral("/prefix/bin")));
        if (*c.skinAt) {
            ASSERT_TRUE(QDir().mkpath(root.path() + u'/' + QString::fromUtf8(c.skinAt) + QStringLiteral("/skin")));
        }
        EXPECT_EQ(ResourceDirectoryOf(root.path() + QStringLiteral("/prefix/bin/")),
                  root.path() + u'/' + QString::fromUtf8(c.expected));
    }
}

} // namespace
