/*
 * Connects the desk's screen requests to this window's dialogs, file pickers and message box, each
 * owned by the window's handle. OpenProgress wraps a progress dialog in DialogProgress, whose open
 * flag decides whether reports still reach the dialog. PromptOver and AskOver build, show and end
 * their dialogs inside one kit::RunOnGuiThread call. When a dialog cannot be created, a prompt
 * turns into a logged warning and a question goes unanswered. Open and BringToFront show the main
 * frame.
 */
#include "app/CKestrinWnd.h"

#include "ui/CConfirmDlg.h"
#include "ui/CFileBatchDlg.h"
#include "ui/CFileProgressDlg.h"
#include "ui/CJsAlertDlg.h"
#include "ui/CProgressDlg.h"
#include "ui/CTextDlg.h"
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
    // The dialog counts as open only if Create returned a window; an unopened dialog takes no
    // reports, and Hold skips its modal loop.
    DialogProgress(Dialog* dialog, HWND owner, const QString& title) : m_dialog(dialog)
    {
        m_open = m_dialog->Create(owner, title, UI_WNDSTYLE_DIALOG, 0) != nullptr;
        if (m_open)
            m_dialog->CenterWindow();
    }
    // The wrapper owns the dialog from construction on, including one that could not be created.
    ~DialogProgress() override { delete m_dialog; }

    void Move(int percent) override
    {
        if (m_open)
            MoveBar(percent);
    }
    // Only the per-file dialog shows a file's name and position; for the plain dialog this
    // compiles to nothing.
    void Describe(qsizetype index, qsizetype total, const QString& name) override
    {
        if constexpr (std::is_same_v<Dialog, CFileProgressDlg>) {
            if (m_open)
                m_dialog->ShowFile(index, total, name);
        }
    }
    // Blocks in the modal loop until Finish closes the dialog or the clerk does; clearing the flag
    // afterwards drops any later Move, Describe or Finish.
    void Hold() override
    {
        if (m_open)
            m_dialog->ShowModal();
        m_open = false;
    }
    // Fills the bar to 100 before closing with 1, which ends the loop Hold is waiting in.
    void Finish() override
    {
        if (!m_open)
            return;
        Move(100);
        m_dialog->Close(1);
        m_open = false;
    }

private:
    // Only the plain dialog has a percentage bar, so the per-file dialog ignores Move.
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
    PromptOver(&m_window, message, detail);
}

void CKestrinWnd::Screen::ShowError(const QString& description)
{
    kit::ShowMessageBox(description);
}

bool CKestrinWnd::Screen::Ask(const Question& question)
{
    // A dialog that could not be created gives no answer, which counts as declined here.
    return AskOver(&m_window, question).value_or(false);
}

bool CKestrinWnd::Screen::AskBatchRemark(const QString& chosen, QString& remark)
{
    return CFileBatchDlg::Ask(m_window.GetHWND(), chosen, remark);
}

std::optional<DeskScreen::TextAnswer> CKestrinWnd::Screen::AskText(const TextRequest& request)
{
    return CTextDlg::Ask(m_window.GetHWND(), request);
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
    // A per-file request gets the file dialog with only the stop action; the plain dialog also
    // takes the message text.
    if (request.perFile)
        return std::make_unique<DialogProgress<CFileProgressDlg>>(new CFileProgressDlg(request.stop),
                                                                  m_window.GetHWND(), request.title);
    // Built through the window so that the plain progress dialog comes from one place.
    CProgressDlg* dialog = m_window.NewProgressDialog();
    dialog->SetMessage(request.text);
    dialog->SetStopAction(request.stop);
    return std::make_unique<DialogProgress<CProgressDlg>>(dialog, m_window.GetHWND(), request.title);
}

void CKestrinWnd::PromptOver(const CKestrinWnd* owner, const QString& first, const QString& second)
{
    // From a worker the whole prompt runs on the GUI thread, so the clerk
    // cannot dismiss the box between its creation and its modal loop.
    kit::RunOnGuiThread([&] {
        auto* dlg = new CJsAlertDlg;
        dlg->SetMessage(first, second);
        if (dlg->Create(owner != nullptr ? owner->GetHWND() : nullptr, QStringLiteral("提示"), UI_WNDSTYLE_DIALOG, 0)
            == nullptr) {
            // No layout to show it with: the message is not lost.
            delete dlg;
            qWarning("Kestrin: %s %s", qUtf8Printable(first), qUtf8Printable(second));
            return;
        }
        dlg->CenterWindow();
        dlg->ShowModal();
    });
}

// Returns an empty optional when the dialog could not be created, so callers can tell that case
// from a refusal.
std::optional<bool> CKestrinWnd::AskOver(const CKestrinWnd* owner, const DeskScreen::Question& question)
{
    std::optional<bool> confirmed;
    kit::RunOnGuiThread([&] {
        auto* dlg = new CConfirmDlg;
        dlg->SetMessage(question.text, question.detail);
        // An empty title or confirm text keeps the dialog's own defaults.
        if (!question.title.isEmpty())
            dlg->SetTitle(question.title);
        if (!question.confirm.isEmpty())
            dlg->SetButtonTexts(question.confirm, question.confirmKey, question.cancel, question.cancelKey,
                                question.destructive);
        // A question without a title gets a generic caption; a titled one shows the program's name
        // instead.
        const QString caption = question.title.isEmpty() ? QStringLiteral("请确认") : QStringLiteral("Kestrin");
        if (dlg->Create(owner != nullptr ? owner->GetHWND() : nullptr, caption, UI_WNDSTYLE_DIALOG, 0) == nullptr) {
            delete dlg;
            return;
        }
        dlg->CenterWindow();
        // The lambda writes confirmed by reference, and its value is returned right after the
        // call.
        confirmed = dlg->ShowModal() == CConfirmDlg::kConfirmed;
    });
    return confirmed;
}

// Restoring the saved placement comes after centring, so a remembered position overrides the
// centred one.
void CKestrinWnd::Open(int width, int height)
{
    Create(nullptr, QStringLiteral("Kestrin"), UI_WNDSTYLE_FRAME, 0, 0, 0, width, height);
    CenterWindow();
    RestorePlacement();
    ShowWindow();
}

void CKestrinWnd::BringToFront()
{
    if (GetHWND() == nullptr)
        return;
    // Restores a minimized or maximized window before showing and activating it; an uncreated
    // window is left alone.
    SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    ShowWindow(true, true);
}
