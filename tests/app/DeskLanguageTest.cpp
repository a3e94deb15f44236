// Qt's own dialogs and the calendar in Chinese while the system speaks
// English: this program runs under LANG=C (see CMakeLists.txt), and installs
// the translations as the program's start does.
#include "tests/support/MainWindowFixture.h"

#include "tests/support/KitTestSupport.h"
#include "ui/kit/CControlUI.h"
#include "ui/kit/ChineseLocale.h"
#include "ui/kit/DateFieldWidget.h"
#include "ui/kit/DesktopServices.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTemporaryDir>
#include <QDir>
#include <QDateTime>
#include <QFileInfo>

#include <functional>

namespace {

class DeskLanguageTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_NE(QLocale::system().language(), QLocale::Chinese) << "run under LANG=C";
        ASSERT_TRUE(kit::InstallChineseLocale()) << kit::QtTranslationFile().toStdString();
        MainWindowFixture::SetUp();
    }
};

// Texts of every label and button of the open file dialog, then cancels it.
QStringList ReadAndCancelFileDialog()
{
    QStringList texts;
    bool seen = false;
    std::function<void()> poll;
    poll = [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            QTimer::singleShot(20, poll);
            return;
        }
        seen = true;
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            texts << label->text();
        for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
            texts << button->text();
        dialog->reject();
    };
    QTimer::singleShot(20, poll);
    const QString chosen = kit::PickOpenFile(nullptr, QDir::tempPath(), QStringLiteral("备份文件 (Backup*.dat)"));
    EXPECT_TRUE(seen);
    EXPECT_TRUE(chosen.isEmpty());
    return texts;
}

TEST_F(DeskLanguageTest, TheFileDialogSpeaksChinese)
{
    const QStringList texts = ReadAndCancelFileDialog();
    const QString all = texts.join(u'|');
    for (const char* expected : {"查找范围", "文件名称", "文件类型", "取消"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(expected))) << expected << " in " << all.toStdString();
    for (const char* english : {"Look in", "File name", "Cancel"})
        EXPECT_FALSE(all.contains(QLatin1String(english))) << english << " in " << all.toStdString();
}

// The file list of the dialog: a folder's type, the size column's header
// and the dates, read from the view as the clerk sees them. Qt's own
// translation alone gives "Folder", "体积" and "13 Dec 2025 13:51" here.
TEST_F(DeskLanguageTest, TheFileListNamesFoldersSizesAndDatesInChinese)
{
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("子文件夹")));
    QString type;
    QString date;
    QString sizeHeader;
    bool seen = false;
    std::function<void()> poll;
    poll = [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* view = dialog == nullptr ? nullptr : dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        if (view == nullptr || view->model()->rowCount(view->rootIndex()) == 0) {
            QTimer::singleShot(20, poll);
            return;
        }
        seen = true;
        const QAbstractItemModel* model = view->model();
        type = model->index(0, 2, view->rootIndex()).data().toString();
        date = model->index(0, 3, view->rootIndex()).data().toString();
        sizeHeader = model->headerData(1, Qt::Horizontal).toString();
        dialog->reject();
    };
    QTimer::singleShot(20, poll);
    EXPECT_TRUE(kit::PickFolder(nullptr, QStringLiteral("请选择路径:"), folder.path()).isEmpty());
    ASSERT_TRUE(seen);
    EXPECT_EQ(type, QStringLiteral("文件夹"));
    EXPECT_EQ(sizeHeader, QStringLiteral("大小"));
    const QDateTime modified = QFileInfo(folder.filePath(QStringLiteral("子文件夹"))).lastModified();
    EXPECT_EQ(date, modified.toString(QStringLiteral("yyyy/M/d HH:mm"))) << date.toStdString();
}

TEST_F(DeskLanguageTest, TheCalendarSpeaksChineseWithOurOwnArrows)
{
    ASSERT_TRUE(TypeInto("controlDate", "2026-12-15"));
    auto* field = qobject_cast<kit::DateFieldWidget*>(Control(QStringLiteral("controlDate"))->GetWidget());
    ASSERT_NE(field, nullptr);
    field->OpenCalendar();
    QCalendarWidget* calendar = field->Calendar();
    ASSERT_NE(calendar, nullptr);
    ASSERT_TRUE(kit::test::WaitUntil([calendar] { return calendar->isVisible(); }));

    const auto* title = calendar->findChild<QLabel*>(QStringLiteral("kitCalendarTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("2026年12月"));
    calendar->showNextMonth();
    EXPECT_EQ(title->text(), QStringLiteral("2027年1月"));

    // The weekday row, Monday first.
    const auto* table = calendar->findChild<QTableView*>();
    ASSERT_NE(table, nullptr);
    QStringList days;
    for (int column = 0; column < 7; ++column)
        days << table->model()->data(table->model()->index(0, column)).toString();
    EXPECT_EQ(days, QStringList({"一", "二", "三", "四", "五", "六", "日"}));

    // Drawn at the screen's own pixels: at 2x the arrow is a 2x picture,
    // not a small one scaled up, and it has something drawn in it.
    for (const char* name : {"qt_calendar_prevmonth", "qt_calendar_nextmonth"}) {
        const auto* arrow = calendar->findChild<QToolButton*>(QLatin1String(name));
        ASSERT_NE(arrow, nullptr) << name;
        for (const qreal ratio : {1.5, 2.0}) {
            const QPixmap pixmap = arrow->icon().pixmap(QSize(16, 16), ratio);
            EXPECT_EQ(pixmap.devicePixelRatio(), ratio) << name;
            EXPECT_EQ(pixmap.width(), qRound(16 * ratio)) << name;
            const QImage image = pixmap.toImage();
            int drawn = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    drawn += qAlpha(image.pixel(x, y)) > 0;
            EXPECT_GT(drawn, 0) << name;
        }
    }
    calendar->close();
}

} // namespace
