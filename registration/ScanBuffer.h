#pragma once

#include <QDate>
#include <QString>

#include <chrono>

// The characters a keyboard-wedge scanner types into the window, one scan
// at a time. A scan is what was typed since the previous Enter; a pause
// longer than kPauseBetweenScans between two characters starts a new one
// (a scanner types a whole payload in well under that), so the remains of
// a cut-off or early scan never run into the next.
class ScanBuffer {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kPauseBetweenScans{1000};

    // Adds a character typed at `at`.
    void Type(QChar character, Clock::time_point at);
    // True when a character typed at `at` still belongs to the scan under way.
    bool IsScanning(Clock::time_point at) const;
    // The scan, which leaves the buffer empty (Enter ends every scan).
    QString Take();
    void Clear();
    const QString& Text() const { return m_text; }

    // Where the payload at the end of `typed` starts: keys typed by hand
    // may run into a scan (a name typed into 备注 just before, with the
    // X server handing both over at once). 0 when the whole text is a
    // payload or none of its ends is.
    static qsizetype PayloadStart(const QString& typed, const QDate& today);

private:
    QString m_text;
    Clock::time_point m_lastTyped;
};
