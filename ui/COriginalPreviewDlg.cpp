/*
 * Shows one invoice's kept files in a modal dialog. Show creates the self-deleting object.
 * OnLayoutReady fills the title and the file list and opens file 0. After that, ShowFile and
 * ShowPage drive the view from list selections and paging clicks. Each file is loaded through the
 * Content's load callback the first time it is chosen and cached in m_loaded by index, so later
 * visits reuse it. Saving goes through the save callback, and the note it returns is shown, in the
 * error colour when it reports a failure.
 */
#include "ui/COriginalPreviewDlg.h"

#include "ui/kit/CLabelUI.h"
#include "ui/kit/CListTextElementUI.h"
#include "ui/kit/CListUI.h"
#include "ui/kit/CPictureUI.h"

#include <algorithm>

namespace {

constexpr DWORD kNoteColour = 0xFF1F8A4C;
constexpr DWORD kErrorColour = 0xFFD93025;

} // namespace

COriginalPreviewDlg::COriginalPreviewDlg(Content content)
    : m_content(std::move(content))
    , m_loaded(static_cast<size_t>(m_content.files.size()))
{
    // Escape closes the dialog the same way the close button does, with IDOK.
    SetClosesOnEscape(IDOK);
}

QString COriginalPreviewDlg::WindowClassName() const
{
    return QStringLiteral("COriginalPreviewDlg");
}

QString COriginalPreviewDlg::SkinFile()
{
    return QStringLiteral("OriginalPreview.xml");
}

void COriginalPreviewDlg::OnLayoutReady()
{
    if (CControlUI* title = FindControl(QStringLiteral("TextTitle")))
        title->SetText(m_content.title);
    if (auto* list = dynamic_cast<CListUI*>(FindControl(QStringLiteral("listFiles")))) {
        for (const QStringList& cells : m_content.files) {
            auto* row = new CListTextElementUI;
            list->Add(row);
            for (int column = 0; column < cells.size(); ++column)
                row->SetText(column, cells[column]);
        }
        // One file needs no list.
        list->SetVisible(m_content.files.size() > 1);
    }
    // With no files, ShowFile(0) returns at once and m_nFile stays -1, which both ShowPage and the
    // save button check.
    ShowFile(0);
}

void COriginalPreviewDlg::ShowFile(int file)
{
    if (file < 0 || file >= m_content.files.size())
        return;
    m_nFile = file;
    // The selection is changed only when it differs. Any itemselect notification this raises then
    // finds its index equal to m_nFile in Notify, so nothing is reloaded.
    if (auto* list = dynamic_cast<CListUI*>(FindControl(QStringLiteral("listFiles"))); list && list->GetCurSel() != file)
        list->SelectItem(file);
    std::optional<Shown>& loaded = m_loaded[static_cast<size_t>(file)];
    if (!loaded)
        loaded = m_content.load ? m_content.load(file) : Shown{};
    if (auto* problem = dynamic_cast<CLabelUI*>(FindControl(QStringLiteral("textProblem")))) {
        problem->SetText(loaded->problem);
        problem->SetVisible(!loaded->problem.isEmpty());
    }
    // The invoice data replaces the picture only when the file has no pages and has some facts;
    // with neither, the empty picture stays shown.
    const bool facts = loaded->pages.isEmpty() && !loaded->facts.isEmpty();
    if (CControlUI* text = FindControl(QStringLiteral("textFacts"))) {
        text->SetText(loaded->facts.join(QLatin1Char('\n')));
        text->SetVisible(facts);
    }
    if (CControlUI* picture = FindControl(QStringLiteral("picturePage")))
        picture->SetVisible(!facts);
    // Clears any note left from saving the previous file.
    ShowNote(QString());
    ShowPage(0);
}

void COriginalPreviewDlg::ShowPage(int page)
{
    if (m_nFile < 0)
        return;
    const Shown& shown = *m_loaded[static_cast<size_t>(m_nFile)];
    const int pages = static_cast<int>(shown.pages.size());
    // Out-of-range pages are clamped, not refused: with 3 pages, page -1 gives 0 and page 5 gives
    // 2; with no pages the page is 0.
    m_nPage = pages == 0 ? 0 : std::clamp(page, 0, pages - 1);
    if (auto* picture = dynamic_cast<CPictureUI*>(FindControl(QStringLiteral("picturePage"))))
        picture->SetImage(pages == 0 ? QImage() : shown.pages[m_nPage]);
    // With 3 pages and m_nPage 1 the label reads "第 2/3 页"; a single page gets an empty label and
    // no paging buttons.
    if (CControlUI* label = FindControl(QStringLiteral("textPage")))
        label->SetText(pages > 1 ? QStringLiteral("第 %1/%2 页").arg(m_nPage + 1).arg(pages) : QString());
    for (const char* name : {"ButtonPrevious", "ButtonNext"}) {
        if (CControlUI* button = FindControl(QLatin1String(name)))
            button->SetVisible(pages > 1);
    }
}

void COriginalPreviewDlg::Notify(TNotifyUI& msg)
{
    const QString name = msg.pSender != nullptr ? msg.pSender->GetName() : QString();
    if (msg.sType == QLatin1String("itemselect") && name == QLatin1String("listFiles")) {
        // wParam carries the selected row's index.
        if (static_cast<int>(msg.wParam) != m_nFile)
            ShowFile(static_cast<int>(msg.wParam));
        return;
    }
    if (msg.sType == QLatin1String("click")) {
        if (name == QLatin1String("ButtonPrevious")) {
            ShowPage(m_nPage - 1);
            return;
        }
        if (name == QLatin1String("ButtonNext")) {
            ShowPage(m_nPage + 1);
            return;
        }
        if (name == QLatin1String("ButtonSave")) {
            // An empty note from a cancelled save clears the note label.
            if (m_content.save && m_nFile >= 0)
                ShowNote(m_content.save(m_nFile));
            return;
        }
        if (name == QLatin1String("ButtonClose")) {
            Close(IDOK);
            return;
        }
    }
    WindowImplBase::Notify(msg);
}

void COriginalPreviewDlg::ShowNote(const QString& text)
{
    if (auto* label = dynamic_cast<CLabelUI*>(FindControl(QStringLiteral("textNote")))) {
        // Any note containing "失败" is treated as an error and drawn in kErrorColour; every other
        // note uses kNoteColour.
        label->SetTextColor(text.contains(QStringLiteral("失败")) ? kErrorColour : kNoteColour);
        label->SetText(text);
    }
}

void COriginalPreviewDlg::OnFinalMessage(HWND)
{
    delete this;
}

void COriginalPreviewDlg::Show(HWND owner, Content content)
{
    auto* dlg = new COriginalPreviewDlg(std::move(content));
    // When Create fails the window never existed, so OnFinalMessage cannot delete the object and
    // it is deleted here instead.
    if (dlg->Create(owner, QStringLiteral("原件预览"), UI_WNDSTYLE_DIALOG, 0) == nullptr) {
        delete dlg;
        return;
    }
    dlg->CenterWindow();
    // dlg is not used after this call, because the end of its window deletes it through
    // OnFinalMessage.
    dlg->ShowModal();
}
