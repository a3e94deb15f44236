#include "query/InvoiceQuery.h"
#include "query/KeptFileMarks.h"
#include "tests/support/ProviderParameters.h"
#include "tests/support/TempInvoiceDatabase.h"
#include "vault/InvoiceVault.h"

#include <gtest/gtest.h>

#include <QMap>

#include <memory>

namespace {

// The list's mark of kept originals and the filter of fully digital
// invoices without their XML, read with the list's own query.
class KeptOriginalsTest : public ::testing::TestWithParam<engine::ProviderKind> {
protected:
    void SetUp() override
    {
        m_database = std::make_unique<TempInvoiceDatabase>(GetParam());
        ASSERT_TRUE(m_database->IsValid()) << m_database->Error().toStdString();
        // A fully digital invoice has no code: stored as NULL or as '', the
        // vault links it under ''.
        Store("NULL", "24000000000000000001", "'32'"); // PDF and XML
        Store("''", "24000000000000000002", "'31'");   // PDF only
        Store("NULL", "24000000000000000003", "'32'"); // nothing kept
        Store("'044001'", "00000004", "'10'");          // PDF, needs no XML
        Store("'044001'", "00000005", "'04'");          // a paper invoice, nothing kept
        // Another invoice of the same number (a paper one's code) does not
        // lend it its files.
        Store("'044002'", "24000000000000000003", "'01'");
        Keep("a.pdf", "", "24000000000000000001");
        Keep("a.xml", "", "24000000000000000001");
        Keep("b.pdf", "", "24000000000000000002");
        Keep("d.pdf", "044001", "00000004");
        Keep("f.xml", "044002", "24000000000000000003");
    }

    void Store(const char* code, const char* number, const char* type)
    {
        m_database->Run(QStringLiteral("INSERT INTO INVOICE(INV_CODE, INV_NUMBER, INV_VALUE, INV_DATE, INV_OPDATE, "
                                       "INV_STATUS, INV_SUBTYPE) VALUES(%1, '%2', '1.00', #2024-01-02#, "
                                       "#2024-01-03#, '1', %3)")
                            .arg(QLatin1String(code), QLatin1String(number), QLatin1String(type)));
    }

    void Keep(const QString& name, const QString& code, const QString& number)
    {
        const QByteArray content = (name + code + number).toUtf8();
        VaultFile file;
        file.sha256 = InvoiceVault::Sha256Of(content);
        file.name = name;
        file.type = InvoiceVault::TypeOf(name);
        file.time = QStringLiteral("2024-01-03 10:00:00");
        InvoiceVault vault(m_database->Connection());
        bool alreadyKept = false;
        QString error;
        ASSERT_TRUE(vault.Keep(file, content, alreadyKept, error)) << error.toStdString();
        ASSERT_TRUE(vault.Link(file.sha256, code, number, error)) << error.toStdString();
    }

    // Code and number → the list's mark.
    QMap<QString, QString> Marks(const QueryCondition& condition)
    {
        QueryResultMap rows;
        const InvoiceQuery::Result result = InvoiceQuery(m_database->Connection()).Find(condition, rows);
        EXPECT_NE(result.outcome, InvoiceQuery::Outcome::QueryFailed) << result.error.toStdString();
        QMap<QString, QString> marks;
        for (const auto& [rowNumber, row] : rows)
            marks.insert(row.Code + QLatin1Char(',') + row.Number, row.Originals);
        return marks;
    }

    std::unique_ptr<TempInvoiceDatabase> m_database;
};

TEST_P(KeptOriginalsTest, EachRowIsMarkedWithWhatIsKept)
{
    const QMap<QString, QString> expected = {
        {",24000000000000000001", QStringLiteral("有")},
        {",24000000000000000002", QStringLiteral("有（缺少XML）")},
        {",24000000000000000003", QStringLiteral("缺少XML")},
        {"044001,00000004", QStringLiteral("有")},
        {"044001,00000005", QString()},
        {"044002,24000000000000000003", QStringLiteral("有")},
    };
    EXPECT_EQ(Marks(QueryCondition()), expected);
}

TEST_P(KeptOriginalsTest, FilterListsFullyDigitalInvoicesWithoutXml)
{
    QueryCondition condition;
    condition.missingXml = true;
    EXPECT_EQ(Marks(condition).keys(), (QStringList{",24000000000000000002", ",24000000000000000003"}));

    // With the other conditions, not instead of them.
    condition.number = QStringLiteral("0003");
    EXPECT_EQ(Marks(condition).keys(), QStringList{",24000000000000000003"});
}

// A result read whole has its marks put in afterwards, from the vault's
// links read whole (a long result) or only its own numbers' (a short one):
// either way the marks the select gives each row as it hands it over.
TEST_P(KeptOriginalsTest, MarksPutInAfterwardsAreTheSelectsOwn)
{
    const auto key = [](const QueryRow& row) { return row.Code + QLatin1Char(',') + row.Number; };
    QMap<QString, QString> selected;
    InvoiceQuery(m_database->Connection()).Stream(QueryCondition(), [&](int32_t, const QueryRow& row) {
        selected.insert(key(row), row.Originals);
        return true;
    });
    ASSERT_EQ(selected.size(), 6);
    for (const size_t readWholeFrom : {size_t(0), size_t(1000)}) {
        QueryCondition later;
        later.originalsMarkedLater = true;
        QueryResultMap rows;
        InvoiceQuery(m_database->Connection()).Stream(later, [&rows](int32_t rowNumber, const QueryRow& row) {
            return rows.Append(rowNumber, row);
        });
        QString error;
        ASSERT_TRUE(KeptFileMarks(m_database->Connection(), readWholeFrom).Fill(rows, error)) << error.toStdString();
        QMap<QString, QString> marks;
        for (const auto& [rowNumber, row] : rows)
            marks.insert(key(row), row.Originals);
        EXPECT_EQ(marks, selected) << "links read whole from " << readWholeFrom << " rows on";

        // The window's list, whose rows are put in order while the vault is
        // read whole, or after their own links are read: the same rows in
        // the same order (by day, then number, then code), the same marks.
        QueryResultMap found;
        const InvoiceQuery::Result result = InvoiceQuery(m_database->Connection(), readWholeFrom).Find({}, found);
        ASSERT_EQ(result.outcome, InvoiceQuery::Outcome::Found) << result.error.toStdString();
        QStringList listed;
        for (const auto& [rowNumber, row] : found)
            listed << QString::number(rowNumber) + QLatin1Char(' ') + key(row) + QLatin1Char(' ') + row.Originals;
        QStringList expected;
        for (const char* inOrder : {"044001,00000004", "044001,00000005", ",24000000000000000001",
                                    ",24000000000000000002", ",24000000000000000003", "044002,24000000000000000003"})
            expected << QString::number(expected.size()) + QLatin1Char(' ') + QLatin1String(inOrder) + QLatin1Char(' ')
                    + selected.value(QLatin1String(inOrder));
        EXPECT_EQ(listed, expected) << "links read whole from " << readWholeFrom << " rows on";
    }
}

INSTANTIATE_TEST_SUITE_P(Providers, KeptOriginalsTest, kBothProviders, ProviderName);

} // namespace
