/*
 * Asks whether to start registering a batch and takes its remark. Ask copies the caller's remark
 * into a local string and points m_pRemark at it. OnLayoutReady fills the box from that string,
 * and Start writes the trimmed text back and closes with kStart. Ask copies the text to the caller
 * only on kStart, so cancelling leaves the caller's remark untouched.
 */
#include "ui/CFileBatchDlg.h"

#include "ui/kit/CEditUI.h"
#include "ui/kit/CLabelUI.h"

namespace {

// As long as a backup line can carry.
constexpr int kMaxRemark = 500;

} // namespace

CFileBatchDlg::CFileBatchDlg()
{
    // Esc closes with IDCANCEL, which Ask treats as not starting.
    SetClosesOnEscape(IDCANCEL);
}

QString CFileBatchDlg::WindowClassName() const
{
    return QStringLiteral("CFileBatchDlg");
}

QString CFileBatchDlg::SkinFile()
{
    return QStringLiteral("FileBatch.xml");
}

void CFileBatchDlg::OnLayoutReady()
{
    if (auto* label = dynamic_cast<CLabelUI*>(FindControl(QStringLiteral("TextName"))))
        label->SetText(m_strChosen);
    if (auto* edit = dynamic_cast<CEditUI*>(FindControl(QStringLiteral("editBatchRemark")))) {
        edit->SetMaxChar(kMaxRemark);
        if (m_pRemark != nullptr)
            edit->SetText(*m_pRemark);
        edit->SetFocus();
    }
}

void CFileBatchDlg::Notify(TNotifyUI& msg)
{
    const QString name = msg.pSender != nullptr ? msg.pSender->GetName() : QString();
    if (msg.sType == QLatin1String("click")) {
        if (name == QLatin1String("ButtonConfirm")) {
            Start();
            return;
        }
        if (name == QLatin1String("ButtonCancel") || name == QLatin1String("closebtn")) {
            Close(IDCANCEL);
            return;
        }
    }
    // Enter in the remark box starts, just as the confirming button does; an Enter anywhere else
    // goes on to the base.
    if (msg.sType == QLatin1String("return") && name == QLatin1String("editBatchRemark")) {
        Start();
        return;
    }
    WindowImplBase::Notify(msg);
}

void CFileBatchDlg::Start()
{
    // Without m_pRemark, which only Ask sets, the dialog still closes with kStart but keeps no
    // text.
    if (m_pRemark != nullptr) {
        if (const CControlUI* edit = FindControl(QStringLiteral("editBatchRemark")))
            *m_pRemark = edit->GetText().trimmed();
    }
    Close(kStart);
}

void CFileBatchDlg::OnFinalMessage(HWND)
{
    delete this;
}

bool CFileBatchDlg::Ask(HWND owner, const QString& chosen, QString& remark)
{
    auto* dlg = new CFileBatchDlg;
    dlg->m_strChosen = chosen;
    QString typed = remark;
    dlg->m_pRemark = &typed;
    // The object is freed here on failure, because OnFinalMessage never runs without a window.
    // `typed` outlives the modal loop that writes through m_pRemark.
    if (dlg->Create(owner, QStringLiteral("导入发票文件"), UI_WNDSTYLE_DIALOG, 0) == nullptr) {
        delete dlg;
        return false;
    }
    dlg->CenterWindow();
    if (dlg->ShowModal() != kStart)
        return false;
    remark = typed;
    return true;
}
