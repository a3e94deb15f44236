#pragma once

#include "store/engine/TranslatedStatement.h"
#include "store/engine/Variant.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace engine {

// The statement dialect the program writes, turned into plain SQL:
// - 'text' literals ('' inside stands for one apostrophe) become parameters;
// - #date# literals become date parameters. Accepted forms: yyyy-m-d,
//   yyyy/m/d, m/d/yyyy and d.m.yyyy, each optionally followed by a time of day
//   h:mm or h:mm:ss (with AM/PM allowed). "##" inside stands for one '#',
//   which no date holds, so such a literal is simply not a date;
// - "Delete * from" becomes "DELETE FROM";
// - a ? marker takes the next of the values given with the statement, as it
//   is: the program's own statements carry every value that way, so no
//   value is ever written into the text and read back out of it.
// Double-quoted and [bracketed] names pass through untouched. Identifiers keep
// their case; the bindings compare names without regard to case.
class Dialect {
public:
    // Throws EngineError for an unterminated literal, for a date literal
    // that is empty or not a date, and when the ? markers and `values`
    // differ in number.
    static TranslatedStatement Translate(const QString& statement, const QList<Variant>& values = {});

    // The contents of a date literal (between the # signs) as a date and time.
    static std::optional<QDateTime> ParseDateLiteral(const QString& text);

    // The stored form of a date: "yyyy-mm-dd", plus " hh:mm:ss" when the time
    // is not midnight. It sorts and compares as text in time order.
    // The one fixed text of a date, whatever the regional settings, used
    // wherever a date leaves the program as text (the encrypted file's
    // storage, backup files): "yyyy-mm-dd", plus " hh:mm:ss" when the time
    // is not midnight to the second; milliseconds are dropped. An invalid
    // value gives a null text.
    static QString StorageText(const QDate& date);
    static QString StorageText(const QDateTime& value);
    // False for midnight to the second.
    static bool HasTimeOfDay(const QTime& time);
    // The stored form read back (DateText::ReadIso); nothing for any other text.
    static std::optional<QDateTime> ParseStorageText(const QString& text);
};

} // namespace engine
