#pragma once

#include <QDate>
#include <QString>

// A date as a clerk types it: year, month and day, either separated
// ("2025-02-28", "2025/2/28", "2025.2.28") or run together ("20250228").
// Tells a text that is no date at all from one that has a date's form but
// names a day the calendar does not have ("2025-02-30"), so that each can
// be refused with its own words.
class DateText {
public:
    enum class Reading {
        Date,     // `date` holds the day named
        NotADate, // not of a date's form
        NoSuchDay // of a date's form, but no such day (month 13, February 30)
    };

    static Reading Read(const QString& text, QDate& date);
};
