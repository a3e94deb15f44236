#pragma once

#include "ui/kit/WindowImplBase.h"

#include <QString>

// Asks before a batch of e-invoice files is registered (layout
// FileBatch.xml): says what was chosen and takes the remark that goes into
// every invoice of the batch. Esc and 取消 cancel; Enter in the remark box
// starts, as 开始登记 does. The object deletes itself when its window is gone.
class CFileBatchDlg : public WindowImplBase {
public:
    static constexpr UINT kStart = 0x100;

    CFileBatchDlg();

    QString WindowClassName() const override;
    QString SkinFile() override;
    void OnLayoutReady() override;
    void Notify(TNotifyUI& msg) override;
    void OnFinalMessage(HWND hWnd) override;

    // Asks modally over `owner`; true to start, the remark then in `remark`
    // (which also gives the remark the box starts with).
    static bool Ask(HWND owner, const QString& chosen, QString& remark);

private:
    void Start();

    QString m_strChosen;
    QString* m_pRemark = nullptr;
};
