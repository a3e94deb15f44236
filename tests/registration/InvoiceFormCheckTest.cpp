/*
 * Checks InvoiceFormCheck::Check on the date alone against a fixed today. Each bad date must give
 * its own message and point at the date field, and accepted dates give no message and Field::None.
 */
#include "registration/InvoiceFormCheck.h"

#include <gtest/gtest.h>

namespace {

// The accepted range ends the day after this date, so 2026-03-11 passes and 2026-03-12 is refused.
const QDate kToday(2026, 3, 10);

// The date as the date field gives it: its date when the typed text names a
// real day, else nothing, with the typed text beside it.
InvoiceFormTexts FormWithDate(const QString& typed)
{
    // The date is filled only when the text parses as yyyy-MM-dd. 2024/4/31 and 20240431 get an
    // empty date with the typed text kept, yet are refused as days that do not exist, while
    // 2024-04-3x gets the message about the form of a date.
    const QDate date = QDate::fromString(typed, QStringLiteral("yyyy-MM-dd"));
    return InvoiceFormTexts{QStringLiteral("144031900111"), QStringLiteral("12345678"), QStringLiteral("1.00"),
                            date.isValid() ? typed : QString(), typed};
}

TEST(InvoiceFormCheck, ADateIsRefusedForWhatIsWrongWithIt)
{
    struct Case {
        const char* typed;
        QString message; // empty: accepted
    };
    const QString outOfRange = QStringLiteral("开票日期有误，应为1994-01-01至2026-03-11之间的日期！");
    const Case cases[] = {
        {"2024-02-29", QString()},
        {"2026-03-11", QString()},
        {"2025-02-30", QStringLiteral("开票日期有误，2025-02-30 这一天不存在！")},
        {"2023-02-29", QStringLiteral("开票日期有误，2023-02-29 这一天不存在！")},
        {"2019-13-01", QStringLiteral("开票日期有误，2019-13-01 这一天不存在！")},
        {"2024/4/31", QStringLiteral("开票日期有误，2024/4/31 这一天不存在！")},
        {"20240431", QStringLiteral("开票日期有误，20240431 这一天不存在！")},
        {"2024-04-3x", QStringLiteral("开票日期有误，应为年-月-日形式的日期，如2024-03-01！")},
        {"1993-12-31", outOfRange},
        {"2026-03-12", outOfRange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const InvoiceFormCheck::Problem problem = InvoiceFormCheck::Check(FormWithDate(QString::fromUtf8(c.typed)), kToday);
        EXPECT_EQ(problem.message, c.message);
        EXPECT_EQ(problem.field, c.message.isEmpty() ? InvoiceFormCheck::Field::None : InvoiceFormCheck::Field::Date);
    }
}

} // namespace
