/*
 * Shows a worker's progress in a modal window. The message and the optional stop action are stored
 * before Create and applied in OnLayoutReady. SetProgress posts kMsgSetProgress, so HandleMessage
 * calls ApplyProgress on the window's own thread. Stop runs the stop action at most once.
 */
#include "ui/CProgressDlg.h"

#include "ui/kit/CLabelUI.h"
#include "ui/kit/CProgressUI.h"

#include <utility>

CProgressDlg::CProgressDlg() = default;

CProgressDlg::~CProgressDlg() = default;

void CProgressDlg::SetMessage(const QString& text)
{
    m_strMessage = text;
}

void CProgressDlg::SetStopAction(std::function<void()> stop)
{
    m_stop = std::move(stop);
}

void CProgressDlg::SetProgress(int percent)
{
    // The finding and setting happen on the window's thread, where the
    // controls cannot vanish half-way; a post to a closed window is dropped.
    PostMessage(kMsgSetProgress, static_cast<WPARAM>(percent), 0);
}

QString CProgressDlg::WindowClassName() const
{
    return QStringLiteral("CProgressDlg");
}

LRESULT CProgressDlg::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // Enter and Space key-downs are swallowed before the base class sees them, so neither key can
    // press a button.
    if (uMsg == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_SPACE))
        return 0;
    if (uMsg == kMsgSetProgress) {
        ApplyProgress(static_cast<int>(wParam));
        return 0;
    }
    return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

void CProgressDlg::ApplyProgress(int percent)
{
    auto* bar = dynamic_cast<CProgressUI*>(m_PaintManager.FindControl(QStringLiteral("ProgressDown")));
    // When the layout has no bar, the value is dropped.
    if (bar == nullptr)
        return;
    bar->SetValue(percent);
}

void CProgressDlg::OnLayoutReady()
{
    if (auto* label = dynamic_cast<CLabelUI*>(m_PaintManager.FindControl(QStringLiteral("TextName")))) {
        label->SetText(m_strMessage);
        label->SetFont(0);
    }
    if (!m_stop) {
        if (CControlUI* row = m_PaintManager.FindControl(QStringLiteral("stoprow")))
            row->SetVisible(false);
        // Without a stop action, the space of the hidden row is taken back by shrinking the client
        // area to 400 by 170.
        ResizeClient(400, 170);
    }
}

void CProgressDlg::Stop()
{
    if (!m_stop)
        return;
    // The action is moved out before it is called. A second click, or one made while the action
    // runs, then finds m_stop empty and returns.
    const std::function<void()> stop = std::exchange(m_stop, {});
    stop();
    if (CControlUI* button = m_PaintManager.FindControl(QStringLiteral("stopbtn")))
        button->SetEnabled(false);
    if (CControlUI* label = m_PaintManager.FindControl(QStringLiteral("TextName")))
        label->SetText(QStringLiteral("正在停止，不会导入任何数据……"));
}

void CProgressDlg::OnClick(TNotifyUI& msg)
{
    if (msg.pSender != nullptr && msg.pSender->GetName() == QLatin1String("stopbtn")) {
        Stop();
        return;
    }
    WindowImplBase::OnClick(msg);
}

QString CProgressDlg::SkinFolder()
{
    return QStringLiteral("skin\\");
}

QString CProgressDlg::SkinFile()
{
    return QStringLiteral("Progress.xml");
}
