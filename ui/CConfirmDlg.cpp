/*
 * Turns the two-line prompt into a yes-or-no question. The base fills and sizes the texts, then
 * OnLayoutReady relabels the buttons and gives 取消 the focus, and Notify maps each button to a
 * result. SetButtonTexts must come before Create, because its values are read only once, when the
 * layout is ready.
 */
#include "ui/CConfirmDlg.h"

#include "ui/kit/CButtonUI.h"

#include <tuple>

QString CConfirmDlg::WindowClassName() const
{
    return QStringLiteral("CConfirmDlg");
}

QString CConfirmDlg::SkinFile()
{
    return QStringLiteral("Confirm.xml");
}

void CConfirmDlg::OnLayoutReady()
{
    CJsAlertDlg::OnLayoutReady();
    // Each entry holds a control name, its text and its access key. An empty text leaves both that
    // button's layout text and its access key as they are.
    const std::tuple<const char*, const QString*, QChar> buttons[] = {
        {"ButtonConfirm", &m_strConfirm, m_chConfirmKey}, {"ButtonCancel", &m_strCancel, m_chCancelKey}};
    for (const auto& [name, text, key] : buttons)
        if (!text->isEmpty())
            if (auto* button = dynamic_cast<CButtonUI*>(m_PaintManager.FindControl(QLatin1String(name)))) {
                button->SetText(*text);
                button->SetAccessKey(key);
            }
    // Only a confirmation that destroys nothing gets these normal, hot and pushed backgrounds; a
    // destructive one keeps the layout's.
    if (!m_bDestructive)
        if (auto* confirm = dynamic_cast<CButtonUI*>(m_PaintManager.FindControl(QStringLiteral("ButtonConfirm")))) {
            confirm->SetBkColor(0xFF2F6FED);
            confirm->SetHotBkColor(0xFF4C84F2);
            confirm->SetPushedBkColor(0xFF2159C9);
        }
    // With the focus on 取消, a stray Space cancels rather than confirms.
    if (CControlUI* cancel = m_PaintManager.FindControl(QStringLiteral("ButtonCancel")))
        cancel->SetFocus();
}

void CConfirmDlg::Notify(TNotifyUI& msg)
{
    if (msg.sType == QLatin1String("click") && msg.pSender) {
        // Only the confirming button confirms; the title bar's close button
        // answers as 取消 does.
        const QString name = msg.pSender->GetName();
        // This is handled before the base's Notify, which would close with 1 instead of
        // kConfirmed.
        if (name == QLatin1String("ButtonConfirm")) {
            Close(kConfirmed);
            return;
        }
        if (name == QLatin1String("ButtonCancel") || name == QLatin1String("closebtn")) {
            Close(IDCANCEL);
            return;
        }
    }
    CJsAlertDlg::Notify(msg);
}

bool CConfirmDlg::Ask(HWND owner, const QString& question, const QString& detail)
{
    auto* dlg = new CConfirmDlg;
    dlg->SetMessage(question, detail);
    // If Create fails, no window exists and OnFinalMessage never runs, so the object is freed
    // here.
    if (dlg->Create(owner, QStringLiteral("请确认"), UI_WNDSTYLE_DIALOG, 0) == nullptr) {
        delete dlg;
        return false;
    }
    dlg->CenterWindow();
    // The dialog has deleted itself by the time ShowModal returns; only the returned code is used.
    return dlg->ShowModal() == kConfirmed;
}

void CConfirmDlg::SetButtonTexts(QString confirm, QChar confirmKey, QString cancel, QChar cancelKey, bool destructive)
{
    m_bDestructive = destructive;
    m_strConfirm = std::move(confirm);
    m_strCancel = std::move(cancel);
    m_chConfirmKey = confirmKey;
    m_chCancelKey = cancelKey;
}
