#include "ui/kit/KeyBurst.h"

#include <QKeyEvent>

#include <chrono>

namespace kit {

KeyBurst::Millis KeyBurst::TimeOf(const QKeyEvent* event)
{
    if (event->timestamp() != 0)
        return static_cast<Millis>(event->timestamp());
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool KeyBurst::Continues(Millis at) const
{
    if (m_text.isEmpty())
        return false;
    const Millis gap = at - m_lastKey;
    // A clock that went back (another source of times) is no burst's.
    if (gap < 0)
        return false;
    return gap <= kScannerGap || (IsEstablished() && gap <= kStallGap);
}

void KeyBurst::Typed(QWidget* field, const QString& textBefore, int cursorBefore, const QString& text, Millis at)
{
    if (!Continues(at) || m_field != field || (field == nullptr) == m_inField) {
        Reset();
        m_field = field;
        m_inField = field != nullptr;
        m_fieldTextBefore = textBefore;
        m_cursorBefore = cursorBefore;
    }
    m_text += text;
    m_lastKey = at;
}

bool KeyBurst::EndsBurst(const QWidget* field, Millis at) const
{
    return IsEstablished() && m_field == field && Continues(at);
}

void KeyBurst::Reset()
{
    m_field.clear();
    m_inField = false;
    m_text.clear();
    m_fieldTextBefore.clear();
    m_cursorBefore = 0;
    m_lastKey = 0;
}

} // namespace kit
