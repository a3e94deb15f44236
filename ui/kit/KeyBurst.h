#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace kit {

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
// The burst rule of the scanner input (ScannerInput), on its clock. A
// field is only an identity here: the rule needs no widget.
class KeyBurst {
public:
    using Millis = qint64;
    static constexpr Millis kScannerGap = 50;
    static constexpr Millis kStallGap = 400;
    static constexpr int kEstablished = 8;

    // True when a key pressed at `at` continues the burst under way.
    bool Continues(Millis at) const;
    // `text` typed at `at` into `field` (null when the focus is on no text
    // field), which held `textBefore` with the cursor at `cursorBefore`
    // just before this key. A key that does not continue the burst starts
    // a new one.
    void Typed(QObject* field, const QString& textBefore, int cursorBefore, const QString& text, Millis at);
    // True when an Enter at `at` ends a burst typed into `field`: one that
    // continues and is no hand's.
    bool EndsBurst(const QObject* field, Millis at) const;
    // A key no scanner types (an arrow, Backspace, a held key repeating).
    void Reset();

    bool IsEstablished() const { return m_text.size() >= kEstablished; }
    const QString& Text() const { return m_text; }
    Millis LastKey() const { return m_lastKey; }
    QObject* Field() const { return m_field; }
    bool WasInField() const { return m_inField; }
    const QString& FieldTextBefore() const { return m_fieldTextBefore; }
    int CursorBefore() const { return m_cursorBefore; }

private:
    QPointer<QObject> m_field;
    bool m_inField = false;
    QString m_text;
    QString m_fieldTextBefore;
    int m_cursorBefore = 0;
    Millis m_lastKey = 0;
};

} // namespace kit
