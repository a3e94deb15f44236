#pragma once

#include "store/engine/Variant.h"

#include <QString>

#include <optional>

// Typed values for the ? markers of the program's statements (Statements).
class StatementValue {
public:
    static engine::Variant Text(const QString& text) { return engine::Variant::FromText(text); }
    static engine::Variant Day(const QDate& day) { return engine::Variant::FromDate(day); }
    // A date written in any form the program has always accepted for one
    // (yyyy-m-d, yyyy/m/d, m/d/yyyy, d.m.yyyy, with an optional time of
    // day); nothing when the text is not a date.
    static std::optional<engine::Variant> Date(const QString& text);
    // Why `text` cannot be stored or compared as a date, for the clerk.
    static QString NotADate(const QString& text);
};
