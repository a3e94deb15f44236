/*
 * Shows a finished batch's outcome and lets the clerk copy or save it. The constructor takes a
 * ready-made Content. OnLayoutReady puts its summary and rows into the controls, and the buttons
 * hand plainText to the clipboard or csv to a file. ShowNote reports each action in the summary
 * label instead of opening another window. Show creates, centres and runs the dialog, which
 * deletes itself in OnFinalMessage.
 */
#include "ui/CFileResultDlg.h"

#include "ui/kit/CLabelUI.h"
#include "ui/kit/CListTextElementUI.h"
#include "ui/kit/CListUI.h"
#include "ui/kit/DesktopServices.h"
#include "ui/kit/FileServices.h"

#include <QSaveFile>

namespace {

// ShowNote uses the first colour for success and the second for failure.
constexpr DWORD kNoteColour = 0xFF1F8A4C;
constexpr DWORD kErrorColour = 0xFFD93025;

} // namespace

CFileResultDlg::CFileResultDlg(Content content)
    : m_content(std::move(content))
{
    // Nothing to cancel: Esc only closes, as 关闭 does.
    SetClosesOnEscape(IDOK);
}

QString CFileResultDlg::WindowClassName() const
{
    return QStringLiteral("CFileResultDlg");
}

QString CFileResultDlg::SkinFile()
{
    return QStringLiteral("FileResult.xml");
}

LRESULT CFileResultDlg::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // A scanner's trailing Enter must not close the result unread.
    if (uMsg == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_SPACE))
        return 0;
    return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

void CFileResultDlg::OnLayoutReady()
{
    if (auto* label = dynamic_cast<CLabelUI*>(FindControl(QStringLiteral("TextSummary"))))
        label->SetText(m_content.summary);
    // Each row is added to the list before its cells are set. Column i takes cells[i].
    if (auto* list = dynamic_cast<CListUI*>(FindControl(QStringLiteral("listResult")))) {
        for (const QStringList& cells : m_content.rows) {
            auto* row = new CListTextElementUI;
            list->Add(row);
            for (int column = 0; column < cells.size(); ++column)
                row->SetText(column, cells[column]);
        }
    }
}

void CFileResultDlg::Notify(TNotifyUI& msg)
{
    if (msg.sType == QLatin1String("click") && msg.pSender != nullptr) {
        const QString name = msg.pSender->GetName();
        if (name == QLatin1String("ButtonCopy")) {
            kit::CopyToClipboard(m_content.plainText);
            // The count is the number of rows plus one: with 12 rows, the note reads 13.
            ShowNote(QStringLiteral("已复制 %1 行").arg(m_content.rows.size() + 1), false);
            return;
        }
        if (name == QLatin1String("ButtonSave")) {
            SaveCsv();
            return;
        }
        // The title bar's "closebtn" is the window base's: Close(IDOK) too.
        if (name == QLatin1String("ButtonClose")) {
            Close(IDOK);
            return;
        }
    }
    WindowImplBase::Notify(msg);
}

void CFileResultDlg::SaveCsv()
{
    const QString path = kit::PickSaveFile(GetHWND(), QStringLiteral("保存登记结果"), m_content.suggestedCsvPath,
                                           QStringLiteral("CSV 文件 (*.csv)"));
    // With an empty path, nothing is written and no note appears.
    if (path.isEmpty())
        return;
    // Whole or not at all: a half-written result is worse than none.
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit. A failed open,
    // a short write or a failed commit therefore leaves any existing file unchanged, and the
    // checks stop at the first failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(m_content.csv) != m_content.csv.size() || !file.commit()) {
        ShowNote(QStringLiteral("保存失败：%1").arg(file.errorString()), true);
        return;
    }
    // csvSaved is optional and runs only after a successful commit.
    if (m_content.csvSaved)
        m_content.csvSaved(path);
    ShowNote(QStringLiteral("已保存到 %1").arg(path), false);
}

void CFileResultDlg::ShowNote(const QString& text, bool error)
{
    if (auto* label = dynamic_cast<CLabelUI*>(FindControl(QStringLiteral("TextSummary")))) {
        // The note is always appended to the original summary, so a new note replaces the previous
        // one instead of piling up.
        label->SetText(m_content.summary + QStringLiteral("　（") + text + QStringLiteral("）"));
        label->SetTextColor(error ? kErrorColour : kNoteColour);
    }
}

void CFileResultDlg::OnFinalMessage(HWND)
{
    delete this;
}

void CFileResultDlg::Show(HWND owner, Content content)
{
    auto* dlg = new CFileResultDlg(std::move(content));
    // Without a window, OnFinalMessage never runs, so the object is freed here.
    if (dlg->Create(owner, QStringLiteral("发票文件登记结果"), UI_WNDSTYLE_DIALOG, 0) == nullptr) {
        delete dlg;
        return;
    }
    dlg->CenterWindow();
    dlg->ShowModal();
}
