/*
 * Builds a one-off prompt from a TextPrompt request. Ask creates the dialog, points m_pAnswer at
 * its own local Answer and runs the dialog modally. OnLayoutReady shows only the parts the request
 * fills in. Confirm copies the controls' values into that Answer and closes with kConfirmed; any
 * other way of closing makes Ask return nothing.
 */
#include "ui/CTextDlg.h"

#include "ui/kit/CButtonUI.h"
#include "ui/kit/CComboUI.h"
#include "ui/kit/CEditUI.h"
#include "ui/kit/CLabelUI.h"

CTextDlg::CTextDlg()
{
    SetClosesOnEscape(IDCANCEL);
}

QString CTextDlg::WindowClassName() const
{
    return QStringLiteral("CTextDlg");
}

QString CTextDlg::SkinFile()
{
    return QStringLiteral("Text.xml");
}

void CTextDlg::OnLayoutReady()
{
    // A label whose text is empty is hidden, so a request that leaves the title, problem or label
    // empty gets no blank line for it.
    const auto setLabel = [this](const char* name, const QString& text) {
        if (auto* label = dynamic_cast<CLabelUI*>(FindControl(QLatin1String(name)))) {
            label->SetText(text);
            label->SetVisible(!text.isEmpty());
        }
    };
    setLabel("TitleText", m_request.title);
    setLabel("TextName", m_request.text);
    setLabel("TextProblem", m_request.problem);
    setLabel("TextLabel", m_request.label);
    // A typedCount of 25 shows "请输入张数 25 以确认：" together with the count edit; a count of 0 or less
    // hides both.
    setLabel("TextCount",
             m_request.typedCount > 0 ? QStringLiteral("请输入张数 %1 以确认：").arg(m_request.typedCount) : QString());

    // The first control to take the focus is the combo when there are choices, otherwise the text
    // edit.
    CControlUI* first = nullptr;
    if (auto* combo = dynamic_cast<CComboUI*>(FindControl(QStringLiteral("comboChoice")))) {
        combo->SetVisible(!m_request.choices.isEmpty());
        for (const QString& choice : m_request.choices)
            combo->AddItem(choice);
        if (!m_request.choices.isEmpty()) {
            combo->SelectItem(0);
            first = combo;
        }
    }
    if (auto* edit = dynamic_cast<CEditUI*>(FindControl(QStringLiteral("editText")))) {
        edit->SetMaxChar(m_request.maxLength);
        edit->SetText(m_request.initial);
        if (first == nullptr)
            first = edit;
    }
    if (auto* count = dynamic_cast<CEditUI*>(FindControl(QStringLiteral("editCount")))) {
        count->SetVisible(m_request.typedCount > 0);
        count->SetMaxChar(12);
    }
    if (auto* confirm = dynamic_cast<CButtonUI*>(FindControl(QStringLiteral("ButtonConfirm")))) {
        // An empty confirm text keeps the caption and access key that the layout gives the button.
        if (!m_request.confirm.isEmpty()) {
            confirm->SetText(m_request.confirm);
            confirm->SetAccessKey(m_request.confirmKey);
        }
        // A destructive request recolours the button's normal, hot and pushed backgrounds
        // together, so all its states match.
        if (m_request.destructive) {
            confirm->SetBkColor(0xFFE5484D);
            confirm->SetHotBkColor(0xFFEC6569);
            confirm->SetPushedBkColor(0xFFC9383D);
        }
    }
    if (first != nullptr)
        first->SetFocus();
}

void CTextDlg::Notify(TNotifyUI& msg)
{
    if (msg.sType == QLatin1String("click") && msg.pSender != nullptr) {
        const QString name = msg.pSender->GetName();
        if (name == QLatin1String("ButtonConfirm")) {
            Confirm();
            return;
        }
        if (name == QLatin1String("ButtonCancel") || name == QLatin1String("closebtn")) {
            Close(IDCANCEL);
            return;
        }
    }
    WindowImplBase::Notify(msg);
}

void CTextDlg::Confirm()
{
    if (m_pAnswer != nullptr) {
        if (const auto* combo = dynamic_cast<CComboUI*>(FindControl(QStringLiteral("comboChoice"))))
            m_pAnswer->choice = m_request.choices.isEmpty() ? -1 : combo->GetCurSel();
        if (const CControlUI* edit = FindControl(QStringLiteral("editText")))
            m_pAnswer->text = edit->GetText();
        if (const CControlUI* count = FindControl(QStringLiteral("editCount")))
            m_pAnswer->typedCount = count->GetText();
    }
    Close(kConfirmed);
}

void CTextDlg::OnFinalMessage(HWND)
{
    delete this;
}

std::optional<CTextDlg::Answer> CTextDlg::Ask(HWND owner, const Request& request)
{
    auto* dlg = new CTextDlg;
    dlg->m_request = request;
    Answer answer;
    // answer lives on Ask's stack and outlasts the modal loop in which Confirm writes to it
    // through m_pAnswer.
    dlg->m_pAnswer = &answer;
    if (dlg->Create(owner, request.title, UI_WNDSTYLE_DIALOG, 0) == nullptr) {
        delete dlg;
        return std::nullopt;
    }
    dlg->CenterWindow();
    // Escape, 取消 and the close button all end with IDCANCEL, so only Confirm's kConfirmed lets the
    // answer through.
    if (dlg->ShowModal() != kConfirmed)
        return std::nullopt;
    return answer;
}
