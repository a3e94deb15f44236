#include "app/CKestrinWnd.h"

#include "app/ScanSoundPlayer.h"
#include "registration/DailyCount.h"
#include "store/CAdoConnection.h"
#include "ui/kit/CControlUI.h"
#include "ui/kit/MessageBox.h"

#include <QDate>

namespace {

// The panel's own colour and the colours it lights up in for a moment.
constexpr DWORD kPanelRest = 0xFFF3F6FA;
constexpr DWORD kPanelStored = 0xFFCDEFD6;
constexpr DWORD kPanelError = 0xFFFAD4D4;
constexpr int kFlashMilliseconds = 1200;

} // namespace

void CKestrinWnd::ShowScanFeedback(const ScanFeedback& feedback)
{
    // The state keeps the registration's own text; the panel adds the line
    // that says which invoice it was.
    if (CControlUI* panel = FindControl(QStringLiteral("textState"))) {
        panel->SetText(feedback.second.isEmpty() ? feedback.first : feedback.first + u'\n' + feedback.second);
        panel->SetBkColor(feedback.error ? kPanelError : kPanelStored);
        // Restarted by every scan: a quick second scan keeps its colour for
        // its whole moment.
        if (!m_feedbackTimer.isSingleShot()) {
            m_feedbackTimer.setSingleShot(true);
            QObject::connect(&m_feedbackTimer, &QTimer::timeout, [this] {
                if (CControlUI* lit = FindControl(QStringLiteral("textState")))
                    lit->SetBkColor(kPanelRest);
            });
        }
        m_feedbackTimer.start(kFlashMilliseconds);
    }
    if (feedback.tone == ScanFeedback::Tone::Stored)
        UpdateTodayCount();
    ScanSoundPlayer::PlayIfEnabled(feedback.tone);
}

void CKestrinWnd::UpdateTodayCount()
{
    // Counted in the register: right after a restart and with other desks.
    // Without a connection (its failure was shown) there is nothing to count.
    if (!m_connection.IsOpen())
        return;
    CAdoConnection& connection = m_connection;
    const QDate today = QDate::currentDate();
    const DailyCount::Result count = RunDatabaseStep<DailyCount::Result>(
        [&connection, today] { return DailyCount::RegisteredOn(connection, today); }, [] {});
    if (!count.error.isEmpty())
        kit::ShowMessageBox(count.error);
    if (CControlUI* label = FindControl(QStringLiteral("textToday")))
        label->SetText(count.count < 0 ? QString() : ScanFeedback::TodayCountText(count.count));
}

void CKestrinWnd::ToggleSounds()
{
    ScanSoundPlayer::SetEnabled(!ScanSoundPlayer::IsEnabled());
}

QString CKestrinWnd::SoundSwitchText()
{
    return ScanSoundPlayer::IsEnabled() ? QStringLiteral("提示音：开") : QStringLiteral("提示音：关");
}
