#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>

namespace kit {

// What a window is handed with WM_KIT_KEYBURST.
struct KeyBurstMessage {
    QString text;
    bool taken = false;
};

// The characters typed into one text field in a burst: each within
// kMaxGap of the one before, faster than anyone types by hand, as a
// keyboard-wedge scanner types a payload. It remembers the field's text
// and cursor from before the burst, so that a burst the program takes as
// a scan can be taken back out of the field.
class KeyBurst {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kMaxGap{100};

    // `text` typed at `at` into `field`, which held `textBefore` with the
    // cursor at `cursorBefore` just before this key.
    void Typed(QWidget* field, const QString& textBefore, int cursorBefore, const QString& text,
               Clock::time_point at);
    // True when an Enter at `at` in `field` ends a burst typed there.
    bool EndsBurst(const QWidget* field, Clock::time_point at) const;
    void Reset();

    const QString& Text() const { return m_text; }
    const QString& FieldTextBefore() const { return m_fieldTextBefore; }
    int CursorBefore() const { return m_cursorBefore; }

private:
    QPointer<QWidget> m_field;
    QString m_text;
    QString m_fieldTextBefore;
    int m_cursorBefore = 0;
    Clock::time_point m_lastKey;
};

} // namespace kit
