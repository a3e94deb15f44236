#pragma once

#include "text/TextPrompt.h"
#include "ui/kit/WindowImplBase.h"

#include <QString>

#include <optional>

// Asks for a short text (layout Text.xml): a reason picked from a list
// ("comboChoice") and explained ("editText"), or a text alone, and, for a
// large change, a count to type ("editCount"). A line in red says why the
// last answer was not taken. 取消, Esc and the close button cancel; Enter
// does nothing, so a scanner's Enter never confirms. The object deletes
// itself when its window is gone.
class CTextDlg : public WindowImplBase {
public:
    static constexpr UINT kConfirmed = 0x100;

    // The request as the action that asks writes it, shown as it is.
    using Request = TextPrompt::Request;
    using Answer = TextPrompt::Answer;

    CTextDlg();

    QString WindowClassName() const override;
    QString SkinFile() override;
    void OnLayoutReady() override;
    void Notify(TNotifyUI& msg) override;
    void OnFinalMessage(HWND hWnd) override;

    // Asks modally over `owner`; nothing when the clerk cancelled.
    static std::optional<Answer> Ask(HWND owner, const Request& request);

private:
    void Confirm();

    Request m_request;
    Answer* m_pAnswer = nullptr;
};
