#include "ui/CJsAlertDlg.h"

#include "ui/kit/CLabelUI.h"


#include <algorithm>

CJsAlertDlg::CJsAlertDlg()
{
    // A scanner never sends Esc: it is the clerk's own key to close.
    SetClosesOnEscape(IDCANCEL);
    AddNotifyEntry(QStringLiteral("click"), QString(), [this](TNotifyUI& msg) { OnClick(msg); });
}

CJsAlertDlg::~CJsAlertDlg() = default;

namespace {

// The layout's size (JsAlert.xml), the width of its texts and the room each
// has there; a longer text makes the prompt taller, up to a bound.
constexpr int kWidth = 400;
constexpr int kHeight = 210;
constexpr int kTextWidth = 344;
constexpr int kFirstTextHeight = 47;
constexpr int kSecondTextHeight = 40;
constexpr int kMaxTextHeight = 240;

// Gives `label` the height its text needs (at least its room in the
// layout); the pixels it grew by.
int FitHeight(CLabelUI& label, int room)
{
    const int height = std::clamp(label.WrappedTextHeight(kTextWidth), room, kMaxTextHeight);
    label.SetFixedHeight(height);
    return height - room;
}

} // namespace

void CJsAlertDlg::SetMessage(QString first, QString second)
{
    m_strFirst = std::move(first);
    m_strSecond = std::move(second);
}

QString CJsAlertDlg::WindowClassName() const
{
    return QStringLiteral("CJsAlertDlg");
}

LRESULT CJsAlertDlg::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // Enter may close or activate nothing: a scanner's trailing Enter must
    // not dismiss a prompt unread. Space presses the button the clerk has
    // moved to with Tab (a scanner's keys never reach a prompt: the kit
    // holds them back).
    if (uMsg == WM_KEYDOWN && wParam == VK_RETURN)
        return 0;
    return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

void CJsAlertDlg::OnLayoutReady()
{
    if (!m_strTitle.isEmpty())
        if (CControlUI* title = m_PaintManager.FindControl(QStringLiteral("TitleText")))
            title->SetText(m_strTitle);
    // Each text gets the lines it needs, so that a long one (an engine's
    // reason, a path) is neither cut off nor drawn over the other.
    int extra = 0;
    if (auto* label = dynamic_cast<CLabelUI*>(m_PaintManager.FindControl(QStringLiteral("TextName")))) {
        label->SetText(m_strFirst);
        label->SetFont(0);
        extra += FitHeight(*label, kFirstTextHeight);
    }
    if (auto* label = dynamic_cast<CLabelUI*>(m_PaintManager.FindControl(QStringLiteral("TextName1")))) {
        label->SetText(m_strSecond);
        label->SetFont(0);
        extra += FitHeight(*label, kSecondTextHeight);
    }
    if (extra > 0)
        ResizeClient(kWidth, kHeight + extra);
}

void CJsAlertDlg::OnClick(TNotifyUI& msg)
{
    WindowImplBase::OnClick(msg);
}

QString CJsAlertDlg::SkinFolder()
{
    return QStringLiteral("skin\\");
}

QString CJsAlertDlg::SkinFile()
{
    return QStringLiteral("JsAlert.xml");
}

void CJsAlertDlg::Notify(TNotifyUI& msg)
{
    if (msg.sType == QLatin1String("click") && msg.pSender
        && msg.pSender->GetName() == QLatin1String("ButtonConfirm")) {
        Close(1);
        return;
    }
    WindowImplBase::Notify(msg);
}

void CJsAlertDlg::OnFinalMessage(HWND)
{
    delete this;
}
