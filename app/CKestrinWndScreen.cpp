#include "app/CKestrinWnd.h"

#include "ui/CConfirmDlg.h"
#include "ui/CFileBatchDlg.h"
#include "ui/CFileProgressDlg.h"
#include "ui/CJsAlertDlg.h"
#include "ui/CProgressDlg.h"
#include "ui/kit/DesktopServices.h"
#include "ui/kit/FileServices.h"
#include "ui/kit/GuiThread.h"
#include "ui/kit/MessageBox.h"

namespace {

// A modal dialog over the window while work runs. The work's reports and
// result reach it on the GUI thread; once its modal loop has ended (the
// work finished, or the clerk closed it) they are dropped.
template <typename Dialog>
class DialogProgress : public DeskScreen::Progress {
public:
    DialogProgress(Dialog* dialog, HWND owner, const QString& title) : m_dialog(dialog)
    {
        m_open = m_dialog->Create(owner, title, UI_WNDSTYLE_DIALOG, 0) != nullptr;
        if (m_open)
            m_dialog->CenterWindow();
    }
    ~DialogProgress() override { delete m_dialog; }

    void Move(int percent) override
    {
        if (m_open)
            MoveBar(percent);
    }
    void Describe(qsizetype index, qsizetype total, const QString& name) override
    {
        if constexpr (std::is_same_v<Dialog, CFileProgressDlg>) {
            if (m_open)
                m_dialog->ShowFile(index, total, name);
        }
    }
    void Hold() override
    {
        if (m_open)
            m_dialog->ShowModal();
        m_open = false;
    }
    void Finish() override
    {
        if (!m_open)
            return;
        Move(100);
        m_dialog->Close(1);
        m_open = false;
    }

private:
    void MoveBar(int percent)
    {
        if constexpr (std::is_same_v<Dialog, CProgressDlg>)
            m_dialog->SetProgress(percent);
    }

    Dialog* m_dialog;
    bool m_open = false;
};

} // namespace

void CKestrinWnd::Screen::Prompt(const QString& message, const QString& detail)
{
    // From a worker the whole prompt runs on the GUI thread, so the clerk
    // cannot dismiss the box between its creation and its modal loop.
    if (!kit::IsGuiThread()) {
        kit::RunOnGuiThread([&] { Prompt(message, detail); });
        return;
    }
    auto* dlg = new CJsAlertDlg;
    dlg->SetMessage(message, detail);
    dlg->Create(m_window.GetHWND(), QStringLiteral("提示"), UI_WNDSTYLE_DIALOG, 0);
    dlg->CenterWindow();
    dlg->ShowModal();
}

void CKestrinWnd::Screen::ShowError(const QString& description)
{
    kit::ShowMessageBox(description);
}

bool CKestrinWnd::Screen::Ask(const Question& question)
{
    auto* dlg = new CConfirmDlg;
    dlg->SetMessage(question.text, question.detail);
    if (!question.confirm.isEmpty())
        dlg->SetButtonTexts(question.confirm, question.confirmKey, question.cancel, question.cancelKey,
                            question.destructive);
    if (dlg->Create(m_window.GetHWND(), QStringLiteral("请确认"), UI_WNDSTYLE_DIALOG, 0) == nullptr) {
        delete dlg;
        return false;
    }
    dlg->CenterWindow();
    return dlg->ShowModal() == CConfirmDlg::kConfirmed;
}

bool CKestrinWnd::Screen::AskBatchRemark(const QString& chosen, QString& remark)
{
    return CFileBatchDlg::Ask(m_window.GetHWND(), chosen, remark);
}

void CKestrinWnd::Screen::ShowWaiting(const QString& text)
{
    m_window.ShowWaiting(text);
}

QString CKestrinWnd::Screen::PickFolder(const QString& title, const QString& startFolder)
{
    return kit::PickFolder(m_window.GetHWND(), title, startFolder);
}

QString CKestrinWnd::Screen::PickOpenFile(const QString& startFolder, const QString& filter)
{
    return kit::PickOpenFile(m_window.GetHWND(), startFolder, filter);
}

QStringList CKestrinWnd::Screen::PickOpenFiles(const QString& title, const QString& filter, const QString& startFolder)
{
    return kit::PickOpenFiles(m_window.GetHWND(), title, filter, startFolder);
}

QString CKestrinWnd::Screen::PickSaveFile(const QString& title, const QString& suggested, const QString& filter)
{
    return kit::PickSaveFile(m_window.GetHWND(), title, suggested, filter);
}

std::unique_ptr<DeskScreen::Progress> CKestrinWnd::Screen::OpenProgress(const ProgressRequest& request)
{
    if (request.perFile)
        return std::make_unique<DialogProgress<CFileProgressDlg>>(new CFileProgressDlg(request.stop),
                                                                  m_window.GetHWND(), request.title);
    CProgressDlg* dialog = m_window.NewProgressDialog();
    dialog->SetMessage(request.text);
    dialog->SetStopAction(request.stop);
    return std::make_unique<DialogProgress<CProgressDlg>>(dialog, m_window.GetHWND(), request.title);
}
