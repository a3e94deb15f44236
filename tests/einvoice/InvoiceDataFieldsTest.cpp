#include "einvoice/InvoiceDataFields.h"

#include <gtest/gtest.h>

namespace {

// The issue date in each form an invoice file writes it, and texts that
// are no date. The yyyy-mm-dd form and the others are read by different
// code; both must give the same day.
TEST(InvoiceDataFieldsTest, TheIssueDateIsReadInEveryFormAFileWrites)
{
    const struct {
        const char* date;
        const char* stored; // empty: no invoice
    } cases[] = {
        {"2024-12-05", "2024-12-05"},
        {"2024-12-05 10:11:12", "2024-12-05"},
        {"2024-12-05T10:11:12", "2024-12-05"},
        {" 2024-12-05 ", "2024-12-05"},
        {"2024年12月05日", "2024-12-05"},
        {"2024年12月05日 10:11:12", "2024-12-05"},
        {"20241205", "2024-12-05"},
        {"2024/12/5", "2024-12-05"},
        {"2024-02-30", ""},
        {"2024-12-05x", ""},
        {"2024-12-05 10:11\nx", ""},
        {"12/05/2024", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        InvoiceDataFields fields;
        fields.code = QStringLiteral("044001900111");
        fields.number = QStringLiteral("12345678");
        fields.date = QString::fromUtf8(c.date);
        fields.amount = QStringLiteral("64.90");
        InvoiceRecord record;
        EXPECT_EQ(fields.ToRecord(record), *c.stored != '\0');
        if (*c.stored != '\0') {
            EXPECT_EQ(record.Date, QString::fromUtf8(c.stored));
        }
    }
}

} // namespace
