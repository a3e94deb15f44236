#pragma once

#include "ui/kit/KeyBurst.h"

#include <QString>

#include <optional>

class QKeyEvent;
class QObject;

namespace kit {

// The one reading of a keyboard-wedge scanner's keys, on one clock: the key
// events' own times. It is told the keys typed into the scan window's text
// fields or while another window holds the keyboard (by the kit's event
// hub, which sees them first), and the characters the scan window gets
// itself (by the window), and says which keys are a scanner's and which
// Enter ends a scan.
//
// It lives in the kit because the keys are seen there, before any window or
// input method acts on them; it holds no widget (a field is only an
// identity and its text), so it is tested alone. What a scan's text means
// (where an invoice's payload starts in it, whether it is one) is the
// register's: the desk reads the text this hands over.
class ScannerInput {
public:
    using Millis = KeyBurst::Millis;

    // `pauseBetweenScans`: at the window, characters further apart than this
    // belong to two scans.
    explicit ScannerInput(Millis pauseBetweenScans) : m_pauseBetweenScans(pauseBetweenScans) {}

    // The clock, in milliseconds: a key event's own time (the X server's),
    // so that a window busy for a moment neither splits a scan nor makes
    // keys typed by hand look like one. Events made by the program itself
    // carry no time; they are timed when they are handled, by Now().
    static Millis TimeOf(const QKeyEvent* event);
    static Millis Now();

    // A text field just before a key: which one (null when the key goes to
    // no text field), its text and its cursor.
    struct Field {
        QObject* field = nullptr;
        QString text;
        int cursor = 0;
    };

    // What an Enter ended: the keys of a scanner's burst.
    struct Burst {
        QString text;
        // Typed into a text field, which held `before` when the burst began.
        bool inField = false;
        Field before;
        // The field with the first `count` keys of the burst in it again: keys
        // typed by hand that ran into the scan stay in the field.
        Field Keeping(qsizetype count) const;
    };

    // Keys typed into a text field, or while another window holds the
    // keyboard. True when a key at `at` continues the burst under way, and
    // (the second) when it also goes to the burst's field.
    bool ContinuesBurst(Millis at) const { return m_burst.Continues(at); }
    bool ContinuesBurstIn(const QObject* field, Millis at) const;
    // `text` typed at `at`; a key that does not continue the burst (or goes
    // to another field) starts a new one.
    void Typed(const Field& before, const QString& text, Millis at);
    // Text an input method committed into the burst's field (a scanner's
    // comma in Chinese mode) belongs to the burst, at its last key's time.
    void Committed(const Field& before, const QString& text);
    // True once the burst is longer than a hand types at that pace.
    bool IsScannersBurst() const { return m_burst.IsEstablished(); }
    // A key no scanner types (an arrow, Backspace, a shortcut) ends the burst.
    void EndBurst() { m_burst.Reset(); }
    // An Enter at `at` for `field`: the scanner's burst it ends, if any. The
    // burst is over either way.
    std::optional<Burst> Enter(const QObject* field, Millis at);

    // Characters the scan window gets itself (no text field has the focus).
    // A scan is what was typed since the previous Enter, whoever typed it;
    // a pause longer than the pause between scans starts a new one, so the
    // remains of a cut-off scan never run into the next.
    void TypedAtWindow(QChar character, Millis at);
    // True when a key at `at` still belongs to the scan under way.
    bool IsScanningAtWindow(Millis at) const;
    // Enter ends every scan: what was typed, and the window starts afresh.
    QString TakeWindowScan();
    const QString& WindowScan() const { return m_windowScan; }
    // A scan never runs across pages, nor on after a scan in a field or one
    // refused while a prompt was open.
    void DropWindowScan() { m_windowScan.clear(); }

private:
    const Millis m_pauseBetweenScans;
    KeyBurst m_burst;
    QString m_windowScan;
    Millis m_lastAtWindow = 0;
};

} // namespace kit
