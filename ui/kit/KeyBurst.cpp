/*
 * Judges bursts from key times alone. Typed appends to the burst or restarts it with the field's
 * state before the key, and EndsBurst asks whether an Enter closes an established one.
 */
#include "ui/kit/KeyBurst.h"

namespace kit {

bool KeyBurst::Continues(Millis at) const
{
    if (m_text.isEmpty())
        return false;
    const Millis gap = at - m_lastKey;
    // A clock that went back (another source of times) is no burst's.
    if (gap < 0)
        return false;
    // A 300 ms gap continues a burst of 8 characters or more, but not one of 7, which needs 50 ms
    // or less.
    return gap <= kScannerGap || (IsEstablished() && gap <= kStallGap);
}

void KeyBurst::Typed(QObject* field, const QString& textBefore, int cursorBefore, const QString& text, Millis at)
{
    // A change of field, or a move between a field and none, also starts a new burst.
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

bool KeyBurst::EndsBurst(const QObject* field, Millis at) const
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
