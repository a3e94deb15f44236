#pragma once

#include <QDate>
#include <QDateTime>

// The date and time this program takes for "today" and "now": the system's
// local time, unless a fixed time was set for the process, so that what
// depends on the day (the registration date, the newest invoice date taken,
// a backup's file name) can be reproduced. Safe to use from any thread.
class Clock {
public:
    static QDateTime Now();
    static QDate Today() { return Now().date(); }

    // While it lives, the process's clock shows `now` (a local time); the
    // clock it replaced comes back when it goes.
    class Fixed {
    public:
        explicit Fixed(const QDateTime& now);
        ~Fixed();
        Fixed(const Fixed&) = delete;
        Fixed& operator=(const Fixed&) = delete;

    private:
        qint64 m_previous;
    };
};
