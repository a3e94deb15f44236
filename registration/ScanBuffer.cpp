#include "registration/ScanBuffer.h"

void ScanBuffer::Type(QChar character, Clock::time_point at)
{
    if (!IsScanning(at))
        m_text.clear();
    m_text.append(character);
    m_lastTyped = at;
}

bool ScanBuffer::IsScanning(Clock::time_point at) const
{
    return !m_text.isEmpty() && at - m_lastTyped <= kPauseBetweenScans;
}

QString ScanBuffer::Take()
{
    QString scan = std::move(m_text);
    m_text.clear();
    return scan;
}

void ScanBuffer::Clear()
{
    m_text.clear();
}
