/*
 * Drives the main window's file intake end to end. Files dropped on the window or chosen from the
 * menu go through a batch whose remark and result dialogs the fixture answers. A file dropped on a
 * query row is checked against that row's invoice. The fixture writes files into the database's
 * folder and sends a drop as drag-enter then drop. Dialog handlers are registered before the
 * action that opens them, and the result handler copies the result list and summary into members
 * that tests wait on through m_bResultShown; the checks then read the INVOICE and vault tables
 * directly.
 */
#include "einvoice/InvoiceFileBatch.h"
#include "tests/einvoice/InvoiceFixtures.h"
#include "tests/support/MainWindowFixture.h"
#include "ui/kit/CListTextElementUI.h"
#include "ui/kit/CListUI.h"
#include "ui/kit/DesktopServices.h"
#include "ui/kit/FileServices.h"
#include "ui/kit/WindowImplBase.h"
#include "ui/kit/WindowWidget.h"

#include <QApplication>
#include <QFileInfo>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTableView>
#include <QUrl>

using namespace InvoiceFixtures;

namespace {

class FileDropWindowTest : public MainWindowFixture {
protected:
    // Files go into the temporary database's folder so they share its lifetime; a failed write
    // fails the test, but the path is still returned.
    QString Write(const QString& name, const QByteArray& data)
    {
        const QString path = QDir(Database().Directory()).filePath(name);
        EXPECT_TRUE(WriteFile(path, data));
        return path;
    }

    // Drops `paths` on the main window as a file manager does: the drag
    // enters, then the drop.
    void Drop(const QStringList& paths, const QPoint& point = QPoint(400, 300))
    {
        // Both events share one QMimeData, which is freed only after the drop has been delivered.
        auto* mime = new QMimeData;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        mime->setUrls(urls);
        QDragEnterEvent enter(point, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Hwnd(), &enter);
        // If the window refuses the enter, the drop is never sent; the ASSERT returns from Drop
        // only, and mime is not freed on that path.
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(point), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Hwnd(), &drop);
        EXPECT_TRUE(drop.isAccepted());
        delete mime;
    }

    // Answers the batch's dialogs: the remark typed, 开始登记, then the result
    // view read and closed. The result's rows and summary are kept.
    void AnswerBatch(const QString& remark)
    {
        // Registered before the drop or menu entry that opens the dialog; each handler runs when
        // its dialog appears.
        kit::test::WhenModalWindowShown(QStringLiteral("CFileBatchDlg"), [remark](HWND hwnd) {
            auto* dialog = dynamic_cast<WindowImplBase*>(CWindowWnd::FromHandle(hwnd));
            // With no remark given, the field keeps whatever the dialog shows.
            if (!remark.isEmpty())
                kit::test::TypeInto(dialog->FindControl(QStringLiteral("editBatchRemark")), remark);
            kit::test::Click(hwnd, QStringLiteral("ButtonConfirm"));
        });
        // Waits up to 60 s for the result dialog, which only comes once every file has been read.
        kit::test::WhenModalWindowShown(
            QStringLiteral("CFileResultDlg"),
            [this](HWND hwnd) {
                auto* dialog = dynamic_cast<WindowImplBase*>(CWindowWnd::FromHandle(hwnd));
                m_summary = dialog->FindControl(QStringLiteral("TextSummary"))->GetText();
                auto* list = dynamic_cast<CListUI*>(dialog->FindControl(QStringLiteral("listResult")));
                m_rows.clear();
                // Columns 0 to 2 of each row: the file name, the invoice number and the outcome
                // text.
                for (int i = 0; i < list->GetCount(); ++i)
                    m_rows << QStringList{list->GetItemAt(i)->GetText(0), list->GetItemAt(i)->GetText(1),
                                          list->GetItemAt(i)->GetText(2)};
                if (!m_screenshot.isEmpty())
                    kit::test::SaveScreenshot(hwnd, m_screenshot);
                // Save calls the save picker that the test installed. m_bResultShown is set last,
                // so a waiting test reads complete rows and summary.
                kit::test::Click(hwnd, QStringLiteral("ButtonSave"));
                kit::test::Click(hwnd, QStringLiteral("ButtonClose"));
                m_bResultShown = true;
            },
            60000);
    }

    // Filled by the result handler and read by the test only after WaitUntil sees m_bResultShown.
    QList<QStringList> m_rows;
    QString m_summary;
    // Left empty, no screenshot is taken.
    QString m_screenshot;
    bool m_bResultShown = false;
};

TEST_F(FileDropWindowTest, DroppedMixedBatchShowsEachFileAndStoresTheNewInvoice)
{
    // One invoice was registered from a file before.
    const QString stored = Write(QStringLiteral("stored.ofd"), OfdWithQr(CodedPayload()));
    // Running a batch directly on the connection keeps stored.ofd beforehand, so dropping the same
    // file again takes the already-kept-file path.
    InvoiceFileBatch(Database().Connection()).Run({stored}, QString(), nullptr, {});
    // The first 16 characters of the stored vault time, which the first result row must quote.
    const QString keptAt =
        Database().ReadRows(QStringLiteral("select VF_TIME from VAULT_FILE")).first().first().ToText().left(16);

    // The files are a file already kept, a new invoice, an XML of the same invoice as new.pdf, and
    // a broken PDF; the result rows must come back in this order.
    const QStringList files{stored, Write(QStringLiteral("new.pdf"), VectorPdf({DigitalPayload()})),
                            Write(QStringLiteral("same.xml"), EInvoiceXml(kDigitalNumber, QStringLiteral("2024-12-05"),
                                                                          QStringLiteral("1130.00"), QStringLiteral("01"))),
                            Write(QStringLiteral("broken.pdf"), QByteArray("%PDF-1.7\nbroken"))};
    QString savedPath;
    // Returns a path in the database folder with the suggested name, so the CSV can be read back
    // afterwards.
    kit::SetSaveFilePicker([&](HWND, const QString&, const QString& suggested, const QString&) {
        savedPath = QDir(Database().Directory()).filePath(QFileInfo(suggested).fileName());
        return savedPath;
    });
    AnswerBatch(QStringLiteral("王五"));
    Drop(files);
    ASSERT_TRUE(kit::test::WaitUntil([this] { return m_bResultShown; }, 60000));
    // Reset so the picker does not carry over into later tests.
    kit::SetSaveFilePicker({});

    ASSERT_EQ(m_rows.size(), 4);
    EXPECT_EQ(m_rows[0], (QStringList{QStringLiteral("stored.ofd"), QStringLiteral("12345678"),
                                      QStringLiteral("同一文件已于%1登记（原文件名stored.ofd）").arg(keptAt)}));
    EXPECT_EQ(m_rows[1], (QStringList{QStringLiteral("new.pdf"), kDigitalNumber, QStringLiteral("已登记")}));
    // same.xml holds kDigitalNumber, as new.pdf does, so it is a duplicate within this batch and
    // is kept as an original instead of being stored twice.
    EXPECT_EQ(m_rows[2], (QStringList{QStringLiteral("same.xml"), kDigitalNumber, QStringLiteral("本批重复，已补存原件")}));
    EXPECT_EQ(m_rows[3][0], QStringLiteral("broken.pdf"));
    EXPECT_TRUE(m_rows[3][2].startsWith(QStringLiteral("无法读取文件："))) << m_rows[3][2].toStdString();
    // 4 files = 1 registered (new.pdf) + 1 batch duplicate (same.xml) + 1 unreadable (broken.pdf)
    // + 1 file kept before (stored.ofd), with 0 already existing.
    EXPECT_TRUE(m_summary.startsWith(QStringLiteral(
        "共 4 个文件：已登记 1 张，已存在 0 张，本批重复 1 张，未识别 1 个文件，补存原件 1 张，已登记过的同一文件 1 个")))
        << m_summary.toStdString();

    // One row for the digital invoice despite two files holding it; the remark typed into the
    // dialog becomes its INV_BACKUP.
    const auto rows = Database().ReadRows(QStringLiteral("select * from INVOICE where INV_NUMBER = '%1'").arg(kDigitalNumber));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value("INV_BACKUP").ToText(), QStringLiteral("王五"));
    EXPECT_EQ(rows[0].value("IS_AUTOSCAN").ToText(), QStringLiteral("1"));

    // 保存为 CSV wrote the lines.
    QFile csv(savedPath);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << savedPath.toStdString();
    // A line begins with the file name followed by a comma.
    EXPECT_TRUE(csv.readAll().contains("\nnew.pdf,"));
}

TEST_F(FileDropWindowTest, MenuEntryTakesSeveralFilesAndAWebAddressIsNoDrop)
{
    const QString file = Write(QStringLiteral("a.xml"), EInvoiceXml(kDigitalNumber, QStringLiteral("2024-12-05"),
                                                                     QStringLiteral("1130.00"), QStringLiteral("02")));
    QString filter;
    // Records the filter offered to the clerk and returns the one file.
    kit::SetOpenFilesPicker([&](HWND, const QString&, const QString& given) {
        filter = given;
        return QStringList{file};
    });
    // The clerk cancels 保存为 CSV.
    kit::SetSaveFilePicker([](HWND, const QString&, const QString&, const QString&) { return QString(); });
    AnswerBatch(QString());
    // Triggers the menu_files entry through the window's notification path, as a menu click would.
    kit::test::Notify(Window(), QStringLiteral("menu_files"), QStringLiteral("menu_files"));
    ASSERT_TRUE(kit::test::WaitUntil([this] { return m_bResultShown; }, 60000));
    kit::SetOpenFilesPicker({});
    kit::SetSaveFilePicker({});
    EXPECT_TRUE(filter.contains(QStringLiteral("*.ofd"))) << filter.toStdString();
    ASSERT_EQ(m_rows.size(), 1);
    EXPECT_EQ(m_rows[0][2], QStringLiteral("已登记"));

    // A dragged web address is not taken.
    QMimeData mime;
    // A URL that is not a local file must be refused at drag enter, so no drop follows.
    mime.setUrls({QUrl(QStringLiteral("http://127.0.0.1/invoice.pdf"))});
    QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Hwnd(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

// A file dropped on a row of the query page is that invoice's original:
// kept when it holds that invoice, refused with a prompt when it holds
// another; nothing is registered either way.
TEST_F(FileDropWindowTest, AFileDroppedOnARowIsKeptAsThatInvoicesOriginal)
{
    // Inserted directly, so the query lists exactly this invoice in row 0.
    Database().Run(QStringLiteral("INSERT INTO INVOICE(INV_SUBTYPE, INV_CODE, INV_NUMBER, INV_VALUE, INV_DATE, "
                                  "INV_OPDATE, INV_STATUS) VALUES('31', '', '%1', '1130.00', #2024-12-05#, "
                                  "#2024-12-06#, '1')")
                       .arg(kDigitalNumber));
    ASSERT_TRUE(Click("query"));
    ASSERT_EQ(Query(), "");
    auto* view = qobject_cast<QTableView*>(List().PeekWidget());
    ASSERT_NE(view, nullptr);
    // The centre of row 0, column 2, mapped from the viewport into the window's coordinates,
    // because Drop sends its events to the top window.
    const QPoint onRow = view->viewport()->mapTo(view->window(), view->visualRect(view->model()->index(0, 2)).center());

    QString prompt;
    // Reads the prompt and confirms it; the non-empty text ends the wait below.
    kit::test::WhenModalWindowShown(QStringLiteral("CJsAlertDlg"), [&prompt](HWND dlg) {
        auto* window = static_cast<WindowImplBase*>(CWindowWnd::FromHandle(dlg));
        prompt = window->FindControl(QStringLiteral("TextName"))->GetText();
        kit::test::Click(dlg, QStringLiteral("ButtonConfirm"));
    });
    // A PDF holding another number, dropped on the row, must raise the prompt and keep nothing.
    Drop({Write("别张.pdf", VectorPdf({DigitalPayload(QStringLiteral("24112000000099999999"))}))}, onRow);
    ASSERT_TRUE(kit::test::WaitUntil([&prompt] { return !prompt.isEmpty(); }, 30000));
    EXPECT_TRUE(prompt.contains(QStringLiteral("不是所选发票"))) << prompt.toStdString();

    Drop({Write("本张.pdf", VectorPdf({DigitalPayload()}))}, onRow);
    ASSERT_TRUE(kit::test::WaitUntil([this] { return Text("queryState").contains(QStringLiteral("已补存原件")); }, 30000))
        << Text("queryState").toStdString();
    // Column 12 reports the original; the PDF alone is shown as lacking the XML.
    EXPECT_EQ(Column(12), QStringList{QStringLiteral("有（缺少XML）")});
    // One vault link and still one invoice: the dropped file is linked to the existing row, not
    // registered anew.
    EXPECT_EQ(Database().ReadRows(QStringLiteral("select VL_NUMBER from VAULT_LINK")).size(), 1);
    EXPECT_EQ(Database().ReadRows(QStringLiteral("select INV_NUMBER from INVOICE")).size(), 1);
}

} // namespace
