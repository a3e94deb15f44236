#include "ui/CJsAlertDlg.h"

#include "ui/kit/CLabelUI.h"

#include <QFontMetrics>

#include <algorithm>

CJsAlertDlg::CJsAlertDlg()
{
    // A scanner never sends Esc: it is the clerk's own key to close.
    SetClosesOnEscape(IDCANCEL);
    AddNotifyEntry(QStringLiteral("click"), QString(), [this](TNotifyUI& msg) { OnClick(msg); });
}

CJsAlertDlg::~CJsAlertDlg() = default;

namespace {

// The layout's size (JsAlert.xml) and the room of its second text.
constexpr int kWidth = 400;
constexpr int kHeight = 210;
constexpr int kTextWidth = 344;
constexpr int kSecondTextHeight = 40;
constexpr int kMaxTextHeight = 240;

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
    if (auto* label = dynamic_cast<CLabelUI*>(m_PaintManager.FindControl(QStringLiteral("TextName")))) {
        label->SetText(m_strFirst);
        label->SetFont(0);
    }
    if (auto* label = dynamic_cast<CLabelUI*>(m_PaintManager.FindControl(QStringLiteral("TextName1")))) {
        label->SetText(m_strSecond);
        label->SetFont(0);
        // A long second text (an engine's reason, a path) makes the prompt
        // taller rather than being cut off, up to a bound.
        const QFontMetrics metrics(m_PaintManager.GetFont(0));
        const int needed = metrics
                               .boundingRect(QRect(0, 0, kTextWidth, kMaxTextHeight),
                                             Qt::AlignHCenter | Qt::TextWordWrap, m_strSecond)
                               .height();
        const int extra = std::clamp(needed - kSecondTextHeight, 0, kMaxTextHeight - kSecondTextHeight);
        if (extra > 0) {
            label->SetFixedHeight(kSecondTextHeight + extra);
            ResizeClient(kWidth, kHeight + extra);
        }
    }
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
