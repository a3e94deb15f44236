#include "ui/kit/KeyBurst.h"

namespace kit {

void KeyBurst::Typed(QWidget* field, const QString& textBefore, int cursorBefore, const QString& text,
                     Clock::time_point at)
{
    if (!EndsBurst(field, at)) {
        Reset();
        m_field = field;
        m_fieldTextBefore = textBefore;
        m_cursorBefore = cursorBefore;
    }
    m_text += text;
    m_lastKey = at;
}

bool KeyBurst::EndsBurst(const QWidget* field, Clock::time_point at) const
{
    return !m_text.isEmpty() && m_field == field && at - m_lastKey <= kMaxGap;
}

void KeyBurst::Reset()
{
    m_field.clear();
    m_text.clear();
    m_fieldTextBefore.clear();
    m_cursorBefore = 0;
}

} // namespace kit
