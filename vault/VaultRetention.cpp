/*
 * Reads and changes the vault's retention period and purges files older than it. The period is the
 * after value of the newest retention-set journal entry. SetYears and Purge call Years only after
 * Begin, so the period they act on is read inside their own journalled transaction. Purge collects
 * every candidate file and checks each one against the period before it deletes anything. It then
 * either rolls back, or deletes links, files and journal entries under a single commit.
 */
#include "vault/VaultRetention.h"

#include "store/CAdoConnection.h"
#include "store/DeskIdentity.h"
#include "store/Journal.h"
#include "store/JournalledTransaction.h"
#include "store/StatementValue.h"
#include "store/engine/EngineError.h"
#include "store/engine/Recordset.h"
#include "text/Clock.h"

#include <QDateTime>

#include <utility>

namespace {

// Gives an empty string for a null column, so callers need no separate null check.
QString Text(const engine::Recordset& row, int column)
{
    const engine::Variant value = row.Collect(column);
    return value.IsNull() ? QString() : value.ToText();
}

// The period a retention-set entry's `after` holds; nothing when it holds none.
std::optional<int> YearsOf(const QString& text)
{
    // Text such as " 25 " parses to 25. "abc" fails to parse, and 0 or 101 parse but fail
    // YearsProblem, so an out-of-range stored period counts as unreadable rather than being used.
    bool ok = false;
    const int years = text.trimmed().toInt(&ok);
    if (!ok || !VaultRetention::YearsProblem(years).isEmpty())
        return std::nullopt;
    return years;
}

} // namespace

VaultRetention::VaultRetention(CAdoConnection& connection)
    : m_connection(connection)
{
}

// Bounds are inclusive: 1 and 100 pass, while 0 yields a message naming 1, 100 and 0.
QString VaultRetention::YearsProblem(int years)
{
    if (years < kMinYears || years > kMaxYears)
        return QStringLiteral("保管期限应为 %1 到 %2 年，不能是 %3 年").arg(kMinYears).arg(kMaxYears).arg(years);
    return QString();
}

std::optional<int> VaultRetention::Years(QString& error)
{
    if (!m_connection.OpenRecordset(
            QStringLiteral("SELECT J_AFTER FROM JOURNAL WHERE J_KIND = ? ORDER BY J_SEQ DESC LIMIT 1"),
            {StatementValue::Text(Journal::KindKey(Journal::Kind::RetentionSet))})) {
        error = QStringLiteral("无法读取保管期限：%1").arg(m_connection.LastError());
        return std::nullopt;
    }
    const auto recordset = m_connection.GetRecordset();
    // Starting at the default means a journal with no retention-set entry yields 30 years without
    // error; only an entry that is present but unreadable yields nothing.
    std::optional<int> years = kDefaultYears;
    try {
        if (!recordset->IsEOF()) {
            years = YearsOf(Text(*recordset, 0));
            if (!years)
                error = QStringLiteral("日志中记载的保管期限“%1”无法识别").arg(Text(*recordset, 0));
        }
    } catch (const engine::EngineError& failure) {
        years.reset();
        error = QStringLiteral("无法读取保管期限：%1").arg(failure.Description());
    }
    // Reached on every path after the recordset opens, including after an engine error, because
    // the catch does not return.
    recordset->Close();
    return years;
}

VaultRetention::SetResult VaultRetention::SetYears(int years, const QString& reason)
{
    // The period is checked before any transaction begins, so a bad value touches nothing.
    SetResult result;
    result.error = YearsProblem(years);
    if (!result.error.isEmpty())
        return result;
    JournalledTransaction transaction(m_connection, DeskIdentity::Current(m_connection));
    if (const std::optional<QString> failure = transaction.Begin()) {
        result.error = *failure;
        return result;
    }
    // Read after the journal's lock: two desks setting it at once get one order.
    QString error;
    // The current period becomes the entry's before value and the new one its after value, which
    // the next Years call reads back.
    const std::optional<int> before = Years(error);
    if (!before
        || !transaction.Journal().Append(Journal::Kind::RetentionSet, QString(), QString(), QString::number(*before),
                                         QString::number(years), reason, &error)) {
        // Each path that reaches here without done gets a non-empty reason, even when the journal
        // gave none.
        result.error = error.isEmpty() ? QStringLiteral("数据库没有说明原因") : error;
        return result;
    }
    // Told as it is: the journal's message, or the engine's reason for
    // refusing the commit.
    if (const std::optional<QString> failure = transaction.Commit()) {
        result.error = *failure;
        return result;
    }
    result.done = true;
    return result;
}

bool VaultRetention::SetYears(int years, const QString& reason, QString& error)
{
    SetResult result = SetYears(years, reason);
    error = std::move(result.error);
    return result.done;
}

bool VaultRetention::OldEnough(const QString& registered, int years, const QDate& today)
{
    // Only the date part counts: "2000-03-01 10:00:00" with 25 years is old enough from 2025-03-01
    // on, whatever the time of day.
    const QDate day = QDate::fromString(registered.left(10), QStringLiteral("yyyy-MM-dd"));
    // A time that cannot be read is never taken for an old one.
    return day.isValid() && day.addYears(years) <= today;
}

VaultRetention::PurgeResult VaultRetention::Purge(const QDate& before, const QString& reason)
{
    PurgeResult result;
    JournalledTransaction transaction(m_connection, DeskIdentity::Current(m_connection));
    if (const std::optional<QString> failure = transaction.Begin()) {
        result.error = *failure;
        return result;
    }
    const auto fail = [&result](const QString& error) {
        result.outcome = PurgeResult::Outcome::Failed;
        result.error = error.isEmpty() ? QStringLiteral("数据库没有说明原因") : error;
        return result;
    };
    Journal::Appender& journal = transaction.Journal();
    QString error;
    const std::optional<int> years = Years(error);
    if (!years)
        return fail(error);
    result.years = *years;

    // Names and times only: the bytes stay where they are until deleted.
    // VF_TIME is "yyyy-MM-dd HH:mm:ss", so a text comparison is by time.
    if (!m_connection.OpenRecordset(
            QStringLiteral("SELECT VF_SHA256, VF_NAME, VF_TIME FROM VAULT_FILE WHERE VF_TIME < ? "
                           "ORDER BY VF_TIME, VF_SHA256"),
            {StatementValue::Text(before.toString(QStringLiteral("yyyy-MM-dd")))}))
        return fail(m_connection.LastError());
    {
        // The bound is a bare day string, so with before 2020-05-01 a file timed "2020-05-01
        // 08:00:00" compares greater and is left out; only earlier days match.
        const auto recordset = m_connection.GetRecordset();
        try {
            for (; !recordset->IsEOF(); recordset->MoveNext())
                result.files << PurgedFile{Text(*recordset, 0), Text(*recordset, 1), Text(*recordset, 2)};
        } catch (const engine::EngineError& failure) {
            recordset->Close();
            return fail(failure.Description());
        }
        recordset->Close();
    }
    // Nothing has been written yet, so rolling back loses nothing.
    if (result.files.isEmpty()) {
        transaction.Rollback();
        result.outcome = PurgeResult::Outcome::Nothing;
        return result;
    }
    const QDate today = Clock::Today();
    // Every file is checked before the first delete, so one file too young stops the whole purge;
    // files is cleared so the caller sees no list.
    for (const PurgedFile& file : result.files) {
        if (!OldEnough(file.time, *years, today)) {
            transaction.Rollback();
            result.outcome = PurgeResult::Outcome::TooYoung;
            result.tooYoung = file;
            result.files.clear();
            return result;
        }
    }
    for (const PurgedFile& file : result.files) {
        const StatementValues key = {StatementValue::Text(file.sha256)};
        // Links go first, then the file row, both keyed by hash; any failure returns without
        // committing.
        if (!m_connection.Execute(QStringLiteral("DELETE FROM VAULT_LINK WHERE VL_SHA256 = ?"), key)
            || !m_connection.Execute(QStringLiteral("DELETE FROM VAULT_FILE WHERE VF_SHA256 = ?"), key))
            return fail(m_connection.LastError());
        // One entry per file, with its hash and name as the before value.
        if (!journal.Append(Journal::Kind::FilePurged, QString(), QString(),
                            Journal::FileReason({{file.sha256, file.name}}), QString(), reason, &error))
            return fail(error);
    }
    // A refused commit is reported as Failed, with the engine's reason.
    if (const std::optional<QString> failure = transaction.Commit())
        return fail(*failure);
    result.outcome = PurgeResult::Outcome::Purged;
    return result;
}
