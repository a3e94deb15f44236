/*
 * Shows a batch's progress and turns every way of quitting into one stop request. Esc, 停止 and any
 * close other than Close(1) all go to AskStop. AskStop calls the owner's callback at most once,
 * shows that stopping is pending and disables 停止. Only the owner's Close(1) ends the window, and
 * after it ShowFile changes nothing.
 */
#include "ui/CFileProgressDlg.h"

#include "ui/kit/CLabelUI.h"
#include "ui/kit/CProgressUI.h"

CFileProgressDlg::CFileProgressDlg(std::function<void()> stop)
    : m_stop(std::move(stop))
{
}

QString CFileProgressDlg::WindowClassName() const
{
    return QStringLiteral("CFileProgressDlg");
}

QString CFileProgressDlg::SkinFile()
{
    return QStringLiteral("FileProgress.xml");
}

LRESULT CFileProgressDlg::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // A scanner's Enter must not press 停止 by accident.
    if (uMsg == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_SPACE))
        return 0;
    // Unlike the other dialogs, Esc here does not close the window; it asks to stop.
    if (uMsg == WM_KEYDOWN && wParam == VK_ESCAPE) {
        AskStop();
        return 0;
    }
    return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

void CFileProgressDlg::Notify(TNotifyUI& msg)
{
    if (msg.sType == QLatin1String("click") && msg.pSender != nullptr
        && msg.pSender->GetName() == QLatin1String("ButtonStop")) {
        AskStop();
        return;
    }
    WindowImplBase::Notify(msg);
}

LRESULT CFileProgressDlg::OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled)
{
    // Only the owner's Close(1) ends the window: the worker still runs until
    // it has finished the current file, and the clerk sees that.
    if (wParam != 1) {
        AskStop();
        bHandled = true;
        return 0;
    }
    // Set before the base closes the window, so ShowFile calls arriving later leave the controls
    // alone.
    m_bDone = true;
    return WindowImplBase::OnClose(uMsg, wParam, lParam, bHandled);
}

void CFileProgressDlg::ShowFile(qsizetype index, qsizetype total, const QString& name)
{
    if (m_bDone)
        return;
    // Once a stop has been asked, the label keeps the stopping notice, but the bar still advances.
    if (!m_bStopAsked) {
        if (auto* label = dynamic_cast<CLabelUI*>(FindControl(QStringLiteral("TextName"))))
            label->SetText(QStringLiteral("正在读取第 %1 / %2 个文件：%3").arg(index).arg(total).arg(name));
    }
    // The bar counts the files finished before this one: index 3 of 8 gives (3-1)*100/8 = 25. A
    // total of 0 gives 0.
    if (auto* bar = dynamic_cast<CProgressUI*>(FindControl(QStringLiteral("ProgressDown"))))
        bar->SetValue(total > 0 ? static_cast<int>((index - 1) * 100 / total) : 0);
}

void CFileProgressDlg::AskStop()
{
    // Repeated Esc, clicks or closes must not call m_stop again.
    if (m_bStopAsked)
        return;
    m_bStopAsked = true;
    if (m_stop)
        m_stop();
    if (auto* label = dynamic_cast<CLabelUI*>(FindControl(QStringLiteral("TextName"))))
        label->SetText(QStringLiteral("正在停止：当前文件处理完后停止……"));
    if (CControlUI* button = FindControl(QStringLiteral("ButtonStop")))
        button->SetEnabled(false);
}
