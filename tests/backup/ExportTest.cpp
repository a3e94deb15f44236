/*
 * Drives the invoice export through the main window's menu on a fresh database and checks what
 * each run leaves behind: the prompts shown, the progress-bar values recorded, and the exact bytes
 * of the backup file in the export folder. Each test stores invoices with Store, runs Export,
 * which answers every prompt, and compares the file with lines built by Line from the same fields.
 * Some tests reach outside the window: a sqlcipher shell holding the database locked, a file-size
 * limit on the test process, and a window built on a connection that never opened.
 */
#include "tests/backup/BackupTestFiles.h"
#include "tests/backup/BackupWindowFixture.h"

#include "backup/BackupField.h"
#include "backup/BackupRemark.h"
#include "store/Statements.h"
#include "ui/kit/CPaintManagerUI.h"
#include "ui/kit/DesktopServices.h"
#include "ui/CProgressDlg.h"
#include "tests/support/KitTestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

namespace {

using ExportTest = BackupWindowFixture;

// The single prompt an export shows when the table holds no invoice.
const QString kNoData = QStringLiteral("导出失败，未读取到有效数据！");

// The success prompt with the count of rows written; three stored invoices give Exported(3).
QString Exported(int count)
{
    return QStringLiteral("导出成功，共计导出%1条数据！").arg(count);
}

TEST_F(ExportTest, ThreeRowsMoveTheBarTo33And66And100AndTheFileIsClosedBeforeTheMessage)
{
    for (int n = 1; n <= 3; ++n)
        Store(Invoice(n), QStringLiteral("备注"));
    // The file is read and the dialog looked up inside the prompt callback, so the checks see the
    // state while the message is up: the file must already be complete on disk and the progress
    // dialog already gone.
    QByteArray fileAtPrompt;
    bool dialogGoneAtPrompt = false;
    const QStringList prompts = Export([&] {
        fileAtPrompt = ReadBytes(QDir(ExportFolder()).filePath(BackupFiles().value(0)));
        dialogGoneAtPrompt = kit::test::FindWindow(QStringLiteral("CProgressDlg")) == nullptr;
    });

    EXPECT_EQ(prompts, QStringList{Exported(3)});
    // Three rows move the bar once per row by its share in whole percent, truncated: 1 of 3 gives
    // 33, 2 of 3 gives 66, 3 of 3 gives 100.
    EXPECT_EQ(BarValues(), (std::vector<int>{33, 66, 100}));
    EXPECT_TRUE(dialogGoneAtPrompt);
    // The remark rides in a twelfth field; dates are yyyy-mm-dd; every line
    // ends in CR LF.
    const QByteArray remark = "," + BackupRemark::Encode(QStringLiteral("备注")).toLatin1() + "\r\n";
    // Line ends each invoice's eleven fields in CR LF; swapping that CR LF for a comma, the
    // encoded remark and CR LF gives the twelve-field line written for a stored remark.
    EXPECT_EQ(fileAtPrompt, Line(Invoice(1)).replace("\r\n", remark) + Line(Invoice(2)).replace("\r\n", remark)
                                + Line(Invoice(3)).replace("\r\n", remark));
    ASSERT_EQ(BackupFiles().size(), 1);
    // Fourteen digits and no "-n" suffix: the name of the only export in an empty folder.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Backup\\d{14}\\.dat$")).match(BackupFiles().at(0)).hasMatch());
}

TEST_F(ExportTest, ManyRowsMoveTheBarOncePerPercentUpTo100)
{
    // With 250 rows several rows share each percent, yet each value from 1 to 100 must be given
    // exactly once and in order.
    for (int n = 1; n <= 250; ++n)
        Store(Invoice(n));
    EXPECT_EQ(Export(), QStringList{Exported(250)});
    std::vector<int> expected;
    for (int percent = 1; percent <= 100; ++percent)
        expected.push_back(percent);
    EXPECT_EQ(BarValues(), expected);
}

// An empty file named like a backup would restore nothing without a word.
TEST_F(ExportTest, AnEmptyTableLeavesNoFile)
{
    EXPECT_EQ(Export(), QStringList{kNoData});
    // Not even a hidden temporary file may remain.
    EXPECT_TRUE(QDir(ExportFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(kit::test::FindWindow(QStringLiteral("CProgressDlg")), nullptr);
}

// A second export within the same second never writes into the first file:
// it gets a name of its own.
TEST_F(ExportTest, TwoExportsInOneSecondGiveTwoWholeFiles)
{
    Store(Invoice(1));
    Store(Invoice(2));
    // Both exports must fall into one second: start early in a second, and
    // try again in the rare case that they still straddle two.
    QStringList files;
    // Up to three attempts; each first clears the folder so the two files compared come from the
    // same attempt.
    for (int attempt = 0; attempt < 3; ++attempt) {
        for (const QString& name : BackupFiles())
            QFile::remove(QDir(ExportFolder()).filePath(name));
        // Starting within a second's first 100 ms leaves the two exports most of that second to
        // share one timestamp.
        while (QDateTime::currentDateTime().time().msec() > 100)
            QThread::msleep(5);
        EXPECT_EQ(Export(), QStringList{Exported(2)});
        EXPECT_EQ(Export(), QStringList{Exported(2)});
        files = BackupFiles();
        // A hyphen in the first sorted name shows the second export found the name taken and
        // numbered its own; otherwise the runs crossed into the next second and the attempt
        // repeats.
        if (files.size() == 2 && files.at(0).contains('-'))
            break;
    }
    // "-" sorts before ".": the numbered name comes first.
    ASSERT_EQ(files.size(), 2);
    // For a name Backup<14 digits>.dat, chopped(4) drops ".dat" and the other file must be
    // Backup<14 digits>-2.dat.
    EXPECT_EQ(files.at(0), files.at(1).chopped(4) + "-2.dat");
    // Both files hold the same two lines, so neither export wrote into the other's file.
    const QByteArray once = Line(Invoice(1)) + Line(Invoice(2));
    for (const QString& file : files)
        EXPECT_EQ(ReadBytes(QDir(ExportFolder()).filePath(file)), once);
}

TEST_F(ExportTest, CancellingTheFolderPickerDoesNothing)
{
    Store(Invoice(1));
    // An empty answer stands for a cancelled folder picker: no prompt, no file and no bar value
    // follow.
    m_folderAnswer.clear();
    EXPECT_TRUE(Export().isEmpty());
    EXPECT_TRUE(BackupFiles().isEmpty());
    EXPECT_TRUE(BarValues().empty());
}

// The clerk closes the progress dialog while the worker waits for a database
// that another program holds locked. The export goes on to the end without
// touching the closed dialog; the menu command returns only after the
// worker has finished and its message was shown.
TEST_F(ExportTest, ClosingTheDialogEarlyStillGivesTheWholeFileAndTheMessage)
{
    // A second process is needed to hold the lock; without the sqlcipher shell the test is
    // skipped.
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    if (shell.isEmpty())
        GTEST_SKIP() << "the sqlcipher shell is not installed";
    for (int n = 1; n <= 3; ++n)
        Store(Invoice(n));

    QProcess other;
    other.setProcessChannelMode(QProcess::MergedChannels);
    // The shell opens the fixture's database file; its input sets the key, starts an exclusive
    // transaction and prints "locked" once it holds the lock.
    other.start(shell, {Database().Path()});
    ASSERT_TRUE(other.waitForStarted());
    other.write("PRAGMA key='wzqp';\nBEGIN EXCLUSIVE;\n.print locked\n");
    QByteArray output;
    // Reads until the marker arrives or 10 s pass without output, so the export starts only while
    // the lock is held.
    while (!output.contains("locked") && other.waitForReadyRead(10000))
        output += other.readAll();
    ASSERT_TRUE(output.contains("locked")) << output.constData();

    bool closedByClerk = false;
    // Runs when the progress dialog appears: the clerk's close click, then the COMMIT that frees
    // the lock, so the worker can go on only after the dialog is gone.
    kit::test::WhenWindowShown(QStringLiteral("CProgressDlg"), [&](HWND dialog) {
        kit::test::Click(dialog, QStringLiteral("closebtn"));
        kit::test::WaitForWindowGone(dialog);
        closedByClerk = kit::test::FindWindow(QStringLiteral("CProgressDlg")) == nullptr;
        other.write("COMMIT;\n");
        other.closeWriteChannel();
    });
    const QStringList prompts = Export();

    EXPECT_TRUE(closedByClerk);
    EXPECT_EQ(prompts, QStringList{Exported(3)});
    // Any recorded bar value would mean the worker updated the dialog after it was closed.
    EXPECT_TRUE(BarValues().empty()) << "the closed dialog was touched";
    ASSERT_EQ(BackupFiles().size(), 1);
    EXPECT_EQ(ReadBytes(QDir(ExportFolder()).filePath(BackupFiles().at(0))),
              Line(Invoice(1)) + Line(Invoice(2)) + Line(Invoice(3)));
    // Closing the shell's input after COMMIT lets it exit; exit code 0 shows its own commands
    // succeeded.
    other.waitForFinished(10000);
    EXPECT_EQ(other.state(), QProcess::NotRunning);
    EXPECT_EQ(other.exitCode(), 0) << (output + other.readAll()).constData();
}

TEST_F(ExportTest, InvoicesTheFileCannotCarryAreLeftOutAndCounted)
{
    // Three invoices carry a value the file cannot hold (a comma, a line break, Chinese text in a
    // type field); the Latin-1 check code and the Chinese remark can be written.
    QStringList comma = Invoice(2);
    comma[BackupValue] = QStringLiteral("1,000.00");
    QStringList lineBreak = Invoice(3);
    lineBreak[BackupCheckCode] = QStringLiteral("1234\n5678");
    QStringList wide = Invoice(4);
    wide[BackupTopType] = QStringLiteral("专票");
    QStringList latin1 = Invoice(5);
    latin1[BackupCheckCode] = QStringLiteral("Ré-ø");
    Store(Invoice(1), QStringLiteral("中文备注不影响导出"));
    Store(comma);
    Store(lineBreak);
    Store(wide);
    Store(latin1);

    // Exported(2) counts invoice 1 and the Latin-1 one; the appended text counts the three left
    // out and names each kind of reason.
    EXPECT_EQ(Export(), QStringList{Exported(2) + QStringLiteral("有3条数据无法写入备份文件（内容含有逗号；"
                                                                "内容含有换行符；内容含有汉字等无法写入备份文件的字符），未导出！")});
    ASSERT_EQ(BackupFiles().size(), 1);
    const QByteArray file = ReadBytes(QDir(ExportFolder()).filePath(BackupFiles().at(0)));
    const QByteArray remark = "," + BackupRemark::Encode(QStringLiteral("中文备注不影响导出")).toLatin1() + "\r\n";
    EXPECT_EQ(file, Line(Invoice(1)).replace("\r\n", remark) + Line(latin1)) << file.toStdString();
    // The bar still ends at 100 though only two of five rows were written.
    EXPECT_EQ(BarValues().back(), 100);
}

TEST_F(ExportTest, AFolderThatCannotTakeTheFileEndsTheExportWithItsReason)
{
    Store(Invoice(1));
    // A folder that does not exist: the failure prompt must name it and the export must not create
    // it.
    m_folderAnswer = QDir(ExportFolder()).filePath(QStringLiteral("missing"));
    const QStringList prompts = Export();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts.at(0).startsWith(QStringLiteral("导出失败："))) << prompts.at(0).toStdString();
    EXPECT_TRUE(prompts.at(0).contains(m_folderAnswer)) << prompts.at(0).toStdString();
    EXPECT_FALSE(QFileInfo::exists(m_folderAnswer));
    EXPECT_EQ(kit::test::FindWindow(QStringLiteral("CProgressDlg")), nullptr);
}

// Files may grow to a little more than one line: the second line's write
// fails part-way (as on a full disk), and the export stops there, leaving no
// file: half a backup would restore half a register.
TEST_F(ExportTest, AFailedWriteEndsTheExportAndLeavesNoFile)
{
    for (int n = 1; n <= 3; ++n)
        Store(Invoice(n));
    const QByteArray first = Line(Invoice(1));

    // A limit of one and a half lines lets the first line through and cuts the second: an 80-byte
    // line gives a 120-byte limit.
    FileSizeLimit limit(first.size() + first.size() / 2);
    ASSERT_TRUE(limit.IsActive());
    const QStringList prompts = Export();
    // Lifted before the assertions, so an early return cannot leave the limit on the rest of the
    // test run.
    limit.Lift();

    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts.at(0).startsWith(QStringLiteral("导出失败："))) << prompts.at(0).toStdString();
    EXPECT_TRUE(prompts.at(0).contains(QStringLiteral("File too large"))) << prompts.at(0).toStdString();
    EXPECT_TRUE(prompts.at(0).contains(QStringLiteral("未留下备份文件"))) << prompts.at(0).toStdString();
    EXPECT_TRUE(QDir(ExportFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(kit::test::FindWindow(QStringLiteral("CProgressDlg")), nullptr);
}

// A window built on a connection that failed to open.
TEST(ExportWithoutDatabase, ShowsTheDatabaseErrorClosesTheDialogAndLeavesNoFile)
{
    // The program's connection never opened; the database error is the only message.
    qputenv("KESTRIN_ECHO_TARGET", "127.0.0.1");
    // Captures the program's message boxes; cleared after the window is shown so only the export's
    // messages are counted.
    MessageBoxCapture messages;
    CAdoConnection connection;
    EXPECT_FALSE(connection.Open(QString(), QString(), QString(), -1,
                                 Statements::ConnectionString(QStringLiteral("/nonexistent/invoice.ss"))));
    QTemporaryDir folder;
    // The picker answers the temporary folder; it is reset afterwards so no other test inherits
    // it.
    kit::SetFolderPicker([&](HWND, const QString&) { return folder.path(); });
    SkinWithoutBrowser skin;
    ASSERT_TRUE(skin.Install());
    CKestrinWnd window(connection);
    ASSERT_NE(window.Create(nullptr, QStringLiteral("KestrinWnd"), UI_WNDSTYLE_FRAME, 0, 0, 0, 800, 572), nullptr);
    window.ShowWindow();
    kit::test::ProcessEvents(20);
    messages.Clear();
    QStringList prompts;
    {
        // The answerer's texts are copied before it leaves scope at the closing brace.
        PromptAnswerer answerer;
        SendMenuItem(window, QStringLiteral("menu_export"));
        prompts = answerer.Texts();
    }
    kit::SetFolderPicker({});

    // The database error arrives as one message box, not as a prompt.
    EXPECT_TRUE(prompts.isEmpty()) << prompts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(messages.Messages().size(), 1);
    EXPECT_EQ(kit::test::FindWindow(QStringLiteral("CProgressDlg")), nullptr);
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // The window is closed and gone before the connection, skin and folder are destroyed at the
    // end of scope.
    window.Close(1);
    kit::test::WaitForWindowGone(window.GetHWND());
}

} // namespace
