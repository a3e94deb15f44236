/*
 * Implements the scanner reading on top of KeyBurst. Keys typed into fields feed m_burst, and an
 * Enter turns the burst into a Burst value and resets it. Characters the scan window gets directly
 * collect in m_windowScan, which a pause longer than m_pauseBetweenScans starts afresh. Times come
 * from the key events themselves, with the steady clock as the fallback.
 */
#include "ui/kit/ScannerInput.h"

#include <QKeyEvent>

#include <chrono>

namespace kit {

ScannerInput::Millis ScannerInput::TimeOf(const QKeyEvent* event)
{
    // A zero timestamp means the event carried no time, as the program's own events do.
    if (event->timestamp() != 0)
        return static_cast<Millis>(event->timestamp());
    return Now();
}

ScannerInput::Millis ScannerInput::Now()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

ScannerInput::Field ScannerInput::Burst::Keeping(qsizetype count) const
{
    // Puts the first count burst characters back at the old cursor. For example, with text "ab",
    // cursor 1, burst "xyz" and count 2, the result is "axyb" with the cursor at 3.
    const int cursor = before.cursor;
    return {before.field, before.text.left(cursor) + text.left(count) + before.text.mid(cursor),
            cursor + static_cast<int>(count)};
}

bool ScannerInput::ContinuesBurstIn(const QObject* field, Millis at) const
{
    return m_burst.Continues(at) && m_burst.Field() == field;
}

void ScannerInput::Typed(const Field& before, const QString& text, Millis at)
{
    m_burst.Typed(before.field, before.text, before.cursor, text, at);
}

void ScannerInput::Committed(const Field& before, const QString& text)
{
    // Only the field the burst already belongs to gets the committed text. It is stamped with the
    // burst's last key time rather than with now.
    if (before.field != nullptr && m_burst.Field() == before.field)
        m_burst.Typed(before.field, before.text, before.cursor, text, m_burst.LastKey());
}

std::optional<ScannerInput::Burst> ScannerInput::Enter(const QObject* field, Millis at)
{
    std::optional<Burst> ended;
    if (m_burst.EndsBurst(field, at))
        ended = Burst{m_burst.Text(), m_burst.WasInField(),
                      Field{m_burst.Field(), m_burst.FieldTextBefore(), m_burst.CursorBefore()}};
    m_burst.Reset();
    return ended;
}

void ScannerInput::TypedAtWindow(QChar character, Millis at)
{
    if (!IsScanningAtWindow(at))
        m_windowScan.clear();
    m_windowScan.append(character);
    m_lastAtWindow = at;
}

bool ScannerInput::IsScanningAtWindow(Millis at) const
{
    // A clock that went back (another source of times) is no scan's.
    const Millis pause = at - m_lastAtWindow;
    return !m_windowScan.isEmpty() && pause >= 0 && pause <= m_pauseBetweenScans;
}

QString ScannerInput::TakeWindowScan()
{
    QString scan = std::move(m_windowScan);
    m_windowScan.clear();
    return scan;
}

} // namespace kit
