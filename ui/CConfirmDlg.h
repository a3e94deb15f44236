#pragma once

#include "ui/CJsAlertDlg.h"

// A question to the clerk with 取消 and a confirming button (layout
// Confirm.xml). 取消 has the focus and Esc cancels; Space presses the
// focused button and a button's letter presses it; Enter does nothing, as
// in every prompt, so a scanner's Enter never confirms. ShowModal returns
// kConfirmed for the confirming button, something else otherwise. Like the prompt, the object
// deletes itself when its window is gone.
class CConfirmDlg : public CJsAlertDlg {
public:
    // Not IDOK, which the window base answers for its close button.
    static constexpr UINT kConfirmed = 0x100;

    QString WindowClassName() const override;
    QString SkinFile() override;
    void OnLayoutReady() override;
    void Notify(TNotifyUI& msg) override;

    // Asks modally over `owner`; true when the clerk confirmed.
    static bool Ask(HWND owner, const QString& question, const QString& detail);

    // Before Create: the buttons' texts and access keys instead of 删除(D)
    // and 取消(C); a confirmation that destroys nothing is blue rather than
    // red.
    void SetButtonTexts(QString confirm, QChar confirmKey, QString cancel, QChar cancelKey, bool destructive = true);

private:
    QString m_strConfirm;
    QString m_strCancel;
    QChar m_chConfirmKey;
    QChar m_chCancelKey;
    bool m_bDestructive = true;
};
