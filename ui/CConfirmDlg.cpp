#include "ui/CConfirmDlg.h"

#include "ui/kit/CButtonUI.h"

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
    const std::pair<const char*, const QString*> buttons[] = {{"ButtonConfirm", &m_strConfirm},
                                                              {"ButtonCancel", &m_strCancel}};
    for (const auto& [name, text] : buttons)
        if (!text->isEmpty())
            if (CControlUI* button = m_PaintManager.FindControl(QLatin1String(name)))
                button->SetText(*text);
    if (!m_bDestructive)
        if (auto* confirm = dynamic_cast<CButtonUI*>(m_PaintManager.FindControl(QStringLiteral("ButtonConfirm")))) {
            confirm->SetBkColor(0xFF2F6FED);
            confirm->SetHotBkColor(0xFF4C84F2);
            confirm->SetPushedBkColor(0xFF2159C9);
        }
    if (CControlUI* cancel = m_PaintManager.FindControl(QStringLiteral("ButtonCancel")))
        cancel->SetFocus();
}

void CConfirmDlg::Notify(TNotifyUI& msg)
{
    if (msg.sType == QLatin1String("click") && msg.pSender) {
        // Only the confirming button confirms; the title bar's close button
        // answers as 取消 does.
        const QString name = msg.pSender->GetName();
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
    if (dlg->Create(owner, QStringLiteral("请确认"), UI_WNDSTYLE_DIALOG, 0) == nullptr) {
        delete dlg;
        return false;
    }
    dlg->CenterWindow();
    return dlg->ShowModal() == kConfirmed;
}

void CConfirmDlg::SetButtonTexts(QString confirm, QString cancel, bool destructive)
{
    m_bDestructive = destructive;
    m_strConfirm = std::move(confirm);
    m_strCancel = std::move(cancel);
}
