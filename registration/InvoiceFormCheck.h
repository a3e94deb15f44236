#pragma once

#include "text/Clock.h"

#include <QDate>
#include <QString>

// The entry form's texts as the clerk left them.
struct InvoiceFormTexts {
    QString Code;
    QString Number;
    QString Value;
    // The date field's date (yyyy-mm-dd), empty when it holds none ...
    QString Date;
    // ... and what is typed in it, which may be no date at all.
    QString TypedDate;
};

// Checks a typed invoice before it is stored. The first problem found is
// reported with the field it is in, so the window can show its message and
// put the cursor there: empty fields first, in the form's order, then
// values that break the invoice rules; a date that is no real day (such as
// 2025-02-30) is told apart from one out of range.
class InvoiceFormCheck {
public:
    enum class Field { None, Code, Number, Value, Date };
    struct Problem {
        Field field = Field::None;
        QString message;
        bool IsNone() const { return field == Field::None; }
    };

    static Problem Check(const InvoiceFormTexts& form, const QDate& today = Clock::Today());
};
