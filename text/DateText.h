#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QStringView>
#include <QTime>

// Dates written as text, read in one place.
//
// Read takes a date as a clerk types it: year, month and day, either
// separated ("2025-02-28", "2025/2/28", "2025.2.28") or run together
// ("20250228").
//
// ReadIso takes the one fixed form the register writes and exchanges:
// "yyyy-mm-dd" exactly (ASCII digits, two each for month and day, nothing
// around it), optionally with a time of day. It reads by hand, without a
// regular expression, from UTF-16 text or from Latin-1 bytes: lists and
// backups read two dates per row of a million rows.
//
// Both tell a text that is no date at all from one that has a date's form
// but names a day the calendar does not have ("2025-02-30"), so that each
// can be refused with its own words.
class DateText {
public:
    enum class Reading {
        Date,     // `date` holds the day named
        NotADate, // not of a date's form
        NoSuchDay // of a date's form, but no such day (month 13, February 30) or time (25:00)
    };

    // Which time of day may follow the day in the ISO form.
    enum class TimeOfDay {
        None,   // "yyyy-mm-dd" alone
        Stored, // or "yyyy-mm-dd hh:mm:ss", as the register stores a date with a time
        Typed,  // or "yyyy-mm-dd hh:mm", "yyyy-mm-dd hh:mm:ss", with 'T' for the blank
    };

    static Reading Read(const QString& text, QDate& date);

    // `time` is null (QTime()) when the text gives no time of day; `date`
    // and `time` are null unless the reading is Date.
    static Reading ReadIso(QStringView text, TimeOfDay form, QDate& date, QTime& time);
    static Reading ReadIso(QByteArrayView latin1, TimeOfDay form, QDate& date, QTime& time);
    // The day alone, "yyyy-mm-dd".
    static Reading ReadIsoDate(QStringView text, QDate& date);
    static Reading ReadIsoDate(QByteArrayView latin1, QDate& date);
};
