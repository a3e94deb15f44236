#pragma once

#include <QDate>
#include <QString>

#include <chrono>

// What a scan typed at the window is, in the register's terms. The keys
// themselves are read by the window's scanner input (kit::ScannerInput,
// on the key events' own clock), which hands over the text of each scan;
// the rules of invoices say where the payload in that text starts.
class ScanBuffer {
public:
    // A scan is what was typed since the previous Enter; a pause longer than
    // this between two characters starts a new one (a scanner types a whole
    // payload in well under that), so the remains of a cut-off or early
    // scan never run into the next. The window's scanner input is set to it.
    static constexpr std::chrono::milliseconds kPauseBetweenScans{1000};

    // Where the payload at the end of `typed` starts: keys typed by hand
    // may run into a scan (a name typed into 备注 just before, with the
    // X server handing both over at once). 0 when the whole text is a
    // payload or none of its ends is.
    static qsizetype PayloadStart(const QString& typed, const QDate& today);
};
