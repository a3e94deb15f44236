/*
 * Checks the statements of the Statements catalogue against each provider, plus one test of
 * Dialect::Translate alone. Each parameterized test gets its own TempInvoiceDatabase and works
 * through that database's connection. Rows are written by registration (InsertInvoice with
 * RegistrationValues, or the literal RegistrationText) or by import (InsertImportedInvoice with
 * Imported). They are then read back through Lookup, Codes or ReadRows. The checks compare stored
 * text, dates and affected-row counts, including the hostile texts below, to show that values
 * reach the engine as bound values rather than as statement text.
 */
#include "backup/ImportStatement.h"
#include "store/InvoiceLookup.h"
#include "store/StatementValue.h"
#include "store/Statements.h"
#include "store/engine/Dialect.h"
#include "store/engine/EngineError.h"
#include "store/engine/Recordset.h"
#include "tests/support/InvoiceValues.h"
#include "tests/support/ProviderParameters.h"
#include "tests/support/TempInvoiceDatabase.h"

#include <gtest/gtest.h>

namespace {

// Values that would break a statement built without care.
const QStringList kHostileTexts = {
    QStringLiteral("O'Brien"),
    QStringLiteral("''"),
    QStringLiteral("'); DROP TABLE INVOICE; --"),
    QStringLiteral("x' OR '1'='1"),
    QStringLiteral("a#b"),
    QStringLiteral("#2019-01-01#"),
    QStringLiteral("-- comment"),
    QStringLiteral("; DELETE FROM INVOICE;"),
    QStringLiteral("line\nbreak\r\nend"),
    QStringLiteral("中文发票 ½ 😀"),
    QStringLiteral("%s %d %% %1"),
    QStringLiteral("\"dq\" [br]"),
    QStringLiteral("? $1 :name @p"),
    QStringLiteral("\\' backslash"),
    QStringLiteral("  padded  "),
    QString(),
};

// QLocale::c() is passed so that the text does not depend on the system locale the tests run
// under.
QString Text(const engine::Variant& value)
{
    return value.ToText(QLocale::c());
}

// The stored row of an invoice, read through the register's look-up.
QMap<QString, QString> Lookup(CAdoConnection& connection, const QString& code, const QString& number)
{
    // Empty unless the invoice was found; callers then read empty strings from row.value().
    QMap<QString, QString> row;
    const InvoiceLookup::Result found = InvoiceLookup::Find(connection, code, number);
    // Non-fatal, so a failed look-up records its error and the test goes on with an empty row.
    EXPECT_NE(found.outcome, InvoiceLookup::Outcome::Failed) << qPrintable(found.error);
    if (found.outcome != InvoiceLookup::Outcome::Found)
        return row;
    // Keys are mapped through ProgramColumnName so callers can use names such as INV_DATE. A null
    // is written as "<null>" so it differs from stored empty text.
    for (const QString& column : found.row->FieldNames()) {
        const auto value = found.row->Collect(column);
        row.insert(TempInvoiceDatabase::ProgramColumnName(column),
                   value.IsNull() ? QStringLiteral("<null>") : Text(value));
    }
    return row;
}

// One text value per string, in order; an empty list gives no values.
StatementValues Texts(const QStringList& texts)
{
    StatementValues values;
    for (const QString& text : texts)
        values << StatementValue::Text(text);
    return values;
}

// The values of an imported line (BackupField order), dates read as dates.
StatementValues Imported(const QStringList& fields, const QString& remark = QString())
{
    // Values returns no value when it refuses the line; the fields are then printed joined by "|"
    // and an empty value list is returned, so the caller still runs.
    const auto values = ImportStatement::Values(fields, remark);
    EXPECT_TRUE(values.has_value()) << qPrintable(fields.join(QLatin1Char('|')));
    return values.value_or(StatementValues());
}

// Returns the INV_CODE of each row, sorted so that row order from the engine does not matter.
QStringList Codes(CAdoConnection& connection, const QString& query, const StatementValues& values = {})
{
    QStringList codes;
    // A single "<failed>" entry makes a failed query differ from one that matched nothing.
    if (!connection.OpenRecordset(query, values))
        return {QStringLiteral("<failed>")};
    auto recordset = connection.GetRecordset();
    for (; !recordset->IsEOF(); recordset->MoveNext())
        codes << recordset->Collect(QStringLiteral("INV_CODE")).ToText();
    recordset->Close();
    codes.sort();
    return codes;
}

// Every statement of the catalogue, on each binding.
class StatementsTest : public ::testing::TestWithParam<engine::ProviderKind> {
protected:
    // ASSERT stops the test here, before its body, when the temporary database could not be made.
    void SetUp() override { ASSERT_TRUE(database.IsValid()) << qPrintable(database.Error()); }

    // Counts every invoice row, whatever its status.
    int InvoiceCount() { return static_cast<int>(database.ReadRows(Statements::SelectAllInvoices).size()); }

    // Declared before connection, so the database exists when the reference below is bound to it.
    TempInvoiceDatabase database{GetParam()};
    CAdoConnection& connection = database.Connection();
};

} // namespace

// Runs each TEST_P once per provider in kBothProviders, named with ProviderName.
INSTANTIATE_TEST_SUITE_P(Providers, StatementsTest, kBothProviders, ProviderName);

// The inline literal '1' becomes a marker whose text value is placed between the second and third
// given values. This shows that Translate keeps the markers and values in statement order.
TEST(BoundStatementTest, MarkersTakeTheValuesAsTheyAreAndOnlyThem)
{
    using engine::Dialect;
    using engine::Variant;
    // Four values: text holding a quote, hashes and a question mark, an integer, a date and a null
    // Variant. Each must come back unchanged.
    const QList<Variant> values = {Variant::FromText(QStringLiteral("O'Brien #1# ?")), Variant::FromInteger(7),
                                   Variant::FromDate(QDate(2019, 1, 2)), Variant()};
    const auto translated =
        Dialect::Translate(QStringLiteral("select * from t where a = ? and b = ? and s = '1' and d >= ? and e = ?"),
                           values);
    EXPECT_EQ(translated.Sql(), QStringLiteral("select * from t where a = ? and b = ? and s = ? and d >= ? and e = ?"));
    EXPECT_EQ(translated.Parameters(),
              QList<Variant>({values[0], values[1], Variant::FromText(QStringLiteral("1")), values[2], values[3]}));
    // Markers inside literals and quoted names are text, not markers.
    EXPECT_EQ(Dialect::Translate(QStringLiteral("select \"a?\" from t where x = '?'")).Parameters().size(), 1);
    // A marker without a value, or a value without a marker, refuses the statement.
    EXPECT_THROW(Dialect::Translate(QStringLiteral("select * from t where a = ?")), engine::EngineError);
    // A value with no marker is refused just as a marker with no value is.
    EXPECT_THROW(Dialect::Translate(QStringLiteral("select * from t"), {Variant::FromInteger(1)}),
                 engine::EngineError);
}

TEST_P(StatementsTest, RegistrationInsertsAcceptEveryDateForm)
{
    // literal is the date as passed to the insert; stored is the text Lookup must show for it.
    struct Case {
        const char* literal;
        const char* stored;
    } cases[] = {
        {"2019-1-2", "2019-01-02"},
        {"2019/01/03", "2019-01-03"},
        {"1/4/2019", "2019-01-04"},
        {"2019-01-05 10:30", "2019-01-05 10:30:00"},
        {"1/6/2019 3:04:05 PM", "2019-01-06 15:04:05"},
    };
    // Gives each case its own code, D1 to D5, so each look-up finds only its own row.
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.literal);
        const QString code = QStringLiteral("D%1").arg(++number);
        // The fields follow RegistrationValues order: types, code, number, value, date, check
        // code, check bit, operation date, the number 1 and the remark. The 1 is checked below as
        // both INV_STATUS and IS_AUTOSCAN.
        ASSERT_TRUE(connection.Execute(Statements::InsertInvoice, RegistrationValues({QStringLiteral("01"), QStringLiteral("10"), code, QStringLiteral("12345678"), QStringLiteral("1234.50"),
             QString::fromUtf8(c.literal), QStringLiteral("654321"), QStringLiteral("ab"),
             QStringLiteral("2024-05-06"), 1, QString()})));
        const auto row = Lookup(connection, code, QStringLiteral("12345678"));
        // For example "1/4/2019" is read month first and stored as "2019-01-04", and "3:04:05 PM"
        // becomes 15:04:05.
        EXPECT_EQ(row.value(QStringLiteral("INV_DATE")), QString::fromUtf8(c.stored));
        EXPECT_EQ(row.value(QStringLiteral("INV_OPDATE")), QStringLiteral("2024-05-06"));
        EXPECT_EQ(row.value(QStringLiteral("INV_VALUE")), QStringLiteral("1234.50"));
        EXPECT_EQ(row.value(QStringLiteral("INV_STATUS")), QStringLiteral("1"));
        EXPECT_EQ(row.value(QStringLiteral("IS_AUTOSCAN")), QStringLiteral("1"));
    }
    // Dates are real dates to whoever needs a form independent of the locale.
    const auto rows = database.ReadRows(QStringLiteral("select INV_DATE from invoice where INV_CODE = 'D3'"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows.first().value(QStringLiteral("INV_DATE")).IsDate());
    EXPECT_EQ(rows.first().value(QStringLiteral("INV_DATE")).ToDateTime().date(), QDate(2019, 1, 4));
}

// What the program stored before its values were bound: the same invoice
// written as a statement of literals. Both rows must hold the same text in
// every column, so that a register written by either reads the same.
TEST_P(StatementsTest, BoundValuesAreStoredAsTheLiteralsWereStored)
{
    // Three invoices in RegistrationValues order. The second and third carry quotes, percent
    // signs, hashes and a question mark; the third also has empty types and a month-first date
    // with PM.
    const QList<QStringList> invoices = {
        {"01", "10", "A1", "12345678", "1234.50", "2019-01-02", "654321", "ab", "2024-05-06", "1", ""},
        {"01", "04", "A2", "O'Brien%#1#", "1.00", "2019-01-05 10:30:00", "12''34", "#", "2024-05-06", "0",
         "备注 it's 50% #1# ''"},
        {"", "", "A3", "100%", "9.90", "6/15/2019 3:04:05 PM", "%s %d", "", "2024-05-06", "1", "?"},
    };
    // Each column is cast to text so the comparison sees what the engine stored, not a typed read
    // of it.
    const QString columns = QStringLiteral(
        "cast(INV_TOPTYPE as text) as a, cast(INV_SUBTYPE as text) as b, cast(INV_VALUE as text) as c, "
        "cast(INV_DATE as text) as d, cast(INV_CHECKCODE as text) as e, cast(INV_CHECKBIT as text) as f, "
        "cast(INV_OPDATE as text) as g, cast(INV_STATUS as text) as h, cast(IS_AUTOSCAN as text) as i, "
        "cast(INV_BACKUP as text) as j, cast(INV_NUMBER as text) as k");
    for (const QStringList& invoice : invoices) {
        SCOPED_TRACE(qPrintable(invoice.join(QLatin1Char('|'))));
        // The literal copy gets the code "<code>-literal", so both rows coexist and each is
        // selected by its own code.
        QVariantList asLiterals(invoice.begin(), invoice.end());
        asLiterals[2] = invoice[2] + QStringLiteral("-literal");
        ASSERT_TRUE(connection.Execute(RegistrationText(asLiterals))) << qPrintable(connection.LastError());
        ASSERT_TRUE(connection.ExecuteInsert(Statements::InsertInvoice,
                                             RegistrationValues(QVariantList(invoice.begin(), invoice.end()))))
            << qPrintable(connection.LastError());
        // Each read must find exactly one row of the 11 columns a to k.
        const auto literal = database.ReadRows(QStringLiteral("select %1 from invoice where INV_CODE = '%2-literal'")
                                                   .arg(columns, invoice[2]));
        const auto bound =
            database.ReadRows(QStringLiteral("select %1 from invoice where INV_CODE = '%2'").arg(columns, invoice[2]));
        ASSERT_EQ(literal.size(), 1);
        ASSERT_EQ(bound.size(), 1);
        ASSERT_EQ(literal.first().size(), 11);
        // Every column of the bound row must read as the literal row does.
        for (const QString& column : literal.first().keys())
            EXPECT_EQ(Text(bound.first().value(column)), Text(literal.first().value(column))) << qPrintable(column);
        // The remark and the number are stored verbatim.
        EXPECT_EQ(Text(bound.first().value(QStringLiteral("j"))), invoice[10]);
        EXPECT_EQ(Text(bound.first().value(QStringLiteral("k"))), invoice[3]);
    }
    // On the SqlCipher file, concatenating with '' reads INV_DATE as the text actually stored.
    if (GetParam() == engine::ProviderKind::SqlCipher) {
        // The file holds dates as "yyyy-mm-dd", a time of day only when there is one.
        const auto dates = database.ReadRows(QStringLiteral("select INV_DATE || '' as d from invoice order by INV_CODE"));
        // Ordered by code, the rows are A1, A1-literal, A2, A2-literal, A3, A3-literal, so indexes
        // 0, 2 and 4 are the bound rows. For example "6/15/2019 3:04:05 PM" reads "2019-06-15
        // 15:04:05".
        ASSERT_EQ(dates.size(), 6);
        EXPECT_EQ(Text(dates[0].value(QStringLiteral("d"))), QStringLiteral("2019-01-02"));
        EXPECT_EQ(Text(dates[2].value(QStringLiteral("d"))), QStringLiteral("2019-01-05 10:30:00"));
        EXPECT_EQ(Text(dates[4].value(QStringLiteral("d"))), QStringLiteral("2019-06-15 15:04:05"));
    }
}

TEST_P(StatementsTest, InsertWithoutDateLeavesTheDateNull)
{
    // A date of a single space is bound as no date at all, while the empty types are bound as
    // empty text.
    ASSERT_TRUE(connection.Execute(Statements::InsertInvoice,
                                   RegistrationValues({QString(), QString(), QStringLiteral("C1"), QStringLiteral("N1"),
                                                       QStringLiteral("9.90"), QStringLiteral(" "),
                                                       QStringLiteral("123456"), QString(),
                                                       QStringLiteral("2024-05-06"), 0, QStringLiteral("remark")})));
    // Reads the row back by code and number, both bound as text.
    ASSERT_TRUE(connection.OpenRecordset(Statements::SelectInvoiceByCodeAndNumber,
                                         Texts({QStringLiteral("C1"), QStringLiteral("N1")})));
    auto recordset = connection.GetRecordset();
    ASSERT_FALSE(recordset->IsEOF());
    EXPECT_TRUE(recordset->Collect(QStringLiteral("INV_DATE")).IsNull());
    EXPECT_FALSE(recordset->Collect(QStringLiteral("INV_TOPTYPE")).IsNull()) << "empty text is a value";
    EXPECT_EQ(recordset->Collect(QStringLiteral("INV_BACKUP")).ToText(), QStringLiteral("remark"));
    EXPECT_EQ(recordset->Collect(QStringLiteral("IS_AUTOSCAN")).ToText(), QStringLiteral("0"));
    recordset->Close();
}

TEST_P(StatementsTest, EmptyDateLiteralIsRefusedAndNothingStored)
{
    // Written as a literal, the same empty date is refused by the engine. No row is left, unlike
    // the bound insert that stores a null date.
    EXPECT_FALSE(connection.Execute(RegistrationText({QString(), QString(), QStringLiteral("C1"), QStringLiteral("N1"),
                                                      QStringLiteral("1"), QString(), QString(), QString(),
                                                      QStringLiteral("2024-05-06"), 1, QString()})));
    EXPECT_FALSE(connection.LastError().isEmpty());
    EXPECT_EQ(InvoiceCount(), 0);
}

TEST_P(StatementsTest, QueryDeleteExportAndImportStatementsRunAsWritten)
{
    // Imported field order: types, number "N", code, value, date, check code, status, check bit,
    // operation date "1/2/2024" and autoscan.
    const auto import = [&](const QString& code, const QString& date, const QString& status) {
        return connection.ExecuteInsert(Statements::InsertImportedInvoice,
                                        Imported({QStringLiteral("01"), QStringLiteral("10"), QStringLiteral("N"), code,
                                                  QStringLiteral("1.00"), date, QStringLiteral("123456"), status,
                                                  QString(), QStringLiteral("1/2/2024"), QStringLiteral("1")}));
    };
    // The five imports are committed together as one transaction.
    ASSERT_TRUE(connection.BeginTrans());
    ASSERT_TRUE(import(QStringLiteral("JAN"), QStringLiteral("2019-01-01"), QStringLiteral("1")));
    ASSERT_TRUE(import(QStringLiteral("JUN"), QStringLiteral("2019/6/15"), QStringLiteral("1")));
    ASSERT_TRUE(import(QStringLiteral("JUNPM"), QStringLiteral("6/15/2019 10:00:00"), QStringLiteral("1")));
    ASSERT_TRUE(import(QStringLiteral("DEC"), QStringLiteral("2019-12-31"), QStringLiteral("1")));
    ASSERT_TRUE(import(QStringLiteral("OFF"), QStringLiteral("2019-06-15"), QStringLiteral("0")));
    ASSERT_TRUE(connection.CommitTrans());
    // NODATE is registered with an empty date, so its INV_DATE is null.
    ASSERT_TRUE(connection.Execute(Statements::InsertInvoice,
                                   RegistrationValues({QString(), QString(), QStringLiteral("NODATE"),
                                                       QStringLiteral("N"), QStringLiteral("1"), QString(), QString(),
                                                       QString(), QStringLiteral("2024-01-02"), 0, QString()})));

    // Date bounds are appended as bound date values, so each form of date the parser accepts
    // compares the same.
    const auto query = [&](const QString& from, const QString& to) {
        QString statement = Statements::SelectRegisteredInvoices;
        StatementValues values;
        if (!from.isEmpty()) {
            statement += QStringLiteral(" and INV_DATE >= ?");
            values << StatementValue::Date(from).value();
        }
        if (!to.isEmpty()) {
            statement += QStringLiteral(" and INV_DATE <= ?");
            values << StatementValue::Date(to).value();
        }
        return Codes(connection, statement, values);
    };
    // With no bounds every row but OFF is listed, OFF having status 0. NODATE is included here but
    // drops out once any bound is set, since its date is null.
    EXPECT_EQ(query({}, {}), QStringList({"DEC", "JAN", "JUN", "JUNPM", "NODATE"}));
    EXPECT_EQ(query(QStringLiteral("2019-06-15"), {}), QStringList({"DEC", "JUN", "JUNPM"}));
    // JUNPM is 10:00 on 15 June, later than the bound at the start of that day, so it is left out.
    EXPECT_EQ(query({}, QStringLiteral("2019-06-15")), QStringList({"JAN", "JUN"}));
    EXPECT_EQ(query(QStringLiteral("2019-06-15"), QStringLiteral("2019-06-15")), QStringList({"JUN"}));
    // Bounds written as "2019-1-1" and "12/31/2019" select the same rows as any other form of
    // those dates.
    EXPECT_EQ(query(QStringLiteral("2019-1-1"), QStringLiteral("12/31/2019")),
              QStringList({"DEC", "JAN", "JUN", "JUNPM"}));

    // The import lookup finds a row whatever its status; export lists every row.
    EXPECT_EQ(Lookup(connection, QStringLiteral("OFF"), QStringLiteral("N")).value(QStringLiteral("INV_STATUS")),
              QStringLiteral("0"));
    // Imported without a remark, INV_BACKUP is stored as null.
    EXPECT_EQ(Lookup(connection, QStringLiteral("OFF"), QStringLiteral("N")).value(QStringLiteral("INV_BACKUP")),
              QStringLiteral("<null>"));
    // Five imports plus NODATE make six rows.
    EXPECT_EQ(Codes(connection, Statements::SelectAllInvoices).size(), 6);

    ASSERT_TRUE(connection.Execute(Statements::DeleteInvoice, Texts({QStringLiteral("JUN"), QStringLiteral("N")})));
    // The affected-row count of the delete is 1: only JUN with number N.
    EXPECT_EQ(connection.GetRecordCount(), 1);
    EXPECT_EQ(Codes(connection, Statements::SelectAllInvoices),
              QStringList({"DEC", "JAN", "JUNPM", "NODATE", "OFF"}));

    // The config table holds a row with id 1 whose url is non-null but reads as empty text.
    ASSERT_TRUE(connection.OpenRecordset(Statements::SelectConfig));
    auto recordset = connection.GetRecordset();
    ASSERT_FALSE(recordset->IsEOF());
    EXPECT_EQ(recordset->Collect(QStringLiteral("id")).ToText(), QStringLiteral("1"));
    EXPECT_FALSE(recordset->Collect(QStringLiteral("url")).IsNull());
    EXPECT_EQ(recordset->Collect(QStringLiteral("URL")).ToText(), QString());
    recordset->Close();
}

TEST_P(StatementsTest, HostileValuesAreStoredExactlyInEveryField)
{
    // Every text field of every insert gets the hostile value, tagged with
    // its column so that a value landing in the wrong column shows.
    const QStringList registrationColumns = {
        "INV_TOPTYPE", "INV_SUBTYPE", "INV_CODE", "INV_NUMBER", "INV_VALUE", "INV_CHECKCODE", "INV_CHECKBIT",
        "INV_BACKUP"};
    // Same order as the fields passed to Imported below. INV_STATUS and IS_AUTOSCAN receive
    // hostile text here and must be stored as given.
    const QStringList importColumns = {
        "INV_TOPTYPE", "INV_SUBTYPE", "INV_NUMBER", "INV_CODE", "INV_VALUE", "INV_CHECKCODE", "INV_STATUS",
        "INV_CHECKBIT", "IS_AUTOSCAN"};
    // Counts rows inserted. With 16 hostile texts and 3 forms it ends at 48, which InvoiceCount
    // must match.
    int serial = 0;
    for (const QString& hostile : kHostileTexts) {
        SCOPED_TRACE(qPrintable(hostile));
        // Form 0 registers with a date, form 1 registers without one (null date), and form 2
        // imports.
        for (int form = 0; form < 3; ++form) {
            const QString tag = QStringLiteral("|%1").arg(++serial);
            // For example with hostile "a#b" and tag "|7", v("INV_CODE") is "a#b|INV_CODE|7". A
            // value stored in the wrong column shows as a mismatched name.
            const auto v = [&](const char* column) { return hostile + QLatin1Char('|') + QLatin1String(column) + tag; };
            QString statement = Statements::InsertInvoice;
            StatementValues values;
            if (form == 2) {
                statement = Statements::InsertImportedInvoice;
                values = Imported({v("INV_TOPTYPE"), v("INV_SUBTYPE"), v("INV_NUMBER"), v("INV_CODE"), v("INV_VALUE"),
                                   QStringLiteral("2019-01-02"), v("INV_CHECKCODE"), v("INV_STATUS"), v("INV_CHECKBIT"),
                                   QStringLiteral("2024-05-06"), v("IS_AUTOSCAN")});
            } else {
                values = RegistrationValues({v("INV_TOPTYPE"), v("INV_SUBTYPE"), v("INV_CODE"), v("INV_NUMBER"),
                                             v("INV_VALUE"), form == 0 ? QStringLiteral("2019-01-02") : QString(),
                                             v("INV_CHECKCODE"), v("INV_CHECKBIT"), QStringLiteral("2024-05-06"),
                                             1, v("INV_BACKUP")});
            }
            ASSERT_TRUE(connection.Execute(statement, values)) << qPrintable(connection.LastError());
            // Exactly one row is affected by each insert.
            EXPECT_EQ(connection.GetRecordCount(), 1);

            const auto row = Lookup(connection, v("INV_CODE"), v("INV_NUMBER"));
            for (const QString& column : form == 2 ? importColumns : registrationColumns)
                EXPECT_EQ(row.value(column), v(qPrintable(column))) << qPrintable(column);
            EXPECT_EQ(row.value(QStringLiteral("INV_OPDATE")), QStringLiteral("2024-05-06"));
            EXPECT_EQ(row.value(QStringLiteral("INV_DATE")),
                      form == 1 ? QStringLiteral("<null>") : QStringLiteral("2019-01-02"));
        }
    }
    EXPECT_EQ(InvoiceCount(), serial);
}

TEST_P(StatementsTest, HostileCodesAndNumbersFindAndDeleteOnlyTheirOwnRow)
{
    const auto insert = [&](const QString& code, const QString& number) {
        return connection.Execute(Statements::InsertInvoice,
                                  RegistrationValues({QString(), QString(), code, number, QStringLiteral("1"), QString(),
                                                      QString(), QString(), QStringLiteral("2024-05-06"), 1, QString()}));
    };
    // The decoy must survive every delete below, proving that deletes match only the hostile row.
    ASSERT_TRUE(insert(QStringLiteral("decoy"), QStringLiteral("decoy")));
    for (const QString& hostile : kHostileTexts) {
        SCOPED_TRACE(qPrintable(hostile));
        const QString code = hostile + QStringLiteral("|code");
        const QString number = hostile + QStringLiteral("|number");
        ASSERT_TRUE(insert(code, number));

        // Selecting by the hostile code and number finds exactly one row.
        ASSERT_TRUE(connection.OpenRecordset(Statements::SelectInvoiceByCodeAndNumber, Texts({code, number})));
        EXPECT_EQ(connection.GetRecordCount(), 1);
        connection.GetRecordset()->Close();
        EXPECT_EQ(Lookup(connection, code, number).value(QStringLiteral("INV_CODE")), code);

        // One row deleted each time, leaving only the decoy.
        ASSERT_TRUE(connection.Execute(Statements::DeleteInvoice, Texts({code, number})));
        EXPECT_EQ(connection.GetRecordCount(), 1);
        EXPECT_EQ(InvoiceCount(), 1) << "only the decoy is left";
    }
    // The classic "always true" value matches nothing.
    ASSERT_TRUE(connection.Execute(Statements::DeleteInvoice,
                                   Texts({QStringLiteral("x' OR '1'='1"), QStringLiteral("x' OR '1'='1")})));
    // Bound as text, the value is compared as a plain string, so no row matches and nothing is
    // deleted.
    EXPECT_EQ(connection.GetRecordCount(), 0);
    EXPECT_EQ(InvoiceCount(), 1);
}

TEST_P(StatementsTest, HostileDateValuesAreRefusedWithoutChangingAnything)
{
    // The row "keep" must be the only row after every refused attempt.
    ASSERT_TRUE(connection.Execute(Statements::InsertInvoice,
                                   RegistrationValues({QString(), QString(), QStringLiteral("keep"), QStringLiteral("keep"),
                                                       QStringLiteral("1"), QString(), QString(), QString(),
                                                       QStringLiteral("2024-05-06"), 1, QString()})));
    // Hostile dates: empty, blank, a lone hash, text that tries to extend or end the statement,
    // and a year of 0099.
    const QStringList hostileDates = {
        QString(),
        QStringLiteral(" "),
        QStringLiteral("#"),
        QStringLiteral("2019-01-02#,'x','y','z',#2019-01-02"),
        QStringLiteral("2019-01-02# or INV_CODE <> #"),
        QStringLiteral("2019-01-02'); DELETE FROM INVOICE; --"),
        QStringLiteral("2019-01-02\n#"),
        QStringLiteral("2019-01-02 -- x"),
        QStringLiteral("0099-01-02"),
    };
    int serial = 0;
    for (const QString& date : hostileDates) {
        SCOPED_TRACE(qPrintable(date));
        const QString code = QStringLiteral("H%1").arg(++serial);
        // No value for the statements, the import refuses its line, and the
        // same text written as a literal is the engine's to refuse.
        EXPECT_FALSE(StatementValue::Date(date).has_value());
        // For the empty date the preset text makes the non-empty check below hold whether or not
        // Values writes a problem.
        QString problem = date.isEmpty() ? QStringLiteral("an empty date is no date, not a bad one") : QString();
        // The date here is the tenth field, the operation date. The import accepts the line only
        // when that field is empty and refuses every other hostile date.
        EXPECT_EQ(date.isEmpty(), ImportStatement::Values({QString(), QString(), QStringLiteral("1"), code, QStringLiteral("1"),
                                              QStringLiteral("2019-01-02"), QString(), QStringLiteral("1"), QString(),
                                              date, QStringLiteral("1")},
                                             QString(), &problem)
                         .has_value());
        EXPECT_FALSE(problem.isEmpty());
        // Written into a literal statement, each hostile date is refused by the engine and an
        // error is recorded.
        EXPECT_FALSE(connection.Execute(RegistrationText({QString(), QString(), code, QStringLiteral("1"),
                                                          QStringLiteral("1"), date, QString(), QString(),
                                                          QStringLiteral("2024-05-06"), 1, QString()})));
        EXPECT_FALSE(connection.LastError().isEmpty());
    }
    // Only "keep" remains, so no refused statement stored or deleted a row.
    EXPECT_EQ(InvoiceCount(), 1);
}
