#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

// The dates and times that commands take as arguments.
class CommandDates {
public:
    // Why a --from or --to text is no date of the yyyy-mm-dd form; empty when it is one.
    static QString ListDateProblem(const QString& text);
    // A --from or --to of the journal: a day (from its start, or to its end)
    // or a day and a time of day.
    static std::optional<QDateTime> JournalTime(const QString& text, bool end);
    // The day of a yyyy-mm-dd text that ListDateProblem has accepted.
    static QDate Day(const QString& text);
};
