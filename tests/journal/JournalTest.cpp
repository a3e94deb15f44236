/*
 * Exercises the invoice register's hash-chained journal and the operations that write it, once per
 * storage provider in kBothProviders, plus a two-connection concurrency check on a PostgreSQL
 * server. Each parameterised test gets a fresh temporary register whose journal already holds one
 * SchemaUpgraded entry, then drives InvoiceRegistrar, InvoiceChanges, InvoiceExporter and
 * InvoiceImporter through it. Journal::List reads the entries back, and Journal::Verify checks
 * that each entry links to the one before it and matches the INVOICE rows. UpgradeTest builds a
 * register in the earlier, journal-less schema and runs UpgradeInvoiceSchema on it. The
 * InvoiceRowState tests check the member-line and length-prefixed texts that a batch entry uses to
 * describe many invoices.
 */
#include "backup/InvoiceExporter.h"
#include "backup/InvoiceImporter.h"
#include "query/InvoiceChanges.h"
#include "query/InvoiceQuery.h"
#include "registration/DailyCount.h"
#include "registration/InvoiceRegistrar.h"
#include "registration/RegistrationMessage.h"
#include "store/InvoiceRowState.h"
#include "store/InvoiceSchema.h"
#include "store/Journal.h"
#include "store/StatementValue.h"
#include "store/Statements.h"
#include "store/engine/Connection.h"
#include "text/Clock.h"
#include "tests/support/InvoiceValues.h"
#include "tests/support/PostgreSqlServer.h"
#include "tests/support/ProviderParameters.h"
#include "tests/support/TempInvoiceDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Every test invoice shares this code, so an invoice is identified by its number alone.
const QString kCode = QStringLiteral("144031900111");

// Builds an invoice whose number is n zero-padded to eight digits and whose value is n followed by
// ".50". For example, n = 7 gives number "00000007" and value "7.50".
InvoiceRecord Invoice(int n, const QString& remark = QString())
{
    InvoiceRecord invoice;
    invoice.TopType = QStringLiteral("01");
    invoice.SubType = QStringLiteral("04");
    invoice.Code = kCode;
    invoice.Number = QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0'));
    invoice.Value = QStringLiteral("%1.50").arg(n);
    invoice.Date = QStringLiteral("2024-03-05");
    invoice.CheckCode = QStringLiteral("12345678901234567890");
    invoice.Backup = remark;
    return invoice;
}

// The code and number pair that Invoice(n) stores, used to address that invoice in change, filter
// and lookup calls.
InvoiceQuery::InvoiceKey Key(int n)
{
    return {kCode, QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0'))};
}

// Collects every journal entry that passes the filter, in the order Journal::List delivers it. The
// callback returns true so the walk goes on, and any error text fails the calling test without
// aborting it.
std::vector<Journal::Entry> Entries(CAdoConnection& connection, const Journal::Filter& filter = {})
{
    std::vector<Journal::Entry> entries;
    const QString error = Journal::List(connection, filter, [&entries](const Journal::Entry& entry) {
        entries.push_back(entry);
        return true;
    });
    EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
    return entries;
}

// Streams the invoice list through InvoiceQuery. Voided invoices are included only when
// includeVoided is set, and the integer passed to the callback is ignored.
std::vector<QueryRow> Listed(CAdoConnection& connection, bool includeVoided)
{
    QueryCondition condition;
    condition.includeVoided = includeVoided;
    std::vector<QueryRow> rows;
    InvoiceQuery(connection).Stream(condition, [&rows](int32_t, const QueryRow& row) {
        rows.push_back(row);
        return true;
    });
    return rows;
}

void ExpectVerified(CAdoConnection& connection)
{
    // std::nullopt means no exported head is supplied, so only the chain and its agreement with
    // the current rows are checked.
    const Journal::Verification verification = Journal::Verify(connection, std::nullopt);
    EXPECT_TRUE(verification.ok) << qPrintable(verification.problem);
}

// Gives every test its own temporary register on the provider under test, so journal sequence
// numbers and counts start from the same state each time.
class JournalTest : public ::testing::TestWithParam<engine::ProviderKind> {
protected:
    void SetUp() override
    {
        m_database = std::make_unique<TempInvoiceDatabase>(GetParam());
        // If the database did not open, the test stops here instead of failing later on a
        // connection that does not work.
        ASSERT_TRUE(m_database->IsValid()) << qPrintable(m_database->Error());
    }
    CAdoConnection& Connection() { return m_database->Connection(); }

    std::unique_ptr<TempInvoiceDatabase> m_database;
};

TEST_P(JournalTest, RegistrationRecordsWhoAndWhereAndTheDuplicateNamesThem)
{
    // While this is in scope, Clock reads a fixed time. That fixed time is why the stored
    // INV_OPTIME and the duplicate message can be compared to exact strings.
    const Clock::Fixed now(QDateTime(QDate(2026, 12, 13), QTime(9, 41, 7)));
    const RegistrationResult stored = InvoiceRegistrar(Connection()).Register(Invoice(1), 1);
    ASSERT_EQ(stored.outcome, RegistrationResult::Outcome::Stored) << qPrintable(stored.error);
    const DeskIdentity me = DeskIdentity::Current(Connection());
    ASSERT_FALSE(me.osUser.isEmpty());
    // The database user is empty exactly when the provider is SqlCipher. That provider is a file
    // with no server login, so only the OS user and desk can identify the operator.
    EXPECT_EQ(me.dbUser.isEmpty(), GetParam() == engine::ProviderKind::SqlCipher);

    const RegistrationResult duplicate = InvoiceRegistrar(Connection()).Register(Invoice(1), 1);
    ASSERT_EQ(duplicate.outcome, RegistrationResult::Outcome::AlreadyStored);
    // The duplicate message gives the first registration down to the minute and names the operator
    // through Who().
    EXPECT_EQ(RegistrationMessage::For(duplicate),
              QStringLiteral("发票已存在,入库日期【2026-12-13 09:41，%1】").arg(me.Who()));

    const auto rows = m_database->ReadRows(QStringLiteral("select * from INVOICE"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(QStringLiteral("INV_OPUSER")).ToText(), me.osUser);
    EXPECT_EQ(rows[0].value(QStringLiteral("INV_OPDESK")).ToText(), me.desk);
    EXPECT_EQ(rows[0].value(QStringLiteral("INV_OPTIME")).ToText(), QStringLiteral("2026-12-13 09:41:07"));

    const auto entries = Entries(Connection());
    // Two entries are expected: the SchemaUpgraded entry the new register starts with, followed by
    // the registration.
    ASSERT_EQ(entries.size(), 2u); // the new register's, the registration's
    EXPECT_EQ(entries[0].kind, Journal::Kind::SchemaUpgraded);
    // The first entry links to the zero hash, and each later entry's prevHash equals the previous
    // entry's hash. Verify relies on this chain.
    EXPECT_EQ(entries[0].prevHash, Journal::ZeroHash());
    EXPECT_EQ(entries[1].kind, Journal::Kind::Registered);
    EXPECT_EQ(entries[1].dbUser, me.dbUser);
    EXPECT_EQ(entries[1].number, Key(1).number);
    EXPECT_TRUE(entries[1].before.isEmpty());
    EXPECT_EQ(entries[1].prevHash, entries[0].hash);
    ExpectVerified(Connection());

    // A duplicate from before the register knew who: the day alone, as before.
    RegistrationResult old;
    // A result that has only opDate and no recorded operator or time falls back to the message
    // that names the day only.
    old.outcome = RegistrationResult::Outcome::AlreadyStored;
    old.opDate = QStringLiteral("2019-05-01");
    EXPECT_EQ(RegistrationMessage::For(old), QStringLiteral("发票已存在,入库日期【2019-05-01】"));
}

TEST_P(JournalTest, VoidRestoreAndRemarkAreJournalledAndVoidedInvoicesLeaveListsAndCounts)
{
    for (int n = 1; n <= 3; ++n)
        ASSERT_EQ(InvoiceRegistrar(Connection()).Register(Invoice(n), 1).outcome, RegistrationResult::Outcome::Stored);
    InvoiceChanges changes(Connection());

    // Voiding two live invoices changes both and writes one Voided entry for each.
    InvoiceChanges::Result voided = changes.Void({Key(1), Key(2)}, QStringLiteral("重复报销"));
    ASSERT_TRUE(voided.done) << qPrintable(voided.error);
    EXPECT_EQ(voided.changed, 2);
    // Voiding a voided one again is skipped, not counted, not an error.
    voided = changes.Void({Key(2), Key(3)}, QStringLiteral("登记错误"));
    ASSERT_TRUE(voided.done) << qPrintable(voided.error);
    EXPECT_EQ(voided.changed, 1);

    // With every invoice voided, the default list is empty and both daily counts drop to zero.
    // Voided rows stay in the table and appear only when includeVoided is set.
    EXPECT_TRUE(Listed(Connection(), false).empty());
    const auto all = Listed(Connection(), true);
    ASSERT_EQ(all.size(), 3u);
    for (const QueryRow& row : all) {
        EXPECT_TRUE(row.Voided);
        EXPECT_FALSE(row.VoidedAt.isEmpty());
        EXPECT_EQ(row.VoidedBy, DeskIdentity::Current(Connection()).Who());
        // Invoice 3 was voided only by the second call, so its reason comes from that call.
        // Invoices 1 and 2 keep the first call's reason.
        EXPECT_EQ(row.VoidReason, row.Number == Key(3).number ? QStringLiteral("登记错误") : QStringLiteral("重复报销"));
    }
    EXPECT_EQ(DailyCount::RegisteredOn(Connection(), Clock::Today()).count, 0);
    EXPECT_EQ(DailyCount::AllStored(Connection()).count, 0);

    // The same key is passed twice but counted once, so changed is 1 and only one Restored entry
    // is written.
    const InvoiceChanges::Result restored = changes.Restore({Key(1), Key(1)}, QStringLiteral("误操作"));
    ASSERT_TRUE(restored.done) << qPrintable(restored.error);
    EXPECT_EQ(restored.changed, 1);
    EXPECT_EQ(DailyCount::RegisteredOn(Connection(), Clock::Today()).count, 1);

    const InvoiceChanges::Result remark = changes.ChangeRemark(Key(1), QStringLiteral("张三 差旅"));
    ASSERT_TRUE(remark.done) << qPrintable(remark.error);
    const auto live = Listed(Connection(), false);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].Backup, QStringLiteral("张三 差旅"));
    EXPECT_FALSE(live[0].Voided);

    const auto entries = Entries(Connection());
    std::vector<Journal::Kind> kinds;
    for (const auto& entry : entries)
        kinds.push_back(entry.kind);
    // The expected sequence is 1 schema + 3 registrations + 3 voids + 1 restore + 1 remark change
    // = 9 entries. The second void call adds only one entry because the already voided invoice 2
    // was skipped.
    const std::vector<Journal::Kind> expected = {Journal::Kind::SchemaUpgraded, Journal::Kind::Registered,
                                                 Journal::Kind::Registered,     Journal::Kind::Registered,
                                                 Journal::Kind::Voided,         Journal::Kind::Voided,
                                                 Journal::Kind::Voided,         Journal::Kind::Restored,
                                                 Journal::Kind::RemarkChanged};
    EXPECT_EQ(kinds, expected);
    // Fields are written as "name=length:value;". The empty old remark becomes "0:;", and the new
    // remark "张三 差旅" is five characters long, so it becomes "5:张三 差旅;".
    EXPECT_EQ(entries.back().before.contains(QStringLiteral("remark=0:;")), true);
    EXPECT_TRUE(entries.back().after.contains(QStringLiteral("remark=5:张三 差旅;")));
    EXPECT_EQ(entries[4].reason, QStringLiteral("重复报销"));
    ExpectVerified(Connection());

    // The filters: by invoice, by kind, by operator.
    Journal::Filter byInvoice;
    byInvoice.number = Key(1).number;
    // Invoice 1 has four entries (registered, voided, restored, remark changed). The three Voided
    // entries cover invoices 1, 2 and 3.
    EXPECT_EQ(Entries(Connection(), byInvoice).size(), 4u);
    Journal::Filter byKind;
    byKind.kind = Journal::Kind::Voided;
    EXPECT_EQ(Entries(Connection(), byKind).size(), 3u);
    Journal::Filter byStranger;
    byStranger.osUser = QStringLiteral("nobody-here");
    EXPECT_TRUE(Entries(Connection(), byStranger).empty());
}

TEST_P(JournalTest, RefusedChangesLeaveEverythingAsItWas)
{
    ASSERT_EQ(InvoiceRegistrar(Connection()).Register(Invoice(1), 1).outcome, RegistrationResult::Outcome::Stored);
    InvoiceChanges changes(Connection());
    // One character over the limit. Together with the accepted reason of exactly kMaxReasonLength
    // characters, this pins the boundary as inclusive.
    const QString longReason(InvoiceChanges::kMaxReasonLength + 1, QChar(u'因'));
    // Each of these reasons is refused: empty, blank, containing a line break, containing a U+202E
    // direction override, or too long. Each refusal must report an error text.
    for (const QString& reason : {QString(), QStringLiteral("   "), QStringLiteral("a\nb"), QStringLiteral("x\u202Ey"),
                                  longReason}) {
        const InvoiceChanges::Result result = changes.Void({Key(1)}, reason);
        EXPECT_FALSE(result.done) << qPrintable(reason);
        EXPECT_FALSE(result.error.isEmpty());
    }
    EXPECT_TRUE(changes.Void({Key(1)}, QString(InvoiceChanges::kMaxReasonLength, QChar(u'因'))).done);
    ASSERT_TRUE(changes.Restore({Key(1)}, QStringLiteral("恢复")).done);
    // Entries counted here are compared after the refused calls below. A refused change must not
    // add a journal entry.
    const qsizetype before = qsizetype(Entries(Connection()).size());

    EXPECT_FALSE(changes.ChangeRemark(Key(1), QStringLiteral("tab\there")).done);
    // One invoice that is not there: none of them is voided.
    const InvoiceChanges::Result missing = changes.Void({Key(1), Key(9)}, QStringLiteral("其他"));
    // Invoice 9 does not exist, so the whole call is refused with notFound. Invoice 1 is not
    // voided either, so the change is all or nothing.
    EXPECT_FALSE(missing.done);
    EXPECT_TRUE(missing.notFound);
    EXPECT_EQ(missing.changed, 0);
    EXPECT_EQ(Listed(Connection(), false).size(), 1u);
    EXPECT_EQ(qsizetype(Entries(Connection()).size()), before);
    ExpectVerified(Connection());
}

TEST_P(JournalTest, AVoidedInvoiceRegisteredAgainIsStoredAnewInItsOneRow)
{
    {
        // Each block pins the clock only for its own step, so the registration, the void and the
        // new registration carry three different times.
        const Clock::Fixed first(QDateTime(QDate(2026, 12, 1), QTime(8, 5, 0)));
        ASSERT_EQ(InvoiceRegistrar(Connection()).Register(Invoice(1), 1).outcome, RegistrationResult::Outcome::Stored);
    }
    {
        const Clock::Fixed voiding(QDateTime(QDate(2026, 12, 2), QTime(10, 0, 0)));
        ASSERT_TRUE(InvoiceChanges(Connection()).Void({Key(1)}, QStringLiteral("退票")).done);
    }
    const Clock::Fixed again(QDateTime(QDate(2026, 12, 13), QTime(9, 41, 0)));
    // Registering a voided invoice again reuses its single row. The row is marked not voided and
    // gets the new time and remark instead of a second row.
    const RegistrationResult result = InvoiceRegistrar(Connection()).Register(Invoice(1, QStringLiteral("再报")), 0);
    ASSERT_EQ(result.outcome, RegistrationResult::Outcome::StoredAgain) << qPrintable(result.error);
    EXPECT_FALSE(RegistrationMessage::IsError(result));
    // The message quotes the first registration time and the void time to the minute, plus the
    // void reason. IsError is false for this outcome.
    EXPECT_EQ(RegistrationMessage::For(result),
              QStringLiteral("该发票曾于2026-12-01 08:05登记，于2026-12-02 10:00作废（退票），本次重新入库"));

    const auto rows = m_database->ReadRows(QStringLiteral("select * from INVOICE"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(QStringLiteral("INV_VOIDED")).ToText(), QStringLiteral("0"));
    EXPECT_EQ(rows[0].value(QStringLiteral("INV_OPTIME")).ToText(), QStringLiteral("2026-12-13 09:41:00"));
    EXPECT_EQ(rows[0].value(QStringLiteral("INV_BACKUP")).ToText(), QStringLiteral("再报"));
    EXPECT_EQ(DailyCount::RegisteredOn(Connection(), QDate(2026, 12, 13)).count, 1);
    const auto entries = Entries(Connection());
    ASSERT_EQ(entries.back().kind, Journal::Kind::Registered);
    // The Registered entry's before text keeps the voided state it replaced, length-prefixed as
    // "voided=1:1;".
    EXPECT_TRUE(entries.back().before.contains(QStringLiteral("voided=1:1;")));
    ExpectVerified(Connection());
}

TEST_P(JournalTest, ExportLeavesVoidedOutAndWritesTheHeadAndImportStoresVoidedAnew)
{
    for (int n = 1; n <= 3; ++n)
        ASSERT_EQ(InvoiceRegistrar(Connection()).Register(Invoice(n), 1).outcome, RegistrationResult::Outcome::Stored);
    // Voiding invoice 2 before exporting leaves two live invoices, and these are the only rows
    // written.
    ASSERT_TRUE(InvoiceChanges(Connection()).Void({Key(2)}, QStringLiteral("重复报销")).done);

    const QString path = QDir(m_database->Directory()).filePath(QStringLiteral("Backup.dat"));
    const InvoiceExporter::Result exported = InvoiceExporter::Export(Connection(), path, {});
    ASSERT_EQ(exported.outcome, InvoiceExporter::Outcome::Done) << qPrintable(exported.error);
    EXPECT_EQ(exported.rowsWritten, 2);
    EXPECT_TRUE(exported.journalError.isEmpty()) << qPrintable(exported.journalError);
    QFile file(exported.path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray lines = file.readAll();
    EXPECT_FALSE(lines.contains(Key(2).number.toLatin1()));
    EXPECT_TRUE(lines.contains(Key(1).number.toLatin1()));

    // The export writes a journal head file next to the backup, at the backup path plus
    // ".journal".
    ASSERT_EQ(exported.headPath, exported.path + QStringLiteral(".journal"));
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(exported.headPath).constData(), &status), 0);
    // Permission bits 0600 mean only the owner may read or write the head file.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    QString error;
    const auto head = Journal::ReadHeadFile(exported.headPath, &error);
    ASSERT_TRUE(head) << qPrintable(error);
    const auto now = Journal::ReadHead(Connection(), &error);
    ASSERT_TRUE(now);
    // The head in the file equals the register's current head, so the Exported entry is already
    // part of the head that was written.
    EXPECT_EQ(head->seq, now->seq);
    EXPECT_EQ(head->hash, now->hash);
    const auto entries = Entries(Connection());
    EXPECT_EQ(entries.back().kind, Journal::Kind::Exported);
    // The Exported entry's after text records how many invoices were written.
    EXPECT_TRUE(entries.back().after.contains(QStringLiteral("2 张")));
    EXPECT_TRUE(Journal::Verify(Connection(), head).ok);

    // Into this register again, with invoice 1 voided meanwhile: the line
    // stores it anew and counts it as new; invoice 3 is a duplicate.
    ASSERT_TRUE(InvoiceChanges(Connection()).Void({Key(1)}, QStringLiteral("登记错误")).done);
    // Invoice 1 was voided after the export, so its line is stored anew and counted as new.
    // Invoice 3 is still live and counts as a duplicate, and invoice 2 was never in the file.
    InvoiceImporter importer(Connection());
    ASSERT_EQ(importer.ReadFile(exported.path, {}), 0) << qPrintable(importer.Problem());
    ASSERT_EQ(importer.Store(), InvoiceImporter::kStored) << qPrintable(importer.Error());
    EXPECT_EQ(importer.NewInvoices(), 1);
    EXPECT_EQ(importer.Duplicates(), 1);
    const auto live = Listed(Connection(), false);
    EXPECT_EQ(live.size(), 2u);
    const auto last = Entries(Connection()).back();
    EXPECT_EQ(last.kind, Journal::Kind::Imported);
    EXPECT_EQ(last.number, Key(1).number);
    // The Imported entry for invoice 1 keeps the voided row's earlier state in before.
    EXPECT_FALSE(last.before.isEmpty());
    ExpectVerified(Connection());
    // The head of the export still matches: entries were only appended.
    EXPECT_TRUE(Journal::Verify(Connection(), head).ok);
}

// A large import shares entries of a thousand invoices: each is still
// found by its number, checked against its row, and named when its row is
// changed or gone.
TEST_P(JournalTest, ALargeImportSharesEntriesThatStillNameEachInvoice)
{
    // 2500 invoices, one of which needs its own entry. The other 2499 fill shared batches of at
    // most 1000, giving 1000 + 1000 + 499.
    constexpr int kInvoices = 2500;
    QTemporaryDir directory;
    QString backup;
    {
        // The source register is filled by a direct batch insert, not through the registrar. It
        // exists only to produce the backup file and is gone when this block ends.
        TempInvoiceDatabase source(GetParam());
        ASSERT_TRUE(source.IsValid()) << qPrintable(source.Error());
        QList<StatementValues> rows;
        for (int n = 1; n <= kInvoices; ++n) {
            InvoiceRecord r = Invoice(n);
            // A remark that a member's line cannot hold: an entry of its own.
            if (n == 7)
                r.Backup = QStringLiteral("差旅|张三");
            // Values are in the order of Statements::InsertInvoice. The registration day and the
            // "1" flag are the same for every row.
            rows.append({StatementValue::Text(r.TopType), StatementValue::Text(r.SubType),
                         StatementValue::Text(r.Code), StatementValue::Text(r.Number), StatementValue::Text(r.Value),
                         *StatementValue::Date(r.Date), StatementValue::Text(r.CheckCode),
                         StatementValue::Text(r.CheckBit), StatementValue::Day(QDate(2024, 6, 30)),
                         StatementValue::Text(QStringLiteral("1")), StatementValue::Text(r.Backup)});
        }
        ASSERT_TRUE(source.Connection().ExecuteBatch(Statements::InsertInvoice, rows))
            << qPrintable(source.Connection().LastError());
        const auto exported =
            InvoiceExporter::Export(source.Connection(), directory.filePath(QStringLiteral("Backup.dat")), {});
        ASSERT_EQ(exported.rowsWritten, kInvoices) << qPrintable(exported.error);
        backup = exported.path;
    }
    InvoiceImporter importer(Connection());
    ASSERT_EQ(importer.ReadFile(backup, {}), 0) << qPrintable(importer.Problem());
    ASSERT_EQ(importer.Store(), InvoiceImporter::kStored) << qPrintable(importer.Error());
    ASSERT_EQ(importer.NewInvoices(), kInvoices);

    std::vector<Journal::Entry> batches;
    std::vector<Journal::Entry> own;
    // Imported entries are split into batch entries, which IsBatch recognises, and entries of
    // their own for single invoices.
    for (const Journal::Entry& entry : Entries(Connection())) {
        if (entry.kind == Journal::Kind::Imported)
            (Journal::IsBatch(entry) ? batches : own).push_back(entry);
    }
    ASSERT_EQ(batches.size(), 3u);
    // Each batch entry's reason comes from BatchReason with the count of invoices it covers: 1000
    // in the first and 499 in the last.
    EXPECT_EQ(batches[0].reason, Journal::BatchReason(1000));
    EXPECT_EQ(batches[2].reason, Journal::BatchReason(499));
    ASSERT_EQ(own.size(), 1u);
    // Only invoice 7 gets its own entry, because its remark contains "|". The member-line form
    // cannot hold that mark, as the InvoiceRowState tests below check.
    EXPECT_EQ(own[0].number, Key(7).number);
    EXPECT_TRUE(own[0].after.contains(QStringLiteral("差旅|张三")));
    ExpectVerified(Connection());

    // By its number, the invoice's own state under the shared entry.
    Journal::Filter filter;
    filter.number = Key(1500).number;
    const auto found = Entries(Connection(), filter);
    ASSERT_EQ(found.size(), 1u);
    // Filtering by number finds the shared batch entry with the middle batch's seq, but returns it
    // trimmed to that invoice's own code, number and state.
    EXPECT_EQ(found[0].seq, batches[1].seq);
    EXPECT_EQ(found[0].code, kCode);
    EXPECT_EQ(found[0].number, Key(1500).number);
    // The after text of a matched member is its full row state, starting with the top type.
    // "1500.50" is seven characters, so the value field reads "value=7:1500.50;".
    EXPECT_TRUE(found[0].after.startsWith(QStringLiteral("top=")));
    EXPECT_TRUE(found[0].after.contains(QStringLiteral("value=7:1500.50;")));
    // The number filter is an exact match. A percent sign is taken literally and not as a
    // wildcard, so nothing is found.
    filter.number = QStringLiteral("1500%");
    EXPECT_TRUE(Entries(Connection(), filter).empty());

    const QString name = QStringLiteral("号码 %1").arg(Key(1500).number);
    // Changing a row behind the journal's back makes Verify fail. The problem text names the
    // invoice number and the sequence of the shared entry that describes it.
    ASSERT_TRUE(Connection().Execute(
        QStringLiteral("UPDATE INVOICE SET INV_VALUE = 9 WHERE INV_NUMBER = '%1'").arg(Key(1500).number)));
    Journal::Verification verification = Journal::Verify(Connection(), std::nullopt);
    EXPECT_FALSE(verification.ok);
    EXPECT_TRUE(verification.problem.contains(name)) << qPrintable(verification.problem);
    EXPECT_TRUE(verification.problem.contains(QStringLiteral("第 %1 条").arg(batches[1].seq)))
        << qPrintable(verification.problem);

    // Deleting the row also fails verification, and the problem text again names the invoice and
    // reports it missing.
    ASSERT_TRUE(Connection().Execute(
        QStringLiteral("DELETE FROM INVOICE WHERE INV_NUMBER = '%1'").arg(Key(1500).number)));
    verification = Journal::Verify(Connection(), std::nullopt);
    EXPECT_FALSE(verification.ok);
    EXPECT_TRUE(verification.problem.contains(name)) << qPrintable(verification.problem);
    EXPECT_TRUE(verification.problem.contains(QStringLiteral("不存在"))) << qPrintable(verification.problem);
}

TEST_P(JournalTest, TheDatabaseRefusesToChangeOrRemoveAnEntry)
{
    ASSERT_EQ(InvoiceRegistrar(Connection()).Register(Invoice(1), 1).outcome, RegistrationResult::Outcome::Stored);
    // Entry 2 is the registration. The database itself refuses updates and deletes on JOURNAL, and
    // the chain still verifies afterwards.
    EXPECT_FALSE(Connection().Execute(QStringLiteral("UPDATE JOURNAL SET J_REASON = 'x' WHERE J_SEQ = 2")));
    EXPECT_FALSE(Connection().Execute(QStringLiteral("DELETE FROM JOURNAL WHERE J_SEQ = 2")));
    EXPECT_EQ(Entries(Connection()).size(), 2u);
    ExpectVerified(Connection());
}

// Runs every JournalTest once per provider in kBothProviders, naming each instance with
// ProviderName.
INSTANTIATE_TEST_SUITE_P(Providers, JournalTest, kBothProviders, ProviderName);

// The schema of the version before the journal, as kestrin-initdb made it.
const QStringList kOldSchema = {
    QStringLiteral("CREATE TABLE INVOICE (INV_TOPTYPE TEXT, INV_SUBTYPE TEXT, INV_CODE TEXT, INV_NUMBER TEXT, "
                   "INV_VALUE TEXT, INV_DATE %1, INV_CHECKCODE TEXT, INV_CHECKBIT TEXT, INV_OPDATE %1, "
                   "INV_STATUS TEXT, IS_AUTOSCAN TEXT, INV_BACKUP TEXT)"),
    QStringLiteral("CREATE TABLE config (id INTEGER, url TEXT)"),
    QStringLiteral("INSERT INTO config (id, url) VALUES (1, '')"),
    QStringLiteral("CREATE INDEX IX_INVOICE_DATE ON INVOICE (INV_DATE)"),
    QStringLiteral("CREATE UNIQUE INDEX UX_INVOICE_CODE_NUMBER ON INVOICE (INV_CODE, INV_NUMBER)"),
};

// Gives each test a register in the earlier schema: a temporary file for file providers, or a
// fresh database on the shared PostgreSQL server, which TearDown drops.
class UpgradeTest : public ::testing::TestWithParam<engine::ProviderKind> {
protected:
    // A register of the earlier version with `rows` invoices (two pages of
    // the upgrade's reading and some), one with a code of NULL.
    void MakeOldRegister(int rows)
    {
        // The file register lives in m_directory, so it must be usable even when the server path
        // is taken.
        ASSERT_TRUE(m_directory.isValid());
        engine::Connection connection;
        const bool server = GetParam() == engine::ProviderKind::PostgreSql;
        if (server) {
            PostgreSqlServer& postgres = PostgreSqlServer::Instance();
            ASSERT_TRUE(postgres.IsRunning()) << qPrintable(postgres.Error());
            QString error;
            m_serverDatabase = postgres.CreateDatabase(&error);
            ASSERT_FALSE(m_serverDatabase.isEmpty()) << qPrintable(error);
            m_connectionString = postgres.ConnectionString(m_serverDatabase);
            connection.Open(m_connectionString);
        } else {
            // File providers create a new file named "old.ss" in the test's temporary directory.
            m_connectionString = Statements::ConnectionString(QDir(m_directory.path()).filePath("old.ss"));
            connection.Create(m_connectionString);
        }
        // The old schema and all rows go in one transaction, which keeps building thousands of
        // rows quick.
        connection.BeginTrans();
        for (const QString& statement : kOldSchema)
            connection.Execute(statement.contains(QLatin1String("%1"))
                                   ? statement.arg(server ? QStringLiteral("TIMESTAMP") : QStringLiteral("DATETIME"))
                                   : statement);
        for (int n = 1; n <= rows; ++n) {
            // The last row's code is NULL, so the upgrade must carry a row it cannot key by code.
            // Odd-numbered rows carry a remark and even-numbered rows an empty one.
            const QVariantList fields = {"01", "04", n == rows ? QVariant() : QVariant(kCode),
                                         QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0')), "1.00", "2024-03-05",
                                         "123456", "", "2024-06-30", 1, n % 2 ? "备注" : ""};
            connection.Execute(Statements::InsertInvoice, RegistrationValues(fields));
        }
        connection.CommitTrans();
        connection.Close();
        // The raw connection is closed first. The tests then use a CAdoConnection on the same
        // connection string, as the application would.
        ASSERT_TRUE(m_connection.Open(QString(), QString(), QString(), -1, m_connectionString))
            << qPrintable(m_connection.LastError());
    }
    void TearDown() override
    {
        m_connection.Close();
        // Only the server path sets m_serverDatabase, so file registers are left for QTemporaryDir
        // to remove.
        if (!m_serverDatabase.isEmpty())
            PostgreSqlServer::Instance().DropDatabase(m_serverDatabase);
    }
    // Returns the first column of the first row of query. It is meant for count(*) queries.
    qint64 Count(const QString& query)
    {
        EXPECT_TRUE(m_connection.OpenRecordset(query)) << qPrintable(m_connection.LastError());
        const qint64 n = m_connection.GetRecordset()->Collect(0).ToInteger();
        m_connection.GetRecordset()->Close();
        return n;
    }

    QTemporaryDir m_directory;
    QString m_serverDatabase;
    QString m_connectionString;
    CAdoConnection m_connection;
};

TEST_P(UpgradeTest, KeepsEveryRowAndJournalsEachAsExisting)
{
    // 2503 rows cover more than two pages of the upgrade's reading, plus the one row with a NULL
    // code.
    constexpr int kRows = 2503;
    MakeOldRegister(kRows);
    QString error;
    ASSERT_TRUE(UpgradeInvoiceSchema(m_connection, &error)) << qPrintable(error);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from INVOICE")), kRows);
    // The upgrade writes one "existing" entry per old row and a single schema-upgraded entry, and
    // Verify sees every row accounted for.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from JOURNAL where J_KIND = 'existing'")), kRows);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from JOURNAL where J_KIND = 'schema-upgraded'")), 1);
    const Journal::Verification verification = Journal::Verify(m_connection, std::nullopt);
    EXPECT_TRUE(verification.ok) << qPrintable(verification.problem);
    EXPECT_EQ(verification.rows, kRows);

    // Once is enough: the next start writes nothing.
    ASSERT_TRUE(UpgradeInvoiceSchema(m_connection, &error)) << qPrintable(error);
    // A second upgrade adds nothing, so the journal stays at 2503 existing entries + 1 = 2504.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from JOURNAL")), kRows + 1);
    // And the register works as a new one: an old invoice voided, listed.
    ASSERT_TRUE(InvoiceChanges(m_connection).Void({Key(1)}, QStringLiteral("重复报销")).done);
    // Voiding invoice 1 through the ordinary path leaves 2502 listed rows, including the row with
    // the NULL code.
    EXPECT_EQ(Listed(m_connection, false).size(), size_t(kRows - 1));
}

TEST_P(UpgradeTest, AFailedUpgradeLeavesTheRegisterAsItWas)
{
    MakeOldRegister(5);
    // On file providers, holder keeps a write transaction open so the upgrade cannot take the
    // lock. On the server, the clerk's account lacks the right to alter the table.
    CAdoConnection holder;
    if (GetParam() == engine::ProviderKind::PostgreSql) {
        // A clerk's account that may not alter the administrator's table.
        ASSERT_TRUE(PostgreSqlServer::Instance().Administer(
            m_serverDatabase, QStringLiteral("ALTER TABLE invoice OWNER TO %1; GRANT SELECT, INSERT, UPDATE, DELETE ON invoice TO %2")
                .arg(PostgreSqlServer::AdminUser, PostgreSqlServer::ClerkUser)));
    } else {
        // Another program holds the file's write lock.
        ASSERT_TRUE(holder.Open(QString(), QString(), QString(), -1, m_connectionString));
        ASSERT_TRUE(holder.BeginTrans());
    }
    QString error;
    EXPECT_FALSE(UpgradeInvoiceSchema(m_connection, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("登记簿升级失败"))) << qPrintable(error);
    // The lock is released before checking, so the counts below read the register as it is now.
    holder.Close();
    // All five rows are still there, and neither the JOURNAL table nor the INV_VOIDED column
    // exists. A failed upgrade therefore leaves no partial schema behind.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from INVOICE")), 5);
    EXPECT_FALSE(m_connection.OpenRecordset(QStringLiteral("select count(*) from JOURNAL")));
    EXPECT_FALSE(m_connection.OpenRecordset(QStringLiteral("select INV_VOIDED from INVOICE")));
}

INSTANTIATE_TEST_SUITE_P(Providers, UpgradeTest, kBothProviders, ProviderName);

// Two desks on one server, each with its own connection, registering and
// voiding at once: one order, one chain, no entry lost.
TEST(JournalOnServer, TwoDesksAtOnceKeepOneChain)
{
    TempInvoiceDatabase database(engine::ProviderKind::PostgreSql);
    ASSERT_TRUE(database.IsValid()) << qPrintable(database.Error());
    constexpr int kPerDesk = 60;
    std::atomic<int> failures{0};
    // Each desk runs on its own thread and opens its own connection. Any failed open, registration
    // or void is counted in the atomic failures counter.
    auto desk = [&](int first) {
        CAdoConnection connection;
        if (!connection.Open(QString(), QString(), QString(), -1, database.ConnectionString())) {
            ++failures;
            return;
        }
        // The desks use number ranges 1000–1059 and 2000–2059. The ranges never overlap, so every
        // registration should store a new invoice.
        for (int n = first; n < first + kPerDesk; ++n) {
            if (InvoiceRegistrar(connection).Register(Invoice(n), 1).outcome != RegistrationResult::Outcome::Stored)
                ++failures;
            // Every third number is voided straight after it is registered: 20 invoices per desk.
            if (n % 3 == 0 && !InvoiceChanges(connection).Void({Key(n)}, QStringLiteral("重复报销")).done)
                ++failures;
        }
    };
    // Both threads run at the same time and are joined before the journal is read from the main
    // connection.
    std::thread one(desk, 1000);
    std::thread two(desk, 2000);
    one.join();
    two.join();
    EXPECT_EQ(failures.load(), 0);
    const Journal::Verification verification = Journal::Verify(database.Connection(), std::nullopt);
    EXPECT_TRUE(verification.ok) << qPrintable(verification.problem);
    // The expected count is 1 schema entry + 120 registrations + 40 voids = 161 entries, all in
    // one unbroken chain.
    EXPECT_EQ(verification.entries, 1 + 2 * kPerDesk + 2 * (kPerDesk / 3));
    EXPECT_EQ(verification.rows, 2 * kPerDesk);
}

} // namespace

TEST(InvoiceRowStateTexts, MembersSplitWithTheirRegistrationAndAnythingElseIsRefused)
{
    // shared holds only the registration fields: operator, desk, time and voided flag. Member
    // states add their own code, number and remark on top.
    InvoiceRowState shared;
    shared.Set(InvoiceRowState::OpUser, QStringLiteral("张三"));
    shared.Set(InvoiceRowState::OpDesk, QStringLiteral("财务-2"));
    shared.Set(InvoiceRowState::OpTime, QStringLiteral("2026-12-13 09:41:00"));
    shared.Set(InvoiceRowState::Voided, QStringLiteral("0"));
    InvoiceRowState one = shared;
    one.Set(InvoiceRowState::Code, QStringLiteral("144031900111"));
    one.Set(InvoiceRowState::Number, QStringLiteral("00000001"));
    // A remark containing ";" and text shaped like a length prefix still fits on a member line, so
    // it does not force an entry of its own.
    one.Set(InvoiceRowState::Remark, QStringLiteral("李四;8:99999999;"));
    InvoiceRowState two = shared;
    two.Set(InvoiceRowState::Number, QStringLiteral("00000002"));
    ASSERT_TRUE(one.SharesRegistration(shared));

    // Each of these needs an entry of its own: registered elsewhere, voided,
    // or holding a mark that would end its field or line early.
    InvoiceRowState elsewhere = two;
    elsewhere.Set(InvoiceRowState::OpDesk, QStringLiteral("财务-3"));
    InvoiceRowState voided = two;
    voided.Set(InvoiceRowState::Voided, QStringLiteral("1"));
    // A different desk or a voided state does not share the registration, so such a state cannot
    // join a batch entry.
    for (const InvoiceRowState& alone : {elsewhere, voided})
        EXPECT_FALSE(alone.SharesRegistration(shared)) << qPrintable(alone.Text());
    QString lines;
    ASSERT_TRUE(one.AppendMemberLine(lines));
    // Remarks containing "|" or a line break are refused by AppendMemberLine. Those marks would
    // end a field or a line early.
    for (const QString& remark : {QStringLiteral("王五|8:99999999"), QStringLiteral("王五\n")}) {
        InvoiceRowState marked = two;
        marked.Set(InvoiceRowState::Remark, remark);
        EXPECT_FALSE(marked.AppendMemberLine(lines)) << qPrintable(remark);
    }
    ASSERT_TRUE(two.AppendMemberLine(lines));

    QStringList seen;
    // Reading the lines back rebuilds each member on top of shared, and the result must match the
    // original states exactly and in order.
    EXPECT_TRUE(InvoiceRowState::ForEachMember(lines, shared, [&](const InvoiceRowState& state) {
        seen << state.Text();
        return true;
    }));
    EXPECT_EQ(seen, QStringList({one.Text(), two.Text()}));

    QString text;
    ASSERT_TRUE(one.AppendMemberLine(text));
    // Each damaged text must make ForEachMember return false: a missing final character, a
    // trailing partial member, a line with a field missing, and a line with an extra field.
    const QString broken[] = {
        text.left(text.size() - 1),                                                   // cut short
        text + QStringLiteral("01|"),                                                 // a second one begun
        QString(text).replace(QStringLiteral("00000001|"), QStringLiteral("00000001\n")), // a line too short
        QString(text).replace(QStringLiteral("00000001|"), QStringLiteral("00000001|x|")), // a field too many
    };
    for (const QString& bad : broken) {
        EXPECT_FALSE(InvoiceRowState::ForEachMember(bad, shared, [](const InvoiceRowState&) { return true; }))
            << qPrintable(bad);
    }
}

TEST(InvoiceRowStateTexts, LengthPrefixedMembersOfEarlierEntriesAreStillRead)
{
    // The older form gives every field except the registration's as "length:value;", and the
    // registration comes from shared.
    InvoiceRowState shared;
    shared.Set(InvoiceRowState::OpUser, QStringLiteral("张三"));
    shared.Set(InvoiceRowState::OpTime, QStringLiteral("2026-12-13 09:41:00"));
    // An import's member as the earlier form wrote it: every field but the
    // registration's, "length:value;".
    const QString member = QStringLiteral("2:01;2:04;12:144031900111;8:00000001;6:100.00;10:2024-01-15;0:;0:;"
                                          "10:2026-12-13;1:1;1:0;6:李四;8:x;1:0;0:;0:;0:;");
    QStringList seen;
    EXPECT_TRUE(InvoiceRowState::ForEachLengthPrefixedMember(member, shared, [&](const InvoiceRowState& state) {
        seen << state.Get(InvoiceRowState::Number) + state.Get(InvoiceRowState::Remark)
                    + state.Get(InvoiceRowState::OpUser);
        return true;
    }));
    // The remark prefix "6" spans the six characters "李四;8:x". The ";" inside the remark is
    // therefore not taken as the field's end, and OpUser comes from shared.
    EXPECT_EQ(seen, QStringList({QStringLiteral("00000001李四;8:x张三")}));
    // Each damaged text must be refused: a text cut short, a length running past the end, a
    // non-ASCII digit in a length, and a field without its closing ";".
    const QString broken[] = {
        member.left(member.size() - 1),                                            // cut short
        QString(member).replace(QStringLiteral("12:"), QStringLiteral("99999:")),  // a length past the end
        QString(member).replace(QStringLiteral("12:"), QStringLiteral("1٢:")),     // a digit not ASCII
        QString(member).replace(QStringLiteral("8:00000001;"), QStringLiteral("8:00000001,")), // no end mark
    };
    for (const QString& bad : broken) {
        EXPECT_FALSE(InvoiceRowState::ForEachLengthPrefixedMember(bad, shared,
                                                                  [](const InvoiceRowState&) { return true; }))
            << qPrintable(bad);
    }
}
