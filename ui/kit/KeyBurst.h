#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QKeyEvent;

namespace kit {

// What a window is handed with WM_KIT_KEYBURST: a scanner's payload, ended
// by its Enter. `blocked` says that it arrived while a prompt or another
// window held the keyboard, which neither saw nor answered it.
struct KeyBurstMessage {
    QString text;
    bool blocked = false;
    bool taken = false;
    // The field it was typed into, null when none.
    QWidget* field = nullptr;
    // For a burst typed into a field: puts its first `count` characters
    // back into the field, as the clerk's own typing that ran into the
    // scan. Empty for a blocked burst.
    std::function<void(qsizetype count)> keepTyped;
};

// The keys of one burst, as a keyboard-wedge scanner types a payload: each
// within kScannerGap of the key before. A scanner types a key every 1 to 20
// ms; a hand needs 60 ms and more between two keys and never keeps it up.
// Once a burst is longer than a hand could type at that pace (kEstablished
// keys), a pause of up to kStallGap still continues it: a scanner or a busy
// X server may stall for a moment inside a payload.
//
// A key's auto-repeat mark says nothing here: X reports a key pressed again
// within the millisecond of its release as repeated, which a scanner typing
// "00" does all the time.
//
// Times are the events' own (the X server's clock in milliseconds), not the
// time the program gets round to a key: a window busy for a moment (a
// registration, a sound starting) neither splits a burst nor makes keys
// typed by hand look like one. Events made by the program itself carry no
// time; they are timed when they are handled.
class KeyBurst {
public:
    using Millis = qint64;
    static constexpr Millis kScannerGap = 50;
    static constexpr Millis kStallGap = 400;
    static constexpr int kEstablished = 8;

    // The time of a key event, in milliseconds.
    static Millis TimeOf(const QKeyEvent* event);

    // True when a key pressed at `at` continues the burst under way.
    bool Continues(Millis at) const;
    // `text` typed at `at` into `field` (null when the focus is on no text
    // field), which held `textBefore` with the cursor at `cursorBefore`
    // just before this key. A key that does not continue the burst starts
    // a new one.
    void Typed(QWidget* field, const QString& textBefore, int cursorBefore, const QString& text, Millis at);
    // True when an Enter at `at` ends a burst typed into `field`: one that
    // continues and is no hand's.
    bool EndsBurst(const QWidget* field, Millis at) const;
    // A key no scanner types (an arrow, Backspace, a held key repeating).
    void Reset();

    bool IsEstablished() const { return m_text.size() >= kEstablished; }
    const QString& Text() const { return m_text; }
    Millis LastKey() const { return m_lastKey; }
    QWidget* Field() const { return m_field; }
    bool WasInField() const { return m_inField; }
    const QString& FieldTextBefore() const { return m_fieldTextBefore; }
    int CursorBefore() const { return m_cursorBefore; }

private:
    QPointer<QWidget> m_field;
    bool m_inField = false;
    QString m_text;
    QString m_fieldTextBefore;
    int m_cursorBefore = 0;
    Millis m_lastKey = 0;
};

} // namespace kit
